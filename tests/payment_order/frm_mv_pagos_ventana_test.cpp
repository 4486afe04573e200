// The payment window on a small database, driven by keys and toolbar words:
// its states, the header fields and their rules, the cash boxes and the
// save-and-retry loop.
#include "payment_order/frm_mv_pagos.h"
#include "payment_order/frm_mv_pagos_test_datos.h"

#include "app/acceso.h"
#include "app/configuracion.h"
#include "app/estilos.h"
#include "app/inicio.h"
#include "cost_centres/cls_ccosto.h"
#include "cost_centres/frm_confirma_ccosto.h"
#include "cost_centres/sentencias_ccosto.h"
#include "payment_means/grilla_pagos.h"
#include "payment_order/utilvex.h"
#include "platform/ui/grid.h"
#include "posting/posting_db_test.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace {

using namespace ModMediosDePago;

using Ventana = ventanatest::VentanaConPausa;

// Each test runs on a fresh demo database with the fixture's suppliers, boxes and book, plus one
// loaded, shown window. Its antesDeGrabar hook can act between validation and save. operator_
// records every message box (prompt, title, buttons), supplies scripted answers and can handle
// modal dialogs.
class FrmMvPagosVentana : public ventanatest::ProveedoresDePruebaTest {
protected:
    void SetUp() override {
        ventanatest::ProveedoresDePruebaTest::SetUp();
        // The order matters: the form is loaded before it is shown, and it is shown so that focus
        // and key clicks reach its fields as they would for an operator.
        w_ = std::make_unique<Ventana>();
        w_->CargarFormulario();
        w_->show();
    }

    void TearDown() override {
        // The window goes first so nothing it holds is still alive when the base class resets the
        // globals and database it reads.
        w_.reset();
        ventanatest::ProveedoresDePruebaTest::TearDown();
    }

    QLineEdit* Campo(const char* nombre) { return w_->Campo(QLatin1String(nombre)); }

    // Types a value into a header field and accepts it with Enter.
    void Aceptar(const char* campo, const QString& texto) {
        // Focus is set before the text and the Return key so the key reaches this field and runs
        // its acceptance rule.
        QLineEdit* c = Campo(campo);
        c->setFocus();
        c->setText(texto);
        QTest::keyClick(c, Qt::Key_Return);
    }

    // Gives every prompt shown so far, in order. Tests take mid(antes) to keep only the boxes
    // raised after a given point.
    QStringList Mensajes() const {
        QStringList textos;
        for (const vb::ShownBox& b : operator_.shown()) textos << b.prompt;
        return textos;
    }

    // An order of the supplier with one cash row, ready to be saved.
    void OrdenConEfectivo(const QString& importe = QStringLiteral("150")) { OrdenConEfectivo(*w_, importe); }
    // With nuevo false the NUEVO word is skipped, so the account is typed into whatever state the
    // window is already in.
    void OrdenConEfectivo(Ventana& w, const QString& importe = QStringLiteral("150"), bool nuevo = true) {
        if (nuevo) w.Utilvex1_click(QStringLiteral("NUEVO"));
        QLineEdit* cuenta = w.Campo(QStringLiteral("CABCUENTA"));
        cuenta->setFocus();
        cuenta->setText(QStringLiteral("2.1.09.001"));
        QTest::keyClick(cuenta, Qt::Key_Return);
        // Row 1 is the first data row. A cash row with an amount gives the order a total above
        // zero, which the save requires.
        w.MSFlexGrid2->setTextMatrix(1, kColCpte, QStringLiteral("CAJA"));
        w.MSFlexGrid2->setTextMatrix(1, kColImporte, importe);
    }

    // A second payment window on the same database, as another workstation's.
    std::unique_ptr<Ventana> OtraVentana() {
        // Built as in SetUp, on the same database, so both windows read and consume the same
        // receipt book.
        auto otra = std::make_unique<Ventana>();
        otra->CargarFormulario();
        otra->show();
        return otra;
    }

    // Joins the fields as "0001 00000124X", the form the window's messages use for a number.
    QString NumeroDe(Ventana& w) {
        return w.Campo(QStringLiteral("SUCURSAL"))->text() + QLatin1Char(' ') + w.Campo(QStringLiteral("NUMERO"))->text() +
               w.Campo(QStringLiteral("LETRA"))->text();
    }

    // Reads a single-value query as an integer, for row counts.
    int Cuenta(const QString& sql) { return Scalar(sql).toInt(); }

