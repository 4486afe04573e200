/*
 * Reads lenient JSON text into shared Diccionario and Coleccion trees, and turns single read
 * values back into text. Analizar clears gErroresJSON and runs a Lector over the text. The Lector
 * keeps a 1-based position, a nesting depth and one string buffer, which all of its readers
 * advance or reuse. Saltar skips blanks and comments before each token, and LeerValor dispatches
 * on the current character to the object, array, string, Boolean, null or number reader. Errors
 * raised inside a member or element are caught by the enclosing object or array reader, which adds
 * a line to gErroresJSON and ends that series.
 */
#include "articles/json.h"

#include "articles/c_string_builder.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringView>
#include <cmath>

namespace JSON {

// Cleared by each Analizar and only appended to through Anotar.
QString gErroresJSON;

namespace {

const QString kFinDeLinea = QStringLiteral("\r\n");

constexpr long kLlamadaNoValida = 5;
constexpr long kSinPila = 28;
constexpr long kUsoNoValidoDeNull = 94;
constexpr long kClaveRepetida = 457;
// The largest magnitude a Decimal holds.
constexpr double kMaximoDecimal = 79228162514264337593543950335.0;

// Every error of this reader gives "JSON" as its source.
vb::VbError Error(long numero, const char* descripcion) {
    return vb::VbError(numero, QString::fromLatin1(descripcion), QStringLiteral("JSON"));
}

// A number run as text to a number: optional sign, digits with at most one
// decimal point, optional exponent; anything else is a type mismatch.
double ConvertirNumero(const QString& texto) {
    // For example "-1.5e3" and ".5" match, while "1.2.3", "." and an empty run do not.
    static const QRegularExpression forma(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!forma.match(texto).hasMatch()) throw Error(vb::kTypeMismatch, "Type mismatch");
    bool ok = false;
    // The C locale always reads "." as the decimal point, whatever the regional settings. A result
    // beyond the Decimal range raises overflow instead.
    const double valor = QLocale::c().toDouble(texto, &ok);
    if (!ok || std::abs(valor) > kMaximoDecimal) vb::RaiseOverflow();
    return valor;
}

// The value of up to four characters read as hexadecimal as far as they are hex
// digits; blanks and tabs among them are passed over.
char16_t ValorHexadecimal(QStringView texto) {
    // For example "00e9" gives 0xE9 (233), "4 1" gives 0x41, and "12zz" stops at the first "z"
    // with 0x12.
    char16_t valor = 0;
    for (const QChar c : texto) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) continue;
        const int digito = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digito < 0) break;
        valor = static_cast<char16_t>(valor * 16 + digito);
    }
    return valor;
}

class Lector {
public:
    explicit Lector(const QString& texto) : t_(texto) {}

    // Only an object or an array may start the text. A leading string or number yields the empty
    // value.
    Valor Leer() {
        Saltar();
        if (Dentro() && Actual() == QLatin1Char('{')) return LeerObjeto();
        if (Dentro() && Actual() == QLatin1Char('[')) return LeerArreglo();
        gErroresJSON = QStringLiteral("Invalid JSON");
        return {};
    }

private:
    // Counts one level of nesting for the life of a reader; past the limit the
    // rest of the text is given up, so the enclosing readers end at once.
    class Nivel {
    public:
        // With kProfundidadMaxima at 512, entering a 513th level undoes the count. It then moves
        // the position past the end, so every enclosing LeerSerie sees the end of the text and
        // stops. The error is caught by the nearest object or array reader above.
        explicit Nivel(Lector& lector) : lector_(lector) {
            if (++lector_.profundidad_ > kProfundidadMaxima) {
                --lector_.profundidad_;
                lector_.pos_ = lector_.t_.size() + 1;
                throw Error(kSinPila, "Out of stack space");
            }
        }
        // Runs on every exit, including when an error leaves the reader, so the depth stays
        // balanced.
        ~Nivel() { --lector_.profundidad_; }
        Nivel(const Nivel&) = delete;
        Nivel& operator=(const Nivel&) = delete;

