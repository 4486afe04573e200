#include "shared_library/lib_ini.h"

#include "platform/vb/archivo_propio.h"
#include "platform/vb/cp1252.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "shared_library/global_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

constexpr long kPathFileAccessError = 75;

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// A settings file is a few kilobytes; one larger than this is not read.
constexpr qint64 kMaximoIni = 4 * 1024 * 1024;

bool esAscii(const QByteArray& bytes) {
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<uchar>(c) < 0x80; });
}

std::optional<QString> comoUtf8(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

// The lines of a file and how they are stored. The files are Windows-1252, but an
// editor may have saved one as UTF-8, with a byte-order mark or without one, and
// another program may have added a Windows-1252 line to it: each line is read as
// UTF-8 when it is valid UTF-8, else as Windows-1252. The mark is no part of the
// first line. A write keeps every line it does not change byte for byte and the
// mark, and writes a changed line in the file's own encoding: the one most of its
// lines beyond ASCII are in, UTF-8 on a tie when the file is marked.
struct IniText {
    QStringList lines;
    QList<QByteArray> stored;  // each line's bytes as read; null for a line changed since
    QByteArray mark;           // the byte-order mark the file began with, or nothing
    bool utf8 = false;
    ArchivoPropio::Lectura::Estado estado = ArchivoPropio::Lectura::Falta;
    QString motivo;  // why it was not read

    void set(qsizetype at, const QString& line) {
        lines[at] = line;
        stored[at] = QByteArray();
    }
    void insert(qsizetype at, const QString& line) {
        lines.insert(at, line);
        stored.insert(at, QByteArray());
    }
    QByteArray bytes() const {
        QByteArray out = mark;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            out += stored[i].isNull() ? (utf8 ? lines[i].toUtf8() : vb::ToCp1252(lines[i])) : stored[i];
            out += "\r\n";
        }
        return out;
    }
};

IniText readText(const QString& path) {
    IniText text;
    ArchivoPropio::Lectura lectura = ArchivoPropio::Leer(path, kMaximoIni);
    text.estado = lectura.estado;
    text.motivo = lectura.motivo;
    QByteArray& bytes = lectura.bytes;
    if (bytes.startsWith(kUtf8Bom)) {
        text.mark = kUtf8Bom;
        bytes.remove(0, kUtf8Bom.size());
    }
    int enUtf8 = 0, en1252 = 0;
    QList<QByteArray> raw = bytes.split('\n');
    if (!raw.isEmpty() && raw.last().isEmpty()) raw.removeLast();  // after the last line end
    for (QByteArray& line : raw) {
        if (line.endsWith('\r')) line.chop(1);
        if (esAscii(line)) {
            text.lines << QString::fromLatin1(line);
        } else if (const auto utf8 = comoUtf8(line)) {
            text.lines << *utf8;
            ++enUtf8;
        } else {
            text.lines << vb::FromCp1252(line);
            ++en1252;
        }
        text.stored << line;
    }
    text.utf8 = enUtf8 > en1252 || (enUtf8 == en1252 && !text.mark.isEmpty());
    return text;
}

QString avisoNoLeido(const QString& path, const QString& motivo) {
    return QStringLiteral("No se lee el archivo de configuración %1: %2. Se usan los valores predeterminados.")
        .arg(QDir::toNativeSeparators(path), motivo);
}

// The section name of a "[name]" line.
std::optional<QString> sectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

bool sameName(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// The key name of a "key=value" line.
std::optional<QString> keyOf(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.trimmed().startsWith(QLatin1Char(';'))) return std::nullopt;
    return line.left(eq).trimmed();
}

QString valueOf(const QString& line) {
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

// Position of a section's header line and the end of its body (the next section
// header or the end of the file); nothing when the section is missing.
struct SectionSpan {
    qsizetype header;
    qsizetype end;
};

std::optional<SectionSpan> findSection(const QStringList& lines, const QString& section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionOf(lines[i]);
        if (!name || !sameName(*name, section)) continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !sectionOf(lines[end])) ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<qsizetype> findKey(const QStringList& lines, const SectionSpan& span, const QString& key) {
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const auto name = keyOf(lines[i]);
        if (name && sameName(*name, key)) return i;
    }
    return std::nullopt;
}

}  // namespace

QString LibIni::RutaArchivo(const QString& archivo) const {
    const QFileInfo info(archivo);
    const QDir folder(info.isAbsolute() ? info.absolutePath() : QDir(vb::AppPath()).filePath(info.path()));
    const QString name = info.fileName();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return QDir::cleanPath(folder.filePath(entry));
    return QDir::cleanPath(folder.filePath(name));
}

QString LibIni::LeerIni(const QString& archivo, const QString& seccion, const QString& clave,
                        const QString& porDefecto) const {
    const QString path = RutaArchivo(archivo);
    const IniText text = readText(path);
    if (text.estado == ArchivoPropio::Lectura::Rechazado) ArchivoPropio::Avisar(path, avisoNoLeido(path, text.motivo));
    const QStringList& lines = text.lines;
    const auto span = findSection(lines, seccion);
    if (!span) return porDefecto;
    const auto at = findKey(lines, *span, clave);
    return at ? valueOf(lines[*at]) : porDefecto;
}

void LibIni::EscribirIni(const QString& archivo, const QString& seccion, const QString& clave,
                         const QString& valor) const {
    const QString path = RutaArchivo(archivo);
    IniText text = readText(path);
    // A file that cannot be read is not replaced: what it holds would be lost.
    if (text.estado == ArchivoPropio::Lectura::Rechazado) {
        ArchivoPropio::Avisar(path, avisoNoLeido(path, text.motivo));
        throw vb::VbError(kPathFileAccessError, QStringLiteral("Path/File access error"), QStringLiteral("LibIni"));
    }
    const QStringList& lines = text.lines;
    // A line break inside a value would turn it into lines of their own.
    QString value = valor;
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString entry = clave.trimmed() + QLatin1Char('=') + value;
    if (const auto span = findSection(lines, seccion)) {
        if (const auto at = findKey(lines, *span, clave)) {
            text.set(*at, entry);
        } else {
            qsizetype insertAt = span->end;  // after the section's last non-blank line
            while (insertAt > span->header + 1 && lines[insertAt - 1].trimmed().isEmpty()) --insertAt;
            text.insert(insertAt, entry);
        }
    } else {
        text.insert(lines.size(), QLatin1Char('[') + seccion.trimmed() + QLatin1Char(']'));
        text.insert(lines.size(), entry);
    }
    // The new text takes the name in one step, written beside it first: nothing
    // is written through a link put under the name meanwhile, which could name a
    // database beside the INI, and a failed write leaves the INI as it was.
    if (!ArchivoPropio::Reemplazar(path, text.bytes(), path + QStringLiteral(".AUX")))
        throw vb::VbError(kPathFileAccessError, QStringLiteral("Path/File access error"), QStringLiteral("LibIni"));
}

LibIni& libIni() { return shared_library::GlobalInstance<LibIni>(); }
void resetLibIni() { shared_library::ResetGlobal<LibIni>(); }
