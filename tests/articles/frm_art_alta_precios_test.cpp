/*
 * Tests the article window's price arithmetic and how it reads typed amounts. Each `Case` fills
 * the cost, margin, price and rate boxes with amounts written with ".", and `Regional` turns "."
 * into the decimal separator under test. It then calls `FrmArtAlta::CalcularPrecio` for one field
 * name and checks the price box, the margin box and `gUltimoPrecio`. Every case runs once under
 * "," and once under ".". Two more tests pass texts to `ErrorDeImporte` and compare the refusal it
 * returns, including texts that are numbers only under the other separator.
 */
#include "articles/frm_art_alta_precios.h"

#include "articles/frm_art_alta_db_test.h"
#include "app/formatting.h"

#include <QRegularExpression>

namespace {

using FrmArtAlta::Ventana;
using articlestest::ArticleDatabaseTest;

enum class Iva { No, Maestro, Clase2, Exento };

struct Case {
    const char* name;
    // Field name given to `CalcularPrecio` as the field that changed; `porUtilidad` is passed as
    // its third argument.
    const char* campo;
    bool porUtilidad;
    const char* costo;
    const char* utilidad;
    const char* precio;
    const char* tasa;
    Iva iva;
    // Expected boxes (amounts written with "." here) and gUltimoPrecio in ten-thousandths.
    const char* precioEsperado;
    const char* utilidadEsperada;
    // 70000 is the 7 the test stores before the call (`FromLong(7)`), so cases expecting 70000
    // assert that `gUltimoPrecio` was left untouched.
    int64_t ultimoPrecio;
};

// Lets googletest print a parameter as just its case name in failure output.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Worked cases: cost 100 with margin 30 gives 130, and 21% VAT makes it 157.30. A blank or 0 rate
// takes the configured 10.5: 100·1.20 = 120, then ·1.105 = 132.60. Going back from price 157.3 at
// 21% gives net 130, so the margin is 30. Price 100 on cost 30 gives margin 233.33, rounded to the
// two configured decimals.
const Case kCases[] = {
    {"price from cost and margin with VAT", "Costo", false, "100", "30", "", "21", Iva::Maestro, "157.30", "30", 1573000},
    {"price keeps four decimals, shows two", "Utl_P1", true, "10", "33.3333", "", "", Iva::No, "13.33", "33.3333", 133333},
    {"exempt article gets no VAT", "Utl_P1", true, "100", "30", "", "21", Iva::Exento, "130.00", "30", 1300000},
    {"blank rate takes the configured rate", "Costo", false, "100", "20", "", "", Iva::Maestro, "132.60", "20", 1326000},
    {"rate of 0 takes the configured rate", "Costo", false, "100", "20", "", "0", Iva::Maestro, "132.60", "20", 1326000},
    {"class 2 field adds VAT", "Utl_P2", true, "100", "30", "", "21", Iva::Clase2, "157.30", "30", 1573000},
    {"class 2 setting alone leaves price fields alone", "Costo", false, "100", "30", "", "21", Iva::Clase2, "130.00",
     "30", 1300000},
    {"zero margin leaves the price", "Costo", false, "100", "0", "55", "21", Iva::No, "55", "0", 70000},
    {"negative margin leaves the price", "Utl_P1", true, "100", "-5", "55", "21", Iva::No, "55", "-5", 70000},
    {"blank margin leaves the price", "Utl_P1", true, "100", "", "55", "21", Iva::No, "55", "", 70000},
    {"margin from price with VAT", "Precio", false, "100", "", "157.3", "21", Iva::Maestro, "157.3", "30", 70000},
    {"margin from price without VAT", "precio", false, "120", "7", "150", "21", Iva::No, "150", "25", 70000},
    {"margin rounded to configured decimals", "Precio", false, "30", "", "100", "", Iva::No, "100", "233.33", 70000},
    {"net equal to cost shows 0", "Precio", false, "100", "9", "121", "21", Iva::Maestro, "121", "0", 70000},
    {"net below cost shows 0", "Precio", false, "100", "9", "80", "", Iva::No, "80", "0", 70000},
    {"cost 0 shows 0", "Precio", false, "0", "9", "80", "", Iva::No, "80", "0", 70000},
    {"rate -100 keeps the entered price as net", "Precio", false, "100", "", "150", "-100", Iva::Maestro, "150", "50",
     70000},
    {"another field changes nothing", "TasaIVA", false, "100", "30", "55", "21", Iva::Maestro, "55", "30", 70000},
};

// Combines the database fixture with a parameter pair: a case and the decimal separator character.
class PriceArithmetic : public articlestest::ArticleDatabaseTest,
                        public ::testing::WithParamInterface<std::tuple<Case, char>> {};

// Replaces every "." with the separator, so "157.30" becomes "157,30" under ",". Texts without "."
// and empty texts come back unchanged.
QString Regional(const char* texto, QChar separador) {
    return QString::fromLatin1(texto).replace(QLatin1Char('.'), separador);
}

TEST_P(PriceArithmetic, KeepsCostMarginAndPriceConsistent) {
    const auto& [c, separador] = GetParam();
    const QChar sep = QLatin1Char(separador);
    vb::RegionalSettings regional;
    regional.decimalSeparator = sep;
    // The thousands separator is always the other character, so the two separators never coincide.
    regional.thousandsSeparator = separador == ',' ? QLatin1Char('.') : QLatin1Char(',');
    vb::RegionalSettings::Set(regional);
    // Two decimals for display and for rounding the margin, which is why 13.3333 shows as "13.33".
    ModGlobal::gCantidadDecimales = QStringLiteral("2");
    // Configured rate, written with the current separator, that replaces a blank or zero rate box.
    Configure(QStringLiteral("PIVA"), Regional("10.5", sep));

    Ventana v;
    // Seeds a known value so that an untouched `gUltimoPrecio` can be told apart from one that was
    // written.
    v.gUltimoPrecio = vb::Currency::FromLong(7);
    v.gMaestroArticuloConIva = c.iva == Iva::Maestro || c.iva == Iva::Exento;
    v.gClase2ConIva = c.iva == Iva::Clase2;
    v.Exento = c.iva == Iva::Exento;
    v.txtFields.PonerTexto(QStringLiteral("Costo"), Regional(c.costo, sep));
    v.txtFields.PonerTexto(QStringLiteral("Utl_P1"), Regional(c.utilidad, sep));
    v.txtFields.PonerTexto(QStringLiteral("Precio"), Regional(c.precio, sep));
    v.txtFields.PonerTexto(QStringLiteral("TasaIVA"), Regional(c.tasa, sep));

    FrmArtAlta::CalcularPrecio(v, QString::fromLatin1(c.campo), c.porUtilidad);

    EXPECT_EQ(v.txtFields.Texto(QStringLiteral("Precio")), Regional(c.precioEsperado, sep));
    EXPECT_EQ(v.txtFields.Texto(QStringLiteral("Utl_P1")), Regional(c.utilidadEsperada, sep));
    EXPECT_EQ(v.gUltimoPrecio.raw(), c.ultimoPrecio);
    // Whatever the case, the rate box must still hold what was put there before the call.
    EXPECT_EQ(v.txtFields.Texto(QStringLiteral("TasaIVA")), Regional(c.tasa, sep)) << "the rate box is never written";
    // A calculation must not show the operator any message.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// Crosses the 18 cases with both separators, giving 36 instances.
INSTANTIATE_TEST_SUITE_P(Cases, PriceArithmetic, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(',', '.')),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(std::get<0>(info.param).name);
                             // googletest names allow only letters, digits and "_", so other
                             // characters become "_". The separator suffix keeps the two instances
                             // of a case distinct, e.g. "exempt_article_gets_no_VAT_comma".
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return (name + (std::get<1>(info.param) == ',' ? QStringLiteral("_comma")
                                                                            : QStringLiteral("_point")))
                                 .toStdString();
                         });

