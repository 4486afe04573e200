#include "platform/files/own_files.h"
#include "platform/files/testing/lease_holder.h"
#include "platform/files/testing/seams.h"
#include "testsupport/test_support.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

nlink_t linkCount(const QString& path) {
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 ? st.st_nlink : 0;
}

// Runs `work` on a thread of its own and waits for it 20 s at most. A thread
// still waiting on the FIFO `fifo` then is let go by opening its other end.
bool finishesInTime(const std::function<void()>& work, const QString& fifo = {}) {
    auto result = std::async(std::launch::async, work);
    const bool inTime = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!inTime && !fifo.isEmpty()) {
        const int fd = ::open(encoded(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    return inTime;
}

// Whether another process finds byte 0 of `fileName` write-locked.
bool lockedForAnotherProcess(const QString& fileName) {
    const QByteArray path = encoded(fileName);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.constData(), O_RDONLY);
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        l.l_len = 1;
        if (fd < 0 || ::fcntl(fd, F_GETLK, &l) != 0) ::_exit(2);
        ::_exit(l.l_type == F_UNLCK ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every case runs with /proc and as on a system without it.
class OwnFilesTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        files::testing::SimulateNoProc(GetParam());
        files::testing::ForgetNotices();
        previous_ = files::SetNotifier([this](const QString& text) { notices << text; });
    }
    void TearDown() override {
        files::testing::SimulateNoProc(false);
        files::SetNotifier(previous_);
        files::testing::ForgetNotices();
    }
    QString path(const char* n) const { return dir.filePath(QString::fromLatin1(n)); }

    QTemporaryDir dir;
    QStringList notices;

private:
    files::Notifier previous_;
};

INSTANTIATE_TEST_SUITE_P(System, OwnFilesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithoutProc" : "WithProc"; });

TEST_P(OwnFilesTest, ReadsOnlyAPlainFileAndUpToItsLimit) {
    constexpr qint64 kLimit = 16;
    using E = files::Reading;
    const struct {
        const char* name;
        std::function<void(const QString&)> prepare;
        E::State state;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"plain file", [](const QString& r) { put(r, "abc"); }, E::Read, "abc", ""},
        {"exactly the limit", [](const QString& r) { put(r, QByteArray(kLimit, 'x')); }, E::Read,
         QByteArray(kLimit, 'x'), ""},
        {"one byte over the limit", [](const QString& r) { put(r, QByteArray(kLimit + 1, 'x')); }, E::Refused,
         {}, "mide más de 16 bytes"},
        {"a gigabyte with nothing in it",
         [](const QString& r) {
             put(r, "");
             ASSERT_EQ(::truncate(encoded(r).constData(), 1 << 30), 0);
         },
         E::Refused, {}, "mide más de"},
        {"missing", [](const QString&) {}, E::Missing, {}, ""},
        {"FIFO", [](const QString& r) { ASSERT_EQ(::mkfifo(encoded(r).constData(), 0600), 0); }, E::Refused, {},
         "FIFO"},
        {"link to /dev/zero", [](const QString& r) { ASSERT_EQ(::symlink("/dev/zero", encoded(r).constData()), 0); },
         E::Refused, {}, "enlace simbólico"},
        {"link to a plain file",
         [this](const QString& r) {
             put(path("otro"), "abc");
             ASSERT_EQ(::symlink(encoded(path("otro")).constData(), encoded(r).constData()), 0);
         },
         E::Refused, {}, "enlace simbólico"},
        {"folder", [](const QString& r) { ASSERT_EQ(::mkdir(encoded(r).constData(), 0700), 0); }, E::Refused, {},
         "carpeta"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("caso") + QString::number(++n);
        c.prepare(file);
        files::Reading reading;
        ASSERT_TRUE(finishesInTime([&] { reading = files::Read(file, kLimit); }, file));
        EXPECT_EQ(reading.state, c.state);
        EXPECT_EQ(reading.bytes, c.bytes);
        EXPECT_TRUE(reading.reason.contains(QString::fromUtf8(c.reason))) << reading.reason.toStdString();
    }
    EXPECT_EQ(files::Read(path("carpeta-que-no-esta/archivo"), kLimit).state, E::Missing);
}

// Closing any descriptor of a file drops every lock the process holds on it: a
// name that is the same file as one held open here (a database under another
// name, or renamed) is neither read, nor written, nor copied.
TEST_P(OwnFilesTest, ClosesNoDescriptorOfAFileTheProcessHoldsOpen) {
    const QString base = path("carga.db");
    put(base, "SQLite format 3");
    const int fd = ::open(encoded(base).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &l), 0);
    ASSERT_TRUE(lockedForAnotherProcess(base));

    const QString second = path("RX724tm.INI");
    ASSERT_EQ(::link(encoded(base).constData(), encoded(second).constData()), 0);
    const files::Reading reading = files::Read(second, 1024);
    EXPECT_EQ(reading.state, files::Reading::Refused);
    EXPECT_TRUE(reading.reason.contains(QStringLiteral("tiene abierto"))) << reading.reason.toStdString();
    EXPECT_FALSE(files::Separate(second, 1024));
    EXPECT_EQ(files::OpenSeparating(second, O_WRONLY | O_APPEND, 0600, 1024), -1);
    EXPECT_EQ(files::Open(second, O_WRONLY | O_APPEND, 0600), -1);
    for (const bool follow : {false, true}) {
        EXPECT_EQ(files::ReadShared(second, 1024, follow).state, files::Reading::Refused);
        EXPECT_FALSE(files::ChangeShared(second, 1024, follow, [](const QByteArray&, QByteArray& updated, QString&) {
            updated = "otro";
            return true;
        }));
    }
    EXPECT_EQ(linkCount(second), 2u);

    const QString moved = path("CONSULTASLEN.VKL");  // its only name now
    ASSERT_EQ(::unlink(encoded(second).constData()), 0);
    ASSERT_EQ(::rename(encoded(base).constData(), encoded(moved).constData()), 0);
    EXPECT_EQ(files::Read(moved, 1024).state, files::Reading::Refused);

    EXPECT_TRUE(lockedForAnotherProcess(moved)) << "a lock of this process was dropped";
    EXPECT_EQ(contentOf(moved), "SQLite format 3");
    ::close(fd);
}

// The writers' files: only a plain file that is its name's only one, and a new
// one is made; with or without /proc.
TEST_P(OwnFilesTest, WritesOnlyIntoAPlainFileWithASingleName) {
    const QString log = path("VKERR.LOG");
    for (const char* line : {"uno\n", "dos\n"}) {  // made, then opened
        const int fd = files::Open(log, O_WRONLY | O_APPEND, 0600);
        ASSERT_GE(fd, 0) << files::Reason().toStdString();
        EXPECT_EQ(::write(fd, line, 4), 4);
        ::close(fd);
    }
    EXPECT_EQ(contentOf(log), "uno\ndos\n");

    put(path("carga.db"), "datos");
    const QByteArray base = encoded(path("carga.db"));
    const struct {
        const char* name;
        std::function<void(const QByteArray&)> prepare;
        const char* reason;
    } cases[] = {
        {"symbolic link", [&](const QByteArray& r) { ASSERT_EQ(::symlink(base.constData(), r.constData()), 0); },
         "enlace simbólico"},
        {"second name", [&](const QByteArray& r) { ASSERT_EQ(::link(base.constData(), r.constData()), 0); },
         "tiene 2 nombres"},
        {"FIFO", [](const QByteArray& r) { ASSERT_EQ(::mkfifo(r.constData(), 0600), 0); }, "FIFO"},
        {"folder", [](const QByteArray& r) { ASSERT_EQ(::mkdir(r.constData(), 0700), 0); }, "carpeta"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("caso") + QString::number(++n);
        c.prepare(encoded(file));
        int fd = 0;
        QString reason;  // the reason is the thread's own, as errno
        ASSERT_TRUE(finishesInTime(
            [&] {
                fd = files::Open(file, O_WRONLY | O_TRUNC, 0600);
                reason = files::Reason();
                files::NotifyRefusal(file, QStringLiteral("Sigue sin él."));
            },
            file));
        EXPECT_EQ(fd, -1);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
    }
    EXPECT_EQ(contentOf(path("carga.db")), "datos");
    ASSERT_EQ(notices.size(), 4);
    EXPECT_TRUE(notices[1].startsWith(QStringLiteral("No se usa el archivo %1: tiene 2 nombres").arg(path("caso2"))))
        << notices[1].toStdString();
}

// A second name of a file that is not open here (a copy of the folder made with
// hard links) gets a copy of its own: the other name keeps its bytes.
TEST_P(OwnFilesTest, ASecondNameGetsACopyOfItsOwn) {
    const QString original = path("BASES.TXT");
    const QString copy = path("copia-BASES.TXT");
    put(original, "A,b,b,61,s\r\n");
    ASSERT_EQ(::chmod(encoded(original).constData(), 0640), 0);
    ASSERT_EQ(::link(encoded(original).constData(), encoded(copy).constData()), 0);

    EXPECT_EQ(files::Separate(copy, 5), false) << "larger than the copy's limit";
    EXPECT_EQ(linkCount(copy), 2u);

    const int fd = files::OpenSeparating(copy, O_WRONLY | O_APPEND, 0600, 1024);
    ASSERT_GE(fd, 0) << files::Reason().toStdString();
    EXPECT_EQ(::write(fd, "B\r\n", 3), 3);
    ::close(fd);
    EXPECT_EQ(contentOf(original), "A,b,b,61,s\r\n");
    EXPECT_EQ(contentOf(copy), "A,b,b,61,s\r\nB\r\n");
    EXPECT_EQ(linkCount(original), 1u);
    EXPECT_EQ(linkCount(copy), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(encoded(copy).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(copy) && notices[0].contains(QStringLiteral("2 nombres")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no file of its own is left behind";
}

// A change is written into the file itself: it keeps its inode, and with it its
// mode and anything else set on it, whether it grows or shrinks, and a change
// leaves nothing beside the file.
TEST_P(OwnFilesTest, AChangeIsWrittenIntoTheFileItself) {
    const auto entries = [&] {
        QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort(Qt::CaseSensitive);
        return names;
    };
    const auto setTo = [](const QByteArray& bytes) {
        return [bytes](const QByteArray&, QByteArray& updated, QString&) {
            updated = bytes;
            return true;
        };
    };
    const QString target = path("CONSULTASLEN.VKL");
    put(target, "viejo");
    put(path("carga.db"), "datos");
    ASSERT_EQ(::chmod(encoded(target).constData(), 0604), 0);
    struct stat before {}, after {};
    ASSERT_EQ(::stat(encoded(target).constData(), &before), 0);
    EXPECT_TRUE(files::ChangeShared(target, 1024, false, setTo("nuevo y más largo")))
        << files::Reason().toStdString();
    EXPECT_EQ(contentOf(target), "nuevo y más largo");
    EXPECT_EQ(contentOf(path("carga.db")), "datos");
    ASSERT_EQ(::stat(encoded(target).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    EXPECT_EQ(entries(), (QStringList{"CONSULTASLEN.VKL", "carga.db"}));
    EXPECT_TRUE(files::ChangeShared(target, 1024, false, setTo("corto")));
    EXPECT_EQ(contentOf(target), "corto");
    const files::Reading reading = files::ReadShared(target, 1024, false);
    EXPECT_TRUE(reading.wasRead());
    EXPECT_EQ(reading.bytes, "corto");

    // A change refused, or of a folder under the name, leaves everything as it was.
    EXPECT_FALSE(files::ChangeShared(target, 1024, false, [](const QByteArray&, QByteArray&, QString& reason) {
        reason = QStringLiteral("no quiere");
        return false;
    }));
    EXPECT_EQ(files::Reason(), QStringLiteral("no quiere"));
    EXPECT_EQ(contentOf(target), "corto");
    ASSERT_EQ(::unlink(encoded(target).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(target + "/dentro"));
    EXPECT_FALSE(files::ChangeShared(target, 1024, false, setTo("nuevo")));
    EXPECT_TRUE(files::Reason().contains(QStringLiteral("es una carpeta"))) << files::Reason().toStdString();
    EXPECT_EQ(entries(), (QStringList{"CONSULTASLEN.VKL", "carga.db"}));
}

// Two programs change one file at once, each through a name of its own (one in
// another letter case is another file here, so a link): each change reads what
// the one before wrote, and nothing is left beside the file.
TEST_P(OwnFilesTest, EachWriterHasItsTurn) {
    const QString target = path("RX724tm.INI");
    put(target, "");
    ASSERT_EQ(::symlink("RX724tm.INI", encoded(path("rx724tm.ini")).constData()), 0);
    constexpr int kTimes = 100;
    const auto writer = [&](const QString& name, char letter) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        for (int i = 0; i < kTimes; ++i) {
            if (!files::ChangeShared(name, 1024, true, [letter](const QByteArray& current, QByteArray& updated, QString&) {
                    updated = current + letter;
                    return true;
                }))
                ::_exit(1);
        }
        ::_exit(0);
    };
    for (const pid_t pid : {writer(target, 'a'), writer(path("rx724tm.ini"), 'b')}) {
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QByteArray final = contentOf(target);
    EXPECT_EQ(final.count('a'), kTimes);
    EXPECT_EQ(final.count('b'), kTimes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"RX724tm.INI", "rx724tm.ini"}));
}

// A write that grows the file cut once the file holds its old content and the
// blank lines up to the new length, then the file changed in place (an
// administrator's copy over it, an editor that keeps the file, one that only
// cuts off its end): the change is what readers and the next writer find,
// frozen (0444) too. Left as the cut left it, readers and the next writer find
// the old content without the blank lines, which the next write drops.
TEST_P(OwnFilesTest, AChangeInPlaceAfterACutWriteStands) {
    const QByteArray old = "[A]\r\nx=viejo\r\n";
    const QByteArray grown = "[A]\r\nx=nuevo y más largo\r\n";
    const struct {
        const char* name;
        std::optional<QByteArray> changed;  // nothing: the file as the cut left it
        mode_t mode;
    } cases[] = {
        {"left as it was cut", std::nullopt, 0644},
        {"the same size", "[A]\r\nx=otro!\r\n", 0644},
        {"longer", "[A]\r\nx=viejo\r\nServidor=otro,1433\r\n", 0644},
        {"shorter", "[B]\r\n", 0644},
        {"its last line removed", "[A]\r\n", 0644},
        {"its last line end removed", "[A]\r\nx=viejo", 0644},
        {"frozen", "[A]\r\nx=otro!\r\n", 0444},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ini = path("caso") + QString::number(++n) + ".INI";
        put(ini, old);
        const pid_t pid = ::fork();
        if (pid == 0) {  // cut once the file is of the new length
            files::testing::SetWriteStep([](const char* step) {
                if (std::strcmp(step, "alargado") == 0) ::_exit(0);
            });
            files::ChangeShared(ini, 1024, false, [&](const QByteArray&, QByteArray& updated, QString&) {
                updated = grown;
                return true;
            });
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write never grew the file";
        ASSERT_EQ(contentOf(ini), old + QByteArray(grown.size() - old.size(), '\n'));
        if (c.changed) put(ini, *c.changed);
        const QByteArray content = c.changed.value_or(old);
        ASSERT_EQ(::chmod(encoded(ini).constData(), c.mode), 0);
        EXPECT_EQ(files::ReadShared(ini, 1024, false).bytes, content);
        if (c.mode & 0200) {
            QByteArray found;
            EXPECT_TRUE(files::ChangeShared(ini, 1024, false, [&](const QByteArray& current, QByteArray& updated, QString&) {
                found = current;
                updated = current + "y=1\r\n";
                return true;
            })) << files::Reason().toStdString();
            EXPECT_EQ(found, content);
            EXPECT_EQ(contentOf(ini), content + "y=1\r\n");
        }
        EXPECT_EQ(files::ReadShared(ini, 1024, false).bytes, contentOf(ini));
    }
}

// A write that fails: what the writer is told is what readers and the next
// writer see. Failed before the file was touched (its room refused), or while
// it grew with blank lines (the room taken, the file then put back to its
// length), the file is the old one and nothing is left beside it.
TEST_P(OwnFilesTest, WhatTheWriterIsToldOfAFailedWriteIsWhatStays) {
    const struct {
        const char* name;
        const char* step;  // where the file may grow no more
        bool done;
        QByteArray readBack;
    } cases[] = {
        {"room refused", "turno", false, "[A]\r\nx=1\r\n"},
        {"refused while it grows", "lugar", false, "[A]\r\nx=1\r\n"},
    };
    const QByteArray old = "[A]\r\nx=1\r\n";
    const QByteArray updated = "[A]\r\nx=1\r\ny=un valor bastante largo\r\n";
    const auto setTo = [](const QByteArray& bytes) {
        return [bytes](const QByteArray&, QByteArray& n, QString&) {
            n = bytes;
            return true;
        };
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ini = path("caso") + QString::number(++n) + ".INI";
        put(ini, old);
        std::optional<testsupport::FileSizeLimit> full;
        files::testing::SetWriteStep([&](const char* step) {
            if (!full && std::strcmp(step, c.step) == 0) full.emplace(8);
        });
        const bool done = files::ChangeShared(ini, 1024, false, setTo(updated));
        const bool reached = full.has_value();
        full.reset();
        files::testing::SetWriteStep({});
        ASSERT_TRUE(reached) << "the write never got to the step";
        EXPECT_EQ(done, c.done) << files::Reason().toStdString();
        EXPECT_EQ(files::ReadShared(ini, 1024, false).bytes, c.readBack);
        // The next writer finds what the readers found.
        QByteArray found;
        EXPECT_TRUE(files::ChangeShared(ini, 1024, false, [&](const QByteArray& current, QByteArray& n, QString&) {
            found = n = current;
            return true;
        }));
        EXPECT_EQ(found, c.readBack);
        EXPECT_EQ(contentOf(ini), c.readBack);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                      .filter(QStringLiteral("caso%1").arg(n)),
                  QStringList{QStringLiteral("caso%1.INI").arg(n)});
    }
}

// A file that another program reserved (a lease) holds up no open for the
// system's lease-break time: each open answers at once and is tried again
// until that program lets go, within the two seconds that every wait on
// another program is bounded by; a lease kept all that time refuses the read
// or the write, told as such, and the file is as it was. The waits are
// measured on the file routines' clock: a lease kept meets a clock that goes on
// a tenth of a second at each look, so that the two seconds are over at once
// whatever the machine's load, and one let go meets a clock that stands still,
// so that only the holder's letting go ends the wait. An open that waited for
// the system would take the 45 s and then succeed.
TEST_P(OwnFilesTest, AFileAnotherProgramReservedHoldsUpNoOpen) {
    enum Use { Reads, Writes, ReadsOwn };
    const struct {
        const char* name;
        int lease;
        bool letsGo;
        Use use;
        bool done;
    } cases[] = {
        {"a read lease kept, a reader", F_RDLCK, false, Reads, true},
        {"a read lease kept, a writer", F_RDLCK, false, Writes, false},
        {"a write lease kept, a reader", F_WRLCK, false, Reads, false},
        {"a write lease kept, a writer", F_WRLCK, false, Writes, false},
        {"a write lease kept, a reader of a file of the program's own", F_WRLCK, false, ReadsOwn, false},
        {"a read lease let go, a writer", F_RDLCK, true, Writes, true},
        {"a write lease let go, a reader", F_WRLCK, true, Reads, true},
        {"a write lease let go, a writer", F_WRLCK, true, Writes, true},
        {"a write lease let go, a reader of a file of the program's own", F_WRLCK, true, ReadsOwn, true},
    };
    const QByteArray old = "[A]\r\nx=1\r\n";
    const QByteArray updated = "[A]\r\nx=2\r\n";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ini = path("caso") + QString::number(++n) + ".INI";
        put(ini, old);
        files::testing::LeaseHolder holder(ini, c.lease, c.letsGo);
        ASSERT_TRUE(holder.held()) << "the lease was not taken";
        long long now = 0;
        files::testing::SetClock([&] { return c.letsGo ? now : now += 100; });
        bool done = false;
        QString reason;
        QByteArray read;
        if (c.use == Writes) {
            done = files::ChangeShared(ini, 1024, false, [&](const QByteArray&, QByteArray& n, QString&) {
                n = updated;
                return true;
            });
            reason = files::Reason();
        } else {
            const files::Reading reading = c.use == Reads ? files::ReadShared(ini, 1024, false) : files::Read(ini, 1024);
            done = reading.wasRead();
            reason = reading.reason;
            read = reading.bytes;
        }
        files::testing::SetClock({});
        holder.End();
        EXPECT_EQ(done, c.done) << reason.toStdString();
        if (!c.done) {
            EXPECT_EQ(reason, QString::fromUtf8("otro programa lo tiene reservado (un lease del sistema, como los que "
                                                "toma un servidor de archivos) y no lo soltó"));
        }
        if (c.use != Writes) {
            EXPECT_EQ(read, c.done ? old : QByteArray());
        }
        EXPECT_EQ(contentOf(ini), c.use == Writes && c.done ? updated : old);
    }
}

// Two threads reading the same file do not take each other's descriptor for one
// the process keeps.
TEST_P(OwnFilesTest, TwoReadersOfTheSameFileDoNotRefuseEachOther) {
    const QString ini = path("RX724tm.INI");
    put(ini, "[A]\r\nx=1\r\n");
    const auto readManyTimes = [&] {
        int reads = 0;
        for (int i = 0; i < 50; ++i) reads += files::Read(ini, 1024).wasRead();
        return reads;
    };
    auto other = std::async(std::launch::async, readManyTimes);
    EXPECT_EQ(readManyTimes(), 50);
    EXPECT_EQ(other.get(), 50);
}

TEST(OwnFilesNotices, EachFileIsToldOnceAndALaterNotifierGetsThem) {
    files::testing::ForgetNotices();
    QStringList earlier, later;
    const files::Notifier previous =
        files::SetNotifier([&](const QString& text) { earlier << text; });
    files::Notify(QStringLiteral("/x/VKERR.LOG"), QStringLiteral("uno"));
    files::Notify(QStringLiteral("/x/../x/VKERR.LOG"), QStringLiteral("otra vez"));
    files::Notify(QStringLiteral("/x/BASES.TXT"), QStringLiteral("dos"));
    EXPECT_EQ(earlier, (QStringList{"uno", "dos"}));
    files::SetNotifier([&](const QString& text) { later << text; });
    EXPECT_EQ(later, (QStringList{"uno", "dos"}));
    files::SetNotifier(previous);
    files::testing::ForgetNotices();
}

}  // namespace
