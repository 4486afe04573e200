/*
 * Implements the Grid control as a QTableView over a GridModel that holds every row, the title row
 * included, as a list of strings. Model row 0 is drawn as the horizontal header, so grid row r is
 * the view's row r - FixedRows(). The grid keeps its own current cell in row_ and col_ and pushes
 * it into the view's selection through SyncView. The syncing_ flag mutes the view's currentChanged
 * feedback while the grid moves the index or resizes the model. Keys typed on the table pass
 * through eventFilter, which raises KeyDown and KeyPress before the view moves the cell. Column
 * widths are kept in pixels in widths_ and converted to twips in every accessor; grows_ marks the
 * columns that GrowWithText may widen when data changes.
 */
#include "platform/ui/grid.h"

#include "platform/ui/keys.h"
#include "platform/vb/vb_error.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

namespace {

constexpr long kSubscriptOutOfRange = 381;
constexpr long kInvalidPropertyValue = 380;
constexpr long kInvalidRowValue = 30009;
constexpr long kInvalidColValue = 30010;
constexpr long kLastNonFixedRow = 30015;

// Every grid failure is a VbError whose source is "Grid", carrying the given number and English
// text.
[[noreturn]] void Raise(long number, const char* description) {
    throw vb::VbError(number, QString::fromLatin1(description), QStringLiteral("Grid"));
}

// Keys the grid acts on itself: they move the current cell or the focus.
bool IsNavigationKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return true;
        default: return false;
    }
}

bool IsTabKey(int qtKey) { return qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab; }

}  // namespace

// The cells of every row, the title row included. The table shows the data rows;
// the title row is its horizontal header.
class GridModel : public QAbstractTableModel {
public:
    // Each row is built from the cols parameter, so cols_ agrees with the rows even though it is
    // set after the loop.
    GridModel(int rows, int cols, QObject* parent) : QAbstractTableModel(parent) {
        for (int i = 0; i < rows; ++i) cells_.append(EmptyRow(cols));
        cols_ = cols;
    }

    int Rows() const { return static_cast<int>(cells_.size()); }
    int Cols() const { return cols_; }

    // The title row is not a table row: 5 model rows give the view 4.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Rows() - 1; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : cols_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        // View row r reads model row r + 1, which skips the title row.
        return cells_[index.row() + 1][index.column()];
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= cols_) return {};
        return cells_[0][section];
    }

    // Cells are selectable but not editable, so the view never opens its own editor.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    const QString& Text(int row, int col) const { return cells_[row][col]; }

    void SetText(int row, int col, const QString& text) {
        // An unchanged text emits nothing, so it causes no repaint and no column growth.
        if (cells_[row][col] == text) return;
        cells_[row][col] = text;
        // A title change repaints the header. A data change emits dataChanged at view row row - 1,
        // which Grid watches in order to grow columns.
        if (row == 0) {
            emit headerDataChanged(Qt::Horizontal, col, col);
        } else {
            const QModelIndex i = index(row - 1, col);
            emit dataChanged(i, i, {Qt::DisplayRole});
        }
    }

    void ClearCells() {
        for (QStringList& row : cells_) row = EmptyRow(cols_);
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
        // The view holds only data rows, 0 to Rows() - 2. With only the title row left, no
        // dataChanged is emitted.
        if (Rows() > 1) emit dataChanged(index(0, 0), index(Rows() - 2, cols_ - 1), {Qt::DisplayRole});
    }

    void ResizeRows(int rows) {
        const int current = Rows();
        if (rows > current) {
            // Positions are view rows: growing from 3 to 5 model rows inserts view rows 2 to 3.
            beginInsertRows({}, current - 1, rows - 2);
            while (cells_.size() < rows) cells_.append(EmptyRow(cols_));
            endInsertRows();
        } else if (rows < current) {
            // Shrinking from 5 to 3 model rows removes view rows 2 to 3, which are model rows 3
            // and 4.
            beginRemoveRows({}, rows - 1, current - 2);
            cells_.resize(rows);
            endRemoveRows();
        }
    }

    void ResizeCols(int cols) {
        if (cols > cols_) {
            beginInsertColumns({}, cols_, cols - 1);
            // QList::resize pads each row with empty strings.
            for (QStringList& row : cells_) row.resize(cols);
            cols_ = cols;
            endInsertColumns();
        } else if (cols < cols_) {
            beginRemoveColumns({}, cols, cols_ - 1);
            for (QStringList& row : cells_) row.resize(cols);
            cols_ = cols;
            endRemoveColumns();
        }
    }

    void InsertRow(int row, const QStringList& texts) {
        QStringList added = EmptyRow(cols_);
        // Tab-separated fields beyond the column count are dropped, and missing ones stay empty.
        for (int c = 0; c < cols_ && c < texts.size(); ++c) added[c] = texts[c];
        // Model row `row` is view row row - 1; AddItem only passes rows from FixedRows() on.
        beginInsertRows({}, row - 1, row - 1);
        cells_.insert(row, added);
        endInsertRows();
    }

    void RemoveRow(int row) {
        beginRemoveRows({}, row - 1, row - 1);
        cells_.removeAt(row);
        endRemoveRows();
    }

