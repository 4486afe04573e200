// The left half of a receipt row: the voucher that the printed voucher settles,
// with its date, full amount, applied amount and open balance.
#include "data/db_dll.h"
#include "app/tipo_comprobante.h"
#include "receipts/constructor_recibo.h"
#include "shared_library/lib_util.h"

namespace IMP_Recibos::detail {

// Runs a lookup and keeps its recordset in consulta_ for Resultado; true when the result has a
// row.
bool ConstructorRecibo::Consultar(const QString& sentencia) {
    bool hayFila = false;
    paso_([&] {
        // The previous result is dropped first, so if the execution does not complete, Resultado
        // reads Null instead of the last lookup's row.
        consulta_.reset();
        consulta_ = gDB().gCnn.Execute(sentencia, nullptr, -1);
        hayFila = consulta_ && consulta_->State() == ado::adStateOpen && !consulta_->Bof();
    });
    return hayFila;
}

// A field of the first row of the last lookup; Null when it found nothing.
QVariant ConstructorRecibo::Resultado(const char* campo) const {
    if (!consulta_ || consulta_->State() != ado::adStateOpen || consulta_->Bof() || consulta_->Eof()) return {};
    return consulta_->value(QLatin1String(campo));
}

// Fills the applied voucher's columns from the current applied row, then adds the row's amounts to
// the receipt totals, which happens even when there is no applied row.
void ConstructorRecibo::LlenarAplicado() {
    if (aplicados_.Actual()) {
        const auto campo = [&](const char* nombre) { return aplicados_.rs.value(QLatin1String(nombre)); };
        // Type, "-", branch, number and letter: "FC", "0001", "00001234", "A" give
        // "FC-000100001234A"; any Null part leaves the column Null.
        Poner("COLUMNA2", [&]() -> QVariant {
            const QVariant partes[] = {campo("TCO_ORIGEN"), campo("SUCURSAL_ORIGEN"), campo("NUMERO_ORIGEN"),
                                       campo("LETRA_ORIGEN")};
            for (const QVariant& parte : partes)
                if (parte.isNull()) return {};
            return Texto(partes[0]) + QLatin1Char('-') + Texto(partes[1]) + Texto(partes[2]) + Texto(partes[3]);
        });
        QString tipoOrigen, sucursal, numero, letra;
        paso_([&] {
            tipoOrigen = libUtil().FormatearCodigo(Texto(campo("TCO_ORIGEN")), 4);
            sucursal = Texto(campo("SUCURSAL_ORIGEN"));
            numero = Texto(campo("NUMERO_ORIGEN"));
            letra = Texto(campo("LETRA_ORIGEN"));
        });
        // Branch, number and letter joined, the form matched against IDCOMPROBANTE and against the
        // entry lines' SUCURSAL + NUMERO + LETRA.
        const QString idOrigen = sucursal + numero + letra;
        // aplicadosConducen_ picks where the date (COLUMNA1) and the full amount (COLUMNA9) come
        // from.
        if (aplicadosConducen_)
            FechaEImporteDesdeOrigen(tipoOrigen, idOrigen);
        else
            FechaEImporteDesdeCabecera(tipoOrigen, idOrigen, sucursal, numero, letra);

        // The open balance comes from VE_SALDOAPLICACION under the same account clause; with no
        // row, COLUMNA11 shows "0".
        const bool haySaldo =
            Consultar(QStringLiteral("SELECT SALDO FROM VE_SALDOAPLICACION WHERE ") +
                      ModGlobal::CondicionTC(QStringLiteral("TCO_ORIGEN"), tipoOrigen) +
                      QStringLiteral(" AND SUCURSAL_ORIGEN = ") + Literal(sucursal) +
                      QStringLiteral(" AND NUMERO_ORIGEN = ") + Literal(numero) +
                      QStringLiteral(" AND LETRA_ORIGEN = ") + Literal(letra) + QLatin1Char(' ') + clausulaCuenta_);
        Poner("COLUMNA11", [&]() -> QVariant { return haySaldo ? Dinero(Resultado("SALDO")) : QStringLiteral("0"); });
        Poner("COLUMNA3", [&] { return Dinero(campo("IMPORTE")); });
    }
    // Every row adds to the totals what it shows (nothing without a left half).
    const auto sumar = [&](vb::Currency& total, const char* columna) {
        // The columns are parsed back from the row's text with TextoAMoneda, so this must run
        // after the Poner calls above.
        paso_([&] { total += libUtil().TextoAMoneda(Texto(recibo_.value(QLatin1String(columna)))); });
    };
    sumar(totalImporteCpte_, "COLUMNA9");
    sumar(totalAplicado_, "COLUMNA3");
    sumar(totalSaldo_, "COLUMNA11");
}

// The applied list drives: the purchases header for a voucher of the purchases
// system, the voucher header otherwise; the origin voucher's entry lines when
// the header has no row.
void ConstructorRecibo::FechaEImporteDesdeOrigen(const QString& tipoOrigen, const QString& idOrigen) {
    bool compras = false;
    paso_([&] {
        // The purchase test looks up TCO_ORIGEN as stored, not the formatted type that the later
        // lookups use.
        compras = Igual(gDB()
                            .DatosTabla(QStringLiteral("V_TA_CPTE"), Texto(aplicados_.rs.value(QStringLiteral("TCO_ORIGEN"))),
                                        QStringLiteral("SISTEMA"), QStringLiteral("Codigo"), ado::adBSTR, {}, true, false)
                            .toString()
                            .trimmed(),
                        QStringLiteral("COMPRAS"));
    });
    const QString cabecera = compras ? QStringLiteral("C_MV_CPTE") : QStringLiteral("V_MV_CPTE");
    // When the header has no row, the entry lines are matched by their joined branch, number and
    // letter. COLUMNA1 and COLUMNA9 read whichever lookup ran last, and are Null when neither
    // found a row.
    if (!Consultar(QStringLiteral("SELECT FECHA,IMPORTE FROM ") + cabecera + QStringLiteral(" WHERE ") +
                   ModGlobal::CondicionTC(QStringLiteral("TC"), tipoOrigen) + QStringLiteral(" AND IDCOMPROBANTE = ") + Literal(idOrigen) +
                   QLatin1Char(' ') + clausulaCuenta_))
        Consultar(QStringLiteral("SELECT FECHA,IMPORTE FROM MV_ASIENTOS WHERE ") +
                  ModGlobal::CondicionTC(QStringLiteral("TC"), tipoOrigen) +
                  QStringLiteral(" AND SUCURSAL + NUMERO + LETRA = ") + Literal(idOrigen) + QLatin1Char(' ') +
                  clausulaCuenta_);
    Poner("COLUMNA1", [&] { return Texto(Resultado("FECHA")); });
    Poner("COLUMNA9", [&] { return Dinero(Resultado("IMPORTE")); });
}

// The entry lines drive: the voucher header, or the origin voucher's entry
// lines with their header amount and ledger date.
void ConstructorRecibo::FechaEImporteDesdeCabecera(const QString& tipoOrigen, const QString& idOrigen,
                                                   const QString& sucursal, const QString& numero,
                                                   const QString& letra) {
    if (Consultar(QStringLiteral("SELECT FECHA,IMPORTE FROM V_MV_CPTE WHERE ") +
                  ModGlobal::CondicionTC(QStringLiteral("TC"), tipoOrigen) +
                  QStringLiteral(" AND IDCOMPROBANTE = ") + Literal(idOrigen) + QLatin1Char(' ') + clausulaCuenta_)) {
        Poner("COLUMNA1", [&] { return Texto(Resultado("FECHA")); });
        Poner("COLUMNA9", [&] { return Dinero(Resultado("IMPORTE")); });
        return;
    }
    // The entry lines are matched field by field here, and their header amount CABIMPORTE stands
    // for the voucher's amount.
    Consultar(QStringLiteral("SELECT FECHA,CABIMPORTE, FECHASUBDIARIO FROM MV_ASIENTOS WHERE ") +
              ModGlobal::CondicionTC(QStringLiteral("TC"), tipoOrigen) + QStringLiteral(" AND SUCURSAL = ") + Literal(sucursal) +
              QStringLiteral(" AND NUMERO = ") + Literal(numero) + QStringLiteral(" AND LETRA = ") + Literal(letra) +
              QLatin1Char(' ') + clausulaCuenta_);
    Poner("COLUMNA1", [&] {
        // The ledger date wins over the voucher date whenever it is set.
        const QVariant subdiario = Resultado("FECHASUBDIARIO");
        return Texto(subdiario.isNull() ? Resultado("FECHA") : subdiario);
    });
    Poner("COLUMNA9", [&] { return Dinero(Resultado("CABIMPORTE")); });
}

}  // namespace IMP_Recibos::detail
