/*
 * Tests the transaction runner GActualizarDatoScript against the embedded database of
 * apptest::DatabaseTest. The runner joins a statement list into one script headed BEGIN
 * TRANSACTION, sends it, and then commits or rolls back. Through reference arguments it hands back
 * the error flag, the native number, the script and a listing of the errors. On failure it may
 * show the operator a box and write a row to AUX_ERR, depending on the suppression flags and the
 * kind of failure. Several tests reconnect through a fake server that records each statement sent
 * or injects errors; others cover ArmarScriptTransaccion, RegistrarErrorBD and
 * TratarErrorGrabacion.
 */
#include "app/transacciones.h"

#include "app/app_db_test.h"
#include "app/formatting.h"
#include "data/test_engines.h"
#include "platform/sqlite/testing/seams.h"
#include "platform/vb/regional.h"
#include "shared_library/lib_sistema.h"

#include <QDateTime>
#include <QFile>

using namespace ModGlobal;

namespace {

const QString kCR = QStringLiteral("\r");

// The outputs of one run of the transaction runner, with the values the caller
// had in them before.
struct Outcome {
    // Each default differs from what a run sets, so a test can tell which outputs the runner left
    // alone: native stays -1 and the strings keep the caller's text.
    bool error = true;
    long native = -1;
    QString script = QStringLiteral("caller's script");
    QString text = QStringLiteral("caller's text");
};

class TransactionRunner : public apptest::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Exec(QStringLiteral("CREATE TABLE T (id int NOT NULL PRIMARY KEY, nombre varchar(10) COLLATE CI_AS "
                            "CHECK (length(nombre) <= 10))"));
        // Row 1 exists, so inserting id 1 again is a primary key duplicate.
        Exec(QStringLiteral("INSERT INTO T (id, nombre) VALUES (1, 'uno')"));
    }

    Outcome Send(const QStringList& list, bool noDuplicateMessage = false, bool noReferenceMessage = false) {
        Outcome run;
        GActualizarDatoScript(list, run.error, run.native, noDuplicateMessage, noReferenceMessage, run.script,
                              run.text, true);
        return run;
    }

    // Whether a statement on another connection can write: no transaction of the
    // runner holds the database.
    void ExpectNoOpenTransaction() {
        // The row is deleted again, so the counts of T checked later stay unchanged.
        EXPECT_NO_THROW(Exec(QStringLiteral("INSERT INTO T (id, nombre) VALUES (99, 'libre')")));
        EXPECT_NO_THROW(Exec(QStringLiteral("DELETE FROM T WHERE id = 99")));
    }

    QList<QVariantList> ErrorRows() {
        return Rows(QStringLiteral("SELECT Proceso, Error, Descripcion, SQL, pc, Usuario FROM AUX_ERR"));
    }

    // Reconnects the main object through a fake server that wraps the embedded engine.
    void ReconnectThrough(datatest::FakeServerScope& server) {
        // With the inner engine, the fake server both records the statements and runs them on the
        // real database. The reconnect makes gCnn go through the fake server.
        server->withInnerEngine = true;
        gDB().gCnn.Close();
        Connect(gDB());
    }
};

// The head is followed by three carriage returns. Each non-blank entry then follows with its own
// leading spaces and one carriage return, while blank entries such as "  " add nothing. A list
// with no statement gives an empty script with no head.
TEST(TransactionScript, StatementsFollowTheHeadEachAfterACarriageReturn) {
    EXPECT_EQ(ArmarScriptTransaccion({QString(), QStringLiteral("s1"), QStringLiteral("  "), QStringLiteral(" s2"), QString()}),
              QStringLiteral("BEGIN TRANSACTION ") + kCR + kCR + kCR + QStringLiteral("s1") + kCR + QStringLiteral(" s2") + kCR);
    EXPECT_EQ(ArmarScriptTransaccion({QString(), QStringLiteral(" \t"), QString()}), QString());
    EXPECT_EQ(ArmarScriptTransaccion({}), QString());
}

