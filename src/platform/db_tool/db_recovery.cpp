#include "platform/db_tool/db_recovery.h"

#include "platform/db_tool/descriptor_vfs.h"
#include "platform/db_tool/held_database.h"
#include "platform/db_tool/new_file.h"
#include "platform/db_tool/reading_handle.h"
#include "platform/db_tool/recovery_files.h"
#include "platform/ado/shell_words.h"
#include "platform/sqlite/sqlite_admin_handle.h"
#include "platform/sqlite/sqlite_files.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/sqlite/sqlite_vfs.h"
#include "platform/tsql/tsql.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The policy of the recovery tool: what is read, what is kept, and in which
// order the restore writes. The general parts have files of their own: a new
// file named once whole (new_file.h) written through a VFS of descriptors
// (descriptor_vfs.h), a file read as it stands (reading_handle.h), the hold of
// a live database (held_database.h).
namespace ado::sqlite {
using namespace recovery;
namespace {

// The integrity check's problems; a page that the disk failed to give is no
// problem of the file but the disk's, and is raised as such. The check tells
// such a page as a problem like any other: the read that failed, noted as the
// check ran, tells them apart.
QStringList integrityProblems(sqlite3* db, const QString& file) {
    QStringList problems;
    sqlite3_stmt* st = nullptr;
    TakeFailedRead();
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) FailOn(db, rc, TakeFailedRead(), file, QStringLiteral("Cannot check \"%1\"").arg(file));
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (line != QLatin1String("ok")) problems << line;
    }
    const int ended = rc;
    sqlite3_finalize(st);
    const int read = TakeFailedRead();
    if (ended == SQLITE_DONE ? read != 0 : ClassifyFailure(ended, read) == FileFailure::Disk) RefuseFailingDisk(file, read);
    if (ended != SQLITE_DONE) problems << QString::fromUtf8(sqlite3_errmsg(db));
    return problems;
}

// Copies every page of `from` into `to` in one step: the reading holds one
// snapshot, so writers of `from` go on and the copy is of one committed state.
void copyPages(sqlite3* from, const QString& fromFile, sqlite3* to, const QString& toFile, const QString& what) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) throw vb::VbError(vb::E_FAIL, what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(to)));
    TakeFailedRead();
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE) return;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        Refuse(what + QStringLiteral(": another program holds a lock of \"%1\" (%2); close the program on every "
                                     "workstation and try again.")
                          .arg(fromFile, QString::fromUtf8(sqlite3_errstr(rc))));
    // A failed write is the new file's disk; anything else was met reading.
    const bool writing = rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_FSYNC || rc == SQLITE_IOERR_TRUNCATE || rc == SQLITE_FULL;
    if (writing) Refuse(what + QStringLiteral(": cannot write \"%1\": %2").arg(toFile, QString::fromUtf8(sqlite3_errstr(rc))));
    FailOn(from, rc, TakeFailedRead(), fromFile, what);
}

