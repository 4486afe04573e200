#pragma once
// The desktop shortcut of the connection dialog: on this platform a desktop
// entry file that starts the program without arguments.
#include <QString>

namespace data {

// The fixed name of the shortcut file.
inline constexpr const char* kArchivoAccesoDirecto = "MvPagos.desktop";

// The text of a desktop entry whose command and icon are `programa`.
// Raises error 5 for a path that a desktop entry cannot hold (a line break).
QString EntradaEscritorio(const QString& programa);

// Writes the shortcut into `carpetaEscritorio` (which must exist), replacing an
// earlier one, executable by its owner so that the desktop starts it. Raises a
// VbError (76 missing folder, 75 not writable) when it cannot.
QString CrearAccesoDirecto(const QString& carpetaEscritorio, const QString& programa);

}  // namespace data
