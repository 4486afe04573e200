/*
 * Tests the utility library's helpers. These read money, integers and doubles from text or
 * variants under both decimal conventions, read typed numbers with their refusal states, pad and
 * format codes, edit text, strip fixed fields, split paths, encode reversibly, build display text,
 * prompt for errors and pick dates. Regional settings change only through the Separators guard,
 * which restores them when it goes out of scope, so each separator-dependent block declares one.
 * Prompts and modal dialogs go through ScriptedOperator, which supplies scripted answers and
 * records what was shown.
 */
#include "shared_library/lib_util.h"
#include "platform/vb/testing/scripted_operator.h"
#include "platform/vb/testing/regional.h"

#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <gtest/gtest.h>
#include <limits>

namespace {

using vb::Currency;

// Regional settings with the given decimal separator (the thousands separator is
// the other one of "," and ".") for the life of the object.
class Separators {
public:
    // Builds a whole settings record rather than editing the current one, so two currency digits
    // and a dd/MM/yyyy short date hold under either separator.
    explicit Separators(char decimal) {
        vb::RegionalSettings s;
        s.decimalSeparator = QLatin1Char(decimal);
        s.thousandsSeparator = QLatin1Char(decimal == ',' ? '.' : ',');
        s.currencyDigits = 2;
        s.shortDateFormat = QStringLiteral("dd/MM/yyyy");
        vb::RegionalSettings::Set(s);
    }
    // Restoring on destruction keeps an early return from a failed assertion from leaking these
    // separators into later tests.
    ~Separators() { vb::testing::ResetRegionalSettings(); }
};

// Looping over both lets one table check the comma and the point convention for every text.
constexpr char kBothSeparators[] = {',', '.'};

TEST(LibUtil, TextoAMonedaReadsTextsUnderBothSeparators) {
    const struct {
        const char* text;
        int64_t underComma;  // ten-thousandths with "," as decimal separator
        int64_t underPoint;  // with "."
    } cases[] = {
        {"", 0, 0},
        {"   ", 0, 0},
        {"1234,5", 12345000, 12345000},   // the other separator as decimal point
        {"1234.5", 12345000, 12345000},
        {"1.234,56", 12345600, 0},        // thousands and decimals of one convention only
        {"1,234.56", 0, 12345600},
        {"1.234", 12340000, 12340},       // fits both: the regional way wins
        {"1,234", 12340, 12340000},
        {"1.234.567", 12345670000, 0},
        {"12.34.567", 0, 0},               // misplaced group separator
        {"-0,5", -5000, -5000},
        {"-0.5", -5000, -5000},
        {" +7 ", 70000, 70000},
        {"0001", 10000, 10000},
        {"0,00005", 0, 0},                 // to even at the fourth decimal
        {"0,00015", 2, 2},
        {"abc", 0, 0},
        {"12abc", 0, 0},
        {"1e3", 0, 0},
        {",", 0, 0},
    };
    for (char sep : kBothSeparators) {
        Separators scope(sep);
        // The expected column follows the active separator, and the message names the separator
        // because each text runs twice.
        for (const auto& c : cases)
            EXPECT_EQ(libUtil().TextoAMoneda(QString::fromUtf8(c.text)).raw(), sep == ',' ? c.underComma : c.underPoint)
                << "'" << c.text << "' under '" << sep << "'";
    }
}

TEST(LibUtil, NumbersConvertWithoutGoingThroughText) {
    for (char sep : kBothSeparators) {
        Separators scope(sep);
        // 1234.5 must give 12345000 under both separators, so a double is scaled directly rather
        // than formatted and parsed again.
        EXPECT_EQ(libUtil().TextoAMoneda(QVariant(1234.5)).raw(), 12345000);
        EXPECT_EQ(libUtil().TextoAMoneda(QVariant(qlonglong(7))).raw(), 70000);
        // A Currency passes through with its raw ten-thousandths untouched, and a null variant
        // reads as zero.
        EXPECT_EQ(libUtil().TextoAMoneda(QVariant::fromValue(Currency::FromRaw(5))).raw(), 5);
        EXPECT_EQ(libUtil().TextoAMoneda(QVariant()).raw(), 0);
        // 7.5 becomes 8, in line with the half-to-even rounding of the text cases below.
        EXPECT_EQ(libUtil().TextoAEntero(QVariant(7.5)), 8);
        EXPECT_DOUBLE_EQ(libUtil().TextoADoble(QVariant::fromValue(Currency::FromRaw(12345))), 1.2345);
    }
}

TEST(LibUtil, WholeNumbersAndDoubles) {
    const struct {
        const char* text;
        int entero;
        double doble;
    } cases[] = {
        {"0001", 1, 1.0},   {"2,5", 2, 2.5},       {"3,5", 4, 3.5},   {"-2,5", -2, -2.5},  {"", 0, 0.0},
        {"abc", 0, 0.0},    {" 12,25", 12, 12.25}, {"1.234,5", 1234, 1234.5}, {"-7", -7, -7.0},
    };
    // Halves round to even in TextoAEntero: "2,5" gives 2, "3,5" gives 4 and "-2,5" gives -2,
    // while TextoADoble keeps the half.
    Separators scope(',');
    for (const auto& c : cases) {
        EXPECT_EQ(libUtil().TextoAEntero(QString::fromUtf8(c.text)), c.entero) << c.text;
        EXPECT_DOUBLE_EQ(libUtil().TextoADoble(QString::fromUtf8(c.text)), c.doble) << c.text;
    }
}

TEST(LibUtil, AmountsBeyondTheirTypeRaiseOverflow) {
    Separators scope('.');
    // One past the largest int, one below the smallest, and a number far beyond int64: each must
    // raise vb::kOverflow rather than wrap.
    for (const char* text : {"2147483648", "-2147483649", "99999999999999999999"}) {
        try {
            const int v = libUtil().TextoAEntero(QString::fromUtf8(text));
            // Reached only when nothing was thrown; the returned value is printed to show what
            // came back instead.
            ADD_FAILURE() << text << " gave " << v;
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number, vb::kOverflow) << text;
        }
    }
    // One above the largest whole Currency amount raises, while the exact maximum with four
    // decimals maps to the int64 maximum raw value.
    EXPECT_THROW(libUtil().TextoAMoneda(QStringLiteral("922337203685478")), vb::VbError);
    EXPECT_EQ(libUtil().TextoAMoneda(QStringLiteral("922337203685477.5807")).raw(), std::numeric_limits<int64_t>::max());
}

