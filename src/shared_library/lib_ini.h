#pragma once
// LibIni: reading and writing INI files as the original platform did. Section and
// key names match without regard to letter case and may hold any character but
// "]" and "=" ("PC|USER" is a section name); values are read trimmed, with one
// pair of enclosing quotes removed. The file is Windows-1252 text (a line that is
// valid UTF-8 is read as UTF-8, and a changed line is written in the encoding of
// most of the file's lines) whose lines end in CR LF, LF or CR alone: each line
// keeps its own ending, and a new line takes the file's (CR LF in a new file). It
// is read afresh on every call, so a value written by one process is what the
// next one reads. A bare file name lives in the application folder
// (vb::AppPath()), where a file whose name differs only in letter case is the
// same file (the folder is looked through only when the name as given is not
// there). A name that is a symbolic link stands for the file at the end of its
// links, as the system resolves them (an administrator's one file for several
// installations). The file is read only when it is a plain file of at most 4 MB
// that the process does not hold open, and not in UTF-16; otherwise the operator
// is told once and every key reads as missing. It is read and written as
// files::ReadShared and files::ChangeShared tell: in place, one writer at a
// time, so that it keeps its owner, group and mode.
#include <QHash>
#include <QMutex>
#include <QString>

class LibIni {
public:
    // The key's value; `porDefecto` when the file, the section or the key is missing.
    // A value that could not be written (EscribirIni) is the one read.
    QString LeerIni(const QString& archivo, const QString& seccion, const QString& clave,
                    const QString& porDefecto = {}) const;
    // Writes the key, creating the file and the section when missing (line breaks
    // in the value are written as blanks); the other lines keep their bytes. One
    // writer of the file at a time, in any process, reads it, changes it and
    // writes it back, so that no write is lost, and a reader never sees it half
    // written. A file that cannot be read, or written (its mode lets no one write
    // it, the user may not, another program kept it two seconds while writing it,
    // kept it locked or reserved it (a lease), it would grow past the 4 MB that is
    // read, or it is no text file, such as a database or a UTF-16 file), is left
    // as it is: the operator is told once that the setting is not kept there, and
    // why, and the value holds for the rest of the program's run (false).
    bool EscribirIni(const QString& archivo, const QString& seccion, const QString& clave, const QString& valor) const;

    // The file that a name refers to.
    QString RutaArchivo(const QString& archivo) const;

private:
    mutable QMutex mutex_;
    mutable QHash<QString, QString> notWritten_;  // values not written, by file, section and key
    mutable QHash<QString, QString> foundNames_;  // the file found for a name in another letter case
};

LibIni& libIni();
