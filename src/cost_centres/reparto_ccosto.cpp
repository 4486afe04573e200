/*
 * Loads, checks and turns into insert statements the split of one accounting-entry line over cost
 * centres, with no window involved. The ModCCosto rules work on any CeldasReparto: row 0 is the
 * header and rows from 1 hold Línea, C.Costo, Descripción, Porcentaje and Importe as text.
 * RepartoCCosto keeps those rows in memory. CargarCcostos fills them from the database or
 * CargarDesdeSentencias from earlier statements. Pideconfirmacion runs the checks, and
 * SCriptCCosto turns the rows into statements. Amounts are vb::Currency values counted in
 * ten-thousandths, and shares are rounded to the configured number of decimals.
 */
#include "cost_centres/reparto_ccosto.h"

#include "app/archivos_datos.h"
#include "app/configuracion.h"
#include "app/formatting.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace ModCCosto;

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// The editor of the cost-centre column holds four characters: the check of every
// row reads a code through it.
constexpr int kLargoEditorCCosto = 4;

// A null value reads as the empty text, so callers can trim and compare it without checking for
// null.
QString Texto(const QVariant& valor) { return libUtil().ValorNoNulo(valor).toString(); }

QString Moneda(const QVariant& importe) { return ModGlobal::FmtMoneda(importe, -1, false); }

QString Sql(const QString& valor) { return DB_Dll::SQLValue(valor, QStringLiteral("'")); }

// A stored flag read as a Boolean: a bit column gives its value; a number is
// true unless 0; a text by its word ("SI", "TRUE", "1", ...).
bool EsVerdadero(const QVariant& valor) {
    if (valor.typeId() == QMetaType::Bool) return valor.toBool();
    bool numero = false;
    const double n = valor.toDouble(&numero);
    if (numero) return n != 0;
    return ModGlobal::TextoABooleano(valor.toString().trimmed(), false);
}

bool EsNulo(const QVariant& valor) { return !valor.isValid() || valor.isNull(); }

// These are the header texts of row 0. Celda returns them for that row, and an out-of-range column
// gets an empty text from value().
const QStringList& Titulos() {
    static const QStringList titulos = {QStringLiteral("Línea"), QStringLiteral("C.Costo"),
                                        QStringLiteral("Descripción"), QStringLiteral("Porcentaje"),
                                        QStringLiteral("Importe")};
    return titulos;
}

}  // namespace

// ---- Rules shared with the window ------------------------------------------------

QString ModCCosto::Cifra(vb::Currency valor) {
    // The displayed form is kept only when it reads back as the same value. A value with more
    // decimals than the display shows keeps them all, with the regional decimal separator in place
    // of the point.
    const QString texto = Moneda(QVariant::fromValue(valor));
    if (libUtil().TextoAMoneda(texto) == valor) return texto;
    return valor.toInvariantString().replace(QLatin1Char('.'), vb::RegionalSettings::Current().decimalSeparator);
}

QString ModCCosto::CifraPorcentaje(const QVariant& porcentaje) { return Cifra(libUtil().TextoAMoneda(porcentaje)); }

namespace {

// This is the VB error number raised when a percentage is asked of a zero line total.
constexpr long kErrorDivisionPorCero = 11;

// Builds 10^exponente by repeated multiplication. Zero or a negative exponent gives 1.
int64_t PotenciaDeDiez(int exponente) {
    int64_t potencia = 1;
    while (exponente-- > 0) potencia *= 10;
    return potencia;
}

}  // namespace

vb::Currency ModCCosto::ImporteDePorcentaje(vb::Currency totalLinea, vb::Currency porcentaje) {
    // The product of the two counts of ten-thousandths counts ten-billionths of
    // the amount (the percentage's hundredth included): divided by
    // 10^(10 - decimals) it counts units of the last decimal kept.
    const int decimales = ModGlobal::DecimalesDeImporte();
    // For example, a total of 200 and 12.5% with 2 decimals give raws 2,000,000 and 125,000. Their
    // product is 2.5e11, and dividing by 10^8 gives 2500, which is 25.00. Ties round to even.
    const int64_t unidades = vb::Currency::DivideRoundingToEven(
        static_cast<__int128>(totalLinea.raw()) * porcentaje.raw(), PotenciaDeDiez(10 - decimales));
    // This scales back from units of the last decimal to ten-thousandths, so 2500 × 100 gives raw
    // 250,000, which is 25.0000.
    return vb::Currency::FromRaw(unidades) * PotenciaDeDiez(4 - decimales);
}

