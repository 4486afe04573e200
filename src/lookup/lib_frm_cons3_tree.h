#pragma once
// The tree lookup window Lib_FrmCons3Tree, as the lookup driver uses it: the
// driver fills the request, the window shows the statement's rows as a tree of
// codes modally, and the operator's choice comes back in the same request.
#include "lookup/coleccion.h"

#include <QString>
#include <QVariant>

struct ConsultaArbol {
    // Written by the driver.
    QString SQL;
    QString CampoDevuelto;
    bool CheckBoxes = false;
    // Read back by the driver once the window has hidden.
    QVariant ValorDevuelto = QString();
    ColeccionRef Valores;
};

// Creates the window, hands it the request, shows it modally, copies its
// ValorDevuelto and Valores back into the request and releases it.
void MostrarConsultaArbol(ConsultaArbol& pedido);
