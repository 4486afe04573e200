/*
 * Collects the entry lines of accounts that carry cost centres and turns them into cost-centre
 * statements. Lines enter lineas_ from one of three sources: a pipe-separated line text
 * (HayCuentasCC2), INSERT statements into MV_ASIENTOS (HayCuentasCC), or the stored rows of
 * MV_ASIENTOSCCOSTO (LeeCCosto). Each of these loaders first cuts lineas_ back to its unused
 * element 0. SCriptCCosto builds each line's split through RepartoCCosto and, when asked, a
 * confirmation window. SCriptCCosto2 uses the centres and percentages already on the lines.
 * Statements may hold placeholder marks for the entry number and sequence, which
 * ActualizaHayCuentasCC2 replaces using the shared counter ModGlobal::gSecuenciaCC.
 */
#include "cost_centres/cls_ccosto.h"

#include "app/configuracion.h"
#include "app/formatting.h"
#include "cost_centres/frm_confirma_ccosto.h"
#include "cost_centres/reparto_ccosto.h"
#include "cost_centres/sentencias_ccosto.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/interaction.h"
#include "platform/vb/vb_error.h"
#include "shared_library/base_danada.h"
#include "shared_library/lib_util.h"

#include <QLabel>
#include <memory>

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
const QString kCancelado = QStringLiteral("CANCELADO");

// Quotes a value as an SQL text literal with single quotes.
QString Sql(const QString& valor) { return DB_Dll::SQLValue(valor, QStringLiteral("'")); }

QString Texto(const QVariant& valor) { return libUtil().ValorNoNulo(valor).toString(); }

// The next field of an entry-line text, removed from it with its "|". A text
// without another "|" raises error 5.
QString SiguienteCampo(QString& linea) {
    // Example: "4101|100,5|D|" gives "4101" and leaves "100,5|D|" in the line.
    const int separador = linea.indexOf(QLatin1Char('|'));
    if (separador < 0) throw vb::VbError(5, QStringLiteral("Invalid procedure call or argument"));
    const QString campo = linea.left(separador);
    linea.remove(0, separador + 1);
    return campo;
}

// Resets the sequence counter on every way out of the distribution.
struct ReinicioSecuencia {
    // Runs on both return and exception, so a cancelled or failing distribution leaves the counter
    // at 0.
    ~ReinicioSecuencia() { ModGlobal::gSecuenciaCC = 0; }
};

}  // namespace

int ClsCCosto::PosicionEnLista(const QString& texto, const QString& buscado, const QString& separador) {
    return ModCCosto::PosicionEnLista(texto, buscado, separador);
}

// An account qualifies when it is listed in MA_CUENTASCCOSTO, or when its MA_CUENTAS row passes
// the CC_DIST condition. conVistas only selects which of the two DB_Dll lookups is used.
bool ClsCCosto::UsaCentrosDeCosto(const QString& cuenta, bool conVistas) {
    DB_Dll& db = gDB();
    const QString condicion =
        QStringLiteral("CODIGO=") + Sql(cuenta) + QStringLiteral(" AND (NOT CC_DIST IS NULL OR CC_DIST<>'')");
    if (conVistas)
        return db.ExisteEnTabla(QStringLiteral("MA_CUENTASCCOSTO"), cuenta, QStringLiteral("CODIGO")) ||
               db.ExisteEnTabla(QStringLiteral("MA_CUENTAS"), {}, {}, nullptr, ado::adBSTR, condicion);
    return db.ExisteEnTablaST(QStringLiteral("MA_CUENTASCCOSTO"), cuenta, QStringLiteral("CODIGO")) ||
           db.ExisteEnTablaST(QStringLiteral("MA_CUENTAS"), {}, {}, nullptr, ado::adBSTR, condicion);
}

