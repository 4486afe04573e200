#include "shared_library/lib_ini.h"
#include "shared_library/testing/reset.h"

#include "platform/files/own_files.h"
#include "testsupport/test_support.h"
#include "platform/files/testing/seams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The environment of a writer that a test runs beside others to see that none
// loses a write: it waits for its turn as long as a loaded machine keeps the
// others in theirs.
QProcessEnvironment SinApuro(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
    env.insert(QStringLiteral("MV_INI_TOOL_ESPERA_MS"), QStringLiteral("600000"));
    return env;
}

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

// What a folder holds: each name with its bytes (a folder's as "<carpeta>", a
// link's as "-> target").
QMap<QString, QByteArray> contents(const QString& folder) {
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
    // The key's value is none of those written: each write changes the file.
    const QByteArray ini = "[Configuraciones Personales]\r\nPC1|ANAImprimeReciboPago=2\r\nOtra=x\r\n";
    const struct {
        const char* name;
        std::function<void(const testsupport::AppHome&)> prepare;
        std::function<std::shared_ptr<void>(const testsupport::AppHome&)> during;  // the failure, while it lives
        QString file;  // the INI's name
        QString why;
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
        // Its mode lets no one write it (an administrator froze it): not even root writes it.
        {"a read-only INI",
         [&](const testsupport::AppHome& home) {
             writeAll(home.file("RX724tm.INI"), ini);
             ASSERT_EQ(::chmod(QFile::encodeName(home.file("RX724tm.INI")).constData(), 0444), 0);
         },
         {}, "RX724tm.INI", "es de solo lectura", "x"},
        {"a full disk", [&](const testsupport::AppHome& home) { writeAll(home.file("RX724tm.INI"), ini); },
         [&](const testsupport::AppHome&) { return std::make_shared<testsupport::FileSizeLimit>(ini.size() - 1); },
         "RX724tm.INI", "el archivo no puede crecer más", "x"},
        {"a folder that does not exist", {}, {}, "no-such-folder/a.ini", "no existe su carpeta", "-"},
        // Saved by an editor as "Unicode": told, and never written into.
        {"a UTF-16 INI",
         [](const testsupport::AppHome& home) {
             const QString texto = QStringLiteral("[Configuraciones Personales]\r\nOtra=x\r\n");
             writeAll(home.file("RX724tm.INI"),
                      "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(texto.utf16()), texto.size() * 2));
         },
         {}, "RX724tm.INI", "UTF-16", "-"},
        // Written, it would be more than a reader takes.
        {"a write past what is read",
         [](const testsupport::AppHome& home) {
             QByteArray casi = "[Configuraciones Personales]\r\nOtra=x\r\n;";
             casi += QByteArray(4 * 1024 * 1024 - casi.size() - 12, 'r') + "\r\n";
             writeAll(home.file("RX724tm.INI"), casi);
         },
         {}, "RX724tm.INI", "pasaría de 4194304 bytes", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AppHome home;
        if (c.prepare) {
            ASSERT_NO_FATAL_FAILURE(c.prepare(home));
        }
        const auto before = contents(home.path());
        files::testing::ForgetNotices();
        QStringList told;
        const files::Notifier previous = files::SetNotifier([&](const QString& t) { told << t; });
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
        files::SetNotifier(previous);
        EXPECT_EQ(contents(home.path()), before);
        const QStringList writes = told.filter(QStringLiteral("No se puede guardar"));
        ASSERT_EQ(writes.size(), 1) << told.join('\n').toStdString();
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
    const QString shared = QDir(etc.path()).filePath("mvpagos/RX724tm.INI");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(shared).path()));
    writeAll(shared, "[PC1|ANA]\r\nStyles=2\r\n");
    const struct {
        const char* name;
        std::function<QString(const QString& app)> target;  // what the link holds
        const char* otherKey;
    } links[] = {
        {"absolute", [&](const QString&) { return shared; }, "Uno"},
        {"relative", [&](const QString& app) { return QDir(app).relativeFilePath(shared); }, "Dos"},
        {"a link to the link",
         [&](const QString& app) {
             const QString middle = QDir(etc.path()).filePath("enlace.ini");
             QFile::link(shared, middle);
             return QDir(app).relativeFilePath(middle);
         },
         "Tres"},
    };
    QStringList written;
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        testsupport::AppHome home;
        ASSERT_EQ(::symlink(QFile::encodeName(l.target(home.path())).constData(),
                            QFile::encodeName(home.file("RX724tm.INI")).constData()),
                  0);
        files::testing::ForgetNotices();
        QStringList told;
        const files::Notifier previous = files::SetNotifier([&](const QString& t) { told << t; });
        EXPECT_EQ(libIni().LeerIni("rx724tm.ini", "PC1|ANA", "Styles", "1"), "2");
        EXPECT_TRUE(libIni().EscribirIni("RX724tm.INI", "PC1|ANA", l.otherKey, "1"));
        written << l.otherKey;
        files::SetNotifier(previous);
        EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        EXPECT_TRUE(QFileInfo(home.file("RX724tm.INI")).isSymLink());
        EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"RX724tm.INI"});
        for (const QString& key : written)
            EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "PC1|ANA", key, "-"), "1") << key.toStdString();
    }
    EXPECT_EQ(readAll(shared), "[PC1|ANA]\r\nStyles=2\r\nUno=1\r\nDos=1\r\nTres=1\r\n");
    EXPECT_EQ(QDir(QFileInfo(shared).path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"RX724tm.INI"});
}

// The checks of a file read apply to the file a link leads to, and the notice
// names both.
TEST(LibIni, ALinkedIniIsReadUnderTheChecksOfItsFile) {
    testsupport::AppHome home;
    QTemporaryDir etc;
    QFile held(QDir(etc.path()).filePath("abierto.ini"));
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
             return ::truncate(QFile::encodeName(f).constData(), 64 << 20) == 0 ? f : QString();
         },
         "mide más de"},
        {"a file the program holds open", [&] { return held.fileName(); }, "tiene abierto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = c.make();
        ASSERT_FALSE(target.isEmpty());
        QFile::remove(home.file("RX724tm.INI"));
        ASSERT_TRUE(QFile::link(target, home.file("RX724tm.INI")));
        files::testing::ForgetNotices();
        QStringList told;
        const files::Notifier previous = files::SetNotifier([&](const QString& t) { told << t; });
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "x", "1"), "1");
        files::SetNotifier(previous);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(
            QStringLiteral("(enlace a %1)").arg(QDir::toNativeSeparators(QFileInfo(target).canonicalFilePath()))))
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
        EXPECT_TRUE(libIni().EscribirIni("RX724tm.INI", c.section, c.key, "9"));
        EXPECT_EQ(readAll(home.file("RX724tm.INI")), c.written);
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", c.section, c.key, "-"), "9");
    }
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

