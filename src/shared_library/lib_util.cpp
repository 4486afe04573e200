/*
 * Converts between field values, texts and numbers, and shows the date picker and the error box.
 * Number reading goes through readNumber, which turns a regionally written text into plain text
 * with "." as decimal. numberText tries the regional reading first and then the other separator.
 * The To-number methods and EsNumerico use it only after values that already hold numbers have
 * been converted directly. LeerNumeroTecleado calls readNumber alone, adds stricter rules and
 * parses into Currency to classify typed input. TextoDeValor goes the other way, producing display
 * text with the regional decimal separator and the short date format.
 */
#include "shared_library/lib_util.h"

#include "platform/ui/input_gate.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "shared_library/base_danada.h"
#include "shared_library/global_instance.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLocale>
#include <QRegularExpression>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Reads the text as a number written with `decimal` as decimal separator and,
// when `group` is not null, `group` between groups of three integer digits.
// Returns the number as plain text with "." ("-1234.5"), or nothing.
std::optional<QString> readNumber(const QString& text, QChar decimal, QChar group) {
    // Trace under "," as decimal and "." as group: "1.234.567,5" reads 1, a first group; then 234
    // and 567 as full groups; then "," ends the integer part and ".5" is added, giving
    // "1234567.5".
    qsizetype i = 0;
    QString out;
    // Only one sign is accepted, and a "+" is dropped from the output.
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        if (text[i] == QLatin1Char('-')) out += QLatin1Char('-');
        ++i;
    }
    int digits = 0;
    int groupDigits = 0;  // digits since the last group separator
    bool grouped = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only ASCII digits count, because isDigit alone also accepts the digits of other scripts.
        if (c.isDigit() && c.unicode() < 0x80) {
            out += c;
            ++digits;
            ++groupDigits;
        } else if (!group.isNull() && c == group) {
            // A group separator may close a group of 1 to 3 digits the first time and exactly 3
            // after that. "1.234.567" passes; ".123", "1234.567" and "1.23.456" fail.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3)) return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    // The last group must be complete too, so "1.23" is not a grouped number.
    if (grouped && groupDigits != 3) return std::nullopt;
    // The decimal part may be empty: "5," gives "5." and ",5" gives ".5".
    if (i < text.size() && text[i] == decimal) {
        out += QLatin1Char('.');
        for (++i; i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80; ++i) {
            out += text[i];
            ++digits;
        }
    }
    // Anything left unread, such as a second decimal separator or a letter, makes the whole text
    // fail. So does a text with no digit at all, such as "-".
    if (i != text.size() || digits == 0) return std::nullopt;
    return out;
}

// A text read as a number under the regional separators, else as a plain number
// whose decimal separator is the other one of "." and ","; "" and non-numbers
// give nothing.
std::optional<QString> numberText(const QString& input) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    const vb::RegionalSettings& r = vb::RegionalSettings::Current();
    if (auto n = readNumber(text, r.decimalSeparator, r.thousandsSeparator)) return n;
    // The fallback has no group separator. Under "," as decimal, "1.23", refused above as an
    // incomplete group, reads here as 1.23, while "1.234" was already read the regional way as
    // 1234.
    return readNumber(text, r.decimalSeparator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.'), QChar());
}

bool holdsCurrency(const QVariant& v) { return v.metaType() == QMetaType::fromType<vb::Currency>(); }

bool holdsInteger(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return true;
        default:
            return false;
    }
}

bool holdsFloating(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

QString regionalDecimal(QString text) {
    return text.replace(QLatin1Char('.'), vb::RegionalSettings::Current().decimalSeparator);
}

}  // namespace

QString LibUtil::AlinearDerecha(const QString& texto, int width) const { return texto.rightJustified(width, QLatin1Char(' ')); }

QString LibUtil::AlinearIzquierda(const QString& texto, int width) const {
    return texto.leftJustified(width, QLatin1Char(' '), true);
}

