/*
 * Tests reading Comanderas.cfg, a file of fixed-length order-printer records, and the lookup
 * ExisteComandera does on it. The tests cover where DesdeBytes takes each field, the rule of
 * MarcaActiva for flags, the creation of a missing file, which record matches this workstation and
 * printer name, that a partial tail record is skipped and that the file is read again on every
 * lookup. Records are written with the comanderatest helpers, and the lookup's result is read from
 * the global gComandera.
 */
#include "printing/comanderas.h"
#include "printing/testing/reset.h"

#include "printing/comanderas_test_file.h"
#include "shared_library/lib_util.h"
#include "testsupport/test_support.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using comanderatest::Bytes;
using comanderatest::EscribirComanderas;
using comanderatest::PuestoActual;
using comanderatest::Registro;

class ComanderasTest : public ::testing::Test {
protected:
    // The comandera globals are reset before and after each test, so the record found in one test
    // can't show up in the next.
    void SetUp() override { ModGlobal::testing::ResetGlobalsComanderas(); }
    void TearDown() override { ModGlobal::testing::ResetGlobalsComanderas(); }

    // The port of the record found for `impresora`, or "-" when none is found.
    static QString Buscar(const QString& impresora) {
        // ExisteComandera only sets the flag when it finds a record (see
        // UnsuccessfulLookupLeavesTheFlagAsItWas), so it must start false here.
        bool encontrado = false;
        ModGlobal::ExisteComandera(encontrado, impresora);
        // The record found is left in the global gComandera, and its fixed-width port field is
        // cleaned before it is compared.
        return encontrado ? libUtil().LimpiarCampoFijo(ModGlobal::gComandera.Puerto) : QStringLiteral("-");
    }

    // The missing-file test asserts that Comanderas.cfg is absent when the test starts; each
    // test's own application home is what makes that hold.
    testsupport::AppHome home_;
};

// The record is 910 bytes long: Puesto takes 0 to 253, Impresora starts at 254, Puerto at 404,
// Encabezado at 412, Direccion at 563 and Pie at 716. The single-byte flags sit at 411, 562, 713,
// 714, 715 and 907.
TEST_F(ComanderasTest, ReadsEveryFieldFromItsOffset) {
    // Laid out by hand at the documented offsets, with NUL fill and accented text.
    QByteArray bytes(RegistroComandera::kLongitud, '\0');
    const auto poner = [&](int desplazamiento, const QByteArray& texto) { bytes.replace(desplazamiento, texto.size(), texto); };
    poner(0, "PC1|ana");
    poner(254, "COCINA");
    poner(404, "COM3 ");
    poner(411, "S");
    // These are raw single-byte characters that must come back as "Café Ñandú", so the reader
    // decodes them with the same code page, CP1252, that Bytes uses to write.
    poner(412, "Caf\xe9 \xd1" "and\xfa");
    poner(562, "s");
    poner(563, "Calle 1");
    poner(713, "N");
    poner(714, "S");
    poner(715, "S");
    poner(716, "Gracias");
    poner(907, "S");
    const RegistroComandera r = RegistroComandera::DesdeBytes(bytes);
    const LibUtil& u = libUtil();
    EXPECT_EQ(u.LimpiarCampoFijo(r.Puesto), QStringLiteral("PC1|ana"));
    // The reader keeps Puesto at its full width of 254 characters; trimming is left to
    // LimpiarCampoFijo when the field is used.
    EXPECT_EQ(r.Puesto.size(), 254);
    EXPECT_EQ(u.LimpiarCampoFijo(r.Impresora), QStringLiteral("COCINA"));
    // Puerto is compared as it was read, with its trailing blank and no cleaning, because all five
    // of its bytes were set.
    EXPECT_EQ(r.Puerto, QStringLiteral("COM3 "));
    EXPECT_EQ(u.LimpiarCampoFijo(r.Encabezado), QStringLiteral("Café Ñandú"));
    EXPECT_EQ(u.LimpiarCampoFijo(r.Direccion), QStringLiteral("Calle 1"));
    EXPECT_EQ(u.LimpiarCampoFijo(r.Pie), QStringLiteral("Gracias"));
    EXPECT_TRUE(MarcaActiva(r.ImprimeEncabezado));
    EXPECT_TRUE(MarcaActiva(r.ImprimeDireccion));
    EXPECT_FALSE(MarcaActiva(r.ImprimeComprobante));
    EXPECT_TRUE(MarcaActiva(r.ImprimeCliente));
    EXPECT_TRUE(MarcaActiva(r.ImprimePie));
    EXPECT_TRUE(MarcaActiva(r.ImprimeDetalle));
    // What the test writer lays out is what the reader takes back.
    EXPECT_EQ(Bytes(r, '\0'), bytes);
}

TEST_F(ComanderasTest, FlagIsOnOnlyForAnS) {
    const struct {
        QString campo;
        bool activa;
    } casos[] = {
        {QStringLiteral("S"), true}, {QStringLiteral("s"), true},           {QStringLiteral("N"), false},
        {QStringLiteral(" "), false}, {QString(QChar(0)), false},           {QString(), false},
        {QStringLiteral("X"), false},
    };
    // Only "S" and "s" turn a flag on. A blank, a NUL, an empty string and any other letter leave
    // it off.
    for (const auto& c : casos) EXPECT_EQ(MarcaActiva(c.campo), c.activa) << "flag " << c.campo.toStdString();
}

