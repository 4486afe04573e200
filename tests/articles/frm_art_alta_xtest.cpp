// The article window under a real X server: real message boxes that take the
// focus and give it back, answered with keys, and the focus moves that follow.
#include "articles/frm_art_alta.h"

#include "app/formatting.h"
#include "articles/frm_art_alta_ventana_test.h"
#include "testsupport/message_boxes.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using testsupport::BoxAnswer;
using testsupport::MessageBoxAnswerer;

// Adds real message boxes to the window fixture, which already has the article database and a
// picture server that answers 404. Tests answer those boxes with keys through MessageBoxAnswerer
// and then wait for the focus moves that follow.
class ArticleWindowUnderX : public articlestest::ArticleWindowTest {
protected:
    void SetUp() override {
        // The base SetUp must run first: it prepares the database and points the form class at the
        // local picture server before any form is built.
        ArticleWindowTest::SetUp();
        // Real boxes: the scripted operator restores this seam when the test ends.
        vb::SetMsgBoxHandler({});
    }
    // Puts the focus in a box with the mouse, as the operator does.
    static void ClickInto(QLineEdit* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2)); }
    // Reads the text of the LblProceso label, which the master-service test compares with the
    // status words the window writes there.
    static QString Status(FrmArtAlta::Formulario& f) { return f.findChild<QLabel*>(QStringLiteral("LblProceso"))->text(); }
    // Waits through testsupport::WaitUntil for the application's focus widget to become the given
    // one, and returns what WaitUntil reports. A focus change that comes back through queued
    // events after a box closes is therefore awaited, not checked at once.
    static bool FocusIn(QWidget* widget) {
        return testsupport::WaitUntil([widget] { return QApplication::focusWidget() == widget; });
    }
};

// A TasaIVA value refused on Enter must not be refused a second time when the operator leaves the
// field, whether by clicking into Costo or by pressing Tab.
TEST_F(ArticleWindowUnderX, ARefusedValueIsNotRefusedAgainWhenTheFieldIsLeft) {
    // Each case pairs a name for SCOPED_TRACE with the action that takes the focus out of TasaIVA.
    const struct {
        const char* way;
        std::function<void(FrmArtAlta::Formulario&)> leave;
    } cases[] = {
        {"click", [](FrmArtAlta::Formulario& f) { ClickInto(Box(f, "Costo")); }},
        {"Tab", [](FrmArtAlta::Formulario& f) { QTest::keyClick(Box(f, "TasaIVA"), Qt::Key_Tab); }},
    };
    // Each case builds a new form, so what the first case leaves in the window cannot affect the
    // second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        FrmArtAlta::Formulario f;
        ASSERT_TRUE(testsupport::ShowActive(f));
        // One Return answer is queued because exactly one box is expected, the refusal on Enter.
        MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
        QLineEdit* tasa = Box(f, "TasaIVA");
        // The click and the wait for focus come before selectAll, so the typed 150 replaces
        // whatever the box held. With 150, the rate is above the 100 that the refusal text names
        // as the top.
        ClickInto(tasa);
        ASSERT_TRUE(FocusIn(tasa));
        tasa->selectAll();
        QTest::keyClicks(tasa, QStringLiteral("150"));
        QTest::keyClick(tasa, Qt::Key_Return);

        // Only the Enter has been pressed at this point, so the count must be one.
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100"));
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Aviso al operador..."));
        // The box gives the focus back to the refused field when it closes.
        ASSERT_TRUE(FocusIn(tasa));

        // The leave action must move the focus away, and the count must stay at one: leaving the
        // field may not show the refusal again.
        c.leave(f);
        EXPECT_NE(QApplication::focusWidget(), tasa);
        EXPECT_EQ(boxes.shown().size(), 1) << "the refusal showed again";
        // Hiding the form leaves the next case's window as the only shown one.
        f.hide();
    }
}

