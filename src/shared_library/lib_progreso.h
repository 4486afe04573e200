#pragma once
// LibProgreso: the progress window that stays up while a long operation runs on
// the user-interface thread. The window (objectName "LibProgreso") shows a step
// text ("Paso") and a detail text ("Detalle") over a busy bar.
#include <QPointer>
#include <QString>

class QDialog;

class LibProgreso {
public:
    LibProgreso() = default;
    ~LibProgreso();
    LibProgreso(const LibProgreso&) = delete;
    LibProgreso& operator=(const LibProgreso&) = delete;

    // Shows the window with the caption (a window already up takes the new caption).
    void Iniciar(const QString& titulo, int opcion = 0);
    // Shows one step; nothing when the window is not up.
    void Avanzar(int valor, const QString& paso, const QString& detalle, int opcion = 0);
    // Closes the window; nothing when it is not up.
    void Cerrar();

    // The window while it is up, else null.
    QDialog* Ventana() const { return window_; }
    // The texts the window shows, each followed by "|"; empty when it is not up.
    QString Textos() const;

private:
    QPointer<QDialog> window_;
};

LibProgreso& libProgreso();
// Drops it, and its window with it: a program calls it while the application
// object still lives.
void resetLibProgreso();
