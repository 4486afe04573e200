/*
 * Tests the file, text-parsing and database helper routines. The file routines run against real
 * files in a per-test application folder, and the text and grid routines run on plain values and a
 * small fake grid. The database routines run through apptest::DatabaseTest, which shares the main
 * data-access object gDB() and records every message box on its scripted operator. Each test can
 * therefore check that a routine showed no box, or exactly the one it should. Rows are arranged
 * with Exec and read back with Scalar or Rows on the fixture's second connection, so what a
 * routine wrote is seen as stored.
 */
#include "app/archivos_datos.h"

#include "app/app_db_test.h"
#include "app/configuracion.h"
#include "data/test_engines.h"

#include "platform/vb/vb_error.h"
#include "testsupport/test_support.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

using namespace ModGlobal;

namespace {

// Fills a buffer of exactly size bytes with random values, so a copy that drops, repeats or
// reorders a block shows as a mismatch; size 0 gives an empty array.
QByteArray Bytes(qint64 size) {
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) data[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return data;
}

// Opening WriteOnly truncates any earlier content; an ASSERT failing here returns only from this
// helper, not from the calling test.
void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// A file that cannot be opened reads as an empty array, so a missing target compares equal to
// empty data instead of stopping the test.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FileRoutines, ExistenceTestsTellFilesFromFoldersAndMissingPaths) {
    testsupport::AppHome home;
    const QString file = home.file(QStringLiteral("datos.txt"));
    Write(file, "x");
    QDir(home.path()).mkdir(QStringLiteral("carpeta"));
    struct Case {
        QString path;
        bool existe;
        bool accesible;
    };
    // Only a regular file counts for either routine. The quoted path shows how they differ:
    // ExisteArchivo still finds the file behind the surrounding quotes, while ArchivoAccesible
    // refuses it.
    const Case cases[] = {
        {file, true, true},
        {QLatin1Char('"') + file + QLatin1Char('"'), true, false},
        {home.file(QStringLiteral("carpeta")), false, false},
        {home.file(QStringLiteral("falta.txt")), false, false},
        {QString(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExisteArchivo(c.path), c.existe) << c.path.toStdString();
        EXPECT_EQ(ArchivoAccesible(c.path), c.accesible) << c.path.toStdString();
    }
}

TEST(FileRoutines, CopiesAreByteForByteAtEveryBlockBoundary) {
    testsupport::AppHome home;
    // The sizes sit on both sides of 16384 and 32768, plus zero, one byte and sizes past 64 KiB,
    // so an off-by-one at any of those edges breaks the comparison.
    for (qint64 size : {0, 1, 16383, 16384, 32767, 32768, 32769, 65536 + 100, 200000}) {
        const QByteArray data = Bytes(size);
        const QString source = home.file(QStringLiteral("origen.bin"));
        const QString target = home.file(QStringLiteral("destino.bin"));
        Write(source, data);
        // The old target holds 49 bytes, so a copy that wrote over it without truncating would
        // leave trailing old bytes for the sizes 0, 1 and any other source shorter than 49.
        Write(target, "previous content that is longer than some sources");
        ASSERT_TRUE(CopiarArchivo(source, target)) << size;
        EXPECT_EQ(Read(target), data) << size;
    }
    // After every size only origen.bin and destino.bin may remain, so a count above 2 is a file
    // the copy left behind.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left behind";
}

TEST(FileRoutines, AFailedCopyLeavesTheTargetAsItWas) {
    testsupport::AppHome home;
    const QString target = home.file(QStringLiteral("destino.bin"));
    const QByteArray previous = "previous";
    Write(target, previous);

    // A missing source fails, and the target keeps its previous bytes.
    EXPECT_FALSE(CopiarArchivo(home.file(QStringLiteral("falta.bin")), target));
    EXPECT_EQ(Read(target), previous);
    // A target whose folder does not exist fails as well.
    EXPECT_FALSE(CopiarArchivo(home.file(QStringLiteral("origen.bin")), home.file(QStringLiteral("no/hay/carpeta.bin"))));

    // A source at the size limit is refused before anything is written (a sparse file).
    const QString huge = home.file(QStringLiteral("enorme.bin"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize makes the file kLimiteCopia bytes long without writing them, so the limit is
        // exercised without using that much disk; a source of exactly that size must already be
        // refused.
        ASSERT_TRUE(f.resize(kLimiteCopia));
    }
    EXPECT_FALSE(CopiarArchivo(huge, target));
    EXPECT_EQ(Read(target), previous);
    QFile::remove(huge);

    // A write that fails half-way (the process may not write files past 20000 bytes).
    const QString source = home.file(QStringLiteral("origen.bin"));
    Write(source, Bytes(100000));
    // RLIMIT_FSIZE makes any write past 20000 bytes fail. SIGXFSZ is ignored first because its
    // default action would end the whole test process; ignored, the write returns an error
    // instead.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool copied = CopiarArchivo(source, target);
    // Limit and handler are restored before any EXPECT, so the remaining tests in the binary can
    // write large files again.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(copied);
    EXPECT_EQ(Read(target), previous);
    // The exact listing proves the half-written copy left no temporary file and did not replace
    // destino.bin.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), (QStringList{QStringLiteral("destino.bin"), QStringLiteral("origen.bin")}));
}

TEST(DataRoutines, DateTextsReadAsThePlatformReadsThem) {
    struct Case {
        const char* text;
        QDateTime expected;  // invalid: not a date
    };
    // Day comes before month. Two-digit years 21 and 85 read as 2021 and 1985, and dashes,
    // surrounding blanks, an optional time and year-first order are accepted. Impossible days,
    // months and hours, a five-digit year, and empty or blank text give no value; 29/02 is valid
    // only in a leap year.
    const Case cases[] = {
        {"05/03/2021", QDateTime(QDate(2021, 3, 5), QTime(0, 0))},
        {"5/3/21", QDateTime(QDate(2021, 3, 5), QTime(0, 0))},
        {"5-3-85", QDateTime(QDate(1985, 3, 5), QTime(0, 0))},
        {" 31/12/2020 23:59:58 ", QDateTime(QDate(2020, 12, 31), QTime(23, 59, 58))},
        {"05/03/21 14:07", QDateTime(QDate(2021, 3, 5), QTime(14, 7))},
        {"2021-03-05 14:07:09", QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9))},
        {"29/02/2024", QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"31/02/2020", {}},
        {"29/02/2023", {}},
        {"05/13/2021", {}},
        {"05/03/2021 25:00", {}},
        {"05/03/20211", {}},
        {"abc", {}},
        {"", {}},
        {" ", {}},
    };
    // A valid expected value means the text must parse to exactly that date-time; the default,
    // invalid QDateTime marks texts that must give no value at all.
    for (const Case& c : cases) {
        const auto read = TextoAFecha(QString::fromUtf8(c.text));
        if (c.expected.isValid()) {
            ASSERT_TRUE(read.has_value()) << c.text;
            EXPECT_EQ(*read, c.expected) << c.text;
        } else {
            EXPECT_FALSE(read.has_value()) << c.text;
        }
    }
}

