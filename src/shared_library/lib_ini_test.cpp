#include "shared_library/lib_ini.h"

#include "platform/vb/vb_error.h"
#include "testsupport/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(LibIni, MissingFileSectionOrKeyGivesTheDefault) {
    testsupport::AppHome home;
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "PC|USER", "FlatToolbars", "1"), "1");
    writeAll(home.file("RX724tm.INI"), "[Otra]\r\nFlatToolbars=3\r\n[PC|USER]\r\nStyles=2\r\nVacio=\r\n");
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "PC|USER", "FlatToolbars", "1"), "1");
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "Nada", "Styles", "x"), "x");
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "PC|USER", "Vacio", "x"), "");  // present but empty
}

TEST(LibIni, NamesMatchWithoutRegardToCaseAndValuesAreReadTrimmed) {
    testsupport::AppHome home;
    writeAll(home.file("rx724tm.ini"),
             "; comentario=1\n"
             "[ pc|user ]\n"
             "  styles =  4  \n"
             "Ruta=\"C:\\Varkelo\\ \"\n"
             "Nombre=A\xF1o\n"
             "[Configuraciones Personales]\r\n"
             "PC|USERImprimeReciboPago=1\r\n");
    const struct {
        const char* section;
        const char* key;
        QString value;
    } cases[] = {
        {"PC|USER", "Styles", "4"},
        {"Pc|User", "STYLES", "4"},
        {"PC|USER", "ruta", "C:\\Varkelo\\ "},
        {"PC|USER", "Nombre", QStringLiteral("Año")},
        {"configuraciones personales", "pc|userimprimerecibopago", "1"},
        {"PC|USER", "comentario", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", c.section, c.key, "-"), c.value) << c.section << "/" << c.key;
}

TEST(LibIni, WritingKeepsTheFileInWindows1252WithCrLf) {
    testsupport::AppHome home;
    libIni().EscribirIni("RX724tm.INI", "Configuraciones Personales", "PC|USERImprimeReciboPago", "1");
    libIni().EscribirIni("rx724tm.ini", "PC|USERStyles", "Styles", QStringLiteral("Año"));
    libIni().EscribirIni("RX724TM.INI", "configuraciones personales", "pc|userimprimerecibopago", "0");
    libIni().EscribirIni("RX724tm.INI", "Configuraciones Personales", "Otra", "x\r\n[Falsa]");
    EXPECT_EQ(readAll(home.file("RX724tm.INI")),
              QByteArray("[Configuraciones Personales]\r\n"
                         "pc|userimprimerecibopago=0\r\n"
                         "Otra=x  [Falsa]\r\n"
                         "[PC|USERStyles]\r\n"
                         "Styles=A\xF1o\r\n"));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"RX724tm.INI"});
}