TEST(LibUtil, ATypedNumberIsReadOneWayOnlyKeptExactlyOrRefusedByItsReason) {
    using Estado = LibUtil::NumeroTecleado::Estado;
    struct Lectura {
        Estado estado;
        int64_t raw = 0;  // ten-thousandths, when read
    };
    // Only Leido readings carry a raw value; the other states keep raw 0, which is never compared.
    const auto leido = [](int64_t raw) { return Lectura{Estado::Leido, raw}; };
    // A text that is a number only with the other separator's meaning is none.
    const Lectura noNumerico{Estado::NoNumerico}, ambiguo = noNumerico, vacio{Estado::Vacio},
        decimales{Estado::Decimales}, excede{Estado::Excede};
    const struct {
        const char* text;
        // Decimals past kept are refused, but trailing zeros are not counted. "1,23450" with kept
        // 4 reads as 12345, and "5,0" with kept 0 reads as 5. With kept 2, "700,005" under "," has
        // three decimals and is refused, while under "." the comma groups thousands and gives
        // 700005.
        int kept;  // decimals the field keeps
        Lectura underComma;
        Lectura underPoint;
    } cases[] = {
        // A thousands separator between groups of three, after a leading group that is not 0.
        {"1,500", 4, leido(15000), leido(15000000)},
        {"1.500", 4, leido(15000000), leido(15000)},
        {"1.234,5", 4, leido(12345000), ambiguo},
        {"1,234.5", 4, ambiguo, leido(12345000)},
        {"1.234.567", 4, leido(12345670000), ambiguo},
        {"01.500", 4, ambiguo, leido(15000)},
        // The other separator's meaning is never taken.
        {"1,50", 4, leido(15000), ambiguo},
        {"1.50", 4, ambiguo, leido(15000)},
        {"1,5000", 4, leido(15000), ambiguo},
        {"0,005", 4, leido(50), ambiguo},
        {"0.005", 4, ambiguo, leido(50)},
        {"-0.005", 4, ambiguo, leido(-50)},
        {"0,750", 4, leido(7500), ambiguo},
        {"0.750", 4, ambiguo, leido(7500)},
        {"0,158", 4, leido(1580), ambiguo},
        {"1234.5", 4, ambiguo, leido(12345000)},
        {"1234,5", 4, leido(12345000), ambiguo},
        // Decimals beyond those the field keeps are refused, never rounded; zeros are none.
        {"1,23456", 4, decimales, ambiguo},
        {"1.23456", 4, ambiguo, decimales},
        {"1,23450", 4, leido(12345), ambiguo},
        {"0,00004", 4, decimales, ambiguo},
        {"700,005", 2, decimales, leido(7000050000)},  // under "." three digits after "," are a group
        {"700.005", 2, leido(7000050000), decimales},
        {"700,00", 2, leido(7000000), ambiguo},
        {"70,0060", 4, leido(700060), ambiguo},
        {"5", 0, leido(50000), leido(50000)},
        {"5,0", 0, leido(50000), ambiguo},
        {"5,5", 0, decimales, ambiguo},
        // Up to the largest amount stored exactly.
        {"549755813888", 4, leido(5497558138880000), leido(5497558138880000)},
        {"-549755813888", 4, leido(-5497558138880000), leido(-5497558138880000)},
        {"549755813888,0001", 4, excede, ambiguo},
        {"549755813888.0001", 4, ambiguo, excede},
        {"99999999999999999999", 4, excede, excede},
        {"-99999999999999999999", 4, excede, excede},
        // Neither way a number.
        {" 7 ", 4, leido(70000), leido(70000)},
        {"-2", 4, leido(-20000), leido(-20000)},
        {"+2", 4, leido(20000), leido(20000)},
        {"", 4, vacio, vacio},
        {"   ", 4, vacio, vacio},
        {"12a", 4, noNumerico, noNumerico},
        {"abc", 4, noNumerico, noNumerico},
        {"1e3", 4, noNumerico, noNumerico},
        {"12.34.567", 4, noNumerico, noNumerico},
        {"1,2,3,4", 4, noNumerico, noNumerico},
        {",", 4, noNumerico, noNumerico},
        {"-", 4, noNumerico, noNumerico},
    };
    for (char sep : kBothSeparators) {
        Separators scope(sep);
        for (const auto& c : cases) {
            // Each text is read under the active separator with the decimals its field keeps.
            const LibUtil::NumeroTecleado n = libUtil().LeerNumeroTecleado(QString::fromUtf8(c.text), c.kept);
            const Lectura& esperado = sep == ',' ? c.underComma : c.underPoint;
            EXPECT_EQ(n.estado, esperado.estado) << "'" << c.text << "' keeping " << c.kept << " under '" << sep << "'";
            // The value is compared only when both actual and expected readings are Leido, so a
            // wrong state is reported once without a meaningless raw mismatch.
            if (n.leido() && esperado.estado == Estado::Leido)
                EXPECT_EQ(n.valor.raw(), esperado.raw) << "'" << c.text << "' under '" << sep << "'";
        }
    }
}

