/*
 * Moves values between a window's data controls and record columns matched by their DataField, and
 * moves the focus along the tab chain. Every value is written through the control's user property
 * by setControlValue, which loading and clearing share. A control whose user property is missing
 * or read-only is never changed.
 */
#include "shared_library/lib_controles.h"

#include "platform/vb/regional.h"
#include "shared_library/global_instance.h"
#include "shared_library/lib_util.h"

#include <QApplication>
#include <QMetaProperty>
#include <QWidget>

namespace {

constexpr int vbKeyReturn = 13;

QString dataField(const QWidget* w) { return w->property(kDataFieldProperty).toString(); }

// Writes a value into the control's user property, as text when the property is text.
void setControlValue(QWidget* control, const QVariant& value) {
    const QMetaProperty prop = control->metaObject()->userProperty();
    if (!prop.isValid() || !prop.isWritable()) return;
    // A text property gets the value as TextoDeValor renders it. Other types get their default
    // value for a null, or the converted value. When the conversion fails, nothing is written.
    if (prop.metaType() == QMetaType::fromType<QString>()) {
        prop.write(control, libUtil().TextoDeValor(value));
    } else if (value.isNull()) {
        prop.write(control, QVariant(prop.metaType()));
    } else {
        QVariant converted = value;
        if (converted.convert(prop.metaType())) prop.write(control, converted);
    }
}

bool takesTabFocus(const QWidget* w) {
    // TabFocus is tested as a bit, so StrongFocus and WheelFocus also qualify. Disabled controls,
    // or controls hidden inside their window, are skipped.
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window());
}

}  // namespace

void LibControles::CargarValores(const ControlArray& controles, const QList<std::pair<QString, QVariant>>& fila) const {
    for (QWidget* control : controles) {
        const QString field = dataField(control);
        if (field.isEmpty()) continue;
        for (const auto& [column, value] : fila) {
            // The first column whose name matches wins. A control with no matching column keeps
            // its current value.
            if (column.compare(field, Qt::CaseInsensitive) == 0) {
                setControlValue(control, value);
                break;
            }
        }
    }
}

void LibControles::PrepararControles(const ControlArray&, const QString&, const QString&) const {}

void LibControles::LimpiarControles(QWidget* formulario, int, int, const QString& arreglo) const {
    if (!formulario) return;
    for (QWidget* w : formulario->findChildren<QWidget*>()) {
        // Only widgets that carry DataField are cleared; the two int options are ignored.
        if (w->property(kDataFieldProperty).isNull()) continue;
        if (!arreglo.isEmpty() && w->objectName().compare(arreglo, Qt::CaseInsensitive) != 0) continue;
        setControlValue(w, QVariant());
    }
}

bool LibControles::EsTeclaAceptar(int keyCode) const { return keyCode == vbKeyReturn; }

void LibControles::SiguienteControl(int) const {
    QWidget* current = QApplication::focusWidget();
    if (!current) return;
    // Walks the chain once round, stopping when it returns to the current widget. Widgets of other
    // windows are ignored, and focus stays put when none qualifies.
    for (QWidget* next = current->nextInFocusChain(); next && next != current; next = next->nextInFocusChain()) {
        if (next->window() == current->window() && takesTabFocus(next)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void LibControles::FiltrarTecla(QWidget*, int&) const {}

QString LibControles::SeparadorDecimal() const { return QString(vb::RegionalSettings::Current().decimalSeparator); }

int LibControles::IndiceControl(const QString& campo, const ControlArray& controles, int) const {
    const QString wanted = campo.trimmed();
    for (int i = 0; i < controles.size(); ++i)
        if (dataField(controles[i]).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void LibControles::PrepararControl(QWidget*, int) const {}

LibControles& libControles() { return shared_library::GlobalInstance<LibControles>(); }
