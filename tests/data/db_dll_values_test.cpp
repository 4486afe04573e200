/*
 * Checks the DB_Dll helpers that turn values into SQL literals, sort ADO field type codes into
 * categories, and cut table and file names apart. The literal test runs every case twice, once for
 * each decimal separator set through vb::RegionalSettings, and restores the test defaults at the
 * end. The name tests check the returned text and, for stSTF and StripOwner, what the by-reference
 * argument holds afterwards. Cuts that the input cannot give must raise vb::VbError number 5.
 */
#include <gtest/gtest.h>

#include "data/db_dll.h"
#include "platform/vb/currency.h"
#include "platform/vb/regional.h"
#include "platform/vb/testing/regional.h"

namespace {

// Makes the thousands separator the other one of comma and dot, so the two never coincide: ','
// gets '.', and '.' gets ','.
void SetDecimalSeparator(QChar decimal) {
    vb::RegionalSettings r;
    r.decimalSeparator = decimal;
    r.thousandsSeparator = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    vb::RegionalSettings::Set(r);
}

TEST(SQLValue, LiteralsUnderBothDecimalSeparators) {
    struct Case {
        QVariant value;
        const char* tipo;
        const char* expected;
    };
    // The expected literals are the same under both separators, so SQLValue must always write a
    // dot as the decimal mark, whatever the regional settings say.
    for (const QChar sep : {QLatin1Char(','), QLatin1Char('.')}) {
        SetDecimalSeparator(sep);
        // The text amount is typed with the current separator. This checks that a string is read
        // by the regional settings and written back with a dot, e.g. "1234,5" under comma gives
        // 1234.5.
        const QString amount = sep == QLatin1Char(',') ? QStringLiteral("1234,5") : QStringLiteral("1234.5");
        // With tipo "@", an empty value gives 0; with a quote tipo or an unknown tipo, it gives
        // NULL. Quoted text has each inner quote doubled, so the value stays one literal. An empty
        // tipo passes text unquoted, as for getdate(). The raw currency 101000 is expected as
        // 10.1.
        const Case cases[] = {
            {amount, "@", "1234.5"},
            {QVariant(1234.5), "@", "1234.5"},
            {QVariant::fromValue(vb::Currency::FromRaw(101000)), "@", "10.1"},
            {QVariant(7), "@", "7"},
            {QVariant(), "@", "0"},
            {QVariant(), "'", "NULL"},
            {QVariant(), "x", "NULL"},
            {QStringLiteral("abc"), "'", "'abc'"},
            {QStringLiteral("O'Brien"), "'", "'O''Brien'"},
            {QStringLiteral("x' OR '1'='1"), "'", "'x'' OR ''1''=''1'"},
            {QStringLiteral("getdate()"), "", "getdate()"},
            {QVariant(12), "$", "12"},
        };
        // The failure message names the value, the tipo and the separator, so a failing row can be
        // found in the table.
        for (const Case& c : cases)
            EXPECT_EQ(DB_Dll::SQLValue(c.value, QString::fromLatin1(c.tipo)), QString::fromUtf8(c.expected))
                << c.value.toString().toStdString() << " " << c.tipo << " under " << sep.toLatin1();
    }
    // EXPECT failures do not stop the test, so this reset always runs; without it the dot setting
    // from the last pass would carry into later tests.
    vb::testing::ResetRegionalSettings();
}

TEST(SQLValue, TypeTestsFollowTheAdoCodes) {
    struct Case {
        int code;
        bool date, text, numeric, currency, boolean;
    };
    // Each code should report at most one category, and 0 and 204 report none. ADOComilla needs no
    // column of its own, since the loop derives it: a quote for date or text codes, empty text
    // otherwise.
    const Case cases[] = {
        {7, true, false, false, false, false},    {133, true, false, false, false, false},
        {135, true, false, false, false, false},  {64, true, false, false, false, false},
        {8, false, true, false, false, false},    {129, false, true, false, false, false},
        {202, false, true, false, false, false},  {203, false, true, false, false, false},
        {2, false, false, true, false, false},    {131, false, false, true, false, false},
        {21, false, false, true, false, false},   {6, false, false, false, true, false},
        {11, false, false, false, false, true},   {0, false, false, false, false, false},
        {204, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DB_Dll::adodate(c.code), c.date) << c.code;
        EXPECT_EQ(DB_Dll::ADOText(c.code), c.text) << c.code;
        EXPECT_EQ(DB_Dll::ADONumeric(c.code), c.numeric) << c.code;
        EXPECT_EQ(DB_Dll::ADOCurrency(c.code), c.currency) << c.code;
        EXPECT_EQ(DB_Dll::ADOBoolean(c.code), c.boolean) << c.code;
        EXPECT_EQ(DB_Dll::ADOComilla(c.code), c.date || c.text ? QStringLiteral("'") : QString()) << c.code;
    }
    // The provider getters must return these exact names.
    EXPECT_EQ(DB_Dll::pSQLOLEDB(), "SQLOLEDB");
    EXPECT_EQ(DB_Dll::pJETOLEDB40(), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(DB_Dll::pJETOLEDB35(), "Microsoft.Jet.OLEDB.3.51");
}

TEST(NameRoutines, TakeNamesApart) {
    struct Case {
        const char* name;
        bool part;
        const char* stf;
        const char* stfArgument;  // what the argument holds afterwards
    };
    // For a two-part name, stSTF gives the part after the dot when part is true and the part
    // before it when false, leaving the argument alone. For a three-part name it drops the first
    // part and also writes the result back, e.g. base.dbo.TABLA with false gives dbo.TABLA twice.
    // A dotless name with true comes back whole.
    const Case cases[] = {
        {"dbo.TABLA", true, "TABLA", "dbo.TABLA"},
        {"dbo.TABLA", false, "dbo", "dbo.TABLA"},
        {"TABLA", true, "TABLA", "TABLA"},
        {"base.dbo.TABLA", false, "dbo.TABLA", "dbo.TABLA"},
    };
    for (const Case& c : cases) {
        QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(DB_Dll::stSTF(name, c.part), QString::fromUtf8(c.stf)) << c.name;
        EXPECT_EQ(name, QString::fromUtf8(c.stfArgument)) << c.name;
    }
    // StripOwner both returns the name without its owner prefix and stores it in the argument; a
    // bare name comes back unchanged.
    QString owner = QStringLiteral("dbo.T");
    EXPECT_EQ(DB_Dll::StripOwner(owner), "T");
    EXPECT_EQ(owner, "T");
    QString bare = QStringLiteral("T");
    EXPECT_EQ(DB_Dll::StripOwner(bare), "T");

    // AddBrackets wraps only a name with a space and leaves a bracketed one as it is. StripConnect
    // drops the text from " ->" on. StripFileName keeps the folder for either kind of slash and
    // gives empty text for a bare file name.
    EXPECT_EQ(DB_Dll::AddBrackets("Mi Tabla"), "[Mi Tabla]");
    EXPECT_EQ(DB_Dll::AddBrackets("[Mi Tabla]"), "[Mi Tabla]");
    EXPECT_EQ(DB_Dll::AddBrackets("Tabla"), "Tabla");
    EXPECT_EQ(DB_Dll::StripBrackets("[Mi Tabla]"), "Mi Tabla");
    EXPECT_EQ(DB_Dll::StripBrackets("Tabla"), "Tabla");
    EXPECT_EQ(DB_Dll::StripConnect("TABLA ->ODBC"), "TABLA");
    EXPECT_EQ(DB_Dll::StripConnect("TABLA"), "TABLA");
    EXPECT_EQ(DB_Dll::StripFileName("datos/empresa/base.mdb"), "datos/empresa");
    EXPECT_EQ(DB_Dll::StripFileName("C:\\datos\\base.mdb"), "C:\\datos");
    EXPECT_EQ(DB_Dll::StripFileName("base.mdb"), "");
}

TEST(NameRoutines, ImpossibleCutsRaise) {
    // Each call asks for a cut the input cannot give: the part before a dot in a dotless name, the
    // table before "->" when nothing precedes it, and the inside of a lone "[".
    const std::function<void()> calls[] = {
        [] {
            QString n = QStringLiteral("TABLA");
            DB_Dll::stSTF(n, false);
        },
        [] { DB_Dll::StripConnect("->x"); },
        [] { DB_Dll::StripBrackets("["); },
    };
    for (const auto& call : calls) {
        try {
            call();
            // Reached only if the call returned normally, which counts as a failure. Another
            // exception type escapes the catch and fails the test through gtest.
            ADD_FAILURE() << "no error";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number, 5);
        }
    }
}

}  // namespace
