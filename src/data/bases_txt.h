#pragma once
// BASES.TXT, the registered connections: one line per connection in the
// application folder, five fields separated by "," without quotes, in
// Windows-1252 with CR LF line ends:
//   display name, database, database (second copy), encoded value, server
// Lines are only ever appended.
#include "platform/vb/vb_error.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace LBM_Common {

// Path of the connections file; empty means the application folder's
// "BASES.TXT" (GrabarConexion stores that default here).
extern QString gArchivoBases;
// Port suffix of the server field; nothing sets it.
extern QString gPuertoBases;

// Appends one record: the display name, the two database fields, the
// encoded `valorCodificar` and the server text (with "#" in front for Oracle and
// "/" instance ":" port, or ":" port, after it). Every field is trimmed.
// Raises a VbError (75) when the file cannot be written, and tells the operator
// once which file and why.
// The file is never written through a link; one with a second name (hard link)
// first gets a copy of its own, which the operator is told once.
void GrabarConexion(const QString& nombre, const QString& base1, const QString& base2, const QString& valorCodificar,
                    const QString& servidor, const QString& instancia, bool oracle);

}  // namespace LBM_Common

namespace data {

// "BASES.TXT" in the application folder.
QString RutaArchivoBases();

// The file's records as the platform's sequential input reads them: fields end
// at "," or at a line end, blanks before a field are skipped, a field that
// begins with a double quote runs to the next one, and every five fields make a
// record, so a value that holds "," moves the following values into the next
// fields.
struct LecturaBases {
    QList<QStringList> registros;  // complete records of five fields, in file order
    bool incompleto = false;       // the file ends inside a record
};
LecturaBases LeerRegistrosBases(const QByteArray& contenido);

// Reads the file, only when its name is a plain file of at most 4 MB; raises a
// VbError when it cannot be read (53 missing, 75 other, told once with why).
LecturaBases LeerArchivoBases(const QString& ruta);
// Error 62 "Input past end of file": what reading into a record that the file
// does not complete raises.
vb::VbError ErrorFinDeArchivo(const QString& ruta);

}  // namespace data
