/*
 * Tests the configuration readers and the start-up configuration load against the test database's
 * TA_CONFIGURACION table. ConfigurationReaders empties that table on every set-up and adds rows
 * through Put. ConfigurationLoad adds a logged-in user and comma-decimal regional settings, then
 * runs CargarConfiguracion, which fills program globals from the table and the user's TA_USUARIOS
 * row. Cfg reads through the main connection gDB(), while CfgVK and GrabaCfgVK use
 * gDBEstadisticas(). Failures are checked through the operator's recorded boxes or through a
 * message-box handler that answers them.
 */
#include "app/configuracion.h"
#include "app/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include "app/acceso.h"
#include "app/app_db_test.h"
#include "data/test_engines.h"
#include "platform/vb/regional.h"

#include <functional>

using namespace ModGlobal;

namespace {

class ConfigurationReaders : public apptest::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Every test starts with no configuration row, whatever the test data inserted.
        Exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
    }
    // Each part goes through DB_Dll::SQLValue with an apostrophe as the quote, so a key such as
    // O'KEY still makes a valid statement; aux defaults to an empty text.
    void Put(const QString& key, const QString& value, const QString& aux = {}) {
        Exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux) VALUES (%1, %2, %3)")
                 .arg(DB_Dll::SQLValue(key, "'"), DB_Dll::SQLValue(value, "'"), DB_Dll::SQLValue(aux, "'")));
    }
};

TEST_F(ConfigurationReaders, ValuesComeBackAsStoredAndMissingKeysAsOneBlank) {
    Put(QStringLiteral("CAJA"), QStringLiteral("  0002  "), QStringLiteral("aux"));
    Put(QStringLiteral("O'KEY"), QStringLiteral("quoted"));
    Put(QStringLiteral("THEME"), QString());
    struct Case {
        const char* key;
        const char* value;
        const char* aux;
    };
    // Cfg trims the key and ignores its case but returns the stored value untouched. A missing key
    // gives one blank and an empty aux. " THEME" finds the row through trimming, yet its empty
    // value is returned as stored, because the blank-means-1 rule looks only at the key as given.
    const Case cases[] = {
        {"CAJA", "  0002  ", "aux"},
        {"caja  ", "  0002  ", "aux"},  // trailing blanks and letter case do not matter
        {"  Caja", "  0002  ", "aux"},
        {"NOHAY", " ", ""},
        {"O'KEY", "quoted", ""},  // an apostrophe in a key cannot change the statement
        {"THEME", "1", ""},       // blank THEME reads as 1
        {"theme", "1", ""},
        {" THEME", "", ""},       // only the key as given counts for that rule
    };
    for (const Case& c : cases) {
        // aux starts non-empty, so every case proves that Cfg overwrote it.
        QString aux = QStringLiteral("before");
        EXPECT_EQ(Cfg(QString::fromUtf8(c.key), aux), QString::fromUtf8(c.value)) << c.key;
        EXPECT_EQ(aux, QString::fromUtf8(c.aux)) << c.key;
    }
    EXPECT_TRUE(operator_.shown().isEmpty());

    Exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'THEME'"));
    QString aux;
    // With the THEME row deleted, the key reads as 1 rather than as the one blank other missing
    // keys give.
    EXPECT_EQ(Cfg(QStringLiteral("THEME"), aux), QStringLiteral("1"));
    EXPECT_EQ(gTablaConfiguracion, QStringLiteral("TA_CONFIGURACION"));
}

TEST_F(ConfigurationReaders, AClosedMainConnectionReadsAsEmptyAndLeavesTheAuxiliaryValue) {
    Put(QStringLiteral("CAJA"), QStringLiteral("1"), QStringLiteral("aux"));
    // With gOpenFlag false, Cfg gives an empty text and does not touch aux, although the row
    // exists.
    gDB().gOpenFlag = false;
    QString aux = QStringLiteral("untouched");
    EXPECT_EQ(Cfg(QStringLiteral("CAJA"), aux), QString());
    EXPECT_EQ(aux, QStringLiteral("untouched"));
}