// Opens `made` through its descriptor as `db`.
void openMade(NewFile& made, sqlite3** db, const QString& what) {
    if (sqlite3_open_v2(made.vfsName().constData(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, DescriptorVfs()) != SQLITE_OK) {
        const QString text = QString::fromUtf8(*db ? sqlite3_errmsg(*db) : "out of memory");
        sqlite3_close_v2(*db);
        Refuse(what + QStringLiteral(": ") + text);
    }
    sqlite3_extended_result_codes(*db, 1);
    // The file is the tool's alone until it is named: no journal beside it.
    sqlite3_exec(*db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    RegisterFunctions(*db);
}

// Writes `version` into the header of `made` as the database's read and write
// versions (bytes 18 and 19): 2 says it has a write-ahead journal, which SQLite
// would look for beside it.
void setVersion(NewFile& made, unsigned char version, const QString& target, const QString& what) {
    const unsigned char bytes[2] = {version, version};
    if (::pwrite(made.fd(), bytes, 2, 18) != 2)
        Refuse(what + QStringLiteral(": cannot write \"%1\": %2").arg(target, SystemText(errno)));
}

// Writes the state of `source` into `made` and verifies it there.
void writeCopy(const ReadingHandle& source, NewFile& made, const QString& target, const QString& what) {
    const auto open = [&](sqlite3** db) { openMade(made, db, what); };
    {
        sqlite3* to = nullptr;
        open(&to);
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(to, &sqlite3_close_v2);
        try {
            copyPages(source.db(), source.file(), to, target, what);
        } catch (const vb::VbError&) {
            source.requireUnchanged();
            throw;
        }
    }
    source.requireUnchanged();
    // A write-ahead database says so in its header (bytes 18 and 19), and SQLite
    // would look for its journal beside it: the check reads it as a plain one.
    unsigned char version[2] = {};
    const bool writeAhead = ::pread(made.fd(), version, 2, 18) == 2 && version[0] == 2 && version[1] == 2;
    if (writeAhead) setVersion(made, 1, target, what);
    {
        sqlite3* check = nullptr;
        open(&check);
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(check, &sqlite3_close_v2);
        const QStringList problems = integrityProblems(check, target);
        if (!problems.isEmpty()) Refuse(QStringLiteral("The copy is not whole: ") + problems.join(QStringLiteral("; ")));
    }
    if (writeAhead) setVersion(made, 2, target, what);
    if (::fsync(made.fd()) != 0) Refuse(what + QStringLiteral(": cannot write \"%1\": %2").arg(target, SystemText(errno)));
}

// The tool's writes into the restored file and its journal files, and the names
// it gives the kept copy, each told to a test first: the system's error, or 0.
void announce(const char* what, const QString& file, off_t offset = 0, const char* bytes = nullptr, size_t size = 0) {
    if (const Seams* s = seams.load(std::memory_order_acquire)) s->beforeStep(Step{what, file, qint64(offset), QByteArray(bytes, qsizetype(size))});
}
int writeAt(int fd, const QString& file, const char* bytes, size_t size, off_t at) {
    announce("write", file, at, bytes, size);
    if (const int injected = failing("write")) return injected;
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, bytes + done, size - done, at + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += size_t(n);
    }
    return 0;
}
int cutAt(int fd, const QString& file, off_t size) {
    announce("truncate", file, size);
    return ::ftruncate(fd, size) == 0 ? 0 : errno;
}
int syncFile(int fd, const QString& file) {
    announce("sync", file);
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The held `file` copied with its journal files under a new name beside them
// ("<file>.<kind>-YYYYMMDD-HHMMSS", `kind` "damaged" or "replaced"), each a new
// file of the tool's own; `what` names the database in the words.
// The journal files' copies get their names first, the database's copy last,
// once all are whole and on the disk; `file` and its journal files stay as they
// are.
struct Kept {
    QString name;
    QStringList journals;
    // Each kept file: its name in the held folder, its path, and the file itself.
    struct File {
        QByteArray link;
        QString path;
        struct stat st;
    };
    std::vector<File> files;
    QString told() const {
        return QLatin1Char('"') + name + QLatin1Char('"') +
               (journals.isEmpty() ? QString() : QStringLiteral(" with its journal files ") + quotedList(journals));
    }
    // Once the restore is written: refused when a kept name no longer leads to
    // the file kept under it (removed, or replaced by another file).
    void requireStillThere(const HeldDatabase& held, const QString& copy) const {
        for (const File& file : files) {
            struct stat now {};
            if (::fstatat(held.folder(), file.link.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, file.st))
                continue;
            Refuse(QStringLiteral("The copy \"%1\" was restored into \"%2\", but meanwhile \"%3\", where the restore "
                                  "kept what \"%2\" held, was removed or replaced by another file: the bytes kept "
                                  "there may be lost. Make sure that no one else changes that folder.")
                       .arg(copy, held.file(), file.path));
        }
    }
};

Kept keepBytes(const HeldDatabase& held, const char* kind, const QString& what) {
    const QString& file = held.file();
    const QString folder = folderOf(file);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    struct stat like {};
    if (::fstat(held.fd(), &like) != 0) Refuse(QStringLiteral("Cannot read \"%1\": %2. Nothing was changed.").arg(file, SystemText(errno)));
    const auto copyInto = [&](int from, NewFile& to, const QString& fromName) {
        bool reading = false;
        if (const int error = copyBytes(from, to.fd(), reading))
            Refuse(QStringLiteral("Cannot keep %5 \"%1\": cannot %2 \"%3\": %4. Nothing was changed.")
                       .arg(file, reading ? QStringLiteral("read") : QStringLiteral("write"), reading ? fromName : to.target(),
                            SystemText(error), what));
    };
    for (int n = 1; n < 1000; ++n) {
        const QByteArray name = held.name() + '.' + kind + '-' + stamp.toLatin1() + (n > 1 ? "-" + QByteArray::number(n) : QByteArray());
        bool free = held.freeName(name);
        for (const char* suffix : kJournalSuffixes) free = free && held.freeName(name + suffix);
        if (!free) continue;
        // The bytes of the file and of the journal files opened with it as the
        // hold began, whatever their names lead to now.
        NewFile kept(held.folder(), folder, name, like, false);
        copyInto(held.fd(), kept, file);
        std::vector<std::unique_ptr<NewFile>> journals;
        for (const HeldJournal& journal : held) {
            if (journal.fd < 0) continue;
            journals.push_back(std::make_unique<NewFile>(held.folder(), folder, name + journal.suffix, journal.st, false));
            copyInto(journal.fd, *journals.back(), file + QString::fromLatin1(journal.suffix));
        }
        Kept done{kept.target(), {}, {}};
        const auto noted = [&](const NewFile& made, const QByteArray& link) {
            struct stat st {};
            if (::fstat(made.fd(), &st) == 0) done.files.push_back({link, made.target(), st});
        };
        noted(kept, name);
        for (const HeldJournal& journal : held)
            if (journal.fd >= 0) noted(*journals[done.files.size() - 1], name + journal.suffix);
        const auto failed = [&](const QString& failure, int error) {
            Refuse(QStringLiteral("Cannot keep %5 \"%1\": %2 (%3). Nothing was written to \"%1\", "
                                  "which lies with its journal files as before%4.")
                       .arg(file, failure, SystemText(error),
                            done.journals.isEmpty() ? QString()
                                                    : QStringLiteral("; %1 can be removed").arg(quotedList(done.journals)),
                            what));
        };
        for (const auto& journal : journals) {
            announce("name", journal->target());
            if (const int error = journal->give()) failed(QStringLiteral("cannot name \"%1\"").arg(journal->target()), error);
            done.journals << journal->target();
        }
        if (!done.journals.isEmpty())
            if (const int error = held.syncFolder()) failed(QStringLiteral("cannot write its folder to the disk"), error);
        announce("name", kept.target());
        if (const int error = kept.give()) failed(QStringLiteral("cannot name \"%1\"").arg(kept.target()), error);
        if (const int error = held.syncFolder())
            Refuse(QStringLiteral("Cannot write the folder of \"%1\" to the disk (%2): the copy of %4 %3 "
                                  "may not survive a power cut. Nothing was written to \"%1\".")
                       .arg(file, SystemText(error), done.told(), what));
        return done;
    }
    Refuse(QStringLiteral("Cannot find a free name beside \"%1\" to keep %2 under.").arg(file, what));
}

// Writes the state whole in `made` into the held file itself, which stays the
// same file: a program that has it open reads the restored state. Its first
// bytes are first replaced by the restore's mark (RestoreMark), which SQLite
// refuses as no database and the program and the tool tell as a restore of
// `copy` cut short; once the mark is on the disk, its journal files (those
// opened with it) are emptied (a program would play them into it), every other
// byte is written, and once those are on the disk the database's own first
// bytes go in last. Cut short at any point (killed, a power cut, a write that
// fails), the file is its old state or refused as a restore cut short. Its
// change counter moves past both files' own, so that a program that read it
// before reads it anew. `kept`: where its old bytes were kept, if they were.
void writeInPlace(const HeldDatabase& held, NewFile& made, const QString& copy, const QString& kept) {
    const QString& file = held.file();
    const QString keptText = kept.isEmpty() ? QString() : QStringLiteral(" Its old bytes were kept as %1.").arg(kept);
    bool marked = false;
    const auto stopped = [&](const QString& where, int error) {
        if (!marked)
            Refuse(QStringLiteral("Cannot restore the database: cannot write \"%1\" (%2). Nothing was written to \"%3\"."
                                  "%4 Run the restore again once the disk works.")
                       .arg(where, SystemText(error), file, keptText));
        Refuse(QStringLiteral("The restore stopped while it wrote \"%1\" (%2): \"%3\" is marked as a restore cut short, "
                              "which every program and the tool refuse as no database.%4 Once the disk works, run "
                              "mvpagos-db restore %5 %6 again.")
                   .arg(where, SystemText(error), file, keptText, ShellQuoted(copy), ShellQuoted(file)));
    };
    const QByteArray mark = RestoreMark(copy);
    // The names still lead to the files held: what is emptied below is the
    // database's own journal.
    held.requireStillHeld();

    struct stat st {};
    if (::fstat(made.fd(), &st) != 0) stopped(file, errno);
    const off_t size = st.st_size;
    std::vector<char> buffer(std::max<off_t>(std::min<off_t>(size, 1 << 20), kRestoreMarkSize));
    bool reading = false;
    const auto readMade = [&](off_t at, size_t n) {
        for (size_t done = 0; done < n;) {
            const ssize_t r = ::pread(made.fd(), buffer.data() + done, n - done, at + off_t(done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                reading = true;
                return r < 0 ? errno : EIO;
            }
            done += size_t(r);
        }
        return 0;
    };
    const auto counter = [](const char* b) {
        return quint32(uchar(b[0])) << 24 | quint32(uchar(b[1])) << 16 | quint32(uchar(b[2])) << 8 | uchar(b[3]);
    };
    char old[4] = {};
    if (::pread(held.fd(), old, 4, 24) != 4) std::memset(old, 0, 4);

    if (const int error = writeAt(held.fd(), file, mark.constData(), size_t(mark.size()), 0)) stopped(file, error);
    marked = true;
    if (const int error = syncFile(held.fd(), file)) stopped(file, error);
    for (const HeldJournal& journal : held) {
        if (journal.fd < 0 || std::strcmp(journal.suffix, "-shm") == 0) continue;
        const QString name = file + QString::fromLatin1(journal.suffix);
        if (const int error = cutAt(journal.fd, name, 0)) stopped(name, error);
        if (const int error = syncFile(journal.fd, name)) stopped(name, error);
    }
    QByteArray first;
    for (off_t at = 0; at < size; at += off_t(buffer.size())) {
        const size_t n = size_t(std::min<off_t>(off_t(buffer.size()), size - at));
        if (const int error = readMade(at, n)) stopped(reading ? QStringLiteral("(the copy made of ") + copy + ')' : file, error);
        size_t from = 0;
        if (at == 0) {
            // The change counter and the version it is valid for.
            const quint32 next = std::max(counter(old), counter(buffer.data() + 24)) + 1;
            for (int i = 0; i < 4; ++i) buffer[size_t(24 + i)] = buffer[size_t(92 + i)] = char(next >> (24 - 8 * i));
            from = std::min<size_t>(n, size_t(kRestoreMarkSize));
            first = QByteArray(buffer.data(), qsizetype(from));
        }
        if (const int error = writeAt(held.fd(), file, buffer.data() + from, n - from, at + off_t(from))) stopped(file, error);
    }
    if (const int error = cutAt(held.fd(), file, size)) stopped(file, error);
    if (const int error = syncFile(held.fd(), file)) stopped(file, error);
    if (const int error = writeAt(held.fd(), file, first.constData(), size_t(first.size()), 0)) stopped(file, error);
    if (const int error = syncFile(held.fd(), file)) stopped(file, error);
    // Restored: whether the names still lead to it, and to its own journals.
    held.requireStillNamed(copy);
}

}  // namespace

void BackupDatabase(const QString& file, const QString& copy) {
    readSteadily(file, [&] {
        const ReadingHandle source(file);
        if (AnyFileAt(copy)) Refuse(QStringLiteral("The file \"%1\" already exists.").arg(copy));
        if (const QStringList journals = JournalsBeside(copy); !journals.isEmpty()) refuseJournals(copy, journals);
        NewFile made(copy, statOf(file));
        writeCopy(source, made, copy, QStringLiteral("Cannot copy the database"));
        made.name();
    });
}

namespace {
// The held database opened through the descriptors of the hold, only read:
// SQLite reads the file with the write-ahead journal that lay beside it as the
// hold began, its index in the tool's memory (the exclusive locking mode), and
// writes nothing, neither into the file nor its journal, nor makes or removes a
// file of any name.
class HeldReading {
public:
    explicit HeldReading(const HeldDatabase& held) {
        name_ = QStringLiteral("mvpagos-held-%1-%2").arg(::getpid()).arg(quintptr(this)).toStdString();
        AddReadOnlyDescriptor(name_, held.fd(), held.file());
        for (const HeldJournal& journal : held)
            if (journal.fd >= 0 && std::strcmp(journal.suffix, "-wal") == 0)
                AddReadOnlyDescriptor(name_ + journal.suffix, journal.fd, held.file() + QString::fromLatin1(journal.suffix));
        TakeFailedRead();
        // A refusal on the way leaves neither the connection nor the names behind.
        try {
            if (sqlite3_open_v2(name_.c_str(), &db_, SQLITE_OPEN_READWRITE, DescriptorVfs()) != SQLITE_OK) {
                const int rc = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
                FailOn(db_, rc, TakeFailedRead(), held.file(),
                       QStringLiteral("Cannot open the database file \"%1\"").arg(held.file()));
            }
            sqlite3_extended_result_codes(db_, 1);
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_exec(db_, "PRAGMA locking_mode = EXCLUSIVE; PRAGMA query_only = 1", nullptr, nullptr, nullptr);
            foreign_ = ForeignDatabaseFile(db_, held.file());
            RegisterFunctions(db_);
        } catch (...) {
            release();
            throw;
        }
    }
    ~HeldReading() { release(); }
    HeldReading(const HeldReading&) = delete;
    HeldReading& operator=(const HeldReading&) = delete;
    sqlite3* db() const { return db_; }
    const std::optional<ServerError>& foreign() const { return foreign_; }

private:
    void release() {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        DropDescriptor(name_);
        DropDescriptor(name_ + "-wal");
    }

    std::string name_;
    sqlite3* db_ = nullptr;
    std::optional<ServerError> foreign_;
};

// A table of a database, with its columns' names in their order.
struct Table {
    QString name;
    QStringList columns;
};

// The tables of `db` by name, SQLite's own (sqlite_sequence of AUTOINCREMENT,
// sqlite_stat1 of ANALYZE) left out; SQLite's result code in `rc`.
QList<Table> tablesOf(sqlite3* db, int& rc) {
    QList<Table> tables;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db,
                            "SELECT m.name, c.name FROM sqlite_master AS m JOIN pragma_table_info(m.name) AS c "
                            "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY m.name, c.cid",
                            -1, &st, nullptr);
    const auto text = [&](int column) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column))); };
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QString name = text(0);
            if (tables.isEmpty() || tables.last().name != name) tables.append({name, {}});
            tables.last().columns << text(1).toLower();
        }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_finalize(st);
    return tables;
}

