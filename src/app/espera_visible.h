#pragma once
// While it lives, a wait of the data layer for a lock held elsewhere is shown in the
// progress window after about a second, with the time left before the command
// time-out ends it; the windows keep painting, the operator's keys and clicks wait.
// The preparation of an embedded database for this version of the program, made
// by the connection opening it or by another workstation's, is shown there too,
// and so is the check of a database found after a crash.
#include "platform/ado/engine_notices.h"

#include <QString>

namespace ModGlobal {

class EsperaVisible {
public:
    // `titulo` is the progress window's caption; `segundos`, the whole wait allowed
    // (0: worked out from the time waited and the time left).
    explicit EsperaVisible(const QString& titulo, int segundos = 0);
    ~EsperaVisible();
    EsperaVisible(const EsperaVisible&) = delete;
    EsperaVisible& operator=(const EsperaVisible&) = delete;

    bool Mostrada() const { return mostrada_; }

private:
    void mostrar(qint64 esperadoMs, qint64 restanteMs);
    void mostrarPreparacion(const QString& puesto, qint64 transcurridoMs);
    void mostrarComprobacion(qint64 transcurridoMs);
    void pasar(const QString& paso, const QString& detalle);

    QString titulo_;
    int segundos_;
    bool mostrada_ = false;
    ado::WaitNotice anterior_;
    ado::PreparationNotice preparacionAnterior_;
    ado::CheckNotice comprobacionAnterior_;
};

}  // namespace ModGlobal
