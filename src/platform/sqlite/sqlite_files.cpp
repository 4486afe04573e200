/*
 * Checks database files before and after SQLite opens them, and builds the errors that report
 * their problems. ProblemWithDatabaseFile first runs ProblemWithReadingDatabaseFile, then checks
 * write access to the file, its two journal files and their folder, using only path checks through
 * faccessat. Once SQLite has opened a file, DatabaseStart and ForeignDatabaseFile read its first
 * kRestoreMarkSize bytes through SQLite's own file handle. RestoreMark builds, and RestoreMarkCopy
 * reads back, the mark a restore leaves at the start of a file, whose last 16 bytes are a
 * truncated SHA-256 check. A process-wide SQLite log callback raises a per-thread flag on
 * write-ahead journal recovery, which TakeJournalRecovered reads and clears.
 */
#include "platform/sqlite/sqlite_files.h"

#include "platform/ado/shell_words.h"
#include "platform/ado/stored_schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

namespace ado::sqlite {
namespace {

// Set on whichever thread SQLite logs from, so each thread sees only the recoveries its own calls
// caused.
thread_local bool journalRecovered = false;

// Every other log message is ignored: only the notice of a recovered write-ahead journal raises
// the flag.
void logCallback(void*, int code, const char*) {
    if (code == SQLITE_NOTICE_RECOVER_WAL) journalRecovered = true;
}

// SQLite's log is configured once for the process, before anything initialises
// the library (a static object of this file runs before main).
const bool logInstalled = [] {
    // sqlite3_config succeeds only before the library is initialised, so the stored result records
    // whether the callback actually took effect.
    return sqlite3_config(SQLITE_CONFIG_LOG, &logCallback, nullptr) == SQLITE_OK;
}();

QString userName() {
    // The effective user, matching the AT_EACCESS checks that denied makes.
    const uid_t uid = geteuid();
    if (const passwd* pw = getpwuid(uid)) return QString::fromLocal8Bit(pw->pw_name);
    // With no passwd entry for the uid, the number itself is used as the name in messages.
    return QString::number(uid);
}

// Every file problem shares E_FAIL and SQLSTATE 08001; only the native code and the text tell them
// apart.
ServerError fileError(long native, const QString& text) {
    return ServerError{vb::E_FAIL, native, QStringLiteral("08001"), text, false};
}

// Why this process's user may not do `mode` on `path`, or "" when it may. With
// `missing`, a file that is not there is no problem: `missing` is set instead.
QString denied(const QString& path, int mode, const char* what, bool* missing = nullptr) {
    // AT_EACCESS checks with the effective ids, as the open itself would; success yields the empty
    // string, meaning no objection.
    if (faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0) return {};
    // errno is copied at once, because userName and the string calls below may overwrite it.
    const int error = errno;
    // Only ENOENT is forgiven, and only when the caller passes `missing`; every other errno
    // becomes a reason.
    if (missing && error == ENOENT) {
        *missing = true;
        return {};
    }
    if (error == EROFS) return QStringLiteral("the file system that holds it is mounted read-only");
    if (error == EACCES || error == EPERM)
        return QStringLiteral("the user %1 has no %2 permission on it").arg(userName(), QString::fromLatin1(what));
    // Any other failure, such as a path component that is not a folder, falls back to the system's
    // own message.
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

std::optional<ServerError> ProblemWithReadingDatabaseFile(const QString& file) {
    const QFileInfo info(file);
    // QFileInfo::exists follows links, so a link to nothing is reported as a file that does not
    // exist.
    if (!info.exists()) return fileError(kNativeCantOpen, QStringLiteral("The database file \"%1\" does not exist.").arg(file));
    // Folders and other entries that are not regular files are refused before any permission
    // check.
    if (!info.isFile()) return fileError(kNativeCantOpen, QStringLiteral("\"%1\" is not a database file.").arg(file));
    if (const QString why = denied(file, R_OK, "read"); !why.isEmpty())
        return fileError(kNativeCantOpen, QStringLiteral("Cannot read the database file \"%1\": %2.").arg(file, why));
    // Size is checked last, so a file that is both unreadable and empty is reported as unreadable;
    // an empty readable file gets kNativeNotADb.
    if (info.size() == 0)
        return fileError(kNativeNotADb, QStringLiteral("The database file \"%1\" is empty: it is not a database. It was left as it is.").arg(file));
    return std::nullopt;
}

std::optional<ServerError> ProblemWithDatabaseFile(const QString& file) {
    // The read checks run first, so a missing, unreadable or empty file is reported as such rather
    // than as a write problem.
    if (auto problem = ProblemWithReadingDatabaseFile(file)) return problem;
    const QFileInfo info(file);
    // Its message names the user and the missing right, for example "the user x has no write
    // permission on it".
    if (const QString why = denied(file, R_OK | W_OK, "write"); !why.isEmpty())
        return fileError(kNativeReadOnly, QStringLiteral("Cannot write the database file \"%1\": %2.").arg(file, why));
    // The write-ahead journal and its index live beside the database: each must be
    // writable when it exists, and the folder must take them when they do not.
    // Either may also go between two looks: the last connection to close removes it.
    bool needsFolder = false;
    // Once a missing journal sets needsFolder it stays set while the other suffix is checked,
    // since each call only ever sets it to true.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString journal = file + QString::fromLatin1(suffix);
        // A journal that exists but is not writable stops the check with its own name; a missing
        // one only marks the folder for checking.
        if (const QString why = denied(journal, R_OK | W_OK, "write", &needsFolder); !why.isEmpty())
            return fileError(kNativeReadOnly,
                             QStringLiteral("Cannot write the journal file \"%1\" of the database: %2.").arg(journal, why));
    }
    // Write and search rights on the folder are what creating the missing journal files needs.
    if (needsFolder) {
        // absolutePath resolves a relative name, so the message names the folder the journals
        // would go into.
        const QString folder = info.absolutePath();
        if (const QString why = denied(folder, W_OK | X_OK, "write"); !why.isEmpty())
            return fileError(kNativeReadOnly,
                             QStringLiteral("Cannot create the journal files of the database \"%1\" in the folder \"%2\": %3.")
                                 .arg(file, folder, why));
    }
    return std::nullopt;
}

QByteArray DatabaseStart(sqlite3* db) {
    sqlite3_file* opened = nullptr;
    // Zero-filled first, so an empty result is the only sign of failure.
    QByteArray start(kRestoreMarkSize, '\0');
    // SQLite's own handle is used; no separate descriptor of the database is opened here.
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &opened) != SQLITE_OK || !opened || !opened->pMethods)
        return {};
    const int rc = opened->pMethods->xRead(opened, start.data(), int(start.size()), 0);
    // SQLITE_IOERR_SHORT_READ means the file is shorter than the mark; SQLite's read contract
    // zero-fills the rest of the buffer, so the bytes are still returned.
    return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ ? start : QByteArray();
}

