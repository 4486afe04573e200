#pragma once
// LibSistema: the names of this computer and of its user, a per-user folder, and
// opening documents and addresses with the desktop's handlers.
#include <QString>

class QWidget;

class LibSistema {
public:
    // The computer's host name.
    QString NombreEquipo() const;
    // The login name of the user running the program.
    QString UsuarioWindows() const;
    // A writable folder of the user's own (the application's local data folder),
    // created with access for the user alone when missing; "" when it cannot be made.
    QString CarpetaPredeterminada() const;
    // Opens a document or an address with the desktop's handler for it (verb
    // "open", the only one). Parameters, folder and show mode have no counterpart
    // here. Returns a value above 32 when the handler took it, 31 when not.
    int EjecutarShell(QWidget* ventana, const QString& verbo, const QString& archivo, const QString& parametros = {},
                      const QString& carpeta = {}, int modo = 0) const;
};

LibSistema& libSistema();
