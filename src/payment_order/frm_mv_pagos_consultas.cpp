// The lookups of the payment window, and the two procedures that fill a grid row
// from stored data: a cheque of the portfolio and a pending credit voucher.
#include "payment_order/frm_mv_pagos.h"

#include "app/tipo_comprobante.h"

#include "app/configuracion.h"
#include "data/db_dll.h"
#include "lookup/def_qconsulta.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/subconsulta_like.h"
#include "payment_means/grilla_pagos.h"
#include "platform/ui/cell_editor.h"
#include "platform/ui/grid.h"
#include "platform/ui/keys.h"
#include "platform/vb/interaction.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_controles.h"
#include "shared_library/lib_util.h"

#include <QLineEdit>

using namespace ModMediosDePago;

namespace {

// Compares case-insensitively against an ASCII literal; every tag, config value and voucher type
// in this file is matched this way.
bool Igual(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Turns a value into an SQL literal quoted with single quotes, through DB_Dll::SQLValue. Every
// value that comes from the grid or the header goes through this before it is joined into a
// statement.
QString Q(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

// Accounts that may be a supplier.
const char* const kSentenciaCuentas =
    " SELECT DESCRIPCION,CODIGO FROM MA_CUENTAS WHERE (MEDIODEPAGO = '' OR  MEDIODEPAGO IS NULL OR  MEDIODEPAGO = "
    "'TJ' OR MEDIODEPAGO = 'RG' OR MEDIODEPAGO = 'RB' OR MEDIODEPAGO = 'RI' )  AND TITULO = 0  ORDER BY DESCRIPCION";

// Cash, cheque and "DB" accounts, their columns titled in the operator's words;
// the code he types is the one returned (kCodigoMedio).
const char* const kSentenciaMedios =
    "SELECT CODIGO AS Cuenta, CodigoOpcional AS [Código], DESCRIPCION AS [Descripción], MedioDePago AS [Medio de pago]  "
    "From MA_CUENTAS WHERE MedioDePago IN ('EF','CH','DB') ";
// Set as CampoDevuelto, so the lookup returns the optional code the operator types in the account
// cell, not the CODIGO column.
const char* const kCodigoMedio = "Código";

// The cheques held in the portfolio, by due date.
// The list titles its columns by their names: each is a title the operator reads.
const char* const kSentenciaCheques =
    "SELECT V_ChequesEnCartera.VENCIMIENTO, V_ChequesEnCartera.NroComprobanteBancario AS Cheque,"
    "V_ChequesEnCartera.IMPORTE, V_ChequesEnCartera.IdBanco AS Banco, "
    "V_ChequesEnCartera.BANCO_DESCRIPCION AS [Nombre del Banco],V_ChequesEnCartera.CUENTA, "
    "ISNULL(MA_CUENTAS1.DESCRIPCION,MA_CUENTAS.DESCRIPCION) AS Origen, "
    "V_ChequesEnCartera.ChPropio AS Propio, (V_ChequesEnCartera.CUENTA + '/' + V_ChequesEnCartera.NroComprobanteBancario + "
    "'/' + V_ChequesEnCartera.IdBanco) as Clave   FROM V_ChequesEnCartera LEFT  OUTER JOIN MA_CUENTAS MA_CUENTAS1 "
    "ON V_ChequesEnCartera.CuentaOrigen = MA_CUENTAS1.CODIGO LEFT Outer Join MA_CUENTAS ON V_ChequesEnCartera.CUENTA "
    "= MA_CUENTAS.CODIGO ORDER BY V_ChequesEnCartera.VENCIMIENTO";

// Paired with CampoDevuelto "IDBANCO" in the bank lookup, so the chosen row returns its bank code
// rather than the description shown.
const char* const kSentenciaBancos = "SELECT DESCRIPCION,IDBANCO FROM V_TA_BANCOS ORDER BY DESCRIPCION";

// The list lookup as this window runs it.
QString Consultar(const QString& sentencia) {
    // The shared gConsulta object carries CampoDevuelto and CmpsDevueltos between calls, so
    // callers set them before calling this. Callers treat an empty result as no choice made.
    Lib_ClsCons3& c = gConsulta();
    QString campoBusqueda, where;
    c.ConsultaSearch(sentencia, c.CmpsDevueltos, QString(), campoBusqueda, where, QString(), false, QString());
    return libUtil().TextoDeValor(c.ValorDevuelto);
}

// Raises VbError 94 with AgregaCheque as its source, so the error reads as that procedure's.
[[noreturn]] void DatosIncompletos() {
    throw vb::VbError(94, QStringLiteral("El Cheque Informado tiene datos incompletos"), QStringLiteral("AgregaCheque"));
}

}  // namespace

// Dispatches on the Tag of the focused line edit. For the grid editor, TextPropiedades sets that
// tag by column: SERIE on the account column, V_TA_BANCOS on the bank, FECHA on the due date. A
// control with no tag, or one that is not a QLineEdit, does nothing.
void FrmMvPagos::CmdConsultar() {
    auto* control = qobject_cast<QLineEdit*>(ControlActivo.data());
    if (!control) return;
    const QString tag = control->property("Tag").toString().trimmed();
    if (tag.isEmpty()) return;
    Lib_ClsCons3& c = gConsulta();
    QString resultado;

    if (Igual(tag, "MA_CUENTAS") || Igual(tag, "VT_PROVEEDORES")) {
        c.CampoDevuelto = QStringLiteral("CODIGO");
        QString valor;
        QString auxiliar;
        if (Igual(tag, "MA_CUENTAS")) {
            valor = Consultar(QLatin1String(kSentenciaCuentas));
        } else if (Igual(ModGlobal::Cfg(QStringLiteral("UsaConsultaLIKE"), auxiliar).trimmed(), "SI")) {
            QString clave = txtFields.Texto(QStringLiteral("CABCUENTA"));
            QString sucursal, aux, cliente;
            ModGlobal::SubConsultaLike(QStringLiteral("VT_PROVEEDORES"), clave, resultado, false, QString(), sucursal,
                                       aux, cliente);
            valor = libUtil().TextoDeValor(c.ValorDevuelto);
        } else {
            valor = Consultar(QStringLiteral("VT_PROVEEDORES"));
        }
        // An empty value means the lookup was closed, so the header keeps its supplier.
        if (valor.isEmpty()) return;
        txtFields.PonerTexto(QStringLiteral("CABCUENTA"), valor);
        int tecla = ui::vbKeyReturn;
        // Index 0 is passed to the header's Enter handler, which then judges the new supplier as
        // if it had been typed.
        txtFields_KeyDown(0, tecla, 0);
        return;
    }

    // Step 1: the value.
    if (Igual(tag, "SERIE")) {
        // On the account column the operator first chooses between the cheques in the portfolio
        // and the list of payment-means accounts.
        if (vb::MsgBox(QStringLiteral("Desea Consultar los Cheques en Cartera?"), vb::vbQuestion | vb::vbYesNo,
                       QStringLiteral("Responda")) == vb::vbYes) {
            c.CampoDevuelto = QStringLiteral("Cheque");
            if (!c.CmpsDevueltos) c.CmpsDevueltos = NuevaColeccion();
            // Banco, Propio and Cuenta are asked for besides Cheque. The bank is then read from
            // the first of the returned values.
            for (const char* nombre : {"Banco", "Propio", "Cuenta"}) c.CmpsDevueltos->Add(QLatin1String(nombre));
            resultado = Consultar(QLatin1String(kSentenciaCheques));
            // The Cheque column carries "series-number", which AgregaCheque splits at the dash.
            if (resultado.isEmpty()) return;
            const QString banco = c.Valores ? libUtil().TextoDeValor(c.Valores->Item(1)) : QString();
            if (!AgregaCheque(banco, resultado)) {
                // Not in the portfolio any more, or already on another row: the row stays as it was.
                DescartarEditor();
                return;
            }
            // On success, AgregaCheque has set the account cell to the optional code of the
            // cheque's account, so the editor shows that code.
            if (!resultado.trimmed().isEmpty())
                control->setText(MSFlexGrid2->TextMatrix(MSFlexGrid2->Row(), kColCpte));
        } else {
            c.Checks = false;
            c.CampoDevuelto = QString::fromUtf8(kCodigoMedio);
            control->setText(Consultar(QString::fromUtf8(kSentenciaMedios)).trimmed());
        }
    } else if (Igual(tag, "V_TA_BANCOS")) {
        c.CampoDevuelto = QStringLiteral("IDBANCO");
        resultado = Consultar(QLatin1String(kSentenciaBancos));
        control->setText(resultado.trimmed());
    } else if (Igual(tag, "FECHA")) {
        // A date names no table: the calendar alone answers it. It opens on the
        // date typed; closed without a choice, it leaves the field as it was.
        QString fecha = control->text();
        // ElegirFecha returns false when the calendar closes without a choice.
        if (!libUtil().ElegirFecha(fecha)) return;
        FechaCalendario = fecha;
        control->setText(FechaCalendario);
    } else {
        QString tabla = tag;
        QString columnas, adicional;
        // Any other tag names a table, and DefinirConsulta returns the chosen value in resultado.
        Def_QConsulta::DefinirConsulta(tabla, columnas, resultado, adicional, true, QString());
        // A voucher lookup writes nothing back here and sends no Enter.
        if (Igual(tag, "COMPROBANTES")) return;
        control->setText(resultado.trimmed());
    }

    // Step 3: the field's own Enter handling judges the value.
    const QString nombre = control->objectName().trimmed();
    int tecla = ui::vbKeyReturn;
    if (Igual(nombre, "txtfields")) {
        // A header field that is not found among txtFieldsControles receives no Enter.
        const int indice = txtFieldsControles.indexOf(control);
        if (indice >= 0) txtFields_KeyDown(indice, tecla, 0);
    } else if (Igual(nombre, "txtedit2")) {
        // The editor is placed over the current cell again, and its tag and length are set for
        // that column. textoAceptado_ is cleared so the cell rule judges the looked-up text. The
        // Enter that follows runs the rule and moves on, as if the operator had typed it.
        if (!EditorAbierto()) {
            ColocarEditor();
            txtEdit2->show();
        }
        TextPropiedades(txtEdit2, MSFlexGrid2->Col());
        ui::ShowInCellEditor(*MSFlexGrid2, *txtEdit2, txtEdit2->text());
        textoAceptado_.reset();
        txtEdit2->setFocus(Qt::OtherFocusReason);
        txtEdit2_KeyDown(tecla, 0);
    }
}

// Fills the current row from a portfolio cheque. It returns false, with the row left untouched,
// when the cheque is not in the portfolio or is already on another row. NroCheque without a dash
// raises error 94.
bool FrmMvPagos::AgregaCheque(const QString& CodBanco, const QString& NroCheque) {
    const int p = NroCheque.indexOf(QLatin1Char('-'));
    if (p < 0) DatosIncompletos();
    // The bank code is formatted to 4 characters for the query. The whole "series-number" text is
    // matched against NroComprobanteBancario.
    QString sql = QStringLiteral("SELECT * FROM V_ChequesEnCartera Where IdBanco = ") +
                  Q(libUtil().FormatearCodigo(CodBanco, 4)) + QStringLiteral(" and NroComprobanteBancario = ") +
                  Q(NroCheque.trimmed());
    ado::Recordset rs;
    gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly);
    // A recordset that did not open, or is empty, counts as a cheque not in the portfolio; no
    // message is shown.
    if (rs.State() != ado::adStateOpen || rs.Eof()) {
        gDB().CierraRecordset(rs);
        return false;
    }
    const QVariant importe = rs.value(QStringLiteral("Importe"));
    const QVariant vencimiento = rs.value(QStringLiteral("Vencimiento"));
    const QVariant clearing = rs.value(QStringLiteral("Clearing"));
    const QVariant origen = rs.value(QStringLiteral("CuentaOrigen"));
    const QVariant cuenta = rs.value(QStringLiteral("Cuenta"));
    // Closed before the further lookups below, which open their own.
    gDB().CierraRecordset(rs);
    // Every cell is known before the first is written: a row is never left half filled.
    if (importe.isNull() || vencimiento.isNull() || clearing.isNull()) DatosIncompletos();
    // For "A-1001", p is 1, so the series is "A" and the number is "1001".
    const QString serie = NroCheque.left(p);
    const QString numero = NroCheque.mid(p + 1);

    int otraFila = 0;
    // Only other rows are compared; the current row is skipped inside PagoCpteMPDuplicado.
    if (PagoCpteMPDuplicado(QString(), CodBanco, serie, numero, otraFila)) {
        vb::MsgBox(QStringLiteral("El Cheque Informado Ya fue Cargado en la Fila ") + QString::number(otraFila),
                   vb::vbOKOnly);
        return false;
    }
    const QString banco = gDB()
                              .DatosTabla(QStringLiteral("V_TA_BANCOS"), CodBanco, QStringLiteral("DESCRIPCION"),
                                          QStringLiteral("IDBANCO"))
                              .toString();
    // The cheque's account is looked up by Codigo, and its CodigoOpcional becomes the account
    // cell.
    const QString codigoOpcional =
        gDB()
            .DatosTabla(QStringLiteral("MA_CUENTAS"), libUtil().TextoDeValor(libUtil().ValorNoNulo(cuenta)),
                        QStringLiteral("CodigoOpcional"), QStringLiteral("Codigo"))
            .toString();
    const int fila = MSFlexGrid2->Row();
    MSFlexGrid2->setTextMatrix(fila, kColCodBanco, CodBanco.trimmed());  // as a typed code shows
    MSFlexGrid2->setTextMatrix(fila, kColSerie, serie);
    MSFlexGrid2->setTextMatrix(fila, kColNumero, numero);
    MSFlexGrid2->setTextMatrix(fila, kColImporte, libUtil().TextoDeValor(importe));
    MSFlexGrid2->setTextMatrix(fila, kColVencimiento, libUtil().TextoDeValor(vencimiento));
    MSFlexGrid2->setTextMatrix(fila, kColClearing, libUtil().TextoDeValor(clearing));
    MSFlexGrid2->setTextMatrix(fila, kColBanco, banco);
    MSFlexGrid2->setTextMatrix(fila, kColAuxCuentaOrigen, libUtil().TextoDeValor(libUtil().ValorNoNulo(origen)));
    MSFlexGrid2->setTextMatrix(fila, kColCpte, codigoOpcional);
    // A portfolio cheque is in the local currency: no quote of an earlier account stays.
    MSFlexGrid2->setTextMatrix(fila, kColMoneda, QString());
    MSFlexGrid2->setTextMatrix(fila, kColCotizacion, QString());
    return true;
}

// Adds a pending credit voucher of the header's supplier as a grid row. When Rapido is set, the
// caller's recordset LrTmp is read as positioned and no duplicate check or query is made.
// Otherwise the grid is checked for duplicates and the voucher is read here. Only its Saldo is
// used.
void FrmMvPagos::AgregaGridMP(const QString& Tco, const QString& Suc, const QString& Nro, const QString& letra,
                              bool Rapido, ado::Recordset* LrTmp) {
    ado::Recordset propio;
    ado::Recordset* rs = LrTmp;
    if (!Rapido) {
        int otraFila = 0;
        // A voucher already on another row is skipped without a message. Its letter is compared as
        // the series and Suc+Nro as the number, the same cells it fills below.
        if (CpteMPDuplicado(Tco, QString(), letra, Suc + Nro, otraFila)) return;
        QString sql = QStringLiteral("select * from CO_CPTES_CREDITOS_PENDIENTES where Cuenta = ") +
                      Q(txtFields.Texto(QStringLiteral("cabcuenta"))) + QStringLiteral(" AND ") + ModGlobal::CondicionTC(QStringLiteral("TC"), Tco) +
                      QStringLiteral(" AND SUCURSAL = ") + Q(Suc) + QStringLiteral(" AND NUMERO = ") + Q(Nro) +
                      QStringLiteral(" AND LETRA = ") + Q(letra);
        gDB().AbrirRecordset(sql, propio, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly);
        if (propio.State() != ado::adStateOpen || propio.Eof()) {
            gDB().CierraRecordset(propio);
            return;
        }
        rs = &propio;
    }
    // Rapido with a null recordset adds nothing.
    if (!rs) return;
    const QString saldo = libUtil().TextoDeValor(rs->value(QStringLiteral("Saldo")));
    // Only the recordset opened here is closed; the caller's stays open.
    if (!Rapido) gDB().CierraRecordset(propio);

    int fila = MSFlexGrid2->Row();
    // An empty current row is reused. Otherwise a row is appended: with 5 rows, fila becomes 5 and
    // Rows becomes 6.
    if (!MSFlexGrid2->TextMatrix(fila, kColCpte).trimmed().isEmpty()) {
        fila = MSFlexGrid2->Rows();
        MSFlexGrid2->setRows(fila + 1);
    }
    const QString tipo = Tco.trimmed();
    MSFlexGrid2->setTextMatrix(fila, kColCpte, tipo);
    // PG and OPG take the description of the account configured as TituloAnticipoClientes. NCC is
    // named after the header supplier's account. Any other type leaves the description as it was.
    if (Igual(tipo, "PG") || Igual(tipo, "OPG")) {
        QString auxiliar;
        const QString anticipos = ModGlobal::Cfg(QStringLiteral("TituloAnticipoClientes"), auxiliar).trimmed();
        MSFlexGrid2->setTextMatrix(fila, kColDescripcion,
                                   gDB()
                                       .DatosTabla(QStringLiteral("ma_cuentas"), anticipos,
                                                   QStringLiteral("descripcion"), QStringLiteral("Codigo"))
                                       .toString()
                                       .trimmed());
    } else if (Igual(tipo, "NCC")) {
        MSFlexGrid2->setTextMatrix(fila, kColDescripcion,
                                   QStringLiteral("Nota de Credito de ") +
                                       gDB()
                                           .DatosTabla(QStringLiteral("ma_cuentas"),
                                                       txtFields.Texto(QStringLiteral("cabcuenta")),
                                                       QStringLiteral("descripcion"), QStringLiteral("Codigo"))
                                           .toString()
                                           .trimmed());
    }
    MSFlexGrid2->setTextMatrix(fila, kColSerie, letra);
    // The branch and number are joined as text, so Suc "0001" with Nro "00012345" gives
    // "000100012345".
    MSFlexGrid2->setTextMatrix(fila, kColNumero, Suc + Nro);
    MSFlexGrid2->setTextMatrix(fila, kColImporte, saldo);
    // Totals are not recomputed while saving, nor in the Rapido path.
    if (!bGrabando && !Rapido) ObtieneTotales();
}
