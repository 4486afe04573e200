/*
 * Tests LibIni through the shared libIni() object. Each test makes a fresh testsupport::AppHome
 * folder, where a bare INI name is looked up, and writes exact bytes into it. It then checks
 * LeerIni results and the file's exact bytes after EscribirIni. Table-driven tests loop over
 * arrays of case structs and use SCOPED_TRACE to name the failing case. Notice tests swap
 * ArchivoPropio's sink with SetAvisador to collect what the operator is told, and put the previous
 * sink back afterwards. Cross-process tests start the tool named by MV_INI_TOOL, which shares the
 * same folder.
 */
#include "shared_library/lib_ini.h"

#include "platform/vb/archivo_propio.h"
#include "testsupport/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened yields an empty array, so a missing file compares equal to an empty
// one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces any earlier content with the bytes as given, so a test controls the encoding and line
// ends exactly. ASSERT_TRUE in a void helper returns only from this helper, which is why callers
// inside lambdas are wrapped in ASSERT_NO_FATAL_FAILURE.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(LibIni, MissingFileSectionOrKeyGivesTheDefault) {
    testsupport::AppHome home;
    // No file exists yet, so this default comes from the missing-file path.
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "PC|USER", "FlatToolbars", "1"), "1");
    writeAll(home.file("RX724tm.INI"), "[Otra]\r\nFlatToolbars=3\r\n[PC|USER]\r\nStyles=2\r\nVacio=\r\n");
    // FlatToolbars exists only under [Otra], so the section limits the lookup.
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "PC|USER", "FlatToolbars", "1"), "1");
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "Nada", "Styles", "x"), "x");
    // A key that is present with an empty value returns "", not the default.
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "PC|USER", "Vacio", "x"), "");  // present but empty
}

TEST(LibIni, NamesMatchWithoutRegardToCaseAndValuesAreReadTrimmed) {
    testsupport::AppHome home;
    // Mixes LF and CR LF lines, a ";" line, blanks inside the brackets and around "=", a quoted
    // value ending in a blank, and a Windows-1252 byte. The file is created in lower case and read
    // as "RX724tm.INI", so the folder lookup by letter case is exercised as well.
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
    // The quoted case keeps its inner trailing blank while the quotes go. The "comentario" case
    // reads "-", because a line starting with ";" yields no key.
    for (const auto& c : cases)
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", c.section, c.key, "-"), c.value) << c.section << "/" << c.key;
}

TEST(LibIni, WritingKeepsTheFileInWindows1252WithCrLf) {
    testsupport::AppHome home;
    // Three spellings of one file name must all reach the single file checked at the end.
    libIni().EscribirIni("RX724tm.INI", "Configuraciones Personales", "PC|USERImprimeReciboPago", "1");
    libIni().EscribirIni("rx724tm.ini", "PC|USERStyles", "Styles", QStringLiteral("Año"));
    // Rewrites the key from the first call in other letter cases. The expected bytes show the key
    // line taking the new spelling, while the section header keeps the one it was created with.
    libIni().EscribirIni("RX724TM.INI", "configuraciones personales", "pc|userimprimerecibopago", "0");
    // The CR LF in the value becomes two blanks, so "[Falsa]" stays inside the value and never
    // opens a section.
    libIni().EscribirIni("RX724tm.INI", "Configuraciones Personales", "Otra", "x\r\n[Falsa]");
    EXPECT_EQ(readAll(home.file("RX724tm.INI")),
              QByteArray("[Configuraciones Personales]\r\n"
                         "pc|userimprimerecibopago=0\r\n"
                         "Otra=x  [Falsa]\r\n"
                         "[PC|USERStyles]\r\n"
                         "Styles=A\xF1o\r\n"));
    // Only one file, named as first created: no second file for another spelling and no temporary
    // file left behind.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"RX724tm.INI"});
}

TEST(LibIni, ANewKeyJoinsItsSectionBeforeTheBlankLinesThatCloseIt) {
    testsupport::AppHome home;
    writeAll(home.file("a.ini"), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    // Section "a" matches [A], and z=3 goes right after x=1, before the blank line, rather than
    // just ahead of [B].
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
        // Each case gets its own folder, so no case sees another's file.
        testsupport::AppHome home;
        writeAll(home.file("RX724tm.INI"), c.file);
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", c.section, c.key, "-"), c.read);
        libIni().EscribirIni("RX724tm.INI", c.section, c.key, c.value);
        EXPECT_EQ(readAll(home.file("RX724tm.INI")), c.written);
        // Reading back after the write shows that the mark did not hide the section.
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", c.section, c.key, "-"), c.value);
    }
}