// A code with no row, typed in the unit, category or type box and confirmed with Enter, moves the
// focus into that field's description box and shows no message.
TEST_F(ArticleWindowUnderX, EnterOnAnUnknownClassificationCodeLeavesTheOperatorInItsDescription) {
    // The unit code is stored with two leading spaces, while the operator later types UN. The
    // known-code check at the end depends on the window matching the two.
    Exec(QStringLiteral("INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  UN', 'Unidad')"));
    // ZZ matches no row: the unit table has only the padded UN, and nothing is inserted into the
    // other two tables.
    for (const char* campo : {"IdUnidad", "IdRubro", "IdTipo"}) {
        SCOPED_TRACE(campo);
        FrmArtAlta::Formulario f;
        ASSERT_TRUE(testsupport::ShowActive(f));
        // No answers are queued, so any box that appears is recorded and the isEmpty check fails.
        MessageBoxAnswerer boxes;
        Type(f, campo, QStringLiteral("ZZ"));
        EXPECT_TRUE(FocusIn(DescriptionBox(f, campo)));
        EXPECT_TRUE(boxes.shown().isEmpty());
        f.hide();
    }
    // A known code shows its description and moves on.
    FrmArtAlta::Formulario f;
    // A new form, so the unknown-code cases above leave nothing in it.
    ASSERT_TRUE(testsupport::ShowActive(f));
    MessageBoxAnswerer boxes;
    Type(f, "IdUnidad", QStringLiteral("UN"));
    EXPECT_EQ(DescriptionBox(f, "IdUnidad")->text(), QStringLiteral("Unidad"));
    // An accepted code moves the focus on to the next classification field, IdRubro.
    EXPECT_TRUE(FocusIn(Box(f, "IdRubro")));
}

// Typing a supplier's code that an existing article already has shows a warning. After Return
// closes it, the focus moves on as it does after a valid value.
TEST_F(ArticleWindowUnderX, AWarningOnTheSuppliersCodeLetsEnterMoveOn) {
    // All three codes are padded on the left to 25 characters with rightJustified, the same form
    // the other tests use for stored codes.
    Exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, codigobarra, Descripcion, CuentaProveedor, "
                        "CodigoArtProveedor) VALUES ('%1', '%2', 'Otro', '', '%3')")
             .arg(QStringLiteral("5").rightJustified(25), QStringLiteral("7790005").rightJustified(25),
                  QStringLiteral("P-1").rightJustified(25)));
    FrmArtAlta::Formulario f;
    ASSERT_TRUE(testsupport::ShowActive(f));
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
    // P-1 equals the supplier code stored for article 5, which triggers the duplicate warning.
    Type(f, "CodigoArtProveedor", QStringLiteral("P-1"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("El Codigo Ingresado para ese proveedor ya existe!!!")));
    // Only a warning: the focus goes on from the field, as after any accepted value.
    EXPECT_TRUE(FocusIn(f.findChild<QPushButton*>(QStringLiteral("CmdAlta"))));
}

// The update of a stored article fails on a column that does not allow nulls; the
// save's own message says so and the focus goes back to the field the save names.
class ArticleUpdateUnderX : public ArticleWindowUnderX {
protected:
    // The trigger fires only when an update changes codigobarra. It then inserts NULL into a NOT
    // NULL column, so that update fails, while inserts and updates that keep the barcode go
    // through.
    QString ExtraSchema() const override {
        return QStringLiteral(
            "CREATE TABLE PRUEBA_CAMBIOS (CODIGO varchar(25) NOT NULL);\n"
            "CREATE TRIGGER TR_PRUEBA_CAMBIOS AFTER UPDATE OF codigobarra ON V_MA_ARTICULOS\n"
            "WHEN NEW.codigobarra <> OLD.codigobarra\n"
            "BEGIN INSERT INTO PRUEBA_CAMBIOS (CODIGO) VALUES (NULL); END;\n");
    }
};

// The trigger fails only when the barcode changes, so the save here must be an update that
// rewrites codigobarra. The test sets CodigoBarraAutomatico to SI and opens the form with
// DesdeConsulta(true) before showing it.
TEST_F(ArticleUpdateUnderX, AFailedUpdatePutsTheFocusOnTheFieldItNames) {
    Configure(QStringLiteral("CodigoBarraAutomatico"), QStringLiteral("SI"));
    Exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, codigobarra, Descripcion, Costo, PRECIO1) "
                        "VALUES ('%1', '%2', 'Fideos', 80, 120)")
             .arg(QStringLiteral("42").rightJustified(25), QStringLiteral("7790002").rightJustified(25)));
    FrmArtAlta::Formulario f;
    f.DesdeConsulta(true);
    ASSERT_TRUE(testsupport::ShowActive(f));
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
    // Typing the stored barcode loads article 42 into the window; gArticuloExiste confirms that
    // before the save is tried.
    Type(f, "Codigo", QStringLiteral("7790002"));
    ASSERT_TRUE(f.Estado().gArticuloExiste);
    QLineEdit* descripcion = Box(f, "Descripcion");
    ClickInto(descripcion);
    ASSERT_TRUE(FocusIn(descripcion));
    // F2 starts the save from the description box. The single box counted afterwards is the save's
    // own error message.
    QTest::keyClick(descripcion, Qt::Key_F2);

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Error en conversion de datos - NULOS NO PERMITIDO"));
    // After the failure, gHayError is set, the window stays shown, and the focus lands on
    // IdArticulo.
    EXPECT_TRUE(f.Estado().gHayError);
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(FocusIn(Box(f, "IdArticulo")));
}

