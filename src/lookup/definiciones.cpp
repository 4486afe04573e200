/*
 * Reads and writes the two lookup configuration files in Windows-1252: the fixed 1,202-byte
 * definition records and the width file of quoted pairs. Definitions are read whole by
 * BuscarRegistroConsulta and appended by AgregarRegistrosConsulta through a descriptor it opens.
 * Widths are read by LeerArchivoAnchos and rewritten by ReemplazarLineaAnchos under
 * files::ChangeShared. Paths pass through ResolverRuta, so file names match in any letter case.
 * The procedures at the end build on these: they append default definitions and turn a stored "|"
 * column list into a SELECT list.
 */
#include "lookup/definiciones.h"

#include "app/configuracion.h"
#include "lookup/columnas_sentencia.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/texto_consulta.h"
#include "platform/files/own_files.h"
#include "platform/vb/cp1252.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>

namespace ModGlobal {
namespace {

constexpr long kErrorAccesoArchivo = 75;  // the platform's "Path/File access error"
constexpr int kMaximoRegistros = 32767;   // record numbers are 16-bit

// The column-width file holds a line per table: one larger than this is not read.
constexpr qint64 kMaximoAnchos = 4 * 1024 * 1024;

// Resolved in the program folder in any letter case by RutaArchivoAnchos.
const QString kArchivoAnchos = QStringLiteral("CONSULTASLEN.VKL");

// Raises error 75 naming the path the caller passed, not the resolved one.
[[noreturn]] void FileFailure(const QString& ruta) {
    throw vb::VbError(kErrorAccesoArchivo, QStringLiteral("Path/File access error"), ruta);
}

// Default definitions: name, table, column list (the filter is empty in all).
struct Definicion {
    const char* nombre;
    const char* tabla;
    // Column names each set between "|" bars, with a leading and a trailing bar.
    const char* campos;
};

constexpr Definicion kDefiniciones[] = {
    {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"},
    {"CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|"},
    {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|"},
    {"CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"},
    {"VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|"},
    {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|"},
    {"MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|"},
    {"CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|"},
    {"TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|"},
    {"UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|"},
    {"DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"},
};

// Definitions appended on demand, with their default widths.
struct DefinicionTropa {
    const char* tabla;
    const char* nombre;
    const char* campos;
    // Widths in the width file's form, one per column of `campos`, each followed by "|".
    // GrabarAnchosConsulta writes them unchanged.
    const char* anchos;
};

constexpr DefinicionTropa kDefinicionesTropa[] = {
    {"v_mv_tropa", "TROPA", "|FechaDte|Dte|IdTropa|Patente|Chofer|NroGuia|CuitVendedor|",
     "1529.188|1575.081|1139.384|1304.258|3058.377|2908.234|1933.724|"},
    {"V_MV_TROPA_STOCK", "TROPA_STOCK", "|idTropa|categoria|secuencia|lado|kg|comprador|fecha|idPlanilla|id|",
     "1354.115|1079.327|1004.539|659.4944|1603.976|1575.081|1679.898|419.8328|419.8328|"},
};

QString Campo(const QByteArray& bytes, int desde, int largo) {
    QByteArray parte = bytes.mid(desde, largo);
    // A record cut short by the end of the data is padded with blanks, so its missing fields read
    // as blank text.
    if (parte.size() < largo) parte.append(largo - parte.size(), ' ');
    return vb::FromCp1252(parte);
}

// The platform's sequential Input of a file written with Write: fields separated
// by commas or line ends; a quoted field runs to its closing quote, an unquoted
// one to the next comma or line end and loses its surrounding blanks.
QStringList CamposDeEntrada(const QString& texto) {
    QStringList campos;
    qsizetype i = 0;
    const qsizetype n = texto.size();
    auto esFinLinea = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    // Example: ` "A" , B ,"C"` gives "A", "B" and "C". Blanks outside the quotes are skipped, and
    // the unquoted B is trimmed.
    while (i < n) {
        while (i < n && (texto.at(i) == QLatin1Char(' ') || texto.at(i) == QLatin1Char('\t') || esFinLinea(texto.at(i))))
            ++i;
        if (i >= n) break;
        QString campo;
        if (texto.at(i) == QLatin1Char('"')) {
            // A quote with no closing quote runs the field to the end of the text.
            const qsizetype cierre = texto.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype fin = cierre < 0 ? n : cierre;
            campo = texto.mid(i + 1, fin - i - 1);
            // Anything between the closing quote and the next comma or line end is dropped.
            i = fin + 1;
            while (i < n && texto.at(i) != QLatin1Char(',') && !esFinLinea(texto.at(i))) ++i;
        } else {
            const qsizetype inicio = i;
            while (i < n && texto.at(i) != QLatin1Char(',') && !esFinLinea(texto.at(i))) ++i;
            campo = lookup::Recortar(texto.mid(inicio, i - inicio));
        }
        // Only a comma is consumed here. A line end is skipped as leading white space on the next
        // pass, so blank lines give no field. Two commas in a row give an empty field.
        if (i < n && texto.at(i) == QLatin1Char(',')) ++i;
        campos.append(campo);
    }
    return campos;
}

QString Nombre(const QString& ruta) { return QDir::toNativeSeparators(ruta); }

QList<LineaAnchos> LineasDeAnchos(const QByteArray& bytes) {
    QList<LineaAnchos> lineas;
    const QStringList campos = CamposDeEntrada(vb::FromCp1252(bytes));
    // Pairs are taken from the field stream in order, whatever the line ends. Example: fields "A",
    // "1|", "B" give one pair (A, 1|), and "B" is dropped.
    for (qsizetype i = 0; i + 1 < campos.size(); i += 2) lineas.append({campos.at(i), campos.at(i + 1)});
    return lineas;
}

files::Reading LeerAnchos(const QString& ruta) {
    files::Reading lectura = files::ReadShared(ruta, kMaximoAnchos, false);
    if (lectura.state == files::Reading::Refused)
        files::Notify(ruta, QStringLiteral("No se lee el archivo de anchos de columna %1: %2. Las listas de "
                                                   "búsqueda muestran sus columnas con el ancho predeterminado, y "
                                                   "el archivo no se cambia.")
                                        .arg(Nombre(ruta), lectura.reason));
    // The reading is returned whatever its state, and LeerArchivoAnchos parses the bytes it holds.
    return lectura;
}

QByteArray LineaEscrita(const QString& tabla, const QString& anchos) {
    // Example: table X with widths "10|20|" is written as "X","10|20|" followed by CR LF, the form
    // CamposDeEntrada reads back.
    return vb::ToCp1252(QLatin1Char('"') + tabla + QStringLiteral("\",\"") + anchos + QLatin1Char('"')) + "\r\n";
}

}  // namespace

RegistroConsulta RegistroConsulta::Nuevo(const QString& nombre, const QString& tabla, const QString& campos,
                                         const QString& filtro) {
    // Each text is cut or padded to its width and then decoded again, so the texts equal what
    // Bytes later writes.
    return DesdeBytes(vb::ToCp1252Fixed(nombre, kLargoNombre) + vb::ToCp1252Fixed(tabla, kLargoTabla) +
                      vb::ToCp1252Fixed(campos, kLargoCampos) + vb::ToCp1252Fixed(filtro, kLargoFiltro));
}

RegistroConsulta RegistroConsulta::DesdeBytes(const QByteArray& bytes) {
    RegistroConsulta r;
    // The fields start at bytes 0, 100, 200 and 700. The CR LF at bytes 1,200 and 1,201 is not
    // read.
    r.Nombre = Campo(bytes, 0, kLargoNombre);
    r.Tabla = Campo(bytes, kLargoNombre, kLargoTabla);
    r.Campos = Campo(bytes, kLargoNombre + kLargoTabla, kLargoCampos);
    r.Filtro = Campo(bytes, kLargoNombre + kLargoTabla + kLargoCampos, kLargoFiltro);
    return r;
}

QByteArray RegistroConsulta::Bytes() const {
    // 100 + 100 + 500 + 500 + 2 = 1,202 bytes, which is kLargo.
    return vb::ToCp1252Fixed(Nombre, kLargoNombre) + vb::ToCp1252Fixed(Tabla, kLargoTabla) +
           vb::ToCp1252Fixed(Campos, kLargoCampos) + vb::ToCp1252Fixed(Filtro, kLargoFiltro) + "\r\n";
}

QString ClaveTabla(const QString& campo) {
    QString clave = campo;
    // A 0xFF byte decodes in Windows-1252 to U+00FF, which is the character removed here.
    clave.remove(QChar(0)).remove(QChar(0xFF));
    return lookup::Recortar(clave);
}

std::optional<RegistroConsulta> BuscarRegistroConsulta(const QString& ruta,
                                                       const std::function<bool(const QString&)>& coincide) {
    const QString archivo = ResolverRuta(ruta);
    const files::Reading lectura =
        files::Read(archivo, qint64(kMaximoRegistros) * RegistroConsulta::kLargo);
    // A refusal is reported, and the scan still runs over whatever bytes the reading holds.
    if (lectura.state == files::Reading::Refused)
        files::Notify(archivo, QStringLiteral("No se lee el archivo de consultas %1: %2. Las búsquedas "
                                                      "muestran las columnas predeterminadas.")
                                           .arg(Nombre(archivo), lectura.reason));
    // Only whole records are scanned. Example: 2,500 bytes give 2 records, and the last 96 bytes
    // are ignored.
    const qint64 registros = lectura.bytes.size() / RegistroConsulta::kLargo;
    for (qint64 n = 0; n < registros; ++n) {
        RegistroConsulta registro =
            RegistroConsulta::DesdeBytes(lectura.bytes.mid(n * RegistroConsulta::kLargo, RegistroConsulta::kLargo));
        // The first match in file order ends the scan.
        if (coincide(ClaveTabla(registro.Tabla))) return registro;
    }
    return std::nullopt;
}

std::optional<RegistroConsulta> BuscarDefinicion(const QString& ruta, const QString& tabla) {
    // The name is trimmed once, outside the comparison run for each record.
    const QString buscada = lookup::Recortar(tabla);
    return BuscarRegistroConsulta(ruta, [&](const QString& clave) { return lookup::Iguales(clave, buscada); });
}

void AgregarRegistrosConsulta(const QString& ruta, const QList<RegistroConsulta>& registros) {
    // Never written through a link or a second name of another file: a file with
    // a second name first gets a copy of its own.
    QFile archivo;
    const QString resuelta = ResolverRuta(ruta);
    // The resolved path is opened, with the same cap as reading: 32,767 records.
    const int fd =
        files::OpenSeparating(resuelta, O_RDWR, 0666, qint64(kMaximoRegistros) * RegistroConsulta::kLargo);
    // The operator is told why, then error 75 is raised.
    if (fd < 0) {
        files::NotifyRefusal(resuelta, QStringLiteral("Las definiciones de consulta no se agregan."));
        FileFailure(ruta);
    }
    // With AutoCloseHandle the QFile owns the descriptor and closes it when it goes out of scope,
    // including when an error is thrown below.
    if (!archivo.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) FileFailure(ruta);
    // This is the 1-based number after the last whole record. Example: 2,500 bytes give 3, so the
    // first write goes at byte 2,404 over the 96-byte tail.
    qint64 numero = archivo.size() / RegistroConsulta::kLargo + 1;
    for (const RegistroConsulta& registro : registros) {
        // The check runs before each write, so records written before an Overflow stay in the
        // file.
        if (numero > kMaximoRegistros) throw vb::VbError(vb::kOverflow, QStringLiteral("Overflow"), ruta);
        const QByteArray bytes = registro.Bytes();
        if (!archivo.seek((numero - 1) * RegistroConsulta::kLargo) || archivo.write(bytes) != bytes.size())
            FileFailure(ruta);
        ++numero;
    }
    if (!archivo.flush()) FileFailure(ruta);
}

QString ResolverRuta(const QString& ruta) {
    const QFileInfo info(ruta);
    // An existing path, or an empty one, is returned without scanning the folder.
    if (info.exists() || ruta.isEmpty()) return ruta;
    const QDir carpeta = info.dir();
    // Hidden and system files are included, so they can match too.
    const QStringList nombres = carpeta.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& nombre : nombres) {
        // The first entry in listing order whose name equals the wanted one under Iguales.
        if (lookup::Iguales(nombre, info.fileName())) return carpeta.filePath(nombre);
    }
    return ruta;
}

QString ArchivoDelPrograma(const QString& nombre) { return ResolverRuta(QDir(vb::AppPath()).filePath(nombre)); }

QString RutaArchivoAnchos() { return ArchivoDelPrograma(kArchivoAnchos); }

QList<LineaAnchos> LeerArchivoAnchos(const QString& ruta) { return LineasDeAnchos(LeerAnchos(ruta).bytes); }

void ReemplazarLineaAnchos(const QString& tabla, const QString& anchos) {
    const QString ruta = RutaArchivoAnchos();
    // One program at a time reads the file and writes it back: no table's new
    // widths are lost to another's rewrite.
    const auto cambio = [&](const QByteArray& actual, QByteArray& nuevo, QString&) {
        // Every other table's line is rewritten in order, and every line of `tabla` is dropped.
        // Example: lines A, B, A with A replaced become B, then the new A.
        for (const LineaAnchos& linea : LineasDeAnchos(actual)) {
            if (!lookup::Iguales(linea.tabla, tabla)) nuevo += LineaEscrita(linea.tabla, linea.anchos);
        }
        nuevo += LineaEscrita(tabla, anchos);
        // The lambda returns true in every case and never sets its message argument.
        return true;
    };
    // On failure the operator is told files::Reason().
    if (!files::ChangeShared(ruta, kMaximoAnchos, false, cambio))
        files::Notify(ruta, QStringLiteral("No se escribe el archivo de anchos de columna %1: %2. El "
                                                   "archivo queda como estaba.")
                                        .arg(Nombre(ruta), files::Reason()));
}

void CrearMascaraConsultas() {
    QList<RegistroConsulta> registros;
    for (const Definicion& d : kDefiniciones) {
        // The name and the column list are trimmed, the table name is kept as is, and the filter
        // is empty.
        registros.append(RegistroConsulta::Nuevo(lookup::Recortar(QString::fromLatin1(d.nombre)),
                                                 QString::fromLatin1(d.tabla),
                                                 lookup::Recortar(QString::fromLatin1(d.campos)), QString()));
    }
    // Written to the driver's definition path. A VbError reaches the caller.
    AgregarRegistrosConsulta(gConsulta().gRutaMascaraConsultas, registros);
}

void AgregarConsultaTropa(const QString& tabla) {
    for (const DefinicionTropa& d : kDefinicionesTropa) {
        if (!lookup::Iguales(tabla, QString::fromLatin1(d.tabla))) continue;
        try {
            // The record goes to the program folder's "CONSULTAS.VKL", not gRutaMascaraConsultas,
            // and its table field keeps the caller's letter case.
            AgregarRegistrosConsulta(ArchivoDelPrograma(QStringLiteral("CONSULTAS.VKL")),
                                     {RegistroConsulta::Nuevo(QString::fromLatin1(d.nombre), tabla,
                                                              QString::fromLatin1(d.campos), QString())});
        } catch (const vb::VbError&) {
            // If the record cannot be written, the widths are not stored either.
            return;
        }
        GrabarAnchosConsulta(tabla, QString::fromLatin1(d.anchos));
        return;
    }
}

void ObtieneCamposConsulta(const QString& tabla, QString& campos, QString& campoClave) {
    static const QString kStk = QStringLiteral("STK_MA_ARTICULOS");
    static const QString kArticulos = QStringLiteral("V_MA_ARTICULOS");
    // Cleared first so it stays empty when no record is found.
    campoClave.clear();
    const QString buscada = lookup::Recortar(tabla);
    const bool esStk = lookup::Iguales(buscada, kStk);
    bool porArticulos = false;
    // For "STK_MA_ARTICULOS", the first record keyed either by it or by "V_MA_ARTICULOS" is taken.
    // porArticulos ends true only when the fallback key matched, because an earlier true would
    // already have stopped the scan.
    const auto registro = BuscarRegistroConsulta(gConsulta().gRutaMascaraConsultas, [&](const QString& clave) {
        if (lookup::Iguales(clave, buscada)) return true;
        porArticulos = esStk && lookup::Iguales(clave, kArticulos);
        return porArticulos;
    });
    if (registro) {
        QString lista = registro->Campos;
        QString prefijo;
        // Both article views get their columns qualified by a table prefix, and other tables get a
        // bare list.
        if (esStk) prefijo = kStk;
        else if (lookup::Iguales(buscada, kArticulos)) prefijo = kArticulos;
        if (!prefijo.isEmpty()) {
            lista = libUtil().LimpiarCampoFijo(lista);
            // Dropping the final bar first keeps the replacement from leaving a dangling "prefix."
            // at the end. Example: "|DESCRIPCION|IDARTICULO" becomes
            // "V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO" once the leading comma goes.
            if (lista.endsWith(QLatin1Char('|'))) lista.chop(1);
            lista = lookup::Recortar(lista.replace(QLatin1Char('|'), QLatin1Char(',') + prefijo + QLatin1Char('.')));
        } else {
            // Example: "|RAZON_SOCIAL|CODIGO|" padded with blanks becomes ",RAZON_SOCIAL,CODIGO,"
            // after trimming, and "RAZON_SOCIAL,CODIGO" once the end commas are removed.
            lista = lookup::Recortar(lista.replace(QLatin1Char('|'), QLatin1Char(',')));
        }
        if (lista.startsWith(QLatin1Char(','))) lista.remove(0, 1);
        if (lista.endsWith(QLatin1Char(','))) lista.chop(1);
        campos = lista;
        const qsizetype coma = lista.indexOf(QLatin1Char(','));
        // A list without a comma holds a single column, which raises error 5.
        if (coma < 0) throw vb::VbError(5, QStringLiteral("Invalid procedure call or argument"));
        // The search names the first column itself, not its title.
        campoClave = lookup::SinAlias(lista.left(coma));
        // The stock columns are appended only when the record was found through the
        // "V_MA_ARTICULOS" fallback.
        if (porArticulos)
            campos += gMostrarStockEnConsultas ? QStringLiteral(",Deposito,Stock,PuntoPedido") : QStringLiteral(",Deposito");
    }
    // Without a record, `campos` keeps the caller's value unless it is blank.
    if (lookup::EstaEnBlanco(campos)) campos = QStringLiteral("*");
}

// Delegates to ReemplazarLineaAnchos, so a failure is reported to the operator and never thrown.
void GrabarAnchosConsulta(const QString& tabla, const QString& anchos) { ReemplazarLineaAnchos(tabla, anchos); }

}  // namespace ModGlobal