// What the held database is: what is wrong with it ("" when it is whole),
// read through the engine as its only user, and, whole, its tables. A failing
// disk is refused.
struct Examined {
    QString damage;
    QList<Table> tables;
};
Examined examine(const HeldDatabase& held, const QString& copy, bool overDamagedDatabase) {
    const QString& file = held.file();
    struct stat st {};
    if (::fstat(held.fd(), &st) != 0) Refuse(QStringLiteral("Cannot read \"%1\": %2. Nothing was changed.").arg(file, SystemText(errno)));
    if (st.st_size == 0) return {QStringLiteral("it is empty"), {}};
    QByteArray start(kRestoreMarkSize, '\0');
    const ssize_t got = ::pread(held.fd(), start.data(), size_t(start.size()), 0);
    if (got < 0) RefuseFailingDisk(file, errno);
    if (const auto copy = RestoreMarkCopy(start))
        return {QStringLiteral("a restore into it of the copy \"%1\" was cut short").arg(*copy), {}};
    // A file that does not start as a database is another file (settings, a
    // text, a name completed to the wrong file) unless the administrator says
    // that it is the database, damaged where it starts.
    static constexpr char kHeader[] = "SQLite format 3";  // and its NUL: SQLite's first 16 bytes
    const qsizetype compared = std::min<qsizetype>(qsizetype(got), qsizetype(sizeof kHeader));
    if (QByteArray::fromRawData(kHeader, compared) != start.left(compared)) {
        if (!overDamagedDatabase)
            Refuse(QStringLiteral("\"%1\" is not a database: it does not start as one, nor is it empty or a file that "
                                  "a restore cut short. It is another file (settings, a text, a name completed to the "
                                  "wrong file), and nothing was changed. Check the name; only if \"%1\" is the "
                                  "database itself, damaged where it starts, run mvpagos-db restore "
                                  "--over-damaged-database %2 %3 (its bytes are kept beside it first).")
                       .arg(file, ShellQuoted(copy), ShellQuoted(held.given())));
        return {QStringLiteral("it does not start as a database does"), {}};
    }
    Examined examined;
    {
        HeldReading target(held);
        int rc = SQLITE_OK;
        if (const auto& foreign = target.foreign(); foreign && foreign->native != kNativeNotADb) {
            refuseForeign(*foreign, file);
        } else if (foreign) {
            examined.damage = QStringLiteral("it does not start as a database does");
        } else if (examined.tables = tablesOf(target.db(), rc); rc == SQLITE_OK) {
            // A damaged database is kept rather than written over; a disk that
            // fails is never written to.
            if (const QStringList problems = integrityProblems(target.db(), file); !problems.isEmpty()) {
                QStringList lines = problems.first().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("***")); });
                examined.damage = QStringLiteral("its integrity check found: ") + lines.value(0, problems.first().simplified());
            }
        } else if (const int read = TakeFailedRead(); ClassifyFailure(rc, read) == FileFailure::Damaged) {
            // SQLite refused the file as no database or as damaged when it read it.
            examined.damage = QString::fromUtf8(sqlite3_errmsg(target.db()));
        } else {
            FailOn(target.db(), rc, read, file, QStringLiteral("Cannot read the database"));
        }
    }
    if (!examined.damage.isEmpty()) examined.tables.clear();
    return examined;
}

