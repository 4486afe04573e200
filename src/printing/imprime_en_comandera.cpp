/*
 * Prints a voucher as a ticket on this workstation's serial order printer. ImprimeEnComandera
 * first finds the printer record and checks its port field. It then opens that port on the hidden
 * form's MSComm control, reads the voucher through LeerComprobante and adds the optional header
 * and address. Finally it asks ArmaTicket for the byte pieces and writes them one at a time. Most
 * steps run through Paso, which sends a VbError to ModGlobal::MensajeError and stops the ticket
 * when the operator leaves. Once the port is open, a PuertoAbierto guard closes it on every
 * return.
 */
#include "printing/imprime_en_comandera.h"

#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "app/tipo_comprobante.h"
#include "data/db_dll.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "printing/comanderas.h"
#include "printing/frm_mv_ventas.h"
#include "printing/ticket_comandera.h"
#include "shared_library/lib_util.h"
#include "shared_library/vkerr_log.h"

#include <QDateTime>

namespace ModImprimeEnComandera {

namespace {

// The routine name shown by MensajeError and written to the error log.
const QString kRutina = QStringLiteral("ImprimeEnComandera");
const QString kAviso = QStringLiteral("Aviso al operador!!");

// Runs one step under ModGlobal::MensajeError; false when the operator leaves.
bool Paso(const vb::Step& paso) {
    const vb::Reporter reportar = [](const vb::VbError& e) { return ModGlobal::MensajeError(e, {}, kRutina); };
    return vb::RunSteps({paso}, reportar).completed();
}

// A null field is first replaced by ValorNoNulo, then turned into text.
QString Texto(ado::Recordset& rs, const QString& campo) {
    return libUtil().TextoDeValor(libUtil().ValorNoNulo(rs.value(campo)));
}

// Quantities go through this as well as amounts, so they are read as vb::Currency from the text of
// the field.
vb::Currency Importe(ado::Recordset& rs, const QString& campo) {
    return libUtil().TextoAMoneda(libUtil().ValorNoNulo(rs.value(campo)));
}

QString Configuracion(const QString& clave) {
    QString aux;
    return ModGlobal::Cfg(clave, aux);
}

// The record's text, or the configuration's when the record leaves it blank.
QString TextoEncabezado(const RegistroComandera& c) {
    // LimpiarCampoFijo strips the fixed-width fill. A field that is then blank falls back to the
    // configured NOMBRE.
    const QString propio = libUtil().LimpiarCampoFijo(c.Encabezado).trimmed();
    return propio.isEmpty() ? Configuracion(QStringLiteral("NOMBRE")) : propio;
}

QString TextoDireccion(const RegistroComandera& c) {
    const QString propia = libUtil().LimpiarCampoFijo(c.Direccion).trimmed();
    if (!propia.isEmpty()) return propia;
    // The fallback is "CALLE NUMERO - LOCALIDAD", for example "Mitre 123 - Centro".
    return Configuracion(QStringLiteral("CALLE")) + QLatin1Char(' ') + Configuracion(QStringLiteral("NUMERO")) +
           QStringLiteral(" - ") + Configuracion(QStringLiteral("LOCALIDAD"));
}

// A weighable article's row carries its weight in CANTIDAD and prints like any
// other row.
ItemTicket LeerItem(ado::Recordset& rs) {
    ItemTicket item;
    item.Descripcion = Texto(rs, QStringLiteral("Descripcion"));
    item.Importe = Importe(rs, QStringLiteral("Importe"));
    item.Cantidad = Importe(rs, QStringLiteral("Cantidad"));
    item.Cantidadpreparada = Importe(rs, QStringLiteral("Cantidadpreparada"));
    item.CantidadAFacturar = Importe(rs, QStringLiteral("CANTIDADAFACTURAR"));
    item.talledefault = Texto(rs, QStringLiteral("talledefault"));
    return item;
}

// Reads the voucher's header, waiter and items into `d`; false when the operator
// leaves after a failure.
bool LeerComprobante(DatosTicket& d) {
    // The type condition and the quoted id are built once and shared by the header and item
    // queries.
    const QString tc = ModGlobal::CondicionTC(QStringLiteral("TC"), d.tc);
    const QString id = DB_Dll::SQLValue(d.idComprobante, QStringLiteral("'"));
    QString idVendedor;

    ado::Recordset cabecera;
    // WITH(NOLOCK) lets SQL Server read the view without waiting on locks held by other sessions.
    QString sql = QStringLiteral("SELECT * FROM V_MV_CPTE WITH(NOLOCK) WHERE ") + tc +
                  QStringLiteral(" AND IDCOMPROBANTE = ") + id;
    if (!Paso([&] { gDB().AbrirRecordset(sql, cabecera); })) return false;
    // All four header fields are read in one step, so a retry rereads all of them together.
    if (!Paso([&] {
            d.transporte = Texto(cabecera, QStringLiteral("transporte"));
            idVendedor = Texto(cabecera, QStringLiteral("IdVendedor"));
            d.nombre = Texto(cabecera, QStringLiteral("nombre"));
            d.total = Importe(cabecera, QStringLiteral("Importe"));
        }))
        return false;
    // Reached only when both header steps complete. An early return leaves this recordset open
    // here.
    gDB().CierraRecordset(cabecera);

    ado::Recordset items;
    sql = QStringLiteral(
              "SELECT V_MV_CpteInsumos.IDARTICULO,V_MV_CpteInsumos.DESCRIPCION,V_MV_CpteInsumos.CANTIDAD,"
              "V_MV_CpteInsumos.Cantidadpreparada,V_MV_CpteInsumos.CANTIDADAFACTURAR, V_MV_CpteInsumos.IMPORTE_S_IVA, "
              "V_MV_CpteInsumos.IMPORTE, v_ma_articulos.Pesable, v_ma_articulos.talledefault FROM V_MV_CPTEINSUMOS "
              "LEFT OUTER JOIN dbo.V_MA_ARTICULOS ON dbo.V_MV_CpteInsumos.IDARTICULO = dbo.V_MA_ARTICULOS.IDARTICULO "
              "WHERE ") +
          tc + QStringLiteral(" AND IDCOMPROBANTE = ") + id + QStringLiteral(" ORDER BY V_MV_CpteInsumos.ID");
    // ORDER BY ID keeps the ticket's items in the order they were entered.
    if (!Paso([&] { gDB().AbrirRecordset(sql, items); })) return false;
    for (;;) {
        // A row that cannot be told apart from the end, or moved past, ends the list.
        bool fin = true;
        // fin starts true. If Eof() fails and the operator chooses to go on, the loop ends instead
        // of reading a row of unknown state.
        if (!Paso([&] { fin = items.Eof(); })) return false;
        if (fin) break;
        if (!Paso([&] { d.items << LeerItem(items); })) return false;
        // avanzo turns true only after MoveNext returns. A skipped MoveNext leaves it false and
        // ends the loop; otherwise the same row would be read again and again.
        bool avanzo = false;
        if (!Paso([&] {
                items.MoveNext();
                avanzo = true;
            }))
            return false;
        if (!avanzo) break;
    }
    gDB().CierraRecordset(items);

    // The waiter's name is looked up by IdVendedor in V_TA_VENDEDORES. This last step decides the
    // function's result.
    return Paso([&] {
        d.mozo = gDB()
                     .DatosTabla(QStringLiteral("V_TA_VENDEDORES"), idVendedor.trimmed(), QStringLiteral("NOMBRE"),
                                 QStringLiteral("IdVendedor"))
                     .toString()
                     .trimmed();
    });
}

// A record's text field without its fill, trimmed.
QString Campo(const QString& campo) { return libUtil().LimpiarCampoFijo(campo).trimmed(); }

// The port number of the record, or 0 when its port field names no port.
int PuertoDelRegistro(const RegistroComandera& c) {
    // NumeroPuerto throws a VbError for text that names no port. A number outside 1 to
    // MSComm::kPuertoMaximo also gives 0, so the caller has a single invalid case to test.
    try {
        const int puerto = NumeroPuerto(c.Puerto);
        return puerto >= 1 && puerto <= MSComm::kPuertoMaximo ? puerto : 0;
    } catch (const vb::VbError&) {
        return 0;
    }
}

void AvisarPuertoNoValido(const RegistroComandera& c) {
    vb::MsgBox(QStringLiteral("La comandera ") + Campo(c.Impresora) +
                   QStringLiteral(" tiene un puerto no válido en Comanderas.cfg (\"") + Campo(c.Puerto) +
                   QStringLiteral("\"): indique en la configuración de la comandera su puerto serie (COM1, COM2, ...) "
                                  "y vuelva a intentarlo. EL COMPROBANTE NO SE HA IMPRESO"),
               vb::vbCritical, kAviso);
}

void AvisarTicketIncompleto(const RegistroComandera& c) {
    vb::MsgBox(QStringLiteral("Se perdió la comunicación con la comandera ") + Campo(c.Impresora) +
                   QStringLiteral(" (puerto ") + Campo(c.Puerto) +
                   QStringLiteral(") durante la impresión: verifíquela y vuelva a imprimir el comprobante. "
                                  "EL COMPROBANTE NO SE HA IMPRESO COMPLETO"),
               vb::vbCritical, kAviso);
}

// Closes the port on every way out of the ticket.
class PuertoAbierto {
public:
    // Holds the control by reference. Copying is deleted, so only one guard closes a given open
    // port.
    explicit PuertoAbierto(MSComm& com) : com_(com) {}
    // Runs on every return after the guard is built, including returns when a Paso step is left.
    ~PuertoAbierto() { com_.setPortOpen(false); }
    PuertoAbierto(const PuertoAbierto&) = delete;
    PuertoAbierto& operator=(const PuertoAbierto&) = delete;

private:
    MSComm& com_;
};

}  // namespace

void ImprimeEnComandera(const QString& tc, const QString& idComprobante, const QString& textoImpresora, bool cocina,
                        bool barra) {
    bool encontrada = false;
    // The lookup fills ModGlobal::gComandera, which is copied right after, so it must run first.
    ModGlobal::ExisteComandera(encontrada, NombreImpresora(textoImpresora));
    if (!encontrada) {
        vb::MsgBox(QStringLiteral("No se ha configurado una comandera en este equipo, verifiquelo y vuelva a intentarlo!!!"),
                   vb::vbCritical, QStringLiteral("Aviso al operador!!! - 7"));
        return;
    }
    DatosTicket d;
    d.comandera = ModGlobal::gComandera;
    d.tc = tc;
    d.idComprobante = idComprobante;
    d.cocina = cocina;
    d.barra = barra;

    MSComm& com = frmMvVentas().MSComm1;
    // The port field is checked before touching the control, so a bad field gets its own message
    // rather than a port error.
    const int puerto = PuertoDelRegistro(d.comandera);
    if (puerto == 0) {
        AvisarPuertoNoValido(d.comandera);
        return;
    }
    if (!Paso([&] { com.setCommPort(puerto); })) return;
    // Opening is done outside Paso, so a failed open shows this dedicated box instead of
    // MensajeError's retry choices.
    try {
        com.setPortOpen(true);
    } catch (const vb::VbError&) {
        vb::MsgBox(QStringLiteral("Error de Comunicacion con el Puerto seleccionado (") +
                       QString(d.comandera.Puerto).replace(QChar(0), QLatin1Char(' ')) +
                       QStringLiteral(") verifiquelo y vuelva a intentarlo. EL COMPROBANTE NO SE HA IMPRESO"),
                   vb::vbCritical, kAviso);
        return;
    }
    // Built only after a successful open, so a port that failed to open is never closed here.
    const PuertoAbierto abierto(com);

    // The voucher is read with the port already open; if the operator leaves, the guard closes the
    // port.
    if (!LeerComprobante(d)) return;
    if (MarcaActiva(d.comandera.ImprimeEncabezado) && !Paso([&] { d.encabezado = TextoEncabezado(d.comandera); })) return;
    if (MarcaActiva(d.comandera.ImprimeDireccion) && !Paso([&] { d.direccion = TextoDireccion(d.comandera); })) return;
    // The ticket's time is taken after every read, just before it is assembled.
    d.momento = QDateTime::currentDateTime();

    QList<QByteArray> piezas;
    // ArmaTicket builds every piece before the first byte goes out. A failure while building sends
    // nothing to the printer.
    if (!Paso([&] { piezas = ArmaTicket(d); })) return;
    // A port that fails once the ticket goes out (the printer gone, or taking
    // nothing more) ends it: the pieces after a gap would print as a ticket that
    // looks whole.
    for (const QByteArray& pieza : piezas) {
        try {
            // Writes run outside Paso, so a write failure cannot be retried or skipped. Skipping a
            // piece would leave a gap in the printed ticket.
            com.setOutput(pieza);
        } catch (const vb::VbError& e) {
            // The box says what to do; the log keeps the port's own words.
            if (const QString ruta = ModGlobal::RutaLogErrores(); !ruta.isEmpty())
                VkErrLog::Archivo(ruta).Escribir(VkErrLog::Linea(QDateTime::currentDateTime(), kRutina,
                                                                 VkErrLog::TextoMensaje(e.Number, e.Description),
                                                                 vb::vbOK));
            AvisarTicketIncompleto(d.comandera);
            return;
        }
    }
}

}  // namespace ModImprimeEnComandera
