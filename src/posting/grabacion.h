#pragma once
// Settings that the save of a payment order reads: the numbering base of a
// voucher type, the record type of its accounting entry, the accounting
// equivalents of the purchase voucher types, the check of four configured
// accounts and the withholding accounts of the VAT set-up.
#include <QString>

namespace FrmMvPagos {

// The voucher type whose receipt book numbers `tc` (configuration "NUM_" + the
// trimmed tc, trimmed), or `tc` itself, untrimmed, when none is configured.
QString NumerarEnBaseA(const QString& tc);

// The configuration value of "TIPOREGFACTURACION" as read: one blank when the
// key is missing.
QString ObtieneTipoRegCont();

// The trimmed accounting equivalent ("EQU_" + type) of FCC, NCC, NDC, PG and
// OPG; "" for any other type or a missing key.
QString ObtieneEQCpteCont(const QString& tc);

// Warns about each of the cash, third-party cheques, banks and customer
// advances accounts that is not configured. Always False.
bool ValidaDatosConfiguracion();

// The VAT, gross-income and income-tax withholding accounts of the first row of
// TA_CUENTASIVA, trimmed; all "" when the table has no row.
void ObtieneCuentasRetPercep(QString& CtaRetIVA, QString& CtaRetIBtos, QString& CtaRetGan);

}  // namespace FrmMvPagos
