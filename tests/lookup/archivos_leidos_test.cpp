// The files that the program reads beside its databases, each with a FIFO or a
// link to /dev/zero under its name: every reader returns at once with the
// defaults, reads nothing without end, tells the operator once and leaves the
// name as it found it.
#include "data/bases_txt.h"
#include "lookup/definiciones.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/files/own_files.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_ini.h"
#include "testsupport/test_support.h"
#include "platform/files/testing/seams.h"
#include "shared_library/testing/reset.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QFile::encodeName gives the path in the local 8-bit encoding, which the POSIX calls below
// (mkfifo, symlink, lstat, open) need in place of a QString.
QByteArray nombre(const QString& ruta) { return QFile::encodeName(ruta); }

// While alive, the process may map at most `mas` bytes beyond what it maps now:
// a reader that reads without end fails instead of taking the machine's memory.
class LimiteDeMemoria {
public:
    // The first field of /proc/self/statm is the process's total size in pages, so the soft limit
    // becomes that size in bytes plus `mas`. For example, 100000 pages of 4096 bytes is about
    // 409.6 MB, plus 512 MiB. The hard limit is left as it was.
    explicit LimiteDeMemoria(rlim_t mas) {
        ::getrlimit(RLIMIT_AS, &antes_);
        QFile statm(QStringLiteral("/proc/self/statm"));
        rlim_t paginas = 0;
        if (statm.open(QIODevice::ReadOnly)) paginas = statm.readAll().split(' ').value(0).toULongLong();
        // `puesto_` stays false on this path, so the destructor restores nothing.
        if (paginas == 0) return;  // nothing to measure from: no limit
        struct rlimit limite = antes_;
        // setrlimit refuses a soft limit above the hard one, hence the cap at `rlim_max`. When the
        // hard limit is RLIM_INFINITY, the computed value wins.
        limite.rlim_cur = std::min<rlim_t>(antes_.rlim_max, paginas * ::sysconf(_SC_PAGESIZE) + mas);
        puesto_ = ::setrlimit(RLIMIT_AS, &limite) == 0;
    }
    // The limit read in the constructor is put back only when this object set one, so a failed
    // setrlimit is never undone with stale values.
    ~LimiteDeMemoria() {
        if (puesto_) ::setrlimit(RLIMIT_AS, &antes_);
    }

private:
    struct rlimit antes_ {};
    bool puesto_ = false;
};

// One row of the reader table: `nombre` is only for the trace, and `archivo` is the file name the
// reader opens under the test's home folder.
struct Lector {
    const char* nombre;
    const char* archivo;
    std::function<void(const QString& ruta)> leer;  // reads, and checks what it got
};

