#pragma once
// Utilvex: the toolbar control of the main window. It shows eight buttons
// (Nuevo, Borrar, Reporte, Consultar, Planilla, Cancelar, Grabar, Cerrar),
// lets the host enable and show each one through properties, and turns a button
// press or a function key handed to KeyAnalisis into the button's upper-case
// word, raised through `click`.
//
// The icons come from one bitmap of the program folder holding the eight icons
// side by side in the bar's order; the file follows the Windows user's
// "Styles" choice in the settings INI ("1" ABM2021B.bmp, "2" ABM2021M.bmp,
// "3" ABM2021V.bmp, "4" ABM2021i.bmp, any other value ABM2021.bmp; compared
// exactly). A missing or unreadable file leaves the buttons without icons.
#include <QString>
#include <QToolBar>
#include <QVariantMap>
#include <array>

class QAction;

class Utilvex : public QToolBar {
    Q_OBJECT
    // The button style that the window's styling sets (the settings INI's
    // "FlatToolbars"): 0 raised buttons, any other value flat ones.
    Q_PROPERTY(int StyleBar READ StyleBar WRITE setStyleBar)

public:
    explicit Utilvex(QWidget* parent = nullptr);

    int StyleBar() const { return styleBar_; }
    void setStyleBar(int valor);

    // 0, 1 or 2; kept only. A value outside that range is stored as 0.
    int Theme() const { return theme_; }
    void setTheme(int valor);

    // The button can be pressed, and its key works.
    bool NuevoEnabled() const { return habilitado_[kNuevo]; }
    bool BorrarEnabled() const { return habilitado_[kBorrar]; }
    bool ReporteEnabled() const { return habilitado_[kReporte]; }
    bool ConsultaEnabled() const { return habilitado_[kConsultar]; }
    bool PlanillaEnabled() const { return habilitado_[kPlanilla]; }
    bool CancelarEnabled() const { return habilitado_[kCancelar]; }
    bool GrabarEnabled() const { return habilitado_[kGrabar]; }
    bool CerrarEnabled() const { return habilitado_[kCerrar]; }
    void setNuevoEnabled(bool valor) { escribirHabilitado(kNuevo, valor); }
    void setBorrarEnabled(bool valor) { escribirHabilitado(kBorrar, valor); }
    void setReporteEnabled(bool valor) { escribirHabilitado(kReporte, valor); }
    void setConsultaEnabled(bool valor) { escribirHabilitado(kConsultar, valor); }
    void setPlanillaEnabled(bool valor) { escribirHabilitado(kPlanilla, valor); }
    void setCancelarEnabled(bool valor) { escribirHabilitado(kCancelar, valor); }
    void setGrabarEnabled(bool valor) { escribirHabilitado(kGrabar, valor); }
    void setCerrarEnabled(bool valor) { escribirHabilitado(kCerrar, valor); }

    // The button is shown. A hidden but enabled button still answers its key.
    bool NuevoVisible() const { return visible_[kNuevo]; }
    bool BorrarVisible() const { return visible_[kBorrar]; }
    bool ReporteVisible() const { return visible_[kReporte]; }
    bool consultarVisible() const { return visible_[kConsultar]; }
    bool PlanillaVisible() const { return visible_[kPlanilla]; }
    bool CancelarVisible() const { return visible_[kCancelar]; }
    bool GrabarVisible() const { return visible_[kGrabar]; }
    bool CerrarVisible() const { return visible_[kCerrar]; }
    void setNuevoVisible(bool valor) { escribirVisible(kNuevo, valor); }
    void setBorrarVisible(bool valor) { escribirVisible(kBorrar, valor); }
    void setReporteVisible(bool valor) { escribirVisible(kReporte, valor); }
    void setconsultarVisible(bool valor) { escribirVisible(kConsultar, valor); }
    void setPlanillaVisible(bool valor) { escribirVisible(kPlanilla, valor); }
    void setCancelarVisible(bool valor) { escribirVisible(kCancelar, valor); }
    void setGrabarVisible(bool valor) { escribirVisible(kGrabar, valor); }
    void setCerrarVisible(bool valor) { escribirVisible(kCerrar, valor); }

    // The buttons show their captions under their icons.
    bool ConTitulo() const { return conTitulo_; }
    void setConTitulo(bool valor);

    // The control's own enabled state (QWidget::setEnabled writes it); a
    // disabled control takes no clicks, while KeyAnalisis keeps working.
    bool Enabled() const { return !testAttribute(Qt::WA_Disabled); }

    // Builds the bar afresh: every flag, ConTitulo and Enabled back to True,
    // the eight buttons and the icons of the user's style.
    void ActualizarBotones();

    // Esc raises "CANCELAR" while Cancelar is enabled, else "CERRAR" while
    // Cerrar is; F2 "GRABAR", F3 "NUEVO", F4 "REPORTE", F5 "CONSULTAR",
    // F6 "PLANILLA" and F10 "BORRAR" while their buttons are enabled. Any other
    // key, or a disabled button, raises nothing.
    void KeyAnalisis(int KeyCode);

    // The host's stored properties: the 18 flags under their keys ("ConTitulo",
    // "Enabled", "NuevoEnabled" ... "ConsultaEnabled" ..., "NuevoVisible" ...
    // "ConsultarVisible" ...), each written only when False and read as True
    // when absent.
    void WriteProperties(QVariantMap& PropBag) const;
    void ReadProperties(const QVariantMap& PropBag);

    // The button of an id (1 Nuevo, 2 Borrar, 3 Reporte, 4 Grabar, 5 Cerrar,
    // 6 Consultar, 7 Planilla, 8 Cancelar); nullptr for any other id.
    QAction* Boton(int id) const;

signals:
    // The word of a pressed button or of a key: its caption upper-cased and
    // trimmed.
    void click(const QString& BTag);
    // A property has been written through its accessor, by its name.
    void PropertyChanged(const QString& PropertyName);

protected:
    void showEvent(QShowEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    // Positions on the bar, left to right.
    enum Posicion { kNuevo, kBorrar, kReporte, kConsultar, kPlanilla, kCancelar, kGrabar, kCerrar, kBotones };

    void escribirHabilitado(int posicion, bool valor);
    void escribirVisible(int posicion, bool valor);
    void BotonEjecutado(int posicion);
    void Elevar(int posicion);
    // Gives every button its enabled and visible flag, the caption display and
    // the button style.
    void ActualizarEstado();

    std::array<bool, kBotones> habilitado_{};
    std::array<bool, kBotones> visible_{};
    std::array<QAction*, kBotones> botones_{};
    bool conTitulo_ = true;
    int theme_ = 0;
    int styleBar_ = 1;
};