vb::Currency ModCCosto::PorcentajeDeImporte(vb::Currency importe, vb::Currency totalLinea) {
    // For example, 50 of 200: 500,000 × 10^6 / 2,000,000 gives raw 250,000, which is 25.0000
    // percent.
    if (totalLinea == vb::Currency()) throw vb::VbError(kErrorDivisionPorCero, QStringLiteral("Division by zero"));
    // importe / total * 100 in ten-thousandths: importe.raw * 10^6 / total.raw.
    return vb::Currency::FromRaw(
        vb::Currency::DivideRoundingToEven(static_cast<__int128>(importe.raw()) * 1000000, totalLinea.raw()));
}

// Two sources are tried. An account that names a distribution table (CC_DIST) goes only by that
// table's PIDECONFIRMACION. Otherwise the account's own MA_CUENTASCCOSTO row and its
// Pideconfirmacion are read. A missing row or an empty flag gives true.
bool ModCCosto::PideConfirmacionCuenta(const QString& cuenta) {
    ado::Connection& cn = gDB().gCnn;
    auto filaCuenta = cn.Execute(QStringLiteral("SELECT CC_DIST FROM MA_CUENTAS WHERE CODIGO=") + Sql(cuenta));
    QString tabla;
    if (filaCuenta && filaCuenta->State() != ado::adStateClosed && !filaCuenta->Bof())
        tabla = Texto(filaCuenta->value(QStringLiteral("CC_DIST")));
    if (!tabla.trimmed().isEmpty()) {
        auto dist =
            cn.Execute(QStringLiteral("SELECT PIDECONFIRMACION FROM MA_CUENTAS_CCDIST WHERE CODIGO=") + Sql(tabla));
        if (dist && dist->State() != ado::adStateClosed && !dist->Bof()) {
            const QVariant bandera = dist->value(QStringLiteral("PIDECONFIRMACION"));
            if (!Texto(bandera).isEmpty() && EsVerdadero(bandera)) return false;
        }
        // An account whose table is not found, or whose table has no flag, also gives true.
        return true;
    }
    auto propias = cn.Execute(QStringLiteral("SELECT * FROM MA_CUENTASCCOSTO  with(nolock)  WHERE CODIGO = ") +
                              Sql(cuenta.trimmed()));
    if (propias && propias->State() != ado::adStateClosed && !propias->Bof()) {
        const QVariant bandera = propias->value(QStringLiteral("Pideconfirmacion"));
        if (!EsNulo(bandera) && EsVerdadero(bandera)) return false;
    }
    return true;
}

// Only the rows that would be written are counted: a positive percentage and a cost centre. Row 0,
// the header, is skipped.
int16_t ModCCosto::SumaPorcentajes(const CeldasReparto& celdas) {
    int16_t suma = 0;
    for (int r = 1; r < celdas.Filas(); ++r) {
        const vb::Currency porcentaje = libUtil().TextoAMoneda(celdas.Celda(r, kColPorcentaje).trimmed());
        if (porcentaje > vb::Currency() && !celdas.Celda(r, kColCCosto).trimmed().isEmpty())
            suma = ModGlobal::AEntero16(suma + porcentaje.toDouble());
    }
    return suma;
}

namespace {

// The rule of a cost centre's own row in TA_CCOSTO; `descripcion` gets its
// DESCRIPCION when the row is there.
std::optional<QString> ReglaCentro(const QString& codigo, std::optional<QString>* descripcion) {
    ado::Recordset rs;
    if (!gDB().ExisteEnTabla(QStringLiteral("TA_CCOSTO"), codigo, QStringLiteral("CODIGO"), &rs))
        return QStringLiteral("El Centro de Costo ingresado es inexistente.");
    if (descripcion) *descripcion = Texto(rs.value(QStringLiteral("DESCRIPCION")));
    const QVariant titulo = rs.value(QStringLiteral("Titulo"));
    // The recordset is closed before the Titulo test, so both outcomes after a successful lookup
    // leave it closed.
    gDB().CierraRecordset(rs);
    if (!Texto(titulo).trimmed().isEmpty() && EsVerdadero(titulo))
        return QStringLiteral("El centro de Costos es Titulo, seleccione otro!");
    return std::nullopt;
}

}  // namespace