// Editors here save UTF-8 without a mark, and another program may add a
// Windows-1252 line to a marked file: each line reads in its own encoding, a
// write leaves the other lines' bytes alone and writes the key in the encoding
// of most of the file.
TEST(LibIni, EachLineReadsInItsOwnEncodingAndAWrittenKeyKeepsTheFiles) {
    const QByteArray bom("\xEF\xBB\xBF");
    // Gives the UTF-8 bytes of a literal as a QByteArray, so they can be joined with raw
    // Windows-1252 bytes in one file.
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
    // Worked case "the other lines keep their bytes": two Windows-1252 lines against one UTF-8
    // line, so Nombre is written as Windows-1252 ("A\xF1o"). With a mark and one Windows-1252
    // line, the key is written as UTF-8. A file with only ASCII lines gets Windows-1252.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AppHome home;
        writeAll(home.file("RX724tm.INI"), c.file);
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", c.key, "-"), c.read);
        // Ciudad is read in every case that has it, to show that each line decodes on its own,
        // whatever the encoding of the changed line.
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "Ciudad", "-"),
                  c.file.contains("Ciudad") ? QStringLiteral("Peñalolén") : QStringLiteral("-"));
        libIni().EscribirIni("RX724tm.INI", "A", c.key, QStringLiteral("Año"));
        EXPECT_EQ(readAll(home.file("RX724tm.INI")), c.written);
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", c.key, "-"), QStringLiteral("Año"));
    }
}

// What a folder holds: each name with its bytes (a folder's as "<carpeta>", a
// link's as "-> target").
QMap<QString, QByteArray> contents(const QString& folder) {
    // Lists hidden and system entries too, so a leftover temporary or lock file makes the snapshot
    // differ. Links are recorded by target, so a replaced link shows up.
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        files.insert(info.fileName(), info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                                      : info.isDir()   ? QByteArray("<carpeta>")
                                                       : readAll(info.filePath()));
    return files;
}

// The first bytes of a database file.
const QByteArray kBaseDeDatos = QByteArray("SQLite format 3\0\x10\0\x01\x01\0\x40\x20\x20", 24) + QByteArray(100, '\0');

