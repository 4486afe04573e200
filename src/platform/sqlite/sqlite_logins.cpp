/*
 * Stores and checks the logins kept in a database's internal table. StoreLogin creates the table
 * when missing, hashes the password with Argon2id and inserts or replaces the row. CheckLogin
 * reads the row by name and verifies the password against either stored form. After a match it
 * quietly rewrites a hash of the earlier form, or of other limits, at the current cost. Every
 * libsodium entry point first runs initSodium.
 */
#include "platform/sqlite/sqlite_logins.h"

#include "platform/sqlite/seams.h"

#include "platform/vb/vb_error.h"

#include <QStringList>
#include <algorithm>
#include <iterator>
#include <sodium.h>
#include <sqlite3.h>

namespace ado::sqlite {
namespace {

const QString kEarlierScheme = QStringLiteral("pbkdf2-sha256");


void initSodium() {
    // The static runs sodium_init once per process; both 0 (started) and 1 (already started) count
    // as ready. After a failure, every later call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw vb::VbError(vb::E_FAIL, QStringLiteral("The password library cannot start."));
}

// Marked noreturn so callers can use it on paths that would otherwise need a value; SQLite's own
// message is appended to `what`.
[[noreturn]] void fail(sqlite3* db, const QString& what) {
    throw vb::VbError(vb::E_FAIL, what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

// Any stored text without the Argon2 prefix is treated as the earlier PBKDF2 form.
bool isArgon2(const QString& stored) { return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX)); }

bool verifyEarlier(const QByteArray& password, const QString& stored) {
    // "pbkdf2-sha256$1000$<salt>$<hash>" splits into exactly four parts; any other count, or
    // another scheme name, does not match.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kEarlierScheme) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // An empty expected hash is refused, since comparing zero bytes would otherwise report
    // equality.
    if (expected.isEmpty()) return false;
    // Derives as many bytes as the stored hash holds, so a 32-byte stored hash is compared against
    // 32 derived bytes.
    const QByteArray actual = Pbkdf2Sha256(password, salt, iterations, static_cast<int>(expected.size()));
    return sodium_memcmp(actual.constData(), expected.constData(), static_cast<std::size_t>(expected.size())) == 0;
}

// Finalizes its statement when it leaves scope, including when a later fail() throws; copying is
// deleted so finalize runs once.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) fail(db, QStringLiteral("Login table"));
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void bind(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because `utf8` is destroyed when bind
        // returns.
        sqlite3_bind_text(st_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(st_); }
    QString text(int column) const {
        // The length comes from sqlite3_column_bytes after sqlite3_column_text, so text holding
        // NUL bytes is kept whole. A NULL column yields an empty string.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, column)),
                                 sqlite3_column_bytes(st_, column));
    }

private:
    sqlite3_stmt* st_ = nullptr;
};

// A read that fails (a damaged page) is the file's failure, never an answer.
bool hasLoginTable(sqlite3* db) {
    Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    st.bind(1, QString::fromLatin1(kLoginTable));
    const int rc = st.step();
    // Any code other than a row or done (busy, corrupt, I/O) throws instead of reading as "no
    // table".
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(db, QStringLiteral("Cannot read the logins"));
    return rc == SQLITE_ROW;
}

// Replaces the stored form of a login that just matched, unless another connection
// changed it meanwhile. A failure leaves the old form, which still verifies.
void rehash(sqlite3* db, const QString& name, const QString& stored, const QString& password) {
    QString fresh;
    try {
        // Uses the current cost, the same cost that CheckLogin's NeedsRehash compared against.
        fresh = HashPassword(password);
    } catch (const vb::VbError&) {
        return;
    }
    // The condition on the old hash makes this a compare-and-swap. When another connection has
    // already replaced the hash, no row changes.
    const QByteArray sql = QByteArrayLiteral("UPDATE ") + kLoginTable +
                           " SET password_hash = ?1 WHERE name = ?2 AND password_hash = ?3";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return;
    }
    const auto bind = [st](int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    };
    bind(1, fresh);
    bind(2, name);
    bind(3, stored);
    // The step's result is ignored: a read-only or busy file leaves the old form, and the login
    // still succeeds.
    sqlite3_step(st);
    sqlite3_finalize(st);
}

}  // namespace

