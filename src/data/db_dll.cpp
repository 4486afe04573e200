// DB_Dll: public state, the program-wide objects, opening the connection and the
// error reporter.
#include "data/db_dll.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <optional>

#include "data/db_dll_connection.h"
#include "data/db_dll_globales.h"
#include "data/frm_acceso.h"
#include "data/sql_text.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/base_danada.h"
#include "shared_library/lib_dialogo_archivo.h"
#include "shared_library/lib_util.h"
#include "shared_library/vkerr_log.h"

namespace ModGlobal {
bool gConfidencialidad = false;
}  // namespace ModGlobal

namespace {

// Makes the object the first time its slot is empty and returns it; the slot's unique_ptr keeps
// ownership, so later calls return the same object.
DB_Dll& creadoAlUsarlo(std::unique_ptr<DB_Dll>& objeto) {
    if (!objeto) objeto = std::make_unique<DB_Dll>();
    return *objeto;
}

// One provider name serves two places: the Oracle connection string, and gProveedor when the
// dialog picks Oracle.
const QString kOracle = QStringLiteral("OraOLEDB.Oracle.1");

}  // namespace

// A function-local static, built on its first call, holds the four program-wide objects, each in
// its own slot.
data::Globales& data::globales() {
    static Globales g;
    return g;
}

// Each accessor has its own slot, so the four objects hold four separate connections and four sets
// of state.
DB_Dll& gDB() { return creadoAlUsarlo(data::globales().db); }
DB_Dll& gDBEstadisticas() { return creadoAlUsarlo(data::globales().estadisticas); }
DB_Dll& gDBAux() { return creadoAlUsarlo(data::globales().aux); }
DB_Dll& gDBConsultaR() { return creadoAlUsarlo(data::globales().consultaR); }

DB_Dll::DB_Dll() = default;
DB_Dll::~DB_Dll() = default;

// The dialog is built only when OpenLocalADODB first needs a file, and is kept for later calls.
LibDialogoArchivo& DB_Dll::CmdDlg() {
    if (!cmdDlg_) cmdDlg_ = std::make_unique<LibDialogoArchivo>();
    return *cmdDlg_;
}

// ---- Connection strings -----------------------------------------------------

void DB_Dll::ArmarCadenaConexion() {
    using data::ValorConexion;
    // A "#" anywhere in gServidor picks this branch, which leaves out gServidor and gExtended; the
    // data source is gDBName. For example, gServidor "#ORA" gives "Provider=OraOLEDB.Oracle.1;Data
    // Source=<gDBName>;User Id=…;Password=…;".
    if (gServidor.contains(QLatin1Char('#'))) {
        gConnString = QStringLiteral("Provider=") + kOracle + QStringLiteral(";Data Source=") + ValorConexion(gDBName) +
                      QStringLiteral(";User Id=") + ValorConexion(gUsuario) + QStringLiteral(";Password=") +
                      ValorConexion(gUserPassWord) + QStringLiteral(";");
    } else {
        // This string always names pSQLOLEDB, whatever gProveedor holds. gExtended goes at the end
        // with no separator of its own, so it must bring its own ";" between items.
        gConnString = QStringLiteral("PROVIDER=") + pSQLOLEDB() + QStringLiteral(";") + QStringLiteral("Server=") +
                      ValorConexion(gServidor) + QStringLiteral(";") + QStringLiteral("Database =") +
                      ValorConexion(gDBName) + QStringLiteral(";") + QStringLiteral("UId=") + ValorConexion(gUsuario) +
                      QStringLiteral(";") + QStringLiteral("Pwd=") + ValorConexion(gUserPassWord) +
                      QStringLiteral(";") + gExtended;
    }
}

// The connection dialog: the boxes start from the object's values and, when the
// operator accepts, go back into them as typed.
bool DB_Dll::PedirDatosConexion() {
    frmAcceso dialogo;
    dialogo.TxtDbName->setText(gDBName);
    dialogo.TxtServidor->setText(gServidor);
    dialogo.TxtUserId->setText(gUsuario);
    dialogo.TxtUserPassword->setText(gUserPassWord);
    // The platform box always starts at index 0, so Oracle must be picked again on every showing,
    // even when gServidor already has a "#".
    dialogo.CboPlataformaDB->setCurrentIndex(0);
    vb::ShowModal(dialogo);
    // gOpenFlag follows the answer, so a cancel leaves the object not connected before the early
    // return.
    gOpenFlag = dialogo.Aceptar;
    if (!dialogo.Aceptar) return false;
    gDBName = dialogo.TxtDbName->text();
    gServidor = dialogo.TxtServidor->text();
    gUsuario = dialogo.TxtUserId->text();
    gUserPassWord = dialogo.TxtUserPassword->text();
    // Any index above 0 means Oracle, and the "#" is added only once. Index 0 leaves gServidor as
    // typed, so a "#" typed there still selects the Oracle string.
    if (dialogo.CboPlataformaDB->currentIndex() > 0) {
        gProveedor = kOracle;
        if (!gServidor.contains(QLatin1Char('#'))) gServidor.prepend(QLatin1Char('#'));
    } else {
        gProveedor = pSQLOLEDB();
    }
    return true;
}

