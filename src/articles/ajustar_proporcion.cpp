/*
 * Fits a size into a box by shrinking it in rounds. Each round of Ajustar cuts the overflowing
 * side by its excess through ReducirProporcional, which scales the other side by the same
 * percentage. It then recurses until both sides fit or kMaximoPasos rounds have run.
 */
#include "articles/ajustar_proporcion.h"

#include "platform/vb/vb_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace LBM_Common {
namespace {

// A value rounded to single precision; beyond its range, error 6.
float Simple(double valor) {
    if (!std::isfinite(valor) || std::abs(valor) > double(std::numeric_limits<float>::max())) vb::RaiseOverflow();
    return static_cast<float>(valor);
}

void Ajustar(float W, float H, float MW, float MH, float& AnchoFinal, float& AltoFinal, int paso) {
    const bool anchoExcede = W > MW;
    const bool altoExcede = H > MH;
    if (!anchoExcede && !altoExcede) {
        AnchoFinal = W;
        AltoFinal = H;
        return;
    }
    if (paso >= kMaximoPasos) {
        AnchoFinal = std::min(W, MW);
        AltoFinal = std::min(H, MH);
        return;
    }
    // Height is cut when it alone overflows, or when both overflow and the size is taller than
    // wide; otherwise width is cut. Example: 200 x 100 in a 100 x 100 box cuts width by 100,
    // height follows at 50%, and the result is 100 x 50.
    if (altoExcede && (!anchoExcede || W < H))
        ReducirProporcional(H, W, Simple(double(H) - double(MH)));
    else
        ReducirProporcional(W, H, Simple(double(W) - double(MW)));
    Ajustar(W, H, MW, MH, AnchoFinal, AltoFinal, paso + 1);
}

}  // namespace

void AjustarProporcion(float Ancho, float Alto, float AnchoMax, float AltoMax, float& AnchoFinal, float& AltoFinal) {
    Ajustar(Ancho, Alto, AnchoMax, AltoMax, AnchoFinal, AltoFinal, 1);
}

void ReducirProporcional(float& a, float& b, float resta) {
    // A side of 0 or less gives a percentage of 0, so the other side drops to 0.
    const float porcentaje = a > 0 ? Simple(double(b) * 100.0 / double(a)) : 0.0f;
    a = Simple(double(a) - double(resta));
    b = Simple(double(a) * double(porcentaje) / 100.0);
}

}  // namespace LBM_Common
