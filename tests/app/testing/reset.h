/*
 * Inline helpers that put the app's program-wide globals back to their start values, one function
 * per module, so state set by one test never reaches the next. ConexionAdelantadaTomada and
 * ResetConexionAdelantada read and clear the shared state of the connection opened ahead, each
 * under its mutex.
 */
#pragma once
// Puts the program's own globals (src/app) back to their state at program
// start, for the next test.
#include "app/acceso.h"
#include "app/conexion_adelantada_estado.h"
#include "app/configuracion.h"
#include "app/estilos.h"
#include "app/inicio.h"
#include "app/sentencias.h"

#include <utility>

namespace ModGlobal::testing {

inline void ResetGlobalsInicio() {
    gPuestoUsuario.clear();
    gParametroAdicional.clear();
    gMenu.clear();
    gCaja.clear();
    gTimeOut = 0;
    gConexionReportes.clear();
    gArchivoAyuda.clear();
    // argumentosPrograma() gives the stored arguments by reference, and they are replaced here by
    // a default-constructed set.
    argumentosPrograma() = ArgumentosPrograma();
}

inline void ResetGlobalsSentencias() { gCampos.clear(); }

inline void ResetGlobalsConfiguracion() {
    gTablaConfiguracion.clear();
    gMostrarStockEnConsultas = false;
    gTituloClientes.clear();
    gTituloProveedores.clear();
    gRutaDocTareas.clear();
    gExigeClaveConsultaArticulos = false;
    gUsaConsultaLike = false;
    gCantidadDecimales.clear();
    gUsaMultiplesMonedas = false;
    gUsaFacturaProforma = false;
    gUsaCCosto = false;
    gUsaStockUdKg = false;
    gUnidadNegocio.clear();
    gUnidadM3.clear();
    gUnidadBL.clear();
    gUnidadKG.clear();
    gPeriodo = 0;
    gRazonSocialPorUneg = false;
    gValidaCodigoBarra = false;
    gConfiguracionCargada = false;
    gColorFondoFoco = 0xFFFFFF;
    gColorTextoFoco = 0;
    gModuloOrdenDeTrabajo = false;
    gVModificaCPrecio = false;
    gCModificaCPrecio = false;
    gMaderera = false;
    gMadTiras.clear();
    gMadP2.clear();
    gMadML.clear();
    gMadM2.clear();
    gMadHojas.clear();
    gMadMLP2.clear();
    gMadM2P2.clear();
    gMadMLM2.clear();
    gCuentaCtroDist.clear();
    gMaxDto = {};
    gMaxDtoProforma = {};
    gPideClaveStockNeg = false;
    gPideClaveMarkUpBase = false;
    gPideClaveLimiteCredito = false;
    gBloqueoCuentasActivo = false;
    gUtilizarFechaDia = false;
    gAsignaLoteIng = false;
    gAsignaLoteIngOP = false;
    gCondIvaEmpresa = 0;
    gTopDefault.clear();
}

inline void ResetGlobalsEstilos() {
    gFlatToolbars = 0;
    gSkin = 0;
}

inline void ResetGlobalsAcceso() {
    gUsuarioLogeado.clear();
    gSentenciasAcceso.clear();
}

// Whether an open has taken the connection opened ahead.
inline bool ConexionAdelantadaTomada() {
    Adelantada& a = adelantada();
    // The flag is read under the mutex that guards the whole state of the connection opened ahead.
    std::lock_guard lock(a.mutex);
    return a.tomada;
}

// Forgets a connection opened ahead and not taken, once its open has ended.
inline void ResetConexionAdelantada() {
    Adelantada& a = adelantada();
    std::future<Apertura> pendiente;
    bool instalada = false;
    {
        std::lock_guard lock(a.mutex);
        // The pending open is moved out while the lock is held, so it can be waited on after the
        // lock is released.
        pendiente = std::move(a.apertura);
        a.tomada = false;
        a.atributos.clear();
        a.archivo.clear();
        a.preparacion.reset();
        // std::exchange reads whether an engine override was installed and clears that flag in one
        // step.
        instalada = std::exchange(a.instalada, false);
    }
    // The override is removed outside the lock, and only if one was installed.
    if (instalada) ado::SetEngineOverride({});
    // Waiting until the open has ended keeps it from running into the next test, and the mutex is
    // no longer held during the wait.
    if (pendiente.valid()) pendiente.wait();
}

}  // namespace ModGlobal::testing
