#pragma once
// The rows of a result, as the engines hand them over and a recordset keeps them.
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace ado {

// The rows of a result as arrays of values, row after row: a row of n columns is n
// consecutive values. A row costs no memory block of its own (a million rows of two
// texts are two blocks a row, the texts, instead of three), so a big result is
// smaller and quicker to make. The values are kept in blocks of about 1 MB, each
// holding a whole number of rows: a growing result is never copied to a bigger
// array.
// Every row has the same number of values, set by the first row added.
class Rows {
public:
    // One row's values; valid until the rows change.
    class Row {
    public:
        Row() = default;
        Row(const QVariant* values, qsizetype size) : values_(values), size_(size) {}
        const QVariant& operator[](qsizetype i) const { return values_[i]; }
        const QVariant& at(qsizetype i) const { return values_[i]; }
        // The value, or an empty one out of range.
        QVariant value(qsizetype i) const { return i >= 0 && i < size_ ? values_[i] : QVariant(); }
        qsizetype size() const { return size_; }
        bool isEmpty() const { return size_ == 0; }
        const QVariant& first() const { return values_[0]; }
        const QVariant* begin() const { return values_; }
        const QVariant* end() const { return values_ + size_; }
        QVector<QVariant> toVector() const { return QVector<QVariant>(values_, values_ + size_); }
        operator QVector<QVariant>() const { return toVector(); }
        bool operator==(const Row& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }

    private:
        const QVariant* values_ = nullptr;
        qsizetype size_ = 0;
    };

    class const_iterator {
    public:
        const_iterator(const Rows* rows, qsizetype at) : rows_(rows), at_(at) {}
        Row operator*() const { return (*rows_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        const Rows* rows_;
        qsizetype at_;
    };

    Rows() = default;
    Rows(std::initializer_list<QVector<QVariant>> rows) {
        for (const auto& row : rows) append(row);
    }
    Rows(const QVector<QVector<QVariant>>& rows) {  // NOLINT: written where rows were a list of lists
        for (const auto& row : rows) append(row);
    }

    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    // Values a row; -1 before the first row when none was set.
    int width() const { return width_; }

    Row operator[](qsizetype i) const { return Row(valuesOf(i), width_); }
    Row first() const { return (*this)[0]; }
    Row last() const { return (*this)[count_ - 1]; }
    // A copy of the row, or an empty list out of range.
    QVector<QVariant> value(qsizetype i) const { return i >= 0 && i < count_ ? (*this)[i].toVector() : QVector<QVariant>(); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, count_); }

    // Adds a row. A row with another number of values than the rows before is cut or
    // filled with empty values.
    void append(const QVector<QVariant>& row) { appendList(row); }
    void append(QVector<QVariant>&& row) { appendList(std::move(row)); }
    // Adds a row of `width` values, the i-th made by valueAt(i).
    template <class ValueAt>
    void appendRow(int width, ValueAt&& valueAt) {
        if (width != width_) adopt(width);
        if (width_ == 0) {
            ++count_;
            return;
        }
        QVector<QVariant>& block = blockForNewRow();
        for (int i = 0; i < width_; ++i) block.emplace_back(i < width ? valueAt(i) : QVariant());
        ++count_;
    }
    // Moves n rows of `other`, from its row `from` on, to the end of these; the
    // moved rows of `other` are left empty. Rows of another width are cut or filled
    // as append does.
    void appendRows(Rows& other, qsizetype from, qsizetype n) {
        n = std::min(n, other.count_ - from);
        if (n <= 0) return;
        adopt(other.width_);
        if (width_ == 0) {
            count_ += n;
            return;
        }
        const int moved = std::min(width_, other.width_);
        for (qsizetype r = from; r < from + n; ++r) {
            QVector<QVariant>& block = blockForNewRow();
            QVariant* values = other.mutableValuesOf(r);
            for (int k = 0; k < moved; ++k) block.append(std::move(values[k]));
            for (int k = moved; k < width_; ++k) block.append(QVariant());
            ++count_;
        }
    }
    // Moves the rows of `other` from its row `from` on to the end of these.
    void appendRows(Rows&& other, qsizetype from = 0) {
        appendRows(other, from, other.count_);
        other.clear();
    }
    // Row r's value in `column`, to change. A row or column that is not there (rows
    // of width 0 have no value at all) is the caller's mistake: std::out_of_range.
    QVariant& valueAt(qsizetype r, int column) {
        if (r < 0 || r >= count_ || column < 0 || column >= width_) throw std::out_of_range("Rows::valueAt");
        return mutableValuesOf(r)[column];
    }
    // Replaces row i's values.
    void setRow(qsizetype i, const QVector<QVariant>& row) {
        QVariant* values = mutableValuesOf(i);
        for (qsizetype k = 0; k < width_; ++k) values[k] = k < row.size() ? row[k] : QVariant();
    }
    // Lets go of the first n rows (their memory goes with the block that holds them).
    void removeFirst(qsizetype n) {
        n = std::min(n, count_);
        count_ -= n;
        if (width_ <= 0) return;
        skipped_ += n;
        const qsizetype whole = skipped_ >> shift_;
        if (whole > 0) {
            blocks_.erase(blocks_.begin(), blocks_.begin() + whole);
            skipped_ -= whole << shift_;
        }
        if (count_ == 0) clear();
    }
    // No rows; the width stays.
    void clear() {
        blocks_.clear();
        room_ = 0;
        count_ = 0;
        skipped_ = 0;
    }

    bool operator==(const Rows& other) const {
        if (count_ != other.count_) return false;
        if (count_ == 0) return true;
        if (width_ != other.width_) return false;
        for (qsizetype i = 0; i < count_; ++i)
            if (!((*this)[i] == other[i])) return false;
        return true;
    }

private:
    template <class List>
    void appendList(List&& row) {
        adopt(row.size());
        if (width_ == 0) {
            ++count_;
            return;
        }
        QVector<QVariant>& block = blockForNewRow();
        const qsizetype n = std::min<qsizetype>(row.size(), width_);
        for (qsizetype i = 0; i < n; ++i) {
            if constexpr (std::is_rvalue_reference_v<List&&>)
                block.append(std::move(row[i]));
            else
                block.append(row[i]);
        }
        for (qsizetype i = n; i < width_; ++i) block.append(QVariant());
        ++count_;
    }

    static constexpr qsizetype kValuesABlock = 32768;  // 1 MB of values
    static constexpr qsizetype kFirstRows = 64;        // room taken for a result's first rows

    void adopt(qsizetype width) {
        if (width_ >= 0 && !(count_ == 0 && width_ != width)) return;
        clear();
        width_ = static_cast<int>(width);
        // A power of two of rows a block, so that a row is found by shifts.
        const qsizetype fits = std::max<qsizetype>(1, kValuesABlock / std::max<qsizetype>(1, width_));
        shift_ = 0;
        while ((qsizetype{2} << shift_) <= fits) ++shift_;
    }
    const QVariant* valuesOf(qsizetype i) const {
        if (width_ <= 0) return nullptr;
        const qsizetype at = skipped_ + i;
        return blocks_[static_cast<std::size_t>(at >> shift_)].constData() + (at & ((qsizetype{1} << shift_) - 1)) * width_;
    }
    QVariant* mutableValuesOf(qsizetype i) {
        if (width_ <= 0) return nullptr;
        const qsizetype at = skipped_ + i;
        return blocks_[static_cast<std::size_t>(at >> shift_)].data() + (at & ((qsizetype{1} << shift_) - 1)) * width_;
    }
    // The block the next row goes into, a new one when the last is full. The first
    // block starts with room for 64 rows and grows as the result needs (most
    // results are small); a result that fills it is a big one, and each further
    // block is taken whole at once. Room is only taken while a block is empty:
    // QList's reserve copies what it holds.
    QVector<QVariant>& blockForNewRow() {
        if (room_ < width_) {
            const qsizetype full = (qsizetype{1} << shift_) * width_;
            if (blocks_.empty() || blocks_.back().size() >= full) {
                blocks_.emplace_back();
                blocks_.back().reserve(blocks_.size() > 1 ? full : std::min(full, qsizetype{width_} * kFirstRows));
            }
            const QVector<QVariant>& block = blocks_.back();
            // Short of a row: looked at again at the next row. Never past the block's
            // rows, however far the first block grew.
            room_ = std::min(block.capacity(), full) - block.size();
        }
        room_ -= width_;
        return blocks_.back();
    }

    std::vector<QVector<QVariant>> blocks_;
    qsizetype count_ = 0;
    qsizetype skipped_ = 0;  // rows let go of at the start of the first block
    int width_ = -1;
    int shift_ = 0;          // 2^shift_ rows a block
    qsizetype room_ = 0;     // values the last block takes before it must grow
};

}  // namespace ado