// Each way a write of the INI can fail: the file is left as it was, the operator
// is told once where and why the setting is not kept, the program goes on and
// the value holds for the rest of the run.
TEST(LibIni, AWriteThatTheFileDoesNotKeepIsToldOnceAndHoldsForTheRun) {
    const QByteArray ini = "[Configuraciones Personales]\r\nPC1|ANAImprimeReciboPago=0\r\nOtra=x\r\n";
    const struct {
        const char* name;
        std::function<void(const testsupport::AppHome&)> prepare;
        std::function<std::shared_ptr<void>(const testsupport::AppHome&)> during;  // the failure, while it lives
        QString file;  // the INI's name
        QString why;
        // "-" where the file cannot be read at all; "x" where it reads but cannot be written.
        const char* other;  // another key's value, read from the file
    } cases[] = {
        {"a link to a database",
         [](const testsupport::AppHome& home) {
             writeAll(home.file("carga.db"), kBaseDeDatos);
             ASSERT_TRUE(QFile::link(home.file("carga.db"), home.file("RX724tm.INI")));
         },
         {}, "RX724tm.INI", "no es de texto", "-"},
        {"a folder", [](const testsupport::AppHome& home) { ASSERT_TRUE(QDir().mkdir(home.file("RX724tm.INI"))); }, {},
         "RX724tm.INI", "es una carpeta", "-"},
        {"a read-only application folder",
         [&](const testsupport::AppHome& home) { writeAll(home.file("RX724tm.INI"), ini); },
         [](const testsupport::AppHome& home) { return std::make_shared<testsupport::ReadOnlyFolder>(home.path()); },
         "RX724tm.INI", QString::fromLocal8Bit(std::strerror(EACCES)), "x"},
        {"a full disk", [&](const testsupport::AppHome& home) { writeAll(home.file("RX724tm.INI"), ini); },
         [&](const testsupport::AppHome&) { return std::make_shared<testsupport::FileSizeLimit>(ini.size() - 1); },
         "RX724tm.INI", QString::fromLocal8Bit(std::strerror(EFBIG)), "x"},
        {"a folder that does not exist", {}, {}, "no-such-folder/a.ini", QString::fromLocal8Bit(std::strerror(ENOENT)), "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AppHome home;
        if (c.prepare) {
            // The prepare lambdas use ASSERT_*, which only leave the lambda; this turns their
            // failure into a stop for the case.
            ASSERT_NO_FATAL_FAILURE(c.prepare(home));
        }
        const auto before = contents(home.path());
        // Notices are given once, so this precedes each capture; otherwise an earlier case's
        // notice could suppress this one.
        ArchivoPropio::ResetAvisos();
        QStringList told;
        const ArchivoPropio::Avisador previous = ArchivoPropio::SetAvisador([&](const QString& t) { told << t; });
        {
            const std::shared_ptr<void> failure = c.during ? c.during(home) : nullptr;
            for (const char* value : {"1", "0", "1"}) {
                bool written = true;
                EXPECT_NO_THROW(written = libIni().EscribirIni(c.file, "Configuraciones Personales",
                                                               "PC1|ANAImprimeReciboPago", value));
                EXPECT_FALSE(written);
                EXPECT_EQ(libIni().LeerIni(c.file, "configuraciones personales", "pc1|anaimprimerecibopago", "-"), value);
            }
        }
        ArchivoPropio::SetAvisador(previous);
        EXPECT_EQ(contents(home.path()), before);
        // Filtered because other notices, such as a refused read, may also be told; only the write
        // notice must come exactly once.
        const QStringList writes = told.filter(QStringLiteral("No se puede guardar"));
        ASSERT_EQ(writes.size(), 1) << told.join('\n').toStdString();
        // The notice names the resolved path from RutaArchivo, with native separators.
        EXPECT_TRUE(writes[0].contains(QDir::toNativeSeparators(libIni().RutaArchivo(c.file)))) << writes[0].toStdString();
        EXPECT_TRUE(writes[0].contains(c.why)) << writes[0].toStdString();
        EXPECT_TRUE(writes[0].contains(QStringLiteral("vale solo hasta que se cierre el programa"))) << writes[0].toStdString();
        // The other keys are still those of the file.
        EXPECT_EQ(libIni().LeerIni(c.file, "Configuraciones Personales", "Otra", "-"), c.other);
    }
}

TEST(LibIni, ANameThatIsALinkIsNotWrittenThrough) {
    testsupport::AppHome home;
    writeAll(home.file("carga.db"), kBaseDeDatos);
    ASSERT_TRUE(QFile::link(home.file("carga.db"), home.file("RX724tm.INI")));
    EXPECT_FALSE(libIni().EscribirIni("RX724tm.INI", "A", "x", "1"));
    EXPECT_EQ(readAll(home.file("carga.db")), kBaseDeDatos);
    EXPECT_TRUE(QFileInfo(home.file("RX724tm.INI")).isSymLink());
}

// Administrators keep one INI for several installations and link it: each reads
// it and writes it, in its own folder, and the name stays a link to it.
TEST(LibIni, AnIniLinkedFromAnotherFolderIsReadAndWritten) {
    QTemporaryDir etc;
    // The shared INI lives outside every application folder, in a temporary tree of its own.
    const QString shared = QDir(etc.path()).filePath("mvpagos/RX724tm.INI");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(shared).path()));
    writeAll(shared, "[PC1|ANA]\r\nStyles=2\r\n");
    const struct {
        const char* name;
        std::function<QString(const QString& app)> target;  // what the link holds
        // Each link writes a different key, so the shared file gathers all three and shows every
        // write went through.
        const char* otherKey;
    } links[] = {
        {"absolute", [&](const QString&) { return shared; }, "Uno"},
        {"relative", [&](const QString& app) { return QDir(app).relativeFilePath(shared); }, "Dos"},
        {"a link to the link",
         [&](const QString& app) {
             const QString middle = QDir(etc.path()).filePath("enlace.ini");
             // Made only when this case runs, giving a chain of two links to the same file.
             QFile::link(shared, middle);
             return QDir(app).relativeFilePath(middle);
         },
         "Tres"},
    };
    QStringList written;
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        testsupport::AppHome home;
        // symlink stores the target text as given, so a relative target stays relative and is
        // resolved from the link's folder.
        ASSERT_EQ(::symlink(QFile::encodeName(l.target(home.path())).constData(),
                            QFile::encodeName(home.file("RX724tm.INI")).constData()),
                  0);
        ArchivoPropio::ResetAvisos();
        QStringList told;
        const ArchivoPropio::Avisador previous = ArchivoPropio::SetAvisador([&](const QString& t) { told << t; });
        // The lower-case name reaches the link by the folder lookup and is then followed to the
        // shared file.
        EXPECT_EQ(libIni().LeerIni("rx724tm.ini", "PC1|ANA", "Styles", "1"), "2");
        EXPECT_TRUE(libIni().EscribirIni("RX724tm.INI", "PC1|ANA", l.otherKey, "1"));
        written << l.otherKey;
        ArchivoPropio::SetAvisador(previous);
        EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        EXPECT_TRUE(QFileInfo(home.file("RX724tm.INI")).isSymLink());
        // The application folder still holds only the link: the write went through it rather than
        // replacing it or leaving files beside it.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"RX724tm.INI"});
        // written also holds the keys from earlier cases, written from other folders. Reading them
        // here through this case's link proves that all of them landed in the one shared file.
        for (const QString& key : written)
            EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "PC1|ANA", key, "-"), "1") << key.toStdString();
    }
    // Keys are appended to the section in the order of the cases, and the original line stays
    // intact.
    EXPECT_EQ(readAll(shared), "[PC1|ANA]\r\nStyles=2\r\nUno=1\r\nDos=1\r\nTres=1\r\n");
    EXPECT_EQ(QDir(QFileInfo(shared).path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"RX724tm.INI"});
}

