/*
 * Turns Qt key events into the platform's key numbers. VbKeyCode takes digits, letters and F1 to
 * F16 from contiguous ranges and looks every other key up in two tables, trying the keypad table
 * first when Qt::KeypadModifier is set. VbShiftState adds up the modifier masks. VbKeyAscii gives
 * the first typed character as ASCII or as its Windows-1252 byte.
 */
#include "platform/ui/keys.h"

#include "platform/vb/cp1252.h"

#include <QKeyEvent>

namespace ui {

namespace {

struct KeyNumber {
    int qtKey;
    int code;
};

// Keys whose number does not follow from a range.
constexpr KeyNumber kKeys[] = {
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
constexpr KeyNumber kKeypad[] = {
    {Qt::Key_Asterisk, vbKeyMultiply}, {Qt::Key_Plus, vbKeyAdd},     {Qt::Key_Minus, vbKeySubtract},
    {Qt::Key_Period, vbKeyDecimal},    {Qt::Key_Comma, vbKeyDecimal}, {Qt::Key_Slash, vbKeyDivide},
};

// Linear search that returns 0 for a key missing from the table, so callers read 0 as "no number".
int Find(const auto& table, int qtKey) {
    for (const KeyNumber& e : table)
        if (e.qtKey == qtKey) return e.code;
    return 0;
}

}  // namespace

int VbKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? vbKeyNumpad0 : vbKey0) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return vbKeyA + (qtKey - Qt::Key_A);
    // The upper bound is Key_F1 + 15, so Key_F16 gives 127 and any higher F key falls through to
    // the tables, which return 0. For example, Key_F5 is Key_F1 + 4, giving 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F1 + (vbKeyF16 - vbKeyF1))
        return vbKeyF1 + (qtKey - Qt::Key_F1);
    if (keypad) {
        // A keypad minus gives 109 rather than 189. A keypad key missing from kKeypad, such as
        // Enter, falls back to kKeys.
        if (const int code = Find(kKeypad, qtKey)) return code;
    }
    return Find(kKeys, qtKey);
}

int VbKeyCode(const QKeyEvent& event) { return VbKeyCode(event.key(), event.modifiers()); }

int VbShiftState(Qt::KeyboardModifiers modifiers) {
    int state = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) state += vbShiftMask;
    // Ctrl+Shift gives 1 + 2 = 3.
    if (modifiers.testFlag(Qt::ControlModifier)) state += vbCtrlMask;
    if (modifiers.testFlag(Qt::AltModifier)) state += vbAltMask;
    return state;
}

int VbKeyAscii(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty()) return 0;
    const char16_t ch = text.at(0).unicode();
    if (ch == 127) return 0;  // Delete types nothing
    if (ch < 128) return ch;
    const int ansi = static_cast<unsigned char>(vb::ToCp1252(text.left(1)).at(0));
    // A character the code page lacks keeps its own code, so that it shows as typed.
    if (ansi == '?' && ch >= 256 && !QChar::isSurrogate(ch)) return ch;
    return ansi;
}

}  // namespace ui
