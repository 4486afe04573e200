// The receipt-book update of a save: its statements, their run in the save's
// transaction, and the direct write of the book.
#include "app/tipo_comprobante.h"
#include "app/transacciones.h"
#include "posting/numeracion.h"
#include "posting/posting_db_test.h"

#include <QDateTime>

namespace {

using postingtest::Libro;

// The statements built for the book open and close each control row with CR LF, so the expected
// text must too.
const QString kCrLf = QStringLiteral("\r\n");

QString Control(const char* tc, const char* sucursal, const char* numero, const char* letra) {
    // The TC is taken as written, including the leading space the stored code has.
    return kCrLf + QStringLiteral(" INSERT INTO V_MV_CTROL_CPTE (TC,SUCURSAL,NUMERO,LETRA) VALUES ('%1','%2','%3','%4')")
                       .arg(QLatin1String(tc), QLatin1String(sucursal), QLatin1String(numero), QLatin1String(letra)) +
           kCrLf;
}

// The book's update: `antes`, the book's code compared in every form a type is
// written in, and `despues`.
QString ActualizaLibro(const char* antes, const char* tc, const char* despues) {
    // The WHERE condition comes from ModGlobal::CondicionTC itself, so these tests check the text
    // around it rather than how the condition is formed.
    return QLatin1String(antes) + ModGlobal::CondicionTC(QStringLiteral("CODIGO"), QLatin1String(tc)) +
           QLatin1String(despues);
}

class ConsultaComprobante : public postingtest::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // One book for ' OPG', with SISTEMA 'Compras'. The cases below show it as talonario 1 with
        // its last number at 100.
        AddLibro({QStringLiteral(" OPG"), 1, QStringLiteral("X"), 1, 1, 1000, 100, QStringLiteral(", SISTEMA = 'Compras'")});
    }

    // The statements of saving voucher `numero - 1`, as the save asks for them.
    QString Script(const QString& numero, QString letra = QStringLiteral("X"), bool registraControl = true,
                   bool omite = false, const QString& sucursal = QStringLiteral("0001"),
                   const QString& inicial = QString()) {
        QString tc = QStringLiteral("OPG");
        QString script = inicial;
        // tc is passed by reference; the check below shows it comes back as given even though the
        // stored code has a leading space.
        ast::ConsultaComprobante(tc, QStringLiteral("COMPRAS"), sucursal, numero, letra, true, script, registraControl,
                                 omite);
        EXPECT_EQ(tc, QStringLiteral("OPG"));
        return script;
    }
};

TEST_F(ConsultaComprobante, BuildsTheUpdateAndTheControlRow) {
    const QString update = ActualizaLibro(" UPDATE V_TA_CPTE SET X_ULTIMO_NRO =  124 WHERE ", "OPG", " AND TALONARIO=1");
    const QString control = Control(" OPG", "0001", "00000123", "X");
    // The number given is the next one: " 124" sets X_ULTIMO_NRO to 124 and records voucher
    // 00000123, zero-padded to eight places. A blank letter still yields X in the control row.
    // omite drops the update, and registra false drops the control row. " 100" does not pass the
    // book's 100, so only the control row for 00000099 is written.
    const struct {
        const char* nombre;
        QString numero;
        const char* letra;
        bool registra;
        bool omite;
        QString esperado;
    } casos[] = {
        {"update and control row", QStringLiteral(" 124"), "X", true, false, update + control},
        {"blank letter", QStringLiteral(" 124"), "", true, false, update + control},
        {"update left out", QStringLiteral(" 124"), "X", true, true, control},
        {"no control row asked", QStringLiteral(" 124"), "X", false, false, update},
        {"book already there", QStringLiteral(" 100"), "X", true, false, Control(" OPG", "0001", "00000099", "X")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Script(c.numero, QLatin1String(c.letra), c.registra, c.omite), c.esperado) << c.nombre;
    // None of these cases shows a box.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(ConsultaComprobante, AccountingBooksAlwaysGetTheControlRow) {
    // A book with SISTEMA 'contable' gets the control row even though registraControl is false
    // here.
    Exec(QStringLiteral("UPDATE V_TA_CPTE SET SISTEMA = 'contable'"));
    EXPECT_EQ(Script(QStringLiteral(" 124"), QStringLiteral("X"), false),
              ActualizaLibro(" UPDATE V_TA_CPTE SET X_ULTIMO_NRO =  124 WHERE ", "OPG", " AND TALONARIO=1") +
                  Control(" OPG", "0001", "00000123", "X"));
}

TEST_F(ConsultaComprobante, OtherBranchLeavesTheTextAlone) {
    // Branch 0002 produces nothing, so the incoming text comes back unchanged.
    EXPECT_EQ(Script(QStringLiteral(" 124"), QStringLiteral("X"), true, false, QStringLiteral("0002"),
                     QStringLiteral("previo")),
              QStringLiteral("previo"));
}

TEST_F(ConsultaComprobante, BorrowedTypeUsesTheLenderBook) {
    // NUM_OPG points OPG at the '  PG' book: talonario 5, last number 7. " 8" updates that book,
    // and the control row records '  PG' and 00000007.
    SetCfg(QStringLiteral("NUM_OPG"), QStringLiteral("PG"));
    AddLibro({QStringLiteral("  PG"), 5, QStringLiteral("X"), 1, 1, 1000, 7, QString()});
    EXPECT_EQ(Script(QStringLiteral(" 8")),
              ActualizaLibro(" UPDATE V_TA_CPTE SET X_ULTIMO_NRO =  8 WHERE ", "PG", " AND TALONARIO=5") +
                  Control("  PG", "0001", "00000007", "X"));
}

TEST_F(ConsultaComprobante, FallbackBookAndExternalTypes) {
    // With V_TA_CPTE empty, the book is read from TA_COMPROBANTES with talonario 0. The condition
    // is then written " AND TALONARIO =0", with different spacing.
    Exec(QStringLiteral("DELETE FROM V_TA_CPTE"));
    Exec(QStringLiteral("INSERT INTO TA_COMPROBANTES (Codigo, TALONARIO, SISTEMA, X_SUC_DEFAULT, X_ULTIMO_NRO) "
                        "VALUES (' OPG', 0, 'COMPRAS', 1, 500)"));
    EXPECT_EQ(Script(QStringLiteral(" 124")),
              ActualizaLibro(" UPDATE V_TA_CPTE SET X_ULTIMO_NRO =  124 WHERE ", "OPG", " AND TALONARIO =0") +
                  Control(" OPG", "0001", "00000123", "X"));

    // With the type in neither table, an "ATENCION" box is shown and the text is left as it was.
    Exec(QStringLiteral("DELETE FROM TA_COMPROBANTES"));
    EXPECT_EQ(Script(QStringLiteral(" 124"), QStringLiteral("X"), true, false, QStringLiteral("0001"),
                     QStringLiteral("previo")),
              QStringLiteral("previo"));
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].prompt,
              QString::fromUtf8("Error en grabación del Comprobante, no se ha encontrado el comprobante configurado"));
    EXPECT_EQ(operator_.shown()[0].title, QStringLiteral("ATENCION"));

    // An external book gives an empty script: the incoming "previo" is discarded, unlike in the
    // branch and missing-book cases.
    Exec(QStringLiteral("INSERT INTO V_TA_CPTE (CODIGO, TALONARIO, Externo) VALUES (' OPG', 9, 1)"));
    EXPECT_EQ(Script(QStringLiteral(" 124"), QStringLiteral("X"), true, false, QStringLiteral("0001"),
                     QStringLiteral("previo")),
              QString());
}

