/*
 * Builds reports from text definition files and sends them to a printer, to a PDF for mail or to
 * an on-screen preview. Each public call goes through Preparar, which finds the .rpt file and its
 * subreports. LeerDefinicion parses each one into bands and element templates, and LeerDatos
 * builds a SELECT from the definition's columns, filter and order plus the caller's selection
 * formula, translated by TraductorSeleccion. Compositor then paints each report's bands page by
 * page, expanding field, formula and page-number marks. MotorReportes keeps the formulas loaded by
 * CargarFormulas, the output settings and a cache of read connections keyed by the logon text.
 */
#include "shared_library/motor_reportes.h"

#include "platform/ado/ado.h"
#include "platform/vb/currency.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "shared_library/global_instance.h"
#include "shared_library/lib_sistema.h"

#include <QDateTime>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Source name carried by every error this file raises.
const QString kFuente = QStringLiteral("MotorReportes");

// ---- Report definition ------------------------------------------------------

struct Elemento {
    // A line element uses only linea; a text element uses caja, the font fields, the alignment and
    // plantilla.
    bool esLinea = false;
    // The box's height is left at 0 when parsed; painting derives it from the band's height.
    QRectF caja;        // millimetres inside the band: x, y, width (height from the band)
    QLineF linea;       // millimetres inside the band
    // Font size in points.
    double puntos = 9;
    bool negrita = false;
    bool cursiva = false;
    Qt::Alignment alineacion = Qt::AlignLeft;
    QString plantilla;
};

struct Banda {
    // Band height in millimetres. A detail or summary band grows past it for a row whose wrapped
    // text needs more room.
    double alto = 0;
    QList<Elemento> elementos;
};

struct Definicion {
    QString nombre;
    QSizeF papel{210, 297};  // millimetres, already oriented
    double margen = 10;
    QString fuente = QStringLiteral("DejaVu Sans");
    QStringList tablas;      // upper case
    QString origen;
    QString filtro;
    QString cabecera;        // upper case; the table the page bands read when no row is found
    QStringList orden;       // "TABLE.COLUMN" with an optional leading + or -
    Banda encabezado, detalle, resumen, pie;
    // The order in which columns first appear fixes each column's alias c0, c1, … in the SELECT
    // and its index in the rows of Datos.
    QStringList columnas;    // every "TABLE.COLUMN" the bands and the order name, upper case
};

// Matches three kinds of mark: {@name} for a formula, {#Pagina} for the page number, and
// {TABLE.COLUMN} or {TABLE.COLUMN:mask} for a field. The column part cannot hold a dot or a colon;
// the mask may hold anything but braces. Braced text that fits none of these, such as {x}, stays
// as literal text.
const QRegularExpression& MarcaPlantilla() {
    static const QRegularExpression re(
        QStringLiteral(R"(\{(@[^{}]+|#Pagina|[A-Za-z_][A-Za-z0-9_]*\.[^{}.:]+(?::[^{}]*)?)\})"));
    return re;
}

[[noreturn]] void ErrorFormato(const Definicion& d, int linea, const QString& detalle) {
    throw vb::VbError(MotorReportes::kErrReporteNoDisponible,
                      QStringLiteral("El reporte %1 no se puede leer (línea %2): %3").arg(d.nombre).arg(linea).arg(detalle),
                      kFuente);
}

bool NombreColumnaValido(const QString& columna) {
    // Letters, digits, underscore, blank and hyphen only, with no leading digit or blank, so a
    // bracketed name built from it cannot hold "]".
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_ \-]*$)"));
    return re.match(columna).hasMatch();
}

// "TABLE.COLUMN" in upper case when the table is one of the report's and the
// column is a plain name; "" otherwise.
QString ClaveColumna(const QString& tabla, const QString& columna, const QStringList& tablas) {
    const QString t = tabla.trimmed().toUpper();
    const QString c = columna.trimmed().toUpper();
    // For example ("pagos", " importe") with PAGOS among the tables gives "PAGOS.IMPORTE". A table
    // that is not listed, or a column such as "a]b", gives "", and the caller reports it.
    if (!tablas.contains(t) || !NombreColumnaValido(c)) return {};
    return t + QLatin1Char('.') + c;
}

QString ColumnaSql(const QString& clave) {
    const int punto = clave.indexOf(QLatin1Char('.'));
    // Splits at the first dot, so "PAGOS.IMPORTE" becomes "[PAGOS].[IMPORTE]". Callers pass only
    // keys that ClaveColumna built.
    return QStringLiteral("[%1].[%2]").arg(clave.left(punto), clave.mid(punto + 1));
}

QSizeF Papel(const QString& texto) {
    const QString t = texto.trimmed().toUpper();
    if (t == QLatin1String("A4")) return {210, 297};
    if (t == QLatin1String("CARTA")) return {215.9, 279.4};
    if (t == QLatin1String("OFICIO")) return {215.9, 355.6};
    // A custom size is "width X height" in millimetres, with "." as decimal; "100x150" gives 100
    // by 150 because the text was upper-cased. Anything else gives an empty size, which the caller
    // refuses.
    const QStringList partes = t.split(QLatin1Char('X'));
    bool ok1 = false, ok2 = false;
    if (partes.size() == 2) {
        const double w = partes[0].trimmed().toDouble(&ok1), h = partes[1].trimmed().toDouble(&ok2);
        if (ok1 && ok2 && w > 0 && h > 0) return {w, h};
    }
    return {};
}

QList<double> Numeros(const QString& texto, int cuantos, bool* ok) {
    QList<double> valores;
    const QStringList partes = texto.split(QLatin1Char(','));
    *ok = partes.size() >= cuantos;
    for (int i = 0; *ok && i < cuantos; ++i) valores.append(partes[i].trimmed().toDouble(ok));
    return valores;
}

Elemento LeerTexto(const Definicion& d, int linea, const QString& valor) {
    // Only the first "|" splits, so the template itself may contain "|".
    const int barra = valor.indexOf(QLatin1Char('|'));
    if (barra < 0) ErrorFormato(d, linea, QStringLiteral("falta \"|\" antes del texto"));
    bool ok = false;
    // x, y, width and points are required; a fifth part, if present, holds the style letters.
    const QList<double> n = Numeros(valor.left(barra), 4, &ok);
    if (!ok) ErrorFormato(d, linea, QStringLiteral("se esperan x, y, ancho, puntos, estilo"));
    Elemento e;
    e.caja = QRectF(n[0], n[1], n[2], 0);
    e.puntos = n[3];
    const QStringList partes = valor.left(barra).split(QLatin1Char(','));
    const QString estilo = partes.size() > 4 ? partes[4].trimmed().toUpper() : QString();
    e.negrita = estilo.contains(QLatin1Char('N'));
    e.cursiva = estilo.contains(QLatin1Char('I'));
    e.alineacion = estilo.contains(QLatin1Char('D')) ? Qt::AlignRight
                   : estilo.contains(QLatin1Char('C')) ? Qt::AlignHCenter
                                                       : Qt::AlignLeft;
    // A written "\n" in the file becomes a line break in the template.
    e.plantilla = valor.mid(barra + 1).trimmed().replace(QLatin1String("\\n"), QLatin1String("\n"));
    return e;
}

