// Banks, chequebooks and cheques on the test chart of medios_pago_test_data.sql
// (levels 1-1-1-1-3-2, bank title "1102", deferred title "1103").
#include "payment_means/bancos_cheques.h"
#include "platform/vb/testing/scripted_operator.h"

#include "payment_means/medios_pago_db_test.h"
#include "platform/ado/engine_notices.h"
#include "platform/ado/stored_schema.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/sqlite/sqlite_schema_upgrade.h"
#include "platform/sqlite/testing/seams.h"
#include "platform/sqlite/testing/stopped_preparation.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <sqlite3.h>

namespace {

using mediostest::DatabaseTest;

// The test database opened on SQLite's C API with the engine's collation and
// functions alone, as a program that knows nothing of the engine's additions
// to the schema opens it.
class OtroPrograma {
public:
    explicit OtroPrograma(const QString& archivo) {
        sqlite3_open_v2(QFile::encodeName(archivo).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        ado::sqlite::RegisterFunctions(db_);
        sqlite3_busy_timeout(db_, 60000);
    }
    ~OtroPrograma() { sqlite3_close_v2(db_); }
    OtroPrograma(const OtroPrograma&) = delete;
    OtroPrograma& operator=(const OtroPrograma&) = delete;

    void Exec(const QString& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql.toStdString() << ": " << (error ? error : "");
        sqlite3_free(error);
    }

    // The rows of a query, each as its columns' texts joined by "|".
    QStringList Filas(const QString& sql) {
        QStringList filas;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(db_);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QStringList columnas;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                columnas << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            filas << columnas.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        return filas;
    }

    // Stores an own cheque of bank 3's account with the text's bytes as they
    // stand, as a writer that binds a C buffer of its own length does.
    void Cheque(const QByteArray& texto) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_,
                           "INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, "
                           "NroComprobanteBancario, ChPropio) VALUES ('1102003', 'H', 10, 'OPG', '   3', ?, 1)",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, texto.constData(), int(texto.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db_);
        sqlite3_finalize(st);
    }

    // The view of the own cheques that the engine's connections read them through.
    void VistaDelMotor() { EXPECT_EQ(ado::sqlite::MakeOwnChequesView(db_), SQLITE_OK); }

