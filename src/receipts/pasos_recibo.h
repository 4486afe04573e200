#pragma once
// The error handling of the receipt builder: every step of the builder runs
// through one PasosRecibo. A step that throws is handled here:
//   - error 401 and the provider's rejection of a command (-2147217900) are
//     passed over without a word: the builder goes on with the next step;
//   - any other error goes to ModGlobal::MensajeError with the routine label;
//     the answer 4 runs the step again, 5 goes on with the next step and any
//     other answer stops the builder, which PasosRecibo signals by throwing
//     PasosRecibo::Abandono for the builder to catch at its top.
// A damaged database file met in a step, even one that the data-access object
// handled itself, stops the builder too: what it wrote further would only be
// cut short.
#include "shared_library/base_danada.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace IMP_Recibos {

class PasosRecibo {
public:
    struct Abandono {};

    explicit PasosRecibo(QString rutina);

    // Runs one step; true when it completed, false when it was passed over.
    bool operator()(const std::function<void()>& paso) const;

private:
    QString rutina_;
    BaseDanada::Marca danos_;  // made when the builder began
};

}  // namespace IMP_Recibos
