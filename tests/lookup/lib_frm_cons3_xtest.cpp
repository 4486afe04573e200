// The list window under a real X server, on the program's own connection, while
// its rows are still being read: what the operator accepts is the row he chose,
// by typing or by hand, and the arrows of a search box move the selection.
#include "lookup/lookup_db_test.h"

#include "testsupport/message_boxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

using lookuptest::LookupDatabaseTest;
using lookuptest::Vista;

class ListWindowUnderX : public LookupDatabaseTest {
protected:
    static constexpr int kFilas = 3000;
    void SetUp() override {
        LookupDatabaseTest::SetUp();
        AgregarProveedores(kFilas);
    }

    // The list of every supplier, without a row limit (as the payment window's
    // account and cheque lists), shown and active with the focus in its first
    // search box, and its query run again there (F5 runs it the same way), so that
    // the operator acts on the shown window while its rows are being read.
    std::unique_ptr<Lib_FrmCons3> Mostrar() {
        auto frm = std::make_unique<Lib_FrmCons3>();
        frm->SQL = QStringLiteral("SELECT RAZON_SOCIAL, Codigo FROM VT_PROVEEDORES ORDER BY RAZON_SOCIAL");
        frm->CampoDevuelto = QStringLiteral("Codigo");
        frm->Form_Load();
        EXPECT_TRUE(testsupport::ShowActive(*frm));
        Vista{*frm}.combo(0)->setFocus();
        EXPECT_TRUE(testsupport::WaitUntil([&] { return Vista{*frm}.combo(0)->lineEdit()->hasFocus(); }));
        frm->Form_Load();
        EXPECT_TRUE(frm->LeyendoFilas());
        return frm;
    }

    // The whole list in its order: names and codes.
    QList<QVariantList> Lista() {
        return Rows(QStringLiteral("SELECT RAZON_SOCIAL, Codigo FROM VT_PROVEEDORES ORDER BY RAZON_SOCIAL"));
    }
    // Codigo of row `fila` (1-based) of the whole list.
    QString CodigoEnFila(int fila) { return Lista().value(fila - 1).value(1).toString(); }
    // Codigo of the row `despues` rows after the first whose name starts with `nombre`.
    QString CodigoDe(const QString& nombre, int despues = 0) {
        const QList<QVariantList> lista = Lista();
        for (int i = 0; i < lista.size(); ++i)
            if (lista[i].value(0).toString().startsWith(nombre, Qt::CaseInsensitive))
                return lista.value(i + despues).value(1).toString();
        return {};
    }
};

TEST_F(ListWindowUnderX, AcceptingAfterTypingTakesTheFirstMatchingRowNotYetRead) {
    const struct {
        const char* forma;
        std::function<void(Lib_FrmCons3&)> aceptar;
    } formas[] = {
        {"Enter", [](Lib_FrmCons3& f) { QTest::keyClick(Vista{f}.combo(0), Qt::Key_Return); }},
        {"Aceptar", [](Lib_FrmCons3& f) { QTest::mouseClick(f.findChild<QPushButton*>("CmdAceptar"), Qt::LeftButton); }},
    };
    for (const auto& forma : formas) {
        SCOPED_TRACE(forma.forma);
        auto frm = Mostrar();
        QTest::keyClicks(Vista{*frm}.combo(0), QStringLiteral("yeso"));
        ASSERT_TRUE(frm->LeyendoFilas());
        forma.aceptar(*frm);
        EXPECT_EQ(frm->result(), QDialog::Accepted);
        EXPECT_EQ(frm->ValorDevuelto.toString(), CodigoDe(QStringLiteral("Yeso")));
        EXPECT_EQ(frm->Valores->Count(), 0);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(ListWindowUnderX, KeysTypedAheadOfTheRowsAreAcceptedOnTheirRow) {
    auto frm = Mostrar();
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    // The keys wait in the queue with the reading's slices, as keys typed faster
    // than the window answers.
    for (const QChar c : QStringLiteral("yeso 00012")) {
        QCoreApplication::postEvent(foco, new QKeyEvent(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(foco, new QKeyEvent(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c)));
    }
    QCoreApplication::postEvent(foco, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return frm->isHidden(); }));
    EXPECT_EQ(frm->result(), QDialog::Accepted);
    EXPECT_EQ(frm->ValorDevuelto.toString(), CodigoDe(QStringLiteral("Yeso 00012")));
}

TEST_F(ListWindowUnderX, ARowChosenByHandEndsTheSearchThatWaitsForRows) {
    const struct {
        const char* forma;
        std::function<void(Lib_FrmCons3&)> elegir;  // chooses row 5
    } formas[] = {
        {"a click on the row",
         [](Lib_FrmCons3& f) {
             QTreeView* lista = Vista{f}.lista();
             QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                               lista->visualRect(lista->model()->index(4, 0)).center());
         }},
        {"arrows in the list",
         [](Lib_FrmCons3& f) {
             QTreeView* lista = Vista{f}.lista();
             lista->setFocus();
             f.SeleccionarFila(1);
             for (int i = 0; i < 4; ++i) QTest::keyClick(lista, Qt::Key_Down);
         }},
    };
    for (const auto& forma : formas) {
        SCOPED_TRACE(forma.forma);
        auto frm = Mostrar();
        QTest::keyClicks(Vista{*frm}.combo(0), QStringLiteral("yeso"));
        ASSERT_TRUE(frm->LeyendoFilas());
        forma.elegir(*frm);
        ASSERT_EQ(frm->FilaSeleccionada(), 5);
        // The rest of the rows arrive; the choice stays.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !frm->LeyendoFilas(); }));
        EXPECT_EQ(frm->FilaSeleccionada(), 5);
        QTest::mouseClick(frm->findChild<QPushButton*>("CmdAceptar"), Qt::LeftButton);
        EXPECT_EQ(frm->ValorDevuelto.toString(), CodigoEnFila(5));
    }
}

TEST_F(ListWindowUnderX, TheArrowsOfASearchBoxMoveTheSelection) {
    const struct {
        const char* tecleado;
        QList<Qt::Key> teclas;  // the first in the search box, the rest in the list
        QString elegido;
    } casos[] = {
        {"", {Qt::Key_Down}, CodigoEnFila(2)},
        {"", {Qt::Key_Down, Qt::Key_Down}, CodigoEnFila(3)},
        {"", {Qt::Key_Up}, CodigoEnFila(1)},
        {"ca", {Qt::Key_Down}, CodigoDe(QStringLiteral("Cañerías"), 1)},
        // A text whose row is not read yet: the row is read first, the arrow moves from it.
        {"yeso", {Qt::Key_Down}, CodigoDe(QStringLiteral("Yeso"), 1)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tecleado);
        auto frm = Mostrar();
        Vista v{*frm};
        QTest::keyClicks(v.combo(0), QString::fromUtf8(c.tecleado));
        QTest::keyClick(v.combo(0), c.teclas.first());
        EXPECT_TRUE(v.lista()->hasFocus());
        for (qsizetype i = 1; i < c.teclas.size(); ++i) QTest::keyClick(v.lista(), c.teclas[i]);
        QTest::keyClick(v.lista(), Qt::Key_Return);
        EXPECT_EQ(frm->ValorDevuelto.toString(), c.elegido);
    }
    // Page Down moves a page.
    auto frm = Mostrar();
    QTest::keyClick(Vista{*frm}.combo(0), Qt::Key_PageDown);
    EXPECT_GT(frm->FilaSeleccionada(), 2);
}

}  // namespace
