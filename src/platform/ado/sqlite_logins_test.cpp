// Logins of the embedded engine: PBKDF2-HMAC-SHA256, the stored form, and the
// database file that keeps them.
#include "platform/ado/engine.h"
#include "platform/ado/sqlite_admin.h"
#include "platform/ado/sqlite_logins.h"
#include "platform/ado/test_database.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace ado::sqlite;

// Compares derivations with fixed expected outputs. The cases are one block at several iteration
// counts, two whole blocks, a partial second block (40 of 64 bytes), and a 100-byte password that
// takes Hmac's hashed-key path.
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
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(Pbkdf2Sha256(c.password, c.salt, c.iterations, c.length).toHex(), QByteArray(c.hex));
    }
}

// An iteration count of 10 keeps the test fast, and the prefix check shows that the count is
// recorded in the stored form.
TEST(StoredPassword, IsSaltedAndVerifiedExactly) {
    const QString first = HashPassword(QStringLiteral("Clave-1"), 10);
    const QString second = HashPassword(QStringLiteral("Clave-1"), 10);
    EXPECT_NE(first, second) << "every hash has its own salt";
    EXPECT_TRUE(first.startsWith(QLatin1String("pbkdf2-sha256$10$")));
    EXPECT_FALSE(first.contains(QLatin1String("Clave-1")));
    struct Case {
        QString password;
        QString stored;
        bool valid;
    };
    // The right password is accepted with either salt. A change of case, a trailing space or an
    // empty password is refused. Malformed stored forms (plain text, empty, zero iterations, an
    // unknown scheme) fail in VerifyPassword's parsing before any hashing.
    const Case cases[] = {
        {QStringLiteral("Clave-1"), first, true},
        {QStringLiteral("Clave-1"), second, true},
        {QStringLiteral("clave-1"), first, false},
        {QStringLiteral("Clave-1 "), first, false},
        {QString(), first, false},
        {QStringLiteral("Clave-1"), QStringLiteral("Clave-1"), false},
        {QStringLiteral("Clave-1"), QString(), false},
        {QStringLiteral("Clave-1"), QString(first).replace(QLatin1String("$10$"), QLatin1String("$0$")), false},
        {QStringLiteral("Clave-1"), QString(first).replace(QLatin1String("pbkdf2-sha256"), QLatin1String("md5")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString() + " / " + c.stored.toStdString());
        EXPECT_EQ(VerifyPassword(c.password, c.stored), c.valid);
    }
}

// SetLogin writes into the test database file, and real connections through the connection string
// then check the login against it.
TEST(DatabaseLogins, AreStoredAsHashesAndCanBeChanged) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    // A random password means that finding its bytes in the file can only be a clear-text copy of
    // it.
    const QString password = QStringLiteral("Secreto-%1").arg(QRandomGenerator::global()->generate());
    SetLogin(db.file, QStringLiteral("cajero"), password, 1000);

    QFile file(db.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(password.toUtf8())) << "a clear password in the database file";
    EXPECT_TRUE(bytes.contains("pbkdf2-sha256$1000$"));
    file.close();

    // Any VbError from Open counts as a refused login.
    const auto opens = [&](const QString& login, const QString& pwd) {
        ado::Connection cn;
        try {
            cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =prueba;"), login, pwd);
            return true;
        } catch (const vb::VbError&) {
            return false;
        }
    };
    EXPECT_TRUE(opens(QStringLiteral("cajero"), password));
    EXPECT_TRUE(opens(QStringLiteral("CAJERO"), password)) << "login names ignore letter case";
    // "Cajero" updates the same row as "cajero" because names compare without case, so the old
    // password stops working.
    SetLogin(db.file, QStringLiteral("Cajero"), QStringLiteral("otra"), 1000);
    EXPECT_FALSE(opens(QStringLiteral("cajero"), password));
    EXPECT_TRUE(opens(QStringLiteral("cajero"), QStringLiteral("otra")));
    EXPECT_TRUE(opens(QString::fromLatin1(ado::testing::kTestLogin), db.password)) << "other logins are untouched";

    // A missing, whitespace-only name or an empty password must each be refused.
    for (const auto& [name, pwd] : {std::pair{QString(), QStringLiteral("x")}, std::pair{QStringLiteral("  "), QStringLiteral("x")},
                                    std::pair{QStringLiteral("nuevo"), QString()}}) {
        EXPECT_THROW(SetLogin(db.file, name, pwd, 1000), vb::VbError);
    }
    // A missing file is refused, and the next line checks that SetLogin did not create it.
    EXPECT_THROW(SetLogin(home.file(QStringLiteral("otra.db")), QStringLiteral("x"), QStringLiteral("y"), 1000), vb::VbError);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("otra.db"))));
}

}  // namespace
