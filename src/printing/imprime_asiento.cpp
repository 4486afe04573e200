/*
 * Prints one accounting entry through the report engine. SeleccionAsiento builds the
 * record-selection formula from the voucher's keys and ReporteAsiento picks the report file.
 * ImprimeAsiento then sets the destination and batch mode and hands the program's connection to
 * the engine. It prints with the company-name and currency formulas and finishes the job.
 * LeerPorLaConexionDelPrograma is called before ImprimirReporte, so the report reads through gDB's
 * connection.
 */
#include "printing/imprime_asiento.h"

#include "app/configuracion.h"
#include "app/inicio.h"
#include "data/db_dll.h"
#include "app/tipo_comprobante.h"
#include "shared_library/motor_reportes.h"

namespace ModGlobal {

void LeerPorLaConexionDelPrograma(MotorReportes& motor) {
    // The engine gets a lambda that yields the address of gDB().gCnn, tied to the logon text
    // gConexionReportes.
    motor.ConexionPrograma(gConexionReportes, [] { return &gDB().gCnn; });
}

}  // namespace ModGlobal

namespace ModMediosDePago {

namespace {

QString Q(const QVariant& valor) { return DB_Dll::SQLValue(valor, QStringLiteral("'")); }

// A period that parses as zero, such as " 0 " or "0.0", counts as zero. An empty or non-numeric
// period parses with ok false and is treated as a real period.
bool EsPeriodoCero(const QVariant& periodo) {
    bool ok = false;
    const double valor = periodo.toString().trimmed().toDouble(&ok);
    return ok && valor == 0;
}

}  // namespace

QString ReporteAsiento(bool conCentrosCosto, bool formato80mm) {
    if (conCentrosCosto) return QStringLiteral("AsientoCCosto");
    return formato80mm ? QStringLiteral("Asientos_80mm") : QStringLiteral("Asientos");
}

QString SeleccionAsiento(const QString& tc, const QString& sucursal, const QString& numero, const QString& letra,
                         const QString& mesOperativo, const QString& numeroAsiento, const QVariant& periodo) {
    // The type test comes from SeleccionTC. Branch, number and letter are trimmed, then quoted by
    // DB_Dll::SQLValue.
    const QString comprobante = ModGlobal::SeleccionTC("{MV_ASIENTOS.TC}", tc) + " AND {MV_ASIENTOS.SUCURSAL} = " +
                                Q(sucursal.trimmed()) + " AND {MV_ASIENTOS.NUMERO} = " + Q(numero.trimmed()) +
                                " AND {MV_ASIENTOS.LETRA} = " + Q(letra.trimmed());
    if (EsPeriodoCero(periodo)) return comprobante;
    // Month and entry number are joined as bare text, so they must already be numeric. The period
    // is quoted as given, without trimming.
    return "{MV_ASIENTOS.PERIODO} = " + Q(periodo) + " AND " + comprobante + " AND {MV_ASIENTOS.MES_OPERATIVO} = " +
           mesOperativo + " AND {MV_ASIENTOS.NUMERO ASIENTO} = " + numeroAsiento.trimmed();
}

void ImprimeAsiento(const QString& tc, const QString& sucursal, const QString& numero, const QString& letra,
                    const QString& mesOperativo, const QString& numeroAsiento, const QVariant& periodo,
                    bool conCentrosCosto, bool porPantalla, bool formato80mm) {
    const QString seleccion = SeleccionAsiento(tc, sucursal, numero, letra, mesOperativo, numeroAsiento, periodo);
    MotorReportes& motor = gMotorReportes();
    // The destination is set before batch mode and the print call, so the report goes straight to
    // the screen or the printer.
    motor.Destino(porPantalla ? motor.DestinoPantalla() : motor.DestinoImpresora());
    motor.ModoLote(true);
    QString aux;
    const QString empresa = "EMPRESA = '" + ModGlobal::Cfg(QStringLiteral("NOMBRE"), aux) + "'";
    ModGlobal::LeerPorLaConexionDelPrograma(motor);
    // The sort list holds one empty entry. The last argument is the sub-report name, empty unless
    // conCentrosCosto.
    motor.ImprimirReporte(ReporteAsiento(conCentrosCosto, formato80mm), {QString()}, seleccion,
                          ModGlobal::gConexionReportes, empresa, QStringLiteral("ENQUEMONEDA = '1'"), {}, {}, {},
                          conCentrosCosto ? QStringLiteral("AsientoSueldosCC") : QString());
    // Closes the job started by ImprimirReporte. ImprimirComprobante passes 30 to the same call.
    motor.FinalizarImpresion(0);
}

}  // namespace ModMediosDePago
