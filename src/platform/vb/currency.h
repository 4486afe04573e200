#pragma once
// Currency: a 64-bit integer of ten-thousandths, as amounts are stored. Values
// become Currency with rounding to even at the fourth decimal; anything outside
// the range raises error 6 "Overflow".
#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>

namespace vb {

class Currency {
public:
    static constexpr int64_t kScale = 10000;

    constexpr Currency() = default;

    static constexpr Currency FromRaw(int64_t tenThousandths) {
        Currency c;
        c.raw_ = tenThousandths;
        return c;
    }
    static Currency FromLong(int64_t units);
    // The amount a double stands for: below 2^38 the value times 10^4 rounded
    // to even, as on the original platform; from there on the shortest decimal
    // that reads back as the same double, rounded to even at the fourth decimal.
    // NaN, infinity or out of range raise Overflow.
    static Currency FromDouble(double value);
    // Exact decimal text ("-1234.56789", optional exponent not accepted); the
    // decimal separator is given; digits beyond the fourth decimal round to even.
    // Returns false when the text is not a number.
    static bool TryParse(const QString& text, QChar decimalSeparator, Currency& out);

    constexpr int64_t raw() const { return raw_; }
    // The double nearest to the amount.
    double toDouble() const;
    // The largest amount, 2^39, up to which every amount comes back unchanged
    // from toDouble() through FromDouble(), whatever its four decimals: below
    // it doubles lie at most 2^-14 apart, less than a ten-thousandth; beyond,
    // 2^-13 apart, and 549755813888.0003 comes back as .0002. A store that keeps
    // amounts as doubles keeps every amount within it exactly.
    static constexpr int64_t kMaxStoredRaw = (int64_t{1} << 39) * kScale;
    static constexpr Currency MaxStored() { return FromRaw(kMaxStoredRaw); }
    // True when the amount, or its opposite, is beyond MaxStored().
    constexpr bool exceedsMaxStored() const { return raw_ > kMaxStoredRaw || raw_ < -kMaxStoredRaw; }
    // Shortest decimal form with '.' ("12.5", "-0.0001", "3").
    QString toInvariantString() const;
    // Fixed number of decimals (0..4) with the given separator, rounding to even.
    QString toFixed(int decimals, QChar decimalSeparator = QLatin1Char('.')) const;

    // Rounds to `decimals` (0..4) places, half to even.
    Currency rounded(int decimals) const;
    // The quotient of an exact fraction (divisor not 0) rounded half to even, as
    // every amount is rounded: what a figure computed from amounts comes to
    // once, rather than through a double or a rounding on the way. Raises
    // Overflow beyond 64 bits.
    static int64_t DivideRoundingToEven(__int128 value, __int128 divisor);

    Currency operator-() const;
    Currency& operator+=(Currency other);
    Currency& operator-=(Currency other);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    // Product of two amounts, rounded to even at the fourth decimal.
    friend Currency operator*(Currency a, Currency b);
    friend Currency operator*(Currency a, int64_t n);
    // Quotient as a double, as on the original platform.
    friend double operator/(Currency a, Currency b);

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    int64_t raw_ = 0;
};

}  // namespace vb

Q_DECLARE_METATYPE(vb::Currency)
