// The word GRABAR and the voucher number of a new order: what the payment window
// does between its controls and the save, without touching a widget.
#include "posting/frm_mv_pagos_datos.h"

#include "app/configuracion.h"
#include "app/tipo_comprobante.h"
#include "data/db_dll.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "posting/numeracion.h"
#include "posting/posting_comun.h"
#include "shared_library/lib_util.h"
#include "platform/ado/ado.h"

#include <cstdint>

namespace {

// A 32-bit whole number padded with zeros; all the digits of a longer number stay.
QString Ceros(int valor, int digitos) { return QStringLiteral("%1").arg(valor, digitos, 10, QLatin1Char('0')); }

// The receipt book held by this workstation while a renumbered order takes its
// number and is saved: a transaction opened before the number is read, with the
// book's row written at once (a server locks the row then; the embedded engine
// takes its write lock at the BEGIN), and ended once the save is done. The
// save's own transaction runs inside it. Without it, workstations that save at
// the same moment all read the same next number, one of them wins and the others
// collide again, click after click.
class ReservaTalonario {
public:
    // Opens the transaction and writes the book's row of the voucher type; false
    // (and nothing held) when the database refused either.
    bool Tomar(const QString& tc) {
        if (gDB().gCnn.State() == ado::adStateClosed) return false;
        abierta_ = Enviar(QStringLiteral("BEGIN TRANSACTION"));
        if (abierta_ &&
            !Enviar(QStringLiteral("UPDATE V_TA_CPTE SET TALONARIO = TALONARIO WHERE ") +
                    ModGlobal::CondicionTC(QStringLiteral("CODIGO"), FrmMvPagosDatos::NumerarEnBaseA(tc))))
            Terminar(false);
        return abierta_;
    }

    // Commits (when `confirmar`) or rolls back. False when the commit failed: then
    // everything is rolled back and the database's errors are shown.
    bool Terminar(bool confirmar) {
        if (!abierta_) return true;
        abierta_ = false;
        if (confirmar && Enviar(QStringLiteral("COMMIT TRANSACTION"))) return true;
        const QString listado = listado_;
        // After a failed save the save's own rollback has already ended it.
        Enviar(QStringLiteral("ROLLBACK TRANSACTION"));
        if (!confirmar) return true;
        vb::MsgBox(listado, vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador!"));
        return false;
    }

private:
    // Sends one statement; false with the errors listed when the database refused it.
    bool Enviar(QString sentencia) {
        ado::Errors& errores = gDB().gCnn.Errors();
        errores.Clear();
        vb::RunStepsIgnoringErrors({[&] {
            long afectados = 0;
            gDB().EjecutaConsultaSQL(sentencia, afectados);
        }});
        listado_.clear();
        for (int i = 0; i < errores.Count(); ++i)
            listado_ += QString::number(errores.Item(i).NativeError) + QStringLiteral(" : ") +
                        errores.Item(i).Description + QStringLiteral("\r\n");
        const bool bien = errores.isEmpty();
        errores.Clear();
        return bien;
    }

    bool abierta_ = false;
    QString listado_;
};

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
    ReservaTalonario reserva;
    for (;;) {
        if (renumeraciones > 20) {
            reserva.Terminar(false);
            vb::MsgBox(QStringLiteral("Se ha detectado la numeracion duplicada!\r\nCambie la misma y vuelva a intentarlo!"),
                       vb::vbInformation, QStringLiteral("Atención"));
            NumeroAsignado.clear();
            bReciboDiferido = false;
            ReciboDiferido.reset();
            return;
        }
        ReciboDiferido.reset();
        ActualizarDatos();
        // A save that the commit of the held book undoes is a failed save.
        if (!reserva.Terminar(!bError) && !bError) {
            bError = true;
            bNumeroDuplicado = false;
        }
        if (!bError) {
            guardado = true;
            // The receipt of a save made under a held book, now committed.
            if (ReciboDiferido) {
                const QString id = ReciboDiferido->first;
                const QString cuenta = ReciboDiferido->second;
                ReciboDiferido.reset();
                vb::RunSteps({[&] { ImprimirRecibo(id, cuenta); }}, [](const vb::VbError& error) {
                    return libUtil().MostrarError(error, std::nullopt, QStringLiteral("ACTUALIZAR DATOS"));
                });
            }
            Inicializa();
            break;
        }
        if (!bNumeroDuplicado) break;
        ++renumeraciones;
        bReciboDiferido = reserva.Tomar(FNTC());
        AsignarNumeroComprobante();
        bError = false;
        bNumeroDuplicado = false;
        NumeroAsignado = txtFields.Texto(QStringLiteral("SUCURSAL")) + QLatin1Char(' ') +
                         txtFields.Texto(QStringLiteral("NUMERO")) + txtFields.Texto(QStringLiteral("LETRA"));
    }
    bReciboDiferido = false;
    ReciboDiferido.reset();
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