// Blank entries alone send nothing: error is false, native keeps -1 and both strings keep the
// caller's values.
TEST_F(TransactionRunner, AListWithoutStatementsSendsNothing) {
    datatest::FakeServerScope server;
    ReconnectThrough(server);
    server->executed.clear();
    const Outcome run = Send({QString(), QStringLiteral("   "), QString()});
    EXPECT_FALSE(run.error);
    EXPECT_EQ(run.native, -1);
    EXPECT_EQ(run.script, QStringLiteral("caller's script"));
    EXPECT_EQ(run.text, QStringLiteral("caller's text"));
    EXPECT_TRUE(server->executed.isEmpty());
}

// Success gives native 0, hands back the script and leaves the text alone. Exactly two statements
// are sent: the script and COMMIT TRANSACTION.
TEST_F(TransactionRunner, TwoStatementsCommitAsOneScript) {
    datatest::FakeServerScope server;
    ReconnectThrough(server);
    server->executed.clear();
    const QString s1 = QStringLiteral("INSERT INTO T (id, nombre) VALUES (2, 'dos')");
    const QString s2 = QStringLiteral("UPDATE T SET nombre = 'UNO' WHERE id = 1");
    const Outcome run = Send({QString(), s1, QString(), s2, QString()});
    EXPECT_FALSE(run.error);
    EXPECT_EQ(run.native, 0);
    EXPECT_EQ(run.text, QStringLiteral("caller's text"));
    EXPECT_EQ(run.script, QStringLiteral("BEGIN TRANSACTION ") + kCR + kCR + kCR + s1 + kCR + s2 + kCR);
    EXPECT_EQ(server->executed, (QStringList{run.script, QStringLiteral("COMMIT TRANSACTION")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT id, nombre FROM T ORDER BY id")),
              (QList<QVariantList>{{1, QStringLiteral("UNO")}, {2, QStringLiteral("dos")}}));
    EXPECT_EQ(Count(QStringLiteral("AUX_ERR")), 0);
    EXPECT_TRUE(operator_.shown().isEmpty());
    ExpectNoOpenTransaction();
}

// The @Admin_ prefix is removed from the statement before it is sent. With the duplicate
// suppressed, the text is the bare description without the "native : " form, no box is shown, the
// connection's errors are cleared and only row 1 remains.
TEST_F(TransactionRunner, ASuppressedDuplicateRollsBackSilentlyAndWritesNoErrorRow) {
    const QString insert = QStringLiteral("INSERT INTO T (id, nombre) VALUES (2, 'dos')");
    const QString duplicate = QStringLiteral("INSERT INTO @Admin_T (id, nombre) VALUES (1, 'otro')");
    const Outcome run = Send({QString(), insert, QString(), duplicate, QString()}, true, false);
    EXPECT_EQ(run.script, ArmarScriptTransaccion({insert, QStringLiteral("INSERT INTO T (id, nombre) VALUES (1, 'otro')")}))
        << "the script comes back as it was sent, without its markers";
    EXPECT_TRUE(run.error);
    EXPECT_EQ(run.native, 2627);
    EXPECT_TRUE(run.text.startsWith(QStringLiteral("Violation of PRIMARY KEY constraint"))) << run.text.toStdString();
    EXPECT_FALSE(run.text.contains(QStringLiteral(" : ")));
    EXPECT_TRUE(operator_.shown().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("T")), 1) << "the first statement of the script is rolled back";
    EXPECT_TRUE(gDB().gCnn.Errors().isEmpty());
    ExpectNoOpenTransaction();

    // The caller expects it (it renumbers and retries): no error to log.
    EXPECT_TRUE(ErrorRows().isEmpty());
}

// A failed script of any length leaves an error row of bounded size: its
// beginning and how long it was.
TEST_F(TransactionRunner, AnErrorRowKeepsABoundedPartOfALongScript) {
    // After 300 good inserts and one duplicate, the SQL column of the row holds exactly
    // kLargoSqlError characters. All but its last 40 match the script's beginning, and its end
    // names the script's full length in characters.
    QStringList lista{QString()};
    for (int i = 0; i < 300; ++i) lista << QStringLiteral("INSERT INTO T (id, nombre) VALUES (%1, 'fila %1')").arg(100 + i);
    lista << QStringLiteral("INSERT INTO T (id, nombre) VALUES (1, 'otro')") << QString();
    const Outcome run = Send(lista, false, false);
    EXPECT_TRUE(run.error);
    EXPECT_EQ(run.native, 2627);
    ASSERT_GT(run.script.size(), kLargoSqlError);
    const QList<QVariantList> rows = ErrorRows();
    ASSERT_EQ(rows.size(), 1);
    const QString sql = rows[0][3].toString();
    EXPECT_EQ(sql.size(), kLargoSqlError);
    EXPECT_TRUE(run.script.startsWith(sql.left(kLargoSqlError - 40)));
    EXPECT_TRUE(sql.endsWith(QStringLiteral("(%1 caracteres)").arg(run.script.size()))) << sql.right(60).toStdString();
    EXPECT_EQ(Count(QStringLiteral("T")), 1);
}

// Each flag silences only its own kind of error: 2627 is hidden only by noDuplicate, and 547 only
// by noReference. Every case writes an error row except a suppressed duplicate. A suppressed
// reference error keeps its row, with a description of 250 blanks.
TEST_F(TransactionRunner, TheListingNamesEveryErrorButTheLastAndIsShownUnlessSuppressed) {
    Exec(QStringLiteral("CREATE TABLE P (id int NOT NULL PRIMARY KEY)"));
    Exec(QStringLiteral("CREATE TABLE H (id int NOT NULL PRIMARY KEY, pid int REFERENCES P (id))"));
    const QString duplicate = QStringLiteral("INSERT INTO T (id, nombre) VALUES (1, 'otro')");
    const QString reference = QStringLiteral("INSERT INTO H (id, pid) VALUES (1, 5)");
    struct Case {
        QString statement;
        bool noDuplicate;
        bool noReference;
        long native;
        bool shown;
    };
    const Case cases[] = {
        {duplicate, false, false, 2627, true}, {duplicate, false, true, 2627, true},
        {duplicate, true, true, 2627, false},  {reference, false, false, 547, true},
        {reference, true, false, 547, true},   {reference, false, true, 547, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.toStdString() + " " + std::to_string(c.noDuplicate) + std::to_string(c.noReference));
        const qsizetype before = operator_.shown().size();
        // AUX_ERR is emptied so that each case counts only its own row.
        Exec(QStringLiteral("DELETE FROM AUX_ERR"));
        const Outcome run = Send({QString(), c.statement, QString()}, c.noDuplicate, c.noReference);
        EXPECT_TRUE(run.error);
        EXPECT_EQ(run.native, c.native);
        const QList<QVariantList> rows = ErrorRows();
        // A duplicate the caller expects is no error to log.
        const bool registrada = !(c.noDuplicate && c.native == 2627);
        ASSERT_EQ(rows.size(), registrada ? 1 : 0);
        if (c.shown) {
            // One line: the trailing "statement has been terminated" entry is not listed.
            EXPECT_TRUE(run.text.startsWith(QString::number(c.native) + QStringLiteral(" : "))) << run.text.toStdString();
            EXPECT_EQ(run.text.count(QStringLiteral("\r\n")), 1);
            EXPECT_TRUE(run.text.endsWith(QStringLiteral("\r\n")));
            ASSERT_EQ(operator_.shown().size(), before + 1);
            const vb::ShownBox& box = operator_.shown().last();
            EXPECT_EQ(box.prompt, run.text);
            EXPECT_EQ(box.buttons, vb::vbCritical + vb::vbOKOnly);
            EXPECT_EQ(box.title, QStringLiteral("Aviso al Operador!"));
            // The description column holds the text padded or cut to exactly 250 characters.
            EXPECT_EQ(rows[0][2].toString(), run.text.leftJustified(250, QLatin1Char(' '), true));
        } else {
            EXPECT_EQ(operator_.shown().size(), before);
            if (registrada) EXPECT_EQ(rows[0][2].toString(), QString(250, QLatin1Char(' ')));
        }
        ExpectNoOpenTransaction();
    }
}

// An engine that adds one more provider error to every failing statement.
class ThirdErrorEngine : public datatest::FakeEngine {
public:
    using FakeEngine::FakeEngine;
    // On a failure it appends a third error, native 3, to those the fake engine reported, and
    // rethrows the same exception.
    ado::ExecOutcome execute(const QString& sql, ado::Errors& errors) override {
        try {
            return FakeEngine::execute(sql, errors);
        } catch (const vb::VbError&) {
            errors.Append(datatest::ProviderError(vb::E_FAIL, QStringLiteral("third"), QStringLiteral("01000"), 3));
            throw;
        }
    }
};

// The override takes effect at the reconnect and is removed after the run, so later connections
// get the default engine. With three errors the text has two lines, each ending in CR LF, so
// splitting it gives a third, empty part.
TEST_F(TransactionRunner, ThreeProviderErrorsListTheFirstTwo) {
    auto server = std::make_shared<datatest::FakeServer>();
    ado::SetEngineOverride([server](const ado::ConnectionSettings&) -> std::unique_ptr<ado::Engine> {
        return std::make_unique<ThirdErrorEngine>(server, ado::MakeSqliteEngine());
    });
    gDB().gCnn.Close();
    Connect(gDB());
    const Outcome run = Send({QString(), QStringLiteral("INSERT INTO T (id, nombre) VALUES (1, 'otro')"), QString()});
    ado::SetEngineOverride({});
    EXPECT_EQ(run.native, 2627);
    const QStringList lines = run.text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << run.text.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2627 : Violation of PRIMARY KEY")));
    EXPECT_EQ(lines[1], QStringLiteral("3621 : The statement has been terminated."));
    EXPECT_EQ(lines[2], QString());
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].prompt, run.text);
}