    // Another workstation saves number 124 between this one's validation and its save.
    void OtraTerminalGraba124() {
        // Leaves the tables as another workstation's save of 124 would: a header with that number
        // and the book advanced to 125.
        Exec(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO) VALUES ('OPG', '000100000124X', 0)"));
        Exec(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 125"));
    }

    // The window under test, recreated for each test.
    std::unique_ptr<Ventana> w_;
};

// Idle state: only the account field takes input, prefilled with the supplier title from the
// TITULOPROVEEDORES setting, and only NUEVO and CERRAR are offered.
TEST_F(FrmMvPagosVentana, TheLoadLeavesTheWindowIdleWithTheSuppliersTitlePretyped) {
    EXPECT_EQ(Campo("CABCUENTA")->text(), "2.1.09.");
    EXPECT_EQ(Campo("Fecha")->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_TRUE(Campo("CABCUENTA")->isEnabled());
    for (const char* c : {"CABNOMBRE", "SUCURSAL", "NUMERO", "LETRA", "Fecha", "Concepto"})
        EXPECT_FALSE(Campo(c)->isEnabled()) << c;
    EXPECT_TRUE(w_->Utilvex1->NuevoEnabled());
    EXPECT_TRUE(w_->Utilvex1->CerrarEnabled());
    EXPECT_FALSE(w_->Utilvex1->GrabarEnabled());
    EXPECT_FALSE(w_->Utilvex1->CancelarEnabled());
    EXPECT_FALSE(w_->TbarImp->isEnabled());
    EXPECT_FALSE(w_->bNuevo);
    EXPECT_EQ(w_->TC, "OPG");
    EXPECT_EQ(w_->FNTC(), "OPG");
}

// The operator's own box 92 leads. Box 80 belongs to unit 8 and never appears.
TEST_F(FrmMvPagosVentana, TheUsersOwnCashBoxComesFirstThenTheUnitsBoxesInCodeOrder) {
    QStringList items;
    for (int i = 0; i < w_->cboCajaControl->count(); ++i) items << w_->cboCajaControl->itemText(i);
    EXPECT_EQ(items, QStringList({"92   Caja Dos", "91   Caja Uno", "93   Caja Tres"}));
    // Items read "code, three spaces, description": "92   Caja Dos" gives "92  " for its first
    // four characters, and "92" once trimmed.
    EXPECT_EQ(w_->cboCaja().left(4).trimmed(), "92");

    // A user without a box of his own gets the unit's boxes in code order.
    Exec(QStringLiteral("UPDATE TA_USUARIOS SET IDCAJA = NULL WHERE NOMBRE = 'ana'"));
    // CargarCajas reads the tables again, so it picks up the cleared IDCAJA without reloading the
    // window.
    w_->CargarCajas();
    items.clear();
    for (int i = 0; i < w_->cboCajaControl->count(); ++i) items << w_->cboCajaControl->itemText(i);
    EXPECT_EQ(items, QStringList({"91   Caja Uno", "92   Caja Dos", "93   Caja Tres"}));

    // A unit without boxes leaves the list empty, without a message.
    ModGlobal::gUnidadNegocio = QStringLiteral("  77");
    // Counted first to prove the empty list raises no box.
    const int mostrados = operator_.shown().size();
    w_->CargarCajas();
    EXPECT_EQ(w_->cboCajaControl->count(), 0);
    EXPECT_EQ(operator_.shown().size(), mostrados);
}

// The name comes from MA_CUENTAS, the concept is "O. de Pago: " plus that name, and the number is
// the book's: branch 0001, number 124 and letter X, as set by the fixture. Accepting also swaps
// the toolbar to GRABAR and CANCELAR.
TEST_F(FrmMvPagosVentana, AnAcceptedSupplierFillsNameConceptAndTheNextNumberAndEntersTheEntryState) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    EXPECT_TRUE(w_->bNuevo);
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    EXPECT_FALSE(w_->bError);
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "Ferreteria del Puerto S.A.");
    EXPECT_EQ(Campo("Concepto")->text(), "O. de Pago: Ferreteria del Puerto S.A.");
    EXPECT_EQ(Campo("SUCURSAL")->text(), "0001");
    EXPECT_EQ(Campo("NUMERO")->text(), "00000124");
    EXPECT_EQ(Campo("LETRA")->text(), "X");
    EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
    EXPECT_TRUE(w_->Utilvex1->CancelarEnabled());
    EXPECT_FALSE(w_->Utilvex1->NuevoEnabled());
    EXPECT_FALSE(w_->Utilvex1->CerrarEnabled());
    EXPECT_TRUE(w_->TbarImp->isEnabled());
    EXPECT_TRUE(Campo("Concepto")->isEnabled());
    // TA_COMPROBANTES says the numbering may not be changed.
    EXPECT_FALSE(Campo("NUMERO")->isEnabled());
    EXPECT_TRUE(Mensajes().isEmpty()) << Mensajes().join('|').toStdString();
}

TEST_F(FrmMvPagosVentana, AnOptionalCodeIsReplacedByTheAccountCode) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("PV1"));
    EXPECT_FALSE(w_->bError);
    EXPECT_EQ(Campo("CABCUENTA")->text(), "2.1.09.001");
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "Ferreteria del Puerto S.A.");
}

// One case per refusal: a blocked account (BLOQUEO 1, with blocking active), the same account
// reached by its optional code, an account reserved for group COMPRAS while the operator is in
// PAGOS, the title account, the cash account whose MedioDePago is "ef", and an account that does
// not exist.
TEST_F(FrmMvPagosVentana, RefusedSupplierAccountsKeepTheFocusAndSayWhy) {
    // The last case's lines are joined with a bare carriage return.
    const QString cr = QStringLiteral("\r");
    const struct {
        const char* cuenta;
        QString mensaje;
    } casos[] = {
        {"2.1.09.002", "La cuenta 2.1.09.002 se encuentra BLOQUEADA."},
        {"PV2", "La cuenta 2.1.09.002 se encuentra BLOQUEADA."},  // named by its account code
        {"2.1.09.003", "La Cuenta: 2.1.09.003 está reservada."},
        {"2.1.09", "Cuenta Titulo NO habilitada "},
        {"EFX",
         "Cuenta NO habilitada para Ordenes de Pago, la cuenta ingresada no debe ser las habilitada para Medios de "
         "Pago"},
        {"9.9.99", "Atención, para que la cuenta sea valida se debe cumplir que:" + cr + cr + "* La CUENTA existe" +
                       cr + "* La CUENTA es un CLIENTE" + cr + "* La cuenta tiene datos adicionales" + cr + cr +
                       "Verifique los datos y vuelva a intentarlo!!!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuenta);
        // A refusal leaves the window idle, so each case starts with NUEVO again.
        w_->Utilvex1_click(QStringLiteral("NUEVO"));
        const int antes = operator_.shown().size();
        Aceptar("CABCUENTA", QLatin1String(c.cuenta));
        EXPECT_TRUE(w_->bError);
        // Each refusal raises exactly one box.
        ASSERT_EQ(operator_.shown().size(), antes + 1);
        EXPECT_EQ(operator_.shown().last().prompt, c.mensaje);
        EXPECT_EQ(operator_.shown().last().title, "Aviso al operador...");
        // buttons is a bit set, so the critical-icon flag is masked out before it is compared.
        EXPECT_EQ(operator_.shown().last().buttons & vb::vbCritical, vb::vbCritical);
        EXPECT_EQ(w_->focusWidget(), Campo("CABCUENTA"));
        EXPECT_FALSE(w_->Utilvex1->GrabarEnabled());  // still idle
    }
}

// An empty account is not a refusal; it only clears the name.
TEST_F(FrmMvPagosVentana, ClearingTheAccountEmptiesTheNameAndIsAccepted) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    Aceptar("CABCUENTA", QString());
    EXPECT_FALSE(w_->bError);
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "");
}

