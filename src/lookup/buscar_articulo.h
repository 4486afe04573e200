#pragma once
// ModGlobal::BuscarArticulo: what is typed for an article (its code, its barcode,
// the barcode of a package or of another selling unit, or a supplier's own code
// for it) resolved to the article's row of V_MA_ARTICULOS. A quantity typed
// before "*" and, when batches are assigned on entry, a batch number typed
// before "A" are taken out of the text first. The typed code reaches the
// statements only as a quoted SQL literal.
#include <QString>

namespace ado {
class Recordset;
}

namespace ModGlobal {

// Searches, in this order, the article code or the main barcode (by
// `porCodigoBarra`), the main barcode, the package barcode, the four further
// barcodes and the article code; then, with a supplier account, the supplier's
// code in purchase price list `idLista` (when given) or in the article, and last
// the supplier's code as typed when it holds a ".". Returns whether an article
// was found.
//   codigo          the typed text; afterwards what the text steps left of it,
//                   replaced by the article's IdArticulo as stored once found
//                   (a supplier's code with "." found as typed stays)
//   rs              when given, the recordset of the last statement: on the
//                   article's row when found, empty otherwise
//   soloLectura     forward-only read-only, else dynamic optimistic
//   porCodigoBarra  the first statement asks the barcode; set False for a text of
//                   3 characters or fewer
//   descripcion     the article's description when the last statement has a row
//   unidad          cleared, then the UdBase of each statement that has a row
//   cantidad        the quantity typed before the first "*" (not 0: the code is
//                   the text after it)
//   lote            the batch number typed before the first "A"
// Errors go to ModGlobal::MensajeError (Abort, Retry, Ignore); leaving gives False.
bool BuscarArticulo(QString& codigo, ado::Recordset* rs, bool soloLectura, bool& porCodigoBarra,
                    QString& descripcion, const QString& cuentaProveedor, QString& unidad, const QString& idLista,
                    double& cantidad, QString& lote);

}  // namespace ModGlobal
