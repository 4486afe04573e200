#include "shared_library/lib_ini.h"

#include "platform/files/own_files.h"
#include "platform/vb/cp1252.h"
#include "platform/vb/regional.h"
#include "shared_library/global_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// A settings file is a few kilobytes; one larger than this is not read.
constexpr qint64 kIniLimit = 4 * 1024 * 1024;

bool isAscii(const QByteArray& bytes) {
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<uchar>(c) < 0x80; });
}

std::optional<QString> asUtf8(const QByteArray& bytes) {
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
    QList<QByteArray> ends;    // each line's end as read ("\r\n", "\n", "\r"; none after the last)
    QByteArray end = "\r\n";   // the file's own line end, taken by a new line
    QByteArray mark;           // the byte-order mark the file began with, or nothing
    bool utf8 = false;
    bool binary = false;       // it holds a NUL byte: no text file
    files::Reading::State state = files::Reading::Missing;
    QString reason;  // why it was not read

    void set(qsizetype at, const QString& line) {
        lines[at] = line;
        stored[at] = QByteArray();
    }
    void insert(qsizetype at, const QString& line) {
        lines.insert(at, line);
        stored.insert(at, QByteArray());
        ends.insert(at, end);
    }
    QByteArray bytes() const {
        QByteArray out = mark;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            out += stored[i].isNull() ? (utf8 ? lines[i].toUtf8() : vb::ToCp1252(lines[i])) : stored[i];
            // A last line without its end that is last no longer gets the file's.
            out += ends[i].isEmpty() && i + 1 < lines.size() ? end : ends[i];
        }
        return out;
    }
};

// A file that Windows' editors saved as "Unicode": two bytes a character.
bool isUtf16(const QByteArray& bytes) { return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"); }

const QString& utf16Reason() {
    static const QString reason =
        QStringLiteral("está guardado en UTF-16 (Unicode), que el programa no lee ni escribe; guárdelo como ANSI o UTF-8");
    return reason;
}

IniText parseText(QByteArray bytes) {
    IniText text;
    text.binary = bytes.contains('\0');
    if (bytes.startsWith(kUtf8Bom)) {
        text.mark = kUtf8Bom;
        bytes.remove(0, kUtf8Bom.size());
    }
    int inUtf8 = 0, in1252 = 0;
    // Lines end in CR LF, LF or CR alone, each as its file has it.
    QList<QByteArray> raw;
    bool endSeen = false;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype stop = at;
        while (stop < bytes.size() && bytes[stop] != '\n' && bytes[stop] != '\r') ++stop;
        raw << bytes.mid(at, stop - at);
        qsizetype endSize = stop < bytes.size() ? 1 : 0;
        if (bytes.mid(stop, 2) == "\r\n") endSize = 2;
        text.ends << bytes.mid(stop, endSize);
        if (endSize > 0 && !endSeen) {
            text.end = text.ends.last();
            endSeen = true;
        }
        at = stop + endSize;
    }
    for (const QByteArray& line : raw) {
        if (isAscii(line)) {
            text.lines << QString::fromLatin1(line);
        } else if (const auto utf8 = asUtf8(line)) {
            text.lines << *utf8;
            ++inUtf8;
        } else {
            text.lines << vb::FromCp1252(line);
            ++in1252;
        }
        text.stored << line;
    }
    text.utf8 = inUtf8 > in1252 || (inUtf8 == in1252 && !text.mark.isEmpty());
    return text;
}

// The file that a name refers to, read by the system's links: a UTF-16 file is
// not read.
IniText readText(const QString& path) {
    const files::Reading reading = files::ReadShared(path, kIniLimit, true);
    if (isUtf16(reading.bytes)) {
        IniText text;
        text.state = files::Reading::Refused;
        text.reason = utf16Reason();
        return text;
    }
    IniText text = parseText(reading.bytes);
    text.state = reading.state;
    text.reason = reading.reason;
    return text;
}

// The INI's name in a notice; a link names the file it leads to as well.
QString shownName(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return QDir::toNativeSeparators(path);
    const QString target = info.canonicalFilePath();
    return QStringLiteral("%1 (enlace a %2)")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(target.isEmpty() ? info.symLinkTarget() : target));
}

