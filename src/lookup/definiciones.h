#pragma once
// The two files that configure the lookups, both in the program folder and both
// read and written byte for byte in Windows-1252:
//   - the query-definition file "consultas.vkl": fixed records of 1,202 bytes
//     (Nombre 100, Tabla 100, Campos 500, Filtro 500, CR LF), no header;
//   - the column-width file "CONSULTASLEN.VKL": one line per table, two quoted
//     fields separated by a comma (table name, widths each followed by "|").
// File names are matched without regard to case, as on the original platform.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace ModGlobal {

// One record of the query-definition file. The texts hold the fields as stored,
// filled with blanks to their widths.
struct RegistroConsulta {
    static constexpr int kLargoNombre = 100;
    static constexpr int kLargoTabla = 100;
    static constexpr int kLargoCampos = 500;
    static constexpr int kLargoFiltro = 500;
    static constexpr int kLargo = 1202;

    QString Nombre;
    QString Tabla;
    QString Campos;
    QString Filtro;

    // A record from its texts, each cut or filled with blanks to its width.
    static RegistroConsulta Nuevo(const QString& nombre, const QString& tabla, const QString& campos,
                                  const QString& filtro);
    // The record from its 1,202 bytes (a shorter buffer reads as blanks).
    static RegistroConsulta DesdeBytes(const QByteArray& bytes);
    // The 1,202 bytes of the record, CR LF at the end.
    QByteArray Bytes() const;
};

// A stored table name as a search key: NUL and character-255 bytes removed,
// blanks trimmed.
QString ClaveTabla(const QString& campo);

// The first record, in file order, whose key satisfies `coincide`; nothing when
// the file is missing, unreadable or has no such record. The file is read only
// when its name is a plain file of at most 32,767 records (files::Read);
// otherwise the operator is told once.
std::optional<RegistroConsulta> BuscarRegistroConsulta(const QString& ruta,
                                                       const std::function<bool(const QString&)>& coincide);
// The first record whose key equals the trimmed table name in any letter case.
std::optional<RegistroConsulta> BuscarDefinicion(const QString& ruta, const QString& tabla);

// Writes the records after the last whole record of the file (creating it), so a
// partial record at the end is overwritten. Never through a link; a file with a
// second name first gets a copy of its own. Raises a VbError when the file cannot
// be written (the operator told once why) or the next record number does not fit
// in 16 bits.
void AgregarRegistrosConsulta(const QString& ruta, const QList<RegistroConsulta>& registros);

// A file of the program folder, matched without regard to case; when none exists
// the path with the name as given.
QString ArchivoDelPrograma(const QString& nombre);
// The path itself when it exists, else a file of the same folder whose name
// differs only in letter case, else the path unchanged.
QString ResolverRuta(const QString& ruta);

// ---- Column-width file ---------------------------------------------------------

struct LineaAnchos {
    QString tabla;
    QString anchos;
};

// The program folder's "CONSULTASLEN.VKL".
QString RutaArchivoAnchos();
// Its lines as (table, widths) pairs in file order; empty when the file is
// missing, or cannot be read as a plain file of at most 4 MB (the operator is
// then told once). A trailing field without its partner is dropped.
QList<LineaAnchos> LeerArchivoAnchos(const QString& ruta);
// Replaces the lines of `tabla` (any letter case) by one line with `anchos` at
// the end of the file, one program at a time, in place
// (files::ChangeShared). The file is left as it is (the operator
// told once) when it cannot be read or written.
void ReemplazarLineaAnchos(const QString& tabla, const QString& anchos);

// ---- Procedures of the lookup definitions --------------------------------------

// Writes the eleven default definitions into the file named by the lookup
// driver's gRutaMascaraConsultas. Raises a VbError when the file cannot be written.
void CrearMascaraConsultas();
// Appends the definition of the cattle-consignment view `tabla` ("v_mv_tropa" or
// "V_MV_TROPA_STOCK", any case) and stores its default widths; any other name,
// or any failure, changes nothing.
void AgregarConsultaTropa(const QString& tabla);
// The column list of the table's definition as a SELECT list (L) and its first
// column (K); "*" and an empty K without a definition. Raises error 5 when the
// definition holds a single column.
void ObtieneCamposConsulta(const QString& tabla, QString& campos, QString& campoClave);
// Replaces the table's line of the column-width file.
void GrabarAnchosConsulta(const QString& tabla, const QString& anchos);

}  // namespace ModGlobal
