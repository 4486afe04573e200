// MvPagos: payment orders. The text after the program's name on its command
// line is the suite's parameter string.
#include "payment_order/frm_mv_pagos.h"
#include "payment_order/servicios.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication aplicacion(argc, argv);
    InstalarServicios();
    FrmMvPagos ventana;
    ventana.Form_Load();
    ventana.show();
    return QApplication::exec();
}