// An error of native 8152 left in the connection's collection before the run does not make the
// successful script fail.
TEST_F(TransactionRunner, ErrorsLeftFromEarlierStatementsAreNotTakenForTheScripts) {
    gDB().gCnn.Errors().Append(datatest::ProviderError(vb::E_FAIL, QStringLiteral("earlier"), QString(), 8152));
    const Outcome run = Send({QString(), QStringLiteral("INSERT INTO T (id, nombre) VALUES (2, 'dos')"), QString()});
    EXPECT_FALSE(run.error);
    EXPECT_EQ(run.native, 0);
    EXPECT_EQ(Count(QStringLiteral("T")), 2);
}

// Only COMMIT TRANSACTION fails, with native 11. The runner then sends ROLLBACK TRANSACTION, so
// the insert is undone, and an error row is still written.
TEST_F(TransactionRunner, ACommitTheDatabaseRefusesIsAFailedSaveAndIsRolledBack) {
    datatest::FakeServerScope server;
    ReconnectThrough(server);
    server->statementError = [](const QString& sql) -> std::optional<ado::Error> {
        if (sql == QStringLiteral("COMMIT TRANSACTION"))
            return datatest::ProviderError(vb::E_FAIL, QStringLiteral("General network error."), QStringLiteral("08S01"), 11);
        return std::nullopt;
    };
    server->executed.clear();
    const Outcome run = Send({QString(), QStringLiteral("INSERT INTO T (id, nombre) VALUES (2, 'dos')"), QString()});
    server->statementError = nullptr;
    EXPECT_TRUE(run.error);
    EXPECT_EQ(run.native, 11);
    EXPECT_EQ(run.text, QStringLiteral("11 : General network error.\r\n"));
    EXPECT_EQ(server->executedContaining(QStringLiteral("TRANSACTION")),
              (QStringList{run.script, QStringLiteral("COMMIT TRANSACTION"), QStringLiteral("ROLLBACK TRANSACTION")}));
    EXPECT_EQ(Count(QStringLiteral("T")), 1);
    EXPECT_EQ(Count(QStringLiteral("AUX_ERR")), 1);
    ExpectNoOpenTransaction();
}

