/*
 * Tests the file of lookup definitions and its companion file of column widths. Each definition is
 * a fixed 1202-byte record of four space-padded Windows-1252 texts: name, table, column list and
 * filter, ending in CR LF. The tests create the default file, append records, find them by table
 * and turn a record's columns into a column list and key column. The widths file holds one quoted
 * line per table and is rewritten whole. Those tests check that other tables' lines survive, that
 * no side files are left, and that nothing is written through links or when the file cannot be
 * read or written whole.
 */
#include "lookup/definiciones.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "shared_library/testing/reset.h"

#include "app/configuracion.h"
#include "data/db_dll.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/files/own_files.h"
#include "platform/vb/cp1252.h"
#include "platform/vb/vb_error.h"
#include "testsupport/test_support.h"
#include "platform/files/testing/seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads as size 0 instead
// of failing the test here.
QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates any file already there; a failed open ends only this helper, and the calling test goes
// on to fail at its own comparisons.
void Escribir(const QString& ruta, const QByteArray& bytes) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The files a width rewrite may leave behind in `carpeta`: the copy of its new
// text, and the old writers' lock files.
QStringList Sobrantes(const QString& carpeta) {
    // Hidden and System are included so that a leftover which is a dot-file or a special entry is
    // listed too, not just plain files.
    return QDir(carpeta).entryList({QStringLiteral("CONSULTASLEN*.AUX*"), QStringLiteral("*.LCK")},
                                   QDir::AllEntries | QDir::Hidden | QDir::System);
}

class DefinicionesTest : public ::testing::Test {
protected:
    // Starts each test from reset driver and configuration globals, with the definitions path
    // inside this test's own folder; the tests below reach the files only through ruta() or home.
    void SetUp() override {
        shared_library::testing::ResetGlobal<Lib_ClsCons3>();
        ModGlobal::testing::ResetGlobalsConfiguracion();
        gConsulta().gRutaMascaraConsultas = home.file("consultas.vkl");
    }
    // Resets again so the path and options set by a test do not reach the next one.
    void TearDown() override {
        shared_library::testing::ResetGlobal<Lib_ClsCons3>();
        ModGlobal::testing::ResetGlobalsConfiguracion();
    }
    QString ruta() const { return gConsulta().gRutaMascaraConsultas; }

    testsupport::AppHome home;
};

TEST_F(DefinicionesTest, FreshFileHoldsTheElevenDefaultRecordsByteForByte) {
    ModGlobal::CrearMascaraConsultas();
    const QByteArray bytes = Leer(ruta());
    // Eleven records of 1202 bytes each: 11 × 1202 = 13222.
    ASSERT_EQ(bytes.size(), 13222);

    struct Esperado {
        int registro;
        const char* nombre;
        const char* tabla;
        const char* campos;
    };
    const Esperado casos[] = {
        {1, "ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"},
        {2, "CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|"},
        {3, "PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|"},
        {4, "CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"},
        {5, "VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|"},
        {6, "TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|"},
        {7, "MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|"},
        {8, "CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|"},
        {9, "TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|"},
        {10, "UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|"},
        {11, "DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"},
    };
    for (const Esperado& e : casos) {
        SCOPED_TRACE(e.registro);
        // Record n starts at (n − 1) × 1202; record 3, for example, spans bytes 2404 to 3605.
        // Inside it, the name takes bytes 0–99, the table 100–199, the column list 200–699 and the
        // filter 700–1199, each padded with spaces, then CR LF.
        const QByteArray registro = bytes.mid((e.registro - 1) * 1202, 1202);
        EXPECT_EQ(registro.mid(0, 100), QByteArray(e.nombre).leftJustified(100, ' '));
        EXPECT_EQ(registro.mid(100, 100), QByteArray(e.tabla).leftJustified(100, ' '));
        EXPECT_EQ(registro.mid(200, 500), QByteArray(e.campos).leftJustified(500, ' '));
        // The default records carry no filter, so that whole field is spaces.
        EXPECT_EQ(registro.mid(700, 500), QByteArray(500, ' '));
        EXPECT_EQ(registro.mid(1200, 2), QByteArray("\r\n"));
    }
}