QString notReadNotice(const QString& path, const QString& reason) {
    return QStringLiteral("No se lee el archivo de configuración %1: %2. Se usan los valores predeterminados.")
        .arg(shownName(path), reason);
}

QString notSavedNotice(const QString& path, const QString& reason) {
    return QStringLiteral("No se puede guardar la configuración en el archivo %1: %2. Lo que se cambió vale solo "
                          "hasta que se cierre el programa.")
        .arg(shownName(path), reason);
}

// The key of a value kept in memory: the file, the section and the key, in any letter case.
QString keptKey(const QString& path, const QString& section, const QString& key) {
    return path.toLower() + QChar(0) + section.trimmed().toLower() + QChar(0) + key.trimmed().toLower();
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
    // The name as given, or as found before, when it is there: the folder is
    // listed only when neither is.
    const QString exact = QDir::cleanPath(folder.filePath(name));
    const auto there = [](const QString& path) {
        struct stat st{};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    };
    if (there(exact)) return exact;
    {
        QMutexLocker lock(&mutex_);
        const QString found = foundNames_.value(exact);
        if (!found.isEmpty() && there(found)) return found;
    }
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) != 0) continue;
        const QString found = QDir::cleanPath(folder.filePath(entry));
        QMutexLocker lock(&mutex_);
        foundNames_.insert(exact, found);
        return found;
    }
    return exact;
}

QString LibIni::LeerIni(const QString& archivo, const QString& seccion, const QString& clave,
                        const QString& porDefecto) const {
    const QString path = RutaArchivo(archivo);
    {
        QMutexLocker lock(&mutex_);
        const auto kept = notWritten_.constFind(keptKey(path, seccion, clave));
        if (kept != notWritten_.cend()) return *kept;
    }
    const IniText text = readText(path);
    if (text.state == files::Reading::Refused) files::Notify(path, notReadNotice(path, text.reason));
    const QStringList& lines = text.lines;
    const auto span = findSection(lines, seccion);
    if (!span) return porDefecto;
    const auto at = findKey(lines, *span, clave);
    return at ? valueOf(lines[*at]) : porDefecto;
}

namespace {

// Writes the entry into the file that `path` stands for, in the writers' turn;
// false, with why, when the file is left as it is.
bool writeEntry(const QString& path, const QString& section, const QString& key, const QString& entry,
                QString& reason) {
    const auto change = [&](const QByteArray& current, QByteArray& updated, QString& why) {
        if (isUtf16(current)) {
            why = utf16Reason();
            return false;
        }
        IniText text = parseText(current);
        // A link may lead to a database beside the INI: only a text file is written.
        if (text.binary) {
            why = QStringLiteral("es un archivo que no es de texto (una base de datos u otro archivo de datos)");
            return false;
        }
        const QStringList& lines = text.lines;
        if (const auto span = findSection(lines, section)) {
            if (const auto at = findKey(lines, *span, key)) {
                text.set(*at, entry);
            } else {
                qsizetype insertAt = span->end;  // after the section's last non-blank line
                while (insertAt > span->header + 1 && lines[insertAt - 1].trimmed().isEmpty()) --insertAt;
                text.insert(insertAt, entry);
            }
        } else {
            text.insert(lines.size(), QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
            text.insert(lines.size(), entry);
        }
        updated = text.bytes();
        return true;
    };
    if (files::ChangeShared(path, kIniLimit, true, change)) return true;
    reason = files::Reason();
    return false;
}

}  // namespace

bool LibIni::EscribirIni(const QString& archivo, const QString& seccion, const QString& clave,
                         const QString& valor) const {
    // A line break inside a value would turn it into lines of their own.
    QString value = valor;
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString entry = clave.trimmed() + QLatin1Char('=') + value;
    const QString path = RutaArchivo(archivo);
    QString reason;
    const bool written = writeEntry(path, seccion, clave, entry, reason);
    {
        // What the file does not keep is kept for the rest of the run, as read from it.
        QMutexLocker lock(&mutex_);
        const QString key = keptKey(path, seccion, clave);
        if (written) notWritten_.remove(key);
        else notWritten_.insert(key, valueOf(entry));
    }
    if (!written)
        files::Notify(path, notSavedNotice(path, reason), QStringLiteral("escritura"));
    return written;
}

LibIni& libIni() { return shared_library::GlobalInstance<LibIni>(); }
