/*
 * Small file helpers used by the recovery tools: time, sleeping, file identity, folder syncing,
 * locking, copying, case folding and the refusal for journal files. Tests can install the atomic
 * `seams` pointer; while it is set, its clock, pause, injected failures and case-folding answer
 * replace the system's.
 */
#include "platform/db_tool/recovery_files.h"

#include "platform/sqlite/sqlite_admin_handle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ado::sqlite::recovery {

// Deadlines are computed against this clock, so a seam's clock lets a test move time without
// waiting.
std::chrono::steady_clock::time_point waitClock() {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s ? s->now() : std::chrono::steady_clock::now();
}

void pause(std::chrono::steady_clock::duration length) {
    if (const Seams* s = seams.load(std::memory_order_acquire)) return s->pause(length);
    std::this_thread::sleep_for(length);
}

// Identity is device plus inode, so two paths, or a path and a descriptor, match only when they
// reach the same file.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// lstat does not follow a symbolic link: a link is looked at itself.
bool lookAt(const QString& path, struct stat& st) { return ::lstat(QFile::encodeName(path).constData(), &st) == 0; }

QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& n : names) quoted << QLatin1Char('"') + n + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

// With one journal, "a-wal", the words read "journal file "a-wal" … lies … play it … If it
// belongs"; with two, the plurals.
[[noreturn]] void refuseJournals(const QString& target, const QStringList& journals) {
    Refuse(QStringLiteral("\"%1\" was not given that name: the journal file%2 %3 of an earlier database of that name "
                          "lie%4 beside it, and SQLite would play %5 into the new file. If %6 to a database that was "
                          "moved or renamed, move %5 beside it under its new name (a -wal holds the orders saved "
                          "last); otherwise move %5 out of this folder. Then run the command again.")
               .arg(target, journals.size() == 1 ? QString() : QStringLiteral("s"), quotedList(journals),
                    journals.size() == 1 ? QStringLiteral("s") : QString(),
                    journals.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                    journals.size() == 1 ? QStringLiteral("it belongs") : QStringLiteral("they belong")));
}

// The errno a seam injects for `call`, or 0; callers let it replace the real call's result.
int failing(const char* call) {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s ? s->failCall(call) : 0;
}

// Returns 0 or the errno of the open or the fsync.
int syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (const int injected = failing("fsync")) error = injected;
    ::close(fd);
    return error;
}

// An OFD lock set with F_SETLK does not wait: a lock held elsewhere returns EAGAIN or EACCES at
// once.
int lockExclusively(int fd, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// Copies in 1 MiB chunks from offset 0 until a read returns 0, then syncs `to`. On error,
// `reading` tells whether the read (true) or a write or the sync (false) failed.
int copyBytes(int from, int to, bool& reading) {
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0;;) {
        reading = true;
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        reading = false;
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer.data() + done, size_t(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            // A write of zero bytes is reported as EIO.
            if (w <= 0) return w < 0 ? errno : EIO;
            done += w;
        }
        at += n;
    }
    reading = false;
    return ::fsync(to) == 0 ? 0 : errno;
}

QString folderOf(const QString& file) { return QFileInfo(file).absolutePath(); }

// A seam answer below 0 means it has no answer. Otherwise the last name's letters are flipped
// ("Data.db" becomes "dATA.DB") and the flipped name is checked for being the same file.
bool namesFoldCase(const QString& path) {
    if (const Seams* s = seams.load(std::memory_order_acquire); s && s->namesFoldCase(path) >= 0)
        return s->namesFoldCase(path) == 1;
    const QString name = QFileInfo(path).fileName();
    QString other = name;
    for (QChar& c : other) c = c.isUpper() ? c.toLower() : c.toUpper();
    if (other == name) return false;  // no letter to tell by
    struct stat named {}, asOther {};
    return lookAt(path, named) && lookAt(QDir(folderOf(path)).filePath(other), asOther) && sameFile(named, asOther);
}

// Unlike lookAt, stat follows a symbolic link to its file.
struct stat statOf(const QString& file) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        Refuse(QStringLiteral("Cannot read \"%1\": %2").arg(file, SystemText(errno)));
    return st;
}

}  // namespace ado::sqlite::recovery