// Every insert of an article is refused by the database, as a value too long
// for its column is.
class ArticleSaveRefusedUnderX : public ArticleWindowUnderX {
protected:
    // Every insert into V_MA_ARTICULOS is aborted with this message, so saving any new article
    // fails with exactly that text.
    QString ExtraSchema() const override {
        return QStringLiteral(
            "CREATE TRIGGER TR_PRUEBA_ALTA BEFORE INSERT ON V_MA_ARTICULOS\n"
            "BEGIN SELECT RAISE(ABORT, 'String or binary data would be truncated.'); END;\n");
    }
};

// After a refused save, the window must stay open, not accepted, with every typed value still in
// place and no row stored.
TEST_F(ArticleSaveRefusedUnderX, AFailedSaveKeepsTheWindowOpenWithWhatWasTyped) {
    FrmArtAlta::Formulario f;
    ASSERT_TRUE(testsupport::ShowActive(f));
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
    // Confirming the barcode with Enter moves the focus into Descripcion, which the next line
    // waits for.
    Type(f, "Codigo", QStringLiteral("7790010"));
    ASSERT_TRUE(FocusIn(Box(f, "Descripcion")));
    // The box takes no more than the article's description column holds.
    QTest::keyClicks(Box(f, "Descripcion"), QString(130, QLatin1Char('d')));
    // Of the 130 characters typed, only 100 are kept.
    EXPECT_EQ(Box(f, "Descripcion")->text(), QString(100, QLatin1Char('d')));
    QTest::keyClick(Box(f, "Descripcion"), Qt::Key_Return);
    Type(f, "Costo", QStringLiteral("10"));
    // F2 is sent to whatever box holds the focus after Costo is confirmed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("String or binary data would be truncated."));
    EXPECT_TRUE(f.isVisible());
    // pAceptar stays false because the save did not complete.
    EXPECT_FALSE(f.pAceptar());
    EXPECT_EQ(Box(f, "Codigo")->text(), QStringLiteral("7790010"));
    EXPECT_EQ(Box(f, "Descripcion")->text(), QString(100, QLatin1Char('d')));
    EXPECT_EQ(Box(f, "Costo")->text(), QStringLiteral("10"));
    // The aborting trigger leaves the table with no rows.
    EXPECT_EQ(Count(QStringLiteral("V_MA_ARTICULOS")), 0);
}

// A price too large for money storage is refused when it is confirmed in its box, and refused
// again by the save. Two Return answers are queued, one for each refusal.
TEST_F(ArticleSaveRefusedUnderX, AnAmountBeyondTheMoneyRangeIsRefusedInItsBoxAndByTheSave) {
    FrmArtAlta::Formulario f;
    ASSERT_TRUE(testsupport::ShowActive(f));
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return), BoxAnswer::Key(Qt::Key_Return)});
    // The description is filled with setText so that only the price stands in the way of the save.
    Box(f, "Descripcion")->setText(QStringLiteral("Yerba"));
    Type(f, "Precio", QStringLiteral("12345678901234567"));
    // The expected text is built from ModGlobal::ImporteMaximo, so it follows whatever maximum the
    // module reports.
    const QString refusal = QStringLiteral("El Precio de venta excede el importe maximo que se puede guardar (") +
                            ModGlobal::ImporteMaximo() + QLatin1Char(')');
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, refusal);
    ASSERT_TRUE(FocusIn(Box(f, "Precio")));

    // F2 from the Precio box, which still holds the refused amount.
    QTest::keyClick(Box(f, "Precio"), Qt::Key_F2);
    ASSERT_EQ(boxes.shown().size(), 2) << "no statement is sent with the amount missing";
    EXPECT_EQ(boxes.shown()[1].text, refusal);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.pAceptar());
    // Both refusals leave the refused amount and the description as they were typed.
    EXPECT_EQ(Box(f, "Precio")->text(), QStringLiteral("12345678901234567"));
    EXPECT_EQ(Box(f, "Descripcion")->text(), QStringLiteral("Yerba"));
    EXPECT_TRUE(FocusIn(Box(f, "Precio")));
}

