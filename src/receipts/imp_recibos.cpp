/*
 * Builds the workstation's receipt rows in AUX_MV_CPTE for one payment or collection voucher, with
 * ConstructorRecibo holding the state of one attempt. GeneraAuxiliarRecibo_PagoCobranza first runs
 * an attempt inside a transaction and, when that attempt is rolled back and no damaged file was
 * met, runs a second one without it. Construir derives the voucher keys, deletes the workstation's
 * earlier rows, and opens the receipt table and the two lists. It then writes one row per step
 * through the lists and adds the other vouchers, blank rows, copies, header totals and formulas,
 * in that order. Every statement goes through paso_, whose Abandono ends the attempt at Ejecutar.
 */
#include "receipts/imp_recibos.h"

#include "app/configuracion.h"
#include "app/formatting.h"
#include "app/inicio.h"
#include "data/db_dll.h"
#include "payment_means/retenciones.h"
#include "app/tipo_comprobante.h"
#include "receipts/constructor_recibo.h"
#include "shared_library/base_danada.h"
#include "shared_library/lib_util.h"
#include "platform/vb/interaction.h"
#include "platform/vb/vb_error.h"

namespace IMP_Recibos {

namespace detail {

QString Texto(const QVariant& valor) { return libUtil().TextoDeValor(libUtil().ValorNoNulo(valor)); }

QString Dinero(const QVariant& valor) { return ModGlobal::FmtMoneda(Texto(valor), -1, false); }

QString Literal(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

bool Igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

namespace {
// Compares tc as given, with letter case ignored: "cbfp" counts as "CBFP".
bool EsUnoDe(const QString& texto, std::initializer_list<const char*> valores) {
    for (const char* v : valores)
        if (Igual(texto, QLatin1String(v))) return true;
    return false;
}
}  // namespace

// Only stores the arguments and trims the account. The other derived fields are set by Construir's
// first step, and the label given to paso_ names the routine in error messages.
ConstructorRecibo::ConstructorRecibo(const QString& tc, const QString& sucursal, const QString& numero,
                                     const QString& letra, const QString& cuenta, QStringList& formulas,
                                     int32_t copias, int32_t lineas)
    : paso_(QStringLiteral("GeneraAuxiliarRecibo_PagoCobranza")),
      tc_(tc),
      sucursal_(sucursal),
      numero_(numero),
      letra_(letra),
      formulas_(formulas),
      copias_(copias),
      lineas_(lineas),
      cuenta_(cuenta.trimmed()) {}

bool ConstructorRecibo::Ejecutar(bool enTransaccion) {
    // The receipt's rows go to the database in one transaction: the delete of the
    // workstation's earlier rows and every row written are one write to disk.
    // When it cannot be opened, each statement stands alone.
    if (enTransaccion) {
        try {
            // When BEGIN fails, its error is cleared from the connection and transaccion_ stays
            // false, so the build below runs with no transaction.
            gDB().gCnn.Execute(QStringLiteral("BEGIN TRANSACTION"), nullptr, -1);
            transaccion_ = true;
        } catch (const vb::VbError&) {
            gDB().gCnn.Errors().Clear();
        }
    }
    if (!transaccion_) {
        try {
            Construir();
        } catch (const PasosRecibo::Abandono&) {
            // The operator stopped the builder: the rows saved so far stay.
        }
        // True even when the operator stopped the builder: no transaction was open, so there is
        // nothing to roll back and the caller does not build again.
        return true;
    }
    // No box waits for the operator while the transaction holds the database's
    // write lock: a box is kept and answered as refused, and an error that
    // would ask him ends the transaction, rolled back.
    vb::HeldBoxes retenidos;
    try {
        Construir();
    } catch (const PasosRecibo::Abandono&) {
    }
    bool confirmada = false;
    // The commit is tried only when no box was held back while building; otherwise the transaction
    // rolls back and the caller builds again without one.
    if (!retenidos.asked()) {
        try {
            // paso_ returns false for an error it passed over, so a commit refused silently (error
            // 401 or a rejected command) is treated like a failed one and rolled back.
            confirmada = paso_([&] { gDB().gCnn.Execute(QStringLiteral("COMMIT TRANSACTION"), nullptr, -1); });
        } catch (const PasosRecibo::Abandono&) {
        }
    }
    // A commit that did not happen leaves no transaction open on the program's
    // connection for the next save to run inside.
    if (!confirmada) {
        try {
            // A rollback error is ignored, and the connection's errors are cleared whether or not
            // the rollback worked.
            gDB().gCnn.Execute(QStringLiteral("ROLLBACK TRANSACTION"), nullptr, -1);
        } catch (const vb::VbError&) {
        }
        gDB().gCnn.Errors().Clear();
        return false;
    }
    // The held boxes are shown only now, after the commit has released the write lock.
    retenidos.showKept();
    return true;
}

void ConstructorRecibo::Construir() {
    paso_([&] {
        tipo_ = libUtil().FormatearCodigo(tc_.trimmed(), 4);
        idComprobante_ = sucursal_ + numero_ + letra_;
        cobranza_ = EsUnoDe(tc_, {"CB", "CBFP", "CBCT"});
        pago_ = EsUnoDe(tc_, {"PG", "OPG", "PGFP"});
        if (!cuenta_.isEmpty()) clausulaCuenta_ = QStringLiteral(" AND CUENTA = ") + Literal(cuenta_) + QLatin1Char(' ');
    });
    paso_([&] {
        QString aux;
        incluirCuit_ = Igual(ModGlobal::Cfg(QStringLiteral("IncluirCuitLibrador"), aux), QStringLiteral("SI"));
    });
    paso_([&] {
        QString retIVA, retIB, retGan;
        // Only the discount account is kept; the three withholding accounts land in locals and are
        // dropped.
        ast::ObtieneCuentasRetenciones(retIVA, retIB, retGan, ctaDescuento_, cobranza_);
    });
    paso_([&] {
        // The delete runs before any row is added, so inside the transaction a rollback undoes it
        // together with the rows.
        QString sentencia = QStringLiteral("DELETE AUX_MV_CPTE WHERE USUARIO = ") + Literal(ModGlobal::gPuestoUsuario);
        long afectados = 0;
        gDB().EjecutaConsultaSQL(sentencia, afectados);
    });
    paso_([&] {
        QString sentencia = QStringLiteral("SELECT TOP 1 * FROM AUX_MV_CPTE ");
        // A dynamic, optimistically locked recordset on the receipt table, used to add rows with
        // AddNew and Update.
        gDB().AbrirRecordset(sentencia, recibo_, nullptr, ado::adOpenDynamic, ado::adLockOptimistic, -1, true);
    });
    AbrirLista(aplicados_,
               QStringLiteral("SELECT CUENTA,TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, SUM(IMPORTE) AS IMPORTE, TC_PRINT, "
                              "IDCOMPROBANTE_PRINT, SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN From MV_APLICACION "
                              " WHERE ") +
                   ModGlobal::CondicionTC(QStringLiteral("TC_PRINT"), tipo_) + QStringLiteral(" AND IDCOMPROBANTE_PRINT = ") + Literal(idComprobante_) +
                   QStringLiteral(" GROUP BY CUENTA, TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, TC_PRINT, IDCOMPROBANTE_PRINT, "
                                  "SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN ORDER BY TCO_ORIGEN, "
                                  "IDCOMPROBANTE_ORIGEN"));
    // Entry lines are matched by sucursal, numero and letra separately, while applications are
    // matched by the joined IDCOMPROBANTE_PRINT.
    AbrirLista(asientos_, QStringLiteral("SELECT * FROM MV_ASIENTOS WHERE ") +
                              ModGlobal::CondicionTC(QStringLiteral("TC"), tipo_) +
                              QStringLiteral(" AND SUCURSAL = ") + Literal(sucursal_) +
                              QStringLiteral(" AND NUMERO = ") + Literal(numero_) + QStringLiteral(" AND LETRA = ") +
                              Literal(letra_));
    // When neither list has rows, nothing more is written and formulas stay untouched, although
    // the earlier delete has already run.
    if (aplicados_.cantidad == 0 && asientos_.cantidad == 0) return;
    // Ties count for the applications: 3 applications and 5 entry lines give false, while 4 and 4
    // give true.
    aplicadosConducen_ = aplicados_.cantidad >= asientos_.cantidad;

    // Runs until both lists are exhausted, so the rows follow the longer list: 3 applications and
    // 5 entry lines make 5 rows, and the last two rows have no application on the record.
    while (aplicados_.Actual() || asientos_.Actual()) {
        EmpezarFila();
        // Both flags are reset before the fillers run, so whether a row is saved depends only on
        // what that row showed.
        filaConAplicado_ = aplicados_.Actual();
        filaConMedio_ = false;
        LlenarAplicado();
        if (asientos_.Actual()) LlenarMedioDePago();
        // A row that shows neither a settled voucher nor a payment means (the
        // last lines were withholdings or no payment means) is not written.
        if (filaConAplicado_ || filaConMedio_)
            GuardarFila();
        else
            paso_([&] {
                // Cancels the row begun by EmpezarFila, so that no later Update writes it.
                if (recibo_.State() == ado::adStateOpen && recibo_.EditMode() != ado::adEditNone) recibo_.CancelUpdate();
            });
        for (Lista* lista : {&aplicados_, &asientos_})
            paso_([&] {
                if (lista->Actual()) lista->rs.MoveNext();
            });
    }
    OtrosComprobantes();
    FilasDeRelleno();
    Copias();
    RespaldoDesdeCabecera();
    ArmarFormulas();
}

void ConstructorRecibo::AbrirLista(Lista& lista, const QString& sentencia) {
    paso_([&] {
        QString texto = sentencia;
        gDB().AbrirRecordset(texto, lista.rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    });
    paso_([&] {
        // An unopened or empty list keeps a count of 0. Moving to the last record before reading
        // RecordCount, then back to the first, leaves the list on its first record.
        if (lista.rs.State() != ado::adStateOpen || lista.rs.Bof()) return;
        lista.rs.MoveFirst();
        lista.rs.MoveLast();
        lista.cantidad = lista.rs.RecordCount();
        lista.rs.MoveFirst();
    });
}

void ConstructorRecibo::EmpezarFila() {
    paso_([&] {
        // A row whose save failed is dropped before the next one begins.
        if (recibo_.State() == ado::adStateOpen && recibo_.EditMode() != ado::adEditNone) recibo_.CancelUpdate();
        recibo_.AddNew();
    });
    // Each field is set in its own step, so a field that fails is passed over or retried without
    // losing the others.
    Poner("Usuario", [] { return ModGlobal::gPuestoUsuario; });
    Poner("tc", [&] { return tc_; });
    Poner("IdComprobante", [&] { return idComprobante_; });
    Poner("IdComplemento", [] { return 0; });
    // Copias duplicates rows with TIPO '1', so these rows and the blank rows are the ones copied.
    Poner("Tipo", [] { return QStringLiteral("1"); });
}

void ConstructorRecibo::GuardarFila() {
    paso_([&] { recibo_.Update(); });
}

void ConstructorRecibo::Poner(const char* columna, const std::function<QVariant()>& valor) {
    // The value is computed inside the step, so a failure reading its source is handled as this
    // field's failure.
    paso_([&] { recibo_.Fields().Item(QLatin1String(columna)).setValue(valor()); });
}

void ConstructorRecibo::OtrosComprobantes() {
    QString tipos;
    // Collections list the types NC, CB, CBCT and CBFP, and payments their own list; a voucher of
    // neither kind adds no rows.
    if (cobranza_)
        tipos = ModGlobal::CondicionTC(QStringLiteral("TC"), {"NC", "CB", "CBCT", "CBFP"});
    else if (pago_)
        tipos = ModGlobal::CondicionTC(QStringLiteral("TC"), {"NCC", "NCCP", "ND", "FC", "PG", "OPG", "CJA", "CC", "RC"});
    else
        return;
    tipos = QStringLiteral(" AND ") + tipos + QLatin1Char(' ');
    ado::Recordset otros;
    paso_([&] {
        QString sentencia = QStringLiteral("SELECT * FROM MV_APLICACION WHERE ") +
                            ModGlobal::CondicionTC(QStringLiteral("TC_PRINT"), tipo_) +
                            QStringLiteral(" AND IDCOMPROBANTE_PRINT = ") + Literal(idComprobante_) + tipos +
                            clausulaCuenta_ + QStringLiteral(" AND NOT (") + ModGlobal::CondicionTC(QStringLiteral("TC"), tc_) +
                            QStringLiteral(" AND IDCOMPROBANTE = ") + Literal(idComprobante_) + QStringLiteral(")") +
                            QStringLiteral(" ORDER BY IDCOMPROBANTE_PRINT");
        gDB().AbrirRecordset(sentencia, otros, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    });
    const auto actual = [&] { return otros.State() == ado::adStateOpen && !otros.Bof() && !otros.Eof(); };
    while (actual()) {
        EmpezarFila();
        Poner("COLUMNA4", [&] { return Texto(otros.value(QStringLiteral("TC"))); });
        Poner("COLUMNA6", [&] {
            return Texto(otros.value(QStringLiteral("TC"))) + QLatin1Char(' ') +
                   Texto(otros.value(QStringLiteral("IDCOMPROBANTE")));
        });
        Poner("COLUMNA8", [&] { return Dinero(otros.value(QStringLiteral("IMPORTE"))); });
        // Each other voucher's amount is added to the payment-means total, so it counts in
        // Prm_ImporteMP and in the amount in words.
        paso_([&] { totalMediosPago_ += libUtil().TextoAMoneda(Texto(otros.value(QStringLiteral("IMPORTE")))); });
        Poner("COLUMNA10", [] { return QStringLiteral("   1"); });
        GuardarFila();
        paso_([&] { otros.MoveNext(); });
    }
    paso_([&] { gDB().CierraRecordset(otros); });
}

// The voucher's own rows on this workstation: rows that other workstations
// print of the same voucher at the same time are neither counted nor copied.
void ConstructorRecibo::FilasDeRelleno() {
    if (lineas_ == -1) return;
    long filas = 0;
    paso_([&] {
        ado::Recordset cuenta;
        QString sentencia = QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE ") +
                            ModGlobal::CondicionTC(QStringLiteral("TC"), tc_) +
                            QStringLiteral(" AND IDCOMPROBANTE = ") + Literal(idComprobante_) +
                            QStringLiteral(" AND USUARIO = ") + Literal(ModGlobal::gPuestoUsuario);
        gDB().AbrirRecordset(sentencia, cuenta, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        // When the count step is passed over, filas stays 0 and no blank rows are added.
        filas = static_cast<long>(libUtil().TextoAEntero(cuenta.value(0)));
    });
    // Example: lineas 10 with 4 rows written adds 6 blank rows, with k running from 4 to 9; 10 or
    // more rows, or none at all, add nothing.
    if (filas >= lineas_ || filas == 0) return;
    const QString sentencia =
        QStringLiteral(" INSERT INTO AUX_MV_CPTE (TC,IDCOMPROBANTE,IDCOMPLEMENTO, USUARIO,COLUMNA4,TIPO) VALUES (") +
        Literal(tc_) + QLatin1Char(',') + Literal(idComprobante_) + QStringLiteral(",0,") +
        Literal(ModGlobal::gPuestoUsuario) + QStringLiteral(",'  ','1')");
    for (long k = filas; k < lineas_; ++k) paso_([&] { gDB().gCnn.Execute(sentencia, nullptr, -1); });
}

void ConstructorRecibo::Copias() {
    // A copias of 1 or less adds nothing; a copias of 3 runs the insert for k 2 and 3, each time
    // with k as the third value of the copied rows.
    for (int32_t k = 2; k <= copias_; ++k)
        paso_([&] {
            const QString sentencia =
                QStringLiteral(" INSERT INTO AUX_MV_CPTE SELECT TC, USUARIO, ") + Literal(QString::number(k)) +
                QStringLiteral(", Seccion, IDCOMPROBANTE,") + QStringLiteral(" IDCOMPLEMENTO, COLUMNA1, COLUMNA2, COLUMNA3, ") +
                QStringLiteral(" COLUMNA4, COLUMNA5, COLUMNA6, COLUMNA7, ") +
                QStringLiteral(" COLUMNA8, Encabezado, PieDePagina, COLUMNA9, ") +
                QStringLiteral(" COLUMNA10, COLUMNA11 FROM AUX_MV_CPTE WHERE IDCOMPROBANTE = ") +
                Literal(idComprobante_) + QStringLiteral(" AND ") + ModGlobal::CondicionTC(QStringLiteral("TC"), tc_) +
                QStringLiteral(" AND USUARIO = ") + Literal(ModGlobal::gPuestoUsuario) +
                QStringLiteral(" AND TIPO = '1'");
            gDB().gCnn.Execute(sentencia, nullptr, -1);
        });
}

}  // namespace detail

void GeneraAuxiliarRecibo_PagoCobranza(const QString& tc, const QString& sucursal, const QString& numero,
                                       const QString& letra, const QString& cuenta, QStringList& formulas,
                                       int32_t copias, int32_t lineas) {
    // Part of the action that asks for it: a damaged file met is told once,
    // after the transaction that held its box.
    const BaseDanada::Accion accion;
    // The list as received: the first attempt may already have changed it before rolling back, and
    // the second attempt starts from this copy.
    const QStringList recibidas = formulas;
    const BaseDanada::Marca danos;
    if (detail::ConstructorRecibo(tc, sucursal, numero, letra, cuenta, formulas, copias, lineas).Ejecutar(true))
        return;
    // A damaged file is not read again.
    if (danos.Hallada()) return;
    // Rolled back over an error: built again with each statement standing alone,
    // where the operator answers what fails with no write lock held.
    formulas = recibidas;
    // The second attempt's result is not checked, because without a transaction Ejecutar returns
    // true.
    detail::ConstructorRecibo(tc, sucursal, numero, letra, cuenta, formulas, copias, lineas).Ejecutar(false);
}

}  // namespace IMP_Recibos
