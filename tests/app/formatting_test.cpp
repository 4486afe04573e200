/*
 * Checks the text helpers of ModGlobal: FmtMoneda's amount formatting, TextoABooleano,
 * ObtenerCampo and the date patterns with FormatearFecha. Amount cases are written once in the ","
 * decimal convention and run under both conventions by swapping "," and "." in input and expected
 * text. UseSeparators changes regional settings for the whole process, so TearDown restores them
 * and clears gCantidadDecimales after every test.
 */
#include "app/formatting.h"
#include "app/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include "app/configuracion.h"
#include "platform/vb/currency.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"

#include <gtest/gtest.h>

namespace {

using namespace ModGlobal;

// Regional settings with `decimal` as decimal separator and the other one of ","
// and "." as thousands separator.
void UseSeparators(char decimal, int currencyDigits = 2) {
    vb::RegionalSettings s;
    s.decimalSeparator = QLatin1Char(decimal);
    // The thousands separator is always the other mark: '.' as decimal gives "," for thousands.
    s.thousandsSeparator = QLatin1Char(decimal == ',' ? '.' : ',');
    s.currencyDigits = currencyDigits;
    vb::RegionalSettings::Set(s);
}

// A text written with "," as decimal and "." as thousands separator, in the
// convention of `decimal`.
QString inConvention(const QString& commaForm, char decimal) {
    if (decimal == ',') return commaForm;
    QString s = commaForm;
    // Swaps both marks in one pass, so "1.234,50" becomes "1,234.50"; two replace calls in a row
    // would merge them into one character.
    for (QChar& c : s) c = c == QLatin1Char(',') ? QLatin1Char('.') : c == QLatin1Char('.') ? QLatin1Char(',') : c;
    return s;
}

class Formatting : public ::testing::Test {
protected:
    void TearDown() override {
        vb::testing::ResetRegionalSettings();
        ModGlobal::testing::ResetGlobalsConfiguracion();
    }
};

TEST_F(Formatting, FmtMonedaUnderBothDecimalSeparators) {
    // Codes: -1 uses gCantidadDecimales, falling back to the currency digits when it is empty,
    // blank or "0"; 0 uses the currency digits; -2 gives no decimals; -3 returns the text
    // untouched; a positive code is the number of decimals.
    const struct {
        const char* amount;  // as the operator types it, "," as decimal separator
        int code;
        bool thousands;
        const char* configured;  // gCantidadDecimales
        const char* result;      // "," decimals, "." thousands
    } cases[] = {
        {"1234,5", -1, true, "2", "1.234,50"},
        {"1234,5", -1, false, "2", "1234,50"},
        {"1234,5", -1, true, "", "1.234,50"},   // no configuration: the currency digits
        {"1234,5", -1, true, " ", "1.234,50"},
        {"1234,5", -1, true, "0", "1.234,50"},
        {"1234,5", -1, false, "3", "1234,500"},
        {"1234,5", 0, true, "", "1.234,50"},
        {"1234,5", -2, false, "", "1234"},     // no decimals, no trailing separator
        {"1234,5", -2, true, "", "1.234"},
        {"2,5", -2, false, "", "2"},           // ties to even
        {"3,5", -2, false, "", "4"},
        {"-2,5", -2, false, "", "-2"},
        {"1234567,125", 2, true, "", "1.234.567,12"},
        {"1234567,135", 2, true, "", "1.234.567,14"},
        {"-1234,5", 3, true, "", "-1.234,500"},
        {"0,5", 6, false, "", "0,500000"},     // beyond the fourth decimal: zeros
        {"-0,004", 2, false, "", "0,00"},
        {"999", 2, true, "", "999,00"},
        {"1000", 2, true, "", "1.000,00"},
        {"123456789012,3456", 4, true, "", "123.456.789.012,3456"},
        {"", 2, false, "", "0,00"},           // an empty amount is zero
        {"", -2, false, "", "0"},
        {"abc", 2, false, "", "0,00"},
        {"1.234,5", -3, true, "", "1.234,5"},  // -3: the text unchanged
    };
    for (char decimal : {',', '.'}) {
        UseSeparators(decimal);
        for (const auto& c : cases) {
            gCantidadDecimales = c.configured;
            // A -3 case is not converted, since its text must come back exactly as given under
            // either convention.
            const QString amount = c.code == -3 ? QString(c.amount) : inConvention(c.amount, decimal);
            const QString expected = c.code == -3 ? QString(c.result) : inConvention(c.result, decimal);
            EXPECT_EQ(FmtMoneda(amount, c.code, c.thousands).toStdString(), expected.toStdString())
                << c.amount << " code " << c.code << " under '" << decimal << "'";
        }
    }
}

TEST_F(Formatting, FmtMonedaTakesTheRegionalCurrencyDigitsAndAmountsThatAreNotText) {
    UseSeparators(',', 3);
    // With 3 currency digits, code 0 and an empty gCantidadDecimales with code -1 both give three
    // decimals.
    EXPECT_EQ(FmtMoneda("1,5", 0, false), "1,500");
    gCantidadDecimales.clear();
    EXPECT_EQ(FmtMoneda("1,5", -1, false), "1,500");
    UseSeparators('.', 0);
    // With 0 currency digits, 1234.5 rounds to even, giving 1,234.
    EXPECT_EQ(FmtMoneda("1234.5", 0, true), "1,234");
    // FromRaw counts ten-thousandths: 125000 is 12.5, shown as "12.50"; a double is also accepted.
    EXPECT_EQ(FmtMoneda(QVariant::fromValue(vb::Currency::FromRaw(125000)), 2, false), "12.50");
    EXPECT_EQ(FmtMoneda(QVariant(1234.5), 1, true), "1,234.5");
    EXPECT_EQ(FmtMoneda("not a number", -3, true), "not a number");
}

TEST_F(Formatting, FmtMonedaRaisesWhenTheDecimalsEndUpNegative) {
    UseSeparators(',');
    gCantidadDecimales = "-1";
    // With gCantidadDecimales at "-1", codes -1, -4 and -10 all leave a negative decimal count,
    // which must raise VbError number 5.
    for (int code : {-1, -4, -10}) {
        try {
            FmtMoneda("1", code, false);
            ADD_FAILURE() << "code " << code << ": no error";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number, 5) << code;
        }
    }
}

