/*
 * Derives, stores and checks the password hashes of a database's login table. Hmac prepares its
 * padded keys once, Pbkdf2Sha256 calls it for every block and iteration, and HashPassword adds a
 * random salt to the result. HashPassword then writes the dollar-separated form that
 * VerifyPassword parses back and compares in constant time. StoreLogin upserts a name after making
 * sure the table exists, and CheckLogin counts a missing table or name as a refused login.
 * Statement owns one prepared statement, and failures to prepare or write throw vb::VbError
 * carrying SQLite's message.
 */
#include "platform/ado/sqlite_logins.h"

#include "platform/vb/vb_error.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <sqlite3.h>

namespace ado::sqlite {
namespace {

constexpr int kBlock = 64;  // SHA-256 block size
constexpr int kSaltBytes = 16;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

// sqlite3_errmsg reports the latest call on db, so this must run right after the failing call and
// before any other call on it.
[[noreturn]] void fail(sqlite3* db, const QString& what) {
    throw vb::VbError(vb::E_FAIL, what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

// HMAC-SHA256 with the padded keys prepared once per password.
class Hmac {
public:
    // The key is taken by value so it can be hashed and padded in place. For example, a 100-byte
    // key is longer than 64, so it becomes its 32-byte digest and is then zero-padded to 64.
    explicit Hmac(QByteArray key) : hash_(QCryptographicHash::Sha256) {
        if (key.size() > kBlock) key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
        key.resize(kBlock, '\0');
        inner_.resize(kBlock);
        outer_.resize(kBlock);
        for (int i = 0; i < kBlock; ++i) {
            inner_[i] = static_cast<char>(key[i] ^ 0x36);
            outer_[i] = static_cast<char>(key[i] ^ 0x5c);
        }
    }
    // Returns H(outer || H(inner || message)). hash_ is reset before each pass so one Hmac serves
    // every iteration, but that shared state means one instance must not be used from two threads
    // at once.
    QByteArray operator()(const QByteArray& message) {
        hash_.reset();
        hash_.addData(inner_);
        hash_.addData(message);
        const QByteArray in = hash_.result();
        hash_.reset();
        hash_.addData(outer_);
        hash_.addData(in);
        return hash_.result();
    }

private:
    QCryptographicHash hash_;
    QByteArray inner_;
    QByteArray outer_;
};

// Differences are OR-ed together over the whole length, so the loop runs for the same time
// wherever the first differing byte is.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) fail(db, QStringLiteral("Login table"));
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // bind returns.
    void bind(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(st_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(st_); }
    QString text(int column) const {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, column)),
                                 sqlite3_column_bytes(st_, column));
    }

private:
    sqlite3_stmt* st_ = nullptr;
};

// Looking in sqlite_master first lets CheckLogin answer false, where a SELECT on a missing table
// would fail to prepare and throw.
bool hasLoginTable(sqlite3* db) {
    Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    st.bind(1, QString::fromLatin1(kLoginTable));
    return st.step() == SQLITE_ROW;
}

}  // namespace

// Each 32-byte block is U1 xor U2 xor … xor Uc. U1 is HMAC(salt || block number) and each later U
// is the HMAC of the one before it. Blocks are appended until length bytes exist and the result is
// then trimmed: a length of 40 takes blocks 1 and 2 (64 bytes) and keeps 40.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    Hmac prf(password);
    QByteArray out;
    for (quint32 block = 1; out.size() < length; ++block) {
        // The block number is written as four big-endian bytes, starting at 1.
        QByteArray counter(4, '\0');
        counter[0] = static_cast<char>(block >> 24);
        counter[1] = static_cast<char>(block >> 16);
        counter[2] = static_cast<char>(block >> 8);
        counter[3] = static_cast<char>(block);
        QByteArray u = prf(salt + counter);
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            u = prf(u);
            for (qsizetype j = 0; j < t.size(); ++j) t[j] = static_cast<char>(t[j] ^ u[j]);
        }
        out += t;
    }
    return out.left(length);
}

// The salt is 16 bytes and the hash 32 bytes, so the base64 fields have 24 and 44 characters. The
// base64 alphabet has no '$', so splitting on '$' gives back exactly four fields.
QString HashPassword(const QString& password, int iterations) {
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray hash = Pbkdf2Sha256(password.toUtf8(), salt, iterations);
    return QStringList{kScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(hash.toBase64())}
        .join(QLatin1Char('$'));
}

// The recomputed hash is as long as the stored one. An empty stored hash is refused because an
// empty derivation would otherwise equal it.
bool VerifyPassword(const QString& password, const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (expected.isEmpty()) return false;
    return constantTimeEqual(Pbkdf2Sha256(password.toUtf8(), salt, iterations, static_cast<int>(expected.size())),
                             expected);
}

// NOCASE on the primary key makes "cajero" and "CAJERO" one login, both for StoreLogin's conflict
// and for CheckLogin's WHERE.
void EnsureLoginTable(sqlite3* db) {
    const QByteArray sql = QByteArrayLiteral("CREATE TABLE IF NOT EXISTS ") + kLoginTable +
                           " (name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, password_hash TEXT NOT NULL)";
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db, QStringLiteral("Cannot create the login table"));
}

// An existing name, in any letter case, keeps its row and its first spelling, and gets a new hash
// with a fresh salt.
void StoreLogin(sqlite3* db, const QString& name, const QString& password, int iterations) {
    EnsureLoginTable(db);
    const QByteArray sql = QByteArrayLiteral("INSERT INTO ") + kLoginTable +
                           " (name, password_hash) VALUES (?1, ?2)"
                           " ON CONFLICT (name) DO UPDATE SET password_hash = excluded.password_hash";
    Statement st(db, sql.constData());
    st.bind(1, name);
    st.bind(2, HashPassword(password, iterations));
    if (st.step() != SQLITE_DONE) fail(db, QStringLiteral("Cannot store the login"));
}

// Any step result other than SQLITE_ROW, whether the name is missing or the read failed, comes
// back as a refused login.
bool CheckLogin(sqlite3* db, const QString& name, const QString& password) {
    if (!hasLoginTable(db)) return false;
    const QByteArray sql = QByteArrayLiteral("SELECT password_hash FROM ") + kLoginTable + " WHERE name = ?1";
    Statement st(db, sql.constData());
    st.bind(1, name);
    if (st.step() != SQLITE_ROW) return false;
    return VerifyPassword(password, st.text(0));
}

}  // namespace ado::sqlite
