// DB_Dll on the embedded engine, with a connection that can drop.
#include <gtest/gtest.h>

#include <QFile>

#include "data/db_dll.h"
#include "data/test_engines.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "testsupport/test_support.h"
#include "platform/vb/testing/scripted_operator.h"
#include "data/testing/reset.h"

namespace {

// The rows these tests read, on top of db/schema.sql.
const char kDatos[] = R"sql(
INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('mvtest', 0);
INSERT INTO MA_CUENTAS (Codigo, Descripcion, Confidencial) VALUES ('1', 'Caja', 0), ('2', 'Sueldos', 1), (' 12', 'Banco', 0);
INSERT INTO V_MA_ARTICULOS (IDARTICULO) VALUES ('0001'), ('0999'), (' 150'), ('  20');
)sql";

// Fixture that builds a database from db/schema.sql followed by kDatos and reaches it through the
// fake server with the inner engine on. It connects through gDB() before each test, so every test
// starts connected as mvtest, who is not an administrator. op answers and records message boxes,
// and server counts the opens and statements.
class Embedded : public ::testing::Test {
protected:
    // The steps run in this order because Connect reads base.name, base.login and base.password,
    // so base must be created first. withInnerEngine is set before Connect so the opening
    // connection already uses it.
    void SetUp() override {
        QFile schema(testsupport::sourcePath(QStringLiteral("db/schema.sql")));
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        ado::testing::TestDatabaseOptions options;
        // kDatos inserts into tables that schema.sql creates, so it is appended after the schema
        // in a single script.
        options.schemaSql = QString::fromUtf8(schema.readAll()) + QString::fromUtf8(kDatos);
        base = ado::testing::CreateTestDatabase(options);
        server->withInnerEngine = true;
        Connect();
    }
    // The data globals behind gDB() outlive a test, so they are reset here, or the next test would
    // start with this one's connection and flags.
    void TearDown() override { data::testing::resetDataGlobals(); }

    // Connect resets the globals before it opens. A second call, as in the administrator test,
    // therefore reads gEsAdmin from the database again instead of keeping the value a test
    // assigned.
    void Connect() {
        data::testing::resetDataGlobals();
        gDB().gServidor = QStringLiteral("(localdb)");
        gDB().gDBName = base.name;
        gDB().gUsuario = base.login;
        gDB().gUserPassWord = base.password;
        gDB().OpenServerADODB(false, ado::adUseClient, QString(), true, true);
        ASSERT_TRUE(gDB().gOpenFlag);
        // Clearing the statement record after connecting leaves server->executed holding only what
        // the test itself sends, which the exact-list checks below need.
        server->executed.clear();
    }

    // Execute copies the SQL because EjecutaConsultaSQL takes a non-const reference and can
    // rewrite the caller's text, as the marker tests show. It then asserts that the connection's
    // error collection is empty.
    void Execute(const QString& sql) {
        QString s = sql;
        long n = 0;
        gDB().EjecutaConsultaSQL(s, n);
        ASSERT_TRUE(gDB().gCnn.Errors().isEmpty()) << sql.toStdString();
    }

    // Codes reads column 0 from the current row until Eof and moves the recordset as it goes. It
    // leaves the recordset at Eof, so a second call on the same recordset returns an empty list.
    QStringList Codes(ado::Recordset& rs) {
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext()) out << rs.value(0).toString();
        return out;
    }

    // home provides paths under the application home. The error log VKERR.LOG is read from
    // home.file().
    testsupport::AppHome home;
    // op hands out the queued answers from answers() and records every box in shown(). A test that
    // queues nothing expects no box at all.
    vb::testing::ScriptedOperator op;
    datatest::FakeServerScope server;
    ado::testing::TestDatabase base;
};

