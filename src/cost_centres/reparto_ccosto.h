#pragma once
// RepartoCCosto: the split of one accounting-entry line over cost centres as the
// grid of the cost-centre window holds it, without the window: the line's default
// load (CargarCcostos), the confirmation rule with its check of a split taken
// without asking (Pideconfirmacion), and the line's MV_ASIENTOSCCOSTO statements
// (SCriptCCosto). The line collector decides on it whether the operator must see
// the split and builds the window (FrmConfirmaCCosto) only then; the window loads
// a split through it (FrmConfirmaCCosto::CargarReparto) and checks its own grid
// with the same rules (ModCCosto below).
#include "cost_centres/sentencias_ccosto.h"
#include "platform/vb/currency.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <optional>

namespace ModCCosto {

// Columns of a split: "Línea", "C.Costo", "Descripción", "Porcentaje", "Importe".
inline constexpr int kColLinea = 0;
inline constexpr int kColCCosto = 1;
inline constexpr int kColDescripcion = 2;
inline constexpr int kColPorcentaje = 3;
inline constexpr int kColImporte = 4;
inline constexpr int kColumnasReparto = 5;

// The decimals a share (percentage or amount) keeps, as typed and as stored.
inline constexpr int kDecimalesReparto = 4;

// A share as the grid shows it: with the configured decimals, or with the four
// it holds when those would hide one of them.
QString Cifra(vb::Currency valor);
// A stored percentage (a number, Null for none) as the grid shows it, through
// Cifra(): a share of 14.2857 % shows, and is stored again, as 14.2857.
QString CifraPorcentaje(const QVariant& porcentaje);

// The amount `porcentaje` % of a line of `totalLinea` comes to: their exact
// product rounded once, half to even, to the decimals amounts are shown with
// (14.2857 % of 4650.14 is 664.30504998 and comes to 664.31, where 664.3050
// would round to 664.30). Every share taken from a percentage, in the window
// or not, is computed here. Raises error 6 "Overflow" beyond the money range.
vb::Currency ImporteDePorcentaje(vb::Currency totalLinea, vb::Currency porcentaje);
// The percentage `importe` is of a line of `totalLinea`: their exact quotient
// rounded once, half to even, to the four decimals a share keeps (16.2021 of
// 84.80 is 19.10625 % and comes to 19.1062). Raises error 11 "Division by zero"
// on a line of 0.
vb::Currency PorcentajeDeImporte(vb::Currency importe, vb::Currency totalLinea);

// The text cells of a split: row 0 holds the titles, rows 1 to Filas() - 1 one
// cost centre each.
class CeldasReparto {
public:
    virtual ~CeldasReparto() = default;
    virtual int Filas() const = 0;
    virtual QString Celda(int fila, int columna) const = 0;
    virtual void EscribirCelda(int fila, int columna, const QString& texto) = 0;
};

// True when the account's flag (its distribution table's, or its own rows')
// asks for the split to be shown; a split that is not asked for is still shown
// when it does not pass the check of the split taken without asking.
bool PideConfirmacionCuenta(const QString& cuenta);

// The percentages of the rows that name a cost centre, each sum rounded to a
// whole number (halves to the even number).
int16_t SumaPorcentajes(const CeldasReparto& celdas);

// The cost-centre rule of row `fila` for `valor` (the code as the editor holds
// it, trimmed): the message of the refusal, or nothing when it passes. A code
// found writes its description into the row.
std::optional<QString> ReglaCCosto(CeldasReparto& celdas, int fila, const QString& valor);

// Adds the amounts and the percentages of every row into the arguments; true
// when the amounts add up to the line total (the text of the amount label)
// within 0.5.
bool Validato(const CeldasReparto& celdas, const QString& textoImporte, vb::Currency& Porc, vb::Currency& Importe);

// The amount a share takes so that the shares written add up to `totalLinea`:
// the difference that rounding each share left, below the acceptance limit
// (0.5), goes to the last share that keeps the line's sign with it (on a line
// of -100 in thirds, -33.33 becomes -33.34; a share of 0.01 cannot give up
// 0.09). Nothing when the shares add up already, when the difference is beyond
// the limit or when no share can take it.
struct Resto {
    int fila;              // the row of the share
    vb::Currency importe;  // its amount with the difference
};
std::optional<Resto> RestoReparto(const CeldasReparto& celdas, vb::Currency totalLinea);

// True when the shares written add up to `totalLinea` to the cent, as they
// stand or with the difference of RestoReparto.
bool RepartoCompleto(const CeldasReparto& celdas, vb::Currency totalLinea);

// The refusal of a cost centre that TA_CCOSTO does not hold or marks as a
// title (the words of the cell rule); nothing when it can take a share.
std::optional<QString> CentroNoDisponible(const QString& codigo);

// The INSERT statements of the rows that name a cost centre with a positive
// percentage, last row first, each followed by CR LF; the amounts written add up
// to `totalLinea` when RepartoCompleto holds: a share takes the difference of
// RestoReparto (which the window shows before it accepts). Counts gSecuenciaCC.
QString SentenciasReparto(const CeldasReparto& celdas, vb::Currency totalLinea, const ClaveLineaAsiento& clave,
                          const QString& Moneda, const QString& fecha);

// The DESCRIPCION of a cost centre in TA_CCOSTO ("" when there is none).
QString DescripcionCCosto(const QString& codigo);

}  // namespace ModCCosto

class RepartoCCosto : public ModCCosto::CeldasReparto {
public:
    // ---- As the window holds them ------------------------------------------------
    QString CuentaCC;          // account of the line
    bool gHayCCostos = false;  // the load put rows into the split
    bool gErrorCampo = false;  // the check of the rows refused one
    // The texts of the account and amount labels, when the load wrote them.
    bool etiquetas = false;
    QString textoCuenta;
    QString textoImporte = QStringLiteral("...");
    // The list entry of the distribution table the rows came from ("" for none).
    QString entradaTabla;
    // The load laid the split out afresh: the rows below replace the grid's.
    bool reiniciado = false;
    QVector<QStringList> filas;  // data rows, five cells each
    // The last row the check of every row went through (0: it did not run).
    int filaValidada = 0;

    // The default split of a line, from the sources of FrmConfirmaCCosto::CargarCcostos
    // in their order; failures go to TratamientoErrores ("CargarCcostos").
    bool CargarCcostos(const QString& Cuenta, vb::Currency Importe, const QString& Dist,
                       const QString& CCostoActual);
    // True when the operator must see the split. A split taken without asking is
    // checked row by row as the window does it, with its messages.
    bool Pideconfirmacion();
    bool ValidarLineas();
    bool Validato(vb::Currency& Porc, vb::Currency& Importe) const;
    QString SCriptCCosto(const ModCCosto::ClaveLineaAsiento& Clave, const QString& Moneda,
                         const QString& fecha) const;
    vb::Currency TotalLinea() const;

    int Filas() const override { return static_cast<int>(filas.size()) + 1; }
    QString Celda(int fila, int columna) const override;
    void EscribirCelda(int fila, int columna, const QString& texto) override;

private:
    void EscribirEtiquetas(const QString& Cuenta, vb::Currency Importe);
    void Reiniciar();
    void AgregarFila(const QString& linea, const QString& ccosto, const QString& porcentaje, const QString& importe);
    void CargarDesdeSentencias(const QString& CCostoActual, vb::Currency Importe);
    void CampoValidaCCosto(int fila, const QString& valor);
};