TEST_F(DefinicionesTest, StartUpWritesTheDefaultsOnlyWhenTheFileIsMissing) {
    shared_library::testing::ResetGlobal<Lib_ClsCons3>();
    // PrepararConsultas copies this global connection string into the driver, which the third
    // check relies on.
    gDB().gConnString = QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =x;");
    ModGlobal::PrepararConsultas(home.file("consultas.vkl"));
    EXPECT_EQ(gConsulta().gRutaMascaraConsultas, home.file("consultas.vkl"));
    EXPECT_TRUE(gConsulta().gUsarMascarasConsultas);
    EXPECT_EQ(gConsulta().gConnString, gDB().gConnString);
    EXPECT_EQ(Leer(home.file("consultas.vkl")).size(), 13222);

    // An existing file, whatever its letter case, is left as it is.
    QFile::remove(home.file("consultas.vkl"));
    // The file exists only under an upper-case name; the call, asked for the lower-case one, must
    // find it, leave its bytes alone and create no second file.
    Escribir(home.file("CONSULTAS.VKL"), "mine");
    ModGlobal::PrepararConsultas(home.file("consultas.vkl"));
    EXPECT_EQ(Leer(home.file("CONSULTAS.VKL")), QByteArray("mine"));
    EXPECT_FALSE(QFile::exists(home.file("consultas.vkl")));
    // Undoes the connection string set above, which the fixture's TearDown does not reset.
    data::testing::resetDataGlobals();
}

TEST_F(DefinicionesTest, AppendingOverwritesAPartialRecordAtTheEnd) {
    // One whole record plus 37 stray bytes makes 1239 bytes. Appending starts at the last
    // whole-record boundary, 1 × 1202, so the stray bytes are overwritten and the file ends at 2 ×
    // 1202 = 2404.
    Escribir(ruta(), ModGlobal::RegistroConsulta::Nuevo("A", "T1", "|X|Y|", "").Bytes() + QByteArray(37, 'z'));
    ModGlobal::AgregarRegistrosConsulta(ruta(), {ModGlobal::RegistroConsulta::Nuevo("B", "T2", "|X|Y|", "")});
    const QByteArray bytes = Leer(ruta());
    ASSERT_EQ(bytes.size(), 2 * 1202);
    // The second record's table field starts at 1202 + 100 = 1302.
    EXPECT_EQ(bytes.mid(1202 + 100, 2), QByteArray("T2"));
}

TEST_F(DefinicionesTest, TextsAreWindows1252AndCutToTheirWidths) {
    // The 120-character name is cut to its 100-byte width. Ñ and Í are single bytes in
    // Windows-1252 (0xD1 and 0xCD), so CAÑERÍAS takes eight bytes.
    const ModGlobal::RegistroConsulta r =
        ModGlobal::RegistroConsulta::Nuevo(QString(120, QLatin1Char('N')), QStringLiteral("CAÑERÍAS"),
                                           QStringLiteral("|AÑO|"), QStringLiteral("Año > 0"));
    const QByteArray bytes = r.Bytes();
    ASSERT_EQ(bytes.size(), 1202);
    EXPECT_EQ(bytes.mid(0, 100), QByteArray(100, 'N'));
    EXPECT_EQ(bytes.mid(100, 8), QByteArray("CA\xD1""ER\xCD""AS"));
    EXPECT_EQ(bytes.mid(200, 5), QByteArray("|A\xD1O|"));
    // DesdeBytes decodes the record from Windows-1252; the table keeps its padding, hence the
    // trim.
    EXPECT_EQ(ModGlobal::RegistroConsulta::DesdeBytes(bytes).Tabla.trimmed(), QStringLiteral("CAÑERÍAS"));
}

