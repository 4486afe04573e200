/*
 * Drives a ui::Grid through its public calls, the keyboard and the mouse, and checks both the
 * grid's own state and the QTableView it contains. The fixture places the grid in a shown window
 * beside a line edit, so focus and clicks act on real widgets. It logs every cell, click, focus
 * and key event together with the row and column the handler reads when it runs. Row 0 is the
 * title row, which the tests expect to be the table's horizontal header, so grid row r is model
 * row r-1. Sizes are read in twips at kTwipsPerPixel to a pixel, and bad calls are judged by the
 * number of the vb::VbError they throw.
 */
#include "platform/ui/grid.h"

#include "platform/vb/vb_error.h"
#include "testsupport/test_support.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using ui::Grid;
using ui::kTwipsPerPixel;

// A grid shown in a window at a known place, with every event written to a log
// together with the current cell that the handler sees.
class GrillaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ventana.resize(400, 300);
        grilla = new Grid(&ventana);
        grilla->setGeometry(10, 20, 300, 200);
        otro = new QLineEdit(&ventana);
        otro->setGeometry(10, 250, 100, 20);
        ventana.show();
        // The window must be exposed before geometry, focus and visual rectangles mean anything; a
        // failed wait stops the test here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
        // Each handler reads Row and Col when it runs, so a Leave entry shows the cell being left
        // and an Enter entry the one reached: setRow(3) from (1,0) logs "Leave 1,0" then "Enter
        // 3,0".
        auto anotar = [this](const char* nombre) {
            return [this, nombre] { log << QStringLiteral("%1 %2,%3").arg(nombre).arg(grilla->Row()).arg(grilla->Col()); };
        };
        QObject::connect(grilla, &Grid::LeaveCell, grilla, anotar("Leave"));
        QObject::connect(grilla, &Grid::EnterCell, grilla, anotar("Enter"));
        QObject::connect(grilla, &Grid::Click, grilla, anotar("Click"));
        QObject::connect(grilla, &Grid::DblClick, grilla, anotar("DblClick"));
        QObject::connect(grilla, &Grid::GotFocus, grilla, anotar("GotFocus"));
        // keyCode is passed by reference to alTeclear, which may change it before the grid acts on
        // the key.
        QObject::connect(grilla, &Grid::KeyDown, grilla, [this](int& keyCode, int shift) {
            log << QStringLiteral("KeyDown %1 %2").arg(keyCode).arg(shift);
            if (alTeclear) alTeclear(keyCode);
        });
        QObject::connect(grilla, &Grid::KeyPress, grilla,
                         [this](int& keyAscii) { log << QStringLiteral("KeyPress %1").arg(keyAscii); });
    }

    // The tests take the grid's first QTableView child as the table it shows.
    QTableView* Vista() const { return grilla->findChild<QTableView*>(); }

    // Five columns of 60 pixels and `filas` rows, row r column c holding "r.c".
    void Llenar(int filas) {
        // Columns and rows are set before any width or text, because those calls check their
        // address against Cols and Rows and throw when it is out of range.
        grilla->setCols(5);
        grilla->setRows(filas);
        for (int c = 0; c < 5; ++c) grilla->setColWidth(c, 60 * kTwipsPerPixel);
        for (int r = 0; r < filas; ++r)
            for (int c = 0; c < 5; ++c) grilla->setTextMatrix(r, c, QStringLiteral("%1.%2").arg(r).arg(c));
    }

    // Every row is read, the title row 0 included, so the list has Rows entries.
    QStringList Columna(int columna) const {
        QStringList textos;
        for (int r = 0; r < grilla->Rows(); ++r) textos << grilla->TextMatrix(r, columna);
        return textos;
    }

    // The centre of the current cell, in the table's viewport.
    QPoint CentroCeldaActual() const {
        // Twips are turned back into pixels by integer division before halving: a 60-pixel cell
        // gives 900/15/2 = 30.
        const QPoint enGrilla(grilla->CellLeft() / kTwipsPerPixel + grilla->CellWidth() / kTwipsPerPixel / 2,
                              grilla->CellTop() / kTwipsPerPixel + grilla->CellHeight() / kTwipsPerPixel / 2);
        // The point is mapped into the viewport because the mouse events are sent there.
        return Vista()->viewport()->mapFrom(grilla, enGrilla);
    }

    QWidget ventana;
    Grid* grilla = nullptr;
    QLineEdit* otro = nullptr;
    QStringList log;
    std::function<void(int&)> alTeclear;
};