TEST(DataRoutines, LeadingNumbersAndSixteenBitRounding) {
    struct Case {
        const char* text;
        double value;
    };
    // ValorNumerico reads the longest leading number and ignores the rest: leading blanks are
    // skipped, a sign and an exponent are read, and a comma stops the number, so "1,5" gives 1.
    // Text with no leading number gives 0.
    const Case cases[] = {{"12abc", 12}, {"", 0},       {" ", 0},     {"  3.5x", 3.5}, {"abc", 0}, {"-7", -7},
                          {"+2", 2},     {"1e3", 1000}, {"12.", 12},  {".5", 0.5},     {"1,5", 1}, {"0012", 12}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ValorNumerico(QString::fromUtf8(c.text)), c.value) << c.text;
    // 1e999 overflows a double and raises VbError instead of giving infinity.
    EXPECT_THROW(ValorNumerico(QStringLiteral("1e999")), vb::VbError);

    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    EXPECT_EQ(AEntero16(2.5), 2);
    EXPECT_EQ(AEntero16(3.5), 4);
    EXPECT_EQ(AEntero16(-2.5), -2);
    EXPECT_EQ(AEntero16(32767.4), 32767);
    EXPECT_EQ(AEntero16(-32768), -32768);
    // The range is -32768 to 32767. 32767.5 rounds up to 32768, so it overflows like the others,
    // and each must throw VbError with kOverflow; ADD_FAILURE catches one that returns.
    for (double outside : {32767.5, 40000.0, -32769.0}) {
        try {
            AEntero16(outside);
            ADD_FAILURE() << outside;
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number, vb::kOverflow);
        }
    }
}