// Accepting the order's own account again (typed as it stands or by its optional
// code) keeps the order; another account starts a new one: renumbered, grid emptied.
TEST_F(FrmMvPagosVentana, ReacceptingTheAccountKeepsTheOrderAndAnotherAccountRenumbersIt) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    w_->MSFlexGrid2->setTextMatrix(1, kColCpte, QStringLiteral("CAJA"));
    w_->MSFlexGrid2->setTextMatrix(1, kColImporte, QStringLiteral("10"));
    // The book is moved to 130 so that any renumbering would show up; keeping the order must leave
    // 124.
    Exec(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 130"));
    for (const char* mismaCuenta : {"2.1.09.001", "PV1"}) {
        SCOPED_TRACE(mismaCuenta);
        Aceptar("CABCUENTA", QString::fromUtf8(mismaCuenta));
        EXPECT_FALSE(w_->bError);
        EXPECT_EQ(Campo("CABCUENTA")->text(), "2.1.09.001");
        EXPECT_EQ(Campo("NUMERO")->text(), "00000124");
        EXPECT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColCpte), "CAJA");
    }
    Exec(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, Titulo, "
                        "BLOQUEO) VALUES ('2.1.09.004', 'PV4', 'Otro Proveedor', '', '', 0, 0)"));
    // A new account starts a new order, which takes the book's current 130. The grid drops back to
    // a header and one empty row.
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.004"));
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "Otro Proveedor");
    EXPECT_EQ(Campo("NUMERO")->text(), "00000130");
    EXPECT_EQ(w_->MSFlexGrid2->Rows(), 2);
    EXPECT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColCpte), "");
}

// The cases are: empty, a day that does not exist, text that is no date, a date before
// FECHAOPERDESDE (01/01/2020), and one inside the range.
TEST_F(FrmMvPagosVentana, TheDateRule) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    const struct {
        const char* texto;
        const char* mensaje;  // nullptr: accepted
    } casos[] = {
        {"", "Debe informar la fecha!!!"},
        {"31/02/2025", "La Fecha Ingresada no es válida!!!"},
        {"abc", "La Fecha Ingresada no es válida!!!"},
        {"01/01/2019", "La Fecha Ingresada esta fuera del Rango de Fechas Posibles"},
        {"15/06/2025", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const int antes = operator_.shown().size();
        Aceptar("Fecha", QString::fromUtf8(c.texto));
        // bError is true exactly when a message is expected.
        EXPECT_EQ(w_->bError, c.mensaje != nullptr);
        if (c.mensaje) {
            ASSERT_EQ(operator_.shown().size(), antes + 1);
            EXPECT_EQ(operator_.shown().last().prompt, QString::fromUtf8(c.mensaje));
        } else {
            EXPECT_EQ(operator_.shown().size(), antes);
        }
    }
    // The empty date was filled with today's; accepting it again passes.
    Aceptar("Fecha", QString());
    // The empty date is still refused, but the field is left holding today's date.
    EXPECT_TRUE(w_->bError);
    EXPECT_EQ(Campo("Fecha")->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    // Today lies inside 2020 to 2099, so the filled-in date is accepted.
    Aceptar("Fecha", Campo("Fecha")->text());
    EXPECT_FALSE(w_->bError);
}

// queda is what the field holds after acceptance. Valid numbers are zero-padded ("7" becomes
// "0007", "1234567" becomes "01234567"). Refused text stays as typed, and a lone blank counts as
// empty.
TEST_F(FrmMvPagosVentana, RequiredFieldsAndNumberFormats) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    const struct {
        const char* campo;
        const char* texto;
        const char* mensaje;
        const char* queda;
    } casos[] = {
        {"SUCURSAL", "", "Se debe informar el Campo: SUCURSAL", ""},
        {"NUMERO", " ", "Se debe informar el Campo: NUMERO", " "},
        {"LETRA", "", "Se debe informar el Campo: LETRA", ""},
        {"SUCURSAL", "7", nullptr, "0007"},
        {"NUMERO", "1234567", nullptr, "01234567"},
        {"SUCURSAL", "A1", "Campo Sucursal: Se requiere un numero entero de hasta 4 digitos", "A1"},
        {"NUMERO", "12.5", "Campo Numero: Se requiere un numero entero de hasta 8 digitos", "12.5"},
        {"Concepto", "", nullptr, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + "=" + c.texto);
        QLineEdit* campo = Campo(c.campo);
        // The branch and number fields are disabled when the book fixes the numbering, so they are
        // enabled here to reach their rules.
        campo->setEnabled(true);
        const int antes = operator_.shown().size();
        Aceptar(c.campo, QString::fromUtf8(c.texto));
        EXPECT_EQ(w_->bError, c.mensaje != nullptr);
        EXPECT_EQ(campo->text(), QString::fromUtf8(c.queda));
        if (c.mensaje) {
            ASSERT_EQ(operator_.shown().size(), antes + 1);
            EXPECT_EQ(operator_.shown().last().prompt, QString::fromUtf8(c.mensaje));
        }
    }
}