TEST_F(ConfigurationReaders, TheStatementIsSentAsWrittenAndDateRangeKeysInUpperCase) {
    gDB().gCnn.Close();
    datatest::FakeServerScope server;
    server->withInnerEngine = true;
    Connect(gDB());
    Put(QStringLiteral("[FECHA HASTA]"), QStringLiteral("31/12/2021"));
    QString aux;
    // Setting a lower-case table name shows how the global is used in the statement for an
    // ordinary key.
    gTablaConfiguracion = QStringLiteral("ta_configuracion");
    // Periodo has no row, so the trimmed key gives one blank.
    EXPECT_EQ(Cfg(QStringLiteral("Periodo "), aux), QStringLiteral(" "));
    EXPECT_EQ(Cfg(QStringLiteral("[fecha hasta]"), aux), QStringLiteral("31/12/2021"));
    // The ordinary key is sent trimmed, with the table global as set and the column spelled
    // valoraux. The bracketed date-range key makes the whole statement upper case, key included,
    // so it still matches the row stored as [FECHA HASTA].
    EXPECT_EQ(server->executedContaining(QStringLiteral("CLAVE")),
              (QStringList{QStringLiteral("SELECT VALOR, valoraux FROM ta_configuracion with(nolock)  WHERE CLAVE = 'Periodo'"),
                           QStringLiteral("SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WITH(NOLOCK)  WHERE CLAVE = "
                                          "'[FECHA HASTA]'")}));
}

TEST_F(ConfigurationReaders, AFailureIsReportedUnderTheReadersNameAndIgnoringItGivesEmpty) {
    Exec(QStringLiteral("DROP TABLE TA_CONFIGURACION"));
    // Without the table the open fails; the fallback answers Ignore to every box, so Cfg gives
    // empty.
    operator_.fallback(vb::vbIgnore);
    QString aux = QStringLiteral("before");
    EXPECT_EQ(Cfg(QStringLiteral("CAJA"), aux), QString());
    QStringList titles;
    for (const vb::ShownBox& box : operator_.shown()) titles << box.title;
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_TRUE(titles.first().contains(QStringLiteral("AbrirRecordset"))) << titles.first().toStdString();
    // The first box comes from the data-access object's recordset open and the last from Cfg's own
    // report, whose title names the reader.
    EXPECT_TRUE(titles.last().contains(QStringLiteral(" - Cfg Aviso al operador!!! - 2 ")))
        << titles.last().toStdString();
}

TEST_F(ConfigurationReaders, LeavingAfterAFailureGivesEmptyWithTheAuxiliaryValueAsItStood) {
    Exec(QStringLiteral("DROP TABLE TA_CONFIGURACION"));
    operator_.answers({vb::vbIgnore, vb::vbCancel});  // the open's report, then the reader's
    QString aux = QStringLiteral("before");
    // Cancel at Cfg's report gives empty, leaves aux as it stood, and ends with exactly the two
    // boxes.
    EXPECT_EQ(Cfg(QStringLiteral("THEME"), aux), QString());
    EXPECT_EQ(aux, QStringLiteral("before"));
    EXPECT_EQ(operator_.shown().size(), 2);
}

TEST_F(ConfigurationReaders, RetryReadsTheKeyAgain) {
    Exec(QStringLiteral("DROP TABLE TA_CONFIGURACION"));
    int readerReports = 0;
    // The open's report is answered Ignore. At Cfg's report the handler recreates the table with
    // one CAJA row and answers Retry, so Cfg reads the key again and finds it after a single
    // reader report.
    vb::SetMsgBoxHandler([&](const QString&, int, const QString& title) {
        if (!title.contains(QStringLiteral(" - Cfg "))) return int(vb::vbIgnore);  // the open's own report
        ++readerReports;
        Exec(QStringLiteral("CREATE TABLE TA_CONFIGURACION (CLAVE varchar(50) COLLATE CI_AS, VALOR varchar(250) "
                            "COLLATE CI_AS, valoraux varchar(250) COLLATE CI_AS)"));
        Exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux) VALUES ('CAJA', '0002', 'x')"));
        return int(vb::vbRetry);
    });
    QString aux;
    EXPECT_EQ(Cfg(QStringLiteral("CAJA"), aux), QStringLiteral("0002"));
    EXPECT_EQ(aux, QStringLiteral("x"));
    EXPECT_EQ(readerReports, 1);
}

