#pragma once
// LibIni: reading and writing INI files as the original platform did. Section and
// key names match without regard to letter case and may hold any character but
// "]" and "=" ("PC|USER" is a section name); values are read trimmed, with one
// pair of enclosing quotes removed. The file is Windows-1252 text with CR LF line
// ends (a line that is valid UTF-8 is read as UTF-8, and a changed line is written
// in the encoding of most of the file's lines) and is read afresh on every call,
// so a value written by one process is what the next one reads. A bare file name
// lives in the application folder (vb::AppPath()), where a file whose name differs
// only in letter case is the same file. The file is read only when its name is a
// plain file of at most 4 MB (ArchivoPropio::Leer); otherwise the operator is told
// once and every key reads as missing.
#include <QString>

class LibIni {
public:
    // The key's value; `porDefecto` when the file, the section or the key is missing.
    QString LeerIni(const QString& archivo, const QString& seccion, const QString& clave,
                    const QString& porDefecto = {}) const;
    // Writes the key, creating the file and the section when missing (line breaks
    // in the value are written as blanks); the other lines keep their bytes. The
    // file is replaced in one step, so a reader never sees it half written. Raises
    // error 75 ("Path/File access error") when the file cannot be written, or
    // cannot be read (it is then left as it is).
    void EscribirIni(const QString& archivo, const QString& seccion, const QString& clave, const QString& valor) const;

    // The file that a name refers to.
    QString RutaArchivo(const QString& archivo) const;
};

LibIni& libIni();
void resetLibIni();
