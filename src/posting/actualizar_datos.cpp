/*
 * Saves a payment order by running nine steps in a fixed order under one error reporter. Each step
 * reads the values gathered in valores_ and adds to one statement list: the receipt-book update,
 * the entry, its cost-centre rows and an audit row. The entry and the reconciliations are then
 * checked, the list is run, and the receipt is printed or deferred. A step that refuses sets the
 * window's bError and calls Detener, which turns every later step into a no-op. An error the
 * operator leaves on also sets bError, and an order that is not new is refused with a message.
 */
#include "posting/frm_mv_pagos_datos.h"

#include <QDialog>  // LibProgreso keeps a QPointer<QDialog>
#include "app/acceso.h"
#include "app/formatting.h"
#include "app/inicio.h"
#include "app/sentencias.h"
#include "app/transacciones.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "posting/conciliaciones.h"
#include "posting/lineas_asiento.h"
#include "posting/numeracion.h"
#include "posting/posting_comun.h"
#include "printing/imprimir_comprobante.h"
#include "receipts/imp_recibos.h"
#include "shared_library/lib_progreso.h"
#include "shared_library/lib_sistema.h"

#include <QDateTime>

namespace {

using namespace ModMediosDePago;
using posting::CI;
using posting::ValoresGrabacion;

const QString kMonedaLocal = QStringLiteral("   1");

// Appends a text of one or more statements to the list.
void Anexar(QStringList& sentencias, const QString& texto) {
    // The list always ends with an empty slot: the text fills it and a new empty one follows, e.g.
    // {""} becomes {"A", ""}.
    sentencias.last() = texto;
    sentencias.append(QString());
}

// One save of the window's order; a fresh object is built per call, so the statement list and the
// stop flag start clean.
class Grabacion {
public:
    explicit Grabacion(FrmMvPagosDatos& v) : v_(v) {}

    void Ejecutar();

private:
    QString Campo(const QString& nombre) const { return v_.txtFields.Texto(nombre); }
    // Only marks the stop; RunSteps still reports Completed, so the step that stops sets bError
    // itself.
    void Detener() { terminado_ = true; }
    void Preparar();
    void ActualizarTalonario();
    void Asiento();
    void VerificarAsiento();
    // Closes the progress dialog before the error dialog; the answer goes back to RunSteps, where
    // 4 retries the step and 5 skips it.
    static vb::Reporter Reportero() {
        return [](const vb::VbError& error) {
            libProgreso().Cerrar();
            return libUtil().MostrarError(error, std::nullopt, QStringLiteral("ACTUALIZAR DATOS"));
        };
    }
    void CentrosCosto();
    bool AgregarCentrosCostoLinea(const posting::LineaAsentada& asentada, QStringList& scripts);
    void AgregarAccionCpte();
    void Verificar();
    void Grabar();
    void ImprimirRecibo();

