/*
 * Tests vb::Currency, an amount kept as a 64-bit count of ten-thousandths that raw() exposes. It
 * checks conversion from doubles and text with rounding half to even at the fourth decimal, and
 * exact products and sums near the int64 ends. It checks the largest amount that survives a trip
 * through a double, and that out-of-range work raises VbError 6 "Overflow". It also checks
 * rounding and text output. Amounts are read through TryParse with an explicit separator, so the
 * expected values are exact decimals, not doubles.
 */
#include "platform/vb/currency.h"

#include "platform/vb/vb_error.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using vb::Currency;

// Passes only when f throws VbError with number 6 and description "Overflow". A normal return is
// reported with the case name, and any other exception type escapes the helper.
void ExpectOverflow(const std::function<void()>& f, const char* what) {
    try {
        f();
        ADD_FAILURE() << what << ": no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, 6) << what;
        EXPECT_EQ(e.Description, "Overflow") << what;
    }
}

// The tie rule applies only when the scaled double is exactly half. 0.00015 as a double lies a
// little below its tie and gives 1, not 2, while 1.00005 lies a little above and gives 10001.
TEST(Currency, DoublesRoundToEvenAtTheFourthDecimal) {
    const struct {
        double value;
        int64_t raw;
    } cases[] = {
        {1.5, 15000},
        {0.00005, 0},         // the product is exactly 0.5: to even
        {0.00025, 2},         // exactly 2.5
        {0.00035, 4},         // exactly 3.5
        {0.00015, 1},         // the double lies just below the tie
        {-0.00015, -1},
        {1.00005, 10001},     // and this one just above
        {1234.56785, 12345678},
        {-2.71828, -27183},
        {0.0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Currency::FromDouble(c.value).raw(), c.raw) << c.value;
}

// Products and sums near the ends of the range are exact, and an amount read
// back from the double a store keeps is the amount that was written, as far as
// the double holds it: whole digits are never traded for binary noise.
TEST(Currency, ProductsSumsAndDoublesNearTheEndsOfTheRange) {
    // Fails the test when the text does not parse with '.' and returns the parsed amount, or a
    // default-constructed one on failure.
    const auto parse = [](const char* text) {
        Currency c;
        EXPECT_TRUE(Currency::TryParse(QString::fromLatin1(text), QLatin1Char('.'), c)) << text;
        return c;
    };
    const struct {
        const char* a;
        const char* b;
        const char* product;
        const char* sum;
    } cases[] = {
        {"99999999999", "1195.25", "119524999998804.75", "100000001194.25"},
        {"999999999", "922337.2036", "922337202677662.7964", "1000922336.2036"},
        {"-99999999999", "1195.25", "-119524999998804.75", "-99999998803.75"},
        {"0.0001", "922337203685477.5806", "92233720368.5478", "922337203685477.5807"},
        {"-0.0001", "-922337203685477.5807", "92233720368.5478", "-922337203685477.5808"},
        {"30000000000000.01", "30", "900000000000000.3", "30000000000030.01"},
        {"0.0001", "0.0001", "0", "0.0002"},
        {"0.0005", "0.3", "0.0002", "0.3005"},  // 0.00015 to even
    };
    // In the first row the raw values 999999999990000 and 11952500 multiply to about 1.2e22, past
    // int64, before the ten-thousandths scale is divided out. The expected exact product therefore
    // needs a wider intermediate. The last row's 0.00015 rounds to even, 0.0002.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        const Currency a = parse(c.a), b = parse(c.b);
        EXPECT_EQ(a * b, parse(c.product));
        EXPECT_EQ(a + b, parse(c.sum));
        EXPECT_EQ(b * a, a * b);
    }
    // The raw result, 9000000000000000900, sits just under the int64 maximum, so an integer
    // product there must not overflow.
    EXPECT_EQ(parse("300000000000000.03") * int64_t{3}, parse("900000000000000.09"));

    // A double at the top of the range must give the decimal amount expected here, not every
    // binary digit it holds: 900000000000000.125 reads back as 900000000000000.1.
    EXPECT_EQ(Currency::FromDouble(119524999998804.75).toInvariantString(), "119524999998804.75");
    EXPECT_EQ(Currency::FromDouble(-549755813887.5).raw(), -5497558138875000);
    EXPECT_EQ(Currency::FromDouble(900000000000000.125).toInvariantString(), "900000000000000.1");
}

