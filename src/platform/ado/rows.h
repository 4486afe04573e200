#pragma once
// The rows of a result, as the engines hand them over and a recordset keeps them.
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <initializer_list>

namespace ado {

// The rows of a result in one array of values, row after row: a row of n columns is n
// consecutive values. A row costs no memory block of its own (a million rows of two
// texts are two blocks a row, the texts, instead of three), so a big result is
// smaller and quicker to make. Every row has the same number of values, set by the
// first row added (or by setWidth while there is none).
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
    qsizetype count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    // Values a row; -1 before the first row when none was set.
    int width() const { return width_; }
    // The values a row, while there are no rows.
    void setWidth(int width) {
        if (count_ == 0) width_ = width;
    }

    Row operator[](qsizetype i) const { return Row(values_.constData() + i * width_, width_); }
    Row at(qsizetype i) const { return (*this)[i]; }
    Row first() const { return (*this)[0]; }
    Row last() const { return (*this)[count_ - 1]; }
    // A copy of the row, or an empty list out of range.
    QVector<QVariant> value(qsizetype i) const { return i >= 0 && i < count_ ? (*this)[i].toVector() : QVector<QVariant>(); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, count_); }

    // Adds a row. A row with another number of values than the rows before is cut or
    // filled with empty values.
    void append(const QVector<QVariant>& row) {
        adopt(row.size());
        const qsizetype n = std::min<qsizetype>(row.size(), width_);
        for (qsizetype i = 0; i < n; ++i) values_.append(row[i]);
        for (qsizetype i = n; i < width_; ++i) values_.append(QVariant());
        ++count_;
    }
    void append(QVector<QVariant>&& row) {
        adopt(row.size());
        const qsizetype n = std::min<qsizetype>(row.size(), width_);
        for (qsizetype i = 0; i < n; ++i) values_.append(std::move(row[i]));
        for (qsizetype i = n; i < width_; ++i) values_.append(QVariant());
        ++count_;
    }
    // Adds a row of `width` values, the i-th made by valueAt(i).
    template <class ValueAt>
    void appendRow(int width, ValueAt&& valueAt) {
        adopt(width);
        for (int i = 0; i < width_; ++i) values_.emplace_back(i < width ? valueAt(i) : QVariant());
        ++count_;
    }
    // Moves n rows of `other`, from its row `from` on, to the end of these; the
    // moved rows of `other` are left empty.
    void appendRows(Rows& other, qsizetype from, qsizetype n) {
        n = std::min(n, other.count_ - from);
        if (n <= 0) return;
        adopt(other.width_);
        const qsizetype end = (from + n) * other.width_;
        for (qsizetype i = from * other.width_; i < end; ++i) values_.append(std::move(other.values_[i]));
        count_ += n;
    }
    // Moves the rows of `other` from its row `from` on to the end of these.
    void appendRows(Rows&& other, qsizetype from = 0) {
        appendRows(other, from, other.count_);
        other.clear();
    }
    // Row r's value in `column`, to change.
    QVariant& valueAt(qsizetype r, int column) { return values_[r * width_ + column]; }
    // Replaces row i's values.
    void setRow(qsizetype i, const QVector<QVariant>& row) {
        QVariant* values = values_.data() + i * width_;
        for (qsizetype k = 0; k < width_; ++k) values[k] = k < row.size() ? row[k] : QVariant();
    }
    // Lets go of the first n rows.
    void removeFirst(qsizetype n) {
        n = std::min(n, count_);
        values_.remove(0, n * width_);
        count_ -= n;
    }
    // No rows; the width stays.
    void clear() {
        values_.clear();
        count_ = 0;
    }
    void reserve(qsizetype rows) {
        if (width_ > 0) values_.reserve(rows * width_);
    }

    bool operator==(const Rows& other) const {
        if (count_ != other.count_) return false;
        return count_ == 0 || (width_ == other.width_ && values_ == other.values_);
    }

private:
    void adopt(qsizetype width) {
        if (width_ < 0 || (count_ == 0 && width_ != width)) width_ = static_cast<int>(width);
    }

    QVector<QVariant> values_;
    qsizetype count_ = 0;
    int width_ = -1;
};

}  // namespace ado
