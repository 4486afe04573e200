#pragma once
// Rt_ImgThumbs: keeps an article's picture in the pictures folder and writes its
// five thumbnails, one BMP per subfolder "thumbs0" to "thumbs4", named after the
// article code. Folders are texts under the program folder; "\" in them is a
// path separator.
#include <QString>
#include <cstdint>

namespace Rt_ImgThumbs {

struct Caja {
    int ancho;
    int alto;
};
// The thumbnail boxes in pixels, in the order of the folders thumbs0..thumbs4.
inline constexpr Caja kCajas[] = {{20, 24}, {60, 80}, {100, 120}, {200, 240}, {300, 360}};

// Copies `origen` into the folder `carpeta` (under the program folder unless it
// is absolute) as the
// trimmed article code, "_" and the number when `numero` is not 0, and the source's
// extension, and writes the thumbnails of that copy. `destino` receives the stored
// name without the program folder. False, after telling the operator, when the
// copy fails or the code would take the files out of their folders; True
// otherwise, even when a thumbnail could not be made.
bool GenerarMiniaturas(const QString& carpeta, const QString& origen, const QString& idArticulo, int16_t numero,
                       QString& destino);

// Whether a path is absolute: it begins with two backslashes, "/" or a drive letter.
bool EsAbsoluta(const QString& ruta);

// The pictures folder of the configured text "RutaImagenes": a relative text
// under the program folder, an absolute one as it stands, the program folder
// itself for a blank one; always ending in "/", a backslash read as "/". The
// saves write the article pictures there and the display of a stored article
// reads them there.
QString CarpetaImagenes(const QString& configurada);

// The stored picture of an article: the pictures folder, the trimmed article
// code and the extension (".jpg" for the picture the saves write).
QString RutaImagenArticulo(const QString& configurada, const QString& idArticulo,
                           const QString& extension = QStringLiteral(".jpg"));

// A configured folder or file made usable: relative paths go under the program
// folder and folders end in a separator; a text shorter than 3 characters gives "".
QString ResolverRuta(const QString& ruta);

bool ExisteCarpeta(const QString& ruta);
// Creates the last level of the path and returns it; raises error 58 when it
// exists and 76 when it cannot be made.
QString CrearCarpeta(const QString& ruta);

}  // namespace Rt_ImgThumbs
