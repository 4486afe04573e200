#pragma once
// The code finder and allocator of the article window: the code of a
// classification description, created on the spot when the description is new.
#include <QString>

namespace FrmArtAlta {

// The code of `valor` in the classification named by `tabla` (letter case
// ignored): "v_ta_tipoarticulo", "v_ta_rubros", "v_ta_unidad" (four-character
// codes, a prefix and three digits), "v_ta_familias" (a list of level names
// separated by "ÿ", two digits per level), "Color" and "Talle" (configuration
// rows) and "Sexo" (one letter). `valor` loses every apostrophe, double quote
// and comma; after a family list it holds the last level's name, trimmed. A
// missing entry is inserted; a failed insert is shown and its code still
// returned. "" for an unknown kind, a blank colour or size, or when no code is
// free. Run-time errors (a highest code that is not a number) reach the caller.
QString ElCodigo(const QString& tabla, QString& valor);

// Shows the first provider error of the main connection, if any; a wait for a
// lock held elsewhere that ran out is told in the program's own words
// (ModGlobal::AvisarEsperaAgotada). True when it showed one.
bool VerificarErrorProveedor();

}  // namespace FrmArtAlta
