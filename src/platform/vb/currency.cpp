#include "platform/vb/currency.h"

#include "platform/vb/vb_error.h"

#include <QLocale>
#include <cfenv>
#include <cmath>
#include <limits>

namespace vb {
namespace {

// Divides a 128-bit value by a positive divisor, rounding half to even.
int64_t divRoundEven(__int128 value, __int128 divisor) {
    __int128 q = value / divisor;
    __int128 r = value % divisor;
    if (r != 0) {
        __int128 twice = (r < 0 ? -r : r) * 2;
        bool away = twice > divisor || (twice == divisor && (q % 2 != 0));
        if (away) q += (value < 0 ? -1 : 1);
    }
    if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min()) RaiseOverflow();
    return static_cast<int64_t>(q);
}

}  // namespace

int64_t Currency::DivideRoundingToEven(__int128 value, __int128 divisor) {
    if (divisor < 0) {
        value = -value;
        divisor = -divisor;
    }
    return divRoundEven(value, divisor);
}

Currency Currency::FromLong(int64_t units) {
    __int128 v = static_cast<__int128>(units) * kScale;
    if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min()) RaiseOverflow();
    return FromRaw(static_cast<int64_t>(v));
}

Currency Currency::FromDouble(double value) {
    if (!std::isfinite(value)) RaiseOverflow();
    // No amount reaches 10^15; the last stretch below it is settled by the parse.
    if (std::fabs(value) >= 1e15) RaiseOverflow();
    // Below 2^38 the double is within 2^-16 (0.15 ten-thousandths) of the
    // amount it was written from, and the product, rounded to the double
    // nearest it while the amount's ten-thousandths are a double too, is at
    // most twice as far: it rounds to those ten-thousandths.
    if (std::fabs(value) < 274877906944.0) {
        const int old = std::fegetround();
        std::fesetround(FE_TONEAREST);
        const double r = std::nearbyint(value * static_cast<double>(kScale));
        std::fesetround(old);
        return FromRaw(static_cast<int64_t>(r));
    }
    // Beyond, the product can land past the half (608565854405.82 would come
    // back as .8199, 119524999998804.75 as .7616): the double stands for the
    // shortest decimal that reads back as itself, which is the amount as it
    // was written while the double holds its digits (up to MaxStored() for
    // every amount).
    Currency c;
    TryParse(QString::number(value, 'f', QLocale::FloatingPointShortest), QLatin1Char('.'), c);
    return c;
}

double Currency::toDouble() const {
    // Up to 2^53 both terms are exact and the quotient is rounded once; beyond,
    // the decimal text gives the double nearest to the amount.
    if (raw_ >= -(int64_t{1} << 53) && raw_ <= (int64_t{1} << 53)) return static_cast<double>(raw_) / kScale;
    return toFixed(4).toDouble();
}

bool Currency::TryParse(const QString& input, QChar decimalSeparator, Currency& out) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return false;
    int i = 0;
    bool negative = false;
    if (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    __int128 mantissa = 0;
    int decimals = 0;
    bool seenDigit = false;
    bool inFraction = false;
    int roundDigit = -1;  // the fifth decimal
    bool stickyBeyond = false;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isDigit()) {
            seenDigit = true;
            const int d = ch.digitValue();
            if (!inFraction) {
                mantissa = mantissa * 10 + d;
                if (mantissa > (static_cast<__int128>(1) << 80)) RaiseOverflow();
            } else if (decimals < 4) {
                mantissa = mantissa * 10 + d;
                ++decimals;
            } else if (roundDigit < 0) {
                roundDigit = d;
            } else if (d != 0) {
                stickyBeyond = true;
            }
        } else if (ch == decimalSeparator && !inFraction) {
            inFraction = true;
        } else {
            return false;
        }
    }
    if (!seenDigit) return false;
    for (; decimals < 4; ++decimals) mantissa *= 10;
    if (roundDigit > 5 || (roundDigit == 5 && (stickyBeyond || mantissa % 2 != 0))) mantissa += 1;
    if (negative) mantissa = -mantissa;
    if (mantissa > std::numeric_limits<int64_t>::max() || mantissa < std::numeric_limits<int64_t>::min()) RaiseOverflow();
    out = FromRaw(static_cast<int64_t>(mantissa));
    return true;
}

QString Currency::toFixed(int decimals, QChar decimalSeparator) const {
    if (decimals < 0) decimals = 0;
    if (decimals > 4) decimals = 4;
    const int64_t r = rounded(decimals).raw_;
    const bool negative = r < 0;
    const unsigned long long a = negative ? 0ULL - static_cast<unsigned long long>(r) : static_cast<unsigned long long>(r);
    QString s = QString::number(a / kScale);
    if (decimals > 0) {
        QString frac = QString::number(a % kScale).rightJustified(4, QLatin1Char('0')).left(decimals);
        s += decimalSeparator + frac;
    }
    return negative ? QLatin1Char('-') + s : s;
}

QString Currency::toInvariantString() const {
    QString s = toFixed(4);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}

Currency Currency::rounded(int decimals) const {
    if (decimals >= 4) return *this;
    if (decimals < 0) decimals = 0;
    int64_t unit = 1;
    for (int k = decimals; k < 4; ++k) unit *= 10;
    int64_t r;
    if (__builtin_mul_overflow(divRoundEven(raw_, unit), unit, &r)) RaiseOverflow();
    return FromRaw(r);
}

Currency Currency::operator-() const {
    if (raw_ == std::numeric_limits<int64_t>::min()) RaiseOverflow();
    return FromRaw(-raw_);
}

Currency& Currency::operator+=(Currency other) {
    int64_t r;
    if (__builtin_add_overflow(raw_, other.raw_, &r)) RaiseOverflow();
    raw_ = r;
    return *this;
}

Currency& Currency::operator-=(Currency other) {
    int64_t r;
    if (__builtin_sub_overflow(raw_, other.raw_, &r)) RaiseOverflow();
    raw_ = r;
    return *this;
}

Currency operator*(Currency a, Currency b) {
    return Currency::FromRaw(divRoundEven(static_cast<__int128>(a.raw_) * b.raw_, Currency::kScale));
}

Currency operator*(Currency a, int64_t n) {
    int64_t r;
    if (__builtin_mul_overflow(a.raw_, n, &r)) RaiseOverflow();
    return Currency::FromRaw(r);
}

double operator/(Currency a, Currency b) {
    return static_cast<double>(a.raw_) / static_cast<double>(b.raw_);
}

}  // namespace vb
