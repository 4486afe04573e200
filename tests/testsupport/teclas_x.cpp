#include "testsupport/teclas_x.h"

#include <QWidget>

// Xlib last: its macros (KeyPress, None, Bool) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace testsupport {
namespace {

KeySym Simbolo(int tecla) {
    if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F12) return XK_F1 + (tecla - Qt::Key_F1);
    if (tecla >= Qt::Key_A && tecla <= Qt::Key_Z) return XK_a + (tecla - Qt::Key_A);
    if (tecla >= Qt::Key_0 && tecla <= Qt::Key_9) return XK_0 + (tecla - Qt::Key_0);
    switch (tecla) {
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Period: return XK_period;
    default: return NoSymbol;
    }
}

}  // namespace

bool TeclasPorElServidor(QWidget& ventana, const QList<int>& teclas) {
    Display* pantalla = XOpenDisplay(nullptr);
    if (!pantalla) return false;
    const Window destino = static_cast<Window>(ventana.window()->winId());
    bool enviadas = true;
    for (int tecla : teclas) {
        const KeyCode codigo = XKeysymToKeycode(pantalla, Simbolo(tecla));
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
            if (!XSendEvent(pantalla, destino, True, tipo == KeyPress ? KeyPressMask : KeyReleaseMask, generico))
                enviadas = false;
        }
    }
    XSync(pantalla, False);
    XCloseDisplay(pantalla);
    return enviadas;
}

bool Teclear(const QList<int>& teclas) {
    Display* pantalla = XOpenDisplay(nullptr);
    if (!pantalla) return false;
    int evento = 0, error = 0, mayor = 0, menor = 0;
    bool tecleadas = XTestQueryExtension(pantalla, &evento, &error, &mayor, &menor);
    for (int tecla : teclas) {
        const KeyCode codigo = tecleadas ? XKeysymToKeycode(pantalla, Simbolo(tecla)) : 0;
        if (codigo == 0) {
            tecleadas = false;
            break;
        }
        XTestFakeKeyEvent(pantalla, codigo, True, 0);
        XTestFakeKeyEvent(pantalla, codigo, False, 0);
    }
    XSync(pantalla, False);
    XCloseDisplay(pantalla);
    return tecleadas;
}

}  // namespace testsupport