// The connection string is compared both with the base's own and in full. gEsAdmin is set before
// the UPDATE, but the Connect that follows resets every global, so the true seen afterwards comes
// from the updated TA_USUARIOS row.
TEST_F(Embedded, OpensWithTheDocumentedStringAndReadsTheAdministratorFlag) {
    EXPECT_EQ(gDB().gConnString, base.connectionString());
    EXPECT_EQ(gDB().gConnString,
              "PROVIDER=SQLOLEDB;Server=(localdb);Database =prueba;UId=mvtest;Pwd=" + base.password + ";");
    EXPECT_FALSE(gDB().gEsAdmin);
    gDB().gEsAdmin = true;
    Execute(QStringLiteral("UPDATE TA_USUARIOS SET Administrador = 1 WHERE nombre = 'mvtest'"));
    Connect();
    EXPECT_TRUE(gDB().gEsAdmin);
    EXPECT_TRUE(op.shown().isEmpty());
}

// With dropsLeft at 1 the first send fails and AbrirRecordset reconnects silently. opened grows
// from 1 (SetUp) to 2. The view hides confidential account '2', and " 12" sorts before "1" because
// a space sorts before a digit.
TEST_F(Embedded, OneDropIsAbsorbedWithoutAMessage) {
    server->dropsLeft = 1;
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT Codigo FROM SS_MA_CUENTAS ORDER BY Codigo");
    gDB().AbrirRecordset(sql, rs);
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(Codes(rs), QStringList({" 12", "1"}));
    EXPECT_TRUE(op.shown().isEmpty());
    EXPECT_EQ(server->opened.size(), 2) << "one reconnection";
    EXPECT_TRUE(gDB().gOpenFlag);
}