TEST(LibUtil, EsNumerico) {
    const struct {
        QVariant value;
        bool numeric;
    } cases[] = {
        {QStringLiteral("12"), true},  {QStringLiteral("1,5"), true}, {QStringLiteral(" -3 "), true},
        {QStringLiteral(""), false},   {QStringLiteral("abc"), false}, {QStringLiteral("1,2,3,4"), false},
        {QVariant(), false},           {QVariant(3), true},            {QVariant(2.5), true},
    };
    Separators scope(',');
    // Variants already holding numbers count as numeric and a null one does not; "1,2,3,4" fails
    // because its groups are not of three.
    for (const auto& c : cases) EXPECT_EQ(libUtil().EsNumerico(c.value), c.numeric) << c.value.toString().toStdString();
}

TEST(LibUtil, AlignmentAndCodes) {
    // Right alignment pads on the left up to the width and never truncates, while left alignment
    // cuts "ABCDEF" to four characters.
    EXPECT_EQ(libUtil().AlinearDerecha("12,50", 7), "  12,50");
    EXPECT_EQ(libUtil().AlinearDerecha("12345678,90", 7), "12345678,90");  // never loses digits
    EXPECT_EQ(libUtil().AlinearIzquierda("AB", 4), "AB  ");
    EXPECT_EQ(libUtil().AlinearIzquierda("ABCDEF", 4), "ABCD");
    EXPECT_EQ(libUtil().AlinearIzquierda("", 3), "   ");
    const struct {
        QVariant code;
        int width;
        const char* result;
    } codes[] = {
        {"1", 4, "   1"},       {"   1", 4, "   1"},  {"1   ", 4, "1   "},   {" OPG ", 4, " OPG"},
        {"ABCDEF", 4, "ABCDEF"}, {QVariant(5), 4, "   5"}, {"", 4, "    "}, {"A", 25, "                        A"},
    };
    // Codes shorter than the width are padded on the left, "ABCDEF" is kept whole past the width,
    // an empty code becomes all spaces and an integer variant is formatted like text.
    for (const auto& c : codes) EXPECT_EQ(libUtil().FormatearCodigo(c.code, c.width), c.result) << c.result;
    Separators scope(',');
    // With no width given, a double uses the regional comma and gets no padding, and a null
    // variant yields an empty text.
    EXPECT_EQ(libUtil().FormatearCodigo(QVariant(1.5)), "1,5");
    EXPECT_EQ(libUtil().FormatearCodigo(QVariant()), "");
}