void RegistrarColumnas(Definicion& d, int linea, const QString& plantilla) {
    // Each field mark is checked against the tables read so far, so the Tablas line must come
    // before any band that uses its tables.
    auto it = MarcaPlantilla().globalMatch(plantilla);
    while (it.hasNext()) {
        const QString marca = it.next().captured(1);
        // Formula and page marks name no column.
        if (marca.startsWith(QLatin1Char('@')) || marca.startsWith(QLatin1Char('#'))) continue;
        const QString campo = marca.section(QLatin1Char(':'), 0, 0);
        const int punto = campo.indexOf(QLatin1Char('.'));
        const QString clave = ClaveColumna(campo.left(punto), campo.mid(punto + 1), d.tablas);
        if (clave.isEmpty()) ErrorFormato(d, linea, QStringLiteral("campo desconocido {%1}").arg(marca));
        // A column named by several elements is selected only once.
        if (!d.columnas.contains(clave)) d.columnas.append(clave);
    }
}

QString LeerArchivoTexto(const QString& ruta, const QString& nombre) {
    QFile f(ruta);
    // A missing or unreadable file gives the same error number as an unknown report name.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw vb::VbError(MotorReportes::kErrReporteNoDisponible, QStringLiteral("No se encuentra el reporte %1").arg(nombre),
                          kFuente);
    return QString::fromUtf8(f.readAll());
}

Definicion LeerDefinicion(const QString& ruta) {
    Definicion d;
    d.nombre = QFileInfo(ruta).fileName();
    // Each line is trimmed below, so indentation and a trailing carriage return do not matter.
    const QStringList lineas = LeerArchivoTexto(ruta, d.nombre).split(QLatin1Char('\n'));
    Banda* banda = nullptr;
    bool enReporte = false;
    // Orden entries are kept raw until the whole file has been read, so they may name tables
    // listed on a later Tablas line.
    QStringList orden;
    for (int i = 0; i < lineas.size(); ++i) {
        const QString linea = lineas[i].trimmed();
        const int numero = i + 1;
        // Blank lines and lines starting with "#" are comments.
        if (linea.isEmpty() || linea.startsWith(QLatin1Char('#'))) continue;
        if (linea.startsWith(QLatin1Char('[')) && linea.endsWith(QLatin1Char(']'))) {
            const QString seccion = linea.mid(1, linea.size() - 2).trimmed().toLower();
            // Section names ignore letter case. [Reporte] holds the report settings, the four band
            // sections switch banda, and any other name is an error. A band section may appear
            // more than once; its keys add to the same band.
            enReporte = seccion == QLatin1String("reporte");
            banda = seccion == QLatin1String("encabezado") ? &d.encabezado
                    : seccion == QLatin1String("detalle")  ? &d.detalle
                    : seccion == QLatin1String("resumen")  ? &d.resumen
                    : seccion == QLatin1String("piepagina") ? &d.pie
                                                            : nullptr;
            if (!enReporte && !banda) ErrorFormato(d, numero, QStringLiteral("sección desconocida ") + linea);
            continue;
        }
        const int igual = linea.indexOf(QLatin1Char('='));
        if (igual < 0) ErrorFormato(d, numero, QStringLiteral("se espera Clave = valor"));
        // Keys ignore letter case; values keep theirs.
        const QString clave = linea.left(igual).trimmed().toLower();
        const QString valor = linea.mid(igual + 1).trimmed();
        if (enReporte) {
            if (clave == QLatin1String("papel")) {
                const QSizeF p = Papel(valor);
                if (p.isEmpty()) ErrorFormato(d, numero, QStringLiteral("papel desconocido ") + valor);
                d.papel = p;
            } else if (clave == QLatin1String("orientacion")) {
                const bool horizontal = valor.compare(QLatin1String("Horizontal"), Qt::CaseInsensitive) == 0;
                // The paper is transposed only when needed, so repeating Orientacion changes
                // nothing. A Papel line after it restores the size as written: A4 then Horizontal
                // gives 297 by 210, but Horizontal then A4 gives 210 by 297.
                if (horizontal != (d.papel.width() > d.papel.height())) d.papel.transpose();
            } else if (clave == QLatin1String("margen")) {
                bool ok = false;
                d.margen = valor.toDouble(&ok);
                if (!ok || d.margen < 0) ErrorFormato(d, numero, QStringLiteral("margen no válido"));
            } else if (clave == QLatin1String("fuente")) {
                d.fuente = valor;
            } else if (clave == QLatin1String("tablas")) {
                // Several Tablas lines add up.
                for (const QString& t : valor.split(QLatin1Char(','), Qt::SkipEmptyParts)) d.tablas.append(t.trimmed().toUpper());
            } else if (clave == QLatin1String("origen")) {
                d.origen = valor;
            } else if (clave == QLatin1String("filtro")) {
                d.filtro = valor;
            } else if (clave == QLatin1String("cabecera")) {
                d.cabecera = valor.toUpper();
            } else if (clave == QLatin1String("orden")) {
                // A later Orden line replaces an earlier one.
                orden = valor.split(QLatin1Char(','), Qt::SkipEmptyParts);
            } else {
                ErrorFormato(d, numero, QStringLiteral("clave desconocida ") + clave);
            }
            continue;
        }
        // Keys before the first section fail here.
        if (!banda) ErrorFormato(d, numero, QStringLiteral("clave fuera de sección"));
        if (clave == QLatin1String("alto")) {
            bool ok = false;
            banda->alto = valor.toDouble(&ok);
            if (!ok || banda->alto < 0) ErrorFormato(d, numero, QStringLiteral("alto no válido"));
        } else if (clave == QLatin1String("texto")) {
            Elemento e = LeerTexto(d, numero, valor);
            RegistrarColumnas(d, numero, e.plantilla);
            banda->elementos.append(e);
        } else if (clave == QLatin1String("linea")) {
            bool ok = false;
            const QList<double> n = Numeros(valor, 4, &ok);
            if (!ok) ErrorFormato(d, numero, QStringLiteral("se esperan x1, y1, x2, y2"));
            Elemento e;
            e.esLinea = true;
            // x1, y1, x2 and y2 in millimetres from the band's top and the page margin.
            e.linea = QLineF(n[0], n[1], n[2], n[3]);
            banda->elementos.append(e);
        } else {
            ErrorFormato(d, numero, QStringLiteral("clave desconocida ") + clave);
        }
    }
    for (const QString& entrada : orden) {
        QString e = entrada.trimmed();
        // The sign stays in front of the normalised key: "-pagos.fecha" becomes "-PAGOS.FECHA",
        // which LeerDatos turns into DESC.
        const QString signo = e.startsWith(QLatin1Char('-')) || e.startsWith(QLatin1Char('+')) ? e.left(1) : QString();
        e = e.mid(signo.size());
        const int punto = e.indexOf(QLatin1Char('.'));
        const QString clave = punto < 0 ? QString() : ClaveColumna(e.left(punto), e.mid(punto + 1), d.tablas);
        if (clave.isEmpty()) ErrorFormato(d, 0, QStringLiteral("orden desconocido ") + entrada);
        d.orden.append(signo + clave);
    }
    // A report that names columns needs Origen, the FROM clause; one with only literal texts runs
    // no query.
    if (!d.columnas.isEmpty() && d.origen.isEmpty()) ErrorFormato(d, 0, QStringLiteral("falta Origen"));
    if (!d.cabecera.isEmpty() && !d.tablas.contains(d.cabecera))
        ErrorFormato(d, 0, QStringLiteral("la cabecera %1 no está en Tablas").arg(d.cabecera));
    // The page must hold both margins, the header, the footer and at least one detail band at its
    // declared height. A4 with margin 10, header 40, footer 20 and detail 5 needs more than 85,
    // and 297 passes.
    if (d.papel.height() <= 2 * d.margen + d.encabezado.alto + d.pie.alto + d.detalle.alto)
        ErrorFormato(d, 0, QStringLiteral("las bandas no caben en la página"));
    return d;
}

// ---- Selection formulas -------------------------------------------------------

