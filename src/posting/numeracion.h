#pragma once
// Voucher numbering of module ast: receipt books (V_TA_CPTE, one column group
// per letter: <L>_SUC_DEFAULT, <L>_NRO_DESDE, <L>_NRO_HASTA, <L>_ULTIMO_NRO,
// Vence<L>), the validation of a typed number, the receipt-book update of a
// save, the next free voucher number and the accounting-entry number.
//
// A receipt book's <L>_ULTIMO_NRO holds the number it will issue next: the
// proposal offers that value itself, and a save passes the saved number plus
// one to ConsultaComprobante, whose control row records the saved number.
#include <QDate>
#include <QString>
#include <cstdint>

namespace ast {

// TALONARIO of the receipt book chosen by the last ValidaNumeroComprobante or
// Obtener_Nro_Comprobante_Contable that found one; a call that finds none leaves
// it as it was. 0 at program start.
extern int16_t gTalonario;

// The letters a voucher may carry.
inline constexpr const char* kLetrasValidas = "A,B,C,E,R,X,M";

// The type whose numbering `tc` borrows (configuration "NUM_" + trimmed tc,
// trimmed), or `tc` itself when none is configured.
QString ObtieneTCNumeracion(const QString& tc);

// "C" unless the firm's condition is 1; then "B" for a supplier condition above
// 2, else "A". Conditions are read by their leading number.
QString ObtieneLetraComprobante(const QString& condIvaEmpresa, const QString& condIvaProveedor);

// True when `fecha` lies inside the configured operative range (both ends
// included). A bound that is not a date is warned about and stays at the zero
// date (30 December 1899). Never raises.
bool FechaEnRangoOperativo(const QDate& fecha);

// True when `numero` may be used for the voucher; otherwise `mensaje` says why.
// A blank `letra` becomes "X". Sets gTalonario to the book whose range holds the
// number. Database errors reach the caller.
bool ValidaNumeroComprobante(const QString& tc, const QString& sucursal, const QString& numero, QString& letra,
                             QString& mensaje, const QString& fecha);

// True when an accounting entry line carries the voucher (of account `cuenta`
// when it is not empty); `texto` then receives the operative month ("00"),
// " - " and the entry number ("000000"). Type "OC" is never looked up. Database
// errors reach the caller.
bool ExisteAsiento(const QString& tc, const QString& sucursal, const QString& numero, const QString& letra,
                   QString& texto, const QString& cuenta, bool sinBloqueo);

// What holds a voucher number, the type written in any of its forms.
enum class Retencion {
    Libre,     // nothing
    Grabado,   // a header, not voided
    Anulado,   // only voided headers
    Asiento,   // entry lines, no header
    Control,   // only a control row (of the type, or of the type whose numbering it borrows)
};

// What holds the number: headers first, then entry lines, then control rows.
// Every read goes through a key. Database errors reach the caller.
Retencion NumeroRetenido(const QString& tc, const QString& sucursal, const QString& numero, const QString& letra);

// Moves the receipt book of the voucher to `numero` (the number after the saved
// one). With `generaScript` the statements are returned in `script` (UPDATE of
// the book, replacing what `script` held, and the control row of the saved
// number in V_MV_CTROL_CPTE appended between CR LF); otherwise the book's row is
// written at once. Errors go to DB_Dll::TratamientoErrores.
void ConsultaComprobante(QString& tc, const QString& sistema, const QString& sucursal, const QString& numero,
                         QString& letra, bool generaScript, QString& script, bool registraControl,
                         bool omiteActualizacion);

// The number for a new accounting entry of the operative month, period and
// record type: past the entry table's highest number and, when that candidate is
// taken in the cost-centre table, past that table's highest. A blank record type
// shares its sequence with the type char(255) + "RS". 0 when an error was
// reported and the operator left.
long ObtieneNroAsiento(int MesOperativo, const QString& Periodo, const QString& TipoReg);

// Chooses the first usable receipt book of the type (letter, branch, business
// unit, date) and returns its branch ("0000"), next number ("00000000", never
// zero), letter, edit permission and last number; records it in gTalonario.
// A type without books gives "1", "1", "X". A branch or letter starting with
// "*" filters the books. Errors go to DB_Dll::TratamientoErrores.
void Obtener_Nro_Comprobante_Contable(const QString& tc, QString& sucursal, QString& numero, QString& letra,
                                      bool& modificaNumeracion, const QString& fecha, const QString& uNegocio,
                                      QString& nroHasta);

// The next free number of a voucher type: borrowed numbering, the receipt-book
// selection and, with `verificar`, the number moved past the numbers that the
// voucher kind's tables already hold (a stale control row of an unused number is
// removed); for the types numbered through entries, then on past every number
// of the branch and letter, up to the book's last, that a header (voided or
// not), an entry line or a control row of the type (or of the type whose
// numbering it borrows) holds. A book whose numbers are all held so counts as
// used up, and the next book of the type gives the number. An empty `tc`
// changes nothing.
void Obtener_Nro_Comprobante(const QString& tc, QString& sucursal, QString& numero, QString& letra,
                             bool& modificaNumeracion, bool verificar, const QString& ignorado,
                             const QString& uNegocio);

}  // namespace ast