// LETRA is the last part of the number, so accepting it checks branch, number and letter together
// as 000100000050X.
TEST_F(FrmMvPagosVentana, TheLetterChecksTheWholeVoucherNumber) {
    // The operator types the number: the receipt book lets it be changed.
    Exec(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'True' WHERE Codigo = ' OPG'"));
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    for (const char* c : {"SUCURSAL", "NUMERO", "LETRA"}) EXPECT_TRUE(Campo(c)->isEnabled()) << c;
    // Set without Enter, so no rule runs until LETRA is accepted.
    Campo("SUCURSAL")->setText("0001");
    Campo("NUMERO")->setText("00000050");

    // A voucher that exists and is not voided (written right-aligned by another program of the suite).
    Exec(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES "
                        "(' OPG', '000100000050X', 0, 0)"));
    Aceptar("LETRA", QStringLiteral("X"));
    EXPECT_TRUE(w_->bError);
    EXPECT_TRUE(operator_.shown().last().prompt.startsWith("El Comprobante ya fue Cargado!!!"));

    // A voided one: its last action row tells who voided it, and the number,
    // typed by the operator, is refused by name.
    Exec(QStringLiteral("UPDATE V_MV_CPTE SET Anulada = 1"));
    Exec(QStringLiteral("INSERT INTO V_MV_CpteAcciones (TC, IdComprobante, IdComplemento, Tipo_accion, FECHAHORA, "
                        "Usuario, PC, SYSTEMUSER) VALUES "
                        "('OPG', '000100000050X', 0, 'A', '2025-06-01 10:00:00', 'juan', 'PC7', 'PC7|JUAN'), "
                        "('OPG', '000100000050X', 0, 'N', '2025-06-02 11:30:00', 'luis', 'PC9', 'PC9|LUIS')"));
    // Cleared so the test can show the check sets new mode again even when it refuses.
    w_->bNuevo = false;
    qsizetype antes = operator_.shown().size();
    Aceptar("LETRA", QStringLiteral("X"));
    EXPECT_TRUE(w_->bError);
    EXPECT_TRUE(w_->bNuevo);
    // Two boxes: who voided the voucher, then the refusal of the number.
    ASSERT_EQ(operator_.shown().size(), antes + 2);
    // The 'N' row is the later one, so luis on PC9 is named, not juan.
    EXPECT_TRUE(operator_.shown().at(antes).prompt.startsWith(
        "El Comprobante Fue Anulado Previamente en la Terminal PC9 Por el Usuario de Red luis (PC9|LUIS) el "))
        << operator_.shown().at(antes).prompt.toStdString();
    EXPECT_EQ(operator_.shown().at(antes).title, "Aviso al operador");
    EXPECT_TRUE(operator_.shown().last().prompt.startsWith(
        QString::fromUtf8("El número 0001 00000050X es de un comprobante anulado y no puede volver a usarse.")))
        << operator_.shown().last().prompt.toStdString();

    // Voided without action rows: the short message.
    Exec(QStringLiteral("DELETE FROM V_MV_CpteAcciones"));
    antes = operator_.shown().size();
    Aceptar("LETRA", QStringLiteral("X"));
    EXPECT_TRUE(w_->bError);
    ASSERT_EQ(operator_.shown().size(), antes + 2);
    EXPECT_EQ(operator_.shown().at(antes).prompt, "El Comprobante Fue Anulado Previamente ");

    // A free number sets new mode.
    Campo("NUMERO")->setText("00000060");
    w_->bNuevo = false;
    antes = operator_.shown().size();
    Aceptar("LETRA", QStringLiteral("X"));
    EXPECT_FALSE(w_->bError);
    EXPECT_TRUE(w_->bNuevo);
    EXPECT_EQ(operator_.shown().size(), antes);
}

// A number the operator typed that anything of the type holds, however another
// program wrote the type: refused by name at the F2, before the cost-centre
// window opens, in words that fit what holds it; nothing is stored and the
// order stays on the window with its number.
TEST_F(FrmMvPagosVentana, ATypedNumberHeldInAnyFormIsRefusedByNameBeforeTheSplitWindow) {
    // The book lets numbers be typed, so 50 below counts as the operator's own number.
    Exec(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'True' WHERE Codigo = ' OPG'"));
    // The supplier's account asks for its cost centres.
    Exec(QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
                        "('2.1.09.001', '1', 100, 0)"));
    // Each refusal names the typed number and the next free one, 124, which is the book's position
    // from the fixture.
    const QString grabado = QString::fromUtf8(
        "El Comprobante ya fue Cargado!!!\r\n\r\nEl número 0001 00000050X ya está grabado. El próximo número libre "
        "es el 0001 00000124X.");
    const QString tomado = QString::fromUtf8(
        "El número 0001 00000050X ya fue tomado del talonario: está registrado como usado, aunque no hay un "
        "comprobante grabado con él. El próximo número libre es el 0001 00000124X.");
    const QString anulado = QString::fromUtf8(
        "El número 0001 00000050X es de un comprobante anulado y no puede volver a usarse. El próximo número libre "
        "es el 0001 00000124X.");
    const QString asientos = QString::fromUtf8(
        "El número 0001 00000050X ya fue tomado: hay asientos contables con él, aunque no hay un comprobante grabado "
        "con él. El próximo número libre es el 0001 00000124X.");
    const struct {
        const char* nombre;
        const char* sentencia;
        bool anulado;  // the voiding's box comes first
        const QString& rechazo;
    } casos[] = {
        {"voided header", "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES "
                          "('OPG', '000100000050X', 0, 1)", true, anulado},
        {"voided header in lower case", "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES "
                                        "('opg', '000100000050X', 0, 1)", true, anulado},
        {"header right-aligned", "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES "
                                 "(' OPG', '000100000050X', 0, 0)", false, grabado},
        {"entry lines alone", "INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA) VALUES (' OPG', '0001', "
                              "'00000050', 'X')", false, asientos},
        {"entry lines alone, the number without its zeros",
         "INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA) VALUES ('OPG', '0001', '50', 'X')", false, asientos},
        {"control row, the number without its zeros", "INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) "
                                                      "VALUES (' OPG', '0001', '50', 'X')", false, tomado},
        {"control row alone", "INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES "
                              "('OPG', '0001', '00000050', 'X')", false, tomado},
        {"control row right-aligned", "INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES "
                                      "(' OPG', '0001', '00000050', 'X')", false, tomado},
    };
    int ventanas = 0;
    // Counts dialogs opened during the save, such as the cost-centre window, and accepts them. A
    // count of 0 shows the refusal came first.
    operator_.modal([&](QDialog& d) {
        ++ventanas;
        d.accept();
        return int(QDialog::Accepted);
    });
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case leaves one trace of number 50, written with the type as "OPG", " OPG" or
        // "opg", or with the number as "00000050" or "50".
        Exec(QString::fromUtf8(c.sentencia));
        OrdenConEfectivo(*w_, QStringLiteral("75"));
        // Overwrites the proposed 124 after the account filled it; the field is enabled on this
        // book.
        Campo("NUMERO")->setText(QStringLiteral("00000050"));
        ventanas = 0;
        const qsizetype antes = operator_.shown().size();
        w_->Utilvex1_click(QStringLiteral("GRABAR"));
        const QStringList dichos = Mensajes().mid(antes);
        EXPECT_EQ(ventanas, 0);
        EXPECT_TRUE(w_->bError);
        // Voided cases raise the voiding box first, then the refusal; the others raise only the
        // refusal.
        ASSERT_EQ(dichos.size(), c.anulado ? 2 : 1) << dichos.join('\n').toStdString();
        if (c.anulado) EXPECT_EQ(dichos.first(), "El Comprobante Fue Anulado Previamente ");
        EXPECT_EQ(dichos.last(), c.rechazo);
        // No header with this order's amount of 75 was stored under any number.
        EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE WHERE Importe = 75"), 0);
        EXPECT_EQ(NumeroDe(*w_), "0001 00000050X");
        EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
        // The case's trace is removed so the next case meets only its own.
        for (const char* tabla : {"V_MV_CPTE", "MV_ASIENTOS", "V_MV_CTROL_CPTE"})
            Exec(QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    }
    // Free again, the same number is saved as typed, past the split window.
    OrdenConEfectivo(*w_, QStringLiteral("75"));
    Campo("NUMERO")->setText(QStringLiteral("00000050"));
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(w_->bError) << Mensajes().join('\n').toStdString();
    EXPECT_EQ(ventanas, 1);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000100000050X' AND Importe = 75"), 1);
    // Replaces the handler that captures the local counter, so it cannot be called after the test
    // ends.
    operator_.modal({});
}

