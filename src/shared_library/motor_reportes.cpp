#include "shared_library/motor_reportes.h"

#include "platform/vb/vb_error.h"
#include "shared_library/global_instance.h"

void MotorReportes::CargarFormulas(const QStringList& formulas, int) { formulas_ = formulas; }

void MotorReportes::ImprimirReporte(const QString& reporte, const QStringList&, const QString&, const QString&,
                                    const QString&, const QString&, const QString&, const QString&, const QString&,
                                    const QString&, const QString&, const QString&) {
    throw vb::VbError(kErrReporteNoDisponible,
                      QStringLiteral("Los reportes todavía no se pueden generar (%1).").arg(reporte),
                      QStringLiteral("MotorReportes"));
}

void MotorReportes::FinalizarImpresion(int) {}

MotorReportes& gMotorReportes() { return shared_library::GlobalInstance<MotorReportes>(); }
void resetMotorReportes() { shared_library::ResetGlobal<MotorReportes>(); }
