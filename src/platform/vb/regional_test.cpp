/*
 * Checks that settings set by a test replace the system's and Reset brings them back, and that
 * AppPath follows the test's application folder.
 */
#include "platform/vb/regional.h"

#include "testsupport/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// FromSystem is read first so that the values after Reset can be compared with it; '.' as decimal
// and 3 currency digits differ from the struct's defaults of ',' and 2.
TEST(RegionalSettings, TestsSetTheSeparatorsAndResetGoesBackToTheSystem) {
    const vb::RegionalSettings system = vb::RegionalSettings::FromSystem();
    EXPECT_NE(system.decimalSeparator, system.thousandsSeparator);
    EXPECT_GE(system.currencyDigits, 0);
    vb::RegionalSettings s;
    s.decimalSeparator = QLatin1Char('.');
    s.thousandsSeparator = QLatin1Char(',');
    s.currencyDigits = 3;
    vb::RegionalSettings::Set(s);
    EXPECT_EQ(vb::RegionalSettings::Current().decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(vb::RegionalSettings::Current().currencyDigits, 3);
    vb::RegionalSettings::Reset();
    EXPECT_EQ(vb::RegionalSettings::Current().decimalSeparator, system.decimalSeparator);
    EXPECT_EQ(vb::RegionalSettings::Current().currencyDigits, system.currencyDigits);
}

// The AppHome helper's folder, cleaned, must be what AppPath returns, with no trailing '/'.
TEST(AppPath, FollowsMvpagosHomeWithoutATrailingSeparator) {
    testsupport::AppHome home;
    EXPECT_EQ(vb::AppPath(), QDir::cleanPath(home.path()));
    EXPECT_FALSE(vb::AppPath().endsWith('/'));
}

}  // namespace
