#pragma once
// The order-printer file "Comanderas.cfg" of the program folder: fixed records of
// 910 bytes in Windows-1252, one per workstation and printer, written by the
// suite's order-printer set-up program and only read here.
#include <QString>
#include <array>

// One record. Each member holds its field as stored: the full width, fill
// characters (blanks, or NULs where the writer never set the field) included;
// readers take the text through LibUtil::LimpiarCampoFijo.
struct RegistroComandera {
    static constexpr int kLongitud = 910;

    QString Puesto;              // computer name, "|", user name
    QString Impresora;           // printer name
    QString Puerto;              // "COM" and the port number
    QString Reservado4;
    QString ImprimeEncabezado;   // flag: header line
    QString Encabezado;          // header text; blank: configuration "NOMBRE"
    QString ImprimeDireccion;    // flag: address line
    QString Direccion;           // address text; blank: "CALLE", "NUMERO", "LOCALIDAD"
    QString ImprimeComprobante;  // flag: voucher type and identifier
    QString ImprimeCliente;      // flag: customer name
    QString ImprimePie;          // flag: footer
    QString Pie;                 // footer text
    QString Reservado13;
    QString Reservado14;
    QString Reservado15;
    QString ImprimeDetalle;      // flag: quantity and unit price on a line of their own
    QString Reservado17;

    // The record from its 910 bytes (a shorter array reads as NUL-filled).
    static RegistroComandera DesdeBytes(const QByteArray& registro);
};

// Where each field lies in the record.
struct CampoComandera {
    QString RegistroComandera::*campo;
    int desplazamiento;
    int ancho;
};
extern const std::array<CampoComandera, 17> kCamposComandera;

// A flag field is on when it holds "S" in either case.
bool MarcaActiva(const QString& campo);

namespace ModGlobal {

// The record found by the last successful ExisteComandera.
extern RegistroComandera gComandera;

// The file's path in the program folder.
QString RutaComanderas();

// Looks for the first record of this workstation (computer name "|" user name,
// letter case ignored) with a printer name that is not blank and, when
// `impresora` is not blank, equals it (letter case ignored). When one is found
// sets `encontrado` and leaves the record in gComandera; otherwise leaves
// `encontrado` as it was. A missing file is created empty; a file that cannot be
// read finds nothing. Never reports.
void ExisteComandera(bool& encontrado, const QString& impresora);

}  // namespace ModGlobal