std::optional<QString> ModCCosto::CentroNoDisponible(const QString& codigo) { return ReglaCentro(codigo, nullptr); }

std::optional<QString> ModCCosto::ReglaCCosto(CeldasReparto& celdas, int fila, const QString& valor) {
    if (valor.isEmpty()) {
        // A row without cost centre and amount is an empty row: nothing to check.
        if (!celdas.Celda(fila, kColImporte).isEmpty()) return QStringLiteral("Debe ingresar un Centro de Costo.");
        return std::nullopt;
    }
    std::optional<QString> descripcion;
    const std::optional<QString> noDisponible = ReglaCentro(valor, &descripcion);
    // An unset description means the code was not found, so the missing-code message is returned
    // and no cell is written.
    if (!descripcion) return noDisponible;
    // The description is written even for a Titulo centre, so the row shows which centre was
    // refused.
    celdas.EscribirCelda(fila, kColDescripcion, *descripcion);
    if (noDisponible) return noDisponible;
    // The duplicate test trims the other rows and compares without regard to case. The message
    // names the Línea cell of the first clashing row found from the top.
    for (int r = 1; r < celdas.Filas(); ++r) {
        if (r != fila && celdas.Celda(r, kColCCosto).trimmed().compare(valor, CI) == 0)
            return QStringLiteral("El Centro de Costo se repite en la línea ") + celdas.Celda(r, kColLinea);
    }
    return std::nullopt;
}

// Both totals are added onto the values the caller passes in, so callers start them at zero. The
// percentage total is only reported back and plays no part in the result.
bool ModCCosto::Validato(const CeldasReparto& celdas, const QString& textoImporte, vb::Currency& Porc,
                         vb::Currency& Importe) {
    try {
        for (int r = 1; r < celdas.Filas(); ++r) {
            Importe += libUtil().TextoAMoneda(celdas.Celda(r, kColImporte));
            Porc += libUtil().TextoAMoneda(celdas.Celda(r, kColPorcentaje));
        }
    } catch (const vb::VbError& error) {
        // A cell beyond the money range (left there without its rule) is beyond the limits.
        if (error.Number != vb::kOverflow) throw;
        return false;
    }
    // The line total is read back through the same money format as the cells. Then the summed
    // amounts must differ from it by less than half a unit. For example, 99.99 against 100 passes,
    // and 99.40 fails.
    const vb::Currency esperado = libUtil().TextoAMoneda(Moneda(textoImporte));
    return std::llabs((Importe - esperado).raw()) < vb::Currency::kScale / 2;
}

namespace {

// The rows that are written: a cost centre with a positive percentage.
QVector<int> FilasEscritas(const ModCCosto::CeldasReparto& celdas) {
    using namespace ModCCosto;
    QVector<int> filas;
    for (int r = 1; r < celdas.Filas(); ++r)
        if (libUtil().TextoAMoneda(celdas.Celda(r, kColPorcentaje).trimmed()) > vb::Currency() &&
            !celdas.Celda(r, kColCCosto).trimmed().isEmpty())
            filas.append(r);
    return filas;
}

}  // namespace

namespace {

// Only the listed rows are added, so rows without a cost centre or with a non-positive percentage
// never count towards the line.
vb::Currency SumaEscrita(const ModCCosto::CeldasReparto& celdas, const QVector<int>& filas) {
    vb::Currency suma;
    for (int r : filas) suma += libUtil().TextoAMoneda(celdas.Celda(r, ModCCosto::kColImporte));
    return suma;
}

}  // namespace

