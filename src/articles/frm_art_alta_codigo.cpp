/*
 * Turns a classification value typed as text into its code for the article save. ElCodigo strips
 * quotes and commas from the value and picks a handler by table name. Each handler returns the
 * code of an existing row, or works out the next free code, inserts the new row and returns that
 * code. The kClasificaciones tables use CodigoPorPrefijo, families get one code per separated
 * level, Color and Talle live in TA_CONFIGURACION, and Sexo uses a fixed word list. An empty
 * result means no code could be given, for instance because the code space is full.
 */
#include "articles/frm_art_alta_codigo.h"

#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "platform/vb/interaction.h"
#include "shared_library/lib_util.h"

#include <QRegularExpression>
#include <optional>

namespace FrmArtAlta {

namespace {

// Longest code the prefix tables accept, and the width FormatearCodigo is asked for.
constexpr int kAnchoCodigo = 4;
// Width FormatearCodigo is asked for on Color and Talle codes.
constexpr int kAnchoCodigoConfiguracion = 25;

// The value as an SQL text literal, as DB_Dll::SQLValue builds it with a single-quote delimiter;
// every literal below goes through it.
QString Texto(const QString& valor) { return DB_Dll::SQLValue(valor, QStringLiteral("'")); }

// The text read as a whole number; anything else raises "Type mismatch".
qint64 NumeroEstricto(const QString& texto) {
    bool ok = false;
    // Blanks around the number are allowed, but "12a" or "1.5" fails, and the error names ElCodigo
    // as its source.
    const qint64 numero = texto.trimmed().toLongLong(&ok);
    if (!ok) throw vb::VbError(vb::kTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("ElCodigo"));
    return numero;
}

// The number the text begins with, leading blanks skipped; 0 without digits.
qint64 NumeroInicial(const QString& texto) {
    // " 42ab" gives 42 and "x1" gives 0.
    static const QRegularExpression digitos(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = digitos.match(texto);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// Pads on the left with zeros to `digitos`; a longer number is kept whole, so ConCeros(100, 2) is
// "100", which the callers' width checks then refuse.
QString ConCeros(qint64 numero, int digitos) { return QStringLiteral("%1").arg(numero, digitos, 10, QLatin1Char('0')); }

// A null field raises error 94, so a found row with no code stops the call rather than giving an
// empty code.
QString Requerido(const QVariant& valor) {
    if (valor.isNull()) throw vb::VbError(94, QStringLiteral("Invalid use of Null"), QStringLiteral("ElCodigo"));
    return valor.toString();
}

// The "Maximo" of a highest-code query: nothing when the query gave no row, a
// null QVariant when no code qualifies.
std::optional<QVariant> Maximo(QString sentencia) {
    ado::Recordset rs;
    gDB().AbrirRecordset(sentencia, rs);
    if (rs.Eof()) return std::nullopt;
    return rs.value(QStringLiteral("Maximo"));
}

// Runs the statement, then shows any provider error it left.
void Insertar(QString sentencia) {
    long filas = 0;
    gDB().EjecutaConsultaSQL(sentencia, filas);
    VerificarErrorProveedor();
}

// The first prefix (blank, 1-9, A-Z, a-z) under which the table has room for one
// more four-character code.
QString CodigoPorPrefijo(const QString& tabla, const QString& columna) {
    // No row gives empty; no code yet gives prefix+"1" for a letter, prefix+"000" for a digit and
    // empty for the blank; otherwise the number after a letter, the whole code for a digit, or the
    // currency value for the blank is raised by one.
    const auto candidato = [&](QChar prefijo) -> QString {
        const auto maximo = Maximo(QStringLiteral("SELECT MAX(") + columna + QStringLiteral(") AS Maximo From ") +
                                   tabla + QStringLiteral(" WHERE (SUBSTRING(") + columna +
                                   QStringLiteral(", 1, 1) = ") + Texto(prefijo) + QStringLiteral(") "));
        if (!maximo) return {};
        QString codigo;
        if (maximo->isNull()) {
            if (prefijo.isLetter()) codigo = prefijo + QStringLiteral("1");
            else if (prefijo.isDigit()) codigo = prefijo + QStringLiteral("000");
        } else {
            const QString alto = maximo->toString();
            if (prefijo == QLatin1Char(' '))
                codigo = QLatin1Char(' ') +
                         (libUtil().TextoAMoneda(alto) + vb::Currency::FromLong(1)).toInvariantString();
            else if (prefijo.isLetter())
                codigo = prefijo + QString::number(NumeroEstricto(alto.mid(1)) + 1);
            else
                codigo = QString::number(NumeroEstricto(alto) + 1);
        }
        // Over four characters means the prefix is full: "A999" becomes "A1000" and is refused.
        return codigo.size() > kAnchoCodigo ? QString() : codigo;
    };
    // "A1" becomes "A001" and "A12" becomes "A012".
    const auto normalizar = [](const QString& codigo) {
        return codigo.left(1) + ConCeros(NumeroInicial(codigo.mid(1)), 3);
    };

    QString codigo = candidato(QLatin1Char(' '));
    // A digit code that rolls past its prefix, "3999" giving "4000", is dropped so the next digit
    // is tried.
    for (char d = '1'; d <= '9' && codigo.isEmpty(); ++d) {
        codigo = candidato(QLatin1Char(d));
        if (!codigo.startsWith(QLatin1Char(d))) codigo.clear();
    }
    // Upper case is tried before lower case; every nonempty result, from the blank or a digit too,
    // leaves through normalizar here.
    for (const char inicio : {'A', 'a'}) {
        for (char letra = inicio; letra < inicio + 26 && codigo.isEmpty(); ++letra)
            codigo = candidato(QLatin1Char(letra));
        if (!codigo.isEmpty()) return normalizar(codigo);
    }
    // Reached only when no prefix had room, so the result is empty.
    return codigo;
}

// How one prefix-coded table is handled: the column read from a found row, the column searched for
// the highest code, the insert's column list, and whether the new code goes through
// FormatearCodigo.
struct Clasificacion {
    const char* tabla;
    const char* columnaLeida;
    const char* columnaMaximo;
    const char* columnasInsert;
    bool formatear;
};

// Matched against the table name with letter case ignored; v_ta_tipoarticulo codes are stored
// unformatted.
constexpr Clasificacion kClasificaciones[] = {
    {"v_ta_tipoarticulo", "idTipo", "IdTipo", "(idtipo,descripcion) values(", false},
    {"v_ta_rubros", "idRubro", "IdRubro", "(idrubro,descripcion) values(", true},
    {"v_ta_Unidad", "IdUnidad", "IdUnidad", "(idUnidad,descripcion) values(", true},
};

QString CodigoDeClasificacion(const Clasificacion& c, const QString& tabla, const QString& valor) {
    ado::Recordset rs;
    // A row whose descripcion matches gives its stored code; otherwise a new code is made and
    // inserted.
    if (gDB().ExisteEnTablaST(tabla, valor, QStringLiteral("descripcion"), &rs, ado::adBSTR, {}, false))
        return Requerido(rs.value(QLatin1String(c.columnaLeida)));
    QString codigo = CodigoPorPrefijo(tabla, QLatin1String(c.columnaMaximo));
    // No free code: nothing is inserted.
    if (codigo.isEmpty()) return {};
    if (c.formatear) codigo = libUtil().FormatearCodigo(codigo, kAnchoCodigo);
    Insertar(QStringLiteral("insert into ") + tabla + QLatin1String(c.columnasInsert) + Texto(codigo) +
             QStringLiteral(",") + Texto(valor) + QStringLiteral(")"));
    return codigo;
}

// Two digits per level under the parent's code; "" when the level is full.
QString CodigoDeFamilia(const QString& tabla, const QString& padre, int ancho) {
    // Level n is searched among codes of exactly 2n characters, and under a parent only among
    // those beginning with its code.
    const QString largo = QStringLiteral("LEN(LTRIM(RTRIM(Idfamilia))) = ") + QString::number(ancho) + QLatin1Char(' ');
    const QString filtro = padre.isEmpty() ? largo
                                           : QStringLiteral("substring(idfamilia,1,") + QString::number(padre.size()) +
                                                 QStringLiteral(") = ") + Texto(padre) + QStringLiteral(" and ") +
                                                 largo;
    const auto maximo = Maximo(QStringLiteral("SELECT MAX(Idfamilia) AS Maximo From ") + tabla +
                               QStringLiteral(" WHERE ") + filtro);
    if (!maximo) return {};
    QString codigo;
    // A level's first code is "01" padded to the width, or the parent plus "01"; with parent "03"
    // and highest "0307" the next is "0308", while "0399" gives "03100", which the width check
    // refuses.
    if (maximo->isNull())
        codigo = padre.isEmpty() ? ConCeros(1, ancho) : padre + QStringLiteral("01");
    else if (padre.isEmpty())
        codigo = ConCeros(NumeroEstricto(maximo->toString()) + 1, ancho);
    else
        codigo = padre + ConCeros(NumeroInicial(maximo->toString().trimmed().mid(padre.size())) + 1, 2);
    return codigo.size() > ancho ? QString() : codigo;
}

// Walks the levels from the top, each new code built under the previous level's code; `valor` is
// left holding the last level's trimmed text.
QString CodigoDeFamilias(const QString& tabla, QString& valor) {
    // Levels are separated by either of these two characters.
    static const QRegularExpression separador(QStringLiteral("[\\x{00FF}\\x{0178}]"));
    const QStringList niveles = valor.split(separador);
    QString resultado;
    for (int n = 1; n <= niveles.size(); ++n) {
        valor = niveles.at(n - 1).trimmed();
        // An empty level is skipped but still counts, so later levels keep their 2n width.
        if (valor.isEmpty()) continue;
        const int ancho = 2 * n;
        ado::Recordset rs;
        const QString condicion = QStringLiteral(" where Descripcion = ") + Texto(valor) +
                                  QStringLiteral(" and len(ltrim(rtrim(idfamilia))) = ") + QString::number(ancho);
        // An existing family is matched by description and width alone, not by parent.
        if (gDB().ExisteEnTablaST(tabla, valor, QStringLiteral("descripcion"), &rs, ado::adBSTR, condicion, false)) {
            resultado = Requerido(rs.value(QStringLiteral("IdFamilia")));
        } else {
            const QString codigo = CodigoDeFamilia(tabla, resultado.trimmed(), ancho);
            // A full level ends the walk with an empty result; levels inserted before it stay.
            if (codigo.isEmpty()) return {};
            resultado = codigo.trimmed();
            Insertar(QStringLiteral("insert into ") + tabla + QStringLiteral("(idfamilia,descripcion) values(") +
                     Texto(resultado) + QStringLiteral(",") + Texto(valor) + QStringLiteral(")"));
        }
    }
    return resultado;
}

// The key is the kind's prefix plus the value, and the code is kept in Descripcion.
QString CodigoDeConfiguracion(const QString& tabla, const QString& valor, bool esColor) {
    const QString recortado = valor.trimmed();
    if (recortado.isEmpty()) return {};
    const QString prefijo = esColor ? QStringLiteral("COLOR_ART_") : QStringLiteral("TALLE_ART_");
    ado::Recordset rs;
    QString busqueda = QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE VALOR = ") + Texto(recortado) +
                       QStringLiteral(" AND CLAVE LIKE '") + prefijo + QStringLiteral("%'");
    gDB().AbrirRecordset(busqueda, rs);
    // An existing key of the same kind with this value gives its stored code.
    if (!rs.Eof()) return Requerido(rs.value(QStringLiteral("Descripcion")));

    // The highest description under keys starting with the table name and "_ART_", past its first
    // character, plus one; 1 when there is none.
    const auto maximo = Maximo(QStringLiteral("SELECT MAX(DESCRIPCION) AS Maximo From TA_CONFIGURACION WHERE CLAVE LIKE ") +
                               Texto(tabla + QStringLiteral("_ART_%")) + QLatin1Char(' '));
    const qint64 siguiente = !maximo || maximo->isNull() ? 1 : NumeroEstricto(maximo->toString().mid(1)) + 1;
    const QString codigo = libUtil().FormatearCodigo(QString::number(siguiente), kAnchoCodigoConfiguracion);
    // Colours store the value as typed, sizes the trimmed value.
    Insertar(QStringLiteral("insert into TA_CONFIGURACION") + (esColor ? QString() : QStringLiteral(" ")) +
             QStringLiteral("(Grupo,Clave,Valor,Descripcion) values('DATOS',") + Texto(prefijo + recortado) +
             QStringLiteral(",") + Texto(esColor ? valor : recortado) + QStringLiteral(",") + Texto(codigo) +
             QStringLiteral(")"));
    return codigo;
}

// Letter case is ignored; empty text counts as "F" and any unlisted word gives "U".
QString CodigoDeSexo(const QString& valor) {
    const auto en = [&](std::initializer_list<const char*> palabras) {
        for (const char* p : palabras)
            if (valor.compare(QLatin1String(p), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    if (en({"M", "MASCULINO", "MAN", "MEN"})) return QStringLiteral("M");
    if (en({"F", "FEMENINO", "FEMALE", ""})) return QStringLiteral("F");
    if (en({"D", "DERECHO", "DERECHA"})) return QStringLiteral("D");
    if (en({"I", "IZQUIERDO", "IZQUIERDA"})) return QStringLiteral("I");
    return QStringLiteral("U");
}

bool Es(const QString& tabla, const char* nombre) { return tabla.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0; }

}  // namespace

// False when the connection holds no errors; a timeout gets a retry notice, anything else the
// first error's description, and both return true.
bool VerificarErrorProveedor() {
    const ado::Errors& errores = gDB().gCnn.Errors();
    if (errores.Count() == 0) return false;
    const QString listado = ModGlobal::ListadoErrores(errores);
    if (ModGlobal::EsEsperaAgotada(listado)) {
        ModGlobal::AvisarEsperaAgotada(QStringLiteral("Vuelva a grabar el artículo en unos momentos."), listado,
                                       QStringLiteral("AltaArticulos"));
        return true;
    }
    vb::MsgBox(errores.Item(0).Description);
    return true;
}

QString ElCodigo(const QString& tabla, QString& valor) {
    // The caller's value is cleaned in place before any lookup.
    valor = libUtil().QuitarCaracteres(valor, QStringLiteral("'"), QStringLiteral("\""), QStringLiteral(","));
    for (const Clasificacion& c : kClasificaciones)
        if (Es(tabla, c.tabla)) return CodigoDeClasificacion(c, tabla, valor);
    if (Es(tabla, "v_ta_familias")) return CodigoDeFamilias(tabla, valor);
    if (Es(tabla, "Color")) return CodigoDeConfiguracion(tabla, valor, true);
    if (Es(tabla, "Talle")) return CodigoDeConfiguracion(tabla, valor, false);
    if (Es(tabla, "Sexo")) return CodigoDeSexo(valor);
    // An unknown table gives an empty code.
    return {};
}

}  // namespace FrmArtAlta