// Returns the Number of the vb::VbError the action throws, or 0 when it returns normally; any
// other exception propagates to the test.
long NumeroDeError(const std::function<void()>& accion) {
    try {
        accion();
    } catch (const vb::VbError& e) {
        return e.Number;
    }
    return 0;
}

TEST_F(GrillaTest, StartsWithATitleRowAndOneDataRow) {
    EXPECT_EQ(grilla->Rows(), 2);
    EXPECT_EQ(grilla->Cols(), 2);
    EXPECT_EQ(grilla->FixedRows(), 1);
    EXPECT_EQ(grilla->Row(), 1);
    EXPECT_EQ(grilla->Col(), 0);
    EXPECT_EQ(grilla->TextMatrix(1, 1), "");
}

TEST_F(GrillaTest, TitleRowIsShownAsTheColumnHeadersAndDataRowsAsTheTable) {
    Llenar(3);
    grilla->setTextMatrix(0, 2, "Importe");
    QAbstractItemModel* modelo = Vista()->model();
    // Three grid rows make two model rows, since the title row becomes the header; model (0,3) is
    // grid (1,3).
    EXPECT_EQ(modelo->rowCount(), 2);
    EXPECT_EQ(modelo->columnCount(), 5);
    EXPECT_EQ(modelo->headerData(2, Qt::Horizontal).toString(), "Importe");
    EXPECT_EQ(modelo->index(0, 3).data().toString(), "1.3");
    EXPECT_EQ(modelo->index(1, 4).data().toString(), "2.4");
    EXPECT_FALSE(modelo->flags(modelo->index(0, 0)).testFlag(Qt::ItemIsEditable));
}

TEST_F(GrillaTest, ResizingKeepsTheCellsThatRemainAndAddsEmptyOnes) {
    Llenar(4);
    // Cutting to three rows and then growing again shows that the dropped row's texts are not
    // kept.
    grilla->setRows(3);
    grilla->setRows(5);
    EXPECT_EQ(Columna(1), (QStringList{"0.1", "1.1", "2.1", "", ""}));
    grilla->setCols(2);
    grilla->setCols(4);
    EXPECT_EQ(grilla->TextMatrix(2, 1), "2.1");
    EXPECT_EQ(Columna(3), (QStringList{"", "", "", "", ""}));
    EXPECT_EQ(Vista()->model()->rowCount(), 4);
    EXPECT_EQ(Vista()->model()->columnCount(), 4);
}

TEST_F(GrillaTest, ShrinkingPullsTheCurrentCellBackWithoutCellEvents) {
    Llenar(6);
    grilla->setRow(5);
    grilla->setCol(4);
    log.clear();
    // Row 5 of 3 rows becomes 2 and column 4 of 2 columns becomes 1, the last valid ones, and no
    // Leave or Enter is logged.
    grilla->setRows(3);
    grilla->setCols(2);
    EXPECT_EQ(grilla->Row(), 2);
    EXPECT_EQ(grilla->Col(), 1);
    EXPECT_EQ(Vista()->currentIndex(), Vista()->model()->index(1, 1));
    // With only the title row left, the current row is 0, which has no model row, so the table has
    // no current index.
    grilla->setRows(1);
    EXPECT_EQ(grilla->Row(), 0);
    EXPECT_FALSE(Vista()->currentIndex().isValid());
    EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();
}

