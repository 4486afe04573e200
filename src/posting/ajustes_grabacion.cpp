// The save's settings: the receipt book that numbers an order, the entry's
// record type and the accounts the save reads from the configuration.
#include "posting/frm_mv_pagos_datos.h"

#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "posting/numeracion.h"
#include "posting/posting_comun.h"

#include <QStringList>

using posting::CI;
using posting::Configuracion;

QString FrmMvPagosDatos::NumerarEnBaseA(const QString& tc) { return ast::ObtieneTCNumeracion(tc); }

// The entry's record type is the setting TIPOREGFACTURACION, as stored and untrimmed.
QString FrmMvPagosDatos::ObtieneTipoRegCont() { return Configuracion(QStringLiteral("TIPOREGFACTURACION")); }

// Trimmed and matched with case ignored against five voucher types; e.g. " opg " reads the setting
// EQU_OPG, trimmed, while any other type gives an empty text.
QString FrmMvPagosDatos::ObtieneEQCpteCont(const QString& tc) {
    static const QStringList tipos{QStringLiteral("FCC"), QStringLiteral("NCC"), QStringLiteral("NDC"),
                                   QStringLiteral("PG"), QStringLiteral("OPG")};
    for (const QString& tipo : tipos)
        if (tc.trimmed().compare(tipo, CI) == 0) return Configuracion(QStringLiteral("EQU_") + tipo).trimmed();
    return {};
}

// Each of the four settings is checked in turn and every empty one shows its own message, so
// several messages may appear in one call.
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
    bool sinFilas = false;
    // Each step alone under the error dialog: Retry runs it again, Ignore goes on
    // with the next one, any other answer leaves with the outputs set so far.
    vb::RunSteps(
        {
            [&] { posting::AbrirLectura(QStringLiteral("SELECT * FROM TA_CUENTASIVA"), rs); },
            [&] {
                // Bof on the freshly opened recordset means the table has no rows: the three
                // outputs are cleared and the reading steps below leave them so.
                sinFilas = rs.Bof();
                if (!sinFilas) return;
                CtaRetIVA.clear();
                CtaRetGan.clear();
                CtaRetIBtos.clear();
            },
            [&] {
                // Each column is read in its own step, so a failing column can be retried or
                // ignored without losing the others.
                if (!sinFilas) CtaRetIVA = posting::Texto(rs, QStringLiteral("CFI_RETPERC")).trimmed();
            },
            [&] {
                if (!sinFilas) CtaRetGan = posting::Texto(rs, QStringLiteral("CFI_RETIGAN")).trimmed();
            },
            [&] {
                if (!sinFilas) CtaRetIBtos = posting::Texto(rs, QStringLiteral("CFI_RETIBTOS")).trimmed();
            },
        },
        [](const vb::VbError& error) {
            // The dialog names this method as the error's source.
            return libUtil().MostrarError(error, std::nullopt, QStringLiteral("ObtieneCuentasRetPercep"));
        });
}
