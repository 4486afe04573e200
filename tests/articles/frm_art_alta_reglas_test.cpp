/*
 * Tests the per-field rules that the article window's `CampoValida` runs when a field is
 * confirmed. They cover the VAT rate range and the configured rates, the supplier account lookup,
 * classification-code descriptions, when cost and price are recalculated, and the notice for a
 * supplier code already in use. `Confirm` types a text, runs the field's rule and returns any new
 * message the operator was shown.
 */
#include "articles/frm_art_alta.h"

#include "articles/frm_art_alta_ventana_test.h"

namespace {

using articlestest::ArticleWindowTest;

class FieldRules : public ArticleWindowTest {
protected:
    // Puts the text in the field and runs its rule; the refusal shown, or "".
    QString Confirm(FrmArtAlta::Formulario& f, const char* field, const QString& text) {
        // Only a message added by this call counts; without the count, a message left from an
        // earlier confirmation would be returned again.
        const qsizetype before = operator_.shown().size();
        Box(f, field)->setText(text);
        f.CampoValida(QLatin1String(field));
        return operator_.shown().size() > before ? operator_.shown().last().prompt : QString();
    }
};

// 21 and 10.5 are the configured `PIVA` and `PIVAREC` rates, and 0 and blank are accepted. 100 is
// inside the range but not configured, while 100.01 and -1 fail the range check and get that
// message instead.
TEST_F(FieldRules, TheVatRateIsRefusedOutsideTheRangeOrTheConfiguredRates) {
    Configure(QStringLiteral("PIVA"), QStringLiteral("21"));
    Configure(QStringLiteral("PIVAREC"), QStringLiteral("10.5"));
    const QString range = QStringLiteral("Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100");
    const QString notEnabled = QStringLiteral("Alicuota de IVA no habilitada en configuración");
    const struct {
        const char* text;
        QString refusal;
    } cases[] = {
        {"21", {}}, {"10.5", {}}, {"0", {}}, {"", {}}, {"100.01", range}, {"-1", range}, {"7", notEnabled},
        {"100", notEnabled},
    };
    FrmArtAlta::Formulario f;
    for (const auto& c : cases) {
        EXPECT_EQ(Confirm(f, "TasaIVA", QLatin1String(c.text)), c.refusal) << c.text;
        // `gHayError` must follow each confirmation, including going back to false after a refused
        // rate is replaced by a valid one.
        EXPECT_EQ(f.Estado().gHayError, !c.refusal.isEmpty()) << c.text;
        EXPECT_EQ(Box(f, "TasaIVA")->text(), QLatin1String(c.text)) << "the box keeps its text";
    }
    EXPECT_EQ(operator_.shown().last().title, QStringLiteral("Aviso al operador..."));
}

// 'P1' is an optional code that resolves to account 2110. 5100 exists but has no `TipoVista`, so
// it is refused as not a supplier.
TEST_F(FieldRules, TheSupplierAccountMustBeAKnownSupplierOrCustomer) {
    Exec(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, TipoVista) VALUES "
                        "('2110', 'P1', 'Proveedor SA', 'PR'), ('1120', NULL, 'Cliente SA', 'CL'), "
                        "('5100', NULL, 'Gastos', NULL)"));
    const struct {
        const char* text;
        QString refusal;
        const char* shown;
        const char* name;
    } cases[] = {
        {"2110", {}, "2110", "Proveedor SA"},
        {"P1", {}, "2110", "Proveedor SA"},
        {"1120", {}, "1120", "Cliente SA"},
        {"9999", QStringLiteral("El Codigo Ingresado es inexistente!!!"), "9999", ""},
        {"5100", QStringLiteral("El Codigo Ingresado no Corresponde a un Proveedor "), "5100", ""},
        {"", {}, "", ""},
    };
    for (const auto& c : cases) {
        // A new window for each case, so a description or text left by the previous case cannot
        // pass for this one.
        FrmArtAlta::Formulario f;
        EXPECT_EQ(Confirm(f, "CuentaProveedor", QLatin1String(c.text)), c.refusal) << c.text;
        EXPECT_EQ(Box(f, "CuentaProveedor")->text(), QLatin1String(c.shown)) << c.text;
        EXPECT_EQ(f.Estado().lblDesc.Texto(QStringLiteral("CuentaProveedor")), QLatin1String(c.name)) << c.text;
    }
}

TEST_F(FieldRules, ClassificationCodesShowTheirDescriptionOrSendTheOperatorToTheDescriptionBox) {
    // The stored code has leading blanks, yet typing "10" finds it.
    Exec(QStringLiteral("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('  10', 'Almacen')"));
    FrmArtAlta::Formulario f;
    Drive(f, [&] {
        EXPECT_EQ(Confirm(f, "IdRubro", QStringLiteral("10")), QString());
        EXPECT_EQ(DescriptionBox(f, "IdRubro")->text(), QStringLiteral("Almacen"));
        EXPECT_EQ(f.Estado().lblDesc.Texto(QStringLiteral("IdRubro")), QStringLiteral("Almacen"));
        // No rubro 77 exists: no refusal is shown, and focus moves to the description box instead.
        EXPECT_EQ(Confirm(f, "IdTipo", QStringLiteral("77")), QString());
        EXPECT_EQ(QApplication::focusWidget(), DescriptionBox(f, "idTipo"));
    });
}

// Cost 100 with margin 10 gives price 110. Confirming the same cost again leaves a hand-typed 999
// in place, and so does a margin change once `gGrabando` is set.
TEST_F(FieldRules, CostAndPriceRecalculateOnlyOnAChangeAndNeverAfterTheSaveCommand) {
    FrmArtAlta::Formulario f;
    Box(f, "Utl_P1")->setText(QStringLiteral("10"));
    Confirm(f, "Costo", QStringLiteral("100"));
    EXPECT_EQ(Box(f, "Precio")->text().toDouble(), 110.0);
    Box(f, "Precio")->setText(QStringLiteral("999"));
    Confirm(f, "Costo", QStringLiteral("100"));
    EXPECT_EQ(Box(f, "Precio")->text(), QStringLiteral("999")) << "the same cost again recalculates nothing";
    f.Estado().gGrabando = true;
    Confirm(f, "Utl_P1", QStringLiteral("50"));
    EXPECT_EQ(Box(f, "Precio")->text(), QStringLiteral("999"));
}

TEST_F(FieldRules, ASupplierCodeInUseIsOnlyANoticeForANewArticle) {
    // The supplier article code is stored right-justified to 25 characters, and the typed " AB-1"
    // with a leading blank still matches it.
    Exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, CuentaProveedor, CodigoArtProveedor) VALUES "
                        "('1', '2110', '%1')")
             .arg(QStringLiteral("AB-1").rightJustified(25)));
    const QString notice = QStringLiteral("El Codigo Ingresado para ese proveedor ya existe!!!\r\n"
                                          "Es solo un aviso, puede continuar");
    // The notice is expected only for a new article, and in neither case does it set `gHayError`.
    for (const bool exists : {false, true}) {
        FrmArtAlta::Formulario f;
        f.Estado().gArticuloExiste = exists;
        Box(f, "CuentaProveedor")->setText(QStringLiteral("2110"));
        EXPECT_EQ(Confirm(f, "CodigoArtProveedor", QStringLiteral(" AB-1")), exists ? QString() : notice);
        EXPECT_FALSE(f.Estado().gHayError);
    }
}

}  // namespace
