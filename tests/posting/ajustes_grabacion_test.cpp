// Settings read by the save of a payment order.
#include "posting/frm_mv_pagos_datos.h"

#include "posting/posting_db_test.h"

namespace {

using GrabacionConfig = postingtest::DatabaseTest;

TEST_F(GrabacionConfig, NumberingBaseAndAccountingEquivalents) {
    SetCfg(QStringLiteral("NUM_OPG"), QStringLiteral("  PG "));
    SetCfg(QStringLiteral("NUM_NCC"), QStringLiteral("   "));
    SetCfg(QStringLiteral("EQU_OPG"), QStringLiteral(" OP "));
    SetCfg(QStringLiteral("EQU_FCC"), QStringLiteral("FC"));
    const struct {
        const char* tc;
        const char* base;
        const char* equivalente;
    } casos[] = {
        {" OPG", "PG", "OP"},    // trimmed key and value
        {"ncc ", "ncc ", ""},    // blank base: the type itself, untrimmed
        {"FCC", "FCC", "FC"},    // no base configured
        {"fcc", "fcc", "FC"},    // type compared without regard to case
        {"XX", "XX", ""},        // not a purchase voucher type
    };
    for (const auto& c : casos) {
        EXPECT_EQ(FrmMvPagosDatos::NumerarEnBaseA(QLatin1String(c.tc)), QLatin1String(c.base)) << c.tc;
        EXPECT_EQ(FrmMvPagosDatos::ObtieneEQCpteCont(QLatin1String(c.tc)), QLatin1String(c.equivalente)) << c.tc;
    }
}

TEST_F(GrabacionConfig, RecordTypeComesAsConfigured) {
    EXPECT_EQ(FrmMvPagosDatos::ObtieneTipoRegCont(), QStringLiteral(" "));
    SetCfg(QStringLiteral("TIPOREGFACTURACION"), QStringLiteral("OP  "));
    EXPECT_EQ(FrmMvPagosDatos::ObtieneTipoRegCont(), QStringLiteral("OP  "));
}

TEST_F(GrabacionConfig, EveryMissingAccountIsToldAbout) {
    SetCfg(QStringLiteral("cuenta_caja"), QStringLiteral("1.1.01.001"));
    SetCfg(QStringLiteral("TituloBanco"), QStringLiteral("  "));
    EXPECT_FALSE(FrmMvPagosDatos::ValidaDatosConfiguracion());
    QStringList mensajes;
    for (const vb::ShownBox& box : operator_.shown()) {
        mensajes.append(box.prompt);
        EXPECT_EQ(box.title, QStringLiteral("Atención!"));
        EXPECT_EQ(box.buttons, vb::vbCritical);
    }
    EXPECT_EQ(mensajes, (QStringList{QStringLiteral("Falta Configurar la Cuenta Cheques de Terceros"),
                                     QStringLiteral("Falta Configurar la Cuenta Bancos"),
                                     QStringLiteral("Falta Configurar la Cuenta Anticipos a Clientes")}));
}

TEST_F(GrabacionConfig, WithholdingAccountsOfTheFirstRow) {
    QString iva = QStringLiteral("x"), ibtos = QStringLiteral("x"), gan = QStringLiteral("x");
    FrmMvPagosDatos::ObtieneCuentasRetPercep(iva, ibtos, gan);
    EXPECT_EQ(QStringList({iva, ibtos, gan}), QStringList({QString(), QString(), QString()}));

    Exec(QStringLiteral("INSERT INTO TA_CUENTASIVA (CFI_RETPERC, CFI_RETIGAN, CFI_RETIBTOS) VALUES "
                        "(' 2.1.03.002 ', '2.1.03.001', NULL), ('9', '9', '9')"));
    FrmMvPagosDatos::ObtieneCuentasRetPercep(iva, ibtos, gan);
    EXPECT_EQ(QStringList({iva, ibtos, gan}),
              QStringList({QStringLiteral("2.1.03.002"), QString(), QStringLiteral("2.1.03.001")}));
}

// A table that cannot be read: each failing step goes to the error dialog with
// the procedure's name; Ignore goes on with the next step, Abort leaves; the
// outputs keep what was set before.
TEST_F(GrabacionConfig, WithholdingAccountsReportEachFailingStep) {
    Exec(QStringLiteral("DROP TABLE TA_CUENTASIVA"));
    for (const int respuesta : {vb::vbIgnore, vb::vbAbort}) {
        SCOPED_TRACE(respuesta);
        const int antes = operator_.shown().size();
        operator_.fallback(respuesta);
        QString iva = QStringLiteral("x"), ibtos = QStringLiteral("x"), gan = QStringLiteral("x");
        FrmMvPagosDatos::ObtieneCuentasRetPercep(iva, ibtos, gan);
        EXPECT_EQ(QStringList({iva, ibtos, gan}), QStringList({"x", "x", "x"}));
        QStringList rutinas;
        for (const vb::ShownBox& box : operator_.shown().mid(antes))
            if (box.prompt.contains(QStringLiteral("Rutina: ObtieneCuentasRetPercep"))) rutinas.append(box.prompt);
        // Ignore: the emptiness test and the three reads each fail; Abort: the first of them.
        EXPECT_EQ(rutinas.size(), respuesta == vb::vbIgnore ? 4 : 1) << operator_.shown().mid(antes).size();
    }
}

}  // namespace
