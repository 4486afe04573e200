/*
 * Checks text helpers for statements and connections: reading a leading number, quoting
 * connection-string values, masking passwords, and reading dates in the regional day and month
 * order. The date cases change the process-wide regional settings and put them back at the end.
 */
#include "data/sql_text.h"
#include "platform/vb/testing/regional.h"

#include <gtest/gtest.h>

#include "platform/ado/ado.h"
#include "platform/vb/regional.h"

namespace {

// Blanks are skipped even between digits ('1 2' gives 12), and only a point separates decimals, so
// '1,5' stops at 1. An exponent and a sign are read, and text with no leading number gives 0.
TEST(SqlText, ValReadsTheLeadingNumberWithAPoint) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"12", 12},  {"  12abc", 12}, {"1.5", 1.5}, {"-3", -3},  {"abc", 0},   {"", 0},
        {"1 2", 12}, {"1e3", 1000},   {"1,5", 1},   {".5", 0.5}, {"0012", 12}, {"+7.25x", 7.25},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(data::Val(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// A value read back from a connection string is the value given, and nothing in
// it can add or replace another attribute.
TEST(SqlText, ConnectionValuesReadBackAsOneValue) {
    // Each value holds a semicolon, quote or brace that would end or split an unquoted value.
    // Parsing the built string must return the raw value and exactly three attributes, so no
    // Server, Pwd or UId inside a value becomes an attribute.
    const char* values[] = {"secreto", "a;b", "x;Server=otro", "\"q", "'q", "{b}c;d", "p}w;d", "x;Pwd=;UId=sa"};
    for (const char* raw : values) {
        const QString v = QString::fromUtf8(raw);
        const QString cs = QStringLiteral("Server=srv;Pwd=") + data::ValorConexion(v) + QStringLiteral(";UId=u;");
        const auto attrs = ado::ParseConnectionString(cs);
        EXPECT_EQ(attrs.value("pwd"), v) << raw;
        EXPECT_EQ(attrs.value("server"), "srv") << raw;
        EXPECT_EQ(attrs.value("uid"), "u") << raw;
        EXPECT_EQ(attrs.size(), 3) << raw;
    }
}

TEST(SqlText, PlainConnectionValuesGoInUnchanged) {
    // Blanks, a backslash, an equals sign and parentheses need no quoting and pass through as
    // given.
    for (const char* raw : {"SRV\\INST", "base datos", "  con blancos ", "clave=1", "(localdb)"})
        EXPECT_EQ(data::ValorConexion(QString::fromUtf8(raw)), QString::fromUtf8(raw));
}

// Passwords become **** whatever the attribute's spelling, letter case, surrounding blanks or
// braced form. Text with no password attribute, such as a login error message, comes back as is.
TEST(SqlText, PasswordsAreMaskedInTexts) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"PROVIDER=SQLOLEDB;Server=s;UId=u;Pwd=secreto;", "PROVIDER=SQLOLEDB;Server=s;UId=u;Pwd=****;"},
        {"Data Source=x;User Id=u;Password={a;b};", "Data Source=x;User Id=u;Password=****;"},
        {"DSN=base; UID=u; PWD=clave", "DSN=base; UID=u; PWD=****"},
        {"x Jet OLEDB:Database Password=abc;", "x Jet OLEDB:Database Password=****;"},
        {"Login failed for user 'sa'.", "Login failed for user 'sa'."},
    };
    for (const auto& c : cases) EXPECT_EQ(data::OcultarClave(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
}

TEST(SqlText, DateLiteralsFollowTheRegionalOrder) {
    struct Case {
        const char* format;
        const char* text;
        QDate expected;  // invalid: not a date
    };
    // Under dd/MM/yyyy, the year 20 reads as 2020, a valid time after the date is ignored, and the
    // ISO form is accepted. A day the month lacks, a lone number, the mask itself or an impossible
    // time give no date, which value_or turns into an invalid QDate.
    const Case cases[] = {
        {"dd/MM/yyyy", "31/12/2020", QDate(2020, 12, 31)},
        {"dd/MM/yyyy", "1/2/2020", QDate(2020, 2, 1)},
        {"dd/MM/yyyy", "31/12/20", QDate(2020, 12, 31)},
        {"dd/MM/yyyy", "31/12/2020 10:30", QDate(2020, 12, 31)},
        {"dd/MM/yyyy", "2020-12-31", QDate(2020, 12, 31)},
        {"dd/MM/yyyy", "31/02/2020", QDate()},
        {"dd/MM/yyyy", "12", QDate()},
        {"dd/MM/yyyy", "DD/MM/YYYY", QDate()},
        {"dd/MM/yyyy", "31/12/2020 99:00", QDate()},
        {"MM/dd/yyyy", "12/31/2020", QDate(2020, 12, 31)},
        {"MM/dd/yyyy", "31/12/2020", QDate()},
    };
    for (const Case& c : cases) {
        vb::RegionalSettings r;
        r.shortDateFormat = QString::fromLatin1(c.format);
        vb::RegionalSettings::Set(r);
        const auto d = data::LeerFecha(QString::fromUtf8(c.text));
        EXPECT_EQ(d.value_or(QDate()), c.expected) << c.format << " " << c.text;
    }
    // A failing EXPECT does not stop the test, so a mismatch in the loop still reaches this reset.
    vb::testing::ResetRegionalSettings();
}

}  // namespace
