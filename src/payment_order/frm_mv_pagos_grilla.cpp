// The payment grid of the window: its floating editor, the cell rules and the
// lookups.
#include "payment_order/frm_mv_pagos.h"

#include "payment_means/grilla_pagos.h"
#include "platform/ui/grilla.h"
#include "shared_library/lib_controles.h"

#include <QLineEdit>

void FrmMvPagos::InicializaGrids() {
    txtEdit2->hide();
    ModMediosDePago::InicializaGridsMP(*MSFlexGrid2, *this);
    ObtieneTotales();
}

void FrmMvPagos::TextPropiedades(QLineEdit* Texto, int Columna) {
    if (!Texto || Texto->objectName().trimmed().compare(QLatin1String("TxtEdit2"), Qt::CaseInsensitive) != 0) return;
    struct Propiedades {
        const char* dataField;
        const char* tag;
        int largo;
    };
    static const Propiedades kColumnas[] = {
        {"MP_Cuenta", "SERIE", 4},      {"MP_Descripcion", "", 0},    {"MP_Banco", "V_TA_BANCOS", 4},
        {"", "", 0},                    {"MP_Serie", "", 8},          {"MP_Comprobante", "", 0},
        {"MP_Vencimiento", "FECHA", 10}, {"MP_Importe", "", 0},        {"MP_CLEARING", "", 0},
    };
    Texto->setProperty(kDataFieldProperty, QString());
    Texto->setProperty("Tag", QString());
    Texto->setMaxLength(32767);
    if (Columna < 0 || Columna >= static_cast<int>(std::size(kColumnas))) return;
    const Propiedades& p = kColumnas[Columna];
    Texto->setProperty(kDataFieldProperty, QString::fromUtf8(p.dataField));
    Texto->setProperty("Tag", QString::fromUtf8(p.tag));
    Texto->setMaxLength(p.largo > 0 ? p.largo : 32767);
}

bool FrmMvPagos::EditorAbierto() const { return txtEdit2->isVisible(); }

bool FrmMvPagos::EventoEditor(QObject* objeto, QEvent* evento) { return false; }

void FrmMvPagos::CmdConsultar() {}

FrmMvPagos::Regla FrmMvPagos::ReglaGrilla(QLineEdit* control, const QString& campo, const QString& texto,
                                          QString& mensaje, bool& encontrada) {
    encontrada = false;
    return Regla::Acepta;
}