// The tables of this program's schema (db/schema.sql, built into the tool),
// read from a database made from it in memory.
const QList<Table>& programTables() {
    static const QList<Table> tables = [] {
        QFile schema(QStringLiteral(":/db/schema.sql"));
        if (!schema.open(QIODevice::ReadOnly)) Refuse(QStringLiteral("The schema is missing from the tool."));
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(db, &sqlite3_close_v2);
        if (!db) Refuse(QStringLiteral("The schema built into the tool cannot be read: out of memory."));
        RegisterFunctions(db);
        int rc = sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr);
        QList<Table> made;
        if (rc == SQLITE_OK) made = tablesOf(db, rc);
        if (rc != SQLITE_OK || made.isEmpty())
            Refuse(QStringLiteral("The schema built into the tool cannot be read: %1.").arg(QString::fromUtf8(sqlite3_errmsg(db))));
        return made;
    }();
    return tables;
}

// The tables of this program's schema that `tables` lacks: one of the same
// name (letter case aside) with each of its columns. None: a database of this
// program's (tables and columns of its own besides do not matter).
QStringList missingTables(const QList<Table>& tables) {
    QStringList missing;
    for (const Table& ours : programTables()) {
        const auto found = std::find_if(tables.cbegin(), tables.cend(), [&](const Table& table) {
            return table.name.compare(ours.name, Qt::CaseInsensitive) == 0 &&
                   std::all_of(ours.columns.cbegin(), ours.columns.cend(),
                               [&](const QString& column) { return table.columns.contains(column); });
        });
        if (found == tables.cend()) missing << ours.name;
    }
    return missing;
}