namespace {

// Uses one provider error and hides the password in its description. The hints name gDB()'s server
// and user, not this object's. The text ends in a question that the caller answers with Yes/No.
QString mensajeErrorConexion(const ado::Error& e) {
    const QString cr = QStringLiteral("\r"), crlf = QStringLiteral("\r\n");
    return QStringLiteral(" Estado de Sql: ") + e.SQLState + cr + QStringLiteral("Numero de Error: ") +
           QString::number(e.Number) + cr + QStringLiteral("Descripcion: ") + data::OcultarClave(e.Description) + cr +
           QStringLiteral("Codigo Nativo: ") + QString::number(e.NativeError) + cr + crlf +
           QStringLiteral("Nombre de Proceso: ") + vb::AppExeName() + cr + crlf + crlf +
           QStringLiteral("1. Verifique el Usuario, contraseña y base de datos") + crlf +
           QStringLiteral(
               "2. Verifique el nombre del servidor, quizas necesite agregarle el nombre de la instancia, "
               "por ejemplo : ") +
           gDB().gServidor + QStringLiteral("\\ORVOLIX") + crlf +
           QStringLiteral("3. Verifique si el inicio de sesion para el usuario ") + gDB().gUsuario +
           QStringLiteral(" existe") + crlf + crlf + crlf + QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
}

}  // namespace

void DB_Dll::OpenServerADODB(bool PideParametrosSQL, long lCursor, const QString& ConnString, bool ValidaAdmin,
                             bool MuestraError) {
    // It starts true, so a run whose steps all succeed leaves the object connected; every error
    // path that gives up sets it back to false.
    gOpenFlag = true;
    if (gProveedor.isEmpty()) gProveedor = pSQLOLEDB();
    // A given non-blank string wins over the fields. PideParametrosSQL still overrides it, because
    // after the dialog the string is rebuilt from the fields.
    if (ConnString.trimmed().isEmpty())
        ArmarCadenaConexion();
    else
        gConnString = ConnString;
    if (PideParametrosSQL) {
        if (!PedirDatosConexion()) return;
        ArmarCadenaConexion();
    }
    // The cursor location must be set before Open for the connection to use it.
    gCnn.setCursorLocation(static_cast<int>(lCursor));

    // When the open began, on the monotonic clock: a box about a database held
    // elsewhere names the seconds that passed, the time-out's at least (a
    // connection opened ahead waited on its own thread, up to its time-out).
    std::chrono::steady_clock::time_point abriendo;
    const std::vector<vb::Step> pasos = {
        [&] {
            // The clock starts right before Open, after any dialog, and restarts on every retry,
            // so the operator's typing is not counted as waiting.
            abriendo = std::chrono::steady_clock::now();
            gCnn.Open(gConnString, {}, {}, -1);
        },
        [&] {
            if (ValidaAdmin && !gDBName.trimmed().isEmpty()) gCnn.setDefaultDatabase(gDBName);
        },
        [&] {
            // Without ValidaAdmin the user counts as administrator, so no restricted views apply.
            // With it, a blank gDBName or a missing TA_USUARIOS (checked through gDB()) leaves
            // gEsAdmin unchanged. When MuestraError is false, the lookup is skipped and the user
            // is administrator. Otherwise the user is administrator only when the "Administrador"
            // field of the row whose nombre is gUsuario reads 1; with no row the value is "", so
            // Val gives 0.
            if (!ValidaAdmin) {
                gEsAdmin = true;
            } else if (!gDBName.trimmed().isEmpty() && gDB().ExisteTablaDB(QStringLiteral("TA_USUARIOS"))) {
                gEsAdmin =
                    !MuestraError ||
                    data::Val(DatosTabla(QStringLiteral("ta_usuarios"), gUsuario, QStringLiteral("Administrador"),
                                         QStringLiteral("nombre"), ado::adBSTR, QString(), true, false)
                                  .toString()) == 1;
            }
        },
    };
    bool yaCerrada = false;  // an open connection is closed and reopened once per call
    vb::RunSteps(pasos, [&](const vb::VbError& e) -> int {
        // A damaged file is no failed login: it is told in the program's own box.
        if (MuestraError && BaseDanada::Reportar(e)) {
            gOpenFlag = false;
            return 0;
        }
        const bool conErroresProveedor = !gCnn.Errors().isEmpty();
        // "Object already open" leads to one close and a retry. When provider errors are to be
        // shown, it skips this and goes to the boxes below.
        if (e.Number == vb::adErrObjectOpen && !yaCerrada && !(MuestraError && conErroresProveedor)) {
            yaCerrada = true;
            // Errors from Close are ignored so that the retry still happens.
            vb::RunStepsIgnoringErrors({[&] { gCnn.Close(); }});
            return vb::vbRetry;
        }
        // The specific messages are tried in a fixed order: newer schema, cut restore, disk
        // failure, held file. The first one that applies is shown, and it ends the open without a
        // retry.
        if (MuestraError && conErroresProveedor) {
            if (const auto nueva = data::MensajeBaseMasNueva(gCnn.Errors(), gConnString)) {
                vb::MsgBox(*nueva, vb::vbOKOnly + vb::vbCritical, data::TituloBaseMasNueva());
                gOpenFlag = false;
                return 0;
            }
            if (const auto cortada = data::MensajeRestauracionCortada(gCnn.Errors(), gConnString)) {
                vb::MsgBox(*cortada, vb::vbOKOnly + vb::vbCritical, QStringLiteral(" Error de Conexion a Base de Datos"));
                gOpenFlag = false;
                return 0;
            }
            if (const auto disco = data::MensajeFallaDisco(gCnn.Errors(), gConnString)) {
                vb::MsgBox(*disco, vb::vbOKOnly + vb::vbCritical, QStringLiteral(" Error de Conexion a Base de Datos"));
                gOpenFlag = false;
                return 0;
            }
            // The reported wait is the elapsed time or the connection time-out, whichever is
            // larger. With 3 s elapsed and a 15 s time-out it says 15; with 20 s elapsed it says
            // 20.
            const auto esperados = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - abriendo);
            if (const auto retenida = data::MensajeBaseRetenida(gCnn.Errors(), gConnString,
                                                                std::max(int(esperados.count()), gCnn.ConnectionTimeout()))) {
                vb::MsgBox(*retenida, vb::vbOKOnly + vb::vbCritical, QStringLiteral(" Error de Conexion a Base de Datos"));
                gOpenFlag = false;
                return 0;
            }
            // The general box shows only the first provider error. Yes clears the errors, shows
            // the dialog again, rebuilds the string and retries; No ends the open.
            const int respuesta = vb::MsgBox(mensajeErrorConexion(gCnn.Errors().Item(0)), vb::vbYesNo + vb::vbCritical,
                                             QStringLiteral(" Error de Conexion a Base de Datos"));
            if (respuesta == vb::vbYes) {
                gCnn.Errors().Clear();
                // Cancelling the dialog ends the open; PedirDatosConexion has already cleared
                // gOpenFlag.
                if (!PedirDatosConexion()) return 0;
                ArmarCadenaConexion();
                return vb::vbRetry;
            }
        } else if (MuestraError) {
            // When there are no provider errors, the operator sees only the hidden-password
            // description and gets no retry.
            vb::MsgBox(data::OcultarClave(e.Description), vb::vbOKOnly);
        }
        gOpenFlag = false;
        return 0;
    });
}

