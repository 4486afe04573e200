#pragma once
// Banks, chequebooks and cheques: the chart-of-accounts level structure, the
// bank of a bank account of the firm, the account a bank's cheques are posted
// to, and the checks of a cheque number (a cheque of the portfolio, an own
// cheque already issued, an own cheque inside an enabled chequebook).
//
// A bank id in a query is the code right-aligned in 4 characters. Failures
// while reading reach the caller.
#include "platform/vb/currency.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace ado {
class Recordset;
}

namespace ast {

// Digits of each level of an account code ("Digitos_Capitulo" ... "Digitos_SubCuenta").
extern int16_t gDigitosCapitulo;
extern int16_t gDigitosSubCapitulo;
extern int16_t gDigitosRubro;
extern int16_t gDigitosSubRubro;
extern int16_t gDigitosCuenta;
extern int16_t gDigitosSubCuenta;
// End position of each level in an account code: the running sum of the digits.
extern int16_t gFinCapitulo;
extern int16_t gFinSubCapitulo;
extern int16_t gFinRubro;
extern int16_t gFinSubRubro;
extern int16_t gFinCuenta;
extern int16_t gFinSubCuenta;

// Reads the digits of the six levels from the configuration. A value that is
// not a 16-bit whole number raises error 6.
void LeeDigitosPlanCuentas();
// Computes the six end positions from the configuration.
void CalculaPosicionesPlanCuentas();

// The bank id of a bank account of the firm: the IdBanco of the first
// chequebook that names the account as its ordinary or deferred account,
// otherwise the bank segment under "TituloBancos" at the end of the account
// without its leading zeros. An account shorter than the segment comes back
// unchanged. The trailing arguments are part of the callers' argument list and
// are not used.
QString ObtieneIdBancoDeCuenta(const QString& cuenta, const QString& = {}, const QString& = {});

// The account a bank's cheques are posted to. An account (`esCuenta`, or an
// argument longer than the "TituloBancos" code) comes back when a chequebook
// uses it, "" otherwise. A bank id gives its chequebook's ordinary account (the
// deferred one when `diferido`), or, without a chequebook, the title
// ("TITULOBANCOSDIFERIDO" when `diferido`) followed by the bank id filled with
// zeros to the width of the level under the title.
QString ObtieneCuentaBanco(const QString& idBancoOCuenta, bool diferido, bool esCuenta);

// True when the portfolio holds the cheque of that bank and number. `rs` is
// opened on the matching cheques: on the first, or, when `importe` is above 0
// and several match, on the first of that amount (the first when none has it).
bool BuscaChequeEnCartera(const QString& idBanco, const QString& nroComprobanteBancario, ado::Recordset& rs,
                          const vb::Currency& importe);

// A cheque's series and number are stored joined by "-" in
// NroComprobanteBancario, which holds this many characters.
inline constexpr int kLargoNroComprobanteBancario = 30;

// An own cheque's number in its one form, the form it is stored and printed
// in: its digits without leading zeros ("0" for zeros only); nothing when the
// text (blanks around it aside) is not made of digits alone.
std::optional<QString> NumeroChequePropio(const QString& texto);

// An own cheque of a chequebook: its series and its number.
struct ChequePropio {
    QString serie;
    QString numero;  // its digits; leading zeros do not count
};

// The letters and digits of a cheque's text as the operator reads them:
// compatibility forms folded (a full-width "Ａ" or "１" is "A" or "1"), letter
// case folded, every blank and separator left out wherever it stands ("A-1 027.",
// " a 1027 " and "Ａ１０２７" all read "a1027").
QString LecturaCheque(const QString& texto);

// True when a stored text is the own cheque, as other programs of the suite may
// store it: its reading is the reading of the series followed by the number,
// with or without leading zeros ("a -/ 01021" and "A-1 021." are the cheque A-1021).
bool EsElChequePropio(const QString& guardado, const ChequePropio& cheque);

// True when the own cheque has already been issued from the account, in any
// form it was stored in (EsElChequePropio). On the embedded engine only the own
// cheques of the account whose text has the cheque's key, and those without a
// key, are read and compared (an index seek of the ledger); on a server,
// which has no such key, every own cheque of the account. `bajoBloqueo` is the
// read made inside a write transaction: on a server, the form the save stores
// the cheque in ("series-number") is read first under update and range locks
// kept to the commit, so that the same read of a concurrent save of the cheque
// waits for this one's commit and then sees it; then every own cheque of the
// account, as committed. The embedded engine's write transaction holds the
// database's write lock from its beginning.
bool ExisteChequeFirmado(const QString& cuenta, const ChequePropio& cheque, bool bajoBloqueo = false);

// True when the own cheque has been issued from either account of the bank
// (its deferred account or its current account).
bool ChequePropioEmitido(const QString& idBanco, const ChequePropio& cheque, bool bajoBloqueo = false);

// Why an own cheque already issued is refused, in the operator's words.
inline constexpr const char* kChequePropioRegistrado = "El Numero de Cheque ya se encuentra registrado";

// True when an enabled chequebook of the bank and series covers the number
// (bounds included). A number outside the series' ranges shows the range of
// the last chequebook when `mostrarMensaje`; a series without chequebooks
// always shows the bank's chequebooks (or that there are none).
bool ValidaNumeroChequera(const QString& idBanco, const QString& serie, double numero, bool mostrarMensaje);

}  // namespace ast
