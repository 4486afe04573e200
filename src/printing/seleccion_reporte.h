#pragma once
// The report file of a voucher: the report table (TA_REPORTES, one row per report
// name, or per workstation "<computer>|<user>|<name>"), the files of up to four
// copies, the business unit's delivery-note form and the electronic-voucher forms.
#include <QString>
#include <array>

namespace ModGlobal {

// The report files of copies 1 to 4.
using ArchivosCopias = std::array<QString, 4>;

// The full path of the report file of copy 1 for the report name `nombre`
// ("OPG-X": the voucher type before the first "-"). A blank `puesto` looks for
// this workstation's own row first. `archivos`, when given, receives the files
// of the four copies. `idComprobante` is the voucher's id, or empty. Failures go
// to MensajeError ("NombreReporte$"); leaving returns the result reached so far.
QString NombreReporte(const QString& nombre, const QString& puesto = {}, ArchivosCopias* archivos = nullptr,
                      const QString& idComprobante = {});

// The full path of the report file the table names (`archivo`, possibly empty)
// for the report `nombreReporte`, written back into `archivo`: a bare name is
// looked for in the program folder; an empty one falls back on the report name's
// own file, the voucher type's file and the purchase vouchers' file. A file
// that is missing is reported and replaced by the report name's own file.
QString ObtenerRutaReporte(QString& archivo, const QString& nombreReporte);

// The program folder with its trailing separator.
QString CarpetaPrograma();

}  // namespace ModGlobal