void DB_Dll::ReintentaConectar() {
    const std::vector<vb::Step> pasos = {
        [&] { gOpenFlag = false; },
        [&] { gCnn.Close(); },
        [&] { gCnn.Open(gCnn.ConnectionString(), gDB().gUsuario, gDB().gUserPassWord, -1); },
    };
    vb::RunSteps(pasos, [&](const vb::VbError& e) -> int {
        // An error because the connection is already closed is ignored, so the reopen step still
        // runs.
        if (e.Number == vb::adErrObjectClosed) return vb::vbIgnore;
        if (e.Number == vb::E_FAIL) return 0;  // the server is not there: quietly not connected
        // Other errors go to the reporter, and its answer tells RunSteps how to go on.
        return TratamientoErrores(e, {}, QStringLiteral("AbrirRecordset"));
    });
    // Only a reopened connection counts as connected; the command time-out is left
    // as it was.
    gOpenFlag = gCnn.State() == ado::adStateOpen;
}

void DB_Dll::OpenLocalADODB(const QString& ConnString, const QString& CadenaID, const QString& CadenaPWD) {
    // gDBName takes the dialog's file name even when the operator cancels; only the return value
    // reports the cancel.
    const auto elegirArchivo = [this] {
        CmdDlg().Titulo(QStringLiteral("Buscar Base de Datos"));
        CmdDlg().Filtro(QStringLiteral("Base de Datos de Microsoft Access |*.MDB"));
        CmdDlg().MostrarAbrir();
        gDBName = CmdDlg().NombreArchivo();
        return !CmdDlg().Cancelado();
    };
    // The dialog opens first only when no file is named. Nothing in this method sets gOpenFlag,
    // whatever the outcome.
    if (gDBName.trimmed().isEmpty() && !elegirArchivo()) return;

    using data::ValorConexion;
    QString claveJet;                 // the database password part, after a password error
    bool claveGuardadaUsada = false;  // gUserPassWord is tried once, then the operator is asked
    for (;;) {
        // The string is rebuilt on every pass, so a newly chosen file or password takes effect. A
        // given ConnString is used as it is, with only claveJet appended.
        const QString cadena =
            (ConnString.trimmed().isEmpty()
                 ? QStringLiteral("PROVIDER=") + gProveedor + QStringLiteral(";") + QStringLiteral("Data Source =") +
                       ValorConexion(gDBName) + QStringLiteral(";") + CadenaID + QStringLiteral("=") +
                       ValorConexion(gUsuario) + QStringLiteral(";") + CadenaPWD + QStringLiteral("=") +
                       ValorConexion(gUserPassWord) + QStringLiteral(";") + gExtended
                 : ConnString) +
            claveJet;
        try {
            gCnn.Open(cadena, {}, {}, -1);
            // gConnString is recorded only after a successful open.
            gConnString = cadena;
            return;
        } catch (...) {
            const vb::VbError e = vb::CurrentError();
            const QString estado = gCnn.Errors().isEmpty() ? QString() : gCnn.Errors().Item(0).SQLState;
            // These three states send the operator back to the file dialog, and a cancel there
            // ends the method.
            if (estado == QLatin1String("3024") || estado == QLatin1String("3051") || estado == QLatin1String("3044")) {
                if (!elegirArchivo()) return;
                continue;
            }
            if (estado == QLatin1String("3031")) {
                QString clave;
                // With gIgnoraPassWord, gUserPassWord is tried once; after that the operator is
                // asked each time, and an empty answer ends the method.
                if (gIgnoraPassWord && !claveGuardadaUsada) {
                    clave = gUserPassWord;
                    claveGuardadaUsada = true;
                } else {
                    clave = vb::InputBox(QStringLiteral("ingrese el password:"), QStringLiteral("Password Access"));
                    if (clave.isEmpty()) return;  // the operator cancelled
                }
                // Each new password replaces the previous part; it is appended after the whole
                // string, including a given ConnString.
                claveJet = QStringLiteral(" Jet OLEDB:Database Password=") + ValorConexion(clave) + QStringLiteral(";");
                continue;
            }
            // Any other error is shown with its number and hidden password, and the method ends
            // without retrying.
            vb::MsgBox(QString::number(e.Number) + QStringLiteral("  ") + data::OcultarClave(e.Description),
                       vb::vbCritical);
            return;
        }
    }
}