TEST_F(ConsultaComprobante, NumberTextCannotExtendTheStatement) {
    Script(QStringLiteral(" 124"));  // chooses book 1
    // The first call picked book 1; now its last number is made NULL.
    Exec(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = NULL"));
    // The number text is read as a number, not pasted: it yields 0 in the update and -0000001 in
    // the control row, so the DELETE never reaches the script.
    EXPECT_EQ(Script(QStringLiteral("124; DELETE V_TA_CPTE")),
              ActualizaLibro(" UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 0 WHERE ", "OPG", " AND TALONARIO=1") +
                  Control(" OPG", "0001", "-0000001", "X"));
}

TEST_F(ConsultaComprobante, SecondSaveOfTheSameNumberFailsAsDuplicate) {
    // Two workstations build their statements for voucher 123 before either runs.
    const QString primero = Script(QStringLiteral(" 124"));
    // Both scripts are built before either runs, so they hold the same update and the same control
    // row.
    const QString segundo = Script(QStringLiteral(" 124"));
    const auto correr = [](const QString& script, long& nativo) {
        bool error = false;
        QString enviado;
        QString descripcion;
        // nativo receives the native error code of the run, 0 on success.
        ModGlobal::GActualizarDatoScript({QString(), script, QString()}, error, nativo, true, false, enviado, descripcion,
                                         true);
        return error;
    };
    long nativo = -1;
    EXPECT_FALSE(correr(primero, nativo));
    EXPECT_EQ(nativo, 0);
    EXPECT_TRUE(correr(segundo, nativo));
    // The second run fails as a duplicate key without showing a box, and only the first control
    // row exists afterwards.
    EXPECT_EQ(nativo, ModGlobal::kClaveDuplicada);
    EXPECT_TRUE(operator_.shown().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE")).toInt(), 124);
    EXPECT_EQ(Rows(QStringLiteral("SELECT TC, SUCURSAL, NUMERO, LETRA FROM V_MV_CTROL_CPTE")),
              (QList<QVariantList>{{QStringLiteral(" OPG"), QStringLiteral("0001"), QStringLiteral("00000123"),
                                    QStringLiteral("X")}}));
    // The next number goes through.
    EXPECT_FALSE(correr(Script(QStringLiteral(" 125")), nativo));
    // Number " 125" records voucher 00000124, a new key, and moves the book to 125.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE")).toInt(), 125);
}

TEST_F(ConsultaComprobante, DirectModeWritesTheBook) {
    QString tc = QStringLiteral("OPG");
    QString letra = QStringLiteral("X");
    QString script = QStringLiteral("previo");
    // The 60-second margin allows for the stored time having its seconds cut to 0, as checked
    // below.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-60);
    // false selects direct mode: the book is written at once and the script is left untouched.
    ast::ConsultaComprobante(tc, QStringLiteral("COMPRAS"), QStringLiteral("0001"), QStringLiteral(" 124"), letra, false,
                             script, true, false);
    EXPECT_EQ(script, QStringLiteral("previo"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE")).toInt(), 124);
    const QDateTime escrito = Scalar(QStringLiteral("SELECT fechahora_modificacion FROM V_TA_CPTE")).toDateTime();
    EXPECT_GE(escrito, antes);
    EXPECT_EQ(escrito.time().second(), 0);
    EXPECT_TRUE(operator_.shown().isEmpty());

    // A book already beyond the number keeps its value.
    ast::ConsultaComprobante(tc, QStringLiteral("COMPRAS"), QStringLiteral("0001"), QStringLiteral(" 50"), letra, false,
                             script, true, false);
    // " 50" is below the stored 124, so the book keeps 124.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE")).toInt(), 124);
}

}  // namespace