bool ClsCCosto::HayCuentasCC2(QString& LineaVariables, QWidget*, const QString& CCostoActual,
                              const ModCCosto::ClaveLineaAsiento& Clave) {
    // Element 0 is never read. The line kept here, if any, becomes element 1, and any earlier
    // lines are dropped.
    lineas_.resize(1);
    if (LineaVariables.trimmed().isEmpty()) return false;
    LineaCCosto linea;
    linea.Cuenta = SiguienteCampo(LineaVariables).trimmed();
    if (!UsaCentrosDeCosto(linea.Cuenta, false)) return false;
    // Field order is: account, amount, debit/credit, currency, date, TC, branch, number, letter.
    // Each field must end in "|", though nothing after the account is read when the account has no
    // cost centres.
    linea.Importe = libUtil().TextoAMoneda(SiguienteCampo(LineaVariables));
    linea.DebeHaber = SiguienteCampo(LineaVariables);
    const QString moneda = SiguienteCampo(LineaVariables);
    linea.Fecha = SiguienteCampo(LineaVariables);
    linea.TC = SiguienteCampo(LineaVariables);
    linea.Sucursal = SiguienteCampo(LineaVariables);
    linea.Numero = SiguienteCampo(LineaVariables);
    linea.Letra = SiguienteCampo(LineaVariables);
    // An empty currency becomes the fixed code "   1".
    linea.Moneda = moneda.isEmpty() ? QStringLiteral("   1") : libUtil().FormatearCodigo(moneda, 4);
    // The keys of the entry line the split belongs to.
    linea.Periodo = Clave.periodo;
    linea.MesOperativo = Clave.mesOperativo;
    linea.TipoReg = Clave.tipoReg;
    // Missing keys become the marks that ActualizaHayCuentasCC2 replaces once the entry number and
    // sequence are known.
    linea.Secuencia =
        Clave.secuencia.isEmpty() ? QString::fromLatin1(ModCCosto::kMarcaSecuencia) : Clave.secuencia;
    linea.NumeroAsiento =
        Clave.numeroAsiento.isEmpty() ? QString::fromLatin1(ModCCosto::kMarcaAsiento) : Clave.numeroAsiento;
    if (!CCostoActual.isEmpty()) {
        // The entry number comes from the first statement of CCostoActual, up to the first
        // carriage return after position 0. Without one, an empty statement is parsed instead.
        const int fin = CCostoActual.indexOf(QLatin1Char('\r'), 1);
        const QString primera = fin < 0 ? QString() : CCostoActual.left(fin + 1);
        linea.NumeroAsiento =
            ModCCosto::ValorDeColumna(ModCCosto::PartirSentencia(primera), QStringLiteral("[numero asiento]"));
    }
    lineas_.append(linea);
    return true;
}

QString ClsCCosto::SCriptCCosto(const bool& NumerarSecuencia, const QString& CCostoActual) {
    // 0 when sequences are numbered, -1 when they are not. ActualizaHayCuentasCC2 writes this
    // value into the statements.
    ModGlobal::gSecuenciaCC = NumerarSecuencia ? 0 : -1;
    const ReinicioSecuencia reinicio;
    QString resultado;
    // The lines as they stand now: nothing that runs while a line's window is
    // open can change those the loop reads.
    const auto lineas = lineas_;
    for (int i = 1; i < lineas.size(); ++i) {
        const LineaCCosto& linea = lineas[i];
        const ModCCosto::ClaveLineaAsiento clave{linea.Periodo,       linea.MesOperativo, linea.TipoReg,
                                                 linea.NumeroAsiento, linea.Cuenta,       linea.DebeHaber,
                                                 linea.Secuencia};
        // The split is loaded and checked without the window; a split taken
        // without asking becomes its statements as it stands.
        RepartoCCosto reparto;
        reparto.CargarCcostos(linea.Cuenta, linea.Importe, QString(), CCostoActual);
        // Lines whose account has no split here add nothing to the result.
        if (!reparto.gHayCCostos) continue;
        if (!reparto.Pideconfirmacion()) {
            resultado += QStringLiteral("\r\n") + reparto.SCriptCCosto(clave, linea.Moneda, linea.Fecha);
            continue;
        }
        // A fresh window for every line the operator must see: no rows, flags or
        // title carried over.
        const auto ventana = std::make_unique<FrmConfirmaCCosto>();
        ventana->CargarReparto(reparto);
        ventana->LblTitulo->setText(linea.TC + QLatin1Char(' ') + linea.Sucursal + QLatin1Char('-') + linea.Numero +
                                    QLatin1Char(' ') + linea.Letra);
        // A window that met a damaged file or a failing disk was closed at it:
        // the split it held is not taken.
        const BaseDanada::Marca danos;
        vb::ShowModal(*ventana);
        // Cancelling any line discards the statements already built for earlier lines. The caller
        // gets only "CANCELADO".
        if (ventana->gCancelar || danos.Hallada()) return kCancelado;
        resultado += QStringLiteral("\r\n") + ventana->SCriptCCosto(clave, linea.Moneda, linea.Fecha);
    }
    return resultado;
}

