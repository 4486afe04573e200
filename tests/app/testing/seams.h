#pragma once
// The program's own seams (app/seams.h), for tests only. The first call
// installs them.
#include "app/seams.h"

#include <QString>

namespace ModGlobal::testing {

namespace detail {
inline QString carpetaLogErrores;
inline QString CarpetaLogErrores() { return carpetaLogErrores; }
inline const Seams kSeams{CarpetaLogErrores};
}  // namespace detail

// The folder of the error log ("" goes back to the user's own folder).
inline void SetCarpetaLogErrores(const QString& carpeta) {
    detail::carpetaLogErrores = carpeta;
    seams.store(&detail::kSeams, std::memory_order_release);
}

}  // namespace ModGlobal::testing
