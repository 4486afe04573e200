// The currency-quote dialog and its driver over a test database: the currency
// list, the prefilled quote, the amount recompute, the keypad, the checks of
// Aceptar and what the caller gets back.
#include "payment_means/frm_cotiz.h"
#include "platform/vb/testing/scripted_operator.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include "app/configuracion.h"
#include "app/formatting.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "app/db_test_fixture.h"
#include "payment_means/uc_teclado_num.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "shared_library/lib_util.h"
#include "testsupport/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The caller's four texts and the date.
struct Linea {
    // The account's currency code as text; the tests expect it handed back trimmed, so " 3" comes
    // back as "3".
    QString moneda;
    // The quote text: read by the driver and handed back as typed when the dialog is accepted,
    // left as it came when cancelled.
    QString cotizacion;
    // The quantity text, given to the dialog and handed back; it is the factor the shown amount is
    // computed from.
    QString cantidad;
    // The amount text the caller passes in; its incoming value is never shown, since the dialog
    // opens with an amount recomputed from quote and quantity.
    QString importe;
    // Defaults to the date of the single quote row the fixture seeds, written in the fixture's
    // dd/MM/yyyy short date format.
    QString fecha = QStringLiteral("02/06/2025");
};

// Each test starts from five currencies, one quote row for 2025-06-02, a comma decimal separator
// and two decimals for amounts.
class QuoteDialogTest : public datatest::DatabaseTest {
protected:
    // Code 2 is stored padded as ' Dolares ' and code 4 without a description, so the opening test
    // can see the list trimmed and a blank entry shown as "".
    void SetUp() override {
        datatest::DatabaseTest::SetUp();
        Separador(QLatin1Char(','));
        // Clearing the table first makes these five codes the whole list, which the checks of
        // count() rely on.
        Exec("DELETE FROM TA_MONEDAS");
        Exec("INSERT INTO TA_MONEDAS (CODIGO, Descripcion) VALUES (1, 'Pesos'), (2, ' Dolares '), (3, 'Euros'), "
             "(4, NULL), (5, 'Guaranies')");
        // One column per currency code, moneda1 to moneda5, holding that currency's quote for the
        // day.
        Exec("INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2, moneda3, moneda4, moneda5) VALUES "
             "('2025-06-02 00:00:00', 1, 1180.5, 1275.25, 210.3, 7.5)");
        // Amounts are shown to two decimals, so 10 × 1180,5 reads "11805,00".
        ModGlobal::gCantidadDecimales = QStringLiteral("2");
    }

    // Restores data globals, configuration globals such as focus colours and decimals, and
    // regional settings, so a change made by one test cannot reach another.
    void ResetState() override {
        data::testing::resetDataGlobals();
        ModGlobal::testing::ResetGlobalsConfiguracion();
        vb::testing::ResetRegionalSettings();
    }

    // The thousands separator is always the other of point and comma, so ',' pairs with '.' and
    // '.' with ','. The date format is fixed as well, which is why the date test edits Current()
    // instead of calling this.
    static void Separador(QChar decimal) {
        vb::RegionalSettings r;
        r.decimalSeparator = decimal;
        r.thousandsSeparator = decimal == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        r.shortDateFormat = QStringLiteral("dd/MM/yyyy");
        vb::RegionalSettings::Set(r);
    }

    // Runs the driver; `operar` works the shown dialog.
    bool Pedir(Linea& l, std::function<void(FrmCotiz&)> operar) {
        // The scripted operator runs this callback in place of a person when the driver shows its
        // dialog; the dialog's result it returns stands for the modal answer.
        operator_.modal([operar](QDialog& d) {
            auto& frm = static_cast<FrmCotiz&>(d);
            frm.show();
            frm.activateWindow();
            // Waiting for activation lets the focus checks and key clicks below reach the dialog
            // instead of another window.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&frm));
            operar(frm);
            return frm.result();
        });
        // The four texts are passed by reference, so after the call the test reads in `l` what the
        // driver handed back to its caller.
        return ModMediosDePago::PideCotizacion(l.moneda, l.cotizacion, l.cantidad, l.importe, l.fecha);
    }

    // Selecting all first makes the typed text replace the box's value, for example 1000,5 over
    // the prefilled 1180,5, instead of adding to it.
    static void Escribir(QLineEdit* caja, const QString& texto) {
        caja->setFocus();
        caja->selectAll();
        QTest::keyClicks(caja, texto);
    }
};