vb::Currency LibUtil::TextoAMoneda(const QVariant& texto) const {
    if (holdsCurrency(texto)) return texto.value<vb::Currency>();
    // Values that already hold numbers convert directly; only other types go through text.
    if (holdsInteger(texto)) return vb::Currency::FromLong(texto.toLongLong());
    if (holdsFloating(texto)) return vb::Currency::FromDouble(texto.toDouble());
    vb::Currency amount;
    // Texts that are not numbers never reach TryParse, so amount keeps its default-constructed
    // value.
    if (const auto n = numberText(texto.toString())) vb::Currency::TryParse(*n, QLatin1Char('.'), amount);
    return amount;
}

int LibUtil::TextoAEntero(const QVariant& texto) const {
    // With the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(TextoADoble(texto));  // ties to even
    // The negated test also catches NaN, which fails both comparisons.
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())) vb::RaiseOverflow();
    return static_cast<int>(rounded);
}

double LibUtil::TextoADoble(const QVariant& texto) const {
    if (holdsCurrency(texto)) return texto.value<vb::Currency>().toDouble();
    if (holdsInteger(texto) || holdsFloating(texto)) return texto.toDouble();
    const auto n = numberText(texto.toString());
    return n ? n->toDouble() : 0.0;
}

bool LibUtil::EsNumerico(const QVariant& valor) const {
    if (holdsCurrency(valor) || holdsInteger(valor) || holdsFloating(valor)) return true;
    // Any other type, such as a date, counts only when its text reads as a number.
    return !valor.isNull() && numberText(valor.toString()).has_value();
}

LibUtil::NumeroTecleado LibUtil::LeerNumeroTecleado(const QString& texto, int decimales) const {
    using Estado = NumeroTecleado::Estado;
    const QString t = texto.trimmed();
    if (t.isEmpty()) return {};
    const vb::RegionalSettings& r = vb::RegionalSettings::Current();
    // Only the regional reading is tried here, unlike numberText, so a text written with the other
    // separator is NoNumerico instead of being reinterpreted.
    std::optional<QString> n = readNumber(t, r.decimalSeparator, r.thousandsSeparator);
    // Groups follow a leading group that is not 0: "0,005" is no thousand-grouped number.
    if (n && !r.thousandsSeparator.isNull()) {
        // The integer part is what comes before the first decimal separator; for "1.234,5" under
        // "," that is "1.234".
        const QString entero = t.section(r.decimalSeparator, 0, 0);
        const QString cifras =
            entero.startsWith(QLatin1Char('-')) || entero.startsWith(QLatin1Char('+')) ? entero.mid(1) : entero;
        // Example under "," as decimal: readNumber takes "0.750" as 750 grouped, but the integer
        // part starts with 0 and holds a separator, so the text is refused.
        if (cifras.contains(r.thousandsSeparator) && cifras.startsWith(QLatin1Char('0'))) n.reset();
    }
    if (!n) return {Estado::NoNumerico, {}};
    vb::Currency valor;
    try {
        // TryParse gets the "." text that readNumber built.
        if (!vb::Currency::TryParse(*n, QLatin1Char('.'), valor)) return {Estado::NoNumerico, {}};
    } catch (const vb::VbError& error) {
        // Only an overflow becomes Excede; any other error from TryParse reaches the caller.
        if (error.Number != vb::kOverflow) throw;
        return {Estado::Excede, {}};
    }
    // A value that Currency can hold but that is beyond the exactly stored range still counts as
    // too large.
    if (valor.exceedsMaxStored()) return {Estado::Excede, {}};
    // The decimals are told from the text, not from the value: near the
    // largest amount a fifth decimal rounds into the fourth.
    const qsizetype punto = n->indexOf(QLatin1Char('.'));
    // Digits past the kept decimals must all be 0. With decimales 2, "1.250" is Leido and "1.255"
    // is Decimales. A decimales value outside 0..4 is clamped first.
    if (punto >= 0)
        for (qsizetype i = punto + 1 + std::clamp(decimales, 0, 4); i < n->size(); ++i)
            if (n->at(i) != QLatin1Char('0')) return {Estado::Decimales, {}};
    return {Estado::Leido, valor};
}