// Two programs write keys of their own into one INI many times at once: each
// reads the file, changes it and writes it back in its own turn, into a file of
// its own, and no key is lost.
TEST(LibIni, TwoProcessesWritingAtOnceLoseNothing) {
    testsupport::AppHome home;  // the child processes inherit MVPAGOS_HOME
    writeAll(home.file("RX724tm.INI"), "[Configuraciones Personales]\r\nOtra=x\r\n");
    constexpr int kVeces = 150;
    QProcess a, b;
    a.setProcessEnvironment(SinApuro());
    b.setProcessEnvironment(SinApuro());
    a.start(QStringLiteral(MV_INI_TOOL), {"write", "RX724tm.INI", "Configuraciones Personales", "PC1|ANA", "1",
                                          QString::number(kVeces)});
    b.start(QStringLiteral(MV_INI_TOOL), {"write", "rx724tm.ini", "Configuraciones Personales", "PC2|LUIS", "0",
                                          QString::number(kVeces)});
    for (QProcess* p : {&a, &b}) {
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
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " keys lost: " << missing.mid(0, 10).join(' ').toStdString();
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "Configuraciones Personales", "Otra", "-"), "x");
    EXPECT_EQ(readAll(home.file("RX724tm.INI")).count("[Configuraciones Personales]"), 1);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"RX724tm.INI"});
}

TEST(LibIni, AValueWrittenByOneProcessIsReadByTheNext) {
    testsupport::AppHome home;  // the child processes inherit MVPAGOS_HOME
    runTool({"write", "RX724tm.INI", "PC|USER", "ImprimeReciboPago", QStringLiteral("1 ñ")});
    EXPECT_EQ(runTool({"read", "rx724tm.ini", "pc|user", "imprimerecibopago", "0"}), QStringLiteral("1 ñ"));
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "PC|USER", "ImprimeReciboPago", "0"), QStringLiteral("1 ñ"));
    libIni().EscribirIni("RX724tm.INI", "PC|USER", "ImprimeReciboPago", "0");
    EXPECT_EQ(runTool({"read", "RX724tm.INI", "PC|USER", "ImprimeReciboPago", "x"}), "0");
}

// A file of settings that several users and programs share keeps being theirs:
// written where the file may be written, whatever its folder, never where its
// mode forbids it.
TEST(LibIni, AWritableIniIsWrittenInAFolderTheUserMayNotWrite) {
    const QByteArray ini = "[A]\r\nx=1\r\n";
    const struct {
        const char* name;
        std::function<QString(const testsupport::AppHome& home, const QString& etc)> make;  // the folder made read-only
    } cases[] = {
        {"an application folder", [&](const testsupport::AppHome& home, const QString&) {
             writeAll(home.file("RX724tm.INI"), ini);
             return home.path();
         }},
        {"an INI linked into a folder of the administrators", [&](const testsupport::AppHome& home, const QString& etc) {
             writeAll(QDir(etc).filePath("RX724tm.INI"), ini);
             QFile::link(QDir(etc).filePath("RX724tm.INI"), home.file("RX724tm.INI"));
             return etc;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AppHome home;
        QTemporaryDir etc;
        const QString folder = c.make(home, etc.path());
        const QString file = QFileInfo(home.file("RX724tm.INI")).canonicalFilePath();
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        files::testing::ForgetNotices();
        QStringList told;
        const files::Notifier previous = files::SetNotifier([&](const QString& t) { told << t; });
        {
            const testsupport::ReadOnlyFolder readOnly(folder);
            EXPECT_TRUE(libIni().EscribirIni("RX724tm.INI", "A", "Imprimir", "1"));
        }
        files::SetNotifier(previous);
        EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        shared_library::testing::ResetGlobal<LibIni>();  // a later run
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "Imprimir", "-"), "1");
        EXPECT_EQ(readAll(file), "[A]\r\nx=1\r\nImprimir=1\r\n");
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"RX724tm.INI"});
    }
}

// Reading or writing a key looks the file up by its name: the application
// folder, which may hold thousands of files, is not listed (its listing is what
// an inotify watch tells as an access to the folder itself).
TEST(LibIni, ReadsAndWritesDoNotListTheFolder) {
    testsupport::AppHome home;
    writeAll(home.file("RX724tm.INI"), "[A]\r\nx=1\r\n");
    for (int i = 0; i < 50; ++i) writeAll(home.file(QStringLiteral("otro%1.txt").arg(i)), "");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(home.path()).constData(), IN_ACCESS), 0);
    const auto listings = [watch] {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count += event->len == 0;  // the folder itself, not a file in it
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return count;
    };
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "x", "-"), "1");
    EXPECT_TRUE(libIni().EscribirIni("RX724tm.INI", "A", "y", "2"));
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "y", "-"), "2");
    EXPECT_EQ(listings(), 0);
    // A name in another letter case is looked for once.
    EXPECT_EQ(libIni().LeerIni("rx724tm.ini", "A", "y", "-"), "2");
    EXPECT_GT(listings(), 0);
    EXPECT_EQ(libIni().LeerIni("rx724tm.ini", "A", "x", "-"), "1");
    EXPECT_TRUE(libIni().EscribirIni("rx724tm.ini", "A", "z", "3"));
    EXPECT_EQ(listings(), 0);
    EXPECT_EQ(readAll(home.file("RX724tm.INI")), "[A]\r\nx=1\r\ny=2\r\nz=3\r\n");
    ::close(watch);
}

// The INI tool run as another program: `args` after the tool's name, as `como`
// (setpriv's options, or none), stopped at the step `paso` of its write when
// one is given (the test then has seen it get there).
class OtroPrograma {
public:
    OtroPrograma(const QStringList& args, const char* paso = nullptr, const QStringList& como = {},
                 const QString& tool = QStringLiteral(MV_INI_TOOL), bool sinApuro = false) {
        QProcessEnvironment env = sinApuro ? SinApuro() : QProcessEnvironment::systemEnvironment();
        if (paso) env.insert(QStringLiteral("MV_INI_TOOL_PARAR"), QString::fromLatin1(paso));
        p_.setProcessEnvironment(env);
        if (como.isEmpty()) p_.start(tool, args);
        else p_.start(QStringLiteral("setpriv"), como + QStringList{"--", tool} + args);
        if (!paso) return;
        QByteArray linea;
        while (!linea.endsWith('\n') && p_.waitForReadyRead(60000)) linea += p_.readAllStandardOutput();
        llego_ = linea == QByteArray(paso) + '\n';
    }
    ~OtroPrograma() {
        if (p_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(p_.processId()), SIGKILL);
        p_.waitForFinished(60000);
    }
    bool llego() const { return llego_; }
    void senal(int s) { ::kill(static_cast<pid_t>(p_.processId()), s); }
    // Let go on from where it stopped, to its end; its exit code.
    int terminar() {
        senal(SIGCONT);
        p_.closeWriteChannel();
        if (!p_.waitForFinished(60000) || p_.exitStatus() != QProcess::NormalExit) return -1;
        return p_.exitCode();
    }
    QString salida() { return QString::fromUtf8(p_.readAllStandardOutput()); }
    QString errores() { return QString::fromUtf8(p_.readAllStandardError()); }

private:
    QProcess p_;
    bool llego_ = false;
};

