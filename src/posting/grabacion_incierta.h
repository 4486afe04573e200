#pragma once
// An order whose save may or may not be stored: its commit failed after the
// order may have reached the database (the journal's sync refused on the
// embedded engine, the link lost during the COMMIT on a server). Its number
// says nothing then: another workstation's order can take it. The order is
// kept outside the database, in the user's own folder, until the program finds
// out from the database itself, by the rows the save wrote (its audit row and
// its header), whether it is stored and under which number, and tells the
// operator so.
#include <QString>
#include <QStringList>

class FrmMvPagosDatos;

namespace posting {

struct OrdenIncierta {
    QString base;  // the database: its server and name (an embedded one: with its folder)
    QString tc;    // voucher type and voucher id the save wrote
    QString id;
    // The audit row as the save wrote it.
    QString fechaHora, pc, puesto, usuario;
    // The order as the operator typed it.
    QString cuenta, nombre, concepto, fecha;
    QString importe;      // the total, invariant text
    QStringList medios;   // each payment row: its cells as typed
    // The database refuses every write until the program starts again (its
    // disk failed): the order can be settled only then.
    bool hastaReiniciar = false;
};

// The order the window holds, written under the voucher id in its number
// fields, with the audit row the writing pass noted.
OrdenIncierta OrdenDeVentana(const FrmMvPagosDatos& ventana);

// The words that tell the order to the operator: supplier, date, concept,
// total and payment rows.
QString Resumen(const OrdenIncierta& orden);

// Keeps the order until it is settled: in this program and in a file of its
// own in the user's folder, synced. "" when the file was kept, else why not
// (the order is still kept in this program).
QString AnotarIncierta(const OrdenIncierta& orden);

// Settles the uncertain orders of this user on the program's database that no
// other running program keeps, and tells the operator each outcome in a box.
// With `ventana` (the word GRABAR is about to save its order): false when that
// save must not go on: its order is one of them and was found stored (the
// window is reset), found not stored (it stays on screen to be saved again), or
// cannot be settled yet (told why).
bool ResolverInciertas(FrmMvPagosDatos* ventana);

}  // namespace posting
