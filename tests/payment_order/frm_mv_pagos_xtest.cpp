// The payment window under a real X server: the Enter chain through the header,
// Shift+Enter into the grid, Esc on the grid editor and in the header, real
// message boxes that take the focus and give it back, an order that outlives a
// refused save, the idle grid, the toolbar's words and the voucher number typed
// with editable numbering.
#include "payment_order/frm_mv_pagos.h"
#include "payment_order/frm_mv_pagos_test_datos.h"

#include "app/configuracion.h"
#include "app/inicio.h"
#include "cost_centres/sentencias_ccosto.h"
#include "payment_means/grilla_pagos.h"
#include "payment_order/utilvex.h"
#include "platform/ui/grid.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "posting/posting_db_test.h"
#include "testsupport/message_boxes.h"
#include "testsupport/teclas_x.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

using namespace ModMediosDePago;
using testsupport::BoxAnswer;
using testsupport::MessageBoxAnswerer;

class FrmMvPagosUnderX : public ventanatest::ProveedoresDePruebaTest {
protected:
    void SetUp() override {
        ventanatest::ProveedoresDePruebaTest::SetUp();
        // Real boxes: the scripted operator restores this seam when the test ends.
        vb::SetMsgBoxHandler({});
    }

    void TearDown() override {
        if (w_) w_->hide();
        w_.reset();
        ventanatest::ProveedoresDePruebaTest::TearDown();
    }

    // Loads the window, brings it to the front and starts a new order.
    void Abrir() {
        w_ = std::make_unique<FrmMvPagos>();
        w_->CargarFormulario();
        ASSERT_TRUE(testsupport::ShowActive(*w_));
        w_->Utilvex1_click(QStringLiteral("NUEVO"));
        ASSERT_TRUE(FocoEn(Campo("CABCUENTA")));
    }

    QLineEdit* Campo(const char* nombre) const { return w_->Campo(QLatin1String(nombre)); }

    static bool FocoEn(QWidget* widget) {
        return testsupport::WaitUntil([widget] { return QApplication::focusWidget() == widget; });
    }
    static bool FocoEnLaGrilla(ui::Grid* grilla) {
        return testsupport::WaitUntil([grilla] {
            QWidget* foco = QApplication::focusWidget();
            return foco && (foco == grilla || grilla->isAncestorOf(foco));
        });
    }
    // A key typed by the operator goes to whatever has the keyboard focus.
    static void Tecla(int tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier) {
        ASSERT_TRUE(testsupport::TeclaAlFoco(tecla, modificadores)) << "no widget has the focus";
    }
    // Each character goes to the widget that has the focus when it is typed: the
    // first one typed on the grid opens its editor, the next go there.
    static void Escribir(const QString& texto) {
        ASSERT_TRUE(testsupport::EscribirAlFoco(texto)) << "no widget has the focus";
    }
    static void ClickEn(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, widget->height() / 2));
    }

    // The supplier's title is pretyped in the account: the operator types the rest and Enter.
    void AceptarProveedor() {
        Escribir(QStringLiteral("001"));
        ASSERT_EQ(Campo("CABCUENTA")->text(), "2.1.09.001");
        Tecla(Qt::Key_Return);
        ASSERT_EQ(Campo("CABNOMBRE")->text(), "Ferreteria del Puerto S.A.");
    }

    // A cash row typed into the grid: Shift+Enter to its first cell, the code, Enter,
    // the amount, Enter.
    void CargarFilaDeCaja() {
        Tecla(Qt::Key_Return, Qt::ShiftModifier);
        ASSERT_TRUE(FocoEnLaGrilla(w_->MSFlexGrid2));
        Escribir(QStringLiteral("CAJA"));
        Tecla(Qt::Key_Return);
        ASSERT_EQ(w_->MSFlexGrid2->Col(), kColImporte);
        Escribir(QStringLiteral("500"));
        Tecla(Qt::Key_Return);
        ASSERT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColCpte), "CAJA");
        ASSERT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColImporte), "500,00");
        ASSERT_EQ(w_->Panel(4), "500,00");
    }

    // A button of the toolbar, pressed with the mouse.
    void Pulsar(int id) {
        auto* boton = qobject_cast<QToolButton*>(w_->Utilvex1->widgetForAction(w_->Utilvex1->Boton(id)));
        ASSERT_NE(boton, nullptr);
        ASSERT_TRUE(boton->isEnabled());
        QTest::mouseClick(boton, Qt::LeftButton);
    }

    void ClickEnCelda(int fila, int columna) {
        auto* vista = w_->MSFlexGrid2->findChild<QAbstractItemView*>();
        ASSERT_NE(vista, nullptr);
        const QRect celda = vista->visualRect(vista->model()->index(fila - 1, columna));
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, celda.center());
    }

    // The first column of a query's rows, as texts.
    QStringList Columna(const char* sql) {
        QStringList valores;
        for (const QVariantList& fila : Rows(QLatin1String(sql))) valores << fila.value(0).toString();
        return valores;
    }

    std::unique_ptr<FrmMvPagos> w_;
};