// The columns of this program's schema ("TABLE.COLUMN") that `tables` lacks,
// when it holds every table of the schema by name and lacks only columns: a
// database of an earlier version of this program, made before those columns
// were added. Empty otherwise.
QStringList olderVersionColumns(const QList<Table>& tables) {
    QStringList lacking;
    for (const Table& ours : programTables()) {
        const auto found = std::find_if(tables.cbegin(), tables.cend(), [&](const Table& table) {
            return table.name.compare(ours.name, Qt::CaseInsensitive) == 0;
        });
        if (found == tables.cend()) return {};
        for (const QString& column : ours.columns)
            if (!found->columns.contains(column)) lacking << ours.name + QLatin1Char('.') + column.toUpper();
    }
    return lacking;
}

// What a database that is not this program's holds, for the words.
QString notOurs(const QList<Table>& held, const QStringList& missing) {
    QStringList tables;
    for (const Table& table : held) tables << table.name;
    const auto some = [](const QStringList& names, int shown) {
        return quotedList(names.mid(0, shown)) + (names.size() > shown ? QStringLiteral(", ...") : QString());
    };
    const QString holds = tables.isEmpty() ? QStringLiteral("it holds no table")
                                           : QStringLiteral("it holds %1 table%2, %3")
                                                 .arg(tables.size())
                                                 .arg(tables.size() == 1 ? QString() : QStringLiteral("s"))
                                                 .arg(some(tables, 10));
    return QStringLiteral("%1, and lacks %2 of the %3 tables of this program's schema (by name and columns), such as %4")
        .arg(holds)
        .arg(missing.size())
        .arg(programTables().size())
        .arg(some(missing, 3));
}