// Another program that holds the writers' turn and does not let it go: stopped
// (a frozen workstation), or running but stuck in its turn (blocked on a
// network disk; here on its standard input). A write waits a moment, then is
// told once and held for the run; the keys are still read; once it goes on, its
// write and the next are kept.
TEST(LibIni, AWriterThatKeepsItsTurnHoldsUpNoOne) {
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "stuck in its turn");
        testsupport::AppHome home;  // the child processes inherit MVPAGOS_HOME
        shared_library::testing::ResetGlobal<LibIni>();
        writeAll(home.file("RX724tm.INI"), "[A]\r\nx=1\r\n");
        OtroPrograma otro({"write", "RX724tm.INI", "A", "Suyo", "1"}, "turno");
        ASSERT_TRUE(otro.llego()) << otro.errores().toStdString();
        if (stopped) otro.senal(SIGSTOP);
        files::testing::ForgetNotices();
        QStringList told;
        const files::Notifier previous = files::SetNotifier([&](const QString& t) { told << t; });
        // Off this thread, so that a write that never answers fails the case
        // (and is let go) instead of hanging it.
        auto writes = std::async(std::launch::async, [] {
            for (const char* value : {"1", "0"}) {
                EXPECT_FALSE(libIni().EscribirIni("RX724tm.INI", "A", "Imprimir", value));
                EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "Imprimir", "-"), value);
                EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "x", "-"), "1");
            }
        });
        const bool answered = writes.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(answered) << "the writes still wait on the other program";
        if (!answered) {
            otro.senal(SIGKILL);
            writes.wait();
        }
        files::SetNotifier(previous);
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("otro programa lo está escribiendo"))) << told[0].toStdString();
        EXPECT_EQ(otro.terminar(), 0) << otro.errores().toStdString();
        EXPECT_TRUE(libIni().EscribirIni("RX724tm.INI", "A", "Otra", "2"));
        EXPECT_EQ(readAll(home.file("RX724tm.INI")), "[A]\r\nx=1\r\nSuyo=1\r\nOtra=2\r\n");
    }
}

// A program that keeps the INI locked for reading (any user who may read it
// can): a lock on its content (its first byte, its first bytes) holds up no
// write, programs writing at once lose nothing, and nothing is left beside the
// file. A read lock that reaches the byte its writers lock (on the whole file,
// from that byte on, or on that byte alone) lets no write go on beside it: the
// writes wait their two seconds and are refused, told as that program's lock
// and what it covers, not as another writer, and the INI is as it was.
TEST(LibIni, AReadersLockLetsNoTwoWritersInAndIsToldForWhatItIs) {
    constexpr off_t kByteDeLosEscritores = off_t(1) << 40;
    const struct {
        const char* name;
        off_t start;
        off_t length;  // of the lock, from `start` (0: to the file's end)
        int writers;
        const char* told;  // the refusal's words; none: no write is held up
    } cases[] = {
        {"the first byte", 0, 1, 2, nullptr},
        {"the first two bytes", 0, 2, 4, nullptr},
        {"the whole file", 0, 0, 2, "otro programa lo tiene bloqueado entero para leerlo y no lo soltó"},
        {"from the writers' byte on", kByteDeLosEscritores, 0, 2,
         "otro programa lo tiene bloqueado desde su byte 1099511627776 hasta el final para leerlo y no lo soltó"},
        {"the writers' byte alone", kByteDeLosEscritores, 1, 2,
         "otro programa lo tiene bloqueado en el byte donde se turnan los que lo escriben (el 1099511627776) para "
         "leerlo y no lo soltó"},
        {"the first bytes up to the writers' byte", 0, kByteDeLosEscritores + 1, 2,
         "otro programa lo tiene bloqueado en sus bytes 0 a 1099511627776 para leerlo y no lo soltó"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool holdsUp = c.told != nullptr;
        testsupport::AppHome home;  // the child processes inherit MVPAGOS_HOME
        const QByteArray antes = "[A]\r\nx=1\r\n";
        writeAll(home.file("RX724tm.INI"), antes);
        int told[2];
        ASSERT_EQ(::pipe(told), 0);
        const pid_t lector = ::fork();
        if (lector == 0) {
            const int fd = ::open(QFile::encodeName(home.file("RX724tm.INI")).constData(), O_RDONLY);
            struct flock l{};
            l.l_type = F_RDLCK;
            l.l_whence = SEEK_SET;
            l.l_start = c.start;
            l.l_len = c.length;
            if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &l) != 0 || ::write(told[1], "1", 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(told[1]);
        char uno = 0;
        ASSERT_EQ(::read(told[0], &uno, 1), 1) << "the reader did not take its lock";
        ::close(told[0]);
        constexpr int kVeces = 50;
        std::vector<std::unique_ptr<QProcess>> escritores;
        for (int i = 0; i < c.writers; ++i) {
            escritores.push_back(std::make_unique<QProcess>());
            if (!holdsUp) escritores.back()->setProcessEnvironment(SinApuro());
            escritores.back()->start(QStringLiteral(MV_INI_TOOL), {"write", "RX724tm.INI", "A", QStringLiteral("E%1_").arg(i),
                                                                    "1", QString::number(kVeces)});
        }
        for (const auto& p : escritores) {
            EXPECT_TRUE(p->waitForFinished(120000));
            const QString errores = QString::fromUtf8(p->readAllStandardError());
            EXPECT_EQ(p->exitCode(), holdsUp ? 1 : 0) << errores.toStdString();
            if (holdsUp) {
                EXPECT_TRUE(errores.contains(QString::fromUtf8(c.told))) << errores.toStdString();
                EXPECT_FALSE(errores.contains(QStringLiteral("escribiendo"))) << errores.toStdString();
            }
        }
        ::kill(lector, SIGKILL);
        ::waitpid(lector, nullptr, 0);
        const QByteArray ini = readAll(home.file("RX724tm.INI"));
        if (holdsUp) {
            EXPECT_EQ(ini, antes);
        }
        for (int i = 0; i < c.writers && !holdsUp; ++i)
            EXPECT_EQ(ini.count(QStringLiteral("E%1_").arg(i).toLatin1()), kVeces) << ini.toStdString();
        EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"RX724tm.INI"});
    }
}

