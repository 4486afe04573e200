/*
 * Checks the three key translations of platform/ui/keys against tables of cases. VbKeyCode turns a
 * Qt key and its modifiers into a number, VbShiftState turns modifiers into a bit sum, and
 * VbKeyAscii turns a key event's typed text into a character code. Key codes are checked twice,
 * once from the raw key and modifiers and once from a built QKeyEvent, so the two overloads must
 * agree. Failure messages print the key and modifiers in hex so a failing row can be found in its
 * table.
 */
#include "platform/ui/keys.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// One row: the Qt key, the modifiers held with it, and the number VbKeyCode must return, 0 where
// the key has no number.
struct KeyCase {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int code;
};

// The rows pin the cases that differ by modifier. Keypad digits give their own numbers (0 gives 48
// alone and 96 with KeypadModifier). Shift and Control leave a letter alone (A and Shift+A both
// give 65). Backtab gives Tab's 9. The keypad decimal key gives 110 whether Qt reports Period or
// Comma. F16 gives 127 but F17 gives 0, and so does Plus or Exclam outside the keypad.
TEST(Keys, KeyCodeGivesThePlatformNumber) {
    const KeyCase cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Escape, Qt::NoModifier, 27},
        {Qt::Key_Backspace, Qt::NoModifier, 8},
        {Qt::Key_Tab, Qt::NoModifier, 9},
        {Qt::Key_Backtab, Qt::ShiftModifier, 9},
        {Qt::Key_Space, Qt::NoModifier, 32},
        {Qt::Key_PageUp, Qt::NoModifier, 33},
        {Qt::Key_PageDown, Qt::NoModifier, 34},
        {Qt::Key_End, Qt::NoModifier, 35},
        {Qt::Key_Home, Qt::NoModifier, 36},
        {Qt::Key_Left, Qt::NoModifier, 37},
        {Qt::Key_Up, Qt::NoModifier, 38},
        {Qt::Key_Right, Qt::NoModifier, 39},
        {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Insert, Qt::NoModifier, 45},
        {Qt::Key_Delete, Qt::NoModifier, 46},
        // Keypad keys with Num Lock off arrive as the editing keys.
        {Qt::Key_Insert, Qt::KeypadModifier, 45},
        {Qt::Key_Delete, Qt::KeypadModifier, 46},
        {Qt::Key_0, Qt::NoModifier, 48},
        {Qt::Key_9, Qt::NoModifier, 57},
        {Qt::Key_7, Qt::ShiftModifier, 55},
        {Qt::Key_0, Qt::KeypadModifier, 96},
        {Qt::Key_4, Qt::KeypadModifier, 100},
        {Qt::Key_9, Qt::KeypadModifier, 105},
        {Qt::Key_A, Qt::NoModifier, 65},
        {Qt::Key_A, Qt::ShiftModifier, 65},
        {Qt::Key_Z, Qt::ControlModifier, 90},
        {Qt::Key_F1, Qt::NoModifier, 112},
        {Qt::Key_F2, Qt::NoModifier, 113},
        {Qt::Key_F5, Qt::NoModifier, 116},
        {Qt::Key_F12, Qt::NoModifier, 123},
        {Qt::Key_F16, Qt::NoModifier, 127},
        {Qt::Key_F17, Qt::NoModifier, 0},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
        {Qt::Key_Plus, Qt::KeypadModifier, 107},
        {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Period, Qt::KeypadModifier, 110},
        {Qt::Key_Comma, Qt::KeypadModifier, 110},
        {Qt::Key_Slash, Qt::KeypadModifier, 111},
        {Qt::Key_Comma, Qt::NoModifier, 188},
        {Qt::Key_Minus, Qt::NoModifier, 189},
        {Qt::Key_Period, Qt::NoModifier, 190},
        {Qt::Key_Shift, Qt::ShiftModifier, 16},
        {Qt::Key_Control, Qt::ControlModifier, 17},
        {Qt::Key_Alt, Qt::AltModifier, 18},
        {Qt::Key_NumLock, Qt::KeypadModifier, 144},
        {Qt::Key_Plus, Qt::NoModifier, 0},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0},
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    // Every case runs through both overloads, so a change to one mapping must be made in both
    // paths or this loop fails.
    for (const KeyCase& c : cases) {
        EXPECT_EQ(ui::VbKeyCode(c.qtKey, c.modifiers), c.code)
            << "Qt key 0x" << std::hex << c.qtKey << " modifiers 0x" << c.modifiers.toInt();
        // The event carries no text, so the event overload must take its answer from the key and
        // modifiers alone.
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers);
        EXPECT_EQ(ui::VbKeyCode(event), c.code) << "Qt key 0x" << std::hex << c.qtKey;
    }
}

// Shift adds 1, Control 2 and Alt 4. Keypad and Meta add nothing, so Keypad+Shift gives 1 and all
// three masks give 7.
TEST(Keys, ShiftStateAddsTheMasks) {
    const std::pair<Qt::KeyboardModifiers, int> cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, 1},
        {Qt::ControlModifier, 2},
        {Qt::AltModifier, 4},
        {Qt::ShiftModifier | Qt::ControlModifier, 3},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 7},
        {Qt::KeypadModifier, 0},
        {Qt::KeypadModifier | Qt::ShiftModifier, 1},
        {Qt::MetaModifier, 0},
    };
    for (const auto& [modifiers, state] : cases)
        EXPECT_EQ(ui::VbShiftState(modifiers), state) << "modifiers 0x" << std::hex << modifiers.toInt();
}

// The result comes from the event's text, not its key: Key_A gives 97 for "a" and 65 for "A", and
// Ctrl+A's control character gives 1. A character with a code-page byte gives that byte (ñ 241, €
// 128). One inside the 16-bit range without a byte gives its own code (Ω 0x03A9). An emoji gives
// 63. Delete's character 127, and an empty text, give 0.
TEST(Keys, KeyAsciiIsTheTypedCharacterInTheAnsiCodePage) {
    const struct {
        int qtKey;
        QString text;
        int ascii;
    } cases[] = {
        {Qt::Key_5, "5", 53},
        {Qt::Key_A, "a", 97},
        {Qt::Key_A, "A", 65},
        {Qt::Key_Return, "\r", 13},
        {Qt::Key_Enter, "\r", 13},
        {Qt::Key_Backspace, "\b", 8},
        {Qt::Key_Escape, QString(QChar(27)), 27},
        {Qt::Key_Space, " ", 32},
        {Qt::Key_A, QString(QChar(1)), 1},  // Ctrl+A
        {Qt::Key_Ntilde, QString::fromUtf8("ñ"), 241},
        {Qt::Key_Eacute, QString::fromUtf8("É"), 201},
        {Qt::Key_unknown, QString::fromUtf8("€"), 128},
        {Qt::Key_unknown, QString::fromUtf8("Ω"), 0x03A9},  // not in the code page: its own code
        {Qt::Key_unknown, QString::fromUtf8("٣"), 0x0663},
        {Qt::Key_unknown, QString::fromUtf8("😀"), 63},
        {Qt::Key_Delete, QString(QChar(127)), 0},
        {Qt::Key_Down, "", 0},
        {Qt::Key_F5, "", 0},
    };
    for (const auto& c : cases) {
        // Key_unknown rows show that a readable text is enough even when Qt names no key.
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, Qt::NoModifier, c.text);
        EXPECT_EQ(ui::VbKeyAscii(event), c.ascii) << c.text.toStdString();
    }
}

}  // namespace