TEST_F(ComanderasTest, MissingFileIsCreatedEmptyAndFindsNothing) {
    ASSERT_FALSE(QFileInfo::exists(ModGlobal::RutaComanderas()));
    // Looking up a file that does not exist creates it with no bytes and finds nothing.
    EXPECT_EQ(Buscar(QString()), QStringLiteral("-"));
    const QFileInfo archivo(ModGlobal::RutaComanderas());
    EXPECT_TRUE(archivo.exists());
    EXPECT_EQ(archivo.size(), 0);
    EXPECT_EQ(archivo.fileName(), QStringLiteral("Comanderas.cfg"));
}

// Workstations match without regard to letter case or blanks around them. Printer names also match
// without regard to case or outer blanks. Of two equal names, the earlier record wins. The record
// for another workstation and the record without a printer name are skipped even when they come
// first.
TEST_F(ComanderasTest, FirstMatchingRecordOfThisWorkstationWins) {
    RegistroComandera otroPuesto = Registro(QStringLiteral("COCINA"), QStringLiteral("COM9"));
    otroPuesto.Puesto = QStringLiteral("OTRA|persona");
    RegistroComandera enMayusculas = Registro(QStringLiteral("COCINA"), QStringLiteral("COM1"));
    enMayusculas.Puesto = PuestoActual().toUpper();
    RegistroComandera conBlancos = Registro(QStringLiteral("CAJA"), QStringLiteral("COM5"));
    conBlancos.Puesto = QStringLiteral("  ") + PuestoActual();
    // The upper-case record is written with NUL fill, so NUL padding is cleaned the same way as
    // blank padding.
    EscribirComanderas({
        Bytes(otroPuesto),
        Bytes(Registro(QString(), QStringLiteral("COM8"))),        // no printer name: never matches
        Bytes(enMayusculas, '\0'),
        Bytes(Registro(QStringLiteral("BARRA"), QStringLiteral("COM2"))),
        Bytes(Registro(QStringLiteral("cocina"), QStringLiteral("COM3"))),  // a later duplicate
        Bytes(conBlancos),
    });
    const struct {
        const char* impresora;
        const char* puerto;
    } casos[] = {
        {"", "COM1"},       // blank name: the first record with a printer name
        {"   ", "COM1"},
        {"COCINA", "COM1"}, // the lower record number of two equal names
        {"cocina", "COM1"},
        {"Barra", "COM2"},
        {" BARRA ", "COM2"},
        {"CAJA", "COM5"},   // blanks around the workstation are trimmed
        {"PATIO", "-"},
    };
    for (const auto& c : casos) EXPECT_EQ(Buscar(QString::fromUtf8(c.impresora)), QString::fromUtf8(c.puerto)) << c.impresora;
}

TEST_F(ComanderasTest, RecordsOfOtherWorkstationsOrWithoutPrinterNeverMatch) {
    RegistroComandera otroPuesto = Registro(QStringLiteral("COCINA"), QStringLiteral("COM9"));
    // A workstation with one letter added does not match, so the whole name is compared, not a
    // prefix.
    otroPuesto.Puesto = PuestoActual() + QStringLiteral("X");
    EscribirComanderas({Bytes(otroPuesto), Bytes(Registro(QString(), QStringLiteral("COM8")))});
    EXPECT_EQ(Buscar(QString()), QStringLiteral("-"));
    EXPECT_EQ(Buscar(QStringLiteral("COCINA")), QStringLiteral("-"));
}

TEST_F(ComanderasTest, TrailingPartialRecordIsNeverRead) {
    RegistroComandera otroPuesto = Registro(QStringLiteral("COCINA"), QStringLiteral("COM9"));
    otroPuesto.Puesto = QStringLiteral("OTRA|persona");
    // The trailing record is 909 bytes, one short, and is the only COCINA record of this
    // workstation. The file is 910 + 909 = 1819 bytes long, and the lookup still finds nothing.
    const QByteArray parcial = Bytes(Registro(QStringLiteral("COCINA"), QStringLiteral("COM4"))).left(909);
    EscribirComanderas({Bytes(otroPuesto)}, parcial);
    ASSERT_EQ(QFileInfo(ModGlobal::RutaComanderas()).size(), 1819);
    EXPECT_EQ(Buscar(QStringLiteral("COCINA")), QStringLiteral("-"));
}

TEST_F(ComanderasTest, UnsuccessfulLookupLeavesTheFlagAsItWas) {
    EscribirComanderas({Bytes(Registro(QStringLiteral("COCINA")))});
    bool encontrado = true;
    ModGlobal::ExisteComandera(encontrado, QStringLiteral("BARRA"));
    // A failed lookup leaves the flag as it was, so callers must clear it themselves before the
    // call.
    EXPECT_TRUE(encontrado);
}

TEST_F(ComanderasTest, EveryLookupReadsTheFileAsItIsNow) {
    EscribirComanderas({Bytes(Registro(QStringLiteral("COCINA"), QStringLiteral("COM1")))});
    EXPECT_EQ(Buscar(QStringLiteral("COCINA")), QStringLiteral("COM1"));
    EscribirComanderas({Bytes(Registro(QStringLiteral("COCINA"), QStringLiteral("COM6")))});
    // The second lookup sees the rewritten port, so no record is kept from one call to the next.
    EXPECT_EQ(Buscar(QStringLiteral("COCINA")), QStringLiteral("COM6"));
}

}  // namespace