TEST_F(DefinicionesTest, StoredTableNamesMatchDespiteFillBytesAndLetterCase) {
    QByteArray registro = ModGlobal::RegistroConsulta::Nuevo("X", "", "|A|B|", "").Bytes();
    // Surrounds the table name with NUL bytes, 0xFF bytes and spaces inside its 100-byte field.
    // The lookup still matches after trimming and ignoring case, but the shorter MA_CUENTA does
    // not, so the whole name is compared, not a prefix.
    registro.replace(100, 20, QByteArray("\0\0MA_Cuentas\xFF\xFF  \0\0\0", 20));
    Escribir(ruta(), registro);
    const auto encontrado = ModGlobal::BuscarDefinicion(ruta(), QStringLiteral("  ma_cuentas "));
    ASSERT_TRUE(encontrado.has_value());
    EXPECT_EQ(encontrado->Campos.trimmed(), QStringLiteral("|A|B|"));
    EXPECT_FALSE(ModGlobal::BuscarDefinicion(ruta(), QStringLiteral("MA_CUENTA")).has_value());
}

TEST_F(DefinicionesTest, TheFirstMatchingRecordWins) {
    // The two records' tables differ only in letter case; the lookup ignores case and returns the
    // first one in file order.
    ModGlobal::AgregarRegistrosConsulta(ruta(), {ModGlobal::RegistroConsulta::Nuevo("1", "T", "|PRIMERO|", ""),
                                                 ModGlobal::RegistroConsulta::Nuevo("2", "t", "|SEGUNDO|", "")});
    EXPECT_EQ(ModGlobal::BuscarDefinicion(ruta(), "T")->Nombre.trimmed(), QStringLiteral("1"));
}

TEST_F(DefinicionesTest, ColumnListsOfTheDefaultFile) {
    ModGlobal::CrearMascaraConsultas();
    struct Caso {
        const char* tabla;
        bool muestraStock;
        QString campos;
        QString clave;
    };
    // Bars become commas and the first column is the key. Article tables get each column prefixed
    // with the table name. STK_MA_ARTICULOS has no record of its own in the default file, so it
    // borrows the V_MA_ARTICULOS columns under its own prefix and adds Deposito, plus Stock and
    // PuntoPedido when stock is shown.
    const Caso casos[] = {
        {"VT_PROVEEDORES", false, "RAZON_SOCIAL,CODIGO", "RAZON_SOCIAL"},
        {"vt_proveedores", false, "RAZON_SOCIAL,CODIGO", "RAZON_SOCIAL"},
        {"V_MA_ARTICULOS", false, "V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO",
         "V_MA_ARTICULOS.DESCRIPCION"},
        {"STK_MA_ARTICULOS", false,
         "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito", "STK_MA_ARTICULOS.DESCRIPCION"},
        {"stk_ma_articulos", true,
         "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito,Stock,PuntoPedido",
         "STK_MA_ARTICULOS.DESCRIPCION"},
        {"SIN_DEFINICION", false, "*", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabla);
        // A global read by ObtieneCamposConsulta, set on every pass so one case's value does not
        // carry into the next.
        ModGlobal::gMostrarStockEnConsultas = c.muestraStock;
        QString campos;
        // Starts non-empty to show that a table with no definition clears the key while its
        // columns become "*".
        QString clave = "previa";
        ModGlobal::ObtieneCamposConsulta(c.tabla, campos, clave);
        EXPECT_EQ(campos, c.campos);
        EXPECT_EQ(clave, c.clave);
    }
}

