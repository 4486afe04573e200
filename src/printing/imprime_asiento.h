#pragma once
// Printing of one accounting entry (or of every entry line of a voucher) through
// the report engine.
#include <QString>
#include <QVariant>

class MotorReportes;

namespace ModGlobal {

// Hands the program's open connection to the report engine for the reports of
// the logon text gConexionReportes: they read through it and log in no more.
void LeerPorLaConexionDelPrograma(MotorReportes& motor);

}  // namespace ModGlobal

namespace ModMediosDePago {

// The report of the entry: "AsientoCCosto" (with the sub-report
// "AsientoSueldosCC") when `conCentrosCosto`, else "Asientos_80mm" when
// `formato80mm`, else "Asientos".
QString ReporteAsiento(bool conCentrosCosto, bool formato80mm);

// The selection of the entry: a `periodo` of 0 selects every entry line of the
// voucher; any other period selects the one entry of that period, month and
// entry number. Type, branch, number, letter and period are quoted; the month
// and the entry number go in bare.
QString SeleccionAsiento(const QString& tc, const QString& sucursal, const QString& numero, const QString& letra,
                         const QString& mesOperativo, const QString& numeroAsiento, const QVariant& periodo);

// Prints the entry on the screen (`porPantalla`) or on the printer, in batch
// mode, with the company name and the currency formula. No error handling of its
// own: a failure reaches the caller.
void ImprimeAsiento(const QString& tc, const QString& sucursal, const QString& numero, const QString& letra,
                    const QString& mesOperativo, const QString& numeroAsiento, const QVariant& periodo,
                    bool conCentrosCosto, bool porPantalla, bool formato80mm);

}  // namespace ModMediosDePago
