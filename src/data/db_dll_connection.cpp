/*
 * Builds the operator messages that OpenServerADODB shows when the provider's errors report a
 * file-level failure instead of a login problem. Each Mensaje function scans the connection's
 * error collection and returns text for the first error of its kind, or nothing, so the caller can
 * try them in turn and show the first that exists. The database is named by the file the embedded
 * engine maps it to, or by the connection's "database" value. Checks that depend on the embedded
 * engine return nothing in a program without one.
 */
#include "data/db_dll_connection.h"

#include "platform/ado/engine.h"
#include "platform/ado/shell_words.h"
#include "platform/ado/stored_schema.h"

#include <algorithm>

namespace data {
namespace {

// The database's file as the operator knows it, from the connection string.
QString NombreDeLaBase(const QString& cadena) {
    // The "database" key is parsed and trimmed. If the engine maps it to no file, or there is no
    // engine, the name is used as written.
    const QString base = ado::ParseConnectionString(cadena).value(QStringLiteral("database")).trimmed();
    const ado::EmbeddedEngine* embebido = ado::kProgramEngines.embedded;
    const QString archivo = embebido ? embebido->databaseFile(base) : QString();
    return archivo.isEmpty() ? base : archivo;
}

// The copy whose restore into `archivo` was cut short, or is under way; nothing
// in a program without the embedded engine.
std::optional<QString> RestauracionCortada(const QString& archivo) {
    const ado::EmbeddedEngine* embebido = ado::kProgramEngines.embedded;
    // The embedded engine's record of a cut-short or running restore decides the result.
    return embebido ? embebido->restoreCutShort(archivo) : std::nullopt;
}

}  // namespace

// Errors are scanned in order, and the first of kind Names, System, Disk or DiskFull decides the
// message; other kinds are passed over.
std::optional<QString> MensajeFallaDisco(const ado::Errors& errores, const QString& cadena) {
    for (const ado::Error& e : errores.items()) {
        if (e.Failure == ado::FileFailure::Names) {
            // The message gives the file and how many names it has.
            return QStringLiteral("No se pudo abrir la base de datos \"%1\": el archivo \"%2\" tiene %3 nombres "
                                  "(enlaces duros, como los que deja una copia de la carpeta hecha con \"cp -al\"), y lo "
                                  "que se grabara en él cambiaría también el archivo bajo los otros nombres.")
                       .arg(NombreDeLaBase(cadena), e.File, QString::number(e.FileNames)) +
                   QStringLiteral("\r\n\r\nNo es un problema del usuario ni de la contraseña: haga una copia verdadera "
                                  "de la base (\"mvpagos-db backup\", o \"cp\" sin \"-l\") y use esa, o borre los "
                                  "otros nombres del archivo; luego vuelva a iniciar el programa.");
        }
        if (e.Failure == ado::FileFailure::System)
            return QStringLiteral("No se pudo abrir la base de datos \"%1\": el sistema rechazó una operación sobre sus "
                                  "archivos (un bloqueo, el índice compartido de su diario, un permiso), sin que fallara "
                                  "el disco. El sistema informó \"%2\".")
                       .arg(NombreDeLaBase(cadena), e.Description.trimmed()) +
                   QStringLiteral("\r\n\r\nNo es un problema del usuario ni de la contraseña: avise al administrador "
                                  "para que lo revise, y vuelva a iniciar el programa.");
        // Kinds other than Names, System, Disk and DiskFull go on to the next error.
        if (e.Failure != ado::FileFailure::Disk && e.Failure != ado::FileFailure::DiskFull) continue;
        // The same flag picks both what failed and the advice, so a full disk never gets the "do
        // not restore" warning.
        const bool lleno = e.Failure == ado::FileFailure::DiskFull;
        const QString falla = lleno ? QStringLiteral("el disco que la guarda está lleno")
                                    : QStringLiteral("falló una lectura o escritura del disco que la guarda");
        const QString consejo =
            lleno ? QStringLiteral("libere espacio en ese disco o avise al administrador")
                  : QStringLiteral("el archivo quedó como estaba; avise al administrador para que revise ese disco, y "
                                   "no restaure ninguna copia de seguridad antes de que esté revisado");
        return QStringLiteral("No se pudo abrir la base de datos \"%1\": %2. El disco informó \"%3\".")
                   .arg(NombreDeLaBase(cadena), falla, e.Description.trimmed()) +
               QStringLiteral("\r\n\r\nNo es un problema del usuario ni de la contraseña: ") + consejo +
               QStringLiteral(", y vuelva a iniciar el programa.");
    }
    return std::nullopt;
}

std::optional<QString> MensajeBaseMasNueva(const ado::Errors& errores, const QString& cadena) {
    for (const ado::Error& e : errores.items()) {
        if (e.Failure != ado::FileFailure::Newer) continue;
        // The numbers are filled in by separate arg calls. For example, Version 7 against
        // kSchemaVersion 5 reads "versión 7 … hasta la versión 5".
        return QStringLiteral("La base de datos \"%1\" fue preparada por una versión más nueva del programa: lleva la "
                              "versión %2 de su esquema, y este programa conoce hasta la versión %3.")
                   .arg(NombreDeLaBase(cadena))
                   .arg(e.Version)
                   .arg(ado::kSchemaVersion) +
               QStringLiteral("\r\n\r\nNo se ha grabado nada. Este puesto debe actualizarse: avise al administrador "
                              "para que instale en él la versión nueva del programa, y vuelva a iniciarlo.");
    }
    return std::nullopt;
}

// The one title for the newer-schema box.
QString TituloBaseMasNueva() { return QStringLiteral("Base de datos de una versión más nueva"); }

std::optional<QString> MensajeBaseRetenida(const ado::Errors& errores, const QString& cadena, int espera) {
    const auto retenida = [](const ado::Error& e) { return e.Failure == ado::FileFailure::Held; };
    // One Held error is enough; with none, the function returns nothing.
    if (std::none_of(errores.items().cbegin(), errores.items().cend(), retenida)) return std::nullopt;
    // Exactly 1 gives "1 segundo"; 15 gives "15 segundos".
    const QString segundos = espera == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(espera);
    const QString archivo = NombreDeLaBase(cadena);
    // A restore at work bears its mark until it is done.
    if (const auto copia = RestauracionCortada(archivo))
        return QStringLiteral("No se pudo abrir la base de datos \"%1\": una restauración de la copia de seguridad "
                              "\"%2\" (\"mvpagos-db restore\") la está escribiendo, y no terminó en %3.")
                   .arg(archivo, *copia, segundos) +
               QStringLiteral("\r\n\r\nNo es un problema del usuario ni de la contraseña: espere a que la restauración "
                              "termine y vuelva a iniciar el programa.");
    return QStringLiteral("No se pudo abrir la base de datos \"%1\": otro programa la tiene tomada para sí solo, por "
                          "ejemplo una restauración de una copia de seguridad (\"mvpagos-db restore\"), y no la "
                          "liberó en %2.")
               .arg(NombreDeLaBase(cadena), segundos) +
           QStringLiteral("\r\n\r\nNo es un problema del usuario ni de la contraseña: espere a que ese programa "
                          "termine y vuelva a iniciar el programa.");
}

std::optional<QString> MensajeRestauracionCortada(const ado::Errors& errores, const QString& cadena) {
    const ado::EmbeddedEngine* embebido = ado::kProgramEngines.embedded;
    if (!embebido) return std::nullopt;
    // It needs an error with the engine's not-a-database native code and a restore mark for the
    // file; without either, it returns nothing, and the caller's later checks handle the error.
    const auto noEsBase = [embebido](const ado::Error& e) { return e.NativeError == embebido->nativeNotADb; };
    if (std::none_of(errores.items().cbegin(), errores.items().cend(), noEsBase)) return std::nullopt;
    const QString archivo = NombreDeLaBase(cadena);
    const auto copia = embebido->restoreCutShort(archivo);
    if (!copia) return std::nullopt;
    // The rerun command shell-quotes both paths so it can be pasted; the copy also appears plain
    // in the sentence.
    return QStringLiteral("No se pudo abrir la base de datos \"%1\": una restauración de una copia de seguridad "
                          "(\"mvpagos-db restore\") sobre ella se cortó antes de terminar, y el archivo no es una base "
                          "de datos hasta que la restauración se haga entera. Quedó como estaba.")
               .arg(archivo) +
           QStringLiteral("\r\n\r\nNo es un problema del usuario ni de la contraseña: avise al administrador para que "
                          "vuelva a ejecutar la restauración con la misma copia, \"%1\": mvpagos-db restore %2 %3; "
                          "luego vuelva a iniciar el programa.")
               .arg(*copia, ado::ShellQuoted(*copia), ado::ShellQuoted(archivo));
}

}  // namespace data