std::optional<ModCCosto::Resto> ModCCosto::RestoReparto(const CeldasReparto& celdas, vb::Currency totalLinea) {
    const QVector<int> filas = FilasEscritas(celdas);
    // With no row to be written there is nothing to adjust.
    if (filas.isEmpty()) return std::nullopt;
    // A share takes the difference that rounding each share (or the
    // acceptance limit) left. A split that covers only part of the line is
    // not completed here.
    const vb::Currency diferencia = totalLinea - SumaEscrita(celdas, filas);
    // A sum already equal to the line, or off by half a unit or more, is left as it is.
    if (diferencia == vb::Currency() || std::llabs(diferencia.raw()) >= vb::Currency::kScale / 2)
        return std::nullopt;
    // The last share that keeps the line's sign once it has taken it.
    for (auto r = filas.crbegin(); r != filas.crend(); ++r) {
        const vb::Currency importe = libUtil().TextoAMoneda(celdas.Celda(*r, kColImporte)) + diferencia;
        if ((totalLinea > vb::Currency() && importe > vb::Currency()) ||
            (totalLinea < vb::Currency() && importe < vb::Currency()))
            return Resto{*r, importe};
    }
    return std::nullopt;
}

bool ModCCosto::RepartoCompleto(const CeldasReparto& celdas, vb::Currency totalLinea) {
    const QVector<int> filas = FilasEscritas(celdas);
    // A split is complete either when it adds up exactly or when the rounding difference can be
    // placed on one share.
    return SumaEscrita(celdas, filas) == totalLinea || RestoReparto(celdas, totalLinea).has_value();
}

QString ModCCosto::SentenciasReparto(const CeldasReparto& celdas, vb::Currency totalLinea,
                                     const ClaveLineaAsiento& clave, const QString& Moneda, const QString& fecha) {
    const std::optional<Resto> resto = RestoReparto(celdas, totalLinea);
    QStringList sentencias;
    for (int r : FilasEscritas(celdas)) {
        // Only the row chosen by RestoReparto carries the adjusted amount. Every other row writes
        // its cell as it stands.
        const vb::Currency importe =
            resto && resto->fila == r ? resto->importe : libUtil().TextoAMoneda(celdas.Celda(r, kColImporte));
        // A sequence of -1 is left as it is. Any other value is advanced once before each
        // statement, so consecutive statements get consecutive numbers.
        if (ModGlobal::gSecuenciaCC != -1) ++ModGlobal::gSecuenciaCC;
        sentencias << SentenciaCCosto({clave, Moneda, fecha, celdas.Celda(r, kColCCosto).trimmed(),
                                       celdas.Celda(r, kColPorcentaje), QVariant::fromValue(importe)});
    }
    return UnirUltimaPrimero(sentencias);
}

QString ModCCosto::DescripcionCCosto(const QString& codigo) {
    return gDB()
        .DatosTabla(QStringLiteral("TA_CCOSTO"), codigo, QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"),
                    ado::adBSTR, {}, true, false)
        .toString();
}

// ---- The split of one line ---------------------------------------------------------

QString RepartoCCosto::Celda(int fila, int columna) const {
    // Row 0 is the header. Row n is stored at filas[n - 1].
    if (fila == 0) return Titulos().value(columna);
    return filas.at(fila - 1).value(columna);
}

void RepartoCCosto::EscribirCelda(int fila, int columna, const QString& texto) {
    // Writes to the header row and to columns outside the five are ignored.
    if (fila == 0 || columna < 0 || columna >= kColumnasReparto) return;
    filas[fila - 1][columna] = texto;
}

// The line total is read back from the label text, so it carries the same rounding as the
// displayed amount.
vb::Currency RepartoCCosto::TotalLinea() const { return libUtil().TextoAMoneda(textoImporte); }

void RepartoCCosto::EscribirEtiquetas(const QString& Cuenta, vb::Currency Importe) {
    const QString descripcion =
        gDB()
            .DatosTabla(QStringLiteral("MA_CUENTAS"), Cuenta.trimmed(), QStringLiteral("Descripcion"),
                        QStringLiteral("Codigo"), ado::adBSTR, {}, true, false)
            .toString();
    // The account label is the code as passed, untrimmed, then a space and the description looked
    // up with the trimmed code.
    textoCuenta = Cuenta + QLatin1Char(' ') + descripcion;
    // The line amount as the grid and the order show amounts.
    textoImporte = Moneda(QVariant::fromValue(Importe));
    etiquetas = true;
}

