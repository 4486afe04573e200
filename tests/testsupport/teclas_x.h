#pragma once
// Keys typed at the X server's keyboard, as the operator types them. The server
// queues each for the window it is sent to and the program reads it when its
// event loop next runs, however busy the program is then, through the window
// system: a window blocked by a modal one does not get it. (QTest's keys are
// handed to a widget at once, past the window system.) Only under an X server
// (cmake/XTests.cmake).
#include <QList>
#include <atomic>
#include <thread>

class QPoint;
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
// and ".", ",", "/", the space bar, Backspace, Delete, Home and End too. False
// when there is no X server, no XTEST or a key has no code.
bool Teclear(const QList<int>& teclas);

// A click of the pointer's left button at the server (the XTEST extension), at
// the point `punto` of `widget`, as the operator's mouse makes it: the server
// sends it to the window under the pointer, behind every key typed before it;
// returns once the server has handled it. False when there is no X server or
// no XTEST.
bool Clic(QWidget& widget, const QPoint& punto);

// Keys typed at the server's keyboard (XTEST) in the background, at a typist's
// pace, while the program goes on reading its events: the server waits
// `msPorTecla` before each press, and stamps each key with the time it typed
// it. A key may carry Shift, Control or Alt ((Qt::CTRL | Qt::Key_A).toCombined()), held
// around it; the keys as for Teclear, and the arrows. Ends (and waits) when
// destroyed.
// Sends the client message `marca` to the top-level window of `ventana`
// through the server, behind everything the server has sent the program so
// far: once the program reads it, it has read all that came before.
bool Marcar(QWidget& ventana, quint32 marca);

class Tecleo {
public:
    Tecleo(const QList<int>& teclas, int msPorTecla);
    // A key held down `ms` milliseconds, as the server's auto-repeat sends it:
    // pressed, pressed again every 40 ms after the first 500 ms with no
    // release between, released.
    struct Sostenida {
        int tecla;
        int ms;
    };
    explicit Tecleo(const Sostenida& sostenida);
    ~Tecleo();
    Tecleo(const Tecleo&) = delete;
    Tecleo& operator=(const Tecleo&) = delete;

    // True once the server has typed every key.
    bool Terminado() const { return terminado_; }
    // Waits for the end; false when there is no X server, no XTEST or a key has no code.
    bool Tecleado();

private:
    struct Paso {
        int tecla;  // a Qt key code, without modifiers
        bool pulsada;
        unsigned long esperaMs;
    };
    void Empezar(QList<Paso> pasos);
    std::atomic<bool> terminado_{false};
    std::atomic<bool> tecleado_{false};
    std::thread hilo_;
};

}  // namespace testsupport
