#pragma once
// The configuration table (TA_CONFIGURACION, one row per key): its readers, the
// writer of the statistics database's table, and the load of the configuration
// globals at start-up.
#include "platform/vb/currency.h"

#include <QString>
#include <QVariant>
#include <cstdint>

namespace ModGlobal {

// Name of the configuration table shared by the readers, the writer and the load.
extern QString gTablaConfiguracion;

// Value of `clave` on the main connection: the stored text unchanged (callers
// trim it); " " when the key has no row; "" when the main connection is not open
// or after a failure the operator did not ignore. `valorAux` receives the key's
// auxiliary value ("" when the key has no row). An operator who answers Retry to
// a failure gets the key read again.
QString Cfg(const QString& clave, QString& valorAux);
// The same on the statistics connection (gDBEstadisticas), without the
// connection test.
QString CfgVK(const QString& clave, QString& valorAux);
// Adds or updates `clave` in the statistics database's configuration table.
// `valorAux` is written (trimmed) only when it is not empty. Never reports.
void GrabaCfgVK(const QString& clave, const QVariant& valor, const QString& valorAux, bool politicaNegocio,
                const QString& grupo, bool recortar);

// Loads the configuration globals below. `rutaAplicacion` ends with the
// separator. Needs gUsuarioLogeado and the open main connection. A failed read
// that the operator answers by leaving (neither Retry nor Ignore) ends the
// load there: the result is then false, and the globals not yet reached keep
// their values.
bool CargarConfiguracion(const QString& rutaAplicacion);

// Executable names (without extension, any letter case) of the suite's sales
// programs, for which "CantidadDecimalesVentas" overrides "CantidadDecimales".
bool EsProgramaDeVentas(const QString& nombreEjecutable);

// Configuration globals.
extern bool gMostrarStockEnConsultas;
extern QString gTituloClientes;
extern QString gTituloProveedores;
extern QString gRutaDocTareas;
extern bool gExigeClaveConsultaArticulos;
extern bool gUsaConsultaLike;
extern QString gCantidadDecimales;
extern bool gUsaMultiplesMonedas;
extern bool gUsaFacturaProforma;
extern bool gUsaCCosto;
extern bool gUsaStockUdKg;
extern QString gUnidadNegocio;
extern QString gUnidadM3;
extern QString gUnidadBL;
extern QString gUnidadKG;
extern int16_t gPeriodo;
extern bool gRazonSocialPorUneg;
extern bool gValidaCodigoBarra;
extern bool gConfiguracionCargada;
extern int32_t gColorFondoFoco;  // OLE colour (0x00BBGGRR)
extern int32_t gColorTextoFoco;
extern bool gModuloOrdenDeTrabajo;
extern bool gVModificaCPrecio;
extern bool gCModificaCPrecio;
extern bool gMaderera;
extern QString gMadTiras;
extern QString gMadP2;
extern QString gMadML;
extern QString gMadM2;
extern QString gMadHojas;
extern QString gMadMLP2;
extern QString gMadM2P2;
extern QString gMadMLM2;
extern QString gCuentaCtroDist;
extern vb::Currency gMaxDto;
extern vb::Currency gMaxDtoProforma;
extern bool gPideClaveStockNeg;
extern bool gPideClaveMarkUpBase;
extern bool gPideClaveLimiteCredito;
extern bool gBloqueoCuentasActivo;
extern bool gUtilizarFechaDia;
extern bool gAsignaLoteIng;
extern bool gAsignaLoteIngOP;
extern int16_t gCondIvaEmpresa;
extern QString gTopDefault;

}  // namespace ModGlobal