TEST(LibIni, ANewKeyJoinsItsSectionBeforeTheBlankLinesThatCloseIt) {
    testsupport::AppHome home;
    writeAll(home.file("a.ini"), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    libIni().EscribirIni("a.ini", "a", "z", "3");
    libIni().EscribirIni("a.ini", "B", "y", "4");
    EXPECT_EQ(readAll(home.file("a.ini")), QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=4\r\n"));
}

// A file that an editor saved as UTF-8 begins with a byte-order mark: its first
// section reads as any other, and a write keeps the mark, the encoding and the
// rest of the file.
TEST(LibIni, AByteOrderMarkIsNoPartOfTheFirstSection) {
    const QByteArray bom("\xEF\xBB\xBF");
    const struct {
        const char* name;
        QByteArray file;
        QString section, key;
        QString read;   // "-" when missing
        QString value;  // then written to the same section and key
        QByteArray written;
    } cases[] = {
        {"a key of the first section", bom + "[PC|USER]\r\nFlatToolbars=2\r\n[Otra]\r\nx=1\r\n", "pc|user",
         "FlatToolbars", "2", "3", bom + "[PC|USER]\r\nFlatToolbars=3\r\n[Otra]\r\nx=1\r\n"},
        {"a new key of the first section", bom + "[PC|USER]\r\nFlatToolbars=2\r\n", "PC|USER", "Styles", "-", "4",
         bom + "[PC|USER]\r\nFlatToolbars=2\r\nStyles=4\r\n"},
        {"UTF-8 after the mark", bom + QStringLiteral("[MUÑOZStyles]\r\nStyles=2\r\n").toUtf8(),
         QStringLiteral("MUÑOZStyles"), "Styles", "2", QStringLiteral("Año"),
         bom + QStringLiteral("[MUÑOZStyles]\r\nStyles=Año\r\n").toUtf8()},
        {"Windows-1252 after the mark", bom + "[PC|USER]\r\nNombre=A\xF1o\r\n", "PC|USER", "Nombre", QStringLiteral("Año"),
         QStringLiteral("Niño"), bom + "[PC|USER]\r\nNombre=Ni\xF1o\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AppHome home;
        writeAll(home.file("RX724tm.INI"), c.file);
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", c.section, c.key, "-"), c.read);
        libIni().EscribirIni("RX724tm.INI", c.section, c.key, c.value);
        EXPECT_EQ(readAll(home.file("RX724tm.INI")), c.written);
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", c.section, c.key, "-"), c.value);
    }
}

// Editors here save UTF-8 without a mark, and another program may add a
// Windows-1252 line to a marked file: each line reads in its own encoding, a
// write leaves the other lines' bytes alone and writes the key in the encoding
// of most of the file.
TEST(LibIni, EachLineReadsInItsOwnEncodingAndAWrittenKeyKeepsTheFiles) {
    const QByteArray bom("\xEF\xBB\xBF");
    const auto u = [](const char* text) { return QString::fromUtf8(text).toUtf8(); };
    const struct {
        const char* name;
        QByteArray file;
        const char* key;  // read from section [A], then written with "Año"
        QString read;
        QByteArray written;
    } cases[] = {
        {"UTF-8 without a mark", u("[A]\r\nNombre=Muñoz\r\nCiudad=Peñalolén\r\n"), "Nombre", QStringLiteral("Muñoz"),
         u("[A]\r\nNombre=Año\r\nCiudad=Peñalolén\r\n")},
        {"a new key in UTF-8 without a mark", u("[A]\r\nNombre=Muñoz\r\n"), "Otra", "-",
         u("[A]\r\nNombre=Muñoz\r\nOtra=Año\r\n")},
        {"one Windows-1252 line in a marked UTF-8 file",
         bom + u("[A]\r\nNombre=Muñoz\r\n") + "Viejo=Ni\xF1o\r\n" + u("Ciudad=Peñalolén\r\n"), "Viejo",
         QStringLiteral("Niño"), bom + u("[A]\r\nNombre=Muñoz\r\nViejo=Año\r\nCiudad=Peñalolén\r\n")},
        {"the other lines keep their bytes", "[A]\r\nNombre=Mu\xF1oz\r\n" + u("Ciudad=Peñalolén\r\n") + "x=Ni\xF1o\r\n",
         "Nombre", QStringLiteral("Muñoz"), "[A]\r\nNombre=A\xF1o\r\n" + u("Ciudad=Peñalolén\r\n") + "x=Ni\xF1o\r\n"},
        {"ASCII without a mark is Windows-1252", "[A]\r\nx=1\r\n", "x", "1", "[A]\r\nx=A\xF1o\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AppHome home;
        writeAll(home.file("RX724tm.INI"), c.file);
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", c.key, "-"), c.read);
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "Ciudad", "-"),
                  c.file.contains("Ciudad") ? QStringLiteral("Peñalolén") : QStringLiteral("-"));
        libIni().EscribirIni("RX724tm.INI", "A", c.key, QStringLiteral("Año"));
        EXPECT_EQ(readAll(home.file("RX724tm.INI")), c.written);
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", c.key, "-"), QStringLiteral("Año"));
    }
}

TEST(LibIni, AFileThatCannotBeWrittenRaisesPathFileAccessError) {
    testsupport::AppHome home;
    try {
        libIni().EscribirIni(home.file("no-such-folder/a.ini"), "A", "x", "1");
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, 75);
    }
}

TEST(LibIni, ANameThatIsALinkIsNotWrittenThrough) {
    testsupport::AppHome home;
    writeAll(home.file("carga.db"), "SQLite format 3");
    ASSERT_TRUE(QFile::link(home.file("carga.db"), home.file("RX724tm.INI")));
    try {
        libIni().EscribirIni("RX724tm.INI", "A", "x", "1");
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, 75);
    }
    EXPECT_EQ(readAll(home.file("carga.db")), "SQLite format 3");
    EXPECT_TRUE(QFileInfo(home.file("RX724tm.INI")).isSymLink());
}

// Runs the INI tool as a process of its own.
QString runTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(MV_INI_TOOL), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(LibIni, AValueWrittenByOneProcessIsReadByTheNext) {
    testsupport::AppHome home;  // the child processes inherit MVPAGOS_HOME
    runTool({"write", "RX724tm.INI", "PC|USER", "ImprimeReciboPago", QStringLiteral("1 ñ")});
    EXPECT_EQ(runTool({"read", "rx724tm.ini", "pc|user", "imprimerecibopago", "0"}), QStringLiteral("1 ñ"));
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "PC|USER", "ImprimeReciboPago", "0"), QStringLiteral("1 ñ"));
    libIni().EscribirIni("RX724tm.INI", "PC|USER", "ImprimeReciboPago", "0");
    EXPECT_EQ(runTool({"read", "RX724tm.INI", "PC|USER", "ImprimeReciboPago", "x"}), "0");
}

}  // namespace
