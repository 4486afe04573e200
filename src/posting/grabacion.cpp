#include "posting/frm_mv_pagos_datos.h"

#include "platform/vb/interaction.h"
#include "posting/posting_comun.h"

#include <QStringList>

using posting::CI;
using posting::Configuracion;

QString FrmMvPagosDatos::NumerarEnBaseA(const QString& tc) {
    const QString base = Configuracion(QStringLiteral("NUM_") + tc.trimmed()).trimmed();
    return base.isEmpty() ? tc : base;
}

QString FrmMvPagosDatos::ObtieneTipoRegCont() { return Configuracion(QStringLiteral("TIPOREGFACTURACION")); }

QString FrmMvPagosDatos::ObtieneEQCpteCont(const QString& tc) {
    static const QStringList tipos{QStringLiteral("FCC"), QStringLiteral("NCC"), QStringLiteral("NDC"),
                                   QStringLiteral("PG"), QStringLiteral("OPG")};
    for (const QString& tipo : tipos)
        if (tc.trimmed().compare(tipo, CI) == 0) return Configuracion(QStringLiteral("EQU_") + tipo).trimmed();
    return {};
}

bool FrmMvPagosDatos::ValidaDatosConfiguracion() {
    static const struct {
        const char* clave;
        const char* mensaje;
    } cuentas[] = {
        {"cuenta_caja", "Falta Configurar la Cuenta Caja Efectivo"},
        {"cuenta_cheques3ros", "Falta Configurar la Cuenta Cheques de Terceros"},
        {"TituloBanco", "Falta Configurar la Cuenta Bancos"},
        {"TituloAnticiposClientes", "Falta Configurar la Cuenta Anticipos a Clientes"},
    };
    for (const auto& c : cuentas)
        if (Configuracion(QLatin1String(c.clave)).trimmed().isEmpty())
            vb::MsgBox(QLatin1String(c.mensaje), vb::vbCritical, QStringLiteral("Atención!"));
    return false;
}

void FrmMvPagosDatos::ObtieneCuentasRetPercep(QString& CtaRetIVA, QString& CtaRetIBtos, QString& CtaRetGan) {
    ado::Recordset rs;
    posting::AbrirLectura(QStringLiteral("SELECT * FROM TA_CUENTASIVA"), rs);
    if (rs.Bof()) {
        CtaRetIVA.clear();
        CtaRetGan.clear();
        CtaRetIBtos.clear();
    } else {
        CtaRetIVA = posting::Texto(rs, QStringLiteral("CFI_RETPERC")).trimmed();
        CtaRetGan = posting::Texto(rs, QStringLiteral("CFI_RETIGAN")).trimmed();
        CtaRetIBtos = posting::Texto(rs, QStringLiteral("CFI_RETIBTOS")).trimmed();
    }
    gDB().CierraRecordset(rs);
}