TEST_F(Formatting, TextoABooleanoComparesFixedWords) {
    const struct {
        const char* text;
        bool byDefault;
        bool result;
    } cases[] = {
        {"si", true, true},          {" SI", false, false},     {"", true, true},        {"", false, false},
        {"no", true, false},         {"N", true, false},        {"falso", true, false},  {"FALSE", true, false},
        {"0", true, false},          {" NO", true, true},       {"S", false, true},      {"verdadero", false, true},
        {"1", false, true},          {"true", false, true},     {"yes", false, false},   {"Sí", false, false},
        {"2", true, true},           {"SI ", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextoABooleano(QString::fromUtf8(c.text), c.byDefault), c.result)
            << "'" << c.text << "' default " << c.byDefault;
}

TEST_F(Formatting, ObtenerCampoSplitsSeparatedTexts) {
    const struct {
        const char* text;
        int position;
        const char* separator;
        const char* field;
    } cases[] = {
        {"A||C", 2, "|", ""},   {"A||C", 3, "|", "C"},   {"  A | B  ", 2, "|", "B"}, {"A|B|", 3, "|", ""},
        {"A|B|", 2, "|", "B"},  {"ABC", 1, "|", "ABC"},  {"", 1, "|", ""},           {"", 3, "|", ""},
        {"|A", 1, "|", ""},     {"|A", 2, "|", "A"},     {"A|B", 0, "|", ""},        {"A|B", -1, "|", ""},
        {"A|B", 3, "|", ""},    {"AxBXC", 3, "x", "C"},  {"AxBXC", 2, "X", "B"},     {"'1', '2' ,'3'", 2, ",", "'2'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ObtenerCampo(c.text, c.position, c.separator), c.field)
            << "'" << c.text << "' @" << c.position << " '" << c.separator << "'";
}

TEST_F(Formatting, DatePatternsAndTheirFormatting) {
    EXPECT_EQ(FormatoFechaHora(), "dd/mm/yy hh:mm");
    EXPECT_EQ(FormatoFecha(), "dd/mm/yy");
    EXPECT_EQ(FormatoHora(), "hh:mm");
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 3));
    // "mm" means minutes after "hh" or before "ss" and months elsewhere; "nn" is also minutes, and
    // an upper-case pattern reads the same.
    const struct {
        QString pattern;
        const char* text;
    } cases[] = {
        {FormatoFechaHora(), "05/03/24 09:07"},
        {FormatoFecha(), "05/03/24"},
        {FormatoHora(), "09:07"},
        {"hh:mm:ss", "09:07:03"},
        {"mm:ss", "07:03"},          // minutes before seconds
        {"d/m/yyyy", "5/3/2024"},
        {"yyyy-mm-dd hh:nn", "2024-03-05 09:07"},
        {"DD/MM/YY HH:MM", "05/03/24 09:07"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatearFecha(when, c.pattern), c.text) << c.pattern.toStdString();
    // Two-digit years come from the last two digits: 2031 shows as 31.
    EXPECT_EQ(FormatearFecha(QDateTime(QDate(2031, 12, 31), QTime(23, 59, 0)), FormatoFechaHora()), "31/12/31 23:59");
}

}  // namespace
