// The word GRABAR and the voucher number of a new order: what the payment window
// does between its controls and the save, without touching a widget.
#include "posting/frm_mv_pagos_datos.h"

#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "app/tipo_comprobante.h"
#include "data/db_dll.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "posting/lineas_asiento.h"
#include "app/espera_visible.h"
#include "platform/ado/engine_notices.h"
#include "posting/grabacion_incierta.h"
#include "posting/numeracion.h"
#include "posting/posting_comun.h"
#include "posting/seams.h"
#include "shared_library/base_danada.h"
#include "shared_library/lib_util.h"
#include "platform/ado/ado.h"

#include <cstdint>
#include <functional>

namespace {

// A 32-bit whole number padded with zeros; all the digits of a longer number stay.
QString Ceros(int valor, int digitos) { return QStringLiteral("%1").arg(valor, digitos, 10, QLatin1Char('0')); }

// The write transaction of the word GRABAR: opened once every question to the
// operator has been asked, with the receipt book's row written at once (a server
// locks the row then; the embedded engine takes its write lock at the BEGIN).
// The voucher number and the entry number are read inside it and the order is
// written inside it, so that two workstations never compute the same numbers;
// the save's own transaction runs inside it.
class ReservaTalonario {
public:
    // Opens the transaction and writes the book's row of the voucher type, waiting
    // at most the command time-out for a lock held elsewhere; while it waits for
    // more than a second the progress window says so. False (nothing held, the
    // database's errors in Listado()) when the database refused either.
    bool Tomar(const QString& tc) {
        if (gDB().gCnn.State() == ado::adStateClosed) return false;
        const int espera = gDB().gCnn.CommandTimeout();
        const ModGlobal::EsperaVisible aviso(QStringLiteral("Grabando"), espera);
        abierta_ = posting::EnviarSentencia(QStringLiteral("BEGIN TRANSACTION"), listado_);
        if (abierta_ &&
            !posting::EnviarSentencia(QStringLiteral("UPDATE V_TA_CPTE SET TALONARIO = TALONARIO WHERE ") +
                                          ModGlobal::CondicionTC(QStringLiteral("CODIGO"),
                                                                 FrmMvPagosDatos::NumerarEnBaseA(tc)),
                                      listado_)) {
            const QString listado = listado_;
            Terminar(false);
            listado_ = listado;
        }
        return abierta_;
    }

