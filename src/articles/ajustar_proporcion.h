#pragma once
// Shrink-only fit of a width and height into a box, keeping their ratio. A size
// that fits comes back unchanged; the fit never enlarges. Every stored value is
// single precision; products and quotients are formed in double first. The unit
// is the caller's (twips on the article window, pixels for the thumbnails).
namespace LBM_Common {

// Fits `Ancho` x `Alto` into `AnchoMax` x `AltoMax` and writes the fitted size to
// `AnchoFinal` and `AltoFinal`. A result that single precision cannot hold raises
// error 6. A box with a negative side that the reductions cannot settle in
// kMaximoPasos rounds is answered with the working size clipped to the box.
void AjustarProporcion(float Ancho, float Alto, float AnchoMax, float AltoMax, float& AnchoFinal, float& AltoFinal);

// Reduces `a` by `resta` and `b` by the same percentage.
void ReducirProporcional(float& a, float& b, float resta);

inline constexpr int kMaximoPasos = 32;

}  // namespace LBM_Common