// Two saves of an article whose unit, category and brand were left blank: no
// classification row is made and the article keeps blank codes.
TEST_F(ArticleWindowUnderX, BlankClassificationsStayBlankOverTwoSaves) {
    // Reads the three classification codes of the saved article. LTRIM lets the barcode match
    // ignore any left padding on the stored value.
    const auto blankCodes = [this] {
        return Rows(QStringLiteral("SELECT IDUNIDAD, idRubro, idTipo FROM V_MA_ARTICULOS WHERE LTRIM(codigobarra) = '7790020'"));
    };
    FrmArtAlta::Formulario f;
    ASSERT_TRUE(testsupport::ShowActive(f));
    MessageBoxAnswerer boxes;
    // First save: a new article with only barcode, description and cost. F2 saves and accepts,
    // which hides the window.
    Type(f, "Codigo", QStringLiteral("7790020"));
    Type(f, "Descripcion", QStringLiteral("Yerba"));
    Type(f, "Costo", QStringLiteral("10"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_FALSE(f.isVisible());
    ASSERT_TRUE(f.pAceptar());

    // The same form object is shown again. Retyping the barcode loads the stored article, so the
    // second F2 saves as an update.
    ASSERT_TRUE(testsupport::ShowActive(f));
    Type(f, "Codigo", QStringLiteral("7790020"));
    ASSERT_TRUE(f.Estado().gArticuloExiste);
    // After the reload, the blank codes show empty descriptions.
    for (const char* campo : {"IdUnidad", "IdRubro", "IdTipo"}) EXPECT_EQ(DescriptionBox(f, campo)->text(), QString()) << campo;
    Type(f, "Precio", QStringLiteral("15"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    // This answerer has held no answers across both saves, so an empty list means neither save
    // showed a box.
    EXPECT_TRUE(boxes.shown().isEmpty());

    // No classification table gained a row, and each stored code is empty once trimmed, even if it
    // is stored as spaces.
    for (const char* tabla : {"V_TA_UNIDAD", "V_TA_RUBROS", "V_TA_TIPOARTICULO"}) EXPECT_EQ(Count(QLatin1String(tabla)), 0) << tabla;
    const auto rows = blankCodes();
    ASSERT_EQ(rows.size(), 1);
    for (const QVariant& code : rows[0]) EXPECT_TRUE(code.toString().trimmed().isEmpty()) << code.toString().toStdString();
    // The second save's price of 15 is stored and compared as a vb::Currency.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PRECIO1 FROM V_MA_ARTICULOS WHERE LTRIM(codigobarra) = '7790020'")),
              QVariant::fromValue(vb::Currency::FromLong(15)));
}

// The F7 key and the "[F7] Obtener de Base Maestra" button, from the cost box,
// against a stand-in of the master-article service.
TEST_F(ArticleWindowUnderX, TheF7KeyDoesWhatTheButtonDoes) {
    // A local HTTP server plays the master-article service. WSArticulos is configured with its
    // address under /m/.
    articlestest::ServidorHttpPrueba master;
    Configure(QStringLiteral("WSArticulos"), master.Direccion(QStringLiteral("/m/")));
    // The two ways of asking the service for the article: F7 sent to the focused box, and a mouse
    // click on CmdMaestro.
    const struct {
        const char* way;
        std::function<void(FrmArtAlta::Formulario&)> press;
    } ways[] = {
        {"key", [](FrmArtAlta::Formulario&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7); }},
        {"button",
         [](FrmArtAlta::Formulario& f) {
             QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("CmdMaestro")), Qt::LeftButton);
         }},
    };
    // Each way gets a new form but reuses the same server, whose reply is changed with Responder
    // before each step.
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        FrmArtAlta::Formulario f;
        ASSERT_TRUE(testsupport::ShowActive(f));
        // The JSON reply carries the description that the successful requests are expected to copy
        // into the window.
        master.Responder({200, "application/json", R"({"descripcion": "Yerba del maestro"})"});
        // Leaving the barcode runs its rule, which brings the master's description
        // already; the operator types another one over it and goes on to the cost.
        Box(f, "Codigo")->setText(QStringLiteral("7790030"));
        // An ASSERT that fails inside this lambda returns only from the lambda, so the rest of the
        // test still runs and reports.
        const auto retype = [&] {
            ClickInto(Box(f, "Descripcion"));
            ASSERT_TRUE(FocusIn(Box(f, "Descripcion")));
            Box(f, "Descripcion")->selectAll();
            QTest::keyClicks(Box(f, "Descripcion"), QStringLiteral("escrita"));
            ClickInto(Box(f, "Costo"));
            ASSERT_TRUE(FocusIn(Box(f, "Costo")));
            ASSERT_EQ(Box(f, "Descripcion")->text(), QStringLiteral("escrita"));
        };
        // With "escrita" typed over the master's description, the press must replace it with the
        // service's description. The status must read Correcto. and the focus must move to Precio,
        // with no box shown.
        retype();
        {
            MessageBoxAnswerer none;
            w.press(f);
            EXPECT_EQ(Box(f, "Descripcion")->text(), QStringLiteral("Yerba del maestro"));
            EXPECT_EQ(Status(f), QStringLiteral("Correcto."));
            EXPECT_TRUE(FocusIn(Box(f, "Precio")));
            EXPECT_TRUE(none.shown().isEmpty());
        }

        // A reply that is not the service's: the failure is named, the form kept
        // as typed and nothing stored.
        master.Responder({200, {}, {}, false, "esto no es HTTP\r\n\r\n"});
        retype();
        // The failure shows one box, answered with Escape. Its text names the invalid reply, the
        // status label shows ClienteMaestro::kRespuestaInvalida, and the typed description stays.
        MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Escape)});
        w.press(f);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("El servidor no dio una respuesta valida")));
        EXPECT_EQ(Status(f), ClienteMaestro::kRespuestaInvalida);
        EXPECT_EQ(Box(f, "Descripcion")->text(), QStringLiteral("escrita"));
        // A failed request creates no classification rows.
        for (const char* tabla : {"V_TA_UNIDAD", "V_TA_RUBROS", "V_TA_TIPOARTICULO"})
            EXPECT_EQ(Count(QLatin1String(tabla)), 0) << tabla;

        // From a barcode typed and not yet confirmed.
        master.Responder({200, "application/json", R"({"descripcion": "Otra yerba"})"});
        // The new barcode is selected over and typed without Enter or leaving the box. The press
        // must still ask for 7790031 and bring its description.
        ClickInto(Box(f, "Codigo"));
        ASSERT_TRUE(FocusIn(Box(f, "Codigo")));
        Box(f, "Codigo")->selectAll();
        QTest::keyClicks(Box(f, "Codigo"), QStringLiteral("7790031"));
        {
            MessageBoxAnswerer none;
            w.press(f);
            EXPECT_EQ(Box(f, "Descripcion")->text(), QStringLiteral("Otra yerba"));
            EXPECT_EQ(Status(f), QStringLiteral("Correcto."));
            EXPECT_TRUE(FocusIn(Box(f, "Precio")));
            EXPECT_TRUE(none.shown().isEmpty());
        }
        // Hidden so that the next way's form is the only window shown.
        f.hide();
    }
}

