// MvPagos: payment orders. The text after the program's name on its command
// line is the suite's parameter string.
#include "app/conexion_adelantada.h"
#include "app/inicio.h"
#include "payment_order/frm_mv_pagos.h"
#include "payment_order/servicios.h"
#include "platform/odbc/odbc_engine.h"
#include "platform/sqlite/sqlite_engine.h"
#include "platform/ui/dialogs.h"

#include <QApplication>

// The program's databases: embedded ones and servers through ODBC.
const ado::ProgramEngines ado::kProgramEngines{&ado::kSqliteEngine, ado::MakeOdbcEngine};

int main(int argc, char* argv[]) {
    // The arguments are the program's own: Qt gets only the program's name, so
    // that "-platform", "-style" and the like inside the parameter string stay
    // text of the string (Qt's settings come from its environment variables).
    ModGlobal::SetArgumentosPrograma(argc, argv);
    // The login is checked on another thread while the application and its
    // window are built.
    ModGlobal::AdelantarConexion();
    int argcQt = 1;
    char* argvQt[] = {argv[0], nullptr};
    QApplication aplicacion(argcQt, argvQt);
    ui::UseQtDialogs();
    InstalarTraduccionQt();
    InstalarServicios();
    FrmMvPagos ventana;
    ventana.Form_Load();
    ventana.show();
    return QApplication::exec();
}