TEST(LibUtil, TextEditing) {
    // Words are split on whitespace only, so the underscore keeps "MA_CUENTAS" one word, "*"
    // counts as a word and tabs and line breaks separate.
    EXPECT_EQ(libUtil().ContarPalabras("MA_CUENTAS"), 1);
    EXPECT_EQ(libUtil().ContarPalabras("select * from X"), 4);
    EXPECT_EQ(libUtil().ContarPalabras("  a\tb\r\nc "), 3);
    EXPECT_EQ(libUtil().ContarPalabras(""), 0);
    EXPECT_EQ(libUtil().QuitarCaracteres("'a','b'", "'"), "a,b");
    // QuitarCaracteres takes one or more strings and removes each of them everywhere in the text.
    EXPECT_EQ(libUtil().QuitarCaracteres("a-b.c/d", "-", ".", "/"), "abcd");
    EXPECT_EQ(libUtil().Reemplazar("a*b*", "*", "%"), "a%b%");
    EXPECT_EQ(libUtil().Reemplazar("1,5", ",", "."), "1.5");
    // ReemplazarTexto matches regardless of case and replaces every occurrence; an empty pattern
    // leaves the text unchanged.
    EXPECT_EQ(libUtil().ReemplazarTexto("select * from v_ma_articulos", "V_MA_ARTICULOS", "VT_MA_ARTICULOS"),
              "select * from VT_MA_ARTICULOS");
    EXPECT_EQ(libUtil().ReemplazarTexto("x @@@@9999 y @@@@9999", "@@@@9999", "12"), "x 12 y 12");
    EXPECT_EQ(libUtil().ReemplazarTexto("abc", "", "z"), "abc");
    // EstaEnLista trims and ignores case for " opg" but needs a whole match, so "OP" is not found
    // in "OPG" nor in an empty list.
    EXPECT_TRUE(libUtil().EstaEnLista(" opg", {"PG", "OPG"}));
    EXPECT_FALSE(libUtil().EstaEnLista("OP", {"PG", "OPG"}));
    EXPECT_FALSE(libUtil().EstaEnLista("OP", {}));
    EXPECT_TRUE(libUtil().EstaVacio("   "));
    EXPECT_FALSE(libUtil().EstaVacio(" x "));
    EXPECT_EQ(libUtil().LimpiarTexto("4111 1111-1111 1111"), "4111111111111111");
    // ValidarCodigo accepts letters and digits after trimming, but refuses a decimal point or an
    // empty text.
    EXPECT_TRUE(libUtil().ValidarCodigo(" 0123 "));
    EXPECT_TRUE(libUtil().ValidarCodigo("AB12"));
    EXPECT_FALSE(libUtil().ValidarCodigo("12.5"));
    EXPECT_FALSE(libUtil().ValidarCodigo(""));
}

TEST(LibUtil, FixedFieldsLoseTheirFill) {
    const struct {
        QString field;
        const char* text;
    } cases[] = {
        {QString::fromLatin1("ABC\0\0\0", 6), "ABC"},
        {"ABC   ", "ABC"},
        {" A B  ", " A B"},
        {QString::fromLatin1("\0\0", 2), ""},
        {QString::fromLatin1("AB \0 x", 6), "AB"},
        {"", ""},
    };
    // A fixed field ends at its first null and then loses trailing spaces, but not leading or
    // inner ones: "AB \0 x" yields "AB".
    for (const auto& c : cases) EXPECT_EQ(libUtil().LimpiarCampoFijo(c.field), c.text) << c.text;
}

