#include "payment_order/frm_mv_pagos.h"

#include "app/estilos.h"
#include "app/inicio.h"
#include "payment_order/utilvex.h"
#include "platform/ado/ado.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

namespace {

// 9495 x 5040 twips.
constexpr int kAncho = 633;
constexpr int kAlto = 336;

}  // namespace

FrmMvPagos::FrmMvPagos(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FrmMvPagos"));
    setWindowTitle(QStringLiteral("Ingreso y Liquidación de Órdenes de Pago"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kAncho, kAlto);
    Utilvex1 = new Utilvex(this);
    Utilvex1->setObjectName(QStringLiteral("Utilvex1"));
    addToolBar(Qt::TopToolBarArea, Utilvex1);
}

void FrmMvPagos::Form_Load() {
    vb::RunSteps(
        {
            [] {
                QString cadenaConexion;
                long cursor = ado::adUseClient;
                ModGlobal::IniciarAplicacion(false, QString(), cadenaConexion, cursor);
            },
            [this] { ModGlobal::AplicarSkin(*this); },
            [this] { libUtil().PrepararFormulario(this, 0); },
            [this] { ModGlobal::AplicarIconoYEstilo(*this); },
        },
        [](const vb::VbError& error) { return libUtil().MostrarError(error, std::nullopt, QString()); });
}