class TraductorSeleccion {
public:
    // Recursive-descent translator from a selection formula to an SQL condition. An expression is
    // OR of terms, a term is AND of factors, and a factor is NOT factor, a parenthesised
    // expression or a comparison of two operands. An operand is {TABLE.COLUMN}, a quoted text or a
    // number. Each instance reads its text once through p_.
    TraductorSeleccion(const QString& texto, const QStringList& tablas) : t_(texto), tablas_(tablas) {}

    QString Traducir() {
        saltarBlancos();
        // A blank formula gives "", and callers then add no condition.
        if (p_ >= t_.size()) return {};
        // For example "{pagos.estado} = 'A' and not {pagos.importe} < 0" gives "[PAGOS].[ESTADO] =
        // 'A' AND NOT [PAGOS].[IMPORTE] < 0".
        QString sql = expresion();
        saltarBlancos();
        // Text left over after a full expression, such as an unmatched ")", is an error.
        if (p_ < t_.size()) falla();
        return sql;
    }

    // The conditions of the selection on `tabla` (upper case) alone: the
    // conditions joined by AND at the selection's top level that name columns
    // of that table and of no other. "" when there is none, or when the
    // selection joins by OR conditions that name another table.
    QString TraducirPara(const QString& tabla) {
        saltarBlancos();
        if (p_ >= t_.size()) return {};
        QStringList propias;
        bool ajenas = false;
        int terminos = 0;
        do {
            ++terminos;
            do {
                // nombradas_ is reset for each factor, so each top-level condition is judged on
                // its own tables. A parenthesised factor counts every table named inside it.
                nombradas_.clear();
                const QString sql = factor();
                // A condition that names only constants names no table, so it counts as foreign.
                if (nombradas_ == QSet<QString>{tabla})
                    propias.append(sql);
                else
                    ajenas = true;
            } while (palabra("AND"));
        } while (palabra("OR"));
        saltarBlancos();
        if (p_ < t_.size()) falla();
        // With an OR at top level, conditions cannot be split by table. The whole formula, reread
        // from its start by a fresh translator, is used when every condition names only this
        // table, and "" otherwise. Without OR, "{A.x} = 1 AND {B.y} = 2" gives "[A].[X] = 1" for
        // A.
        if (terminos > 1) return ajenas ? QString() : TraductorSeleccion(t_, tablas_).Traducir();
        return propias.join(QStringLiteral(" AND "));
    }

private:
    [[noreturn]] void falla() const {
        throw vb::VbError(MotorReportes::kErrSeleccion,
                          QStringLiteral("La fórmula de selección no se puede leer (posición %1): %2").arg(p_ + 1).arg(t_),
                          kFuente);
    }
    void saltarBlancos() {
        while (p_ < t_.size() && t_[p_].isSpace()) ++p_;
    }
    // Skips blanks, then matches the keyword in any letter case, ending at a word boundary.
    bool palabra(const char* w) {
        saltarBlancos();
        const QLatin1String lw(w);
        if (t_.mid(p_, lw.size()).compare(lw, Qt::CaseInsensitive) != 0) return false;
        const int fin = p_ + lw.size();
        // "ORDEN" or "ANDES" is not taken as a keyword, so in "{a.b} = 1 ORX" the leftover text
        // fails in Traducir.
        if (fin < t_.size() && (t_[fin].isLetterOrNumber() || t_[fin] == QLatin1Char('_'))) return false;
        p_ = fin;
        return true;
    }
    QString expresion() {
        QString sql = termino();
        while (palabra("OR")) sql += QStringLiteral(" OR ") + termino();
        return sql;
    }
    QString termino() {
        QString sql = factor();
        while (palabra("AND")) sql += QStringLiteral(" AND ") + factor();
        return sql;
    }
    QString factor() {
        // NOT applies only to the factor after it: "NOT {a.b} = 1 AND {a.c} = 2" negates only the
        // first comparison.
        if (palabra("NOT")) return QStringLiteral("NOT ") + factor();
        saltarBlancos();
        if (p_ < t_.size() && t_[p_] == QLatin1Char('(')) {
            ++p_;
            const QString dentro = expresion();
            saltarBlancos();
            if (p_ >= t_.size() || t_[p_] != QLatin1Char(')')) falla();
            ++p_;
            return QLatin1Char('(') + dentro + QLatin1Char(')');
        }
        const QString izquierda = operando();
        const QString op = operador();
        // Each comparison needs exactly one operator between two operands, so a bare field fails
        // in operador.
        return izquierda + QLatin1Char(' ') + op + QLatin1Char(' ') + operando();
    }
    QString operador() {
        saltarBlancos();
        // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
        for (const char* op : {"<>", "<=", ">=", "=", "<", ">"}) {
            const QLatin1String l(op);
            if (t_.mid(p_, l.size()) == l) {
                p_ += l.size();
                return l;
            }
        }
        falla();
    }
    QString operando() {
        saltarBlancos();
        if (p_ >= t_.size()) falla();
        const QChar c = t_[p_];
        if (c == QLatin1Char('{')) return campo();
        if (c == QLatin1Char('\'')) return texto();
        // An optional minus, digits and an optional "." fraction; exponents and a leading "."
        // fail. The anchored match must start exactly at p_.
        static const QRegularExpression numero(QStringLiteral(R"(-?\d+(\.\d+)?)"));
        const auto m = numero.match(t_, p_, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) falla();
        p_ += m.capturedLength();
        return m.captured();
    }
    QString campo() {
        const int cierre = t_.indexOf(QLatin1Char('}'), p_);
        if (cierre < 0) falla();
        // The text between the braces, up to the first "}".
        const QString dentro = t_.mid(p_ + 1, cierre - p_ - 1);
        const int punto = dentro.indexOf(QLatin1Char('.'));
        const QString clave = punto < 0 ? QString() : ClaveColumna(dentro.left(punto), dentro.mid(punto + 1), tablas_);
        if (clave.isEmpty()) falla();
        p_ = cierre + 1;
        // Records the table for TraducirPara.
        nombradas_.insert(clave.section(QLatin1Char('.'), 0, 0));
        return ColumnaSql(clave);
    }
    // The suite writes values between apostrophes without doubling the ones
    // inside: an apostrophe closes the value only where the formula goes on
    // (end of text, ")" or AND / OR). The value is quoted again for SQL.
    QString texto() {
        int q = p_ + 1;
        for (;; ++q) {
            q = t_.indexOf(QLatin1Char('\''), q);
            // No apostrophe is found where the formula goes on, so the formula fails.
            if (q < 0) falla();
            int s = q + 1;
            while (s < t_.size() && t_[s].isSpace()) ++s;
            const QString resto = t_.mid(s, 4).toUpper();
            // In "'O'Brien' AND {x.y} = 1", the apostrophe after O is followed by "Brien", so the
            // value runs on to the apostrophe before AND and becomes 'O''Brien'.
            const bool sigue = s >= t_.size() || t_[s] == QLatin1Char(')') ||
                               (resto.startsWith(QLatin1String("AND")) && (resto.size() < 4 || !resto[3].isLetterOrNumber())) ||
                               (resto.startsWith(QLatin1String("OR")) && (resto.size() < 3 || !resto[2].isLetterOrNumber()));
            if (sigue) break;
        }
        QString valor = t_.mid(p_ + 1, q - p_ - 1);
        p_ = q + 1;
        return QLatin1Char('\'') + valor.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    }

    QString t_;
    QStringList tablas_;
    // Read position in t_, shared by every parsing step.
    int p_ = 0;
    QSet<QString> nombradas_;  // the tables the condition being read names
};

