// The cost-centre window under a real X server: its cell editor edited by keys as
// an operator edits any text box.
#include "cost_centres/frm_confirma_ccosto.h"

#include "cost_centres/ccosto_test_fixture.h"

#include <QApplication>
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
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        QTest::keyClick(foco, static_cast<Qt::Key>(tecla), modificadores);
    }
    static void Escribir(const QString& texto) {
        for (const QChar caracter : texto) {
            QWidget* foco = QApplication::focusWidget();
            ASSERT_NE(foco, nullptr);
            QTest::keyClicks(foco, QString(caracter));
        }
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

}  // namespace
