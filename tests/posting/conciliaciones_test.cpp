/*
 * Tests the reconciliation guard of ModConciliaciones, plus its helpers that find an item's
 * position in a list and split a VALUES text. VerificaConciliaciones scans the statements a save
 * is about to run and blocks it when an inserted or deleted entry line lands on an account inside
 * a stored reconciliation's date range. The fixture stores reconciliations 7 and 8 for March 2021.
 * Linea builds INSERT statements, Guardada stores lines, and Esperar runs the guard under a
 * ScriptedOperator, checking its answer and the single information box naming account and
 * reconciliation.
 */
#include "posting/conciliaciones.h"
#include "platform/vb/testing/scripted_operator.h"

#include "posting/posting_db_test.h"
#include "shared_library/lib_util.h"

#include <QDateTime>

namespace {

using postingtest::Q;

// "INSERT INTO MV_ASIENTOS (<columns>) VALUES (<values>)".
QString Insert(const QString& columnas, const QString& valores) {
    // Plain concatenation: the columns and values go into the statement exactly as given.
    return QStringLiteral("INSERT INTO MV_ASIENTOS (") + columnas + QStringLiteral(") VALUES (") + valores +
           QLatin1Char(')');
}

QString Linea(const QString& cuenta, const QString& fecha, const QString& importe = QStringLiteral("100"),
              const QString& lado = QStringLiteral("D")) {
    // Voucher type ' OPG' keeps its leading space. Account, date and side go through Q, while the
    // amount is inserted as written.
    return Insert(QStringLiteral("TC,CUENTA,Fecha,IMPORTE,[Debe-Haber],Detalle"),
                  QStringLiteral("' OPG',%1,%2,%3,%4,'pago'").arg(Q(cuenta), Q(fecha), importe, Q(lado)));
}

TEST(PosicionEnListaTest, PositionOfTheFirstMatchOrTheItemCount) {
    const struct {
        const char* texto;
        const char* buscado;
        int posicion;
    } casos[] = {{"A, B ,C", "b", 2}, {"A, B ,C", "Z", 3}, {"A, B ,C", "c", 3}, {"", "A", 0}, {"A", "Z", 1}};
    for (const auto& c : casos)
        EXPECT_EQ(ModConciliaciones::PosicionEnLista(QString::fromLatin1(c.texto), QString::fromLatin1(c.buscado),
                                                     QStringLiteral(",")),
                  c.posicion)
            << c.texto << " / " << c.buscado;
}

TEST(PartirValoresTest, CommasAndParenthesesInsideValuesDoNotCut) {
    // Parsing stops at the closing parenthesis of the VALUES list, and later text is dropped.
    // Quotes are stripped, and doubled quotes become one. Commas and parentheses inside quotes or
    // a nested call do not split, so the CONVERT call stays whole with its inner quotes removed.
    const struct {
        const char* texto;
        QStringList valores;
    } casos[] = {
        {"'1.1.01', 'a, b (c)',100.5 ,'15/03/2021')", {"1.1.01", "a, b (c)", "100.5", "15/03/2021"}},
        {"'O''Brien',2) trailing, text", {"O'Brien", "2"}},
        {"CONVERT(datetime,'x',103),'y')", {"CONVERT(datetime,x,103)", "y"}},
        {"')' , '')", {")", ""}},
    };
    for (const auto& c : casos) EXPECT_EQ(ModConciliaciones::PartirValores(QString::fromLatin1(c.texto)), c.valores) << c.texto;
}

class ConciliacionesTest : public postingtest::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Reconciliation 7 covers 1.1.01 and 8 covers 1.1.02, both 1 to 31 March 2021 at midnight.
        // The first-day and last-day cases show both ends are inclusive.
        Exec(QStringLiteral("INSERT INTO VT_CUENTAS_CONC (IDCONCILIACION, CUENTA, FECHAD, FECHAH) "
                            "VALUES (7, '1.1.01', '2021-03-01 00:00:00', '2021-03-31 00:00:00')"));
        Exec(QStringLiteral("INSERT INTO VT_CUENTAS_CONC (IDCONCILIACION, CUENTA, FECHAD, FECHAH) "
                            "VALUES (8, '1.1.02', '2021-03-01 00:00:00', '2021-03-31 00:00:00')"));
    }

    // A stored entry line of voucher number 00000010.
    void Guardada(const QString& cuenta, const QString& fecha, const QString& importe, const QString& lado) {
        // Stored under number 00000010, which the delete statements below select in their WHERE
        // clause.
        Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, NUMERO, Cuenta, Fecha, Importe, [DEBE-HABER]) "
                            "VALUES (' OPG', '00000010', %1, %2, %3, %4)")
                 .arg(Q(cuenta), Q(fecha), importe, Q(lado)));
    }

    QString Aviso(const QString& cuenta, int numero) {
        // Dates are rendered with TextoDeValor so the expected text matches the format the guard
        // writes in its message.
        const QString desde = libUtil().TextoDeValor(QDateTime(QDate(2021, 3, 1), QTime(0, 0)));
        const QString hasta = libUtil().TextoDeValor(QDateTime(QDate(2021, 3, 31), QTime(0, 0)));
        return QStringLiteral("La cuenta %1 se encuentra en la Conciliación Nro %2 (%3 - %4) la misma se encuentra "
                              "finalizada, por lo que su acción será cancelada.  Para completarla deberá solicitar "
                              "la apertura momentanea de dicha conciliación")
            .arg(cuenta)
            .arg(numero)
            .arg(desde, hasta);
    }

    // Runs the guard and checks its answer and the one reconciliation message
    // (none when `cuenta` is empty).
    void Esperar(const QStringList& lista, bool alta, bool modificacion, bool permitida, const QString& cuenta,
                 int numero = 7) {
        vb::testing::ScriptedOperator op;
        EXPECT_EQ(ModConciliaciones::VerificaConciliaciones(lista, alta, modificacion, false), permitida);
        if (cuenta.isEmpty()) {
            // With no account expected, any box shown is a failure, reported with its text.
            for (const auto& b : op.shown()) ADD_FAILURE() << b.prompt.toStdString();
            return;
        }
        // ASSERT, so first() below is never called on an empty list.
        ASSERT_EQ(op.shown().size(), 1);
        EXPECT_EQ(op.shown().first().prompt, Aviso(cuenta, numero));
        EXPECT_EQ(op.shown().first().title, QStringLiteral("Aviso al Usuario"));
        EXPECT_EQ(op.shown().first().buttons, vb::vbInformation);
    }
};