// Every case opens the driver from a currency code and a quantity, then checks what the dialog
// shows before the operator does anything.
TEST_F(QuoteDialogTest, OpensOnTheAccountsCurrencyWithTheQuoteOfTheDay) {
    struct Caso {
        const char* nombre;
        char decimal;
        QString moneda;
        QString cantidad;
        QString descripcion;
        QString cotizacion;
        QString importe;  // shown before the operator does anything
    };
    // Worked amounts: 2,5 × 1275,25 = 3188,125, an exact half cent that rounds to even, 3188,12;
    // 2,51 × 1275,25 = 3200,8775, which rounds up to 3200,88; an empty quantity shows 0,00.
    const Caso casos[] = {
        {"dollars, comma", ',', "2", "10", "Dolares", "1180,5", "11805,00"},
        {"dollars, point", '.', "2", "10", "Dolares", "1180.5", "11805.00"},
        {"euros, the half cent rounds to even", ',', " 3", "2,5", "Euros", "1275,25", "3188,12"},
        {"euros, the half cent rounds to even, point", '.', "3", "2.5", "Euros", "1275.25", "3188.12"},
        {"euros, above the half cent", ',', "3", "2,51", "Euros", "1275,25", "3200,88"},
        {"a currency without description", ',', "4", "1", "", "210,3", "210,30"},
        {"no quantity", '.', "5", "", "Guaranies", "7.5", "0.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Separador(QLatin1Char(c.decimal));
        // "sin leer" and "99" are overwritten: the dialog shows the day's quote and an amount
        // computed from it, not the caller's texts.
        Linea l{c.moneda, QStringLiteral("sin leer"), c.cantidad, QStringLiteral("99")};
        const bool aceptado = Pedir(l, [&](FrmCotiz& frm) {
            EXPECT_EQ(frm.windowTitle(), QStringLiteral("Ingrese Moneda y Cotización"));
            EXPECT_EQ(frm.CmbMoneda->count(), 5);
            EXPECT_EQ(frm.CmbMoneda->currentText(), c.descripcion);
            // The currency comes from the account, so the list is shown but locked.
            EXPECT_FALSE(frm.CmbMoneda->isEnabled());
            EXPECT_EQ(frm.TxtCotiz->text(), c.cotizacion);
            EXPECT_EQ(frm.TxtCantidad->text(), c.cantidad);
            EXPECT_EQ(frm.TxtImporte->text(), c.importe);
            EXPECT_EQ(frm.FechaAsiento, QDate(2025, 6, 2));
            EXPECT_TRUE(frm.TxtCotiz->hasFocus()) << "the disabled list passes the focus to the quote";
            // After the click the form's Moneda and Cotizacion are read back, the quote converted
            // with TextoAMoneda, so "1180,5" and "1180.5" compare equal.
            frm.CmdOK->click();
            EXPECT_EQ(frm.Moneda, c.moneda.trimmed());
            EXPECT_EQ(frm.Cotizacion, libUtil().TextoAMoneda(c.cotizacion));
        });
        EXPECT_TRUE(aceptado);
        EXPECT_EQ(l.moneda, c.moneda.trimmed());
        EXPECT_EQ(l.cotizacion, c.cotizacion);
        EXPECT_EQ(l.cantidad, c.cantidad);
        EXPECT_EQ(l.importe, c.importe);
    }
    // No case, whichever separator it uses, raises a message box.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// The order's date is read in every form a date field takes, whatever the
// short date format writes: a four-digit year under a two-digit format, and a
// two-digit year as this century's.
TEST_F(QuoteDialogTest, TheOrdersDateIsReadAsADateFieldTakesIt) {
    struct Caso {
        const char* formato;
        QString fecha;
        QDate leida;
    };
    const Caso casos[] = {
        {"dd/MM/yy", "10/12/2026", QDate(2026, 12, 10)},
        {"dd/MM/yy", "10/12/26", QDate(2026, 12, 10)},
        {"dd/MM/yyyy", "2/6/2025", QDate(2025, 6, 2)},
        {"dd/MM/yyyy", "02-06-2025", QDate(2025, 6, 2)},
        {"dd/MM/yyyy", "2025-06-02", QDate(2025, 6, 2)},
        {"M/d/yy", "6/2/25", QDate(2025, 6, 2)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.formato) + " " + c.fecha.toStdString());
        // Starting from Current() keeps the decimal separator set by SetUp and changes only the
        // date format.
        vb::RegionalSettings r = vb::RegionalSettings::Current();
        r.shortDateFormat = QLatin1String(c.formato);
        vb::RegionalSettings::Set(r);
        // The quote is left empty, and only FechaAsiento is read: the date is parsed before the
        // dialog is shown.
        Linea l{QStringLiteral("2"), QString(), QStringLiteral("1"), QString(), c.fecha};
        QDate leida;
        Pedir(l, [&](FrmCotiz& frm) {
            leida = frm.FechaAsiento;
            // Cancelling closes without any check, so no message box is expected in any case.
            frm.CmdCancelar->click();
        });
        EXPECT_EQ(leida, c.leida);
        EXPECT_TRUE(operator_.shown().isEmpty());
    }
}

TEST_F(QuoteDialogTest, AceptarRefusesAQuoteThatCannotBeStoredAsTyped) {
    // The expected prompts; each refused click must show exactly one of them.
    const QString numerico = QStringLiteral("El campo cotización debe ser numérico");
    const QString cero = QStringLiteral("La cotización no puede ser un Cero (0)");
    const QString negativa = QStringLiteral("La cotización debe ser mayor que cero");
    const QString decimales = QStringLiteral("La cotización admite hasta 4 decimales");
    const QString cantidadDecimales = QStringLiteral("La cantidad admite hasta 4 decimales");
    for (char decimal : {',', '.'}) {
        Separador(QLatin1Char(decimal));
        // Built after Separador, so the expected text is taken under the same separator the
        // dialog's check runs with.
        const QString maximo = QStringLiteral("La cotización excede el máximo admitido de ") + ModGlobal::ImporteMaximo();
        const QString d{QLatin1Char(decimal)};
        struct Caso {
            QString cotizacion;
            QString aviso;
            QString cantidad = QStringLiteral("3");
        };
        // Every case runs in the same open dialog, one after another. Zero in any spelling,
        // including "-0", is zero rather than negative, while a fifth decimal is reported first,
        // even on a negative or near-zero value.
        const Caso casos[] = {
            {"0", cero},
            {"0" + d + "00", cero},
            {" 000 ", cero},
            {"-0", cero},
            {"abc", numerico},
            {"", numerico},
            {"12abc", numerico},
            {"99999999999999999999", maximo},  // beyond the range of an amount: told in the maximum's words
            {"-5", negativa},
            {"-0" + d + "5", negativa},
            // Beyond the largest amount a quote is not stored as typed.
            {"600000000000" + d + "0003", maximo},
            {"549755813888" + d + "0001", maximo},
            {"1200" + d + "00001", decimales},
            // A fifth decimal is the reason, even where it rounds to zero or below it.
            {"0" + d + "00004", decimales},
            {"0" + d + "00001", decimales},
            {"-0" + d + "00004", decimales},
            {"549755813887" + d + "99999", decimales},
            // The quantity is read to four decimals too: a fifth is told, not rounded away.
            {"1200", cantidadDecimales, "3" + d + "00001"},
            {"1200", cantidadDecimales, "0" + d + "00005"},
        };
        // Quantity "3" is used by every case unless the case sets its own.
        Linea l{QStringLiteral("2"), QString(), QStringLiteral("3"), QString()};
        const bool aceptado = Pedir(l, [&](FrmCotiz& frm) {
            for (const Caso& c : casos) {
                SCOPED_TRACE(c.cotizacion.toStdString() + " under " + decimal);
                // Counting boxes before the click lets each case require exactly one new message.
                const qsizetype antes = operator_.shown().size();
                // The keypad writes a box's text into the quote box, which has the focus: the quote goes last.
                frm.TxtCantidad->setText(c.cantidad);
                frm.TxtCotiz->setText(c.cotizacion);
                frm.CmdOK->click();
                // Only the latest box is inspected, so each refused click must add exactly one.
                ASSERT_EQ(operator_.shown().size(), antes + 1);
                const vb::ShownBox& caja = operator_.shown().last();
                EXPECT_EQ(caja.prompt, c.aviso);
                EXPECT_EQ(caja.title, QStringLiteral("Aviso al operador"));
                // A critical icon with a single OK button.
                EXPECT_EQ(caja.buttons, vb::vbCritical + vb::vbOKOnly);
                EXPECT_TRUE(frm.isVisible()) << "the dialog stays open";
            }
            // Four decimals in the quantity are accepted: 3,0000 × 1200,5 = 3601,5, shown as
            // 3601,50.
            frm.TxtCantidad->setText("3" + d + "0000");
            frm.TxtCotiz->setText("1200" + d + "5");
            frm.CmdOK->click();
            EXPECT_FALSE(frm.isVisible());
        });
        EXPECT_TRUE(aceptado);
        // The accepted quote is handed back as typed, "1200,5", not reformatted to four decimals.
        EXPECT_EQ(l.cotizacion, "1200" + d + "5");
        EXPECT_EQ(l.importe, "3601" + d + "50");
    }
}

// What is typed into the quote and quantity boxes is read one way only, by the
// regional settings: taken as typed, or refused by the box's name.
TEST_F(QuoteDialogTest, TheQuoteAndTheQuantityAreReadOneWayOnly) {
    // The same text is accepted under one separator and refused under the other, never read both
    // ways.
    const QString cotizacionNumerica = QStringLiteral("El campo cotización debe ser numérico");
    const QString cantidadNumerica = QStringLiteral("El campo cantidad debe ser numérico");
    const QString decimales = QStringLiteral("La cotización admite hasta 4 decimales");
    struct Caso {
        char decimal;
        const char* cotizacion;
        const char* cantidad;
        const char* aviso;    // nullptr: taken
        // For example 0,750 is held as 7500 and 1195,25 as 11952500.
        int64_t tasa;         // the quote taken, in ten-thousandths
        const char* importe;  // the amount handed back
    };
    // Grouping by the regional thousands separator is read, so "1,195.25" under '.' is 1195.25 and
    // 2 × 1195.25 = 2390.50; "1.50" under ',' is refused rather than read as 1,50 or 150.
    const Caso casos[] = {
        {'.', "0.750", "2", nullptr, 7500, "1.50"},
        {',', "0,750", "2", nullptr, 7500, "1,50"},
        {'.', "0,750", "2", "cotizacion"},
        {',', "0.750", "2", "cotizacion"},
        {',', "1.50", "2", "cotizacion"},
        {'.', "1195,25", "2", "cotizacion"},
        {'.', "1,195.25", "2", nullptr, 11952500, "2390.50"},
        {',', "1.195,25", "2", nullptr, 11952500, "2390,50"},
        {'.', "100", "0.158", nullptr, 1000000, "15.80"},
        {'.', "100", "0,158", "cantidad"},
        {',', "100", "0.158", "cantidad"},
        {',', "1,23456", "2", "decimales"},
        {'.', "1.23456", "2", "decimales"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.cotizacion) + " x " + c.cantidad + " under '" + c.decimal + "'");
        Separador(QLatin1Char(c.decimal));
        Linea l{QStringLiteral("2"), QString(), QString(), QString()};
        const qsizetype antes = operator_.shown().size();
        const bool aceptado = Pedir(l, [&](FrmCotiz& frm) {
            // Return moves on, as a person would, before Aceptar is pressed.
            Escribir(frm.TxtCotiz, QString::fromUtf8(c.cotizacion));
            QTest::keyClick(frm.TxtCotiz, Qt::Key_Return);
            Escribir(frm.TxtCantidad, QString::fromUtf8(c.cantidad));
            QTest::keyClick(frm.TxtCantidad, Qt::Key_Return);
            frm.CmdOK->click();
            if (!c.aviso) {
                // raw() gives the quote in ten-thousandths; "0.750" is 7500.
                EXPECT_EQ(frm.Cotizacion.raw(), c.tasa);
                return;
            }
            // Turns the case's tag into the prompt the dialog must show.
            const QString aviso = QLatin1String(c.aviso) == QLatin1String("cotizacion") ? cotizacionNumerica
                                  : QLatin1String(c.aviso) == QLatin1String("cantidad")  ? cantidadNumerica
                                                                                         : decimales;
            ASSERT_EQ(operator_.shown().size(), antes + 1);
            EXPECT_EQ(operator_.shown().last().prompt, aviso);
            EXPECT_TRUE(frm.isVisible()) << "the dialog stays open";
            // A refused quote or quantity leaves the amount box empty instead of a value computed
            // from a misread number.
            EXPECT_EQ(frm.TxtImporte->text(), QString()) << "no amount is computed from a text read another way";
            frm.CmdCancelar->click();
        });
        EXPECT_EQ(aceptado, !c.aviso);
        if (!c.aviso) {
            EXPECT_EQ(l.cotizacion, QString::fromUtf8(c.cotizacion));
            EXPECT_EQ(l.cantidad, QString::fromUtf8(c.cantidad));
            EXPECT_EQ(l.importe, QString::fromUtf8(c.importe));
        }
    }
}

