// The cost-centre window under a real X server: its cell editor edited by keys as
// an operator edits any text box.
#include "cost_centres/frm_confirma_ccosto.h"
#include "platform/vb/testing/scripted_operator.h"

#include "cost_centres/ccosto_test_fixture.h"
#include "cost_centres/cls_ccosto.h"
#include "platform/vb/regional.h"
#include "testsupport/message_boxes.h"

#include <QApplication>
#include <functional>
#include <QTest>

namespace {

using ccostotest::CCostoTest;
using ccostotest::Filas;

class CCostoUnderX : public CCostoTest {
protected:
    void SetUp() override {
        CCostoTest::SetUp();
        frm_ = std::make_unique<FrmConfirmaCCosto>();
    }
    void TearDown() override {
        if (frm_) frm_->hide();
        frm_.reset();
        CCostoTest::TearDown();
    }
    static void Tecla(int tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier) {
        ASSERT_TRUE(testsupport::TeclaAlFoco(tecla, modificadores)) << "no widget has the focus";
    }
    static void Escribir(const QString& texto) {
        ASSERT_TRUE(testsupport::EscribirAlFoco(texto)) << "no widget has the focus";
    }
    std::unique_ptr<FrmConfirmaCCosto> frm_;
};

// The selection keys of a text box work in the cell editor: what the operator
// selects is replaced by what he types next, whatever the cell held.
TEST_F(CCostoUnderX, TheCellEditorReplacesWhatTheOperatorSelects) {
    frm_->CargarCcostos(QStringLiteral("5.1"), vb::Currency::FromLong(200), {}, {});
    frm_->show();
    frm_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
    frm_->FgCCosto->setFocus();
    const struct {
        const char* nombre;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> seleccion;
    } casos[] = {
        {"Ctrl+A", {{Qt::Key_A, Qt::ControlModifier}}},
        {"End, Shift+Home", {{Qt::Key_End, Qt::NoModifier}, {Qt::Key_Home, Qt::ShiftModifier}}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Enter on the row's amount opens the editor on the cell's text.
        for (int i = 0; i < 4 && frm_->FgCCosto->Col() != 4; ++i) Tecla(Qt::Key_Right);
        ASSERT_EQ(frm_->FgCCosto->Col(), 4);
        Tecla(Qt::Key_Return);
        ASSERT_FALSE(frm_->txtEdit2->isHidden());
        ASSERT_EQ(QApplication::focusWidget(), frm_->txtEdit2);
        Escribir(QStringLiteral("55"));
        for (const auto& [tecla, mod] : caso.seleccion) Tecla(tecla, mod);
        Escribir(QStringLiteral("30"));
        EXPECT_EQ(frm_->txtEdit2->text(), QStringLiteral("30"));
        Tecla(Qt::Key_Return);
        ASSERT_TRUE(frm_->txtEdit2->isHidden());
    }
}

// A typed percentage is kept to its four decimals, under either decimal
// separator, and the row's amount follows it; a fifth decimal is refused by
// name and leaves the row as it was.
TEST_F(CCostoUnderX, ATypedPercentageIsKeptOrRefusedByName) {
    const QString cincoDecimales = QStringLiteral("El porcentaje admite hasta 4 decimales!!!");
    const struct {
        char decimal;
        const char* tecleado;  // either key for the separator types the regional one, once
        const char* porcentaje;
        const char* importe;
        QString rechazo;  // "" when taken
    } casos[] = {
        {',', "1.234,56", "50,00", "2600,00", cincoDecimales},
        {',', "0,005", "0,005", "0,26", ""},
        {',', "33.3333", "33,3333", "1733,33", ""},
        {'.', "1.234,56", "50.00", "2600.00", cincoDecimales},
        {'.', "0,005", "0.005", "0.26", ""},
        {'.', "33,3333", "33.3333", "1733.33", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tecleado) + " under '" + c.decimal + "'");
        vb::RegionalSettings regional;
        regional.decimalSeparator = QLatin1Char(c.decimal);
        regional.thousandsSeparator = QLatin1Char(c.decimal == ',' ? '.' : ',');
        vb::RegionalSettings::Set(regional);
        vb::testing::ScriptedOperator operador;
        frm_ = std::make_unique<FrmConfirmaCCosto>();
        frm_->CargarCcostos(QStringLiteral("5.1"), vb::Currency::FromLong(5200), {}, {});
        ASSERT_TRUE(testsupport::ShowActive(*frm_));
        frm_->FgCCosto->setRow(1);
        frm_->FgCCosto->setCol(3);
        frm_->FgCCosto->setFocus();
        ASSERT_TRUE(testsupport::WaitUntil([this] { return frm_->FgCCosto->isAncestorOf(QApplication::focusWidget()); }));
        Escribir(QLatin1String(c.tecleado));
        ASSERT_EQ(QApplication::focusWidget(), frm_->txtEdit2);
        Tecla(Qt::Key_Return);
        if (c.rechazo.isEmpty()) {
            EXPECT_TRUE(operador.shown().isEmpty());
        } else {
            ASSERT_EQ(operador.shown().size(), 1);
            EXPECT_EQ(operador.shown()[0].prompt, c.rechazo);
        }
        EXPECT_EQ(frm_->FgCCosto->TextMatrix(1, 3), QLatin1String(c.porcentaje));
        EXPECT_EQ(frm_->FgCCosto->TextMatrix(1, 4), QLatin1String(c.importe));
    }
}

// A character the platform's code page lacks, an Arabic digit, shows in the
// cell editor as typed; its rule then refuses it.
TEST_F(CCostoUnderX, ADigitOfAnotherScriptShowsAsTyped) {
    frm_->CargarCcostos(QStringLiteral("5.1"), vb::Currency::FromLong(200), {}, {});
    ASSERT_TRUE(testsupport::ShowActive(*frm_));
    frm_->FgCCosto->setRow(1);
    frm_->FgCCosto->setCol(1);
    frm_->FgCCosto->setFocus();
    ASSERT_TRUE(testsupport::WaitUntil([this] { return frm_->FgCCosto->isAncestorOf(QApplication::focusWidget()); }));
    const QString tres = QString(QChar(0x0663));
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, tres, Qt::NoModifier);
    ASSERT_EQ(QApplication::focusWidget(), frm_->txtEdit2);
    EXPECT_EQ(frm_->txtEdit2->text(), tres);
    Tecla(Qt::Key_Return);
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].prompt, QStringLiteral("El Centro de Costo ingresado es inexistente."));
}