// ---- Error reporter ---------------------------------------------------------

QString DB_Dll::RutaLogErrores() const {
    // A non-empty gLogErr is used as it is; otherwise VKERR.LOG goes in the application folder,
    // with the separator added by RutaConBarra.
    return gLogErr.isEmpty() ? libUtil().RutaConBarra(vb::AppPath()) + QStringLiteral("VKERR.LOG") : gLogErr;
}

int DB_Dll::TratamientoErrores(const vb::VbError& CodErr, const QVariant& Botones, const QVariant& Rutina) {
    const vb::VbError error = CodErr;  // read before anything else can raise
    const QString archivo = RutaLogErrores();
    // An absent routine (invalid QVariant) is kept apart from an empty one, so the title and log
    // line can tell them apart.
    const std::optional<QString> rutina = Rutina.isValid() ? std::optional<QString>(Rutina.toString()) : std::nullopt;
    QString mensaje = VkErrLog::TextoMensaje(error.Number, data::OcultarClave(error.Description));
    const QString titulo = VkErrLog::Titulo(error.Source, rutina, 5);
    // With no Botones given, it uses Abort/Retry/Ignore with the critical icon.
    const int botones = Botones.isValid() ? Botones.toInt() : vb::vbAbortRetryIgnore + vb::vbCritical;
    // Error 0 returns 0 before anything is shown or logged.
    if (error.Number == 0) return 0;
    // A damaged file or a failing disk is told in the program's own box, and the
    // procedure left; the log keeps the error in its own words, the first of the
    // action with the file and what failed.
    QString registro = mensaje;
    // Reportar may rewrite registro. When it returns true, no box is shown, the answer counts as
    // vbAbort, and the log gets the rewritten text.
    const bool danada = BaseDanada::Reportar(error, registro);
    const int respuesta = danada ? int(vb::vbAbort) : vb::MsgBox(mensaje, botones, titulo);
    if (danada) mensaje = registro;
    // An empty message writes nothing to the log; otherwise the line records the time, routine,
    // message and answer.
    if (!mensaje.isEmpty())
        VkErrLog::Archivo(archivo).Escribir(VkErrLog::Linea(QDateTime::currentDateTime(), rutina, mensaje, respuesta));
    return respuesta;
}
