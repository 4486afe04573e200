// The word GRABAR and the voucher number of a new order: what the payment window
// does between its controls and the save, without touching a widget.
#include "posting/frm_mv_pagos_datos.h"

#include "app/configuracion.h"
#include "data/db_dll.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "posting/numeracion.h"
#include "posting/posting_comun.h"
#include "shared_library/lib_util.h"

#include <cstdint>

namespace {

// A 32-bit whole number padded with zeros; all the digits of a longer number stay.
QString Ceros(int valor, int digitos) { return QStringLiteral("%1").arg(valor, digitos, 10, QLatin1Char('0')); }

}  // namespace

void FrmMvPagosDatos::AsignarNumeroComprobante() {
    QString condEmpresa, condProveedor, letra, sucursal, numero;
    vb::RunSteps(
        {
            [&] { condEmpresa = posting::Configuracion(QStringLiteral("CONDIVA")); },
            [&] {
                condProveedor = gDB()
                                    .DatosTabla(QStringLiteral("MA_CUENTASADIC"), txtFields.Texto(QStringLiteral("CABCUENTA")),
                                                QStringLiteral("IVA"), QStringLiteral("Codigo"))
                                    .toString();
            },
            [&] { letra = ast::ObtieneLetraComprobante(condEmpresa, condProveedor); },
            [&] { TC = FNTC(); },
            // Payment orders always carry the letter X.
            [&] {
                if (bOPG) letra = QStringLiteral("X");
            },
            [&] {
                bool modificaNumeracion = false;
                ast::Obtener_Nro_Comprobante(TC, sucursal, numero, letra, modificaNumeracion, true, QString(),
                                             QString());
            },
            [&] { txtFields.PonerTexto(QStringLiteral("SUCURSAL"), Ceros(libUtil().TextoAEntero(sucursal), 4)); },
            [&] { txtFields.PonerTexto(QStringLiteral("NUMERO"), Ceros(libUtil().TextoAEntero(numero), 8)); },
            [&] { txtFields.PonerTexto(QStringLiteral("LETRA"), letra.trimmed()); },
        },
        [](const vb::VbError& error) {
            return libUtil().MostrarError(error, std::nullopt, QStringLiteral("AsignarNumeroComprobante"));
        });
}

void FrmMvPagosDatos::Grabar() {
    bGrabando = true;
    if (!DatosValidos()) {
        bGrabando = false;
        FocoCuenta();
        return;
    }
    NumeroAsignado.clear();
    int16_t renumeraciones = 0;
    bool guardado = false;
    for (;;) {
        if (renumeraciones > 20) {
            vb::MsgBox(QStringLiteral("Se ha detectado la numeracion duplicada!\r\nCambie la misma y vuelva a intentarlo!"),
                       vb::vbInformation, QStringLiteral("Atención"));
            NumeroAsignado.clear();
            return;
        }
        ActualizarDatos();
        if (!bError) {
            guardado = true;
            Inicializa();
            break;
        }
        if (!bNumeroDuplicado) break;
        ++renumeraciones;
        AsignarNumeroComprobante();
        bError = false;
        bNumeroDuplicado = false;
        NumeroAsignado = txtFields.Texto(QStringLiteral("SUCURSAL")) + QLatin1Char(' ') +
                         txtFields.Texto(QStringLiteral("NUMERO")) + txtFields.Texto(QStringLiteral("LETRA"));
    }
    // A number is announced only for an order that was in fact saved under it.
    if (!NumeroAsignado.isEmpty()) {
        if (guardado)
            vb::MsgBox(QStringLiteral("El numero asignado es: ") + NumeroAsignado, vb::vbInformation,
                       QStringLiteral("Aviso al Operador"));
        NumeroAsignado.clear();
    }
    bGrabando = false;
    FocoCuenta();
}
