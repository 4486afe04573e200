#pragma once
// Logins of the embedded engine. A database file keeps its logins in one internal
// table as salted password hashes, never the password itself. New hashes are
// libsodium's Argon2id strings ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"), which
// carry their own cost. Hashes of the earlier form
// ("pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>") still verify and are
// replaced by the current form at the login's next successful check, as is an
// Argon2id hash made with other limits than the current ones.
#include <QByteArray>
#include <QString>
#include <cstddef>

struct sqlite3;

namespace ado::sqlite {

// The internal table; statements sent through a connection can neither read nor change it.
inline constexpr const char* kLoginTable = "mvpagos_logins";

// The work of one Argon2id hash: passes over memory, and the memory in bytes (one lane).
struct LoginCost {
    unsigned long long passes = 0;
    std::size_t memoryBytes = 0;
    bool operator==(const LoginCost&) const = default;
};
// The widely recommended minimum for Argon2id: 19 MiB, 2 passes, 1 lane; every
// start-up pays one check.
inline constexpr LoginCost kDefaultLoginCost{2, std::size_t{19} << 20};
// The least the library accepts; for databases that only tests open.
inline constexpr LoginCost kLeastLoginCost{1, 8192};

// The cost of new hashes and the one that stored hashes are brought to when their
// login is checked: kDefaultLoginCost, unless a test changed it (seams.h).
LoginCost CurrentLoginCost();

// PBKDF2 (RFC 8018) with HMAC-SHA256 as the pseudo-random function: the earlier
// stored form, still read.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length = 32);

// A new stored form for a password, with a fresh random salt. Throws vb::VbError
// when the library cannot hash (out of memory).
QString HashPassword(const QString& password, LoginCost cost = CurrentLoginCost());
// True when the password matches the stored form, of either scheme (compared by
// the library in constant time).
bool VerifyPassword(const QString& password, const QString& stored);
// True when the stored form is not an Argon2id hash made with `cost`.
bool NeedsRehash(const QString& stored, LoginCost cost = CurrentLoginCost());

// Creates the login table when it is missing. Throws vb::VbError on failure.
void EnsureLoginTable(sqlite3* db);
// Adds the login or changes its password. Throws vb::VbError on failure.
void StoreLogin(sqlite3* db, const QString& name, const QString& password, LoginCost cost = CurrentLoginCost());
// True when the login exists (names compare without regard to case) and the
// password matches. A database without the login table has no logins. After a
// match, a stored form that NeedsRehash is replaced by a new hash of the password;
// when the file cannot be written (read-only, busy), the old form stays and the
// login still succeeds. Logins that cannot be read (a damaged page) throw
// vb::VbError, with SQLite's error left on `db`: no failed login.
bool CheckLogin(sqlite3* db, const QString& name, const QString& password);

}  // namespace ado::sqlite
