#pragma once
// Def_QConsulta: lookups started from a table name alone. From the name it
// derives the column to show and the column whose value comes back, runs the
// lookup through the driver (from the table's definition in "consultas.vkl" when
// the file is there, else from a statement of its own) and hands the value back.
#include <QString>
#include <optional>

namespace Def_QConsulta {

// The columns a table name asks for.
struct Columnas {
    QString mostrar;    // display columns
    QString clave;      // key column, whose value comes back
    QString adicional;  // additional column
};

// The column rule of a table name (any letter case); nothing for a name without
// a rule. "TA_COMPROBANTES" and "V_TA_Cpte" become "VT_TA_Cpte" in `tabla`.
std::optional<Columnas> ReglaDeColumnas(QString& tabla);

// Lets the operator pick a row of `tabla`. The three column arguments take the
// rule's columns (unchanged without a rule); on return `clave` holds the chosen
// value, or is empty. Without a definition file and with `sinDefiniciones` False
// no window opens and the arguments keep the column names. `condicion` is
// appended to the statement and handed to the driver.
void DefinirConsulta(QString& tabla, QString& columnas, QString& clave, QString& adicional, bool sinDefiniciones,
                     const QString& condicion);

// Whether the lookups of the running program use the definition file: the file
// is in the program folder and the program is none of the suite's programs that
// ignore it.
bool UsaArchivoDefiniciones();

}  // namespace Def_QConsulta