// The window's own reset disables the header fields: the one holding the focus is
// not left by the operator, so its rule must not judge what the reset left in it.
TEST_F(FrmMvPagosUnderX, AResetUnderTheFocusedFieldRunsNoRuleOfIt) {
    w_ = std::make_unique<FrmMvPagos>();
    w_->CargarFormulario();
    ASSERT_TRUE(testsupport::ShowActive(*w_));
    QLineEdit* cuenta = Campo("CABCUENTA");
    ClickEn(cuenta);
    ASSERT_TRUE(FocoEn(cuenta));
    {
        // F3 (new order) from the account, which holds only the pretyped title.
        MessageBoxAnswerer boxes;
        Tecla(Qt::Key_F3);
        EXPECT_TRUE(w_->bNuevo);
        EXPECT_TRUE(FocoEn(cuenta));
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    // Esc from a half-typed date, and Yes to abandon the order.
    MessageBoxAnswerer boxes({BoxAnswer::Button(QStringLiteral("Sí"))});
    AceptarProveedor();
    QLineEdit* fecha = Campo("Fecha");
    ClickEn(fecha);
    ASSERT_TRUE(FocoEn(fecha));
    fecha->selectAll();
    Escribir(QStringLiteral("31/02"));
    Tecla(Qt::Key_Escape);
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    EXPECT_EQ(boxes.shown()[0].text, "¿Realmente desea abandonar la carga de datos?");
    EXPECT_FALSE(w_->Utilvex1->GrabarEnabled());  // idle again
    EXPECT_FALSE(fecha->isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown().size(), 1) << boxes.shown().last().text.toStdString();
}

TEST_F(FrmMvPagosUnderX, EnterMovesThroughTheHeaderInTabOrder) {
    const struct {
        const char* caso;
        bool numeracionModificable;
        std::vector<const char*> cadena;  // the fields that take the focus after the account, in turn
    } casos[] = {
        {"numbering locked", false, {"CABNOMBRE", "Fecha", "Concepto"}},
        {"numbering editable", true, {"CABNOMBRE", "SUCURSAL", "NUMERO", "LETRA", "Fecha", "Concepto"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Exec(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = '%1'")
                 .arg(c.numeracionModificable ? QStringLiteral("True") : QStringLiteral("False")));
        Abrir();
        MessageBoxAnswerer boxes;
        AceptarProveedor();
        // The supplier's name is locked, not out of the chain: the focus stops there too.
        for (const char* nombre : c.cadena) {
            SCOPED_TRACE(nombre);
            ASSERT_TRUE(FocoEn(Campo(nombre)));
            Tecla(Qt::Key_Return);
            EXPECT_FALSE(w_->bError);
        }
        // After the concept the cash box, then the grid; no field's rule complained.
        EXPECT_TRUE(FocoEn(w_->cboCajaControl));
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_EQ(Campo("SUCURSAL")->text(), "0001");
        EXPECT_EQ(Campo("NUMERO")->text(), "00000124");
        EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
        w_.reset();
    }
}

// The cash-box list by keys typed at the keyboard: Enter on the concept brings
// it the focus, which it shows in the focus colours as a field does; digits
// typed there pick a cash box in plain view, and Enter moves on to the grid,
// the list back in its own colours.
TEST_F(FrmMvPagosUnderX, TheCashBoxListShowsItsFocusAndEnterLeavesIt) {
    // The focus colour that a company without one of its own gets.
    const QScopedValueRollback<int32_t> colorFoco(ModGlobal::gColorFondoFoco, 0xFFFF00);
    Abrir();
    MessageBoxAnswerer boxes;
    AceptarProveedor();
    QComboBox* caja = w_->cboCajaControl;
    const QColor foco(ModGlobal::gColorFondoFoco & 0xFF, (ModGlobal::gColorFondoFoco >> 8) & 0xFF,
                      (ModGlobal::gColorFondoFoco >> 16) & 0xFF);
    ASSERT_NE(foco, caja->palette().color(QPalette::Button));
    ASSERT_TRUE(testsupport::Teclear({Qt::Key_Return, Qt::Key_Return, Qt::Key_Return}));
    ASSERT_TRUE(FocoEn(caja));
    EXPECT_EQ(caja->palette().color(QPalette::Button), foco);
    EXPECT_NE(Campo("Concepto")->palette().color(QPalette::Base), foco);
    ASSERT_EQ(caja->currentText().left(2), "92");

    ASSERT_TRUE(testsupport::Teclear({Qt::Key_9, Qt::Key_3}));
    EXPECT_TRUE(testsupport::WaitUntil([caja] { return caja->currentText().left(2) == QLatin1String("93"); }))
        << caja->currentText().toStdString();
    EXPECT_EQ(caja->palette().color(QPalette::Button), foco);

    ASSERT_TRUE(testsupport::Teclear({Qt::Key_Return}));
    EXPECT_TRUE(FocoEnLaGrilla(w_->MSFlexGrid2));
    EXPECT_NE(caja->palette().color(QPalette::Button), foco);
    EXPECT_EQ(caja->currentText().left(2), "93");
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).text.toStdString();
}

// F5 on the date opens the calendar on the date typed, in Spanish whatever the
// locale; Esc there, typed at the keyboard, closes it and leaves the field as
// it was, with no word about a missing date nor about keys dropped: the F5
// acted, though the rest of its way ends after the calendar it opened.
TEST_F(FrmMvPagosUnderX, TheCalendarOpensOnTheTypedDateAndEscLeavesItAsTyped) {
    vb::SetModalHandler({});  // the real calendar
    Abrir();
    MessageBoxAnswerer boxes;
    AceptarProveedor();
    Tecla(Qt::Key_Return);
    QLineEdit* fecha = Campo("Fecha");
    ASSERT_TRUE(FocoEn(fecha));
    Escribir(QStringLiteral("15/03/2026"));
    ASSERT_EQ(fecha->text(), "15/03/2026");

    QDate abierto;
    QString mes;
    bool cerrado = false;
    QTimer operador;
    operador.setInterval(20);
    QObject::connect(&operador, &QTimer::timeout, [&] {
        QWidget* ventana = QApplication::activeModalWidget();
        if (cerrado || !ventana || ventana->objectName() != QLatin1String("ElegirFecha")) return;
        cerrado = true;
        abierto = ventana->findChild<QCalendarWidget*>(QStringLiteral("Calendario"))->selectedDate();
        mes = ventana->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"))->text();
        if (testsupport::ShowActive(*ventana)) {
            EXPECT_TRUE(testsupport::Teclear({Qt::Key_Escape}));
        }
    });
    operador.start();
    ASSERT_TRUE(testsupport::Teclear({Qt::Key_F5}));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return cerrado && !QApplication::activeModalWidget(); }));
    operador.stop();

    EXPECT_EQ(abierto, QDate(2026, 3, 15));
    EXPECT_EQ(mes.toLower(), "marzo");
    EXPECT_EQ(fecha->text(), "15/03/2026");
    EXPECT_FALSE(w_->bError);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).text.toStdString();
    QApplication::processEvents();
    EXPECT_EQ(w_->Panel(2), "");
}

