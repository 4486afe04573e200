// A payment order of the demo company entered through the window as the
// operator enters it: the supplier and the grid by keys, the print toggle and
// the word GRABAR; then what the database holds and what the receipt's PDF
// shows. A second workstation taking the same number meanwhile is renumbered.
#include "payment_order/frm_mv_pagos.h"
#include "payment_order/frm_mv_pagos_test_datos.h"

#include "app/inicio.h"
#include "cost_centres/frm_confirma_ccosto.h"
#include "cost_centres/sentencias_ccosto.h"
#include "lookup/lib_cls_cons3.h"
#include "payment_means/bancos_cheques.h"
#include "payment_means/frm_cotiz.h"
#include "payment_means/grilla_pagos.h"
#include "payment_order/utilvex.h"
#include "platform/ui/grid.h"
#include "posting/empresa_demo_test.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"
#include "shared_library/motor_reportes.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using namespace ModMediosDePago;

using Ventana = ventanatest::VentanaConPausa;

class OrdenPagoVentana : public postingtest::EmpresaDemoTest {
protected:
    void SetUp() override {
        postingtest::EmpresaDemoTest::SetUp();
        // The operator's answers to the modal windows: the proposed cost-centre
        // split is accepted; the quote window, which proposes the latest quote,
        // gets the quote of the order's date and 100 dollars.
        operator_.modal([this](QDialog& d) {
            if (auto* ccosto = dynamic_cast<FrmConfirmaCCosto*>(&d)) {
                ++ventanasCCosto_;
                titulosCCosto_ << ccosto->LblTitulo->text();
                if (enCCosto_) enCCosto_();
                ccosto->CmdAceptar_Click();
            } else if (auto* cotiz = dynamic_cast<FrmCotiz*>(&d)) {
                ++ventanasCotiz_;
                cotiz->show();
                cotiz->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(cotiz));
                cotiz->TxtCotiz->setFocus();
                cotiz->TxtCotiz->selectAll();
                QTest::keyClicks(cotiz->TxtCotiz, QStringLiteral("1180,5"));
                cotiz->TxtCantidad->setFocus();
                cotiz->TxtCantidad->selectAll();
                QTest::keyClicks(cotiz->TxtCantidad, QStringLiteral("100"));
                cotiz->CmdOK->click();
            } else {
                ADD_FAILURE() << "unexpected window " << d.metaObject()->className();
            }
            return d.result();
        });