TEST_F(DefinicionesTest, AnArticleDefinitionOfItsOwnIsPreferredOnlyWhenItComesFirst) {
    // With its own STK_MA_ARTICULOS record placed before the article one, that record is used: its
    // columns get the table prefix and no Deposito column is added.
    ModGlobal::AgregarRegistrosConsulta(
        ruta(), {ModGlobal::RegistroConsulta::Nuevo("P", "STK_MA_ARTICULOS", "|CODIGO|DESCRIPCION|", ""),
                 ModGlobal::RegistroConsulta::Nuevo("A", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|", "")});
    QString campos;
    QString clave;
    ModGlobal::ObtieneCamposConsulta("STK_MA_ARTICULOS", campos, clave);
    EXPECT_EQ(campos, QStringLiteral("STK_MA_ARTICULOS.CODIGO,STK_MA_ARTICULOS.DESCRIPCION"));
}

TEST_F(DefinicionesTest, ASingleColumnDefinitionHasNoKeyColumnAndRaises) {
    // A one-column definition: the column list is still stored in `campos` before error 5 is
    // raised for the missing key column.
    ModGlobal::AgregarRegistrosConsulta(ruta(), {ModGlobal::RegistroConsulta::Nuevo("U", "UNA", "|CODIGO|", "")});
    QString campos;
    QString clave;
    try {
        ModGlobal::ObtieneCamposConsulta("UNA", campos, clave);
        FAIL() << "no error raised";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, 5);
    }
    EXPECT_EQ(campos, QStringLiteral("CODIGO"));
}

TEST_F(DefinicionesTest, CattleDefinitionsAreAddedOnDemandWithTheirWidths) {
    ModGlobal::CrearMascaraConsultas();
    // V_MV_TROPA is appended to the eleven defaults as a twelfth record, giving 12 × 1202 = 14424
    // bytes. Its widths go as one quoted line into CONSULTASLEN.VKL in the same folder.
    ModGlobal::AgregarConsultaTropa(QStringLiteral("V_MV_TROPA"));
    const QByteArray bytes = Leer(ruta());
    ASSERT_EQ(bytes.size(), 12 * 1202);
    const auto registro = ModGlobal::BuscarDefinicion(ruta(), "v_mv_tropa");
    ASSERT_TRUE(registro.has_value());
    EXPECT_EQ(registro->Nombre.trimmed(), QStringLiteral("TROPA"));
    // ClaveTabla yields the bare name V_MV_TROPA from the padded stored field.
    EXPECT_EQ(ModGlobal::ClaveTabla(registro->Tabla), QStringLiteral("V_MV_TROPA"));
    EXPECT_EQ(registro->Campos.trimmed(), QStringLiteral("|FechaDte|Dte|IdTropa|Patente|Chofer|NroGuia|CuitVendedor|"));
    EXPECT_EQ(Leer(home.file("CONSULTASLEN.VKL")),
              QByteArray("\"V_MV_TROPA\",\"1529.188|1575.081|1139.384|1304.258|3058.377|2908.234|1933.724|\"\r\n"));
}

// The definitions and the widths' new file, under a name that is a link or a
// second name of a file held open (a database beside them): nothing is written
// through it. A second name of a file not open here gets a copy of its own.
TEST_F(DefinicionesTest, NeitherFileIsWrittenThroughALinkOrASecondName) {
    const QString database = home.file("carga.db");
    Escribir(database, "datos");
    QFile abierta(database);
    // The database stays open for reading and writing while the links point at it, which is the
    // case the writers must refuse.
    ASSERT_TRUE(abierta.open(QIODevice::ReadWrite));
    const QByteArray target = QFile::encodeName(database);
    const struct {
        const char* nombre;
        int (*enlazar)(const char*, const char*);
    } enlaces[] = {{"symbolic link", ::symlink}, {"second name", ::link}};
    for (const auto& e : enlaces) {
        SCOPED_TRACE(e.nombre);
        QFile::remove(ruta());
        ASSERT_EQ(e.enlazar(target.constData(), QFile::encodeName(ruta()).constData()), 0);
        try {
            // Through either kind of link the append raises error 75, and the database keeps its
            // five bytes.
            ModGlobal::AgregarRegistrosConsulta(ruta(), {ModGlobal::RegistroConsulta::Nuevo("B", "T2", "|X|Y|", "")});
            ADD_FAILURE() << "no error raised";
        } catch (const vb::VbError& error) {
            EXPECT_EQ(error.Number, 75);
        }
        EXPECT_EQ(Leer(database), QByteArray("datos"));

        QFile::remove(ruta());
        // Recreates a real definitions file, then places the link at the name the widths rewrite
        // uses for its new text.
        ModGlobal::CrearMascaraConsultas();
        const QString aux = home.file("CONSULTASLEN.VKL.AUX");
        QFile::remove(aux);
        ASSERT_EQ(e.enlazar(target.constData(), QFile::encodeName(aux).constData()), 0);
        ModGlobal::AgregarConsultaTropa(QStringLiteral("V_MV_TROPA"));
        EXPECT_EQ(Leer(database), QByteArray("datos"));
        QFile::remove(aux);
    }

    // With the database closed, the same second name no longer makes the append fail.
    abierta.close();
    QFile::remove(ruta());
    ASSERT_EQ(::link(target.constData(), QFile::encodeName(ruta()).constData()), 0);
    ModGlobal::AgregarRegistrosConsulta(ruta(), {ModGlobal::RegistroConsulta::Nuevo("B", "T2", "|X|Y|", "")});
    EXPECT_EQ(Leer(database), QByteArray("datos"));
    // The five bytes of "datos" are less than one record, so the append starts at offset 0 and the
    // file ends at exactly 1202 bytes.
    EXPECT_EQ(Leer(ruta()).size(), ModGlobal::RegistroConsulta::kLargo);  // the partial record is completed
}

TEST_F(DefinicionesTest, OtherTablesChangeNeitherFile) {
    ModGlobal::CrearMascaraConsultas();
    const QByteArray antes = Leer(ruta());
    // VT_PROVEEDORES is not a cattle table: the definitions stay byte for byte and no widths file
    // appears.
    ModGlobal::AgregarConsultaTropa(QStringLiteral("VT_PROVEEDORES"));
    EXPECT_EQ(Leer(ruta()), antes);
    EXPECT_FALSE(QFile::exists(home.file("CONSULTASLEN.VKL")));
}

TEST_F(DefinicionesTest, WidthRewritesKeepOneLinePerTableAtTheEnd) {
    struct Caso {
        const char* nombre;
        QByteArray antes;
        QByteArray despues;
    };
    // Each case starts from the given old file and records widths "1|2|" for table T. Every
    // earlier line for T, in any letter case, is dropped, the other lines keep their order, and
    // T's line goes last.
    const Caso casos[] = {
        {"no file", QByteArray(), "\"T\",\"1|2|\"\r\n"},
        {"table without a line", "\"A\",\"5|\"\r\n\"B\",\"6|\"\r\n", "\"A\",\"5|\"\r\n\"B\",\"6|\"\r\n\"T\",\"1|2|\"\r\n"},
        {"several lines of the table",
         "\"t\",\"9|\"\r\n\"A\",\"5|\"\r\n\"T\",\"8|\"\r\n\"B\",\"6|\"\r\n",
         "\"A\",\"5|\"\r\n\"B\",\"6|\"\r\n\"T\",\"1|2|\"\r\n"},
        {"names with accents", "\"PEÑA\",\"7|\"\r\n", "\"PE\xD1""A\",\"7|\"\r\n\"T\",\"1|2|\"\r\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(home.file("CONSULTASLEN.VKL"));
        // isNull, not isEmpty, marks the case with no file. The old lines are written in
        // Windows-1252, so "PEÑA" must come back as the same bytes.
        if (!c.antes.isNull()) Escribir(home.file("CONSULTASLEN.VKL"), vb::ToCp1252(QString::fromUtf8(c.antes)));
        ModGlobal::GrabarAnchosConsulta(QStringLiteral("T"), QStringLiteral("1|2|"));
        EXPECT_EQ(Leer(home.file("CONSULTASLEN.VKL")), c.despues);
        // The rewrite's copy and lock files must be gone after every successful rewrite.
        EXPECT_EQ(Sobrantes(home.path()), QStringList());
    }
}

// A disk that fills while the widths are rewritten (here the process's file size
// limit) leaves the old file whole, and no new file beside it.
TEST_F(DefinicionesTest, AWidthRewriteThatCannotBeWrittenWholeLeavesTheFileAsItWas) {
    const QByteArray antes = "\"A\",\"5|\"\r\n\"B\",\"6|\"\r\n";
    Escribir(home.file("CONSULTASLEN.VKL"), antes);
    files::testing::ForgetNotices();
    QStringList avisos;
    const files::Notifier anterior = files::SetNotifier([&](const QString& t) { avisos << t; });
    struct rlimit limite {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limite), 0);
    // The old file is two 10-byte lines, 20 bytes, so the limit is 16. The new text, those 20
    // bytes plus T's 12-byte line, cannot be written whole.
    const struct rlimit corto = {rlim_t(antes.size() - 4), limite.rlim_max};
    const auto senal = ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &corto), 0);
    // Only this call runs under the short limit; the limit, the signal handling and the notifier
    // are restored right after it, before any check.
    ModGlobal::GrabarAnchosConsulta(QStringLiteral("T"), QStringLiteral("1|2|"));
    ::setrlimit(RLIMIT_FSIZE, &limite);
    ::signal(SIGXFSZ, senal);
    files::SetNotifier(anterior);
    EXPECT_EQ(Leer(home.file("CONSULTASLEN.VKL")), antes);
    EXPECT_EQ(Sobrantes(home.path()), QStringList());
    // The failed rewrite reports exactly one notice through the notifier.
    EXPECT_EQ(avisos.size(), 1);
}