// A writer killed at each step of a write that grows the INI and of one that
// shortens it (a power cut leaves what a kill does at the sync before it): the
// file reads whole, old or new, followed by nothing but blank lines; the next
// write keeps it without those blank lines, and nothing is left beside it.
TEST(LibIni, AWriterCutAtAnyStepLeavesTheFileWholeAndNothingBehind) {
    const QByteArray viejo = "[A]\r\nx=1\r\nrelleno=" + QByteArray(200, 'r') + "\r\n";
    const QByteArray crecido = viejo + "y=2\r\n";
    const QByteArray acortado = "[A]\r\nx=1\r\nrelleno=c\r\n";
    const struct {
        const char* paso;
        const char* key;  // written with `value`
        const char* value;
        QByteArray read;  // the file's content after the cut, less the blank lines after it
    } cases[] = {
        {"turno", "y", "2", viejo},       {"lugar", "y", "2", viejo},         {"alargado", "y", "2", viejo},
        {"escrito", "y", "2", crecido},   {"turno", "relleno", "c", viejo},   {"lugar", "relleno", "c", viejo},
        {"escrito", "relleno", "c", acortado}, {"acortado", "relleno", "c", acortado},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " at " + c.paso);
        testsupport::AppHome home;
        shared_library::testing::ResetGlobal<LibIni>();
        writeAll(home.file("RX724tm.INI"), viejo);
        {
            OtroPrograma otro({"write", "RX724tm.INI", "A", c.key, c.value}, c.paso);
            ASSERT_TRUE(otro.llego()) << otro.errores().toStdString();
            otro.senal(SIGKILL);
            EXPECT_EQ(otro.terminar(), -1);
        }
        const QByteArray file = readAll(home.file("RX724tm.INI"));
        EXPECT_TRUE(file.startsWith(c.read)) << file.toStdString();
        EXPECT_EQ(file.mid(c.read.size()), QByteArray(file.size() - c.read.size(), '\n')) << file.toStdString();
        const bool nuevo = c.read != viejo;
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "y", "-"), nuevo && c.read == crecido ? "2" : "-");
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "relleno", "-"),
                  nuevo && c.read == acortado ? QStringLiteral("c") : QString(200, 'r'));
        EXPECT_TRUE(libIni().EscribirIni("RX724tm.INI", "A", "z", "3"));
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "z", "-"), "3");
        EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "x", "-"), "1");
        // The blank lines the cut left after the content are gone: cuts that
        // follow each other add nothing up.
        EXPECT_EQ(readAll(home.file("RX724tm.INI")), c.read + "z=3\r\n");
        EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"RX724tm.INI"});
    }
}

// One writer at a time, whatever path leads to the file: two installations, one
// reached through a linked folder, share an INI linked as "../shared.ini"; and a
// chain of links whose "..", read as text, names a folder that is not there.
TEST(LibIni, OneWriterAtATimeWhateverPathLeadsToTheFile) {
    QTemporaryDir base;
    const QDir b(base.path());
    ASSERT_TRUE(QDir().mkpath(b.filePath("inst/a")));
    writeAll(b.filePath("inst/shared.ini"), "[Configuraciones Personales]\r\n");
    ASSERT_TRUE(QFile::link("../shared.ini", b.filePath("inst/a/RX724tm.INI")));
    ASSERT_TRUE(QFile::link("inst/a", b.filePath("b")));
    constexpr int kVeces = 150;
    std::vector<std::unique_ptr<QProcess>> programas;
    for (const char* carpeta : {"inst/a", "b"}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MVPAGOS_HOME"), b.filePath(carpeta));
        p->setProcessEnvironment(SinApuro(env));
        p->start(QStringLiteral(MV_INI_TOOL), {"write", "RX724tm.INI", "Configuraciones Personales",
                                                QStringLiteral("%1|").arg(carpeta), "1", QString::number(kVeces)});
        programas.push_back(std::move(p));
    }
    for (const auto& p : programas) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const QByteArray shared = readAll(b.filePath("inst/shared.ini"));
    EXPECT_EQ(shared.count("inst/a|"), kVeces);
    EXPECT_EQ(shared.count("b|"), kVeces);
    EXPECT_EQ(QDir(b.filePath("inst")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"a", "shared.ini"}));
    EXPECT_EQ(QDir(b.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"b", "inst"}));

    // RX724tm.INI -> enlace.ini -> d/../otra/x.ini, with d -> etc/mv: the file is etc/otra/x.ini.
    testsupport::AppHome home;
    ASSERT_TRUE(QDir().mkpath(b.filePath("etc/mv")));
    ASSERT_TRUE(QDir().mkpath(b.filePath("etc/otra")));
    writeAll(b.filePath("etc/otra/x.ini"), "[A]\r\nx=1\r\n");
    ASSERT_TRUE(QFile::link(b.filePath("etc/mv"), home.file("d")));
    ASSERT_TRUE(QFile::link("d/../otra/x.ini", home.file("enlace.ini")));
    ASSERT_TRUE(QFile::link("enlace.ini", home.file("RX724tm.INI")));
    EXPECT_EQ(libIni().LeerIni("RX724tm.INI", "A", "x", "-"), "1");
    EXPECT_TRUE(libIni().EscribirIni("RX724tm.INI", "A", "y", "2"));
    EXPECT_EQ(readAll(b.filePath("etc/otra/x.ini")), "[A]\r\nx=1\r\ny=2\r\n");
    EXPECT_EQ(QDir(b.filePath("etc/otra")).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"x.ini"});
}

// ---- Several users ----------------------------------------------------------------

// Users of one group, as an installation shared by its workstations has them,
// without root's powers; the INI tool runs as them through setpriv, from a copy
// in a folder they may go through.
class LibIniUsuarios : public ::testing::Test {
protected:
    // Ana, Luis and Pedro are of the group; Eva is not.
    static constexpr int kGrupo = 47310, kAna = 47311, kLuis = 47312, kEva = 47313, kPedro = 47314;

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the tests do not run as root: they cannot switch users";
        QProcess p;
        p.start(QStringLiteral("setpriv"), {"--reuid=47311", "--regid=47311", "--clear-groups", "--", "true"});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            GTEST_SKIP() << "setpriv cannot switch users on this machine";
        // A folder that every user may go through: the temporary folder, or /tmp.
        for (const QString& temp : {QDir::tempPath(), QStringLiteral("/tmp")}) {
            if (!todosPasan(temp)) continue;
            dir_ = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/mvpagos-XXXXXX"));
            if (dir_->isValid() && ::chmod(QFile::encodeName(dir_->path()).constData(), 0755) == 0) break;
            dir_.reset();
        }
        if (!dir_) GTEST_SKIP() << "no temporary folder here that other users may go through";
        tool_ = dir_->filePath("mv_ini_tool");
        ASSERT_TRUE(QFile::copy(QStringLiteral(MV_INI_TOOL), tool_));
        ASSERT_EQ(::chmod(QFile::encodeName(tool_).constData(), 0755), 0);
        app_ = dir_->filePath("app");
        ASSERT_TRUE(QDir().mkdir(app_));
        ASSERT_EQ(::chown(QFile::encodeName(app_).constData(), 0, kGrupo), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(app_).constData(), 0775), 0);
        home_ = std::make_unique<testsupport::EnvVar>("MVPAGOS_HOME", QFile::encodeName(app_));
    }

    static bool todosPasan(const QString& folder) {
        QString path = QFileInfo(folder).canonicalFilePath();
        for (; !path.isEmpty(); path = path == "/" ? QString() : QFileInfo(path).path()) {
            struct stat st{};
            if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
        }
        return true;
    }

    // setpriv's options to run as `uid`, of the group.
    QStringList como(int uid) const {
        return {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                QStringLiteral("--groups=%1").arg(kGrupo)};
    }

    // The tool run to its end as `uid`: its exit code; its output in `salida`.
    int comoUsuario(int uid, const QStringList& args, QString* salida = nullptr) {
        OtroPrograma p(args, nullptr, como(uid), tool_);
        const int code = p.terminar();
        if (salida) *salida = p.salida();
        errores_ = p.errores();
        return code;
    }

    QString ini() const { return QDir(app_).filePath("RX724tm.INI"); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<testsupport::EnvVar> home_;
    QString tool_, app_, errores_;
};