// The checks of a file read apply to the file a link leads to, and the notice
// names both.
TEST(LibIni, ALinkedIniIsReadUnderTheChecksOfItsFile) {
    testsupport::AppHome home;
    QTemporaryDir etc;
    QFile held(QDir(etc.path()).filePath("abierto.ini"));
    // The file stays open for the whole test, for the "holds open" case.
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    held.write("[A]\r\nx=2\r\n");
    held.flush();
    const struct {
        const char* name;
        std::function<QString()> make;  // the file the link leads to
        const char* why;
    } cases[] = {
        {"a FIFO",
         [&] {
             const QString f = QDir(etc.path()).filePath("fifo");
             return ::mkfifo(QFile::encodeName(f).constData(), 0600) == 0 ? f : QString();
         },
         "es una tubería (FIFO)"},
        {"a device", [] { return QStringLiteral("/dev/zero"); }, "es un dispositivo"},
        {"a folder", [&] { return etc.path(); }, "es una carpeta"},
        {"too large",
         [&] {
             const QString f = QDir(etc.path()).filePath("grande.ini");
             writeAll(f, "[A]\r\nx=2\r\n");
             // 64 << 20 is 67,108,864 bytes, well past the 4 MB that is read.
             return ::truncate(QFile::encodeName(f).constData(), 64 << 20) == 0 ? f : QString();
         },
         "mide más de"},
        {"a file the program holds open", [&] { return held.fileName(); }, "tiene abierto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = c.make();
        ASSERT_FALSE(target.isEmpty());
        // Every case reuses one link name, so the previous link is removed before a new one is
        // made.
        QFile::remove(home.file("RX724tm.INI"));
        ASSERT_TRUE(QFile::link(target, home.file("RX724tm.INI")));
        ArchivoPropio::ResetAvisos();
        QStringList told;
        const ArchivoPropio::Avisador previous = ArchivoPropio::SetAvisador([&](const QString& t) { told << t; });
        // Every target here is refused, so the key reads as missing and the default "1" comes
        // back.
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "x", "1"), "1");
        ArchivoPropio::SetAvisador(previous);
        ASSERT_EQ(told.size(), 1);
        // The notice names the link's target after "(enlace a", along with the reason for that
        // target.
        EXPECT_TRUE(told[0].contains(QStringLiteral("(enlace a %1)").arg(QDir::toNativeSeparators(target))))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(c.why))) << told[0].toStdString();
    }
}