void LibUtil::DescomponerRuta(const QString& ruta, QString& carpeta, QString& nombre, QString& extension,
                              QString& archivo) const {
    // lastIndexOf gives -1 when a separator is absent, so then carpeta is "" and archivo is the
    // whole path. For "C:\d/a.b.txt": carpeta "C:\d/", archivo "a.b.txt", nombre "a.b", extension
    // "txt".
    const qsizetype slash = std::max(ruta.lastIndexOf(QLatin1Char('/')), ruta.lastIndexOf(QLatin1Char('\\')));
    carpeta = ruta.left(slash + 1);
    archivo = ruta.mid(slash + 1);
    // ".profile" gives nombre "" and extension "profile"; "a." gives nombre "a" and extension "".
    const qsizetype dot = archivo.lastIndexOf(QLatin1Char('.'));
    nombre = dot < 0 ? archivo : archivo.left(dot);
    extension = dot < 0 ? QString() : archivo.mid(dot + 1);
}

bool LibUtil::EstaVacio(const QString& texto) const { return texto.trimmed().isEmpty(); }

QVariant LibUtil::ValorNoNulo(const QVariant& valor) const {
    return valor.isNull() ? QVariant(QStringLiteral("")) : valor;
}

int LibUtil::ContarPalabras(const QString& texto) const {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return static_cast<int>(texto.split(blanks, Qt::SkipEmptyParts).size());
}

QString LibUtil::QuitarCaracteres(const QString& texto, const QString& c1, const QString& c2, const QString& c3) const {
    QString out = texto;
    for (const QString& c : {c1, c2, c3})
        if (!c.isEmpty()) out.remove(c);
    return out;
}

QString LibUtil::Reemplazar(const QString& texto, const QString& buscar, const QString& reemplazo) const {
    return ReemplazarTexto(texto, buscar, reemplazo);
}

QString LibUtil::ReemplazarTexto(const QString& texto, const QString& buscar, const QString& reemplazo) const {
    // An empty search text returns the text unchanged.
    if (buscar.isEmpty()) return texto;
    return QString(texto).replace(buscar, reemplazo, Qt::CaseInsensitive);
}

