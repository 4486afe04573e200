#pragma once
// The accounting entry and the voucher header of a payment order: one
// MV_ASIENTOS line for the supplier, one per payment-means row of the grid and
// one V_MV_CPTE row, appended to the save's statement list as INSERT texts.
#include "cost_centres/sentencias_ccosto.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "posting/frm_mv_pagos_datos.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace posting {

// One line the entry pass appended, as the cost-centre pass splits it.
struct LineaAsentada {
    ModCCosto::ClaveLineaAsiento clave;  // the keys written into MV_ASIENTOS
    vb::Currency importe;
    QString moneda;  // as written: right-aligned in 4 characters
};

// Values of one save, worked out at its start and shared by its passes.
struct ValoresGrabacion {
    QString Caja;              // the order's cash box, right-aligned in 4 characters
    QString IdComprobante;     // branch (4), number (8) and letter (1)
    QString CuentaProveedor;   // the trimmed supplier account
    QString CondIvaProveedor;  // the supplier's VAT condition, right-aligned in 4 characters
    QString TCNumeracion;      // the voucher type whose receipt book gives the number
    long NroAsiento = 0;       // set by GenerarAsiento
    // What the entry pass appended, for the check before the batch is sent.
    int LineasAsiento = 0;
    vb::Currency TotalDebe, TotalHaber;
    bool CabeceraAgregada = false;
    QVector<LineaAsentada> Asentadas;  // the entry lines, in the order appended
};

// The outcome of the entry pass.
struct ResultadoAsiento {
    std::optional<QString> falta;  // a configuration gap that stops the save
    bool abandonado = false;       // an error the operator answered with leave (no entry number included)
};

// A Currency amount in the regional number format, without grouping.
QString TextoMonedaRegional(const vb::Currency& importe);

// Appends the entry lines and the voucher header of the order to `sentencias`
// and sets the entry number. Returns the message of a configuration gap that
// stops the save (nothing appended then). Lines are written only for a positive
// supplier amount and for the payment-means rows of the grid
// (FrmMvPagosDatos::ClasificarFila) that have an amount. The progress window is
// open while the rows are walked.
//
// The pass runs as steps under `reportar`: its set-up, the supplier line, each
// grid row and the header. A failing step answered Retry runs again, Ignore
// skips that step alone (its line, or the header, is then missing: the save's
// check before the batch refuses such an entry), any other answer abandons the
// pass with nothing appended.
ResultadoAsiento GenerarAsiento(const FrmMvPagosDatos& ventana, ValoresGrabacion& valores, QStringList& sentencias,
                                const vb::Reporter& reportar);

// True for an error raised by the database layer (a provider's error).
bool EsErrorMotor(const vb::VbError& error);
// True, with the operator told that nothing was saved and why, when the embedded
// engine reported an error since `marca` (a value of ado::EngineErrors()).
bool ErrorMotorDesde(quint64 marca);
// Sends one statement on the program's connection; false, with the provider's
// errors listed (native number " : " description CR LF), when it was refused.
bool EnviarSentencia(const QString& sentencia, QString& listado);
// The check made inside the save's transaction before its commit, on what was
// written: the voucher's header is there, its entry lines balance and, when the
// order posts lines, they carry the header's amount; no damaged-file error since
// the save began. Tells the operator what is wrong when it fails (a damaged file
// is told once, when the word GRABAR ends).
bool AsientoBalanceado(const FrmMvPagosDatos& ventana, const QString& idComprobante);

}  // namespace posting
