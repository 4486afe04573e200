#pragma once
// The order-printer ticket as bytes: the ESC/POS pieces of a normal, kitchen or
// bar ticket built from a voucher's data, each piece one output to the port.
#include "platform/vb/currency.h"
#include "printing/comanderas.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace ModImprimeEnComandera {

// One item row of the voucher.
struct ItemTicket {
    QString Descripcion;  // as stored, not trimmed
    vb::Currency Importe;  // unit price
    vb::Currency Cantidad;
    vb::Currency Cantidadpreparada;
    vb::Currency CantidadAFacturar;
    QString talledefault;  // "C" kitchen, "B" bar, in any case and order
};

// Everything a ticket prints.
struct DatosTicket {
    RegistroComandera comandera;  // layout choices and the footer
    QString encabezado;           // header line (the record's, or the company name)
    QString direccion;            // address line (the record's, or the company address)
    QString tc;
    QString idComprobante;
    bool cocina = false;
    bool barra = false;
    QString transporte;  // table number
    QString mozo;        // waiter's name
    QString nombre;      // customer
    vb::Currency total;
    QList<ItemTicket> items;
    QDateTime momento;  // printed as the ticket's date and time
};

inline constexpr int kAnchoLineaImporte = 33;

// The first `ancho` - 9 characters of the text (its accents composed),
// blank-filled to that width, then "$ " and the amount ("0.00" with the regional
// separator) right-justified in 7 characters; a longer amount is kept whole.
QString ArmaLineaImporte(const QString& texto, vb::Currency importe, double ancho);

// The printer name of a destination text ("Comandera : COCINA" gives "COCINA").
QString NombreImpresora(const QString& textoImpresora);

// The port number of a record's port field ("COM3" gives 3); raises error 13
// when what remains is not a whole number.
int NumeroPuerto(const QString& puerto);

// The ticket's pieces, in the order they are sent. Every text is composed
// (Unicode NFC) before it is cut to its width and encoded, so that an accent
// stored apart from its letter prints as the accented letter. A control
// character (below 0x20, or 0x7F) in any text printed goes out as a blank: the
// mode sequences, line feeds and the cut are the only control bytes of a ticket.
QList<QByteArray> ArmaTicket(const DatosTicket& datos);

}  // namespace ModImprimeEnComandera