// An INI of the group, 0660 root:group in a folder of the group: each user's
// write keeps it so, with the same file, and every user reads and writes it
// after another's write, a kill in the middle of one, or a lock file of the old
// writers made by a user with umask 077, with a second name.
TEST_F(LibIniUsuarios, AWriteKeepsTheFileItsOwnerGroupAndModeForEveryUser) {
    writeAll(ini(), "[A]\r\nx=1\r\n");
    const QByteArray path = QFile::encodeName(ini());
    ASSERT_EQ(::chown(path.constData(), 0, kGrupo), 0);
    ASSERT_EQ(::chmod(path.constData(), 0660), 0);
    struct stat antes{};
    ASSERT_EQ(::stat(path.constData(), &antes), 0);
    const auto igual = [&] {
        struct stat st{};
        return ::stat(path.constData(), &st) == 0 && st.st_ino == antes.st_ino && st.st_uid == 0 &&
               st.st_gid == gid_t(kGrupo) && (st.st_mode & 07777) == 0660;
    };

    EXPECT_EQ(comoUsuario(kAna, {"write", "RX724tm.INI", "A", "Ana", "1"}), 0) << errores_.toStdString();
    EXPECT_TRUE(igual());
    QString leido;
    EXPECT_EQ(comoUsuario(kLuis, {"read", "RX724tm.INI", "A", "Ana", "-"}, &leido), 0);
    EXPECT_EQ(leido, "1");

    // A lock file that the old writers left, made by Ana with umask 077.
    const QByteArray lck = QFile::encodeName(QDir(app_).filePath("RX724TM.INI.LCK"));
    writeAll(QFile::decodeName(lck), "");
    ASSERT_EQ(::chown(lck.constData(), kAna, kAna), 0);
    ASSERT_EQ(::chmod(lck.constData(), 0600), 0);
    // ... and given a second name by a copy of the folder made with cp -al.
    ASSERT_EQ(::link(lck.constData(), QFile::encodeName(dir_->filePath("RX724TM.INI.LCK")).constData()), 0);
    EXPECT_EQ(comoUsuario(kLuis, {"write", "RX724tm.INI", "A", "Luis", "1"}), 0) << errores_.toStdString();
    EXPECT_TRUE(igual());

    // Ana, with umask 077, killed once the new content is written whole.
    {
        OtroPrograma ana({"-c", "umask 077 && exec \"$0\" \"$@\"", tool_, "write", "RX724tm.INI", "A", "Cortado", "1"},
                         "escrito", como(kAna), QStringLiteral("/bin/sh"));
        ASSERT_TRUE(ana.llego()) << ana.errores().toStdString();
        ana.senal(SIGKILL);
        ana.terminar();
    }
    EXPECT_EQ(comoUsuario(kLuis, {"read", "RX724tm.INI", "A", "Cortado", "-"}, &leido), 0);
    EXPECT_EQ(leido, "1");
    EXPECT_EQ(comoUsuario(kAna, {"write", "RX724tm.INI", "A", "Ana2", "1"}), 0) << errores_.toStdString();
    EXPECT_EQ(comoUsuario(kLuis, {"read", "RX724tm.INI", "A", "Cortado", "-"}, &leido), 0);
    EXPECT_EQ(leido, "1");
    EXPECT_EQ(comoUsuario(kLuis, {"write", "RX724tm.INI", "A", "Luis2", "1"}), 0) << errores_.toStdString();
    EXPECT_TRUE(igual());
    EXPECT_EQ(readAll(ini()), "[A]\r\nx=1\r\nAna=1\r\nLuis=1\r\nCortado=1\r\nAna2=1\r\nLuis2=1\r\n");
    EXPECT_EQ(QDir(app_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"RX724tm.INI", "RX724TM.INI.LCK"}));

    // Frozen by the administrator: no user writes it.
    ASSERT_EQ(::chmod(path.constData(), 0444), 0);
    EXPECT_EQ(comoUsuario(kAna, {"write", "RX724tm.INI", "A", "Ana", "2"}), 1);
    EXPECT_TRUE(errores_.contains(QStringLiteral("es de solo lectura"))) << errores_.toStdString();
    EXPECT_EQ(readAll(ini()), "[A]\r\nx=1\r\nAna=1\r\nLuis=1\r\nCortado=1\r\nAna2=1\r\nLuis2=1\r\n");
}

