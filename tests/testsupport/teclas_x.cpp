/*
 * Synthesizes X input for window tests, each call through an Xlib connection of its own. Single
 * calls either send key events straight to a window or type keys and click through the XTEST
 * extension, so the server routes them by its input focus or pointer; another posts a client
 * message that acts as a marker in the program's event stream. Every call ends with XSync, so the
 * server has handled its requests before the call returns, and then closes the connection. A
 * Tecleo replays a list of press and release steps on a background thread, with each step's delay
 * left to the server.
 */
#include "testsupport/teclas_x.h"

#include <QPoint>
#include <QWidget>
#include <utility>

// Xlib last: its macros (KeyPress, None, Bool) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace testsupport {
namespace {

// The contiguous ranges map by offset: Qt::Key_F5 is Key_F1 + 4 and becomes XK_F1 + 4. Letters map
// to lowercase keysyms, so Key_A becomes XK_a. Any key not handled here gives NoSymbol.
KeySym Simbolo(int tecla) {
    if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F12) return XK_F1 + (tecla - Qt::Key_F1);
    if (tecla >= Qt::Key_A && tecla <= Qt::Key_Z) return XK_a + (tecla - Qt::Key_A);
    if (tecla >= Qt::Key_0 && tecla <= Qt::Key_9) return XK_0 + (tecla - Qt::Key_0);
    switch (tecla) {
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Period: return XK_period;
    case Qt::Key_Slash: return XK_slash;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Comma: return XK_comma;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Shift: return XK_Shift_L;
    case Qt::Key_Control: return XK_Control_L;
    case Qt::Key_Alt: return XK_Alt_L;
    default: return NoSymbol;
    }
}

}  // namespace

bool TeclasPorElServidor(QWidget& ventana, const QList<int>& teclas) {
    Display* pantalla = XOpenDisplay(nullptr);
    if (!pantalla) return false;
    // The events are addressed to the top-level window's native id, not to the child widget.
    const Window destino = static_cast<Window>(ventana.window()->winId());
    bool enviadas = true;
    for (int tecla : teclas) {
        const KeyCode codigo = XKeysymToKeycode(pantalla, Simbolo(tecla));
        // Stops at the first key without a keycode; keys already sent before it stay sent.
        if (codigo == 0) {
            enviadas = false;
            break;
        }
        for (const int tipo : {KeyPress, KeyRelease}) {
            XKeyEvent evento{};
            evento.type = tipo;
            evento.display = pantalla;
            evento.window = destino;
            evento.root = DefaultRootWindow(pantalla);
            evento.subwindow = 0;
            evento.time = CurrentTime;
            evento.same_screen = True;
            evento.keycode = codigo;
            auto* generico = reinterpret_cast<XEvent*>(&evento);
            // A failed send marks the result false but the remaining events are still sent.
            if (!XSendEvent(pantalla, destino, True, tipo == KeyPress ? KeyPressMask : KeyReleaseMask, generico))
                enviadas = false;
        }
    }
    // Waits until the server has processed every request, so the events are queued before the
    // connection closes and the call returns.
    XSync(pantalla, False);
    XCloseDisplay(pantalla);
    return enviadas;
}

bool Teclear(const QList<int>& teclas) {
    Display* pantalla = XOpenDisplay(nullptr);
    if (!pantalla) return false;
    int evento = 0, error = 0, mayor = 0, menor = 0;
    // Without XTEST, tecleadas starts false, the first key's code is forced to 0 and the loop
    // stops. An empty key list then returns false, while with XTEST present it returns true.
    bool tecleadas = XTestQueryExtension(pantalla, &evento, &error, &mayor, &menor);
    for (int tecla : teclas) {
        const KeyCode codigo = tecleadas ? XKeysymToKeycode(pantalla, Simbolo(tecla)) : 0;
        if (codigo == 0) {
            tecleadas = false;
            break;
        }
        // A delay of 0 makes the press and the release take effect back to back.
        XTestFakeKeyEvent(pantalla, codigo, True, 0);
        XTestFakeKeyEvent(pantalla, codigo, False, 0);
    }
    XSync(pantalla, False);
    XCloseDisplay(pantalla);
    return tecleadas;
}

bool Clic(QWidget& widget, const QPoint& punto) {
    Display* pantalla = XOpenDisplay(nullptr);
    if (!pantalla) return false;
    int evento = 0, error = 0, mayor = 0, menor = 0;
    const bool clic = XTestQueryExtension(pantalla, &evento, &error, &mayor, &menor);
    if (clic) {
        const QPoint global = widget.mapToGlobal(punto);
        // Screen -1 means the pointer's current screen. The pointer moves to the widget point in
        // global coordinates, then button 1 is pressed and released there.
        XTestFakeMotionEvent(pantalla, -1, global.x(), global.y(), 0);
        XTestFakeButtonEvent(pantalla, 1, True, 0);
        XTestFakeButtonEvent(pantalla, 1, False, 0);
    }
    XSync(pantalla, False);
    XCloseDisplay(pantalla);
    return clic;
}

