/*
 * Reads and writes the suite's shared settings INI to style windows. The toolbar style and the
 * skin number are kept in two globals. A skin number maps to a path below the application folder,
 * and that file is loaded as the window's style sheet. AplicarIconoYEstilo copies gFlatToolbars
 * onto the toolbars, so LeerFlatToolbars's result must be stored there first, as IniciarAplicacion
 * does; otherwise the toolbars get 0. The print-receipt toggle is keyed by gPuestoUsuario, so it
 * is read or written only after start-up has built that key.
 */
#include "app/estilos.h"

#include "app/archivos_datos.h"
#include "app/inicio.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_ini.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QWidget>

namespace ModGlobal {

// Stays 0 until start-up assigns LeerFlatToolbars's result to it.
double gFlatToolbars = 0;
// Overwritten on each AplicarSkin call, even when the skin file then fails to open.
int gSkin = 0;

namespace {

const QString kSeccionPersonal = QStringLiteral("Configuraciones Personales");

// Every read of the settings file goes through here, with the caller's default handed on to
// LeerIni.
QString leerIni(const QString& seccion, const QString& clave, const QString& porDefecto) {
    return libIni().LeerIni(QLatin1String(kArchivoIni), seccion, clave, porDefecto);
}

}  // namespace

double LeerFlatToolbars(const QString& puesto) {
    // A workstation without the key is handed the text default "1", which is then made a number
    // like any stored value.
    return ValorNumerico(leerIni(puesto, QStringLiteral("FlatToolbars"), QStringLiteral("1")));
}

Skin SkinDeEstilo(int estilo) {
    // Any number not listed, including 0 and negatives, falls to the default skin.
    switch (estilo) {
        case 1: return {QStringLiteral("Styles/Vista.cjstyles"), {}};
        case 2: return {QStringLiteral("Styles/WinXP.Luna.cjstyles"), {}};
        case 3: return {QStringLiteral("Styles/WinXP.Royale.cjstyles"), {}};
        case 4: return {QStringLiteral("Styles/iTunes"), QStringLiteral("Normalitunes.ini")};
        default: return {QStringLiteral("Styles/Office2007.cjstyles"), {}};
    }
}

QString ArchivoSkin(const Skin& skin) {
    const QString ruta = libUtil().RutaConBarra(vb::AppPath()) + skin.ruta;
    // Only skin 4 names a file inside a folder. With an application folder "C:/App/", skin 4 gives
    // "C:/App/Styles/iTunes/Normalitunes.ini" and skin 1 gives "C:/App/Styles/Vista.cjstyles".
    return skin.argumento.isEmpty() ? ruta : QDir(ruta).filePath(skin.argumento);
}

void AplicarSkin(QWidget& ventana) {
    // The section is per Windows user, so each user on a shared workstation keeps their own skin.
    const QString usuario = libSistema().UsuarioWindows().toUpper();
    gSkin = AEntero16(ValorNumerico(leerIni(usuario + QStringLiteral("Styles"), QStringLiteral("Styles"),
                                             QStringLiteral("1"))));
    // A sheet that cannot be opened is skipped quietly, and the window keeps its current style
    // sheet.
    QFile hoja(ArchivoSkin(SkinDeEstilo(gSkin)));
    if (hoja.open(QIODevice::ReadOnly)) ventana.setStyleSheet(QString::fromUtf8(hoja.readAll()));
}

void AplicarIconoYEstilo(QWidget& ventana) {
    vb::RunStepsIgnoringErrors({
        [&] {
            const QString icono = QDir::current().filePath(QStringLiteral("varkelo.ico"));
            // An icon the window already has is kept. The file is looked for in the current
            // working folder, not the application folder.
            if (ventana.windowIcon().isNull() && QFileInfo(icono).isFile()) ventana.setWindowIcon(QIcon(icono));
        },
        [&] {
            // The frame window's class name is matched without regard to case, and that window's
            // toolbars are left as they are.
            if (QString::fromLatin1(ventana.metaObject()->className()).compare(QLatin1String("FRMMDI"),
                                                                               Qt::CaseInsensitive) == 0)
                return;
            for (const char* nombre : {"Utilvex1", "TBarRep1", "Util0011"}) {
                QObject* control = ventana.findChild<QObject*>(QLatin1String(nombre));
                // indexOfProperty sees only declared properties, so a control named the same but
                // without a StyleBar property is left alone.
                if (control && control->metaObject()->indexOfProperty("StyleBar") >= 0)
                    control->setProperty("StyleBar", gFlatToolbars);
            }
        },
        // The window's pending events run (its styling is painted), but not the
        // operator's keys and clicks: a window loaded in the middle of an action
        // (the cost-centre window of a save) must not let them start another one
        // there. They wait for the window's own loop.
        [&] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); },
    });
}

int LeerImprimeReciboPago() {
    // With no key the default "0" gives 0. The value passes through AEntero16 like the skin
    // number.
    return AEntero16(
        ValorNumerico(leerIni(kSeccionPersonal, gPuestoUsuario + QStringLiteral("ImprimeReciboPago"), QStringLiteral("0"))));
}

void GrabarImprimeReciboPago(int valor) {
    // The value is written as decimal text, the form LeerImprimeReciboPago reads back.
    libIni().EscribirIni(QLatin1String(kArchivoIni), kSeccionPersonal, gPuestoUsuario + QStringLiteral("ImprimeReciboPago"),
                         QString::number(valor));
}

}  // namespace ModGlobal
