#pragma once
// Withholding accounts of collections and payments (TA_CUENTASIVA) and the
// open balance of a purchases voucher.
#include "platform/vb/currency.h"

#include <QString>

namespace ast {

// The VAT, gross-income-tax and income-tax withholding accounts and the
// discount account, from the first row of TA_CUENTASIVA: the collection columns
// ("CB_") when `esCobranza`, the payment columns ("PG_") otherwise. An empty
// withholding column falls back to the general one (CFI_RETPERC, CFI_RETIBTOS,
// CFI_RETIGAN), an empty discount column (or no row at all) to the
// configuration's "CuentaDesCuentosObtenidos". Failures go to
// DB_Dll::TratamientoErrores; leaving keeps the accounts filled so far.
void ObtieneCuentasRetenciones(QString& ctaRetIVA, QString& ctaRetIB, QString& ctaRetGan, QString& ctaDescuento,
                               bool esCobranza);

// The open balance of the purchases voucher tc sucursal-numero-letra of the
// account: from the pending credits (voucher type with DebeHaber "D"), the
// unpaid vouchers ("H"), or, for any other type, the pending credits and, when
// that gives 0, the unpaid vouchers. 0 when the voucher is not found. Failures
// reach the caller.
vb::Currency ObtieneSaldoComprobanteCompras(const QString& cuenta, const QString& tc, const QString& sucursal,
                                            const QString& numero, const QString& letra);

}  // namespace ast