// A whole database that is not this program's is another program's (or a name
// mistyped): refused unless asked for.
[[noreturn]] void refuseAnotherDatabase(const QString& copy, const QString& file, const QList<Table>& held,
                                        const QStringList& missing) {
    Refuse(QStringLiteral("\"%1\" is a whole database, but not one of this program's: %2. The copy \"%3\" is one of "
                          "this program's. Nothing was changed. If the copy is to take its place all the same (its "
                          "tables are lost), run mvpagos-db restore --over-another-database %4 %5.")
               .arg(file, notOurs(held, missing), copy, ShellQuoted(copy), ShellQuoted(file)));
}

// The files that SQLite and the program keep beside a database under its
// name, and what each is, for the words.
struct Beside {
    const char* suffix;
    const char* what;
};
constexpr Beside kBesideDatabase[] = {
    {"-wal", "the write-ahead journal"},
    {"-shm", "the shared index of the journal"},
    {"-journal", "the rollback journal"},
    {"-cola", "the writers' queue"},
};

// Refuses a restore into `file` (as given, and the file it leads to) when it
// is a file kept beside a database under that database's name: written into,
// it would be played into the database, or lose what the workstations share.
// So is such a name whose database is gone (a journal still holds its last
// orders). A free name of that form with no database is any other name. The
// names are compared as the disk that holds them compares them: on one that
// takes a name in any case, "carga.db-WAL" is the journal of "carga.db".
void refuseFileBesideADatabase(const QString& file) {
    QStringList names{file};
    if (const QString resolved = QFileInfo(file).canonicalFilePath(); !resolved.isEmpty() && resolved != file) names << resolved;
    for (const QString& name : names) {
        for (const Beside& beside : kBesideDatabase) {
            const QString suffix = QString::fromLatin1(beside.suffix);
            if (!name.endsWith(suffix, Qt::CaseInsensitive) || name.size() == suffix.size() ||
                name.at(name.size() - suffix.size() - 1) == QLatin1Char('/'))
                continue;
            const QString database = name.chopped(suffix.size());
            const bool databaseThere = AnyFileAt(database);
            if (!databaseThere && !AnyFileAt(name)) continue;
            if (!name.endsWith(suffix) && !namesFoldCase(databaseThere ? database : name)) continue;
            Refuse(QStringLiteral("\"%1\" is %2 of the database \"%3\"%4, not a database: a restore into it would "
                                  "destroy that database. Nothing was read or written. To restore that database, give "
                                  "its own name: mvpagos-db restore COPY %5.")
                       .arg(name, QLatin1String(beside.what), database,
                            databaseThere ? QStringLiteral(" beside it")
                                          : QStringLiteral(", which is gone from beside it (it may hold that database's "
                                                           "last orders)"),
                            ShellQuoted(database)));
        }
    }
}