// Each text is checked under both separator settings, and the refusal message must match exactly;
// "" means the value is accepted.
TEST_F(ArticleDatabaseTest, ValuesThatCannotBeStoredAsTypedAreRefusedByName) {
    ModGlobal::gCantidadDecimales = QStringLiteral("2");
    for (const char separador : {',', '.'}) {
        const QChar sep = QLatin1Char(separador);
        vb::RegionalSettings regional;
        regional.decimalSeparator = sep;
        regional.thousandsSeparator = separador == ',' ? QLatin1Char('.') : QLatin1Char(',');
        vb::RegionalSettings::Set(regional);
        // The over-maximum message embeds `ImporteMaximo()` as formatted under the current
        // regional settings, so it is rebuilt on every pass.
        const QString maximo = QStringLiteral(" excede el importe maximo que se puede guardar (") +
                               ModGlobal::ImporteMaximo() + QLatin1Char(')');
        const QString rango = QStringLiteral("Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100");
        const struct {
            const char* campo;
            const char* texto;  // "." stands for the decimal separator
            QString mensaje;    // "" when it can be stored
        } casos[] = {
            {"Precio", "549755813888", ""},
            {"Precio", "549755813887.9999", ""},
            {"Precio", "549755813887.99999", "El Precio de venta admite hasta 4 decimales"},
            {"Costo", "549755813887.99991", "El Costo admite hasta 4 decimales"},
            {"Costo", "0.00001", "El Costo admite hasta 4 decimales"},
            {"Costo", "12.340000", ""},
            {"Precio", "549755813888.0001", "El Precio de venta" + maximo},
            {"Costo", "99999999999999999999", "El Costo" + maximo},
            {"Precio", "-1", "El Precio de venta no puede ser negativo"},
            {"Costo", "12abc", "El Costo debe ser numérico"},
            {"Costo", "", ""},
            {"TasaIVA", "21", ""},
            {"TasaIVA", "10.5", ""},
            {"TasaIVA", "100", ""},
            {"TasaIVA", "100.0001", rango},
            {"TasaIVA", "-0.5", rango},
            {"TasaIVA", "1000000", rango},
            {"TasaIVA", "99999999999999999999", rango},
            {"TasaIVA", "10.50001", "La Alicuota de IVA admite hasta 4 decimales"},
            {"TasaIVA", "diez", "La Alicuota de IVA debe ser numérico"},
        };
        // The amount pairs straddle the storable maximum: the whole value and the value with four
        // decimals are accepted, while one ten-thousandth more is refused. A fifth decimal is
        // refused unless it is a trailing zero ("12.340000" passes).
        for (const auto& c : casos) {
            const QString texto = Regional(c.texto, sep);
            // Names the field and the converted text in any failure, since the same case list runs
            // under both separators.
            SCOPED_TRACE(std::string(c.campo) + " " + texto.toStdString());
            EXPECT_EQ(FrmArtAlta::ErrorDeImporte(QLatin1String(c.campo), texto), c.mensaje);
        }
    }
}

