/*
 * Writes one Control_Acceso row for a program start. RegistrarAcceso first settles the program
 * name, using the executable's name when none is given and mapping other suite executables through
 * a fixed alias table. For names treated as Normal, it then looks up the user's menu task in
 * TA_TAREAS joined with TA_MENU. Last, it collects the row's fields with AgregarCampoValor, turns
 * them into a statement with ArmarSentenciaSQL and hands that to GActualizarDatoScript, in that
 * order.
 */
#include "app/acceso.h"

#include "app/formatting.h"
#include "app/sentencias.h"
#include "app/transacciones.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"

#include <QDateTime>

namespace ModGlobal {

// Overwritten from gDB().gUsuario on every RegistrarAcceso call; it is the user in the task query
// and the Usuario and NombreUsuario fields.
QString gUsuarioLogeado;
// Reset to a list holding one empty string before each row is built, then filled by
// ArmarSentenciaSQL and run by GActualizarDatoScript.
QStringList gSentenciasAcceso;

namespace {

// A login of the suite that is logged with the program's own name as its task.
constexpr auto kUsuarioInstalador = "AVUUPFZDLB JJJQXHK WM";

// How the access log treats the executable name of another program of the suite.
struct AliasPrograma {
    // Normal looks up the user's menu task, SinTarea logs the row with an empty task, and
    // SinRegistro makes RegistrarAcceso return before writing anything.
    enum class Trato { Normal, SinTarea, SinRegistro };
    QString nombre;  // the name searched for and written
    Trato trato = Trato::Normal;
};

// Matches the whole name against each executable, ignoring case, so "mvventasmostrador" gives
// {"MvVentas", Normal}; a name with no entry comes back unchanged as Normal.
AliasPrograma BuscarAliasPrograma(const QString& formulario) {
    using Trato = AliasPrograma::Trato;
    struct Entrada {
        const char* ejecutable;
        const char* nombre;
        Trato trato;
    };
    // Other programs of the suite: editions logged under their base program,
    // utilities that have no menu task, and the backup program, which is not logged.
    static constexpr Entrada kAlias[] = {
        {"MvVentasMostrador", "MvVentas", Trato::Normal},
        {"MvVentasServicios", "MvVentas", Trato::Normal},
        {"MvPedidosWeb", "MvPedidos", Trato::Normal},
        {"MvUtilidades", "MvUtilidades", Trato::SinTarea},
        {"MvImportador", "MvImportador", Trato::SinTarea},
        {"MvExportador", "MvExportador", Trato::SinTarea},
        {"MvResguardo", "MvResguardo", Trato::SinRegistro},
    };
    for (const Entrada& e : kAlias)
        if (formulario.compare(QLatin1String(e.ejecutable), Qt::CaseInsensitive) == 0)
            return {QLatin1String(e.nombre), e.trato};
    return {formulario, Trato::Normal};
}

}  // namespace

void RegistrarAcceso(const QString& formulario) {
    const QString ejecutable = vb::AppExeName();
    AliasPrograma programa{formulario, AliasPrograma::Trato::Normal};
    vb::RunStepsIgnoringErrors({
        [&] {
            // An empty formulario stands for this program, so the alias lookup below works on the
            // executable name.
            if (programa.nombre.isEmpty()) programa.nombre = ejecutable;
        },
        [&] { gUsuarioLogeado = gDB().gUsuario; },
        [&] { programa = BuscarAliasPrograma(programa.nombre); },
    });
    if (programa.trato == AliasPrograma::Trato::SinRegistro) return;

    QString tarea;
    if (programa.trato == AliasPrograma::Trato::Normal) {
        ado::Recordset rs;
        vb::RunStepsIgnoringErrors({
            [&] {
                // The user is compared with one blank appended, and Proceso need only contain the
                // program name; the first matching row's Nombre becomes the task.
                QString sql = QStringLiteral("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre ") +
                              QStringLiteral(" FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave ") +
                              QStringLiteral(" WHERE (TA_TAREAS.USUARIO = ") +
                              DB_Dll::SQLValue(QString(gUsuarioLogeado + QLatin1Char(' ')), QStringLiteral("'")) +
                              QStringLiteral(") AND (TA_MENU.Proceso LIKE ") +
                              DB_Dll::SQLValue(QString(QLatin1Char('%') + programa.nombre + QLatin1Char('%')), QStringLiteral("'")) +
                              QStringLiteral(")");
                gDB().AbrirRecordset(sql, rs);
            },
            [&] {
                if (!rs.Eof()) {
                    tarea = libUtil().ValorNoNulo(rs.value(QStringLiteral("nombre"))).toString();
                } else if (ejecutable.compare(QLatin1String("RX724TM"), Qt::CaseInsensitive) == 0) {
                    tarea = QStringLiteral("Menu Principal");
                } else if (gDB().gUsuario.compare(gDB().gDBName, Qt::CaseInsensitive) == 0 ||
                           gDB().gUsuario.compare(QLatin1String(kUsuarioInstalador), Qt::CaseInsensitive) == 0) {
                    tarea = ejecutable;
                }
            },
            [&] { gDB().CierraRecordset(rs); },
        });
    }

    const auto agregar = [](const char* campo, QString valor, bool primero) {
        AgregarCampoValor(QLatin1String(campo), valor, QStringLiteral("'"), primero);
    };
    // Trims and upper-cases Maquina, Usuario, Formulario and Tarea, so " pc-caja-1 " becomes
    // "PC-CAJA-1"; NombreUsuario is written as it stands.
    const auto normalizado = [](const QString& texto) { return texto.trimmed().toUpper(); };
    vb::RunStepsIgnoringErrors({
        [&] { gSentenciasAcceso = QStringList{QString()}; },
        [&] { agregar("Maquina", normalizado(libSistema().NombreEquipo()), true); },
        [&] { agregar("Usuario", normalizado(gUsuarioLogeado), false); },
        [&] { agregar("Formulario", normalizado(programa.nombre), false); },
        [&] { agregar("Tarea", normalizado(tarea), false); },
        [&] {
            const QDateTime ahora = QDateTime::currentDateTime();
            // Date and time come from one reading of the clock, each formatted with the configured
            // format and joined by a blank.
            agregar("Ingreso", FormatearFecha(ahora, FormatoFecha()) + QLatin1Char(' ') + FormatearFecha(ahora, FormatoHora()),
                    false);
        },
        [&] { agregar("NombreUsuario", gUsuarioLogeado, false); },
        [&] {
            QString sinCondicion;
            ArmarSentenciaSQL(gCampos, gSentenciasAcceso, QStringLiteral("Control_Acceso"), false, sinCondicion, false);
        },
        [&] {
            bool error = false;
            long nativo = 0;
            QString script;
            QString texto;
            // The flags and texts it fills are locals, so RegistrarAcceso neither inspects nor
            // returns the outcome.
            GActualizarDatoScript(gSentenciasAcceso, error, nativo, false, false, script, texto, true);
        },
    });
}

}  // namespace ModGlobal