// A save's split whose check refuses a row: after the row's message the window
// opens with that row current on its cost centre, and takes the operator's keys
// there: a new code typed and Enter, then F2, writes the corrected split; Esc
// cancels the save.
TEST_F(CCostoUnderX, TheWindowOpenedOnARefusedRowTakesTheOperatorsKeys) {
    Exec(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, CC_DIST, USACCOSTOS) VALUES "
                        "('5.10', 'Con titulo', NULL, 1)"));
    Exec(QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, VARIABLEPORUD, Pideconfirmacion) "
                        "VALUES ('5.10', 'A1', 50, NULL, 1), ('5.10', 'T', 50, NULL, 1)"));
    const struct {
        const char* nombre;
        std::function<void()> teclas;
        QString resultado;  // a text the statements hold, or "CANCELADO"
    } casos[] = {
        {"a new code, Enter and F2",
         [] {
             Escribir(QStringLiteral("P1"));
             Tecla(Qt::Key_Return);
             Tecla(Qt::Key_F2);
         },
         QStringLiteral("'P1',50,50)")},
        {"Esc", [] { Tecla(Qt::Key_Escape); }, QStringLiteral("CANCELADO")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const int avisos = operator_.shown().size();
        int ventanas = 0;
        operator_.modal([&](QDialog& d) {
            ++ventanas;
            auto& ventana = static_cast<FrmConfirmaCCosto&>(d);
            EXPECT_EQ(operator_.shown().size(), avisos + 1);
            ventana.show();
            ventana.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&ventana));
            // From the list of tables to the grid, on the refused row.
            if (!ventana.FgCCosto->isAncestorOf(QApplication::focusWidget())) Tecla(Qt::Key_Tab);
            EXPECT_TRUE(ventana.FgCCosto->isAncestorOf(QApplication::focusWidget()));
            EXPECT_EQ(ventana.FgCCosto->Row(), 2);
            EXPECT_EQ(ventana.FgCCosto->Col(), 1);
            c.teclas();
            EXPECT_TRUE(ventana.isHidden());
            return d.result();
        });
        QString linea = QStringLiteral("5.10|100|D|   1|15/02/2025|OPG|0001|00000042|X|");
        ClsCCosto cc;
        ASSERT_TRUE(cc.HayCuentasCC2(linea, nullptr, {},
                                     {QStringLiteral("2025"), 2, QStringLiteral("OP"), {}, QStringLiteral("5.10"),
                                      QStringLiteral("D"), QStringLiteral("1")}));
        const QString texto = cc.SCriptCCosto(true, {});
        EXPECT_EQ(ventanas, 1);
        ASSERT_EQ(operator_.shown().size(), avisos + 1);
        EXPECT_EQ(operator_.shown()[avisos].prompt, QStringLiteral("El centro de Costos es Titulo, seleccione otro!"));
        if (c.resultado == QStringLiteral("CANCELADO")) EXPECT_EQ(texto, c.resultado);
        else EXPECT_TRUE(texto.contains(c.resultado)) << texto.toStdString();
    }
}

}  // namespace
