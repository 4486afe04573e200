#pragma once
// Start-up of the program: the suite's parameter string, the workstation key,
// the main and the statistics connections, the report engine's logon, the
// lookup driver, the configuration load and the access-log row.
//
// The parameter string is one line of items "@Name=value;" (blanks around
// names and values do not matter), as the suite's menu program and MenuExes
// write it. It carries the password: it is never logged or shown.
#include <QString>
#include <QStringList>
#include <functional>

namespace ModGlobal {

// Globals set at start-up.
extern QString gPuestoUsuario;       // computer|user in upper case, at most 50 characters
extern QString gParametroAdicional;  // "@ParametroAdicional"
extern QString gMenu;                // "@Menu" (nothing reads it)
extern QString gCaja;                // "@Caja", the cash box
extern int gTimeOut;                 // command time-out of the main connection, in seconds
// The report engine's logon text ("DSN=...; UID=...; PWD=..."). It holds the
// password: it is handed to the report engine only, never written or shown.
extern QString gConexionReportes;
extern QString gArchivoAyuda;  // the program's help file

// Starts the program. `pideConfiguracion` lets a blank parameter text be
// composed from the settings INI; `parametros` is the parameter string (empty:
// the program's command line); `cadenaConexion`, when not empty, is the
// connection string to use; `cursor` is the connection's cursor location.
// Without a connection the program ends here, without a message (exit status 1).
// A parameter string longer than kLargoMaximoParametros, and a configuration
// load that the operator abandons, end the program with a message (exit status 1).
void IniciarAplicacion(bool pideConfiguracion, const QString& parametros, QString& cadenaConexion, long& cursor);

// Opens gDBEstadisticas, the statistics database on the main server, and sets
// gTimeOut from its "TimeOut" key (360 when it cannot). Never reports.
void ConectarBaseEstadisticas();

// The password of the statistics database's login: the environment variable
// MVPAGOS_STATS_PASSWORD when set, else the suite's historical value.
QString ClaveEstadisticas();

// The server to connect to: after the first "/" when there is one, before the
// first ":" after that ("A/B:1433" gives "B").
QString ExtraerServidor(const QString& servidor);

// One item of a parameter string: the text from after the item's name to the
// next ";", without any "=" and trimmed; `siFalta` when the name is not there.
// The name (letter case ignored) counts only where an item begins, at the start
// or after a ";" (blanks before it), and only when an "=" follows it (blanks
// between); elsewhere, as part of a longer name or of a value, it is not read.
// A value can therefore hold neither ";" nor "=". Without a ";" after the name,
// the value of "@ParametroAdicional" is the 19 characters after it, and any
// other item raises error 5.
QString LeerItemParametro(const QString& texto, const QString& item, const QString& siFalta);

// The workstation key of a computer and a user.
QString ArmarPuestoUsuario(const QString& equipo, const QString& usuario);

// The text after the program's name on its command line: the arguments given
// to SetArgumentosPrograma, else those of the running application.
QString LineaDeComando();

// The program's own arguments. main hands them over here and gives Qt only the
// program's name, so that nothing of the parameter string is read as one of
// Qt's options. `argv` must live as long as the program (main's own). With no
// arguments, the parameter string is the environment variable MVPAGOS_PARAMETROS
// when it is set (then removed from the environment).
void SetArgumentosPrograma(int argc, char** argv);

// The program's own arguments, as SetArgumentosPrograma keeps them.
struct ArgumentosPrograma {
    int argc = 0;
    char** argv = nullptr;
    QStringList texto;  // as read before anything was overwritten
};
ArgumentosPrograma& argumentosPrograma();

// Overwrites, in the process's arguments given to SetArgumentosPrograma, the
// value of every "@Password" item (to its ";", or to the end) with "*", as
// database clients do with a password given on their command line, so that
// the process list no longer shows it. The "=" and the blanks stay.
void OcultarClaveDeLaLineaDeComando();

// The longest parameter string start-up reads (the suite's menu program writes
// a few hundred characters). A longer one ends the program with a message.
inline constexpr qsizetype kLargoMaximoParametros = 8192;

// The lookup driver's part of start-up, run once the connection is open: it
// hands the driver the connection string and the path of its definition file
// (`rutaMascara`, given here) and writes the default definitions when that file
// is missing. The lookups are built on this folder, so the program installs
// this step before it starts; without it start-up leaves the lookups alone.
using PreparacionConsultas = std::function<void(const QString& rutaMascara)>;
void SetPreparacionConsultas(PreparacionConsultas preparacion);

}  // namespace ModGlobal