// An old file that exists but cannot be read is not rewritten: the other
// tables' widths would be lost.
TEST_F(DefinicionesTest, AnOldWidthFileThatCannotBeReadIsKept) {
    const QByteArray lineas = "\"A\",\"5|\"\r\n";
    Escribir(home.file("otro.vkl"), lineas);
    const struct {
        const char* nombre;
        std::function<void(const QByteArray&)> preparar;
    } casos[] = {
        {"link to a file elsewhere",
         [&](const QByteArray& r) { ASSERT_EQ(::symlink(QFile::encodeName(home.file("otro.vkl")).constData(), r.constData()), 0); }},
        {"larger than a width file can be",
         [](const QByteArray& r) {
             Escribir(QFile::decodeName(r), "\"A\",\"5|\"\r\n");
             // 64 << 20 is 67108864 bytes; truncate extends the file to that size with zero bytes.
             ASSERT_EQ(::truncate(r.constData(), 64 << 20), 0);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString archivo = home.file("CONSULTASLEN.VKL");
        QFile::remove(archivo);
        c.preparar(QFile::encodeName(archivo));
        // Whether the name is a link, and its size, are recorded before the call; both must be
        // unchanged after it, and the file the link points at must keep its line.
        const bool enlace = QFileInfo(archivo).isSymLink();
        const qint64 largo = QFileInfo(archivo).size();
        ModGlobal::GrabarAnchosConsulta(QStringLiteral("T"), QStringLiteral("1|2|"));
        EXPECT_EQ(QFileInfo(archivo).isSymLink(), enlace);
        EXPECT_EQ(QFileInfo(archivo).size(), largo);
        EXPECT_EQ(Leer(home.file("otro.vkl")), lineas);
        EXPECT_EQ(Sobrantes(home.path()), QStringList());
    }
}

TEST_F(DefinicionesTest, WidthLinesReadAsTheirQuotedFields) {
    // Written under a lower-case name that RutaArchivoAnchos still finds. Fields may have spaces
    // around them and commas inside quotes, and an unquoted line splits at its comma. The
    // one-field line "IMPAR" is left out, hence three lines.
    Escribir(home.file("consultaslen.vkl"),
             "\"VT_PROVEEDORES\",\"1000|2000|\"\r\n  \"A, B\" , \"1,5|\"\r\nSIN_COMILLAS,3|\r\n\"IMPAR\"\r\n");
    const QList<ModGlobal::LineaAnchos> lineas = ModGlobal::LeerArchivoAnchos(ModGlobal::RutaArchivoAnchos());
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_EQ(lineas[0].tabla, QStringLiteral("VT_PROVEEDORES"));
    EXPECT_EQ(lineas[0].anchos, QStringLiteral("1000|2000|"));
    EXPECT_EQ(lineas[1].tabla, QStringLiteral("A, B"));
    EXPECT_EQ(lineas[1].anchos, QStringLiteral("1,5|"));
    EXPECT_EQ(lineas[2].tabla, QStringLiteral("SIN_COMILLAS"));
    EXPECT_EQ(lineas[2].anchos, QStringLiteral("3|"));
}

}  // namespace