    private:
        Lector& lector_;
    };

    bool Dentro() const { return pos_ >= 1 && pos_ <= t_.size(); }
    QChar Actual() const { return Dentro() ? t_.at(pos_ - 1) : QChar(); }
    bool En(char c) const { return Dentro() && Actual() == QLatin1Char(c); }
    // The view holds `largo` characters from the current one, or the rest of the text when `largo`
    // is -1. It is empty at the end of the text.
    QStringView Desde(qsizetype largo = -1) const {
        return Dentro() ? QStringView(t_).mid(pos_ - 1, largo) : QStringView();
    }
    QString Posicion() const { return QString::number(pos_); }

    // Adds a line to the error text while it is below its limit; the line is only
    // built then.
    template <class Linea>
    void Anotar(Linea linea) {
        // The size is checked before the append, so the text can go past the limit by one line.
        if (gErroresJSON.size() < kLimiteErrores) gErroresJSON += linea() + kFinDeLinea;
    }

    // Parentheses count as blanks. A "/" or "*" outside a comment is passed over even when no
    // comment follows it. A line comment ends at a line break, and a block comment ends at a "/"
    // met while `pendiente` is set.
    void Saltar() {
        bool pendiente = false;   // a "/" or "*" was just met
        bool bloque = false;      // inside a block comment
        bool comentario = false;  // inside any comment
        for (; Dentro(); ++pos_) {
            const QChar c = Actual();
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                // A line break ends a line comment but leaves a block comment open.
                if (!bloque) pendiente = comentario = false;
            } else if (c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('(') ||
                       c == QLatin1Char(')')) {
            } else if (c == QLatin1Char('/')) {
                if (bloque) {
                    if (pendiente) bloque = pendiente = comentario = false;
                } else if (pendiente) {
                    pendiente = false;
                    comentario = true;
                } else {
                    pendiente = true;
                    comentario = false;
                }
            } else if (c == QLatin1Char('*')) {
                if (pendiente) {
                    pendiente = false;
                    comentario = bloque = true;
                } else {
                    pendiente = true;
                }
            } else if (!comentario) {
                // The position is left on the first character that is neither blank nor inside a
                // comment.
                return;
            }
        }
    }

    // The members of an object or the elements of an array, from its opening
    // character to `cierre`: `leerUno` reads one and is false where the reading
    // stops.
    template <class LeerUno>
    void LeerSerie(char cierre, LeerUno leerUno) {
        Saltar();
        ++pos_;  // the "{" or "["
        for (;;) {
            Saltar();
            // The closing character is consumed only here. A series ended by `leerUno` leaves the
            // position where the failed read left it.
            if (En(cierre)) {
                ++pos_;
                break;
            }
            // A comma is optional: without one, the next member is read right away, so "{a:1 b:2}"
            // gives two members.
            if (En(',')) {
                ++pos_;
                Saltar();
            } else if (!Dentro()) {
                // The note shows the last 20 characters of the whole text, not of this series.
                Anotar([&] { return QStringLiteral("Missing '") + QLatin1Char(cierre) + QStringLiteral("': ") + t_.right(20); });
                break;
            }
            if (!leerUno()) break;
        }
    }

    DiccionarioRef LeerObjeto() {
        const Nivel nivel(*this);
        auto objeto = std::make_shared<Diccionario>();
        LeerSerie('}', [&] {
            // The key is read outside the try block. A repeated key is still found only after its
            // value has been read, when Add raises error 457.
            const QString clave = LeerClave();
            try {
                objeto->Add(clave, LeerValor());
            } catch (const vb::VbError& e) {
                Anotar([&] { return e.Description + QStringLiteral(": ") + clave; });
                return false;
            }
            return true;
        });
        return objeto;
    }

    ColeccionRef LeerArreglo() {
        const Nivel nivel(*this);
        auto arreglo = std::make_shared<Coleccion>();
        LeerSerie(']', [&] {
            try {
                // For example, in "[tru]" LeerBooleano notes the error and returns false without
                // moving. Without this check, LeerSerie would call it again at the same spot
                // forever.
                const qsizetype antes = pos_;
                Valor elemento = LeerValor();
                // An invalid literal leaves the position where it was: reading it
                // again would never end.
                if (Dentro() && pos_ == antes) throw Error(kLlamadaNoValida, "Invalid procedure call or argument");
                arreglo->Add(std::move(elemento));
            } catch (const vb::VbError& e) {
                Anotar([&] { return e.Description + QStringLiteral(": ") + Desde(20).toString(); });
                return false;
            }
            return true;
        });
        return arreglo;
    }

    Valor LeerValor() {
        Saltar();
        // At the end of the text, LeerNumero finds no characters and returns the empty value.
        if (!Dentro()) return LeerNumero();
        switch (Actual().unicode()) {
        case '{': return LeerObjeto();
        case '[': return LeerArreglo();
        case '"':
        case '\'': return LeerCadena();
        case 't':
        case 'f': return LeerBooleano();
        case 'n': return LeerNulo();
        default: return LeerNumero();
        }
    }

    QString LeerCadena() {
        Saltar();
        // The opening quote, " or ', is also the only closing one, so '"' holds a plain double
        // quote.
        const QChar cierre = Actual();
        ++pos_;
        // One buffer serves every string of the text, so it is emptied before each one.
        cadena_.Remove(0, cadena_.Length());
        while (Dentro()) {
            const QChar c = Actual();
            if (c == cierre) {
                ++pos_;
                break;
            }
            if (c != QLatin1Char('\\')) {
                cadena_.Append(QString(c));
                ++pos_;
                continue;
            }
            ++pos_;
            // A backslash that is the last character of the text ends the string.
            if (!Dentro()) break;
            const QChar escapado = Actual();
            switch (escapado.unicode()) {
            case '"':
            case '\\':
            case '/':
            case '\'': cadena_.Append(QString(escapado)); ++pos_; break;
            case 'b': cadena_.Append(QString(QChar(8))); ++pos_; break;
            case 'f': cadena_.Append(QString(QChar(12))); ++pos_; break;
            case 'n': cadena_.Append(QString(QChar(10))); ++pos_; break;
            case 'r': cadena_.Append(QString(QChar(13))); ++pos_; break;
            case 't': cadena_.Append(QString(QChar(9))); ++pos_; break;
            case 'u':
                ++pos_;
                cadena_.Append(QString(QChar(ValorHexadecimal(Desde(4)))));
                pos_ += 4;
                break;
            // The backslash is dropped, so "\q" reads as "q".
            default: break;  // the character is read next as an ordinary one
            }
        }
        return cadena_.toString();
    }

    // Characters from "+-0123456789." and "eE" are gathered up to the first other one. For example
    // "12," gives 12 at the comma, while "1-2" fails the form check with a type mismatch.
    Valor LeerNumero() {
        Saltar();
        QString corrida;
        for (; Dentro(); ++pos_) {
            const QChar c = Actual();
            if (!QStringLiteral("+-0123456789.eE").contains(c)) return ConvertirNumero(corrida);
            corrida += c;
        }
        return {};  // the text ended inside the number
    }

    bool LeerBooleano() {
        Saltar();
        // Only lowercase literals match. Any other text starting with "t" or "f" is noted and
        // leaves the position unchanged.
        if (Desde(4) == u"true") {
            pos_ += 4;
            return true;
        }
        if (Desde(5) == u"false") {
            pos_ += 5;
            return false;
        }
        Anotar([&] { return QStringLiteral("Invalid Boolean at position ") + Posicion() + QStringLiteral(" : ") + Desde().toString(); });
        return false;
    }

    Valor LeerNulo() {
        Saltar();
        if (Desde(4) == u"null") {
            pos_ += 4;
            return Nulo{};
        }
        Anotar([&] { return QStringLiteral("Invalid null value at position ") + Posicion() + QStringLiteral(" : ") + Desde().toString(); });
        // An invalid null is read as the empty value, not as Nulo.
        return {};
    }

    // A key, quoted or not, up to its colon. Blanks and line breaks are dropped
    // from it, inside quotes too.
    QString LeerClave() {
        // A quote toggles its quoting, and a colon ends the key only outside quotes. For example
        // `'a b':1` gives the key "ab", and `"a:b":1` gives "a:b".
        Saltar();
        bool dobles = false;
        bool simples = false;
        QString clave;
        while (Dentro()) {
            const QChar c = Actual();
            ++pos_;
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                bool& comillas = c == QLatin1Char('"') ? dobles : simples;
                comillas = !comillas;
                if (comillas) continue;
                // After a closing quote, the key must be followed by a colon. That colon is left
                // for the next pass of the loop, which returns the key.
                Saltar();
                if (!En(':')) {
                    Anotar([&] { return QStringLiteral("Invalid Key at position ") + Posicion() + QStringLiteral(" : ") + clave; });
                    // The key read so far is returned with the position on the character that was
                    // found instead of the colon.
                    return clave;
                }
            } else if (c == QLatin1Char(':')) {
                if (!dobles && !simples) return clave;
                clave += c;
            } else if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QLatin1Char('\t') &&
                       c != QLatin1Char(' ')) {
                clave += c;
            }
        }
        return clave;
    }

    // Only a reference to the caller's text is held, so that text must outlive the reader.
    const QString& t_;
    qsizetype pos_ = 1;  // 1-based; outside 1..length is the end of the text
    // The current nesting depth, raised and lowered by Nivel.
    int profundidad_ = 0;
    cStringBuilder cadena_;  // one buffer for every string of the text
};

}  // namespace