TEST(LibUtil, PathsAndNulls) {
    QString folder, name, ext, file;
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
        const char* file;
    } cases[] = {
        {"/a/b/foto.Jpg", "/a/b/", "foto", "Jpg", "foto.Jpg"},
        {"C:\\img\\x.tar.gz", "C:\\img\\", "x.tar", "gz", "x.tar.gz"},
        {"sin", "", "sin", "", "sin"},
        {"/a/.b/c", "/a/.b/", "c", "", "c"},
    };
    for (const auto& c : cases) {
        // The four out-parameters are reused across cases, so checking all of them each time also
        // shows earlier values are overwritten. Both slash kinds separate folders, only the last
        // dot starts the extension, and a dot in a folder name does not.
        libUtil().DescomponerRuta(c.path, folder, name, ext, file);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
        EXPECT_EQ(file, c.file) << c.path;
    }
    // A separator is added only when none ends the path, the kind already used is respected, and
    // an empty path stays empty.
    EXPECT_EQ(libUtil().RutaConBarra("/a/b"), "/a/b/");
    EXPECT_EQ(libUtil().RutaConBarra("/a/b/"), "/a/b/");
    EXPECT_EQ(libUtil().RutaConBarra("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(libUtil().RutaConBarra(""), "");
    EXPECT_EQ(libUtil().ValorNoNulo(QVariant()).toString(), "");
    // A typed but null double counts as null too and becomes an empty value.
    EXPECT_EQ(libUtil().ValorNoNulo(QVariant(QMetaType::fromType<double>())).toString(), "");
    EXPECT_EQ(libUtil().ValorNoNulo(QVariant(5)).toInt(), 5);
}

TEST(LibUtil, CodificarIsReversibleAndSafeInACommaSeparatedLine) {
    for (const QString& text : {QString(), QStringLiteral("clave"), QStringLiteral("Año ñ €"), QStringLiteral("a,b c\r\n")}) {
        // The encoded form must decode back, contain no comma, carry no surrounding whitespace and
        // be ASCII only, so it can sit in a comma-separated line.
        const QString encoded = libUtil().Codificar(text);
        EXPECT_EQ(libUtil().Decodificar(encoded), text);
        EXPECT_FALSE(encoded.contains(',')) << encoded.toStdString();
        EXPECT_EQ(encoded, encoded.trimmed());
        EXPECT_TRUE(std::all_of(encoded.begin(), encoded.end(), [](QChar c) { return c.unicode() < 0x80; }));
    }
    // Text that is not an encoded form comes back unchanged.
    EXPECT_EQ(libUtil().Decodificar("no es hex"), "no es hex");
}

TEST(LibUtil, DisplayTextOfValues) {
    Separators scope(',');
    // Raw -123400 is -12.34, shown with the regional comma and the two currency digits.
    EXPECT_EQ(libUtil().TextoDeValor(QVariant::fromValue(Currency::FromRaw(-123400))), "-12,34");
    EXPECT_EQ(libUtil().TextoDeValor(QVariant(0.25)), "0,25");
    EXPECT_EQ(libUtil().TextoDeValor(QVariant(QDate(2024, 3, 5))), "05/03/2024");
    // A date-time at midnight shows only the date; any other time adds hh:mm:ss.
    EXPECT_EQ(libUtil().TextoDeValor(QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0)))), "05/03/2024");
    EXPECT_EQ(libUtil().TextoDeValor(QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)))), "05/03/2024 14:07:09");
    EXPECT_EQ(libUtil().TextoDeValor(QVariant(true)), "True");
    EXPECT_EQ(libUtil().TextoDeValor(QVariant()), "");
}

TEST(LibUtil, MostrarErrorAsksTheOperatorThroughTheMessageSeam) {
    vb::testing::ScriptedOperator op;
    // The first prompt is answered Retry and the second Ignore. The third call passes an empty
    // error, which returns 0 without prompting, so only two prompts are recorded.
    op.answers({vb::vbRetry, vb::vbIgnore});
    const vb::VbError error(3021, "Either BOF or EOF is True", "ADODB.Recordset");
    EXPECT_EQ(libUtil().MostrarError(error, std::nullopt, QStringLiteral("CmdGrabar")), vb::vbRetry);
    EXPECT_EQ(libUtil().MostrarError(error, vb::vbYesNo), vb::vbIgnore);
    EXPECT_EQ(libUtil().MostrarError(vb::VbError()), 0);
    ASSERT_EQ(op.shown().size(), 2);
    // With no buttons given the prompt uses 18. The title is the error's source, and the text
    // carries the number, the description and the context name.
    EXPECT_EQ(op.shown()[0].buttons, 18);
    EXPECT_EQ(op.shown()[0].title, "ADODB.Recordset");
    EXPECT_TRUE(op.shown()[0].prompt.contains("3021"));
    EXPECT_TRUE(op.shown()[0].prompt.contains("Either BOF or EOF is True"));
    EXPECT_TRUE(op.shown()[0].prompt.contains("CmdGrabar"));
    EXPECT_EQ(op.shown()[1].buttons, vb::vbYesNo);
}