TEST_F(FrmMvPagosUnderX, ShiftEnterGoesToTheFirstCellOfTheGridAndTheEnterReachesNoControl) {
    Abrir();
    MessageBoxAnswerer boxes;
    AceptarProveedor();
    ASSERT_TRUE(FocoEn(Campo("CABNOMBRE")));
    for (const char* nombre : {"Fecha", "Concepto"}) {
        SCOPED_TRACE(nombre);
        ClickEn(Campo(nombre));
        ASSERT_TRUE(FocoEn(Campo(nombre)));
        w_->MSFlexGrid2->setRow(1);
        w_->MSFlexGrid2->setCol(kColImporte);
        Tecla(Qt::Key_Return, Qt::ShiftModifier);
        ASSERT_TRUE(FocoEnLaGrilla(w_->MSFlexGrid2));
        EXPECT_EQ(w_->MSFlexGrid2->Row(), 1);
        EXPECT_EQ(w_->MSFlexGrid2->Col(), 0);
        // An Enter that reached the field would have moved on along the header; one
        // that reached the grid would have opened its editor.
        EXPECT_TRUE(w_->txtEdit2->isHidden());
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
}

TEST_F(FrmMvPagosUnderX, ShiftEnterOnARefusedAccountRefusesItOnceOnLeaving) {
    Abrir();
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
    Escribir(QStringLiteral("002"));
    Tecla(Qt::Key_Return, Qt::ShiftModifier);
    // Leaving the field checks it once, as any way out of a field does; the Enter
    // itself reached neither the field nor the grid.
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    ASSERT_TRUE(FocoEnLaGrilla(w_->MSFlexGrid2));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "La cuenta 2.1.09.002 se encuentra BLOQUEADA.");
    EXPECT_EQ(w_->MSFlexGrid2->Row(), 1);
    EXPECT_EQ(w_->MSFlexGrid2->Col(), 0);
    EXPECT_TRUE(w_->txtEdit2->isHidden());
}

