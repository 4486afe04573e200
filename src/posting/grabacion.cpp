// The save of a payment order (class Grabacion): the statements of one order,
// built in the two passes of the word GRABAR and sent in its transaction.
#include "posting/frm_mv_pagos_datos.h"

#include <QDialog>  // LibProgreso keeps a QPointer<QDialog>
#include "app/acceso.h"
#include "app/formatting.h"
#include "app/inicio.h"
#include "app/mensaje_error.h"
#include "app/sentencias.h"
#include "app/tipo_comprobante.h"
#include "app/transacciones.h"
#include "cost_centres/reparto_ccosto.h"
#include "cost_centres/sentencias_ccosto.h"
#include "platform/ado/engine_notices.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "payment_means/bancos_cheques.h"
#include "payment_means/medios_pago.h"
#include "posting/conciliaciones.h"
#include "posting/lineas_asiento.h"
#include "posting/numeracion.h"
#include "posting/posting_comun.h"
#include "printing/imprimir_comprobante.h"
#include "receipts/imp_recibos.h"
#include "shared_library/lib_progreso.h"
#include "shared_library/lib_sistema.h"

#include <QDateTime>
#include <cmath>
#include <optional>

namespace {

using namespace ModMediosDePago;
using posting::CI;
using posting::ValoresGrabacion;

const QString kMonedaLocal = QStringLiteral("   1");

// Appends a text of one or more statements to the list.
void Anexar(QStringList& sentencias, const QString& texto) {
    sentencias.last() = texto;
    sentencias.append(QString());
}

class Grabacion {
public:
    explicit Grabacion(FrmMvPagosDatos& v) : v_(v) {}

    void Ejecutar();

private:
    QString Campo(const QString& nombre) const { return v_.txtFields.Texto(nombre); }
    void Detener() { terminado_ = true; }
    void Preparar();
    void ChequesPropios();
    void ActualizarTalonario();
    void Asiento();
    void VerificarAsiento();
    vb::Reporter Reportero() const {
        return [this](const vb::VbError& error) {
            libProgreso().Cerrar();
            // A damaged file is told once, when the save ends.
            if (v_.DanosAlIniciar.Hallada()) return int(vb::vbAbort);
            const int respuesta = libUtil().MostrarError(error, std::nullopt, QStringLiteral("ACTUALIZAR DATOS"));
            // What failed in the database, or an amount beyond the money range,
            // cannot be passed over: the order would be written without it.
            if (respuesta == vb::vbIgnore && (error.Number == vb::kOverflow || posting::EsErrorMotor(error)))
                return int(vb::vbAbort);
            return respuesta;
        };
    }
    void CentrosCosto();
    void CentrosCostoCambiados();
    bool AgregarCentrosCostoLinea(const posting::LineaAsentada& asentada, QStringList& scripts);
    bool CentrosDisponibles(const QString& script, const QString& cuenta);
    void AgregarAccionCpte();
    void Verificar();
    void Grabar();
    void ImprimirRecibo();

