#pragma once
// The article window's save procedures: registration of a new article and the
// update of an existing one, over the window's values.
#include "articles/frm_art_alta_estado.h"

namespace FrmArtAlta {

// F2: registers the article under the next free article code with its
// classification rows, picture and price-list row; a barcode that the article
// master holds is handed to ActualizarDatos instead. Statements go one by one,
// each followed by the provider-error check. Failures go to the shared error
// dialog ("AltaArticulos"): Retry repeats the step, Ignore goes on.
void AltaArticulos(Ventana& v);

// Writes the window to the article master: classification rows, then the
// article statement (UPDATE for an existing article, INSERT for a new one) with
// the price-list row or the shared unit equivalences as one transaction, the new
// article's price-list row, the automatic barcode and the picture.
void ActualizarDatos(Ventana& v);

// Executable name of the suite's purchases program, whose price lists are "C".
inline constexpr const char* kProgramaCompras = "MvCompras";

}  // namespace FrmArtAlta
