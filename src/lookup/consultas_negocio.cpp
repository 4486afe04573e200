/*
 * Business lookups against the database. ObtenerCotizacion finds a currency's rate in
 * ta_cotizacion, BuscarCuenta resolves an account by either of two code columns, and
 * EsAlicuotaIvaValida checks a rate against five configured VAT rates. A rate that cannot be read
 * is shown through InformarCotizacion and gives no value. BuscarCuenta runs its steps under
 * vb::RunSteps, so its errors go to MensajeError.
 */
#include "lookup/consultas_negocio.h"

#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "lookup/texto_consulta.h"
#include "platform/ado/ado.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

#include <QDate>
#include <cmath>

namespace ModGlobal {
namespace {

using lookup::EstaEnBlanco;
using lookup::Recortar;

constexpr long kErrorSubindice = 9;  // the platform's "Subscript out of range"
constexpr long kErrorNulo = 94;      // the platform's "Invalid use of Null"

const vb::Currency kUno = vb::Currency::FromLong(1);

// Shows why a quote cannot be read; the caller then gives no rate.
void InformarCotizacion(const vb::VbError& error) {
    MensajeError(error, vb::vbOKOnly + vb::vbCritical, QStringLiteral("ObtenerCotizacion"));
}

// The rate of column `columna` of the current row.
std::optional<vb::Currency> Tasa(ado::Recordset& rs, const QString& columna, const QString& moneda,
                                 const QString& fechaHora) {
    // A Null rate is reported with its currency and date, and gives no value rather than 0.
    const QVariant valor = rs.value(columna);
    if (valor.isNull()) {
        InformarCotizacion(vb::VbError(kErrorNulo,
                                       QStringLiteral("La cotizacion de la moneda %1 del %2 esta vacia").arg(moneda, fechaHora),
                                       QStringLiteral("ta_cotizacion")));
        return std::nullopt;
    }
    return libUtil().TextoAMoneda(valor);
}

// Opens the quote statement; false when the table cannot be read (the recordset
// layer has reported it).
bool AbrirCotizacion(QString sentencia, ado::Recordset& rs) {
    gDB().AbrirRecordset(sentencia, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    return rs.State() != ado::adStateClosed;
}

}  // namespace

std::optional<vb::Currency> ObtenerCotizacion(QString& moneda, QString& fechaHora) {
    moneda = Recortar(moneda);
    // An empty currency code, after trimming, is the local currency with rate 1, and the table is
    // not read.
    if (moneda.isEmpty()) return kUno;
    // An empty date-time becomes today in the regional short format, and the caller's variable
    // keeps that value.
    if (EstaEnBlanco(fechaHora))
        fechaHora = QDate::currentDate().toString(vb::RegionalSettings::Current().shortDateFormat);
    const QString fecha = DB_Dll::SQLValue(fechaHora, QStringLiteral("'"));
    ado::Recordset rs;
    try {
        if (!AbrirCotizacion(QStringLiteral("select * from ta_cotizacion  with(nolock)  where fecha_hora = ") + fecha, rs))
            return std::nullopt;
        if (!rs.Eof()) {
            // At the exact date-time the currency is matched as text: "1" and any
            // other text are the local currency.
            for (const char* numero : {"2", "3", "4", "5"}) {
                if (moneda == QLatin1String(numero))
                    return Tasa(rs, QStringLiteral("moneda") + moneda, moneda, fechaHora);
            }
            return kUno;
        }
        // With no row at the exact date-time, the latest earlier quote is used; with none at all,
        // the rate is 1.
        if (!AbrirCotizacion(QStringLiteral("select top 1 * from ta_cotizacion  with(nolock)  where fecha_hora < ") +
                                 fecha + QStringLiteral(" order by fecha_hora desc"),
                             rs))
            return std::nullopt;
        if (rs.Eof()) return kUno;
        const double numero = libUtil().EsNumerico(moneda) ? libUtil().TextoADoble(moneda) : 0;
        // Here the code is read as a number, so "03" reads column moneda3 (at the exact date it
        // would give 1) and "1" reads moneda1. A code that is not a whole number from 1 to 5, such
        // as "6" or "2.5", is reported.
        if (numero < 1 || numero > 5 || numero != std::trunc(numero)) {
            InformarCotizacion(vb::VbError(kErrorSubindice,
                                           QStringLiteral("No hay cotizacion para la moneda %1").arg(moneda),
                                           QStringLiteral("ta_cotizacion")));
            return std::nullopt;
        }
        return Tasa(rs, QStringLiteral("moneda%1").arg(static_cast<int>(numero)), moneda, fechaHora);
    } catch (const vb::VbError& error) {
        InformarCotizacion(error);
        return std::nullopt;
    }
}

bool BuscarCuenta(QString& codigo, ado::Recordset* rs, bool soloLectura, bool& porCodigoOpcional) {
    ado::Recordset propio;
    ado::Recordset& cuentas = rs ? *rs : propio;
    const int cursor = soloLectura ? ado::adOpenForwardOnly : ado::adOpenDynamic;
    const int bloqueo = soloLectura ? ado::adLockReadOnly : ado::adLockOptimistic;
    // The first column is fixed before the steps run, because the fourth step may change the
    // caller's flag.
    const bool primeroOpcional = porCodigoOpcional;
    auto abrir = [&](const QString& columna) {
        QString sentencia = QStringLiteral("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE ") + columna +
                            QStringLiteral(" =  ") + DB_Dll::SQLValue(codigo, QStringLiteral("'"));
        gDB().AbrirRecordset(sentencia, cuentas, nullptr, cursor, bloqueo, -1, true);
    };
    auto codigoDeLaFila = [&] { return libUtil().ValorNoNulo(cuentas.value(QStringLiteral("Codigo"))).toString(); };
    bool encontrada = false;
    // The steps open the first column, take Codigo on a hit, and otherwise open the other column.
    // A hit on that second column replaces codigo and sets the flag only when the search began
    // with Codigo. A Codigo hit after CodigoOpcional leaves codigo as typed.
    const vb::StepResult pasos = vb::RunSteps(
        {
            [&] { abrir(primeroOpcional ? QStringLiteral("CodigoOpcional") : QStringLiteral("Codigo")); },
            [&] {
                encontrada = !cuentas.Eof();
                if (encontrada) codigo = codigoDeLaFila();
            },
            [&] {
                if (!encontrada) abrir(primeroOpcional ? QStringLiteral("Codigo") : QStringLiteral("CodigoOpcional"));
            },
            [&] {
                if (encontrada || cuentas.Eof()) return;
                encontrada = true;
                if (primeroOpcional) return;
                porCodigoOpcional = true;
                codigo = codigoDeLaFila();
            },
        },
        [](const vb::VbError& error) { return MensajeError(error); });
    // False when an error's steps are left or when neither column matches.
    return pasos.completed() && encontrada;
}

bool EsAlicuotaIvaValida(float alicuota) {
    // Each configured rate is read through TextoAMoneda and compared with `alicuota` as a Currency
    // value; the first one that is equal gives true.
    const vb::Currency buscada = vb::Currency::FromDouble(alicuota);
    for (const char* clave : {"PIVA", "PIVAREC", "PIVADIF", "PIVADIF1", "PIVADIF2"}) {
        QString aux;
        if (libUtil().TextoAMoneda(Cfg(QString::fromLatin1(clave), aux)) == buscada) return true;
    }
    return false;
}

}  // namespace ModGlobal