    FrmMvPagosDatos& v_;
    bool terminado_ = false;
    QVector<bool> usadas_;  // which of v_.RespuestasCCosto this pass took
    QStringList sentencias_{QString()};
    ValoresGrabacion valores_;
};

void Grabacion::Ejecutar() {
    const LecturaCuentasUnica cuentas;
    const auto paso = [this](void (Grabacion::*metodo)()) -> vb::Step {
        return [this, metodo] {
            if (!terminado_) (this->*metodo)();
        };
    };
    const std::vector<vb::Step> pasos{paso(&Grabacion::Preparar),     paso(&Grabacion::ChequesPropios),
                                      paso(&Grabacion::ActualizarTalonario),
                                      paso(&Grabacion::Asiento),      paso(&Grabacion::CentrosCosto),
                                      paso(&Grabacion::AgregarAccionCpte), paso(&Grabacion::VerificarAsiento),
                                      paso(&Grabacion::Verificar),
                                      paso(&Grabacion::Grabar),       paso(&Grabacion::ImprimirRecibo)};
    const vb::StepResult resultado = vb::RunSteps(pasos, Reportero());
    if (!resultado.completed()) v_.bError = true;
}

void Grabacion::Preparar() {
    valores_.Caja = libUtil().FormatearCodigo(v_.cboCaja().left(4).trimmed(), 4);
    ModGlobal::gCaja = valores_.Caja;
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
    // An order whose total is below zero pays nothing: it is refused in the
    // words of the window's own check of the total, not as an entry that does
    // not balance.
    if (v_.TotalMediosPago < vb::Currency()) {
        vb::MsgBox(QStringLiteral("El Total de la Orden de Pago debe ser mayor a cero"), vb::vbCritical,
                   QStringLiteral("Aviso al operador..."));
        v_.bError = true;
        Detener();
        return;
    }
    // The numbering base gives the number alone; the order keeps its own type.
    valores_.TCNumeracion = FrmMvPagosDatos::NumerarEnBaseA(v_.TC);
}

// Inside the write transaction, before anything is written, each own cheque the
// order stores is looked up again under the transaction's locks: another window
// or program may have stored it since this window checked it.
void Grabacion::ChequesPropios() {
    if (v_.Fase != FrmMvPagosDatos::FaseGrabacion::Escritura || (v_.bOPG && !v_.bAsientoOPG)) return;
    for (int i = 0; i < v_.Filas.size(); ++i) {
        const QString cpte = v_.Celda(i, kColCpte).trimmed();
        QString cuenta, descripcion;
        if (FrmMvPagosDatos::ClasificarFila(cpte) != FrmMvPagosDatos::ClaseFila::MedioDePago ||
            !ast::EsChequePropio(cpte, cuenta, {}, descripcion))
            continue;
        const ast::ChequePropio cheque{v_.Celda(i, kColSerie).trimmed(), v_.Celda(i, kColNumero).trimmed()};
        if (!ast::ChequePropioEmitido(v_.Celda(i, kColCodBanco), cheque, true)) continue;
        vb::MsgBox(QLatin1String(ast::kChequePropioRegistrado), vb::vbCritical, QStringLiteral("Aviso al operador..."));
        v_.bError = true;
        Detener();
        return;
    }
}

void Grabacion::ActualizarTalonario() {
    const QString& id = valores_.IdComprobante;
    QString tc = valores_.TCNumeracion;
    QString letra = id.mid(12, 1);
    const QString siguiente = QLatin1Char(' ') + posting::NumeroPlano(data::Val(id.mid(4, 8)) + 1);
    QString script;
    ast::ConsultaComprobante(tc, QStringLiteral("COMPRAS"), id.left(4), siguiente, letra, true, script, true, false);
    Anexar(sentencias_, script);
}

void Grabacion::Asiento() {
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
    if (v_.Fase == FrmMvPagosDatos::FaseGrabacion::Preguntas) v_.RespuestasCCosto.clear();
    usadas_.fill(false, v_.RespuestasCCosto.size());
    for (const posting::LineaAsentada& linea : valores_.Asentadas)
        if (!AgregarCentrosCostoLinea(linea, scripts)) return;
    // A split confirmed for a line this pass does not split belongs to another state.
    if (v_.Fase == FrmMvPagosDatos::FaseGrabacion::Escritura && usadas_.contains(false)) {
        CentrosCostoCambiados();
        return;
    }
    for (const QString& script : scripts) Anexar(sentencias_, script);
}

void Grabacion::CentrosCostoCambiados() {
    vb::MsgBox(QStringLiteral("Los centros de costos de las cuentas del comprobante cambiaron mientras se "
                              "confirmaban. No se ha grabado nada, vuelva a grabar para confirmarlos de nuevo"),
               vb::vbCritical, QStringLiteral("Atencion"));
    v_.bError = true;
    Detener();
}

// Inside the write transaction, each cost centre of a confirmed split is looked
// up again under the transaction's locks: another window or program may have
// removed it, or made it a title, since the operator confirmed the split.
bool Grabacion::CentrosDisponibles(const QString& script, const QString& cuenta) {
    for (const QString& sentencia : script.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (sentencia.trimmed().isEmpty()) continue;
        const QString codigo = ModCCosto::ValorDeColumna(ModCCosto::PartirSentencia(sentencia), QStringLiteral("CCosto"));
        const std::optional<QString> motivo = ModCCosto::CentroNoDisponible(codigo);
        if (!motivo) continue;
        vb::MsgBox(QStringLiteral("El Centro de Costo ") + codigo + QStringLiteral(" del reparto de la cuenta ") +
                       cuenta + QStringLiteral(" ya no puede tomar importes: ") + *motivo +
                       QStringLiteral("\r\n\r\nNo se ha grabado nada, vuelva a grabar para confirmar los centros de "
                                      "costos de nuevo"),
                   vb::vbCritical, QStringLiteral("Atencion"));
        v_.bError = true;
        Detener();
        return false;
    }
    return true;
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
    // The entry's number is taken inside the write transaction: the split is made
    // with the number's placeholder, filled in below with the number of this pass.
    ModCCosto::ClaveLineaAsiento clave = asentada.clave;
    clave.numeroAsiento.clear();
    if (!v_.oCCosto->HayCuentasCC2(linea, nullptr, QString(), clave)) return true;
    QString script;
    if (v_.Fase == FrmMvPagosDatos::FaseGrabacion::Escritura) {
        // Inside the write transaction the operator is not asked again: the
        // split he confirmed before it began for this same line serves.
        const auto& respuestas = v_.RespuestasCCosto;
        qsizetype i = 0;
        while (i < respuestas.size() && (usadas_[i] || respuestas[i].clave != clave ||
                                         respuestas[i].importe != asentada.importe ||
                                         respuestas[i].moneda != asentada.moneda))
            ++i;
        if (i == respuestas.size()) {
            CentrosCostoCambiados();
            return false;
        }
        usadas_[i] = true;
        script = respuestas[i].script;
        if (!CentrosDisponibles(script, asentada.clave.cuenta)) return false;
    } else {
        script = v_.oCCosto->SCriptCCosto(true, QString());
        if (v_.Fase == FrmMvPagosDatos::FaseGrabacion::Preguntas &&
            script.compare(QLatin1String("CANCELADO"), CI) != 0)
            v_.RespuestasCCosto.append({clave, asentada.importe, asentada.moneda, script});
    }
    if (script.compare(QLatin1String("CANCELADO"), CI) == 0) {
        vb::MsgBox(QStringLiteral("Cancelado por el usuario, debe confirmar todos los centros de costos para poder "
                                  "grabar"),
                   vb::vbInformation, QStringLiteral("Atencion"));
        v_.bError = true;
        Detener();
        return false;
    }
    scripts.append(v_.oCCosto->ActualizaHayCuentasCC2(script, QString::number(valores_.NroAsiento)));
    return true;
}

void Grabacion::AgregarAccionCpte() {
    const QString texto = QStringLiteral("'");
    const auto agregar = [&](const QString& campo, QString valor, const QString& tipo, bool reiniciar = false) {
        ModGlobal::AgregarCampoValor(campo, valor, tipo, reiniciar);
    };
    agregar(QStringLiteral("TC"), v_.TC, texto, true);
    agregar(QStringLiteral("IdComprobante"), valores_.IdComprobante, texto);
    agregar(QStringLiteral("IdComplemento"), QStringLiteral("0"), QStringLiteral("@"));
    agregar(QStringLiteral("Tipo_accion"), QStringLiteral("A"), texto);
    // Kept as written (the apostrophes taken out).
    v_.AccionEscrita = {ModGlobal::FormatearFecha(QDateTime::currentDateTime(), ModGlobal::FormatoFechaHora()),
                        libSistema().NombreEquipo(), ModGlobal::gPuestoUsuario, ModGlobal::gUsuarioLogeado};
    ModGlobal::AgregarCampoValor(QStringLiteral("FECHAHORA"), v_.AccionEscrita[0], texto, false);
    ModGlobal::AgregarCampoValor(QStringLiteral("Usuario"), v_.AccionEscrita[3], texto, false);
    ModGlobal::AgregarCampoValor(QStringLiteral("PC"), v_.AccionEscrita[1], texto, false);
    ModGlobal::AgregarCampoValor(QStringLiteral("SYSTEMUSER"), v_.AccionEscrita[2], texto, false);
    QString sinCondicion;
    ModGlobal::ArmarSentenciaSQL(ModGlobal::gCampos, sentencias_, QStringLiteral("V_MV_CpteAcciones"), false,
                                 sinCondicion, false);
}

void Grabacion::Verificar() {
    if (ModConciliaciones::VerificaConciliaciones(sentencias_, true, false, false)) return;
    v_.bError = true;
    Detener();
}

void Grabacion::Grabar() {
    using Fase = FrmMvPagosDatos::FaseGrabacion;
    if (v_.DanosAlIniciar.Hallada()) {
        v_.bError = true;
        Detener();
        return;
    }
    // The first pass of the word GRABAR only asks and checks.
    if (v_.Fase == Fase::Preguntas) {
        Detener();
        return;
    }
    // A statement of the save that failed and was passed over (a read whose
    // error the operator left, a read that cost the connection its transaction)
    // stops it before anything is sent.
    if (posting::ErrorMotorDesde(v_.ErroresAlIniciar)) {
        v_.bError = true;
        Detener();
        return;
    }
    // The runner's transaction runs inside the one the word GRABAR holds, which
    // commits only once the entry is checked as written.
    long errorNativo = 0;
    QString script, descripcion;
    ModGlobal::GActualizarDatoScript(sentencias_, v_.bError, errorNativo, true, false, script, descripcion, true);
    if (v_.bError) {
        // The runner rolled everything back.
        if (errorNativo == ModGlobal::kClaveDuplicada) v_.bNumeroDuplicado = true;
        Detener();
        return;
    }
    if (posting::AsientoBalanceado(v_, valores_.IdComprobante)) return;
    v_.bError = true;
    Detener();
}

void Grabacion::ImprimirRecibo() {
    // Printed once the word GRABAR has committed the order.
    v_.ReciboDiferido = std::make_pair(valores_.IdComprobante, valores_.CuentaProveedor);
}

}  // namespace