// The administrator's book, added as the configuration page shows it, is taken
// by the next F2 once the first is used up: the order is saved under the new
// book's first number, which the clerk is told.
TEST_F(FrmMvPagosVentana, TheConfigurationPagesNewBookIsTakenOnceTheFirstIsUsedUp) {
    // The insert is taken from the documentation page itself, so the test follows whatever book
    // the page tells administrators to add.
    const QString pagina = datatest::SourceText("docs/configuration.md");
    const qsizetype inicio = pagina.indexOf(QStringLiteral("printf \"INSERT INTO V_TA_CPTE"));
    ASSERT_GE(inicio, 0);
    const qsizetype fin = pagina.indexOf(QStringLiteral(";\""), inicio);
    ASSERT_GT(fin, inicio);
    // The offset of 8 skips the characters `printf "`, and the end stops before `;"`, which leaves
    // the bare INSERT statement.
    const QString alta = pagina.mid(inicio + 8, fin - inicio - 8);
    // The book stands at its last number, 124, so it counts as used up.
    Exec(QStringLiteral("UPDATE V_TA_CPTE SET X_NRO_HASTA = 124, X_ULTIMO_NRO = 124 WHERE CODIGO = ' OPG'"));
    OrdenConEfectivo();
    qsizetype antes = operator_.shown().size();
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    // The used-up book stores nothing.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE"), 0);
    ASSERT_FALSE(Mensajes().mid(antes).isEmpty());
    EXPECT_TRUE(Mensajes().mid(antes).first().startsWith("Todos los talonarios del comprobante OPG"));

    // Runs the page's insert, as an administrator would.
    Exec(alta);
    antes = operator_.shown().size();
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(w_->bError) << Mensajes().mid(antes).join('\n').toStdString();
    // The only box is the announcement of the new book's number, since the clerk never saw it
    // before the save.
    EXPECT_EQ(Mensajes().mid(antes), QStringList{"El numero asignado es: 0001 10000001X"});
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000110000001X'"), 1);
}

// The sign beside the number of a replaced book number is read whole at the
// window's smallest size.
TEST_F(FrmMvPagosVentana, TheSignOfAReplacedNumberIsSeenWhole) {
    // The smallest size is the hardest case for the label to fit.
    w_->resize(w_->minimumSize());
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    // The number the window showed is taken before the F2.
    OtraTerminalGraba124();
    // The empty grid refuses the order; the sign stays.
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    const QString texto = w_->lblNumeroCambiado->text();
    ASSERT_EQ(texto, QString::fromUtf8("El 0001 00000124X ya fue tomado: la orden tendrá el 0001 00000125X"));
    // Pending layout and style events are processed so the label's geometry is final before it is
    // measured.
    QApplication::processEvents();
    w_->lblNumeroCambiado->ensurePolished();
    EXPECT_TRUE(w_->lblNumeroCambiado->isVisible());
    const QRect dentro = w_->lblNumeroCambiado->contentsRect();
    // The word-wrapped text must fit the label's inner rectangle in both width and height.
    const QRect ocupa = w_->lblNumeroCambiado->fontMetrics().boundingRect(dentro, Qt::TextWordWrap, texto);
    EXPECT_LE(ocupa.width(), dentro.width());
    EXPECT_LE(ocupa.height(), dentro.height());
    // The label must also lie wholly inside the header frame FrmEnc.
    EXPECT_TRUE(w_->FrmEnc->contentsRect().contains(w_->lblNumeroCambiado->geometry()));
}

// The receipt book numbers its vouchers: a number the window showed, stored by
// another workstation since, is no refusal. The window shows the next free one
// from the F2 on, also when another rule then refuses the order.
TEST_F(FrmMvPagosVentana, ANumberStoredSinceTheWindowShowedItIsReplacedByTheNextFreeOne) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    ASSERT_EQ(Campo("SUCURSAL")->text() + Campo("NUMERO")->text() + Campo("LETRA")->text(), "000100000124X");
    // The number field is disabled, so 124 is the book's number and not the operator's.
    EXPECT_FALSE(Campo("NUMERO")->isEnabled());
    Exec(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES "
                        "('OPG', '000100000124X', 0, 0)"));
    Exec(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 125 WHERE CODIGO = ' OPG'"));
    const int antes = operator_.shown().size();
    // The save first replaces the taken number with the next free one, then applies its other
    // rules.
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    // The empty grid is what refuses the order.
    ASSERT_EQ(operator_.shown().size(), antes + 1);
    EXPECT_EQ(operator_.shown().last().prompt, "El Total de la Orden de Pago debe ser mayor a cero");
    // 124 is now taken and the book stands at 125, so the window shows 125 even though this save
    // is refused.
    EXPECT_EQ(Campo("SUCURSAL")->text() + Campo("NUMERO")->text() + Campo("LETRA")->text(), "000100000125X");
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "Ferreteria del Puerto S.A.");
    // The window says so beside the number, until the order is left.
    EXPECT_EQ(w_->lblNumeroCambiado->text(), QString::fromUtf8("El 0001 00000124X ya fue tomado: la orden tendrá el "
                                                               "0001 00000125X"));
    // Leaving the order clears the label.
    w_->Inicializa();
    EXPECT_TRUE(w_->lblNumeroCambiado->text().isEmpty());
}

