#pragma once
// The windows that show the program's message boxes, input boxes and modal
// windows to the operator: Qt's dialogs behind the seam of platform/vb/interaction.h.
// A box or window shown takes no key of the burst typed before it showed; a
// window the operator asks for takes those typed after his key (platform/ui/input_gate.h).

namespace ui {

// Shows the boxes and modal windows that no handler answers in Qt's dialogs.
// A program with windows calls it once its QApplication exists.
void UseQtDialogs();

}  // namespace ui