void RepartoCCosto::Reiniciar() {
    filas.clear();
    // The flag records that the rows were replaced, so a window loading this split can tell that
    // it resets its grid.
    reiniciado = true;
}

void RepartoCCosto::AgregarFila(const QString& linea, const QString& ccosto, const QString& porcentaje,
                                const QString& importe) {
    // The description column is filled from TA_CCOSTO on each added row. An unknown code gets
    // whatever DatosTabla returns.
    filas.append({linea, ccosto, ModCCosto::DescripcionCCosto(ccosto), porcentaje, importe});
}

bool RepartoCCosto::CargarCcostos(const QString& Cuenta, vb::Currency Importe, const QString& Dist,
                                  const QString& CCostoActual) {
    // The account and the flag are set before any early return, so a failed load still reports no
    // rows for this account.
    CuentaCC = Cuenta;
    gHayCCostos = false;
    if (libUtil().EstaVacio(Cuenta)) return false;
    // Earlier statements take precedence over the database. The result is true whatever they
    // contain.
    if (!CCostoActual.isEmpty()) {
        CargarDesdeSentencias(CCostoActual, Importe);
        return true;
    }
    // Each statement of the load runs under the error dialog: Retry runs it
    // again, Ignore goes on with the next one, any other answer leaves the load
    // with the result and the rows as far as they got.
    bool resultado = false;
    bool salir = false;  // the operator left the load from a row's dialog
    const QString desdeTabla = QStringLiteral("SELECT * FROM MA_CUENTAS_CCDIST  with(nolock)  WHERE CODIGO = ");
    QString fuente;
    bool esTabla = false;
    bool porUnidad = false;
    bool conFilas = false;
    ado::Recordset cuenta;
    ado::Recordset rs;
    // Every step goes through this wrapper, so once a row's dialog sets salir, the steps still to
    // come do nothing.
    const auto paso = [&salir](std::function<void()> sentencia) -> vb::Step {
        return [&salir, sentencia = std::move(sentencia)] {
            if (!salir) sentencia();
        };
    };
    // Here a recordset counts as open only when it is open and has a current row, so an empty
    // result counts as closed.
    const auto abierto = [](ado::Recordset& r) { return r.State() != ado::adStateClosed && !r.Eof(); };
    const std::vector<vb::Step> pasos{
        // The source: the table asked for, the account's table, its own rows.
        paso([&] {
            if (Dist.isEmpty()) return;
            // A requested table code is formatted to four characters before it is looked up.
            fuente = desdeTabla + Sql(libUtil().FormatearCodigo(Dist, 4));
            esTabla = true;
        }),
        paso([&] {
            if (esTabla) return;
            QString sql = QStringLiteral("SELECT CC_DIST FROM MA_CUENTAS WHERE CODIGO=") + Sql(CuentaCC);
            gDB().AbrirRecordset(sql, cuenta);
        }),
        paso([&] {
            // The account's CC_DIST is used only when no table was asked for and it is not blank.
            if (esTabla || !abierto(cuenta)) return;
            const QString ccDist = Texto(cuenta.value(QStringLiteral("CC_DIST")));
            if (ccDist.trimmed().isEmpty()) return;
            fuente = desdeTabla + Sql(ccDist);
            esTabla = true;
        }),
        paso([&] { gDB().CierraRecordset(cuenta); }),
        paso([&] {
            if (esTabla) return;
            fuente = QStringLiteral("SELECT * FROM MA_CUENTASCCOSTO  with(nolock)  WHERE CODIGO = ") +
                     Sql(Cuenta.trimmed());
            // The statement is copied before it is opened, so fuente keeps the text that was
            // built.
            QString sql = fuente;
            gDB().AbrirRecordset(sql, rs);
        }),
        paso([&] {
            if (esTabla || !abierto(rs)) return;
            const QVariant variable = rs.value(QStringLiteral("VARIABLEPORUD"));
            porUnidad = !EsNulo(variable) && EsVerdadero(variable);
        }),
        paso([&] { gDB().CierraRecordset(rs); }),
        paso([&] {
            // Accounts that vary by business unit use their unit rows instead of their own rows,
            // but only when the current unit has rows there.
            if (esTabla || !porUnidad) return;
            QString porUneg = QStringLiteral("SELECT * FROM MA_CUENTASCCOSTO_UNEG  with(nolock)  WHERE CODIGO = ") +
                              Sql(Cuenta.trimmed()) + QStringLiteral(" AND UNEGOCIO = ") +
                              Sql(libUtil().FormatearCodigo(ModGlobal::gUnidadNegocio, 4));
            // The text is kept aside before the call, so fuente gets the statement as it was
            // built.
            const QString texto = porUneg;
            gDB().AbrirRecordset(porUneg, rs);
            if (abierto(rs)) fuente = texto;
            gDB().CierraRecordset(rs);
        }),
        // The rows of the source.
        paso([&] {
            QString sql = fuente;
            gDB().AbrirRecordset(sql, rs);
            // Whether the source has rows decides every later step. No rows means no labels from
            // here and no reset of the grid's rows.
            conFilas = abierto(rs);
        }),
        paso([&] {
            if (!conFilas) return;
            EscribirEtiquetas(Cuenta, Importe);
            resultado = true;
        }),
        paso([&] {
            // The window selects this table in its list.
            if (!conFilas || !esTabla) return;
            // This builds the same "CODIGO    - NOMBRE - CONCEPTO" text as the window's list
            // entries, so the entry can be found by its text.
            entradaTabla = Texto(rs.value(QStringLiteral("Codigo"))) + QStringLiteral("    - ") +
                           Texto(rs.value(QStringLiteral("nombre"))) + QStringLiteral(" - ") +
                           Texto(rs.value(QStringLiteral("Concepto")));
        }),
        paso([&] {
            if (conFilas) Reiniciar();
        }),
        paso([&] {
            if (!conFilas) return;
            // Rows are numbered from 1 in load order. Each amount is the line total times the
            // row's percentage, rounded by ImporteDePorcentaje.
            for (int linea = 1; !rs.Eof(); rs.MoveNext(), ++linea) {
                // A row that cannot be read is reported on its own: Retry reads
                // it again, Ignore goes on with the next statement (the row is
                // left out), any other answer leaves the load as far as it got.
                for (;;) {
                    try {
                        const QVariant porcentaje = rs.value(QStringLiteral("PORCENTAJE"));
                        AgregarFila(QString::number(linea), Texto(rs.value(QStringLiteral("CCOSTO"))).trimmed(),
                                    CifraPorcentaje(porcentaje),
                                    Cifra(ImporteDePorcentaje(Importe, libUtil().TextoAMoneda(porcentaje))));
                        break;
                    } catch (const vb::VbError& error) {
                        const int respuesta = gDB().TratamientoErrores(error, {}, QStringLiteral("CargarCcostos"));
                        if (respuesta == vb::vbRetry) continue;
                        if (respuesta == vb::vbIgnore) break;
                        salir = true;
                        return;
                    }
                }
                // The flag is set after the retry loop. A row skipped with Ignore also reaches
                // this line.
                gHayCCostos = true;
            }
        }),
        // Nothing to distribute: an account that uses cost centres still shows its labels.
        paso([&] {
            if (conFilas) return;
            // An account flagged USACCOSTOS = 1 still gets its labels and a true result with no
            // rows, so the operator can enter the split by hand.
            if (gDB().ExisteEnTabla(QStringLiteral("MA_CUENTAS"), {}, {}, nullptr, ado::adBSTR,
                                    QStringLiteral("CODIGO=") + Sql(Cuenta) + QStringLiteral(" AND USACCOSTOS=1"))) {
                EscribirEtiquetas(Cuenta, Importe);
                resultado = true;
            }
        }),
    };
    // Each step runs under the error dialog as the comment above describes.
    vb::RunSteps(pasos, [](const vb::VbError& error) {
        return gDB().TratamientoErrores(error, {}, QStringLiteral("CargarCcostos"));
    });
    // Both recordsets are closed again here because a failed or skipped step may have left one
    // open.
    gDB().CierraRecordset(cuenta);
    gDB().CierraRecordset(rs);
    return resultado;
}

