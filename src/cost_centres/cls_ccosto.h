#pragma once
// ClsCCosto: the cost-centre line collector. While a payment order is saved,
// each accounting-entry line is offered to HayCuentasCC2; for a line whose
// account carries cost centres, SCriptCCosto loads the default split
// (RepartoCCosto), and only when the account asks for confirmation (or the split
// fails the check of a split taken without asking) builds a fresh
// FrmConfirmaCCosto and shows it; it returns the line's MV_ASIENTOSCCOSTO
// statements, or "CANCELADO" when the operator cancelled.
// ActualizaHayCuentasCC2 fills the entry-number and sequence placeholders.
//
// Entry-line text: nine fields, each followed by "|": account, amount,
// debit/credit mark, currency, date, voucher type, branch, number, letter.
#include "cost_centres/sentencias_ccosto.h"
#include "platform/vb/currency.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

struct LineaCCosto {
    QString Cuenta;
    QString CCosto;  // 4 characters
    float Porcentaje = 0;
    vb::Currency Importe;
    QString Periodo;
    QString NumeroAsiento;
    QString DebeHaber;
    QString TipoReg;
    QString Moneda;
    QString Fecha;
    QString TC;
    QString Sucursal;
    QString Numero;
    QString Letra;
    QString Secuencia;
    int MesOperativo = 0;  // the entry line's month; 0: the month of Fecha
};

class ClsCCosto {
public:
    // Public flag of the class; nothing reads it.
    bool cancelar = false;

    // Collects the entry lines of the statement list that insert into
    // MV_ASIENTOS with an account that carries cost centres.
    bool HayCuentasCC(const QStringList& ListaDeSentencias);
    // Distributes the collected lines: "" when there was nothing to distribute,
    // "CANCELADO" when the operator cancelled, else CR LF and the statements of
    // each distributed line.
    QString SCriptCCosto(const bool& NumerarSecuencia, const QString& CCostoActual);
    // Statements of the collected records that carry a cost centre, numbered by
    // their position.
    QString SCriptCCosto2();
    // Fills "@@@@9999" with the entry number and "@@@@8888" with the sequence text.
    QString ActualizaHayCuentasCC2(QString& sTmp, const QString& Asiento);
    // Collects one entry line (consumed from LineaVariables); true when its
    // account carries cost centres. Frm is not used. `Clave` holds the keys of
    // the MV_ASIENTOS line being split (period, month, register type, entry
    // number, sequence), which its split rows carry; an entry number or a
    // sequence left empty stays a placeholder.
    bool HayCuentasCC2(QString& LineaVariables, QWidget* Frm, const QString& CCostoActual,
                       const ModCCosto::ClaveLineaAsiento& Clave);
    // Re-reads the cost-centre rows of an existing entry line, found by its keys
    // (ModCCosto::CondicionFilasDeLinea, side left out), as statements
    // (placeholder sequence), optionally under a new entry number or period.
    QString LeeCCosto(const QString& Periodo, const QString& Mes, const QString& Asiento, const QString& Cuenta,
                      const QString& Secuencia, const QString& TipoReg, const QString& tc, const QString& Suc,
                      const QString& Nro, const QString& Letra, const QString& NewNroAsiento,
                      const QString& NewPeriodo, bool BuscaSinSecuencia);

    // The collected records; position 0 is never filled.
    const QVector<LineaCCosto>& Lineas() const { return lineas_; }

private:
    static int PosicionEnLista(const QString& texto, const QString& buscado, const QString& separador);
    static bool UsaCentrosDeCosto(const QString& cuenta, bool conVistas);

    QVector<LineaCCosto> lineas_ = QVector<LineaCCosto>(1);
};
