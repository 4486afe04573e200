// The article window under a real X server: real message boxes that take the
// focus and give it back, answered with keys, and the focus moves that follow.
#include "articles/frm_art_alta.h"

#include "articles/frm_art_alta_ventana_test.h"
#include "testsupport/message_boxes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using testsupport::BoxAnswer;
using testsupport::MessageBoxAnswerer;

class ArticleWindowUnderX : public articlestest::ArticleWindowTest {
protected:
    void SetUp() override {
        ArticleWindowTest::SetUp();
        // Real boxes: the scripted operator restores this seam when the test ends.
        vb::SetMsgBoxHandler({});
    }
    // Puts the focus in a box with the mouse, as the operator does.
    static void ClickInto(QLineEdit* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2)); }
    static bool FocusIn(QWidget* widget) {
        return testsupport::WaitUntil([widget] { return QApplication::focusWidget() == widget; });
    }
};

TEST_F(ArticleWindowUnderX, ARefusedValueIsNotRefusedAgainWhenTheFieldIsLeft) {
    const struct {
        const char* way;
        std::function<void(FrmArtAlta::Formulario&)> leave;
    } cases[] = {
        {"click", [](FrmArtAlta::Formulario& f) { ClickInto(Box(f, "Costo")); }},
        {"Tab", [](FrmArtAlta::Formulario& f) { QTest::keyClick(Box(f, "TasaIVA"), Qt::Key_Tab); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        FrmArtAlta::Formulario f;
        ASSERT_TRUE(testsupport::ShowActive(f));
        MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
        QLineEdit* tasa = Box(f, "TasaIVA");
        ClickInto(tasa);
        ASSERT_TRUE(FocusIn(tasa));
        tasa->selectAll();
        QTest::keyClicks(tasa, QStringLiteral("150"));
        QTest::keyClick(tasa, Qt::Key_Return);

        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100"));
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Aviso al operador..."));
        // The box gives the focus back to the refused field when it closes.
        ASSERT_TRUE(FocusIn(tasa));

        c.leave(f);
        EXPECT_NE(QApplication::focusWidget(), tasa);
        EXPECT_EQ(boxes.shown().size(), 1) << "the refusal showed again";
        f.hide();
    }
}

TEST_F(ArticleWindowUnderX, EnterOnAnUnknownClassificationCodeLeavesTheOperatorInItsDescription) {
    Exec(QStringLiteral("INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  UN', 'Unidad')"));
    for (const char* campo : {"IdUnidad", "IdRubro", "IdTipo"}) {
        SCOPED_TRACE(campo);
        FrmArtAlta::Formulario f;
        ASSERT_TRUE(testsupport::ShowActive(f));
        MessageBoxAnswerer boxes;
        Type(f, campo, QStringLiteral("ZZ"));
        EXPECT_TRUE(FocusIn(DescriptionBox(f, campo)));
        EXPECT_TRUE(boxes.shown().isEmpty());
        f.hide();
    }
    // A known code shows its description and moves on.
    FrmArtAlta::Formulario f;
    ASSERT_TRUE(testsupport::ShowActive(f));
    MessageBoxAnswerer boxes;
    Type(f, "IdUnidad", QStringLiteral("UN"));
    EXPECT_EQ(DescriptionBox(f, "IdUnidad")->text(), QStringLiteral("Unidad"));
    EXPECT_TRUE(FocusIn(Box(f, "IdRubro")));
}

TEST_F(ArticleWindowUnderX, AWarningOnTheSuppliersCodeLetsEnterMoveOn) {
    Exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, codigobarra, Descripcion, CuentaProveedor, "
                        "CodigoArtProveedor) VALUES ('%1', '%2', 'Otro', '', '%3')")
             .arg(QStringLiteral("5").rightJustified(25), QStringLiteral("7790005").rightJustified(25),
                  QStringLiteral("P-1").rightJustified(25)));
    FrmArtAlta::Formulario f;
    ASSERT_TRUE(testsupport::ShowActive(f));
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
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
    QString ExtraSchema() const override {
        return QStringLiteral(
            "CREATE TABLE PRUEBA_CAMBIOS (CODIGO varchar(25) NOT NULL);\n"
            "CREATE TRIGGER TR_PRUEBA_CAMBIOS AFTER UPDATE OF codigobarra ON V_MA_ARTICULOS\n"
            "WHEN NEW.codigobarra <> OLD.codigobarra\n"
            "BEGIN INSERT INTO PRUEBA_CAMBIOS (CODIGO) VALUES (NULL); END;\n");
    }
};

TEST_F(ArticleUpdateUnderX, AFailedUpdatePutsTheFocusOnTheFieldItNames) {
    Configure(QStringLiteral("CodigoBarraAutomatico"), QStringLiteral("SI"));
    Exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, codigobarra, Descripcion, Costo, PRECIO1) "
                        "VALUES ('%1', '%2', 'Fideos', 80, 120)")
             .arg(QStringLiteral("42").rightJustified(25), QStringLiteral("7790002").rightJustified(25)));
    FrmArtAlta::Formulario f;
    f.DesdeConsulta(true);
    ASSERT_TRUE(testsupport::ShowActive(f));
    MessageBoxAnswerer boxes({BoxAnswer::Key(Qt::Key_Return)});
    Type(f, "Codigo", QStringLiteral("7790002"));
    ASSERT_TRUE(f.Estado().gArticuloExiste);
    QLineEdit* descripcion = Box(f, "Descripcion");
    ClickInto(descripcion);
    ASSERT_TRUE(FocusIn(descripcion));
    QTest::keyClick(descripcion, Qt::Key_F2);

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Error en conversion de datos - NULOS NO PERMITIDO"));
    EXPECT_TRUE(f.Estado().gHayError);
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(FocusIn(Box(f, "IdArticulo")));
}

}  // namespace