std::optional<ServerError> ForeignDatabaseFile(sqlite3* db, const QString& file) {
    sqlite3_file* opened = nullptr;
    // The 16 bytes include the terminating zero, so the comparison covers the header together with
    // the zero byte that follows it in a database file.
    static const char kHeader[16] = "SQLite format 3";
    QByteArray start(kRestoreMarkSize, '\0');
    // Starts as a failure, so when no handle can be had the error text is that of SQLITE_CANTOPEN.
    int rc = SQLITE_CANTOPEN;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &opened) == SQLITE_OK && opened && opened->pMethods)
        rc = opened->pMethods->xRead(opened, start.data(), int(start.size()), 0);
    // A file shorter than the mark may still start as a database does.
    const bool read = rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ;
    // A file that starts as a database is accepted here; its pages are not examined.
    if (read && std::memcmp(start.constData(), kHeader, sizeof kHeader) == 0) return std::nullopt;
    // Only a whole mark whose check matches names a copy; bytes that merely begin with the mark's
    // text fall through to the plain "not a database" error.
    if (const auto copy = read ? RestoreMarkCopy(start) : std::nullopt) return RestoreCutShortError(file, *copy);
    // A file shorter than the header is no database; a read that failed says
    // nothing of what the file holds.
    if (!read)
        return fileError(kNativeIoErr, QStringLiteral("Cannot read the database file \"%1\": %2. It was left as it is.")
                                           .arg(file, QString::fromUtf8(sqlite3_errstr(rc))));
    return fileError(kNativeNotADb, QStringLiteral("The file \"%1\" is not a database. It was left as it is.").arg(file));
}

namespace {
// With a 512-byte mark, the check occupies bytes 496 to 511 and covers bytes 0 to 495.
constexpr int kMarkChecked = kRestoreMarkSize - 16;  // the check covers the bytes before it

QByteArray markCheck(const QByteArray& mark) {
    // SHA-256 of the covered bytes, cut to its first 16 bytes to fit the check slot.
    return QCryptographicHash::hash(QByteArrayView(mark).first(kMarkChecked), QCryptographicHash::Sha256).left(16);
}
}  // namespace

