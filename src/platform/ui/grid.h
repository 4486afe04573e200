#pragma once
// Grid: the grid control of the windows. A table of text cells addressed by
// row and column; row 0 is the fixed title row (shown as the column headers and
// never scrolled), rows 1 to Rows() - 1 are data rows; there is no fixed column.
// Sizes and positions are in twips (15 to a pixel). The current cell (Row, Col)
// is a pair of numbers: adding or removing rows does not move it, it is only
// pulled back inside the grid when the grid shrinks. Whenever it changes, by the
// keys or from code, the grid scrolls it into view.
//
// Events, as the windows handle them:
//   KeyDown(KeyCode, Shift)  every key pressed on the grid, before the grid acts
//                            on it; a handler that sets KeyCode to 0 stops the
//                            grid's own handling (the arrow and paging keys move
//                            the current cell)
//   KeyPress(KeyAscii)       a key that types a character, after KeyDown
//   LeaveCell, EnterCell     around every change of the current cell, by the
//                            operator or by code; during LeaveCell Row and Col
//                            still name the cell being left
//   Click, DblClick          mouse clicks on a data cell, after the current cell
//                            has moved to it
//   GotFocus                 the grid takes the keyboard focus
//
// Failures raise vb::VbError: 381 for a row or column outside the grid, 380 for
// an invalid size, 30009 / 30010 for an invalid current row / column, 30015 for
// removing the last data row.
#include <QString>
#include <QWidget>

class QKeyEvent;

namespace ui {

inline constexpr int kTwipsPerPixel = 15;

class GridModel;
class GridView;

class Grid : public QWidget {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    // Rows, including the fixed row; at least 1. New rows are empty; rows past the
    // new count are dropped.
    int Rows() const;
    void setRows(int rows);
    // Columns; at least 1. New columns are empty with the default width.
    int Cols() const;
    void setCols(int cols);
    // The number of fixed rows: the title row.
    int FixedRows() const { return 1; }

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The current cell's text.
    QString Text() const;
    void setText(const QString& text);
    // Empties every cell, titles included; the grid keeps its size.
    void Clear();
    // A new row at `index` (the end when -1), its cells filled from `item`
    // split at tab characters from column 0 on.
    void AddItem(const QString& item, int index = -1);
    // Removes a data row; the last data row cannot be removed.
    void RemoveItem(int index);

    // Column width in twips; 0 hides the column (its cells keep their texts);
    // -1 restores the default width.
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);

    // The width in twips that shows a column's title whole in the grid's font.
    int TitleWidth(int col) const;
    // A visible column that grows with its texts widens whenever a data cell's
    // text would not show whole in it, and raises ColumnsWidthChanged; it never
    // narrows by itself (setColWidth still sets any width). Off by default.
    void setGrowsWithText(int col, bool grows);
    // The width in twips that shows every visible column whole, with the
    // vertical scroll bar and the frame: the grid needs no horizontal scrolling.
    int ColumnsWidth() const;

    // The current cell. Setting either raises LeaveCell and EnterCell when the
    // cell changes.
    int Row() const;
    void setRow(int row);
    int Col() const;
    void setCol(int col);

    // The current cell's rectangle in twips, relative to the grid's own top-left
    // corner (the floating editor sits at Left() + CellLeft(), Top() + CellTop()).
    // A cell below the visible part has a CellTop past Height().
    int CellLeft() const;
    int CellTop() const;
    int CellWidth() const;
    int CellHeight() const;

    // The first data row shown below the titles; setting it scrolls the grid
    // (as far as the scroll range allows).
    int TopRow() const;
    void setTopRow(int row);

    // The grid's place in its parent and its size, in twips.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    // Repaints the grid.
    void Refresh();

signals:
    void Click();
    void DblClick();
    void EnterCell();
    void LeaveCell();
    void GotFocus();
    void KeyDown(int& KeyCode, int Shift);
    void KeyPress(int& KeyAscii);
    // A column grew to show a text whole.
    void ColumnsWidthChanged();

protected:
    // Keys sent to the grid itself are handled as keys typed on its table.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void CheckRow(int row) const;
    void CheckCol(int col) const;
    // Moves the current cell, raising LeaveCell and EnterCell when it changes.
    void MoveCurrentCell(int row, int col);
    // The table's current index follows (Row, Col) without raising events.
    void SyncView();
    void ApplyWidth(int col);
    // Widens the growing columns among [firstCol, lastCol] to the data rows
    // [firstRow, lastRow] (model rows) that their current widths cut.
    void GrowWithText(int firstRow, int lastRow, int firstCol, int lastCol);
    // Raises KeyDown and KeyPress for a key typed on the grid; true when the grid
    // goes on to act on the key itself.
    bool TypedKey(QKeyEvent* event);

    GridModel* model_;
    GridView* view_;
    int row_ = 1;
    int col_ = 0;
    QList<int> widths_;  // pixels; -1 the default width
    QList<bool> grows_;  // columns that grow with their texts
    bool syncing_ = false;
};

}  // namespace ui