// ---- Formulas, data and values ------------------------------------------------

// "Name = 'value'" → name (lower case) and value.
void AgregarFormula(QHash<QString, QString>& formulas, const QString& texto) {
    const int igual = texto.indexOf(QLatin1Char('='));
    // An entry without "=", or starting with it, is skipped.
    if (igual <= 0) return;
    QString valor = texto.mid(igual + 1).trimmed();
    // One pair of surrounding apostrophes is stripped: "Titulo = 'Pagos'" stores "Pagos" under
    // "titulo".
    if (valor.size() >= 2 && valor.startsWith(QLatin1Char('\'')) && valor.endsWith(QLatin1Char('\'')))
        valor = valor.mid(1, valor.size() - 2);
    // A later entry replaces an earlier one of the same name.
    formulas.insert(texto.left(igual).trimmed().toLower(), valor);
}

QString TextoValor(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    const auto& regional = vb::RegionalSettings::Current();
    // Currency prints with two decimals and the regional separator. Dates and date-times use the
    // short date format, so any time is dropped. Anything else prints as its trimmed text.
    if (v.metaType() == QMetaType::fromType<vb::Currency>()) return v.value<vb::Currency>().toFixed(2, regional.decimalSeparator);
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().toString(regional.shortDateFormat);
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().toString(regional.shortDateFormat);
    return v.toString().trimmed();
}

// A value laid out on a mask: each "#" takes the value's next character, any other
// character of the mask prints as it stands; characters left over follow the
// mask. An empty value prints nothing.
QString ConMascara(const QString& valor, const QString& mascara) {
    if (valor.isEmpty() || mascara.isEmpty()) return valor;
    QString salida;
    int i = 0;
    // "1234567" on "###-####" gives "123-4567". "12345" on "##-#" gives "12-3", then the leftover
    // "45", so "12-345".
    for (const QChar c : mascara) {
        if (c != QLatin1Char('#')) {
            salida += c;
        } else if (i < valor.size()) {
            salida += valor[i++];
        }
    }
    return salida + valor.mid(i);
}

struct Datos {
    QStringList columnas;
    // One value per column, at the same index as columnas.
    QVector<QVector<QVariant>> filas;
    // When no row is found: the row of the report's `Cabecera` table that the
    // selection chooses, the other tables' columns Null; empty when there is none.
    QVector<QVariant> cabecera;
};

// The logon text's database, login and password.
struct Logon {
    QString dsn, uid, pwd;
};

Logon LeerLogon(const QString& conexion) {
    const auto valores = ado::ParseConnectionString(conexion);
    // Keys are read in lower case. dsn and uid are trimmed; the password is kept as written.
    return {valores.value(QStringLiteral("dsn")).trimmed(), valores.value(QStringLiteral("uid")).trimmed(),
            valores.value(QStringLiteral("pwd"))};
}

// Runs one definition's query through the engine's connection and returns its rows, plus the
// header row when no row is found and the definition names a Cabecera table.
Datos LeerDatos(const Definicion& d, const QStringList& orden, const QString& seleccion, MotorReportes& motor,
                const QString& conexion) {
    Datos datos;
    datos.columnas = d.columnas;
    // A report without field marks runs no query and has no rows, so its detail band is never
    // drawn.
    if (d.columnas.isEmpty()) return datos;

    QStringList lista;
    // Columns are aliased c0, c1, … and read back by position, so the order of d.columnas is the
    // row layout.
    for (int i = 0; i < d.columnas.size(); ++i) lista.append(ColumnaSql(d.columnas[i]) + QStringLiteral(" AS [c%1]").arg(i));
    QString sql = QStringLiteral("SELECT ") + lista.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + d.origen;
    QStringList condiciones;
    // The definition's Filtro goes into the SQL as written, in parentheses, and is joined by AND
    // with the translated selection. Filter "X.A > 0" and selection "{x.b} = 1" give WHERE (X.A >
    // 0) AND ([X].[B] = 1).
    if (!d.filtro.trimmed().isEmpty()) condiciones.append(QLatin1Char('(') + d.filtro + QLatin1Char(')'));
    const QString condicion = TraductorSeleccion(seleccion, d.tablas).Traducir();
    if (!condicion.isEmpty()) condiciones.append(QLatin1Char('(') + condicion + QLatin1Char(')'));
    if (!condiciones.isEmpty()) sql += QStringLiteral(" WHERE ") + condiciones.join(QStringLiteral(" AND "));

    QStringList ordenSql;
    // The caller's order entries come first and must be written as {TABLE.COLUMN}, with an
    // optional sign; the definition's own Orden entries follow them. "-{pagos.fecha}" gives
    // "[PAGOS].[FECHA] DESC".
    for (const QString& entrada : orden) {
        QString e = entrada.trimmed();
        if (e.isEmpty()) continue;
        const bool descendente = e.startsWith(QLatin1Char('-'));
        if (e.startsWith(QLatin1Char('-')) || e.startsWith(QLatin1Char('+'))) e = e.mid(1).trimmed();
        const int punto = e.indexOf(QLatin1Char('.'));
        const QString clave = e.startsWith(QLatin1Char('{')) && e.endsWith(QLatin1Char('}')) && punto > 0
                                  ? ClaveColumna(e.mid(1, punto - 1), e.mid(punto + 1, e.size() - punto - 2), d.tablas)
                                  : QString();
        // A malformed caller order raises kErrSeleccion before any connection is used.
        if (clave.isEmpty())
            throw vb::VbError(MotorReportes::kErrSeleccion, QStringLiteral("El orden no se puede leer: %1").arg(entrada), kFuente);
        ordenSql.append(ColumnaSql(clave) + (descendente ? QStringLiteral(" DESC") : QString()));
    }
    for (const QString& e : d.orden) {
        const bool descendente = e.startsWith(QLatin1Char('-'));
        const QString clave = e.startsWith(QLatin1Char('-')) || e.startsWith(QLatin1Char('+')) ? e.mid(1) : e;
        // These entries were already checked and normalised by LeerDefinicion.
        ordenSql.append(ColumnaSql(clave) + (descendente ? QStringLiteral(" DESC") : QString()));
    }
    if (!ordenSql.isEmpty()) sql += QStringLiteral(" ORDER BY ") + ordenSql.join(QStringLiteral(", "));

    // With no row found, the page bands read the one row of the header table
    // that the selection's own conditions on it choose: a receipt whose voucher
    // has no row to show still names its voucher.
    QString sqlCabecera;
    if (!d.cabecera.isEmpty()) {
        // A second translator reads the formula afresh and keeps only the conditions on the
        // Cabecera table alone.
        const QString propia = TraductorSeleccion(seleccion, d.tablas).TraducirPara(d.cabecera);
        if (!propia.isEmpty()) {
            QStringList columnas;
            for (int i = 0; i < d.columnas.size(); ++i)
                columnas.append((d.columnas[i].section(QLatin1Char('.'), 0, 0) == d.cabecera ? ColumnaSql(d.columnas[i])
                                                                                              : QStringLiteral("NULL")) +
                                QStringLiteral(" AS [c%1]").arg(i));
            sqlCabecera = QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", ")) + QStringLiteral(" FROM [") +
                          d.cabecera + QStringLiteral("] WHERE ") + propia;
        }
    }

    // A statement that returns no open recordset gives no rows rather than an error.
    const auto leer = [&](ado::Connection& cn, const QString& texto) {
        QVector<QVector<QVariant>> filas;
        auto rs = cn.Execute(texto);
        if (rs && rs->State() == ado::adStateOpen) {
            for (; !rs->Eof(); rs->MoveNext()) {
                QVector<QVariant> fila;
                for (int i = 0; i < d.columnas.size(); ++i) fila.append(rs->value(i));
                filas.append(fila);
            }
        }
        return filas;
    };
    try {
        // Through ConexionLectura's cache, the same connection serves every report of one call and
        // later calls with the same logon text.
        ado::Connection& cn = motor.ConexionLectura(conexion);
        datos.filas = leer(cn, sql);
        if (datos.filas.isEmpty() && !sqlCabecera.isEmpty()) {
            // One row names what the report is about; conditions that choose several name nothing.
            const QVector<QVector<QVariant>> cabecera = leer(cn, sqlCabecera);
            if (cabecera.size() == 1) datos.cabecera = cabecera.first();
        }
    } catch (const vb::VbError& e) {
        // A connection of the engine's own that failed is opened afresh next time.
        motor.DescartarConexion(conexion);
        QString descripcion = e.Description;
        // Any occurrence of the logon password in the driver's message is replaced by "****"
        // before the error is passed on.
        const QString clave = LeerLogon(conexion).pwd;
        if (!clave.isEmpty()) descripcion.replace(clave, QStringLiteral("****"));
        // Errors from the query reach here as well as errors from opening the connection; all of
        // them are rethrown as kErrConexion with the report name.
        throw vb::VbError(MotorReportes::kErrConexion,
                          QStringLiteral("No se pueden leer los datos del reporte %1: %2").arg(d.nombre, descripcion), kFuente);
    }
    return datos;
}

