/*
 * Keeps each control array as DataField/text pairs in array order, finds an element by DataField
 * with letter case ignored, and raises error 340 for an unknown name. It also lists the text
 * fields in the order the window's field loop uses.
 */
#include "articles/frm_art_alta_estado.h"

#include "platform/vb/vb_error.h"

namespace FrmArtAlta {

// Every element starts with empty text, and its DataField is fixed from then on.
Controles::Controles(const QStringList& camposDeDatos) {
    for (const QString& campo : camposDeDatos) elementos_.append({campo, QString()});
}

// A linear scan: when two DataFields differ only in letter case, the first one in array order
// always wins.
int Controles::IndiceControl(const QString& campo) const {
    for (int i = 0; i < elementos_.size(); ++i)
        if (elementos_.at(i).first.compare(campo, Qt::CaseInsensitive) == 0) return i;
    throw vb::VbError(kElementoInexistente, QStringLiteral("Control array element '%1' doesn't exist").arg(campo));
}

void Controles::PonerTexto(const QString& campo, const QString& texto) {
    elementos_[IndiceControl(campo)].second = texto;
}

QStringList CamposDeTexto() {
    return {QStringLiteral("IdArticulo"),   QStringLiteral("Codigo"),          QStringLiteral("Costo"),
            QStringLiteral("Utl_P1"),       QStringLiteral("Precio"),          QStringLiteral("IdUnidad"),
            QStringLiteral("IdRubro"),      QStringLiteral("IdTipo"),          QStringLiteral("CuentaProveedor"),
            QStringLiteral("CodigoArtProveedor"), QStringLiteral("IdFamilia"), QStringLiteral("Descripcion"),
            QStringLiteral("TasaIVA"),      QStringLiteral("RutaImagen")};
}

}  // namespace FrmArtAlta
