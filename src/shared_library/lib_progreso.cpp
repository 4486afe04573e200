/*
 * Keeps one progress dialog across calls. Iniciar builds it on first use and shows it, Avanzar
 * rewrites its two labels, which it finds by object name, and Cerrar deletes it. Textos reads the
 * labels back. The dialog is held through a QPointer, so once it is deleted window_ reads as null,
 * Avanzar and Textos do nothing, and the next Iniciar builds a new one. Each visible change is
 * followed by an event pass that paints the window but takes no user input.
 */
#include "shared_library/lib_progreso.h"

#include "shared_library/global_instance.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Lets the window paint while the caller keeps the thread busy.
void paint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

// Destroying the object deletes its window, so dropping the global instance closes the window too.
LibProgreso::~LibProgreso() { Cerrar(); }

void LibProgreso::Iniciar(const QString& titulo, int) {
    if (!window_) {
        // Built once and then reused: a second Iniciar while the window is up only retitles it and
        // shows it again. The dialog has no parent, so nothing but Cerrar deletes it here.
        window_ = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        window_->setObjectName(QStringLiteral("LibProgreso"));
        window_->setMinimumWidth(360);
        // Words longer than a line go on to the next, so that each is seen whole.
        auto* step = new QLabel(window_);
        step->setObjectName(QStringLiteral("Paso"));
        step->setWordWrap(true);
        auto* detail = new QLabel(window_);
        detail->setObjectName(QStringLiteral("Detalle"));
        detail->setWordWrap(true);
        auto* bar = new QProgressBar(window_);
        // A 0..0 range turns the bar into a busy indicator, so the value passed to Avanzar is
        // never shown.
        bar->setRange(0, 0);
        auto* layout = new QVBoxLayout(window_);
        layout->addWidget(step);
        layout->addWidget(detail);
        layout->addWidget(bar);
    }
    window_->setWindowTitle(titulo);
    window_->show();
    paint();
}

void LibProgreso::Avanzar(int, const QString& paso, const QString& detalle, int) {
    if (!window_) return;
    // Both labels are found by the object names set in Iniciar. If either name changes in one
    // place only, this lookup returns null.
    window_->findChild<QLabel*>(QStringLiteral("Paso"))->setText(paso);
    window_->findChild<QLabel*>(QStringLiteral("Detalle"))->setText(detalle);
    // The window takes the size its texts need.
    window_->adjustSize();
    paint();
}

void LibProgreso::Cerrar() {
    // data() is null when the window is already gone, and deleting null does nothing, so Cerrar
    // may be called more than once.
    delete window_.data();
}

QString LibProgreso::Textos() const {
    QString textos;
    if (window_)
        for (const QLabel* l : window_->findChildren<QLabel*>()) textos += l->text() + QLatin1Char('|');
    return textos;
}

LibProgreso& libProgreso() { return shared_library::GlobalInstance<LibProgreso>(); }
void resetLibProgreso() { shared_library::GlobalSlot<LibProgreso>().reset(); }
