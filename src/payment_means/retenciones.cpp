// Withholding accounts and the balance of a purchases voucher.
#include "payment_means/retenciones.h"

#include "app/tipo_comprobante.h"

#include "app/configuracion.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

namespace {

// Every value put into a query below goes through this, quoted with single quotes by
// DB_Dll::SQLValue.
QString Quoted(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

// The fallback discount account read from the configuration; the second argument is an
// out-parameter whose content is not used here.
QString CuentaDescuentosObtenidos() {
    QString auxiliar;
    return ModGlobal::Cfg(QStringLiteral("CuentaDesCuentosObtenidos"), auxiliar);
}

// The balance of the voucher in one purchases view; 0 when it is not there.
vb::Currency SaldoEnVista(const QString& vista, const QString& cuenta, const QString& tipo, const QString& sucursal,
                          const QString& numero, const QString& letra) {
    // The view name is joined into the text as given; only the two fixed purchases view names are
    // passed. Each filter value is trimmed and quoted, and the voucher type goes through
    // ModGlobal::CondicionTC.
    QString sql = QStringLiteral("Select * from ") + vista + QStringLiteral(" where Cuenta = ") +
                  Quoted(cuenta.trimmed()) + QStringLiteral("  AND ") + ModGlobal::CondicionTC(QStringLiteral("TC"), tipo) +
                  QStringLiteral(" AND SUCURSAL = ") + Quoted(sucursal.trimmed()) + QStringLiteral("  AND NUMERO = ") +
                  Quoted(numero.trimmed()) + QStringLiteral("  AND LETRA = ") + Quoted(letra.trimmed()) +
                  QLatin1Char(' ');
    ado::Recordset rs;
    gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    // Only the first matching row counts; with no row the result is a default Currency, which is
    // zero.
    const vb::Currency saldo = rs.Eof() ? vb::Currency() : libUtil().TextoAMoneda(rs.value(QStringLiteral("Saldo")));
    gDB().CierraRecordset(rs);
    return saldo;
}

}  // namespace

namespace ast {

void ObtieneCuentasRetenciones(QString& ctaRetIVA, QString& ctaRetIB, QString& ctaRetGan, QString& ctaDescuento,
                               bool esCobranza) {
    // Picks the column set, e.g. a collection reads "CB_RETIVA" and a payment "PG_RETIVA".
    const QString prefijo = esCobranza ? QStringLiteral("CB_") : QStringLiteral("PG_");
    ado::Recordset rs;
    bool sinFila = false;
    // A null column reads as an empty string after ValorNoNulo, so a null and a blank column both
    // fall back.
    const auto columna = [&rs](const QString& nombre) {
        return libUtil().ValorNoNulo(rs.value(nombre)).toString().trimmed();
    };
    // The account of the set, or the general one when the set leaves it empty.
    const auto cuenta = [&](const char* propia, const char* general) {
        const QString valor = columna(prefijo + QLatin1String(propia));
        return valor.isEmpty() ? columna(QLatin1String(general)) : valor;
    };
    // The steps run in order: the recordset must be open before any column is read and is closed
    // last. An error is handed to the handler below, whose answer decides whether the rest run.
    vb::RunSteps(
        {
            [&] {
                QString sql = QStringLiteral("SELECT * FROM TA_CUENTASIVA with(nolock)  ");
                gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
            },
            [&] {
                // With no row the three withholding accounts are cleared here and the later steps
                // do nothing. With a row the outputs are not cleared first; each is overwritten by
                // its own step.
                sinFila = rs.Eof();
                if (!sinFila) return;
                ctaRetIVA.clear();
                ctaRetGan.clear();
                ctaRetIB.clear();
                ctaDescuento = CuentaDescuentosObtenidos();
            },
            [&] {
                if (!sinFila) ctaRetIVA = cuenta("RETIVA", "CFI_RETPERC");
            },
            [&] {
                if (!sinFila) ctaRetGan = cuenta("RETGAN", "CFI_RETIGAN");
            },
            [&] {
                if (!sinFila) ctaRetIB = cuenta("RETIB", "CFI_RETIBTOS");
            },
            [&] {
                if (sinFila) return;
                // The discount column has no general column to fall back to; an empty one goes to
                // the configuration instead.
                ctaDescuento = columna(prefijo + QStringLiteral("DESCUENTO"));
                if (ctaDescuento.isEmpty()) ctaDescuento = CuentaDescuentosObtenidos();
            },
            [&] { gDB().CierraRecordset(rs); },
        },
        [](const vb::VbError& error) {
            return gDB().TratamientoErrores(error, {}, QStringLiteral("ObtieneCuentasRetenciones"));
        });
}

vb::Currency ObtieneSaldoComprobanteCompras(const QString& cuenta, const QString& tc, const QString& sucursal,
                                            const QString& numero, const QString& letra) {
    // The type is formatted to four characters once and the same value is used for the type lookup
    // and for both views.
    const QString tipo = libUtil().FormatearCodigo(tc.trimmed(), 4);
    // DebeHaber of the voucher type, restricted to the COMPRAS system; an unknown type gives an
    // empty text and takes the last path below.
    const QString debeHaber =
        gDB()
            .DatosTabla(QStringLiteral("V_TA_CPTE"), tipo, QStringLiteral("DebeHaber"), QStringLiteral("CODIGO"),
                        ado::adBSTR, QStringLiteral(" ") + ModGlobal::CondicionTC(QStringLiteral("CODIGO"), tipo) +
                            QStringLiteral(" AND SISTEMA = 'COMPRAS'"),
                        true, false)
            .toString()
            .trimmed();
    const QString creditos = QStringLiteral("CO_Cptes_Creditos_Pendientes");
    const QString impagos = QStringLiteral("CO_Cptes_Impagos");
    // The comparison ignores letter case, so "d" and "D" both read the pending credits.
    if (debeHaber.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
        return SaldoEnVista(creditos, cuenta, tipo, sucursal, numero, letra);
    if (debeHaber.compare(QLatin1String("H"), Qt::CaseInsensitive) == 0)
        return SaldoEnVista(impagos, cuenta, tipo, sucursal, numero, letra);
    // A voucher found among the pending credits with a balance of exactly 0 is also looked up
    // among the unpaid vouchers.
    const vb::Currency saldo = SaldoEnVista(creditos, cuenta, tipo, sucursal, numero, letra);
    return saldo == vb::Currency() ? SaldoEnVista(impagos, cuenta, tipo, sucursal, numero, letra) : saldo;
}

}  // namespace ast