private:
    static QStringList EmptyRow(int cols) { return QStringList(cols, QString()); }

    QList<QStringList> cells_;
    int cols_ = 0;
};

class GridView : public QTableView {
public:
    using QTableView::QTableView;
    using QTableView::keyPressEvent;
    using QTableView::updateGeometries;
};

Grid::Grid(QWidget* parent)
    : QWidget(parent), model_(new GridModel(2, 2, this)), view_(new GridView(this)), widths_(2, -1), grows_(2, false) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab does not move between cells; eventFilter passes it on so that the focus moves to the
    // next widget.
    view_->setTabKeyNavigation(false);
    view_->setWordWrap(false);
    // The current cell is scrolled into view when it changes (MoveCurrentCell), not
    // while the mouse drags over the grid.
    view_->setAutoScroll(false);
    view_->verticalHeader()->hide();
    // Each data row is 6 pixels taller than the font's line height.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setMinimumSectionSize(0);
    view_->horizontalHeader()->setSectionsClickable(false);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // This filter on the view turns keys into KeyDown and KeyPress, and focus into GotFocus.
    view_->installEventFilter(this);
    setFocusProxy(view_);
    setFocusPolicy(Qt::StrongFocus);

    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // A click or an arrow key moves the view's index, and adding FixedRows() gives the
                // grid row. Index moves made by SyncView or by model resizing are ignored through
                // syncing_, so only the operator's moves reach MoveCurrentCell here.
                if (!syncing_ && current.isValid()) MoveCurrentCell(current.row() + FixedRows(), current.column());
            });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Rows arrive as the model's index rows, with the title excluded, which is what
                // GrowWithText expects.
                GrowWithText(topLeft.row(), bottomRight.row(), topLeft.column(), bottomRight.column());
            });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // Inserted rows are measured in every column.
        GrowWithText(first, last, 0, Cols() - 1);
    });
    connect(view_, &QAbstractItemView::clicked, this, &Grid::Click);
    connect(view_, &QAbstractItemView::doubleClicked, this, &Grid::DblClick);
    // Selects the starting current cell, (1, 0).
    SyncView();
}

Grid::~Grid() = default;

int Grid::Rows() const { return model_->Rows(); }

void Grid::setRows(int rows) {
    // The title row must remain; a count of 1 leaves no data rows.
    if (rows < FixedRows()) Raise(kInvalidPropertyValue, "Invalid property value");
    // Removing rows can move the view's current index; syncing_ keeps that move from raising cell
    // events.
    syncing_ = true;
    model_->ResizeRows(rows);
    syncing_ = false;
    // The current row is pulled back only when it falls outside: Row 7 becomes 4 with 5 rows.
    row_ = std::min(row_, rows - 1);
    SyncView();
}

int Grid::Cols() const { return model_->Cols(); }

