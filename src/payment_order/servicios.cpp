/*
 * Hands the program's services to shared modules before the main window is built.
 * PrepararConsultas is registered with ModGlobal as the preparation step for queries: it points
 * the shared lookup object at the database's connection string and the definition file.
 * InstalarServicios also calls files::NotifyInBoxes and sends the access dialog's list errors to
 * ModGlobal::MensajeError. InstalarTraduccionQt loads Qt's Spanish translation once and installs
 * it.
 */
#include "payment_order/servicios.h"

#include "app/inicio.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "data/frm_acceso.h"
#include "lookup/definiciones.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/files/own_files.h"
#include "platform/vb/interaction.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void PrepararConsultas(const QString& rutaMascara) {
    Lib_ClsCons3& consulta = gConsulta();
    consulta.gConnString = gDB().gConnString;
    consulta.gUsarMascarasConsultas = true;
    consulta.gRutaMascaraConsultas = rutaMascara;
    // The path is resolved before the check. The default definitions are created only when no
    // regular file is found there.
    if (!QFileInfo(ModGlobal::ResolverRuta(rutaMascara)).isFile()) ModGlobal::CrearMascaraConsultas();
}

QTranslator* InstalarTraduccionQt() {
    // Static because installTranslator keeps only a pointer, so the translator must outlive this
    // call. If the load fails, nothing is installed and null is returned.
    static QTranslator traduccion;
    if (!traduccion.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(&traduccion))
        return nullptr;
    return &traduccion;
}

void InstalarServicios() {
    files::NotifyInBoxes();
    ModGlobal::SetPreparacionConsultas(PrepararConsultas);
    frmAcceso::SetReporterLista(
        [](const vb::VbError& error, const QString& rutina) { return ModGlobal::MensajeError(error, {}, rutina); });
}