// Gives LimpiarFilaGrilla only Cols and setTextMatrix over two rows of five cells.
struct FakeGrid {
    int cols = 5;
    QList<QStringList> cells = {{"a", "b", "c", "d", "e"}, {"f", "g", "h", "i", "j"}};
    int Cols() const { return cols; }
    void setTextMatrix(int row, int col, const QString& text) { cells[row][col] = text; }
};

TEST(DataRoutines, ClearingAGridRowEmptiesItFromTheFirstColumnGiven) {
    FakeGrid grid;
    // Row 1 is cleared from column 2 through column Cols()-1, while columns 0 and 1 and row 0 keep
    // their text.
    LimpiarFilaGrilla(grid, 1, 2);
    EXPECT_EQ(grid.cells[0], (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(grid.cells[1], (QStringList{"f", "g", "", "", ""}));
    // A first column past Cols() writes no cell.
    LimpiarFilaGrilla(grid, 0, 7);
    EXPECT_EQ(grid.cells[0], (QStringList{"a", "b", "c", "d", "e"}));
}

// ---- Routines on the database ----------------------------------------------

class DataRoutinesOnTheDatabase : public apptest::DatabaseTest {};

TEST_F(DataRoutinesOnTheDatabase, ThePeriodOfADateIncludesBothBoundaries) {
    // Two periods cover 2020 and 2021, each from its first day to its last at midnight.
    Exec(QStringLiteral("INSERT INTO MV_EJERCICIOS (Periodo, [FECHA DESDE], [FECHA HASTA]) VALUES "
                        "(2020, '2020-01-01 00:00:00', '2020-12-31 00:00:00'), "
                        "(2021, '2021-01-01 00:00:00', '2021-12-31 00:00:00')"));
    struct Case {
        const char* date;
        int period;
    };
    // Both boundary days belong to their period, dates in any accepted text form are found, and a
    // date outside every period gives 0.
    const Case cases[] = {{"01/01/2021", 2021}, {"31/12/2021", 2021}, {"31/12/2020", 2020}, {"15/06/2020", 2020},
                          {"2021-03-05", 2021}, {"5/3/21", 2021},      {"01/01/2022", 0},    {"31/12/2019", 0}};
    for (const Case& c : cases) EXPECT_EQ(ObtienePeriodo(QString::fromUtf8(c.date)), c.period) << c.date;
    // No reading of a valid date shows a box.
    EXPECT_TRUE(operator_.shown().isEmpty());

    // A text that is no date fails in the database: the data-access object reports
    // it and the failure reaches the caller.
    EXPECT_THROW(ObtienePeriodo(QStringLiteral("no es fecha")), vb::VbError);
    // The unreadable date fails inside the recordset open, which shows exactly one box naming
    // AbrirRecordset.
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_TRUE(operator_.shown()[0].title.contains(QStringLiteral("AbrirRecordset")));
}

TEST_F(DataRoutinesOnTheDatabase, AccountsAreRefusedOnlyWhenAssignedToOtherGroups) {
    Exec(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, GRUPO) VALUES ('ana', 'VENTAS'), ('luis', '  ')"));
    Exec(QStringLiteral("INSERT INTO MA_CUENTAS_USUARIOS (CUENTA, GRUPOUSER) VALUES "
                        "('1.1.01', 'VENTAS'), ('1.1.02', 'COMPRAS'), ('1.1.03', 'COMPRAS'), ('1.1.03', 'VENTAS')"));
    struct Case {
        const char* user;
        const char* account;
        bool restricted;
        bool allowed;
    };
    // An account is refused only when the restriction is on, it appears in MA_CUENTAS_USUARIOS,
    // and none of its rows names the user's group. 1.1.03 is listed for both groups, so ana keeps
    // it, and a blank group or a missing user row allows everything. An apostrophe in the account
    // cannot widen the match.
    const Case cases[] = {
        {"ana", "1.1.02", false, true},  // the restriction is off
        {"ana", "1.1.01", true, true},   // listed for the user's group
        {"ana", "1.1.03", true, true},
        {"ana", "2.1.01", true, true},   // listed for no group
        {"ana", "1.1.02", true, false},  // listed for other groups only
        {"luis", "1.1.02", true, true},  // a blank group
        {"nadie", "1.1.02", true, true}, // no user row
        {"ana", "x' OR '1'='1", true, true},
    };
    for (const Case& c : cases) {
        // The restriction is a global read on every call, so each case sets it before calling.
        gBloqueoCuentasActivo = c.restricted;
        EXPECT_EQ(CuentaHabilitadaUsuario(QString::fromUtf8(c.user), QString::fromUtf8(c.account)), c.allowed)
            << c.user << " " << c.account << " " << c.restricted;
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(DataRoutinesOnTheDatabase, RecordExistenceByTypeAndFilter) {
    Exec(QStringLiteral("CREATE TABLE R (codigo varchar(10) COLLATE CI_AS, numero int, alta datetime)"));
    // The stored code carries blanks on both sides, which the type 8 cases rely on.
    Exec(QStringLiteral("INSERT INTO R (codigo, numero, alta) VALUES ('  12 ', 7, '2021-03-05 00:00:00')"));
    struct Case {
        const char* value;
        const char* column;
        int type;
        const char* filter;
        bool found;
    };
    // With type 8 the stored code is compared trimmed against the value as given, so a leading
    // blank in the value misses. With types 3 and 2, "7abc" and "7" find numero 7, and the quoted
    // date text with type 7 finds alta. With no value and no column the filter alone decides,
    // including one that names the table and uses OR.
    const Case cases[] = {
        {"12", "codigo", 8, "", true},  // the stored value is trimmed on both sides
        {" 12", "codigo", 8, "", false},
        {"13", "codigo", 8, "", false},
        {"x' OR '1'='1", "codigo", 8, "", false},
        {"7abc", "numero", 3, "", true},
        {"8", "numero", 5, "", false},
        {"'05/03/2021'", "alta", 7, "", true},
        {"7", "numero", 2, "", true},
        {"", "", 8, "numero = 7", true},
        {"", "", 8, "numero = 8", false},
        {"", "", 8, "R.codigo IS NULL OR numero = 7", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExisteRegistro(QStringLiteral("R"), QString::fromUtf8(c.value), QString::fromUtf8(c.column), nullptr,
                                 c.type, QString::fromUtf8(c.filter), true),
                  c.found)
            << c.value << " " << c.filter;
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(DataRoutinesOnTheDatabase, AGivenRecordsetIsLeftOpenOnTheRowForTheCaller) {
    Exec(QStringLiteral("CREATE TABLE R (id int NOT NULL PRIMARY KEY, codigo varchar(10) COLLATE CI_AS)"));
    Exec(QStringLiteral("INSERT INTO R (id, codigo) VALUES (1, 'A')"));
    ado::Recordset rs;
    // Given a recordset and true as the last argument, the routine leaves it open and read-only on
    // the found row.
    ASSERT_TRUE(ExisteRegistro(QStringLiteral("R"), QStringLiteral("A"), QStringLiteral("codigo"), &rs, 8, QString(), true));
    EXPECT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(rs.LockType(), ado::adLockReadOnly);

    // Not read-only: reopened with the cursor the caller asked for, so the row can change.
    rs.Close();
    QString sql = QStringLiteral("SELECT * FROM R");
    // A recordset the caller opened with an optimistic lock, passed with false as the last
    // argument, keeps that lock. Setting codigo and calling Update therefore writes through the
    // main connection.
    rs.Open(sql, &gDB().gCnn, ado::adOpenDynamic, ado::adLockOptimistic);
    ASSERT_TRUE(ExisteRegistro(QStringLiteral("R"), QStringLiteral("A"), QStringLiteral("codigo"), &rs, 8, QString(), false));
    EXPECT_EQ(rs.LockType(), ado::adLockOptimistic);
    rs.Fields().Item(QStringLiteral("codigo")).setValue(QStringLiteral("B"));
    rs.Update();
    rs.Close();
    // The second connection sees the updated code, so the change reached the database.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT codigo FROM R")), QVariant(QStringLiteral("B")));
}

TEST_F(DataRoutinesOnTheDatabase, AFailureAsksAbortRetryIgnore) {
    // Abort ends the retry loop, so the missing table gives false after exactly one box.
    operator_.answers({vb::vbAbort});
    EXPECT_FALSE(ExisteRegistro(QStringLiteral("NoHay"), QStringLiteral("1"), QStringLiteral("c"), nullptr, 8, QString(), true));
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].title, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(operator_.shown()[0].buttons, vb::vbCritical + vb::vbAbortRetryIgnore);

    // Retry runs the failing step again: the table exists by then.
    int asked = 0;
    // The handler creates and fills the table before answering Retry. The repeated step then finds
    // the row, and only one box is shown.
    vb::SetMsgBoxHandler([&](const QString&, int, const QString&) {
        ++asked;
        Exec(QStringLiteral("CREATE TABLE Tarde (c varchar(5) COLLATE CI_AS)"));
        Exec(QStringLiteral("INSERT INTO Tarde (c) VALUES ('1')"));
        return int(vb::vbRetry);
    });
    EXPECT_TRUE(ExisteRegistro(QStringLiteral("Tarde"), QStringLiteral("1"), QStringLiteral("c"), nullptr, 8, QString(), true));
    EXPECT_EQ(asked, 1);
}

TEST_F(DataRoutinesOnTheDatabase, TheServerDateComesToTheSecond) {
    // Starting one second early with its milliseconds dropped keeps the lower bound valid for a
    // server date cut to the whole second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime server = FechaServidor();
    EXPECT_EQ(server.time().msec(), 0);
    EXPECT_GE(server, before.addMSecs(-before.time().msec()));
    EXPECT_LE(server, QDateTime::currentDateTime().addSecs(1));
}

TEST_F(DataRoutinesOnTheDatabase, WithoutAnAnswerFromTheServerTheDateComesFromTheConfigurationOrToday) {
    // The main connection is closed and reopened against a fake server, whose rules match
    // statements by the text they contain.
    gDB().gCnn.Close();
    datatest::FakeServerScope server;
    Connect(gDB());  // a server that answers the date query with no row
    server->rules.append({QStringLiteral("getDate()"), datatest::OneColumn(QStringLiteral("fecha"), {}, ado::adDBTimeStamp)});
    // Builds a result shaped like the configuration reader's, with the given VALOR and an empty
    // valoraux of the same column type.
    const auto configured = [](const char* value) {
        ado::ResultSet r = datatest::OneColumn(QStringLiteral("VALOR"), {QString::fromUtf8(value)});
        r.columns.append(r.columns.first());
        r.columns.last().name = QStringLiteral("valoraux");
        QVector<QVariant> row = r.rows.first();
        row.append(QString());
        r.rows = ado::Rows{row};
        return r;
    };
    // Statements that mention FECHAOPERHASTA receive the configured row.
    server->rules.append({QStringLiteral("FECHAOPERHASTA"), configured("31/12/2021")});
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    // With gUtilizarFechaDia off, the configured date is ignored and today at midnight is used
    // even though 31/12/2021 is configured.
    gUtilizarFechaDia = false;
    EXPECT_EQ(FechaServidor(), today);
    gUtilizarFechaDia = true;
    EXPECT_EQ(FechaServidor(), QDateTime(QDate(2021, 12, 31), QTime(0, 0)));
    server->rules.last().result = configured("no es fecha");
    // A configured text that is not a date also falls back to today at midnight.
    EXPECT_EQ(FechaServidor(), today);
    // None of these fallbacks shows a box.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

}  // namespace