QString ClsCCosto::ActualizaHayCuentasCC2(QString& sTmp, const QString& Asiento) {
    const int16_t secuencia = ModGlobal::gSecuenciaCC;
    // Example: 3 gives " 3" and -1 gives "-1". sTmp is changed in place as well as returned.
    const QString textoSecuencia = (secuencia >= 0 ? QStringLiteral(" ") : QString()) + QString::number(secuencia);
    sTmp = libUtil().ReemplazarTexto(sTmp, QString::fromLatin1(ModCCosto::kMarcaAsiento), Asiento);
    sTmp = libUtil().ReemplazarTexto(sTmp, QString::fromLatin1(ModCCosto::kMarcaSecuencia), textoSecuencia);
    return sTmp;
}

bool ClsCCosto::HayCuentasCC(const QStringList& ListaDeSentencias) {
    lineas_.resize(1);
    for (const QString& sentencia : ListaDeSentencias) {
        // Only statements that name MV_ASIENTOS and list a CUENTA column, with case matching
        // exactly, are read. The column list is taken from just after the first "(" that follows
        // the table name.
        const int tabla = sentencia.indexOf(QStringLiteral("MV_ASIENTOS"));
        if (tabla < 0) continue;
        QString columnas = sentencia.mid(tabla + 11);
        columnas = columnas.mid(columnas.indexOf(QLatin1Char('(')) + 1);
        if (!columnas.contains(QStringLiteral("CUENTA"))) continue;
        const int values = sentencia.indexOf(QStringLiteral("VALUES"));
        if (values < 0) continue;
        QString valores = sentencia.mid(values + 6);
        const int apertura = valores.indexOf(QStringLiteral("('"));
        if (apertura < 0) continue;
        // The values start at their opening quote, so the first value must be a quoted text.
        valores = valores.mid(apertura + 1);
        auto campo = [&](const char* nombre) {
            // The value sits at the same comma-separated position as its column name. Its quotes
            // are removed.
            const int posicion = PosicionEnLista(columnas, QString::fromLatin1(nombre), QStringLiteral(","));
            return libUtil().QuitarCaracteres(ModGlobal::ObtenerCampo(valores, posicion, QStringLiteral(",")),
                                              QStringLiteral("'"));
        };
        LineaCCosto linea;
        linea.Cuenta = campo("CUENTA");
        if (!UsaCentrosDeCosto(linea.Cuenta, true)) continue;
        linea.Importe = libUtil().TextoAMoneda(campo("IMPORTE"));
        linea.Periodo = campo("Periodo");
        linea.NumeroAsiento = campo("[NUMERO ASIENTO]");
        linea.DebeHaber = campo("[Debe-Haber]");
        linea.TipoReg = campo("Tipo_Reg");
        linea.Moneda = campo("Moneda");
        linea.Fecha = campo("Fecha");
        linea.TC = campo("TC");
        linea.Sucursal = campo("Sucursal");
        linea.Numero = campo("Numero");
        linea.Letra = campo("Letra");
        linea.Secuencia = campo("Secuencia");
        lineas_.append(linea);
    }
    // True when at least one statement gave a line whose account carries cost centres.
    return lineas_.size() > 1;
}

QString ClsCCosto::SCriptCCosto2() {
    QStringList sentencias;
    for (int i = 1; i < lineas_.size(); ++i) {
        const LineaCCosto& l = lineas_[i];
        // Lines without a positive percentage or with a blank centre produce no statement.
        if (!(l.Porcentaje > 0) || l.CCosto.trimmed().isEmpty()) continue;
        // Each statement's sequence is the line's index in lineas_, starting at 1.
        sentencias << ModCCosto::SentenciaCCosto({{l.Periodo, l.MesOperativo, l.TipoReg, l.NumeroAsiento, l.Cuenta,
                                                   l.DebeHaber, QString::number(i)},
                                                  l.Moneda,
                                                  l.Fecha,
                                                  l.CCosto.trimmed(),
                                                  l.Porcentaje,
                                                  QVariant::fromValue(l.Importe)});
    }
    return ModCCosto::UnirUltimaPrimero(sentencias);
}

