/*
 * Tests MensajeError, the program's error reporter: it shows one box built from the error and
 * routine, returns the operator's answer, and appends one stamped CRLF line per report to
 * VKERR.LOG. MensajeErrorTest points the log folder at a temporary directory and scripts the
 * answers through a ScriptedOperator, which also records every box shown. ReportesBaseDanada runs
 * on a database copy with damaged V_MV_CPTE pages. It checks that, within a BaseDanada::Accion
 * scope, each reader reports the damage in a single "Base de datos dañada" box, while each error
 * still gets its own log line. It also checks that errors of other kinds are still told in their
 * own words.
 */
#include "app/mensaje_error.h"
#include "platform/vb/testing/scripted_operator.h"
#include "app/testing/seams.h"
#include "data/testing/reset.h"

#include "app/app_db_test.h"
#include "app/archivos_datos.h"
#include "data/db_dll.h"
#include "platform/ado/shell_words.h"
#include "platform/sqlite/testing/seams.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "shared_library/base_danada.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <sys/stat.h>

namespace {

using ModGlobal::MensajeError;

// Each test gets a fresh temporary log folder and a fresh scripted operator; answers queued with
// op_.answers() are consumed one per box, in order.
class MensajeErrorTest : public ::testing::Test {
protected:
    // The override must be in place before the first MensajeError call, or the report would land
    // in the user's own log folder.
    void SetUp() override { ModGlobal::testing::SetCarpetaLogErrores(dir_.path()); }
    // An empty value drops the override, so RutaLogErrores goes back to its default location for
    // the next test.
    void TearDown() override { ModGlobal::testing::SetCarpetaLogErrores({}); }