// ---- Painting -------------------------------------------------------------------

struct Trabajo {
    // One report or subreport: its parsed definition and its rows.
    Definicion definicion;
    Datos datos;
};

// Paints a list of reports with one painter, each starting on a new page. The nuevaPagina callback
// lets the same code drive a PDF writer or a printer. pagina_ counts pages across all the reports,
// so a subreport continues the numbering.
class Compositor {
public:
    Compositor(QPainter& painter, std::function<void()> nuevaPagina, const QHash<QString, QString>& formulas)
        : p_(painter), nuevaPagina_(std::move(nuevaPagina)), formulas_(formulas) {}

    void Componer(const QList<Trabajo>& trabajos) {
        bool primero = true;
        for (const Trabajo& t : trabajos) {
            // The first report uses the page the painter opened with; each later one asks for a
            // new page.
            if (!primero) nuevaPagina_();
            primero = false;
            Reporte(t);
        }
    }

private:
    // Millimetres to device pixels through the device's logical DPI: at 300 DPI, 10 mm is about
    // 118 pixels.
    double Px(double mm) const { return mm * p_.device()->logicalDpiX() / 25.4; }
    double Py(double mm) const { return mm * p_.device()->logicalDpiY() / 25.4; }

    QString Expandir(const QString& plantilla, const Datos& datos, int fila) const {
        QString salida;
        int desde = 0;
        auto it = MarcaPlantilla().globalMatch(plantilla);
        while (it.hasNext()) {
            const auto m = it.next();
            salida += plantilla.mid(desde, m.capturedStart() - desde);
            desde = m.capturedEnd();
            const QString marca = m.captured(1);
            if (marca.startsWith(QLatin1Char('@'))) {
                // Formula names are looked up in lower case, as AgregarFormula stored them. An
                // unknown formula prints as nothing.
                salida += formulas_.value(marca.mid(1).trimmed().toLower());
            } else if (marca.startsWith(QLatin1Char('#'))) {
                // Any "#" mark is {#Pagina}, the only form the pattern admits.
                salida += QString::number(pagina_);
            } else if (fila >= 0 && fila < datos.filas.size()) {
                const QString campo = marca.section(QLatin1Char(':'), 0, 0);
                const int punto = campo.indexOf(QLatin1Char('.'));
                const QString clave = campo.left(punto).trimmed().toUpper() + QLatin1Char('.') + campo.mid(punto + 1).trimmed().toUpper();
                // indexOf gives -1 for a column not in the list. value() then gives an invalid
                // QVariant, which TextoValor prints as "".
                const QString texto = TextoValor(datos.filas[fila].value(datos.columnas.indexOf(clave)));
                // The mask is everything after the first colon.
                salida += marca.contains(QLatin1Char(':')) ? ConMascara(texto, marca.section(QLatin1Char(':'), 1)) : texto;
            }
        }
        salida += plantilla.mid(desde);
        // A line that comes out empty takes no room.
        if (!salida.contains(QLatin1Char('\n'))) return salida;
        QStringList lineas = salida.split(QLatin1Char('\n'));
        // For "{A.B}\n{A.C}" with C empty, only B's line remains, so the text takes one line.
        lineas.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
        return lineas.join(QLatin1Char('\n'));
    }

    QFont Fuente(const Definicion& d, const Elemento& e) const {
        QFont fuente(d.fuente);
        fuente.setPointSizeF(e.puntos);
        fuente.setBold(e.negrita);
        fuente.setItalic(e.cursiva);
        fuente.setHintingPreference(QFont::PreferNoHinting);
        return fuente;
    }

    // The band's height for a row: its own, or more when a text needs more room
    // (a long text wraps at its width and the band grows, so that it never runs
    // into the next row).
    double AltoBanda(const Definicion& d, const Banda& b, const Datos& datos, int fila) const {
        double alto = b.alto;
        for (const Elemento& e : b.elementos) {
            // Lines, and texts of zero width, never grow the band.
            if (e.esLinea || e.caja.width() <= 0) continue;
            const QString texto = Expandir(e.plantilla, datos, fila);
            if (texto.isEmpty()) continue;
            const QFontMetricsF metricas(Fuente(d, e), p_.device());
            // The box is very tall, so only the width limits the layout.
            const QRectF necesario = metricas.boundingRect(QRectF(0, 0, Px(e.caja.width()), 1e6),
                                                           int(e.alineacion | Qt::AlignTop | Qt::TextWordWrap), texto);
            // The needed height is converted back to millimetres and added to the element's y,
            // plus 0.5 mm. A y of 2 and a text 8 mm tall need 10.5 mm, which beats a band alto of
            // 6.
            alto = std::max(alto, e.caja.y() + necesario.height() * 25.4 / p_.device()->logicalDpiY() + 0.5);
        }
        return alto;
    }

    void Banda_(const Definicion& d, const Banda& b, double y, const Datos& datos, int fila, double altoBanda = -1) {
        if (altoBanda < 0) altoBanda = b.alto;
        for (const Elemento& e : b.elementos) {
            if (e.esLinea) {
                // Lines are 0.2 mm wide and are offset by the page margin on x and by the band's
                // y.
                p_.setPen(QPen(Qt::black, Px(0.2)));
                p_.drawLine(QPointF(Px(d.margen + e.linea.x1()), Py(y + e.linea.y1())),
                            QPointF(Px(d.margen + e.linea.x2()), Py(y + e.linea.y2())));
                continue;
            }
            p_.setFont(Fuente(d, e));
            p_.setPen(Qt::black);
            // The text box runs from the element down to the band's bottom, and is never shorter
            // than about 1.3 lines of its font: a 9-point text gets at least 4.1 mm.
            const double alto = std::max(altoBanda - e.caja.y(), e.puntos * 25.4 / 72 * 1.3);
            const QRectF caja(Px(d.margen + e.caja.x()), Py(y + e.caja.y()), Px(e.caja.width()), Py(alto));
            p_.drawText(caja, int(e.alineacion | Qt::AlignTop | Qt::TextWordWrap), Expandir(e.plantilla, datos, fila));
        }
    }

