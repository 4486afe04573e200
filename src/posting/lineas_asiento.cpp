/*
 * Builds the accounting entry of a payment order and its voucher header as INSERT texts.
 * GenerarAsiento resets the save's totals and runs a PasoAsiento into a private statement list.
 * PasoAsiento::Generar runs the set-up, the supplier line, one step per grid row (Fila) and the
 * header, each as a step under the save's reporter. Each line goes through AgregarLineaAsiento,
 * which fills the global ModGlobal field list, turns it into an MV_ASIENTOS statement and advances
 * the sequence and the debit and credit totals. The built statements are copied into the caller's
 * list only when the pass neither stops nor is abandoned.
 */
#include "posting/lineas_asiento.h"

#include <QDialog>  // LibProgreso keeps a QPointer<QDialog>
#include "app/acceso.h"
#include "app/archivos_datos.h"
#include "app/sentencias.h"
#include "payment_means/medios_pago.h"
#include "platform/vb/regional.h"
#include "posting/numeracion.h"
#include "posting/posting_comun.h"
#include "shared_library/lib_progreso.h"

#include <QDate>
#include <functional>

namespace posting {

namespace {

using namespace ModMediosDePago;
using posting::CI;

// Type markers handed with each value to the field list and to SQLValue: kTexto for text columns,
// kNumero for numeric ones.
const QString kTexto = QStringLiteral("'");
const QString kNumero = QStringLiteral("@");
// The local currency code as the Moneda column holds it, right-aligned in 4 characters; a row with
// no currency is written with it and a rate of 1.
const QString kMonedaLocal = QStringLiteral("   1");

// The account whose optional code is `cpte`; "" when there is none.
QString CuentaPorCodigoOpcional(const QString& cpte) { return CodigoPorOpcional(cpte); }

// An amount cell: a number in the regional format, anything else is error 13.
vb::Currency ImporteDeCelda(const QString& celda) {
    vb::Currency importe;
    // The text is trimmed and read with the current regional decimal separator. A failure throws
    // inside the running step, so the operator's answer decides whether that row is retried,
    // skipped or the pass abandoned.
    if (!vb::Currency::TryParse(celda.trimmed(), vb::RegionalSettings::Current().decimalSeparator, importe))
        throw vb::VbError(vb::kTypeMismatch, QStringLiteral("Type mismatch"));
    return importe;
}

// One entry line as Fila fills it and AgregarLineaAsiento writes it; the bank fields are written
// only when idBanco is not empty.
struct Linea {
    QString cuenta;
    QString debeHaber;
    vb::Currency importe;
    QString moneda;
    vb::Currency cotizacion;
    QString idBanco;
    int16_t clearing = 0;
    bool chPropio = false;
    std::optional<QDate> vencimiento;  // none: stored as NULL
    QString serieNumero;
    QString cuentaOrigen;
};

// State of one entry pass. The set-up fills fecha_ to tipoReg_, and each appended line advances
// secuencia_ and sets columnasCabecera_, so an instance serves a single Generar call.
class PasoAsiento {
public:
    PasoAsiento(const FrmMvPagosDatos& v, ValoresGrabacion& valores, QStringList& sentencias)
        : v_(v), valores_(valores), sentencias_(sentencias) {}

    ResultadoAsiento Generar(const vb::Reporter& reportar);

private:
    QString Campo(const QString& nombre) const { return v_.txtFields.Texto(nombre); }
    void Agregar(const QString& campo, QString valor, const QString& tipo, bool reiniciar = false) {
        ModGlobal::AgregarCampoValor(campo, valor, tipo, reiniciar);
    }
    std::optional<QString> Fila(int fila, Linea& linea);
    void AgregarLineaAsiento(const Linea& linea);
    void AgregarCabecera();