// A database that failed under the script (its file could not be read) gets no
// error row: nothing more is written into it. The error goes to the program's
// log, and the box says that nothing was saved; nothing more is written into it
// until the program starts again. A link to a server that failed
// is no failure of the database: its row is written once the link is back.
TEST_F(TransactionRunner, ADatabaseThatFailedUnderTheScriptGetsNoErrorRowAndTheLogKeepsTheError) {
    datatest::FakeServerScope server;
    ReconnectThrough(server);
    server->executed.clear();
    // The engine fails the insert as SQLite fails a read the disk refused.
    ado::testing::FailRead(QStringLiteral("INSERT INTO T"), 266);
    const Outcome run = Send({QString(), QStringLiteral("INSERT INTO T (id, nombre) VALUES (2, 'dos')"), QString()});
    // Whether the fault fired is read before the faults are cleared.
    const bool fallo = ado::testing::FaultFired();
    ado::testing::ClearFaults();
    ASSERT_TRUE(fallo);
    EXPECT_TRUE(run.error);
    EXPECT_EQ(run.native, 266);
    // No statement touching AUX_ERR is even sent to the failed database.
    EXPECT_EQ(server->executedContaining(QStringLiteral("AUX_ERR")), QStringList{});
    EXPECT_EQ(Count(QStringLiteral("AUX_ERR")), 0);
    EXPECT_EQ(Count(QStringLiteral("T")), 1);
    ASSERT_EQ(operator_.shown().size(), 1);
    const vb::ShownBox& box = operator_.shown().first();
    EXPECT_EQ(box.title, QStringLiteral("Aviso al Operador!"));
    EXPECT_TRUE(box.prompt.startsWith(QString::fromUtf8("La base de datos falló mientras se grababa: no se ha grabado nada")))
        << box.prompt.toStdString();
    EXPECT_TRUE(box.prompt.endsWith(run.text)) << box.prompt.toStdString();
    QFile log(RutaLogErrores());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lineas = log.readAll();
    EXPECT_TRUE(lineas.contains("GActualizarDatoScript")) << lineas.toStdString();
    EXPECT_TRUE(lineas.contains("266 : disk I/O error")) << lineas.toStdString();
    // Nothing is written into a database whose disk failed until the program
    // starts again; started again, no transaction of the runner holds it.
    EXPECT_THROW(Exec(QStringLiteral("INSERT INTO T (id, nombre) VALUES (99, 'libre')")), vb::VbError);
    // This stands for a restart of the program, after which the database can be written to again.
    ado::testing::ForgetFailedDisks();
    ExpectNoOpenTransaction();
}