TEST_F(GrillaTest, ClearEmptiesEveryCellAndKeepsTheSize) {
    Llenar(3);
    grilla->setRow(2);
    grilla->Clear();
    EXPECT_EQ(grilla->Rows(), 3);
    EXPECT_EQ(grilla->Cols(), 5);
    // Clear keeps Rows, Cols and the current row; only the texts go, titles included.
    EXPECT_EQ(grilla->Row(), 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(grilla->TextMatrix(r, c), "") << r << "," << c;
    EXPECT_EQ(Vista()->model()->headerData(0, Qt::Horizontal).toString(), "");
}

TEST_F(GrillaTest, TextIsTheCurrentCell) {
    Llenar(3);
    grilla->setRow(2);
    grilla->setCol(3);
    EXPECT_EQ(grilla->Text(), "2.3");
    grilla->setText("nuevo");
    EXPECT_EQ(grilla->TextMatrix(2, 3), "nuevo");
}

TEST_F(GrillaTest, AddItemFillsColumnsFromTabsAtTheGivenPlace) {
    Llenar(3);
    // This row is appended as row 3. Tab-separated fields fill columns 0 to 4 in order, an empty
    // field leaves its column empty, and the sixth field, past the last column, is not kept.
    grilla->AddItem("a\tb\t\td\te\tdemasiado");
    // An index inserts before that row: the empty row goes in at 2, then "x" at 1 pushes it to 3
    // and pushes the appended row to 5.
    grilla->AddItem("", 2);
    grilla->AddItem("x", 1);
    EXPECT_EQ(grilla->Rows(), 6);
    EXPECT_EQ(Columna(0), (QStringList{"0.0", "x", "1.0", "", "2.0", "a"}));
    EXPECT_EQ(Columna(1), (QStringList{"0.1", "", "1.1", "", "2.1", "b"}));
    EXPECT_EQ(grilla->TextMatrix(5, 2), "");
    EXPECT_EQ(grilla->TextMatrix(5, 4), "e");
}

TEST_F(GrillaTest, RowsAddedOrRemovedLeaveTheCurrentRowNumberAlone) {
    Llenar(5);
    grilla->setRow(3);
    grilla->setCol(2);
    log.clear();
    // Inserting at 1 shifts the cells under the current row. Row stays 3, which now holds the
    // former row 2, so Text reads "2.2".
    grilla->AddItem("", 1);
    EXPECT_EQ(grilla->Row(), 3);
    EXPECT_EQ(grilla->Text(), "2.2");
    // The two removals at 1 take out the inserted row and the former row 1, leaving 0, 2, 3, 4, so
    // row 3 now holds "4.2".
    grilla->RemoveItem(1);
    grilla->RemoveItem(1);
    EXPECT_EQ(grilla->Row(), 3);
    EXPECT_EQ(grilla->Text(), "4.2");
    EXPECT_EQ(Vista()->currentIndex(), Vista()->model()->index(2, 2));
    // Removing row 3 leaves three rows, so the current row is pulled back to 2.
    grilla->RemoveItem(3);
    EXPECT_EQ(grilla->Row(), 2);
    EXPECT_EQ(Columna(0), (QStringList{"0.0", "2.0", "3.0"}));
    EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();
}

TEST_F(GrillaTest, InvalidAddressesRaiseTheGridErrors) {
    Llenar(3);
    const struct {
        const char* que;
        std::function<void()> accion;
        long numero;
    } casos[] = {
        {"TextMatrix row -1", [&] { grilla->TextMatrix(-1, 0); }, 381},
        {"TextMatrix row Rows", [&] { grilla->TextMatrix(3, 0); }, 381},
        {"TextMatrix col Cols", [&] { grilla->TextMatrix(0, 5); }, 381},
        {"set TextMatrix col -1", [&] { grilla->setTextMatrix(1, -1, "x"); }, 381},
        {"ColWidth col Cols", [&] { grilla->ColWidth(5); }, 381},
        {"set ColWidth col Cols", [&] { grilla->setColWidth(5, 100); }, 381},
        {"set ColWidth -2", [&] { grilla->setColWidth(0, -2); }, 380},
        {"AddItem into the title row", [&] { grilla->AddItem("", 0); }, 381},
        {"AddItem past the end", [&] { grilla->AddItem("", 4); }, 381},
        {"RemoveItem title row", [&] { grilla->RemoveItem(0); }, 381},
        {"RemoveItem past the end", [&] { grilla->RemoveItem(3); }, 381},
        {"Rows 0", [&] { grilla->setRows(0); }, 380},
        {"Cols 0", [&] { grilla->setCols(0); }, 380},
        {"Row Rows", [&] { grilla->setRow(3); }, 30009},
        {"Row -1", [&] { grilla->setRow(-1); }, 30009},
        {"Col Cols", [&] { grilla->setCol(5); }, 30010},
        {"TopRow title row", [&] { grilla->setTopRow(0); }, 30009},
        {"TopRow past the end", [&] { grilla->setTopRow(3); }, 30009},
    };
    // Every case runs on the same grid, so the size checks that follow show that no failed call
    // changed it.
    for (const auto& caso : casos) EXPECT_EQ(NumeroDeError(caso.accion), caso.numero) << caso.que;
    EXPECT_EQ(grilla->Rows(), 3);
    EXPECT_EQ(grilla->Cols(), 5);
}

TEST_F(GrillaTest, TheLastDataRowCannotBeRemoved) {
    Llenar(3);
    grilla->RemoveItem(2);
    // Only one data row is left; the error leaves it and its texts in place.
    EXPECT_EQ(NumeroDeError([&] { grilla->RemoveItem(1); }), 30015);
    EXPECT_EQ(Columna(0), (QStringList{"0.0", "1.0"}));
}

TEST_F(GrillaTest, WidthsAreTwipsAtFifteenToAPixel) {
    Llenar(2);
    const struct {
        int twips;
        int leido;
        int pixeles;
    } casos[] = {
        {1500, 1500, 100},
        {1234, 1230, 82},
        {7, 0, 0},  // rounds to no pixel: hidden
        {8, 15, 1},
        {0, 0, 0},
    };
    // Widths round to whole pixels and read back as pixels times 15. For example, 1234 twips is
    // 82.27 pixels, so 82 pixels, read back as 1230; 8 twips rounds up to 1 pixel, read back as
    // 15; 7 and 0 round to none and hide the column.
    for (const auto& caso : casos) {
        grilla->setColWidth(1, caso.twips);
        EXPECT_EQ(grilla->ColWidth(1), caso.leido) << caso.twips;
        EXPECT_EQ(Vista()->isColumnHidden(1), caso.pixeles == 0) << caso.twips;
        if (caso.pixeles != 0) {
            EXPECT_EQ(Vista()->columnWidth(1), caso.pixeles) << caso.twips;
        }
    }
    // -1 shows the column again at the header's default size, read back in twips.
    grilla->setColWidth(1, -1);
    EXPECT_FALSE(Vista()->isColumnHidden(1));
    EXPECT_EQ(grilla->ColWidth(1), Vista()->horizontalHeader()->defaultSectionSize() * kTwipsPerPixel);
}

TEST_F(GrillaTest, AHiddenColumnKeepsItsTextsAndTitle) {
    Llenar(3);
    grilla->setColWidth(3, 0);
    grilla->setTextMatrix(2, 3, "oculto");
    // Adding columns keeps column 3 hidden and shows the new ones, while the hidden column's text
    // and title stay readable and writable.
    grilla->setCols(6);
    EXPECT_TRUE(Vista()->isColumnHidden(3));
    EXPECT_FALSE(Vista()->isColumnHidden(5));
    EXPECT_EQ(grilla->TextMatrix(2, 3), "oculto");
    EXPECT_EQ(grilla->TextMatrix(0, 3), "0.3");
    grilla->setRow(2);
    grilla->setCol(3);
    // A hidden column can still hold the current cell, which then reads 0 wide.
    EXPECT_EQ(grilla->CellWidth(), 0);
    EXPECT_EQ(grilla->Text(), "oculto");
}

TEST_F(GrillaTest, SettingTheCurrentCellRaisesLeaveThenEnter) {
    Llenar(4);
    grilla->setRow(3);
    grilla->setCol(2);
    // Setting the column the grid already has logs nothing: the expected log holds one Leave and
    // Enter pair per change.
    grilla->setCol(2);
    grilla->setRow(0);
    EXPECT_EQ(log, (QStringList{"Leave 1,0", "Enter 3,0", "Leave 3,0", "Enter 3,2", "Leave 3,2", "Enter 0,2"}));
    // The title row can be current, but it has no model row, so the table has no current index.
    EXPECT_FALSE(Vista()->currentIndex().isValid());
}

TEST_F(GrillaTest, ALeaveCellHandlerWritesTheCellBeingLeft) {
    Llenar(3);
    // While LeaveCell runs, Row and Col still name the old cell, so setText writes (1,0) and the
    // new row 2 keeps its text.
    QObject::connect(grilla, &Grid::LeaveCell, grilla, [this] { grilla->setText("dejada"); });
    grilla->setRow(2);
    EXPECT_EQ(grilla->TextMatrix(1, 0), "dejada");
    EXPECT_EQ(grilla->TextMatrix(2, 0), "2.0");
}

TEST_F(GrillaTest, CellRectanglesFollowWidthsHeadersAndHiddenColumns) {
    Llenar(4);
    grilla->setColWidth(1, 0);
    grilla->setColWidth(2, 45 * kTwipsPerPixel);

    // The title cell's top and height give the place where the first data row must start.
    grilla->setRow(0);
    const int arribaTitulo = grilla->CellTop();
    const int altoTitulo = grilla->CellHeight();
    EXPECT_GT(altoTitulo, 0);
    grilla->setRow(1);
    const int izquierda0 = grilla->CellLeft();
    EXPECT_EQ(grilla->CellTop(), arribaTitulo + altoTitulo);
    EXPECT_EQ(grilla->CellWidth(), 60 * kTwipsPerPixel);
    const int alto = grilla->CellHeight();
    EXPECT_GT(alto, 0);

    // Column 1 is hidden and column 2 is 45 pixels wide. So cell (1,1) starts 60 pixels right of
    // column 0 with width 0, (1,2) starts at the same place, and (3,3) starts 60+0+45 = 105 pixels
    // in, two row heights below row 1.
    const struct {
        int fila, columna, izquierda, arriba, ancho;
    } casos[] = {
        {1, 1, izquierda0 + 60 * kTwipsPerPixel, arribaTitulo + altoTitulo, 0},
        {1, 2, izquierda0 + 60 * kTwipsPerPixel, arribaTitulo + altoTitulo, 45 * kTwipsPerPixel},
        {3, 3, izquierda0 + 105 * kTwipsPerPixel, arribaTitulo + altoTitulo + 2 * alto, 60 * kTwipsPerPixel},
    };
    for (const auto& caso : casos) {
        grilla->setRow(caso.fila);
        grilla->setCol(caso.columna);
        EXPECT_EQ(grilla->CellLeft(), caso.izquierda) << caso.fila << "," << caso.columna;
        EXPECT_EQ(grilla->CellTop(), caso.arriba) << caso.fila << "," << caso.columna;
        EXPECT_EQ(grilla->CellWidth(), caso.ancho) << caso.fila << "," << caso.columna;
        EXPECT_EQ(grilla->CellHeight(), alto) << caso.fila << "," << caso.columna;
    }
    // The rectangle is the one the table paints.
    const QRect pintada = Vista()->visualRect(Vista()->model()->index(2, 3));
    EXPECT_EQ(Vista()->viewport()->mapTo(grilla, pintada.topLeft()),
              QPoint(grilla->CellLeft() / kTwipsPerPixel, grilla->CellTop() / kTwipsPerPixel));
}

TEST_F(GrillaTest, PlaceAndSizeAreInTwips) {
    // The grid was placed at (10,20) and sized 300 by 200 pixels; at 15 twips a pixel that is 150,
    // 300, 4500 and 3000.
    EXPECT_EQ(grilla->Left(), 150);
    EXPECT_EQ(grilla->Top(), 300);
    EXPECT_EQ(grilla->Width(), 4500);
    EXPECT_EQ(grilla->Height(), 3000);
}

TEST_F(GrillaTest, TopRowScrollsTheDataRowsUnderTheTitles) {
    Llenar(40);
    EXPECT_EQ(grilla->TopRow(), 1);
    grilla->setRow(1);
    // Before any scrolling, row 1's top is the top of the first visible data row, which the later
    // checks use as the reference.
    const int primeraVisible = grilla->CellTop();

    // A current cell set from code is scrolled into view as well as one moved by keys.
    grilla->setRow(30);
    EXPECT_GT(grilla->TopRow(), 1);
    // The cell's bottom lies within the grid's height, so the whole cell is in view.
    EXPECT_GE(grilla->Height(), grilla->CellTop() + grilla->CellHeight());
    QTest::keyClick(grilla, Qt::Key_Down);
    EXPECT_EQ(grilla->Row(), 31);
    EXPECT_GT(grilla->TopRow(), 1);
    EXPECT_GE(grilla->Height(), grilla->CellTop() + grilla->CellHeight());

    // TopRow is set first, so row 30 is the first visible data row and its top equals the
    // reference.
    grilla->setTopRow(30);
    grilla->setRow(30);
    EXPECT_EQ(grilla->TopRow(), 30);
    EXPECT_EQ(grilla->CellTop(), primeraVisible);
    grilla->setTopRow(grilla->TopRow() + 1);
    EXPECT_EQ(grilla->TopRow(), 31);
    // With row 31 at the top, row 30 lies one row height above the first visible data row.
    EXPECT_EQ(grilla->CellTop(), primeraVisible - grilla->CellHeight());
    grilla->setRow(0);
    EXPECT_LT(grilla->CellTop(), primeraVisible);  // the titles stay on top
}

TEST_F(GrillaTest, KeysRaiseKeyDownThenKeyPress) {
    Llenar(3);
    // The grid needs the focus so that the key clicks reach it.
    grilla->setFocus();
    const struct {
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
        QStringList eventos;
    } casos[] = {
        {Qt::Key_5, Qt::NoModifier, {"KeyDown 53 0", "KeyPress 53"}},
        {Qt::Key_Return, Qt::NoModifier, {"KeyDown 13 0", "KeyPress 13"}},
        {Qt::Key_Return, Qt::ShiftModifier, {"KeyDown 16 1", "KeyDown 13 1", "KeyPress 13"}},
        {Qt::Key_Space, Qt::NoModifier, {"KeyDown 32 0", "KeyPress 32"}},
        {Qt::Key_Delete, Qt::NoModifier, {"KeyDown 46 0"}},
        {Qt::Key_Insert, Qt::NoModifier, {"KeyDown 45 0"}},
        {Qt::Key_F5, Qt::NoModifier, {"KeyDown 116 0"}},
    };
    // A key typed with Shift also logs the Shift key's own KeyDown first, with shift 1 on both.
    // Only the keys that type a character (a digit, Return, space) log a KeyPress after their
    // KeyDown; Delete, Insert and F5 log KeyDown alone.
    for (const auto& caso : casos) {
        log.clear();
        QTest::keyClick(grilla, caso.tecla, caso.modificadores);
        EXPECT_EQ(log, caso.eventos) << log.join(" | ").toStdString();
    }
    // None of these keys moves the current cell.
    EXPECT_EQ(grilla->Row(), 1);
    EXPECT_EQ(grilla->Col(), 0);
}

TEST_F(GrillaTest, ArrowKeysMoveTheCurrentCellInsideTheDataRows) {
    Llenar(3);
    const struct {
        Qt::Key tecla;
        int fila, columna;
        QStringList eventos;
    } casos[] = {
        {Qt::Key_Down, 2, 0, {"KeyDown 40 0", "Leave 1,0", "Enter 2,0"}},
        {Qt::Key_Down, 2, 0, {"KeyDown 40 0"}},
        {Qt::Key_Right, 2, 1, {"KeyDown 39 0", "Leave 2,0", "Enter 2,1"}},
        {Qt::Key_Up, 1, 1, {"KeyDown 38 0", "Leave 2,1", "Enter 1,1"}},
        {Qt::Key_Up, 1, 1, {"KeyDown 38 0"}},
    };
    // The cases run in order from (1,0), each starting where the previous key left the cell. A key
    // that cannot move, Down on the last row or Up on the first data row, logs its KeyDown and no
    // cell event, so the arrows never reach the title row.
    for (const auto& caso : casos) {
        log.clear();
        QTest::keyClick(grilla, caso.tecla);
        EXPECT_EQ(grilla->Row(), caso.fila);
        EXPECT_EQ(grilla->Col(), caso.columna);
        EXPECT_EQ(log, caso.eventos) << log.join(" | ").toStdString();
    }
}

TEST_F(GrillaTest, AKeyDownHandlerThatClearsTheCodeStopsTheGrid) {
    Llenar(3);
    // The handler sets the code to 0, which keeps the grid from moving; no KeyPress or cell event
    // follows.
    alTeclear = [](int& keyCode) { keyCode = 0; };
    QTest::keyClick(grilla, Qt::Key_Down);
    EXPECT_EQ(grilla->Row(), 1);
    EXPECT_EQ(log, (QStringList{"KeyDown 40 0"}));
}

TEST_F(GrillaTest, KeysTypedOnTheTableReachTheHandlersOnce) {
    Llenar(3);
    // Keys sent to the inner table rather than to the grid are still logged once each, as the same
    // events the grid raises for its own keys.
    QTest::keyClick(Vista(), Qt::Key_7);
    QTest::keyClick(Vista(), Qt::Key_Down);
    QTest::keyClick(Vista(), Qt::Key_Down);  // nowhere to go: still handled once
    EXPECT_EQ(log, (QStringList{"KeyDown 55 0", "KeyPress 55", "KeyDown 40 0", "Leave 1,0", "Enter 2,0",
                                "KeyDown 40 0"}));
}

TEST_F(GrillaTest, AClickMovesTheCurrentCellThenRaisesClick) {
    Llenar(4);
    grilla->setRow(3);
    grilla->setCol(2);
    // The centre is taken while (3,2) is current; the current cell is then moved away so that the
    // click has a cell to change.
    const QPoint destino = CentroCeldaActual();
    grilla->setRow(1);
    grilla->setCol(0);
    log.clear();
    QTest::mouseClick(Vista()->viewport(), Qt::LeftButton, {}, destino);
    EXPECT_EQ(log, (QStringList{"Leave 1,0", "Enter 3,2", "Click 3,2"}));
    log.clear();
    // (3,2) is already current, so the double click raises no Enter; other events may come with
    // it, so only these two entries are checked.
    QTest::mouseDClick(Vista()->viewport(), Qt::LeftButton, {}, destino);
    EXPECT_TRUE(log.contains("DblClick 3,2")) << log.join(" | ").toStdString();
    EXPECT_FALSE(log.contains("Enter 3,2"));
}

TEST_F(GrillaTest, TakingTheFocusRaisesGotFocus) {
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    otro->setFocus();
    // The log is cleared after the line edit takes the focus, so only what the grid raises on
    // taking it is checked.
    log.clear();
    grilla->setFocus();
    EXPECT_TRUE(grilla->hasFocus());
    EXPECT_EQ(log, (QStringList{"GotFocus 1,0"}));
}

}  // namespace
