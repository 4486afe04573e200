#include "shared_library/lib_ini.h"

#include "platform/vb/cp1252.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "shared_library/global_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>
#include <optional>

namespace {

constexpr long kPathFileAccessError = 75;

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// The lines of a file and how they are stored. The files are Windows-1252; one
// that an editor saved as UTF-8 begins with a byte-order mark, which is no part of
// its first line: the text after it is read as UTF-8 when it is valid UTF-8 (else
// as Windows-1252), and a write keeps the mark and the encoding.
struct IniText {
    QStringList lines;
    QByteArray mark;  // the byte-order mark the file began with, or nothing
    bool utf8 = false;

    QByteArray encode(const QString& line) const { return utf8 ? line.toUtf8() : vb::ToCp1252(line); }
};

IniText readText(const QString& path) {
    IniText text;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return text;
    QByteArray bytes = file.readAll();
    QString decoded;
    if (bytes.startsWith(kUtf8Bom)) {
        text.mark = kUtf8Bom;
        bytes.remove(0, kUtf8Bom.size());
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        decoded = utf8.decode(bytes);
        text.utf8 = !utf8.hasError();
    }
    if (!text.utf8) decoded = vb::FromCp1252(bytes);
    text.lines = decoded.split(QLatin1Char('\n'));
    for (QString& line : text.lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!text.lines.isEmpty() && text.lines.last().isEmpty()) text.lines.removeLast();  // after the last line end
    return text;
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
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder.filePath(entry);
    return folder.filePath(name);
}

QString LibIni::LeerIni(const QString& archivo, const QString& seccion, const QString& clave,
                        const QString& porDefecto) const {
    const QStringList lines = readText(RutaArchivo(archivo)).lines;
    const auto span = findSection(lines, seccion);
    if (!span) return porDefecto;
    const auto at = findKey(lines, *span, clave);
    return at ? valueOf(lines[*at]) : porDefecto;
}

void LibIni::EscribirIni(const QString& archivo, const QString& seccion, const QString& clave,
                         const QString& valor) const {
    const QString path = RutaArchivo(archivo);
    IniText text = readText(path);
    QStringList& lines = text.lines;
    // A line break inside a value would turn it into lines of their own.
    QString value = valor;
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString entry = clave.trimmed() + QLatin1Char('=') + value;
    if (const auto span = findSection(lines, seccion)) {
        if (const auto at = findKey(lines, *span, clave)) {
            lines[*at] = entry;
        } else {
            qsizetype insertAt = span->end;  // after the section's last non-blank line
            while (insertAt > span->header + 1 && lines[insertAt - 1].trimmed().isEmpty()) --insertAt;
            lines.insert(insertAt, entry);
        }
    } else {
        lines << QLatin1Char('[') + seccion.trimmed() + QLatin1Char(']') << entry;
    }
    // The new text replaces whatever the name points to: never write through a
    // link, which could name a database beside the INI.
    QSaveFile file(path);
    bool ok = !QFileInfo(path).isSymLink() && file.open(QIODevice::WriteOnly);
    if (ok) {
        QByteArray bytes = text.mark;
        for (const QString& line : lines) bytes += text.encode(line) + "\r\n";
        ok = file.write(bytes) == bytes.size() && file.commit();
    }
    if (!ok) throw vb::VbError(kPathFileAccessError, QStringLiteral("Path/File access error"), QStringLiteral("LibIni"));
}

LibIni& libIni() { return shared_library::GlobalInstance<LibIni>(); }
void resetLibIni() { shared_library::ResetGlobal<LibIni>(); }
