#pragma once
// frmAcceso: the connection dialog "Control de Acceso". The operator types the
// login, password, database and server and chooses the platform, or picks one
// of the connections registered in BASES.TXT; Aceptar and Cancelar hide the
// dialog, and the caller (DB_Dll::OpenServerADODB) reads the boxes afterwards.
// Registrar tests a connection and registers it; Crear Acceso Directo puts a
// shortcut to the program on the desktop.
//
// The hints of the empty boxes are placeholders: they are never the boxes' text.
#include "platform/vb/vb_error.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmAcceso : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog: the list of registered connections (the first one
    // picked) and the hints.
    explicit frmAcceso(QWidget* parent = nullptr);

    // True after Aceptar, False after Cancelar (and until the operator answers).
    bool Aceptar = false;

    std::array<QLabel*, 2> Label1{};  // headings of the left and right halves
    QFrame* framAcceso;
    QLineEdit* TxtUserId;
    QLineEdit* TxtUserPassword;  // shows "*" for every character
    QLineEdit* TxtDbName;
    QLineEdit* TxtServidor;
    QComboBox* CboPlataformaDB;  // 0 "SQL Server", 1 "ORACLE"
    QLineEdit* TxtPuerto;
    QListWidget* lstBases;  // display names of the registered connections
    QPushButton* bcAceptar;
    QPushButton* bcCancelar;  // also the Esc key and the window's close button
    QPushButton* CmdRegistrar;
    QPushButton* CmdLineaComando;

    // The reporter of the list's filling, with its routine name. The program
    // installs the global routines' reporter; until then the shared library's
    // error dialog reports.
    using Reporter = std::function<int(const vb::VbError& error, const QString& rutina)>;
    static void SetReporterLista(Reporter reporter);

    // The connection test of Registrar: opens and closes gDB's connection with
    // the given data and tells whether that worked.
    static bool ExisteBaseDeDatos(const QString& servidor, const QString& base, const QString& usuario,
                                  const QString& clave, const QString& proveedor);

    // Runs a command line (a program and its arguments, split as a shell would
    // split them but never read by one) and waits for it to end, letting window
    // events run meanwhile. False, with `textoError` set, when it cannot start.
    static bool EjecutarCmdRegDB(const QString& lineaComando, QString& textoError);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void bcAceptar_Click();
    void bcCancelar_Click();
    void CmdRegistrar_Click();
    void CmdLineaComando_Click();
    void llenarlist();
    // The record whose display name is `nombre`; remembered as the found record.
    bool DatosBase(const QString& nombre);
    void AsignarDatosBase();
    void MensajeInicial(QLineEdit* cuadro);

    struct Registro {
        QString servidor, base, tercerCampo, valorDecodificado;
    };
    QString archivoBases_;
    Registro encontrado_;
    QString puertoActual_;  // empty until Registrar or a pick with a port sets it
};
