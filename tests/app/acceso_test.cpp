/*
 * Tests for RegistrarAcceso, which writes one Control_Acceso row per login. The fixture fills
 * TA_MENU and TA_TAREAS so that user ana has tasks M1 to M3, with M1 being this program. Each test
 * sets the user, the database name or the form, calls RegistrarAcceso, and compares the rows, the
 * operator messages and the AUX_ERR count.
 */
#include "app/acceso.h"

#include "app/app_db_test.h"
#include "data/test_engines.h"
#include "shared_library/lib_sistema.h"

#include <QDateTime>

using namespace ModGlobal;

namespace {

class AccessLog : public apptest::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        const QString exe = vb::AppExeName();
        // M1's process is the running executable's name plus ".EXE", so looking up this program's
        // menu name gives "Pagos a Proveedores".
        Exec(QStringLiteral("INSERT INTO TA_MENU (Clave, Proceso, Nombre) VALUES ('M1', '%1.EXE', 'Pagos a Proveedores'), "
                            "('M2', 'MvVentas.exe', 'Facturacion'), ('M3', 'MvUtilidades.exe', 'Utilidades')")
                 .arg(exe));
        Exec(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'M1'), ('ana', 'M2'), ('ana', 'M3')"));
    }

    // The Control_Acceso rows: Maquina, Usuario, Formulario, Tarea, NombreUsuario.
    QList<QVariantList> LogRows() {
        // Rows come back in ID order, with columns at fixed indexes: 1 Usuario, 3 Tarea.
        return Rows(QStringLiteral("SELECT Maquina, Usuario, Formulario, Tarea, NombreUsuario FROM Control_Acceso ORDER BY ID"));
    }

    QVariantList Row(const QString& user, const QString& form, const QString& task, const QString& name) {
        // The expected Maquina is the machine name, trimmed and upper-cased.
        return {libSistema().NombreEquipo().trimmed().toUpper(), user, form, task, name};
    }
};

TEST_F(AccessLog, TheUsersTaskIsFoundAlthoughTheSearchAddsATrailingBlank) {
    // The test reconnects through the fake server so it can inspect the statement text actually
    // sent, then reads the row back from the real engine.
    datatest::FakeServerScope server;
    server->withInnerEngine = true;
    gDB().gCnn.Close();
    Connect(gDB());
    gDB().gUsuario = QStringLiteral("ana");
    const QDateTime before = QDateTime::currentDateTime();
    RegistrarAcceso(QString());
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_EQ(gUsuarioLogeado, QStringLiteral("ana"));
    const QString exe = vb::AppExeName().toUpper();
    EXPECT_EQ(LogRows(), (QList<QVariantList>{Row("ANA", exe, "PAGOS A PROVEEDORES", "ana")}));
    EXPECT_TRUE(operator_.shown().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("AUX_ERR")), 0);
    // The test expects three access statements to be recorded for this call.
    EXPECT_EQ(gSentenciasAcceso.size(), 3);

    // The time goes out as "dd/mm/yy hh:mm" and is stored to the minute.
    const QStringList inserts = server->executedContaining(QStringLiteral("INSERT INTO Control_Acceso"));
    ASSERT_EQ(inserts.size(), 1);
    // The statement is accepted with either the minute before or the minute after the call, in
    // case a minute boundary falls in between. For example, at 10:59:59 before and 11:00:00 after,
    // both '…10:59' and '…11:00' pass.
    const auto sent = [&](const QDateTime& t) {
        return inserts[0].contains(QLatin1Char('\'') + t.toString(QStringLiteral("dd/MM/yy HH:mm")) + QLatin1Char('\''));
    };
    EXPECT_TRUE(sent(before) || sent(after)) << inserts[0].toStdString();
    const QDateTime stored = Scalar(QStringLiteral("SELECT Ingreso FROM Control_Acceso")).toDateTime();
    const auto toMinute = [](QDateTime t) { return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute())); };
    EXPECT_TRUE(stored == toMinute(before) || stored == toMinute(after)) << stored.toString().toStdString();
}

TEST_F(AccessLog, WithoutATaskTheLoginDecides) {
    struct Case {
        const char* login;
        const char* database;
        bool programAsTask;
    };
    // Without a form, the task is the program name for the first three logins and empty for pedro.
    // In every case the Usuario column holds the login upper-cased.
    const Case cases[] = {
        {"prueba", "prueba", true},
        {"PRUEBA", "prueba", true},
        {"avuupfzdlb jjjqxhk wm", "prueba", true},
        {"pedro", "prueba", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        // The table is emptied before each case, so each case sees only its own row.
        Exec(QStringLiteral("DELETE FROM Control_Acceso"));
        gDB().gUsuario = QString::fromUtf8(c.login);
        gDB().gDBName = QString::fromUtf8(c.database);
        RegistrarAcceso(QString());
        const QList<QVariantList> rows = LogRows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0][3].toString(), c.programAsTask ? vb::AppExeName().toUpper() : QString());
        EXPECT_EQ(rows[0][1].toString(), QString::fromUtf8(c.login).toUpper());
    }
}

TEST_F(AccessLog, OtherProgramsOfTheSuiteGoThroughTheAliasTable) {
    gDB().gUsuario = QStringLiteral("ana");
    struct Case {
        const char* form;
        bool written;
        const char* formulario;
        const char* task;
    };
    const Case cases[] = {
        {"MvVentasMostrador", true, "MVVENTAS", "FACTURACION"},  // an edition logs under its base program
        {"mvutilidades", true, "MVUTILIDADES", ""},              // utilities have no task search
        {"MvResguardo", false, "", ""},                          // the backup program leaves no row
        {"OtroPrograma", true, "OTROPROGRAMA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Exec(QStringLiteral("DELETE FROM Control_Acceso"));
        RegistrarAcceso(QString::fromUtf8(c.form));
        const QList<QVariantList> rows = LogRows();
        if (!c.written) {
            EXPECT_TRUE(rows.isEmpty());
            continue;
        }
        EXPECT_EQ(rows, (QList<QVariantList>{Row("ANA", c.formulario, c.task, "ana")}));
    }
}

// From "  O'Neil": the Usuario column gets "ONEIL" (trimmed, upper-cased, apostrophe removed),
// NombreUsuario gets "  ONeil" (only the apostrophe removed), and gUsuarioLogeado keeps the name
// as given.
TEST_F(AccessLog, TheUserNameIsTrimmedForTheUserColumnOnlyAndLosesItsApostrophes) {
    gDB().gUsuario = QStringLiteral("  O'Neil");
    RegistrarAcceso(QString());
    EXPECT_EQ(gUsuarioLogeado, QStringLiteral("  O'Neil"));
    EXPECT_EQ(LogRows(), (QList<QVariantList>{Row("ONEIL", vb::AppExeName().toUpper(), "", "  ONeil")}));
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(AccessLog, AFailedInsertIsReportedAndLoggedByTheTransactionRunner) {
    gDB().gUsuario = QStringLiteral("ana");
    // Dropping the table makes the insert fail. The failure must show exactly one operator box
    // titled "Aviso al Operador!" and add one AUX_ERR row.
    Exec(QStringLiteral("DROP TABLE Control_Acceso"));
    RegistrarAcceso(QString());
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].title, QStringLiteral("Aviso al Operador!"));
    EXPECT_EQ(Count(QStringLiteral("AUX_ERR")), 1);
}

}  // namespace