    void Reporte(const Trabajo& t) {
        const Definicion& d = t.definicion;
        // The lowest point a band may reach; the footer is painted from this y.
        const double limite = d.papel.height() - d.margen - d.pie.alto;
        // The rows the page header, the summary and the page footer read: the
        // report's rows, or its header row when it has none.
        Datos soloCabecera;
        const Datos* marco = &t.datos;
        if (t.datos.filas.isEmpty() && !t.datos.cabecera.isEmpty()) {
            soloCabecera.columnas = t.datos.columnas;
            soloCabecera.filas = {t.datos.cabecera};
            marco = &soloCabecera;
        }
        // A page that begins after the last row (the summary alone) reads the last row.
        const auto filaMarco = [&](int n) { return std::clamp(n, 0, std::max(0, int(marco->filas.size()) - 1)); };
        double y = 0;
        int fila = 0;
        // abrirPagina, cerrarPagina and lugarPara share y and fila by reference. The header reads
        // the row about to print and the footer reads the last row printed, so each footer shows
        // its page's last row.
        auto abrirPagina = [&] {
            ++pagina_;
            y = d.margen;
            Banda_(d, d.encabezado, y, *marco, filaMarco(fila));
            y += d.encabezado.alto;
        };
        auto cerrarPagina = [&] { Banda_(d, d.pie, limite, *marco, filaMarco(fila - 1)); };
        auto lugarPara = [&](double alto) {
            // The 1e-6 absorbs rounding, so a band that fits exactly stays on the page.
            if (y + alto <= limite + 1e-6) return;
            cerrarPagina();
            nuevaPagina_();
            abrirPagina();
        };
        abrirPagina();
        // Detail bands always read the report's own rows; the header row is never printed as a
        // detail.
        for (; fila < t.datos.filas.size(); ++fila) {
            const double alto = AltoBanda(d, d.detalle, t.datos, fila);
            lugarPara(alto);
            Banda_(d, d.detalle, y, t.datos, fila, alto);
            y += alto;
        }
        const int ultima = filaMarco(int(t.datos.filas.size()) - 1);
        // The summary reads the last row and needs room like a detail band, so it may start a page
        // of its own.
        const double altoResumen = AltoBanda(d, d.resumen, *marco, ultima);
        lugarPara(altoResumen);
        Banda_(d, d.resumen, y, *marco, ultima, altoResumen);
        y += altoResumen;
        // The loop leaves fila at the row count, so the final footer reads the last row.
        cerrarPagina();
    }

    QPainter& p_;
    std::function<void()> nuevaPagina_;
    const QHash<QString, QString>& formulas_;
    int pagina_ = 0;
};

// ExactMatch keeps the size as given, such as 215.9 by 279.4 mm, instead of moving it to a nearby
// standard size.
QPageSize TamanoPagina(const QSizeF& mm) { return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch); }

// A file of a folder whose name matches without regard to letter case (report
// names come from the suite's settings, written for a case-blind file system).
QString BuscarEnCarpeta(const QString& carpeta, const QString& nombre) {
    const QDir dir(carpeta);
    if (nombre.isEmpty() || !dir.exists()) return {};
    // The exact name is tried first; only then is the folder listed.
    if (QFileInfo(dir.filePath(nombre)).isFile()) return dir.filePath(nombre);
    const QStringList entradas = dir.entryList(QDir::Files);
    for (const QString& e : entradas)
        if (e.compare(nombre, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return {};
}

}  // namespace

// ---- MotorReportes ---------------------------------------------------------------

void MotorReportes::CargarFormulas(const QStringList& formulas, int) { formulas_ = formulas; }

// When set, reads with exactly this logon text use the program's own connection instead of opening
// one.
void MotorReportes::ConexionPrograma(const QString& conexion, std::function<ado::Connection*()> fuente) {
    conexionPrograma_ = conexion;
    fuentePrograma_ = std::move(fuente);
}

ado::Connection& MotorReportes::ConexionLectura(const QString& conexion) {
    if (fuentePrograma_ && conexion == conexionPrograma_) {
        // The program's connection is used only while it is open; otherwise the engine's cached
        // connection for the same text is used.
        if (ado::Connection* cn = fuentePrograma_(); cn && cn->State() == ado::adStateOpen) return *cn;
    }
    // operator[] creates the cache entry on first use, keyed by the whole logon text.
    std::shared_ptr<ado::Connection>& cn = conexiones_[conexion];
    if (!cn) cn = std::make_shared<ado::Connection>();
    if (cn->State() == ado::adStateOpen) return *cn;
    const Logon logon = LeerLogon(conexion);
    // The database counts as embedded when a file named after the dsn plus ".db" is in the
    // application folder, such as "pagos" and pagos.db.
    const bool embebida =
        !logon.dsn.isEmpty() && QFileInfo::exists(QDir(vb::AppPath()).filePath(logon.dsn + QStringLiteral(".db")));
    // The dsn, uid and pwd values go through ado::QuoteConnectionValue before they are placed in
    // the string.
    const QString cadena =
        embebida ? QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database=%1;UId=%2;Pwd=%3;")
                       .arg(ado::QuoteConnectionValue(logon.dsn), ado::QuoteConnectionValue(logon.uid),
                            ado::QuoteConnectionValue(logon.pwd))
                 : QStringLiteral("DSN=%1;UID=%2;PWD=%3;")
                       .arg(ado::QuoteConnectionValue(logon.dsn), ado::QuoteConnectionValue(logon.uid),
                            ado::QuoteConnectionValue(logon.pwd));
    // If Open throws, the unopened connection stays in the cache until LeerDatos discards it.
    cn->Open(cadena);
    return *cn;
}

// The next ConexionLectura for this text builds a new connection.
void MotorReportes::DescartarConexion(const QString& conexion) { conexiones_.remove(conexion); }

QString MotorReportes::CarpetaCorreo() const {
    // Without a configured folder, mail PDFs go to the user's local data folder. If that cannot be
    // made the result is "", which ArchivoCorreo refuses.
    return carpetaCorreo_.isEmpty() ? libSistema().CarpetaPredeterminada() : carpetaCorreo_;
}

QString MotorReportes::RutaReporte(const QString& reporte) const {
    QString nombre = reporte.trimmed();
    // Backslashes become "/", so names written with either separator are found.
    nombre.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (nombre.isEmpty()) return {};
    // "recibo" becomes "recibo.rpt". A name with a folder is looked up in that folder; a bare name
    // is looked up in the application's report folder.
    if (!nombre.endsWith(QLatin1String(".rpt"), Qt::CaseInsensitive)) nombre += QStringLiteral(".rpt");
    const QFileInfo info(nombre);
    if (nombre.contains(QLatin1Char('/'))) return BuscarEnCarpeta(info.path(), info.fileName());
    const QString carpeta = carpetaAplicacion_.isEmpty() ? vb::AppPath() : QString(carpetaAplicacion_).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return BuscarEnCarpeta(carpeta, nombre);
}

QString MotorReportes::TraducirSeleccion(const QString& seleccion, const QStringList& tablas) {
    QStringList mayusculas;
    // Table names are upper-cased to match the keys ClaveColumna builds.
    for (const QString& t : tablas) mayusculas.append(t.trimmed().toUpper());
    return TraductorSeleccion(seleccion, mayusculas).Traducir();
}

namespace {

// What one output needs: the title, the page size of the main report, the reports to paint in
// order, and the formulas by lower-case name.
struct Documento {
    QString titulo;
    QSizeF papel;
    QList<Trabajo> trabajos;
    QHash<QString, QString> formulas;
};

// Finds the report and its subreports, reads each definition and its rows, and gathers the
// formulas. Any missing file or failed read throws before anything is painted.
Documento Preparar(MotorReportes& motor, const QStringList& encabezado, const QString& reporte,
                   const QStringList& orden, const QString& seleccion, const QString& conexion,
                   const QStringList& formulasExtra, const QStringList& subreportes) {
    const QString ruta = motor.RutaReporte(reporte);
    if (ruta.isEmpty())
        throw vb::VbError(MotorReportes::kErrReporteNoDisponible, QStringLiteral("No se encuentra el reporte %1").arg(reporte),
                          kFuente);
    Documento doc;
    // The title is the file name without its last extension.
    doc.titulo = QFileInfo(ruta).completeBaseName();
    QStringList rutas{ruta};
    for (const QString& s : subreportes) {
        if (s.trimmed().isEmpty()) continue;
        // Each subreport is looked for next to the main report first, then as an ordinary report
        // name; blank names are skipped.
        QString r = BuscarEnCarpeta(QFileInfo(ruta).path(), s.trimmed() + QStringLiteral(".rpt"));
        if (r.isEmpty()) r = motor.RutaReporte(s);
        if (r.isEmpty())
            throw vb::VbError(MotorReportes::kErrReporteNoDisponible,
                              QStringLiteral("No se encuentra el subreporte %1 del reporte %2").arg(s.trimmed(), reporte), kFuente);
        rutas.append(r);
    }
    for (const QString& r : rutas) {
        Trabajo t;
        t.definicion = LeerDefinicion(r);
        // Every report runs with the same order, selection and connection. Order and selection
        // entries must name tables that each report lists in Tablas, or reading fails.
        t.datos = LeerDatos(t.definicion, orden, seleccion, motor, conexion);
        doc.trabajos.append(t);
    }
    // Every report, subreports included, prints on the main report's paper size, which is set once
    // per output.
    doc.papel = doc.trabajos.first().definicion.papel;
    for (const QString& f : encabezado) AgregarFormula(doc.formulas, f);
    // Extras are added after the loaded formulas, so an extra with the same name wins.
    for (const QString& f : formulasExtra) AgregarFormula(doc.formulas, f);
    return doc;
}

void EscribirPdf(const Documento& doc, const QString& archivoPdf) {
    QPdfWriter pdf(archivoPdf);
    // Px and Py convert with this resolution, so a 0.2 mm line is about 2.4 pixels wide.
    pdf.setResolution(300);
    pdf.setPageSize(TamanoPagina(doc.papel));
    // Zero margins, because the report's own Margen is painted into the page.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(doc.titulo);
    pdf.setCreator(QStringLiteral("MvPagos"));
    QPainter painter;
    if (!painter.begin(&pdf))
        throw vb::VbError(MotorReportes::kErrSalida, QStringLiteral("No se puede escribir el archivo %1").arg(archivoPdf), kFuente);
    Compositor(painter, [&] { pdf.newPage(); }, doc.formulas).Componer(doc.trabajos);
    painter.end();
}

// Draws the document on a printer, page after page.
void Dibujar(const Documento& doc, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer))
        throw vb::VbError(MotorReportes::kErrSalida,
                          QStringLiteral("No se puede imprimir el reporte %1 en la impresora %2").arg(doc.titulo, printer.printerName()),
                          kFuente);
    Compositor(painter, [&] { printer.newPage(); }, doc.formulas).Componer(doc.trabajos);
    painter.end();
}