void RepartoCCosto::CargarDesdeSentencias(const QString& CCostoActual, vb::Currency Importe) {
    // The statements are split at CR only. A piece keeps the LF that followed the previous CR, and
    // a blank last piece is skipped.
    const QStringList piezas = CCostoActual.split(QLatin1Char('\r'));
    EscribirEtiquetas(CuentaCC, Importe);
    Reiniciar();
    for (int i = 0; i < piezas.size(); ++i) {
        if (piezas[i].trimmed().isEmpty()) continue;
        const ModCCosto::PartesSentencia partes = ModCCosto::PartirSentencia(piezas[i]);
        const QString ccosto = ModCCosto::ValorDeColumna(partes, QStringLiteral("CCosto"));
        const QString porcentaje = ModCCosto::ValorDeColumna(partes, QStringLiteral("Porcentaje"));
        // The Línea text is the index of the piece, starting at 0, so skipped blank pieces leave
        // gaps in the numbers.
        AgregarFila(QString::number(i), ccosto, CifraPorcentaje(porcentaje),
                    Cifra(ImporteDePorcentaje(Importe, libUtil().TextoAMoneda(porcentaje))));
        gHayCCostos = true;
    }
}

bool RepartoCCosto::Pideconfirmacion() {
    // When the account asks for confirmation, the window is shown without checking the rows.
    if (ModCCosto::PideConfirmacionCuenta(CuentaCC)) return true;
    // A split taken without asking, from the account's own rows or from its
    // distribution table: it must still add up to 100, name valid cost centres
    // and add up to the line, or the window is shown.
    if (ModCCosto::SumaPorcentajes(*this) != 100) return true;
    if (!ValidarLineas()) return true;
    vb::Currency porc, importe;
    // Both totals start at zero, as Validato needs. The split must be within half a unit and also
    // placeable on the shares, or the window is shown.
    return !Validato(porc, importe) || !ModCCosto::RepartoCompleto(*this, TotalLinea());
}