TEST_F(ConfigurationReaders, TheStatisticsReaderAndWriterWorkOnTheirOwnConnection) {
    Connect(gDBEstadisticas());
    // Closing the main connection proves that the statistics routines succeed without it.
    gDB().gCnn.Close();  // the statistics routines never touch the main connection
    gDB().gOpenFlag = false;

    QString aux = QStringLiteral("before");
    // A missing key gives one blank and empties aux, as Cfg does.
    EXPECT_EQ(CfgVK(QStringLiteral("TimeOut"), aux), QStringLiteral(" "));
    EXPECT_EQ(aux, QString());

    // The key is stored trimmed and upper case, the number 0 becomes the text "0", the empty aux
    // becomes NULL, and the group and false flag go into Grupo and PoliticaNegocio.
    GrabaCfgVK(QStringLiteral(" timeout "), 0, QString(), false, QStringLiteral("BaseDeDatos"), true);
    EXPECT_EQ(Rows(QStringLiteral("SELECT CLAVE, VALOR, valoraux, Grupo, PoliticaNegocio FROM TA_CONFIGURACION")),
              (QList<QVariantList>{{QStringLiteral("TIMEOUT"), QStringLiteral("0"), QVariant(),
                                    QStringLiteral("BaseDeDatos"), false}}));
    EXPECT_EQ(CfgVK(QStringLiteral("TimeOut"), aux), QStringLiteral("0"));

    Exec(QStringLiteral("UPDATE TA_CONFIGURACION SET valoraux = 'kept'"));
    // With false as the last argument, the existing valoraux "kept" survives, the value " 90 " is
    // stored untrimmed, and group and flag are replaced.
    GrabaCfgVK(QStringLiteral("TIMEOUT"), QStringLiteral(" 90 "), QString(), true, QStringLiteral("Otro"), false);
    EXPECT_EQ(Rows(QStringLiteral("SELECT CLAVE, VALOR, valoraux, Grupo, PoliticaNegocio FROM TA_CONFIGURACION")),
              (QList<QVariantList>{{QStringLiteral("TIMEOUT"), QStringLiteral(" 90 "), QStringLiteral("kept"),
                                    QStringLiteral("Otro"), true}}));

    GrabaCfgVK(QStringLiteral("TIMEOUT"), QStringLiteral("90"), QStringLiteral("  new aux "), false,
               QStringLiteral("BaseDeDatos"), true);
    // With true as the last argument, the new aux is stored trimmed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT valoraux FROM TA_CONFIGURACION")), QVariant(QStringLiteral("new aux")));
    // Three writes to one key keep a single row instead of adding rows.
    EXPECT_EQ(Count(QStringLiteral("TA_CONFIGURACION")), 1);
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// ---- The configuration load -------------------------------------------------

class ConfigurationLoad : public ConfigurationReaders {
protected:
    void SetUp() override {
        ConfigurationReaders::SetUp();
        gUsuarioLogeado = QStringLiteral("ana");
        vb::RegionalSettings regional;
        // Comma as the decimal separator is what makes " 12,5 " read as twelve and a half in the
        // amounts case.
        regional.decimalSeparator = QLatin1Char(',');
        regional.thousandsSeparator = QLatin1Char('.');
        vb::RegionalSettings::Set(regional);
    }
    void TearDown() override {
        vb::testing::ResetRegionalSettings();
        ConfigurationReaders::TearDown();
    }
    // The folder given here becomes the prefix of gRutaDocTareas.
    void Load() { CargarConfiguracion(QStringLiteral("carpeta/")); }
};

TEST_F(ConfigurationLoad, AnEmptyTableGivesTheDefaults) {
    Load();
    // After the load the table global is lower case.
    EXPECT_EQ(gTablaConfiguracion, QStringLiteral("ta_configuracion"));
    for (bool flag : {gMostrarStockEnConsultas, gExigeClaveConsultaArticulos, gUsaConsultaLike, gConfidencialidad,
                      gUsaMultiplesMonedas, gUsaFacturaProforma, gUsaCCosto, gUsaStockUdKg, gRazonSocialPorUneg,
                      gValidaCodigoBarra, gVModificaCPrecio, gCModificaCPrecio, gMaderera, gPideClaveStockNeg,
                      gPideClaveMarkUpBase, gPideClaveLimiteCredito, gBloqueoCuentasActivo, gUtilizarFechaDia,
                      gAsignaLoteIng, gAsignaLoteIngOP})
        EXPECT_FALSE(flag);
    EXPECT_TRUE(gModuloOrdenDeTrabajo);
    EXPECT_TRUE(gConfiguracionCargada);
    for (const QString* text : {&gTituloClientes, &gTituloProveedores, &gUnidadM3, &gUnidadBL, &gUnidadKG, &gMadTiras,
                                &gMadP2, &gMadML, &gMadM2, &gMadHojas, &gMadMLP2, &gMadM2P2, &gMadMLM2, &gCuentaCtroDist})
        EXPECT_EQ(*text, QString());
    // A missing CantidadDecimales keeps Cfg's one blank as read.
    EXPECT_EQ(gCantidadDecimales, QStringLiteral(" "));
    EXPECT_EQ(gRutaDocTareas, QStringLiteral("carpeta/VKDOCTareas.vkl"));
    EXPECT_EQ(gPeriodo, 0);
    // A missing background colour ends up as 0xFFFF00, as a stored 0 does.
    EXPECT_EQ(gColorFondoFoco, 0xFFFF00);
    EXPECT_EQ(gColorTextoFoco, 0);
    EXPECT_EQ(gCondIvaEmpresa, 1);
    EXPECT_EQ(gTopDefault, QStringLiteral("1000"));
    EXPECT_EQ(gMaxDto, vb::Currency());
    // Without a user row the business unit is "   1".
    EXPECT_EQ(gUnidadNegocio, QStringLiteral("   1"));
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(ConfigurationLoad, EachKeyFollowsItsRule) {
    struct Case {
        const char* name;
        QList<std::pair<const char*, const char*>> rows;
        std::function<void()> check;
    };
    // Flags read SI in any letter case. Some keys compare the value untrimmed, so " SI" is off,
    // while others trim it; some flags stay on unless the value is NO, where "NO " still counts as
    // on. Texts are trimmed except CantidadDecimales and Top_Default, numbers take their leading
    // digits, and an out-of-range number leaves the global as it was.
    const QList<Case> cases = {
        {"SI in any case", {{"MostrarStockenConsultas", "si"}, {"USACCOSTO", "Si"}, {"SS_CONFIDENCIALIDAD", "SI"}},
         [] {
             EXPECT_TRUE(gMostrarStockEnConsultas);
             EXPECT_TRUE(gUsaCCosto);
             EXPECT_TRUE(gConfidencialidad);
         }},
        {"untrimmed SI", {{"MostrarStockenConsultas", " SI"}, {"UTILIZARFECHADIA", "SI "}},
         [] {
             EXPECT_FALSE(gMostrarStockEnConsultas);
             EXPECT_FALSE(gUtilizarFechaDia);
         }},
        {"trimmed SI", {{"RazonSocialPorUneg", " SI"}, {"VALIDACODIGOBARRA", " si "}},
         [] {
             EXPECT_TRUE(gRazonSocialPorUneg);
             EXPECT_TRUE(gValidaCodigoBarra);
         }},
        {"unless NO", {{"MADERERA", "no"}, {"V_ModificaCPrecio", "NO "}, {"C_ModificaCPrecio", "x"}, {"PideClave_StockNeg", " "}},
         [] {
             EXPECT_FALSE(gMaderera);
             EXPECT_TRUE(gVModificaCPrecio);
             EXPECT_TRUE(gCModificaCPrecio);
             EXPECT_FALSE(gPideClaveStockNeg);
         }},
        {"not NO", {{"ModuloOrdenDeTrabajo", " no "}}, [] { EXPECT_FALSE(gModuloOrdenDeTrabajo); }},
        {"texts", {{"TituloClientes", "  Socios "}, {"MAD_ML_M2", " m "}, {"CantidadDecimales", " 3 "}},
         [] {
             EXPECT_EQ(gTituloClientes, QStringLiteral("Socios"));
             EXPECT_EQ(gMadMLM2, QStringLiteral("m"));
             EXPECT_EQ(gCantidadDecimales, QStringLiteral(" 3 "));
         }},
        {"leading numbers", {{"PERIODO", "12abc"}, {"CONDIVAEMPRESA", "3"}},
         [] {
             EXPECT_EQ(gPeriodo, 12);
             EXPECT_EQ(gCondIvaEmpresa, 3);
         }},
        {"a number out of range leaves the global", {{"PERIODO", "40000"}, {"CONDIVAEMPRESA", "0"}},
         [] {
             // 40000 is past the 16-bit range, so gPeriodo keeps the 7 set before the load, and
             // CONDIVAEMPRESA 0 leaves the default 1.
             EXPECT_EQ(gPeriodo, 7);
             EXPECT_EQ(gCondIvaEmpresa, 1);
         }},
        {"colours", {{"CFondo", "255"}, {"CLetra", "65280"}},
         [] {
             EXPECT_EQ(gColorFondoFoco, 255);
             EXPECT_EQ(gColorTextoFoco, 65280);
         }},
        {"black background becomes cyan", {{"CFondo", "0"}}, [] { EXPECT_EQ(gColorFondoFoco, 0xFFFF00); }},
        {"amounts", {{"MaxDto", " 12,5 "}, {"MaxDtoProforma", "7"}},
         [] {
             // 12.5 at the Currency's four decimals is the raw value 125000.
             EXPECT_EQ(gMaxDto, vb::Currency::FromRaw(125000));
             EXPECT_EQ(gMaxDtoProforma, vb::Currency::FromLong(7));
         }},
        {"Top_Default keeps its blanks", {{"Top_Default", "  50"}}, [] { EXPECT_EQ(gTopDefault, QStringLiteral("  50")); }},
        {"proforma narrowed by the user", {{"UsaFacturaProforma", "SI"}},
         [] {
             // The user row's verproforma 0 turns proforma off, and its UNegocio "   2" becomes
             // the business unit.
             EXPECT_FALSE(gUsaFacturaProforma);
             EXPECT_EQ(gUnidadNegocio, QStringLiteral("   2"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces both tables and resets the globals, so no case sees values left by
        // the one before.
        Exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        for (const auto& [key, value] : c.rows) Put(QString::fromUtf8(key), QString::fromUtf8(value));
        Exec(QStringLiteral("DELETE FROM TA_USUARIOS"));
        Exec(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, UNegocio, verproforma) VALUES ('ana', '   2', 0)"));
        ModGlobal::testing::ResetGlobalsConfiguracion();
        // A known period value lets the out-of-range case show that the global was left alone.
        gPeriodo = 7;
        Load();
        c.check();
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(ConfigurationLoad, WithoutAUserRowTheProformaFlagStaysAndTheBusinessUnitIsOne) {
    Put(QStringLiteral("UsaFacturaProforma"), QStringLiteral("SI"));
    Load();
    // Without a user row, the proforma flag keeps the configured SI.
    EXPECT_TRUE(gUsaFacturaProforma);
    EXPECT_EQ(gUnidadNegocio, QStringLiteral("   1"));

    Exec(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, UNegocio, verproforma) VALUES ('ana', '', 1)"));
    // Clearing the global first makes the "   1" come from this load, since the row's UNegocio is
    // empty.
    gUnidadNegocio.clear();
    Load();
    EXPECT_TRUE(gUsaFacturaProforma);
    EXPECT_EQ(gUnidadNegocio, QStringLiteral("   1"));
}

TEST_F(ConfigurationLoad, OnlyTheSalesProgramsReadTheirOwnDecimals) {
    // The test executable is not a sales program, while mvventas is.
    EXPECT_FALSE(EsProgramaDeVentas(vb::AppExeName()));
    EXPECT_TRUE(EsProgramaDeVentas(QStringLiteral("mvventas")));
    Put(QStringLiteral("CantidadDecimales"), QStringLiteral("2"));
    Put(QStringLiteral("CantidadDecimalesVentas"), QStringLiteral("4"));
    Load();
    // A program that is not a sales program reads CantidadDecimales and ignores
    // CantidadDecimalesVentas.
    EXPECT_EQ(gCantidadDecimales, QStringLiteral("2"));
}

}  // namespace
