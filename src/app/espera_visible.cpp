#include "app/espera_visible.h"

#include "shared_library/lib_progreso.h"

#include <QCoreApplication>
#include <QDialog>  // LibProgreso keeps a QPointer<QDialog>
#include <QEventLoop>
#include <QThread>

namespace ModGlobal {

EsperaVisible::EsperaVisible(const QString& titulo, int segundos)
    : titulo_(titulo), segundos_(segundos),
      anterior_(ado::SetWaitNotice(
          [this](qint64 esperadoMs, qint64 restanteMs) { mostrar(esperadoMs, restanteMs); })) {}

EsperaVisible::~EsperaVisible() {
    ado::SetWaitNotice(anterior_);
    if (mostrada_) libProgreso().Cerrar();
}

void EsperaVisible::mostrar(qint64 esperadoMs, qint64 restanteMs) {
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    if (!mostrada_) libProgreso().Iniciar(titulo_, 0);
    mostrada_ = true;
    const qint64 total = segundos_ > 0 ? segundos_ : (esperadoMs + restanteMs + 500) / 1000;
    const QString resto = restanteMs < 0
                              ? QString()
                              : QStringLiteral("quedan %1 de %2 segundos de espera").arg((restanteMs + 999) / 1000).arg(total);
    libProgreso().Avanzar(0, QStringLiteral("Esperando que otro puesto libere la base de datos (%1 s)").arg(esperadoMs / 1000),
                          resto);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ModGlobal