    QString logPath() const { return dir_.filePath("VKERR.LOG"); }
    // A missing file and an empty file both read as an empty array, which is why the error-zero
    // test also checks QFile::exists.
    QByteArray log() const {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    vb::testing::ScriptedOperator op_;
};

// The log's lines without their date and time, which must be those of the call.
QStringList linesAfterTime(const QByteArray& bytes, const QDateTime& from, const QDateTime& to) {
    // Group 1 is the 19-character stamp, month first; group 2 is the rest of the line, which
    // starts with the blank after the stamp.
    static const QRegularExpression stamp("^(\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d)(.*)$");
    QStringList out;
    // A log ending in CRLF splits into a trailing empty element, skipped below.
    for (const QByteArray& raw : bytes.split('\n')) {
        if (raw.isEmpty()) continue;
        // Each report must end in CRLF; chopped(1) below drops only the \r.
        EXPECT_TRUE(raw.endsWith('\r'));
        const QString line = QString::fromLatin1(raw.chopped(1));  // the log is Windows-1252; these lines are Latin-1
        const auto m = stamp.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        const QDateTime at = QDateTime::fromString(m.captured(1), "MM-dd-yyyy HH:mm:ss");
        // The stamp has no milliseconds, so the lower bound is cut to the whole second: from
        // 10:00:00.750 becomes 10:00:00.000, letting a stamp of 10:00:00 pass.
        EXPECT_TRUE(at >= from.addMSecs(-from.time().msec()) && at <= to) << m.captured(1).toStdString();
        out << m.captured(2);
    }
    return out;
}

TEST_F(MensajeErrorTest, ShowsTheErrorLogsTheAnswerAndReturnsIt) {
    // One scripted answer for the one box this call shows.
    op_.answers({vb::vbIgnore});
    const QDateTime from = QDateTime::currentDateTime();
    const int answer = MensajeError(vb::VbError(91, "Object variable or With block variable not set", "MvPagos"),
                                    QVariant(), QStringLiteral("ListView1_KeyDown"));
    const QDateTime to = QDateTime::currentDateTime();
    // The returned value is the scripted answer itself: vbIgnore comes back as 5.
    EXPECT_EQ(answer, 5);
    ASSERT_EQ(op_.shown().size(), 1);
    // The prompt is "Ha ocurrido el Siguiente Error (number) description"; the title joins the
    // error's source and the routine with " - ", followed by the warning text and " - 2 ".
    EXPECT_EQ(op_.shown()[0].prompt,
              "Ha ocurrido el Siguiente Error (91) Object variable or With block variable not set");
    EXPECT_EQ(op_.shown()[0].title, "MvPagos - ListView1_KeyDown Aviso al operador!!! - 2 ");
    EXPECT_EQ(op_.shown()[0].buttons, 18);
    // The log line repeats the routine and the prompt, then the answer's Spanish word after
    // "Respondió : ".
    EXPECT_EQ(linesAfterTime(log(), from, to),
              QStringList{" Rutina: - ListView1_KeyDown Mensaje Ha ocurrido el Siguiente Error (91) Object variable "
                          "or With block variable not set Respondi\u00f3 : Ignorar"});
    // On disk, ó is the single byte 0xF3, not a two-byte UTF-8 sequence.
    EXPECT_TRUE(log().contains("Respondi\xF3 : "));  // Windows-1252 on disk
}

// Cases cover the variants. With no routine, the title has no " - " and the log reads "Rutina:
// Mensaje" with two blanks. A blank-only description is trimmed to nothing. vbOK leaves the answer
// word empty. A Pwd= value is masked as **** in both the box and the log.
TEST_F(MensajeErrorTest, TextsForEveryKindOfCall) {
    const struct {
        vb::VbError error;
        QVariant buttons;
        QVariant routine;
        int answer;
        QString prompt;
        QString title;
        QString line;
    } cases[] = {
        {vb::VbError(5, "Invalid procedure call", "MvPagos"), QVariant(), QVariant(), vb::vbRetry,
         "Ha ocurrido el Siguiente Error (5) Invalid procedure call", "MvPagos Aviso al operador!!! - 2 ",
         " Rutina:  Mensaje Ha ocurrido el Siguiente Error (5) Invalid procedure call Respondi\u00f3 : Reintentar"},
        {vb::VbError(13, "  ", "X"), QVariant(), "Cfg", vb::vbAbort, "Ha ocurrido el Siguiente Error (13) ",
         "X - Cfg Aviso al operador!!! - 2 ",
         " Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (13) Respondi\u00f3 : Abortar"},
        {vb::VbError(-2147217900, "Incorrect syntax near 'x'.", "Microsoft OLE DB Provider for SQL Server"), QVariant(),
         "FORM_LOAD", vb::vbCancel, "Ha ocurrido el Siguiente Error (-2147217900) Incorrect syntax near 'x'.",
         "Microsoft OLE DB Provider for SQL Server - FORM_LOAD Aviso al operador!!! - 2 ",
         " Rutina: - FORM_LOAD Mensaje Ha ocurrido el Siguiente Error (-2147217900) Incorrect syntax near 'x'. "
         "Respondi\u00f3 : Cancelar"},
        {vb::VbError(7, "Out of memory", "Y"), vb::vbOKOnly + vb::vbCritical, "Imprimir", vb::vbOK,
         "Ha ocurrido el Siguiente Error (7) Out of memory", "Y - Imprimir Aviso al operador!!! - 2 ",
         " Rutina: - Imprimir Mensaje Ha ocurrido el Siguiente Error (7) Out of memory Respondi\u00f3 : "},
        {vb::VbError(3709, "Login failed: Server=db;Pwd=secreto;", "ADODB"), QVariant(), "Abrir", vb::vbYes,
         "Ha ocurrido el Siguiente Error (3709) Login failed: Server=db;Pwd=****;", "ADODB - Abrir Aviso al operador!!! - 2 ",
         " Rutina: - Abrir Mensaje Ha ocurrido el Siguiente Error (3709) Login failed: Server=db;Pwd=****; "
         "Respondi\u00f3 : S\u00ed"},
    };
    QStringList expectedLines;
    const QDateTime from = QDateTime::currentDateTime();
    // Each iteration queues exactly one answer, so shown().last() is the box of that case.
    for (const auto& c : cases) {
        op_.answers({c.answer});
        EXPECT_EQ(MensajeError(c.error, c.buttons, c.routine), c.answer);
        const vb::ShownBox& box = op_.shown().last();
        EXPECT_EQ(box.prompt.toStdString(), c.prompt.toStdString());
        EXPECT_EQ(box.title.toStdString(), c.title.toStdString());
        // Without explicit buttons the box gets 18; otherwise it gets the passed value unchanged,
        // e.g. vbOKOnly + vbCritical.
        EXPECT_EQ(box.buttons, c.buttons.isValid() ? c.buttons.toInt() : 18);
        expectedLines << c.line;
    }
    // All five reports share one log, in call order, so the lines are compared as a whole.
    const QStringList lines = linesAfterTime(log(), from, QDateTime::currentDateTime());
    EXPECT_EQ(lines.join('\n').toStdString(), expectedLines.join('\n').toStdString());
    // The real password never reaches the file, not even in a line the comparison above might not
    // cover.
    EXPECT_FALSE(log().contains("secreto"));
}

// A report is one line of the log whatever its words hold: a line break in the
// description or the routine is a blank there, so no report writes a line of its
// own, nor one that reads as another report. The box shows the words as they are.
TEST_F(MensajeErrorTest, EachReportIsOneLineWhateverItsWordsHold) {
    // The third case embeds text shaped like a whole stamped report. The fourth uses U+2028,
    // U+0085, vertical tab and form feed in the description, and CRLF in the routine; each becomes
    // a blank, and the trailing form feed is dropped with the ends.
    const struct {
        const char* descripcion;
        const char* rutina;
        const char* linea;
    } cases[] = {
        {"uno\r\ndos", "R", " Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) uno dos Respondi\u00f3 : Ignorar"},
        {"uno\ndos\rtres", "R", " Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) uno dos tres Respondi\u00f3 : Ignorar"},
        {"x\r\n12-17-2026 10:00:00 Rutina: - Falsa Mensaje y Respondi\u00f3 : S\u00ed", "R",
         " Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) x 12-17-2026 10:00:00 Rutina: - Falsa Mensaje y "
         "Respondi\u00f3 : S\u00ed Respondi\u00f3 : Ignorar"},
        {"uno\u2028dos\u0085tres\vcuatro\f", "Paso\r\nDos",
         " Rutina: - Paso Dos Mensaje Ha ocurrido el Siguiente Error (5) uno dos tres cuatro Respondi\u00f3 : Ignorar"},
    };
    QStringList expected;
    const QDateTime from = QDateTime::currentDateTime();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descripcion);
        op_.answers({vb::vbIgnore});
        MensajeError(vb::VbError(5, QString::fromUtf8(c.descripcion), "X"), QVariant(), QString::fromUtf8(c.rutina));
        // The box keeps the breaks inside the description and only trims its ends.
        EXPECT_EQ(op_.shown().last().prompt, QStringLiteral("Ha ocurrido el Siguiente Error (5) ") +
                                                 QString::fromUtf8(c.descripcion).trimmed());
        expected << QString::fromUtf8(c.linea);
    }
    const QByteArray bytes = log();
    // Exactly one \n and one \r per report prove that no embedded break reached the file.
    EXPECT_EQ(bytes.count('\n'), qsizetype(std::size(cases)));
    EXPECT_EQ(bytes.count('\r'), qsizetype(std::size(cases)));
    const QStringList lines = linesAfterTime(bytes, from, QDateTime::currentDateTime());
    EXPECT_EQ(lines.join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST_F(MensajeErrorTest, ErrorZeroShowsAndWritesNothingButTheLogExists) {
    // An error numbered zero returns 0 without asking the operator.
    EXPECT_EQ(MensajeError(vb::VbError(), QVariant(), "Rutina"), 0);
    EXPECT_TRUE(op_.shown().isEmpty());
    // The log file is created even though nothing is written to it.
    EXPECT_TRUE(QFile::exists(logPath()));
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(MensajeErrorTest, TheLogIsTheUsersOwnAndNeverFollowsALink) {
    MensajeError(vb::VbError(1, "x", "s"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(logPath()).constData(), &st), 0);
    // Only the owner may read or write the log: mode bits 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    QTemporaryDir other;
    const QString victim = other.filePath("victim");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();
    // The log folder now holds a VKERR.LOG that is a symbolic link to another file, whose contents
    // must survive.
    ModGlobal::testing::SetCarpetaLogErrores(other.path());
    ASSERT_TRUE(QFile::link(victim, other.filePath("VKERR.LOG")));
    op_.answers({vb::vbIgnore});
    // Refusing to write through the link does not change the call's result: the box is still shown
    // and the scripted answer returned.
    EXPECT_EQ(MensajeError(vb::VbError(2, "y", "s"), QVariant(), "R"), vb::vbIgnore);  // the answer all the same
    QFile check(victim);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "keep");
}

TEST_F(MensajeErrorTest, WithoutAnOverrideTheLogGoesToTheUsersOwnFolder) {
    ModGlobal::testing::SetCarpetaLogErrores({});
    const QString path = ModGlobal::RutaLogErrores();
    EXPECT_TRUE(path.endsWith("/VKERR.LOG"));
    // The default path must not sit at a predictable name under the shared temp folder.
    EXPECT_FALSE(path.startsWith(QDir::tempPath() + "/VKERR"));
}

// A three-step procedure whose second step fails once, reported to one of the two
// program reporters; the answer decides the rest and both logs get the same line.
TEST_F(MensajeErrorTest, ARoutineFailingAtItsSecondStepFollowsTheAnswerInBothReporters) {
    const QString dbLog = dir_.filePath("db.log");
    // The database reporter writes to gLogErr, here a second file in the test folder, so the two
    // logs can be compared separately.
    gDB().gLogErr = dbLog;
    // Retry reruns the failing step, so "2" appears twice; Ignore moves on to step 3; Abort stops
    // after step 2 and the run counts as not completed.
    const struct {
        int answer;
        QStringList trace;
        bool completed;
        const char* word;
    } cases[] = {
        {vb::vbRetry, {"1", "2", "2", "3"}, true, "Reintentar"},
        {vb::vbIgnore, {"1", "2", "3"}, true, "Ignorar"},
        {vb::vbAbort, {"1", "2"}, false, "Abortar"},
    };
    const QDateTime from = QDateTime::currentDateTime();
    QStringList expectedLines;
    // The same three cases run first through MensajeError and then through
    // gDB().TratamientoErrores.
    for (bool database : {false, true}) {
        for (const auto& c : cases) {
            // Post-decrement makes step 2 throw exactly once: 1 > 0 throws, then 0 > 0 lets the
            // retried step pass.
            int failures = 1;
            QStringList trace;
            op_.answers({c.answer});
            const vb::StepResult r = vb::RunSteps(
                {[&] { trace << "1"; },
                 [&] {
                     trace << "2";
                     if (failures-- > 0) throw vb::VbError(3021, "Either BOF or EOF is True", "ADODB.Recordset");
                 },
                 [&] { trace << "3"; }},
                [&](const vb::VbError& e) {
                    return database ? gDB().TratamientoErrores(e, {}, QStringLiteral("CierraRecordset"))
                                    : MensajeError(e, {}, QStringLiteral("CierraRecordset"));
                });
            EXPECT_EQ(trace, c.trace) << c.word;
            EXPECT_EQ(r.completed(), c.completed) << c.word;
            // Both reporters build the same title except for the trailing number: 2 for
            // MensajeError, 5 for the database reporter.
            EXPECT_EQ(op_.shown().last().title.toStdString(),
                      QString("ADODB.Recordset - CierraRecordset Aviso al operador!!! - %1 ").arg(database ? 5 : 2).toStdString());
            // Only one pass adds expected lines, because each log must end with exactly three
            // lines, one per answer, in identical words.
            if (!database)
                expectedLines << QString(" Rutina: - CierraRecordset Mensaje Ha ocurrido el Siguiente Error (3021) "
                                         "Either BOF or EOF is True Respondi\u00f3 : ") + c.word;
        }
    }
    QFile db(dbLog);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    const QDateTime to = QDateTime::currentDateTime();
    EXPECT_EQ(linesAfterTime(log(), from, to), expectedLines);
    EXPECT_EQ(linesAfterTime(db.readAll(), from, to), expectedLines);
    data::testing::resetDataGlobals();
}

}  // namespace

namespace {

// The readers of the data-access object, the lookups and the global routines on
// a copy whose page of V_MV_CPTE a failing disk overwrote, each answered with
// its default (Anular): the damage is told in the program's one box, naming the
// file and its check, with no error box before it, and the procedure is left;
// the closed recordset the damage leaves behind is no further box.
class ReportesBaseDanada : public apptest::DatabaseTest {
protected:
    // Both connections are closed before the file's pages are damaged, then gDB reconnects so its
    // reads meet the damaged copy.
    void SetUp() override {
        apptest::DatabaseTest::SetUp();
        gDB().gCnn.Close();
        admin_.Close();
        ASSERT_TRUE(datatest::DanarPaginas(db_.file, db_.connectionString(), {QStringLiteral("V_MV_CPTE")}));
        datatest::ConnectAs(gDB(), db_);
        // Any box with no scripted answer is answered with vbAbort.
        operator_.fallback(vb::vbAbort);
    }
};

TEST_F(ReportesBaseDanada, EachReaderTellsTheDamageInTheProgramsOneBox) {
    const QString sql = QStringLiteral("SELECT * FROM V_MV_CPTE");
    const struct {
        const char* lector;
        std::function<void()> leer;
    } casos[] = {
        {"DatosTabla",
         [] { gDB().DatosTabla(QStringLiteral("V_MV_CPTE"), QStringLiteral("x"), QStringLiteral("TC"), QStringLiteral("TC")); }},
        {"ExisteEnTabla",
         [] { gDB().ExisteEnTabla(QStringLiteral("V_MV_CPTE"), QStringLiteral("x"), QStringLiteral("TC")); }},
        {"AbrirRecordset, then a read of the recordset it left closed",
         [&] {
             // AbrirRecordset meets the damage and leaves rs closed; the later Eof read fails
             // again, and this second failure must not add a box.
             ado::Recordset rs;
             QString texto = sql;
             gDB().AbrirRecordset(texto, rs);
             vb::RunSteps({[&] { (void)rs.Eof(); }}, [](const vb::VbError& e) {
                 return gDB().TratamientoErrores(e, {}, QStringLiteral("Leer"));
             });
         }},
        {"ExisteRegistro",
         [] {
             ModGlobal::ExisteRegistro(QStringLiteral("V_MV_CPTE"), QStringLiteral("x"), QStringLiteral("TC"), nullptr, 8,
                                       QString(), true);
         }},
        {"a global routine's step",
         [&] {
             vb::RunSteps({[&] { gDB().gCnn.Execute(sql); }}, [](const vb::VbError& e) {
                 return ModGlobal::MensajeError(e, QVariant(), QStringLiteral("Rutina"));
             });
         }},
    };
    // Each reader runs in its own action, so each must produce its own single damage box.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lector);
        // Only boxes shown from here on belong to this reader.
        const int desde = operator_.shown().size();
        {
            // Boxes are gathered after this scope closes, since damage can be told when the action
            // ends rather than while it runs.
            const BaseDanada::Accion accion;  // each reader as an operator's action of its own
            c.leer();
        }
        QStringList vistas;
        for (int i = desde; i < operator_.shown().size(); ++i)
            vistas << operator_.shown().at(i).title + QStringLiteral(": ") + operator_.shown().at(i).prompt;
        // On failure, every box this reader showed is printed, to reveal an extra error box.
        ASSERT_EQ(vistas.size(), 1) << vistas.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(operator_.shown().last().title, QString::fromUtf8("Base de datos dañada"));
        // The prompt names the check command with the database file's canonical path, shell-quoted
        // as a user would type it.
        EXPECT_TRUE(operator_.shown().last().prompt.contains(
            QStringLiteral("mvpagos-db check %1 y").arg(ado::ShellQuoted(QFileInfo(db_.file).canonicalFilePath()))));
    }
}

}  // namespace