// A copy forged for the INI `ini` that would make it read `evil`: in the first
// line that programs before this one wrote (the file's device, inode, birth,
// then the new content's size and hash) or in the one written now (the same
// file, the content replaced, then the new one).
QByteArray copiaFalsa(const QString& ini, const QByteArray& evil, bool actual) {
    struct statx sx{};
    if (::statx(AT_FDCWD, QFile::encodeName(ini).constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return {};
    const QByteArray birth = (sx.stx_mask & STATX_BTIME) ? QByteArray::number(qint64(sx.stx_btime.tv_sec)) + '.' +
                                                               QByteArray::number(sx.stx_btime.tv_nsec)
                                                         : QByteArray("-");
    const auto dicho = [](const QByteArray& bytes) {
        return QByteArray::number(bytes.size()) + ' ' + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    const QByteArray archivo = QByteArray::number(quint64(::makedev(sx.stx_dev_major, sx.stx_dev_minor))) + ' ' +
                               QByteArray::number(quint64(sx.stx_ino)) + ' ' + birth + ' ';
    if (!actual) return "MVPAGOS-AUX2 " + archivo + dicho(evil) + '\n' + evil;
    const QByteArray old = readAll(ini);
    return "MVPAGOS-AUX3 " + archivo + dicho(old) + ' ' + dicho(evil) + '\n' + old + evil;
}

// Sets the access ACL of `path` to `entries` (tag, permissions, user or group;
// in the order the system keeps them); false where the file system keeps none.
struct EntradaAcl {
    quint16 tag;
    quint16 permisos;
    quint32 id;
};
constexpr quint32 kNadie = 0xFFFFFFFF;  // the id of an entry that names no one
bool ponerAcl(const QString& path, std::initializer_list<EntradaAcl> entries) {
    QByteArray acl;
    const auto agregar = [&acl](auto value) {
        for (size_t i = 0; i < sizeof value; ++i) acl += char((value >> (8 * i)) & 0xFF);
    };
    agregar(quint32(2));
    for (const EntradaAcl& e : entries) {
        agregar(e.tag);
        agregar(e.permisos);
        agregar(e.id);
    }
    return ::setxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", acl.constData(),
                      size_t(acl.size()), 0) == 0;
}

// Another user who may make files in the folder leaves something under the name
// the programs before this one gave the INI's copy: the owner's program neither
// reads it, nor follows it, nor writes through it; it writes the INI in place
// all the same and in no longer than it takes, reads its own settings, and is
// not told that a write was cut. In a folder of the group (Eva in it),
// one of the group with the sticky bit, and one of everyone; and, where the
// INI's group may write it, where its ACL lets Eva only read it, or write it, a
// copy given the group by a setgid folder it was made in and then renamed in,
// and a setgid folder of the group whose ACL lets Eva make files.
TEST_F(LibIniUsuarios, ACopyLeftByAnotherUserChangesNothingAndHoldsUpNoWrite) {
    const QByteArray propio = "[Conexion]\r\nServidor=buena,1433\r\n";
    const QByteArray evil = "[Conexion]\r\nServidor=evil.example,1433\r\n";
    const QString aux = ini() + ".AUX";
    const QString afuera = dir_->filePath("copia-de-eva");
    const struct {
        const char* name;
        std::function<void()> plant;  // made by Eva
    } copias[] = {
        {"forged as the copies before",
         [&] { writeAll(aux, copiaFalsa(ini(), evil, false)); }},
        {"forged as the copies now", [&] { writeAll(aux, copiaFalsa(ini(), evil, true)); }},
        {"a symbolic link to a forged copy",
         [&] {
             writeAll(afuera, copiaFalsa(ini(), evil, false));
             ::lchown(QFile::encodeName(afuera).constData(), kEva, kEva);
             ASSERT_TRUE(QFile::link(afuera, aux));
         }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(aux).constData(), 0644), 0); }},
        {"empty", [&] { writeAll(aux, ""); }},
        {"forged and unreadable (0600)",
         [&] {
             writeAll(aux, copiaFalsa(ini(), evil, false));
             ASSERT_EQ(::chmod(QFile::encodeName(aux).constData(), 0600), 0);
         }},
        {"forged, of the group", [&] {
             writeAll(aux, copiaFalsa(ini(), evil, true));
             ASSERT_EQ(::chmod(QFile::encodeName(aux).constData(), 0664), 0);
         }},
    };
    const EntradaAcl kSoloLee[] = {{0x01, 6, kNadie}, {0x02, 4, kEva}, {0x04, 4, kNadie}, {0x10, 6, kNadie},
                                   {0x20, 4, kNadie}};
    const EntradaAcl kEscribe[] = {{0x01, 6, kNadie}, {0x02, 6, kEva}, {0x04, 4, kNadie}, {0x10, 6, kNadie},
                                   {0x20, 4, kNadie}};
    const EntradaAcl kCrea[] = {{0x01, 7, kNadie}, {0x02, 7, kEva}, {0x04, 7, kNadie}, {0x10, 7, kNadie},
                                {0x20, 5, kNadie}};
    const struct {
        const char* name;
        mode_t mode;
        gid_t group;
        mode_t iniMode = 0644;
        const EntradaAcl* iniAcl = nullptr;  // five entries
        const EntradaAcl* folderAcl = nullptr;
        gid_t copyGroup = 0;  // the folder's, or Eva's where it has none
        bool evaWrites = false;  // the INI
    } carpetas[] = {
        {"group", 0775, gid_t(kGrupo)},
        {"group and sticky", 01775, gid_t(kGrupo)},
        {"sticky", 01777, 0},
        {"group, the INI's ACL letting Eva only read it", 0775, gid_t(kGrupo), 0664, kSoloLee},
        {"group, the INI's ACL letting Eva write it", 0775, gid_t(kGrupo), 0664, kEscribe, nullptr, gid_t(kEva), true},
        {"sticky, the copy given the group of a setgid folder and renamed in", 01777, 0, 0664, nullptr, nullptr,
         gid_t(kGrupo)},
        {"setgid of the group, its ACL letting Eva make files", 02775, gid_t(kGrupo), 0664, nullptr, kCrea},
    };
    // A row that needs an ACL where the disk keeps none is not run; every
    // other row is.
    QStringList sinAcl;
    for (const auto& carpeta : carpetas) {
        for (const auto& copia : copias) {
            SCOPED_TRACE(std::string(carpeta.name) + ", " + copia.name);
            for (const QString& name : QDir(app_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                ASSERT_TRUE(QFile::remove(QDir(app_).filePath(name)));
            QFile::remove(afuera);
            ::removexattr(QFile::encodeName(app_).constData(), "system.posix_acl_access");
            ASSERT_EQ(::chown(QFile::encodeName(app_).constData(), 0, carpeta.group), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(app_).constData(), carpeta.mode), 0);
            const auto acl = [](const QString& path, const EntradaAcl* e) {
                return ponerAcl(path, {e[0], e[1], e[2], e[3], e[4]});
            };
            const auto sinAclEn = [&] {
                if (!sinAcl.contains(QString::fromUtf8(carpeta.name))) sinAcl << QString::fromUtf8(carpeta.name);
            };
            if (carpeta.folderAcl && !acl(app_, carpeta.folderAcl)) {
                sinAclEn();
                continue;
            }
            writeAll(ini(), propio);
            ASSERT_EQ(::chown(QFile::encodeName(ini()).constData(), kAna, kGrupo), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(ini()).constData(), carpeta.iniMode), 0);
            if (carpeta.iniAcl && !acl(ini(), carpeta.iniAcl)) {
                sinAclEn();
                continue;
            }
            ASSERT_NO_FATAL_FAILURE(copia.plant());
            const gid_t copyGroup = carpeta.copyGroup ? carpeta.copyGroup : carpeta.group ? carpeta.group : gid_t(kEva);
            ASSERT_EQ(::lchown(QFile::encodeName(aux).constData(), kEva, copyGroup), 0);
            const QByteArray outside = readAll(afuera);

            EXPECT_EQ(comoUsuario(kAna, {"write", "RX724tm.INI", "Conexion", "Ana", "1"}), 0) << errores_.toStdString();
            EXPECT_FALSE(errores_.contains(QStringLiteral("se cortó"))) << errores_.toStdString();
            if (carpeta.evaWrites) {
                EXPECT_FALSE(errores_.contains(QStringLiteral("no puede escribir"))) << errores_.toStdString();
            }
            QString leido;
            EXPECT_EQ(comoUsuario(kAna, {"read", "RX724tm.INI", "Conexion", "Servidor", "-"}, &leido), 0);
            EXPECT_EQ(leido, "buena,1433");
            EXPECT_EQ(readAll(ini()), propio + "Ana=1\r\n");
            EXPECT_EQ(readAll(afuera), outside);
        }
    }
    if (!sinAcl.isEmpty()) GTEST_SKIP() << "the disk keeps no ACL: not run for " << sinAcl.join("; ").toStdString();
}

