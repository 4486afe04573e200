#pragma once
// LibControles: controls addressed by field name and keyboard handling. A control
// array is the list of a window's widgets that share one name (objectName, such
// as "txtFields"); each carries its column in the dynamic property "DataField".
// A control's value is its user property (QLineEdit text, QCheckBox checked,
// QComboBox current text, QDateEdit date, ...).
#include "platform/ado/ado.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

class QWidget;

using ControlArray = QList<QWidget*>;

inline constexpr char kDataFieldProperty[] = "DataField";

class LibControles {
public:
    // Copies the current record into the controls whose DataField names one of its
    // columns (letter case ignored); values show as LibUtil::TextoDeValor writes them.
    void CargarControles(const ControlArray& controles, ado::Recordset& registro) const;
    // The same from (column, value) pairs.
    void CargarValores(const ControlArray& controles, const QList<std::pair<QString, QVariant>>& fila) const;
    // Prepares a window's field array against its table; nothing beyond that.
    void PrepararControles(const ControlArray& controles, const QString& tabla, const QString& conexion) const;
    // Empties the window's data controls (the widgets that carry a DataField);
    // with an array name, only the members of that array (name case ignored).
    void LimpiarControles(QWidget* formulario, int opcion1 = 0, int opcion2 = 0, const QString& arreglo = {}) const;
    // True for the key that accepts a field: Enter (vbKeyReturn, 13).
    bool EsTeclaAceptar(int keyCode) const;
    // Moves the focus from the focused control to the next one in tab order.
    void SiguienteControl(int keyCode) const;
    // Per-control keystroke filter; lets every character through unchanged.
    void FiltrarTecla(QWidget* control, int& keyAscii) const;
    // The regional decimal separator.
    QString SeparadorDecimal() const;
    // Index of the array's control whose DataField equals the name (case ignored),
    // -1 when none does.
    int IndiceControl(const QString& campo, const ControlArray& controles, int opcion = 0) const;
    // Prepares one text box before it gets the focus; nothing beyond that.
    void PrepararControl(QWidget* control, int opcion = 0) const;
};

inline void LibControles::CargarControles(const ControlArray& controles, ado::Recordset& registro) const {
    ado::Fields& campos = registro.Fields();
    QList<std::pair<QString, QVariant>> fila;
    for (int i = 0; i < campos.Count(); ++i) fila.append({campos[i].Name(), campos[i].Value()});
    CargarValores(controles, fila);
}

LibControles& libControles();