namespace {

// The lines of the error log of the test's folder.
QStringList LineasDelLog(const QString& carpeta) {
    // A missing log yields no lines. Each line is trimmed, removing the \r of CRLF, and blank
    // lines are skipped.
    QFile f(QDir(carpeta).filePath(QStringLiteral("VKERR.LOG")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lineas;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (!linea.trimmed().isEmpty()) lineas << QString::fromLatin1(linea.trimmed());
    return lineas;
}

// One action that meets the damage three times, through both logging reporters
// and the closed recordset it leaves: one box; the log keeps each error in its
// own words, the first naming the damaged file.
TEST_F(ReportesBaseDanada, AnActionThatMeetsTheDamageAgainShowsOneBoxAndLogsEveryError) {
    // Pointing gLogErr at the same VKERR.LOG lets both reporters write into the one file read
    // below.
    gDB().gLogErr = QDir(home_.path()).filePath(QStringLiteral("VKERR.LOG"));
    const auto leer = [](const vb::Reporter& reportero) {
        vb::RunSteps({[] { gDB().gCnn.Execute(QStringLiteral("SELECT * FROM V_MV_CPTE")); }}, reportero);
    };
    const auto global = [](const vb::VbError& e) { return ModGlobal::MensajeError(e, QVariant(), QStringLiteral("R1")); };
    const auto datos = [](const vb::VbError& e) { return gDB().TratamientoErrores(e, {}, QStringLiteral("R2")); };
    {
        const BaseDanada::Accion accion;
        // The damage is met three times in one action: a query through MensajeError, a read of a
        // recordset that was never opened, and a query through TratamientoErrores.
        leer(global);
        ado::Recordset cerrado;
        vb::RunSteps({[&] { (void)cerrado.Eof(); }}, global);
        leer(datos);
    }
    // The two later failures are logged but show no box, because the first has already told of the
    // damage in this action.
    ASSERT_EQ(operator_.shown().size(), 1) << operator_.shown().last().prompt.toStdString();
    EXPECT_EQ(operator_.shown().first().title, QString::fromUtf8("Base de datos dañada"));
    const QStringList lineas = LineasDelLog(home_.path());
    ASSERT_EQ(lineas.size(), 3) << lineas.join(QLatin1Char('\n')).toStdString();
    const char* propias[] = {"database disk image is malformed", "Operation is not allowed when the object is closed",
                             "database disk image is malformed"};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(lineas[i].contains(QLatin1String(propias[i]))) << lineas[i].toStdString();
    EXPECT_TRUE(lineas[0].contains(QFileInfo(db_.file).fileName())) << lineas[0].toStdString();
    // The closed-recordset error keeps its own words and does not name the database file.
    EXPECT_FALSE(lineas[1].contains(QFileInfo(db_.file).fileName())) << lineas[1].toStdString();
}

// Damage that a connection of another thread meets (a report, the statistics)
// during an action is not the action's: its own errors are told as themselves.
TEST_F(ReportesBaseDanada, DamageMetOnAnotherThreadMutesNoAction) {
    // The connection string is captured by value, so the thread holds its own copy.
    const QString cadena = db_.connectionString();
    const BaseDanada::Accion accion;
    std::thread otro([cadena] {
        ado::Connection cn;
        try {
            cn.Open(cadena);
            // The other thread's damage error is swallowed; only its effect on the action matters.
            cn.Execute(QStringLiteral("SELECT * FROM V_MV_CPTE"));
        } catch (const vb::VbError&) {
        }
    });
    otro.join();
    // Damage met on another thread is not recorded against this thread's action.
    EXPECT_FALSE(BaseDanada::Hallada());
    // The next read of TA_CONFIGURACION is made to fail with code 5, which this fixture reports as
    // a lock time-out.
    ado::testing::FailRead(QStringLiteral("TA_CONFIGURACION"), 5);
    vb::RunSteps({[] { gDB().gCnn.Execute(QStringLiteral("SELECT * FROM TA_CONFIGURACION")); }},
                 [](const vb::VbError& e) { return ModGlobal::MensajeError(e, QVariant(), QStringLiteral("Leer")); });
    // Injected faults are cleared so they do not reach later reads.
    ado::testing::ClearFaults();
    // The lock error inside the same action still shows its own box.
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_TRUE(operator_.shown().first().prompt.contains(QLatin1String("Lock request time out period exceeded.")))
        << operator_.shown().first().prompt.toStdString();
}

// Damage met in silence in one action is told when that action ends; in the next
// action a failure of another kind is told in its own words, box and log line.
TEST_F(ReportesBaseDanada, AfterAnActionThatMetTheDamageOtherErrorsAreToldAsThemselves) {
    const struct {
        const char* caso;
        // The table maps each code to the words the box and log must show, e.g. 13 to "database or
        // disk is full".
        int codigoSqlite;  // the next read fails so (0: the read is of a closed recordset)
        const char* texto;
    } casos[] = {
        {"a lock time-out", 5, "Lock request time out period exceeded."},
        {"a full disk", 13, "database or disk is full"},
        {"an I/O error", 10, "disk I/O error"},
        {"a closed recordset of its own", 0, "Operation is not allowed when the object is closed."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const int desde = operator_.shown().size();
        {
            const BaseDanada::Accion accion;
            // Errors here are ignored with no box; the damage is told only when this action's
            // scope ends.
            vb::RunStepsIgnoringErrors({[] { gDB().gCnn.Execute(QStringLiteral("SELECT * FROM V_MV_CPTE")); }});
        }
        // Exactly one box has been added by the time the first action closes.
        ASSERT_EQ(operator_.shown().size(), desde + 1) << "the damage is told when its action ends";
        EXPECT_EQ(operator_.shown().last().title, QString::fromUtf8("Base de datos dañada"));

        // The line count is taken now, so the second action must add exactly one more line.
        const int lineas = LineasDelLog(home_.path()).size();
        {
            const BaseDanada::Accion accion;
            const auto reportero = [](const vb::VbError& e) {
                return ModGlobal::MensajeError(e, QVariant(), QStringLiteral("Leer"));
            };
            // A code of 0 takes the closed-recordset branch instead of injecting a read failure.
            if (c.codigoSqlite != 0) {
                ado::testing::FailRead(QStringLiteral("TA_CONFIGURACION"), c.codigoSqlite);
                vb::RunSteps({[] { gDB().gCnn.Execute(QStringLiteral("SELECT * FROM TA_CONFIGURACION")); }},
                             reportero);
                ado::testing::ClearFaults();
            } else {
                ado::Recordset cerrado;
                vb::RunSteps({[&] { (void)cerrado.Eof(); }}, reportero);
            }
        }
        ASSERT_EQ(operator_.shown().size(), desde + 2);
        // The second action's box is an ordinary error box, not another damage box.
        EXPECT_NE(operator_.shown().last().title, QString::fromUtf8("Base de datos dañada"));
        EXPECT_TRUE(operator_.shown().last().prompt.contains(QLatin1String(c.texto)))
            << operator_.shown().last().prompt.toStdString();
        const QStringList log = LineasDelLog(home_.path());
        ASSERT_EQ(log.size(), lineas + 1);
        EXPECT_TRUE(log.last().contains(QLatin1String(c.texto))) << log.last().toStdString();
    }
}

// The existence lookup (a cell's check, as in the cost-centre window) tells
// damage in the program's one box and writes it to the error log, with the file
// that failed, as the other reporters do.
TEST_F(ReportesBaseDanada, TheExistenceLookupThatMeetsTheDamageWritesItToTheLog) {
    gDB().gLogErr = QDir(home_.path()).filePath(QStringLiteral("VKERR.LOG"));
    {
        const BaseDanada::Accion accion;
        // A single existence lookup meets the damage, with no other reader in the action.
        gDB().ExisteEnTabla(QStringLiteral("V_MV_CPTE"), QStringLiteral("x"), QStringLiteral("TC"));
    }
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown().last().title, QString::fromUtf8("Base de datos dañada"));
    const QStringList log = LineasDelLog(home_.path());
    ASSERT_EQ(log.size(), 1);
    // The log line carries the engine's "malformed" words together with the database file's name.
    EXPECT_TRUE(log.last().contains(QLatin1String("malformed"))) << log.last().toStdString();
    EXPECT_TRUE(log.last().contains(QFileInfo(db_.file).fileName())) << log.last().toStdString();
}

}  // namespace