TEST(LibUtil, ElegirFechaWritesThePickedDateOrLeavesTheText) {
    Separators scope(',');
    vb::testing::ScriptedOperator op;
    QDate shownFirst;
    // The scripted dialog records the date the calendar opened on, then selects 31 December 2024
    // and accepts.
    op.modal([&](QDialog& d) {
        auto* calendar = d.findChild<QCalendarWidget*>("Calendario");
        shownFirst = calendar->selectedDate();
        calendar->setSelectedDate(QDate(2024, 12, 31));
        d.accept();
        return d.result();
    });
    QString date = "05/03/2024";
    EXPECT_TRUE(libUtil().ElegirFecha(date));
    EXPECT_EQ(shownFirst, QDate(2024, 3, 5));
    EXPECT_EQ(date, "31/12/2024");
    // Closed without a choice: the text stays as it was.
    op.modal([&](QDialog& d) {
        shownFirst = d.findChild<QCalendarWidget*>("Calendario")->selectedDate();
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(libUtil().ElegirFecha(date));
    EXPECT_EQ(date, "31/12/2024");
    // Under a two-digit year (es_AR's short format) the calendar opens in this century.
    vb::RegionalSettings corto = vb::RegionalSettings::Current();
    corto.shortDateFormat = QStringLiteral("dd/MM/yy");
    vb::RegionalSettings::Set(corto);
    // Under dd/MM/yy, "05/03/26" must open on 2026, not 1926.
    date = "05/03/26";
    EXPECT_FALSE(libUtil().ElegirFecha(date));
    EXPECT_EQ(shownFirst, QDate(2026, 3, 5));
}

// The calendar opens on the date the field holds in any form a date field
// takes, whatever the year's digits of the short format; on today otherwise.
TEST(LibUtil, ElegirFechaOpensOnTheDateInEveryFormAFieldTakes) {
    Separators scope(',');
    const struct {
        const char* format;
        const char* text;
        // Two-digit years fall in this century except where that is far ahead: "99" opens on 1999.
        // An impossible date like 31 February, or an empty text, opens on today.
        QDate opens;
    } cases[] = {
        {"dd/MM/yy", "05/03/2026", QDate(2026, 3, 5)},  {"dd/MM/yy", "5/3/26", QDate(2026, 3, 5)},
        {"dd/MM/yyyy", "05/03/26", QDate(2026, 3, 5)},  {"dd/MM/yyyy", "2026-03-05", QDate(2026, 3, 5)},
        {"dd/MM/yyyy", "05.03.2026", QDate(2026, 3, 5)}, {"MM/dd/yyyy", "03/05/2026", QDate(2026, 3, 5)},
        {"dd/MM/yy", "05/03/99", QDate(1999, 3, 5)},    {"dd/MM/yyyy", "31/02/2026", QDate::currentDate()},
        {"dd/MM/yyyy", "", QDate::currentDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " under " + c.format);
        // Only the short date format changes on top of the current settings, so the separators set
        // by scope stay in force.
        vb::RegionalSettings regional = vb::RegionalSettings::Current();
        regional.shortDateFormat = QLatin1String(c.format);
        vb::RegionalSettings::Set(regional);
        vb::testing::ScriptedOperator op;
        QDate shownFirst;
        op.modal([&](QDialog& d) {
            shownFirst = d.findChild<QCalendarWidget*>("Calendario")->selectedDate();
            d.reject();
            return d.result();
        });
        QString date = QLatin1String(c.text);
        EXPECT_FALSE(libUtil().ElegirFecha(date));
        EXPECT_EQ(shownFirst, c.opens);
        // Since every case rejects the dialog, the field text must come back exactly as given.
        EXPECT_EQ(date, QLatin1String(c.text));
    }
}

}  // namespace