// A click into the quote or the quantity selects what it holds, as the
// keyboard's arrival does: the digits typed next replace it.
TEST_F(QuoteDialogTest, AClickIntoTheQuoteOrTheQuantitySelectsItsValue) {
    Linea l{QStringLiteral("2"), QString(), QStringLiteral("3"), QString()};
    const bool aceptado = Pedir(l, [&](FrmCotiz& frm) {
        for (QLineEdit* caja : {frm.TxtCotiz, frm.TxtCantidad}) {
            // Moving the focus away first makes the click the box's arrival, the case that must
            // select everything.
            frm.CmdCancelar->setFocus();
            // In the middle of the text, where a caret would split the value.
            QTest::mouseClick(caja, Qt::LeftButton, {}, QPoint(caja->width() / 4, caja->height() / 2));
            ASSERT_TRUE(caja->hasFocus());
            // The whole value is selected, not a caret placed where the click landed.
            EXPECT_EQ(caja->selectedText(), caja->text());
        }
        frm.CmdCancelar->setFocus();
        // This click near the left edge arrives in the unfocused quote box, selecting its value so
        // "1200" replaces 1180,5.
        QTest::mouseClick(frm.TxtCotiz, Qt::LeftButton, {}, QPoint(4, frm.TxtCotiz->height() / 2));
        QTest::keyClicks(frm.TxtCotiz, QStringLiteral("1200"));
        EXPECT_EQ(frm.TxtCotiz->text(), QStringLiteral("1200"));
        // A click into the box that already has the focus places the caret, to edit.
        QTest::mouseClick(frm.TxtCotiz, Qt::LeftButton, {}, QPoint(frm.TxtCotiz->width() - 4, frm.TxtCotiz->height() / 2));
        QTest::keyClicks(frm.TxtCotiz, QStringLiteral("5"));
        // The caret was placed at the end, so the 5 is appended to 1200; the Backspace below takes
        // it off again.
        EXPECT_EQ(frm.TxtCotiz->text(), QStringLiteral("12005"));
        QTest::keyClick(frm.TxtCotiz, Qt::Key_Backspace);
        frm.CmdOK->click();
    });
    EXPECT_TRUE(aceptado);
    EXPECT_EQ(l.cotizacion, QStringLiteral("1200"));
    // 3 × 1200 = 3600,00.
    EXPECT_EQ(l.importe, QStringLiteral("3600,00"));
}

