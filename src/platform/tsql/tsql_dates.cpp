/*
 * Reads the date and time texts the suite writes, and formats the stored ISO form. Reader is a
 * cursor that readDate and readTime advance. ParseDateParts tries a date followed by an optional
 * time (after 'T' or blanks). Failing that, it tries a time alone, and the date stays 1900-01-01.
 * The whole trimmed text must be used up. StoredFormOf, ParseSuiteDate and ToStoredDate wrap these
 * two steps.
 */
#include "platform/tsql/tsql_dates.h"

#include "platform/tsql/tsql.h"

#include <cstdio>

namespace ado::tsql {
namespace {

// A small cursor over the text being read.
class Reader {
public:
    explicit Reader(QStringView text) : t_(text) {}
    bool atEnd() const { return i_ >= t_.size(); }
    QChar peek() const { return atEnd() ? QChar() : t_[i_]; }
    void skipBlanks() {
        while (!atEnd() && t_[i_].isSpace()) ++i_;
    }
    // Reads 1..maxDigits digits; returns the count read (0 when none).
    int digits(int maxDigits, int* value) {
        int count = 0;
        int v = 0;
        while (!atEnd() && count < maxDigits && t_[i_] >= QLatin1Char('0') && t_[i_] <= QLatin1Char('9')) {
            // At most 9 digits are read, so v stays within int.
            v = v * 10 + (t_[i_].unicode() - '0');
            ++i_;
            ++count;
        }
        *value = v;
        return count;
    }
    bool accept(QChar c) {
        if (peek() != c) return false;
        ++i_;
        return true;
    }
    bool acceptWord(QLatin1String word) {
        if (t_.mid(i_).startsWith(word, Qt::CaseInsensitive)) {
            i_ += word.size();
            return true;
        }
        return false;
    }
    int pos() const { return i_; }
    void setPos(int p) { i_ = p; }

private:
    QStringView t_;
    int i_ = 0;
};

int fullYear(int year, int digitCount) {
    // Two-digit years pivot at 50: 49 gives 2049, 50 gives 1950.
    if (digitCount == 2) return year < 50 ? 2000 + year : 1900 + year;
    return year;
}

// hh:mm[:ss[.fff]] [AM|PM]
bool readTime(Reader& r, QTime* time) {
    int h = 0, m = 0, s = 0, ms = 0;
    // The hour takes one or two digits, and the minute exactly two.
    if (r.digits(2, &h) == 0 || !r.accept(QLatin1Char(':')) || r.digits(2, &m) != 2) return false;
    if (r.accept(QLatin1Char(':'))) {
        if (r.digits(2, &s) != 2) return false;
        if (r.accept(QLatin1Char('.'))) {
            int frac = 0;
            const int count = r.digits(3, &frac);
            if (count == 0) return false;
            // The fraction is scaled to milliseconds: ".5" gives 500, ".05" gives 50, ".123" gives
            // 123.
            ms = count == 1 ? frac * 100 : count == 2 ? frac * 10 : frac;
            int extra = 0;
            r.digits(9, &extra);  // finer digits are dropped
        }
    }
    r.skipBlanks();
    // PM is tried first, and AM only when PM is absent.
    const bool pm = r.acceptWord(QLatin1String("PM")) || r.acceptWord(QLatin1String("p.m."));
    const bool am = !pm && (r.acceptWord(QLatin1String("AM")) || r.acceptWord(QLatin1String("a.m.")));
    if (am || pm) {
        if (h < 1 || h > 12) return false;
        // 12 AM gives 0, 12 PM gives 12, 3 PM gives 15; hours outside 1..12 with a marker are
        // refused.
        h = (h % 12) + (pm ? 12 : 0);
    }
    const QTime t(h, m, s, ms);
    // Invalid values such as hour 25 or minute 60 are refused here.
    if (!t.isValid()) return false;
    *time = t;
    return true;
}

bool readDate(Reader& r, QDate* date) {
    const int start = r.pos();
    int a = 0, b = 0, c = 0;
    const int na = r.digits(8, &a);
    if (na == 8) {  // yyyymmdd
        *date = QDate(a / 10000, a / 100 % 100, a % 100);
        return date->isValid();
    }
    if (na == 4) {  // yyyy-mm-dd
        if (!r.accept(QLatin1Char('-'))) return false;
        if (r.digits(2, &b) == 0 || !r.accept(QLatin1Char('-')) || r.digits(2, &c) == 0) return false;
        *date = QDate(a, b, c);
        return date->isValid();
    }
    // Three digits, or five to seven, fit no form.
    if (na == 0 || na > 2) return false;
    const QChar sep = r.peek();
    if (sep != QLatin1Char('/') && sep != QLatin1Char('-') && sep != QLatin1Char('.')) {
        r.setPos(start);
        return false;
    }
    r.accept(sep);
    // The second separator must equal the first, so "1/2-3" is refused.
    if (r.digits(2, &b) == 0 || !r.accept(sep)) return false;
    const int nc = r.digits(4, &c);
    if (nc != 2 && nc != 4) return false;
    *date = QDate(fullYear(c, nc), b, a);  // day first
    return date->isValid();
}

}  // namespace

bool ParseDateParts(QStringView text, QDate* date, QTime* time) {
    Reader r(text.trimmed());
    QDate d(1900, 1, 1);
    QTime t(0, 0);
    if (readDate(r, &d)) {
        if (!r.atEnd()) {
            // Only an uppercase 'T' joins date and time; otherwise at least one blank must.
            if (!r.accept(QLatin1Char('T'))) {
                if (!r.peek().isSpace()) return false;
                r.skipBlanks();
            }
            if (!readTime(r, &t)) return false;
        }
    } else {
        // No date was read, so the text is retried from the start as a time alone.
        r.setPos(0);
        if (!readTime(r, &t)) return false;
    }
    r.skipBlanks();
    if (!r.atEnd()) return false;
    *date = d;
    *time = t;
    return true;
}

QString FormatStoredDate(const QDate& date, const QTime& time) {
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                          time.hour(), time.minute(), time.second());
    // Milliseconds are appended only when nonzero, giving "…:ss.zzz".
    if (time.msec() != 0) n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ".%03d", time.msec());
    return QString::fromLatin1(buf, n);
}

QString StoredFormOf(QStringView text) {
    QDate d;
    QTime t;
    // Text that does not parse yields an empty string.
    if (!ParseDateParts(text, &d, &t)) return {};
    return FormatStoredDate(d, t);
}

std::optional<QDateTime> ParseSuiteDate(const QString& text) {
    QDate d;
    QTime t;
    if (!ParseDateParts(text, &d, &t)) return std::nullopt;
    return QDateTime(d, t);
}

QString ToStoredDate(const QDateTime& value) { return FormatStoredDate(value.date(), value.time()); }

}  // namespace ado::tsql
