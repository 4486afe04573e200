// The card-data dialog: the fields it fills at load, the card-reader track, the
// card number typed by hand, and what Aceptar and Cancelar leave in the members.
#include "payment_means/frm_datos_tarjeta.h"
#include "platform/vb/testing/scripted_operator.h"

#include "platform/vb/interaction.h"
#include "testsupport/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The names under which the dialog's Campo finds its five input fields, in the same order as the
// list that Miembros builds and as every expected list below.
const QStringList kCampos = {"SOCIO", "CUPONNRO", "CUOTAS", "AUTORIZACION", "OBSERVACIONES"};

// Each test gets a fresh dialog and a scripted operator. SetUp fills the members before anything
// is shown, so that the load step can be checked against them.
class CardDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Several members are padded with blanks (" 4509 ", "3 ", " A77") so that the load test
        // can show the fields come out trimmed as "4509", "3" and "A77".
        frm.pCodigoCta = QStringLiteral("1.1.05.001");
        frm.pDescripcionCta = QStringLiteral("Tarjeta Visa");
        frm.SocioNro = QStringLiteral(" 4509 ");
        frm.CuponNro = QStringLiteral("123");
        frm.Cuotas = QStringLiteral("3 ");
        frm.Autorizacion = QStringLiteral(" A77");
        frm.Observaciones = QStringLiteral(" cliente frecuente ");
    }

    // Shows the dialog modally through the seam and works it with `operar`.
    int Mostrar(std::function<void()> operar) {
        // The handler given to the operator shows the dialog and waits until it is the active
        // window, because the focus checks and key clicks need that. It then runs the test's steps
        // and returns result(), which Mostrar passes on as the value of vb::ShowModal.
        operador.modal([this, operar](QDialog&) {
            frm.show();
            frm.activateWindow();
            // The check is EXPECT rather than ASSERT because gtest's ASSERT macros can only be
            // used in functions returning void, and this lambda returns an int.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&frm));
            operar();
            return frm.result();
        });
        return vb::ShowModal(frm);
    }

    QWidget* Campo(const char* nombre) const { return frm.Campo(QLatin1String(nombre)); }
    // Goes through the dialog's own static reader, so the test works whatever kind of widget a
    // field is, single-line or multi-line.
    QString Texto(const char* nombre) const { return FrmDatosTarjeta::Texto(Campo(nombre)); }
    QStringList Miembros() const {
        // The members in kCampos order, so that one QStringList comparison checks all five at
        // once.
        return {frm.SocioNro, frm.CuponNro, frm.Cuotas, frm.Autorizacion, frm.Observaciones};
    }

    // Types into a field after emptying it, then presses Enter there.
    void Teclear(const char* nombre, const QString& texto) {
        QWidget* campo = Campo(nombre);
        campo->setFocus();
        // The field is emptied first because keyClicks adds to the text already there. Without
        // this, each case of the Enter test would type onto the result of the case before it.
        FrmDatosTarjeta::PonerTexto(campo, QString());
        QTest::keyClicks(campo, texto);
        QTest::keyClick(campo, Qt::Key_Return);
    }

    vb::testing::ScriptedOperator operador;
    FrmDatosTarjeta frm;
};

TEST_F(CardDialogTest, LoadShowsTheAccountAndTheTrimmedMembers) {
    Mostrar([&] {
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("Datos Tarjeta de Crédito"));
        EXPECT_EQ(frm.lblTarjeta->text(), QStringLiteral("1.1.05.001 - Tarjeta Visa"));
        QStringList textos;
        for (const QString& c : kCampos) textos << FrmDatosTarjeta::Texto(frm.Campo(c));
        // Each field shows its member trimmed at both ends, for example " cliente frecuente "
        // becomes "cliente frecuente".
        EXPECT_EQ(textos, QStringList({"4509", "123", "3", "A77", "cliente frecuente"}));
        EXPECT_EQ(static_cast<QLineEdit*>(Campo("SOCIO"))->maxLength(), 200);
        EXPECT_EQ(static_cast<QLineEdit*>(Campo("CUPONNRO"))->maxLength(), 20);
        EXPECT_EQ(static_cast<QLineEdit*>(Campo("AUTORIZACION"))->maxLength(), 20);
        EXPECT_EQ(frm.CmdCancelar->text(), QStringLiteral("[ESC] &Cancelar"));
        // The card-number field must hold the focus right after load.
        EXPECT_TRUE(Campo("SOCIO")->hasFocus()) << "the card number comes first";
        frm.CmdAceptar->click();
    });
    EXPECT_EQ(Miembros(), QStringList({"4509", "123", "3", "A77", "cliente frecuente"}));
    // With all four required values present, Aceptar raises no box at all.
    EXPECT_TRUE(operador.shown().isEmpty());
}