TEST_F(ConciliacionesTest, NewLinesInsideAFinishedRangeAreBlocked) {
    const QString ok;
    const QString c1 = QStringLiteral("1.1.01");
    // The guard finds CUENTA and Fecha by column name, in any case and position, and reads
    // day-first dates. It also checks MV_ASIENTOSCCOSTO lines. It lets through statements that are
    // not entry-line inserts and inserts without a date column.
    const struct {
        const char* caso;
        QStringList lista;
        bool permitida;
        QString cuenta;
    } casos[] = {
        {"no entry line", {QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 2"), QString()}, true, ok},
        {"first day", {Linea(c1, QStringLiteral("01/03/2021"))}, false, c1},
        {"last day", {Linea(c1, QStringLiteral("31/03/2021"))}, false, c1},
        {"day after", {Linea(c1, QStringLiteral("01/04/2021"))}, true, ok},
        {"day before", {Linea(c1, QStringLiteral("28/02/2021"))}, true, ok},
        {"other account", {Linea(QStringLiteral("2.1.01"), QStringLiteral("15/03/2021"))}, true, ok},
        {"lower case", {QStringLiteral("insert into mv_asientos (cuenta,fecha,importe) values ('1.1.01','15/03/2021',1)")},
         false, c1},
        {"first value a number",
         {Insert(QStringLiteral("PERIODO,CUENTA,Fecha,IMPORTE"), QStringLiteral("2021,'1.1.01','15/03/2021',5"))}, false,
         c1},
        {"commas inside an earlier text",
         {Insert(QStringLiteral("Detalle,CUENTA,Fecha,IMPORTE"), QStringLiteral("'pago, parcial','1.1.01','15/03/2021',5"))},
         false, c1},
        {"account and date in last places",
         {Insert(QStringLiteral("IMPORTE,Fecha,CUENTA"), QStringLiteral("5,'15/03/2021','1.1.01'"))}, false, c1},
        {"no date column", {Insert(QStringLiteral("CUENTA,IMPORTE"), QStringLiteral("'1.1.01',5"))}, true, ok},
        {"cost-centre line",
         {QStringLiteral("INSERT INTO MV_ASIENTOSCCOSTO (PERIODO,Fecha,CUENTA,Importe) VALUES "
                         "('2021','15/03/2021','1.1.01',5)")},
         false, c1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Every case runs as a new voucher: alta true, modificacion false.
        Esperar(c.lista, true, false, c.permitida, c.cuenta);
    }
}

TEST_F(ConciliacionesTest, TheFirstBlockedLineStopsTheCheck) {
    // The 2.1.01 line passes and the 1.1.02 line is blocked under reconciliation 8. The check
    // stops there, so the 1.1.01 line gives no second message. The empty strings between are
    // passed over.
    const QStringList lista = {Linea(QStringLiteral("2.1.01"), QStringLiteral("15/03/2021")), QString(),
                               Linea(QStringLiteral("1.1.02"), QStringLiteral("15/03/2021")), QString(),
                               Linea(QStringLiteral("1.1.01"), QStringLiteral("15/03/2021"))};
    Esperar(lista, true, false, false, QStringLiteral("1.1.02"), 8);
}

TEST_F(ConciliacionesTest, ALookupErrorLetsTheListRunOnlyWhenIgnored) {
    // With the table gone the reconciliation lookup fails and the error goes to the operator's
    // box.
    Exec(QStringLiteral("DROP TABLE VT_CUENTAS_CONC"));
    const struct {
        int respuesta;
        bool permitida;
    } casos[] = {{vb::vbAbort, false}, {vb::vbCancel, false}, {vb::vbIgnore, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.respuesta);
        vb::testing::ScriptedOperator op;
        op.fallback(c.respuesta);
        EXPECT_EQ(ModConciliaciones::VerificaConciliaciones({Linea(QStringLiteral("1.1.01"), QStringLiteral("15/03/2021"))},
                                                            true, false, false),
                  c.permitida);
        EXPECT_FALSE(op.shown().isEmpty());
    }
}

TEST_F(ConciliacionesTest, DeletingAReconciledLineIsBlocked) {
    Guardada(QStringLiteral("2.1.01"), QStringLiteral("2021-03-15 00:00:00"), QStringLiteral("100"), QStringLiteral("H"));
    // This line sits on the last day of reconciliation 7 and is what blocks the delete; the 2.1.01
    // line belongs to no reconciliation.
    Guardada(QStringLiteral("1.1.01"), QStringLiteral("2021-03-31 00:00:00"), QStringLiteral("100"), QStringLiteral("D"));
    const QString donde = QStringLiteral(" WHERE NUMERO = '00000010'");
    Esperar({QStringLiteral("DELETE FROM MV_ASIENTOS") + donde}, false, false, false, QStringLiteral("1.1.01"));
    // The short "delete TABLE" form is recognised as well as DELETE FROM.
    Esperar({QStringLiteral("delete MV_ASIENTOS") + donde}, false, false, false, QStringLiteral("1.1.01"));
    // A WHERE clause matching no stored line deletes nothing reconciled, so the list passes.
    Esperar({QStringLiteral("DELETE FROM MV_ASIENTOS WHERE NUMERO = 'otro'")}, false, false, true, QString());
    // Moving every stored line to April takes them out of both ranges, so the same delete then
    // passes.
    Exec(QStringLiteral("UPDATE MV_ASIENTOS SET Fecha = '2021-04-01 00:00:00'"));
    Esperar({QStringLiteral("DELETE FROM MV_ASIENTOS") + donde}, false, false, true, QString());
}

TEST_F(ConciliacionesTest, AChangedVoucherMustPutReconciledLinesBackAsTheyWere) {
    // In modification mode the reconciled stored line may be deleted only if the list inserts it
    // again with the same account, date, amount and side.
    Guardada(QStringLiteral("1.1.01"), QStringLiteral("2021-03-15 00:00:00"), QStringLiteral("100"), QStringLiteral("D"));
    const QString borrar = QStringLiteral("DELETE FROM MV_ASIENTOS WHERE NUMERO = '00000010'");
    const QString c1 = QStringLiteral("1.1.01");
    const QString dia = QStringLiteral("15/03/2021");
    // Amount and date are compared as values: "100.00" equals 100, and "2021-03-15" equals
    // 15/03/2021. Any other change, or moving the line to another account, blocks under 1.1.01. A
    // new 1.1.02 line in March is blocked under reconciliation 8; one in April passes.
    const struct {
        const char* caso;
        QStringList lista;
        bool permitida;
        QString cuenta;
        int numero;
    } casos[] = {
        {"same line, amount and date written otherwise",
         {borrar, Linea(c1, QStringLiteral("2021-03-15"), QStringLiteral("100.00"))}, true, QString(), 7},
        {"amount changed", {borrar, Linea(c1, dia, QStringLiteral("100.01"))}, false, c1, 7},
        {"date changed", {borrar, Linea(c1, QStringLiteral("16/03/2021"))}, false, c1, 7},
        {"side changed", {borrar, Linea(c1, dia, QStringLiteral("100"), QStringLiteral("H"))}, false, c1, 7},
        {"not put back", {borrar, Linea(QStringLiteral("2.1.01"), dia)}, false, c1, 7},
        {"new line of another reconciled account",
         {borrar, Linea(c1, dia), Linea(QStringLiteral("1.1.02"), QStringLiteral("31/03/2021"))}, false,
         QStringLiteral("1.1.02"), 8},
        {"new line of another account outside any range",
         {borrar, Linea(c1, dia), Linea(QStringLiteral("1.1.02"), QStringLiteral("01/04/2021"))}, true, QString(), 7},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // alta false and modificacion true, since the list first deletes the stored voucher.
        Esperar(c.lista, false, true, c.permitida, c.cuenta, c.numero);
    }
}

}  // namespace
