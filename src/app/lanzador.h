#pragma once
// The launcher of the suite's sibling programs: starts a program of the
// application folder and hands it the current connection and suite user as a
// parameter string, so that it opens the same database as the same user.
#include <QString>

namespace ModGlobal {

// The fixed marker token of the written parameter string (the reader does not
// look for it).
inline constexpr const char* kMarcaParametros = "mvpg@";

// The parameter string as the launcher writes it:
// " ; @server=S; @dbname=D; @usuario=U; @Password=P; @ParametroAdicional=A; <marker> ;
// @UsuarioLogeado = L; @Caja=C;" (on one line).
QString ArmarParametros(const QString& servidor, const QString& base, const QString& usuario, const QString& clave,
                        const QString& adicional, const QString& usuarioLogeado, const QString& caja);

// Starts the program named by `programa` ("SHELL:" and a name, or a name, both
// in the application folder; or "SHELL:" and a full path with "\", which must
// lie in the application folder) with the parameter string of gDB's connection,
// `adicional` (cut after its first blank, also in the caller's variable),
// gUsuarioLogeado and gCaja as its one argument, and does not wait for it.
// `idProceso` receives the process number. A program that cannot be started is
// reported through MensajeError ("MenuExes"); without a process number the
// operator reads "Opcion no Implementada!".
void MenuExes(QString& programa, QString& adicional, long& idProceso);

// The program file that `programa` names, as MenuExes starts it. Raises error
// 75 when the file would lie outside the application folder.
QString RutaPrograma(const QString& programa);

}  // namespace ModGlobal
