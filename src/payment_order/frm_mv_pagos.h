#pragma once
// FrmMvPagos: the program's main window. Its load starts the program
// (connection, configuration, access log) and styles the window.
#include <QMainWindow>

class Utilvex;

class FrmMvPagos : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmMvPagos(QWidget* parent = nullptr);

    Utilvex* Utilvex1;

    // The load: start-up, the skin, the shared library's form set-up, the icon
    // and the toolbar style. A failing step is reported through the shared
    // library's error dialog and the operator's answer decides what follows.
    void Form_Load();
};
