/*
 * Tests NumeroEnLetras, which spells the whole part of a number in Spanish words, and
 * ImporteEnLetras, which adds a currency word, the cents as "con NN/100" and an optional width.
 * Both read their input with the regional separators. RegionalFixture lets each test pick the
 * decimal and thousands characters, and it restores the defaults in TearDown so the next test does
 * not inherit them. The expected words use the short forms "un" and "veintiun" even at the end,
 * and they put accents only on millón and billón.
 */
#include "printing/importe_en_letras.h"
#include "platform/vb/testing/regional.h"

#include "platform/vb/regional.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* entrada;
    const char* esperado;
};

class RegionalFixture : public ::testing::Test {
protected:
    // Both separators are set together, because the parsing expected below depends on both: one
    // splits off the fraction and the other is skipped inside the whole part.
    void UsarSeparador(char decimal, char miles) {
        vb::RegionalSettings r;
        r.decimalSeparator = QLatin1Char(decimal);
        r.thousandsSeparator = QLatin1Char(miles);
        vb::RegionalSettings::Set(r);
    }
    void TearDown() override { vb::testing::ResetRegionalSettings(); }
};

using NumeroEnLetrasTest = RegionalFixture;

// Up to twelve digits, large numbers are built as thousands of millions: "mil millones", not "un
// billón". From thirteen digits on, billones come in. The singular form "un millón" holds up to 1
// 999 999, and "1001000" reads "un millón un mil".
TEST_F(NumeroEnLetrasTest, SpellsWholeNumbersOfEveryGroup) {
    // With comma decimals and point thousands, "1.200" is one thousand two hundred and "0,4" has a
    // whole part of zero.
    UsarSeparador(',', '.');
    // The fraction is cut, never rounded. A negative number whose whole part is zero loses its
    // sign ("-0,4" gives "cero"). Blank text and text that is not a number also give "cero".
    const Caso casos[] = {
        // units, tens and the joined forms
        {"1", "un"},
        {"7", "siete"},
        {"10", "diez"},
        {"11", "once"},
        {"12", "doce"},
        {"13", "trece"},
        {"14", "catorce"},
        {"15", "quince"},
        {"16", "dieciseis"},
        {"19", "diecinueve"},
        {"20", "veinte"},
        {"21", "veintiun"},
        {"22", "veintidos"},
        {"30", "treinta"},
        {"31", "treinta y un"},
        {"99", "noventa y nueve"},
        // hundreds
        {"100", "cien"},
        {"101", "ciento un"},
        {"110", "ciento diez"},
        {"115", "ciento quince"},
        {"200", "doscientos"},
        {"555", "quinientos cincuenta y cinco"},
        {"999", "novecientos noventa y nueve"},
        // thousands
        {"1000", "mil"},
        {"1001", "mil un"},
        {"1100", "mil cien"},
        {"2000", "dos mil"},
        {"21000", "veintiun mil"},
        {"100000", "cien mil"},
        {"101000", "ciento un mil"},
        {"999999", "novecientos noventa y nueve mil novecientos noventa y nueve"},
        // millions, singular up to 1 999 999
        {"1000000", "un millón"},
        {"1000001", "un millón un"},
        {"1500000", "un millón quinientos mil"},
        {"1001000", "un millón un mil"},
        {"1999999", "un millón novecientos noventa y nueve mil novecientos noventa y nueve"},
        {"2000000", "dos millones"},
        {"2001001", "dos millones un mil un"},
        {"21000000", "veintiun millones"},
        // thousands of millions
        {"1000000000", "mil millones"},
        {"1001000000", "mil un millones"},
        {"2000000000", "dos mil millones"},
        {"5000000000", "cinco mil millones"},
        {"5000000007", "cinco mil millones siete"},
        {"999999999999",
         "novecientos noventa y nueve mil novecientos noventa y nueve millones novecientos noventa y nueve mil "
         "novecientos noventa y nueve"},
        // beyond twelve digits: millions of millions
        {"1000000000000", "un billón"},
        {"1000000000001", "un billón un"},
        {"2000001000000", "dos billones un millón"},
        {"922337203685477",
         "novecientos veintidos billones trescientos treinta y siete mil doscientos tres millones seiscientos "
         "ochenta y cinco mil cuatrocientos setenta y siete"},
        // sign, zero and texts that are not numbers
        {"-1234", "menos mil doscientos treinta y cuatro"},
        {"-1", "menos un"},
        {"0", "cero"},
        {"-0", "cero"},
        {"0,4", "cero"},
        {"-0,4", "cero"},
        {"", "cero"},
        {"   ", "cero"},
        {"abc", "cero"},
        // a fraction is dropped, never rounded up, at the top of the money range too
        {"21,9", "veintiun"},
        {"119524999999999,999",
         "ciento diecinueve billones quinientos veinticuatro mil novecientos noventa y nueve millones "
         "novecientos noventa y nueve mil novecientos noventa y nueve"},
        {"-922337203685476,9999",
         "menos novecientos veintidos billones trescientos treinta y siete mil doscientos tres millones "
         "seiscientos ochenta y cinco mil cuatrocientos setenta y seis"},
        // regional thousands separators and blanks around the number
        {"1.200", "mil doscientos"},
        {" 300 ", "trescientos"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ModGlobal::NumeroEnLetras(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.esperado))
            << "number " << c.entrada;
}

TEST_F(NumeroEnLetrasTest, ReadsTheNumberWithTheRegionalSeparators) {
    // With the separators swapped, "15.75" gives "quince", and the commas of "-2,000,000" are read
    // as thousands.
    UsarSeparador('.', ',');
    const Caso casos[] = {
        {"1,200", "mil doscientos"},
        {"0.4", "cero"},
        {"15.75", "quince"},
        {"-2,000,000", "menos dos millones"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ModGlobal::NumeroEnLetras(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.esperado))
            << "number " << c.entrada;
}

// A width of 0 leaves the words unpadded and uncut in every case below.
struct CasoImporte {
    const char* importe;
    int ancho;
    const char* moneda;
    const char* esperado;
};

using ImporteEnLetrasTest = RegionalFixture;

// Each failure names the amount, the width and the currency, since one call checks many cases.
void Verificar(const std::initializer_list<CasoImporte>& casos) {
    for (const CasoImporte& c : casos)
        EXPECT_EQ(ModGlobal::ImporteEnLetras(QString::fromUtf8(c.importe), c.ancho, QString::fromUtf8(c.moneda)),
                  QString::fromUtf8(c.esperado))
            << "amount " << c.importe << " width " << c.ancho << " currency " << c.moneda;
}

// The cents are the first two decimals, cut rather than rounded: "1200,999" gives 99. Decimals
// that read as 00 drop the cents text entirely, but an amount with no decimals at all still ends
// in "con 00/100". A blank is accepted inside the number ("1 200,50"), and a leading comma means a
// whole part of zero.
TEST_F(ImporteEnLetrasTest, WritesWholePartCurrencyAndCentsUnderCommaDecimals) {
    UsarSeparador(',', '.');
    Verificar({
        {"1200", 0, "Pesos", "mil doscientos Pesos con 00/100"},
        {"1200,5", 0, "Pesos", "mil doscientos Pesos con 50/100"},
        {"1200,05", 0, "Pesos", "mil doscientos Pesos con 05/100"},
        // cents are cut after the second decimal, never rounded
        {"1200,999", 0, "Pesos", "mil doscientos Pesos con 99/100"},
        // cents that read as zero leave no cents text
        {"1200,004", 0, "Pesos", "mil doscientos Pesos"},
        {"1200,00", 0, "Pesos", "mil doscientos Pesos"},
        {"1 200,50", 0, "Pesos", "mil doscientos Pesos con 50/100"},
        {"0,75", 0, "Pesos", "cero Pesos con 75/100"},
        {",50", 0, "Pesos", "cero Pesos con 50/100"},
        {"-1200,5", 0, "Pesos", "menos mil doscientos Pesos con 50/100"},
        {"1000000,01", 0, "Pesos", "un millón Pesos con 01/100"},
        // the currency word is trimmed and put between single blanks
        {"1200,5", 0, " Pesos ", "mil doscientos Pesos con 50/100"},
        {"1200", 0, " Dolares", "mil doscientos Dolares con 00/100"},
        // without a currency word one blank stands between words and cents
        {"1200,5", 0, "", "mil doscientos con 50/100"},
        {"1200", 0, "", "mil doscientos con 00/100"},
        {"1200", 0, "   ", "mil doscientos con 00/100"},
    });
}

TEST_F(ImporteEnLetrasTest, WritesTheCentsUnderPointDecimals) {
    UsarSeparador('.', ',');
    Verificar({
        {"1200.5", 0, "Pesos", "mil doscientos Pesos con 50/100"},
        {"1200", 0, "Pesos", "mil doscientos Pesos con 00/100"},
        {"0.07", 0, "Pesos", "cero Pesos con 07/100"},
        {"21.10", 0, "Pesos", "veintiun Pesos con 10/100"},
    });
}

// When there are decimals, the whole text is fitted to the width: "mil doscientos Pesos con
// 50/100" has 31 characters and is padded to 40, cut to 20 just before " con", or cut to 10.
// Without decimals, only "mil doscientos Pesos" is fitted, and then " con 00/100" (11 characters)
// is added.
TEST_F(ImporteEnLetrasTest, FitsTheWordsIntoTheWidth) {
    UsarSeparador(',', '.');
    Verificar({
        // the body padded to the width
        {"1200,5", 40, "Pesos", "mil doscientos Pesos con 50/100         "},
        // without decimals the cents come after the fitted field: width + 11
        {"1200", 40, "Pesos", "mil doscientos Pesos                     con 00/100"},
        // a short width cuts the body, cents included when the amount has decimals
        {"1200,5", 20, "Pesos", "mil doscientos Pesos"},
        {"1200,5", 10, "Pesos", "mil doscie"},
        {"1200", 10, "Pesos", "mil doscie con 00/100"},
        // a width equal to the body changes nothing
        {"1200,5", 31, "Pesos", "mil doscientos Pesos con 50/100"},
    });
    // The result is 40 + 11 = 51 characters.
    EXPECT_EQ(ModGlobal::ImporteEnLetras(QStringLiteral("1200"), 40, QStringLiteral("Pesos")).size(), 51);
}

}  // namespace