TEST_F(CardDialogTest, AHostNumberLongerThanTheDesignedLimitIsKept) {
    // A raw track string put in the member is not parsed at load. The field shows it exactly as
    // the member holds it.
    frm.SocioNro = QStringLiteral("%B4509123412341234&PEREZ/JUAN&2512");
    Mostrar([&] {
        EXPECT_EQ(Texto("SOCIO"), frm.SocioNro);
        frm.CmdCancelar->click();
    });
}

TEST_F(CardDialogTest, EnterInTheCardNumberReadsATrackOrCleansATypedNumber) {
    struct Caso {
        const char* nombre;
        QString tecleado;
        QString socio;          // the card field afterwards
        QString observaciones;  // the remarks afterwards
        const char* foco;       // the field that has the focus afterwards
    };
    // For a track, the text between "%B" and the first & becomes the card number, and the name up
    // to the next & (or the end) goes to the remarks. For example,
    // "%B4509123412341234&PEREZ/JUAN&2512101" gives 4509123412341234 and PEREZ/JUAN, and focus
    // moves to CUPONNRO. A typed number longer than 10 characters loses its separators and is cut
    // to its first 10 digits, so "4509 1234-12" becomes "4509123412". One of 10 characters or
    // fewer stays as typed, blanks included.
    const Caso casos[] = {
        {"a track", "%B4509123412341234&PEREZ/JUAN&2512101", "4509123412341234", "PEREZ/JUAN", "CUPONNRO"},
        {"a track in lower case", "%b5555&GOMEZ ANA&", "5555", "GOMEZ ANA", "CUPONNRO"},
        {"a track with blanks around", "  %B12&LOPEZ&99", "12", "LOPEZ", "CUPONNRO"},
        {"a track whose name has no closing &", "%B4509&PEREZ/JUAN", "4509", "PEREZ/JUAN", "CUPONNRO"},
        {"a track with & at its second character", "%B1&X&", "%B1&X&", "viejo", "SOCIO"},
        {"a track with & at its first character", "%B&X&", "%B&X&", "viejo", "SOCIO"},
        {"a track without &", "%B4509", "%B4509", "viejo", "SOCIO"},
        {"a typed number of 16 digits is cut to 10", "4509123412341234", "4509123412", "viejo", "CUPONNRO"},
        {"separators are cleaned before the cut", "4509 1234-12", "4509123412", "viejo", "CUPONNRO"},
        {"a number of 8 stays as typed", "45091234", "45091234", "viejo", "CUPONNRO"},
        {"a number of 10 with a blank stays as typed", "4509 12345", "4509 12345", "viejo", "CUPONNRO"},
    };
    Mostrar([&] {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nombre);
            // The remarks are reset to "viejo" before each case, so a case that must leave them
            // alone can be told apart from one that writes a name into them.
            FrmDatosTarjeta::PonerTexto(Campo("OBSERVACIONES"), QStringLiteral("viejo"));
            Teclear("SOCIO", c.tecleado);
            EXPECT_EQ(Texto("SOCIO"), c.socio);
            EXPECT_EQ(Texto("OBSERVACIONES"), c.observaciones);
            EXPECT_TRUE(Campo(c.foco)->hasFocus());
            // Enter in the card-number field never closes the dialog, whatever the input.
            EXPECT_TRUE(frm.isVisible());
        }
        frm.CmdCancelar->click();
    });
}

