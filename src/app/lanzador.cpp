/*
 * Starts a sibling program from the application folder and passes it the session's connection and
 * user. MenuExes runs four steps through vb::RunSteps. They cut the extra argument, build the
 * parameter string with ArmarParametros from gDB and the globals, then resolve the program file
 * with RutaPrograma and start it detached. The last step warns when no process number came back. A
 * raised error goes to MensajeError under the routine name "MenuExes".
 */
#include "app/lanzador.h"

#include "app/acceso.h"
#include "app/inicio.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

#include <QFileInfo>
#include <QProcess>

namespace ModGlobal {

QString ArmarParametros(const QString& servidor, const QString& base, const QString& usuario, const QString& clave,
                        const QString& adicional, const QString& usuarioLogeado, const QString& caja) {
    // Each value is placed between its "@name=" label and the next ";" exactly as given, with no
    // quoting.
    return QStringLiteral(" ; @server=") + servidor + QStringLiteral("; @dbname=") + base +
           QStringLiteral("; @usuario=") + usuario + QStringLiteral("; @Password=") + clave +
           QStringLiteral("; @ParametroAdicional=") + adicional + QStringLiteral("; ") +
           QLatin1String(kMarcaParametros) + QStringLiteral(" ; @UsuarioLogeado = ") + usuarioLogeado +
           QStringLiteral("; @Caja=") + caja + QLatin1Char(';');
}

QString RutaPrograma(const QString& programa) {
    const QString carpeta = libUtil().RutaConBarra(vb::AppPath());
    QString ruta;
    // mid(6) drops the six characters of the "SHELL:" prefix. A path with backslashes is used as
    // given, with '/' in their place. "SHELL:ventas.exe" becomes the folder plus "ventas.exe", and
    // a plain "ventas.exe" the folder plus the name.
    if (programa.contains(QLatin1Char('\\')))
        ruta = programa.mid(6).replace(QLatin1Char('\\'), QLatin1Char('/'));
    else if (programa.contains(QLatin1String("SHELL"), Qt::CaseInsensitive))
        ruta = carpeta + programa.mid(6);
    else
        ruta = carpeta + programa;
    // Only programs of the application folder itself are started.
    const QFileInfo archivo(ruta);
    // canonicalFilePath resolves links and "..", and is empty for a folder that does not exist.
    // Compared in that form with the application folder, the program's folder must be that very
    // folder; a subfolder does not pass.
    const QString carpetaPrograma = QFileInfo(archivo.absolutePath()).canonicalFilePath();
    if (archivo.fileName().isEmpty() || carpetaPrograma.isEmpty() ||
        carpetaPrograma != QFileInfo(vb::AppPath()).canonicalFilePath())
        throw vb::VbError(75, QStringLiteral("Path/File access error"), ruta);
    return archivo.absoluteFilePath();
}

void MenuExes(QString& programa, QString& adicional, long& idProceso) {
    QString parametros;
    vb::RunSteps(
        {
            [&] {
                // Only the text after the first blank is passed on, so "X 12 A" becomes "12 A".
                // Without a blank the value stays whole.
                if (const qsizetype blanco = adicional.indexOf(QLatin1Char(' ')); blanco >= 0)
                    adicional = adicional.mid(blanco + 1);
            },
            [&] {
                parametros = ArmarParametros(gDB().gServidor, gDB().gDBName, gDB().gUsuario, gDB().gUserPassWord,
                                             adicional, gUsuarioLogeado, gCaja);
            },
            [&] {
                const QString ruta = RutaPrograma(programa);
                if (!QFileInfo(ruta).isFile()) throw vb::VbError(vb::kFileNotFound, QStringLiteral("File not found"), ruta);
                // proceso starts at 0 and takes the started process's number only when
                // startDetached succeeds; a failed start raises error 5 instead.
                qint64 proceso = 0;
                // The parameter string is the program's one argument; no shell reads it.
                if (!QProcess::startDetached(ruta, {parametros}, QString(), &proceso))
                    throw vb::VbError(5, QStringLiteral("Invalid procedure call or argument"), ruta);
                idProceso = static_cast<long>(proceso);
            },
            [&] {
                if (idProceso == 0)
                    vb::MsgBox(QStringLiteral("Opcion no Implementada!") + QLatin1Char('\r') +
                                   QStringLiteral("Comuniquese con su proveedor de sistemas"),
                               vb::vbCritical, QStringLiteral("Atención"));
            },
        },
        [](const vb::VbError& error) { return MensajeError(error, {}, QStringLiteral("MenuExes")); });
}

}  // namespace ModGlobal
