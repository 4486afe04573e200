/*
 * Decodes the fixed 910-byte records of the order-printer file and searches them. Each record's
 * bytes are padded or cut to the record length. Each field is then cut out by the offset and width
 * in kCamposComandera and converted from Windows-1252 into the matching member. ExisteComandera
 * reads the file record by record into gComandera until one matches.
 */
#include "printing/comanderas.h"

#include "platform/vb/cp1252.h"
#include "platform/vb/regional.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"

#include <QFile>

// Each offset is the previous offset plus its width: Impresora starts at 254, right after Puesto's
// 254 bytes. The last field ends at 908 + 2 = 910, the record length.
const std::array<CampoComandera, 17> kCamposComandera = {{
    {&RegistroComandera::Puesto, 0, 254},
    {&RegistroComandera::Impresora, 254, 150},
    {&RegistroComandera::Puerto, 404, 5},
    {&RegistroComandera::Reservado4, 409, 2},
    {&RegistroComandera::ImprimeEncabezado, 411, 1},
    {&RegistroComandera::Encabezado, 412, 150},
    {&RegistroComandera::ImprimeDireccion, 562, 1},
    {&RegistroComandera::Direccion, 563, 150},
    {&RegistroComandera::ImprimeComprobante, 713, 1},
    {&RegistroComandera::ImprimeCliente, 714, 1},
    {&RegistroComandera::ImprimePie, 715, 1},
    {&RegistroComandera::Pie, 716, 150},
    {&RegistroComandera::Reservado13, 866, 1},
    {&RegistroComandera::Reservado14, 867, 20},
    {&RegistroComandera::Reservado15, 887, 20},
    {&RegistroComandera::ImprimeDetalle, 907, 1},
    {&RegistroComandera::Reservado17, 908, 2},
}};

RegistroComandera RegistroComandera::DesdeBytes(const QByteArray& registro) {
    // A longer array is cut and a shorter one is padded with NULs, so every field's slice lies
    // within the 910 bytes.
    QByteArray completo = registro.left(kLongitud);
    completo.append(kLongitud - completo.size(), '\0');
    RegistroComandera r;
    // The member pointer selects which field of `r` receives each slice.
    for (const CampoComandera& c : kCamposComandera) r.*c.campo = vb::FromCp1252(completo.mid(c.desplazamiento, c.ancho));
    return r;
}

bool MarcaActiva(const QString& campo) {
    return libUtil().LimpiarCampoFijo(campo).trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

namespace ModGlobal {

RegistroComandera gComandera;

QString RutaComanderas() { return libUtil().RutaConBarra(vb::AppPath()) + QStringLiteral("Comanderas.cfg"); }

void ExisteComandera(bool& encontrado, const QString& impresora) {
    QFile archivo(RutaComanderas());
    // The file is only read; a missing one is left behind empty.
    const bool abierto = archivo.exists() ? archivo.open(QIODevice::ReadOnly) : archivo.open(QIODevice::ReadWrite);
    if (!abierto) return;
    // The key is built in the same form as Puesto stores it: computer name, "|", user name.
    const QString puesto = (libSistema().NombreEquipo() + QLatin1Char('|') + libSistema().UsuarioWindows()).trimmed();
    const QString buscada = impresora.trimmed();
    // A partial record at the end is ignored; for example, a 1825-byte file holds 2 records.
    const qint64 registros = archivo.size() / RegistroComandera::kLongitud;
    for (qint64 n = 0; n < registros; ++n) {
        const QByteArray bytes = archivo.read(RegistroComandera::kLongitud);
        if (bytes.size() != RegistroComandera::kLongitud) return;
        // gComandera is overwritten by every record read. After a search without a match, it holds
        // the last record read.
        gComandera = RegistroComandera::DesdeBytes(bytes);
        if (libUtil().LimpiarCampoFijo(gComandera.Puesto).trimmed().compare(puesto, Qt::CaseInsensitive) != 0) continue;
        const QString nombre = libUtil().LimpiarCampoFijo(gComandera.Impresora).trimmed();
        if (nombre.isEmpty()) continue;
        // A blank `impresora` accepts the first named printer of this workstation.
        if (!buscada.isEmpty() && nombre.compare(buscada, Qt::CaseInsensitive) != 0) continue;
        encontrado = true;
        return;
    }
}

}  // namespace ModGlobal