// The first drop is absorbed by a reconnection, and the second in the same call goes to the error
// box. Retry runs the open again with no drops left, so it succeeds. opened is 3: SetUp plus two
// reconnections.
TEST_F(Embedded, ASecondDropInTheSameCallReachesTheReporter) {
    server->dropsLeft = 2;
    op.answers({vb::vbRetry});
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT Codigo FROM SS_MA_CUENTAS ORDER BY Codigo");
    gDB().AbrirRecordset(sql, rs);
    ASSERT_EQ(op.shown().size(), 1);
    const vb::ShownBox box = op.shown().first();
    EXPECT_TRUE(box.title.endsWith(QLatin1String(" - AbrirRecordset Aviso al operador!!! - 5 ")))
        << box.title.toStdString();
    EXPECT_EQ(
        box.prompt,
        "Ha ocurrido el Siguiente Error (-2147467259) [DBNETLIB][ConnectionWrite (send()).]General network error.");
    EXPECT_EQ(server->opened.size(), 3) << "both drops were reconnected";
    ASSERT_EQ(rs.State(), ado::adStateOpen) << "Retry ran the open again";
    EXPECT_EQ(Codes(rs), QStringList({" 12", "1"}));
    QFile log(home.file("VKERR.LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        log.readAll().contains("Rutina: - AbrirRecordset Mensaje Ha ocurrido el Siguiente Error (-2147467259)"));

    // Abort leaves the recordset closed
    server->dropsLeft = 2;
    // Here two drops again lead to the box, but Abort is answered this time, so the open is not
    // repeated and rs ends closed.
    op.answers({vb::vbAbort});
    gDB().AbrirRecordset(sql, rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
}

// The drop triggers a reconnection that cannot succeed. Each failure asks the Yes/No critical
// question: the queued Yes tries again and fails, and No ends the program by throwing ProgramEnded
// out of AbrirRecordset, with gOpenFlag left false.
TEST_F(Embedded, AnUnreachableDatabaseAsksAndNoEndsTheProgram) {
    server->dropsLeft = 1;
    server->unreachable = true;
    op.answers({vb::vbYes, vb::vbNo});
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT Codigo FROM MA_CUENTAS");
    EXPECT_THROW(gDB().AbrirRecordset(sql, rs), vb::ProgramEnded);
    ASSERT_EQ(op.shown().size(), 2) << "Yes tried again and asked again";
    for (const vb::ShownBox& box : op.shown()) {
        EXPECT_EQ(box.title, "AVISO AL OPERADOR");
        EXPECT_EQ(box.buttons, vb::vbYesNo + vb::vbCritical);
        EXPECT_EQ(box.prompt,
                  "\r\n\r\n\r\nSe perdio la conexion con la base de datos prueba\r\n Servidor (localdb)\r\n\r\n"
                  "Elija SI para reintentar conectarse\r\nElija NO para cerrar la aplicacion\r\n\r\n\r\n");
    }
    EXPECT_FALSE(gDB().gOpenFlag);
}

// While boxes are held a save runs in its transaction, which a lost link took
// with it: no reconnection (the rest of the save would run outside any
// transaction) and no question; the loss is told as the error it is, answered
// unseen, and the recordset stays closed. Where the operator sees it, the next
// reading reconnects or asks, and his No ends the program.
TEST_F(Embedded, ALinkLostWhileBoxesAreHeldIsAnErrorWithoutReconnectionOrQuestion) {
    server->dropsLeft = 1;
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT Codigo FROM MA_CUENTAS");
    // abiertas records the open count before the held read, so the check after the block proves
    // that no reconnection happened.
    const qsizetype abiertas = server->opened.size();
    {
        // While retenidas is alive, boxes are kept in kept() instead of reaching op, which is why
        // op.shown() is still empty after the block.
        vb::HeldBoxes retenidas;
        EXPECT_NO_THROW(gDB().AbrirRecordset(sql, rs));
        ASSERT_EQ(retenidas.kept().size(), 1);
        EXPECT_EQ(retenidas.kept().first().buttons, vb::vbAbortRetryIgnore + vb::vbCritical);
        EXPECT_TRUE(retenidas.kept().first().prompt.contains(QLatin1String("General network error")));
    }
    EXPECT_TRUE(op.shown().isEmpty());
    EXPECT_EQ(server->opened.size(), abiertas);
    EXPECT_EQ(rs.State(), ado::adStateClosed);

    // With the database unreachable, the next read outside held boxes comes to the Yes/No
    // question. The single queued No ends the program after one box.
    server->unreachable = true;
    op.answers({vb::vbNo});
    EXPECT_THROW(gDB().AbrirRecordset(sql, rs), vb::ProgramEnded);
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_EQ(op.shown().first().title, QStringLiteral("AVISO AL OPERADOR"));
}

// A provider failure that is no failure of the link (the database's file failed
// under a read, or a failure the provider does not place in a connection class)
// is reported as itself: no reconnection, which cannot mend a file and whose
// close writes into it.
TEST_F(Embedded, AFailureThatIsNoLostLinkIsReportedWithoutReconnecting) {
    // There are two provider failures: a disk I/O error that carries a SQL state and a native
    // code, and an unspecified error with no state. op.shown() accumulates across rounds, so each
    // round compares with its own starting count.
    const struct {
        const char* caso;
        ado::Error error;
    } casos[] = {
        {"a read of the file failed", datatest::ProviderError(vb::E_FAIL, QStringLiteral("disk I/O error"),
                                                               QStringLiteral("HY000"), 266)},
        {"no state given", datatest::ProviderError(vb::E_FAIL, QStringLiteral("Unspecified error"))},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const qsizetype abiertas = server->opened.size();
        const qsizetype mostradas = op.shown().size();
        // The hook captures c by reference and fails only statements that name MA_CUENTAS. It is
        // cleared right after the call so it does not outlive the loop iteration that owns c.
        server->statementError = [&c](const QString& sql) -> std::optional<ado::Error> {
            if (sql.contains(QLatin1String("MA_CUENTAS"))) return c.error;
            return std::nullopt;
        };
        op.answers({vb::vbAbort});
        ado::Recordset rs;
        QString sql = QStringLiteral("SELECT Codigo FROM MA_CUENTAS");
        gDB().AbrirRecordset(sql, rs);
        server->statementError = nullptr;
        EXPECT_EQ(server->opened.size(), abiertas) << "no reconnection";
        ASSERT_EQ(op.shown().size(), mostradas + 1);
        EXPECT_TRUE(op.shown().last().title.contains(QLatin1String(" - AbrirRecordset ")));
        EXPECT_TRUE(op.shown().last().prompt.endsWith(c.error.Description)) << op.shown().last().prompt.toStdString();
        EXPECT_EQ(rs.State(), ado::adStateClosed);
        EXPECT_TRUE(gDB().gOpenFlag);
    }
}

// Trace: the drop starts reconnection, and two refused opens pass without a box. The first Yes
// leads to a third refusal and a second box. The second Yes reconnects, the statement runs again,
// and it returns '1'.
TEST_F(Embedded, YesKeepsTryingUntilTheDatabaseIsBack) {
    server->dropsLeft = 1;
    server->refusedOpens = 3;  // two quiet attempts, then one after the first Yes
    op.answers({vb::vbYes, vb::vbYes});
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT Codigo FROM MA_CUENTAS WHERE Codigo = '1'");
    gDB().AbrirRecordset(sql, rs);
    EXPECT_EQ(op.shown().size(), 2);
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(Codes(rs), QStringList{"1"});
    EXPECT_TRUE(gDB().gOpenFlag);
}

// For a user who is not an administrator, AbrirRecordset rewrites MA_CUENTAS to SS_MA_CUENTAS in
// the caller's variable and sends only that text. The @Admin_ marker is matched in any letter case
// and reads the plain table, so '2' appears as well.
TEST_F(Embedded, AUserWhoIsNotAdministratorReadsTheRestrictedView) {
    ASSERT_FALSE(gDB().gEsAdmin);
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT Codigo FROM MA_CUENTAS ORDER BY Codigo");
    gDB().AbrirRecordset(sql, rs);
    EXPECT_EQ(sql, "SELECT Codigo FROM SS_MA_CUENTAS ORDER BY Codigo");
    EXPECT_EQ(server->executed, QStringList{sql});
    EXPECT_EQ(Codes(rs), QStringList({" 12", "1"})) << "the confidential account is not seen";

    QString real = QStringLiteral("SELECT Codigo FROM @Admin_MA_CUENTAS ORDER BY Codigo");
    gDB().AbrirRecordset(real, rs);
    EXPECT_EQ(Codes(rs), QStringList({" 12", "1", "2"}));
}

// The @ADMIN_ marker is removed before sending, so the confidential row goes into MA_CUENTAS and
// the caller's variable shows the stripped statement. DatosTabla with the marker then finds that
// row.
TEST_F(Embedded, TheAdminMarkerReachesThePlainTable) {
    QString sql = QStringLiteral(
        "INSERT INTO @ADMIN_MA_CUENTAS (Codigo, Descripcion, Confidencial) VALUES ('3', 'Reservada', 1)");
    long affected = 0;
    gDB().EjecutaConsultaSQL(sql, affected);
    EXPECT_TRUE(gDB().gCnn.Errors().isEmpty());
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(sql, "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Confidencial) VALUES ('3', 'Reservada', 1)");
    EXPECT_EQ(server->executed, QStringList{sql});
    EXPECT_EQ(gDB().DatosTabla("@Admin_MA_CUENTAS", "3", "Descripcion", "Codigo"),
              QVariant(QStringLiteral("Reservada")));
}

// A marker's letters inside a value are the value's: stored and searched for as
// they are, by any user; the marker among the statement's words still goes.
TEST_F(Embedded, AMarkerInsideAValueIsPartOfTheValue) {
    // The round for the user who is not an administrator runs first, so only '5' exists when it
    // searches. The administrator round inserts '6' and sees both rows. In both rounds the quoted
    // 'a@Admin_' is stored and matched unchanged.
    for (const bool admin : {false, true}) {
        SCOPED_TRACE(admin);
        gDB().gEsAdmin = admin;
        const QString codigo = admin ? QStringLiteral("6") : QStringLiteral("5");
        QString insert = QStringLiteral("INSERT INTO @Admin_MA_CUENTAS (Codigo, Descripcion, Confidencial) VALUES ('") +
                         codigo + QStringLiteral("', 'a@Admin_', 0)");
        long affected = 0;
        gDB().EjecutaConsultaSQL(insert, affected);
        EXPECT_TRUE(gDB().gCnn.Errors().isEmpty());
        EXPECT_EQ(insert, QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Confidencial) VALUES ('") +
                              codigo + QStringLiteral("', 'a@Admin_', 0)"));
        EXPECT_EQ(gDB().DatosTabla("MA_CUENTAS", codigo, "Descripcion", "Codigo"), QVariant(QStringLiteral("a@Admin_")));

        ado::Recordset rs;
        QString busqueda = QStringLiteral("SELECT Codigo FROM MA_CUENTAS WHERE Descripcion LIKE '%@Admin_%' ORDER BY Codigo");
        gDB().AbrirRecordset(busqueda, rs);
        ASSERT_EQ(rs.State(), ado::adStateOpen);
        EXPECT_EQ(Codes(rs), admin ? QStringList({"5", "6"}) : QStringList({"5"}));
    }
    EXPECT_TRUE(op.shown().isEmpty());
}

// The cases are an insert of an existing code, an update with a 101-character description, and
// that same update inside a transaction script. None of them throws or shows a box. The provider's
// first error stays in gCnn.Errors() with the expected native code.
TEST_F(Embedded, FailedStatementsLeaveTheirErrorsForTheCaller) {
    const struct {
        const char* sql;
        long native;
    } cases[] = {
        {"INSERT INTO MA_CUENTAS (Codigo, Descripcion, Confidencial) VALUES ('1', 'Otra', 0)", 2627},
        {"UPDATE MA_CUENTAS SET Descripcion = '@' WHERE Codigo = '1'", 8152},
        {"BEGIN TRANSACTION \r\nUPDATE MA_CUENTAS SET Descripcion = '@' WHERE Codigo = '1'\r\nROLLBACK TRANSACTION",
         8152},
    };
    const QString tooLong(101, QLatin1Char('x'));  // the column holds 100 characters
    for (const auto& c : cases) {
        QString sql = QString::fromUtf8(c.sql).replace(QLatin1Char('@'), tooLong);
        long affected = 0;
        EXPECT_NO_THROW(gDB().EjecutaConsultaSQL(sql, affected));
        ASSERT_FALSE(gDB().gCnn.Errors().isEmpty()) << c.sql;
        EXPECT_EQ(gDB().gCnn.Errors().Item(0).NativeError, c.native) << c.sql;
    }
    EXPECT_TRUE(op.shown().isEmpty());
    // Account '1' still reads "Caja", which shows that neither update took effect, including the
    // one inside the transaction script.
    EXPECT_EQ(gDB().DatosTabla("SS_MA_CUENTAS", "1", "Descripcion", "Codigo"), QVariant(QStringLiteral("Caja")));
}

// What a user types goes into a statement as quoted text: it names no table and
// makes no exception to the restricted views. A statement that does read the
// accounting entries keeps the real tables while confidentiality is off.
TEST_F(Embedded, QuotedTextNeitherNamesNorHidesATable) {
    // The first two reads mention MV_ASIENTOS only inside a quoted string or a "--" comment, so
    // they still go to the view and omit '2'. The third reads MV_ASIENTOS in a subquery and sees
    // all three codes.
    ASSERT_FALSE(gDB().gEsAdmin);
    const struct {
        const char* sql;
        QStringList codes;
    } reads[] = {
        {"SELECT Codigo FROM MA_CUENTAS WHERE Descripcion LIKE '%[MV_ASIENTOS]%' ORDER BY Codigo", {" 12", "1"}},
        {"SELECT Codigo FROM MA_CUENTAS WHERE Descripcion <> ' MV_ASIENTOS ' -- MV_ASIENTOS\nORDER BY Codigo",
         {" 12", "1"}},
        {"SELECT Codigo FROM MA_CUENTAS WHERE Codigo NOT IN (SELECT Cuenta FROM MV_ASIENTOS) ORDER BY Codigo",
         {" 12", "1", "2"}},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.sql);
        ado::Recordset rs;
        QString sql = QString::fromUtf8(c.sql);
        gDB().AbrirRecordset(sql, rs);
        ASSERT_EQ(rs.State(), ado::adStateOpen);
        EXPECT_EQ(Codes(rs), c.codes);
    }
    // The condition names MV_ASIENTOS only as a quoted value, so the lookup stays on the view.
    // Confidential '2' then gives an empty string, while '1' gives "Caja".
    EXPECT_EQ(gDB().DatosTabla("MA_CUENTAS", "2", "Descripcion", "Codigo", ado::adBSTR, "Descripcion <> 'MV_ASIENTOS'"),
              QVariant(QString()));
    EXPECT_EQ(gDB().DatosTabla("MA_CUENTAS", "1", "Descripcion", "Codigo", ado::adBSTR, "Descripcion <> 'MV_ASIENTOS'"),
              QVariant(QStringLiteral("Caja")));

    // Words in a quoted value do not make a statement a script that recreates objects.
    QString insert = QStringLiteral(
        "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Confidencial) VALUES ('4', 'DROP y CREATE', 0)");
    long affected = 0;
    gDB().EjecutaConsultaSQL(insert, affected);
    EXPECT_TRUE(gDB().gCnn.Errors().isEmpty());
    EXPECT_EQ(affected, 1);
    // executedContaining checks that the insert went out exactly once and unchanged.
    EXPECT_EQ(server->executedContaining(QStringLiteral("INSERT")), QStringList{insert});
    EXPECT_TRUE(op.shown().isEmpty());
}

// A statement sent on a closed connection never ran: the caller finds that in
// the error collection, in place of whatever an earlier statement left there.
TEST_F(Embedded, AStatementOnAClosedConnectionLeavesItsError) {
    // The duplicate insert leaves two entries in gCnn.Errors(). The closed-connection call below
    // must replace them, not add to them.
    QString duplicate = QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Confidencial) VALUES ('1', 'x', 0)");
    long affected = 0;
    gDB().EjecutaConsultaSQL(duplicate, affected);
    ASSERT_EQ(gDB().gCnn.Errors().Count(), 2) << "the duplicate key and the end of the statement";

    gDB().gCnn.Close();
    QString update = QStringLiteral("UPDATE MA_CUENTAS SET Descripcion = 'Caja chica' WHERE Codigo = '1'");
    // -7 is only a marker value. It stays unchanged because a statement that never ran writes no
    // affected count.
    affected = -7;
    EXPECT_NO_THROW(gDB().EjecutaConsultaSQL(update, affected));
    ASSERT_EQ(gDB().gCnn.Errors().Count(), 1);
    EXPECT_EQ(gDB().gCnn.Errors().Item(0).Number, vb::adErrInvalidConnection);
    EXPECT_EQ(affected, -7);
    EXPECT_TRUE(op.shown().isEmpty());

    // The twin that shows its failures shows this one.
    op.answers({vb::vbOK});
    // EjecutaConsultaRSQL reports the same single invalid-connection error in an "Aviso al
    // operador!!!" box, answered by the queued OK.
    gDB().EjecutaConsultaRSQL(update, affected);
    ASSERT_EQ(gDB().gCnn.Errors().Count(), 1);
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_EQ(op.shown().first().title, QStringLiteral("Aviso al operador!!!"));
}

// ExisteEnTabla trims the column and the value, so "12" finds " 12". ExisteEnTablaST compares
// untrimmed and reads the plain table, so it misses "12" but finds the confidential "2".
// DatosTabla trims "12 ". An apostrophe in the value gives an empty answer without any box.
TEST_F(Embedded, LookupsCompareTrimmedCodes) {
    EXPECT_TRUE(gDB().ExisteEnTabla("MA_CUENTAS", "12", "Codigo"));
    EXPECT_FALSE(gDB().ExisteEnTablaST("MA_CUENTAS", "12", "Codigo"));
    EXPECT_TRUE(gDB().ExisteEnTablaST("MA_CUENTAS", " 12", "Codigo"));
    EXPECT_FALSE(gDB().ExisteEnTabla("MA_CUENTAS", "2", "Codigo")) << "restricted view";
    EXPECT_TRUE(gDB().ExisteEnTablaST("MA_CUENTAS", "2", "Codigo")) << "the plain test reads the table";
    EXPECT_EQ(gDB().DatosTabla("MA_CUENTAS", "12 ", "Descripcion", "Codigo"), QVariant(QStringLiteral("Banco")));
    EXPECT_EQ(gDB().DatosTabla("MA_CUENTAS", "O'Brien", "Descripcion", "Codigo"), QVariant(QString()));
    EXPECT_TRUE(op.shown().isEmpty());

    // a recordset opened for updating keeps its cursor and lock for the found row
    ado::Recordset rs;
    // WHERE 1=0 opens an empty recordset with a dynamic cursor and optimistic locking. With
    // gEsAdmin set, the lookup that fills it reads MA_CUENTAS itself, so the found row can be
    // edited and written back by Update.
    QString sql = QStringLiteral("SELECT * FROM MA_CUENTAS WHERE 1=0");
    gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenDynamic, ado::adLockOptimistic);
    gDB().gEsAdmin = true;
    ASSERT_TRUE(gDB().ExisteEnTabla("MA_CUENTAS", "1", "Codigo", &rs, ado::adBSTR, QString(), false));
    EXPECT_EQ(rs.LockType(), ado::adLockOptimistic);
    rs.Fields().Item("Descripcion").setValue(QStringLiteral("Caja chica"));
    rs.Update();
    gDB().CierraRecordset(rs);
    EXPECT_EQ(gDB().DatosTabla("MA_CUENTAS", "1", "Descripcion", "Codigo"), QVariant(QStringLiteral("Caja chica")));
}