// Two windows show the book's last free number; the first saves it. The
// second, whatever the book lets the operator change, is refused in the
// book's own words: nothing is stored, or announced, under a number the book
// did not give.
TEST_F(FrmMvPagosVentana, TwoWindowsOnTheBooksLastFreeNumberSaveItOnce) {
    // Runs once with the numbering fixed by the book and once with it changeable by the operator.
    for (const bool modificable : {false, true}) {
        SCOPED_TRACE(modificable ? "numbers that may be changed" : "numbers the book gives");
        // Clears everything the previous round stored.
        for (const char* tabla : {"V_MV_CPTE", "MV_ASIENTOS", "MV_ASIENTOSCCOSTO", "V_MV_CpteAcciones", "V_MV_CTROL_CPTE"})
            Exec(QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
        // 124 is the book's last: the book counts as used up once it stands at its end.
        Exec(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 124, X_NRO_HASTA = 125 WHERE CODIGO = ' OPG'"));
        // Sets the round's numbering flag on the book " OPG".
        Exec(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = '%1' WHERE Codigo = ' OPG'")
                 .arg(modificable ? QStringLiteral("True") : QStringLiteral("False")));
        // Opened after the book update so it reads the same 124 as w_.
        const std::unique_ptr<Ventana> otra = OtraVentana();
        OrdenConEfectivo(*w_);
        OrdenConEfectivo(*otra, QStringLiteral("90"));
        ASSERT_EQ(NumeroDe(*w_), "0001 00000124X");
        ASSERT_EQ(NumeroDe(*otra), "0001 00000124X");
        // The first window takes 124, the book's last number.
        w_->Utilvex1_click(QStringLiteral("GRABAR"));
        ASSERT_FALSE(w_->bError) << Mensajes().join('\n').toStdString();
        const qsizetype antes = operator_.shown().size();
        otra->Utilvex1_click(QStringLiteral("GRABAR"));
        const QStringList dichos = Mensajes().mid(antes);
        // Exactly one header exists, under 124, and no entry row carries any other number.
        EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE"), 1);
        EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000100000124X'"), 1);
        EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MV_ASIENTOS WHERE NUMERO <> '00000124'"), 0);
        ASSERT_FALSE(dichos.isEmpty());
        // The second window is told all books are used up, instead of being given a number outside
        // the book.
        EXPECT_TRUE(dichos.first().startsWith("Todos los talonarios del comprobante OPG se encuentran utilizados"))
            << dichos.join('\n').toStdString();
        for (const QString& m : dichos) EXPECT_FALSE(m.startsWith("El numero asignado es")) << m.toStdString();
        // The order stays on the window, without a number, to be saved once a book gives one.
        EXPECT_EQ(otra->Campo(QStringLiteral("CABCUENTA"))->text(), "2.1.09.001");
        // GRABAR stays available, so the same order can be saved later.
        EXPECT_TRUE(otra->Utilvex1->GrabarEnabled());

        // The administrator adds a book: the next F2 saves the order under its
        // first number, which the clerk, who saw none, is told.
        Exec(QStringLiteral("INSERT INTO V_TA_CPTE (CODIGO, TALONARIO, Letras, X_SUC_DEFAULT, X_NRO_DESDE, X_NRO_HASTA, "
                            "X_ULTIMO_NRO) VALUES (' OPG', 2, 'X', 1, 200, 299, 200)"));
        const qsizetype despues = operator_.shown().size();
        otra->Utilvex1_click(QStringLiteral("GRABAR"));
        EXPECT_FALSE(otra->bError) << Mensajes().mid(despues).join('\n').toStdString();
        // The announcement is the only box, and the number is the new book's first.
        EXPECT_EQ(Mensajes().mid(despues), QStringList{"El numero asignado es: 0001 00000200X"});
        EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000100000200X' AND Importe = 90"), 1);
        // Removes the second book so the next round starts with only the first.
        Exec(QStringLiteral("DELETE FROM V_TA_CPTE WHERE TALONARIO = 2"));
    }
}

// A book whose numbers may be changed: the number it proposed and the operator
// left as it was is the book's, and a number taken since is replaced by the
// next free one, told; a number the operator typed that is stored is refused,
// naming it and the next free one.
TEST_F(FrmMvPagosVentana, OnAChangeableBookOnlyATypedNumberIsRefused) {
    Exec(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'True' WHERE Codigo = ' OPG'"));
    const std::unique_ptr<Ventana> otra = OtraVentana();
    OrdenConEfectivo(*w_);
    OrdenConEfectivo(*otra, QStringLiteral("90"));
    ASSERT_EQ(NumeroDe(*otra), "0001 00000124X");
    // Both windows show 124, left untouched. The first saves it.
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    ASSERT_FALSE(w_->bError);
    otra->Utilvex1_click(QStringLiteral("GRABAR"));
    // The second window's 124 came from the book, not from typing, so it is replaced by 125 and
    // saved, with the number announced.
    EXPECT_FALSE(otra->bError) << Mensajes().join('\n').toStdString();
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000100000125X' AND Importe = 90"), 1);
    EXPECT_EQ(operator_.shown().last().prompt, "El numero asignado es: 0001 00000125X");

    // Typed by the operator: refused, and the window keeps it.
    OrdenConEfectivo(*w_);
    // Typed over the proposal: this number is now the operator's.
    Campo("NUMERO")->setText(QStringLiteral("00000124"));
    // The refusal comes at the letter's acceptance. 124 and 125 are taken, so the next free number
    // is 126.
    Aceptar("LETRA", QStringLiteral("X"));
    EXPECT_TRUE(w_->bError);
    EXPECT_EQ(operator_.shown().last().prompt,
              QString::fromUtf8("El Comprobante ya fue Cargado!!!\r\n\r\nEl número 0001 00000124X ya está grabado. "
                                "El próximo número libre es el 0001 00000126X."));
    EXPECT_EQ(NumeroDe(*w_), "0001 00000124X");
}

// After a save, the operator types another supplier and a voided voucher's
// number: the window holds a new order, never refused as one that is not new.
// The number is hers, and held by the voided voucher: the save refuses it by
// name, saying so, the order kept, and stores nothing under another number.
TEST_F(FrmMvPagosVentana, AVoidedNumberTypedAfterASaveIsRefusedByNameAtTheSave) {
    Exec(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'True' WHERE Codigo = ' OPG'"));
    // Number 50 is held only by a voided header.
    Exec(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES "
                        "('OPG', '000100000050X', 0, 1)"));
    OrdenConEfectivo(*w_);
    // Saves 124, leaving the window idle and the book at 125.
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    ASSERT_FALSE(w_->bError);
    // No NUEVO: the supplier is typed straight into the idle window.
    OrdenConEfectivo(*w_, QStringLiteral("75"), false);
    Campo("NUMERO")->setText(QStringLiteral("00000050"));
    const qsizetype antes = operator_.shown().size();
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    const QStringList dichos = Mensajes().mid(antes);
    EXPECT_TRUE(w_->bError);
    EXPECT_EQ(dichos, (QStringList{"El Comprobante Fue Anulado Previamente ",
                                   QString::fromUtf8("El número 0001 00000050X es de un comprobante anulado y no puede "
                                                     "volver a usarse. El próximo número libre es el 0001 00000125X.")}));
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE WHERE Importe = 75"), 0);
    // The voided header is neither overwritten nor joined by a new one.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000100000050X' AND Anulada = 1"), 1);
    EXPECT_EQ(NumeroDe(*w_), "0001 00000050X");
    EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
}

// Shift with Enter leaves the field without running its acceptance rule.
TEST_F(FrmMvPagosVentana, ShiftEnterGoesToTheFirstCellOfTheGridAndReachesNoField) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    QLineEdit* cuenta = Campo("CABCUENTA");
    cuenta->setFocus();
    cuenta->setText(QStringLiteral("2.1.09.001"));
    QTest::keyClick(cuenta, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "");  // the account rule did not run
    EXPECT_EQ(w_->MSFlexGrid2->Row(), 1);
    EXPECT_EQ(w_->MSFlexGrid2->Col(), 0);
}

// In the idle state Esc ends the program at once, signalled by the ProgramEnded exception, and no
// box is raised.
TEST_F(FrmMvPagosVentana, EscInTheIdleStateEndsTheProgramWithoutAQuestion) {
    const int antes = operator_.shown().size();
    EXPECT_THROW(QTest::keyClick(Campo("CABCUENTA"), Qt::Key_Escape), vb::ProgramEnded);
    EXPECT_EQ(operator_.shown().size(), antes);
}

// The first Esc is answered No, the second Yes. Yes drops the order and returns to idle with the
// supplier title prefilled.
TEST_F(FrmMvPagosVentana, EscInTheEntryStateAsksAndNoKeepsEverything) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    operator_.answers({vb::vbNo});
    QTest::keyClick(Campo("Concepto"), Qt::Key_Escape);
    ASSERT_FALSE(operator_.shown().isEmpty());
    EXPECT_EQ(operator_.shown().last().prompt, "¿Realmente desea abandonar la carga de datos?");
    EXPECT_EQ(operator_.shown().last().title, "Aviso al Operador");
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "Ferreteria del Puerto S.A.");
    EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());

    operator_.answers({vb::vbYes});
    QTest::keyClick(Campo("Concepto"), Qt::Key_Escape);
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "");
    EXPECT_EQ(Campo("CABCUENTA")->text(), "2.1.09.");
    EXPECT_FALSE(w_->Utilvex1->GrabarEnabled());
}