    // What SQLite does to run a statement, step by step (EXPLAIN QUERY PLAN).
    QStringList Plan(const QString& sql) {
        QStringList pasos;
        for (const QString& fila : Filas(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) pasos << fila.section(QLatin1Char('|'), 3);
        return pasos;
    }

private:
    sqlite3* db_ = nullptr;
};

const QString kIncoherencia = QStringLiteral(
    "Incoherencia en la configuracion del Total de Digitos del Plan de Cuentas!, detectado al intentar asignar la "
    "cuenta Banco");

TEST_F(DatabaseTest, LevelDigitsAndEndPositionsComeFromTheConfiguration) {
    SetCfg("Digitos_Rubro", "2 digitos");  // the leading number counts
    SetCfg("Digitos_SubRubro", "2.5");     // halves go to even
    SetCfg("Digitos_Cuenta", "3.5");
    SetCfg("Digitos_SubCuenta", QVariant());  // a missing key is 0
    ast::LeeDigitosPlanCuentas();
    ast::CalculaPosicionesPlanCuentas();
    EXPECT_EQ((std::vector<int>{ast::gDigitosCapitulo, ast::gDigitosSubCapitulo, ast::gDigitosRubro,
                                ast::gDigitosSubRubro, ast::gDigitosCuenta, ast::gDigitosSubCuenta}),
              (std::vector<int>{1, 1, 2, 2, 4, 0}));
    EXPECT_EQ((std::vector<int>{ast::gFinCapitulo, ast::gFinSubCapitulo, ast::gFinRubro, ast::gFinSubRubro,
                                ast::gFinCuenta, ast::gFinSubCuenta}),
              (std::vector<int>{1, 2, 4, 6, 10, 10}));

    SetCfg("Digitos_Cuenta", "40000");
    try {
        ast::LeeDigitosPlanCuentas();
        ADD_FAILURE() << "a level of 40000 digits was accepted";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, vb::kOverflow);
    }
}

TEST_F(DatabaseTest, BankIdOfAnAccountComesFromItsChequebookOrFromItsCode) {
    const struct {
        const char* caso;
        QString cuenta;
        QString idBanco;
    } casos[] = {
        {"segment under the title, no chequebook", "1102005", "5"},
        {"all-zero segment", "1102000", ""},
        {"account shorter than the segment", "12", "12"},
        {"chequebook names it as its ordinary account", "1102003", "   3"},
        {"chequebook names it as its ordinary account, other code", "1102099", "   7"},
        {"chequebook names it as its deferred account", "1103077", "   7"},
        {"blanks around the account", " 1102005 ", "5"},
        {"blanks around a chequebook's account", " 1102003 ", "   3"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(ast::ObtieneIdBancoDeCuenta(c.cuenta), c.idBanco);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(DatabaseTest, IncoherentLevelsAreReportedOncePerCallAndLeaveOnlyTheChequebooks) {
    SetCfg("TituloBancos", "11020");  // five characters: no level ends there
    EXPECT_EQ(ast::ObtieneIdBancoDeCuenta("1102005"), QString());
    EXPECT_EQ(ast::ObtieneIdBancoDeCuenta("1102003"), "   3");
    ASSERT_EQ(operator_.shown().size(), 2);
    for (const vb::ShownBox& box : operator_.shown()) {
        EXPECT_EQ(box.prompt, kIncoherencia);
        EXPECT_EQ(box.title, "Atención");
        EXPECT_EQ(box.buttons, vb::vbCritical);
    }
}

TEST_F(DatabaseTest, AccountOfABankOrOfAnAccount) {
    const struct {
        const char* caso;
        QString argumento;
        bool diferido;
        bool esCuenta;
        QString cuenta;
    } casos[] = {
        {"bank with a chequebook", "3", false, false, "1102003"},
        {"bank with a chequebook, deferred", "3", true, false, "1103003"},
        {"bank id with blanks", "   3", false, false, "1102003"},
        {"bank without a chequebook", "5", false, false, "1102005"},
        {"bank without a chequebook, deferred title", "5", true, false, "1103005"},
        {"bank id given with zeros", "005", false, false, "1102005"},
        {"bank id that is no plain code is rounded", "4.6", false, false, "1102005"},
        {"account used by a chequebook", "1102099", false, false, "1102099"},
        {"deferred account used by a chequebook", "1103077", false, false, "1103077"},
        {"longer than the title: an account even when not told", "1102005", false, false, ""},
        {"told it is an account", "12", false, true, ""},
        {"told it is an account, and one in use", "1102003", false, true, "1102003"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(ast::ObtieneCuentaBanco(c.argumento, c.diferido, c.esCuenta), c.cuenta);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(DatabaseTest, PortfolioChequeIsFoundAndTheRowOfItsAmountChosen) {
    const struct {
        const char* caso;
        QString idBanco;
        QString numero;
        vb::Currency importe;
        bool enCartera;
        vb::Currency importeFila;
    } casos[] = {
        {"no amount: the first of two cheques", "12", "A-500", vb::Currency(), true, vb::Currency::FromLong(100)},
        {"the amount of the second cheque", "12", "A-500", vb::Currency::FromLong(250), true,
         vb::Currency::FromLong(250)},
        {"an amount of neither: back to the first", "12", "A-500", vb::Currency::FromLong(999), true,
         vb::Currency::FromLong(100)},
        {"blanks around bank and number", " 12 ", " A-500 ", vb::Currency(), true, vb::Currency::FromLong(100)},
        {"cheque that has left the portfolio", "12", "A-600", vb::Currency(), false, {}},
        {"number of another bank", "3", "A-500", vb::Currency(), false, {}},
        {"own cheque is not in the portfolio", "3", "A-1001", vb::Currency(), false, {}},
        {"apostrophe in the number", "12", "A-500' OR ''='", vb::Currency(), false, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ado::Recordset rs;
        EXPECT_EQ(ast::BuscaChequeEnCartera(c.idBanco, c.numero, rs, c.importe), c.enCartera);
        ASSERT_EQ(rs.State(), ado::adStateOpen);
        if (c.enCartera)
            EXPECT_EQ(rs.value("Importe").value<vb::Currency>(), c.importeFila);
        else
            EXPECT_TRUE(rs.Eof());
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(DatabaseTest, IssuedOwnChequesAreRecognised) {
    // Own cheques of bank 3 as other programs of the suite store them: the
    // number with leading zeros, the series in small letters, the number filled
    // with zeros to the column's width, a leading blank, no separator, blanks
    // around the separator, a blank inside the number, a trailing point, a
    // full-width letter and digits.
    for (const char* nro : {"A-01003", "b-0007", "A-0000000000000000000000000005", " A-1016", "A1014", "c - 042",
                            "A-1 027", "A-1028.", "Ａ1025", "Ａ－１０２９"})
        Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, "
                            "NroComprobanteBancario, ChPropio) VALUES ('1102003', 'H', 10, 'OPG', '   3', '%1', 1)")
                 .arg(QString::fromUtf8(nro)));
    const struct {
        const char* caso;
        QString cuenta;
        const char* serie;
        const char* numero;
        bool firmado;
    } casos[] = {
        {"issued", "1102003", "A", "1001", true},
        {"blanks around account, series and number", " 1102003 ", " A ", " 1001 ", true},
        {"not issued yet", "1102003", "A", "1002", false},
        {"another account", "1102012", "A", "1001", false},
        {"a portfolio cheque is not an own cheque", "1101002", "A", "500", false},
        {"apostrophe in the account", "1102003' OR ''='", "A", "1001", false},
        {"asked with leading zeros", "1102003", "A", "001001", true},
        {"stored with a leading zero", "1102003", "A", "1003", true},
        {"stored with a leading zero, asked with others", "1102003", "A", "00001003", true},
        {"stored in small letters", "1102003", "B", "7", true},
        {"stored filled to the column's width", "1102003", "A", "5", true},
        {"the digits of another number", "1102003", "A", "10030", false},
        {"another series", "1102003", "B", "1003", false},
        {"a number that is not digits alone", "1102003", "A", "1003.0", false},
        {"stored after a blank", "1102003", "A", "1016", true},
        {"stored without the separator", "1102003", "A", "1014", true},
        {"stored without the separator, asked with zeros", "1102003", "a", "01014", true},
        {"stored with blanks around the separator", "1102003", "C", "42", true},
        {"the stored digits end another number", "1102003", "A", "14", false},
        {"the stored digits begin another number", "1102003", "A", "101", false},
        {"the series' letter stored without separator is no digit", "1102003", "B", "1014", false},
        {"stored with a blank inside the number", "1102003", "A", "1027", true},
        {"the digits after the blank alone", "1102003", "A", "27", false},
        {"stored with a trailing point", "1102003", "A", "1028", true},
        {"stored with a full-width letter", "1102003", "A", "1025", true},
        {"stored with full-width digits and separator", "1102003", "A", "1029", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(ast::ExisteChequeFirmado(c.cuenta, {QLatin1String(c.serie), QLatin1String(c.numero)}), c.firmado);
        EXPECT_EQ(ast::ExisteChequeFirmado(c.cuenta, {QLatin1String(c.serie), QLatin1String(c.numero)}, true),
                  c.firmado);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// A stored text is the own cheque whose series and number it reads as: letters
// and digits folded as the operator reads them, whatever blanks and separators
// stand between or inside them.
TEST(OwnChequeKey, AStoredTextIsTheChequeItReadsAs) {
    const struct {
        const char* guardado;
        const char* serie;
        const char* numero;
        bool mismo;
    } casos[] = {
        {"A-1014", "A", "1014", true},
        {" A-1016", "A", "1016", true},
        {"A1014", "A", "1014", true},
        {"a - 001014 ", "A", "1014", true},
        {"A/1018", "A", "1018", true},
        {"A.1019", "A", "1019", true},
        {"A . 1020", "A", "1020", true},
        {"a -/ 01021", "A", "1021", true},
        {"A\\1022", "A", "1022", true},
        {"A_1023", "A", "1023", true},
        {"A–1024", "A", "1024", true},  // an en dash
        {"Ａ1025", "A", "1025", true},  // a full-width letter
        {" A 1026 ", "A", "1026", true},
        {"A-1 027", "A", "1027", true},
        {"A-1028.", "A", "1028", true},
        {"Ａ－１０２９", "A", "1029", true},  // full-width digits and hyphen
        {"ａ-1030", "A", "1030", true},      // a full-width small letter
        {"A-١٠٣١", "A", "1031", true},       // the digits of another script
        {"A-¹⁰³²", "A", "1032", true},       // superscript digits
        {"A\t1033\n", "A", "1033", true},
        {"AB 7", "AB", "7", true},
        {"B2-0", "B2", "0", true},
        {"A-1014", "a", "01014", true},
        {"A-10140", "A", "1014", false},
        {"A-14", "A", "1014", false},
        {"A-1003.0", "A", "1003", false},  // the digit after the point is the number's
        {"B-1014", "A", "1014", false},
        {"A-1014", "B", "1014", false},
        {"1014", "A", "1014", false},
        {"A-", "A", "1014", false},
        {"A/B-1014", "A", "1014", false},
        {"A/B-1014", "AB", "1014", true},
        {"A-1014", "A", "", false},
        {"", "A", "1014", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.guardado) + " as " + c.serie + "-" + c.numero);
        EXPECT_EQ(ast::EsElChequePropio(QString::fromUtf8(c.guardado),
                                        {QString::fromUtf8(c.serie), QString::fromUtf8(c.numero)}),
                  c.mismo);
    }
    EXPECT_EQ(ast::LecturaCheque(QStringLiteral(" Ａ-1 0/2.7. ")), QStringLiteral("a1027"));
}

TEST_F(DatabaseTest, ChequeNumberMustFallInsideAnEnabledChequebook) {
    const QString todasDelBanco3 = QStringLiteral(
        "Chequeras Habilitadas:\r\nSerie: B Desde: 1 Hasta: 100\r\nSerie: A Desde: 2001 Hasta: 2050\r\n"
        "Serie: A Desde: 1001 Hasta: 1050\r\n");
    const struct {
        const char* caso;
        QString idBanco;
        QString serie;
        double numero;
        bool mostrarMensaje;
        bool valido;
        QString mensaje;  // "" when no box is shown
    } casos[] = {
        {"first number of a range", "3", "A", 1001, true, true, ""},
        {"last number of a range", "3", "A", 1050, true, true, ""},
        {"inside the second range", "3", "A", 2010, true, true, ""},
        {"blanks around bank and series", " 3 ", " B ", 100, true, true, ""},
        {"between ranges: the last range is shown", "3", "A", 1051, true, false,
         "Rangos Habilitados: \r\nSerie: A Desde: 2001 Hasta: 2050"},
        {"below every range, without message", "3", "A", 1000, false, false, ""},
        {"series without chequebooks lists the bank's, asked or not", "3", "C", 5, false, false, todasDelBanco3},
        {"bank without chequebooks", "9", "A", 5, true, false, "No hay Chequeras Habilitadas "},
        {"apostrophe in the series", "3", "A' OR ''='", 1001, true, false, todasDelBanco3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        vb::testing::ScriptedOperator operador;
        EXPECT_EQ(ast::ValidaNumeroChequera(c.idBanco, c.serie, c.numero, c.mostrarMensaje), c.valido);
        if (c.mensaje.isEmpty()) {
            EXPECT_TRUE(operador.shown().isEmpty());
            continue;
        }
        ASSERT_EQ(operador.shown().size(), 1);
        EXPECT_EQ(operador.shown().first().prompt, c.mensaje);
        EXPECT_EQ(operador.shown().first().title, "Atención!");
        EXPECT_EQ(operador.shown().first().buttons, vb::vbInformation);
    }
}

// The lookup of an own cheque, the cell's and the save's, reads only the own
// cheques of the account under the cheque's key, through an index, on an
// account that has issued 100,000 own cheques: no statement it runs scans a
// table, so what it reads does not grow with the account's history.
TEST_F(DatabaseTest, AnOwnChequeIsSoughtByItsKeyWhateverTheAccountsHistory) {
    OtroPrograma otro(db_.file);
    otro.Exec(QStringLiteral(
        "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio) "
        "SELECT '1102003', 'H', 10, 'OPG', '   3', 'B-' || i, 1 FROM n; "
        "INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio) "
        "VALUES ('1102003', 'H', 10, 'OPG', '   3', 'a 01 021', 1), ('1102003', 'H', 10, 'OPG', '   3', 'Ａ－１０２３', 1); "
        "COMMIT;"));
    otro.VistaDelMotor();
    const struct {
        const char* caso;
        const char* serie;
        const char* numero;
        bool firmado;
    } casos[] = {
        {"stored in a form of its own", "A", "1021", true},
        {"stored in full-width characters", "A", "1023", true},
        {"never issued", "A", "1022", false},
        {"one of the history", "B", "50000", true},
        {"one of the history, asked with zeros", "b", "0099999", true},
        {"past the history", "B", "100001", false},
        {"a series ending in a digit: B-50 reads as B5, 0", "B5", "0", true},
    };
    for (const auto& c : casos) {
        for (const bool bajoBloqueo : {false, true}) {
            SCOPED_TRACE(std::string(c.caso) + (bajoBloqueo ? ", in the save" : ", in the cell"));
            // The save's lookup runs inside its write transaction.
            if (bajoBloqueo) gDB().gCnn.Execute(QStringLiteral("BEGIN TRANSACTION"));
            ado::testing::NoteStatements();
            EXPECT_EQ(ast::ExisteChequeFirmado(QStringLiteral("1102003"),
                                               {QLatin1String(c.serie), QLatin1String(c.numero)}, bajoBloqueo),
                      c.firmado);
            const QStringList lecturas = ado::testing::NotedStatements();
            ado::testing::ClearFaults();
            if (bajoBloqueo) gDB().gCnn.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
            ASSERT_FALSE(lecturas.isEmpty());
            for (const QString& lectura : lecturas) {
                const QStringList plan = otro.Plan(lectura);
                SCOPED_TRACE(lectura.toStdString() + "\n" + plan.join(QLatin1Char('\n')).toStdString());
                EXPECT_TRUE(plan.filter(QRegularExpression(QStringLiteral("^SCAN"))).isEmpty());
                EXPECT_EQ(plan.filter(QStringLiteral("INDEX IX_MV_ASIENTOS_ChequePropio (Cuenta=? AND <expr>=?)")).size(), 1);
            }
        }
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// A database as the version before kept it (a table of keys written by triggers
// of the ledger, made by that version's own statements): the program that opens
// it drops the table and the triggers and indexes the ledger itself, in one
// transaction that a failed commit leaves undone, every line kept as it was.
// The own cheques stored before are found, and what a program without the
// engine's additions then stores, changes in place or removes is found, or no
// longer found, as well.
TEST_F(DatabaseTest, ADatabaseOfTheVersionBeforeIsConvertedAtOpen) {
    admin_.Close();
    gDB().gCnn.Close();
    const QString lineas = QStringLiteral("SELECT * FROM MV_ASIENTOS ORDER BY ID");
    const QString firmados =
        QStringLiteral("SELECT NroComprobanteBancario FROM V_ChequesFirmados WHERE CUENTA = '1102003' ORDER BY 1");
    const QString objetos = QStringLiteral(
        "SELECT type || ' ' || name FROM sqlite_master WHERE name IN ('MV_CHEQUESPROPIOS', "
        "'IX_MV_CHEQUESPROPIOS_Clave', 'TR_MV_ASIENTOS_ChequesPropios_Alta', 'TR_MV_ASIENTOS_ChequesPropios_Cambio', "
        "'TR_MV_ASIENTOS_ChequesPropios_Baja', 'IX_MV_ASIENTOS_ChequePropio', 'V_ChequesPropios') ORDER BY 1");
    const QStringList anteriores = {"index IX_MV_CHEQUESPROPIOS_Clave", "table MV_CHEQUESPROPIOS",
                                    "trigger TR_MV_ASIENTOS_ChequesPropios_Alta",
                                    "trigger TR_MV_ASIENTOS_ChequesPropios_Baja",
                                    "trigger TR_MV_ASIENTOS_ChequesPropios_Cambio"};
    const QStringList actuales = {"index IX_MV_ASIENTOS_ChequePropio"};
    const auto cheque = [](const char* nro) {
        return QStringLiteral("INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, "
                              "NroComprobanteBancario, ChPropio) VALUES ('1102003', 'H', 10, 'OPG', '   3', '%1', 1);")
            .arg(QString::fromUtf8(nro));
    };
    QStringList antes;
    {
        OtroPrograma anterior(db_.file);
        EXPECT_EQ(anterior.Filas(objetos), actuales);
        anterior.Exec(QStringLiteral("PRAGMA user_version = 0; DROP INDEX IX_MV_ASIENTOS_ChequePropio;") +
                      datatest::SourceText("tests/payment_means/cheques_propios_anteriores.sql"));
        // Written through the triggers of the version before.
        anterior.Exec(cheque("a 01 021") + cheque("Ａ－１０２２") + cheque("A-1024") + cheque("A/1030") +
                      QStringLiteral("UPDATE MV_ASIENTOS SET NroComprobanteBancario = 'A-1025' "
                                     "WHERE NroComprobanteBancario = 'A-1024';"));
        EXPECT_EQ(anterior.Filas(QStringLiteral("SELECT COUNT(*) FROM MV_CHEQUESPROPIOS")),
                  anterior.Filas(QStringLiteral("SELECT COUNT(*) FROM V_ChequesFirmados")));
        antes = anterior.Filas(lineas);
        EXPECT_EQ(anterior.Filas(objetos), anteriores);
    }
    const QStringList firmadosAntes = OtroPrograma(db_.file).Filas(firmados);

    ado::testing::FailRead(QStringLiteral("COMMIT"), SQLITE_FULL);
    EXPECT_THROW(datatest::ConnectAs(gDB(), db_), vb::VbError);
    EXPECT_TRUE(ado::testing::FaultFired());
    ado::testing::ClearFaults();
    {
        OtroPrograma anterior(db_.file);
        EXPECT_EQ(anterior.Filas(objetos), anteriores);
        EXPECT_EQ(anterior.Filas(lineas), antes);
        EXPECT_EQ(anterior.Filas(QStringLiteral("PRAGMA user_version")), QStringList{"0"});
    }

    datatest::ConnectAs(gDB(), db_);
    OtroPrograma otro(db_.file);
    EXPECT_EQ(otro.Filas(objetos), actuales);
    EXPECT_EQ(otro.Filas(QStringLiteral("PRAGMA user_version")), QStringList{QString::number(ado::kSchemaVersion)});
    EXPECT_EQ(otro.Filas(lineas), antes);
    EXPECT_EQ(otro.Filas(firmados), firmadosAntes);
    const auto firmado = [](const char* serie, const char* numero) {
        return ast::ExisteChequeFirmado(QStringLiteral("1102003"), {QLatin1String(serie), QLatin1String(numero)});
    };
    for (const char* numero : {"1001", "1021", "1022", "1025", "1030"}) EXPECT_TRUE(firmado("A", numero)) << numero;
    EXPECT_FALSE(firmado("A", "1024"));

    otro.Exec(cheque("A-1026") +
              QStringLiteral("UPDATE MV_ASIENTOS SET NroComprobanteBancario = 'A 1031' "
                             "WHERE NroComprobanteBancario = 'A/1030';"
                             "DELETE FROM MV_ASIENTOS WHERE NroComprobanteBancario = 'a 01 021';"
                             "UPDATE MV_ASIENTOS SET ChPropio = 0 WHERE NroComprobanteBancario = 'A-1025';"));
    EXPECT_EQ(otro.Filas(firmados).size(), firmadosAntes.size() - 1);  // one more, two less
    for (const char* numero : {"1026", "1031", "1022"}) EXPECT_TRUE(firmado("A", numero)) << numero;
    for (const char* numero : {"1030", "1021", "1025"}) EXPECT_FALSE(firmado("A", numero)) << numero;
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// Whatever a writer stores, an own cheque in the ledger is found and one that is
// no longer there is not: the cell's lookup and the save's.
class OwnChequeWritersTest : public DatabaseTest {
protected:
    // True when both lookups find the cheque of bank 3's account; a failure
    // when they disagree.
    static bool Firmado(const char* serie, const char* numero) {
        const ast::ChequePropio cheque{QString::fromUtf8(serie), QString::fromUtf8(numero)};
        const bool enLaCelda = ast::ExisteChequeFirmado(QStringLiteral("1102003"), cheque);
        gDB().gCnn.Execute(QStringLiteral("BEGIN TRANSACTION"));
        const bool alGrabar = ast::ExisteChequeFirmado(QStringLiteral("1102003"), cheque, true);
        gDB().gCnn.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
        EXPECT_EQ(enLaCelda, alGrabar) << serie << "-" << numero;
        return enLaCelda;
    }

    // The texts of bank 3's account that have no key, as the program reads them.
    QStringList SinClave() {
        QStringList textos;
        for (const QVariantList& fila : Rows(QStringLiteral("SELECT NroComprobanteBancario FROM V_ChequesPropios "
                                                            "WHERE CUENTA = '1102003' AND Clave = '*'")))
            textos << fila.value(0).toString();
        textos.sort();
        return textos;
    }

    // The ID of the line that stores the text.
    QString Id(OtroPrograma& otro, const char* nro) {
        const QStringList ids = otro.Filas(
            QStringLiteral("SELECT ID FROM MV_ASIENTOS WHERE NroComprobanteBancario = '%1'").arg(QLatin1String(nro)));
        EXPECT_EQ(ids.size(), 1) << nro;
        return ids.value(0);
    }
};

// A text that holds a NUL byte, at its end, as the padding of a fixed buffer
// or inside it, stored by a writer that binds its buffer with its length or
// through the engine's T-SQL, is read in full: the cheque it reads as is found.
TEST_F(OwnChequeWritersTest, ATextWithANulByteIsTheChequeItReadsAs) {
    {
        OtroPrograma otro(db_.file);
        otro.Cheque(QByteArray("A-1003\0", 7));
        otro.Cheque(QByteArray("A-1004").leftJustified(30, '\0'));
        otro.Cheque(QByteArray("A-10\0" "05", 7));
        otro.Cheque(QByteArray("\0A-1006", 7));
    }
    Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, "
                        "ChPropio) VALUES ('1102003', 'H', 10, 'OPG', '   3', 'A-1007' + CHAR(0), 1)"));
    for (const char* numero : {"1003", "1004", "1005", "1006", "1007"}) EXPECT_TRUE(Firmado("A", numero)) << numero;
    for (const char* numero : {"1008", "10", "5"}) EXPECT_FALSE(Firmado("A", numero)) << numero;
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// A ledger rebuilt under its name the way SQLite documents changing a column,
// by a program of the suite that knows the schema of db/schema.sql and nothing
// of the engine's additions, while a workstation is open: every view of the
// database dropped first (SQLite renames no table while a view names a table
// that is gone), a new table, the rows copied, the old one dropped, the new one
// renamed, the writer's own indexes and views made again. The engine's index
// is lost: the own cheques stored afterwards are found all the same, with no
// box, and the next open indexes the ledger again.
TEST_F(OwnChequeWritersTest, AnOwnChequeIsFoundInALedgerRebuiltUnderItsName) {
    const QString indice =
        QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'IX_MV_ASIENTOS_ChequePropio'");
    ASSERT_TRUE(Firmado("A", "1001"));
    {
        OtroPrograma otro(db_.file);
        ASSERT_EQ(otro.Filas(indice).size(), 1);
        const QString tabla =
            otro.Filas(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'MV_ASIENTOS'"))
                .value(0);
        const QString esquema = datatest::SourceText("db/schema.sql");
        QStringList indices;
        for (const QString& sql : esquema.split(QLatin1Char(';')))
            if (sql.contains(QLatin1String("CREATE INDEX")) && sql.contains(QLatin1String(" ON MV_ASIENTOS ")))
                indices << sql.trimmed();
        ASSERT_FALSE(indices.isEmpty());
        QStringList quitar, rehacer;
        for (const QString& vista : otro.Filas(QStringLiteral("SELECT name || '|' || sql FROM sqlite_master WHERE type = 'view'"))) {
            const QString nombre = vista.section(QLatin1Char('|'), 0, 0);
            quitar << QStringLiteral("DROP VIEW ") + nombre;
            if (esquema.contains(QStringLiteral("CREATE VIEW ") + nombre + QLatin1Char(' ')))
                rehacer << vista.section(QLatin1Char('|'), 1);
        }
        ASSERT_FALSE(rehacer.isEmpty());
        otro.Exec(QStringLiteral("PRAGMA foreign_keys = OFF; BEGIN;") + quitar.join(QLatin1Char(';')) +
                  QLatin1Char(';') +
                  QString(tabla).replace(QLatin1String("MV_ASIENTOS"), QLatin1String("MV_ASIENTOS_nueva")) +
                  QStringLiteral("; INSERT INTO MV_ASIENTOS_nueva SELECT * FROM MV_ASIENTOS; DROP TABLE MV_ASIENTOS; "
                                 "ALTER TABLE MV_ASIENTOS_nueva RENAME TO MV_ASIENTOS;") +
                  indices.join(QLatin1Char(';')) + QLatin1Char(';') + rehacer.join(QLatin1Char(';')) +
                  QStringLiteral("; COMMIT;"));
        EXPECT_TRUE(otro.Filas(indice).isEmpty());
        otro.Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, "
                                 "NroComprobanteBancario, ChPropio) VALUES ('1102003', 'H', 10, 'OPG', '   3', "
                                 "'W-7001', 1)"));
    }
    EXPECT_TRUE(Firmado("W", "7001"));
    EXPECT_TRUE(Firmado("A", "1001"));
    EXPECT_FALSE(Firmado("W", "7002"));
    EXPECT_TRUE(operator_.shown().isEmpty());

    admin_.Close();
    gDB().gCnn.Close();
    datatest::ConnectAs(gDB(), db_);
    EXPECT_EQ(OtroPrograma(db_.file).Filas(indice).size(), 1);
    EXPECT_TRUE(Firmado("W", "7001"));
    EXPECT_FALSE(Firmado("W", "7002"));
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// A line moved onto an own cheque's ID by UPDATE OR REPLACE, or stored there by
// INSERT OR REPLACE, removes the cheque's line: the cheque is no longer issued,
// and one that the new line stores is.
TEST_F(OwnChequeWritersTest, ALineReplacedUnderItsIdTakesItsChequeAway) {
    OtroPrograma otro(db_.file);
    otro.Exec(QStringLiteral(
        "INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio) "
        "VALUES ('1102003', 'H', 10, 'OPG', '   3', 'A-1040', 1), ('1102003', 'H', 10, 'OPG', '   3', 'A-1041', 1), "
        "('1101001', 'H', 10, 'OPG', NULL, 'efectivo', 0)"));
    ASSERT_TRUE(Firmado("A", "1040"));
    otro.Exec(QStringLiteral("UPDATE OR REPLACE MV_ASIENTOS SET ID = %1 WHERE ID = %2")
                  .arg(Id(otro, "A-1040"), Id(otro, "efectivo")));
    EXPECT_FALSE(Firmado("A", "1040"));
    otro.Exec(QStringLiteral("INSERT OR REPLACE INTO MV_ASIENTOS (ID, Cuenta, [DEBE-HABER], Importe, TC, IdBanco, "
                             "NroComprobanteBancario, ChPropio) VALUES (%1, '1102003', 'H', 10, 'OPG', '   3', "
                             "'A-1042', 1)")
                  .arg(Id(otro, "A-1041")));
    EXPECT_FALSE(Firmado("A", "1041"));
    EXPECT_TRUE(Firmado("A", "1042"));
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// The forms real writers leave around an own cheque (a CSV import's trailing
// carriage return, a spreadsheet's leading apostrophe, a word processor's en
// dash or no-break space, "Nº" before the number) have a key, so that a lookup
// does not read them all. And whatever form is stored, the lookup answers as
// reading every stored text would.
TEST_F(OwnChequeWritersTest, RealWritersFormsAreKeyedAndReadAsBefore) {
    const char* const guardados[] = {
        "A-1050\r",      "A-1051\r\n",   "'A-1052",        "A–1053",        "A—1054",       "A\u00a01055",
        " A\u202f1056 ", "A−1057",       "Nº A-1058",      "N° A-1059",     "Nº1060",       "ª-1061",
        "\t'A-1062'\t", "A-1063 º",     "A\t1064",        "Ａ1065",        "A-1066\xef\xbb\xbf",
    };
    {
        OtroPrograma otro(db_.file);
        for (const char* g : guardados) otro.Cheque(QByteArray(g));
    }
    // Cheques as the operator types them: each form's reading and its near misses.
    const char* const buscados[][2] = {
        {"A", "1050"}, {"A", "1051"}, {"A", "1052"}, {"A", "1053"}, {"A", "1054"}, {"A", "1055"}, {"A", "1056"},
        {"A", "1057"}, {"A", "1058"}, {"NOA", "1058"}, {"N", "1059"}, {"NA", "1059"}, {"NO", "1060"},
        {"N", "1060"}, {"A", "1061"}, {"A", "1062"}, {"A", "1063"}, {"A", "10630"}, {"A", "1064"}, {"A", "1065"},
        {"A", "1066"}, {"A", "1067"}, {"A", "150"},
    };
    QStringList textos;
    for (const QString& t : OtroPrograma(db_.file).Filas(
             QStringLiteral("SELECT NroComprobanteBancario FROM V_ChequesFirmados WHERE CUENTA = '1102003'")))
        textos << t;
    for (const auto& b : buscados) {
        const ast::ChequePropio cheque{QLatin1String(b[0]), QLatin1String(b[1])};
        const bool alguno = std::any_of(textos.cbegin(), textos.cend(),
                                        [&](const QString& t) { return ast::EsElChequePropio(t, cheque); });
        EXPECT_EQ(Firmado(b[0], b[1]), alguno) << b[0] << "-" << b[1];
    }
    for (const char* numero : {"1050", "1052", "1053", "1055", "1057", "1062"}) EXPECT_TRUE(Firmado("A", numero));

    // Every lookup of the account reads the texts without a key alone (besides
    // those under the cheque's key): a tab inside, full-width letters, a
    // character of no fold.
    EXPECT_EQ(SinClave(), QStringList({"A\t1064", "A-1066\ufeff", "Ａ1065"}));
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// A text whose bytes are not UTF-8 (a writer's own code page, a text cut inside
// a character) has no key, whatever its folds would join its bytes into: a lone
// lead byte and a continuation byte around a folded character (a no-break
// space, a dash, a minus sign, the degree sign) are no "º" or "ª", nor a letter.
// Each is found as reading every stored text finds it, and the cheque it reads
// as is issued once: the cell and the save refuse it.
TEST_F(OwnChequeWritersTest, ATextThatIsNoUtf8IsReadInFullWhateverItsFoldsWouldJoin) {
    const QByteArray guardados[] = {
        QByteArray("A-1003\xc2\xc2\xa0\xba"),      QByteArray("A-1004\xc2\xe2\x80\x93\xaa"),
        QByteArray("A-1005\xc2\xc2\xb0\xba"),      QByteArray("A-1006\xc2\xe2\x88\x92\xba"),
        QByteArray("B\xc2\xc2\xa0\xba-1007"),      QByteArray("A-1008\xe2\x80\xc2\xa0\x93"),
        QByteArray("\xc2\xe2\x80\x94\xaa-1009"),  QByteArray("A-1010\xc2-\xba"),
        QByteArray("A-1011\xc2\xa0"),              QByteArray("A-1012\xba"),
    };
    {
        OtroPrograma otro(db_.file);
        for (const QByteArray& g : guardados) otro.Cheque(g);
    }
    QStringList textos;
    for (const QString& t : OtroPrograma(db_.file).Filas(
             QStringLiteral("SELECT NroComprobanteBancario FROM V_ChequesFirmados WHERE CUENTA = '1102003'")))
        textos << t;
    const char* const buscados[][2] = {
        {"A", "1003"}, {"A", "13"},   {"A", "1004"}, {"A", "1005"}, {"A", "1006"}, {"B", "1007"}, {"BO", "1007"},
        {"A", "1008"}, {"A", "1009"}, {"", "1009"},  {"A", "1010"}, {"A", "1011"}, {"A", "1012"}, {"A", "10120"},
    };
    for (const auto& b : buscados) {
        const ast::ChequePropio cheque{QLatin1String(b[0]), QLatin1String(b[1])};
        const bool alguno = std::any_of(textos.cbegin(), textos.cend(),
                                        [&](const QString& t) { return ast::EsElChequePropio(t, cheque); });
        EXPECT_EQ(Firmado(b[0], b[1]), alguno) << b[0] << "-" << b[1];
    }
    for (const char* numero : {"1003", "1004", "1005", "1006", "1010", "1012"}) EXPECT_TRUE(Firmado("A", numero));
    EXPECT_TRUE(Firmado("B", "1007"));
    // The plain forms among them (a whole no-break space) keep their key.
    EXPECT_FALSE(SinClave().contains(QStringLiteral("A-1011\u00a0")));
    EXPECT_EQ(SinClave().size(), std::size(guardados) - 1);
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// A database as the version before left it: its index keyed by folds that took
// their characters out outright, which joined the bytes around them, and the
// view of the own cheques in its schema. Its first open drops the view and
// keys the ledger again: a text whose folds joined its bytes into a letter,
// stored before, is found.
TEST_F(OwnChequeWritersTest, ADatabaseOfTheVersionBeforeIsKeyedAgainAtOpen) {
    admin_.Close();
    gDB().gCnn.Close();
    const QString objetos = QStringLiteral(
        "SELECT type || ' ' || name FROM sqlite_master WHERE name IN ('IX_MV_ASIENTOS_ChequePropio', "
        "'V_ChequesPropios') ORDER BY 1");
    {
        OtroPrograma anterior(db_.file);
        anterior.Exec(QStringLiteral("PRAGMA user_version = 0; DROP INDEX IX_MV_ASIENTOS_ChequePropio;") +
                      datatest::SourceText("tests/payment_means/cheques_propios_vista_anterior.sql"));
        anterior.Cheque(QByteArray("A-1003\xc2\xc2\xa0\xba"));
        EXPECT_EQ(anterior.Filas(QStringLiteral("SELECT Clave FROM V_ChequesPropios WHERE Clave = 'A13o'")),
                  QStringList{"A13o"});
        EXPECT_EQ(anterior.Filas(objetos), QStringList({"index IX_MV_ASIENTOS_ChequePropio", "view V_ChequesPropios"}));
    }
    datatest::ConnectAs(gDB(), db_);
    EXPECT_EQ(OtroPrograma(db_.file).Filas(objetos), QStringList{"index IX_MV_ASIENTOS_ChequePropio"});
    EXPECT_EQ(OtroPrograma(db_.file).Filas(QStringLiteral("PRAGMA user_version")),
              QStringList{QString::number(ado::kSchemaVersion)});
    EXPECT_TRUE(Firmado("A", "1003"));
    EXPECT_FALSE(Firmado("A", "1002"));
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// A database that lacks the index is prepared by the first connection that
// opens it, which tells its progress; a connection opening it meanwhile waits
// for that preparation past its own connection time-out, told which
// workstation prepares it, and then opens the prepared database.
TEST_F(DatabaseTest, AnOpenWaitsForAnotherWorkstationsPreparationToldByWhom) {
    admin_.Close();
    gDB().gCnn.Close();
    const QString indice =
        QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'IX_MV_ASIENTOS_ChequePropio'");
    OtroPrograma(db_.file).Exec(QStringLiteral("DROP INDEX IX_MV_ASIENTOS_ChequePropio"));

    // Another workstation prepares it, stopped once it holds the write lock,
    // until this one has waited past its own time-out.
    ado::testing::StoppedPreparation primero(db_.connectionString());
    ASSERT_TRUE(primero.waitStopped());
    QStringList puestos;
    ado::SetPreparationNotice([&](const QString& puesto, qint64 ms) {
        puestos << puesto;
        if (ms > 2000) primero.release();
    });
    ado::Connection segundo;
    segundo.setConnectionTimeout(1);
    EXPECT_NO_THROW(segundo.Open(db_.connectionString()));
    ado::SetPreparationNotice({});
    const std::vector<qint64> suyos = primero.finish();

    ASSERT_FALSE(puestos.isEmpty());
    puestos.removeDuplicates();
    EXPECT_EQ(puestos, QStringList{QSysInfo::machineHostName()});
    ASSERT_FALSE(suyos.empty());
    EXPECT_EQ(suyos.front(), 0);
    EXPECT_EQ(OtroPrograma(db_.file).Filas(indice).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(db_.file + QStringLiteral("-preparacion")));
}

// A newer version of the program prepares the database while this one waits
// for the write lock to prepare it: once the lock is this one's, it finds the
// newer number, refuses the database as such and leaves what the newer one made
// as it was, the index of the version before included.
TEST_F(DatabaseTest, ADatabaseANewerVersionPreparedMeanwhileIsRefusedUntouched) {
    admin_.Close();
    gDB().gCnn.Close();
    const int nueva = ado::kSchemaVersion + 1;
    const QString esquema = QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
    OtroPrograma(db_.file).Exec(QStringLiteral("PRAGMA user_version = 0; DROP INDEX IX_MV_ASIENTOS_ChequePropio;") +
                                datatest::SourceText("tests/payment_means/cheques_propios_vista_anterior.sql"));
    // The newer version holds the write lock, with its mark beside the database.
    OtroPrograma newer(db_.file);
    const QString marca = db_.file + QStringLiteral("-preparacion");
    {
        QFile f(marca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("NUEVA");
    }
    newer.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    QStringList preparado;
    ado::SetPreparationNotice([&](const QString& puesto, qint64) {
        if (puesto != QLatin1String("NUEVA") || !preparado.isEmpty()) return;
        // Seen waiting for it: the newer version drops the view it no longer keeps and commits its number.
        newer.Exec(QStringLiteral("DROP VIEW V_ChequesPropios; PRAGMA user_version = %1; COMMIT").arg(nueva));
        QFile::remove(marca);
        preparado = newer.Filas(esquema);
    });
    ado::Connection segundo;
    EXPECT_THROW(segundo.Open(db_.connectionString()), vb::VbError);
    ado::SetPreparationNotice({});
    ASSERT_FALSE(preparado.isEmpty()) << "the open waited for the newer version's preparation";
    ASSERT_FALSE(segundo.Errors().isEmpty());
    EXPECT_EQ(segundo.Errors()[0].Failure, ado::FileFailure::Newer);
    EXPECT_EQ(segundo.Errors()[0].Version, nueva);
    EXPECT_EQ(segundo.State(), ado::adStateClosed);
    EXPECT_EQ(newer.Filas(esquema), preparado);
    EXPECT_EQ(newer.Filas(QStringLiteral("PRAGMA user_version")), QStringList{QString::number(nueva)});
    EXPECT_FALSE(QFileInfo::exists(marca));
}

}  // namespace
