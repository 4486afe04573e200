#pragma once
// JSON: a lenient reader of JSON text into ordered dictionaries and collections.
// Besides standard JSON it takes single-quoted strings, unquoted keys, members
// without commas between them, parentheses as blanks and comments of both kinds.
// Problems do not stop the caller: each one adds a line to gErroresJSON and the
// reader concerned returns what it has read so far. There is no writer.
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <utility>
#include <variant>

namespace JSON {

class Diccionario;
class Coleccion;
using DiccionarioRef = std::shared_ptr<Diccionario>;
using ColeccionRef = std::shared_ptr<Coleccion>;

// The JSON null.
struct Nulo {
    bool operator==(const Nulo&) const = default;
};

// A read value: std::monostate is the empty value (nothing read), a number is a
// double read with "." as its decimal point.
using Valor = std::variant<std::monostate, Nulo, QString, double, bool, DiccionarioRef, ColeccionRef>;

// Keys compared exactly, members kept in insertion order.
class Diccionario {
public:
    // Adding a key that is already present raises error 457 and changes nothing.
    void Add(const QString& clave, Valor valor);
    bool Exists(const QString& clave) const { return indice_.contains(clave); }
    // The member's value; the empty value when there is no such member.
    Valor Item(const QString& clave) const;
    int Count() const { return static_cast<int>(miembros_.size()); }
    QList<QString> Keys() const;

private:
    QList<std::pair<QString, Valor>> miembros_;
    QHash<QString, qsizetype> indice_;
};

// An ordered list of values, counted from 1.
class Coleccion {
public:
    void Add(Valor valor) { elementos_.append(std::move(valor)); }
    int Count() const { return static_cast<int>(elementos_.size()); }
    // The element at `indice` (1-based); out of range raises error 9.
    const Valor& Item(int indice) const;

private:
    QList<Valor> elementos_;
};

// The problems met by the last Analizar, one line each.
extern QString gErroresJSON;

// Reads the first object or array of the text: a DiccionarioRef or a
// ColeccionRef, or the empty value when the text (after blanks and comments)
// begins with neither. Never raises; gErroresJSON says what went wrong. Nesting
// deeper than kProfundidadMaxima fails like a member that cannot be read, and
// gErroresJSON stops growing at about kLimiteErrores characters.
Valor Analizar(const QString& texto);

inline constexpr int kProfundidadMaxima = 512;
inline constexpr qsizetype kLimiteErrores = 65536;

// A member read as text: a string as it is, the empty value as "", a number in
// the regional notation, a Boolean as "True" or "False". Null raises error 94, an
// object or an array error 13.
QString ComoTexto(const Valor& valor);

}  // namespace JSON
