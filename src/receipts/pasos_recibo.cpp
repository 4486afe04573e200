/*
 * Runs one builder step through the platform's step runner and sends each error to a handler. The
 * handler passes some errors over and asks the operator about the rest, while a stop or a damaged
 * file becomes Abandono.
 */
#include "receipts/pasos_recibo.h"

#include "app/mensaje_error.h"
#include "shared_library/base_danada.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "platform/vb/vb_error.h"

namespace IMP_Recibos {

namespace {
constexpr long kErrVentanaNoModal = 401;
}

PasosRecibo::PasosRecibo(QString rutina) : rutina_(std::move(rutina)) {}

bool PasosRecibo::operator()(const std::function<void()>& paso) const {
    if (danos_.Hallada()) throw Abandono{};
    bool fallo = false;
    const vb::StepResult resultado = vb::RunSteps({paso}, [&](const vb::VbError& error) -> int {
        fallo = true;
        if (error.Number == kErrVentanaNoModal || error.Number == vb::DB_E_ERRORSINCOMMAND) return vb::vbIgnore;
        const int respuesta = ModGlobal::MensajeError(error, {}, rutina_);
        if (respuesta == vb::vbRetry) fallo = false;  // the step runs again from its start
        return respuesta;
    });
    // The damage check is repeated after the step, since a damaged file may be met while the step
    // ran.
    if (!resultado.completed() || danos_.Hallada()) throw Abandono{};
    return !fallo;
}

}  // namespace IMP_Recibos