bool Marcar(QWidget& ventana, quint32 marca) {
    Display* pantalla = XOpenDisplay(nullptr);
    if (!pantalla) return false;
    const Window destino = static_cast<Window>(ventana.window()->winId());
    XClientMessageEvent evento{};
    evento.type = ClientMessage;
    evento.display = pantalla;
    evento.window = destino;
    // The atom is created if it does not exist yet (False for only_if_exists), so the message type
    // is always valid.
    evento.message_type = XInternAtom(pantalla, "MV_MARCA", False);
    evento.format = 32;
    evento.data.l[0] = static_cast<long>(marca);
    // With propagation off and an empty event mask, the server delivers the message to the client
    // that created the window.
    const bool enviada = XSendEvent(pantalla, destino, False, NoEventMask, reinterpret_cast<XEvent*>(&evento)) != 0;
    XSync(pantalla, False);
    XCloseDisplay(pantalla);
    return enviada;
}

// Each combined key becomes presses of Shift, Control and Alt in that order, then the key, then
// the releases in reverse order. Only the first press of a key carries the msPorTecla wait. For
// example Ctrl+A gives Control down (wait), A down, A up, Control up.
Tecleo::Tecleo(const QList<int>& teclas, int msPorTecla) {
    QList<Paso> pasos;
    const auto espera = static_cast<unsigned long>(msPorTecla);
    for (const int combinada : teclas) {
        const QKeyCombination combinacion = QKeyCombination::fromCombined(combinada);
        QList<int> modificadores;
        if (combinacion.keyboardModifiers() & Qt::ShiftModifier) modificadores << Qt::Key_Shift;
        if (combinacion.keyboardModifiers() & Qt::ControlModifier) modificadores << Qt::Key_Control;
        if (combinacion.keyboardModifiers() & Qt::AltModifier) modificadores << Qt::Key_Alt;
        modificadores << static_cast<int>(combinacion.key());
        for (qsizetype i = 0; i < modificadores.size(); ++i) pasos.append({modificadores[i], true, i == 0 ? espera : 0});
        for (qsizetype i = modificadores.size(); i-- > 0;) pasos.append({modificadores[i], false, 0});
    }
    Empezar(std::move(pasos));
}

// For ms = 600 the steps are a press at once, repeat presses after 500, 40 and 40 ms (at 500, 540
// and 580), and a release 20 ms later. With ms at 500 or less, only the press and a release after
// ms remain.
Tecleo::Tecleo(const Sostenida& sostenida) {
    QList<Paso> pasos{{sostenida.tecla, true, 0}};
    int ultima = 0;
    for (int t = 500; t < sostenida.ms; t += 40) {
        pasos.append({sostenida.tecla, true, static_cast<unsigned long>(t - ultima)});
        ultima = t;
    }
    pasos.append({sostenida.tecla, false, static_cast<unsigned long>(sostenida.ms - ultima)});
    Empezar(std::move(pasos));
}

void Tecleo::Empezar(QList<Paso> pasos) {
    // The thread uses this object; the destructor joins it, so the object outlives the thread.
    hilo_ = std::thread([this, pasos = std::move(pasos)] {
        // A connection of this thread's own: the program's goes on reading meanwhile.
        Display* pantalla = XOpenDisplay(nullptr);
        if (pantalla) {
            int evento = 0, error = 0, mayor = 0, menor = 0;
            bool tecleado = XTestQueryExtension(pantalla, &evento, &error, &mayor, &menor);
            for (const Paso& paso : pasos) {
                const KeyCode codigo = tecleado ? XKeysymToKeycode(pantalla, Simbolo(paso.tecla)) : 0;
                if (codigo == 0) {
                    tecleado = false;
                    break;
                }
                // The delay is applied by the server before it acts on the event, so the pace
                // holds even while the program is busy.
                XTestFakeKeyEvent(pantalla, codigo, paso.pulsada ? True : False, paso.esperaMs);
            }
            XSync(pantalla, False);
            XCloseDisplay(pantalla);
            // tecleado_ is set only when a connection opened; otherwise it stays false.
            tecleado_ = tecleado;
        }
        // terminado_ becomes true on success and failure alike, so it marks the end of the
        // thread's work, not success.
        terminado_ = true;
    });
}

// Joining here makes destruction wait for any keys still being typed.
Tecleo::~Tecleo() {
    if (hilo_.joinable()) hilo_.join();
}

// Blocks until the thread has finished. Once it has been joined, later calls return tecleado_
// without waiting.
bool Tecleo::Tecleado() {
    if (hilo_.joinable()) hilo_.join();
    return tecleado_;
}

}  // namespace testsupport
