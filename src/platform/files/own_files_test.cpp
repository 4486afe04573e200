#include "platform/files/own_files.h"
#include "platform/files/testing/file_seams.h"
#include "testsupport/test_support.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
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

QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escribir(const QString& ruta, const QByteArray& bytes) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray nombre(const QString& ruta) { return QFile::encodeName(ruta); }

nlink_t nombres(const QString& ruta) {
    struct stat st {};
    return ::lstat(nombre(ruta).constData(), &st) == 0 ? st.st_nlink : 0;
}

// Runs `trabajo` on a thread of its own and waits for it 20 s at most. A thread
// still waiting on the FIFO `fifo` then is let go by opening its other end.
bool terminaAPlazo(const std::function<void()>& trabajo, const QString& fifo = {}) {
    auto futuro = std::async(std::launch::async, trabajo);
    const bool aTiempo = futuro.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!aTiempo && !fifo.isEmpty()) {
        const int fd = ::open(nombre(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    return aTiempo;
}

// Whether another process finds byte 0 of `ruta` write-locked.
bool bloqueadoParaOtro(const QString& ruta) {
    const QByteArray path = nombre(ruta);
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
        anterior_ = files::SetNotifier([this](const QString& texto) { notices << texto; });
    }
    void TearDown() override {
        files::testing::SimulateNoProc(false);
        files::SetNotifier(anterior_);
        files::testing::ForgetNotices();
    }
    QString ruta(const char* n) const { return dir.filePath(QString::fromLatin1(n)); }

    QTemporaryDir dir;
    QStringList notices;

private:
    files::Notifier anterior_;
};

INSTANTIATE_TEST_SUITE_P(Sistema, OwnFilesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SinProc" : "ConProc"; });

TEST_P(OwnFilesTest, LeeSoloUnArchivoComunYHastaSuLimite) {
    constexpr qint64 kLimite = 16;
    using E = files::Reading;
    const struct {
        const char* nombre;
        std::function<void(const QString&)> preparar;
        E::State state;
        QByteArray bytes;
        const char* reason;
    } casos[] = {
        {"plain file", [](const QString& r) { escribir(r, "abc"); }, E::Read, "abc", ""},
        {"exactly the limit", [](const QString& r) { escribir(r, QByteArray(kLimite, 'x')); }, E::Read,
         QByteArray(kLimite, 'x'), ""},
        {"one byte over the limit", [](const QString& r) { escribir(r, QByteArray(kLimite + 1, 'x')); }, E::Refused,
         {}, "mide más de 16 bytes"},
        {"a gigabyte with nothing in it",
         [](const QString& r) {
             escribir(r, "");
             ASSERT_EQ(::truncate(nombre(r).constData(), 1 << 30), 0);
         },
         E::Refused, {}, "mide más de"},
        {"missing", [](const QString&) {}, E::Missing, {}, ""},
        {"FIFO", [](const QString& r) { ASSERT_EQ(::mkfifo(nombre(r).constData(), 0600), 0); }, E::Refused, {},
         "FIFO"},
        {"link to /dev/zero", [](const QString& r) { ASSERT_EQ(::symlink("/dev/zero", nombre(r).constData()), 0); },
         E::Refused, {}, "enlace simbólico"},
        {"link to a plain file",
         [this](const QString& r) {
             escribir(ruta("otro"), "abc");
             ASSERT_EQ(::symlink(nombre(ruta("otro")).constData(), nombre(r).constData()), 0);
         },
         E::Refused, {}, "enlace simbólico"},
        {"folder", [](const QString& r) { ASSERT_EQ(::mkdir(nombre(r).constData(), 0700), 0); }, E::Refused, {},
         "carpeta"},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString archivo = ruta("caso") + QString::number(++n);
        c.preparar(archivo);
        files::Reading lectura;
        ASSERT_TRUE(terminaAPlazo([&] { lectura = files::Read(archivo, kLimite); }, archivo));
        EXPECT_EQ(lectura.state, c.state);
        EXPECT_EQ(lectura.bytes, c.bytes);
        EXPECT_TRUE(lectura.reason.contains(QString::fromUtf8(c.reason))) << lectura.reason.toStdString();
    }
    EXPECT_EQ(files::Read(ruta("carpeta-que-no-esta/archivo"), kLimite).state, E::Missing);
}

// Closing any descriptor of a file drops every lock the process holds on it: a
// name that is the same file as one held open here (a database under another
// name, or renamed) is neither read, nor written, nor copied.
TEST_P(OwnFilesTest, NoCierraNingunDescriptorDeUnArchivoQueElProcesoTieneAbierto) {
    const QString base = ruta("carga.db");
    escribir(base, "SQLite format 3");
    const int fd = ::open(nombre(base).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &l), 0);
    ASSERT_TRUE(bloqueadoParaOtro(base));

    const QString segundo = ruta("RX724tm.INI");
    ASSERT_EQ(::link(nombre(base).constData(), nombre(segundo).constData()), 0);
    const files::Reading lectura = files::Read(segundo, 1024);
    EXPECT_EQ(lectura.state, files::Reading::Refused);
    EXPECT_TRUE(lectura.reason.contains(QStringLiteral("tiene abierto"))) << lectura.reason.toStdString();
    EXPECT_FALSE(files::Separate(segundo, 1024));
    EXPECT_EQ(files::OpenSeparating(segundo, O_WRONLY | O_APPEND, 0600, 1024), -1);
    EXPECT_EQ(files::Open(segundo, O_WRONLY | O_APPEND, 0600), -1);
    for (const bool seguir : {false, true}) {
        EXPECT_EQ(files::ReadShared(segundo, 1024, seguir).state, files::Reading::Refused);
        EXPECT_FALSE(files::ChangeShared(segundo, 1024, seguir, [](const QByteArray&, QByteArray& nuevo, QString&) {
            nuevo = "otro";
            return true;
        }));
    }
    EXPECT_EQ(nombres(segundo), 2u);

    const QString movida = ruta("CONSULTASLEN.VKL");  // its only name now
    ASSERT_EQ(::unlink(nombre(segundo).constData()), 0);
    ASSERT_EQ(::rename(nombre(base).constData(), nombre(movida).constData()), 0);
    EXPECT_EQ(files::Read(movida, 1024).state, files::Reading::Refused);

    EXPECT_TRUE(bloqueadoParaOtro(movida)) << "a lock of this process was dropped";
    EXPECT_EQ(leer(movida), "SQLite format 3");
    ::close(fd);
}

// The writers' files: only a plain file that is its name's only one, and a new
// one is made; with or without /proc.
TEST_P(OwnFilesTest, EscribeSoloEnUnArchivoComunDeNombreUnico) {
    const QString log = ruta("VKERR.LOG");
    for (const char* linea : {"uno\n", "dos\n"}) {  // made, then opened
        const int fd = files::Open(log, O_WRONLY | O_APPEND, 0600);
        ASSERT_GE(fd, 0) << files::Reason().toStdString();
        EXPECT_EQ(::write(fd, linea, 4), 4);
        ::close(fd);
    }
    EXPECT_EQ(leer(log), "uno\ndos\n");

    escribir(ruta("carga.db"), "datos");
    const QByteArray base = nombre(ruta("carga.db"));
    const struct {
        const char* nombre;
        std::function<void(const QByteArray&)> preparar;
        const char* reason;
    } casos[] = {
        {"symbolic link", [&](const QByteArray& r) { ASSERT_EQ(::symlink(base.constData(), r.constData()), 0); },
         "enlace simbólico"},
        {"second name", [&](const QByteArray& r) { ASSERT_EQ(::link(base.constData(), r.constData()), 0); },
         "tiene 2 nombres"},
        {"FIFO", [](const QByteArray& r) { ASSERT_EQ(::mkfifo(r.constData(), 0600), 0); }, "FIFO"},
        {"folder", [](const QByteArray& r) { ASSERT_EQ(::mkdir(r.constData(), 0700), 0); }, "carpeta"},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString archivo = ruta("caso") + QString::number(++n);
        c.preparar(nombre(archivo));
        int fd = 0;
        QString reason;  // the reason is the thread's own, as errno
        ASSERT_TRUE(terminaAPlazo(
            [&] {
                fd = files::Open(archivo, O_WRONLY | O_TRUNC, 0600);
                reason = files::Reason();
                files::NotifyRefusal(archivo, QStringLiteral("Sigue sin él."));
            },
            archivo));
        EXPECT_EQ(fd, -1);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
    }
    EXPECT_EQ(leer(ruta("carga.db")), "datos");
    ASSERT_EQ(notices.size(), 4);
    EXPECT_TRUE(notices[1].startsWith(QStringLiteral("No se usa el archivo %1: tiene 2 nombres").arg(ruta("caso2"))))
        << notices[1].toStdString();
}

// A second name of a file that is not open here (a copy of the folder made with
// hard links) gets a copy of its own: the other name keeps its bytes.
TEST_P(OwnFilesTest, UnSegundoNombreRecibeUnaCopiaPropia) {
    const QString original = ruta("BASES.TXT");
    const QString copia = ruta("copia-BASES.TXT");
    escribir(original, "A,b,b,61,s\r\n");
    ASSERT_EQ(::chmod(nombre(original).constData(), 0640), 0);
    ASSERT_EQ(::link(nombre(original).constData(), nombre(copia).constData()), 0);

    EXPECT_EQ(files::Separate(copia, 5), false) << "larger than the copy's limit";
    EXPECT_EQ(nombres(copia), 2u);

    const int fd = files::OpenSeparating(copia, O_WRONLY | O_APPEND, 0600, 1024);
    ASSERT_GE(fd, 0) << files::Reason().toStdString();
    EXPECT_EQ(::write(fd, "B\r\n", 3), 3);
    ::close(fd);
    EXPECT_EQ(leer(original), "A,b,b,61,s\r\n");
    EXPECT_EQ(leer(copia), "A,b,b,61,s\r\nB\r\n");
    EXPECT_EQ(nombres(original), 1u);
    EXPECT_EQ(nombres(copia), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(nombre(copia).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(copia) && notices[0].contains(QStringLiteral("2 nombres")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no file of its own is left behind";
}

// A change is written into the file itself: it keeps its inode, and with it its
// mode and anything else set on it. Nothing is written through a link under the
// name of its copy, and a failed change leaves nothing beside the file.
TEST_P(OwnFilesTest, UnCambioSeEscribeEnElArchivoMismo) {
    const auto contenido = [&] {
        QStringList nombres = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        nombres.sort(Qt::CaseSensitive);
        return nombres;
    };
    const auto poner = [](const QByteArray& bytes) {
        return [bytes](const QByteArray&, QByteArray& nuevo, QString&) {
            nuevo = bytes;
            return true;
        };
    };
    const QString destino = ruta("CONSULTASLEN.VKL");
    const QString copia = ruta("CONSULTASLEN.VKL.AUX");
    escribir(destino, "viejo");
    escribir(ruta("carga.db"), "datos");
    ASSERT_EQ(::chmod(nombre(destino).constData(), 0604), 0);
    struct stat antes {}, despues {};
    ASSERT_EQ(::stat(nombre(destino).constData(), &antes), 0);
    // A link under the copy's name (left there, or put by someone) is never written through.
    ASSERT_EQ(::symlink(nombre(ruta("carga.db")).constData(), nombre(copia).constData()), 0);
    EXPECT_TRUE(files::ChangeShared(destino, 1024, false, poner("nuevo y más largo")))
        << files::Reason().toStdString();
    EXPECT_EQ(leer(destino), "nuevo y más largo");
    EXPECT_EQ(leer(ruta("carga.db")), "datos");
    ASSERT_EQ(::stat(nombre(destino).constData(), &despues), 0);
    EXPECT_EQ(despues.st_ino, antes.st_ino);
    EXPECT_EQ(despues.st_mode & 07777, 0604u);
    EXPECT_EQ(contenido(), (QStringList{"CONSULTASLEN.VKL", "carga.db"}));
    EXPECT_TRUE(files::ChangeShared(destino, 1024, false, poner("corto")));
    EXPECT_EQ(leer(destino), "corto");
    const files::Reading lectura = files::ReadShared(destino, 1024, false);
    EXPECT_TRUE(lectura.wasRead());
    EXPECT_EQ(lectura.bytes, "corto");

    // A change refused, or of a folder under the name, leaves everything as it was.
    EXPECT_FALSE(files::ChangeShared(destino, 1024, false, [](const QByteArray&, QByteArray&, QString& reason) {
        reason = QStringLiteral("no quiere");
        return false;
    }));
    EXPECT_EQ(files::Reason(), QStringLiteral("no quiere"));
    EXPECT_EQ(leer(destino), "corto");
    ASSERT_EQ(::unlink(nombre(destino).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(destino + "/dentro"));
    EXPECT_FALSE(files::ChangeShared(destino, 1024, false, poner("nuevo")));
    EXPECT_TRUE(files::Reason().contains(QStringLiteral("es una carpeta"))) << files::Reason().toStdString();
    EXPECT_EQ(contenido(), (QStringList{"CONSULTASLEN.VKL", "carga.db"}));
}

// Two writers change one file at once, each through a name of its own (one in
// another letter case is another file here, so a link): each change reads what
// the one before wrote, and nothing is left beside the file.
TEST_P(OwnFilesTest, CadaEscritorTieneSuTurno) {
    const QString destino = ruta("RX724tm.INI");
    escribir(destino, "");
    ASSERT_EQ(::symlink("RX724tm.INI", nombre(ruta("rx724tm.ini")).constData()), 0);
    constexpr int kVeces = 100;
    const auto escritor = [&](const QString& nombre, char letra) {
        for (int i = 0; i < kVeces; ++i) {
            if (!files::ChangeShared(nombre, 1024, true, [letra](const QByteArray& actual, QByteArray& nuevo, QString&) {
                    nuevo = actual + letra;
                    return true;
                }))
                return false;
        }
        return true;
    };
    auto otro = std::async(std::launch::async, escritor, ruta("rx724tm.ini"), 'b');
    EXPECT_TRUE(escritor(destino, 'a'));
    EXPECT_TRUE(otro.get());
    const QByteArray final = leer(destino);
    EXPECT_EQ(final.count('a'), kVeces);
    EXPECT_EQ(final.count('b'), kVeces);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"RX724tm.INI", "rx724tm.ini"}));
}

// A write that fails after its copy is whole: what the writer is told is what
// readers and the next writer see. Failed before the file was touched (its room
// refused), the copy goes and the file is the old one; failed while the file was
// written, the whole copy is the new content and the change is made.
TEST_P(OwnFilesTest, LoQueSeDiceDeUnaEscrituraFallidaEsLoQueQueda) {
    const struct {
        const char* nombre;
        const char* paso;  // where the file may grow no more
        bool hecho;
        QByteArray leido;
    } casos[] = {
        {"room refused", "copia", false, "[A]\r\nx=1\r\n"},
        {"cut while written", "lugar", true, "[A]\r\nx=1\r\ny=un valor bastante largo\r\n"},
    };
    const QByteArray viejo = "[A]\r\nx=1\r\n";
    const QByteArray nuevo = "[A]\r\nx=1\r\ny=un valor bastante largo\r\n";
    const auto poner = [](const QByteArray& bytes) {
        return [bytes](const QByteArray&, QByteArray& n, QString&) {
            n = bytes;
            return true;
        };
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString ini = ruta("caso") + QString::number(++n) + ".INI";
        escribir(ini, viejo);
        std::optional<testsupport::FileSizeLimit> lleno;
        files::testing::SetWriteStep([&](const char* paso) {
            if (!lleno && std::strcmp(paso, c.paso) == 0) lleno.emplace(8);
        });
        const bool hecho = files::ChangeShared(ini, 1024, false, poner(nuevo));
        const bool llego = lleno.has_value();
        lleno.reset();
        files::testing::SetWriteStep({});
        ASSERT_TRUE(llego) << "the write never got to the step";
        EXPECT_EQ(hecho, c.hecho) << files::Reason().toStdString();
        EXPECT_EQ(QFile::exists(ini + ".AUX"), c.hecho);
        EXPECT_EQ(files::ReadShared(ini, 1024, false).bytes, c.leido);
        // The next writer finds what the readers found.
        QByteArray hallado;
        EXPECT_TRUE(files::ChangeShared(ini, 1024, false, [&](const QByteArray& actual, QByteArray& n, QString&) {
            hallado = n = actual;
            return true;
        }));
        EXPECT_EQ(hallado, c.leido);
        EXPECT_EQ(leer(ini), c.leido);
        EXPECT_FALSE(QFile::exists(ini + ".AUX"));
    }
}

// A whole copy left by a cut write belongs to its file alone: the file removed
// and made again, even with the same inode number, does not take it.
TEST_P(OwnFilesTest, LaCopiaDeUnArchivoBorradoNoVuelveEnElNuevo) {
    const QString ini = ruta("RX724tm.INI");
    const QString guardada = ruta("guardada");
    escribir(ini, "[A]\r\nx=viejo\r\n");
    files::testing::SetWriteStep([&](const char* paso) {
        if (std::strcmp(paso, "copia") == 0) QFile::copy(ini + ".AUX", guardada);
    });
    EXPECT_TRUE(files::ChangeShared(ini, 1024, false, [](const QByteArray&, QByteArray& n, QString&) {
        n = "[A]\r\nx=nuevo\r\n";
        return true;
    }));
    files::testing::SetWriteStep({});
    ASSERT_TRUE(QFile::exists(guardada));
    struct stat st {};
    ASSERT_EQ(::stat(nombre(ini).constData(), &st), 0);
    const ino_t inodo = st.st_ino;
    bool mismo = false;
    for (int i = 0; i < 100 && !mismo; ++i) {
        ASSERT_EQ(::unlink(nombre(ini).constData()), 0);
        escribir(ini, "");
        ASSERT_EQ(::stat(nombre(ini).constData(), &st), 0);
        mismo = st.st_ino == inodo;
    }
    if (!mismo) GTEST_SKIP() << "this file system gives a new file no inode number freed just before";
    ASSERT_EQ(::rename(nombre(guardada).constData(), nombre(ini + ".AUX").constData()), 0);
    escribir(ini, "[A]\r\n");
    EXPECT_EQ(files::ReadShared(ini, 1024, false).bytes, "[A]\r\n");
    EXPECT_TRUE(files::ChangeShared(ini, 1024, false, [](const QByteArray& actual, QByteArray& n, QString&) {
        n = actual + "y=1\r\n";
        return true;
    }));
    EXPECT_EQ(leer(ini), "[A]\r\ny=1\r\n");
    EXPECT_FALSE(QFile::exists(ini + ".AUX"));
}

// A user who may write the file but not its folder cannot remove a copy that is
// not the file's, or one he applied: he empties it, and it refuses none of his
// writes, nor the readers' reads.
TEST_P(OwnFilesTest, UnaCopiaQueNoSePuedeBorrarSeVaciaYNoDetieneNada) {
    const QString carpeta = ruta("instalacion");
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString ini = carpeta + "/RX724tm.INI";
    const QString aux = ini + ".AUX";
    escribir(ini, "[A]\r\nx=1\r\n");
    // A whole copy of the file's present content, as a write cut after it leaves.
    files::testing::SetWriteStep([&](const char* paso) {
        if (std::strcmp(paso, "copia") == 0) QFile::copy(aux, ruta("guardada"));
    });
    ASSERT_TRUE(files::ChangeShared(ini, 1024, false, [](const QByteArray&, QByteArray& n, QString&) {
        n = "[A]\r\nx=2\r\n";
        return true;
    }));
    files::testing::SetWriteStep({});
    const struct {
        const char* nombre;
        QByteArray archivo;
        QByteArray copia;
        QByteArray antes;  // what the next write finds
    } casos[] = {
        {"not the file's", "[A]\r\nx=2\r\n", "MVPAGOS-AUX2 1 2 - 3 abc\nx=9", "[A]\r\nx=2\r\n"},
        {"broken", "[A]\r\nx=2\r\n", "MVPAGOS-AUX2 1 2", "[A]\r\nx=2\r\n"},
        {"whole, applied", "[A]\r\nx=1\r\n", leer(ruta("guardada")), "[A]\r\nx=2\r\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        escribir(ini, c.archivo);
        escribir(aux, c.copia);
        ASSERT_EQ(::chmod(nombre(ini).constData(), 0666), 0);
        ASSERT_EQ(::chmod(nombre(aux).constData(), 0666), 0);
        const testsupport::ReadOnlyFolder soloLectura(carpeta);
        for (const char* valor : {"3", "4"}) {  // the second with the emptied copy
            QByteArray hallado;
            EXPECT_TRUE(files::ChangeShared(ini, 1024, false, [&](const QByteArray& actual, QByteArray& n, QString&) {
                hallado = actual;
                n = "[A]\r\nx=" + QByteArray(valor) + "\r\n";
                return true;
            })) << files::Reason().toStdString();
            if (std::strcmp(valor, "3") == 0) {
                EXPECT_EQ(hallado, c.antes);
            }
            EXPECT_EQ(leer(ini), "[A]\r\nx=" + QByteArray(valor) + "\r\n");
            EXPECT_EQ(files::ReadShared(ini, 1024, false).bytes, leer(ini));
            EXPECT_EQ(leer(aux), "");
        }
    }
}

// Two threads reading the same file do not take each other's descriptor for one
// the process keeps.
TEST_P(OwnFilesTest, DosLectoresDelMismoArchivoNoSeRechazan) {
    const QString ini = ruta("RX724tm.INI");
    escribir(ini, "[A]\r\nx=1\r\n");
    const auto leerMuchasVeces = [&] {
        int leidas = 0;
        for (int i = 0; i < 50; ++i) leidas += files::Read(ini, 1024).wasRead();
        return leidas;
    };
    auto otro = std::async(std::launch::async, leerMuchasVeces);
    EXPECT_EQ(leerMuchasVeces(), 50);
    EXPECT_EQ(otro.get(), 50);
}

TEST(OwnFilesNotices, CadaArchivoSeDiceUnaVezYQuienLlegaDespuesLosRecibe) {
    files::testing::ForgetNotices();
    QStringList primeros, despues;
    const files::Notifier anterior =
        files::SetNotifier([&](const QString& texto) { primeros << texto; });
    files::Notify(QStringLiteral("/x/VKERR.LOG"), QStringLiteral("uno"));
    files::Notify(QStringLiteral("/x/../x/VKERR.LOG"), QStringLiteral("otra vez"));
    files::Notify(QStringLiteral("/x/BASES.TXT"), QStringLiteral("dos"));
    EXPECT_EQ(primeros, (QStringList{"uno", "dos"}));
    files::SetNotifier([&](const QString& texto) { despues << texto; });
    EXPECT_EQ(despues, (QStringList{"uno", "dos"}));
    files::SetNotifier(anterior);
    files::testing::ForgetNotices();
}

}  // namespace
