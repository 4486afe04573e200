// Withholding accounts and the balance of a purchases voucher.
#include "payment_means/retenciones.h"
#include "platform/vb/testing/scripted_operator.h"

#include "payment_means/medios_pago_db_test.h"


namespace {

using mediostest::DatabaseTest;

// Groups the four outputs so that one EXPECT_EQ compares a whole case. PrintTo lets gtest print
// them when a case fails.
struct Cuentas {
    QString iva, ib, gan, descuento;
    bool operator==(const Cuentas&) const = default;
};

void PrintTo(const Cuentas& c, std::ostream* os) {
    *os << "{" << c.iva.toStdString() << "|" << c.ib.toStdString() << "|" << c.gan.toStdString() << "|"
        << c.descuento.toStdString() << "}";
}

Cuentas Retenciones(bool esCobranza, Cuentas cuentas = {}) {
    // The outputs are passed in the order IVA, gross income, income tax, discount, which is not
    // the order of the table columns.
    ast::ObtieneCuentasRetenciones(cuentas.iva, cuentas.ib, cuentas.gan, cuentas.descuento, esCobranza);
    return cuentas;
}

TEST_F(DatabaseTest, WithholdingAccountsOfPaymentsAndCollectionsNeverMix) {
    const QString columnas = QStringLiteral(
        "(CB_RETIVA, CB_RETGAN, CB_RETIB, CB_DESCUENTO, PG_RETIVA, PG_RETGAN, PG_RETIB, PG_DESCUENTO, CFI_RETPERC, "
        "CFI_RETIGAN, CFI_RETIBTOS)");
    // The "payment set" case gives IVA P1, gross income P3 (from PG_RETIB), income tax P2 (from
    // PG_RETGAN) and discount P4. Blank payment columns fall back to the trimmed CFI_ columns ("
    // G1 " becomes G1), never to the CB_ ones. An empty discount column falls back to the
    // configuration key, or to " " when the key is absent.
    const struct {
        const char* caso;
        QString fila;      // VALUES of the TA_CUENTASIVA row; "" for an empty table
        QVariant clave;    // "CuentaDesCuentosObtenidos"; invalid: no key
        bool esCobranza;
        Cuentas esperadas;
    } casos[] = {
        {"empty table", "", "5201009", false, {"", "", "", "5201009"}},
        {"empty table, no discount key", "", QVariant(), true, {"", "", "", " "}},
        {"payment set", "('C1','C2','C3','C4','P1','P2','P3','P4','G1','G2','G3')", "5201009", false,
         {"P1", "P3", "P2", "P4"}},
        {"collection set", "('C1','C2','C3','C4','P1','P2','P3','P4','G1','G2','G3')", "5201009", true,
         {"C1", "C3", "C2", "C4"}},
        {"empty payment columns fall back to the general ones, never to collections",
         "('C1','C2','C3','C4',NULL,'  ','',NULL,' G1 ','G2','G3')", "5201009", false, {"G1", "G3", "G2", "5201009"}},
        {"empty income-tax column and no general one", "(NULL,NULL,NULL,NULL,'P1',NULL,'P3','P4','G1',NULL,'G3')",
         "5201009", false, {"P1", "P3", "", "P4"}},
        {"empty discount column and no key", "(NULL,NULL,NULL,NULL,' P1 ','P2','P3',NULL,NULL,NULL,NULL)", QVariant(),
         false, {"P1", "P3", "P2", " "}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The table and the key are reset for every case, so no case inherits the row or key of
        // the one before.
        Exec("DELETE FROM TA_CUENTASIVA");
        if (!c.fila.isEmpty()) Exec("INSERT INTO TA_CUENTASIVA " + columnas + " VALUES " + c.fila);
        SetCfg("CuentaDesCuentosObtenidos", c.clave);
        // The outputs start as "x", so the test can see that each one is overwritten.
        EXPECT_EQ(Retenciones(c.esCobranza, {"x", "x", "x", "x"}), c.esperadas);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(DatabaseTest, WithholdingAccountsFollowTheOperatorsAnswerToAFailure) {
    Exec("INSERT INTO TA_CUENTASIVA (PG_RETIVA, PG_RETGAN, PG_RETIB, PG_DESCUENTO) VALUES ('P1','P2','P3','P4')");
    // Renaming PG_RETGAN makes reading that column fail. On Abort only IVA has been set, while on
    // Ignore the income-tax account stays "x" and the remaining ones are still read.
    Exec("ALTER TABLE TA_CUENTASIVA RENAME COLUMN PG_RETGAN TO OTRA");
    const struct {
        const char* caso;
        int respuesta;
        Cuentas esperadas;
    } casos[] = {
        {"abort leaves with what was filled", vb::vbAbort, {"P1", "x", "x", "x"}},
        {"ignore goes on with the next account", vb::vbIgnore, {"P1", "P3", "x", "P4"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        vb::testing::ScriptedOperator operador;
        // The fallback answers the one error box each run raises, and the box title must name
        // ObtieneCuentasRetenciones.
        operador.fallback(c.respuesta);
        EXPECT_EQ(Retenciones(false, {"x", "x", "x", "x"}), c.esperadas);
        ASSERT_EQ(operador.shown().size(), 1);
        EXPECT_TRUE(operador.shown().first().title.contains("ObtieneCuentasRetenciones"));
    }
}

TEST_F(DatabaseTest, PurchasesVoucherBalanceComesFromTheViewOfItsType) {
    const struct {
        const char* caso;
        QString tc, sucursal, numero, letra;
        vb::Currency saldo;
    } casos[] = {
        {"invoice (H): unpaid vouchers only", "FC", "0001", "00000010", "A", vb::Currency::FromLong(70)},
        {"type given padded, arguments with blanks", "  FC", " 0001 ", " 00000010", "A ", vb::Currency::FromLong(70)},
        {"credit note (d): pending credits only", "NC", "0001", "00000020", "A", vb::Currency::FromLong(30)},
        {"other kind: pending credits first", "AJ", "0001", "00000030", "A", vb::Currency::FromLong(20)},
        {"other kind: unpaid when no credit", "AJ", "0001", "00000031", "A", vb::Currency::FromLong(45)},
        {"type of another system counts as other", "FV", "0001", "00000040", "B", vb::Currency::FromLong(60)},
        {"unknown voucher", "FC", "0001", "00000099", "A", vb::Currency()},
        {"apostrophe in the number", "FC", "0001", "00000010' OR ''='", "A", vb::Currency()},
    };
    // The balance depends on the voucher type, and the arguments are trimmed before use. A number
    // with an apostrophe finds no voucher and gives a zero Currency, as an unknown voucher does.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(ast::ObtieneSaldoComprobanteCompras("2101001", c.tc, c.sucursal, c.numero, c.letra), c.saldo);
    }
    // The same voucher under another account gives zero, so the balance is looked up per account.
    EXPECT_EQ(ast::ObtieneSaldoComprobanteCompras("2101002", "FC", "0001", "00000010", "A"), vb::Currency());
    EXPECT_TRUE(operator_.shown().isEmpty());
}

}  // namespace