void Grid::setCols(int cols) {
    if (cols < 1) Raise(kInvalidPropertyValue, "Invalid property value");
    const int before = Cols();
    syncing_ = true;
    model_->ResizeCols(cols);
    syncing_ = false;
    widths_.resize(cols, -1);
    grows_.resize(cols, false);
    // Only the new columns are sized; the existing ones keep their widths.
    for (int c = before; c < cols; ++c) ApplyWidth(c);
    col_ = std::min(col_, cols - 1);
    SyncView();
}

void Grid::CheckRow(int row) const {
    if (row < 0 || row >= Rows()) Raise(kSubscriptOutOfRange, "Subscript out of range");
}

void Grid::CheckCol(int col) const {
    if (col < 0 || col >= Cols()) Raise(kSubscriptOutOfRange, "Subscript out of range");
}

QString Grid::TextMatrix(int row, int col) const {
    CheckRow(row);
    CheckCol(col);
    return model_->Text(row, col);
}

void Grid::setTextMatrix(int row, int col, const QString& text) {
    CheckRow(row);
    CheckCol(col);
    model_->SetText(row, col, text);
}

// The current cell is used unchecked; row_ may be 0, in which case a column title is read or
// written.
QString Grid::Text() const { return model_->Text(row_, col_); }

void Grid::setText(const QString& text) { model_->SetText(row_, col_, text); }

void Grid::Clear() { model_->ClearCells(); }

void Grid::AddItem(const QString& item, int index) {
    // -1 appends; an index equal to Rows() also appends, and any other index inserts before the
    // row now there.
    const int row = index == -1 ? Rows() : index;
    if (row < FixedRows() || row > Rows()) Raise(kSubscriptOutOfRange, "Subscript out of range");
    syncing_ = true;
    // The current cell keeps its numbers; SyncView then reselects that same Row and Col in the
    // shifted view.
    model_->InsertRow(row, item.split(QLatin1Char('\t')));
    syncing_ = false;
    SyncView();
}

void Grid::RemoveItem(int index) {
    if (index < FixedRows() || index >= Rows()) Raise(kSubscriptOutOfRange, "Subscript out of range");
    // With 2 rows, the title row and one data row, removal is refused.
    if (Rows() == FixedRows() + 1) Raise(kLastNonFixedRow, "Cannot remove last non-fixed row");
    syncing_ = true;
    model_->RemoveRow(index);
    syncing_ = false;
    row_ = std::min(row_, Rows() - 1);
    SyncView();
}

int Grid::ColWidth(int col) const {
    CheckCol(col);
    const int pixels = widths_[col];
    // The stored pixels are returned in twips: 40 pixels read as 600, and a hidden column stored
    // as 0 reads as 0.
    return (pixels < 0 ? view_->horizontalHeader()->defaultSectionSize() : pixels) * kTwipsPerPixel;
}

