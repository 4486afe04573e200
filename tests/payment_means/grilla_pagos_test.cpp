/*
 * Checks InicializaGridsMP, which reshapes a ui::Grid into 18 titled columns with one empty data
 * row and sizes the columns from the parent window's font. The fixture places the grid in a plain
 * window; Disponer resizes the grid and runs the layout. Esperado recomputes each expected width
 * as a run of capital X's in the window font, turned into twips and raised to the grid's own title
 * width. Grids up to 533 px wide get the narrow X counts, wider ones the wide counts. Columns 9 to
 * 17 always get width 0 yet keep their cells.
 */
#include "payment_means/grilla_pagos.h"

#include "platform/ui/grid.h"
#include "testsupport/test_support.h"

#include <QFontMetrics>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ModMediosDePago::InicializaGridsMP;
using ui::kTwipsPerPixel;

const QStringList kTitulos = {"Cpte",          "Descripción",     "Cod.Bco.",       "Banco",  "Serie",
                              "Numero",        "Vencimiento",     "Importe",        "Clearing", "SocioNro",
                              "CuponNro",      "Cuotas",          "Autorizacion",   "Observaciones",
                              "AuxCuentaOrigen", "AuxMedioDePago", "Moneda",        "Cotizacion"};

// Capital X per column: narrow set, wide set; 0 for a hidden column.
constexpr int kEquisAngosta[18] = {6, 23, 4, 4, 4, 5, 7, 10, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Indexed by column in kTitulos order. Columns from SocioNro (index 9) onward are hidden in both
// sets.
constexpr int kEquisAncha[18] = {6, 23, 6, 16, 4, 8, 10, 10, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class GrillaPagosTest : public ::testing::Test {
protected:
    // The grid is a child of ventana, so it is deleted along with the window.
    GrillaPagosTest() : grilla(new ui::Grid(&ventana)) {}

    // The grid as wide as the payment window's (9495 twips) unless told otherwise.
    void Disponer(int anchoPixeles = 633) {
        grilla->resize(anchoPixeles, 150);
        InicializaGridsMP(*grilla, ventana);
    }

    int Equis(int cantidad) const {
        // The pixel advance times kTwipsPerPixel. At 15 twips per pixel, 533 px is 7995 twips.
        return QFontMetrics(ventana.font()).horizontalAdvance(QString(cantidad, QLatin1Char('X'))) * kTwipsPerPixel;
    }

    // The sample's width, widened where the title needs more in the grid's font.
    int Esperado(int columna, int equis) const {
        const int ancho = Equis(equis);
        // A count of zero stays zero, so hidden columns are not widened to fit their titles.
        return ancho == 0 ? 0 : std::max(ancho, grilla->TitleWidth(columna));
    }

    QWidget ventana;
    ui::Grid* grilla;
};

TEST_F(GrillaPagosTest, LaysOutTitlesAndOneEmptyDataRowWhateverTheGridHeld) {
    // The grid is first given 20 columns, 6 filled rows and a custom width, to show that the
    // layout discards all of it.
    grilla->setCols(20);
    grilla->setRows(6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 20; ++c) grilla->setTextMatrix(r, c, "viejo");
    grilla->setColWidth(12, 900);

    Disponer();

    ASSERT_EQ(grilla->Rows(), 2);
    ASSERT_EQ(grilla->Cols(), 18);
    QStringList titulos;
    for (int c = 0; c < 18; ++c) {
        titulos << grilla->TextMatrix(0, c);
        EXPECT_EQ(grilla->TextMatrix(1, c), "") << "column " << c;
    }
    EXPECT_EQ(titulos, kTitulos);
}

TEST_F(GrillaPagosTest, WidthSetFollowsTheGridWidth) {
    // 8000 twips falls between two pixels: 533 px is 7995 twips, 534 px 8010.
    const struct {
        int pixeles;
        const int* equis;
    } casos[] = {
        {400, kEquisAngosta},
        {533, kEquisAngosta},
        {534, kEquisAncha},
        {633, kEquisAncha},
    };
    // The cases 400 and 533 px expect the narrow set, while 534 and 633 px expect the wide one.
    for (const auto& caso : casos) {
        Disponer(caso.pixeles);
        for (int c = 0; c < 18; ++c)
            EXPECT_EQ(grilla->ColWidth(c), Esperado(c, caso.equis[c])) << caso.pixeles << " px, column " << c;
    }
}

TEST_F(GrillaPagosTest, HiddenColumnsHaveNoWidthAndStillKeepTheirCells) {
    Disponer();
    for (int c = 9; c < 18; ++c) {
        EXPECT_EQ(grilla->ColWidth(c), 0) << c;
        grilla->setRow(1);
        grilla->setCol(c);
        // The current-cell width of a hidden column is also 0, not only its ColWidth.
        EXPECT_EQ(grilla->CellWidth(), 0) << c;
        grilla->setTextMatrix(1, c, QStringLiteral("valor %1").arg(c));
    }
    // Text written into hidden cells reads back unchanged.
    for (int c = 9; c < 18; ++c) EXPECT_EQ(grilla->TextMatrix(1, c), QStringLiteral("valor %1").arg(c));
    for (int c = 0; c < 9; ++c) EXPECT_GT(grilla->ColWidth(c), 0) << c;
}

TEST_F(GrillaPagosTest, ALargerWindowFontGivesWiderColumns) {
    QFont letra = ventana.font();
    letra.setPixelSize(10);
    ventana.setFont(letra);
    Disponer();
    QList<int> chicos;
    for (int c = 0; c < 9; ++c) chicos << grilla->ColWidth(c);

    letra.setPixelSize(20);
    ventana.setFont(letra);
    Disponer();
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(grilla->ColWidth(c), Esperado(c, kEquisAncha[c])) << c;
        // Doubling the pixel size from 10 to 20 must give more than 1.5 times each visible
        // column's width.
        EXPECT_GT(grilla->ColWidth(c), chicos[c] * 3 / 2) << c;
    }
}

TEST_F(GrillaPagosTest, EveryTitleAndItsSampleFitTheColumnInTheFontInUse) {
    // Three font sizes times two grid widths. Every visible column must be at least as wide as the
    // grid's title width, and wider than the bare title text.
    for (int pixeles : {8, 12, 16}) {
        QFont letra = ventana.font();
        letra.setPixelSize(pixeles);
        ventana.setFont(letra);
        for (int ancho : {400, 633}) {
            Disponer(ancho);
            for (int c = 0; c < 9; ++c) {
                const QFontMetrics medidas(letra);
                EXPECT_GE(grilla->ColWidth(c), grilla->TitleWidth(c)) << pixeles << " px, column " << c;
                // The title text itself, with room to spare for the header's margins.
                EXPECT_GT(grilla->ColWidth(c), medidas.horizontalAdvance(kTitulos[c]) * ui::kTwipsPerPixel)
                    << pixeles << " px, column " << c;
            }
        }
    }
}

}  // namespace