    // Commits (when `confirmar`) or rolls back. False when the commit failed: then
    // everything is rolled back and the database's errors are shown, after the
    // words of `incierto` when the failure leaves unknown whether the commit
    // stored them (it is called then, before anything is shown).
    bool Terminar(bool confirmar, const std::function<QString()>& incierto = {}) {
        if (!abierta_) return true;
        abierta_ = false;
        const quint64 inciertas = ado::UncertainCommits();
        if (confirmar && posting::EnviarSentencia(QStringLiteral("COMMIT TRANSACTION"), listado_)) return true;
        const QString listado = listado_;
        QString ignorado;
        // After a failed save the save's own rollback has already ended it.
        posting::EnviarSentencia(QStringLiteral("ROLLBACK TRANSACTION"), ignorado);
        if (!confirmar) return true;
        if (ado::UncertainCommits() != inciertas)
            vb::MsgBox((incierto ? incierto() : QString()) + QStringLiteral("\r\n\r\n") + listado,
                       vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador!"));
        else if (ModGlobal::EsEsperaAgotada(listado))
            ModGlobal::AvisarEsperaAgotada(QStringLiteral("No se ha grabado nada: vuelva a grabar en unos momentos."),
                                           listado, QStringLiteral("Grabar"));
        else
            vb::MsgBox(listado, vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador!"));
        return false;
    }

    const QString& Listado() const { return listado_; }

private:
    bool abierta_ = false;
    QString listado_;
};

// The refusal of a save that could not take the write transaction. A lock
// held elsewhere is told in the program's words only; the engine's go to the log.
void AvisarSinTransaccion(const QString& listado) {
    if (ModGlobal::EsEsperaAgotada(listado)) {
        ModGlobal::AvisarEsperaAgotada(QStringLiteral("No se ha grabado nada: vuelva a grabar en unos momentos."),
                                       listado, QStringLiteral("Grabar"));
        return;
    }
    vb::MsgBox(QStringLiteral("No se pudo iniciar la grabación. No se ha grabado nada.\r\n\r\n") + listado,
               vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador!"));
}

// The refusal of a save stopped by a question, which cannot wait for the
// operator while the transaction is open: told once the transaction has ended,
// with the question's text (an error's, whose answer was Abort) as the reason.
void AvisarPreguntaRetenida(const QString& pregunta) {
    QString texto = QStringLiteral("La grabación se detuvo y no se ha grabado nada.");
    if (pregunta.trimmed().isEmpty())
        texto += QStringLiteral(" Necesitaba una respuesta del operador, que no puede esperarse mientras se graba.");
    else
        texto += QStringLiteral("\r\n\r\n") + pregunta.trimmed();
    vb::MsgBox(texto, vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador!"));
}

}  // namespace

bool FrmMvPagosDatos::NumeracionModificable() {
    const QString modifica = gDB()
                                 .DatosTabla(QStringLiteral("TA_COMPROBANTES"), FNTC(),
                                             QStringLiteral("ModificaNumeracion"), QStringLiteral("Codigo"))
                                 .toString()
                                 .trimmed();
    return modifica.compare(QLatin1String("Verdadero"), Qt::CaseInsensitive) == 0 ||
           modifica.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || modifica == QLatin1String("1");
}

bool FrmMvPagosDatos::AsignarNumeroComprobante() {
    QString condEmpresa, condProveedor, letra, sucursal, numero;
    // The receipt book and what the number depends on: damage met there leaves
    // no number to show, and no order can be saved until the file is mended.
    const BaseDanada::Marca danos;
    BaseDanada::NotarConsecuencia(
        QStringLiteral("No se pudo leer el número del comprobante: no se puede grabar ninguna orden en esta base."));
    // The book's own words when it gives no number (all its books used up).
    bool dicho = false;
    bool valido = false;
    {
        const vb::BoxFilter aviso([&dicho](const vb::ShownBox&) {
            dicho = true;
            return true;
        });
        vb::RunSteps(
            {
                [&] { condEmpresa = posting::Configuracion(QStringLiteral("CONDIVA")); },
                [&] {
                    condProveedor = gDB()
                                        .DatosTabla(QStringLiteral("MA_CUENTASADIC"),
                                                    txtFields.Texto(QStringLiteral("CABCUENTA")), QStringLiteral("IVA"),
                                                    QStringLiteral("Codigo"))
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
                [&] { sucursal = Ceros(libUtil().TextoAEntero(sucursal), 4); },
                [&] { numero = Ceros(libUtil().TextoAEntero(numero), 8); },
                [&] { letra = letra.trimmed(); },
                // The number taken is checked as a typed one is, against the
                // books it was taken from (those of the type whose numbering the
                // type borrows): a book used up gives none, and one outside the
                // book's range is none either.
                [&] {
                    QString mensaje;
                    QString letraLibro = letra;
                    valido = libUtil().TextoAEntero(numero) > 0 &&
                             ast::ValidaNumeroComprobante(NumerarEnBaseA(TC), sucursal, numero, letraLibro, mensaje,
                                                          QString());
                    if (valido || dicho) return;
                    if (libUtil().TextoAEntero(numero) <= 0)
                        mensaje = QStringLiteral("Ningún talonario del comprobante ") + TC +
                                  QStringLiteral(" da un número: debe dar de alta un nuevo talonario para el comprobante ") +
                                  TC;
                    vb::MsgBox(QStringLiteral("No se puede grabar la orden con el número ") + sucursal +
                                   QLatin1Char(' ') + numero + letra + QStringLiteral(":\r\n") + mensaje.trimmed(),
                               vb::vbCritical, QStringLiteral("Aviso al Operador"));
                },
                [&] {
                    if (!valido) return;
                    txtFields.PonerTexto(QStringLiteral("SUCURSAL"), sucursal);
                    txtFields.PonerTexto(QStringLiteral("NUMERO"), numero);
                    txtFields.PonerTexto(QStringLiteral("LETRA"), letra);
                    NumeroPropuesto = sucursal + QLatin1Char(' ') + numero + letra;
                },
            },
            [&](const vb::VbError& error) {
                if (danos.Hallada()) return int(vb::vbAbort);
                return libUtil().MostrarError(error, std::nullopt, QStringLiteral("AsignarNumeroComprobante"));
            });
    }
    BaseDanada::NotarConsecuencia({});
    NumeroSinLeer = danos.Hallada() || !valido;
    if (!NumeroSinLeer) return true;
    for (const char* campo : {"SUCURSAL", "NUMERO", "LETRA"}) txtFields.PonerTexto(QLatin1String(campo), QString());
    NumeroPropuesto.clear();
    return false;
}

QString FrmMvPagosDatos::NumeroVentana() const {
    return Ceros(libUtil().TextoAEntero(txtFields.Texto(QStringLiteral("SUCURSAL"))), 4) + QLatin1Char(' ') +
           Ceros(libUtil().TextoAEntero(txtFields.Texto(QStringLiteral("NUMERO"))), 8) +
           txtFields.Texto(QStringLiteral("LETRA")).trimmed().toUpper();
}

QString FrmMvPagosDatos::ProximoNumeroLibre() {
    const QStringList campos{QStringLiteral("SUCURSAL"), QStringLiteral("NUMERO"), QStringLiteral("LETRA")};
    QStringList textos;
    for (const QString& campo : campos) textos << txtFields.Texto(campo);
    const QString propuesto = NumeroPropuesto;
    const bool sinLeer = NumeroSinLeer;
    const bool hay = AsignarNumeroComprobante();
    const QString proximo = NumeroVentana();
    for (int i = 0; i < campos.size(); ++i) txtFields.PonerTexto(campos[i], textos[i]);
    NumeroPropuesto = propuesto;
    NumeroSinLeer = sinLeer;
    return hay ? QStringLiteral("El próximo número libre es el ") + proximo + QLatin1Char('.')
               : QStringLiteral("El talonario no da otro número.");
}

QString FrmMvPagosDatos::NumeroYaGrabado(const QString& tomado, ast::Retencion retenido) {
    if (retenido == ast::Retencion::Control)
        return QStringLiteral("El número ") + tomado +
               QStringLiteral(" ya fue tomado del talonario: está registrado como usado, aunque no hay un comprobante "
                              "grabado con él. ") +
               ProximoNumeroLibre();
    if (retenido == ast::Retencion::Asiento)
        return QStringLiteral("El número ") + tomado +
               QStringLiteral(" ya fue tomado: hay asientos contables con él, aunque no hay un comprobante grabado "
                              "con él. ") +
               ProximoNumeroLibre();
    if (retenido == ast::Retencion::Anulado)
        return QStringLiteral("El número ") + tomado +
               QStringLiteral(" es de un comprobante anulado y no puede volver a usarse. ") + ProximoNumeroLibre();
    return QStringLiteral("El Comprobante ya fue Cargado!!!\r\n\r\nEl número ") + tomado +
           QStringLiteral(" ya está grabado. ") + ProximoNumeroLibre();
}

void FrmMvPagosDatos::Grabar() {
    // The word is one action: a damaged file met anywhere in it is told in one
    // box, and no box or window of the save follows it (its retries included).
    const BaseDanada::Accion accion;
    bGrabando = true;
    const auto terminar = [this] {
        bGrabando = false;
        FocoCuenta();
    };
    // A damaged file met while the order is checked ends the word here.
    const BaseDanada::Marca danosAntes;
    // An order of an earlier save whose fate is unknown is settled first; the
    // save waits while that cannot be done, when it is this order.
    if (!posting::ResolverInciertas(this)) return terminar();
    // A number the receipt book did not give is read first: damage there, or
    // the book's words when it gives none, is the one word of the save, before
    // any check of the order's fields.
    // The number the operator saw, in the form the checks leave it in: one that
    // another workstation took meanwhile is replaced from the checks on. A
    // window that showed none is told the number its order takes.
    const bool sinNumero = NumeroSinLeer;
    if (NumeroSinLeer && !AsignarNumeroComprobante()) return terminar();
    const QString propuesto = sinNumero ? QString() : NumeroVentana();
    if (danosAntes.Hallada() || !DatosValidos() || danosAntes.Hallada()) return terminar();
    NumeroAsignado.clear();
    DanosAlIniciar = BaseDanada::Marca();
    RespuestasCCosto.clear();
    // Every question first: the cost-centre window, the checks and their
    // messages, with nothing sent and no transaction open.
    bError = false;
    bNumeroDuplicado = false;
    Fase = FaseGrabacion::Preguntas;
    // The boxes the operator saw: the writing pass does not show them again.
    QList<vb::ShownBox> vistos;
    {
        const vb::BoxFilter registro([&vistos](const vb::ShownBox& caja) {
            vistos.append(caja);
            return true;
        });
        ActualizarDatos();
    }
    // The record of the order committed, kept until the operator is told.
    std::optional<posting::Anotada> anotada;
    // An order that is not new was only told about: the window resets as after a save.
    const bool guardado = !bError && bNuevo ? GrabarRenumerando(vistos, anotada) : !bError && !bNuevo;
    Fase = FaseGrabacion::Preguntas;
    RespuestasCCosto.clear();
    if (guardado) {
        if (const posting::Seams* pasos = posting::seams.load(std::memory_order_acquire);
            pasos && pasos->pasoDeConfirmacion && anotada)
            pasos->pasoDeConfirmacion("grabada");
        // The number the order was saved under, when it is not the one the window showed.
        const QString asignado = NumeroVentana();
        if (asignado != propuesto) NumeroAsignado = asignado;
        // Damage met from here on is told as coming after the commit.
        const QString grabado = QStringLiteral("El comprobante ") + asignado +
                                QStringLiteral(" se grabó: no lo vuelva a cargar.");
        // The receipt of the order, now committed.
        if (ReciboDiferido) {
            const QString id = ReciboDiferido->first;
            const QString cuenta = ReciboDiferido->second;
            ReciboDiferido.reset();
            BaseDanada::NotarHecho(grabado + QStringLiteral(" Su recibo no se pudo armar y no se imprimió."));
            const BaseDanada::Marca danos;
            vb::RunSteps({[&] { ImprimirRecibo(id, cuenta); }}, [](const vb::VbError& error) {
                return libUtil().MostrarError(error, std::nullopt, QStringLiteral("ACTUALIZAR DATOS"));
            });
            if (danos.Hallada()) BaseDanada::Avisar();
        }
        BaseDanada::NotarHecho(grabado);
        Inicializa();
    }
    ReciboDiferido.reset();
    // A number is announced only for an order that was in fact saved under it.
    if (!NumeroAsignado.isEmpty()) {
        vb::MsgBox(QStringLiteral("El numero asignado es: ") + NumeroAsignado, vb::vbInformation,
                   QStringLiteral("Aviso al Operador"));
        NumeroAsignado.clear();
    }
    // The operator has been told the order's fate: the window cleared, or the box.
    if (anotada) posting::OlvidarAnotada(*anotada);
    terminar();
}

bool FrmMvPagosDatos::GrabarRenumerando(QList<vb::ShownBox>& vistos, std::optional<posting::Anotada>& confirmada) {
    bool guardado = false;
    int16_t renumeraciones = 0;
    ReservaTalonario reserva;
    for (;;) {
        if (renumeraciones > 20) {
            vb::MsgBox(QStringLiteral("Se ha detectado la numeracion duplicada!\r\nCambie la misma y vuelva a intentarlo!"),
                       vb::vbInformation, QStringLiteral("Atención"));
            break;
        }
        if (!reserva.Tomar(FNTC())) {
            AvisarSinTransaccion(reserva.Listado());
            break;
        }
        ReciboDiferido.reset();
        bError = false;
        bNumeroDuplicado = false;
        {
            // Nothing inside the transaction waits for the operator: a box is
            // kept for after it, and one that asks refuses the save. Nor is any
            // failed statement passed over into the commit.
            ErroresAlIniciar = ado::EngineErrors();
            vb::HeldBoxes retenidos;
            // A number the operator typed stands; the book's own is taken
            // again, under the transaction's lock. A book that gives none
            // refuses the save in its own words.
            const bool delLibro = renumeraciones > 0 || !NumeracionModificable() ||
                                  (!NumeroPropuesto.isEmpty() && NumeroPropuesto == NumeroVentana());
            if (delLibro && !AsignarNumeroComprobante()) bError = true;
            // The number the operator typed, held since the checks by anything
            // of the type in any of its written forms (a header or a control
            // row that another program stored, whose keys the save's own rows
            // do not meet), or stored by another workstation meanwhile: refused
            // by name, never replaced by another.
            ast::Retencion retenido = ast::Retencion::Libre;
            if (!delLibro && !bError) {
                const QString id = NumeroVentana();
                const vb::StepResult leido = vb::RunSteps(
                    {[&] { retenido = ast::NumeroRetenido(FNTC(), id.left(4), id.mid(5, 8), id.mid(13)); }},
                    [](const vb::VbError& error) {
                        return libUtil().MostrarError(error, std::nullopt, QStringLiteral("ACTUALIZAR DATOS"));
                    });
                if (!leido.completed()) bError = true;
                if (retenido != ast::Retencion::Libre) bError = true;
            }
            Fase = FaseGrabacion::Escritura;
            if (!bError) ActualizarDatos();
            const bool tecleadoTomado = retenido != ast::Retencion::Libre || (bNumeroDuplicado && !delLibro);
            if (tecleadoTomado) bNumeroDuplicado = false;
            if (tecleadoTomado && retenido == ast::Retencion::Libre) retenido = ast::Retencion::Grabado;
            if (retenidos.asked()) bError = true;
            // The order is recorded outside the database before its COMMIT is
            // sent, with its entry lines as the save wrote them (read back
            // inside the transaction): a program that dies from here on leaves
            // it to its next start to settle. No COMMIT is sent without it.
            std::optional<posting::Anotada> anotada;
            if (!bError) {
                posting::OrdenIncierta orden = posting::OrdenDeVentana(*this);
                if (const std::optional<QStringList> filas = posting::FilasGrabadas(orden.tc, orden.id)) {
                    orden.filas = *filas;
                    orden.conFilas = true;
                    anotada = posting::AnotarAntesDeConfirmar(orden);
                    if (anotada->ruta.isEmpty()) {
                        vb::MsgBox(posting::TextoSinAnotar(anotada->motivo), vb::vbCritical + vb::vbOKOnly,
                                   QStringLiteral("Aviso al Operador!"));
                        bError = true;
                    }
                }
            }
            if (!bError && posting::ErrorMotorDesde(ErroresAlIniciar)) bError = true;
            if (!bError && !anotada) bError = true;
            // No COMMIT follows a failed statement: nothing to record.
            if (bError && anotada) {
                posting::OlvidarAnotada(*anotada);
                anotada.reset();
            }
            // A commit whose failure leaves unknown whether it stored the order
            // (the journal's sync refused, the link lost during it, a time-out,
            // a cancel, a failure the server does not describe): the order is
            // kept until the program finds it, or not, in the database, and the
            // operator is told so, never its number (another order can take
            // it), nor that nothing was saved (a box kept for after the
            // transaction included; the note ends with the word).
            const auto incierto = [this, &anotada] {
                posting::OrdenIncierta orden = anotada ? anotada->orden : posting::OrdenDeVentana(*this);
                orden.hastaReiniciar = DanosAlIniciar.Hallada();
                posting::Anotada conservada = anotada ? *anotada : posting::Anotada{orden, {}, -1, {}};
                conservada.orden.hastaReiniciar = orden.hastaReiniciar;
                anotada.reset();
                const QString texto = posting::TextoIncierto(orden, posting::ConservarAnotada(conservada));
                bOrdenIncierta = true;
                BaseDanada::NotarIncierto(texto);
                return texto;
            };
            const posting::Seams* s = posting::seams.load(std::memory_order_acquire);
            const auto paso = s ? s->pasoDeConfirmacion : nullptr;
            if (anotada && paso) paso("anotada");
            if (!reserva.Terminar(!bError, incierto) && !bError) {
                bError = true;
                bNumeroDuplicado = false;
            }
            // The COMMIT answered, or the save ended before it: the order's
            // fate is known. A committed order's record stays until the
            // operator is told; any other's goes once the box said why.
            if (anotada) {
                if (paso) paso("confirmada");
                if (bError) posting::OlvidarAnotada(*anotada);
                else confirmada = std::move(anotada);
            }
            if (!bError) guardado = true;
            // A question of this pass, answered unseen, refused the save: the first is why.
            const bool detenida = !guardado && !bNumeroDuplicado && !tecleadoTomado && retenidos.asked();
            QString motivo;
            for (const vb::ShownBox& caja : retenidos.kept()) {
                if ((caja.buttons & 7) == vb::vbOKOnly) continue;
                motivo = caja.prompt;
                break;
            }
            // Once the transaction has ended: after a commit, or before the next
            // number is tried, what the first pass did not tell; after a refusal,
            // every notice of this pass, and then why the save stopped.
            if (guardado || bNumeroDuplicado || tecleadoTomado)
                retenidos.showKept(vistos);
            else
                retenidos.showKept();
            if (detenida) AvisarPreguntaRetenida(motivo);
            if (tecleadoTomado)
                vb::MsgBox(NumeroYaGrabado(NumeroVentana(), retenido), vb::vbCritical,
                           QStringLiteral("Aviso al operador..."));
        }
        if (guardado || !bNumeroDuplicado) break;
        ++renumeraciones;
    }
    return guardado;
}