TEST_F(FrmMvPagosUnderX, EscOnTheGridEditorDropsTheEditOnly) {
    Abrir();
    MessageBoxAnswerer boxes;  // none expected: the question to abandon the order would fail the test
    AceptarProveedor();
    ui::Grid* grilla = w_->MSFlexGrid2;
    grilla->setTextMatrix(1, kColCpte, QStringLiteral("CAJA"));
    grilla->setTextMatrix(1, kColImporte, QStringLiteral("100,00"));
    grilla->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(FocoEnLaGrilla(grilla));
    grilla->setRow(1);
    grilla->setCol(kColImporte);
    Tecla(Qt::Key_9);
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !w_->txtEdit2->isHidden(); }));
    ASSERT_TRUE(FocoEn(w_->txtEdit2));
    Escribir(QStringLiteral("5"));
    EXPECT_EQ(w_->txtEdit2->text(), "95");

    Tecla(Qt::Key_Escape);
    EXPECT_TRUE(w_->txtEdit2->isHidden());
    EXPECT_EQ(grilla->TextMatrix(1, kColImporte), "100,00");
    EXPECT_TRUE(FocoEnLaGrilla(grilla));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Still entering the order.
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "Ferreteria del Puerto S.A.");
    EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
    EXPECT_TRUE(w_->isVisible());
}

TEST_F(FrmMvPagosUnderX, ARefusalKeepsTheFocusOnTheFieldAndIsNotShownAgainWhenItIsLeft) {
    const struct {
        const char* caso;
        const char* campo;
        QString texto;  // typed over the field's text
        QString mensaje;
        const char* salida;  // where a click takes the focus; nullptr: Tab
    } casos[] = {
        {"blocked account, Tab", "CABCUENTA", "002", "La cuenta 2.1.09.002 se encuentra BLOQUEADA.", nullptr},
        {"blocked account, click", "CABCUENTA", "002", "La cuenta 2.1.09.002 se encuentra BLOQUEADA.", "grid"},
        {"invalid date, Tab", "Fecha", "31/02/2025", "La Fecha Ingresada no es válida!!!", nullptr},
        {"invalid date, click", "Fecha", "31/02/2025", "La Fecha Ingresada no es válida!!!", "Concepto"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Abrir();
        MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
        QLineEdit* campo = Campo(c.campo);
        if (campo != Campo("CABCUENTA")) {
            AceptarProveedor();
            ClickEn(campo);
            ASSERT_TRUE(FocoEn(campo));
            campo->selectAll();
        }
        Escribir(c.texto);
        Tecla(Qt::Key_Return);

        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, c.mensaje);
        EXPECT_EQ(boxes.shown()[0].title, "Aviso al operador...");
        EXPECT_TRUE(w_->bError);
        // The box gives the focus back to the refused field when it closes.
        ASSERT_TRUE(FocoEn(campo));

        if (!c.salida) {
            Tecla(Qt::Key_Tab);
        } else if (QLatin1String(c.salida) == QLatin1String("grid")) {
            auto* vista = w_->MSFlexGrid2->findChild<QAbstractScrollArea*>();
            ASSERT_NE(vista, nullptr);
            QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        } else {
            ClickEn(Campo(c.salida));
        }
        EXPECT_TRUE(testsupport::WaitUntil([campo] { return QApplication::focusWidget() != campo; }));
        // Let any late check of the field run before counting the boxes.
        QApplication::processEvents();
        EXPECT_EQ(boxes.shown().size(), 1) << "the refusal showed again";
        w_.reset();
    }
}