// A member of the INI's group, neither its owner nor root, killed at each step
// of a write that grows the INI and of one that shortens it: every user, the
// owner, another member and one outside the group, then reads the whole old
// INI or the whole new one; the next writer, another member, keeps it, and
// nothing is left beside it. So too an INI that a write of the programs before
// this one left with NUL bytes at its end.
TEST_F(LibIniUsuarios, AMembersWriteKilledAtAnyStepLeavesEveryoneTheOldOrTheNewIni) {
    const QByteArray viejo = "[A]\r\nx=1\r\nrelleno=" + QByteArray(200, 'r') +
                             "\r\n[Conexion]\r\nServidor=(localdb)\r\nDbName=demo\r\nUsuario=sa\r\n";
    const QString largo(300, QLatin1Char('n'));
    const struct {
        const char* paso;  // where Ana is killed; none: the file as left
        QByteArray file;
        const char* key;  // written by Ana
        QString value;
        bool nuevo;  // what the others read then
    } cases[] = {
        {"turno", viejo, "y", largo, false},        {"lugar", viejo, "y", largo, false},
        {"alargado", viejo, "y", largo, false},     {"escrito", viejo, "y", largo, true},
        {"turno", viejo, "relleno", "c", false},    {"lugar", viejo, "relleno", "c", false},
        {"escrito", viejo, "relleno", "c", true},   {"acortado", viejo, "relleno", "c", true},
        {nullptr, viejo + QByteArray(300, '\0'), "y", largo, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " at " + (c.paso ? c.paso : "none, left with NUL bytes"));
        writeAll(ini(), c.file);
        ASSERT_EQ(::chown(QFile::encodeName(ini()).constData(), 0, kGrupo), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(ini()).constData(), 0664), 0);
        if (c.paso) {
            OtroPrograma ana({"write", "RX724tm.INI", "A", c.key, c.value}, c.paso, como(kAna), tool_);
            ASSERT_TRUE(ana.llego()) << ana.errores().toStdString();
            ana.senal(SIGKILL);
            ana.terminar();
        }
        const QString esperado = c.nuevo ? c.value : QString::fromLatin1(c.key) == "y" ? "-" : QString(200, 'r');
        // The owner (root), another member and a user outside the group.
        const QList<QStringList> lectores{{}, como(kLuis), {"--reuid=47313", "--regid=47313", "--clear-groups"}};
        for (const QStringList& lector : lectores) {
            SCOPED_TRACE(lector.isEmpty() ? "root" : lector.first().toStdString());
            const QList<QStringList> claves{{"A", c.key, esperado}, {"Conexion", "DbName", "demo"},
                                            {"Conexion", "Usuario", "sa"}};
            for (const QStringList& clave : claves) {
                OtroPrograma p({"read", "RX724tm.INI", clave[0], clave[1], "-"}, nullptr, lector, tool_);
                EXPECT_EQ(p.terminar(), 0) << p.errores().toStdString();
                EXPECT_EQ(p.salida(), clave[2]) << clave[1].toStdString();
            }
        }
        EXPECT_EQ(comoUsuario(kLuis, {"write", "RX724tm.INI", "A", "z", "3"}), 0) << errores_.toStdString();
        QString leido;
        EXPECT_EQ(comoUsuario(kAna, {"read", "RX724tm.INI", "A", "z", "-"}, &leido), 0);
        EXPECT_EQ(leido, "3");
        EXPECT_EQ(comoUsuario(kAna, {"read", "RX724tm.INI", "A", c.key, "-"}, &leido), 0);
        EXPECT_EQ(leido, esperado);
        EXPECT_EQ(comoUsuario(kAna, {"read", "RX724tm.INI", "Conexion", "Usuario", "-"}, &leido), 0);
        EXPECT_EQ(leido, "sa");
        EXPECT_FALSE(readAll(ini()).contains('\0'));
        EXPECT_EQ(QDir(app_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"RX724tm.INI"});
    }
}

// A process of the user `uid` (of the group where `enGrupo`) that runs `hold`
// and, once it did, waits to be killed: what another program of that user
// keeps (a lock, a file it made) while the test goes on.
class DeOtroUsuario {
public:
    DeOtroUsuario(int uid, bool enGrupo, int grupo, const std::function<bool()>& hold) {
        int told[2];
        if (::pipe(told) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const gid_t g = gid_t(grupo);
            if (::setgroups(enGrupo ? 1 : 0, &g) != 0 || ::setgid(gid_t(uid)) != 0 || ::setuid(uid_t(uid)) != 0 ||
                !hold() || ::write(told[1], "1", 1) != 1)
                ::_exit(1);
            for (;;) ::pause();
        }
        ::close(told[1]);
        char uno = 0;
        listo_ = pid_ > 0 && ::read(told[0], &uno, 1) == 1;
        ::close(told[0]);
    }
    ~DeOtroUsuario() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    DeOtroUsuario(const DeOtroUsuario&) = delete;
    DeOtroUsuario& operator=(const DeOtroUsuario&) = delete;
    bool listo() const { return listo_; }

private:
    pid_t pid_ = -1;
    bool listo_ = false;
};