        w_ = std::make_unique<Ventana>();
        w_->CargarFormulario();
        w_->show();
        w_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w_.get()));
        g_ = w_->MSFlexGrid2;
        e_ = w_->txtEdit2;
    }

    void TearDown() override {
        w_.reset();
        postingtest::DatabaseTest::TearDown();
    }

    QLineEdit* Campo(const char* nombre) { return w_->Campo(QLatin1String(nombre)); }

    // Types a value over a header field and accepts it with Enter.
    void Aceptar(const char* campo, const QString& texto) {
        QLineEdit* c = Campo(campo);
        c->setFocus();
        c->selectAll();
        QTest::keyClicks(c, texto);
        QTest::keyClick(c, Qt::Key_Return);
    }

    QString Celda(int fila, int columna) const { return g_->TextMatrix(fila, columna); }
    std::pair<int, int> Cursor() const { return {g_->Row(), g_->Col()}; }

    // On the grid's current cell: the first character typed opens the editor
    // with it, the rest is typed into the editor and Enter accepts it; the
    // cursor is then expected on `siguiente`.
    void Escribir(const QString& texto, std::pair<int, int> siguiente) {
        if (HasFatalFailure()) return;
        const auto celda = Cursor();
        QTest::keyClicks(g_, texto.left(1));
        ASSERT_FALSE(e_->isHidden()) << celda.first << "," << celda.second;
        QTest::keyClicks(e_, texto.mid(1));
        ASSERT_EQ(e_->text(), texto);
        QTest::keyClick(e_, Qt::Key_Return);
        ASSERT_TRUE(e_->isHidden()) << celda.first << "," << celda.second << ": " << UltimoMensaje().toStdString();
        ASSERT_EQ(Cursor(), siguiente) << "after " << texto.toStdString() << " in " << celda.first << ","
                                       << celda.second;
    }

    QString UltimoMensaje() const { return operator_.shown().isEmpty() ? QString() : operator_.shown().last().prompt; }
    QStringList Mensajes() const {
        QStringList textos;
        for (const vb::ShownBox& b : operator_.shown()) textos << b.prompt;
        return textos;
    }

    // The order as the operator enters it, up to the word GRABAR.
    void CargarOrden() {
        w_->Utilvex1_click(QStringLiteral("NUEVO"));
        Aceptar("CABCUENTA", QStringLiteral("2.1.01.003"));
        ASSERT_FALSE(w_->bError) << UltimoMensaje().toStdString();
        EXPECT_EQ(Campo("CABNOMBRE")->text(), "Transportes Andinos S.A.");
        EXPECT_EQ(Campo("Concepto")->text(), "O. de Pago: Transportes Andinos S.A.");
        EXPECT_EQ(Campo("SUCURSAL")->text() + Campo("NUMERO")->text() + Campo("LETRA")->text(), "000100000001X");
        Aceptar("Fecha", QStringLiteral("02/06/2025"));
        ASSERT_FALSE(w_->bError) << UltimoMensaje().toStdString();
        EXPECT_EQ(Campo("Fecha")->text(), "02/06/2025");
        Aceptar("Concepto", QStringLiteral("Fletes de mayo"));
        ASSERT_FALSE(w_->bError) << UltimoMensaje().toStdString();

        // The receipt is printed on saving.
        if (!w_->BotonImprimirAccion->isChecked()) w_->BotonImprimirAccion->trigger();
        ASSERT_TRUE(w_->BotonImprimirAccion->isChecked());

        g_->setFocus();
        g_->setRow(1);
        g_->setCol(kColCpte);
        const QString vence = QDate::currentDate().addDays(30).toString(QStringLiteral("dd/MM/yyyy"));
        // Cash.
        Escribir("CAJA", {1, kColImporte});
        Escribir("50000", {2, kColCpte});
        // An own cheque: its bank comes with the account.
        Escribir("CH1", {2, kColSerie});
        Escribir("A", {2, kColNumero});
        Escribir("1001", {2, kColVencimiento});
        Escribir(vence, {2, kColImporte});
        Escribir("120000", {2, kColClearing});
        Escribir("0", {3, kColCpte});
        // A portfolio cheque named by bank, series and number.
        Escribir("CH3", {3, kColCodBanco});
        Escribir("7", {3, kColSerie});
        Escribir("A", {3, kColNumero});
        // Its row is complete: Enter goes on to the first cell of a new row.
        Escribir("5001", {4, kColCpte});
        // A withholding.
        Escribir("RGAN", {4, kColImporte});
        Escribir("12500", {5, kColCpte});
        // Dollars: the quote window values them.
        // The quote gives the amount, whose cell does not open: on to the next row.
        Escribir("USD", {6, kColCpte});
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(ventanasCotiz_, 1);

        EXPECT_EQ(Celda(1, kColImporte), "50000,00");
        EXPECT_EQ(Celda(2, kColCodBanco).trimmed(), "11");
        EXPECT_EQ(Celda(3, kColImporte), "150000,00");
        EXPECT_EQ(Celda(3, kColAuxCuentaOrigen), "1.3.01.001");
        EXPECT_EQ(Celda(5, kColMoneda), "2");
        EXPECT_EQ(Celda(5, kColCotizacion), "1180,5");
        EXPECT_EQ(Celda(5, kColImporte), "118050,00");
        EXPECT_EQ(w_->Panel(4), "450550,00");
        EXPECT_TRUE(Mensajes().isEmpty()) << Mensajes().join('\n').toStdString();
    }

    // What a saved order of number `numero` left in the database and in its receipt.
    // `intentos`: the times the cost-centre split was asked for.
    void OrdenGrabada(const QString& numero, int intentos) {
        const QString id = "0001" + numero + "X";
        EXPECT_EQ(ventanasCCosto_, intentos);

        // The voucher header.
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT TC, IDCOMPROBANTE, Cuenta, Nombre, Importe FROM V_MV_CPTE WHERE TC = 'OPG'"),
                  QStringList{"OPG|" + id + "|2.1.01.003|Transportes Andinos S.A.|450550"});

        // The entry: the supplier's debit equals the sum of the credits, each as entered.
        const QString delAsiento = " FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG' AND NUMERO = '" + numero + "'";
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT Secuencia, Cuenta, [DEBE-HABER], Importe, Moneda, Cotizacion, IdBanco, "
                                "NroComprobanteBancario, ChPropio, CuentaOrigen" + delAsiento + " ORDER BY Secuencia"),
                  (QStringList{
                      "1|2.1.01.003|D|450550|   1|1||||",
                      "2|1.1.01.001|H|50000|   1|1||||",
                      "3|1.1.02.002|H|120000|   1|1|  11|A-1001|1|1.1.02.002",
                      "4|1.1.01.002|H|150000|   1|1|   7|A-5001|0|1.3.01.001",
                      "5|2.1.03.001|H|12500|   1|1||||",
                      "6|1.1.01.003|H|118050|   2|1180,5||||",
                  }));
        EXPECT_EQ(
            Scalar("SELECT SUM(CASE WHEN [DEBE-HABER] = 'D' THEN Importe ELSE -Importe END)" + delAsiento).toInt(), 0);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG'").toInt(), 6);

        // The supplier's line split 70/30, adding up to the line.
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT CUENTA, [DEBE-HABER], CCosto, Importe FROM MV_ASIENTOSCCOSTO ORDER BY CCosto"),
                  (QStringList{"2.1.01.003|D|1|315385", "2.1.01.003|D|2|135165"}));

        // The audit row and the receipt book.
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT TC, IdComprobante, Usuario FROM V_MV_CpteAcciones"),
                  QStringList{"OPG|" + id + "|mvdemo"});
        EXPECT_EQ(Scalar("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' OPG'").toInt(), numero.toInt() + 1);

        // The portfolio cheque left the portfolio; the other one is still there.
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT NroComprobanteBancario FROM V_ChequesEnCartera"), QStringList{"B-7002"});

        // The receipt rows of this workstation: one per entry line after the
        // supplier's but the withholding's, whose amount goes to the totals.
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT COLUMNA4, COLUMNA5, COLUMNA8 FROM AUX_MV_CPTE WHERE USUARIO = 'PC1|MVDEMO' "
                                "ORDER BY rowid"),
                  (QStringList{"Caja en pesos||50000,00", "Banco de la Nacion cuenta corriente(Propio)|A-1001|120000,00",
                               "Cheques de terceros en cartera|A-5001|150000,00", "Dolares en caja||118050,00"}));

        // The receipt's PDF.
        const QStringList pdfs = QDir(correo_).entryList({"*.pdf"});
        ASSERT_EQ(pdfs.size(), 1);
        const QString pdf = postingtest::TextoPdf(QDir(correo_).filePath(pdfs.first()));
        for (const QString& esperado :
             {QStringLiteral("ORDEN DE PAGO"), id.left(4) + "-" + id.mid(4, 8) + " " + id.right(1), QStringLiteral("Transportes Andinos S.A."),
              QStringLiteral("Caja en pesos"), QStringLiteral("50000,00"), QStringLiteral("Banco de la Nacion cuenta"),
              QStringLiteral("A-1001"), QStringLiteral("120000,00"), QStringLiteral("Cheques de terceros en"),
              QStringLiteral("A-5001"), QStringLiteral("150000,00"), QStringLiteral("Dolares en caja"),
              QStringLiteral("118050,00"), QStringLiteral("12500,00"), QStringLiteral("Total valores"),
              QStringLiteral("438050,00"), QStringLiteral("Son: Cuatrocientos Treinta Y Ocho Mil Cincuenta Pesos"),
              QStringLiteral("Fletes de mayo")})
            EXPECT_TRUE(pdf.contains(esperado)) << esperado.toStdString() << "\n" << pdf.toStdString();
        EXPECT_FALSE(pdf.contains(db_.password));

        // The window is idle again.
        EXPECT_FALSE(w_->Utilvex1->GrabarEnabled());
        EXPECT_TRUE(w_->Utilvex1->NuevoEnabled());
        EXPECT_FALSE(w_->bGrabando);
        EXPECT_EQ(Campo("CABNOMBRE")->text(), "");
        EXPECT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColCpte), "");
        EXPECT_EQ(w_->focusWidget(), Campo("CABCUENTA"));
    }

    // Another workstation's order of cash for Distribuidora del Litoral, entered
    // and saved through a window of its own.
    void GrabarEnOtroPuesto(Ventana& otra, const QString& importe) {
        otra.Utilvex1_click(QStringLiteral("NUEVO"));
        otra.Campo(QStringLiteral("CABCUENTA"))->setText(QStringLiteral("2.1.01.001"));
        otra.CampoValida(otra.Campo(QStringLiteral("CABCUENTA")));
        ASSERT_FALSE(otra.bError) << UltimoMensaje().toStdString();
        otra.Campo(QStringLiteral("Fecha"))->setText(QStringLiteral("02/06/2025"));
        otra.BotonImprimirAccion->setChecked(false);
        otra.Filas.PonerCelda(0, kColCpte, QStringLiteral("CAJA"));
        otra.Filas.PonerCelda(0, kColImporte, importe);
        otra.Utilvex1_click(QStringLiteral("GRABAR"));
        ASSERT_FALSE(otra.bError) << UltimoMensaje().toStdString();
        ASSERT_EQ(otra.Campo(QStringLiteral("CABNOMBRE"))->text(), QString()) << "the other order was not saved";
    }

    int ventanasCCosto_ = 0;
    QStringList titulosCCosto_;  // each cost-centre window's title, as shown
    std::function<void()> enCCosto_;  // done while the cost-centre window is open
    int ventanasCotiz_ = 0;
    std::unique_ptr<Ventana> w_;
    ui::Grid* g_ = nullptr;
    QLineEdit* e_ = nullptr;
};

