/*
 * Drives a Grid placed in a shown window through its properties, methods, keyboard and mouse. It
 * checks cell texts, the current cell, the table view the grid paints into, sizes in twips and the
 * order of the events it raises. Row 0 is the title row, shown as the view's column headers, so
 * grid row r appears as model row r - 1. The fixture logs each connected event together with the
 * Row and Col the handler sees at that moment, which exposes whether Leave and Enter fire before
 * or after the current cell changes. Refused calls throw vb::VbError, and ErrorNumberOf reduces
 * each one to its number.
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
class GridTest : public ::testing::Test {
protected:
    // The window is shown and exposed before any test runs, so measurements such as Left and
    // CellTop come from a real layout. The line edit gives focus somewhere else to go.
    void SetUp() override {
        window.resize(400, 300);
        grid = new Grid(&window);
        grid->setGeometry(10, 20, 300, 200);
        other = new QLineEdit(&window);
        other->setGeometry(10, 250, 100, 20);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Row and Col are read when the signal fires, not when the slot is connected. So a
        // LeaveCell entry shows the cell being left and an EnterCell entry the cell just entered.
        auto record = [this](const char* name) {
            return [this, name] { log << QStringLiteral("%1 %2,%3").arg(name).arg(grid->Row()).arg(grid->Col()); };
        };
        QObject::connect(grid, &Grid::LeaveCell, grid, record("Leave"));
        QObject::connect(grid, &Grid::EnterCell, grid, record("Enter"));
        QObject::connect(grid, &Grid::Click, grid, record("Click"));
        QObject::connect(grid, &Grid::DblClick, grid, record("DblClick"));
        QObject::connect(grid, &Grid::GotFocus, grid, record("GotFocus"));
        // keyCode is passed by reference, so the optional onKeyDown hook can change it before the
        // grid acts on the key; setting it to 0 cancels a move.
        QObject::connect(grid, &Grid::KeyDown, grid, [this](int& keyCode, int shift) {
            log << QStringLiteral("KeyDown %1 %2").arg(keyCode).arg(shift);
            if (onKeyDown) onKeyDown(keyCode);
        });
        QObject::connect(grid, &Grid::KeyPress, grid,
                         [this](int& keyAscii) { log << QStringLiteral("KeyPress %1").arg(keyAscii); });
    }

    // The first QTableView child, which is where the grid's model, current index and column widths
    // live.
    QTableView* View() const { return grid->findChild<QTableView*>(); }

    // `rows` rows of five columns of 60 pixels, row r column c holding "r.c".
    void Fill(int rows) {
        // Columns are set before rows, and the title row 0 is filled too, so its headers read
        // "0.c". Widths are given in twips as 60 pixels times kTwipsPerPixel.
        grid->setCols(5);
        grid->setRows(rows);
        for (int c = 0; c < 5; ++c) grid->setColWidth(c, 60 * kTwipsPerPixel);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 5; ++c) grid->setTextMatrix(r, c, QStringLiteral("%1.%2").arg(r).arg(c));
    }

    // One string per grid row, from row 0 through the last row, including the title row.
    QStringList Column(int col) const {
        QStringList texts;
        for (int r = 0; r < grid->Rows(); ++r) texts << grid->TextMatrix(r, col);
        return texts;
    }

    // The centre of the current cell, in the table's viewport.
    QPoint CurrentCellCentre() const {
        // Each value is divided by kTwipsPerPixel before halving, with integer division. A
        // 60-pixel cell of 900 twips gives 900 / 15 / 2 = 30 pixels from its left edge. mapFrom
        // then turns grid coordinates into viewport coordinates for mouse events.
        const QPoint inGrid(grid->CellLeft() / kTwipsPerPixel + grid->CellWidth() / kTwipsPerPixel / 2,
                            grid->CellTop() / kTwipsPerPixel + grid->CellHeight() / kTwipsPerPixel / 2);
        return View()->viewport()->mapFrom(grid, inGrid);
    }

    // The window is the parent of grid and other, so both are deleted with it at the end of each
    // test.
    QWidget window;
    Grid* grid = nullptr;
    QLineEdit* other = nullptr;
    QStringList log;
    // Empty unless a test sets it; the KeyDown slot calls it only when it is set.
    std::function<void(int&)> onKeyDown;
};

// Returns the Number of a thrown vb::VbError, or 0 when the action completes. Other exception
// types escape to the test.
long ErrorNumberOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const vb::VbError& e) {
        return e.Number;
    }
    return 0;
}

TEST_F(GridTest, StartsWithATitleRowAndOneDataRow) {
    EXPECT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->Cols(), 2);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 0);
    EXPECT_EQ(grid->TextMatrix(1, 1), "");
}

// Three grid rows give two model rows because row 0 becomes the headers; model index (0, 3) is
// grid cell (1, 3). Cells cannot be edited in the view.
TEST_F(GridTest, TitleRowIsShownAsTheColumnHeadersAndDataRowsAsTheTable) {
    Fill(3);
    grid->setTextMatrix(0, 2, "Importe");
    QAbstractItemModel* model = View()->model();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->columnCount(), 5);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Importe");
    EXPECT_EQ(model->index(0, 3).data().toString(), "1.3");
    EXPECT_EQ(model->index(1, 4).data().toString(), "2.4");
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
}

// Shrinking to 3 rows drops the last data, and growing back to 5 adds empty cells. The model then
// has Rows - 1 = 4 rows and 4 columns.
TEST_F(GridTest, ResizingKeepsTheCellsThatRemainAndAddsEmptyOnes) {
    Fill(4);
    grid->setRows(3);
    grid->setRows(5);
    EXPECT_EQ(Column(1), (QStringList{"0.1", "1.1", "2.1", "", ""}));
    grid->setCols(2);
    grid->setCols(4);
    EXPECT_EQ(grid->TextMatrix(2, 1), "2.1");
    EXPECT_EQ(Column(3), (QStringList{"", "", "", "", ""}));
    EXPECT_EQ(View()->model()->rowCount(), 4);
    EXPECT_EQ(View()->model()->columnCount(), 4);
}

// The current cell is clamped to the last row and column that remain. With only the title row
// left, Row is 0 and the view has no current index. None of this raises Leave or Enter.
TEST_F(GridTest, ShrinkingPullsTheCurrentCellBackWithoutCellEvents) {
    Fill(6);
    grid->setRow(5);
    grid->setCol(4);
    log.clear();
    grid->setRows(3);
    grid->setCols(2);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(View()->currentIndex(), View()->model()->index(1, 1));
    grid->setRows(1);
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_FALSE(View()->currentIndex().isValid());
    EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();
}

// Clear empties all the cells, title row included, but keeps the row and column counts and the
// current row.
TEST_F(GridTest, ClearEmptiesEveryCellAndKeepsTheSize) {
    Fill(3);
    grid->setRow(2);
    grid->Clear();
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->Cols(), 5);
    EXPECT_EQ(grid->Row(), 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(grid->TextMatrix(r, c), "") << r << "," << c;
    EXPECT_EQ(View()->model()->headerData(0, Qt::Horizontal).toString(), "");
}

TEST_F(GridTest, TextIsTheCurrentCell) {
    Fill(3);
    grid->setRow(2);
    grid->setCol(3);
    EXPECT_EQ(grid->Text(), "2.3");
    grid->setText("nuevo");
    EXPECT_EQ(grid->TextMatrix(2, 3), "nuevo");
}

// The text is split on tabs into columns starting at 0. The sixth field has no column and is
// dropped, and "\t\t" leaves column 2 empty. Without an index the row is appended; with one, the
// row is inserted there. Trace: "a" goes to row 3, "" goes in before 2.0, then "x" goes in before
// 1.0.
TEST_F(GridTest, AddItemFillsColumnsFromTabsAtTheGivenPlace) {
    Fill(3);
    grid->AddItem("a\tb\t\td\te\tdemasiado");
    grid->AddItem("", 2);
    grid->AddItem("x", 1);
    EXPECT_EQ(grid->Rows(), 6);
    EXPECT_EQ(Column(0), (QStringList{"0.0", "x", "1.0", "", "2.0", "a"}));
    EXPECT_EQ(Column(1), (QStringList{"0.1", "", "1.1", "", "2.1", "b"}));
    EXPECT_EQ(grid->TextMatrix(5, 2), "");
    EXPECT_EQ(grid->TextMatrix(5, 4), "e");
}

// Row keeps its number while the contents shift. After inserting at 1, row 3 holds the old row 2
// ("2.2"). Two removals at 1 leave 0, 2, 3, 4, so row 3 shows "4.2", which is model index (2, 2).
// Removing row 3, the last, clamps Row to 2. No events are raised throughout.
TEST_F(GridTest, RowsAddedOrRemovedLeaveTheCurrentRowNumberAlone) {
    Fill(5);
    grid->setRow(3);
    grid->setCol(2);
    log.clear();
    grid->AddItem("", 1);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Text(), "2.2");
    grid->RemoveItem(1);
    grid->RemoveItem(1);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Text(), "4.2");
    EXPECT_EQ(View()->currentIndex(), View()->model()->index(2, 2));
    grid->RemoveItem(3);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(Column(0), (QStringList{"0.0", "2.0", "3.0"}));
    EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();
}

TEST_F(GridTest, InvalidAddressesRaiseTheGridErrors) {
    Fill(3);
    const struct {
        const char* what;
        std::function<void()> action;
        long number;
    } cases[] = {
        {"TextMatrix row -1", [&] { grid->TextMatrix(-1, 0); }, 381},
        {"TextMatrix row Rows", [&] { grid->TextMatrix(3, 0); }, 381},
        {"TextMatrix col Cols", [&] { grid->TextMatrix(0, 5); }, 381},
        {"set TextMatrix col -1", [&] { grid->setTextMatrix(1, -1, "x"); }, 381},
        {"ColWidth col Cols", [&] { grid->ColWidth(5); }, 381},
        {"set ColWidth col Cols", [&] { grid->setColWidth(5, 100); }, 381},
        {"set ColWidth -2", [&] { grid->setColWidth(0, -2); }, 380},
        {"AddItem into the title row", [&] { grid->AddItem("", 0); }, 381},
        {"AddItem past the end", [&] { grid->AddItem("", 4); }, 381},
        {"RemoveItem title row", [&] { grid->RemoveItem(0); }, 381},
        {"RemoveItem past the end", [&] { grid->RemoveItem(3); }, 381},
        {"Rows 0", [&] { grid->setRows(0); }, 380},
        {"Cols 0", [&] { grid->setCols(0); }, 380},
        {"Row Rows", [&] { grid->setRow(3); }, 30009},
        {"Row -1", [&] { grid->setRow(-1); }, 30009},
        {"Col Cols", [&] { grid->setCol(5); }, 30010},
        {"TopRow title row", [&] { grid->setTopRow(0); }, 30009},
        {"TopRow past the end", [&] { grid->setTopRow(3); }, 30009},
    };
    // Each call must fail with its number. The final checks show that no refused call changed the
    // row or column count.
    for (const auto& c : cases) EXPECT_EQ(ErrorNumberOf(c.action), c.number) << c.what;
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->Cols(), 5);
}

// Only one data row remains after the first removal, and removing it is refused; the title row and
// that row stay.
TEST_F(GridTest, TheLastDataRowCannotBeRemoved) {
    Fill(3);
    grid->RemoveItem(2);
    EXPECT_EQ(ErrorNumberOf([&] { grid->RemoveItem(1); }), 30015);
    EXPECT_EQ(Column(0), (QStringList{"0.0", "1.0"}));
}

TEST_F(GridTest, WidthsAreTwipsAtFifteenToAPixel) {
    Fill(2);
    const struct {
        int twips;
        int readBack;
        int pixels;
    } cases[] = {
        {1500, 1500, 100},
        {1234, 1230, 82},
        {7, 0, 0},  // rounds to no pixel: hidden
        {8, 15, 1},
        {0, 0, 0},
    };
    // Twips are rounded to whole pixels and read back as pixels times 15. 1234 / 15 = 82.3 gives
    // 82 pixels and 1230; 7 gives 0.47, so 0 pixels and a hidden column; 8 gives 0.53, so 1 pixel
    // and 15.
    for (const auto& c : cases) {
        grid->setColWidth(1, c.twips);
        EXPECT_EQ(grid->ColWidth(1), c.readBack) << c.twips;
        EXPECT_EQ(View()->isColumnHidden(1), c.pixels == 0) << c.twips;
        if (c.pixels != 0) {
            EXPECT_EQ(View()->columnWidth(1), c.pixels) << c.twips;
        }
    }
    // -1 shows the column again at the header's default size, read back in twips.
    grid->setColWidth(1, -1);
    EXPECT_FALSE(View()->isColumnHidden(1));
    EXPECT_EQ(grid->ColWidth(1), View()->horizontalHeader()->defaultSectionSize() * kTwipsPerPixel);
}

// Column 3 stays hidden with its text and title intact, and the added column 5 is visible. The
// hidden current cell reports a width of 0.
TEST_F(GridTest, AHiddenColumnKeepsItsTextsAndTitle) {
    Fill(3);
    grid->setColWidth(3, 0);
    grid->setTextMatrix(2, 3, "oculto");
    grid->setCols(6);
    EXPECT_TRUE(View()->isColumnHidden(3));
    EXPECT_FALSE(View()->isColumnHidden(5));
    EXPECT_EQ(grid->TextMatrix(2, 3), "oculto");
    EXPECT_EQ(grid->TextMatrix(0, 3), "0.3");
    grid->setRow(2);
    grid->setCol(3);
    EXPECT_EQ(grid->CellWidth(), 0);
    EXPECT_EQ(grid->Text(), "oculto");
}

// setRow(3) from cell 1,0 raises Leave 1,0 then Enter 3,0. Setting column 2 a second time raises
// nothing. Row 0 is the title row, so the view then has no current index.
TEST_F(GridTest, SettingTheCurrentCellRaisesLeaveThenEnter) {
    Fill(4);
    grid->setRow(3);
    grid->setCol(2);
    grid->setCol(2);
    grid->setRow(0);
    EXPECT_EQ(log, (QStringList{"Leave 1,0", "Enter 3,0", "Leave 3,0", "Enter 3,2", "Leave 3,2", "Enter 0,2"}));
    EXPECT_FALSE(View()->currentIndex().isValid());
}

// During LeaveCell, Row still names the old row, so setText writes into row 1 and not into row 2.
TEST_F(GridTest, ALeaveCellHandlerWritesTheCellBeingLeft) {
    Fill(3);
    QObject::connect(grid, &Grid::LeaveCell, grid, [this] { grid->setText("dejada"); });
    grid->setRow(2);
    EXPECT_EQ(grid->TextMatrix(1, 0), "dejada");
    EXPECT_EQ(grid->TextMatrix(2, 0), "2.0");
}

// Column 1 has width 0, so columns 1 and 2 share a left edge. Column 3 starts 60 + 0 + 45 = 105
// pixels after column 0. Row 3 starts two data-row heights below row 1.
TEST_F(GridTest, CellRectanglesFollowWidthsHeadersAndHiddenColumns) {
    Fill(4);
    grid->setColWidth(1, 0);
    grid->setColWidth(2, 45 * kTwipsPerPixel);

    grid->setRow(0);
    const int titleTop = grid->CellTop();
    const int titleHeight = grid->CellHeight();
    EXPECT_GT(titleHeight, 0);
    grid->setRow(1);
    const int left0 = grid->CellLeft();
    EXPECT_EQ(grid->CellTop(), titleTop + titleHeight);
    EXPECT_EQ(grid->CellWidth(), 60 * kTwipsPerPixel);
    const int height = grid->CellHeight();
    EXPECT_GT(height, 0);

    const struct {
        int row, col, left, top, width;
    } cases[] = {
        {1, 1, left0 + 60 * kTwipsPerPixel, titleTop + titleHeight, 0},
        {1, 2, left0 + 60 * kTwipsPerPixel, titleTop + titleHeight, 45 * kTwipsPerPixel},
        {3, 3, left0 + 105 * kTwipsPerPixel, titleTop + titleHeight + 2 * height, 60 * kTwipsPerPixel},
    };
    for (const auto& c : cases) {
        grid->setRow(c.row);
        grid->setCol(c.col);
        EXPECT_EQ(grid->CellLeft(), c.left) << c.row << "," << c.col;
        EXPECT_EQ(grid->CellTop(), c.top) << c.row << "," << c.col;
        EXPECT_EQ(grid->CellWidth(), c.width) << c.row << "," << c.col;
        EXPECT_EQ(grid->CellHeight(), height) << c.row << "," << c.col;
    }
    // The rectangle is the one the table paints.
    const QRect painted = View()->visualRect(View()->model()->index(2, 3));
    // Grid cell (3, 3) is model index (2, 3), and its painted corner must match CellLeft and
    // CellTop converted to pixels.
    EXPECT_EQ(View()->viewport()->mapTo(grid, painted.topLeft()),
              QPoint(grid->CellLeft() / kTwipsPerPixel, grid->CellTop() / kTwipsPerPixel));
}

TEST_F(GridTest, PlaceAndSizeAreInTwips) {
    // setGeometry(10, 20, 300, 200) in pixels times 15 twips per pixel gives 150, 300, 4500 and
    // 3000.
    EXPECT_EQ(grid->Left(), 150);
    EXPECT_EQ(grid->Top(), 300);
    EXPECT_EQ(grid->Width(), 4500);
    EXPECT_EQ(grid->Height(), 3000);
}

TEST_F(GridTest, TopRowScrollsTheDataRowsUnderTheTitles) {
    Fill(40);
    EXPECT_EQ(grid->TopRow(), 1);
    grid->setRow(1);
    const int firstVisibleTop = grid->CellTop();

    // A current cell set from code is scrolled into view as well as one moved by keys.
    grid->setRow(30);
    EXPECT_GT(grid->TopRow(), 1);
    EXPECT_GE(grid->Height(), grid->CellTop() + grid->CellHeight());
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 31);
    EXPECT_GT(grid->TopRow(), 1);
    EXPECT_GE(grid->Height(), grid->CellTop() + grid->CellHeight());

    // With TopRow 30, row 30 sits where row 1 sat at the start. One more step moves it up by one
    // row height, while the title row stays above the data rows.
    grid->setTopRow(30);
    grid->setRow(30);
    EXPECT_EQ(grid->TopRow(), 30);
    EXPECT_EQ(grid->CellTop(), firstVisibleTop);
    grid->setTopRow(grid->TopRow() + 1);
    EXPECT_EQ(grid->TopRow(), 31);
    EXPECT_EQ(grid->CellTop(), firstVisibleTop - grid->CellHeight());
    grid->setRow(0);
    EXPECT_LT(grid->CellTop(), firstVisibleTop);  // the titles stay on top
}

// Shift raises its own KeyDown before the key, with shift 1 on both. Delete, Insert and F5 raise
// KeyDown only. None of these keys moves the current cell.
TEST_F(GridTest, KeysRaiseKeyDownThenKeyPress) {
    Fill(3);
    grid->setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList events;
    } cases[] = {
        {Qt::Key_5, Qt::NoModifier, {"KeyDown 53 0", "KeyPress 53"}},
        {Qt::Key_Return, Qt::NoModifier, {"KeyDown 13 0", "KeyPress 13"}},
        {Qt::Key_Return, Qt::ShiftModifier, {"KeyDown 16 1", "KeyDown 13 1", "KeyPress 13"}},
        {Qt::Key_Space, Qt::NoModifier, {"KeyDown 32 0", "KeyPress 32"}},
        {Qt::Key_Delete, Qt::NoModifier, {"KeyDown 46 0"}},
        {Qt::Key_Insert, Qt::NoModifier, {"KeyDown 45 0"}},
        {Qt::Key_F5, Qt::NoModifier, {"KeyDown 116 0"}},
    };
    for (const auto& c : cases) {
        log.clear();
        QTest::keyClick(grid, c.key, c.modifiers);
        EXPECT_EQ(log, c.events) << log.join(" | ").toStdString();
    }
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 0);
}

// Down at the last data row, and Up at row 1, still raise KeyDown but no Leave or Enter; Up never
// reaches the title row.
TEST_F(GridTest, ArrowKeysMoveTheCurrentCellInsideTheDataRows) {
    Fill(3);
    const struct {
        Qt::Key key;
        int row, col;
        QStringList events;
    } cases[] = {
        {Qt::Key_Down, 2, 0, {"KeyDown 40 0", "Leave 1,0", "Enter 2,0"}},
        {Qt::Key_Down, 2, 0, {"KeyDown 40 0"}},
        {Qt::Key_Right, 2, 1, {"KeyDown 39 0", "Leave 2,0", "Enter 2,1"}},
        {Qt::Key_Up, 1, 1, {"KeyDown 38 0", "Leave 2,1", "Enter 1,1"}},
        {Qt::Key_Up, 1, 1, {"KeyDown 38 0"}},
    };
    for (const auto& c : cases) {
        log.clear();
        QTest::keyClick(grid, c.key);
        EXPECT_EQ(grid->Row(), c.row);
        EXPECT_EQ(grid->Col(), c.col);
        EXPECT_EQ(log, c.events) << log.join(" | ").toStdString();
    }
}

TEST_F(GridTest, AKeyDownHandlerThatClearsTheCodeStopsTheGrid) {
    Fill(3);
    // The hook clears keyCode, so Down raises KeyDown only, and the grid stays on row 1.
    onKeyDown = [](int& keyCode) { keyCode = 0; };
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(log, (QStringList{"KeyDown 40 0"}));
}

// Keys sent to the inner view rather than to the grid must each be logged once, including a Down
// that has nowhere to go.
TEST_F(GridTest, KeysTypedOnTheTableReachTheHandlersOnce) {
    Fill(3);
    QTest::keyClick(View(), Qt::Key_7);
    QTest::keyClick(View(), Qt::Key_Down);
    QTest::keyClick(View(), Qt::Key_Down);  // nowhere to go: still handled once
    EXPECT_EQ(log, (QStringList{"KeyDown 55 0", "KeyPress 55", "KeyDown 40 0", "Leave 1,0", "Enter 2,0",
                                "KeyDown 40 0"}));
}

TEST_F(GridTest, AClickMovesTheCurrentCellThenRaisesClick) {
    Fill(4);
    grid->setRow(3);
    grid->setCol(2);
    // The target is computed while 3,2 is current and the cell is then moved back to 1,0, so the
    // click itself has to change the cell.
    const QPoint target = CurrentCellCentre();
    grid->setRow(1);
    grid->setCol(0);
    log.clear();
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, target);
    EXPECT_EQ(log, (QStringList{"Leave 1,0", "Enter 3,2", "Click 3,2"}));
    log.clear();
    // The double click lands on the cell that is already current, so it raises DblClick and no
    // Enter.
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, target);
    EXPECT_TRUE(log.contains("DblClick 3,2")) << log.join(" | ").toStdString();
    EXPECT_FALSE(log.contains("Enter 3,2"));
}

TEST_F(GridTest, TakingTheFocusRaisesGotFocus) {
    // The window is made active first so that setFocus takes effect; GotFocus is then logged with
    // the current cell 1,0.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    log.clear();
    grid->setFocus();
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(log, (QStringList{"GotFocus 1,0"}));
}

}  // namespace
