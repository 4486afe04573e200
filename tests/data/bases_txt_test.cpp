/*
 * Checks the BASES.TXT list of connections from both ends. LeerRegistrosBases turns raw bytes into
 * records of five fields and flags fields left over. GrabarConexion appends one record in
 * Windows-1252 ended by CR LF, and raises instead of writing when the list's name is a folder, a
 * symbolic link or a second name of a file this process holds open. The writing tests work under
 * testsupport::AppHome and reset LBM_Common's globals, because gPuertoBases and gArchivoBases
 * carry from one call to the next.
 */
#include "data/bases_txt.h"
#include "data/testing/reset.h"

#include "platform/files/own_files.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"
#include "testsupport/test_support.h"
#include "platform/files/testing/seams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

// Reads a whole file as bytes; a file that cannot be opened reads as an empty array, so an absent
// file compares as empty.
QByteArray Contenido(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ArchivoBases, RecordsReadAsSequentialInputReadsThem) {
    using Registros = QList<QStringList>;
    // Fields are taken five at a time across line ends, not per line: in the comma case the first
    // line splits into eight fields and the second into five, so thirteen fields give two records
    // and three left over. Unquoted fields lose surrounding blanks; a quoted field keeps its
    // comma.
    const struct {
        const char* nombre;
        QByteArray contenido;
        Registros registros;
        // True when fields remain that do not fill a last record.
        bool incompleto;
    } casos[] = {
        {"two lines", "BASE / SRV,base,base,6261,srv:1433\r\nOTRA / X,otra,otra,6F,x\r\n",
         {{"BASE / SRV", "base", "base", "6261", "srv:1433"}, {"OTRA / X", "otra", "otra", "6F", "x"}}, false},
        {"last line without its line end, LF only, blanks before fields",
         "A / B,  a,a ,61,b\nC / D,c,c,63,d",
         {{"A / B", "a", "a", "61", "b"}, {"C / D", "c", "c", "63", "d"}}, false},
        {"a comma in the display name shifts the following values",
         "BA,SE / SRV,ba,se,ba,se,6261,srv\r\nOTRA / X,otra,otra,6F,x\r\n",
         {{"BA", "SE / SRV", "ba", "se", "ba"}, {"se", "6261", "srv", "OTRA / X", "otra"}}, true},
        {"a quoted field keeps its comma", "\"A, B / S\",a,a,61,s\r\n", {{"A, B / S", "a", "a", "61", "s"}}, false},
        {"a file that ends inside a record keeps the whole ones", "A / B,a,a,61,b\r\nC / D,c\r\n",
         {{"A / B", "a", "a", "61", "b"}}, true},
        {"an empty last field after a comma", "A / B,a,a,61,\r\n", {{"A / B", "a", "a", "61", ""}}, false},
        {"Windows-1252", "A\xd1O / S,a\xf1o,a\xf1o,61,s\r\n", {{"AÑO / S", "año", "año", "61", "s"}}, false},
        {"empty file", "", {}, false},
    };
    for (const auto& c : casos) {
        const data::LecturaBases lectura = data::LeerRegistrosBases(c.contenido);
        EXPECT_EQ(lectura.registros, c.registros) << c.nombre;
        EXPECT_EQ(lectura.incompleto, c.incompleto) << c.nombre;
    }
}

class GrabarConexion : public ::testing::Test {
protected:
    // Resets the globals so the stored list path and port do not reach the next test.
    void TearDown() override { LBM_Common::testing::ResetGlobals(); }
    testsupport::AppHome home;
};

