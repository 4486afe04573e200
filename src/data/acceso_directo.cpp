/*
 * Writes a desktop entry file that starts the program. The entry text is built from the program
 * path, which becomes the name, the command and the icon, and is then saved under a fixed file
 * name in the given folder. The command path is escaped twice: once as a quoted argument, and
 * again as a string value, because the Exec value is first read as a string and only then split
 * into arguments.
 */
#include "data/acceso_directo.h"

#include "platform/vb/vb_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace data {

namespace {

// A value of type string: "\" written as "\\", a tab as "\t".
QString valorTexto(QString texto) {
    // Backslashes are doubled before tabs are replaced, so the backslash added for "\t" is not
    // doubled in turn.
    texto.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    texto.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return texto;
}

// One argument of the command, always quoted: inside the quotes '"', '`', '$'
// and '\' are escaped, and a field code's "%" is doubled.
QString argumentoComando(const QString& argumento) {
    // For example, /a$b%c becomes "/a\$b%%c", which valorTexto then writes as "/a\\$b%%c".
    QString citado;
    for (const QChar c : argumento) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            citado += QLatin1Char('\\');
        citado += c;
        // A single "%" in Exec starts a field code, so a literal one is written as "%%".
        if (c == QLatin1Char('%')) citado += QLatin1Char('%');
    }
    return QLatin1Char('"') + citado + QLatin1Char('"');
}

}  // namespace

QString EntradaEscritorio(const QString& programa) {
    // A line break would end the Exec key and start a new line in the file.
    if (programa.contains(QLatin1Char('\n')) || programa.contains(QLatin1Char('\r')))
        throw vb::VbError(5, QStringLiteral("Invalid procedure call or argument"), programa);
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "Icon=%3\n"
                          "Terminal=false\n")
        .arg(valorTexto(QFileInfo(programa).completeBaseName()), valorTexto(argumentoComando(programa)),
             valorTexto(programa));
}

QString CrearAccesoDirecto(const QString& carpetaEscritorio, const QString& programa) {
    if (carpetaEscritorio.isEmpty() || !QFileInfo(carpetaEscritorio).isDir())
        throw vb::VbError(vb::kPathNotFound, QStringLiteral("Path not found"), carpetaEscritorio);
    const QString ruta = QDir(carpetaEscritorio).filePath(QLatin1String(kArchivoAccesoDirecto));
    const QByteArray contenido = EntradaEscritorio(programa).toUtf8();
    // QSaveFile only replaces the earlier shortcut on commit, so a failed write leaves the old
    // file whole.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(contenido) != contenido.size() || !archivo.commit())
        throw vb::VbError(75, QStringLiteral("Path/File access error"), ruta);
    // The mode is 0755: the owner can also write, while group and others can read and execute.
    QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return ruta;
}

}  // namespace data
