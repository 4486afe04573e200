#pragma once
// The order-printer ticket: prints a voucher on the serial order printer of this
// workstation ("comandera"), as a normal ticket or as a kitchen or bar ticket.
#include <QString>

namespace ModImprimeEnComandera {

// Finds the printer of this workstation named by `textoImpresora` (the print
// destination, "Comandera : COCINA") in Comanderas.cfg, opens its serial port,
// reads the voucher `tc` / `idComprobante` and sends the ticket, then closes the
// port. Reports its own failures: no printer configured, a port field that names
// no port (nothing printed), a port that does not open (nothing printed) and a
// port that fails while the ticket goes out (the ticket ends there, not printed
// whole) in one message box each; anything else through ModGlobal::MensajeError
// (4 runs the failing step again, 5 goes on, anything else closes the port and
// ends).
void ImprimeEnComandera(const QString& tc, const QString& idComprobante, const QString& textoImpresora, bool cocina,
                        bool barra);

}  // namespace ModImprimeEnComandera