    const FrmMvPagosDatos& v_;
    ValoresGrabacion& valores_;
    QStringList& sentencias_;
    QString fecha_;  // as typed
    QDate fechaComprobante_;
    QString periodo_;
    QString tipoReg_;
    int mes_ = 0;
    // The sequence of the last line appended, 0 before any; the header reads it to tell whether
    // any line was written.
    int16_t secuencia_ = 0;
    // Set after the first line, so the supplier columns cabcuenta to CabCondIVA go on that line
    // alone.
    bool columnasCabecera_ = false;
};

ResultadoAsiento PasoAsiento::Generar(const vb::Reporter& reportar) {
    ResultadoAsiento resultado;
    // One step under the save's reporter; false when it did not complete
    // (passed over, or the pass was abandoned).
    const auto paso = [&](const std::function<void()>& cuerpo) {
        // Once the pass has stopped or been abandoned, every later step returns false without
        // running or reaching the reporter.
        if (resultado.abandonado || resultado.falta) return false;
        // fallo stays true when the body threw and the operator chose Ignore: the step completes
        // but its work did not, so the caller gets false.
        bool fallo = false;
        const vb::StepResult r = vb::RunSteps({[&] {
                                                   fallo = true;
                                                   cuerpo();
                                                   fallo = false;
                                               }},
                                              reportar);
        // An incomplete run means the operator abandoned; that flag stops every later step and
        // makes GenerarAsiento discard everything.
        if (!r.completed()) resultado.abandonado = true;
        return r.completed() && !fallo;
    };

    // Set-up: without its date, period, record type and entry number no line can
    // be built, so a set-up passed over leaves the entry out altogether.
    const bool preparado = paso([&] {
        fecha_ = Campo(QStringLiteral("FECHA"));
        const std::optional<QDate> fecha = data::LeerFecha(fecha_);
        // An unreadable date is reported like any other step error.
        if (!fecha) throw vb::VbError(vb::kTypeMismatch, QStringLiteral("Type mismatch"));
        fechaComprobante_ = *fecha;
        mes_ = fecha->month();
        periodo_ = QString::number(ModGlobal::ObtienePeriodo(fecha_)).trimmed();

        tipoReg_ = FrmMvPagosDatos::ObtieneTipoRegCont().trimmed();
        if (tipoReg_.isEmpty()) {
            resultado.falta = QStringLiteral(
                "No se ha informado El Tipo de Registro que generará el Asiento, corrija esto desde "
                "configuración y vuelva a intentarlo");
            return;
        }
        valores_.NroAsiento = ast::ObtieneNroAsiento(mes_, periodo_, tipoReg_);
        // No number: its reading failed and the operator left it. Entries are
        // numbered from 1, so nothing may be written under 0.
        if (valores_.NroAsiento <= 0) resultado.abandonado = true;
    });
    // A set-up skipped with Ignore returns with neither flag set; no statement was built, so
    // GenerarAsiento appends nothing.
    if (!preparado || resultado.falta || resultado.abandonado) return resultado;

    paso([&] {
        Linea proveedor;
        const QString tc = v_.TC.trimmed();
        proveedor.cuenta = valores_.CuentaProveedor;
        // FCC and NDC vouchers, in any case, put the supplier on the credit side, and every other
        // type debits it: "fcc " trims to "fcc", matches and gives H.
        proveedor.debeHaber = tc.compare(QLatin1String("FCC"), CI) == 0 || tc.compare(QLatin1String("NDC"), CI) == 0
                                  ? QStringLiteral("H")
                                  : QStringLiteral("D");
        proveedor.importe = v_.TotalMediosPago;
        // A zero or negative total writes no supplier line.
        if (proveedor.importe > vb::Currency()) AgregarLineaAsiento(proveedor);
    });

    // The rows are shown as they are walked while the operator waits for the
    // order's checks and questions. The writing pass walks them again inside the
    // write transaction, where every workstation waits for it: nothing is
    // painted there.
    const bool mostrar = v_.Fase != FrmMvPagosDatos::FaseGrabacion::Escritura;
    if (mostrar) libProgreso().Iniciar(QStringLiteral("Actualizando datos"), 0);
    Linea linea;  // the due date carries over from row to row
    // The walk stops at the first row that reports a configuration gap or is abandoned; a row
    // skipped with Ignore lets it go on without that row's line.
    for (int i = 0; i < v_.Filas.size() && !resultado.abandonado && !resultado.falta; ++i) {
        paso([&] {
            if (mostrar)
                libProgreso().Avanzar(0, QStringLiteral(" %1 de %2").arg(i + 1).arg(v_.Filas.size()),
                                      v_.Celda(i, kColCpte).trimmed());
            resultado.falta = Fila(i, linea);
        });
    }
    // The progress window is closed before any return below, including one for a gap or an abandon
    // found in the rows.
    if (mostrar) libProgreso().Cerrar();
    if (resultado.abandonado || resultado.falta) return resultado;
    // The header is built after every row because it reads secuencia_; CabeceraAgregada records
    // whether that step really completed.
    if (paso([&] { AgregarCabecera(); })) valores_.CabeceraAgregada = true;
    return resultado;
}

std::optional<QString> PasoAsiento::Fila(int fila, Linea& linea) {
    // linea is reused across rows, so the fields only bank rows set are cleared first, and cuenta
    // is cleared so that a row fitting no branch is skipped at the check below.
    linea.idBanco.clear();
    linea.chPropio = false;
    linea.clearing = 0;
    linea.moneda = v_.Celda(fila, kColMoneda).trimmed();
    linea.cotizacion = libUtil().TextoAMoneda(v_.Celda(fila, kColCotizacion).trimmed());

    const QString cpte = v_.Celda(fila, kColCpte).trimmed();
    QString descripcion, cuentaPropia;
    linea.cuenta.clear();
    // Only payment-means rows are posted: the same rows the totals count.
    if (FrmMvPagosDatos::ClasificarFila(cpte) != FrmMvPagosDatos::ClaseFila::MedioDePago) return std::nullopt;
    if (ast::EsMedioDePagoEfectivoORetencion(cpte, descripcion, QString())) {
        linea.cuenta = CuentaPorCodigoOpcional(cpte);
        if (linea.cuenta.isEmpty())
            return QStringLiteral("No se ha informado la Cuenta Caja Efectivo, corrija esto desde configuración y "
                                  "vuelva a intentarlo");
    } else if (EsCheque(cpte, descripcion, QString()) || ast::EsChequePropio(cpte, cuentaPropia, {}, descripcion) ||
               ast::EsMedioDePagoDB(cpte, cuentaPropia, {}, descripcion)) {
        linea.cuenta = CuentaPorCodigoOpcional(cpte);
        if (linea.cuenta.isEmpty())
            return QStringLiteral("No se ha informado la Cuenta Caja Cheques de 3ros., corrija esto desde "
                                  "configuración y vuelva a intentarlo");
        linea.idBanco = v_.Celda(fila, kColCodBanco).trimmed();
        linea.clearing = posting::Entero16(data::Val(v_.Celda(fila, kColClearing).trimmed()));
        cuentaPropia.clear();
        // Asked again with cuentaPropia cleared, so cuentaOrigen below takes the own cheque's
        // account from this call.
        linea.chPropio = ast::EsChequePropio(cpte, cuentaPropia, {}, descripcion);
        // Only what the row holds is stored: a row without a due date (a bank
        // debit) has none, whatever an earlier row had.
        linea.vencimiento = data::LeerFecha(v_.Celda(fila, kColVencimiento).trimmed());
        if (linea.vencimiento && !linea.vencimiento->isValid()) linea.vencimiento.reset();
        const QString serie = v_.Celda(fila, kColSerie).trimmed();
        const QString numero = v_.Celda(fila, kColNumero).trimmed();
        QString codigoDB;
        const bool debito = ast::EsMedioDePagoDB(cpte, codigoDB, {}, descripcion);
        // A cheque is its series and number joined by "-", as the suite's readers
        // split them, even without a series; a bank account's document without a
        // series is its number as typed.
        linea.serieNumero = debito && serie.isEmpty() ? numero : serie + QLatin1Char('-') + numero;
        // A bank debit may go without a bank code; any other cheque row stops the save with this
        // message.
        if (linea.idBanco.isEmpty() && !debito)
            return QStringLiteral("No se ha informado el Codigo de Banco, corrijalo y vuelva a grabar");
        linea.cuentaOrigen = linea.chPropio ? cuentaPropia : v_.Celda(fila, kColAuxCuentaOrigen).trimmed();
    }
    // A payment-means row that is neither cash, retention, cheque nor debit gets no line.
    if (linea.cuenta.isEmpty()) return std::nullopt;
    // The amount is read only after the account checks. A zero amount writes nothing and is not an
    // error.
    linea.importe = ImporteDeCelda(v_.Celda(fila, kColImporte));
    if (linea.importe == vb::Currency()) return std::nullopt;
    // Every row line is a credit.
    linea.debeHaber = QStringLiteral("H");
    AgregarLineaAsiento(linea);
    return std::nullopt;
}

void PasoAsiento::AgregarLineaAsiento(const Linea& linea) {
    // Orders with bOPG set write entry lines only when bAsientoOPG is also set; returning here
    // leaves secuencia_ and the totals as they were.
    if (v_.bOPG && !v_.bAsientoOPG) return;
    // The number is stored in secuencia_ only after the statement is built, so a line whose step
    // fails and is retried reuses it.
    const int16_t secuencia = static_cast<int16_t>(secuencia_ + 1);  // taken when the line is appended
    const bool monedaLocal = linea.moneda.trimmed().isEmpty();
    const QString moneda = monedaLocal ? kMonedaLocal : libUtil().FormatearCodigo(linea.moneda, 4);
    const vb::Currency uno = vb::Currency::FromLong(1);
    // The line's keys, which the rows of its cost-centre split carry too.
    const ModCCosto::ClaveLineaAsiento clave{periodo_,
                                             mes_,
                                             tipoReg_,
                                             QString::number(valores_.NroAsiento),
                                             linea.cuenta,
                                             linea.debeHaber,
                                             QString::number(secuencia)};

    Agregar(QStringLiteral("Fecha"), fecha_, kTexto, true);
    Agregar(QStringLiteral("MES_OPERATIVO"), QString::number(clave.mesOperativo), kNumero);
    Agregar(QStringLiteral("UNegocio"), ModGlobal::gUnidadNegocio, kTexto);
    Agregar(QStringLiteral("[numero asiento]"), clave.numeroAsiento, kNumero);
    Agregar(QStringLiteral("Cuenta"), clave.cuenta, kTexto);
    Agregar(QStringLiteral("Secuencia"), clave.secuencia, kNumero);
    // CABImporte repeats the order's total on every line, whatever the line's own amount.
    Agregar(QStringLiteral("CABImporte"), TextoMonedaRegional(v_.TotalMediosPago), kNumero);
    Agregar(QStringLiteral("[DEBE-HABER]"), clave.debeHaber, kTexto);
    Agregar(QStringLiteral("Importe"), TextoMonedaRegional(linea.importe), kNumero);
    Agregar(QStringLiteral("Periodo"), clave.periodo, kTexto);
    Agregar(QStringLiteral("TC"), v_.FNTC(), kTexto);
    Agregar(QStringLiteral("Sucursal"), Campo(QStringLiteral("sucursal")).trimmed(), kTexto);
    Agregar(QStringLiteral("Numero"), Campo(QStringLiteral("numero")).trimmed(), kTexto);
    Agregar(QStringLiteral("Letra"), Campo(QStringLiteral("letra")).trimmed(), kTexto);
    Agregar(QStringLiteral("Tipo_Reg"), clave.tipoReg, kTexto);
    Agregar(QStringLiteral("Detalle"), Campo(QStringLiteral("Concepto")).trimmed(), kTexto);
    Agregar(QStringLiteral("Moneda"), moneda, kTexto);
    // A line without a currency is written at a rate of 1, whatever its rate cell held.
    Agregar(QStringLiteral("Cotizacion"), TextoMonedaRegional(monedaLocal ? uno : linea.cotizacion), kNumero);
    Agregar(QStringLiteral("IdCajas"), libUtil().FormatearCodigo(valores_.Caja.trimmed(), 4), kTexto);

    if (!columnasCabecera_) {
        Agregar(QStringLiteral("cabcuenta"), valores_.CuentaProveedor, kTexto);
        Agregar(QStringLiteral("CabNombre"), Campo(QStringLiteral("CabNombre")).trimmed(), kTexto);
        // The CUIT is looked up by the CABCUENTA field as typed, not by the trimmed supplier
        // account written as cabcuenta.
        Agregar(QStringLiteral("CabCUIT"),
                gDB()
                    .DatosTabla(QStringLiteral("MA_CUENTASADIC"), Campo(QStringLiteral("CABCUENTA")),
                                QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("Codigo"))
                    .toString()
                    .trimmed(),
                kTexto);
        Agregar(QStringLiteral("CabCondIVA"), valores_.CondIvaProveedor, kTexto);
    }

    // Bank columns go only on rows that carry a bank code. When both series and number are empty
    // ("" or "-"), the line carries only the accounts and ChPropio.
    if (!linea.idBanco.trimmed().isEmpty()) {
        const QString chPropio = linea.chPropio ? QStringLiteral("1") : QStringLiteral("0");
        const QString serieNumero = linea.serieNumero.trimmed();
        if (serieNumero.isEmpty() || serieNumero == QLatin1String("-")) {
            Agregar(QStringLiteral("CuentaOrigen"), linea.cuentaOrigen, kTexto);
            Agregar(QStringLiteral("CuentaDestino"), valores_.CuentaProveedor, kTexto);
            Agregar(QStringLiteral("ChPropio"), chPropio, kNumero);
        } else {
            Agregar(QStringLiteral("IdBanco"), libUtil().FormatearCodigo(linea.idBanco, 4), kTexto);
            Agregar(QStringLiteral("NroComprobanteBancario"), linea.serieNumero, kTexto);
            Agregar(QStringLiteral("Clearing"), QString::number(linea.clearing), kNumero);
            Agregar(QStringLiteral("ChPropio"), chPropio, kNumero);
            Agregar(QStringLiteral("Vencimiento"),
                    linea.vencimiento ? linea.vencimiento->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("NULL"),
                    kTexto);
            Agregar(QStringLiteral("CuentaOrigen"), linea.cuentaOrigen, kTexto);
            Agregar(QStringLiteral("CuentaDestino"), valores_.CuentaProveedor, kTexto);
        }
    }

    // The sub-journal date is the voucher's own date: the receipt reads it as such.
    Agregar(QStringLiteral("FechaSubDiario"), fecha_, kTexto);
    Agregar(QStringLiteral("USUARIO_LOGEADO"), ModGlobal::gUsuarioLogeado, kTexto);

    QString sinCondicion;
    // Builds the MV_ASIENTOS statement for this line into sentencias_ from the field list filled
    // above.
    ModGlobal::ArmarSentenciaSQL(ModGlobal::gCampos, sentencias_, QStringLiteral("MV_ASIENTOS"), false, sinCondicion,
                                 false);
    // State is advanced only after the statement is built: a throw above leaves the sequence, the
    // count, the list of lines and the totals as they were.
    columnasCabecera_ = true;
    secuencia_ = secuencia;
    ++valores_.LineasAsiento;
    valores_.Asentadas.append({clave, linea.importe, moneda});
    // A D line adds to TotalDebe and any other to TotalHaber. A 100 supplier debit and two 50 row
    // credits give 100 against 100.
    if (linea.debeHaber == QLatin1String("D")) valores_.TotalDebe = valores_.TotalDebe + linea.importe;
    else valores_.TotalHaber = valores_.TotalHaber + linea.importe;
}

void PasoAsiento::AgregarCabecera() {
    ModGlobal::ListaCampos& campos = ModGlobal::gCampos;
    // The header reuses the global field list, cleared first so no column of the last entry line
    // remains in it.
    campos.clear();
    const auto texto = [&](const QString& campo, const QVariant& valor) {
        campos.append({campo, DB_Dll::SQLValue(valor, kTexto)});
    };
    const auto literal = [&](const QString& campo, const QString& valor) { campos.append({campo, valor}); };
    // Fecha and FechaEstInicio take this already formatted value as a literal, while texto formats
    // each of its values itself.
    const QString fecha = DB_Dll::SQLValue(fechaComprobante_, kTexto);  // the regional short date

    literal(QStringLiteral("Fecha"), fecha);
    if (v_.bOPG) literal(QStringLiteral("FechaEstInicio"), fecha);
    texto(QStringLiteral("TC"), v_.FNTC());
    texto(QStringLiteral("IdComprobante"), valores_.IdComprobante);
    literal(QStringLiteral("IdComplemento"), QStringLiteral("0"));
    texto(QStringLiteral("Cuenta"), Campo(QStringLiteral("CABCUENTA")).trimmed());
    texto(QStringLiteral("Nombre"), Campo(QStringLiteral("CABNOMBRE")).trimmed());

    ado::Recordset proveedor;
    // The address, document and VAT columns are written only when the supplier is found in
    // VT_PROVEEDORES; the recordset is closed either way.
    if (gDB().ExisteEnTabla(QStringLiteral("VT_PROVEEDORES"), valores_.CuentaProveedor, QStringLiteral("CODIGO"),
                            &proveedor)) {
        const auto col = [&](const char* nombre) { return posting::Texto(proveedor, QLatin1String(nombre)); };
        texto(QStringLiteral("DOMICILIO"),
              libUtil().AlinearIzquierda(col("Calle") + QLatin1Char(' ') + col("Numero"), 50));
        texto(QStringLiteral("Localidad"), col("Localidad"));
        texto(QStringLiteral("CodigoPostal"), libUtil().AlinearIzquierda(col("CPostal").trimmed(), 7));
        texto(QStringLiteral("IDPROVINCIA"), libUtil().FormatearCodigo(col("Provincia").trimmed(), 4));
        texto(QStringLiteral("TELEFONO"), col("Telefono"));
        texto(QStringLiteral("DOCUMENTOTIPO"), libUtil().FormatearCodigo(col("documento_tipo").trimmed(), 4));
        texto(QStringLiteral("DOCUMENTONUMERO"), libUtil().AlinearIzquierda(col("NUMERO_DOCUMENTO").trimmed(), 13));
        texto(QStringLiteral("CondicionIva"), libUtil().FormatearCodigo(col("iva"), 4));
    }
    gDB().CierraRecordset(proveedor);

    texto(QStringLiteral("COMENTARIOS"), Campo(QStringLiteral("CONCEPTO")).trimmed());
    // The origin columns and Finalizada go in only when at least one entry line was appended, for
    // example not for a bOPG order without bAsientoOPG.
    if (secuencia_ > 0) {
        texto(QStringLiteral("TCOrigen"), v_.FNTC());
        texto(QStringLiteral("ComprobanteOrigen"), valores_.IdComprobante);
        literal(QStringLiteral("Finalizada"), QStringLiteral("1"));
    }
    literal(QStringLiteral("Importe"), DB_Dll::SQLValue(TextoMonedaRegional(v_.TotalMediosPago), kNumero));
    texto(QStringLiteral("UNegocio"), ModGlobal::gUnidadNegocio);

    QString sentencia = QStringLiteral("INSERT INTO V_MV_CPTE ");
    ModGlobal::ArmarInsertValues(sentencia, campos, true);
    // The statement list keeps an empty last slot: the header fills it and opens a new one, the
    // same way GenerarAsiento copies statements out.
    sentencias_.last() = sentencia;
    sentencias_.append(QString());
}

}  // namespace

QString TextoMonedaRegional(const vb::Currency& importe) {
    // Only the '.' of the invariant text is swapped: with a comma separator, an invariant "12.50"
    // becomes "12,50".
    return importe.toInvariantString().replace(QLatin1Char('.'), vb::RegionalSettings::Current().decimalSeparator);
}

ResultadoAsiento GenerarAsiento(const FrmMvPagosDatos& ventana, ValoresGrabacion& valores, QStringList& sentencias,
                                const vb::Reporter& reportar) {
    // Built into a private list holding one empty slot, so the caller's list is touched only after
    // the pass succeeds.
    QStringList propias{QString()};
    // The save's totals are reset first and again on failure, so the check before the commit never
    // sees an earlier or half-built entry.
    valores.LineasAsiento = 0;
    valores.TotalDebe = valores.TotalHaber = vb::Currency();
    valores.CabeceraAgregada = false;
    valores.Asentadas.clear();
    ResultadoAsiento resultado = PasoAsiento(ventana, valores, propias).Generar(reportar);
    if (resultado.falta || resultado.abandonado) {
        valores.LineasAsiento = 0;
        valores.TotalDebe = valores.TotalHaber = vb::Currency();
        valores.CabeceraAgregada = false;
        valores.Asentadas.clear();
        return resultado;
    }
    // Blank slots, including the trailing empty one, are skipped. Each statement fills the
    // caller's last slot, and a new empty slot is then opened.
    for (const QString& sentencia : propias) {
        if (sentencia.trimmed().isEmpty()) continue;
        sentencias.last() = sentencia;
        sentencias.append(QString());
    }
    return resultado;
}

}  // namespace posting