TEST_F(OrdenPagoVentana, AnOrderEnteredByKeysIsSavedPostedAndItsReceiptPrintedToPdf) {
    ASSERT_NO_FATAL_FAILURE(CargarOrden());
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    ASSERT_FALSE(w_->bError) << Mensajes().join('\n').toStdString();
    // The save checks the cells again: the portfolio cheque is past due, which is only a notice.
    EXPECT_EQ(Mensajes(), QStringList{"Aviso: La Fecha Ingresada en Menor a la Fecha Actual"});
    OrdenGrabada(QStringLiteral("00000001"), 1);
}

TEST_F(OrdenPagoVentana, ANumberTakenMeanwhileByAnotherWorkstationIsReplacedAndAnnounced) {
    ASSERT_NO_FATAL_FAILURE(CargarOrden());
    // Another workstation saves order 1 between this one's validation and its save.
    w_->antesDeGrabar = [this] {
        Exec(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Cuenta, Nombre, Importe) VALUES "
                            "('OPG', '000100000001X', 0, '2.1.01.001', 'Otro proveedor', 10)"));
        Exec(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 2 WHERE CODIGO = ' OPG'"));
    };
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    ASSERT_FALSE(w_->bError) << Mensajes().join('\n').toStdString();
    EXPECT_EQ(Mensajes(), (QStringList{"Aviso: La Fecha Ingresada en Menor a la Fecha Actual",
                                       "El numero asignado es: 0001 00000002X"}));
    EXPECT_EQ(operator_.shown().last().title, "Aviso al Operador");

    // The other workstation's order stands; this one is saved under number 2.
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT Nombre FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000100000001X'"),
              QStringList{"Otro proveedor"});
    Exec(QStringLiteral("DELETE FROM V_MV_CPTE WHERE IDCOMPROBANTE = '000100000001X'"));
    // The cost-centre split was asked once, before the number was taken.
    OrdenGrabada(QStringLiteral("00000002"), 1);
}

