// Logins of the embedded engine: the Argon2id stored form, the earlier PBKDF2 form
// that still verifies, and the database file that keeps them.
#include "platform/ado/engine.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/sqlite_logins.h"
#include "platform/sqlite/testing/test_database.h"

#include <QFile>
#include <sqlite3.h>
#include <gtest/gtest.h>

namespace {

using namespace ado::sqlite;

// Each case runs Pbkdf2Sha256 with its password, salt, round count and output length and compares
// the hex of the result. The 64-byte case needs two 32-byte SHA-256 blocks, and the 40-byte case
// takes only 8 bytes of its second block. The 100-byte key is longer than SHA-256's 64-byte HMAC
// block.
TEST(Pbkdf2, MatchesPublishedVectors) {
    struct Case {
        QByteArray password;
        QByteArray salt;
        int iterations;
        int length;
        const char* hex;
    };
    const Case cases[] = {
        {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        // two blocks
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        // a partial second block
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        // a key longer than the hash block is hashed first
        {QByteArray(100, 'a'), "salt", 3, 32, "338c89a22703aed3e2d593f2febdd48122aedc8ee805d48b5aa2a6b2c2d3db60"},
    };
    for (const Case& c : cases) {
        // The cases have no names, so the expected hex is what identifies a failing one.
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(Pbkdf2Sha256(c.password, c.salt, c.iterations, c.length).toHex(), QByteArray(c.hex));
    }
}

// A stored form of the earlier scheme, as `mvpagos-db login` wrote it (200,000
// rounds), for the password "Clave-Vieja 1".
const QString kEarlierForm =
    QStringLiteral("pbkdf2-sha256$200000$XbGuWkiIWmE9lmv9YflZvA==$yyA9oyK675amFZoQZbg+sa8fTOQc7OO9h33N5znGAP4=");
const QString kEarlierPassword = QStringLiteral("Clave-Vieja 1");

// An Argon2id form stored earlier at the default cost, for the password "bench-password".
const QString kStoredForm =
    QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$SIf+wWgX9AjEt51lyFQuOA$/L0akxojfbJjGF46kk2+KSCxLsV0aEVk10gNGb602nM");

// Restores the process's login cost when a test is done with it.
struct CostGuard {
    // The cost is read when the guard is built, so any way out of the test, including a failed
    // assertion, puts back the cost it started with.
    LoginCost saved = CurrentLoginCost();
    ~CostGuard() { ado::testing::SetLoginCost(saved); }
};

TEST(StoredPassword, BothFormsVerifyAndOnlyTheRightPasswordMatches) {
    // Two hashes of one password at the least cost must differ through their salts. The prefix
    // checks show the least cost writes m=8,t=1,p=1 into the stored form, and the default cost
    // writes m=19456,t=2,p=1.
    const QString first = HashPassword(QStringLiteral("Clave-1"), kLeastLoginCost);
    const QString second = HashPassword(QStringLiteral("Clave-1"), kLeastLoginCost);
    EXPECT_NE(first, second) << "every hash has its own salt";
    EXPECT_TRUE(first.startsWith(QLatin1String("$argon2id$v=19$m=8,t=1,p=1$"))) << first.toStdString();
    EXPECT_TRUE(HashPassword(QStringLiteral("x"), kDefaultLoginCost).startsWith(QLatin1String("$argon2id$v=19$m=19456,t=2,p=1$")));
    EXPECT_FALSE(first.contains(QLatin1String("Clave-1")));
    struct Case {
        QString password;
        QString stored;
        bool valid;
    };
    // Each case should fail here except the correct passwords against their own forms. The
    // failures cover a wrong letter case, a trailing space, an empty password, a form whose t was
    // changed so its digest no longer fits, a cut digest, a bare password or empty text as the
    // form, and trailing junk. For the PBKDF2 form they also cover a round count of zero and an
    // unknown scheme name.
    const Case cases[] = {
        {QStringLiteral("Clave-1"), first, true},
        {QStringLiteral("Clave-1"), second, true},
        {QStringLiteral("clave-1"), first, false},
        {QStringLiteral("Clave-1 "), first, false},
        {QString(), first, false},
        {QStringLiteral("Clave-1"), QString(first).replace(QLatin1String("t=1"), QLatin1String("t=2")), false},
        {QStringLiteral("Clave-1"), first.left(first.size() - 4), false},
        {QStringLiteral("Clave-1"), QStringLiteral("Clave-1"), false},
        {QStringLiteral("Clave-1"), QString(), false},
        {QStringLiteral("Clave-1"), first + QString(200, QLatin1Char('A')), false},
        {QStringLiteral("bench-password"), kStoredForm, true},
        {QStringLiteral("bench-passwore"), kStoredForm, false},
        {kEarlierPassword, kEarlierForm, true},
        {QStringLiteral("Clave-vieja 1"), kEarlierForm, false},
        {kEarlierPassword, QString(kEarlierForm).replace(QLatin1String("$200000$"), QLatin1String("$0$")), false},
        {kEarlierPassword, QString(kEarlierForm).replace(QLatin1String("pbkdf2-sha256"), QLatin1String("md5")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString() + " / " + c.stored.toStdString());
        EXPECT_EQ(VerifyPassword(c.password, c.stored), c.valid);
    }
}

TEST(StoredPassword, IsRehashedWhenOfTheEarlierFormOrOfOtherLimits) {
    const QString least = HashPassword(QStringLiteral("a"), kLeastLoginCost);
    // A rehash is asked for with the PBKDF2 form at any cost, and with an Argon2id form whose time
    // or memory differs from the cost given. The pairs tried are least against default, and t=2
    // with the least memory. An Argon2id prefix whose parameters cannot be read also asks for one.
    EXPECT_TRUE(NeedsRehash(kEarlierForm, kLeastLoginCost));
    EXPECT_FALSE(NeedsRehash(least, kLeastLoginCost));
    EXPECT_TRUE(NeedsRehash(least, kDefaultLoginCost));
    EXPECT_TRUE(NeedsRehash(least, LoginCost{2, kLeastLoginCost.memoryBytes}));
    EXPECT_TRUE(NeedsRehash(QStringLiteral("$argon2id$nonsense"), kLeastLoginCost));

    // The guard is made before the refused calls, so guard.saved is the cost to compare against.
    // The two refused costs are a time of zero and a memory of 1024 bytes.
    CostGuard guard;
    EXPECT_THROW(ado::testing::SetLoginCost(LoginCost{0, kDefaultLoginCost.memoryBytes}), vb::VbError);
    EXPECT_THROW(ado::testing::SetLoginCost(LoginCost{2, 1024}), vb::VbError);
    EXPECT_EQ(CurrentLoginCost(), guard.saved) << "a refused cost changes nothing";
}

class DatabaseLogins : public ::testing::Test {
protected:
    // Tells whether the engine accepts the login and password for the fixed connection string. Any
    // VbError from Open counts as a refusal.
    bool Opens(const QString& login, const QString& password) {
        ado::Connection cn;
        try {
            cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =prueba;"), login, password);
            return true;
        } catch (const vb::VbError&) {
            return false;
        }
    }
    // The stored form of a login, read from the file.
    QString Stored(const QString& name) {
        sqlite3* handle = nullptr;
        // Stored goes to the file through SQLite itself, not through the engine, so it sees the
        // text exactly as kept in mvpagos_logins. No matching row leaves the result empty.
        sqlite3_open_v2(QFile::encodeName(db_.file).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(handle, "SELECT password_hash FROM mvpagos_logins WHERE name = ?1", -1, &st, nullptr);
        const QByteArray utf8 = name.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bound text.
        sqlite3_bind_text(st, 1, utf8.constData(), -1, SQLITE_TRANSIENT);
        QString stored;
        // The later tests put the row as "Cajero" and read it as "cajero", so they count on this
        // comparison ignoring letter case.
        if (sqlite3_step(st) == SQLITE_ROW) stored = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(handle);
        return stored;
    }
    // Puts a stored form in place as an earlier version of the program left it.
    void PutStored(const QString& name, const QString& stored) {
        sqlite3* handle = nullptr;
        sqlite3_open_v2(QFile::encodeName(db_.file).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* st = nullptr;
        // INSERT OR REPLACE overwrites a row already kept for the name instead of failing on it.
        sqlite3_prepare_v2(handle, "INSERT OR REPLACE INTO mvpagos_logins (name, password_hash) VALUES (?1, ?2)", -1, &st,
                           nullptr);
        const QByteArray n = name.toUtf8(), s = stored.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, s.constData(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(handle);
    }

    testsupport::AppHome home_;
    // Members are built in declaration order, so the database is made after home_, and guard_
    // restores the cost after every test of the fixture.
    ado::testing::TestDatabase db_ = ado::testing::CreateTestDatabase();
    CostGuard guard_;
};

TEST_F(DatabaseLogins, AreStoredAsHashesAndCanBeChanged) {
    // The random suffix keeps the search of the file's bytes from finding the password anywhere
    // but where it was written.
    const QString password = QStringLiteral("Secreto-%1").arg(QRandomGenerator::global()->generate());
    SetLogin(db_.file, QStringLiteral("cajero"), password);

    QFile file(db_.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(password.toUtf8())) << "a clear password in the database file";
    // SetLogin without a cost stored the least cost's parameters, not the default's m=19456.
    EXPECT_TRUE(bytes.contains("$argon2id$v=19$m=8,t=1,p=1$"));
    file.close();

    EXPECT_TRUE(Opens(QStringLiteral("cajero"), password));
    EXPECT_TRUE(Opens(QStringLiteral("CAJERO"), password)) << "login names ignore letter case";
    EXPECT_FALSE(Opens(QStringLiteral("cajero"), password + QLatin1Char('x')));
    // "Cajero" replaces the "cajero" login rather than adding a second one, since the old password
    // stops working.
    SetLogin(db_.file, QStringLiteral("Cajero"), QStringLiteral("otra"));
    EXPECT_FALSE(Opens(QStringLiteral("cajero"), password));
    EXPECT_TRUE(Opens(QStringLiteral("cajero"), QStringLiteral("otra")));
    EXPECT_TRUE(Opens(QString::fromLatin1(ado::testing::kTestLogin), db_.password)) << "other logins are untouched";

    // SetLogin refuses an empty or blank name, an empty password, and passwords holding '=' or
    // ';'.
    for (const auto& [name, pwd] : {std::pair{QString(), QStringLiteral("x")}, std::pair{QStringLiteral("  "), QStringLiteral("x")},
                                    std::pair{QStringLiteral("nuevo"), QString()},
                                    std::pair{QStringLiteral("nuevo"), QStringLiteral("a=b")},
                                    std::pair{QStringLiteral("nuevo"), QStringLiteral("a;b")}}) {
        EXPECT_THROW(SetLogin(db_.file, name, pwd), vb::VbError);
    }
    // A database file that does not exist is refused, and the refusal leaves no file behind.
    EXPECT_THROW(SetLogin(home_.file(QStringLiteral("otra.db")), QStringLiteral("x"), QStringLiteral("y")), vb::VbError);
    EXPECT_FALSE(QFile::exists(home_.file(QStringLiteral("otra.db"))));
}

TEST_F(DatabaseLogins, AnEarlierFormIsReplacedAtItsFirstSuccessfulLoginOnly) {
    PutStored(QStringLiteral("Cajero"), kEarlierForm);

    // The wrong letter case in the password fails verification, so the earlier form must stay
    // untouched.
    EXPECT_FALSE(Opens(QStringLiteral("cajero"), QStringLiteral("clave-vieja 1")));
    EXPECT_EQ(Stored(QStringLiteral("cajero")), kEarlierForm) << "a failed login changes nothing";

    // The first successful login rewrites the PBKDF2 form as Argon2id at the current cost. The new
    // form still verifies the same password.
    EXPECT_TRUE(Opens(QStringLiteral("cajero"), kEarlierPassword));
    const QString rehashed = Stored(QStringLiteral("cajero"));
    EXPECT_TRUE(rehashed.startsWith(QLatin1String("$argon2id$"))) << rehashed.toStdString();
    EXPECT_FALSE(NeedsRehash(rehashed));
    EXPECT_TRUE(VerifyPassword(kEarlierPassword, rehashed));

    // A second login finds no need to rehash and keeps the stored text byte for byte.
    EXPECT_TRUE(Opens(QStringLiteral("cajero"), kEarlierPassword));
    EXPECT_EQ(Stored(QStringLiteral("cajero")), rehashed) << "a current form is kept as it is";
}

TEST_F(DatabaseLogins, RaisedLimitsRehashAtTheNextLogin) {
    SetLogin(db_.file, QStringLiteral("cajero"), QStringLiteral("Clave-2"), kLeastLoginCost);
    const QString before = Stored(QStringLiteral("cajero"));
    // The memory is given in bytes and stored in KiB: 16384 / 1024 gives the m=16 the rewritten
    // form must carry. A wrong password must not trigger the rewrite.
    const LoginCost raised{2, 16384};
    ado::testing::SetLoginCost(raised);
    EXPECT_FALSE(Opens(QStringLiteral("cajero"), QStringLiteral("Clave-3")));
    EXPECT_EQ(Stored(QStringLiteral("cajero")), before);
    EXPECT_TRUE(Opens(QStringLiteral("cajero"), QStringLiteral("Clave-2")));
    const QString after = Stored(QStringLiteral("cajero"));
    EXPECT_TRUE(after.startsWith(QLatin1String("$argon2id$v=19$m=16,t=2,p=1$"))) << after.toStdString();
    EXPECT_TRUE(Opens(QStringLiteral("cajero"), QStringLiteral("Clave-2")));
}

}  // namespace
