/*
 * Returns the FrmMvVentas kept by the shared library's global-instance helper.
 */
#include "printing/frm_mv_ventas.h"

#include "shared_library/global_instance.h"

FrmMvVentas& frmMvVentas() { return shared_library::GlobalInstance<FrmMvVentas>(); }

