/*
 * Tests for ClienteMaestro, which reads the service base address from the WSArticulos row of
 * TA_CONFIGURACION and appends the barcode to it to look an article up over HTTP. Each test drives
 * the client against a local ServidorHttpPrueba and a fresh test database, and records in a
 * FakeWindow the status text, its background, the form fields, the focus and the code-finder
 * calls. The ScriptedOperator records the dialogs and answers them. ObtenerDescMaestra is the bare
 * lookup, and CmdMaestro_Click is the F7 action that also writes the description into the form and
 * moves the focus.
 */
#include "articles/maestro_articulos.h"
#include "platform/vb/testing/scripted_operator.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"

#include "app/configuracion.h"
#include "articles/servidor_http_prueba.h"
#include "data/db_dll.h"
#include "app/db_test_fixture.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "testsupport/test_support.h"

#include <QMap>
#include <functional>
#include <gtest/gtest.h>

namespace {

using articlestest::ServidorHttpPrueba;

// Status backgrounds the client is expected to use: yellow while working or on failure, green when
// found, and white as the untouched default that a not-found reply also leaves.
const QColor kYellow(255, 255, 0);
const QColor kGreen(0, 255, 0);
const QColor kWhite(255, 255, 255);

// The article window as the client sees it; the code finder gives "R1", "M1",
// "U1" by table and drops apostrophes from the descriptions.
class FakeWindow : public VentanaMaestro {
public:
    QString TextoProceso() const override { return status; }
    void PonerTextoProceso(const QString& texto) override { status = texto; }
    void PonerFondoProceso(const QColor& color) override { background = color; }
    void RefrescarProceso() override { ++repaints; }
    // Field and label keys are lowercased on both read and write, so the client's "Descripcion"
    // and the tests' "descripcion" reach the same entry.
    QString TextoCampo(const QString& campo) const override { return fields.value(campo.toLower()); }
    void PonerTextoCampo(const QString& campo, const QString& texto) override { fields[campo.toLower()] = texto; }
    // Focus keeps the name exactly as passed, which is why the tests compare it with "Precio" and
    // "Descripcion" in their original case.
    void EnfocarCampo(const QString& campo) override { focus = campo; }
    void PonerEtiqueta(const QString& campo, const QString& texto) override { labels[campo.toLower()] = texto; }
    // Records "table=description" before the apostrophes are stripped, so finderCalls shows the
    // reply's raw text while the labels show the stripped text written back through the reference.
    // A scripted failure throws before anything is stripped.
    QString ElCodigo(const QString& tabla, QString& descripcion) override {
        finderCalls.append(tabla + QLatin1Char('=') + descripcion);
        if (failFinder && failFinder(tabla)) throw vb::VbError(5, QStringLiteral("falla del buscador"));
        descripcion.remove(QLatin1Char('\''));
        return codes.value(tabla);
    }

    // Starts as "..." so a test can tell whether the client changed the status at all.
    QString status = QStringLiteral("...");
    QColor background = kWhite;
    int repaints = 0;
    QMap<QString, QString> fields;
    QMap<QString, QString> labels;
    QString focus;
    QStringList finderCalls;
    // Empty by default, so the finder never fails unless a test sets it.
    std::function<bool(const QString&)> failFinder;
    // QMap lookup is case-sensitive, so the client must pass these exact table names, mixed case
    // included, to get a code back. Any other name yields an empty code.
    QMap<QString, QString> codes{{QStringLiteral("v_ta_rubros"), QStringLiteral("R1")},
                                 {QStringLiteral("V_TA_TipoArticulo"), QStringLiteral("M1")},
                                 {QStringLiteral("v_ta_unidad"), QStringLiteral("U1")}};
};

class MasterClient : public ::testing::Test {
protected:
    // Clears data and configuration globals and points gDB at a new database, so no WSArticulos
    // row survives from an earlier test. Stops the test at once if the local server is not
    // listening.
    void SetUp() override {
        data::testing::resetDataGlobals();
        ModGlobal::testing::ResetGlobalsConfiguracion();
        db_ = ado::testing::CreateTestDatabase();
        datatest::ConnectAs(gDB(), db_);
        ASSERT_TRUE(server_.escuchando());
    }
    // Resets the globals again so this test's connection and configuration do not leak into the
    // next one.
    void TearDown() override {
        data::testing::resetDataGlobals();
        ModGlobal::testing::ResetGlobalsConfiguracion();
    }

