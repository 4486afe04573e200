// The payment window under a real X server: the Enter chain through the header,
// Shift+Enter into the grid, Esc on the grid editor, and real message boxes that
// take the focus and give it back.
#include "payment_order/frm_mv_pagos.h"
#include "payment_order/frm_mv_pagos_test_datos.h"

#include "app/configuracion.h"
#include "app/inicio.h"
#include "cost_centres/sentencias_ccosto.h"
#include "payment_means/grilla_pagos.h"
#include "payment_order/utilvex.h"
#include "platform/ui/grilla.h"
#include "platform/vb/regional.h"
#include "posting/posting_db_test.h"
#include "testsupport/message_boxes.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTest>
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
    static bool FocoEnLaGrilla(ui::Grilla* grilla) {
        return testsupport::WaitUntil([grilla] {
            QWidget* foco = QApplication::focusWidget();
            return foco && (foco == grilla || grilla->isAncestorOf(foco));
        });
    }
    // A key typed by the operator goes to whatever has the keyboard focus.
    static void Tecla(int tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier) {
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        QTest::keyClick(foco, static_cast<Qt::Key>(tecla), modificadores);
    }
    static void Escribir(const QString& texto) {
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        QTest::keyClicks(foco, texto);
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
    ui::Grilla* grilla = w_->MSFlexGrid2;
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

}  // namespace
