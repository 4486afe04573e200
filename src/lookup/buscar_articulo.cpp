#include "lookup/buscar_articulo.h"

#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "lookup/texto_consulta.h"
#include "platform/ado/ado.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

namespace ModGlobal {
namespace {

using lookup::EstaEnBlanco;
using lookup::Recortar;

constexpr int kLargoCodigo = 25;
constexpr int kLargoLista = 4;
constexpr long kErrorNulo = 94;  // the platform's "Invalid use of Null"

// Runs one step under the error reporter; false when the operator leaves.
bool Paso(const vb::Step& paso) {
    return vb::RunSteps({paso}, [](const vb::VbError& error) { return MensajeError(error); }).completed();
}

QString Literal(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

// The code right-aligned to `largo`, as codes are stored, quoted.
QString Alineado(const QString& codigo, int largo) { return Literal(libUtil().FormatearCodigo(codigo, largo)); }

// A text column of the current row; Null cannot become text.
QString Texto(ado::Recordset& rs, const QString& columna) {
    const QVariant valor = rs.value(columna);
    if (valor.isNull()) throw vb::VbError(kErrorNulo, QStringLiteral("Invalid use of Null"));
    return valor.toString();
}

bool EsNumero(const QString& texto) { return libUtil().EsNumerico(texto); }

// The quantity typed before the first "*": when it is not 0 the code is what follows.
void SepararCantidad(QString& codigo, double& cantidad) {
    if (!codigo.contains(QLatin1Char('*')) || codigo.size() < 3) return;
    const qsizetype asterisco = codigo.indexOf(QLatin1Char('*'));
    cantidad = libUtil().TextoAMoneda(codigo.left(asterisco)).toDouble();
    if (cantidad != 0) codigo = Recortar(codigo.mid(asterisco + 1));
}

// The batch number typed before the first "A" (any letter case), when batches are
// assigned on entry: digits "A" digits, or "A" digits for an empty batch.
void SepararLote(QString& codigo, QString& lote) {
    if (!(gAsignaLoteIng || gAsignaLoteIngOP) || codigo.size() < 3) return;
    const qsizetype a = codigo.indexOf(QLatin1Char('A'), 0, Qt::CaseInsensitive);
    if (a < 0) return;
    const QString antes = codigo.left(a);
    const QString despues = codigo.mid(a + 1);
    if (!EsNumero(despues)) return;
    if (EsNumero(antes)) {
        lote = Recortar(antes);
        codigo = Recortar(despues);
    } else if (a == 0) {
        lote.clear();
        codigo = Recortar(despues);
    }
}

// A minus sign before a 13-digit code starting with 0 or 2 is a typing slip.
void QuitarSignoMenos(QString& codigo) {
    if (!EsNumero(codigo)) return;
    if ((codigo.startsWith(QLatin1String("-0")) && Recortar(codigo).size() == 13) ||
        (codigo.startsWith(QLatin1String("-2")) && codigo.size() == 14))
        codigo.remove(0, 1);
}

// The statements on the article's own columns, in the order they are asked.
QStringList SentenciasDelArticulo(const QString& F, bool porCodigoBarra) {
    const QString base = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE ");
    auto otraUnidad = [&](const char* unidad, const char* columna) {
        return QStringLiteral("SELECT *,IDUNIDAD AS UDBASE , ISNULL(%1,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE %2 = ")
                   .arg(QLatin1String(unidad), QLatin1String(columna)) +
               F;
    };
    return {
        porCodigoBarra ? QStringLiteral("SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE codigobarra =  ") + F
                       : base + QStringLiteral("IDARTICULO = ") + F,
        base + QStringLiteral("codigobarra =  ") + F,
        otraUnidad("UD_TTE", "CODIGOBARRADUN"),
        otraUnidad("UMCB1", "CODIGOBARRA1"),
        otraUnidad("UMCB2", "CODIGOBARRA2"),
        otraUnidad("UMCB3", "CODIGOBARRA3"),
        otraUnidad("UMCB4", "CODIGOBARRA4"),
        base + QStringLiteral("IDARTICULO = ") + F,
    };
}

QString SentenciaProveedor(const QString& codigo, const QString& cuentaProveedor) {
    return QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = ") + codigo +
           QStringLiteral(" and CuentaProveedor = ") + Literal(Recortar(cuentaProveedor));
}

}  // namespace

bool BuscarArticulo(QString& codigo, ado::Recordset* rs, bool soloLectura, bool& porCodigoBarra,
                    QString& descripcion, const QString& cuentaProveedor, QString& unidad, const QString& idLista,
                    double& cantidad, QString& lote) {
    if (EstaEnBlanco(codigo)) return false;
    unidad.clear();
    ado::Recordset propio;
    ado::Recordset& filas = rs ? *rs : propio;
    const int cursor = soloLectura ? ado::adOpenForwardOnly : ado::adOpenDynamic;
    const int bloqueo = soloLectura ? ado::adLockReadOnly : ado::adLockOptimistic;

    if (!Paso([&] {
            if (codigo.size() <= 3) porCodigoBarra = false;
        }))
        return false;
    if (!Paso([&] { SepararCantidad(codigo, cantidad); })) return false;
    if (!Paso([&] { SepararLote(codigo, lote); })) return false;
    if (!Paso([&] { QuitarSignoMenos(codigo); })) return false;

    // Opens a statement; true when it has a row, whose UdBase becomes the unit.
    bool conFila = false;
    auto abrir = [&](const QString& sentencia) {
        return Paso([&] {
            QString sql = sentencia;
            gDB().AbrirRecordset(sql, filas, nullptr, cursor, bloqueo, -1, true);
            conFila = !filas.Eof();
            if (conFila) unidad = libUtil().ValorNoNulo(filas.value(QStringLiteral("UdBase"))).toString();
        });
    };
    auto tomarCodigo = [&] { return Paso([&] { codigo = Texto(filas, QStringLiteral("IdArticulo")); }); };

    const QString F = Alineado(codigo, kLargoCodigo);
    bool encontrado = false;
    for (const QString& sentencia : SentenciasDelArticulo(F, porCodigoBarra)) {
        conFila = false;
        if (!abrir(sentencia)) return false;
        if (conFila) {
            if (!tomarCodigo()) return false;
            encontrado = true;
            break;
        }
    }

    if (!encontrado && !EstaEnBlanco(cuentaProveedor)) {
        bool enLista = false;
        conFila = false;
        if (!EstaEnBlanco(idLista)) {
            if (!abrir(QStringLiteral("SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS WHERE "
                                      "IDARTICULOPROVEEDOR = ") +
                       F + QStringLiteral(" and IDLISTA = ") + Alineado(Recortar(idLista), kLargoLista) +
                       QStringLiteral(" AND TIPOLISTA = 'C'")))
                return false;
            enLista = conFila;
            if (enLista) {
                if (!tomarCodigo()) return false;
                conFila = false;
                if (!abrir(QStringLiteral("SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE idarticulo = ") +
                           Alineado(codigo, kLargoCodigo)))
                    return false;
            }
        }
        if (!enLista) {
            conFila = false;
            if (!abrir(SentenciaProveedor(F, cuentaProveedor))) return false;
        }
        if (conFila) {
            if (!tomarCodigo()) return false;
            encontrado = true;
        } else if (codigo.contains(QLatin1Char('.'))) {
            // A supplier's code with a dot may be stored as typed, not aligned.
            conFila = false;
            if (!abrir(SentenciaProveedor(Literal(Recortar(codigo)), cuentaProveedor))) return false;
            encontrado = conFila;
        }
    }

    if (!Paso([&] {
            if (!filas.Eof()) descripcion = Texto(filas, QStringLiteral("Descripcion"));
        }))
        return false;
    return encontrado;
}

}  // namespace ModGlobal