void Grid::setColWidth(int col, int twips) {
    CheckCol(col);
    if (twips < -1) Raise(kInvalidPropertyValue, "Invalid property value");
    // Twips are rounded to the nearest pixel: 100 twips gives (100 + 7) / 15 = 7 pixels. 0 stays 0
    // and hides the column; -1 restores the default width.
    widths_[col] = twips < 0 ? -1 : (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
    ApplyWidth(col);
}

int Grid::TitleWidth(int col) const {
    CheckCol(col);
    QHeaderView* header = view_->horizontalHeader();
    const bool hidden = header->isSectionHidden(col);
    // A hidden section has no size hint of its own: measure it as if shown.
    QStyleOptionHeader option;
    option.initFrom(header);
    option.text = model_->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    option.section = col;
    option.fontMetrics = header->fontMetrics();
    const QSize fit = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
    // A visible column takes the larger of the style's measure and the header's hint: 52 against
    // 60 pixels gives 900 twips.
    return (hidden ? fit.width() : std::max(fit.width(), header->sectionSizeHint(col))) * kTwipsPerPixel;
}

int Grid::ColumnsWidth() const {
    const QHeaderView* header = view_->horizontalHeader();
    // Starts from the frame on both sides plus one vertical scroll bar's width, which is counted
    // whether or not the bar is showing.
    int pixels = 2 * view_->frameWidth() + view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
    for (int c = 0; c < Cols(); ++c)
        if (!header->isSectionHidden(c)) pixels += header->sectionSize(c);
    return pixels * kTwipsPerPixel;
}

void Grid::setGrowsWithText(int col, bool grows) {
    CheckCol(col);
    grows_[col] = grows;
    // Turning growth on measures the column's existing data rows at once, view rows 0 to Rows() -
    // 2.
    if (grows && Rows() > FixedRows()) GrowWithText(0, Rows() - FixedRows() - 1, col, col);
}

void Grid::GrowWithText(int firstRow, int lastRow, int firstCol, int lastCol) {
    QHeaderView* header = view_->horizontalHeader();
    bool grew = false;
    for (int c = std::max(firstCol, 0); c <= lastCol && c < Cols(); ++c) {
        // Hidden columns, stored as width 0, never grow, so hiding survives new data.
        if (!grows_[c] || widths_[c] == 0) continue;
        int needed = 0;
        // f is a view row; the cell text is read at model row f + FixedRows().
        for (int f = std::max(firstRow, 0); f <= lastRow && f < Rows() - FixedRows(); ++f) {
            if (model_->Text(f + FixedRows(), c).isEmpty()) continue;
            needed = std::max(needed, view_->sizeHintForIndex(model_->index(f, c)).width() +
                                          (view_->showGrid() ? 1 : 0));
        }
        // Columns only widen: a needed width at or below the section's current size leaves the
        // column alone.
        if (needed <= header->sectionSize(c)) continue;
        // The width is stored, so a later ApplyWidth keeps the grown width instead of the default.
        widths_[c] = needed;
        ApplyWidth(c);
        grew = true;
    }
    // One signal is sent per call, however many columns grew.
    if (grew) emit ColumnsWidthChanged();
}

void Grid::ApplyWidth(int col) {
    QHeaderView* header = view_->horizontalHeader();
    const int pixels = widths_[col];
    // A width of 0 hides the section instead of sizing it, so the column is skipped on screen
    // while its cells keep their text.
    view_->setColumnHidden(col, pixels == 0);
    if (pixels != 0) header->resizeSection(col, pixels < 0 ? header->defaultSectionSize() : pixels);
}

int Grid::Row() const { return row_; }

void Grid::setRow(int row) {
    // Row 0, the title row, is accepted; SyncView then clears the view's current index.
    if (row < 0 || row >= Rows()) Raise(kInvalidRowValue, "Invalid Row value");
    MoveCurrentCell(row, col_);
}

int Grid::Col() const { return col_; }

void Grid::setCol(int col) {
    if (col < 0 || col >= Cols()) Raise(kInvalidColValue, "Invalid Col value");
    MoveCurrentCell(row_, col);
}

void Grid::MoveCurrentCell(int row, int col) {
    // Moving to the same cell raises neither event.
    if (row == row_ && col == col_) return;
    // LeaveCell is raised before row_ and col_ change, so handlers still read the cell being left.
    emit LeaveCell();
    row_ = row;
    col_ = col;
    SyncView();
    // The current cell is always shown: the operator never types into a cell he cannot see.
    if (row_ >= FixedRows()) {
        // Geometries are brought up to date first, so that scrollTo uses the current row count and
        // section sizes.
        view_->updateGeometries();
        view_->scrollTo(model_->index(row_ - FixedRows(), col_));
    }
    emit EnterCell();
}

void Grid::SyncView() {
    syncing_ = true;
    QItemSelectionModel* selection = view_->selectionModel();
    // The title row has no table cell, so the view's current index is cleared for it.
    if (row_ >= FixedRows())
        selection->setCurrentIndex(model_->index(row_ - FixedRows(), col_), QItemSelectionModel::ClearAndSelect);
    else
        selection->setCurrentIndex({}, QItemSelectionModel::Clear);
    syncing_ = false;
}

int Grid::CellLeft() const {
    const QHeaderView* header = view_->horizontalHeader();
    // Starts at the viewport's left edge within the grid, less the horizontal scroll offset, then
    // adds the visible columns before col_; hidden columns add nothing.
    int x = view_->x() + view_->viewport()->x() - header->offset();
    for (int c = 0; c < col_; ++c)
        if (!header->isSectionHidden(c)) x += header->sectionSize(c);
    return x * kTwipsPerPixel;
}

int Grid::CellTop() const {
    // The title row takes the header's top. A data row takes its position in the viewport, which
    // is negative or past the viewport when that row is scrolled out of view.
    const int y = row_ < FixedRows()
                      ? view_->horizontalHeader()->y()
                      : view_->viewport()->y() + view_->verticalHeader()->sectionViewportPosition(row_ - FixedRows());
    return (view_->y() + y) * kTwipsPerPixel;
}

int Grid::CellWidth() const {
    const QHeaderView* header = view_->horizontalHeader();
    return header->isSectionHidden(col_) ? 0 : header->sectionSize(col_) * kTwipsPerPixel;
}

int Grid::CellHeight() const {
    const int pixels = row_ < FixedRows() ? view_->horizontalHeader()->height()
                                          : view_->verticalHeader()->sectionSize(row_ - FixedRows());
    return pixels * kTwipsPerPixel;
}

int Grid::TopRow() const {
    const int row = view_->rowAt(0);
    // rowAt(0) is -1 when the table has no visible row; TopRow then reports the first data row.
    return row < 0 ? FixedRows() : row + FixedRows();
}

void Grid::setTopRow(int row) {
    if (row < FixedRows() || row >= Rows()) Raise(kInvalidRowValue, "Invalid Row value");
    view_->updateGeometries();
    // In QTableView's default per-item scroll mode the value is a view row, so data row r is value
    // r - 1; the scroll bar clamps it to its range.
    view_->verticalScrollBar()->setValue(row - FixedRows());
}

int Grid::Left() const { return x() * kTwipsPerPixel; }
int Grid::Top() const { return y() * kTwipsPerPixel; }
int Grid::Width() const { return width() * kTwipsPerPixel; }
int Grid::Height() const { return height() * kTwipsPerPixel; }

void Grid::Refresh() {
    view_->horizontalHeader()->viewport()->update();
    view_->viewport()->update();
}

// Keys sent to the Grid widget are replayed on the view, so they pass through eventFilter like
// typed keys.
void Grid::keyPressEvent(QKeyEvent* event) { QCoreApplication::sendEvent(view_, event); }

bool Grid::eventFilter(QObject* object, QEvent* event) {
    if (object == view_) {
        if (event->type() == QEvent::KeyPress) {
            // Every key ends here: none reaches the grid's parent. Tab goes on to
            // the focus chain; the other keys the grid acts on move the current cell.
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            // Keys that the grid does not act on, and keys stopped by a KeyDown handler, are
            // consumed here.
            if (!TypedKey(keyEvent)) return true;
            if (IsTabKey(keyEvent->key())) return false;
            // The view moves its current index; currentChanged then drives MoveCurrentCell, which
            // raises LeaveCell and EnterCell.
            view_->keyPressEvent(keyEvent);
            // Auto-scroll is off, so the new current cell is scrolled into view here.
            view_->scrollTo(view_->currentIndex());
            keyEvent->accept();
            return true;
        }
        if (event->type() == QEvent::FocusIn) emit GotFocus();
    }
    return QWidget::eventFilter(object, event);
}

bool Grid::TypedKey(QKeyEvent* event) {
    bool stopped = false;
    // KeyDown receives a mutable key code; a handler that sets it to 0 stops the key.
    int keyCode = VbKeyCode(*event);
    if (keyCode != 0) {
        emit KeyDown(keyCode, VbShiftState(event->modifiers()));
        // The key can only be stopped when KeyDown was raised; keys with no code are never
        // stopped.
        stopped = keyCode == 0;
    }
    int keyAscii = VbKeyAscii(*event);
    // KeyPress follows for a key that types a character, whether or not KeyDown stopped that key.
    if (keyAscii != 0) emit KeyPress(keyAscii);
    return !stopped && IsNavigationKey(event->key());
}

}  // namespace ui