TEST_F(CardDialogTest, EnterMovesOnFromEveryFieldButTheRemarks) {
    Mostrar([&] {
        struct Paso {
            const char* campo;
            const char* siguiente;
        };
        // Enter in each single-line field moves the focus to the next field in kCampos order.
        for (const Paso& p : {Paso{"CUPONNRO", "CUOTAS"}, Paso{"CUOTAS", "AUTORIZACION"},
                              Paso{"AUTORIZACION", "OBSERVACIONES"}}) {
            Teclear(p.campo, QStringLiteral("9"));
            EXPECT_TRUE(Campo(p.siguiente)->hasFocus()) << p.campo;
        }
        Campo("OBSERVACIONES")->setFocus();
        FrmDatosTarjeta::PonerTexto(Campo("OBSERVACIONES"), QString());
        QTest::keyClicks(Campo("OBSERVACIONES"), "linea uno");
        // In the remarks, Enter inserts a line break instead of moving on or pressing a default
        // button.
        QTest::keyClick(Campo("OBSERVACIONES"), Qt::Key_Return);
        QTest::keyClicks(Campo("OBSERVACIONES"), "linea dos");
        EXPECT_TRUE(Campo("OBSERVACIONES")->hasFocus());
        EXPECT_EQ(Texto("OBSERVACIONES"), QStringLiteral("linea uno\nlinea dos"));
        EXPECT_TRUE(frm.isVisible()) << "Enter presses no button";
        // Leaving a field paints it white with black text.
        QPalette p = Campo("CUOTAS")->palette();
        // The yellow is set by hand so that the repaint done on leaving the field can be seen.
        // Focus goes into CUOTAS and then out of it to SOCIO.
        p.setColor(QPalette::Base, Qt::yellow);
        Campo("CUOTAS")->setPalette(p);
        Campo("CUOTAS")->setFocus();
        Campo("SOCIO")->setFocus();
        EXPECT_EQ(Campo("CUOTAS")->palette().color(QPalette::Base), QColor(Qt::white));
        EXPECT_EQ(Campo("CUOTAS")->palette().color(QPalette::Text), QColor(Qt::black));
        frm.CmdCancelar->click();
    });
}

TEST_F(CardDialogTest, TheRemarksHoldAtMost254Characters) {
    Mostrar([&] {
        // Setting 300 characters leaves 254 in the field, and Aceptar stores exactly that cut text
        // in the member.
        FrmDatosTarjeta::PonerTexto(Campo("OBSERVACIONES"), QString(300, QLatin1Char('x')));
        EXPECT_EQ(Texto("OBSERVACIONES").size(), 254);
        frm.CmdAceptar->click();
    });
    EXPECT_EQ(frm.Observaciones, QString(254, QLatin1Char('x')));
}