// Runs one reader against one hostile file. It starts from reset globals and a capturing notifier,
// makes the FIFO or link, runs the reader on its own thread with a timeout under a memory cap,
// then checks that the name is untouched and that exactly one notice was given.
void PruebaLector(const Lector& l, const char* tipo, void (*preparar)(const QByteArray&)) {
    SCOPED_TRACE(std::string(l.nombre) + " / " + tipo);
    testsupport::AppHome home;
    // Both globals are reset so that state cached by an earlier run cannot let the reader skip the
    // file. The query mask path is pointed at the home copy so the definition readers look there.
    shared_library::testing::ResetGlobal<Lib_ClsCons3>();
    shared_library::testing::ResetGlobal<LibIni>();
    gConsulta().gRutaMascaraConsultas = home.file(QStringLiteral("consultas.vkl"));
    files::testing::ForgetNotices();
    QStringList avisos;
    const files::Notifier anterior =
        files::SetNotifier([&](const QString& texto) { avisos << texto; });

    const QString ruta = home.file(QString::fromLatin1(l.archivo));
    preparar(nombre(ruta));
    // lstat, not stat, so the inode and mode are those of the FIFO or the link itself rather than
    // of /dev/zero. A reader that deletes or replaces the name then changes them.
    struct stat antes {};
    ASSERT_EQ(::lstat(nombre(ruta).constData(), &antes), 0);
    {
        // 512 << 20 is 512 MiB. The block's end also destroys the std::async future, which waits
        // for the reader thread, so the cap lasts until the reader has finished.
        LimiteDeMemoria limite(512 << 20);
        auto futuro = std::async(std::launch::async, [&] { l.leer(ruta); });
        const bool aTiempo = futuro.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Opening the FIFO for writing gives a reader blocked in its own open a writer, and the
        // close then gives it end of file. O_NONBLOCK keeps this open from blocking when no reader
        // is there; it then just fails.
        if (!aTiempo) {  // a reader waiting on the FIFO is let go
            const int fd = ::open(nombre(ruta).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        EXPECT_TRUE(aTiempo) << "the reader waited";
        // get rethrows what the reader threw; running into the memory cap surfaces as
        // std::bad_alloc.
        try {
            futuro.get();
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "the reader ran out of memory";
        }
    }
    struct stat despues {};
    ASSERT_EQ(::lstat(nombre(ruta).constData(), &despues), 0);
    EXPECT_EQ(despues.st_ino, antes.st_ino) << "the name was replaced";
    EXPECT_EQ(despues.st_mode, antes.st_mode);
    // Exactly one notice, and it must name the path, so the operator is told once which file was
    // refused.
    ASSERT_EQ(avisos.size(), 1) << avisos.join('\n').toStdString();
    EXPECT_TRUE(avisos[0].contains(ruta)) << avisos[0].toStdString();

    // The old notifier and a clean notice record are put back so the next reader, or the next
    // test, starts fresh.
    files::SetNotifier(anterior);
    files::testing::ForgetNotices();
    shared_library::testing::ResetGlobal<Lib_ClsCons3>();
}

// Six readers, each tried once with a FIFO and once with a link, make twelve runs of PruebaLector.
TEST(ArchivosJuntoALasBases, NingunLectorEsperaNiLeeSinFin) {
    const Lector lectores[] = {
        {"settings read", "RX724tm.INI",
         [](const QString&) {
             // The reader must return the default "1" it was given, since nothing can be read.
             EXPECT_EQ(libIni().LeerIni(QStringLiteral("RX724tm.INI"), QStringLiteral("PC|USER"),
                                        QStringLiteral("FlatToolbars"), QStringLiteral("1")),
                       QStringLiteral("1"));
         }},
        {"settings written", "RX724tm.INI",
         [](const QString&) {
             // Writing to the same name must report failure.
             EXPECT_FALSE(libIni().EscribirIni(QStringLiteral("RX724tm.INI"), QStringLiteral("Configuraciones Personales"),
                                               QStringLiteral("PCImprimeReciboPago"), QStringLiteral("1")));
         }},
        {"column widths read", "CONSULTASLEN.VKL",
         [](const QString& ruta) { EXPECT_TRUE(ModGlobal::LeerArchivoAnchos(ruta).isEmpty()); }},
        {"column widths rewritten", "CONSULTASLEN.VKL",
         [](const QString&) {
             // Rewriting the widths must give up without leaving its auxiliary or lock files
             // behind in the application folder.
             ModGlobal::GrabarAnchosConsulta(QStringLiteral("T"), QStringLiteral("1|2|"));
             EXPECT_EQ(QDir(vb::AppPath()).entryList({QStringLiteral("CONSULTASLEN.AUX*"), QStringLiteral("*.LCK")},
                                                     QDir::AllEntries | QDir::Hidden | QDir::System),
                       QStringList());
         }},
        {"query definitions", "consultas.vkl",
         [](const QString& ruta) {
             // With no definition found, the field lookup falls back to "*".
             EXPECT_FALSE(ModGlobal::BuscarDefinicion(ruta, QStringLiteral("VT_PROVEEDORES")));
             QString campos, clave;
             ModGlobal::ObtieneCamposConsulta(QStringLiteral("VT_PROVEEDORES"), campos, clave);
             EXPECT_EQ(campos, QStringLiteral("*"));
         }},
        {"connection list", "BASES.TXT",
         [](const QString& ruta) {
             // Reading the connection list must raise a VbError numbered 75; returning normally is
             // a failure.
             try {
                 data::LeerArchivoBases(ruta);
                 ADD_FAILURE() << "no error raised";
             } catch (const vb::VbError& e) {
                 EXPECT_EQ(e.Number, 75);
             }
         }},
    };
    for (const Lector& l : lectores) {
        // mkfifo with mode 0600 makes the FIFO; the link variant points the name at /dev/zero,
        // which never ends.
        PruebaLector(l, "FIFO", [](const QByteArray& r) { ASSERT_EQ(::mkfifo(r.constData(), 0600), 0); });
        PruebaLector(l, "link to /dev/zero",
                     [](const QByteArray& r) { ASSERT_EQ(::symlink("/dev/zero", r.constData()), 0); });
    }
}

}  // namespace
