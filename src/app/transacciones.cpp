#include "app/transacciones.h"

#include "app/formatting.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"
#include "shared_library/vkerr_log.h"

#include <QDateTime>
#include <algorithm>

namespace ModGlobal {
namespace {

constexpr QChar kCR(u'\r');
const QString kCRLF = QStringLiteral("\r\n");

// Sends a statement on the main connection; a raised error is ignored (the
// provider's errors stay in the connection's collection). The statement comes
// back as the data-access object sent it.
void EnviarIgnorandoErrores(QString& sentencia) {
    vb::RunStepsIgnoringErrors({[&] {
        long afectados = 0;
        gDB().EjecutaConsultaSQL(sentencia, afectados);
    }});
}

// At most `largo` characters of a text for the error log; a longer one keeps its
// beginning and says how long it was.
QString TextoAcotado(const QString& texto, int largo) {
    if (texto.size() <= largo) return texto;
    const QString marca = QStringLiteral("\r\n... (%1 caracteres)").arg(texto.size());
    return texto.left(largo - marca.size()) + marca;
}

// True when the engine marked an error as its database's file failing under it
// (a damaged file, a disk that failed or is full): not a refused statement.
bool FalloDeLaBase(const ado::Errors& errores) {
    return std::any_of(errores.items().cbegin(), errores.items().cend(), [](const ado::Error& e) {
        return e.Failure == ado::FileFailure::Damaged || e.Failure == ado::FileFailure::Disk ||
               e.Failure == ado::FileFailure::DiskFull;
    });
}

// The failure of a script that is not to be written into the database: a line
// of the program's error log.
void RegistrarEnLog(long errorNativo, const QString& descripcion) {
    const QString ruta = RutaLogErrores();
    if (ruta.isEmpty()) return;
    VkErrLog::Archivo(ruta).Escribir(VkErrLog::Linea(
        QDateTime::currentDateTime(), QStringLiteral("GActualizarDatoScript"),
        QString::number(errorNativo) + QStringLiteral(" : ") + descripcion.trimmed(), 0));
}

int RespuestaDeReintento(int respuesta) {
    return respuesta == vb::vbRetry || respuesta == vb::vbIgnore || respuesta == vb::vbAbort ? respuesta : 0;
}

QString TextoConversion(const QString& campo) {
    const QString dosSaltos = kCRLF + kCRLF;
    return QStringLiteral("Verifique las siguientes opciones: ") + dosSaltos +
           QStringLiteral("1) Ha ingresado letras donde debe ingresar numeros") + dosSaltos +
           QStringLiteral("2) Debe ingresar una fecha y el formato es incorrecto") + dosSaltos +
           QStringLiteral("En el campo: ") + campo;
}

}  // namespace

QString ArmarScriptTransaccion(const QStringList& sentencias) {
    QString cuerpo;
    for (const QString& sentencia : sentencias)
        if (!sentencia.trimmed().isEmpty()) cuerpo += kCR + sentencia;
    if (cuerpo.isEmpty()) return QString();
    return QStringLiteral("BEGIN TRANSACTION ") + kCR + kCR + cuerpo + kCR;
}

void GActualizarDatoScript(const QStringList& sentencias, bool& error, long& errorNativo, bool sinMensajeDuplicado,
                           bool sinMensajeReferencia, QString& script, QString& textoError, bool mostrarMensaje) {
    error = false;
    const QString armado = ArmarScriptTransaccion(sentencias);
    if (armado.isEmpty()) return;
    script = armado;

    const auto reportar = [](const vb::VbError& falla) {
        return MensajeError(falla, QVariant(), QStringLiteral("GActualizarDatoScript"));
    };
    // A closed connection would take the script and the commit without a trace:
    // the save must not pass for done.
    while (gDB().gCnn.State() == ado::adStateClosed) {
        const vb::VbError cerrada(vb::adErrInvalidConnection,
                                  QStringLiteral("The connection cannot be used to perform this operation. It is "
                                                 "either closed or invalid in this context."),
                                  QStringLiteral("ADODB.Connection"));
        if (reportar(cerrada) != vb::vbRetry) {
            error = true;
            return;
        }
    }

    ado::Errors& errores = gDB().gCnn.Errors();
    long nativo = errorNativo;
    QString listado;
    QString descripcionFalla;  // the first error's words, for the log
    bool falloLaBase = false;  // the database failed under the script: nothing more is written into it
    bool abierta = false;  // "BEGIN TRANSACTION" went out and nothing has ended it yet
    const auto deshacer = [&] {
        QString rollback = QStringLiteral("ROLLBACK TRANSACTION");
        EnviarIgnorandoErrores(rollback);
        abierta = false;
    };

    // Takes the provider's errors of the last statement as the failure of the script.
    const auto tomarErrores = [&] {
        if (errores.isEmpty()) return;
        nativo = errores.Item(0).NativeError;
        error = true;
        falloLaBase = falloLaBase || FalloDeLaBase(errores);
        descripcionFalla = errores.Item(0).Description;
        listado.clear();
        const int ultimo = errores.Count() == 1 ? 0 : errores.Count() - 2;
        for (int i = 0; i <= ultimo; ++i) {
            listado += QString::number(errores.Item(i).NativeError) + QStringLiteral(" : ") +
                       errores.Item(i).Description + kCRLF;
            textoError = listado;
        }
        if ((sinMensajeDuplicado && nativo == kClaveDuplicada) || (sinMensajeReferencia && nativo == kErrorReferencia)) {
            textoError = errores.Item(0).Description;
            listado.clear();
        }
        errores.Clear();
    };

    const vb::StepResult resultado = vb::RunSteps(
        {
            [&] {
                errores.Clear();
                abierta = true;
                EnviarIgnorandoErrores(script);  // the script as sent goes back to the caller
            },
            tomarErrores,
            [&] {
                if (error) return;
                // A commit the database refuses is a failed save like any other.
                QString commit = QStringLiteral("COMMIT TRANSACTION");
                EnviarIgnorandoErrores(commit);
                tomarErrores();
                if (!error) {
                    abierta = false;
                    nativo = 0;
                }
            },
            [&] {
                if (error) deshacer();
            },
            [&] {
                // A duplicate key the caller expects (it renumbers and retries) is no error to log.
                const bool esperado = sinMensajeDuplicado && nativo == kClaveDuplicada;
                if (!error || esperado) return;
                // A database that failed under the script (a read of its file
                // failed) gets nothing more written into it: the error goes to
                // the program's own log.
                if (falloLaBase)
                    RegistrarEnLog(nativo, descripcionFalla);
                else
                    RegistrarErrorBD(script, vb::AppExeName(), nativo, listado);
            },
            [&] {
                if (!error || !mostrarMensaje || listado.trimmed().isEmpty()) return;
                // A lock held elsewhere is told in the program's words; the engine's are logged.
                if (EsEsperaAgotada(listado)) {
                    AvisarEsperaAgotada(QStringLiteral("No se ha grabado nada: vuelva a intentarlo en unos momentos."),
                                        listado, QStringLiteral("GActualizarDatoScript"));
                    return;
                }
                // A database that failed under the script is told as such: the
                // listing alone reads as a refused statement.
                const QString texto =
                    falloLaBase ? QStringLiteral("La base de datos falló mientras se grababa: no se ha grabado nada "
                                                 "y no se escribió nada más en ella.\r\n\r\n") +
                                      listado
                                : listado;
                vb::MsgBox(texto, vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador!"));
            },
        },
        reportar);
    if (abierta) deshacer();
    if (resultado.completed())
        errorNativo = nativo;
    else
        error = true;
}

void RegistrarErrorBD(const QString& script, const QString& proceso, long errorNativo, const QString& descripcion) {
    const QString nombre = proceso.isEmpty() ? vb::AppExeName() : proceso;
    ado::Recordset rs;
    const auto asignar = [&rs](const char* columna, const QVariant& valor) {
        rs.Fields().Item(QLatin1String(columna)).setValue(valor);
    };
    vb::RunStepsIgnoringErrors({
        [&] {
            QString sql = QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) ");
            gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenDynamic, ado::adLockOptimistic);
        },
        [&] { rs.AddNew(); },
        [&] { asignar("Proceso", nombre); },
        [&] { asignar("fecha", FormatearFecha(QDateTime::currentDateTime(), FormatoFechaHora())); },
        [&] { asignar("Error", static_cast<qint32>(errorNativo)); },
        [&] { asignar("Descripcion", libUtil().AlinearIzquierda(descripcion, 250)); },
        [&] { asignar("SQL", TextoAcotado(script, kLargoSqlError)); },
        [&] { asignar("pc", libSistema().NombreEquipo()); },
        [&] { asignar("Usuario", gDB().gUsuario); },
        [&] { rs.Update(); },
        [&] { gDB().CierraRecordset(rs); },
    });
}

