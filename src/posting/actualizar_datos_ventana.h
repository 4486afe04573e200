#pragma once
// What the save of a payment order reads and writes of the payment window
// FrmMvPagos, as plain values: the header fields by DataField, the selected
// cash-box item, the payment grid's data rows as texts and the window members.
// The window keeps one of these up to date and shows the outcome.
#include "cost_centres/cls_ccosto.h"
#include "payment_means/grilla_pagos.h"
#include "platform/vb/currency.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace FrmMvPagos {

// The header text fields by DataField; names are matched with letter case
// ignored, and a field that was never set reads as "".
class CamposCabecera {
public:
    QString Texto(const QString& campo) const { return textos_.value(campo.toUpper()); }
    void PonerTexto(const QString& campo, const QString& texto) { textos_.insert(campo.toUpper(), texto); }

private:
    QMap<QString, QString> textos_;
};

// One data row of the payment grid: ModMediosDePago::kColumnasGrillaPagos cells.
using FilaPagos = QStringList;

struct Ventana {
    CamposCabecera txtFields;  // "SUCURSAL", "NUMERO", "LETRA", "FECHA", "CABCUENTA", "CABNOMBRE", "CONCEPTO"
    QString cboCaja;           // the selected item of the cash-box list: its code comes first
    QVector<FilaPagos> Filas;  // the grid's rows below its title row

    // Window members.
    bool bNuevo = true;
    QString TC;
    bool bOPG = true;
    bool bAsientoOPG = true;
    bool bError = false;
    bool bNumeroDuplicado = false;
    vb::Currency TotalMediosPago;
    bool BotonImprimir = false;   // the print toggle pressed
    bool TbarImpVisible = true;   // the print toolbar shown
    std::unique_ptr<ClsCCosto> oCCosto;

    // Cell text of a data row (0-based); "" beyond the row's cells.
    QString Celda(int fila, int columna) const { return Filas.at(fila).value(columna); }
};

// The voucher type of the window's mode: payment orders only.
inline QString FNTC() { return QStringLiteral("OPG"); }

}  // namespace FrmMvPagos
