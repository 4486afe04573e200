// Settings read by the save of a payment order.
#include "posting/frm_mv_pagos_datos.h"

#include "posting/posting_db_test.h"

namespace {

using GrabacionConfig = postingtest::DatabaseTest;

// Each voucher type is checked for both the type whose numbering it borrows and its accounting
// equivalent, from the NUM_ and EQU_ settings set below.
TEST_F(GrabacionConfig, NumberingBaseAndAccountingEquivalents) {
    SetCfg(QStringLiteral("NUM_OPG"), QStringLiteral("  PG "));
    // A value of only spaces counts as no base, so NCC keeps its own type exactly as passed,
    // spaces included.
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
    // With nothing configured the record type is a single space; a configured value comes back
    // with its trailing spaces kept.
    EXPECT_EQ(FrmMvPagosDatos::ObtieneTipoRegCont(), QStringLiteral(" "));
    SetCfg(QStringLiteral("TIPOREGFACTURACION"), QStringLiteral("OP  "));
    EXPECT_EQ(FrmMvPagosDatos::ObtieneTipoRegCont(), QStringLiteral("OP  "));
}

TEST_F(GrabacionConfig, EveryMissingAccountIsToldAbout) {
    // The cash account is set and the bank title is only spaces, so the bank counts as missing:
    // three boxes follow, in this order.
    SetCfg(QStringLiteral("cuenta_caja"), QStringLiteral("1.1.01.001"));
    SetCfg(QStringLiteral("TituloBanco"), QStringLiteral("  "));
    EXPECT_FALSE(FrmMvPagosDatos::ValidaDatosConfiguracion());
    QStringList mensajes;
    // Every box shown must be a critical one titled Atención!, and their prompts are collected to
    // compare as a list.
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
    // With an empty table all three outputs are cleared, not left at the "x" they held before.
    FrmMvPagosDatos::ObtieneCuentasRetPercep(iva, ibtos, gan);
    EXPECT_EQ(QStringList({iva, ibtos, gan}), QStringList({QString(), QString(), QString()}));

    // Only the first row is read: the second's '9' values never show; its values are trimmed, and
    // the NULL bank-withholding column gives an empty text.
    Exec(QStringLiteral("INSERT INTO TA_CUENTASIVA (CFI_RETPERC, CFI_RETIGAN, CFI_RETIBTOS) VALUES "
                        "(' 2.1.03.002 ', '2.1.03.001', NULL), ('9', '9', '9')"));
    FrmMvPagosDatos::ObtieneCuentasRetPercep(iva, ibtos, gan);
    EXPECT_EQ(QStringList({iva, ibtos, gan}),
              QStringList({QStringLiteral("2.1.03.002"), QString(), QStringLiteral("2.1.03.001")}));
}

}  // namespace