TEST_F(FrmMvPagosVentana, WordsThatDoNothingStillRunTheClosingSteps) {
    for (const char* palabra : {"BORRAR", "PLANILLA", "REPORTE", "OTRA"}) {
        // Both flags are forced into the "saving" state before the click, so the test can show the
        // closing steps reset them for words that have no action.
        w_->bGrabando = true;
        w_->Utilvex1->setEnabled(false);
        w_->Utilvex1_click(QLatin1String(palabra));
        EXPECT_FALSE(w_->bGrabando) << palabra;
        EXPECT_TRUE(w_->Utilvex1->Enabled()) << palabra;
    }
}

// The lower-case word still matches.
TEST_F(FrmMvPagosVentana, TheCloseWordEndsTheProgram) {
    EXPECT_THROW(w_->Utilvex1_click(QStringLiteral("cerrar")), vb::ProgramEnded);
}

TEST_F(FrmMvPagosVentana, ThePrintToggleIsWrittenUnderTheWorkstationsOwnKey) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    // Another workstation stores 1 under its own key first.
    ModGlobal::gPuestoUsuario = QStringLiteral("OTRA|PC");
    ModGlobal::GrabarImprimeReciboPago(1);
    ModGlobal::gPuestoUsuario = QStringLiteral("PC1|ANA");
    // PC1's first toggle reads 1 and its second reads 0, while the other workstation's stored 1 is
    // unaffected.
    w_->BotonImprimirAccion->trigger();
    EXPECT_EQ(ModGlobal::LeerImprimeReciboPago(), 1);
    w_->BotonImprimirAccion->trigger();
    EXPECT_EQ(ModGlobal::LeerImprimeReciboPago(), 0);
    ModGlobal::gPuestoUsuario = QStringLiteral("OTRA|PC");
    EXPECT_EQ(ModGlobal::LeerImprimeReciboPago(), 1);
}

// When the book's number is still free, the save succeeds at once and no number is announced.
TEST_F(FrmMvPagosVentana, ASaveThatSucceedsAtOnceShowsNoNumberAndLeavesTheWindowIdle) {
    OrdenConEfectivo();
    w_->Utilvex1_click(QStringLiteral("grabar"));  // words are matched without regard to case
    EXPECT_FALSE(w_->bError);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000100000124X'"), 1);
    for (const QString& m : Mensajes()) EXPECT_FALSE(m.startsWith("El numero asignado es")) << m.toStdString();
    EXPECT_FALSE(w_->Utilvex1->GrabarEnabled());
    EXPECT_EQ(Campo("CABCUENTA")->text(), "2.1.09.");
    EXPECT_EQ(w_->focusWidget(), Campo("CABCUENTA"));
    EXPECT_FALSE(w_->bGrabando);
    // The chosen box becomes the global box, in the fixture's right-aligned form "  92".
    EXPECT_EQ(ModGlobal::gCaja, "  92");
}

