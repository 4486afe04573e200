#include "printing/importe_en_letras.h"

#include "platform/vb/currency.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

#include <QStringList>
#include <cmath>

namespace ModGlobal {

namespace {

// The word tables, indexed by the digit; index 0 is the empty word.
constexpr const char* gUnidades[] = {"", "un", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"};
constexpr const char* gDecenas[] = {"",        "diez",    "veinte",  "treinta", "cuarenta",
                                    "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
// Index 10 ("cien") serves a group that is exactly one hundred.
constexpr const char* gCentenas[] = {"",           "ciento",      "doscientos",  "trescientos",
                                     "cuatrocientos", "quinientos", "seiscientos", "setecientos",
                                     "ochocientos", "novecientos", "cien"};
// Tens that a unit word follows: "dieci" and "veinti" join it, the others leave a blank.
constexpr const char* gDecenasY[] = {"",           "dieci",       "veinti",      "treinta y ", "cuarenta y ",
                                     "cincuenta y ", "sesenta y ", "setenta y ", "ochenta y ", "noventa y "};
// Eleven to fifteen, indexed by the number itself.
constexpr const char* gEspeciales[] = {"", "", "", "", "", "", "", "", "", "", "", "once", "doce", "trece", "catorce", "quince"};

constexpr int kDigitosPorTramo = 12;  // up to 999 999 999 999

QString Palabra(const char* palabra) { return QString::fromUtf8(palabra); }

QString SinBlancosFinales(QString texto) {
    while (texto.endsWith(QLatin1Char(' '))) texto.chop(1);
    return texto;
}

// One group of three digits: hundreds, tens word, units word and a blank.
QString Grupo(int valor) {
    const int centena = valor / 100;
    const int decena = valor / 10 % 10;
    const int unidad = valor % 10;
    const int decenaYUnidad = valor % 100;
    QString decenas;
    QString unidades;
    if (unidad == 0) {
        decenas = Palabra(gDecenas[decena]);
    } else if (decenaYUnidad >= 11 && decenaYUnidad <= 15) {
        decenas = Palabra(gEspeciales[decenaYUnidad]);
    } else {
        unidades = Palabra(gUnidades[unidad]);
        decenas = Palabra(gDecenasY[decena]);
    }
    const QString centenas = Palabra(gCentenas[valor == 100 ? 10 : centena]) + QLatin1Char(' ');
    return centenas + decenas + unidades + QLatin1Char(' ');
}

// The words of exactly twelve digits, tidied; "" for twelve zeros.
QString HastaUnBillon(const QString& doceDigitos) {
    int grupos[4];
    for (int g = 0; g < 4; ++g) grupos[g] = doceDigitos.mid(kDigitosPorTramo - 3 * (g + 1), 3).toInt();
    int mayor = 3;
    while (mayor >= 0 && grupos[mayor] == 0) --mayor;
    const qint64 valor = doceDigitos.toLongLong();
    const bool millones = valor > 999999;
    const bool plural = valor > 1999999;

    QString texto;
    for (int g = 0; g <= mayor; ++g) {
        texto = Grupo(grupos[g]) + texto;
        if ((g == 0 || g == 2) && grupos[g + 1] != 0) texto = QStringLiteral(" mil ") + texto;
        if (g == 1 && millones) texto = (plural ? QStringLiteral(" millones ") : QStringLiteral("un millón ")) + texto;
    }
    QStringList palabras = texto.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (palabras.size() >= 2 && palabras[0] == QLatin1String("un") &&
        (palabras[1] == QLatin1String("un") || palabras[1] == QLatin1String("mil")))
        palabras.removeFirst();
    return palabras.join(QLatin1Char(' '));
}

// The words of a whole number written as plain digits; "" for zero. Above twelve
// digits the leading part counts millions of millions ("billones").
QString EnLetras(const QString& digitos) {
    const QString bajo = digitos.right(kDigitosPorTramo).rightJustified(kDigitosPorTramo, QLatin1Char('0'));
    QString alto = digitos.left(std::max<qsizetype>(0, digitos.size() - kDigitosPorTramo));
    while (alto.startsWith(QLatin1Char('0'))) alto.remove(0, 1);
    QString texto = HastaUnBillon(bajo);
    if (!alto.isEmpty()) {
        const QString billones =
            alto == QLatin1String("1") ? QStringLiteral("un billón") : EnLetras(alto) + QStringLiteral(" billones");
        texto = (billones + QLatin1Char(' ') + texto).trimmed();
    }
    return texto;
}

}  // namespace

QString NumeroEnLetras(const QString& numero) {
    // Read exactly as an amount: a double would round a large amount's
    // fraction into its whole part (119524999999999,999 is 119525000000000 as
    // a double). A number beyond any amount is read as a double.
    QString entero;
    bool negativo = false;
    try {
        const vb::Currency valor = libUtil().TextoAMoneda(numero);
        const int64_t unidades = valor.raw() / vb::Currency::kScale;  // toward zero
        negativo = unidades < 0;
        if (unidades != 0) entero = QString::number(unidades).remove(QLatin1Char('-'));
    } catch (const vb::VbError&) {
        const double valor = libUtil().TextoADoble(numero);
        negativo = valor < 0;
        if (std::isfinite(valor) && std::fabs(valor) >= 1) entero = QString::number(std::trunc(std::fabs(valor)), 'f', 0);
    }
    if (entero.isEmpty()) return QStringLiteral("cero");
    const QString texto = EnLetras(entero);
    return negativo ? QStringLiteral("menos ") + texto : texto;
}

QString ImporteEnLetras(const QString& importe, int ancho, const QString& moneda) {
    const QString parteMoneda =
        moneda.trimmed().isEmpty() ? QStringLiteral(" ") : QLatin1Char(' ') + moneda.trimmed() + QLatin1Char(' ');
    const QChar separador = vb::RegionalSettings::Current().decimalSeparator == QLatin1Char(',') ? QLatin1Char(',')
                                                                                                 : QLatin1Char('.');
    const auto ajustar = [ancho](const QString& cuerpo) {
        return ancho > 0 ? libUtil().AlinearIzquierda(cuerpo, ancho) : cuerpo;
    };
    const QString texto = QString(importe).remove(QLatin1Char(' '));
    const qsizetype posicion = texto.indexOf(separador);
    if (posicion < 0)
        return ajustar(SinBlancosFinales(NumeroEnLetras(texto) + parteMoneda)) + QStringLiteral(" con 00/100");

    const QString entero = texto.left(posicion);
    const QString centavos = (texto.mid(posicion + 1) + QStringLiteral("000")).left(2);
    if (libUtil().TextoADoble(centavos) >= 1)
        return ajustar(NumeroEnLetras(entero) + parteMoneda + QStringLiteral("con ") + centavos + QStringLiteral("/100"));
    return ajustar(SinBlancosFinales(NumeroEnLetras(entero) + parteMoneda));
}

}  // namespace ModGlobal