// A receipt book whose numbering may be changed, the number on the window the
// book's proposal, left as it was: stored by another workstation before the
// F2, it is the book's to replace, as on a book that numbers its vouchers. The
// order is saved under the next free number, which the operator is told, and
// which the cost-centre window asked under.
TEST_F(OrdenPagoVentana, TheBooksProposalLeftAsItWasIsReplacedWhenAnotherWorkstationStoredIt) {
    Exec(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'True' WHERE Codigo = ' OPG'"));
    ASSERT_NO_FATAL_FAILURE(CargarOrden());
    EXPECT_TRUE(Campo("NUMERO")->isEnabled());
    Ventana otra;
    otra.CargarFormulario();
    ASSERT_NO_FATAL_FAILURE(GrabarEnOtroPuesto(otra, QStringLiteral("10")));
    const qsizetype antes = operator_.shown().size();
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    ASSERT_FALSE(w_->bError) << Mensajes().mid(antes).join('\n').toStdString();
    EXPECT_EQ(Mensajes().mid(antes), (QStringList{"Aviso: La Fecha Ingresada en Menor a la Fecha Actual",
                                                  "El numero asignado es: 0001 00000002X"}));
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT IDCOMPROBANTE, Cuenta FROM V_MV_CPTE ORDER BY IDCOMPROBANTE"),
              (QStringList{"000100000001X|2.1.01.001", "000100000002X|2.1.01.003"}));
    ASSERT_FALSE(titulosCCosto_.isEmpty());
    for (const QString& titulo : titulosCCosto_)
        EXPECT_TRUE(titulo.contains(QStringLiteral("0001-00000002"))) << titulo.toStdString();
}