QString restoreOnce(const QString& copy, const QString& file, bool overAnotherDatabase, bool overDamagedDatabase) {
    // Only a plain file is restored into, or a free name, and never a file that
    // belongs beside a database.
    refuseFileBesideADatabase(file);
    RequirePlainFileOrNone(file);
    struct stat copyStat, fileStat;
    const bool fileThere = ::stat(QFile::encodeName(file).constData(), &fileStat) == 0;
    if (fileThere && ::stat(QFile::encodeName(copy).constData(), &copyStat) == 0 && sameFile(copyStat, fileStat))
        Refuse(QStringLiteral("\"%1\" and \"%2\" are the same file: a database cannot be restored onto itself. Nothing "
                              "was changed.")
                   .arg(copy, file));
    // The mark names the copy as the operator can give it again.
    const QString copyName = QFileInfo(copy).absoluteFilePath();
    if (RestoreMark(copyName).isEmpty())
        Refuse(QStringLiteral("The name \"%1\" is too long to be kept in the restore's mark: move the copy to a folder of "
                              "a shorter name and run the restore from there. Nothing was changed.")
                   .arg(copyName));
    const ReadingHandle source(copy);
    if (const QStringList problems = integrityProblems(source.db(), copy); !problems.isEmpty()) {
        source.requireUnchanged();
        Refuse(QStringLiteral("The copy \"%1\" is not whole: %2").arg(copy, problems.join(QStringLiteral("; "))));
    }
    {
        // A copy that is not this program's is never restored: the names were
        // given the wrong way round, or the wrong file.
        int rc = SQLITE_OK;
        const QList<Table> copyTables = tablesOf(source.db(), rc);
        if (rc != SQLITE_OK) FailOn(source.db(), rc, TakeFailedRead(), copy, QStringLiteral("Cannot read the copy"));
        if (const QStringList missing = missingTables(copyTables); !missing.isEmpty()) {
            source.requireUnchanged();
            if (const QStringList older = olderVersionColumns(copyTables); !older.isEmpty())
                Refuse(QStringLiteral("The copy \"%1\" is a database of this program made by an earlier version: its "
                                      "tables lack %2, which this version uses, and neither this version nor the "
                                      "restore can use it as it stands. Nothing was changed, and \"%3\" was not read. "
                                      "Restore a copy made since this version was installed (mvpagos-db backup of a "
                                      "database that this version uses); to enter its orders again, read a copy of it (cp) "
                                      "with mvpagos-db sql.")
                           .arg(copy, quotedList(older.mid(0, 5)) + (older.size() > 5 ? QStringLiteral(", ...") : QString()),
                                file));
            Refuse(QStringLiteral("The copy \"%1\" is a whole database, but not one of this program's: %2. Nothing was "
                                  "changed, and \"%3\" was not read. Check the names: mvpagos-db restore takes the copy "
                                  "first, then the database to restore it into.")
                       .arg(copy, notOurs(copyTables, missing), file));
        }
    }
    const QString what = QStringLiteral("Cannot restore the database");

    if (!AnyFileAt(file)) {
        // The folder, open from before the file is made: the file is made, named
        // and looked at again through it.
        const int folder = OpenFolderToRestore(folderOf(file), file);
        const auto closed = qScopeGuard([folder] { ::close(folder); });
        const QByteArray name = QFile::encodeName(QFileInfo(file).fileName());
        if (const QStringList journals = JournalsIn(folder, name, file); !journals.isEmpty()) refuseJournals(file, journals);
        NewFile made(folder, folderOf(file), name, statOf(copy));
        writeCopy(source, made, file, what);
        made.name();
        RequireStillNamed(copyName, WholeName(file), folder, made.target(), name, made.fd(), {});
        return {};
    }

    // Held before anything is decided, until the restore is on the disk.
    const HeldDatabase held(file);
    const Examined target = examine(held, copy, overDamagedDatabase);
    held.requireStillHeld();
    bool another = false;
    if (target.damage.isEmpty()) {
        const QStringList missing = missingTables(target.tables);
        another = !missing.isEmpty();
        if (another && !overAnotherDatabase) refuseAnotherDatabase(copy, held.file(), target.tables, missing);
    }
    // The copy's state, whole and of one reading, first in a file of the tool's own.
    struct stat like {};
    if (::fstat(held.fd(), &like) != 0) Refuse(QStringLiteral("Cannot read \"%1\": %2").arg(held.file(), SystemText(errno)));
    NewFile made(held.folder(), folderOf(held.file()), held.name(), like);
    writeCopy(source, made, held.file(), what);
    // Nothing is kept or written while a name leads elsewhere.
    held.requireStillHeld();
    // Whatever the file held is kept, with its journal files, under a new name
    // first: a damaged file, another program's database asked to be replaced,
    // and a whole database of this program's (another company's, an older
    // state) alike.
    if (another) {
        const Kept kept = keepBytes(held, "replaced", QStringLiteral("the other database"));
        writeInPlace(held, made, copyName, kept.told());
        kept.requireStillThere(held, copyName);
        return QStringLiteral("The database file \"%1\" was another program's database. Its bytes were kept as %2, and "
                              "the copy was restored into it.")
            .arg(held.file(), kept.told());
    }
    if (target.damage.isEmpty()) {
        const Kept kept = keepBytes(held, "replaced", QStringLiteral("the database it held"));
        writeInPlace(held, made, copyName, kept.told());
        kept.requireStillThere(held, copyName);
        return QStringLiteral("The database that \"%1\" held was kept as %2, and the copy was restored into it. Remove "
                              "the kept files once the restored database is the one meant.")
            .arg(held.file(), kept.told());
    }
    const Kept kept = keepBytes(held, "damaged", QStringLiteral("the damaged database"));
    writeInPlace(held, made, copyName, kept.told());
    kept.requireStillThere(held, copyName);
    return QStringLiteral("The database file \"%1\" is damaged (%2). Its bytes were kept as %3, and the copy was "
                          "restored into it.")
        .arg(held.file(), target.damage.trimmed(), kept.told());
}
}  // namespace

QString RestoreDatabase(const QString& copy, const QString& file, bool overAnotherDatabase, bool overDamagedDatabase) {
    return readSteadily(copy, [&] { return restoreOnce(copy, file, overAnotherDatabase, overDamagedDatabase); });
}

QStringList CheckDatabase(const QString& file) {
    return readSteadily(file, [&] {
        const ReadingHandle h(file);
        QStringList problems;
        try {
            problems = integrityProblems(h.db(), file);
        } catch (const vb::VbError&) {
            h.requireUnchanged();
            throw;
        }
        h.requireUnchanged();
        return problems;
    });
}

}  // namespace ado::sqlite