    FrmMvPagosDatos& v_;
    bool terminado_ = false;
    // Starts with the one empty slot that Anexar writes into.
    QStringList sentencias_{QString()};
    ValoresGrabacion valores_;
};

void Grabacion::Ejecutar() {
    // Wraps a member so that it runs only while no step has called Detener.
    const auto paso = [this](void (Grabacion::*metodo)()) -> vb::Step {
        return [this, metodo] {
            if (!terminado_) (this->*metodo)();
        };
    };
    // The order matters: Preparar fills the values the others read, Verificar checks the complete
    // list before Grabar runs it, and a failed Grabar stops the receipt.
    const std::vector<vb::Step> pasos{paso(&Grabacion::Preparar),     paso(&Grabacion::ActualizarTalonario),
                                      paso(&Grabacion::Asiento),      paso(&Grabacion::CentrosCosto),
                                      paso(&Grabacion::AgregarAccionCpte), paso(&Grabacion::VerificarAsiento),
                                      paso(&Grabacion::Verificar),
                                      paso(&Grabacion::Grabar),       paso(&Grabacion::ImprimirRecibo)};
    const vb::StepResult resultado = vb::RunSteps(pasos, Reportero());
    // Left means the operator answered the error dialog with neither Retry nor Ignore.
    if (!resultado.completed()) v_.bError = true;
}

void Grabacion::Preparar() {
    // The cash box's code is the first four characters of the selected item.
    valores_.Caja = libUtil().FormatearCodigo(v_.cboCaja().left(4).trimmed(), 4);
    ModGlobal::gCaja = valores_.Caja;
    // Branch, number and letter joined; later steps read it as 4 + 8 + 1 characters, e.g. "0001",
    // "00000123" and "A" give "000100000123A".
    valores_.IdComprobante =
        (Campo(QStringLiteral("SUCURSAL")) + Campo(QStringLiteral("NUMERO")) + Campo(QStringLiteral("LETRA"))).trimmed();
    v_.TC = v_.FNTC();
    valores_.CuentaProveedor = Campo(QStringLiteral("CABCUENTA")).trimmed();
    valores_.CondIvaProveedor = libUtil().FormatearCodigo(
        gDB()
            .DatosTabla(QStringLiteral("MA_CUENTASADIC"), valores_.CuentaProveedor, QStringLiteral("IVA"),
                        QStringLiteral("Codigo"))
            .toString(),
        4);
    v_.ObtieneTotales();
    if (!v_.bNuevo) {
        // A refusal: the order stays in the window.
        vb::MsgBox(QStringLiteral("Opcion no implementada...!!!"));
        v_.bError = true;
        Detener();
        return;
    }
    // The numbering base gives the number alone; the order keeps its own type.
    valores_.TCNumeracion = FrmMvPagosDatos::NumerarEnBaseA(v_.TC);
}

void Grabacion::ActualizarTalonario() {
    const QString& id = valores_.IdComprobante;
    QString tc = valores_.TCNumeracion;
    QString letra = id.mid(12, 1);
    // The next number is the stored one plus 1: "00000123" gives 124, written by NumeroPlano after
    // a blank.
    const QString siguiente = QLatin1Char(' ') + posting::NumeroPlano(data::Val(id.mid(4, 8)) + 1);
    QString script;
    ast::ConsultaComprobante(tc, QStringLiteral("COMPRAS"), id.left(4), siguiente, letra, true, script, true, false);
    Anexar(sentencias_, script);
}

void Grabacion::Asiento() {
    // The entry gets the same reporter; abandonado means the operator left inside it, and falta
    // carries a message for something missing.
    const posting::ResultadoAsiento resultado = posting::GenerarAsiento(v_, valores_, sentencias_, Reportero());
    if (resultado.abandonado) {
        v_.bError = true;
        Detener();
        return;
    }
    if (resultado.falta) {
        libProgreso().Cerrar();
        vb::MsgBox(*resultado.falta, vb::vbCritical, QStringLiteral("Atención!!!"));
        v_.bError = true;
        Detener();
    }
}

// A voucher is never committed without its whole entry: the header must be
// there, the lines too when the order has an amount, and debit must equal credit.
void Grabacion::VerificarAsiento() {
    // Lines are required unless the order is an OPG saved without entry (bOPG true, bAsientoOPG
    // false); then only the header and the balance are checked.
    const bool conLineas = !v_.bOPG || v_.bAsientoOPG;
    const bool faltanLineas = conLineas && v_.TotalMediosPago != vb::Currency() && valores_.LineasAsiento == 0;
    if (valores_.CabeceraAgregada && !faltanLineas && valores_.TotalDebe == valores_.TotalHaber) return;
    const auto importe = [](const vb::Currency& valor) {
        return ModGlobal::FmtMoneda(libUtil().TextoDeValor(QVariant::fromValue(valor)), -1, false);
    };
    vb::MsgBox(QStringLiteral("El asiento del comprobante está incompleto o no balancea (Debe: ") +
                   importe(valores_.TotalDebe) + QStringLiteral(", Haber: ") + importe(valores_.TotalHaber) +
                   QStringLiteral("). No se ha grabado nada, corrija los datos y vuelva a grabar"),
               vb::vbCritical, QStringLiteral("Atención!!!"));
    v_.bError = true;
    Detener();
}

void Grabacion::CentrosCosto() {
    // Collected apart so that a retried or cancelled pass leaves the list as it was.
    // Each entry line the entry pass appended is split under its own keys.
    QStringList scripts;
    for (const posting::LineaAsentada& linea : valores_.Asentadas)
        if (!AgregarCentrosCostoLinea(linea, scripts)) return;
    for (const QString& script : scripts) Anexar(sentencias_, script);
}

bool Grabacion::AgregarCentrosCostoLinea(const posting::LineaAsentada& asentada, QStringList& scripts) {
    const QStringList valores{asentada.clave.cuenta,
                              posting::TextoMonedaRegional(asentada.importe),
                              asentada.clave.debeHaber,
                              asentada.moneda,
                              Campo(QStringLiteral("fecha")),
                              v_.TC,
                              Campo(QStringLiteral("Sucursal")),
                              Campo(QStringLiteral("Numero")),
                              Campo(QStringLiteral("letra"))};
    QString linea = valores.join(QLatin1Char('|')) + QLatin1Char('|');
    if (!v_.oCCosto) v_.oCCosto = std::make_unique<ClsCCosto>();
    // A line with no cost-centre accounts adds nothing.
    if (!v_.oCCosto->HayCuentasCC2(linea, nullptr, QString(), asentada.clave)) return true;
    QString script = v_.oCCosto->SCriptCCosto(true, QString());
    if (script.compare(QLatin1String("CANCELADO"), CI) == 0) {
        vb::MsgBox(QStringLiteral("Cancelado por el usuario, debe confirmar todos los centros de costos para poder "
                                  "grabar"),
                   vb::vbInformation, QStringLiteral("Atencion"));
        v_.bError = true;
        Detener();
        return false;
    }
    // The script is tied to the entry number the entry step produced.
    scripts.append(v_.oCCosto->ActualizaHayCuentasCC2(script, QString::number(valores_.NroAsiento)));
    return true;
}

void Grabacion::AgregarAccionCpte() {
    const QString texto = QStringLiteral("'");
    const auto agregar = [&](const QString& campo, QString valor, const QString& tipo, bool reiniciar = false) {
        ModGlobal::AgregarCampoValor(campo, valor, tipo, reiniciar);
    };
    // Only the first field passes true, starting a new field list in ModGlobal::gCampos; the
    // others add to it.
    agregar(QStringLiteral("TC"), v_.TC, texto, true);
    agregar(QStringLiteral("IdComprobante"), valores_.IdComprobante, texto);
    agregar(QStringLiteral("IdComplemento"), QStringLiteral("0"), QStringLiteral("@"));
    agregar(QStringLiteral("Tipo_accion"), QStringLiteral("A"), texto);
    // The time is taken when this step runs, before the batch is committed.
    agregar(QStringLiteral("FECHAHORA"),
            ModGlobal::FormatearFecha(QDateTime::currentDateTime(), ModGlobal::FormatoFechaHora()), texto);
    agregar(QStringLiteral("Usuario"), ModGlobal::gUsuarioLogeado, texto);
    agregar(QStringLiteral("PC"), libSistema().NombreEquipo(), texto);
    agregar(QStringLiteral("SYSTEMUSER"), ModGlobal::gPuestoUsuario, texto);
    QString sinCondicion;
    ModGlobal::ArmarSentenciaSQL(ModGlobal::gCampos, sentencias_, QStringLiteral("V_MV_CpteAcciones"), false,
                                 sinCondicion, false);
}

void Grabacion::Verificar() {
    // Checked as an insert (Alta): only the entry lines the list inserts are looked up in finished
    // reconciliations.
    if (ModConciliaciones::VerificaConciliaciones(sentencias_, true, false, false)) return;
    v_.bError = true;
    Detener();
}

void Grabacion::Grabar() {
    long errorNativo = 0;
    QString script, descripcion;
    ModGlobal::GActualizarDatoScript(sentencias_, v_.bError, errorNativo, true, false, script, descripcion, true);
    if (!v_.bError) return;
    // A duplicate key also sets bNumeroDuplicado so the caller can renumber and save again;
    // stopping skips the receipt.
    if (errorNativo == ModGlobal::kClaveDuplicada) v_.bNumeroDuplicado = true;
    Detener();
}

void Grabacion::ImprimirRecibo() {
    // A deferred receipt keeps the voucher and the supplier for a later print instead of printing
    // now.
    if (v_.bReciboDiferido) {
        v_.ReciboDiferido = std::make_pair(valores_.IdComprobante, valores_.CuentaProveedor);
        return;
    }
    v_.ImprimirRecibo(valores_.IdComprobante, valores_.CuentaProveedor);
}

}  // namespace

void FrmMvPagosDatos::ImprimirRecibo(const QString& id, const QString& cuentaProveedor) {
    // Prints only with the print toggle pressed and the print toolbar shown.
    if (!BotonImprimir() || !TbarImpVisible()) return;
    QStringList formulas{QString()};
    IMP_Recibos::GeneraAuxiliarRecibo_PagoCobranza(TC, id.left(4), id.mid(4, 8), id.mid(12, 1), cuentaProveedor,
                                                   formulas, 1, -1);
    // The receipt goes to the workstation's configured destination (-1).
    QStringList orden{QString()};
    QString seleccion;
    int16_t destino = -1;
    bool esContable = false;
    ModGlobal::ImprimirComprobante(TC, id, QStringLiteral("0"), QStringLiteral("liqOPG"), orden, seleccion,
                                   formulas, destino, false, QString(), QString(), esContable, false);
}

void FrmMvPagosDatos::ActualizarDatos() { Grabacion(*this).Ejecutar(); }