// A refused save gives the focus back to the supplier's account; passing through
// it again must leave the order as it stands: its number, concept, grid and total.
TEST_F(FrmMvPagosUnderX, LeavingTheUnchangedAccountAfterARefusedSaveKeepsTheOrder) {
    const char* const salidas[] = {"Tab", "Enter", "click"};
    for (const char* salida : salidas) {
        SCOPED_TRACE(salida);
        Abrir();
        const QString fueraDeRango = QStringLiteral("La Fecha Ingresada esta fuera del Rango de Fechas Posibles");
        MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return), BoxAnswer::Key(Qt::Key_Return)});
        AceptarProveedor();
        CargarFilaDeCaja();
        ClickEn(Campo("Concepto"));
        ASSERT_TRUE(FocoEn(Campo("Concepto")));
        Tecla(Qt::Key_End);
        Escribir(QStringLiteral(" - marzo"));
        const QString concepto = Campo("Concepto")->text();
        const QString numero = Campo("NUMERO")->text();
        ASSERT_EQ(concepto, "O. de Pago: Ferreteria del Puerto S.A. - marzo");

        // A date out of the operative range, refused on Enter and again by F2.
        QLineEdit* fecha = Campo("Fecha");
        ClickEn(fecha);
        ASSERT_TRUE(FocoEn(fecha));
        fecha->selectAll();
        Escribir(QStringLiteral("01/01/2019"));
        Tecla(Qt::Key_Return);
        ASSERT_TRUE(boxes.WaitForAnswered(1));
        ASSERT_TRUE(FocoEn(fecha));
        Tecla(Qt::Key_F2);
        ASSERT_TRUE(boxes.WaitForAnswered(2));
        EXPECT_EQ(boxes.shown()[1].text, fueraDeRango);
        QLineEdit* cuenta = Campo("CABCUENTA");
        ASSERT_TRUE(FocoEn(cuenta));

        if (QLatin1String(salida) == QLatin1String("Tab"))
            Tecla(Qt::Key_Tab);
        else if (QLatin1String(salida) == QLatin1String("Enter"))
            Tecla(Qt::Key_Return);
        else
            ClickEn(fecha);
        EXPECT_TRUE(testsupport::WaitUntil([cuenta] { return QApplication::focusWidget() != cuenta; }));
        QApplication::processEvents();

        EXPECT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColCpte), "CAJA");
        EXPECT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColImporte), "500,00");
        EXPECT_EQ(w_->Panel(4), "500,00");
        EXPECT_EQ(Campo("NUMERO")->text(), numero);
        EXPECT_EQ(Campo("Concepto")->text(), concepto);
        EXPECT_EQ(Campo("CABNOMBRE")->text(), "Ferreteria del Puerto S.A.");
        EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
        EXPECT_EQ(boxes.shown().size(), 2);
        w_.reset();
    }
}

// Another account typed over the order's is a new order: filled, numbered and
// its grid emptied, as before.
TEST_F(FrmMvPagosUnderX, AnotherAccountStillRefillsTheOrder) {
    Abrir();
    MessageBoxAnswerer boxes;
    AceptarProveedor();
    CargarFilaDeCaja();
    Exec(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, Titulo, "
                        "BLOQUEO) VALUES ('2.1.09.004', 'PV4', 'Otro Proveedor', '', '', 0, 0)"));
    QLineEdit* cuenta = Campo("CABCUENTA");
    ClickEn(cuenta);
    ASSERT_TRUE(FocoEn(cuenta));
    cuenta->selectAll();
    Escribir(QStringLiteral("2.1.09.004"));
    Tecla(Qt::Key_Tab);
    EXPECT_TRUE(testsupport::WaitUntil([cuenta] { return QApplication::focusWidget() != cuenta; }));
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "Otro Proveedor");
    EXPECT_EQ(Campo("Concepto")->text(), "O. de Pago: Otro Proveedor");
    EXPECT_TRUE(w_->MSFlexGrid2->TextMatrix(1, kColCpte).isEmpty());
    EXPECT_EQ(w_->Panel(4), "0,00");
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A date typed and not confirmed, then F2: the save's check refuses it, and giving
// the focus to the account must not run the date's pending check a second time.
TEST_F(FrmMvPagosUnderX, ASaveRefusingAnUnconfirmedFieldShowsTheRefusalOnce) {
    Abrir();
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
    AceptarProveedor();
    QLineEdit* fecha = Campo("Fecha");
    ClickEn(fecha);
    ASSERT_TRUE(FocoEn(fecha));
    fecha->selectAll();
    Escribir(QStringLiteral("31/02/2025"));
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    EXPECT_EQ(boxes.shown()[0].text, "La Fecha Ingresada no es válida!!!");
    EXPECT_TRUE(FocoEn(Campo("CABCUENTA")));
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown().size(), 1) << "the refusal showed again";
}

