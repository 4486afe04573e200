#pragma once
// The accounting entry and the voucher header of a payment order: one
// MV_ASIENTOS line for the supplier, one per payment-means row of the grid and
// one V_MV_CPTE row, appended to the save's statement list as INSERT texts.
#include "posting/frm_mv_pagos_datos.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace posting {

// Values of one save, worked out at its start and shared by its passes.
struct ValoresGrabacion {
    QString Caja;              // the order's cash box, right-aligned in 4 characters
    QString IdComprobante;     // branch (4), number (8) and letter (1)
    QString CuentaProveedor;   // the trimmed supplier account
    QString CondIvaProveedor;  // the supplier's VAT condition, right-aligned in 4 characters
    long NroAsiento = 0;       // set by GenerarAsiento
};

// A Currency amount in the regional number format, without grouping.
QString TextoMonedaRegional(const vb::Currency& importe);

// Appends the entry lines and the voucher header of the order to `sentencias`
// and sets the entry number. Returns the message of a configuration gap that
// stops the save (nothing appended then), or nothing. Lines are written only
// for a positive supplier amount and for rows of cash, withholding, cheque,
// own-cheque bank and "DB" accounts with an amount. The progress window is open
// while the rows are walked. Database and conversion errors reach the caller.
std::optional<QString> GenerarAsiento(const FrmMvPagosDatos& ventana, ValoresGrabacion& valores, QStringList& sentencias);

}  // namespace posting
