#pragma once
// Logins of the embedded engine. A database file keeps its logins in one internal
// table as salted PBKDF2-HMAC-SHA256 hashes, never the password itself. The stored
// form is "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>", so that the
// work factor can grow without invalidating logins made earlier.
#include <QByteArray>
#include <QString>

struct sqlite3;

namespace ado::sqlite {

// The internal table; statements sent through a connection can neither read nor change it.
inline constexpr const char* kLoginTable = "mvpagos_logins";
inline constexpr int kDefaultLoginIterations = 200000;

// PBKDF2 (RFC 8018) with HMAC-SHA256 as the pseudo-random function.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length = 32);

// A new stored form for a password, with a fresh random salt.
QString HashPassword(const QString& password, int iterations = kDefaultLoginIterations);
// True when the password matches the stored form (compared in constant time).
bool VerifyPassword(const QString& password, const QString& stored);

// Creates the login table when it is missing. Throws vb::VbError on failure.
void EnsureLoginTable(sqlite3* db);
// Adds the login or changes its password. Throws vb::VbError on failure.
void StoreLogin(sqlite3* db, const QString& name, const QString& password, int iterations = kDefaultLoginIterations);
// True when the login exists (names compare without regard to case) and the
// password matches. A database without the login table has no logins.
bool CheckLogin(sqlite3* db, const QString& name, const QString& password);

}  // namespace ado::sqlite