// A picture server that takes the request and never answers: the window waits
// without taking input, and ESC ends the wait.
TEST_F(ArticleWindowUnderX, EscEndsTheWaitForAPictureThatNeverComes) {
    // The picture server now takes the request and does not answer, so showing the article's
    // picture has to wait.
    server_.Responder({200, "image/png", {}, true});
    FrmArtAlta::Formulario f;
    ASSERT_TRUE(testsupport::ShowActive(f));
    QLabel* mensaje = f.findChild<QLabel*>(QStringLiteral("lblMensaje"));
    // The timer fires every 5 ms, which it can do only while the wait keeps processing events. It
    // acts once, and only when every sign of the wait is present: an override cursor, the download
    // message, and a request that reached the server. The pressed flag keeps it from acting twice.
    bool pressed = false;
    QTimer operatorAtTheWait;
    QObject::connect(&operatorAtTheWait, &QTimer::timeout, [&] {
        if (pressed || !QApplication::overrideCursor() || mensaje->text() != QStringLiteral("Descargando imagen...") ||
            server_.pedidos().isEmpty())
            return;
        pressed = true;
        // The keys go to the focused widget, or to the form if nothing has the focus. Z checks
        // that input is not taken during the wait, and Escape ends the wait.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &f;
        QTest::keyClicks(target, QStringLiteral("Z"));
        QTest::keyClick(target, Qt::Key_Escape);
    });
    operatorAtTheWait.start(5);
    // Confirming the barcode starts the picture download. Type returns only after the wait ends.
    Type(f, "Codigo", QStringLiteral("7790040"));
    operatorAtTheWait.stop();

    // If pressed is false, the conditions above never held together, which means the download did
    // not wait.
    ASSERT_TRUE(pressed) << "the download did not wait";
    EXPECT_EQ(mensaje->text(), QStringLiteral("Descarga de la imagen cancelada"));
    // Cancelling restores the cursor and writes the cancel message to the label.
    EXPECT_FALSE(QApplication::overrideCursor());
    // ESC gave the download up without closing the window; the key typed went nowhere.
    EXPECT_TRUE(f.isVisible());
    // The Z typed during the wait reached neither the barcode box nor the description.
    EXPECT_EQ(Box(f, "Codigo")->text(), QStringLiteral("7790040"));
    EXPECT_EQ(Box(f, "Descripcion")->text(), QString());
}