void Diccionario::Add(const QString& clave, Valor valor) {
    if (Exists(clave)) throw Error(kClaveRepetida, "This key is already associated with an element of this collection");
    // The index maps each key to its position in `miembros_`. Lookups go through the hash while
    // Keys keeps the insertion order.
    indice_.insert(clave, miembros_.size());
    miembros_.append({clave, std::move(valor)});
}

Valor Diccionario::Item(const QString& clave) const {
    const auto it = indice_.constFind(clave);
    // A missing key gives the empty value rather than an error.
    return it == indice_.constEnd() ? Valor() : miembros_.at(*it).second;
}

QList<QString> Diccionario::Keys() const {
    QList<QString> claves;
    for (const auto& miembro : miembros_) claves.append(miembro.first);
    return claves;
}

const Valor& Coleccion::Item(int indice) const {
    // Counting starts at 1, so Item(1) is the first element and Item(0) raises error 9.
    if (indice < 1 || indice > elementos_.size()) throw Error(9, "Subscript out of range");
    return elementos_.at(indice - 1);
}

Valor Analizar(const QString& texto) {
    // Clearing first makes gErroresJSON describe only this call.
    gErroresJSON.clear();
    return Lector(texto).Leer();
}

QString ComoTexto(const Valor& valor) {
    struct Visitante {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(Nulo) const { throw Error(kUsoNoValidoDeNull, "Invalid use of Null"); }
        QString operator()(const QString& texto) const { return texto; }
        QString operator()(double numero) const {
            // Up to 15 significant digits are kept before the "." is swapped for the regional
            // separator. For example 1.5 with "," gives "1,5", and 1e20 gives "1e+20".
            return QString::number(numero, 'g', 15).replace(QLatin1Char('.'),
                                                            vb::RegionalSettings::Current().decimalSeparator);
        }
        QString operator()(bool logico) const { return logico ? QStringLiteral("True") : QStringLiteral("False"); }
        QString operator()(const DiccionarioRef&) const { throw Error(vb::kTypeMismatch, "Type mismatch"); }
        QString operator()(const ColeccionRef&) const { throw Error(vb::kTypeMismatch, "Type mismatch"); }
    };
    return std::visit(Visitante{}, valor);
}

}  // namespace JSON
