/*
 * Pure twip arithmetic for the lookup window's layout; nothing here reads or changes a control.
 */
#include "lookup/calculo_ancho.h"

#include "platform/ado/ado.h"

#include <algorithm>
#include <cmath>

namespace lookup {

int LetrasColumna(long tamanoDefinido, int tipoAdo, bool ensanchar) {
    long letras = (tipoAdo == ado::adCurrency || tipoAdo == ado::adNumeric) ? 12 : tamanoDefinido;
    letras = std::clamp(letras, 0L, 60L);
    return static_cast<int>(ensanchar ? letras + 10 : letras);
}

CalculoAncho CalcularAncho(const QVector<double>& anchosColumnas, double anchoPantalla) {
    CalculoAncho c;
    for (double ancho : anchosColumnas) {
        c.izquierdaCombo.append(c.total);
        c.anchoCombo.append(ancho - 50);
        c.total += ancho;
    }
    c.anchoLista = c.total + 360;
    c.anchoCampos = std::round(c.total) + 360;
    // Columns of 1000 and 2000 give a list of 3360. On a 4000-twip screen, 3720 < 4000, so the
    // window is 3640; on a 3500-twip screen it is 3020.
    c.anchoVentana = c.anchoLista + 360 >= anchoPantalla ? anchoPantalla - 480 : c.anchoLista + 280;
    return c;
}

}  // namespace lookup
