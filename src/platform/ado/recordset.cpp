/*
 * Implements ADO's Recordset, Fields and Field over an Engine. Open runs the source through the
 * connection's engine, keeps the rows in Rows and, for a forward-only read-only cursor, reads more
 * from a RowStream only as far as a position asks; base_ counts rows let go of before the first
 * one held. A Field keeps its column index and gets and sets its value through the recordset's
 * cell and setCell. Changes collect in editRow_ until Update sends them to the engine's insertRow
 * or updateRow, and each move or AddNew first updates a pending edit.
 */
#include "platform/ado/engine.h"

#include <algorithm>
#include <limits>

namespace ado {
namespace {

// Source of every error this file raises, except raiseItemNotFound's.
const QString kRecordsetSource = QStringLiteral("ADODB.Recordset");

// Each VbError carries ADO's text for its number; any number not listed gets the illegal-operation
// text.
[[noreturn]] void raise(long number) {
    QString text;
    switch (number) {
    case vb::adErrObjectClosed:
        text = QStringLiteral("Operation is not allowed when the object is closed.");
        break;
    case vb::adErrObjectOpen:
        text = QStringLiteral("Operation is not allowed when the object is open.");
        break;
    case vb::adErrInvalidConnection:
        text = QStringLiteral("The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
        break;
    case vb::adErrNoCurrentRecord:
        text = QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                              "requires a current record.");
        break;
    case adErrFeatureNotAvailable:
        text = QStringLiteral("Current Recordset does not support updating. This may be a limitation of the provider, or "
                              "of the selected locktype.");
        break;
    default:  // adErrIllegalOperation
        text = QStringLiteral("Operation is not allowed in this context.");
        break;
    }
    throw vb::VbError(number, text, kRecordsetSource);
}

[[noreturn]] void raiseItemNotFound() {
    throw vb::VbError(vb::adErrItemNotFound,
                      QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."),
                      QStringLiteral("ADODB.Fields"));
}

}  // namespace

// Field ---------------------------------------------------------------------

QVariant Field::Value() const { return owner_->cell(index_); }

void Field::setValue(const QVariant& value) { owner_->setCell(index_, value); }

// Empty values count 0, byte arrays and texts their length (a text's size in UTF-16 units, so
// "abc" gives 3), anything else the column's defined size.
long Field::ActualSize() const {
    const QVariant v = Value();
    if (!v.isValid()) return 0;
    if (v.typeId() == QMetaType::QByteArray) return static_cast<long>(v.toByteArray().size());
    if (v.typeId() == QMetaType::QString) return static_cast<long>(v.toString().size());
    return info_.definedSize;
}

// Fields --------------------------------------------------------------------

Field& Fields::Item(int index) {
    // Ordinals start at 0; one past the last raises, as a name not found does.
    if (index < 0 || index >= Count()) raiseItemNotFound();
    return items_[static_cast<size_t>(index)];
}

Field& Fields::Item(const QString& name) {
    const int index = indexOf(name);
    if (index < 0) raiseItemNotFound();
    return items_[static_cast<size_t>(index)];
}

// The name map is built on the first lookup after rebuildFields empties it. Filling it from the
// last column to the first leaves a name that occurs twice, in any case, mapped to its first
// column.
int Fields::indexOf(const QString& name) const {
    if (byName_.isEmpty()) {
        for (int i = Count() - 1; i >= 0; --i) byName_.insert(items_[static_cast<size_t>(i)].Name().toLower(), i);
    }
    return byName_.value(name.toLower(), -1);
}

// Recordset -----------------------------------------------------------------

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

void Recordset::requireOpen() const {
    if (state_ != adStateOpen) raise(vb::adErrObjectClosed);
}

// During AddNew the new row is current even when the result has no rows.
void Recordset::requireCurrent() const {
    requireOpen();
    if (editMode_ == adEditAdd) return;
    if (pos_ < 0 || !fetchUpTo(pos_)) raise(vb::adErrNoCurrentRecord);
}

// Reads from the stream, or runs the query again when resume_ is set, until the row at index is
// held or the stream is done; answers whether that row is held.
bool Recordset::fetchUpTo(long index) const {
    while ((stream_ || resume_) && base_ + rows_.size() <= index) {
        if (resume_) {
            resumeReading();
            continue;
        }
        // Rows behind a forward-only cursor cannot be reached again.
        if (cursorType_ == adOpenForwardOnly && pos_ - base_ >= 4096) {
            rows_.removeFirst(pos_ - base_);
            base_ = pos_;
        }
        // A connection closed (or closed and opened again) since the reading began
        // has let go of its statement: the rest is not there to read.
        if (!connection_ || connection_->State() != adStateOpen || connection_->openCount() != openCount_) {
            stream_.reset();
            resume_ = true;
            raise(vb::adErrInvalidConnection);
        }
        // Small reads first, so that the first rows come at once; larger ones after.
        const int count = static_cast<int>(std::clamp<qsizetype>(rows_.size(), 64, 4096));
        bool more = false;
        // A failed read drops the stream and marks the reading for resuming before the error goes
        // on, so the rows already held stay valid.
        try {
            more = stream_->fetch(rows_, count, connection_->Errors());
        } catch (...) {
            stream_.reset();
            resume_ = true;
            throw;
        }
        // false from fetch means the result has no more rows; the loop then ends on the stream
        // being gone.
        if (!more) stream_.reset();
    }
    return index < base_ + rows_.size();
}

// Runs source_ again and skips as many rows as were already reached (base_ plus those held). With
// 300 reached and a first batch of 100, skip drops to 200 and the next fetch asks for 200; with a
// first batch of 500, rows 300 to 499 are appended.
void Recordset::resumeReading() const {
    if (!connection_ || connection_->State() != adStateOpen) raise(vb::adErrInvalidConnection);
    connection_->Errors().Clear();
    std::unique_ptr<RowStream> stream;
    ExecOutcome outcome = connection_->engine()->executeStreaming(source_, connection_->Errors(), stream);
    // Pass over the rows read before the failure.
    long skip = base_ + static_cast<long>(rows_.size());
    Rows rows = std::move(outcome.result.rows);
    while (stream && rows.size() < skip) {
        skip -= static_cast<long>(rows.size());
        rows.clear();
        if (!stream->fetch(rows, static_cast<int>(std::min<long>(skip, 4096)), connection_->Errors())) stream.reset();
    }
    rows_.appendRows(std::move(rows), std::min<qsizetype>(skip, rows.size()));
    stream_ = std::move(stream);
    // Recording the open count here lets fetchUpTo tell when the connection has been closed or
    // opened again since.
    openCount_ = connection_->openCount();
    resume_ = false;
}

void Recordset::fetchAll() const { fetchUpTo(std::numeric_limits<long>::max()); }

// Unspecified cursor means forward-only and unspecified lock read-only; a client cursor is always
// static. Only a forward-only read-only open streams its rows; any other gets the whole result at
// once. The last argument is not used.
void Recordset::Open(const QString& source, Connection* activeConnection, int cursorType, int lockType, long) {
    if (state_ == adStateOpen) raise(vb::adErrObjectOpen);
    if (!activeConnection || activeConnection->State() != adStateOpen) raise(vb::adErrInvalidConnection);
    activeConnection->Errors().Clear();
    int cursor = cursorType == adOpenUnspecified ? adOpenForwardOnly : cursorType;
    const int location = cursorLocation_ != 0 ? cursorLocation_ : activeConnection->CursorLocation();
    if (location == adUseClient) cursor = adOpenStatic;  // client cursors are static
    const int lock = lockType == adLockUnspecified ? adLockReadOnly : lockType;
    std::unique_ptr<RowStream> stream;
    Engine* engine = activeConnection->engine();
    ExecOutcome outcome = cursor == adOpenForwardOnly && lock == adLockReadOnly
                              ? engine->executeStreaming(source, activeConnection->Errors(), stream)
                              : engine->execute(source, activeConnection->Errors());
    // Kept even when no rows come back, so the source can be run again.
    connection_ = activeConnection;
    source_ = source;
    if (!outcome.hasResult) return;  // a statement without rows leaves the recordset closed
    attach(activeConnection, source, std::move(outcome.result.columns), std::move(outcome.result.rows), cursor, lock);
    // Set after attach, which resets stream_.
    stream_ = std::move(stream);
}

// A location of 0 means none was set here; the connection's location counts then, and server when
// there is no connection.
int Recordset::CursorLocation() const {
    if (cursorLocation_ != 0) return cursorLocation_;
    return connection_ ? connection_->CursorLocation() : adUseServer;
}

void Recordset::setCursorLocation(int location) {
    if (state_ == adStateOpen) raise(vb::adErrObjectOpen);
    cursorLocation_ = location;
}

// Puts the recordset open on the first row with no edit pending and the read state reset; callers
// that stream set stream_ afterwards.
void Recordset::attach(Connection* connection, const QString& source, QVector<ColumnInfo> columns,
                       Rows rows, int cursorType, int lockType) {
    connection_ = connection;
    source_ = source;
    columns_ = std::move(columns);
    rows_ = std::move(rows);
    stream_.reset();
    base_ = 0;
    resume_ = false;
    openCount_ = connection ? connection->openCount() : 0;
    cursorType_ = cursorType;
    lockType_ = lockType;
    state_ = adStateOpen;
    pos_ = 0;
    editMode_ = adEditNone;
    editRow_.clear();
    editChanged_.clear();
    // Rows can be added and changed when every column comes from one table.
    updateTable_.clear();
    // Columns with no base table are passed over. Columns from "Pay", "PAY" and a computed one
    // give "Pay"; columns from two tables leave updateTable_ empty, and setCell and AddNew then
    // raise.
    if (lockType_ != adLockReadOnly) {
        for (const ColumnInfo& c : columns_) {
            if (c.baseTable.isEmpty()) continue;
            if (updateTable_.isEmpty()) {
                updateTable_ = c.baseTable;
            } else if (updateTable_.compare(c.baseTable, Qt::CaseInsensitive) != 0) {
                updateTable_.clear();
                break;
            }
        }
    }
    rebuildFields();
}

// Emptying byName_ makes indexOf rebuild the name map from the new fields.
void Recordset::rebuildFields() {
    fields_.items_.clear();
    fields_.byName_.clear();
    fields_.items_.reserve(static_cast<size_t>(columns_.size()));
    for (int i = 0; i < columns_.size(); ++i) fields_.items_.push_back(Field(this, i, columns_[i]));
}

// A pending edit makes Close raise; it must be updated or cancelled first. connection_, source_
// and the cursor location stay.
void Recordset::Close() {
    requireOpen();
    if (editMode_ != adEditNone) raise(vb::adErrIllegalOperation);
    state_ = adStateClosed;
    columns_.clear();
    rows_.clear();
    stream_.reset();
    base_ = 0;
    resume_ = false;
    updateTable_.clear();
    pos_ = 0;
    rebuildFields();
}

// Before the first row (pos_ -1) is not the end; past the rows held, fetchUpTo reads on before
// deciding.
bool Recordset::Eof() const {
    requireOpen();
    if (editMode_ == adEditAdd) return false;
    return pos_ >= 0 && !fetchUpTo(pos_);
}

// An empty result is both Bof and Eof.
bool Recordset::Bof() const {
    requireOpen();
    if (editMode_ == adEditAdd) return false;
    return pos_ < 0 || !fetchUpTo(0);
}

// Reads the whole result; base_ adds the rows let go of behind a forward-only cursor.
long Recordset::RecordCount() const {
    requireOpen();
    fetchAll();
    return base_ + static_cast<long>(rows_.size());
}

// Positions are 1-based: pos_ 0 reports 1.
long Recordset::AbsolutePosition() const {
    requireOpen();
    if (pos_ < 0) return adPosBOF;
    if (!fetchUpTo(pos_)) return adPosEOF;
    return pos_ + 1;
}

void Recordset::MoveFirst() {
    requireOpen();
    if (editMode_ != adEditNone) Update();
    // Rows before base_ cannot be read again, so the source runs anew and reading starts over.
    if (base_ > 0) {
        // The first rows are gone: the query runs again.
        if (!connection_ || connection_->State() != adStateOpen) raise(vb::adErrInvalidConnection);
        connection_->Errors().Clear();
        std::unique_ptr<RowStream> stream;
        ExecOutcome outcome = connection_->engine()->executeStreaming(source_, connection_->Errors(), stream);
        rows_ = std::move(outcome.result.rows);
        stream_ = std::move(stream);
        base_ = 0;
        resume_ = false;
        openCount_ = connection_->openCount();
    }
    pos_ = 0;
}

void Recordset::MoveLast() {
    requireOpen();
    if (editMode_ != adEditNone) Update();
    fetchAll();
    const long size = base_ + static_cast<long>(rows_.size());
    // An empty result leaves pos_ at 0, which is already the end.
    pos_ = size == 0 ? 0 : size - 1;
}

void Recordset::MoveNext() { Move(1); }

void Recordset::MovePrevious() { Move(-1); }

// Backward moves on a forward-only cursor raise before a pending edit is updated. Moving on from
// the end, or back from before the first row or in an empty result, raises. The position is then
// kept between -1 and the row count: at 2 of 5 rows, Move(10) lands on 5 (Eof) and Move(-10) on -1
// (Bof).
void Recordset::Move(long rows) {
    requireOpen();
    if (rows < 0 && cursorType_ == adOpenForwardOnly) raise(vb::adErrIllegalOperation);
    if (editMode_ != adEditNone) Update();
    if (rows == 0) return;
    // Only the rows up to the target need to be there: past them, the end counts.
    if (pos_ >= 0 && rows > 0) fetchUpTo(pos_ + rows);
    const long size = base_ + static_cast<long>(rows_.size());
    if ((rows > 0 && pos_ >= size) || (rows < 0 && (pos_ < 0 || size == 0))) raise(vb::adErrNoCurrentRecord);
    pos_ = std::clamp(pos_ + rows, -1L, size);
}

ado::Fields& Recordset::Fields() { return fields_; }

QVariant Recordset::value(const QString& name) { return fields_.Item(name).Value(); }

QVariant Recordset::value(int index) { return fields_.Item(index).Value(); }

// During an edit the edited values are read, not the held row; held rows are found at pos_ minus
// base_.
QVariant Recordset::cell(int column) const {
    requireOpen();
    if (editMode_ != adEditNone) return editRow_[column];
    if (pos_ < 0 || !fetchUpTo(pos_)) raise(vb::adErrNoCurrentRecord);
    return std::as_const(rows_)[pos_ - base_][column];
}

// The first change copies the current row into editRow_ and starts an edit; later changes in the
// same edit only mark their columns.
void Recordset::setCell(int column, const QVariant& value) {
    requireOpen();
    if (updateTable_.isEmpty()) raise(adErrFeatureNotAvailable);
    if (editMode_ == adEditNone) {
        requireCurrent();
        editRow_ = rows_[pos_].toVector();
        editChanged_ = QVector<bool>(columns_.size(), false);
        editMode_ = adEditInProgress;
    }
    editRow_[column] = value;
    editChanged_[column] = true;
}

// The position is kept for CancelUpdate. The new row starts with empty values and no column marked
// as changed.
void Recordset::AddNew() {
    requireOpen();
    if (updateTable_.isEmpty()) raise(adErrFeatureNotAvailable);
    if (editMode_ != adEditNone) Update();
    posBeforeAdd_ = pos_;
    editRow_ = QVector<QVariant>(columns_.size());
    editChanged_ = QVector<bool>(columns_.size(), false);
    editMode_ = adEditAdd;
}

void Recordset::Update() {
    requireOpen();
    if (editMode_ == adEditNone) return;
    if (!connection_ || connection_->State() != adStateOpen) raise(vb::adErrInvalidConnection);
    Engine* engine = connection_->engine();
    connection_->Errors().Clear();
    // A failure leaves the edit pending, as ADO does: the caller may fix a value
    // and update again, or cancel.
    if (editMode_ == adEditAdd) {
        // The row insertRow returns is the one kept, and the position moves to it.
        rows_.append(engine->insertRow({updateTable_, columns_, editRow_, editChanged_}, connection_->Errors()));
        pos_ = static_cast<long>(rows_.size()) - 1;
    } else {
        // The row's values from before the edit go along with the new ones, then the held row
        // takes the edited values.
        engine->updateRow({updateTable_, columns_, editRow_, editChanged_}, rows_[pos_].toVector(), connection_->Errors());
        rows_.setRow(pos_, editRow_);
    }
    editMode_ = adEditNone;
    editRow_.clear();
    editChanged_.clear();
}

// Nothing reaches the engine; after AddNew the position goes back to where it was.
void Recordset::CancelUpdate() {
    requireOpen();
    if (editMode_ == adEditAdd) pos_ = posBeforeAdd_;
    editMode_ = adEditNone;
    editRow_.clear();
    editChanged_.clear();
}

}  // namespace ado
