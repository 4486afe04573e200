#pragma once
// Utilvex: the toolbar control of the main window.
#include <QToolBar>

class Utilvex : public QToolBar {
    Q_OBJECT
    // The toolbar style that the window's styling sets (the settings INI's
    // "FlatToolbars").
    Q_PROPERTY(int StyleBar READ StyleBar WRITE setStyleBar)

public:
    explicit Utilvex(QWidget* parent = nullptr);

    int StyleBar() const { return styleBar_; }
    void setStyleBar(int valor) { styleBar_ = valor; }

private:
    int styleBar_ = 1;
};
