#pragma once
// Values that the stored schema holds and that both the engine that writes them
// and the program that reads them back know.

namespace ado {

// The key (MV_CHEQUESPROPIOS.Clave) of an own cheque whose text has characters
// other than ASCII letters, digits and the signs that separate a series from a
// number: such a text is compared as a whole.
inline constexpr const char* kKeylessCheque = "*";

}  // namespace ado