// The field that held the focus when a save's box took it, and that the save then
// passed over for the account, no longer looks focused: one field at a time wears
// the focus colours.
TEST_F(FrmMvPagosUnderX, AFieldLeftForABoxLosesItsFocusColoursWhenAnotherFieldTakesTheFocus) {
    // The demo's focus colour, cyan, so that a focused field tells from a white one.
    struct ColorDeFoco {
        int32_t anterior = ModGlobal::gColorFondoFoco;
        ColorDeFoco() { ModGlobal::gColorFondoFoco = 0xFFFF00; }
        ~ColorDeFoco() { ModGlobal::gColorFondoFoco = anterior; }
    } colorDeFoco;
    Abrir();
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
    AceptarProveedor();
    CargarFilaDeCaja();
    QLineEdit* fecha = Campo("Fecha");
    ClickEn(fecha);
    ASSERT_TRUE(FocoEn(fecha));
    fecha->selectAll();
    Escribir(QStringLiteral("01/01/2019"));
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    QLineEdit* cuenta = Campo("CABCUENTA");
    ASSERT_TRUE(FocoEn(cuenta));
    ASSERT_TRUE(testsupport::ShowActive(*w_));
    QApplication::processEvents();
    EXPECT_EQ(fecha->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(fecha->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_NE(cuenta->palette().color(QPalette::Base), QColor(Qt::white));

    // Going back to the date and out of it again leaves it white too.
    ClickEn(fecha);
    ASSERT_TRUE(FocoEn(fecha));
    EXPECT_NE(fecha->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(cuenta->palette().color(QPalette::Base), QColor(Qt::white));
}

// Esc belongs to the grid editor only while the editor has the focus.
TEST_F(FrmMvPagosUnderX, EscInAHeaderFieldAsksToCancelWhileTheGridEditorIsOpen) {
    Abrir();
    MessageBoxAnswerer boxes({BoxAnswer::Button(QStringLiteral("No"))});
    AceptarProveedor();
    Tecla(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(FocoEnLaGrilla(w_->MSFlexGrid2));
    Escribir(QStringLiteral("C"));
    ASSERT_TRUE(FocoEn(w_->txtEdit2));
    ClickEn(Campo("Concepto"));
    ASSERT_TRUE(FocoEn(Campo("Concepto")));
    ASSERT_FALSE(w_->txtEdit2->isHidden());

    Tecla(Qt::Key_Escape);
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    EXPECT_EQ(boxes.shown()[0].text, "¿Realmente desea abandonar la carga de datos?");
    // No: the order stays as it was.
    EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
    EXPECT_EQ(Campo("CABNOMBRE")->text(), "Ferreteria del Puerto S.A.");
}

// CANCELAR answered Yes leaves the window idle: no editor open in the grid, and
// the idle grid takes neither a click nor typing. The account, which has the
// focus again, refuses the supplier title left in it when the click leaves it.
TEST_F(FrmMvPagosUnderX, AfterCancelTheIdleGridTakesNoInput) {
    const struct {
        const char* caso;
        bool editorAbierto;  // Esc pressed with the editor open on the grid's first cell
    } casos[] = {{"Esc from the grid", false}, {"Esc from a header field, editor open", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Abrir();
        MessageBoxAnswerer boxes({BoxAnswer::Button(QStringLiteral("Sí")), BoxAnswer::Key(Qt::Key_Return)});
        AceptarProveedor();
        CargarFilaDeCaja();
        if (c.editorAbierto) {
            ClickEnCelda(1, kColCpte);
            Escribir(QStringLiteral("GAL"));
            ASSERT_TRUE(FocoEn(w_->txtEdit2));
            ClickEn(Campo("Concepto"));
            ASSERT_TRUE(FocoEn(Campo("Concepto")));
        }
        Tecla(Qt::Key_Escape);
        ASSERT_TRUE(boxes.WaitForAnswered(1));
        QApplication::processEvents();
        EXPECT_FALSE(w_->Utilvex1->GrabarEnabled());  // idle
        EXPECT_TRUE(w_->txtEdit2->isHidden());
        EXPECT_TRUE(w_->MSFlexGrid2->TextMatrix(1, kColCpte).isEmpty());
        // The window takes the focus back from the closed box, and gives it to the account.
        ASSERT_TRUE(FocoEn(Campo("CABCUENTA")));

        // The operator clicks the grid's first cell and types a row there.
        ClickEnCelda(1, kColCpte);
        ASSERT_TRUE(boxes.WaitForAnswered(2));
        EXPECT_TRUE(boxes.shown()[1].text.startsWith("Atención, para que la cuenta sea valida"));
        ASSERT_TRUE(testsupport::ShowActive(*w_));
        ClickEnCelda(1, kColCpte);
        QApplication::processEvents();
        Escribir(QStringLiteral("CAJA"));
        EXPECT_TRUE(w_->txtEdit2->isHidden());
        EXPECT_NE(QApplication::focusWidget(), w_->txtEdit2);
        EXPECT_TRUE(w_->MSFlexGrid2->TextMatrix(1, kColCpte).isEmpty());
        EXPECT_EQ(w_->Panel(4), "0,00");
        EXPECT_EQ(boxes.shown().size(), 2);
        w_.reset();
    }
}

// CANCELAR answered Yes gives the focus to the account, wherever the operator
// pressed Esc: what he types next starts the next order, and the account alone
// wears the focus colours.
TEST_F(FrmMvPagosUnderX, AfterCancelTheFocusIsOnTheAccount) {
    struct ColorDeFoco {
        int32_t anterior = ModGlobal::gColorFondoFoco;
        ColorDeFoco() { ModGlobal::gColorFondoFoco = 0xFFFF00; }
        ~ColorDeFoco() { ModGlobal::gColorFondoFoco = anterior; }
    } colorDeFoco;
    const char* const desde[] = {"Concepto", "Fecha", "the grid"};
    for (const char* lugar : desde) {
        SCOPED_TRACE(lugar);
        Abrir();
        MessageBoxAnswerer boxes({BoxAnswer::Button(QStringLiteral("Sí"))});
        AceptarProveedor();
        if (QLatin1String(lugar) == QLatin1String("the grid")) {
            CargarFilaDeCaja();
        } else {
            ClickEn(Campo(lugar));
            ASSERT_TRUE(FocoEn(Campo(lugar)));
        }
        Tecla(Qt::Key_Escape);
        ASSERT_TRUE(boxes.WaitForAnswered(1));
        ASSERT_TRUE(testsupport::ShowActive(*w_));
        EXPECT_FALSE(w_->Utilvex1->GrabarEnabled());  // idle
        EXPECT_TRUE(FocoEn(Campo("CABCUENTA")));
        QApplication::processEvents();
        for (QLineEdit* campo : w_->txtFieldsControles)
            EXPECT_EQ(campo->palette().color(QPalette::Active, QPalette::Base) == QColor(Qt::white), campo != Campo("CABCUENTA"))
                << campo->property("DataField").toString().toStdString();
        AceptarProveedor();
        EXPECT_TRUE(w_->Utilvex1->GrabarEnabled());
        EXPECT_EQ(boxes.shown().size(), 1);
        w_.reset();
    }
}

// The voucher number fields stay closed when the receipt book does not let the
// number be changed, also after a save refused their account's order: Tab from
// the account passes them by and nothing typed reaches them.
TEST_F(FrmMvPagosUnderX, TheNumberFieldsStayClosedAfterARefusedSave) {
    Abrir();
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
    AceptarProveedor();
    const QString numero = Campo("SUCURSAL")->text() + Campo("NUMERO")->text() + Campo("LETRA")->text();
    ASSERT_EQ(numero, "000100000124X");
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(boxes.WaitForAnswered(1));
    EXPECT_EQ(boxes.shown()[0].text, "El Total de la Orden de Pago debe ser mayor a cero");
    ASSERT_TRUE(testsupport::ShowActive(*w_));
    ASSERT_TRUE(FocoEn(Campo("CABCUENTA")));
    for (const char* nombre : {"SUCURSAL", "NUMERO", "LETRA"}) EXPECT_FALSE(Campo(nombre)->isEnabled()) << nombre;
    Tecla(Qt::Key_Tab);
    Tecla(Qt::Key_Tab);
    QApplication::processEvents();
    for (const char* nombre : {"SUCURSAL", "NUMERO", "LETRA"}) EXPECT_NE(QApplication::focusWidget(), Campo(nombre));
    Escribir(QStringLiteral("9999"));
    EXPECT_EQ(Campo("SUCURSAL")->text() + Campo("NUMERO")->text() + Campo("LETRA")->text(), numero);
}

// A toolbar word acts on the control that had the focus when the toolbar was
// pressed, and never on the grid of an idle window.
TEST_F(FrmMvPagosUnderX, ToolbarWordsActOnTheFocusedControlAndNeverOnTheIdleGrid) {
    QStringList consultas;  // the lookup lists opened, by their class
    vb::SetModalHandler([&consultas](QDialog& d) {
        consultas << QString::fromLatin1(d.metaObject()->className());
        return static_cast<int>(QDialog::Rejected);
    });
    Abrir();
    AceptarProveedor();
    CargarFilaDeCaja();
    QLineEdit* cuenta = Campo("CABCUENTA");
    {
        // A save refused after its pass over the grid, with the focus in the account.
        SetCfg(QStringLiteral("TIPOREGFACTURACION"), QString());
        MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
        ClickEn(cuenta);
        ASSERT_TRUE(FocoEn(cuenta));
        Tecla(Qt::Key_F2);
        ASSERT_TRUE(boxes.WaitForAnswered(1));
        EXPECT_TRUE(boxes.shown()[0].text.startsWith("No se ha informado El Tipo de Registro"));
        ASSERT_TRUE(FocoEn(cuenta));
    }
    {
        // Consultar from the account: the accounts' list, not the portfolio cheques.
        MessageBoxAnswerer boxes;
        Pulsar(6);
        QApplication::processEvents();
        EXPECT_EQ(consultas.size(), 1);
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    {
        // Esc from the grid's first cell, Yes: the window is idle.
        MessageBoxAnswerer boxes({BoxAnswer::Button(QStringLiteral("Sí"))});
        ClickEnCelda(1, kColCpte);
        ASSERT_TRUE(FocoEnLaGrilla(w_->MSFlexGrid2));
        Tecla(Qt::Key_Escape);
        ASSERT_TRUE(boxes.WaitForAnswered(1));
        ASSERT_FALSE(w_->Utilvex1->GrabarEnabled());
    }
    {
        // Consultar and Cerrar while idle: no rule of a grid cell, no question about
        // cheques; Cerrar ends the program at its first press.
        MessageBoxAnswerer boxes;
        Pulsar(6);
        QApplication::processEvents();
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).text.toStdString();
        vb::SetEndHandler([](int codigo) { throw vb::ProgramEnded{codigo}; });
        EXPECT_THROW(Pulsar(5), vb::ProgramEnded);
        vb::SetEndHandler({});
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    vb::SetModalHandler({});
}

// With editable numbering the branch and the number are whole numbers, shown in
// their formats, and the letter one of the book's letters in upper case: what
// the save then writes everywhere is what the fields show.
TEST_F(FrmMvPagosUnderX, TheVoucherNumberFieldsTakeOnlyWhatTheirFormatsShow) {
    Exec(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'True'"));
    const QString sucursal = QStringLiteral("Campo Sucursal: Se requiere un numero entero de hasta 4 digitos");
    const QString numero = QStringLiteral("Campo Numero: Se requiere un numero entero de hasta 8 digitos");
    const struct {
        const char* campo;
        QString texto;
        QString mensaje;  // empty: accepted
        QString queda;    // the field's text afterwards
    } casos[] = {
        {"LETRA", ",", " La letra Informada no es Valida, la misma debe ser A,B,C,E,R,X,M", ","},
        {"LETRA", "x", {}, "X"},
        {"SUCURSAL", "O'Br", sucursal, "O'Br"},
        {"SUCURSAL", "-1", sucursal, "-1"},
        {"SUCURSAL", "2", {}, "0002"},
        {"NUMERO", "1.5", numero, "1.5"},
        {"NUMERO", "1,5", numero, "1,5"},
        {"NUMERO", "+50", numero, "+50"},
        {"NUMERO", "50", {}, "00000050"},
    };
    Abrir();
    AceptarProveedor();
    for (const auto& c : casos) {
        SCOPED_TRACE((QLatin1String(c.campo) + QLatin1Char(' ') + c.texto).toStdString());
        MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
        QLineEdit* campo = Campo(c.campo);
        ClickEn(campo);
        ASSERT_TRUE(FocoEn(campo));
        campo->selectAll();
        Escribir(c.texto);
        Tecla(Qt::Key_Return);
        QApplication::processEvents();
        if (c.mensaje.isEmpty()) {
            EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).text.toStdString();
            EXPECT_NE(QApplication::focusWidget(), campo);
        } else {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].text, c.mensaje);
            EXPECT_TRUE(FocoEn(campo));
        }
        EXPECT_EQ(campo->text(), c.queda);
    }
}

// A voucher number typed with editable numbering is stored as its fields show it,
// the same in the header, the entry lines, the audit row and the control row.
TEST_F(FrmMvPagosUnderX, ATypedVoucherNumberIsStoredAsTheFieldsShowIt) {
    Exec(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'True'"));
    vb::SetModalHandler([](QDialog& d) {
        ADD_FAILURE() << "unexpected window " << d.metaObject()->className();
        return static_cast<int>(QDialog::Rejected);
    });
    Abrir();
    MessageBoxAnswerer boxes;
    AceptarProveedor();
    ASSERT_TRUE(FocoEn(Campo("CABNOMBRE")));
    Tecla(Qt::Key_Return);
    const std::pair<const char*, const char*> tecleado[] = {{"SUCURSAL", "1"}, {"NUMERO", "50"}, {"LETRA", "x"}};
    for (const auto& [nombre, texto] : tecleado) {
        SCOPED_TRACE(nombre);
        ASSERT_TRUE(FocoEn(Campo(nombre)));
        Escribir(QLatin1String(texto));  // over the field's selected text
        Tecla(Qt::Key_Return);
    }
    EXPECT_EQ(Campo("SUCURSAL")->text() + Campo("NUMERO")->text() + Campo("LETRA")->text(), "000100000050X");
    CargarFilaDeCaja();
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(testsupport::WaitUntil([this] { return !w_->Utilvex1->GrabarEnabled(); }));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).text.toStdString();

    const QStringList id{QStringLiteral("000100000050X")};
    EXPECT_EQ(Columna("SELECT DISTINCT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'OPG'"), id);
    EXPECT_EQ(Columna("SELECT DISTINCT SUCURSAL + NUMERO + LETRA FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG'"), id);
    EXPECT_EQ(Columna("SELECT DISTINCT IdComprobante FROM V_MV_CpteAcciones WHERE LTRIM(TC) = 'OPG'"), id);
    EXPECT_EQ(Columna("SELECT SUCURSAL + NUMERO + LETRA FROM V_MV_CTROL_CPTE"), id);
    vb::SetModalHandler({});
}

}  // namespace