int16_t TratarErrorGrabacion(const vb::VbError& error, const QString& campo) {
    constexpr int kEstilo = vb::vbCritical + vb::vbOKOnly;
    if (error.Number == vb::adErrWrongType) {
        vb::MsgBox(TextoConversion(campo), kEstilo, QStringLiteral("Error en conversion de datos"));
        return 0;
    }
    ado::Errors& errores = gDB().gCnn.Errors();
    const auto alReportero = [&] {
        return static_cast<int16_t>(
            RespuestaDeReintento(MensajeError(error, QVariant(), QStringLiteral("Actualizar Datos"))));
    };
    if (errores.isEmpty()) return alReportero();

    const ado::Error primero = errores.Item(0);
    const QString descripcion = QStringLiteral("Descripcion del Error: ") + QString::number(primero.NativeError) +
                                QStringLiteral(" - ") + primero.Description;
    switch (primero.NativeError) {
        case 1010:
            vb::MsgBox(TextoConversion(campo), kEstilo, QStringLiteral("Error en conversion de datos "));
            break;
        case 515:
            vb::MsgBox(descripcion, kEstilo, QStringLiteral("Error en conversion de datos - NULOS NO PERMITIDO"));
            break;
        case kClaveDuplicada:
            vb::MsgBox(descripcion + kCRLF + kCRLF +
                           QStringLiteral("La grabacion se ha cancelado... Cambie el campo principal e intente "
                                          "grabar nuevamente"),
                       kEstilo, QStringLiteral("Clave Duplicada"));
            break;
        default: return alReportero();
    }
    errores.Clear();
    return 0;
}

}  // namespace ModGlobal