// The largest amount a double store keeps exactly: every amount up to it, of
// either sign and whatever its four decimals, comes back from the double
// nearest to it as itself; beyond it some do not, and every one is beyond.
TEST(Currency, EveryAmountUpToTheMaximumComesBackFromItsDouble) {
    // Same parsing helper as above.
    const auto parse = [](const char* text) {
        Currency c;
        EXPECT_TRUE(Currency::TryParse(QString::fromLatin1(text), QLatin1Char('.'), c)) << text;
        return c;
    };
    // The bound is 2^39 whole units; the comment on the next table says what it guarantees.
    EXPECT_EQ(Currency::MaxStored(), parse("549755813888"));  // 2^39

    const struct {
        const char* amount;
        bool beyond;     // beyond the maximum
        bool comesBack;  // FromDouble(toDouble()) is the amount
    } cases[] = {
        {"274877906943.9999", false, true},
        {"274877906944.0007", false, true},  // 2^38: the product alone gives .0006
        {"400000000000.0029", false, true},  // .003
        {"450000000000.0015", false, true},  // .0016
        {"549755813887.9999", false, true},
        {"549755813888", false, true},
        {"-549755813888", false, true},
        {"549755813888.0001", true, true},
        {"549755813888.0003", true, false},  // doubles 2^-13 apart: .0002
        {"-549755813888.0003", true, false},
        {"608565854405.82", true, true},
        {"608565854405.8199", true, false},  // the same double: .82
        {"70368744177664.01", true, false},  // 2^46: .02
        {"119524999998804.75", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        const Currency v = parse(c.amount);
        EXPECT_EQ(v.toDouble(), QString::fromLatin1(c.amount).toDouble());  // the nearest double
        EXPECT_EQ(v.exceedsMaxStored(), c.beyond);
        EXPECT_EQ(Currency::FromDouble(v.toDouble()) == v, c.comesBack);
    }

    // Every ten-thousandth of stretches where the product alone, or the
    // doubles' spacing, would lose one.
    for (const int64_t start : {(int64_t{1} << 38) * Currency::kScale - 10000, int64_t{4000000000000000},
                                int64_t{4500000000000000}, Currency::kMaxStoredRaw - 20000}) {
        // Each window holds 20001 raw values, two whole units, checked with both signs. The
        // windows sit around 2^38, at 400000000000 and 450000000000, and at the top of the stored
        // range. Any miss fails, but only the first three are printed.
        int misses = 0;
        for (int64_t raw = start; raw <= start + 20000; ++raw)
            for (const Currency v : {Currency::FromRaw(raw), Currency::FromRaw(-raw)})
                if (Currency::FromDouble(v.toDouble()) != v && ++misses <= 3) ADD_FAILURE() << v.toInvariantString().toStdString();
        EXPECT_EQ(misses, 0) << "from " << start;
    }

    // The ends of the range are beyond it, and saying so raises nothing.
    EXPECT_TRUE(Currency::FromRaw(std::numeric_limits<int64_t>::max()).exceedsMaxStored());
    EXPECT_TRUE(Currency::FromRaw(std::numeric_limits<int64_t>::min()).exceedsMaxStored());
}

// Only the separator passed in is accepted, so "1234.5" fails under ','. Surrounding spaces and a
// sign are allowed, and digits may be missing on one side of the separator but not both. Rounding
// works on the exact text, half to even: 0.00015 gives 2 and -2.50015 gives -25002. Anything past
// the tie rounds away, so 0.000251 gives 3.
TEST(Currency, TextParsesExactlyUnderEitherSeparator) {
    const struct {
        const char* text;
        char separator;
        bool ok;
        int64_t raw;
    } cases[] = {
        {"1234.5", '.', true, 12345000},
        {"1234,5", ',', true, 12345000},
        {"1234.5", ',', false, 0},  // the other separator is not a number here
        {"  -0,00005 ", ',', true, 0},
        {"0.00015", '.', true, 2},    // exact decimal ties, unlike doubles
        {"0.00025", '.', true, 2},
        {"0.000251", '.', true, 3},   // beyond the tie
        {"-2.50005", '.', true, -25000},
        {"-2.50015", '.', true, -25002},
        {"+7", '.', true, 70000},
        {"7.", '.', true, 70000},
        {".5", '.', true, 5000},
        {"922337203685477.5807", '.', true, std::numeric_limits<int64_t>::max()},
        {"-922337203685477.5808", '.', true, std::numeric_limits<int64_t>::min()},
        {"", '.', false, 0},
        {"   ", '.', false, 0},
        {"-", '.', false, 0},
        {".", '.', false, 0},
        {"1.2.3", '.', false, 0},
        {"1e5", '.', false, 0},
        {"12a", '.', false, 0},
        {"1 000", '.', false, 0},
    };
    for (const auto& c : cases) {
        // The preset of -1 makes a successful parse prove it wrote the result. After a failed
        // parse the output is not checked.
        Currency out = Currency::FromRaw(-1);
        EXPECT_EQ(Currency::TryParse(QString::fromUtf8(c.text), QLatin1Char(c.separator), out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out.raw(), c.raw) << c.text;
        }
    }
}

// Out-of-range input raises instead of returning false or clamping. This holds for text one past
// the int64 raw maximum, text of any length, doubles that are too large or not finite, and longs
// whose times-10000 overflows. It also holds for arithmetic past either end, negating the minimum,
// and rounding the maximum up to a whole unit.
TEST(Currency, OutOfRangeRaisesOverflow) {
    Currency out;
    ExpectOverflow([&] { Currency::TryParse("922337203685477.5808", '.', out); }, "text above the maximum");
    ExpectOverflow([&] { Currency::TryParse("99999999999999999999999999999", '.', out); }, "very long text");
    ExpectOverflow([] { Currency::FromDouble(1e15); }, "double above the maximum");
    ExpectOverflow([] { Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()); }, "NaN");
    ExpectOverflow([] { Currency::FromDouble(-std::numeric_limits<double>::infinity()); }, "infinity");
    ExpectOverflow([] { Currency::FromLong(std::numeric_limits<int64_t>::max() / 10000 + 1); }, "long");
    const Currency max = Currency::FromRaw(std::numeric_limits<int64_t>::max());
    const Currency min = Currency::FromRaw(std::numeric_limits<int64_t>::min());
    ExpectOverflow([&] { (void)(max + Currency::FromRaw(1)); }, "sum");
    ExpectOverflow([&] { (void)(min - Currency::FromRaw(1)); }, "difference");
    ExpectOverflow([&] { (void)(-min); }, "negation");
    ExpectOverflow([&] { (void)(max * Currency::FromLong(2)); }, "product");
    ExpectOverflow([&] { (void)(max * int64_t{2}); }, "product by an integer");
    ExpectOverflow([&] { (void)max.rounded(0); }, "rounding up past the maximum");
}

