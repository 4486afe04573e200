#pragma once
// The access log: one Control_Acceso row per start of the program.
#include <QString>
#include <QStringList>

namespace ModGlobal {

// The suite user signed in (the login name once connected).
extern QString gUsuarioLogeado;
// The statement list of the access-log row.
extern QStringList gSentenciasAcceso;

// Writes the Control_Acceso row of this start: computer, user, program (an
// empty `formulario` stands for this program's executable name), the user's
// menu task for it, and the time. Reports nothing itself; a failing insert is
// handled by the transaction runner.
void RegistrarAcceso(const QString& formulario);

}  // namespace ModGlobal