TEST_F(ArticleWindowUnderX, PricesAndPicturesThatCannotBeStoredAsTheyStandAreRefusedByName) {
    // Decimal prices are built with the current regional separator, so they are typed the way the
    // window reads numbers.
    const QChar sep = vb::RegionalSettings::Current().decimalSeparator;
    const struct {
        QString price;
        QString refusal;  // empty: accepted
    } prices[] = {
        {QStringLiteral("-50"), QStringLiteral("El Precio de venta no puede ser negativo")},
        {QStringLiteral("12") + sep + QStringLiteral("34567"), QStringLiteral("El Precio de venta admite hasta 4 decimales")},
        // Beyond the largest amount that is stored exactly.
        {QStringLiteral("549755813889"),
         QStringLiteral("El Precio de venta excede el importe maximo que se puede guardar (") + ModGlobal::ImporteMaximo() +
             QLatin1Char(')')},
        {QStringLiteral("12") + sep + QStringLiteral("3456"), QString()},
        {QStringLiteral("130"), QString()},
    };
    FrmArtAlta::Formulario f;
    ASSERT_TRUE(testsupport::ShowActive(f));
    // A cost of 100 is set first, so that every price below is checked against it.
    Type(f, "Costo", QStringLiteral("100"));
    // Each price has its own answerer with one Return answer. An empty refusal means the price
    // must pass with no box; otherwise exactly that text is shown and the focus returns to Precio.
    // For example, 12 with 34567 after the separator has five decimals and is refused, while 12
    // with 3456 has four and passes.
    for (const auto& p : prices) {
        SCOPED_TRACE(p.price.toStdString());
        MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
        Type(f, "Precio", p.price);
        if (p.refusal.isEmpty()) {
            EXPECT_TRUE(boxes.shown().isEmpty());
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, p.refusal);
        EXPECT_TRUE(FocusIn(Box(f, "Precio")));
    }

    // Picture files are written to a temporary folder. write returns the file's full path, and
    // jpeg encodes a square of the given side in one colour.
    QTemporaryDir folder;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(QDir(folder.path()).filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const auto jpeg = [](int side) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    };
    // The reader's limit made small, so that a picture of 1000 x 1000 passes it.
    const int limit = QImageReader::allocationLimit();
    // QImageReader's limit is in megabytes. A 1000 x 1000 picture has a million pixels of several
    // bytes each, far above 1, while 20 x 20 stays well below it.
    QImageReader::setAllocationLimit(1);
    const struct {
        QString path;
        QString refusal;
    } pictures[] = {
        {write("texto.jpg", "esto no es una imagen"), QStringLiteral("El archivo no es una imagen valida")},
        {write("grande.jpg", jpeg(1000)), QStringLiteral("La imagen es demasiado grande (1000 x 1000 pixeles)")},
        {write("chica.jpg", jpeg(20)), QString()},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.path.toStdString());
        MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
        // AsignarFoto loads the file. An accepted picture shows no box and sets PicLogo. A refused
        // one shows one box with the given text under the title "Aviso al operador!!!".
        f.AsignarFoto(p.path);
        if (p.refusal.isEmpty()) {
            EXPECT_TRUE(boxes.shown().isEmpty());
            EXPECT_FALSE(f.Estado().PicLogo.isNull());
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, p.refusal);
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Aviso al operador!!!"));
    }
    // Puts back the limit read earlier, so that image reading elsewhere keeps its normal limit.
    QImageReader::setAllocationLimit(limit);
}

}  // namespace