// The hook makes 124 taken after validation. The save retries with 125, stores the order's two
// entry rows under it, and then announces it.
TEST_F(FrmMvPagosVentana, ADuplicateNumberIsRenumberedAndAnnouncedAfterTheSave) {
    OrdenConEfectivo();
    // Another workstation saves number 124 between the validation and the save.
    w_->antesDeGrabar = [this] { OtraTerminalGraba124(); };
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(w_->bError);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MV_ASIENTOS WHERE NUMERO = '00000125'"), 2);
    ASSERT_FALSE(operator_.shown().isEmpty());
    EXPECT_EQ(operator_.shown().last().prompt, "El numero asignado es: 0001 00000125X");
    EXPECT_EQ(operator_.shown().last().title, "Aviso al Operador");
    EXPECT_FALSE(w_->Utilvex1->GrabarEnabled());  // idle again
    // The announced number is cleared after it is shown.
    EXPECT_TRUE(w_->NumeroAsignado.isEmpty());
}

TEST_F(FrmMvPagosVentana, ACostCentreWindowCancelledBeforeTheNumberIsTakenSavesNothing) {
    // The supplier's account asks for its cost centres.
    Exec(QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
                        "('2.1.09.001', '1', 100, 0)"));
    // Every cost-centre window opened during the save is cancelled through its own cancel handler,
    // and its result is returned.
    int ventanas = 0;
    operator_.modal([&](QDialog& d) {
        ++ventanas;
        static_cast<FrmConfirmaCCosto&>(d).CmdCancelar_Click();
        return d.result();
    });
    OrdenConEfectivo();
    // Another workstation saves number 124 meanwhile.
    w_->antesDeGrabar = [this] { OtraTerminalGraba124(); };
    // The cancelled window ends the save before any number is taken, so the 124 on screen stays
    // even though it is now used.
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    EXPECT_TRUE(w_->bError);
    EXPECT_EQ(ventanas, 1);
    for (const QString& m : Mensajes()) EXPECT_FALSE(m.startsWith("El numero asignado es")) << m.toStdString();
    EXPECT_EQ(Campo("NUMERO")->text(), "00000124");
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "Ferreteria del Puerto S.A.");
    EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());  // still entering the order
    EXPECT_FALSE(w_->bGrabando);
    // Nothing was written under the number a retry would have taken.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MV_ASIENTOS WHERE NUMERO = '00000125'"), 0);
}

TEST_F(FrmMvPagosVentana, TwentyOneDuplicatesInARowEndWithTheDuplicateNumberMessage) {
    // Every attempt meets a duplicate key in its audit row.
    Exec(QStringLiteral("DROP TABLE V_MV_CpteAcciones"));
    Exec(QStringLiteral("CREATE TABLE V_MV_CpteAcciones (ID int IDENTITY(1,1), TC varchar(4), IdComprobante varchar(13), "
                        "IdComplemento int, Tipo_accion varchar(1), FECHAHORA datetime, Usuario varchar(50), "
                        "PC varchar(50), SYSTEMUSER varchar(50), CONSTRAINT UQ_Acciones UNIQUE (Tipo_accion))"));
    Exec(QStringLiteral("INSERT INTO V_MV_CpteAcciones (TC, IdComprobante, IdComplemento, Tipo_accion) VALUES "
                        "('OPG', 'otro', 0, 'A')"));
    OrdenConEfectivo();
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    // Each attempt collided as the retry expects: none is an error to log.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM AUX_ERR"), 0);
    ASSERT_FALSE(operator_.shown().isEmpty());
    // After the retries give up, the operator is asked to change the number. Nothing is stored,
    // and the window stays in entry with its toolbar enabled.
    EXPECT_EQ(operator_.shown().last().prompt,
              "Se ha detectado la numeracion duplicada!\r\nCambie la misma y vuelva a intentarlo!");
    EXPECT_EQ(operator_.shown().last().title, "Atención");
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE"), 0);
    EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
    EXPECT_FALSE(w_->bGrabando);
    EXPECT_TRUE(w_->Utilvex1->Enabled());
}

TEST_F(FrmMvPagosVentana, AFailedValidationSavesNothingAndPutsTheFocusOnTheAccount) {
    OrdenConEfectivo();
    // The branch is emptied after the order was filled, and the focus is placed elsewhere, to show
    // where a refusal sends it.
    Campo("SUCURSAL")->setText(QString());
    Campo("Concepto")->setFocus();
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    EXPECT_TRUE(w_->bError);
    EXPECT_EQ(operator_.shown().last().prompt, "Se debe informar el Campo: SUCURSAL");
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE"), 0);
    EXPECT_EQ(w_->focusWidget(), Campo("CABCUENTA"));
    EXPECT_FALSE(w_->bGrabando);
    // Panel 2 of the status bar is left empty after the refused save.
    EXPECT_TRUE(w_->Panel(2).isEmpty());
}

TEST_F(FrmMvPagosVentana, ARuleErrorAnsweredWithLeaveCountsAsRefused) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    Campo("LETRA")->setEnabled(true);
    // 99999999999 is greater than 2147483647, so reading it as a number raises a rule error.
    Campo("NUMERO")->setText(QStringLiteral("99999999999"));  // beyond a 32-bit number
    // The error box is answered Abort. This counts as a refusal and leaves the focus on LETRA.
    operator_.answers({vb::vbAbort});
    Aceptar("LETRA", QStringLiteral("X"));
    EXPECT_TRUE(w_->bError);
    EXPECT_EQ(w_->focusWidget(), Campo("LETRA"));
}

}  // namespace

namespace {

TEST_F(FrmMvPagosVentana, AnOrderWithoutAnAmountIsNotSaved) {
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    Aceptar("CABCUENTA", QStringLiteral("2.1.09.001"));
    // Rows in both tables are counted first to show the refused save adds none.
    const int filas = Cuenta("SELECT COUNT(*) FROM V_MV_CPTE") + Cuenta("SELECT COUNT(*) FROM MV_ASIENTOS");
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    EXPECT_TRUE(w_->bError);
    // An order with no amount has a total of zero, which is refused. The window stays in entry
    // with GRABAR available.
    EXPECT_EQ(operator_.shown().last().prompt, "El Total de la Orden de Pago debe ser mayor a cero");
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM V_MV_CPTE") + Cuenta("SELECT COUNT(*) FROM MV_ASIENTOS"), filas);
    EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
}

}  // namespace