// With the connection closed, the error reporter's box names GActualizarDatoScript in its title.
// Answered with Ignore, the run fails with native still -1.
TEST_F(TransactionRunner, AClosedConnectionIsReportedAndTheSaveDoesNotPassForDone) {
    gDB().gCnn.Close();
    operator_.answers({vb::vbIgnore});
    const Outcome failed = Send({QString(), QStringLiteral("INSERT INTO T (id, nombre) VALUES (2, 'dos')"), QString()});
    EXPECT_TRUE(failed.error);
    EXPECT_EQ(failed.native, -1);
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_TRUE(operator_.shown()[0].title.contains(QStringLiteral(" - GActualizarDatoScript ")));

    // Retry after the connection is back sends the script.
    vb::SetMsgBoxHandler([this](const QString&, int, const QString&) {
        Connect(gDB());
        return int(vb::vbRetry);
    });
    const Outcome saved = Send({QString(), QStringLiteral("INSERT INTO T (id, nombre) VALUES (2, 'dos')"), QString()});
    EXPECT_FALSE(saved.error);
    EXPECT_EQ(saved.native, 0);
    EXPECT_EQ(Count(QStringLiteral("T")), 2);
}

// An empty process name is written as the program's executable name. The description is cut or
// blank-padded to 250 characters.
TEST_F(TransactionRunner, TheErrorRowCutsTheDescriptionAndNamesTheProgramWhenNoProcessIsGiven) {
    RegistrarErrorBD(QStringLiteral("script"), QString(), 8152, QString(300, QLatin1Char('x')));
    RegistrarErrorBD(QStringLiteral("script"), QStringLiteral("Proceso"), 515, QStringLiteral("corta"));
    const QList<QVariantList> rows =
        Rows(QStringLiteral("SELECT Proceso, Error, Descripcion FROM AUX_ERR ORDER BY ID"));
    EXPECT_EQ(rows, (QList<QVariantList>{{vb::AppExeName(), 8152, QString(250, QLatin1Char('x'))},
                                         {QStringLiteral("Proceso"), 515, QStringLiteral("corta").leftJustified(250)}}));
}

// With AUX_ERR gone the row cannot be written, and the fallback answers Ignore to any box. The run
// still reports 2627 and leaves no transaction open.
TEST_F(TransactionRunner, AMissingErrorTableLosesTheRowAndNothingElse) {
    Exec(QStringLiteral("DROP TABLE AUX_ERR"));
    operator_.fallback(vb::vbIgnore);
    const Outcome run = Send({QString(), QStringLiteral("INSERT INTO T (id, nombre) VALUES (1, 'otro')"), QString()}, true);
    EXPECT_TRUE(run.error);
    EXPECT_EQ(run.native, 2627);
    ExpectNoOpenTransaction();
}

