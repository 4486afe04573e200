/*
 * Runs the program's start-up and holds its globals. IniciarAplicacion works through three batches
 * of steps with correr. The first settles paths, focus colours and the parameter text. If the main
 * connection is not yet open, the second reads the items, masks the password in the process
 * arguments, opens gDB and then the statistics connection that supplies gTimeOut. The last batch
 * sets up the report logon, the lookup driver and the configuration when there is a database name,
 * then records the access row. An incomplete batch returns early. The arguments must reach
 * SetArgumentosPrograma first, or the command line comes from Qt and nothing is masked.
 */
#include "app/inicio.h"

#include "app/acceso.h"
#include "app/archivos_datos.h"
#include "app/configuracion.h"
#include "app/estilos.h"
#include "data/db_dll.h"
#include "data/sql_text.h"
#include "app/espera_visible.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_ini.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"
#include "shared_library/motor_reportes.h"

#include <QCoreApplication>
#include <QStringList>
#include <vector>

namespace ModGlobal {

// Built by ArmarPuestoUsuario during start-up and used as part of INI section and key names
// elsewhere, such as for FlatToolbars and the receipt toggle.
QString gPuestoUsuario;
QString gParametroAdicional;
QString gMenu;
QString gCaja;
// 0 until ConectarBaseEstadisticas sets it. After the connection, it becomes the main connection's
// command time-out.
int gTimeOut = 0;
QString gConexionReportes;
QString gArchivoAyuda;

namespace {

constexpr int kLargoPuesto = 50;
// Used both before the statistics database is read and when its TimeOut value comes out as 0.
constexpr int kTimeOutPredeterminado = 360;
// The exit status of a program that ends for want of a connection.
constexpr int kSinConexion = 1;
const QString kBaseEstadisticas = QStringLiteral("VK_ESTADISTICAS");
// The statistics login's password when MVPAGOS_STATS_PASSWORD does not name
// another: the value the suite's installations were set up with.
constexpr auto kClaveEstadisticasHistorica = "JY_YZFYCJOEPTDJ";
const QString kParametroAdicional = QStringLiteral("@ParametroAdicional");
// The environment variable that may carry the parameter string instead of the command line.
constexpr auto kVariableParametros = "MVPAGOS_PARAMETROS";

const QString kTituloAviso = QStringLiteral("Aviso al operador!!!");

PreparacionConsultas& preparacionConsultas() {
    // A function-local static, built on first use, so SetPreparacionConsultas may be called before
    // start-up.
    static PreparacionConsultas preparacion;
    return preparacion;
}

// Blanks removed at both ends (blanks only, as the platform's Trim).
QString recortar(const QString& texto) {
    // Only spaces are removed; tabs and line breaks stay, unlike QString::trimmed.
    qsizetype inicio = 0, fin = texto.size();
    while (inicio < fin && texto[inicio] == QLatin1Char(' ')) ++inicio;
    while (fin > inicio && texto[fin - 1] == QLatin1Char(' ')) --fin;
    return texto.mid(inicio, fin - inicio);
}

// The parameter text composed from the workstation's connection keys of the
// settings INI.
QString parametrosDelIni() {
    // Section example: computer "pc1" and user "user1" give "PC1|USER1BaseDeDatos".
    const QString seccion = libSistema().NombreEquipo().toUpper() + QLatin1Char('|') +
                            libSistema().UsuarioWindows().toUpper() + QStringLiteral("BaseDeDatos");
    const auto clave = [&](const char* nombre) {
        return libIni().LeerIni(QLatin1String(kArchivoIni), seccion, QLatin1String(nombre));
    };
    // Builds the same "@Name=value;" form the command line uses, so both sources go through
    // LeerItemParametro. The password is read from the key "UserPassWord".
    return QStringLiteral("@Server=") + clave("Servidor") + QStringLiteral(";@DbName=") + clave("DbName") +
           QStringLiteral(";@Usuario=") + clave("Usuario") + QStringLiteral(";@Password=") + clave("UserPassWord") +
           QLatin1Char(';');
}

// Start-up passes over error 5 and leaves, without a message, on any other.
int reporterInicio(const vb::VbError& error) { return error.Number == 5 ? vb::vbIgnore : 0; }

// Returns whether every step of the batch completed. IniciarAplicacion stops start-up when it did
// not.
bool correr(const std::vector<vb::Step>& pasos) { return vb::RunSteps(pasos, reporterInicio).completed(); }

}  // namespace

ArgumentosPrograma& argumentosPrograma() {
    static ArgumentosPrograma argumentos;
    return argumentos;
}

// Replaces any earlier driver. An empty function leaves the lookup step of IniciarAplicacion doing
// nothing, because that step tests it first.
void SetPreparacionConsultas(PreparacionConsultas preparacion) { preparacionConsultas() = std::move(preparacion); }

namespace {

// Where `item` stands as a key: at the start of the text or after a ";", blanks
// before it, and an "=" after it, blanks between; -1 when it stands nowhere as one.
// The same name inside another key ("@Usuario" in "@UsuarioLogeado") or inside a
// value ("@Caja" in "@Password=pa@Caja=9x;") is no key.
qsizetype PosicionDeClave(const QString& texto, const QString& item) {
    // Only the space counts as a blank here.
    const auto blanco = [&](qsizetype i) { return texto[i] == QLatin1Char(' '); };
    // Every case-insensitive occurrence is tried. In "@UsuarioLogeado=x;@Usuario=y", the match at
    // 0 is followed by "L", not "=", so it is skipped, and the one after ";" is returned.
    for (qsizetype p = texto.indexOf(item, 0, Qt::CaseInsensitive); p >= 0;
         p = texto.indexOf(item, p + 1, Qt::CaseInsensitive)) {
        qsizetype antes = p;
        while (antes > 0 && blanco(antes - 1)) --antes;
        // A match counts only at the text's start or after a ";", spaces between.
        if (antes > 0 && texto[antes - 1] != QLatin1Char(';')) continue;
        qsizetype despues = p + item.size();
        while (despues < texto.size() && blanco(despues)) ++despues;
        // A match at the text's end, or followed by anything but "=", is passed over.
        if (despues < texto.size() && texto[despues] == QLatin1Char('=')) return p;
    }
    return -1;
}

}  // namespace

QString LeerItemParametro(const QString& texto, const QString& item, const QString& siFalta) {
    const qsizetype posicion = PosicionDeClave(texto, item);
    if (posicion < 0) return siFalta;
    const qsizetype puntoYComa = texto.indexOf(QLatin1Char(';'), posicion);
    // The length runs from after the name to the ";", so it includes the "=" and the blanks.
    // Example: in "@Caja = 9;" the ";" is at 9 and the name is 5 long, so the length is 4. That
    // takes " = 9", which ends as "9".
    qsizetype largo = puntoYComa < 0 ? -1 : puntoYComa - item.size() - posicion;
    if (largo < 0) {
        if (item.compare(kParametroAdicional, Qt::CaseInsensitive) != 0)
            throw vb::VbError(5, QStringLiteral("Invalid procedure call or argument"));
        // mid with a length past the end stops at the text's end, so a shorter remainder is taken
        // whole.
        largo = item.size();
    }
    // Every "=" inside the value is removed, not only the first.
    return recortar(libUtil().QuitarCaracteres(texto.mid(posicion + item.size(), largo), QStringLiteral("=")));
}

QString ArmarPuestoUsuario(const QString& equipo, const QString& usuario) {
    // Example: "pc1" and "user1" give "PC1|USER1".
    const QString puesto = equipo.toUpper() + QLatin1Char('|') + usuario.toUpper();
    // The length is tested on the space-trimmed key, but the cut keeps the untrimmed key's first
    // 50 characters.
    return recortar(puesto).size() > kLargoPuesto ? puesto.left(kLargoPuesto) : puesto;
}

QString LineaDeComando() {
    const ArgumentosPrograma& argumentos = argumentosPrograma();
    // The saved text was copied before any masking, so it still holds the real password after
    // OcultarClaveDeLaLineaDeComando has run.
    if (argumentos.argv) return argumentos.texto.join(QLatin1Char(' '));
    return QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
}

void SetArgumentosPrograma(int argc, char** argv) {
    ArgumentosPrograma& argumentos = argumentosPrograma();
    argumentos.argc = argc;
    argumentos.argv = argv;
    argumentos.texto.clear();
    // A null argv adds nothing. Each argument is decoded from the local 8-bit encoding.
    for (int i = 1; i < argc && argv; ++i) argumentos.texto << QString::fromLocal8Bit(argv[i]);
    // A parameter string in the environment, for a start with no arguments: unlike a
    // command line, it is readable by its own user alone. It is taken once and not
    // handed on to the programs this one launches.
    if (argumentos.texto.isEmpty() && qEnvironmentVariableIsSet(kVariableParametros)) {
        argumentos.texto << qEnvironmentVariable(kVariableParametros);
        qunsetenv(kVariableParametros);
    }
}

void OcultarClaveDeLaLineaDeComando() {
    const ArgumentosPrograma& argumentos = argumentosPrograma();
    // Nothing is masked without argv. With the parameters from the environment, argc is 1 and the
    // loop finds nothing.
    if (!argumentos.argv) return;
    // The arguments as one text, as LineaDeComando joins them, with where each
    // byte lives; the blanks between arguments are no byte of any.
    QByteArray linea;
    // One entry per byte of linea, in step with it. A null entry marks a joining blank, which is
    // never written.
    std::vector<char*> lugares;
    for (int i = 1; i < argumentos.argc; ++i) {
        if (i > 1) {
            linea += ' ';
            lugares.push_back(nullptr);
        }
        for (char* c = argumentos.argv[i]; c && *c; ++c) {
            linea += *c;
            lugares.push_back(c);
        }
    }
    const QByteArray nombre = QByteArrayLiteral("@password");
    // The name is searched in a lower-cased copy of the same length, so its indices match linea
    // and lugares.
    const QByteArray minusculas = linea.toLower();
    // Every occurrence is masked wherever it stands, without the item-start test PosicionDeClave
    // makes.
    for (qsizetype desde = minusculas.indexOf(nombre); desde >= 0; desde = minusculas.indexOf(nombre, desde)) {
        desde += nombre.size();
        // The mask runs to the next ";" or to the end. The search resumes there, so a masked range
        // is not scanned twice.
        qsizetype hasta = linea.indexOf(';', desde);
        if (hasta < 0) hasta = linea.size();
        for (qsizetype k = desde; k < hasta; ++k) {
            char* byte = lugares[static_cast<size_t>(k)];
            // Writing through argv changes the process's own argument bytes: "@Password = abc;"
            // becomes "@Password = ***;".
            if (byte && *byte != '=' && *byte != ' ') *byte = '*';
        }
        desde = hasta;
    }
}

QString ExtraerServidor(const QString& servidor) {
    // Examples: "tcp/srv1" gives "srv1", "srv1:1433" gives "srv1", and a text with neither mark
    // comes back whole.
    const qsizetype barra = servidor.indexOf(QLatin1Char('/'));
    const QString resto = barra >= 0 ? servidor.mid(barra + 1) : servidor;
    const qsizetype dosPuntos = resto.indexOf(QLatin1Char(':'));
    return dosPuntos >= 0 ? resto.left(dosPuntos) : resto;
}

QString ClaveEstadisticas() {
    // A set but empty variable is still taken, as an empty password.
    if (qEnvironmentVariableIsSet("MVPAGOS_STATS_PASSWORD")) return qEnvironmentVariable("MVPAGOS_STATS_PASSWORD");
    return QString::fromLatin1(kClaveEstadisticasHistorica);
}

void ConectarBaseEstadisticas() {
    DB_Dll& estadisticas = gDBEstadisticas();
    // gTimeOut gets 360 first, so the main connection has a time-out even if this connection does
    // not open.
    vb::RunStepsIgnoringErrors({
        [&] { gTimeOut = kTimeOutPredeterminado; },
        [&] {
            // A statistics connection left open by an earlier call is closed before reopening.
            if (estadisticas.gOpenFlag) estadisticas.gCnn.Close();
        },
        [&] { estadisticas.gProveedor = DB_Dll::pSQLOLEDB(); },
        [&] { estadisticas.gServidor = gDB().gServidor; },
        [&] { estadisticas.gDBName = kBaseEstadisticas; },
        [&] { estadisticas.gUsuario = kBaseEstadisticas; },
        [&] { estadisticas.gUserPassWord = ClaveEstadisticas(); },
        [&] { estadisticas.OpenServerADODB(false, ado::adUseClient, QString(), true, false); },
        [&] {
            // The default database is set only on an open connection, like the two reads that
            // follow.
            if (estadisticas.gOpenFlag) estadisticas.gCnn.setDefaultDatabase(kBaseEstadisticas);
        },
        [&] {
            QString auxiliar;
            // The time-out comes from the configuration key "TimeOut"; auxiliar is scratch for the
            // call.
            if (estadisticas.gOpenFlag) gTimeOut = AEntero16(ValorNumerico(CfgVK(QStringLiteral("TimeOut"), auxiliar)));
        },
        [&] {
            // A zero or missing value is written back as 0 under "BaseDeDatos".
            if (estadisticas.gOpenFlag && gTimeOut == 0)
                GrabaCfgVK(QStringLiteral("TimeOut"), 0, QString(), false, QStringLiteral("BaseDeDatos"), true);
        },
        [&] {
            // A zero read ends as 360.
            if (gTimeOut == 0) gTimeOut = kTimeOutPredeterminado;
        },
    });
}

void IniciarAplicacion(bool pideConfiguracion, const QString& parametros, QString& cadenaConexion, long& cursor) {
    // A wait for a lock held elsewhere (the access-log row, the statistics time-out
    // written back) is shown.
    const EsperaVisible espera(QStringLiteral("Iniciando"));
    QString carpeta, texto, servidor, base, usuario, clave;
    // The first batch gathers the help path, focus colours, parameter text and workstation key; an
    // incomplete batch ends start-up here.
    const bool preparado = correr({
        [&] { carpeta = libUtil().RutaConBarra(vb::AppPath()); },
        [&] { gArchivoAyuda = carpeta + QStringLiteral("htmlhelp/davozarezaz.chm"); },
        [&] { gColorTextoFoco = 0; },
        [&] { gColorFondoFoco = 0xFFFFFF; },
        [&] { texto = parametros.isEmpty() ? LineaDeComando() : parametros; },
        [&] {
            // The length is checked before any item is read, on the text as received.
            if (texto.size() <= kLargoMaximoParametros) return;
            vb::MsgBox(QStringLiteral("La cadena de parámetros tiene %1 caracteres; el máximo es %2. El programa termina.")
                           .arg(texto.size())
                           .arg(kLargoMaximoParametros),
                       vb::vbCritical, kTituloAviso);
            vb::End(kSinConexion);
        },
        [&] {
            // The INI is used only when asked and when the text is blank after removing spaces.
            if (pideConfiguracion && recortar(texto).isEmpty()) texto = parametrosDelIni();
        },
        [&] { gPuestoUsuario = ArmarPuestoUsuario(libSistema().NombreEquipo(), libSistema().UsuarioWindows()); },
        [&] { gFlatToolbars = LeerFlatToolbars(gPuestoUsuario); },
    });
    if (!preparado) return;

    // An open connection skips reading the items and opening; the final batch still runs on it.
    if (!gDB().gOpenFlag) {
        using data::ValorConexion;
        const bool conectado = correr({
            [&] { gParametroAdicional = LeerItemParametro(texto, kParametroAdicional, QString()); },
            [&] { gMenu = LeerItemParametro(texto, QStringLiteral("@Menu"), QString()); },
            [&] { servidor = LeerItemParametro(texto, QStringLiteral("@Server"), QString()); },
            [&] { base = LeerItemParametro(texto, QStringLiteral("@DbName"), QString()); },
            [&] { usuario = LeerItemParametro(texto, QStringLiteral("@Usuario"), QString()); },
            [&] { clave = LeerItemParametro(texto, QStringLiteral("@Password"), QString()); },
            [&] {
                // Masking happens only when the text came from the process arguments, after the
                // password has been read from texto.
                if (parametros.isEmpty()) OcultarClaveDeLaLineaDeComando();
            },
            [&] { gUsuarioLogeado = LeerItemParametro(texto, QStringLiteral("@UsuarioLogeado"), QString()); },
            [&] { gCaja = LeerItemParametro(texto, QStringLiteral("@Caja"), QStringLiteral("1")); },
            [&] {
                // A server beginning with "#" means the Oracle provider. The mark is removed, and
                // unless the caller passed a connection string, one is built from base, user and
                // password through ValorConexion.
                if (!servidor.startsWith(QLatin1Char('#'))) return;
                servidor.remove(0, 1);
                if (cadenaConexion.isEmpty())
                    cadenaConexion = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + ValorConexion(base) +
                                     QStringLiteral(";User Id=") + ValorConexion(usuario) +
                                     QStringLiteral(";Password=") + ValorConexion(clave) + QLatin1Char(';');
            },
            [&] { gDB().gUsuario = usuario; },
            [&] { gDB().gDBName = base; },
            [&] { gDB().gUserPassWord = clave; },
            [&] { gDB().gServidor = ExtraerServidor(servidor); },
            [&] {
                // The open is asked to prompt when the user or the server is blank after removing
                // spaces.
                const bool pedir = recortar(usuario).isEmpty() || recortar(servidor).isEmpty();
                gDB().OpenServerADODB(pedir, cursor, cadenaConexion, true, true);
            },
            [&] {
                // No open connection ends the program with exit status 1, without a message.
                if (!gDB().gOpenFlag) vb::End(kSinConexion);
            },
            [&] { ConectarBaseEstadisticas(); },
            [&] { gUsuarioLogeado = gDB().gUsuario; },
            [&] { gDB().gCnn.setCommandTimeout(gTimeOut); },
            [&] { gDB().gCnn.setIsolationLevel(ado::adXactReadUncommitted); },
        });
        if (!conectado) return;
    }

    std::vector<vb::Step> finales;
    // Without a database name, only the access row is recorded.
    if (!gDB().gDBName.isEmpty()) {
        finales = {
            [&] {
                // Built from the connection's values after the open, not from the raw items.
                gConexionReportes = QStringLiteral("DSN=") + gDB().gDBName + QStringLiteral("; UID=") + gDB().gUsuario +
                                    QStringLiteral("; PWD=") + gDB().gUserPassWord;
            },
            [&] { gMotorReportes().CarpetaAplicacion(carpeta); },
            [&] { gDB().gCnn.setDefaultDatabase(gDB().gDBName); },
            [&] {
                if (preparacionConsultas()) preparacionConsultas()(carpeta + QStringLiteral("consultas.vkl"));
            },
            [&] { gDB().gCnn.setDefaultDatabase(gDB().gDBName); },
            [&] {
                // A configuration that fails to load ends the program with exit status 1, after
                // the message.
                if (CargarConfiguracion(carpeta)) return;
                vb::MsgBox(QStringLiteral("No se pudo cargar la configuración del sistema (") + gTablaConfiguracion +
                               QStringLiteral("). El programa termina."),
                           vb::vbCritical, kTituloAviso);
                vb::End(kSinConexion);
            },
        };
    }
    // Appended last, so the access row is written after the configuration load whenever both run.
    finales.push_back([] { RegistrarAcceso(QString()); });
    correr(finales);
}

}  // namespace ModGlobal