TEST_F(GrabarConexion, AppendsOneTrimmedLineInWindows1252WithCrLf) {
    // The fourth field is the fourth argument run through libUtil().Codificar, so the expected
    // lines compute it rather than spell it.
    const QString hex = libUtil().Codificar(QStringLiteral("año"));
    const struct {
        const char* nombre;
        const char* puerto;
        const char* instancia;
        bool oracle;
        QByteArray linea;
    } casos[] = {
        {"plain", "", "", false, "A\xd1O / SRV,a\xf1o,a\xf1o," + hex.toLatin1() + ",srv:1433\r\n"},
        {"Oracle: the mark goes on before the trim", "", "", true,
         "A\xd1O / SRV,a\xf1o,a\xf1o," + hex.toLatin1() + ",# srv:1433\r\n"},
        {"port suffix", "1500", "", false, "A\xd1O / SRV,a\xf1o,a\xf1o," + hex.toLatin1() + ",srv:1433:1500\r\n"},
        {"instance", "", "INST", false, "A\xd1O / SRV,a\xf1o,a\xf1o," + hex.toLatin1() + ",srv:1433/INST:\r\n"},
    };
    for (const auto& c : casos) {
        // Each case starts with no list file and fresh globals, so it writes to the default path
        // with only the case's port.
        QFile::remove(home.file("BASES.TXT"));
        LBM_Common::testing::ResetGlobals();
        LBM_Common::gPuertoBases = QString::fromLatin1(c.puerto);
        // Blanks around each value are trimmed; a port adds ':1500' after the server, an instance
        // adds '/INST:', and the Oracle flag puts '# ' before the server.
        LBM_Common::GrabarConexion(QStringLiteral(" AÑO / SRV "), QStringLiteral(" año"), QStringLiteral("año "),
                                   QStringLiteral("año"), QStringLiteral(" srv:1433 "), QString::fromLatin1(c.instancia),
                                   c.oracle);
        EXPECT_EQ(Contenido(home.file("BASES.TXT")), c.linea) << c.nombre;
        EXPECT_EQ(QDir::cleanPath(LBM_Common::gArchivoBases), QDir::cleanPath(home.file("BASES.TXT")))
            << c.nombre << ": the default path is stored";
    }
    // A second record goes after the first.
    LBM_Common::GrabarConexion(QStringLiteral("B / S"), QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("b"),
                               QStringLiteral("s"), QString(), false);
    // Without a reset the stored path is reused, and the new record follows the first one's CR LF.
    EXPECT_TRUE(Contenido(home.file("BASES.TXT")).endsWith("\r\nB / S,b,b,62,s\r\n"));
}

// A folder, a link, or a second name of a file this process holds open (a
// database beside it), under the list's name: nothing is written, the error is
// raised and the operator told once which file and why. A second name of a file
// not open here gets a copy of its own, and the other name keeps its bytes.
TEST_F(GrabarConexion, AFileThatCannotBeWrittenRaises) {
    // Notices are shown once per file, so those remembered from earlier tests are forgotten now
    // and again at the end.
    files::testing::ForgetNotices();
    QStringList avisos;
    // Collects notices instead of showing them; SetNotifier returns the notifier it replaces,
    // restored at the end.
    const files::Notifier anterior = files::SetNotifier([&](const QString& t) { avisos << t; });
    QDir(home.path()).mkdir(QStringLiteral("carpeta"));
    const QString database = home.file("carga.db");
    QFile abierta(database);
    // The database stays open for writing through the three attempts, so the hard link names a
    // file this process holds open.
    ASSERT_TRUE(abierta.open(QIODevice::WriteOnly));
    abierta.write("datos");
    abierta.flush();
    const QByteArray target = QFile::encodeName(database);
    // ENLACE.TXT is a symbolic link and SEGUNDO.TXT a hard link, both to the open database.
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(home.file("ENLACE.TXT")).constData()), 0);
    ASSERT_EQ(::link(target.constData(), QFile::encodeName(home.file("SEGUNDO.TXT")).constData()), 0);
    const auto grabar = [] {
        LBM_Common::GrabarConexion(QStringLiteral("A / B"), QStringLiteral("a"), QStringLiteral("a"),
                                   QStringLiteral("a"), QStringLiteral("b"), QString(), false);
    };
    for (const char* nombre : {"carpeta", "ENLACE.TXT", "SEGUNDO.TXT"}) {
        SCOPED_TRACE(nombre);
        LBM_Common::gArchivoBases = home.file(nombre);
        try {
            grabar();
            ADD_FAILURE() << "no error raised";
        } catch (const vb::VbError& e) {
            // Each refusal raises error 75 and leaves the database's bytes as they were.
            EXPECT_EQ(e.Number, 75);
        }
        EXPECT_EQ(Contenido(database), QByteArray("datos"));
    }
    // One notice per refused name, in the order tried, each carrying its reason.
    ASSERT_EQ(avisos.size(), 3);
    EXPECT_TRUE(avisos[0].contains(home.file("carpeta")) && avisos[0].contains(QStringLiteral("es una carpeta")));
    EXPECT_TRUE(avisos[1].contains(QStringLiteral("enlace simbólico")));
    EXPECT_TRUE(avisos[2].contains(QStringLiteral("tiene abierto")));
    // Once closed, the database is no longer held open here, so SEGUNDO.TXT is written: it gets
    // its own copy with the record after the old bytes, and the database keeps only its own.
    abierta.close();
    LBM_Common::gArchivoBases = home.file("SEGUNDO.TXT");
    grabar();
    EXPECT_EQ(Contenido(database), QByteArray("datos"));
    EXPECT_EQ(Contenido(home.file("SEGUNDO.TXT")), QByteArray("datosA / B,a,a,61,b\r\n"));
    files::SetNotifier(anterior);
    files::testing::ForgetNotices();
}

}  // namespace