// The keypad's OK never rounds what the keyboard would refuse: the quote keeps
// its fifth decimal and Aceptar refuses it by name.
TEST_F(QuoteDialogTest, AQuoteOfFiveDecimalsFromTheKeypadIsRefusedNotRounded) {
    for (char decimal : {',', '.'}) {
        Separador(QLatin1Char(decimal));
        Linea l{QStringLiteral("2"), QString(), QStringLiteral("1"), QString()};
        const qsizetype antes = operator_.shown().size();
        const bool aceptado = Pedir(l, [&](FrmCotiz& frm) {
            UCTecladoNum& teclado = *frm.UCTecladoNum1;
            // '=' is the keypad's OK, '.' is button 10, and each digit is the button at its own
            // index.
            for (QChar c : QStringLiteral("1.23456="))
                QTest::mouseClick(c == QLatin1Char('=')   ? teclado.CmdAceptar
                                  : c == QLatin1Char('.') ? teclado.CmbBoton[10]
                                                          : teclado.CmbBoton[c.digitValue()],
                                  Qt::LeftButton);
            // The keypad's decimal key writes the regional separator, so the same keys give
            // 1,23456 or 1.23456.
            EXPECT_EQ(frm.TxtCotiz->text(), QStringLiteral("1") + QLatin1Char(decimal) + QStringLiteral("23456"));
            frm.CmdOK->click();
            ASSERT_EQ(operator_.shown().size(), antes + 1);
            EXPECT_EQ(operator_.shown().last().prompt, QStringLiteral("La cotización admite hasta 4 decimales"));
            EXPECT_TRUE(frm.isVisible());
            frm.CmdCancelar->click();
        });
        // The refused quote is cancelled, so the driver returns false under both separators.
        EXPECT_FALSE(aceptado);
    }
}

