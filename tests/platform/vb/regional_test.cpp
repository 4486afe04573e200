/*
 * Tests the process-wide regional settings and the application path. Set changes what Current
 * returns for every later caller until the testing reset puts the system values back. The short
 * date format in use must be purely numeric, and AppPath follows the home the test support sets
 * up, in cleaned form.
 */
#include "platform/vb/regional.h"
#include "platform/vb/testing/regional.h"

#include "testsupport/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(RegionalSettings, TestsSetTheSeparatorsAndResetGoesBackToTheSystem) {
    const vb::RegionalSettings system = vb::RegionalSettings::FromSystem();
    // Only checks that the system settings are usable, since their actual values depend on the
    // machine's locale.
    EXPECT_NE(system.decimalSeparator, system.thousandsSeparator);
    EXPECT_GE(system.currencyDigits, 0);
    vb::RegionalSettings s;
    s.decimalSeparator = QLatin1Char('.');
    s.thousandsSeparator = QLatin1Char(',');
    s.currencyDigits = 3;
    vb::RegionalSettings::Set(s);
    EXPECT_EQ(vb::RegionalSettings::Current().decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(vb::RegionalSettings::Current().currencyDigits, 3);
    // Without this reset the '.' separator and the 3 currency digits would leak into later tests
    // in the same process.
    vb::testing::ResetRegionalSettings();
    EXPECT_EQ(vb::RegionalSettings::Current().decimalSeparator, system.decimalSeparator);
    EXPECT_EQ(vb::RegionalSettings::Current().currencyDigits, system.currencyDigits);
}

TEST(RegionalSettings, TheShortDateFormatWritesDatesAsNumbers) {
    // Numeric formats pass through unchanged. Formats with month names (MMM, MMMM) or a weekday
    // (ddd), and the empty format, all fall back to "dd/MM/yyyy".
    const struct {
        const char* locale;
        const char* expected;
    } cases[] = {
        {"dd/MM/yyyy", "dd/MM/yyyy"}, {"d/M/yy", "d/M/yy"},         {"M/d/yy", "M/d/yy"},
        {"yyyy-MM-dd", "yyyy-MM-dd"}, {"d MMM yyyy", "dd/MM/yyyy"}, {"ddd d MMMM yyyy", "dd/MM/yyyy"},
        {"", "dd/MM/yyyy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vb::RegionalSettings::NumericShortDate(QString::fromLatin1(c.locale)), QString::fromLatin1(c.expected))
            << c.locale;
    // Whatever the machine's locale, FromSystem must already yield a format without month names.
    EXPECT_FALSE(vb::RegionalSettings::FromSystem().shortDateFormat.contains(QLatin1String("MMM")));
}

TEST(AppPath, FollowsMvpagosHomeWithoutATrailingSeparator) {
    testsupport::AppHome home;
    // The home path is compared after QDir::cleanPath, so AppPath is expected in cleaned form with
    // no trailing or doubled separators.
    EXPECT_EQ(vb::AppPath(), QDir::cleanPath(home.path()));
    EXPECT_FALSE(vb::AppPath().endsWith('/'));
}

}  // namespace