LoginCost CurrentLoginCost() {
    // Acquire pairs with the release store of whoever installs the seams; no seams means the
    // default cost.
    const Seams* s = seams.load(std::memory_order_acquire);
    return s ? s->loginCost() : kDefaultLoginCost;
}

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    initSodium();
    // The HMAC is keyed with the password once, and each HMAC below starts from a copy of that
    // state instead of rekeying.
    crypto_auth_hmacsha256_state keyed;
    crypto_auth_hmacsha256_init(&keyed, reinterpret_cast<const unsigned char*>(password.constData()),
                                static_cast<std::size_t>(password.size()));
    unsigned char u[crypto_auth_hmacsha256_BYTES];
    unsigned char t[crypto_auth_hmacsha256_BYTES];
    QByteArray out;
    // Each 32-byte block uses a big-endian counter starting at 1. For example, length 40 needs
    // blocks 1 and 2, giving 64 bytes, and left(40) keeps the first 40.
    for (quint32 block = 1; out.size() < length; ++block) {
        const unsigned char counter[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                          static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
        crypto_auth_hmacsha256_state st = keyed;
        crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(salt.constData()),
                                      static_cast<unsigned long long>(salt.size()));
        crypto_auth_hmacsha256_update(&st, counter, sizeof counter);
        crypto_auth_hmacsha256_final(&st, u);
        std::copy(std::begin(u), std::end(u), std::begin(t));
        // T is U1 xor U2 … xor Uc; with one iteration this loop is skipped and T equals U1.
        for (int i = 1; i < iterations; ++i) {
            st = keyed;
            crypto_auth_hmacsha256_update(&st, u, sizeof u);
            crypto_auth_hmacsha256_final(&st, u);
            for (std::size_t j = 0; j < sizeof t; ++j) t[j] ^= u[j];
        }
        out.append(reinterpret_cast<const char*>(t), sizeof t);
    }
    // Wipes the keyed state, which holds material derived from the password.
    sodium_memzero(&keyed, sizeof keyed);
    return out.left(length);
}

QString HashPassword(const QString& password, LoginCost cost) {
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_str writes a NUL-terminated text into this buffer, and fromLatin1 reads it up
    // to that NUL.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), cost.passes,
                          cost.memoryBytes) != 0)
        throw vb::VbError(vb::E_FAIL, QStringLiteral("Cannot hash the password."));
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& password, const QString& stored) {
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    if (!isArgon2(stored)) return verifyEarlier(utf8, stored);
    const QByteArray text = stored.toLatin1();
    // A stored text that does not fit below the library's string size is refused before it reaches
    // the verifier.
    if (text.size() >= qsizetype(crypto_pwhash_STRBYTES)) return false;
    return crypto_pwhash_str_verify(text.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
}

bool NeedsRehash(const QString& stored, LoginCost cost) {
    initSodium();
    // Every earlier-form hash needs replacing, whatever its iteration count.
    if (!isArgon2(stored)) return true;
    const QByteArray text = stored.toLatin1();
    if (text.size() >= qsizetype(crypto_pwhash_STRBYTES)) return true;
    // The library returns 1 for other limits and -1 for an unreadable string; both count as
    // needing a rehash.
    return crypto_pwhash_str_needs_rehash(text.constData(), cost.passes, cost.memoryBytes) != 0;
}

void EnsureLoginTable(sqlite3* db) {
    // NOCASE on the primary key makes "Admin" and "admin" the same login, for both the insert's
    // conflict and the lookup.
    const QByteArray sql = QByteArrayLiteral("CREATE TABLE IF NOT EXISTS ") + kLoginTable +
                           " (name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE, password_hash TEXT NOT NULL)";
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db, QStringLiteral("Cannot create the login table"));
}

void StoreLogin(sqlite3* db, const QString& name, const QString& password, LoginCost cost) {
    EnsureLoginTable(db);
    const QString hash = HashPassword(password, cost);
    // The upsert keeps one row per name and replaces only the hash.
    const QByteArray sql = QByteArrayLiteral("INSERT INTO ") + kLoginTable +
                           " (name, password_hash) VALUES (?1, ?2)"
                           " ON CONFLICT (name) DO UPDATE SET password_hash = excluded.password_hash";
    Statement st(db, sql.constData());
    st.bind(1, name);
    st.bind(2, hash);
    if (st.step() != SQLITE_DONE) fail(db, QStringLiteral("Cannot store the login"));
}

bool CheckLogin(sqlite3* db, const QString& name, const QString& password) {
    // A missing table means no logins; the table is not created, so checking never writes a
    // schema.
    if (!hasLoginTable(db)) return false;
    QString storedName, stored;
    {
        const QByteArray sql = QByteArrayLiteral("SELECT name, password_hash FROM ") + kLoginTable + " WHERE name = ?1";
        Statement st(db, sql.constData());
        st.bind(1, name);
        const int rc = st.step();
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) fail(db, QStringLiteral("Cannot read the logins"));
        storedName = st.text(0);
        stored = st.text(1);
    }
    if (!VerifyPassword(password, stored)) return false;
    // The stored spelling of the name and the hash just read are passed on, so the update targets
    // exactly the row that was verified.
    if (NeedsRehash(stored)) rehash(db, storedName, stored, password);
    return true;
}

}  // namespace ado::sqlite
