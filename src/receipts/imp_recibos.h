#pragma once
// The payment receipt builder: fills the receipt table AUX_MV_CPTE with the
// rows of one payment or collection voucher for this workstation, and returns
// the receipt's report formulas. It prints nothing; the caller prints the
// receipt right after it returns.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace IMP_Recibos {

// Replaces the workstation's rows of AUX_MV_CPTE (USUARIO = gPuestoUsuario) by
// the rows of the voucher tc sucursal-numero-letra: each row pairs a voucher
// that it settles (MV_APLICACION) with one of its payment means (its lines of
// MV_ASIENTOS); then the other vouchers printed with it, blank rows up to
// `lineas` (-1: none) and copies 2 to `copias`. `cuenta` (blank: none)
// restricts the lookups to the holder's account.
//
// `formulas` receives at indexes 1 to 11 the receipt formulas, from
// "Prm_ImporteCpte = '...'" to "Prm_Concepto = '...'"; it is resized to end at
// the last formula made and keeps its index 0. When the voucher has neither
// applications nor entry lines no row is written and `formulas` is untouched.
//
// Failures are handled inside (see PasosRecibo): nothing reaches the caller.
// The rows are written in one transaction, inside which no box waits for the
// operator: a failure that would ask him rolls it back, and the receipt is
// built again with each statement standing alone, where he answers it; rows
// already saved then stay in the table when he stops the builder.
void GeneraAuxiliarRecibo_PagoCobranza(const QString& tc, const QString& sucursal, const QString& numero,
                                       const QString& letra, const QString& cuenta, QStringList& formulas,
                                       int32_t copias, int32_t lineas);

// The withholding-account tests: `codigo` when MA_CUENTAS holds it as an account
// of that kind (MedioDePago "RI", "RG", "RB" or "RO"), "" otherwise; an empty
// code gives "" without a query. Failures reach the caller.
QString CuentaRetIVA(const QString& codigo);
QString CuentaRetGanancias(const QString& codigo);
QString CuentaRetIBrutos(const QString& codigo);
QString CuentaRetOtras(const QString& codigo);

}  // namespace IMP_Recibos
