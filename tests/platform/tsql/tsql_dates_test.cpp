// Date texts: the forms the suite writes, and the stored form.
#include "platform/tsql/tsql.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

namespace {

// A case with nullptr must give an empty optional. Any other case must format through ToStoredDate
// exactly as listed. For example, "05/03/24 10:30" reads day 5 and month 3 and stores as
// "2024-03-05 10:30:00". Two-digit years 49 and 50 land in 2049 and 1950, and a time alone, such
// as "10:30", takes the day 1900-01-01.
TEST(TsqlDates, ReadsTheSuitesFormsDayFirst) {
    const struct {
        const char* text;
        const char* stored;  // nullptr: not a date
    } cases[] = {
        {"05/03/2024", "2024-03-05 00:00:00"},
        {" 5/3/2024 ", "2024-03-05 00:00:00"},
        {"05-03-2024", "2024-03-05 00:00:00"},
        {"05.03.2024", "2024-03-05 00:00:00"},
        {"05/03/24 10:30", "2024-03-05 10:30:00"},
        {"05/03/49", "2049-03-05 00:00:00"},
        {"05/03/50", "1950-03-05 00:00:00"},
        {"05/03/2024 10:30:15", "2024-03-05 10:30:15"},
        {"05/03/2024 10:30:15.5", "2024-03-05 10:30:15.500"},
        {"05/03/2024 1:05 p.m.", "2024-03-05 13:05:00"},
        {"05/03/2024 12:05 AM", "2024-03-05 00:05:00"},
        {"2024-03-05", "2024-03-05 00:00:00"},
        {"2024-03-05 10:30:15.123", "2024-03-05 10:30:15.123"},
        {"2024-03-05T10:30:15", "2024-03-05 10:30:15"},
        {"20240305", "2024-03-05 00:00:00"},
        {"10:30", "1900-01-01 10:30:00"},
        {"29/02/2024", "2024-02-29 00:00:00"},
        {"29/02/2023", nullptr},
        {"31/04/2024", nullptr},
        {"05/13/2024", nullptr},
        {"05/03/2024 25:00", nullptr},
        {"05/03/2024 10:3", nullptr},
        {"05/03/202", nullptr},
        {"05/03-2024", nullptr},
        {"05/03/2024x", nullptr},
        {"12.5", nullptr},
        {"2024", nullptr},
        {"", nullptr},
        {"abc", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = ado::tsql::ParseSuiteDate(QString::fromUtf8(c.text));
        if (!c.stored) {
            EXPECT_FALSE(d.has_value());
            continue;
        }
        // ASSERT rather than EXPECT because *d is dereferenced next. A failure returns from the
        // whole test, so the cases after it go unchecked.
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(ado::tsql::ToStoredDate(*d), QString::fromUtf8(c.stored));
    }
}

}  // namespace
