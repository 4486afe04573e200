#pragma once
// Sizing of the list lookup window, in twips (15 to a pixel): the column width of
// a query field, and the search boxes, list and window widths from the columns.
#include <QVector>

namespace lookup {

inline constexpr double kTwipsPorPixel = 15.0;

// Number of letters "X" a field's column is wide: the defined size, 12 for
// currency and numeric fields, at most 60, plus 10 when the columns are widened.
int LetrasColumna(long tamanoDefinido, int tipoAdo, bool ensanchar);

struct CalculoAncho {
    QVector<double> izquierdaCombo;  // search box j over column j+1
    QVector<double> anchoCombo;
    double total = 0;         // sum of the column widths
    double anchoLista = 0;    // ListView1
    double anchoCampos = 0;   // picFields
    double anchoVentana = 0;  // the window
};

// Each search box sits over its column, 50 twips narrower; the list is the
// columns plus 360; the window fits the list, or the screen less 480 when the
// list does not fit.
CalculoAncho CalcularAncho(const QVector<double>& anchosColumnas, double anchoPantalla);

}  // namespace lookup