// ' 150' is the largest code whose trimmed text does not begin with '0', and BuscaMaximo writes
// the filter it used into condicion. A minimum whose condition matches no row returns 0.0.
TEST_F(Embedded, LargestArticleCodeThatDoesNotBeginWithZero) {
    QString condicion;
    EXPECT_EQ(gDB().BuscaMaximo("V_MA_ARTICULOS", "IDARTICULO", 0, &condicion), QVariant(150.0));
    EXPECT_EQ(condicion, " substring(ltrim(idarticulo),1,1)<>'0'");
    EXPECT_EQ(gDB().BuscaMinimo("V_MA_ARTICULOS", "IDARTICULO"), QVariant(20.0));
    EXPECT_EQ(gDB().BuscaMinimo("V_MA_ARTICULOS", "IDARTICULO", 0, "IDARTICULO = 'x'"), QVariant(0.0));
}

// A row added with AddNew and never updated is cancelled by CierraRecordset. The close shows no
// box, and code '77' never reaches the table.
TEST_F(Embedded, ClosingARecordsetWithAPendingRow) {
    gDB().gEsAdmin = true;
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT * FROM MA_CUENTAS");
    gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenDynamic, ado::adLockOptimistic);
    rs.AddNew();
    rs.Fields().Item("Codigo").setValue(QStringLiteral("77"));
    gDB().CierraRecordset(rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    EXPECT_TRUE(op.shown().isEmpty());
    EXPECT_FALSE(gDB().ExisteEnTabla("MA_CUENTAS", "77", "Codigo")) << "the pending row was cancelled";
}

// Table and column names are matched regardless of letter case, and the view SS_MA_CUENTAS counts
// as a table.
TEST_F(Embedded, SchemaRoutinesSeeTheDatabase) {
    EXPECT_TRUE(gDB().ExisteTablaDB("ta_usuarios"));
    EXPECT_TRUE(gDB().ExisteTablaDB("SS_MA_CUENTAS"));
    EXPECT_FALSE(gDB().ExisteTablaDB("NO_EXISTE"));
    EXPECT_TRUE(gDB().ExisteCampoDB("MA_CUENTAS", "descripcion"));
    EXPECT_FALSE(gDB().ExisteCampoDB("MA_CUENTAS", "Saldo"));
    EXPECT_TRUE(op.shown().isEmpty());
}

}  // namespace