// A cost, a price or a rate is read one way only, by the regional separators:
// a text that is a number only with the other separator's meaning is refused
// as no number, never taken as another one.
TEST_F(ArticleDatabaseTest, AmountsAreNeverReadWithTheOtherSeparatorsMeaning) {
    // A fixed decimal separator per case; the text is used exactly as typed, without `Regional`.
    const struct {
        char decimal;
        const char* campo;
        const char* texto;  // as typed
        QString mensaje;    // "" when it can be stored
    } casos[] = {
        {',', "Costo", "12.5", "El Costo debe ser numérico"},
        {',', "Precio", "0.750", "El Precio de venta debe ser numérico"},
        {',', "TasaIVA", "10.5", "La Alicuota de IVA debe ser numérico"},
        {',', "Costo", "1.234,5", ""},
        {',', "Costo", "1.234", ""},
        {'.', "Costo", "12,5", "El Costo debe ser numérico"},
        {'.', "Precio", "0,750", "El Precio de venta debe ser numérico"},
        {'.', "TasaIVA", "10,5", "La Alicuota de IVA debe ser numérico"},
        {'.', "Precio", "1,234.5", ""},
    };
    // The settings are reset on every pass because consecutive cases use different separators.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + " " + c.texto + " under '" + c.decimal + "'");
        vb::RegionalSettings regional;
        regional.decimalSeparator = QLatin1Char(c.decimal);
        regional.thousandsSeparator = c.decimal == ',' ? QLatin1Char('.') : QLatin1Char(',');
        vb::RegionalSettings::Set(regional);
        EXPECT_EQ(FrmArtAlta::ErrorDeImporte(QLatin1String(c.campo), QString::fromUtf8(c.texto)), c.mensaje);
    }
}

}  // namespace