// The on-screen preview: the pages as they print, with the means to page through
// them, zoom, print them and keep them as a PDF file. It fits the screen it opens on.
class VistaPrevia : public QDialog {
public:
    // A PDF is proposed as the file `propuestaPdf`; the folder of the one kept
    // goes to `carpetaPdf`.
    VistaPrevia(const Documento& doc, const QString& impresora, const QString& propuestaPdf, QString& carpetaPdf)
        : doc_(doc), propuestaPdf_(propuestaPdf), carpetaPdf_(carpetaPdf), printer_(QPrinter::HighResolution) {
        setObjectName(QStringLiteral("VistaPreviaReporte"));
        setWindowTitle(QString::fromUtf8("Vista previa de impresión"));
        printer_.setPageSize(TamanoPagina(doc.papel));
        // With the full page, the painter's origin is the paper's corner, so Margen is measured
        // from the edge.
        printer_.setFullPage(true);
        printer_.setDocName(doc.titulo);
        if (!impresora.trimmed().isEmpty()) printer_.setPrinterName(impresora.trimmed());

        vista_ = new QPrintPreviewWidget(&printer_, this);
        vista_->setObjectName(QStringLiteral("PaginasReporte"));
        // The document is painted again from the data already read each time the preview updates;
        // no query runs again.
        connect(vista_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { Dibujar(doc_, *p); });

        auto* barra = new QToolBar(this);
        barra->setObjectName(QStringLiteral("BarraVistaPrevia"));
        barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
        Accion(barra, "Imprimir", "Imprimir...", QKeySequence::Print, [this] { Imprimir(); });
        Accion(barra, "ExportarPdf", "Exportar PDF...", QKeySequence::Save, [this] { ExportarPdf(); });
        barra->addSeparator();
        Accion(barra, "Alejar", "Alejar", QKeySequence::ZoomOut, [this] { vista_->zoomOut(); });
        Accion(barra, "Acercar", "Acercar", QKeySequence::ZoomIn, [this] { vista_->zoomIn(); });
        Accion(barra, "AjustarAncho", "Ajustar al ancho", {}, [this] { vista_->fitToWidth(); });
        Accion(barra, "PaginaEntera", "Página entera", {}, [this] { vista_->fitInView(); });
        barra->addSeparator();
        Accion(barra, "PrimeraPagina", "Primera", QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { IrA(1); });
        Accion(barra, "PaginaAnterior", "Anterior", QKeySequence::MoveToPreviousPage,
               [this] { IrA(vista_->currentPage() - 1); });
        pagina_ = new QSpinBox(this);
        pagina_->setObjectName(QStringLiteral("NumeroPagina"));
        pagina_->setPrefix(QString::fromUtf8("Página "));
        pagina_->setMinimum(1);
        barra->addWidget(pagina_);
        total_ = new QLabel(this);
        total_->setObjectName(QStringLiteral("TotalPaginas"));
        barra->addWidget(total_);
        Accion(barra, "PaginaSiguiente", "Siguiente", QKeySequence::MoveToNextPage,
               [this] { IrA(vista_->currentPage() + 1); });
        Accion(barra, "UltimaPagina", "Última", QKeySequence(Qt::CTRL | Qt::Key_End), [this] { IrA(vista_->pageCount()); });
        barra->addSeparator();
        Accion(barra, "Cerrar", "Cerrar", QKeySequence(Qt::Key_Escape), [this] { reject(); });

        // Paginas sets the box with its signals blocked, so only the operator's own changes reach
        // here.
        connect(pagina_, &QSpinBox::valueChanged, this, [this](int n) {
            if (n != vista_->currentPage()) vista_->setCurrentPage(n);
        });
        connect(vista_, &QPrintPreviewWidget::previewChanged, this, [this] { Paginas(); });

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(barra);
        layout->addWidget(vista_);

        // The whole window on the screen, title bar included.
        const QScreen* pantalla = QGuiApplication::primaryScreen();
        const QRect zona = pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1280, 800);
        // At most 1000 wide and 40 pixels narrower than the screen, and at least 300 high. An area
        // of 1280 by 800 gives 1000 by 720.
        resize(std::min(zona.width() - 40, 1000), std::max(300, zona.height() - 80));
        // On that area the window lands at x 140 and y 20.
        move(zona.x() + (zona.width() - width()) / 2, zona.y() + std::max(0, (zona.height() - height() - 40) / 2));
        vista_->fitToWidth();
        vista_->updatePreview();
    }

    QPrintPreviewWidget* Vista() const { return vista_; }