TEST_F(QuoteDialogTest, CancelarLeavesTheCallersTextsAsTheyCame) {
    Linea l{QStringLiteral("2"), QString(), QStringLiteral("10"), QStringLiteral("5")};
    FrmCotiz* visto = nullptr;
    const bool aceptado = Pedir(l, [&](FrmCotiz& frm) {
        visto = &frm;
        Escribir(frm.TxtCotiz, QStringLiteral("abc"));
        Escribir(frm.TxtCantidad, QStringLiteral("7"));
        // The flag is false while the dialog is open and set only by Cancelar.
        EXPECT_FALSE(frm.cancelar);
        frm.CmdCancelar->click();
        EXPECT_TRUE(frm.cancelar);
        EXPECT_FALSE(frm.isVisible());
    });
    // Confirms the callback really ran, so the checks inside it counted.
    EXPECT_NE(visto, nullptr);
    EXPECT_FALSE(aceptado);
    EXPECT_EQ(l.moneda, QStringLiteral("2"));
    // The quote stays empty though the dialog showed the day's quote and "abc" was typed over it.
    EXPECT_EQ(l.cotizacion, QString());
    EXPECT_EQ(l.cantidad, QStringLiteral("10"));
    EXPECT_EQ(l.importe, QStringLiteral("5"));
    EXPECT_TRUE(operator_.shown().isEmpty()) << "Cancelar validates nothing";
}