// ---- Save-error messages ----------------------------------------------------

class SaveErrorMessages : public apptest::DatabaseTest {};

// TratarErrorGrabacion picks its message from the error number and the native of the provider
// error. Wrong type and native 1010 give the conversion box naming the field, 515 gives the null
// box and 2627 the duplicate box, all returning 0. Without a provider error, or with another
// native, it shows the error reporter's box and returns from the answer: Retry 4, Abort 3, Ignore
// 5, Cancel 0.
TEST_F(SaveErrorMessages, EachErrorGetsItsMessageAndAnswer) {
    const QString conversion = QStringLiteral(
        "Verifique las siguientes opciones: \r\n\r\n1) Ha ingresado letras donde debe ingresar numeros\r\n\r\n"
        "2) Debe ingresar una fecha y el formato es incorrecto\r\n\r\nEn el campo: Precio");
    struct Case {
        const char* name;
        long number;                 // of the error handed over
        std::optional<long> native;  // of the provider error in the collection
        int answer;                  // the operator's
        QString prompt;              // empty: the error reporter's box
        QString title;               // a part of the title
        int result;
        bool cleared;                // the collection is empty afterwards
    };
    const QString duplicate = QStringLiteral(
        "Descripcion del Error: 2627 - desc\r\n\r\nLa grabacion se ha cancelado... Cambie el campo principal e "
        "intente grabar nuevamente");
    const Case cases[] = {
        {"wrong type", vb::adErrWrongType, 2627, vb::vbOK, conversion, QStringLiteral("Error en conversion de datos"), 0, false},
        {"no provider error, retry", 13, std::nullopt, vb::vbRetry, {}, QStringLiteral(" - Actualizar Datos "), 4, true},
        {"no provider error, abort", 13, std::nullopt, vb::vbAbort, {}, QStringLiteral(" - Actualizar Datos "), 3, true},
        {"no provider error, cancel", 13, std::nullopt, vb::vbCancel, {}, QStringLiteral(" - Actualizar Datos "), 0, true},
        {"conversion", vb::E_FAIL, 1010, vb::vbOK, conversion, QStringLiteral("Error en conversion de datos "), 0, true},
        {"null", vb::E_FAIL, 515, vb::vbOK, QStringLiteral("Descripcion del Error: 515 - desc"),
         QStringLiteral("Error en conversion de datos - NULOS NO PERMITIDO"), 0, true},
        {"duplicate", vb::E_FAIL, 2627, vb::vbOK, duplicate, QStringLiteral("Clave Duplicada"), 0, true},
        {"other, ignore", vb::E_FAIL, 8152, vb::vbIgnore, {}, QStringLiteral(" - Actualizar Datos "), 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = operator_.shown().size();
        operator_.answers({c.answer});
        ado::Errors& errors = gDB().gCnn.Errors();
        // Each case starts from an empty collection and adds its own provider error if it has one.
        errors.Clear();
        if (c.native) errors.Append(datatest::ProviderError(c.number, QStringLiteral("desc"), QString(), *c.native));
        const int result = TratarErrorGrabacion(vb::VbError(c.number, QStringLiteral("desc"), QStringLiteral("src")),
                                                QStringLiteral("Precio"));
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(operator_.shown().size(), before + 1);
        const vb::ShownBox& box = operator_.shown().last();
        if (!c.prompt.isEmpty()) {
            EXPECT_EQ(box.prompt, c.prompt);
            EXPECT_EQ(box.title, c.title);
            EXPECT_EQ(box.buttons, vb::vbCritical + vb::vbOKOnly);
        } else {
            EXPECT_TRUE(box.title.contains(c.title)) << box.title.toStdString();
        }
        if (c.native) {
            // A wrong-type error keeps the collection even with native 2627, and so does an answer
            // of Ignore. The 1010, 515 and 2627 messages clear it.
            EXPECT_EQ(errors.isEmpty(), c.cleared);
        }
    }
}

}  // namespace
