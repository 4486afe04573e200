#pragma once
// Key codes of the original platform. Windows and controls see keys as its
// virtual-key numbers (KeyCode of key-down and key-up), its shift state (a mask
// of Shift 1, Ctrl 2, Alt 4) and, for keys that type a character, the
// character's code in the Windows-1252 code page (KeyAscii of key-press). Qt's
// key events are turned into those numbers here and nowhere else.
#include <Qt>

class QKeyEvent;

namespace ui {

inline constexpr int vbKeyBack = 8;
inline constexpr int vbKeyTab = 9;
inline constexpr int vbKeyClear = 12;
inline constexpr int vbKeyReturn = 13;
inline constexpr int vbKeyShift = 16;
inline constexpr int vbKeyControl = 17;
inline constexpr int vbKeyMenu = 18;
inline constexpr int vbKeyPause = 19;
inline constexpr int vbKeyCapital = 20;
inline constexpr int vbKeyEscape = 27;
inline constexpr int vbKeySpace = 32;
inline constexpr int vbKeyPageUp = 33;
inline constexpr int vbKeyPageDown = 34;
inline constexpr int vbKeyEnd = 35;
inline constexpr int vbKeyHome = 36;
inline constexpr int vbKeyLeft = 37;
inline constexpr int vbKeyUp = 38;
inline constexpr int vbKeyRight = 39;
inline constexpr int vbKeyDown = 40;
inline constexpr int vbKeySnapshot = 44;
inline constexpr int vbKeyInsert = 45;
inline constexpr int vbKeyDelete = 46;
inline constexpr int vbKey0 = 48;  // vbKey0 .. vbKey9 are 48 .. 57
inline constexpr int vbKeyA = 65;  // vbKeyA .. vbKeyZ are 65 .. 90
inline constexpr int vbKeyNumpad0 = 96;  // vbKeyNumpad0 .. vbKeyNumpad9 are 96 .. 105
inline constexpr int vbKeyMultiply = 106;
inline constexpr int vbKeyAdd = 107;
inline constexpr int vbKeySubtract = 109;
inline constexpr int vbKeyDecimal = 110;
inline constexpr int vbKeyDivide = 111;
inline constexpr int vbKeyF1 = 112;  // vbKeyF1 .. vbKeyF16 are 112 .. 127
inline constexpr int vbKeyF2 = 113;
inline constexpr int vbKeyF5 = 116;
inline constexpr int vbKeyF12 = 123;
inline constexpr int vbKeyF16 = 127;
inline constexpr int vbKeyNumlock = 144;
inline constexpr int vbKeyScrollLock = 145;
// Keys of the main block that carry punctuation (the layout's comma, minus, period).
inline constexpr int vbKeyComma = 188;
inline constexpr int vbKeyMinus = 189;
inline constexpr int vbKeyPeriod = 190;

inline constexpr int vbShiftMask = 1;
inline constexpr int vbCtrlMask = 2;
inline constexpr int vbAltMask = 4;

// The virtual-key number of a Qt key; keys of the numeric keypad are told apart
// by Qt::KeypadModifier. 0 for a key the platform has no number for.
int VbKeyCode(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
int VbKeyCode(const QKeyEvent& event);

// The shift state: vbShiftMask, vbCtrlMask and vbAltMask added up.
int VbShiftState(Qt::KeyboardModifiers modifiers);

// KeyAscii of a key event: the code of the character it types (Enter 13,
// Backspace 8, Escape 27, Ctrl+letter 1 to 26, other characters by their
// Windows-1252 byte, a character the code page lacks by its own code, above 255);
// 0 when the key types no character (arrows, F keys, Delete).
int VbKeyAscii(const QKeyEvent& event);

}  // namespace ui