// Another workstation saves orders under the number this window shows, before
// its F2 (one order, or three) or at the same moment (between this window's
// checks and its save): the receipt book numbers its vouchers, so the order is
// saved under the next free number, which the operator is told; its entry, audit
// row and receipt carry that number, and every order is stored once.
struct NumeroTomado {
    const char* nombre;
    int antes;      // orders the other workstation saves before the F2
    bool mientras;  // and one more between the checks and the save
};

void PrintTo(const NumeroTomado& caso, std::ostream* os) { *os << caso.nombre; }

class OrdenPagoNumeroTomado : public OrdenPagoVentana, public ::testing::WithParamInterface<NumeroTomado> {};

TEST_P(OrdenPagoNumeroTomado, TheOrderIsSavedUnderTheNextFreeNumberAndTheOperatorIsToldIt) {
    const NumeroTomado& caso = GetParam();
    ASSERT_NO_FATAL_FAILURE(CargarOrden());
    Ventana otra;
    otra.CargarFormulario();
    for (int i = 0; i < caso.antes; ++i) ASSERT_NO_FATAL_FAILURE(GrabarEnOtroPuesto(otra, QStringLiteral("10")));
    w_->antesDeGrabar = [&] {
        if (caso.mientras) GrabarEnOtroPuesto(otra, QStringLiteral("10"));
    };
    const qsizetype antes = operator_.shown().size();
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    ASSERT_FALSE(w_->bError) << Mensajes().join('\n').toStdString();
    const int otras = caso.antes + (caso.mientras ? 1 : 0);
    const QString numero = QStringLiteral("%1").arg(otras + 1, 8, 10, QLatin1Char('0'));
    EXPECT_EQ(Mensajes().mid(antes), (QStringList{"Aviso: La Fecha Ingresada en Menor a la Fecha Actual",
                                                  "El numero asignado es: 0001 " + numero + "X"}));
    EXPECT_EQ(operator_.shown().last().title, "Aviso al Operador");
    // The other workstation's orders stand, each under its own number.
    QStringList esperadas;
    for (int i = 1; i <= otras; ++i) esperadas << QStringLiteral("0001%1X|2.1.01.001").arg(i, 8, 10, QLatin1Char('0'));
    esperadas << "0001" + numero + "X|2.1.01.003";
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT IDCOMPROBANTE, Cuenta FROM V_MV_CPTE ORDER BY IDCOMPROBANTE"), esperadas);
    // This order, alone, as saved.
    Exec(QStringLiteral("DELETE FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG' AND NUMERO <> '%1'").arg(numero));
    Exec(QStringLiteral("DELETE FROM V_MV_CPTE WHERE IDCOMPROBANTE <> '0001%1X'").arg(numero));
    Exec(QStringLiteral("DELETE FROM V_MV_CpteAcciones WHERE IdComprobante <> '0001%1X'").arg(numero));
    OrdenGrabada(numero, 1);
}