TEST_F(QuoteDialogTest, OnlyTheTwoButtonsCloseTheDialog) {
    Linea l{QStringLiteral("2"), QString(), QStringLiteral("1"), QString()};
    const bool aceptado = Pedir(l, [&](FrmCotiz& frm) {
        // Escape is swallowed, and the close() request below is refused too; only Aceptar or
        // Cancelar ends the dialog.
        QTest::keyClick(frm.TxtCotiz, Qt::Key_Escape);
        EXPECT_TRUE(frm.isVisible()) << "Esc";
        frm.close();
        EXPECT_TRUE(frm.isVisible()) << "close request";
        EXPECT_FALSE(frm.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(frm.windowFlags() & Qt::WindowMinMaxButtonsHint);
        frm.CmdOK->setFocus();
        // Return on the focused Aceptar presses it, and with quote 1180,5 and quantity 1 it is
        // accepted.
        QTest::keyClick(frm.CmdOK, Qt::Key_Return);
        EXPECT_FALSE(frm.isVisible()) << "Enter on the focused Aceptar presses it";
    });
    EXPECT_TRUE(aceptado);
}

TEST_F(QuoteDialogTest, EnterMovesOnAndTheAmountFollowsQuoteAndQuantity) {
    // The colour is read with red in the lowest byte: 0xFFFF00 is red 0, green 255, blue 255, as
    // the check below expects.
    ModGlobal::gColorFondoFoco = 0xFFFF00;  // cyan
    ModGlobal::gColorTextoFoco = 0x0000FF;  // red
    for (char decimal : {',', '.'}) {
        Separador(QLatin1Char(decimal));
        const QString d{QLatin1Char(decimal)};
        Linea l{QStringLiteral("2"), QString(), QStringLiteral("2"), QString()};
        const bool aceptado = Pedir(l, [&](FrmCotiz& frm) {
            auto fondo = [](QLineEdit* caja) { return caja->palette().color(QPalette::Base); };
            // campoDestino() tracks the focused box: 1 for the quote, 2 for the quantity, 3 for
            // the amount.
            EXPECT_EQ(frm.campoDestino(), 1);
            EXPECT_EQ(fondo(frm.TxtCotiz), QColor(0, 255, 255));
            EXPECT_EQ(frm.TxtCotiz->palette().color(QPalette::Text), QColor(255, 0, 0));
            Escribir(frm.TxtCotiz, "1000" + d + "5");
            // 2 × 1000,5 = 2001,00, computed while typing, before Return.
            EXPECT_EQ(frm.TxtImporte->text(), "2001" + d + "00") << "every change of the quote recomputes";
            QTest::keyClick(frm.TxtCotiz, Qt::Key_Return);
            EXPECT_TRUE(frm.TxtCantidad->hasFocus());
            EXPECT_EQ(frm.campoDestino(), 2);
            // A box that loses the focus goes back to a white background.
            EXPECT_EQ(fondo(frm.TxtCotiz), QColor(Qt::white));
            EXPECT_EQ(fondo(frm.TxtCantidad), QColor(0, 255, 255));
            EXPECT_EQ(frm.TxtImporte->text(), "2001" + d + "00");
            Escribir(frm.TxtCantidad, "3");
            // The keypad's Enter moves on like Return, and the amount now follows the new
            // quantity: 3 × 1000,5 = 3001,50.
            QTest::keyClick(frm.TxtCantidad, Qt::Key_Enter, Qt::KeypadModifier);
            EXPECT_EQ(frm.TxtImporte->text(), "3001" + d + "50");
            EXPECT_TRUE(frm.TxtImporte->hasFocus());
            EXPECT_EQ(frm.campoDestino(), 3);
            // The amount box never takes the focus colours.
            EXPECT_EQ(fondo(frm.TxtImporte), QColor(192, 255, 255)) << "the amount box keeps its colour";
            // What is typed into the amount box does not last.
            Escribir(frm.TxtImporte, QStringLiteral("5"));
            QTest::keyClick(frm.TxtImporte, Qt::Key_Return);
            EXPECT_TRUE(frm.TxtImporte->hasFocus()) << "Enter in the amount does nothing";
            // Passing the focus through quantity and quote recomputes the amount, undoing the "5"
            // typed into it.
            frm.TxtCantidad->setFocus();
            frm.TxtCotiz->setFocus();
            EXPECT_EQ(frm.TxtImporte->text(), "3001" + d + "50");
            // Tab runs over the boxes and on to the buttons, past the keypad.
            frm.TxtImporte->setFocus();
            // Tab from the amount box skips the keypad and lands on Aceptar.
            QTest::keyClick(frm.TxtImporte, Qt::Key_Tab);
            EXPECT_TRUE(frm.CmdOK->hasFocus());
            frm.CmdOK->click();
        });
        EXPECT_TRUE(aceptado);
        EXPECT_EQ(l.cotizacion, "1000" + d + "5");
        EXPECT_EQ(l.cantidad, QStringLiteral("3"));
        EXPECT_EQ(l.importe, "3001" + d + "50");
    }
}

TEST_F(QuoteDialogTest, TheKeypadWritesIntoTheBoxThatLastHadTheFocus) {
    Linea l{QStringLiteral("2"), QString(), QStringLiteral("2"), QString()};
    const bool aceptado = Pedir(l, [&](FrmCotiz& frm) {
        UCTecladoNum& teclado = *frm.UCTecladoNum1;
        auto pulsar = [&](const QString& teclas) {
            for (QChar c : teclas)
                QTest::mouseClick(c == QLatin1Char('=')   ? teclado.CmdAceptar
                                  : c == QLatin1Char('.') ? teclado.CmbBoton[10]
                                                          : teclado.CmbBoton[c.digitValue()],
                                  Qt::LeftButton);
        };
        // The keypad's display mirrors the focused box, here the quote with its comma.
        EXPECT_EQ(teclado.TxtImporte->text(), QStringLiteral("1180,5")) << "the focused quote is in the keypad";
        // The first key replaces 1180,5, giving 1250, and 2 × 1250 = 2500,00.
        pulsar(QStringLiteral("1250"));
        EXPECT_EQ(frm.TxtCotiz->text(), QStringLiteral("1250")) << "the first key replaced the quote";
        EXPECT_EQ(frm.TxtImporte->text(), QStringLiteral("2500,00"));
        // Clicking keypad buttons leaves the focus in the keypad's display.
        EXPECT_TRUE(teclado.TxtImporte->hasFocus());
        // A digit was pressed and there was no OK since: the next box's value is
        // continued, not replaced.
        frm.TxtCantidad->setFocus();
        // The quantity "2" is continued, not replaced, giving 24,5, and 24,5 × 1250 = 30625,00.
        pulsar(QStringLiteral("4.5"));
        EXPECT_EQ(frm.TxtCantidad->text(), QStringLiteral("24,5"));
        EXPECT_EQ(frm.TxtImporte->text(), QStringLiteral("30625,00"));
        pulsar(QStringLiteral("="));
        EXPECT_TRUE(frm.CmdOK->hasFocus()) << "the keypad's OK moves on";
        // After OK the next key starts a new number.
        frm.TxtCantidad->setFocus();
        // After the keypad's OK the next digit starts a new quantity, 3, and 3 × 1250 = 3750,00.
        pulsar(QStringLiteral("3"));
        EXPECT_EQ(frm.TxtCantidad->text(), QStringLiteral("3"));
        EXPECT_EQ(frm.TxtImporte->text(), QStringLiteral("3750,00"));
        // Keys aimed at the amount box are overwritten by the recompute.
        frm.TxtImporte->setFocus();
        // The 9 written into the amount box is immediately overwritten by the recompute.
        pulsar(QStringLiteral("9"));
        EXPECT_EQ(frm.TxtImporte->text(), QStringLiteral("3750,00"));
        frm.CmdOK->click();
    });
    EXPECT_TRUE(aceptado);
    EXPECT_EQ(l.cotizacion, QStringLiteral("1250"));
    EXPECT_EQ(l.cantidad, QStringLiteral("3"));
    EXPECT_EQ(l.importe, QStringLiteral("3750,00"));
}

TEST_F(QuoteDialogTest, AProductBeyondAnAmountLeavesNoAmount) {
    // 999999999999 × 1180,5 lies beyond the largest amount, so the dialog opens with no amount at
    // all.
    Linea l{QStringLiteral("2"), QString(), QStringLiteral("999999999999"), QString()};
    const bool aceptado = Pedir(l, [&](FrmCotiz& frm) {
        EXPECT_EQ(frm.TxtImporte->text(), QString());
        Escribir(frm.TxtCantidad, QStringLiteral("2"));
        QTest::keyClick(frm.TxtCantidad, Qt::Key_Return);
        // With a quantity that fits, 2 × 1180,5 = 2361,00 appears.
        EXPECT_EQ(frm.TxtImporte->text(), QStringLiteral("2361,00"));
        frm.CmdCancelar->click();
    });
    EXPECT_FALSE(aceptado);
}

TEST_F(QuoteDialogTest, TheCurrencyListTakesNoKeyButEnter) {
    // Built directly, without the driver, so the list holds the fixture's five currencies and
    // index 0 is selected.
    FrmCotiz frm;
    frm.show();
    frm.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    frm.CmbMoneda->setFocus();
    // Arrow, End, a letter, Space and Escape leave both the selection and the focus in place.
    for (Qt::Key tecla : {Qt::Key_Down, Qt::Key_End, Qt::Key_G, Qt::Key_Space, Qt::Key_Escape}) {
        QTest::keyClick(frm.CmbMoneda, tecla);
        EXPECT_EQ(frm.CmbMoneda->currentIndex(), 0) << tecla;
        EXPECT_TRUE(frm.CmbMoneda->hasFocus()) << tecla;
    }
    // Only Return leaves the list, moving to the quote as campoDestino 1.
    QTest::keyClick(frm.CmbMoneda, Qt::Key_Return);
    EXPECT_TRUE(frm.TxtCotiz->hasFocus());
    EXPECT_EQ(frm.campoDestino(), 1);
}

TEST_F(QuoteDialogTest, EntriesStandForTheirOwnCodesAndTheListIsReloadedEveryTime) {
    // With codes 3 and 4 gone, code 5 sits at a different position, so selecting it by position
    // would pick the wrong entry.
    Exec("DELETE FROM TA_MONEDAS WHERE CODIGO IN (3, 4)");
    Linea l{QStringLiteral("5"), QString(), QStringLiteral("4"), QString()};
    EXPECT_TRUE(Pedir(l, [&](FrmCotiz& frm) {
        EXPECT_EQ(frm.CmbMoneda->count(), 3);
        EXPECT_EQ(frm.CmbMoneda->currentText(), QStringLiteral("Guaranies"));
        frm.CmdOK->click();
    }));
    EXPECT_EQ(l.moneda, QStringLiteral("5"));
    // Code 5's quote is 7,5, and 4 × 7,5 = 30,00.
    EXPECT_EQ(l.cotizacion, QStringLiteral("7,5"));
    EXPECT_EQ(l.importe, QStringLiteral("30,00"));

    // A row added between calls shows up in the next dialog, so the list is read on every call.
    Exec("INSERT INTO TA_MONEDAS (CODIGO, Descripcion) VALUES (7, 'Pesos Uruguayos')");
    Linea otra{QStringLiteral("7"), QString(), QStringLiteral("4"), QString()};
    EXPECT_TRUE(Pedir(otra, [&](FrmCotiz& frm) {
        EXPECT_EQ(frm.CmbMoneda->count(), 4);
        EXPECT_EQ(frm.CmbMoneda->currentText(), QStringLiteral("Pesos Uruguayos"));
        frm.CmdOK->click();
    }));
    EXPECT_EQ(otra.moneda, QStringLiteral("7"));
}

// A currency the list lacks is refused by name before the dialog opens, never
// offered as a failure to pass over (which would value the line in the list's
// first currency); a failing step is reported and the answer decides.
TEST_F(QuoteDialogTest, AFailingStepIsReportedAndTheAnswerDecides) {
    // The two prompts the cases expect: the missing currency and the date that cannot be read.
    const QString moneda =
        QStringLiteral("La moneda 3 de la cuenta no está en la tabla de monedas: la línea no se puede valorizar.");
    const QString fecha = QStringLiteral("Ha ocurrido el Siguiente Error (13) Type mismatch");
    struct Caso {
        const char* nombre;
        Linea linea;
        std::initializer_list<int> respuestas;
        QStringList avisos;
        QString titulo;  // what each box's caption holds
        int dialogos;
        bool aceptado;
    };
    // Abort and Ignore both end without opening the dialog and return false. The date case's
    // caption carries the driver's name and the error number 13.
    const Caso casos[] = {
        {"a currency the list lacks, abort", {"3", "", "1", "8"}, {vb::vbAbort}, {moneda}, "Aviso al operador", 0,
         false},
        {"a currency the list lacks, ignore", {"3", "", "1", "8"}, {vb::vbIgnore}, {moneda}, "Aviso al operador", 0,
         false},
        {"a date that is no date, abort", {"2", "", "1", "8", "no es fecha"}, {vb::vbAbort}, {fecha},
         "PideCotizacion", 0, false},
    };
    // Removing code 3 makes the account's currency missing from the list.
    Exec("DELETE FROM TA_MONEDAS WHERE CODIGO = 3");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh operator per case keeps the fixture's operator_ and its counts untouched; the
        // answers are queued for the boxes shown.
        vb::testing::ScriptedOperator operador;
        operador.answers(c.respuestas);
        // Presses Aceptar if the dialog should ever open; modalCount 0 shows it never did.
        operador.modal([](QDialog& d) {
            static_cast<FrmCotiz&>(d).CmdOK->click();
            return d.result();
        });
        Linea l = c.linea;
        EXPECT_EQ(ModMediosDePago::PideCotizacion(l.moneda, l.cotizacion, l.cantidad, l.importe, l.fecha),
                  c.aceptado);
        QStringList avisos;
        for (const vb::ShownBox& caja : operador.shown()) avisos << caja.prompt;
        EXPECT_EQ(avisos, c.avisos);
        for (const vb::ShownBox& caja : operador.shown())
            EXPECT_TRUE(caja.title.contains(c.titulo)) << caja.title.toStdString();
        EXPECT_EQ(operador.modalCount(), c.dialogos);
        // A refused line hands back its currency and amount unchanged.
        if (!c.aceptado) {
            EXPECT_EQ(l.moneda, c.linea.moneda);
            EXPECT_EQ(l.importe, c.linea.importe);
        }
    }
}