namespace posting {

bool EsErrorMotor(const vb::VbError& error) {
    return error.Number < 0 || !gDB().gCnn.Errors().isEmpty();
}

bool ErrorMotorDesde(quint64 marca) {
    if (ado::EngineErrors() == marca) return false;
    vb::MsgBox(QStringLiteral("La base de datos informó un error mientras se grababa el comprobante. No se ha grabado "
                              "nada.\r\n\r\n") +
                   ado::LastEngineError(),
               vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador!"));
    return true;
}

bool EnviarSentencia(const QString& sentencia, QString& listado) {
    ado::Errors& errores = gDB().gCnn.Errors();
    errores.Clear();
    vb::RunStepsIgnoringErrors({[&] {
        QString texto = sentencia;
        long afectados = 0;
        gDB().EjecutaConsultaSQL(texto, afectados);
    }});
    listado = ModGlobal::ListadoErrores(errores);
    const bool bien = errores.isEmpty();
    errores.Clear();
    return bien;
}

bool AsientoBalanceado(const FrmMvPagosDatos& v, const QString& idComprobante) {
    const auto campo = [&](const char* nombre) { return Quoted(v.txtFields.Texto(QLatin1String(nombre)).trimmed()); };
    double debe = 0, haber = 0, cabecera = 0;
    int lineas = 0;
    bool hayCabecera = false, leido = false;
    const quint64 errores = ado::EngineErrors();
    vb::RunStepsIgnoringErrors({[&] {
        ado::Recordset rs;
        AbrirLectura(QStringLiteral("SELECT COUNT(*) AS N, SUM(CASE WHEN [DEBE-HABER] = 'D' THEN Importe ELSE 0 END) AS "
                                    "D, SUM(CASE WHEN [DEBE-HABER] = 'H' THEN Importe ELSE 0 END) AS H FROM MV_ASIENTOS "
                                    "WHERE ") +
                         ModGlobal::CondicionTC(QStringLiteral("TC"), v.FNTC()) + QStringLiteral(" AND SUCURSAL = ") +
                         campo("SUCURSAL") +
                         QStringLiteral(" AND NUMERO = ") + campo("NUMERO") + QStringLiteral(" AND LETRA = ") +
                         campo("LETRA"),
                     rs);
        lineas = static_cast<int>(Numero(rs, QStringLiteral("N")));
        debe = Numero(rs, QStringLiteral("D"));
        haber = Numero(rs, QStringLiteral("H"));
        gDB().CierraRecordset(rs);
        AbrirLectura(QStringLiteral("SELECT Importe FROM V_MV_CPTE WHERE ") +
                         ModGlobal::CondicionTC(QStringLiteral("TC"), v.FNTC()) +
                         QStringLiteral(" AND IdComprobante = ") + Quoted(idComprobante),
                     rs);
        hayCabecera = !rs.Eof();
        if (hayCabecera) cabecera = Numero(rs, QStringLiteral("Importe"));
        gDB().CierraRecordset(rs);
        leido = ado::EngineErrors() == errores;
    }});
    gDB().gCnn.Errors().Clear();
    const auto centavos = [](double valor) { return std::llround(valor * 100.0); };
    const bool conLineas = !v.bOPG || v.bAsientoOPG;
    const bool lineasCabales =
        !conLineas || centavos(cabecera) == 0 || (lineas > 0 && centavos(debe) == centavos(cabecera));
    if (v.DanosAlIniciar.Hallada()) return false;
    if (!leido) {
        vb::MsgBox(QStringLiteral("No se pudo verificar el asiento del comprobante. No se ha grabado nada.\r\n\r\n") +
                       ado::LastEngineError(),
                   vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador!"));
        return false;
    }
    const bool bien = hayCabecera &&
                      centavos(debe) == centavos(haber) && lineasCabales;
    if (bien) return true;
    const auto importe = [](double valor) { return QString::number(valor, 'f', 2); };
    vb::MsgBox(QStringLiteral("El asiento del comprobante está incompleto o no balancea (Debe: ") + importe(debe) +
                   QStringLiteral(", Haber: ") + importe(haber) +
                   QStringLiteral("). No se ha grabado nada, corrija los datos y vuelva a grabar"),
               vb::vbCritical, QStringLiteral("Atención!!!"));
    return false;
}

}  // namespace posting

void FrmMvPagosDatos::ImprimirRecibo(const QString& id, const QString& cuentaProveedor) {
    if (!BotonImprimir() || !TbarImpVisible()) return;
    QStringList formulas{QString()};
    const BaseDanada::Marca danos;
    IMP_Recibos::GeneraAuxiliarRecibo_PagoCobranza(TC, id.left(4), id.mid(4, 8), id.mid(12, 1), cuentaProveedor,
                                                   formulas, 1, -1);
    // A receipt whose rows met a damaged file would be printed cut short: none is.
    if (danos.Hallada()) return;
    // The receipt goes to the workstation's configured destination (-1).
    QStringList orden{QString()};
    QString seleccion;
    int16_t destino = -1;
    bool esContable = false;
    ModGlobal::ImprimirComprobante(TC, id, QStringLiteral("0"), QStringLiteral("liqOPG"), orden, seleccion,
                                   formulas, destino, false, QString(), QString(), esContable, false);
}

void FrmMvPagosDatos::ActualizarDatos() { Grabacion(*this).Ejecutar(); }
