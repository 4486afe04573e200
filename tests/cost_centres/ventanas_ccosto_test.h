#pragma once
// Tests: counts the cost-centre windows built while it lives, shown or not. A
// window is seen when its constructor gives it its first child control (the
// event reaches the application's filters with the window already a
// FrmConfirmaCCosto); it is counted once, until it is destroyed.
#include "cost_centres/frm_confirma_ccosto.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>

namespace ccostotest {

class VentanasConstruidas : public QObject {
public:
    VentanasConstruidas() { QCoreApplication::instance()->installEventFilter(this); }
    ~VentanasConstruidas() override { QCoreApplication::instance()->removeEventFilter(this); }

    int cantidad() const { return cantidad_; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::ChildAdded && !vivas_.contains(objeto) &&
            qobject_cast<FrmConfirmaCCosto*>(objeto)) {
            vivas_.insert(objeto);
            ++cantidad_;
            connect(objeto, &QObject::destroyed, this, [this](QObject* o) { vivas_.remove(o); });
        }
        return false;
    }

private:
    QSet<QObject*> vivas_;
    int cantidad_ = 0;
};

}  // namespace ccostotest
