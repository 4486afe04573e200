// Payment-means accounts: the kind predicates and the list of accounts, on the
// test chart of medios_pago_test_data.sql.
#include "payment_means/medios_pago.h"

#include "payment_means/medios_pago_db_test.h"

#include <functional>

namespace {

using mediostest::DatabaseTest;

// Placed in descripcion before each call. An expected kAntes means the predicate left that output
// untouched.
const QString kAntes = QStringLiteral("<previa>");

// One call of a predicate: the arguments, the expected answer and what the
// output arguments hold afterwards (kAntes: left as passed).
struct CasoPredicado {
    const char* caso;
    // The predicate arguments are taken in the order codigoOpcional, codigo, descripcion.
    // codigoFinal is what codigo holds after the call.
    std::function<bool(const QString&, QString&, QString&)> predicado;  // codigoOpcional, codigo, descripcion
    QString codigoOpcional;
    QString codigo;
    bool esperado;
    QString descripcion;
    QString codigoFinal;
};

bool Efectivo(const QString& opcional, QString& codigo, QString& descripcion) {
    // These wrappers give one signature to functions that order their outputs differently.
    // Efectivo, Cheque and Tarjeta pass descripcion before codigo, while Propio and DB pass
    // codigo, an empty QString, and then descripcion.
    return ast::EsMedioDePagoEfectivoORetencion(opcional, descripcion, codigo);
}
bool Cheque(const QString& opcional, QString& codigo, QString& descripcion) {
    return ModMediosDePago::EsCheque(opcional, descripcion, codigo);
}
bool Tarjeta(const QString& opcional, QString& codigo, QString& descripcion) {
    return ModMediosDePago::EsTarjeta(opcional, descripcion, codigo);
}
bool Propio(const QString& opcional, QString& codigo, QString& descripcion) {
    return ast::EsChequePropio(opcional, codigo, QString(), descripcion);
}
bool DB(const QString& opcional, QString& codigo, QString& descripcion) {
    return ast::EsMedioDePagoDB(opcional, codigo, QString(), descripcion);
}

TEST_F(DatabaseTest, PredicatesTellTheKindOfAnAccountAndWriteBackWhatTheyFound) {
    const QString no = QString();
    // Cash clears the description for an unknown account, while the cheque, card, own-cheque and
    // DB predicates leave it as passed. For cash and cheques, an account code given wins over the
    // optional code. For own cheques the optional code wins, and the found account code is written
    // back trimmed (" 1102003 " becomes "1102003").
    const CasoPredicado casos[] = {
        // Cash and withholdings, any letter case of the kind; blocking is not their business.
        {"cash", Efectivo, "CAJA", no, true, "Caja en pesos", no},
        {"cash, lower-case kind", Efectivo, "CAJAD", no, true, "Caja en dolares", no},
        {"blocked cash account", Efectivo, "CAJAB", no, true, "Caja bloqueada", no},
        {"VAT withholding", Efectivo, "RIVA", no, true, "Retenciones de IVA", no},
        {"income-tax withholding, mixed case", Efectivo, "RGAN", no, true, "Retenciones de Ganancias", no},
        {"gross-income withholding", Efectivo, "RIB", no, true, "Retenciones de Ingresos Brutos", no},
        {"other withholding", Efectivo, "ROTR", no, true, "Otras retenciones", no},
        {"cheque is not cash", Efectivo, "CH3", no, false, "Cheques de terceros", no},
        {"empty kind", Efectivo, "P001", no, false, "Distribuidora del Litoral", no},
        {"Null kind", Efectivo, "P002", no, false, "Papelera Rosario", no},
        {"unknown account clears the description", Efectivo, "NOEXISTE", no, false, "", no},
        {"no key at all", Efectivo, "  ", no, false, "", no},
        {"account code typed as optional code", Efectivo, "1101001", no, true, "Caja en pesos", no},
        {"optional code wins over an equal account code", Efectivo, "1101002", no, false, "Gastos varios", no},
        {"account code given wins", Efectivo, "CH3", "1101001", true, "Caja en pesos", "1101001"},
        {"blank account code is looked up as empty", Efectivo, "CAJA", "   ", false, "", "   "},
        // Cheques, own or of the portfolio.
        {"portfolio cheque", Cheque, "CH3", no, true, "Cheques de terceros", no},
        {"own cheque is a cheque", Cheque, "BCO3", no, true, "Banco Tres cuenta corriente", no},
        {"own cheque, lower-case kind", Cheque, "BCO12", no, true, "Banco Doce cuenta corriente", no},
        {"cash is not a cheque", Cheque, "CAJA", no, false, "Caja en pesos", no},
        {"unknown account leaves the description", Cheque, "NOEXISTE", no, false, kAntes, no},
        {"account code typed as optional code", Cheque, "1101002", no, false, "Gastos varios", no},
        {"account code given", Cheque, no, "1101002", true, "Cheques de terceros", "1101002"},
        {"no key at all", Cheque, no, no, false, kAntes, no},
        // Cards.
        {"card", Tarjeta, "VISA", no, true, "Tarjeta Visa", no},
        {"cash is not a card", Tarjeta, "CAJA", no, false, "Caja en pesos", no},
        {"unknown account leaves the description", Tarjeta, "NOEXISTE", no, false, kAntes, no},
        // Own cheques: the optional code wins and the account code is written back.
        {"own cheque", Propio, "BCO3", no, true, "Banco Tres cuenta corriente", "1102003"},
        {"own cheque, lower-case view type", Propio, "BCO12", no, true, "Banco Doce cuenta corriente", "1102012"},
        {"portfolio cheque is not an own cheque", Propio, "CH3", no, false, "Cheques de terceros", "1101002"},
        {"bank view without cheques", Propio, "DEB", no, false, "Debitos bancarios", "1102010"},
        {"account code alone", Propio, no, " 1102003 ", true, "Banco Tres cuenta corriente", "1102003"},
        {"optional code overrides the account code", Propio, "CH3", "1102003", false, "Cheques de terceros", "1101002"},
        {"unknown account leaves both outputs", Propio, "NOEXISTE", "x", false, kAntes, "x"},
        {"blank account code is no key", Propio, no, "   ", false, kAntes, "   "},
        // The "DB" kind.
        {"DB kind", DB, "DEB", no, true, "Debitos bancarios", "1102010"},
        {"cash is not DB", DB, "CAJA", no, false, "Caja en pesos", "1101001"},
        {"unknown account leaves both outputs", DB, "NOEXISTE", no, false, kAntes, no},
    };
    for (const CasoPredicado& c : casos) {
        SCOPED_TRACE(c.caso);
        QString codigo = c.codigo;
        // Every case starts with descripcion set to the marker and codigo set to the case's value,
        // so that any write made by the predicate shows.
        QString descripcion = kAntes;
        EXPECT_EQ(c.predicado(c.codigoOpcional, codigo, descripcion), c.esperado);
        EXPECT_EQ(descripcion, c.descripcion);
        EXPECT_EQ(codigo, c.codigoFinal);
    }
    // None of the lookups may raise a box.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(DatabaseTest, ListOfPaymentMeansAccountsSkipsAccountsWithoutOptionalCode) {
    QString texto = QStringLiteral("basura");
    QString codigos = QStringLiteral("basura");
    // Both outputs start as "basura" to show they are replaced, not added to. Each list starts
    // with " , " and uses " , " between entries, and codigos follows the same order as the
    // optional codes, so the two can be matched by position. texto has one "CODE: description"
    // line for each of the 12 accounts.
    const QString opcionales = ast::ListaCuentasMedioDePago(texto, codigos);
    EXPECT_EQ(opcionales, " , BCO12 , BCO3 , CAJA , CAJAB , CAJAD , CH3 , DEB , RGAN , RIB , RIVA , ROTR , VISA");
    EXPECT_EQ(codigos,
              " , 1102012 , 1102003 , 1101001 , 1101009 , 1101003 , 1101002 , 1102010 , 2103002 , 2103003 , 2103001 , "
              "2103004 , 1104001");
    EXPECT_TRUE(texto.startsWith("BCO12: Banco Doce cuenta corriente\r\nBCO3: Banco Tres cuenta corriente\r\n"
                                 "CAJA:  Caja en pesos \r\n"));
    EXPECT_TRUE(texto.endsWith("VISA: Tarjeta Visa\r\n"));
    EXPECT_EQ(texto.count("\r\n"), 12);
}

TEST_F(DatabaseTest, ListIsEmptyWhenNoPaymentMeansAccountHasAnOptionalCode) {
    // With every payment-means account's optional code blanked, nothing is listed, and all three
    // outputs come back empty.
    Exec("UPDATE MA_CUENTAS SET CodigoOpcional = '  ' WHERE MedioDePago IS NOT NULL AND MedioDePago <> ''");
    QString texto = QStringLiteral("basura");
    QString codigos = QStringLiteral("basura");
    EXPECT_EQ(ast::ListaCuentasMedioDePago(texto, codigos), QString());
    EXPECT_EQ(texto, QString());
    EXPECT_EQ(codigos, QString());
}

// A chart that cannot be read must not pass for an empty one: the caller would
// tell the operator that no payment means are defined.
TEST_F(DatabaseTest, AFailedListReachesTheCallerInsteadOfAnEmptyList) {
    // Renaming the table makes the query fail. The fallback answers the error box with Abort, and
    // the function must throw VbError; the box title names AbrirRecordset.
    Exec("ALTER TABLE MA_CUENTAS RENAME TO MA_CUENTAS_OTRA");
    operator_.fallback(vb::vbAbort);
    QString texto;
    QString codigos;
    EXPECT_THROW(ast::ListaCuentasMedioDePago(texto, codigos), vb::VbError);
    ASSERT_FALSE(operator_.shown().isEmpty());
    EXPECT_TRUE(operator_.shown().first().title.contains("AbrirRecordset"));
}

}  // namespace