// A file keeps its own line ends: LF lines stay LF, CR-only lines are lines, and
// a new line takes the file's end.
TEST(LibIni, EachLineKeepsItsOwnEnd) {
    const struct {
        const char* name;
        QByteArray file;
        const char* section;
        const char* key;  // read, then written with "9"
        const char* read;
        QByteArray written;
    } cases[] = {
        {"LF", "; nota\n[A]\nx=1\n\n[B]\ny=2\n", "B", "y", "2", "; nota\n[A]\nx=1\n\n[B]\ny=9\n"},
        {"a new key in LF", "; nota\n[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "-", "; nota\n[A]\nx=1\nz=9\n\n[B]\ny=2\n"},
        {"a new section in LF", "[A]\nx=1\n", "C", "z", "-", "[A]\nx=1\n[C]\nz=9\n"},
        {"CR alone", "[A]\rx=1\r[B]\ry=2\r", "A", "x", "1", "[A]\rx=9\r[B]\ry=2\r"},
        {"a new key with CR alone", "[A]\rx=1\r[B]\ry=2\r", "B", "z", "-", "[A]\rx=1\r[B]\ry=2\rz=9\r"},
        {"mixed ends", "[A]\r\nx=1\ny=2\r[B]\r\n", "A", "y", "2", "[A]\r\nx=1\ny=9\r[B]\r\n"},
        {"no end after the last line", "[A]\nx=1", "A", "x", "1", "[A]\nx=9"},
        {"a key after a last line without its end", "[A]\nx=1", "A", "z", "-", "[A]\nx=1\nz=9\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AppHome home;
        writeAll(home.file("RX724tm.INI"), c.file);
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", c.section, c.key, "-"), c.read);
        // Worked case "a key after a last line without its end": "[A]\nx=1" first gets the file's
        // LF after x=1, and then "z=9\n". In "no end after the last line", the changed line stays
        // without an end.
        EXPECT_TRUE(libIni().EscribirIni("RX724tm.INI", c.section, c.key, "9"));
        EXPECT_EQ(readAll(home.file("RX724tm.INI")), c.written);
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", c.section, c.key, "-"), "9");
    }
}

// Runs the INI tool as a process of its own.
QString runTool(const QStringList& args) {
    QProcess p;
    // Uses the tool path given by MV_INI_TOOL. Standard error is shown only when the exit code is
    // not zero, and standard output is returned decoded as UTF-8.
    p.start(QStringLiteral(MV_INI_TOOL), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Two programs write keys of their own into one INI many times at once: each
// reads the file, changes it and writes it back in its own turn, into a file of
// its own, and no key is lost.
TEST(LibIni, TwoProcessesWritingAtOnceLoseNothing) {
    testsupport::AppHome home;  // the child processes inherit MVPAGOS_HOME
    writeAll(home.file("RX724tm.INI"), "[Configuraciones Personales]\r\nOtra=x\r\n");
    constexpr int kVeces = 150;
    QProcess a, b;
    a.start(QStringLiteral(MV_INI_TOOL), {"write", "RX724tm.INI", "Configuraciones Personales", "PC1|ANA", "1",
                                          QString::number(kVeces)});
    // The second process names the file in lower case, so both must resolve to one file while
    // racing.
    b.start(QStringLiteral(MV_INI_TOOL), {"write", "rx724tm.ini", "Configuraciones Personales", "PC2|LUIS", "0",
                                          QString::number(kVeces)});
    for (QProcess* p : {&a, &b}) {
        // Up to two minutes for all the writes, since each one reads and rewrites the whole file
        // in turn.
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    QStringList missing;
    for (int i = 1; i <= kVeces; ++i) {
        if (libIni().LeerIni("RX724tm.INI", "Configuraciones Personales", "PC1|ANA" + QString::number(i), "-") != "1")
            missing << "PC1|ANA" + QString::number(i);
        if (libIni().LeerIni("RX724tm.INI", "Configuraciones Personales", "PC2|LUIS" + QString::number(i), "-") != "0")
            missing << "PC2|LUIS" + QString::number(i);
    }
    // At most the first ten lost keys are shown, along with the total count.
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " keys lost: " << missing.mid(0, 10).join(' ').toStdString();
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "Configuraciones Personales", "Otra", "-"), "x");
    // Exactly one header: the racing writers never added the section twice.
    EXPECT_EQ(readAll(home.file("RX724tm.INI")).count("[Configuraciones Personales]"), 1);
    // Nothing is left beside the INI after the race: no temporary or lock file.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"RX724tm.INI"});
}

TEST(LibIni, AValueWrittenByOneProcessIsReadByTheNext) {
    testsupport::AppHome home;  // the child processes inherit MVPAGOS_HOME
    // A non-ASCII value written by one process must survive into the next.
    runTool({"write", "RX724tm.INI", "PC|USER", "ImprimeReciboPago", QStringLiteral("1 ñ")});
    // Another process reads it, using other letter cases for the file, the section and the key.
    EXPECT_EQ(runTool({"read", "rx724tm.ini", "pc|user", "imprimerecibopago", "0"}), QStringLiteral("1 ñ"));
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "PC|USER", "ImprimeReciboPago", "0"), QStringLiteral("1 ñ"));
    libIni().EscribirIni("RX724tm.INI", "PC|USER", "ImprimeReciboPago", "0");
    // A fresh process sees this process's write, so nothing is kept cached between them.
    EXPECT_EQ(runTool({"read", "RX724tm.INI", "PC|USER", "ImprimeReciboPago", "x"}), "0");
}

}  // namespace
