#pragma once
// An order whose save may or may not be stored: its commit failed after the
// order may have reached the database (the journal's sync refused on the
// embedded engine, the link lost during the COMMIT on a server). Its number
// says nothing then: another workstation's order can take it. The order is
// kept outside the database, in the user's own folder, until the program finds
// out from the database itself, by the rows the save wrote (its audit row and
// its header and its entry lines), whether it is stored and under which
// number, and tells the operator so. Every save records its order so before
// its COMMIT is sent and forgets it once the COMMIT has answered, so that a
// program that dies inside the COMMIT leaves the order to its next start.
#include <QString>
#include <QStringList>
#include <optional>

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
    // The entry lines as the save wrote them (read back inside its transaction),
    // each line's stored values; what the order is recognised by.
    QStringList filas;
    bool conFilas = false;  // false: kept by an earlier version, without them
    // The database refuses every write until the program starts again (its
    // disk failed): the order can be settled only then.
    bool hastaReiniciar = false;
};

// The order the window holds, written under the voucher id in its number
// fields, with the audit row the writing pass noted.
OrdenIncierta OrdenDeVentana(const FrmMvPagosDatos& ventana);

// The entry lines of the voucher in the database, each as its stored values
// (payment means, side, amount, currency, bank, cheque series and number,
// clearing, own cheque, due date, accounts) in the order of their sequence.
// Empty when the reading failed.
std::optional<QStringList> FilasGrabadas(const QString& tc, const QString& id);

// The words that tell the order to the operator: supplier, date, concept,
// total and payment rows.
QString Resumen(const OrdenIncierta& orden);

// An order recorded in a file of its own before its COMMIT is sent.
struct Anotada {
    OrdenIncierta orden;
    QString ruta;     // empty: no file could be written
    int fd = -1;      // holds the file's lock
    QString motivo;   // why no file could be written
};

// Writes the order's file before its COMMIT, not synced: a program killed or
// crashed from here on leaves it to the next start (the system keeps what was
// written); a power cut may not (see docs/uncertain-orders.md).
Anotada AnotarAntesDeConfirmar(const OrdenIncierta& orden);

// The COMMIT answered: the order's fate is known and its file removed.
void OlvidarAnotada(Anotada& anotada);

// The COMMIT failed leaving the order's fate unknown: its file is synced and
// the order kept by this program until it is settled. "" when the file was
// kept, else why not (the order is still kept in this program).
QString ConservarAnotada(Anotada anotada);

// The words that tell the operator that the order's COMMIT failed leaving its
// fate unknown; `sinAnotar`: why it could not be kept outside the database ("":
// it was).
QString TextoIncierto(const OrdenIncierta& orden, const QString& sinAnotar);

// The refusal of a save whose order could not be recorded before its COMMIT:
// why (`motivo`), the folder, and what to do.
QString TextoSinAnotar(const QString& motivo);

// Both: the order kept as of a save whose fate is unknown.
QString AnotarIncierta(const OrdenIncierta& orden);

// Settles the uncertain orders of this user on the program's database that no
// other running program keeps, and tells the operator each outcome in a box; a
// kept file that cannot be read, or is not of this workstation and user, is
// told once, with its name. With `ventana` (the word GRABAR is about to save
// its order): false when that save must not go on: something was told (the
// operator decides then what to do with the order on the window; its own order
// found stored resets the window), or its order cannot be settled yet.
bool ResolverInciertas(FrmMvPagosDatos* ventana);

}  // namespace posting