    // Writes the base address through a separate connection to the same database, the way an
    // administrator would configure it.
    void Configure(const QString& base) {
        ado::Connection admin;
        admin.Open(db_.connectionString());
        admin.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('WSArticulos', '") + base +
                      QStringLiteral("')"));
    }
    // Queues the next HTTP reply; the status defaults to 200 and the content type is JSON in
    // UTF-8.
    void Reply(const QByteArray& body, int status = 200) { server_.Responder({status, "application/json; charset=utf-8", body}); }

    // One lookup with the error flag and message preset as a caller would not.
    QString Lookup(const QString& barcode) {
        // The caller-side values are preset on purpose: on success the tests expect message_ to
        // stay "sin tocar", which shows that the client writes the message only on failure.
        error_ = false;
        message_ = QStringLiteral("sin tocar");
        return client_.ObtenerDescMaestra(barcode, error_, message_);
    }

    // window_ is declared before client_, so it already exists when client_ is built from it.
    // Tests reset it by assigning a fresh FakeWindow in place rather than making a new object.
    testsupport::AppHome home_;
    vb::testing::ScriptedOperator operator_;
    ado::testing::TestDatabase db_;
    ServidorHttpPrueba server_;
    FakeWindow window_;
    ClienteMaestro client_{window_, 2000};
    bool error_ = false;
    QString message_;
};

// Covers both a missing WSArticulos row and a blank one. The client must report kNoConfigurado and
// clear a preset error flag, without sending a request or showing a dialog.
TEST_F(MasterClient, NotConfiguredSaysSoWithoutARequest) {
    for (const QString& base : {QString(), QStringLiteral("   ")}) {
        // A null base skips Configure, so the first pass runs with no row and the second with "
        // ".
        if (!base.isNull()) Configure(base);
        error_ = true;
        EXPECT_EQ(client_.ObtenerDescMaestra(QStringLiteral("779"), error_, message_), QString());
        EXPECT_FALSE(error_);
        EXPECT_EQ(window_.status, ClienteMaestro::kNoConfigurado);
        EXPECT_EQ(window_.background, kYellow);
    }
    window_.fields[QStringLiteral("codigo")] = QStringLiteral("779");
    window_.fields[QStringLiteral("descripcion")] = QStringLiteral("anterior");
    // With no service, F7 still empties the description and sends the operator on to Precio.
    client_.CmdMaestro_Click();
    EXPECT_EQ(window_.status, ClienteMaestro::kNoConfigurado);
    EXPECT_EQ(window_.fields.value(QStringLiteral("descripcion")), QString());
    EXPECT_EQ(window_.focus, QStringLiteral("Precio"));
    EXPECT_TRUE(server_.pedidos().isEmpty());
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// The barcode is trimmed before it is sent, while the description comes back exactly as received,
// spaces, quotes and accents included. descFamilia is ignored; the other three classifications are
// looked up in rubro, marca, unidad order.
TEST_F(MasterClient, FoundArticleFillsCodesAndLabels) {
    Configure(server_.Direccion(QStringLiteral("/api/articulos/")));
    Reply(R"([{"descripcion": "  Te 'verde' \u00e1  ", "descRubro": "Almac'en", "descMarca": "La Marca",
               "descUnidad": "Kg", "descFamilia": "ignorada"}])");
    EXPECT_EQ(Lookup(QStringLiteral("  7790001  ")), QString::fromUtf16(u"  Te 'verde' \u00e1  "));
    EXPECT_EQ(server_.pedidos(), QList<QByteArray>{"/api/articulos/7790001"});
    EXPECT_FALSE(error_);
    EXPECT_EQ(message_, QStringLiteral("sin tocar"));
    EXPECT_EQ(window_.finderCalls, (QStringList{QStringLiteral("v_ta_rubros=Almac'en"),
                                                QStringLiteral("V_TA_TipoArticulo=La Marca"),
                                                QStringLiteral("v_ta_unidad=Kg")}));
    EXPECT_EQ(window_.fields.value(QStringLiteral("idrubro")), QStringLiteral("R1"));
    EXPECT_EQ(window_.fields.value(QStringLiteral("idtipo")), QStringLiteral("M1"));
    EXPECT_EQ(window_.fields.value(QStringLiteral("idunidad")), QStringLiteral("U1"));
    EXPECT_EQ(window_.labels.value(QStringLiteral("idrubro")), QStringLiteral("Almacen"));
    EXPECT_EQ(window_.labels.value(QStringLiteral("idtipo")), QStringLiteral("La Marca"));
    EXPECT_EQ(window_.labels.value(QStringLiteral("idunidad")), QStringLiteral("Kg"));
    EXPECT_EQ(window_.status, QStringLiteral("Encontrado..."));
    EXPECT_EQ(window_.background, kGreen);
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// Each case is a reply body and the description expected from it. Objects and arrays are both
// accepted, only the first array element counts, square brackets are dropped ("Caja [x12]" gives
// "Caja x12") and a number is returned as text. A lowercase "descripcion" key is required, and a
// blank value means not found.
TEST_F(MasterClient, ReplyForms) {
    Configure(server_.Direccion(QStringLiteral("/m/")));
    struct Case {
        QByteArray body;
        QString result;  // empty: not found
    } cases[] = {
        {R"({"descripcion": "Yerba"})", QStringLiteral("Yerba")},
        {R"([{"descripcion": "Yerba"}])", QStringLiteral("Yerba")},
        {R"([{"descripcion": "Primera"}, {"descripcion": "Segunda"}])", QStringLiteral("Primera")},
        {R"({"descripcion": "Caja [x12]"})", QStringLiteral("Caja x12")},
        {R"({"descripcion": 125})", QStringLiteral("125")},
        {"[]", QString()},
        {"   ", QString()},
        {"", QString()},
        {R"({"Descripcion": "Yerba"})", QString()},
        {R"({"descripcion": "   "})", QString()},
        {R"({"otro": "x"})", QString()},
    };
    for (const Case& c : cases) {
        // Fresh window per case so the status, background and finder calls of one reply cannot
        // satisfy the next case.
        window_ = FakeWindow();
        Reply(c.body);
        EXPECT_EQ(Lookup(QStringLiteral("1")), c.result) << c.body.toStdString();
        // Not found sets error_ and message_ to kNoExiste and leaves the white background; found
        // leaves message_ untouched and turns green.
        const bool found = !c.result.isEmpty();
        EXPECT_EQ(error_, !found) << c.body.toStdString();
        EXPECT_EQ(message_, found ? QStringLiteral("sin tocar") : ClienteMaestro::kNoExiste) << c.body.toStdString();
        EXPECT_EQ(window_.status, found ? QStringLiteral("Encontrado...") : ClienteMaestro::kNoExiste);
        EXPECT_EQ(window_.background, found ? kGreen : kWhite) << c.body.toStdString();
        // None of these replies names a classification: no code is looked for.
        EXPECT_TRUE(window_.finderCalls.isEmpty()) << c.body.toStdString();
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// A blank or spaces-only classification gets no finder call, and its code box is cleared: the
// preset "viejo" in idtipo ends up empty.
TEST_F(MasterClient, BlankClassificationsGetNoCode) {
    Configure(server_.Direccion(QStringLiteral("/m/")));
    Reply(R"({"descripcion": "Yerba", "descRubro": "Almacen", "descMarca": "   ", "descUnidad": ""})");
    window_.fields[QStringLiteral("idtipo")] = QStringLiteral("viejo");
    EXPECT_EQ(Lookup(QStringLiteral("1")), QStringLiteral("Yerba"));
    EXPECT_EQ(window_.finderCalls, QStringList{QStringLiteral("v_ta_rubros=Almacen")});
    EXPECT_EQ(window_.fields.value(QStringLiteral("idrubro")), QStringLiteral("R1"));
    EXPECT_EQ(window_.fields.value(QStringLiteral("idtipo")), QString());
    EXPECT_EQ(window_.fields.value(QStringLiteral("idunidad")), QString());
    EXPECT_EQ(window_.status, QStringLiteral("Encontrado..."));
}

// A spaces-only barcode is refused before any request: one critical dialog, a fixed message, and
// the status stays at the yellow "Consultando Base Maestra..." step.
TEST_F(MasterClient, EmptyBarcodeAsksForIt) {
    Configure(server_.Direccion(QStringLiteral("/m/")));
    EXPECT_EQ(Lookup(QStringLiteral("   ")), QString());
    EXPECT_TRUE(error_);
    EXPECT_EQ(message_, QStringLiteral("Debe informar el codigo."));
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown().first().prompt, QStringLiteral("Debe informar el numero de Codigo de Barras"));
    EXPECT_EQ(operator_.shown().first().buttons, vb::vbCritical);
    EXPECT_EQ(operator_.shown().first().title, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(window_.status, QStringLiteral("Consultando Base Maestra..."));
    EXPECT_EQ(window_.background, kYellow);

    window_.fields[QStringLiteral("descripcion")] = QStringLiteral("anterior");
    window_.fields[QStringLiteral("codigo")] = QString();
    // F7 with an empty code clears the description and puts the focus on Descripcion so the
    // operator types it by hand.
    client_.CmdMaestro_Click();
    EXPECT_EQ(window_.fields.value(QStringLiteral("descripcion")), QString());
    EXPECT_EQ(window_.focus, QStringLiteral("Descripcion"));
    EXPECT_TRUE(server_.pedidos().isEmpty());
}

// A failure goes to the error dialog; whether the operator goes on or stops, the
// lookup ends there as failed, named for what failed, with nothing filled.
TEST_F(MasterClient, AFailedLookupIsNamedAndFillsNothing) {
    Configure(server_.Direccion(QStringLiteral("/m/")));
    struct Case {
        const char* name;
        ServidorHttpPrueba::Respuesta reply;
        QString status;
    } cases[] = {
        {"html error page", {500, "text/html", "<html><body>Error interno</body></html>"}, ClienteMaestro::kRespuestaInvalida},
        {"member holding an object", {200, "application/json", R"({"descripcion": {"texto": "x"}})"},
         ClienteMaestro::kRespuestaInvalida},
        {"null description", {200, "application/json", R"({"descripcion": null})"}, ClienteMaestro::kRespuestaInvalida},
        {"not HTTP at all", {200, {}, {}, false, "basura que no es HTTP\r\n\r\n"}, ClienteMaestro::kRespuestaInvalida},
    };
    for (const Case& c : cases) {
        for (const int answer : {int(vb::vbAbort), int(vb::vbIgnore)}) {
            SCOPED_TRACE(std::string(c.name) + " answered " + std::to_string(answer));
            // A local operator per pass, and the assertions read that op, so each pass sees only
            // its own single dialog and scripted answer.
            vb::testing::ScriptedOperator op;
            op.answers({answer});
            window_ = FakeWindow();
            window_.fields[QStringLiteral("codigo")] = QStringLiteral("1");
            window_.fields[QStringLiteral("descripcion")] = QStringLiteral("escrita");
            window_.fields[QStringLiteral("idrubro")] = QStringLiteral("sin llenar");
            server_.Responder(c.reply);
            client_.CmdMaestro_Click();
            ASSERT_EQ(op.shown().size(), 1);
            // The dialog text is expected to name AltaArticulos.
            EXPECT_TRUE(op.shown().first().prompt.contains(QStringLiteral("AltaArticulos")));
            EXPECT_EQ(window_.status, c.status);
            EXPECT_EQ(window_.background, kYellow);
            EXPECT_TRUE(window_.finderCalls.isEmpty());
            // A failed F7 leaves the typed description, the code boxes and the focus as they were.
            EXPECT_EQ(window_.fields.value(QStringLiteral("descripcion")), QStringLiteral("escrita"));
            EXPECT_EQ(window_.fields.value(QStringLiteral("idrubro")), QStringLiteral("sin llenar"));
            EXPECT_TRUE(window_.focus.isEmpty());

            window_ = FakeWindow();
            // The same failure through the bare lookup returns empty and reports the status text
            // as the message.
            EXPECT_EQ(Lookup(QStringLiteral("1")), QString());
            EXPECT_TRUE(error_);
            EXPECT_EQ(message_, c.status);
            EXPECT_EQ(window_.status, c.status);
        }
    }
}

TEST_F(MasterClient, UnreachableServiceThenF7SaysSoAndLeavesTheForm) {
    // Listens on a free port and closes it when the scope ends, so the configured address refuses
    // connections.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QHostAddress::LocalHost), 0));
        closedPort = probe.serverPort();
    }
    Configure(QStringLiteral("http://127.0.0.1:%1/m/").arg(closedPort));
    // Cancel is scripted for the connection-error dialog; the form must still keep "anterior" and
    // the focus must stay unset.
    operator_.answers({vb::vbCancel});
    window_.fields[QStringLiteral("codigo")] = QStringLiteral("779");
    window_.fields[QStringLiteral("descripcion")] = QStringLiteral("anterior");
    client_.CmdMaestro_Click();
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_TRUE(operator_.shown().first().prompt.contains(QStringLiteral("No se pudo establecer una conexion")));
    EXPECT_EQ(window_.status, ClienteMaestro::kNoConecta);
    EXPECT_EQ(window_.background, kYellow);
    EXPECT_EQ(window_.fields.value(QStringLiteral("descripcion")), QStringLiteral("anterior"));
    EXPECT_TRUE(window_.focus.isEmpty());
}

// Success writes the description, shows green "Correcto." and moves to Precio. Then "[]" on the
// same window clears the description and moves to Descripcion with kNoExiste.
TEST_F(MasterClient, F7PutsTheDescriptionInTheForm) {
    Configure(server_.Direccion(QStringLiteral("/m/")));
    Reply(R"({"descripcion": "Yerba 1kg", "descRubro": "Almacen"})");
    window_.fields[QStringLiteral("codigo")] = QStringLiteral(" 77 ");
    client_.CmdMaestro_Click();
    EXPECT_EQ(window_.fields.value(QStringLiteral("descripcion")), QStringLiteral("Yerba 1kg"));
    EXPECT_EQ(window_.status, QStringLiteral("Correcto."));
    EXPECT_EQ(window_.background, kGreen);
    EXPECT_EQ(window_.focus, QStringLiteral("Precio"));

    Reply("[]");
    client_.CmdMaestro_Click();
    EXPECT_EQ(window_.fields.value(QStringLiteral("descripcion")), QString());
    EXPECT_EQ(window_.focus, QStringLiteral("Descripcion"));
    EXPECT_EQ(window_.status, ClienteMaestro::kNoExiste);
}

TEST_F(MasterClient, DialogAnswersDecideAfterAFinderFailure) {
    Configure(server_.Direccion(QStringLiteral("/m/")));
    Reply(R"({"descripcion": "Yerba", "descRubro": "Almacen", "descMarca": "M", "descUnidad": "Kg"})");
    // Only the first rubros lookup fails. Retry repeats it and completes the lookup; Ignore and
    // Abort both abandon it with kSinCodigos and leave idrubro unfilled.
    struct Case {
        int answer;
        QString result;
        QString rubroCode;  // what the category box holds afterwards
        QString status;
    } cases[] = {
        {vb::vbRetry, QStringLiteral("Yerba"), QStringLiteral("R1"), QStringLiteral("Encontrado...")},
        {vb::vbIgnore, QString(), QStringLiteral("sin llenar"), ClienteMaestro::kSinCodigos},
        {vb::vbAbort, QString(), QStringLiteral("sin llenar"), ClienteMaestro::kSinCodigos},
    };
    for (const Case& c : cases) {
        vb::testing::ScriptedOperator op;
        op.answers({c.answer});
        window_ = FakeWindow();
        window_.fields[QStringLiteral("idrubro")] = QStringLiteral("sin llenar");
        int failures = 1;
        // failures-- > 0 is true once (1 > 0, then 0), so the retried call succeeds.
        window_.failFinder = [&failures](const QString& table) { return table == QLatin1String("v_ta_rubros") && failures-- > 0; };
        EXPECT_EQ(Lookup(QStringLiteral("1")), c.result) << c.answer;
        EXPECT_EQ(op.shown().size(), 1) << c.answer;
        EXPECT_EQ(window_.fields.value(QStringLiteral("idrubro")), c.rubroCode) << c.answer;
        EXPECT_EQ(window_.status, c.status) << c.answer;
    }
}

// The barcode is percent-encoded as one path segment or query value. For example "a b+c%2F"
// becomes "a%20b%2Bc%252F": the '%' itself is escaped, and "ñ" is sent as its UTF-8 bytes.
TEST_F(MasterClient, BarcodeCannotChangeThePathOrTheQuery) {
    struct Case {
        QString base;
        QString barcode;
        QByteArray target;
    } cases[] = {
        {QStringLiteral("/api/"), QStringLiteral("../admin"), "/api/..%2Fadmin"},
        {QStringLiteral("/api/"), QStringLiteral("1?borrar=1#x"), "/api/1%3Fborrar%3D1%23x"},
        {QStringLiteral("/buscar?codigo="), QStringLiteral("1&admin=1"), "/buscar?codigo=1%26admin%3D1"},
        {QStringLiteral("/buscar?codigo="), QStringLiteral("a b+c%2F"), "/buscar?codigo=a%20b%2Bc%252F"},
        {QStringLiteral("/api/"), QString::fromUtf16(u"\u00f1"), "/api/%C3%B1"},
    };
    for (const Case& c : cases) {
        // A new database per case, so Configure adds the only WSArticulos row instead of a second
        // one beside the previous base.
        data::testing::resetDataGlobals();
        db_ = ado::testing::CreateTestDatabase();
        datatest::ConnectAs(gDB(), db_);
        Configure(server_.Direccion(c.base));
        Reply(R"({"descripcion": "x"})");
        Lookup(c.barcode);
        ASSERT_FALSE(server_.pedidos().isEmpty()) << c.barcode.toStdString();
        EXPECT_EQ(server_.pedidos().last(), c.target) << c.barcode.toStdString();
    }
}

}  // namespace
