/*
 * Builds the payment footer of a voucher and prints its accounting entries.
 * ObtieneMediosCobroAplicados finds the receipt applied to the voucher in mv_aplicacion, then
 * totals its cash (EF) and card (TJ) entry lines. FormulaPieDePagina turns those totals and
 * descriptions into a report formula. ImprimirAsientosComprobante prints each distinct entry of
 * the voucher on one date through ImprimeAsiento. Every voucher id is split as branch (4
 * characters), number (8) and letter (1, at offset 12).
 */
#include "printing/pie_y_asientos.h"

#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/regional.h"
#include "app/tipo_comprobante.h"
#include "printing/imprime_asiento.h"
#include "shared_library/lib_util.h"

namespace ModGlobal {

namespace {

// Every text value put into SQL goes through here, quoted with a single quote.
QString Q(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

// Null fields pass through ValorNoNulo before becoming text.
QString Texto(ado::Recordset& rs, const QString& campo) { return libUtil().ValorNoNulo(rs.value(campo)).toString(); }

// A closed recordset counts as having no row, so the loops and the early return also handle a
// query that opened nothing.
bool HayFila(const ado::Recordset& rs) { return rs.State() != ado::adStateClosed && !rs.Bof() && !rs.Eof(); }

// The invariant '.' becomes the regional decimal separator; with ',' as the separator, "12.50"
// prints as "12,50".
QString ImporteTexto(vb::Currency importe) {
    return importe.toInvariantString().replace(QLatin1Char('.'), vb::RegionalSettings::Current().decimalSeparator);
}

// The lines of one payment means: their total and the description to print.
// The description is the last line's account, or the general text when that
// account is not the first line's.
struct Medio {
    vb::Currency total;
    QString primera;  // the first line's account description
    QString descripcion;
    bool hay = false;
    bool otraCuenta = false;  // the last line is on another account than the first

    // Lines "Caja" D 100 and "Caja" H 20 give total 80 and description "Caja". A further "Banco" D
    // 50 gives total 130 and sets otraCuenta, so the general text is used. Only the last line is
    // compared with the first.
    void Agregar(const QString& desc, vb::Currency importe, bool debe) {
        if (!hay) primera = desc;
        hay = true;
        otraCuenta = desc.compare(primera, Qt::CaseInsensitive) != 0;
        descripcion = desc;
        total += debe ? importe : -importe;
    }
    QString Descripcion(const QString& general) const { return otraCuenta ? general : descripcion; }
};

}  // namespace

void ObtieneMediosCobroAplicados(const QString& tc, const QString& idComprobante, vb::Currency& efectivo,
                                 vb::Currency& tarjeta, QString& descEfectivo, QString& descTarjeta) {
    // FP vouchers look up CBFP receipts; every other type looks up CBCT receipts.
    const QString recibo = tc.trimmed().compare(QLatin1String("FP"), Qt::CaseInsensitive) == 0 ? QStringLiteral("CBFP")
                                                                                       : QStringLiteral("CBCT");
    // The outputs are reset first, so when no receipt is found the caller gets zeros and empty
    // descriptions.
    efectivo = tarjeta = vb::Currency();
    descEfectivo.clear();
    descTarjeta.clear();

    ado::Recordset rs;
    QString sql = "select * from mv_aplicacion where (" + ModGlobal::CondicionTC("tc", recibo) +
                  " ) and sucursal_origen = " +
                  Q(idComprobante.mid(0, 4)) + " and numero_origen = " + Q(idComprobante.mid(4, 8)) +
                  " and letra_origen = " + Q(idComprobante.mid(12, 1));
    gDB().AbrirRecordset(sql, rs);
    if (!HayFila(rs)) {
        gDB().CierraRecordset(rs);
        return;
    }
    // Only the first application row's receipt is read.
    const QString sucursal = Texto(rs, QStringLiteral("Sucursal"));
    const QString numero = Texto(rs, QStringLiteral("Numero"));
    const QString letra = Texto(rs, QStringLiteral("letra"));

    // The same recordset is reused. Lines without a payment means are excluded in the SQL itself.
    sql = "Select cuenta,importe, mediodepago, [DEBE-HABER], DESCRIPCION  from mv_asientos INNER JOIN ma_cuentas on "
          "cuenta = codigo where " +
          ModGlobal::CondicionTC("tc", recibo) + " and sucursal = " + Q(sucursal) + " and numero = " + Q(numero) +
          " and letra = " + Q(letra) +
          "  and not MedioDePago is null";
    gDB().AbrirRecordset(sql, rs);
    Medio cash, card;
    for (; HayFila(rs); rs.MoveNext()) {
        const QString medio = Texto(rs, QStringLiteral("MedioDePago")).trimmed();
        // Means other than EF and TJ are skipped.
        Medio* destino = medio.compare(QLatin1String("EF"), Qt::CaseInsensitive) == 0   ? &cash
                         : medio.compare(QLatin1String("TJ"), Qt::CaseInsensitive) == 0 ? &card
                                                                                          : nullptr;
        if (!destino) continue;
        // A "D" line adds its amount; any other side subtracts it.
        destino->Agregar(Texto(rs, QStringLiteral("Descripcion")), libUtil().TextoAMoneda(rs.value(QStringLiteral("importe"))),
                         Texto(rs, QStringLiteral("DEBE-HABER")).compare(QLatin1String("D"), Qt::CaseInsensitive) == 0);
    }
    gDB().CierraRecordset(rs);
    efectivo = cash.total;
    tarjeta = card.total;
    // A means with no lines gets an empty description and a zero total.
    descEfectivo = cash.Descripcion(QStringLiteral("EFECTIVO"));
    descTarjeta = card.Descripcion(QStringLiteral("TARJETA"));
}

QString FormulaPieDePagina(const QString& descEfectivo, vb::Currency efectivo, const QString& descTarjeta,
                           vb::Currency tarjeta) {
    // A zero card amount prints blank, while the cash amount is always printed, even when it is
    // zero.
    const QString textoTarjeta = tarjeta == vb::Currency() ? QString() : ImporteTexto(tarjeta);
    return "PieDePagina = 'Su pago: " + descEfectivo + " " + ImporteTexto(efectivo) + " " + descTarjeta + " " +
           textoTarjeta + "'";
}

void ImprimirAsientosComprobante(const QString& tc, const QString& idComprobante, const QString& fecha,
                                 bool conCentroCosto) {
    const QString sucursal = idComprobante.mid(0, 4);
    const QString numero = idComprobante.mid(4, 8);
    const QString letra = idComprobante.mid(12, 1);
    ado::Recordset rs;
    // GROUP BY yields one row for each entry number, month and period rather than one row for each
    // entry line.
    QString sql = "SELECT TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO],MES_OPERATIVO,PERIODO FROM @ADMIN_MV_ASIENTOS "
                  "with(nolock) WHERE " +
                  CondicionTC("TC", tc) + " AND SUCURSAL=" + Q(sucursal) + " AND NUMERO=" + Q(numero) + " AND LETRA=" + Q(letra) +
                  " AND FECHA=" + Q(fecha) +
                  " GROUP BY TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO],MES_OPERATIVO,PERIODO";
    gDB().AbrirRecordset(sql, rs);
    // Each entry is printed with the caller's cost-centre flag; the last two flags are always true
    // and false.
    for (; HayFila(rs); rs.MoveNext())
        ModMediosDePago::ImprimeAsiento(tc, sucursal, numero, letra, Texto(rs, QStringLiteral("Mes_Operativo")),
                                        Texto(rs, QStringLiteral("numero asiento")), Texto(rs, QStringLiteral("Periodo")),
                                        conCentroCosto, true, false);
    gDB().CierraRecordset(rs);
}

}  // namespace ModGlobal
