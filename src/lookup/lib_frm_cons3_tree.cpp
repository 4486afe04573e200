#include "lookup/lib_frm_cons3_tree.h"

#include "platform/vb/vb_error.h"

// The tree window is not part of this build yet: a tree lookup raises a clear
// error, which the driver skips, so the lookup ends with nothing chosen.
void MostrarConsultaArbol(ConsultaArbol&) {
    throw vb::VbError(5, QStringLiteral("La ventana de consulta en arbol no esta disponible"),
                      QStringLiteral("Lib_FrmCons3Tree"));
}