INSTANTIATE_TEST_SUITE_P(, OrdenPagoNumeroTomado,
                         ::testing::Values(NumeroTomado{"OneBefore", 1, false}, NumeroTomado{"ThreeBefore", 3, false},
                                           NumeroTomado{"AtTheSameMoment", 0, true}),
                         [](const ::testing::TestParamInfo<NumeroTomado>& info) { return info.param.nombre; });

// A receipt book whose numbering may be changed, a number the clerk typed
// (00000040), the cost-centre window open when F2 was pressed: what happens
// meanwhile never puts another number in place of hers. The book used up is no
// matter for a typed number: the order is saved under it, and no word after the
// save says otherwise. Her number stored by another workstation refuses the
// save by name, the order kept on the window, nothing stored under another.
struct EnLaVentanaDeCentros {
    const char* nombre;
    const char* mientras;  // done while the cost-centre window is open
    bool guardada;
};

void PrintTo(const EnLaVentanaDeCentros& caso, std::ostream* os) { *os << caso.nombre; }

class OrdenPagoNumeroTecleado : public OrdenPagoVentana, public ::testing::WithParamInterface<EnLaVentanaDeCentros> {};

TEST_P(OrdenPagoNumeroTecleado, IsSavedAsTypedOrRefusedByName) {
    const EnLaVentanaDeCentros& c = GetParam();
    Exec(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'True' WHERE Codigo = ' OPG'"));
    ASSERT_NO_FATAL_FAILURE(CargarOrden());
    ASSERT_TRUE(Campo("NUMERO")->isEnabled());
    Aceptar("NUMERO", QStringLiteral("00000040"));
    ASSERT_FALSE(w_->bError) << UltimoMensaje().toStdString();
    ASSERT_EQ(Campo("SUCURSAL")->text() + Campo("NUMERO")->text() + Campo("LETRA")->text(), "000100000040X");
    enCCosto_ = [&] { Exec(QString::fromUtf8(c.mientras)); };
    const qsizetype antes = operator_.shown().size();
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    const QStringList dichos = Mensajes().mid(antes);
    EXPECT_EQ(ventanasCCosto_, 1);
    const QStringList cabeceras = postingtest::Filas(admin_, "SELECT IDCOMPROBANTE, Cuenta FROM V_MV_CPTE");
    if (c.guardada) {
        EXPECT_FALSE(w_->bError) << dichos.join('\n').toStdString();
        EXPECT_EQ(dichos, QStringList{"Aviso: La Fecha Ingresada en Menor a la Fecha Actual"});
        EXPECT_EQ(cabeceras, QStringList{"000100000040X|2.1.01.003"});
        EXPECT_EQ(Campo("CABNOMBRE")->text(), "") << "the window was left for the next order";
        return;
    }
    EXPECT_TRUE(w_->bError);
    EXPECT_EQ(dichos, (QStringList{"Aviso: La Fecha Ingresada en Menor a la Fecha Actual",
                                   QString::fromUtf8("El Comprobante ya fue Cargado!!!\r\n\r\nEl número 0001 00000040X "
                                                     "ya está grabado. El próximo número libre es el 0001 00000001X.")}));
    EXPECT_EQ(cabeceras, QStringList{"000100000040X|2.1.01.001"});
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG'").toInt(), 0);
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "Transportes Andinos S.A.");
    EXPECT_EQ(Campo("SUCURSAL")->text() + Campo("NUMERO")->text() + Campo("LETRA")->text(), "000100000040X");
    EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    , OrdenPagoNumeroTecleado,
    ::testing::Values(
        EnLaVentanaDeCentros{"TheBookUsedUp", "UPDATE V_TA_CPTE SET X_ULTIMO_NRO = X_NRO_HASTA WHERE CODIGO = ' OPG'", true},
        EnLaVentanaDeCentros{"StoredByAnotherWorkstation",
                             "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Cuenta, Nombre, Importe) VALUES "
                             "('OPG', '000100000040X', 0, '2.1.01.001', 'Otro proveedor', 10)",
                             false}),
    [](const ::testing::TestParamInfo<EnLaVentanaDeCentros>& info) { return info.param.nombre; });

}  // namespace