QString ClsCCosto::LeeCCosto(const QString& Periodo, const QString& Mes, const QString& Asiento, const QString& Cuenta,
                             const QString& Secuencia, const QString& TipoReg, const QString& tc, const QString& Suc,
                             const QString& Nro, const QString& Letra, const QString& NewNroAsiento,
                             const QString& NewPeriodo, bool BuscaSinSecuencia) {
    lineas_.resize(1);
    // The key carries no debit/credit value. The month text becomes a number through TextoAEntero.
    const ModCCosto::ClaveLineaAsiento clave{Periodo, static_cast<int>(libUtil().TextoAEntero(Mes)), TipoReg, Asiento,
                                             Cuenta, QString(), Secuencia};
    const QString base = QStringLiteral("Select * from MV_ASIENTOSCCOSTO  with(nolock)  WHERE ");
    ado::Recordset rs;
    QString sql = base + ModCCosto::CondicionFilasDeLinea(clave, true);
    gDB().AbrirRecordset(sql, rs);
    bool hayFilas = rs.State() != ado::adStateClosed && !rs.Eof();
    // The second query drops the sequence from the condition and runs only when the first returns
    // no rows.
    if (!hayFilas && BuscaSinSecuencia) {
        gDB().CierraRecordset(rs);
        sql = base + ModCCosto::CondicionFilasDeLinea(clave, false) + QLatin1Char(' ');
        gDB().AbrirRecordset(sql, rs);
        hayFilas = rs.State() != ado::adStateClosed && !rs.Eof();
    }
    if (!hayFilas) {
        gDB().CierraRecordset(rs);
        return {};
    }
    QString resultado;
    for (; !rs.Eof(); rs.MoveNext()) {
        LineaCCosto l;
        l.Cuenta = Cuenta.trimmed();
        l.Importe = libUtil().TextoAMoneda(rs.value(QStringLiteral("Importe")));
        l.DebeHaber = Texto(rs.value(QStringLiteral("Debe-Haber")));
        l.Fecha = libUtil().TextoDeValor(rs.value(QStringLiteral("fecha")));
        l.Moneda = libUtil().FormatearCodigo(Texto(rs.value(QStringLiteral("Moneda"))), 4);
        // A new entry number or period, when given, replaces the stored one. This lets the stored
        // split be written for another entry.
        l.NumeroAsiento =
            NewNroAsiento.isEmpty() ? libUtil().TextoDeValor(rs.value(QStringLiteral("numero asiento"))) : NewNroAsiento;
        l.Periodo = NewPeriodo.isEmpty() ? Texto(rs.value(QStringLiteral("Periodo"))) : NewPeriodo;
        l.TipoReg = Texto(rs.value(QStringLiteral("Tipo_Reg")));
        l.MesOperativo = static_cast<int>(libUtil().TextoAEntero(rs.value(QStringLiteral("MES_OPERATIVO"))));
        l.TC = tc;
        l.Sucursal = Suc;
        l.Numero = Nro;
        l.Letra = Letra;
        l.CCosto = libUtil().AlinearIzquierda(Texto(rs.value(QStringLiteral("CCosto"))), 4);
        l.Porcentaje = static_cast<float>(libUtil().TextoADoble(rs.value(QStringLiteral("Porcentaje"))));
        lineas_.append(l);
        // Each statement carries the sequence mark and is wrapped in carriage returns on both
        // sides.
        resultado += QLatin1Char('\r') +
                     ModCCosto::SentenciaCCosto({{l.Periodo, l.MesOperativo, l.TipoReg, l.NumeroAsiento, l.Cuenta,
                                                  l.DebeHaber, QString::fromLatin1(ModCCosto::kMarcaSecuencia)},
                                                 l.Moneda,
                                                 l.Fecha,
                                                 l.CCosto.trimmed(),
                                                 l.Porcentaje,
                                                 QVariant::fromValue(l.Importe)}) +
                     QLatin1Char('\r');
    }
    gDB().CierraRecordset(rs);
    return resultado;
}
