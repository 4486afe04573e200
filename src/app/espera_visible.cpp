/*
 * Shows a progress window while the database layer reports a wait for another station, a
 * preparation of the database, or its check after a crash. The constructor installs three notice
 * callbacks and keeps the ones they replace; the destructor puts those back and closes the window
 * if it was shown. Each callback builds its message and goes through pasar, which opens the
 * LibProgreso window on first use and pumps events so it repaints during the wait.
 */
#include "app/espera_visible.h"

#include "shared_library/lib_progreso.h"

#include <QCoreApplication>
#include <QDialog>  // LibProgreso keeps a QPointer<QDialog>
#include <QEventLoop>
#include <QThread>

namespace ModGlobal {

// The callbacks capture this, so they are only valid while the object lives; the destructor
// restores the previous callbacks returned by the setters.
EsperaVisible::EsperaVisible(const QString& titulo, int segundos)
    : titulo_(titulo), segundos_(segundos),
      anterior_(ado::SetWaitNotice(
          [this](qint64 esperadoMs, qint64 restanteMs) { mostrar(esperadoMs, restanteMs); })),
      preparacionAnterior_(ado::SetPreparationNotice(
          [this](const QString& puesto, qint64 transcurridoMs) { mostrarPreparacion(puesto, transcurridoMs); })),
      comprobacionAnterior_(ado::SetCheckNotice([this](qint64 transcurridoMs) { mostrarComprobacion(transcurridoMs); })) {}

EsperaVisible::~EsperaVisible() {
    ado::SetWaitNotice(anterior_);
    ado::SetPreparationNotice(preparacionAnterior_);
    ado::SetCheckNotice(comprobacionAnterior_);
    if (mostrada_) libProgreso().Cerrar();
}

void EsperaVisible::pasar(const QString& paso, const QString& detalle) {
    // Notices that arrive before the application object exists or on any thread other than its own
    // are dropped.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    if (!mostrada_) libProgreso().Iniciar(titulo_, 0);
    mostrada_ = true;
    libProgreso().Avanzar(0, paso, detalle);
    // User input is excluded, so the operator cannot act on the windows while the wait goes on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void EsperaVisible::mostrarPreparacion(const QString& puesto, qint64 transcurridoMs) {
    // Whole seconds by integer division: 2999 ms shows as 2.
    const QString segundos = QString::number(transcurridoMs / 1000);
    if (puesto.isEmpty())
        pasar(QStringLiteral("Preparando la base de datos para esta versión del programa (%1 s)").arg(segundos),
              QStringLiteral("Se indexan los cheques propios del libro mayor. Se hace una sola vez; espere, por favor."));
    else
        pasar(QStringLiteral("El puesto %1 está preparando la base de datos para esta versión del programa (%2 s)")
                  .arg(puesto, segundos),
              QStringLiteral("Espere, por favor: el programa sigue en cuanto la preparación termine."));
}

void EsperaVisible::mostrarComprobacion(qint64 transcurridoMs) {
    pasar(QStringLiteral("Comprobando la base de datos tras un cierre inesperado (%1 s)").arg(transcurridoMs / 1000),
          QStringLiteral("Un puesto se cerró sin terminar de grabar: la base se comprueba entera antes de usarla. "
                         "Según su tamaño puede llevar unos minutos; espere, por favor."));
}

void EsperaVisible::mostrar(qint64 esperadoMs, qint64 restanteMs) {
    // Configured seconds win. Otherwise the total is waited plus remaining time, rounded to the
    // nearest second: 1200 + 3400 + 500 = 5100 ms gives 5. Remaining time rounds up, so 3400 ms
    // shows 4, and a negative remaining time leaves the detail empty.
    const qint64 total = segundos_ > 0 ? segundos_ : (esperadoMs + restanteMs + 500) / 1000;
    const QString resto = restanteMs < 0
                              ? QString()
                              : QStringLiteral("quedan %1 de %2 segundos de espera").arg((restanteMs + 999) / 1000).arg(total);
    pasar(QStringLiteral("Esperando que otro puesto libere la base de datos (%1 s)").arg(esperadoMs / 1000), resto);
}

}  // namespace ModGlobal
