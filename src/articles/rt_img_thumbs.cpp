/*
 * Stores an article picture under a name built from the article code and writes five shrunken BMP
 * copies of it. GenerarMiniaturas builds the stored name and creates the folders, passing over any
 * folder it cannot make. It then copies the source unless the source already is the stored file,
 * loads it, and hands it to Miniatura once per box. The path helpers decide whether a configured
 * text is absolute and place relative ones under the program folder.
 */
#include "articles/rt_img_thumbs.h"

#include "app/archivos_datos.h"
#include "articles/ajustar_proporcion.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <cmath>

namespace Rt_ImgThumbs {
namespace {

constexpr long kArchivoYaExiste = 58;

// The program folder with its trailing separator.
QString CarpetaPrograma() { return libUtil().RutaConBarra(vb::AppPath()); }

// A path of the system as this platform's file system takes it.
QString RutaLocal(QString ruta) { return ruta.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// Runs a step whose failure is passed over.
void Omitir(const vb::Step& paso) { vb::RunStepsIgnoringErrors({paso}); }

// The number as the platform writes it: a blank before a positive one.
QString NumeroConSigno(int16_t numero) {
    // Example: 3 gives " 3" and -2 gives "-2". The caller never passes 0.
    return numero > 0 ? QLatin1Char(' ') + QString::number(numero) : QString::number(numero);
}

QImage CargarImagen(const QString& ruta) {
    QImageReader lector(RutaLocal(ruta));
    // The picture is recognised by its content, so a wrong file extension does not stop it
    // loading. A file that cannot be read gives a null image.
    lector.setDecideFormatFromContent(true);
    return lector.read();
}

// One thumbnail: the picture shrunk (never enlarged) into the box, on white, as a BMP.
void Miniatura(const QImage& imagen, const Caja& caja, const QString& archivo) {
    float ancho = 0;
    float alto = 0;
    LBM_Common::AjustarProporcion(float(imagen.width()), float(imagen.height()), float(caja.ancho), float(caja.alto),
                                  ancho, alto);
    // Halves go to the even neighbour.
    const int w = static_cast<int>(std::nearbyint(ancho));
    const int h = static_cast<int>(std::nearbyint(alto));
    // A picture whose fitted size rounds to zero in either direction gets no thumbnail.
    if (w <= 0 || h <= 0) return;
    QImage miniatura(w, h, QImage::Format_RGB888);
    // The target has no alpha channel. Transparent parts of the source show as white.
    miniatura.fill(Qt::white);
    {
        QPainter pintor(&miniatura);
        pintor.drawImage(0, 0, imagen.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    QSaveFile salida(RutaLocal(archivo));
    // The file is replaced only on commit. A failed open or save leaves any earlier thumbnail as
    // it was.
    if (salida.open(QIODevice::WriteOnly) && miniatura.save(&salida, "BMP")) salida.commit();
}

}  // namespace

bool GenerarMiniaturas(const QString& carpeta, const QString& origen, const QString& idArticulo, int16_t numero,
                       QString& destino) {
    // An absolute folder is used as it stands. A relative one is prefixed with the program folder,
    // and N keeps the relative form.
    const QString P = EsAbsoluta(carpeta) ? QString() : CarpetaPrograma();
    QString carpetaOrigen, nombre, extension, archivo;
    libUtil().DescomponerRuta(origen, carpetaOrigen, nombre, extension, archivo);

    // Example: code " A1 " with number 2 gives carpeta + "A1_ 2." plus the extension. Number -1
    // gives "A1_-1.".
    QString N = carpeta + idArticulo.trimmed();
    if (numero != 0) N += QLatin1Char('_') + NumeroConSigno(numero);
    N += QLatin1Char('.') + extension;
    destino = N;

    // No copy is made when the source already names the stored file, letter case and surrounding
    // blanks ignored.
    const bool copiar = N != origen && origen.trimmed().toUpper() != (P + N).trimmed().toUpper();

    // Only the last level of each folder is created. When the parent of carpeta is missing,
    // creation fails quietly and the copy fails later.
    Omitir([&] {
        if (!ExisteCarpeta(P + carpeta)) CrearCarpeta(P + carpeta);
    });
    for (int k = 0; k < 5; ++k) {
        Omitir([&] {
            const QString subcarpeta = P + carpeta + QStringLiteral("thumbs") + QString::number(k);
            if (!ExisteCarpeta(subcarpeta)) CrearCarpeta(subcarpeta);
        });
    }

    // A code that holds a separator would put the files outside their folders.
    const bool codigoSeguro = !idArticulo.contains(QLatin1Char('/')) && !idArticulo.contains(QLatin1Char('\\'));
    // Checked after the folders are made. A rejected code leaves the new folders behind but writes
    // no file.
    if (!codigoSeguro || (copiar && !ModGlobal::CopiarArchivo(RutaLocal(origen), RutaLocal(P + N)))) {
        vb::MsgBox(QStringLiteral("No se pudo cargar la imagen ") + origen + QStringLiteral("\r\n") +
                   QStringLiteral("en ") + N);
        return false;
    }

    // The stored copy; when no copy was made because the source names it in other
    // letter case, the source itself.
    QString fuente = P + N;
    // On a case-sensitive file system the stored name may not exist when only its letter case
    // differs from the source.
    if (!copiar && !QFileInfo::exists(RutaLocal(fuente))) fuente = origen;
    const QImage imagen = CargarImagen(fuente);
    if (!imagen.isNull()) {
        for (int k = 0; k < 5; ++k) {
            const QString thumbs = libUtil().RutaConBarra(carpeta + QStringLiteral("thumbs") + QString::number(k));
            // Thumbnail names carry no picture number, so every numbered picture of a code
            // rewrites the same five files. An unreadable picture writes none and still returns
            // true.
            Omitir([&] { Miniatura(imagen, kCajas[k], P + thumbs + idArticulo + QStringLiteral(".bmp")); });
        }
    }
    return true;
}

bool EsAbsoluta(const QString& ruta) {
    return ruta.startsWith(QLatin1String("\\\\")) || ruta.startsWith(QLatin1Char('/')) ||
           (ruta.size() >= 2 && ruta.at(1) == QLatin1Char(':'));
}

QString CarpetaImagenes(const QString& configurada) {
    const QString carpeta = configurada.trimmed();
    if (carpeta.isEmpty()) return RutaLocal(CarpetaPrograma());
    return RutaLocal(libUtil().RutaConBarra(EsAbsoluta(carpeta) ? carpeta : CarpetaPrograma() + carpeta));
}

QString RutaImagenArticulo(const QString& configurada, const QString& idArticulo, const QString& extension) {
    return CarpetaImagenes(configurada) + idArticulo.trimmed() + extension;
}

QString ResolverRuta(const QString& ruta) {
    if (ruta.size() < 3) return {};
    // A dot at position 0, as in "./x", does not make the text a file name. Example: "Img" becomes
    // the program folder + "Img" with a separator, while "a.jpg" gets no separator.
    const bool esArchivo = ruta.indexOf(QLatin1Char('.')) >= 1;
    const QString completa = EsAbsoluta(ruta) ? ruta : CarpetaPrograma() + ruta;
    return esArchivo ? completa : libUtil().RutaConBarra(completa);
}

// A plain file with this name counts as absent. CrearCarpeta then raises 58 for it.
bool ExisteCarpeta(const QString& ruta) { return QFileInfo(RutaLocal(ruta)).isDir(); }

QString CrearCarpeta(const QString& ruta) {
    const QString local = RutaLocal(ruta);
    if (QFileInfo::exists(local))
        throw vb::VbError(kArchivoYaExiste, QStringLiteral("File already exists"), QStringLiteral("Rt_ImgThumbs"));
    if (!QDir().mkdir(local))
        throw vb::VbError(vb::kPathNotFound, QStringLiteral("Path not found"), QStringLiteral("Rt_ImgThumbs"));
    // Returns the text as given, backslashes included, not the local form that was created.
    return ruta;
}

}  // namespace Rt_ImgThumbs