TEST_F(CardDialogTest, AceptarAsksWhenARequiredValueIsMissing) {
    // The full text of the question is compared, so any change to its wording breaks this test.
    const QString pregunta = QStringLiteral(
        "Los Campos Nº de Socio, Nº de Cupón, Cantidad de Cuotas y Autorización son Obligatorios, deberá completarlos "
        "antes de iniciar la grabación en caso contrario se abortará la misma. ¿Desea completarlos ahora?");
    struct Caso {
        const char* nombre;
        const char* vacio;  // the field emptied before Aceptar ("" none)
        int respuesta;
        bool pregunta;
        bool cerrado;
    };
    // respuesta is the operator's answer to the box. pregunta says whether the box is expected.
    // cerrado says whether the dialog ends hidden and Accepted. Yes keeps the dialog open so the
    // operator can complete the value; No accepts it with the value empty. Remarks are not
    // required.
    const Caso casos[] = {
        {"all values present", "", vb::vbYes, false, true},
        {"no coupon, Yes keeps the dialog open", "CUPONNRO", vb::vbYes, true, false},
        {"no coupon, No closes it", "CUPONNRO", vb::vbNo, true, true},
        {"no card number", "SOCIO", vb::vbNo, true, true},
        {"blank instalments", "CUOTAS", vb::vbYes, true, false},
        {"no authorisation", "AUTORIZACION", vb::vbNo, true, true},
        {"no remarks: not required", "OBSERVACIONES", vb::vbYes, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case uses its own dialog, shown without a modal loop, so that the click returns at
        // once and the result can be read straight away.
        FrmDatosTarjeta dialogo;
        dialogo.SocioNro = QStringLiteral("4509");
        dialogo.CuponNro = QStringLiteral("123");
        dialogo.Cuotas = QStringLiteral("3");
        dialogo.Autorizacion = QStringLiteral("A77");
        dialogo.Observaciones = QStringLiteral("nota");
        vb::testing::ScriptedOperator op;
        op.answers({c.respuesta});
        dialogo.show();
        // Two blanks count as missing because the values are trimmed before they are checked.
        if (*c.vacio) FrmDatosTarjeta::PonerTexto(dialogo.Campo(QLatin1String(c.vacio)), QStringLiteral("  "));
        dialogo.CmdAceptar->click();
        if (c.pregunta) {
            ASSERT_EQ(op.shown().size(), 1);
            EXPECT_EQ(op.shown()[0].prompt, pregunta);
            EXPECT_EQ(op.shown()[0].title, QStringLiteral("Confirmación"));
            EXPECT_EQ(op.shown()[0].buttons, vb::vbYesNo + vb::vbQuestion);
        } else {
            EXPECT_TRUE(op.shown().isEmpty());
        }
        EXPECT_EQ(dialogo.isVisible(), !c.cerrado);
        EXPECT_EQ(dialogo.result() == QDialog::Accepted, c.cerrado);
        // The members hold the trimmed fields either way.
        for (const QString& campo : kCampos) {
            // The emptied field is expected as an empty member, and every other member as its
            // field's trimmed text, whether or not the dialog closed.
            const QString esperado = campo == QLatin1String(c.vacio) ? QString()
                                                                      : FrmDatosTarjeta::Texto(dialogo.Campo(campo)).trimmed();
            const QString miembro = campo == "SOCIO"          ? dialogo.SocioNro
                                    : campo == "CUPONNRO"     ? dialogo.CuponNro
                                    : campo == "CUOTAS"       ? dialogo.Cuotas
                                    : campo == "AUTORIZACION" ? dialogo.Autorizacion
                                                              : dialogo.Observaciones;
            EXPECT_EQ(miembro, esperado) << campo.toStdString();
        }
    }
}

// Every way of leaving without Aceptar rejects the dialog and empties all five members. This
// includes SocioNro and Observaciones, which were set before showing, and the coupon typed as
// "77".
TEST_F(CardDialogTest, CancelarEscAndTheCloseBoxReturnFiveEmptyMembers) {
    const struct {
        const char* nombre;
        std::function<void(FrmDatosTarjeta&)> cerrar;
    } casos[] = {
        {"Cancelar", [](FrmDatosTarjeta& d) { d.CmdCancelar->click(); }},
        {"Esc in a field", [](FrmDatosTarjeta& d) { QTest::keyClick(d.Campo("CUOTAS"), Qt::Key_Escape); }},
        {"the close box", [](FrmDatosTarjeta& d) { d.close(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        FrmDatosTarjeta dialogo;
        dialogo.SocioNro = QStringLiteral("4509");
        dialogo.Observaciones = QStringLiteral("nota");
        dialogo.show();
        FrmDatosTarjeta::PonerTexto(dialogo.Campo(QStringLiteral("CUPONNRO")), QStringLiteral("77"));
        c.cerrar(dialogo);
        EXPECT_FALSE(dialogo.isVisible());
        EXPECT_EQ(dialogo.result(), QDialog::Rejected);
        EXPECT_EQ(QStringList({dialogo.SocioNro, dialogo.CuponNro, dialogo.Cuotas, dialogo.Autorizacion,
                               dialogo.Observaciones}),
                  QStringList({"", "", "", "", ""}));
    }
}

}  // namespace