QByteArray RestoreMark(const QString& copy) {
    const QByteArray name = QFile::encodeName(copy);
    // The name must fit between the 16-byte tag plus the 2-byte length and the check: at most 496
    // - 16 - 2 = 478 bytes; an empty or longer name gives an empty mark.
    if (name.isEmpty() || name.size() > kMarkChecked - int(sizeof kRestoreMark) - 2) return {};
    QByteArray mark(kRestoreMarkSize, '\0');
    // The tag is copied with its terminating zero, taking 16 bytes.
    std::memcpy(mark.data(), kRestoreMark, sizeof kRestoreMark);
    // The length is stored high byte first: a 300-byte name gives the bytes 1 and 44.
    mark[sizeof kRestoreMark] = char(name.size() >> 8);
    mark[sizeof kRestoreMark + 1] = char(name.size() & 0xff);
    // Bytes after the name, up to the check, stay zero and are still covered by it.
    std::memcpy(mark.data() + sizeof kRestoreMark + 2, name.constData(), size_t(name.size()));
    // The check is computed over the finished bytes and only then written into its slot.
    mark.replace(kMarkChecked, 16, markCheck(mark));
    return mark;
}

bool StartsWithRestoreMark(const QByteArray& start) {
    // Only the 16-byte tag is compared, so a mark cut short or damaged still counts here, unlike
    // in RestoreMarkCopy.
    return start.size() >= qsizetype(sizeof kRestoreMark) && std::memcmp(start.constData(), kRestoreMark, sizeof kRestoreMark) == 0;
}

std::optional<QString> RestoreMarkCopy(const QByteArray& start) {
    // Fewer than 512 bytes is never a whole mark.
    if (start.size() < kRestoreMarkSize || !StartsWithRestoreMark(start)) return std::nullopt;
    const int length = uchar(start[sizeof kRestoreMark]) << 8 | uchar(start[sizeof kRestoreMark + 1]);
    // The same bounds as RestoreMark, so a length RestoreMark could never write is rejected before
    // the name is sliced out.
    if (length == 0 || length > kMarkChecked - int(sizeof kRestoreMark) - 2) return std::nullopt;
    // The check is recomputed over the first 496 bytes and compared with the stored one.
    if (start.mid(kMarkChecked, 16) != markCheck(start.left(kRestoreMarkSize))) return std::nullopt;
    // decodeName reverses the encodeName used when the mark was built.
    return QFile::decodeName(start.mid(sizeof kRestoreMark + 2, length));
}

std::optional<QString> RestoreCutShort(const QString& file) {
    QFile f(file);
    // A file that cannot be opened is treated like one with no mark.
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // A file shorter than the mark reads fewer than 512 bytes, which RestoreMarkCopy rejects.
    return RestoreMarkCopy(f.read(kRestoreMarkSize));
}

ServerError RestoreCutShortError(const QString& file, const QString& copy) {
    // Both names are shell-quoted, so the command shown in the message can be run as it stands.
    return fileError(kNativeNotADb,
                     QStringLiteral("The database file \"%1\" is not a database: a restore into it (mvpagos-db restore) "
                                    "of the copy \"%2\" was cut short, and it holds part of that copy. Run mvpagos-db "
                                    "restore again with the same copy: mvpagos-db restore %3 %4. It was left as "
                                    "it is.")
                         .arg(file, copy, ShellQuoted(copy), ShellQuoted(file)));
}

ServerError DamagedDatabase(const QString& file, const QString& detail) {
    return fileError(kNativeCorrupt, QStringLiteral("The database file \"%1\" is damaged (%2). Nothing was written to it.")
                                         .arg(file, detail));
}

ServerError NewerDatabase(const QString& file, int version) {
    ServerError e = fileError(kNativeCantOpen,
                              QStringLiteral("The database file \"%1\" was prepared by a newer version of the program: its "
                                             "schema is version %2, and this program knows version %3 and older. Nothing "
                                             "was written to it. Update the program on this workstation.")
                                  .arg(file)
                                  .arg(version)
                                  .arg(kSchemaVersion));
    // The failure kind, file and version are carried as fields, so callers can tell this case
    // apart without reading the text.
    e.failure = FileFailure::Newer;
    e.file = file;
    e.version = version;
    return e;
}

bool TakeJournalRecovered() {
    (void)logInstalled;
    // Read and clear together, so each recovery is reported to exactly one call.
    const bool recovered = journalRecovered;
    journalRecovered = false;
    return recovered;
}

}  // namespace ado::sqlite
