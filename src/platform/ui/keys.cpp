#include "platform/ui/keys.h"

#include "platform/vb/cp1252.h"

#include <QKeyEvent>

namespace ui {

namespace {

struct Equivalencia {
    int teclaQt;
    int codigo;
};

// Keys whose number does not follow from a range.
constexpr Equivalencia kTeclas[] = {
    {Qt::Key_Backspace, vbKeyBack},     {Qt::Key_Tab, vbKeyTab},
    {Qt::Key_Backtab, vbKeyTab},        {Qt::Key_Clear, vbKeyClear},
    {Qt::Key_Return, vbKeyReturn},      {Qt::Key_Enter, vbKeyReturn},
    {Qt::Key_Shift, vbKeyShift},        {Qt::Key_Control, vbKeyControl},
    {Qt::Key_Alt, vbKeyMenu},           {Qt::Key_Pause, vbKeyPause},
    {Qt::Key_CapsLock, vbKeyCapital},   {Qt::Key_Escape, vbKeyEscape},
    {Qt::Key_Space, vbKeySpace},        {Qt::Key_PageUp, vbKeyPageUp},
    {Qt::Key_PageDown, vbKeyPageDown},  {Qt::Key_End, vbKeyEnd},
    {Qt::Key_Home, vbKeyHome},          {Qt::Key_Left, vbKeyLeft},
    {Qt::Key_Up, vbKeyUp},              {Qt::Key_Right, vbKeyRight},
    {Qt::Key_Down, vbKeyDown},          {Qt::Key_Print, vbKeySnapshot},
    {Qt::Key_Insert, vbKeyInsert},      {Qt::Key_Delete, vbKeyDelete},
    {Qt::Key_NumLock, vbKeyNumlock},    {Qt::Key_ScrollLock, vbKeyScrollLock},
    {Qt::Key_Comma, vbKeyComma},        {Qt::Key_Minus, vbKeyMinus},
    {Qt::Key_Period, vbKeyPeriod},
};

// Operator keys of the numeric keypad.
constexpr Equivalencia kTeclado[] = {
    {Qt::Key_Asterisk, vbKeyMultiply}, {Qt::Key_Plus, vbKeyAdd},     {Qt::Key_Minus, vbKeySubtract},
    {Qt::Key_Period, vbKeyDecimal},    {Qt::Key_Comma, vbKeyDecimal}, {Qt::Key_Slash, vbKeyDivide},
};

int Buscar(const auto& tabla, int teclaQt) {
    for (const Equivalencia& e : tabla)
        if (e.teclaQt == teclaQt) return e.codigo;
    return 0;
}

}  // namespace

int VbKeyCode(int teclaQt, Qt::KeyboardModifiers modificadores) {
    const bool teclado = modificadores.testFlag(Qt::KeypadModifier);
    if (teclaQt >= Qt::Key_0 && teclaQt <= Qt::Key_9)
        return (teclado ? vbKeyNumpad0 : vbKey0) + (teclaQt - Qt::Key_0);
    if (teclaQt >= Qt::Key_A && teclaQt <= Qt::Key_Z) return vbKeyA + (teclaQt - Qt::Key_A);
    if (teclaQt >= Qt::Key_F1 && teclaQt <= Qt::Key_F1 + (vbKeyF16 - vbKeyF1))
        return vbKeyF1 + (teclaQt - Qt::Key_F1);
    if (teclado) {
        if (const int codigo = Buscar(kTeclado, teclaQt)) return codigo;
    }
    return Buscar(kTeclas, teclaQt);
}

int VbKeyCode(const QKeyEvent& evento) { return VbKeyCode(evento.key(), evento.modifiers()); }

int VbShiftState(Qt::KeyboardModifiers modificadores) {
    int estado = 0;
    if (modificadores.testFlag(Qt::ShiftModifier)) estado += vbShiftMask;
    if (modificadores.testFlag(Qt::ControlModifier)) estado += vbCtrlMask;
    if (modificadores.testFlag(Qt::AltModifier)) estado += vbAltMask;
    return estado;
}

int VbKeyAscii(const QKeyEvent& evento) {
    const QString texto = evento.text();
    if (texto.isEmpty()) return 0;
    const char16_t caracter = texto.at(0).unicode();
    if (caracter == 127) return 0;  // Delete types nothing
    if (caracter < 128) return caracter;
    const int ansi = static_cast<unsigned char>(vb::ToCp1252(texto.left(1)).at(0));
    // A character the code page lacks keeps its own code, so that it shows as typed.
    if (ansi == '?' && caracter >= 256 && !QChar::isSurrogate(caracter)) return caracter;
    return ansi;
}

}  // namespace ui