bool LibUtil::ValidarCodigo(const QString& texto) const {
    const QString code = texto.trimmed();
    // isLetterOrNumber accepts any Unicode letter or digit, so accented letters pass.
    return !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool LibUtil::ElegirFecha(QString& fecha) const {
    const QString format = vb::RegionalSettings::Current().shortDateFormat;
    // The dialog lives on the stack and owns the calendar and the buttons, so all of them go when
    // the method returns.
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("ElegirFecha"));
    dialog.setWindowTitle(QStringLiteral("Fecha"));
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("Calendario"));
    calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Argentina));
    // The calendar starts on the date the field holds, read as the field reads it.
    calendar->setSelectedDate(vb::LeerFecha(fecha).value_or(QDate::currentDate()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating a day, by double-click or Enter, accepts the dialog just as the Ok button does.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    // Asked for with a key: the days moved with the arrows typed behind it are the calendar's.
    ui::InputGate::MarkAsked(dialog);
    if (vb::ShowModal(dialog) != QDialog::Accepted) return false;
    // fecha is written only on acceptance, in the short format read when the method started.
    fecha = calendar->selectedDate().toString(format);
    return true;
}

void LibUtil::PrepararFormulario(QWidget*, int) const {}

QVariant LibUtil::Restablecer(int) const { return {}; }

QString LibUtil::LimpiarTexto(const QString& texto) const {
    QString out;
    for (const QChar c : texto)
        if (c.isLetterOrNumber()) out += c;
    return out;
}

QString LibUtil::FormatearCodigo(const QVariant& codigo, std::optional<int> width) const {
    const QString text = TextoDeValor(codigo);
    // A text that is already exactly width long is returned untrimmed. Otherwise blanks are
    // trimmed before padding: " 42" with width 5 gives "   42".
    if (!width || text.size() == *width) return text;
    return text.trimmed().rightJustified(*width, QLatin1Char(' '));
}

int LibUtil::MostrarError(const vb::VbError& error, std::optional<int> botones, const std::optional<QString>& rutina) const {
    if (error.Number == 0) return 0;
    // When BaseDanada::Reportar takes the error, no box is shown here and the answer is
    // vb::vbAbort.
    if (BaseDanada::Reportar(error)) return vb::vbAbort;
    // The description is trimmed; for example "Error 6: Overflow", followed by the routine line
    // when one is given.
    QString prompt = QStringLiteral("Error %1: %2").arg(error.Number).arg(error.Description.trimmed());
    if (rutina) prompt += QStringLiteral("\nRutina: ") + *rutina;
    return vb::MsgBox(prompt, botones.value_or(vb::vbAbortRetryIgnore + vb::vbCritical), error.Source);
}

// Each UTF-8 byte becomes two upper-case hex digits, so "Ñ", two bytes, comes out as "C391".
QString LibUtil::Codificar(const QString& texto) const { return QString::fromLatin1(texto.toUtf8().toHex().toUpper()); }

QString LibUtil::Decodificar(const QString& texto) const {
    // Only an even-length run of hex digits, in either case, is decoded; anything else comes back
    // as is. The empty text matches and decodes to empty.
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})*$"));
    if (!hex.match(texto).hasMatch()) return texto;
    return QString::fromUtf8(QByteArray::fromHex(texto.toLatin1()));
}

QString LibUtil::RutaConBarra(const QString& carpeta) const {
    if (carpeta.isEmpty() || carpeta.endsWith(QLatin1Char('/')) || carpeta.endsWith(QLatin1Char('\\'))) return carpeta;
    return carpeta + QLatin1Char('/');
}

bool LibUtil::EstaEnLista(const QString& valor, const QStringList& lista) const {
    const QString v = valor.trimmed();
    return std::any_of(lista.begin(), lista.end(),
                       [&](const QString& item) { return item.trimmed().compare(v, Qt::CaseInsensitive) == 0; });
}

QString LibUtil::LimpiarCampoFijo(const QString& campo) const {
    QString out = campo.left(campo.indexOf(QChar(0)));  // the whole field when it holds no NUL
    while (out.endsWith(QLatin1Char(' '))) out.chop(1);
    return out;
}

QString LibUtil::TextoDeValor(const QVariant& valor) const {
    if (valor.isNull()) return {};
    // Currency and floating values are formatted with "." and then switched to the regional
    // separator. Fifteen significant digits keep 0.1 as "0.1" instead of showing its binary tail.
    if (holdsCurrency(valor)) return regionalDecimal(valor.value<vb::Currency>().toInvariantString());
    if (holdsFloating(valor)) return regionalDecimal(QString::number(valor.toDouble(), 'g', 15));
    const QString dateFormat = vb::RegionalSettings::Current().shortDateFormat;
    if (valor.typeId() == QMetaType::QDate) return valor.toDate().toString(dateFormat);
    if (valor.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = valor.toDateTime();
        // A date-time at exactly midnight prints as the date alone.
        if (dt.time() == QTime(0, 0)) return dt.date().toString(dateFormat);
        return dt.date().toString(dateFormat) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    // Bool prints as "True" or "False" whatever the locale.
    if (valor.typeId() == QMetaType::Bool) return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return valor.toString();
}

LibUtil& libUtil() { return shared_library::GlobalInstance<LibUtil>(); }