TEST_F(QuoteDialogTest, AQuoteThatCannotBeReadIsNeverTakenAsZero) {
    // With code 2's quote NULL, the lookup cannot yield a value.
    Exec("UPDATE ta_cotizacion SET moneda2 = NULL");
    Linea l{QStringLiteral("2"), QString(), QStringLiteral("10"), QStringLiteral("8")};
    const bool aceptado = Pedir(l, [&](FrmCotiz& frm) {
        // One prompt is already shown before the operator acts, from the failed lookup.
        EXPECT_EQ(Prompts().size(), 1) << "the lookup reported why";
        EXPECT_EQ(frm.TxtCotiz->text(), QString()) << "the operator must type the quote";
        // No quote gives 0,00 rather than an amount computed from zero.
        EXPECT_EQ(frm.TxtImporte->text(), QStringLiteral("0,00"));
        frm.CmdOK->click();
        // Aceptar then refuses the empty quote as not numeric instead of taking it as 0.
        EXPECT_EQ(Prompts().last(), QStringLiteral("El campo cotización debe ser numérico"));
        EXPECT_TRUE(frm.isVisible());
        Escribir(frm.TxtCotiz, QStringLiteral("1190"));
        frm.CmdOK->click();
    });
    EXPECT_TRUE(aceptado);
    EXPECT_EQ(l.cotizacion, QStringLiteral("1190"));
    // 10 × 1190 = 11900,00.
    EXPECT_EQ(l.importe, QStringLiteral("11900,00"));
}

}  // namespace