private:
    void Accion(QToolBar* barra, const char* nombre, const char* texto, const QKeySequence& tecla,
                std::function<void()> hacer) {
        QAction* a = barra->addAction(QString::fromUtf8(texto));
        a->setObjectName(QLatin1String(nombre));
        if (!tecla.isEmpty()) a->setShortcut(tecla);
        connect(a, &QAction::triggered, this, [hacer = std::move(hacer)] { hacer(); });
    }

    void IrA(int pagina) {
        // The page is clamped to 1..pageCount, so Anterior on the first page and Siguiente on the
        // last stay where they are.
        pagina = std::clamp(pagina, 1, std::max(1, vista_->pageCount()));
        vista_->setCurrentPage(pagina);
        Paginas();
    }

    void Paginas() {
        const int cuantas = std::max(1, vista_->pageCount());
        // The signals are blocked, so setting the box does not call setCurrentPage back.
        const QSignalBlocker bloqueo(pagina_);
        pagina_->setMaximum(cuantas);
        pagina_->setValue(std::clamp(vista_->currentPage(), 1, cuantas));
        total_->setText(QStringLiteral(" de %1 ").arg(cuantas));
    }

    void Imprimir() {
        QPrintDialog dialogo(&printer_, this);
        dialogo.setWindowTitle(QStringLiteral("Imprimir"));
        // The dialog's choices are stored in printer_, which is also the preview's printer.
        if (vb::ShowModal(dialogo) != QDialog::Accepted) return;
        try {
            // Print errors are shown to the operator, and the preview stays open.
            Dibujar(doc_, printer_);
        } catch (const vb::VbError& e) {
            vb::MsgBox(e.Description, vb::vbCritical, QStringLiteral("Aviso al Operador"));
        }
    }

    void ExportarPdf() {
        QFileDialog dialogo(this, QStringLiteral("Exportar a PDF"), propuestaPdf_,
                            QStringLiteral("Documentos PDF (*.pdf)"));
        dialogo.setObjectName(QStringLiteral("ExportarPdf"));
        dialogo.setOption(QFileDialog::DontUseNativeDialog);
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setDefaultSuffix(QStringLiteral("pdf"));
        dialogo.setLabelText(QFileDialog::LookIn, QStringLiteral("Guardar en:"));
        dialogo.setLabelText(QFileDialog::FileName, QStringLiteral("Nombre:"));
        dialogo.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
        dialogo.setLabelText(QFileDialog::Accept, QStringLiteral("Guardar"));
        dialogo.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
        if (vb::ShowModal(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
        const QString archivo = dialogo.selectedFiles().constFirst();
        // The folder is written back to the engine's carpetaPdf_ before the file is written, so
        // the next proposal starts there.
        carpetaPdf_ = QFileInfo(archivo).absolutePath();
        try {
            EscribirPdf(doc_, archivo);
        } catch (const vb::VbError& e) {
            vb::MsgBox(e.Description, vb::vbCritical, QStringLiteral("Aviso al Operador"));
        }
    }

    const Documento& doc_;
    QString propuestaPdf_;
    QString& carpetaPdf_;
    QPrinter printer_;
    QPrintPreviewWidget* vista_ = nullptr;
    QSpinBox* pagina_ = nullptr;
    QLabel* total_ = nullptr;
};

void MostrarVistaPrevia(const Documento& doc, const QString& impresora, const QString& propuestaPdf, QString& carpetaPdf) {
    VistaPrevia vista(doc, impresora, propuestaPdf, carpetaPdf);
    vb::ShowModal(vista);
}

QString ArchivoCorreo(const QString& carpeta, const QString& titulo) {
    if (carpeta.isEmpty() || !QDir().mkpath(carpeta))
        throw vb::VbError(MotorReportes::kErrSalida, QStringLiteral("No hay carpeta para el correo del reporte %1").arg(titulo),
                          kFuente);
    // The name carries a timestamp to the second. A second file in the same second gets "_2"
    // before ".pdf", a third gets "_3", and so on.
    const QString base = titulo + QLatin1Char('_') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString ruta = QDir(carpeta).filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(ruta); ++n) ruta = QDir(carpeta).filePath(base + QStringLiteral("_%1.pdf").arg(n));
    return ruta;
}

}  // namespace

void MotorReportes::GenerarPdf(const QString& archivoPdf, const QString& reporte, const QStringList& orden,
                               const QString& seleccion, const QString& conexion, const QStringList& formulasExtra,
                               const QStringList& subreportes) {
    EscribirPdf(Preparar(*this, formulas_, reporte, orden, seleccion, conexion, formulasExtra, subreportes), archivoPdf);
}

void MotorReportes::ImprimirReporte(const QString& reporte, const QStringList& orden, const QString& seleccion,
                                    const QString& conexion, const QString& formulaExtra1, const QString& formulaExtra2,
                                    const QString& formulaExtra3, const QString& formulaExtra4,
                                    const QString& formulaExtra5, const QString& subreporte1,
                                    const QString& subreporte2, const QString& subreporte3) {
    const Documento doc = Preparar(*this, formulas_, reporte, orden, seleccion, conexion,
                                   {formulaExtra1, formulaExtra2, formulaExtra3, formulaExtra4, formulaExtra5},
                                   {subreporte1, subreporte2, subreporte3});
    // The printer destination prints at once on the named or default printer. The mail destination
    // writes a PDF into the mail folder and keeps its path in ultimoArchivo_. Any other
    // destination opens the preview.
    if (destino_ == DestinoImpresora()) {
        QPrinter printer(QPrinter::HighResolution);
        if (!nombreImpresora_.trimmed().isEmpty()) printer.setPrinterName(nombreImpresora_.trimmed());
        printer.setPageSize(TamanoPagina(doc.papel));
        printer.setFullPage(true);
        printer.setDocName(doc.titulo);
        // An unknown printer name leaves the printer invalid, and this is reported before any page
        // is drawn.
        if (!printer.isValid())
            throw vb::VbError(kErrSalida,
                              QStringLiteral("No se puede imprimir el reporte %1 en la impresora %2").arg(doc.titulo, nombreImpresora_.trimmed()),
                              kFuente);
        Dibujar(doc, printer);
    } else if (destino_ == DestinoCorreo()) {
        const QString ruta = ArchivoCorreo(CarpetaCorreo(), doc.titulo);
        EscribirPdf(doc, ruta);
        ultimoArchivo_ = ruta;
    } else {
        // Kept as a PDF, the report is proposed in the clerk's documents folder
        // (her home folder when she has none), or in the last folder she kept
        // one in, under the report's name and the voucher's.
        QString carpeta = carpetaPdf_;
        if (carpeta.isEmpty()) {
            carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir()) carpeta = QDir::homePath();
        }
        QString nombre = doc.titulo;
        if (!comprobante_.trimmed().isEmpty()) nombre += QLatin1Char('_') + comprobante_.trimmed();
        // A "/" would be read as a folder separator, so it becomes "-".
        nombre.replace(QLatin1Char('/'), QLatin1Char('-'));
        MostrarVistaPrevia(doc, nombreImpresora_, QDir(carpeta).filePath(nombre + QStringLiteral(".pdf")), carpetaPdf_);
    }
}

// Each output is complete when ImprimirReporte returns, so there is nothing to finish here.
void MotorReportes::FinalizarImpresion(int) {}

MotorReportes& gMotorReportes() { return shared_library::GlobalInstance<MotorReportes>(); }
