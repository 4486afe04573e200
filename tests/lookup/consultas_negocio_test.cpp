// Business lookups over the demo company: the quote of a day, accounts by code
// or alternative code, and the configured VAT rates.
#include "lookup/consultas_negocio.h"
#include "lookup/demo_db_test.h"
#include "platform/vb/testing/scripted_operator.h"

#include <QDate>

namespace {

using lookuptest::DemoDatabaseTest;

// Fixture for the business lookups; it adds a fixed regional date format on top of the demo
// database.
class BusinessLookupTest : public DemoDatabaseTest {
protected:
    // The day-first short date format makes "02/06/2025" mean 2 June; the cases' dates depend on
    // it.
    void SetUp() override {
        DemoDatabaseTest::SetUp();
        vb::RegionalSettings regional;
        regional.shortDateFormat = QStringLiteral("dd/MM/yyyy");
        vb::RegionalSettings::Set(regional);
    }

    static QString Texto(const std::optional<vb::Currency>& tasa) {
        return tasa ? tasa->toInvariantString() : QStringLiteral("<none>");
    }
};

// The extra row of 2025-07-01 stores 0.9 for currency 1, which exposes whether the local currency
// is forced to 1.
TEST_F(BusinessLookupTest, TheQuoteOfADayComesFromItsOwnRowOrTheLatestEarlierOne) {
    // The demo's quotes: 2025-05-30 (1, 1150.75, 1240.5, 210.3, 0), 2025-06-02 (1, 1180.5, 1275.25, 0, 0),
    // 2025-06-04 12:30 (1, 1195.25, 1290, 215.8, 0); one more with a local rate other than 1.
    Exec("INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2, moneda3, moneda4, moneda5) VALUES "
         "('2025-07-01 00:00:00', 0.9, 1300, 1400, 230, 5)");
    struct Caso {
        const char* nombre;
        QString moneda;
        QString fecha;
        QString tasa;
    };
    // Example: currency 4 on 03/06/2025 has no row that day, so the latest earlier row, of
    // 2025-06-02, is used, and its moneda4 is 0, giving "0". Currency 3 on 04/06/2025 is midnight,
    // before that day's 12:30 row, so 1275.25 comes from 2025-06-02. "02" matches no column on the
    // date, giving 1, but parses as 2 on the earlier path, giving 1180.5.
    const Caso casos[] = {
        {"a quote on that date", "2", "02/06/2025", "1180.5"},
        {"the same date written the server's way", " 2 ", "2025-06-02", "1180.5"},
        {"the local currency on that date is always 1", "1", "01/07/2025", "1"},
        {"the local currency from the latest earlier quote", "1", "02/07/2025", "0.9"},
        {"no quote on that date: the latest earlier one", "4", "03/06/2025", "0"},
        {"a date alone is midnight, before the quote of the day", "3", "04/06/2025", "1275.25"},
        {"a quote at that very time", "3", "04/06/2025 12:30:00", "1290"},
        {"a currency with a leading zero on that date is matched as text", "02", "02/06/2025", "1"},
        {"a currency with a leading zero from an earlier quote is a number", "02", "03/06/2025", "1180.5"},
        {"an unknown currency on that date", "6", "02/06/2025", "1"},
        {"no quote at or before the date", "2", "01/01/2020", "1"},
        {"a blank currency", "  ", "no es una fecha", "1"},
    };
    // The currency comes back trimmed; a non-blank date comes back as written, even one that is no
    // date.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QString moneda = c.moneda;
        QString fecha = c.fecha;
        EXPECT_EQ(Texto(ModGlobal::ObtenerCotizacion(moneda, fecha)), c.tasa);
        EXPECT_EQ(moneda, c.moneda.trimmed());
        EXPECT_EQ(fecha, c.fecha);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// A blank date is replaced by today in dd/MM/yyyy form and means today's midnight. Today's
// 00:00:01 row with 9999 is later, so yesterday's 10:00 row gives 1500.
TEST_F(BusinessLookupTest, ABlankDateIsTodayAndAQuoteLaterTodayIsNotYetValid) {
    const QDate hoy = QDate::currentDate();
    Exec(QStringLiteral("INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2) VALUES ('%1 10:00:00', 1, 1500), "
                        "('%2 00:00:01', 1, 9999)")
             .arg(hoy.addDays(-1).toString(Qt::ISODate), hoy.toString(Qt::ISODate)));
    QString moneda = QStringLiteral("2");
    QString fecha = QStringLiteral("  ");
    EXPECT_EQ(Texto(ModGlobal::ObtenerCotizacion(moneda, fecha)), QStringLiteral("1500"));
    EXPECT_EQ(fecha, hoy.toString(QStringLiteral("dd/MM/yyyy")));
}

// Each case must give no rate and exactly one message. Unlike the on-date path above, an unknown
// currency on the earlier-quote path is an error, not 1.
TEST_F(BusinessLookupTest, AQuoteThatCannotBeReadIsReportedAndGivesNoRate) {
    Exec("INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2, moneda3) VALUES ('2025-08-01 00:00:00', 1, 1350, "
         "NULL)");
    struct Caso {
        const char* nombre;
        QString moneda;
        QString fecha;
        QString borrar;  // a statement run first
    };
    const Caso casos[] = {
        {"an empty rate on that date", "3", "01/08/2025", ""},
        {"an empty rate from an earlier quote", "3", "02/08/2025", ""},
        {"an unknown currency from an earlier quote", "6", "03/06/2025", ""},
        {"a currency that is no number from an earlier quote", "dolar", "03/06/2025", ""},
        {"a table that cannot be read", "2", "02/06/2025", "DROP TABLE ta_cotizacion"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The DROP is in the last case, so the earlier cases still see the table; reordering the
        // cases would break them.
        if (!c.borrar.isEmpty()) Exec(c.borrar);
        vb::testing::ScriptedOperator op;
        QString moneda = c.moneda;
        QString fecha = c.fecha;
        EXPECT_FALSE(ModGlobal::ObtenerCotizacion(moneda, fecha));
        EXPECT_EQ(op.shown().size(), 1);
    }
}

// The code comes back as the stored Codigo of the row found, and the flag comes back telling which
// column matched. "GAL" shows that the column searched first wins when both columns hold it.
TEST_F(BusinessLookupTest, AnAccountIsFoundByItsCodeOrItsAlternativeCode) {
    // In the demo "1.1.01.001" has the alternative code "CAJA"; one more account
    // whose code is another account's alternative code.
    Exec("INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion) VALUES ('GAL', 'GALICIA', 'Cuenta GAL')");
    struct Caso {
        const char* nombre;
        QString codigo;
        bool porCodigoOpcional;
        bool encontrada;
        QString codigoDespues;
        bool porCodigoOpcionalDespues;
        QString descripcion;  // of the recordset's row; empty when none
    };
    const Caso casos[] = {
        {"by code", "1.1.01.001", false, true, "1.1.01.001", false, "Caja en pesos"},
        {"by code in another letter case gives the stored code", "p001", true, true, "2.1.01.001", true,
         "Distribuidora del Litoral S.A."},
        {"only an alternative code, searching the code first", "caja", false, true, "1.1.01.001", true,
         "Caja en pesos"},
        {"only a code, searching the alternative code first", "1.1.01.002", true, true, "1.1.01.002", true,
         "Cheques de terceros en cartera"},
        {"the column searched first wins: alternative code", "GAL", true, true, "1.1.02.001", true,
         "Banco de Galicia cuenta corriente"},
        {"the column searched first wins: code", "GAL", false, true, "GAL", false, "Cuenta GAL"},
        {"neither column", "9.9.99", false, false, "9.9.99", false, ""},
        {"an apostrophe stays inside the literal", "O'1", false, false, "O'1", false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QString codigo = c.codigo;
        bool porCodigoOpcional = c.porCodigoOpcional;
        ado::Recordset rs;
        // `codigo` and `porCodigoOpcional` are both in/out; a null recordset is allowed, as the
        // next test shows.
        EXPECT_EQ(ModGlobal::BuscarCuenta(codigo, &rs, true, porCodigoOpcional), c.encontrada);
        EXPECT_EQ(codigo, c.codigoDespues);
        EXPECT_EQ(porCodigoOpcional, c.porCodigoOpcionalDespues);
        ASSERT_EQ(rs.State(), ado::adStateOpen);
        EXPECT_EQ(rs.Eof() ? QString() : rs.value("Descripcion").toString(), c.descripcion);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(BusinessLookupTest, AUserWhoIsNoAdministratorSearchesTheRestrictedAccounts) {
    Exec("UPDATE MA_CUENTAS SET Confidencial = 1 WHERE Codigo = '1.1.02.001'");
    gDB().gEsAdmin = false;
    for (const bool opcional : {false, true}) {
        QString codigo = opcional ? QStringLiteral("GAL") : QStringLiteral("1.1.02.001");
        bool porCodigoOpcional = opcional;
        EXPECT_FALSE(ModGlobal::BuscarCuenta(codigo, nullptr, true, porCodigoOpcional));
    }
    QString otra = QStringLiteral("CAJA");
    bool porCodigoOpcional = true;
    EXPECT_TRUE(ModGlobal::BuscarCuenta(otra, nullptr, false, porCodigoOpcional));
}

// 0 and 10.4 are not configured. 21.00001f as a float is not exactly 21.0f, yet it counts as 21,
// so the comparison is not bitwise.
TEST_F(BusinessLookupTest, AVatRateIsValidWhenItIsOneOfTheConfiguredRates) {
    struct Caso {
        float alicuota;
        bool valida;
    };
    const Caso configuradas[] = {{21.0f, true}, {10.5f, true}, {27.0f, true}, {2.5f, true},
                                 {5.0f, true},  {0.0f, false}, {10.4f, false}, {21.00001f, true}};
    for (const Caso& c : configuradas) EXPECT_EQ(ModGlobal::EsAlicuotaIvaValida(c.alicuota), c.valida) << c.alicuota;
    // A missing key reads as a blank, which is the rate 0.
    Exec("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'PIVADIF2'");
    EXPECT_TRUE(ModGlobal::EsAlicuotaIvaValida(0.0f));
    EXPECT_FALSE(ModGlobal::EsAlicuotaIvaValida(5.0f));
}

}  // namespace
