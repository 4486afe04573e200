#pragma once
// The voucher print driver: prints one voucher of any type of the suite through
// the report engine (report files per copy, header formulas, selection, sort,
// destination, printer and copies), as its accounting entries, or on the order
// printer.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace ModGlobal {

// Prints voucher `tc` / `idComprobante` (branch 4, number 8, letter 1).
// `reporte` is the report name asked for; `orden` the sort list (its first entry
// may be set by the type); `seleccion` receives the selection formula;
// `formulas` are appended after the company header; `destino` -1 asks for the
// workstation's default destination and receives the code used;
// `sinFiltroComprobante` leaves the voucher-id clause out (for most types);
// `fecha` is the date of the entries of an accounting voucher; `formulario` ""
// or "Todos" prints each copy with its own file, any other text prints that file
// once; `esContable` prints the entries and is set for accounting types;
// `copiaUnica` prints one copy. Failures go to MensajeError
// ("ImprimirComprobante"): 4 retries, 5 goes on, anything else leaves.
void ImprimirComprobante(const QString& tc, const QString& idComprobante, const QString& idComplemento,
                         const QString& reporte, QStringList& orden, QString& seleccion, const QStringList& formulas,
                         int16_t& destino, bool sinFiltroComprobante, const QString& fecha, const QString& formulario,
                         bool& esContable, bool copiaUnica);

// The second form of a report file ("OT2"): its last four characters (".rpt")
// become "2.rpt". A name shorter than four characters raises error 5.
QString SegundaFormaReporte(const QString& archivo);

}  // namespace ModGlobal
