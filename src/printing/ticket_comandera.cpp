/*
 * Builds an order-printer ticket as a list of byte pieces. ArmaTicket first composes every text of
 * the data, then a Ticket collects pieces in call order. Those pieces are the header (optional
 * lines chosen by the printer record's flags, plus date, table and waiter), the lines of each
 * item, and the closing with the total, the kitchen or bar marker, the optional footer and a paper
 * cut. Kitchen and bar tickets print, without prices, only the quantity not yet prepared or billed
 * of items marked for that station. Each text line has its control characters blanked and is
 * encoded to code page 1252, so the command bytes come from Ticket's own mode and cut pieces.
 */
#include "printing/ticket_comandera.h"

#include "platform/vb/cp1252.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

namespace ModImprimeEnComandera {

namespace {

// Print modes (ESC "!") and alignments (ESC "a").
constexpr char kNormal = 0x00;
// Double width is bit 5 of the ESC "!" mode byte.
constexpr char kDobleAncho = 0x20;
constexpr char kIzquierda = 0;
constexpr char kCentro = 1;
constexpr char kDerecha = 2;

constexpr int kAnchoTramoCocina = 27;  // the ticket's 34 columns less 7
// At most three pieces: on kitchen and bar tickets a description longer than 81 characters loses
// the rest.
constexpr int kTramosCocina = 3;
// Six blanks, the width of "1.00" and its two spaces, so a continued description lines up under
// the first piece while the quantity is below 10.
const QString kSangriaCocina = QStringLiteral("      ");

// Mode and alignment always travel together as one piece, so each change of mode also restates the
// alignment.
QByteArray Modo(char modo, char alineacion) {
    const char bytes[] = {0x1B, '!', modo, 0x0D, 0x1B, 'a', alineacion};
    return QByteArray(bytes, sizeof bytes);
}

// "###0.00" with the regional decimal separator.
QString DosDecimales(vb::Currency valor) { return valor.toFixed(2, vb::RegionalSettings::Current().decimalSeparator); }

// Letter case is ignored: "c" and "C" both mark the kitchen.
bool Contiene(const QString& texto, QLatin1Char letra) { return texto.contains(letra, Qt::CaseInsensitive); }

// A text with its accents composed: a letter stored as its base and a combining
// accent ("e" + U+0300) is one character, which the code page holds and the
// widths count once.
QString Compuesto(const QString& texto) { return texto.normalized(QString::NormalizationForm_C); }

// The ticket's texts composed before they are cut to their widths and encoded.
DatosTicket Compuestos(DatosTicket d) {
    // Every text the ticket prints or tests, the footer and each item's description and station
    // marks included; the caller's data is untouched, since this works on a copy.
    for (QString* texto : {&d.encabezado, &d.direccion, &d.tc, &d.idComprobante, &d.transporte, &d.mozo, &d.nombre,
                           &d.comandera.Pie})
        *texto = Compuesto(*texto);
    for (ItemTicket& item : d.items) {
        item.Descripcion = Compuesto(item.Descripcion);
        item.talledefault = Compuesto(item.talledefault);
    }
    return d;
}

// Text from the data is text: a control character in it would reach the printer
// as a command (a cut, a reset), so each goes out as a blank and the line keeps
// its width.
QString SinControles(QString texto) {
    for (QChar& c : texto)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    return texto;
}

// Each call adds one piece in call order, and a text line carries its own line feed.
class Ticket {
public:
    void modo(char modo, char alineacion) { piezas_ << Modo(modo, alineacion); }
    void linea(const QString& texto) { piezas_ << vb::ToCp1252(SinControles(texto)) + '\n'; }
    void vacia() { piezas_ << QByteArray("\n"); }
    // GS V 0, the ESC/POS paper cut.
    void corte() { piezas_ << QByteArray("\x1D\x56\x00", 3); }
    QList<QByteArray> piezas() const { return piezas_; }

private:
    QList<QByteArray> piezas_;
};

// The printer record's flags choose the optional lines; the date, table and waiter lines always
// print, right-aligned.
void Encabezado(const DatosTicket& d, Ticket& t) {
    const RegistroComandera& c = d.comandera;
    if (MarcaActiva(c.ImprimeEncabezado)) {
        t.modo(kDobleAncho, kCentro);
        t.linea(d.encabezado);
    }
    if (MarcaActiva(c.ImprimeDireccion)) {
        t.modo(kNormal, kCentro);
        t.linea(d.direccion);
    }
    t.modo(kNormal, kDerecha);
    t.vacia();
    t.linea(d.momento.toString(QStringLiteral("dd/MM/yy HH:mm")));
    // The waiter's name is cut to 15 characters, then trimmed.
    t.linea(QStringLiteral("MESA:") + d.transporte.trimmed() + QStringLiteral("  Mozo:") + d.mozo.left(15).trimmed());
    if (MarcaActiva(c.ImprimeComprobante)) {
        t.modo(kNormal, kDerecha);
        t.linea(d.tc + QLatin1Char(' ') + d.idComprobante);
    }
    if (MarcaActiva(c.ImprimeCliente)) {
        t.modo(kNormal, kIzquierda);
        t.linea(d.nombre.trimmed());
        t.vacia();
        t.vacia();
    }
}

// Kitchen and bar lines: the quantity and up to three pieces of the description.
void LineasCocina(const QString& descripcion, vb::Currency cantidad, Ticket& t) {
    // Example: quantity 2 and a 60-character description print "2.00  " with characters 1-27, then
    // two indented lines with 28-54 and 55-60; the loop stops once the description is used up.
    t.linea(DosDecimales(cantidad) + QStringLiteral("  ") + descripcion.left(kAnchoTramoCocina));
    for (int tramo = 1; tramo < kTramosCocina && descripcion.size() > tramo * kAnchoTramoCocina; ++tramo)
        t.linea(kSangriaCocina + descripcion.mid(tramo * kAnchoTramoCocina, kAnchoTramoCocina));
}

void Item(const DatosTicket& d, const ItemTicket& item, Ticket& t) {
    vb::Currency cantidad = item.Cantidad;
    // A kitchen ticket prints what is still to prepare and a bar ticket what is still to bill. An
    // item is skipped when that is zero or it lacks the station's mark. With both flags set, both
    // tests apply and the bar quantity is printed.
    if (d.cocina) {
        cantidad = item.Cantidad - item.Cantidadpreparada;
        if (cantidad == vb::Currency() || !Contiene(item.talledefault, QLatin1Char('C'))) return;
    }
    if (d.barra) {
        cantidad = item.Cantidad - item.CantidadAFacturar;
        if (cantidad == vb::Currency() || !Contiene(item.talledefault, QLatin1Char('B'))) return;
    }
    // Used only by normal tickets: unit price times the printed quantity, rounded to cents, e.g. 2
    // x 150.00 = 300.00.
    const vb::Currency importe = (item.Importe * cantidad).rounded(2);
    // The detail flag also sets left alignment before kitchen and bar lines; without it the
    // alignment left by earlier pieces stays.
    const bool detalle = MarcaActiva(d.comandera.ImprimeDetalle);
    if (detalle) t.modo(kNormal, kIzquierda);
    if (d.cocina || d.barra) {
        LineasCocina(item.Descripcion, cantidad, t);
        return;
    }
    const QString textoDetalle =
        QLatin1Char('[') + DosDecimales(cantidad) + QStringLiteral(" X $ ") + DosDecimales(item.Importe) + QLatin1Char(']');
    // With detail, "[2.00 X $ 150.00]" gets its own line above the description and amount. Without
    // it, that text opens the description, which ArmaLineaImporte then cuts to 24 characters.
    if (detalle) {
        t.linea(textoDetalle);
        t.linea(ArmaLineaImporte(item.Descripcion, importe, kAnchoLineaImporte));
    } else {
        t.linea(ArmaLineaImporte(textoDetalle + QLatin1Char(' ') + item.Descripcion, importe, kAnchoLineaImporte));
    }
}

void Cierre(const DatosTicket& d, Ticket& t) {
    t.vacia();
    t.vacia();
    t.modo(kDobleAncho, kDerecha);
    // Kitchen and bar tickets still print this line, empty and in double width; a normal ticket
    // prints "TOTAL $" and the total right-justified in 9 characters.
    t.linea(d.cocina || d.barra ? QString()
                                : QStringLiteral("TOTAL $") + libUtil().AlinearDerecha(DosDecimales(d.total), 9));
    t.vacia();
    if (d.cocina) t.linea(QStringLiteral("** COCINA **"));
    if (d.barra) t.linea(QStringLiteral("** BARRA **"));
    t.vacia();
    t.vacia();
    if (MarcaActiva(d.comandera.ImprimePie)) {
        t.modo(kNormal, kCentro);
        t.linea(libUtil().LimpiarCampoFijo(d.comandera.Pie).trimmed());
    }
    t.vacia();
    // Three blank lines feed the paper past the print head before the cut.
    t.vacia();
    t.vacia();
    t.corte();
}

}  // namespace

QString ArmaLineaImporte(const QString& texto, vb::Currency importe, double ancho) {
    const LibUtil& u = libUtil();
    // With ancho 33: 24 characters of text, "$ " and 7 for the amount make 33 columns.
    return u.AlinearIzquierda(Compuesto(texto), static_cast<int>(ancho) - 9) + QStringLiteral("$ ") +
           u.AlinearDerecha(DosDecimales(importe), 7);
}

QString NombreImpresora(const QString& textoImpresora) {
    return libUtil().Reemplazar(textoImpresora, QStringLiteral("Comandera :"), QString()).trimmed();
}

int NumeroPuerto(const QString& puerto) {
    const LibUtil& u = libUtil();
    bool ok = false;
    // Example: "COM" alone leaves an empty text, which is not a number and raises error 13.
    const int numero = u.Reemplazar(u.LimpiarCampoFijo(puerto), QStringLiteral("COM"), QString()).trimmed().toInt(&ok);
    if (!ok) throw vb::VbError(vb::kTypeMismatch, QStringLiteral("Type mismatch"));
    return numero;
}

QList<QByteArray> ArmaTicket(const DatosTicket& recibidos) {
    // Composing comes first, so every later cut to a width counts an accented letter as one
    // character.
    const DatosTicket datos = Compuestos(recibidos);
    Ticket t;
    Encabezado(datos, t);
    for (const ItemTicket& item : datos.items) Item(datos, item, t);
    Cierre(datos, t);
    return t.piezas();
}

}  // namespace ModImprimeEnComandera