// The VB error dialog wraps the rule. Retry runs it again, and any other answer leaves the cell
// unrefused unless the rule had already refused it.
void RepartoCCosto::CampoValidaCCosto(int fila, const QString& valor) {
    gErrorCampo = false;
    for (;;) {
        try {
            // A refused cell sets gErrorCampo and shows its message as a critical box. The caller
            // reads the flag afterwards.
            if (const std::optional<QString> mensaje = ModCCosto::ReglaCCosto(*this, fila, valor)) {
                gErrorCampo = true;
                vb::MsgBox(*mensaje, vb::vbCritical, QStringLiteral("Aviso al operador..."));
            }
            return;
        } catch (const vb::VbError& error) {
            if (gDB().TratamientoErrores(error, {}, QStringLiteral("CAMPO_VALIDA")) != vb::vbRetry) return;
        }
    }
}

bool RepartoCCosto::ValidarLineas() {
    gErrorCampo = false;
    for (int r = 1; r < Filas(); ++r) {
        // The row being checked is recorded before the check, so after a refusal filaValidada is
        // the row the window opens on.
        filaValidada = r;
        // The code is cut to the editor's four characters before trimming, so a longer stored code
        // is checked as the editor would read it.
        CampoValidaCCosto(r, Celda(r, ModCCosto::kColCCosto).left(kLargoEditorCCosto).trimmed());
        if (gErrorCampo) break;
    }
    return !gErrorCampo;
}

bool RepartoCCosto::Validato(vb::Currency& Porc, vb::Currency& Importe) const {
    return ModCCosto::Validato(*this, textoImporte, Porc, Importe);
}

QString RepartoCCosto::SCriptCCosto(const ModCCosto::ClaveLineaAsiento& Clave, const QString& Moneda,
                                    const QString& fecha) const {
    // The caller's key is copied, and its account is replaced by the account this split was loaded
    // for.
    ModCCosto::ClaveLineaAsiento clave = Clave;
    clave.cuenta = CuentaCC;
    return ModCCosto::SentenciasReparto(*this, TotalLinea(), clave, Moneda, fecha);
}
