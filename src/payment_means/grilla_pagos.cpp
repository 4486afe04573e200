#include "payment_means/grilla_pagos.h"

#include "data/db_dll.h"
#include "platform/ui/grid.h"
#include "platform/vb/step_runner.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace ModMediosDePago {

namespace {

constexpr int kAnchoLimiteTwips = 8000;

struct ColumnaPagos {
    int indice;
    const char* titulo;  // UTF-8
    int equisAngosta;    // width in capital X of the narrow set; 0 hides the column
    int equisAncha;      // the same for the wide set
};

// In the order the layout sets them.
constexpr ColumnaPagos kColumnas[] = {
    {kColCpte, "Cpte", 6, 6},
    {kColDescripcion, "Descripción", 23, 23},
    {kColSerie, "Serie", 4, 4},
    {kColNumero, "Numero", 5, 8},
    {kColVencimiento, "Vencimiento", 7, 10},
    {kColImporte, "Importe", 10, 10},
    {kColCodBanco, "Cod.Bco.", 4, 6},
    {kColBanco, "Banco", 4, 16},
    {kColClearing, "Clearing", 3, 6},
    {kColSocioNro, "SocioNro", 0, 0},
    {kColCuponNro, "CuponNro", 0, 0},
    {kColCuotas, "Cuotas", 0, 0},
    {kColAutorizacion, "Autorizacion", 0, 0},
    {kColObservaciones, "Observaciones", 0, 0},
    {kColAuxCuentaOrigen, "AuxCuentaOrigen", 0, 0},
    {kColAuxMedioDePago, "AuxMedioDePago", 0, 0},
    {kColMoneda, "Moneda", 0, 0},
    {kColCotizacion, "Cotizacion", 0, 0},
};

}  // namespace

void InicializaGridsMP(ui::Grid& grilla, const QWidget& ventana) {
    int NroErr = 0;
    bool ancha = false;
    const QFontMetrics medidas(ventana.font());
    const auto anchoTexto = [&medidas](int equis) {
        return medidas.horizontalAdvance(QString(equis, QLatin1Char('X'))) * ui::kTwipsPerPixel;
    };

    std::vector<vb::Step> pasos = {
        [&] { ancha = grilla.Width() > kAnchoLimiteTwips; },
        [&] { grilla.Clear(); },
        [&] { grilla.setRows(2); },
        [&] { grilla.setCols(kColumnasGrillaPagos); },
    };
    for (const ColumnaPagos& columna : kColumnas) {
        pasos.push_back([&] { ++NroErr; });
        pasos.push_back([&, columna] {
            grilla.setColWidth(columna.indice, anchoTexto(ancha ? columna.equisAncha : columna.equisAngosta));
        });
        pasos.push_back([&, columna] { grilla.setTextMatrix(0, columna.indice, QString::fromUtf8(columna.titulo)); });
        // The samples were measured in another font: a visible column is at
        // least as wide as its title in the grid's own font.
        pasos.push_back([&, columna] {
            if (grilla.ColWidth(columna.indice) > 0)
                grilla.setColWidth(columna.indice,
                                   std::max(grilla.ColWidth(columna.indice), grilla.TitleWidth(columna.indice)));
        });
        // A description, a bank's name or any other value shows whole: its
        // column widens to it.
        pasos.push_back([&, columna] { grilla.setGrowsWithText(columna.indice, grilla.ColWidth(columna.indice) > 0); });
    }
    vb::RunSteps(pasos, [&NroErr](const vb::VbError& error) {
        return gDB().TratamientoErrores(error, {}, QStringLiteral("InicializaGridsMP NroErr% = ") + QString::number(NroErr));
    });
}

}  // namespace ModMediosDePago
