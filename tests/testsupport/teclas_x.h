#pragma once
// Keys typed at the X server's keyboard, as the operator types them. The server
// queues each for the window it is sent to and the program reads it when its
// event loop next runs, however busy the program is then, through the window
// system: a window blocked by a modal one does not get it. (QTest's keys are
// handed to a widget at once, past the window system.) Only under an X server
// (cmake/XTests.cmake).
#include <QList>

class QWidget;

namespace testsupport {

// Sends each key (a Qt key code of a key without modifiers: a function key,
// Return, Escape, a letter or a digit) pressed and released, in order, to the
// top-level window of `ventana`, and waits until the server has queued them.
// False when there is no X server or a key has no code on its keyboard.
bool TeclasPorElServidor(QWidget& ventana, const QList<int>& teclas);

// Keys typed at the server's keyboard itself (the XTEST extension), as a person
// types them: each, pressed and released in order, goes to the window that has
// the server's input focus when the server handles it, stamped with the time it
// was typed; returns once the server has handled them all. The keys as above,
// and "." too. False when there is no X server, no XTEST or a key has no code.
bool Teclear(const QList<int>& teclas);

}  // namespace testsupport