// A product divides the raw product by 10000 with half to even: 5 × 5000 = 25000 gives 2.5, hence
// 2, and 15 × 5000 gives 7.5, hence 8. Dividing one Currency by another gives a plain double.
TEST(Currency, ArithmeticKeepsTenThousandths) {
    const Currency a = Currency::FromRaw(12345);   // 1.2345
    const Currency b = Currency::FromRaw(30000);   // 3
    EXPECT_EQ((a + b).raw(), 42345);
    EXPECT_EQ((a - b).raw(), -17655);
    EXPECT_EQ((a * b).raw(), 37035);
    EXPECT_EQ((Currency::FromRaw(5) * Currency::FromRaw(5000)).raw(), 2);   // 0.00025 to even
    EXPECT_EQ((Currency::FromRaw(15) * Currency::FromRaw(5000)).raw(), 8);  // 0.00075 to even
    EXPECT_EQ((a * int64_t{3}).raw(), 37035);
    EXPECT_DOUBLE_EQ(b / Currency::FromRaw(15000), 2.0);
    EXPECT_LT(a, b);
}

// rounded(d) rounds half to even at d decimals but keeps the raw scale: 12250 at 2 gives 12200
// while 12251 gives 12300. toFixed writes exactly d decimals with the given separator, '.' by
// default, and -1 rounds to "0,00" with no sign. toInvariantString drops trailing zeros and a bare
// point, so 30000 gives "3".
TEST(Currency, RoundingAndTextForms) {
    const struct {
        int64_t raw;
        int decimals;
        int64_t rounded;
        const char* fixedComma;
    } cases[] = {
        {25000, 0, 20000, "2"},       {35000, 0, 40000, "4"},       {-25000, 0, -20000, "-2"},
        {-35000, 0, -40000, "-4"},    {12345, 2, 12300, "1,23"},    {12350, 2, 12400, "1,24"},
        {12250, 2, 12200, "1,22"},    {12251, 2, 12300, "1,23"},    {-12250, 2, -12200, "-1,22"},
        {12345, 4, 12345, "1,2345"},  {-1, 2, 0, "0,00"},           {5, 3, 0, "0,000"},
        {15, 3, 20, "0,002"},         {123456789, 1, 123457000, "12345,7"},
    };
    for (const auto& c : cases) {
        const Currency v = Currency::FromRaw(c.raw);
        EXPECT_EQ(v.rounded(c.decimals).raw(), c.rounded) << c.raw << " @" << c.decimals;
        EXPECT_EQ(v.toFixed(c.decimals, QLatin1Char(',')), QString::fromUtf8(c.fixedComma)) << c.raw;
    }
    EXPECT_EQ(Currency::FromRaw(12345000).toFixed(2), "1234.50");
    const struct {
        int64_t raw;
        const char* text;
    } invariant[] = {{0, "0"}, {30000, "3"}, {125000, "12.5"}, {-1, "-0.0001"}, {-123400, "-12.34"}};
    for (const auto& c : invariant) EXPECT_EQ(Currency::FromRaw(c.raw).toInvariantString(), c.text);
}

}  // namespace