// Takes a read lock on the first `length` bytes of the file of `fd` (0: all of it).
bool bloqueaParaLeer(int fd, off_t length) {
    struct flock l{};
    l.l_type = F_RDLCK;
    l.l_whence = SEEK_SET;
    l.l_len = length;
    return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// One INI with two names (a copy of the installation's folder made with
// cp -al), written through both at once by two users of the group while Eva,
// who may only read it, keeps its first byte locked for reading: one writer at
// a time whatever name led to the file, no write told done is lost, and the
// INI stays whole.
TEST_F(LibIniUsuarios, WritersThroughTwoNamesOfOneIniUnderAReadersLockLoseNothing) {
    const QString copia = dir_->filePath("copia");
    ASSERT_TRUE(QDir().mkdir(copia));
    ASSERT_EQ(::chown(QFile::encodeName(copia).constData(), 0, kGrupo), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(copia).constData(), 0775), 0);
    const QByteArray antes = "[Conexion]\r\nServidor=(localdb)\r\nDbName=demo\r\nUsuario=sa\r\n[A]\r\n";
    writeAll(ini(), antes);
    ASSERT_EQ(::chown(QFile::encodeName(ini()).constData(), 0, kGrupo), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(ini()).constData(), 0664), 0);
    const QString otroNombre = QDir(copia).filePath("RX724tm.INI");
    ASSERT_EQ(::link(QFile::encodeName(ini()).constData(), QFile::encodeName(otroNombre).constData()), 0);
    const QByteArray path = QFile::encodeName(ini());
    DeOtroUsuario eva(kEva, false, kGrupo, [&] { return bloqueaParaLeer(::open(path.constData(), O_RDONLY), 1); });
    ASSERT_TRUE(eva.listo()) << "Eva did not take her lock";

    constexpr int kVeces = 50;
    const struct {
        int uid;
        QString file;
    } escritores[] = {{kAna, ini()}, {kLuis, otroNombre}, {kAna, otroNombre}, {kLuis, ini()}};
    std::vector<std::unique_ptr<OtroPrograma>> programas;
    for (int i = 0; i < 4; ++i)
        programas.push_back(std::make_unique<OtroPrograma>(
            QStringList{"write", escritores[i].file, "A", QStringLiteral("E%1_").arg(i), "1", QString::number(kVeces)},
            nullptr, como(escritores[i].uid), tool_, true));
    for (const auto& p : programas) EXPECT_EQ(p->terminar(), 0) << p->errores().toStdString();
    const QByteArray escrito = readAll(ini());
    EXPECT_TRUE(escrito.startsWith(antes)) << escrito.toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(escrito.count(QStringLiteral("E%1_").arg(i).toLatin1()), kVeces) << escrito.toStdString();
    EXPECT_EQ(escrito.count("\r\n"), antes.count("\r\n") + 4 * kVeces);
    EXPECT_EQ(QDir(app_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"RX724tm.INI"});
}

// Eva, who may make files in the INI's sticky folder but may only read the
// INI, leaves under the name the writers of an earlier version took their turn
// by (RX724tm.INI.TURNO) a FIFO, a file of hers that she keeps locked, a folder
// or a link: the owner's write is done at once, and what Eva left is as she
// left it.
TEST_F(LibIniUsuarios, NothingLeftBesideTheIniHoldsUpItsWriters) {
    const QByteArray turno = QFile::encodeName(ini() + ".TURNO");
    const struct {
        const char* name;
        std::function<bool()> plant;  // as Eva
    } cases[] = {
        {"a FIFO", [&] { return ::mkfifo(turno.constData(), 0666) == 0; }},
        {"a file she keeps locked",
         [&] {
             const int fd = ::open(turno.constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
             struct flock l{};
             l.l_type = F_WRLCK;
             l.l_whence = SEEK_SET;
             return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::fcntl(fd, F_OFD_SETLK, &l) == 0;
         }},
        {"a folder", [&] { return ::mkdir(turno.constData(), 0777) == 0; }},
        {"a link to the INI", [&] { return ::symlink("RX724tm.INI", turno.constData()) == 0; }},
    };
    ASSERT_EQ(::chown(QFile::encodeName(app_).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(app_).constData(), 01777), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(app_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            ASSERT_TRUE(::unlink(QFile::encodeName(QDir(app_).filePath(name)).constData()) == 0 ||
                        ::rmdir(QFile::encodeName(QDir(app_).filePath(name)).constData()) == 0);
        writeAll(ini(), "[A]\r\nx=1\r\n");
        ASSERT_EQ(::chown(QFile::encodeName(ini()).constData(), kAna, kAna), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(ini()).constData(), 0644), 0);
        DeOtroUsuario eva(kEva, false, kGrupo, c.plant);
        ASSERT_TRUE(eva.listo()) << "Eva did not leave it";
        struct stat antes{};
        ASSERT_EQ(::lstat(turno.constData(), &antes), 0);

        EXPECT_EQ(comoUsuario(kAna, {"write", "RX724tm.INI", "A", "Ana", "1"}), 0) << errores_.toStdString();
        EXPECT_TRUE(errores_.isEmpty()) << errores_.toStdString();
        EXPECT_EQ(readAll(ini()), "[A]\r\nx=1\r\nAna=1\r\n");
        struct stat despues{};
        ASSERT_EQ(::lstat(turno.constData(), &despues), 0);
        EXPECT_EQ(despues.st_ino, antes.st_ino);
        EXPECT_EQ(despues.st_uid, uid_t(kEva));
    }
}

// Three users of the group write the INI at once, many times each: none of
// their writes is refused, and none is lost.
TEST_F(LibIniUsuarios, ThreeUsersWritingAtOnceAreNeverRefused) {
    writeAll(ini(), "[A]\r\n");
    ASSERT_EQ(::chown(QFile::encodeName(ini()).constData(), 0, kGrupo), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(ini()).constData(), 0660), 0);
    constexpr int kVeces = 200;
    std::vector<std::unique_ptr<OtroPrograma>> programas;
    for (const int uid : {kAna, kLuis, kPedro})
        programas.push_back(std::make_unique<OtroPrograma>(
            QStringList{"write", "RX724tm.INI", "A", QStringLiteral("U%1_").arg(uid), "1", QString::number(kVeces)},
            nullptr, como(uid), tool_, true));
    for (const auto& p : programas) EXPECT_EQ(p->terminar(), 0) << p->errores().toStdString();
    const QByteArray escrito = readAll(ini());
    for (const int uid : {kAna, kLuis, kPedro})
        EXPECT_EQ(escrito.count(QStringLiteral("U%1_").arg(uid).toLatin1()), kVeces);
}

// The first writer of a group's folder that holds no INI yet, with umask 077,
// makes an INI that the group reads and writes: in a folder of the group, and
// in one whose setgid bit gives its files its group.
TEST_F(LibIniUsuarios, ANewIniInAFolderOfTheGroupIsTheGroups) {
    for (const mode_t modo : {mode_t(0775), mode_t(02775)}) {
        SCOPED_TRACE(modo);
        QFile::remove(ini());
        ASSERT_EQ(::chmod(QFile::encodeName(app_).constData(), modo), 0);
        OtroPrograma ana({"-c", "umask 077 && exec \"$0\" \"$@\"", tool_, "write", "RX724tm.INI", "A", "Ana", "1"},
                         nullptr, como(kAna), QStringLiteral("/bin/sh"));
        EXPECT_EQ(ana.terminar(), 0) << ana.errores().toStdString();
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(ini()).constData(), &st), 0);
        EXPECT_EQ(st.st_gid, gid_t(kGrupo));
        EXPECT_EQ(st.st_mode & 0077, 0060u);
        QString leido;
        EXPECT_EQ(comoUsuario(kLuis, {"read", "RX724tm.INI", "A", "Ana", "-"}, &leido), 0);
        EXPECT_EQ(leido, "1");
        EXPECT_EQ(comoUsuario(kLuis, {"write", "RX724tm.INI", "A", "Luis", "1"}), 0) << errores_.toStdString();
        EXPECT_EQ(readAll(ini()), "[A]\r\nAna=1\r\nLuis=1\r\n");
    }
}

}  // namespace
