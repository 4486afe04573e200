// The payment grid of the window on a small chart (grilla_test_data.sql): the
// floating editor driven by keys, the cell rules, cheques and credit vouchers
// into the grid, the totals and the lookups.
#include "payment_order/frm_mv_pagos.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "payment_means/testing/reset.h"
#include "shared_library/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include "payment_order/utilvex.h"

#include "app/acceso.h"
#include "app/configuracion.h"
#include "app/db_test_fixture.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/lib_frm_cons3.h"
#include "payment_means/bancos_cheques.h"
#include "payment_means/frm_cotiz.h"
#include "payment_means/grilla_pagos.h"
#include "platform/ui/grid.h"
#include "platform/vb/regional.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace ModMediosDePago;

QString Fecha(int dias) {
    return QDate::currentDate().addDays(dias).toString(vb::RegionalSettings::Current().shortDateFormat);
}

class GrillaPagos : public datatest::DatabaseTest {
protected:
    QString ExtraSchema() const override { return datatest::SourceText("tests/payment_order/grilla_test_data.sql"); }

    void ResetState() override {
        data::testing::resetDataGlobals();
        ModGlobal::testing::ResetGlobalsConfiguracion();
        ModGlobal::testing::ResetGlobalsAcceso();
        ast::testing::ResetGlobalsPlanCuentas();
        shared_library::testing::ResetGlobal<Lib_ClsCons3>();
        vb::testing::ResetRegionalSettings();
    }

    void SetUp() override {
        datatest::DatabaseTest::SetUp();
        vb::RegionalSettings::Set(vb::RegionalSettings());  // "," decimals, dd/MM/yyyy dates
        ModGlobal::gCantidadDecimales = QStringLiteral("2");
        ModGlobal::gUsuarioLogeado = QStringLiteral("op1");
        v = std::make_unique<FrmMvPagos>();
        v->bOPG = true;
        v->TC = QStringLiteral("OPG");
        v->TablaActiva = QStringLiteral("MV_ASIENTOS");
        v->txtFields.PonerTexto(QStringLiteral("CABCUENTA"), QStringLiteral("2101001"));
        v->InicializaGrids();
        g = v->MSFlexGrid2;
        e = v->txtEdit2;
    }

    void TearDown() override {
        v.reset();
        datatest::DatabaseTest::TearDown();
    }

    // Writes cells of a data row, growing the grid as needed.
    void Fila(int fila, std::initializer_list<std::pair<int, const char*>> celdas) {
        if (g->Rows() <= fila) g->setRows(fila + 1);
        for (const auto& [columna, texto] : celdas) g->setTextMatrix(fila, columna, QString::fromUtf8(texto));
    }
    void Ir(int fila, int columna) {
        g->setRow(fila);
        g->setCol(columna);
    }
    QString Celda(int fila, int columna) const { return g->TextMatrix(fila, columna); }
    bool Abierto() const { return !e->isHidden(); }

    // The operator opens the cell with the space bar, types `texto` over it and presses Enter.
    void Aceptar(int fila, int columna, const QString& texto) {
        Ir(fila, columna);
        QTest::keyClick(g, Qt::Key_Space);
        ASSERT_TRUE(Abierto()) << fila << "," << columna;
        e->setText(texto);
        QTest::keyClick(e, Qt::Key_Return);
    }

    // The rule of a cell of the current row, as the editor hands it over; true when accepted.
    bool Valida(int fila, int columna, const QString& texto) {
        Ir(fila, columna);
        v->TextPropiedades(e, columna);
        e->setText(texto);
        v->CampoValida(e);
        return !v->bError;
    }

    // Shows the window active with the focus on the grid, so that the window's key
    // preview sees every key first, as the operator's keys reach it.
    void Activar() {
        v->show();
        v->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
        g->setFocus();
        ASSERT_EQ(QApplication::focusWidget()->parentWidget(), g);
        v->InicializaGrids();  // the supplier's field, left, checked its account
    }

    QString UltimoMensaje() const { return operator_.shown().isEmpty() ? QString() : operator_.shown().last().prompt; }

    std::unique_ptr<FrmMvPagos> v;
    ui::Grid* g = nullptr;
    QLineEdit* e = nullptr;
};

TEST_F(GrillaPagos, DeleteBlanksTheOnlyRowOrRemovesItAndInsertAddsOneBelow) {
    Fila(1, {{kColCpte, "CAJA"}, {kColImporte, "100"}, {kColMoneda, "1"}});
    v->ObtieneTotales();
    Ir(1, kColImporte);
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(g->Rows(), 2);
    for (int c = 0; c < g->Cols(); ++c) EXPECT_EQ(Celda(1, c), "") << c;
    EXPECT_EQ(v->Panel(4), "0,00");

    Fila(1, {{kColCpte, "CAJA"}, {kColImporte, "100"}});
    Fila(2, {{kColCpte, "RGAN"}, {kColImporte, "40"}});
    v->ObtieneTotales();
    EXPECT_EQ(v->Panel(4), "140,00");
    Ir(1, kColCpte);
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_EQ(g->Rows(), 2);
    EXPECT_EQ(Celda(1, kColCpte), "RGAN");
    EXPECT_EQ(v->Panel(4), "40,00");

    // Insert on the last row adds an empty row at the end; the cursor stays.
    Ir(1, kColImporte);
    QTest::keyClick(g, Qt::Key_Insert);
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(Celda(2, kColCpte), "");
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Col(), kColImporte);
}

TEST_F(GrillaPagos, TheKeyThatOpensTheEditorSeedsIt) {
    Fila(1, {{kColCpte, "CAJA"}, {kColImporte, "100,00"}});
    const struct {
        const char* caso;
        std::function<void()> abrir;
        QString texto;
        int cursor;
    } casos[] = {
        {"digit", [&] { QTest::keyClick(g, Qt::Key_5); }, "5", 1},
        {"space", [&] { QTest::keyClick(g, Qt::Key_Space); }, "100,00", 6},
        {"backspace", [&] { QTest::keyClick(g, Qt::Key_Backspace); }, "100,00", 6},
        {"enter", [&] { QTest::keyClick(g, Qt::Key_Return); }, "100,00", 6},
        {"double click", [&] { v->MSFlexGrid2_DblClick(); }, "100,00", 6},
    };
    for (const auto& c : casos) {
        e->hide();
        Ir(1, kColImporte);
        c.abrir();
        ASSERT_TRUE(Abierto()) << c.caso;
        EXPECT_EQ(e->text(), c.texto) << c.caso;
        EXPECT_EQ(e->cursorPosition(), c.cursor) << c.caso;
        EXPECT_EQ(e->property("DataField").toString(), "MP_Importe") << c.caso;
        EXPECT_EQ(Celda(1, kColImporte), "100,00") << c.caso;
    }
}

TEST_F(GrillaPagos, TheEditorOpensOnlyOnTheColumnsOfTheRowKind) {
    const struct {
        const char* cuenta;
        QList<int> abiertas;  // of columns 0 to 8
    } casos[] = {
        {"CAJA", {0, 7}},                   // cash
        {"RGAN", {0, 7}},                   // withholding
        {"CH3", {0, 2, 4, 5}},              // portfolio cheque
        {"DEB", {0, 4, 5, 7}},              // "DB"
        {"NCC", {0, 2, 5, 6, 7}},           // applied voucher
        {"BCO3", {0, 2, 4, 5, 6, 7, 8}},    // own cheque
        {"", {0, 2, 4, 5, 6, 7, 8}},        // nothing yet
    };
    for (const auto& c : casos) {
        Fila(1, {{kColCpte, c.cuenta}});
        for (int columna = 0; columna <= kColClearing; ++columna) {
            e->hide();
            Ir(1, columna);
            QTest::keyClick(g, Qt::Key_Space);
            EXPECT_EQ(Abierto(), c.abiertas.contains(columna)) << c.cuenta << " column " << columna;
        }
        e->hide();
        EXPECT_EQ(Celda(1, kColCpte), c.cuenta);
    }
}

TEST_F(GrillaPagos, AForeignCurrencyAccountAsksForItsQuoteAndItsAmountCellIsSkipped) {
    operator_.modal([](QDialog& d) {
        auto& cotiz = static_cast<FrmCotiz&>(d);
        cotiz.TxtCantidad->setText(QStringLiteral("10"));
        cotiz.CmdOK->click();
        return d.result();
    });
    Aceptar(1, kColCpte, "USD");
    EXPECT_EQ(operator_.modalCount(), 1);
    EXPECT_EQ(Celda(1, kColMoneda), "2");
    EXPECT_EQ(Celda(1, kColDescripcion), "Caja en dolares");
    // Its amount comes from the quote: Enter goes past its cell to the next row.
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(2, int(kColCpte)));

    g->setRows(2);
    Ir(1, kColImporte);
    QTest::keyClick(g, Qt::Key_5);
    EXPECT_FALSE(Abierto());
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->Col(), kColCpte);

    // A save checks the account again without asking.
    v->bGrabando = true;
    EXPECT_TRUE(Valida(1, kColCpte, "USD"));
    EXPECT_EQ(operator_.modalCount(), 1);
}

// A foreign-currency row is stored in its own currency and amount or not at
// all: a currency the currencies table lacks is refused by name, whatever the
// answer to a box, and a quantity and quote that value the row at 0 are
// refused at the row; neither leaves a currency, a quote or an amount in it.
TEST_F(GrillaPagos, AForeignRowIsValuedInItsOwnCurrencyOrRefusedInWords) {
    const struct {
        const char* nombre;
        const char* moneda;  // the account's
        const char* cantidad;
        const char* cotizacion;
        int dialogos;
        QString aviso;  // "" when the row is taken
        const char* importe;
    } casos[] = {
        {"two dollars at 1200", "2", "2", "1200", 1, "", "2400,00"},
        {"three at 0,0001", "2", "3", "0,0001", 1,
         "La línea en moneda 2 no tiene importe: cantidad por cotización da 0,00. Corrija la cantidad o la cotización",
         ""},
        {"a currency the table lacks", "9", "2", "1200", 0,
         "La moneda 9 de la cuenta no está en la tabla de monedas: la línea no se puede valorizar.", ""},
        {"a currency that is no code", "U$S", "2", "1200", 0,
         "La moneda U$S de la cuenta no está en la tabla de monedas: la línea no se puede valorizar.", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Exec(QStringLiteral("UPDATE MA_CUENTAS SET Moneda = '%1' WHERE CodigoOpcional = 'USD'").arg(c.moneda));
        g->setRows(2);
        v->BlanqueaFila(g, 1, 0);
        operator_.modal([&c](QDialog& d) {
            auto& cotiz = static_cast<FrmCotiz&>(d);
            cotiz.TxtCantidad->setText(QLatin1String(c.cantidad));
            cotiz.TxtCotiz->setText(QLatin1String(c.cotizacion));
            cotiz.CmdOK->click();
            return d.result();
        });
        // Any box that offers to pass over a failure is answered Omitir.
        operator_.fallback(vb::vbIgnore);
        const int dialogos = operator_.modalCount();
        const qsizetype mostrados = operator_.shown().size();
        Aceptar(1, kColCpte, "USD");
        EXPECT_EQ(operator_.modalCount() - dialogos, c.dialogos);
        // No failure box: the quote of the day may be told missing, and the refusal is the last word.
        for (const vb::ShownBox& caja : operator_.shown().mid(mostrados))
            EXPECT_FALSE(caja.prompt.contains(QStringLiteral("Error ("))) << caja.prompt.toStdString();
        if (c.aviso.isEmpty()) {
            EXPECT_EQ(Celda(1, kColMoneda), QLatin1String(c.moneda));
            EXPECT_EQ(Celda(1, kColCotizacion), QLatin1String(c.cotizacion));
        } else {
            ASSERT_GT(operator_.shown().size(), mostrados);
            EXPECT_EQ(UltimoMensaje(), c.aviso);
            EXPECT_EQ(Celda(1, kColMoneda), QString());
            EXPECT_EQ(Celda(1, kColCotizacion), QString());
        }
        EXPECT_EQ(Celda(1, kColImporte), QLatin1String(c.importe));
        e->hide();
    }
}

TEST_F(GrillaPagos, EnterWalksTheCellsOfTheRowKindAndAddsARowAfterTheLast) {
    Activar();
    const int mostrados = operator_.shown().size();
    Aceptar(1, kColCpte, "CAJA");
    EXPECT_EQ(Celda(1, kColDescripcion), "Caja en pesos");
    EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(1, int(kColImporte)));
    Aceptar(1, kColImporte, "250");
    EXPECT_EQ(Celda(1, kColImporte), "250,00");
    EXPECT_EQ(v->Panel(4), "250,00");
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(2, int(kColCpte)));

    // An own cheque: account, series, number, due date, amount, clearing.
    const struct {
        int columna;
        QString texto;
        int siguiente;
    } pasos[] = {
        {kColCpte, "BCO3", kColSerie},         {kColSerie, "A", kColNumero},
        {kColNumero, "1001", kColVencimiento}, {kColVencimiento, Fecha(30), kColImporte},
        {kColImporte, "100", kColClearing},
    };
    for (const auto& p : pasos) {
        Aceptar(2, p.columna, p.texto);
        EXPECT_FALSE(Abierto()) << p.columna << UltimoMensaje().toStdString();
        EXPECT_EQ(g->Col(), p.siguiente) << p.columna;
    }
    EXPECT_EQ(Celda(2, kColCodBanco), "3");
    EXPECT_EQ(Celda(2, kColBanco), "Banco Tres");
    Aceptar(2, kColClearing, "");
    EXPECT_EQ(Celda(2, kColClearing), "48");
    EXPECT_EQ(g->Rows(), 4);
    EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(3, int(kColCpte)));
    EXPECT_EQ(v->Panel(4), "350,00");
    EXPECT_EQ(operator_.shown().size(), mostrados);
    EXPECT_EQ(QApplication::focusWidget()->parentWidget(), g);
}

TEST_F(GrillaPagos, DuplicateChequesMatchBankSeriesAndNumberEachOnItsOwn) {
    const struct {
        const char* caso;
        std::array<const char*, 3> otra;   // bank, series, number of row 1
        std::array<const char*, 3> nueva;  // as typed on row 2
        int fila;                          // 0: no duplicate
    } casos[] = {
        {"same cheque, blanks and case aside", {"   7", "A", "500"}, {"7 ", " a", "500 "}, 1},
        {"bank 1 series 23 is not bank 12 series 3", {"1", "23", "5"}, {"12", "3", "5"}, 0},
        {"another number", {"7", "A", "500"}, {"7", "A", "501"}, 0},
        {"another series", {"7", "A", "500"}, {"7", "B", "500"}, 0},
        {"numbers compared as numbers", {"3", "A", "01001"}, {"3", "A", "1001"}, 1},
        {"numbers compared as numbers, zeros typed", {"3", "A", "1001"}, {"3", "A", "001001"}, 1},
        {"the digits of another number", {"3", "A", "10010"}, {"3", "A", "01001"}, 0},
    };
    for (const auto& c : casos) {
        Fila(1, {{kColCodBanco, c.otra[0]}, {kColSerie, c.otra[1]}, {kColNumero, c.otra[2]}});
        Fila(2, {});
        Ir(2, kColNumero);
        int fila = 0;
        const bool duplicado = v->PagoCpteMPDuplicado(QString(), QString::fromUtf8(c.nueva[0]),
                                                      QString::fromUtf8(c.nueva[1]), QString::fromUtf8(c.nueva[2]), fila);
        EXPECT_EQ(duplicado, c.fila != 0) << c.caso;
        EXPECT_EQ(fila, c.fila) << c.caso;
    }
    // The current row is never reported; of several, the first is.
    Fila(1, {{kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "500"}});
    Fila(2, {{kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "500"}});
    Fila(3, {{kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "500"}});
    int fila = 0;
    Ir(1, kColNumero);
    EXPECT_TRUE(v->PagoCpteMPDuplicado(QString(), "7", "A", "500", fila));
    EXPECT_EQ(fila, 2);
    Ir(2, kColNumero);
    EXPECT_TRUE(v->PagoCpteMPDuplicado(QString(), "7", "A", "500", fila));
    EXPECT_EQ(fila, 1);
}

TEST_F(GrillaPagos, ClearingAndSeriesRules) {
    const QString incorrecto =
        QString::fromUtf8("Campo Clearing: Valor incorrecto (admite 0, 24, 48, 72, 96, 120, 144 o 168 días)");
    const struct {
        int columna;
        const char* texto;
        QString mensaje;  // empty: accepted
    } casos[] = {
        {kColClearing, "0", ""},
        {kColClearing, "24", ""},
        {kColClearing, "168", ""},
        {kColClearing, "12", incorrecto},
        {kColClearing, "200", incorrecto},
        {kColClearing, "48.5", incorrecto},
        {kColClearing, "48,5", incorrecto},
        {kColClearing, "dos", "Campo Clearing: Se requiere un valor numerico"},
        {kColSerie, "A", ""},
        {kColSerie, "", ""},
        {kColSerie, "AB", "Serie: Incorrecto"},
    };
    Fila(1, {{kColCpte, "BCO3"}});
    for (const auto& c : casos) {
        const int antes = operator_.shown().size();
        EXPECT_EQ(Valida(1, c.columna, QString::fromUtf8(c.texto)), c.mensaje.isEmpty()) << c.texto;
        if (!c.mensaje.isEmpty()) {
            EXPECT_EQ(UltimoMensaje(), c.mensaje) << c.texto;
            EXPECT_EQ(operator_.shown().last().title, "Aviso al operador...");
        } else {
            EXPECT_EQ(operator_.shown().size(), antes) << c.texto;
        }
    }
    // An empty clearing becomes 48 days on a row with a bank, and stays empty without one.
    EXPECT_TRUE(Valida(1, kColClearing, ""));
    EXPECT_EQ(Celda(1, kColClearing), "");
    Fila(1, {{kColCodBanco, "3"}});
    EXPECT_TRUE(Valida(1, kColClearing, ""));
    EXPECT_EQ(Celda(1, kColClearing), "48");
    EXPECT_EQ(e->text(), "48");
}

TEST_F(GrillaPagos, OwnChequeNumbers) {
    Fila(1, {{kColCpte, "BCO3"}, {kColCodBanco, "3"}, {kColSerie, "A"}});
    Fila(2, {{kColCpte, "BCO3"}, {kColCodBanco, "3"}, {kColSerie, "A"}, {kColNumero, "1005"}});

    // Outside every chequebook: the chequebook's own message, then the rule's.
    EXPECT_FALSE(Valida(1, kColNumero, "2000"));
    ASSERT_GE(operator_.shown().size(), 2);
    EXPECT_TRUE(operator_.shown()[operator_.shown().size() - 2].prompt.startsWith("Rangos Habilitados"));
    EXPECT_EQ(UltimoMensaje(), "El Numero informado no es valido, verifique el control de Chequeras");

    // Issued from the bank's deferred account.
    EXPECT_FALSE(Valida(1, kColNumero, "1010"));
    EXPECT_EQ(UltimoMensaje(), "El Numero de Cheque ya se encuentra registrado");

    EXPECT_FALSE(Valida(1, kColNumero, "1005"));
    EXPECT_EQ(UltimoMensaje(), "El Cheque Informado Ya fue Cargado en la Fila 2");

    // Issued and stored by another program of the suite with a leading zero
    // and its series in small letters: the same cheque.
    Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, "
                        "ChPropio) VALUES ('1102003', 'H', 70, 'OPG', '   3', 'a-01003', 1)"));
    EXPECT_FALSE(Valida(1, kColNumero, "1003"));
    EXPECT_EQ(UltimoMensaje(), "El Numero de Cheque ya se encuentra registrado");

    const int antes = operator_.shown().size();
    EXPECT_TRUE(Valida(1, kColNumero, "1001"));
    // A series typed in small letters takes the form the receipt prints.
    Fila(3, {{kColCpte, "BCO3"}, {kColCodBanco, "3"}, {kColSerie, "a"}});
    EXPECT_TRUE(Valida(3, kColNumero, "01004"));
    EXPECT_EQ(Celda(3, kColSerie), "A");
    EXPECT_EQ(e->text(), "1004");  // what the cell takes
    for (int i = antes; i < operator_.shown().size(); ++i) ADD_FAILURE() << operator_.shown()[i].prompt.toStdString();
}

// Own cheques issued and stored by other programs of the suite, each with its
// own way of writing series and number: typed again on the own-cheque row, each
// is the cheque already issued. Other cheques whose texts hold the same digits
// are not.
TEST_F(GrillaPagos, AnOwnChequeIsFoundWhateverSeparatorItWasStoredWith) {
    const struct {
        const char* guardado;
        const char* tecleado;
        bool registrado;
    } casos[] = {
        {"A/1018", "1018", true},
        {"A.1019", "1019", true},
        {"A . 1020", "1020", true},
        {"a -/ 01021", "1021", true},
        {"A\\1022", "1022", true},
        {"A_1023", "1023", true},
        {"A–1024", "1024", true},       // an en dash
        {"Ａ1025", "01025", true},      // a full-width letter
        {" A 1026 ", "1026", true},
        {"A-1 027", "1027", true},      // a blank inside the number
        {"A-1028.", "1028", true},      // a trailing point
        {"Ａ－１０２９", "1029", true},  // full-width digits and hyphen
        {"A--1030", "1030", true},
        {"B/1031", "1031", false},
        {"A/B.1032", "1032", false},
    };
    for (const auto& c : casos)
        Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, "
                            "ChPropio) VALUES ('1102003', 'H', 70, 'OPG', '   3', '%1', 1)")
                 .arg(QString::fromUtf8(c.guardado)));
    Fila(1, {{kColCpte, "BCO3"}, {kColCodBanco, "3"}, {kColSerie, "A"}});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.guardado);
        const qsizetype antes = operator_.shown().size();
        EXPECT_EQ(Valida(1, kColNumero, QLatin1String(c.tecleado)), !c.registrado);
        EXPECT_EQ(operator_.shown().size(), antes + (c.registrado ? 1 : 0));
        if (c.registrado && operator_.shown().size() > antes) {
            EXPECT_EQ(UltimoMensaje(), "El Numero de Cheque ya se encuentra registrado");
        }
    }
}

TEST_F(GrillaPagos, DueDates) {
    Fila(1, {{kColCpte, "CH3"}});
    EXPECT_TRUE(Valida(1, kColVencimiento, Fecha(-1)));
    EXPECT_EQ(UltimoMensaje(), "Aviso: La Fecha Ingresada en Menor a la Fecha Actual");
    EXPECT_EQ(operator_.shown().last().title, "Aviso!");
    EXPECT_EQ(operator_.shown().last().buttons & 0x70, vb::vbInformation);

    const int antes = operator_.shown().size();
    EXPECT_TRUE(Valida(1, kColVencimiento, Fecha(1)));
    EXPECT_EQ(operator_.shown().size(), antes);

    EXPECT_FALSE(Valida(1, kColVencimiento, "31/02/2030"));
    EXPECT_EQ(UltimoMensaje(), "Campo Vencimiento: Se requiere una Fecha");
    EXPECT_FALSE(Valida(1, kColVencimiento, ""));
    EXPECT_EQ(UltimoMensaje(), "Campo Vencimiento: Se requiere una Fecha");
    Fila(1, {{kColCpte, "CAJA"}});
    EXPECT_TRUE(Valida(1, kColVencimiento, ""));
}

TEST_F(GrillaPagos, AccountCellRules) {
    const QString cr = QStringLiteral("\r");
    const struct {
        const char* texto;
        QString mensaje;      // refused with a message beginning so; empty: accepted
        QString descripcion;  // column 1 after an accepted value
    } casos[] = {
        {"", "Debe informar el Medio de Pago" + cr + "BCO3: Banco Tres cuenta corriente", ""},
        {"ZZZ", "Tipo de Movimiento Incorrecto!!!" + cr + cr + "Posibles Valores:" + cr, ""},
        {"1101001", "Tipo de Movimiento Incorrecto!!!", ""},  // an account code, not an optional code
        {"DISP", "Cuenta Titulo NO habilitada ", ""},
        {"CAJB", "La cuenta 1101009 se encuentra BLOQUEADA.", ""},
        {"VISA", "Cuenta NO habilitada como Medio de Pago: VISA", ""},
        {"GAS", "Cuenta NO habilitada como Medio de Pago: GAS", ""},
        {"CAJA", "", "Caja en pesos"},
        {"ncc", "", "Nota de Credito de Distribuidora del Litoral"},
        {"Opg", "", "Anticipos a proveedores"},
    };
    for (const auto& c : casos) {
        Fila(1, {{kColDescripcion, ""}});
        const bool aceptado = Valida(1, kColCpte, QString::fromUtf8(c.texto));
        EXPECT_EQ(aceptado, c.mensaje.isEmpty()) << c.texto;
        if (!aceptado) {
            EXPECT_TRUE(UltimoMensaje().startsWith(c.mensaje)) << c.texto << ": " << UltimoMensaje().toStdString();
        } else {
            EXPECT_EQ(Celda(1, kColDescripcion), c.descripcion) << c.texto;
        }
    }

    // An account reserved for another group of users.
    ModGlobal::gBloqueoCuentasActivo = true;
    Exec("INSERT INTO TA_USUARIOS (NOMBRE, GRUPO) VALUES ('op1', 'G1')");
    Exec("INSERT INTO MA_CUENTAS_USUARIOS (CUENTA, GRUPOUSER) VALUES ('1101001', 'G2')");
    EXPECT_FALSE(Valida(1, kColCpte, "CAJA"));
    EXPECT_EQ(UltimoMensaje(), "La Cuenta: 1101001 está reservada.");

    // On a chart without payment means.
    Exec("UPDATE MA_CUENTAS SET MedioDePago = ''");
    EXPECT_FALSE(Valida(1, kColCpte, "ZZZ"));
    EXPECT_EQ(UltimoMensaje(), "No se ha definido las cuentas a utilizar para medios de Pago");
}

TEST_F(GrillaPagos, AmountAndNumberRules) {
    const struct {
        const char* cuenta;
        int columna;
        const char* texto;
        QString mensaje;
    } casos[] = {
        {"CAJA", kColImporte, "", "Debe informar el Importe"},
        {"CAJA", kColImporte, "12a", "Campo Importe: Se requiere un valor numerico"},
        {"CAJA", kColImporte, "-5", ""},  // a negative amount lowers the total
        {"CAJA", kColImporte, "12,5", ""},
        {"CAJA", kColImporte, " 7 ", ""},
        {"CAJA", kColImporte, "1.500", ""},  // "." groups thousands under these settings
        {"CAJA", kColImporte, "1.50", "Campo Importe: Se requiere un valor numerico"},
        {"CAJA", kColImporte, "1,5.0", "Campo Importe: Se requiere un valor numerico"},
        // The cell keeps two decimals: a figure beyond them is refused, zeros lose nothing.
        {"CAJA", kColImporte, "2000,002500", "Campo Importe: El importe admite hasta 2 decimales"},
        {"CAJA", kColImporte, "12,505", "Campo Importe: El importe admite hasta 2 decimales"},
        {"CAJA", kColImporte, "-0,001", "Campo Importe: El importe admite hasta 2 decimales"},
        {"CAJA", kColImporte, "12,5000", ""},
        {"CAJA", kColImporte, "1.500,25", ""},
        {"CAJA", kColImporte, "922337203685477,5808", "Campo Importe: El importe excede el máximo admitido de 549.755.813.888,00"},
        {"CAJA", kColImporte, "-99999999999999999999", "Campo Importe: El importe excede el máximo admitido de 549.755.813.888,00"},
        {"CAJA", kColNumero, "77", ""},  // no cheque checks for cash
        {"CAJA", kColNumero, "", ""},
        {"ncc", kColNumero, "", "Numero Comprobante: Se requiere un valor"},
        {"CH3", kColNumero, "", "Numero Comprobante: Se requiere un valor"},
        {"CH3", kColNumero, "5x", "Numero Comprobante: Se requiere un valor numerico"},
        {"CH3", kColCodBanco, "", "Codigo de Banco: Se requiere un valor"},
        {"CH3", kColCodBanco, "99", "Codigo de Banco Inexistente!!1"},
        {"CH3", kColCodBanco, "7", ""},
        {"BCO3", kColCodBanco, "7", "El Banco Informado no es correcto!!"},
        {"BCO3", kColCodBanco, "3", ""},
    };
    for (const auto& c : casos) {
        Fila(1, {{kColCpte, c.cuenta}});
        EXPECT_EQ(Valida(1, c.columna, QString::fromUtf8(c.texto)), c.mensaje.isEmpty()) << c.cuenta << " " << c.texto;
        if (!c.mensaje.isEmpty()) {
            EXPECT_EQ(UltimoMensaje(), c.mensaje) << c.cuenta << " " << c.texto;
        }
    }
}

TEST_F(GrillaPagos, APortfolioChequeLoadedOverADollarRowLeavesNoCurrencyBehind) {
    // As the cheque list (F5, Yes) loads a cheque into the current row.
    Fila(1, {{kColCpte, "USD"}, {kColImporte, "11952,50"}, {kColMoneda, "2"}, {kColCotizacion, "1195,25"}});
    Ir(1, kColCpte);
    ASSERT_TRUE(v->AgregaCheque(QStringLiteral("7"), QStringLiteral("A-500")));
    EXPECT_EQ(Celda(1, kColCpte), "CH3");
    EXPECT_EQ(Celda(1, kColImporte), "250");
    EXPECT_EQ(Celda(1, kColMoneda), "");
    EXPECT_EQ(Celda(1, kColCotizacion), "");
}

TEST_F(GrillaPagos, APortfolioChequeTypedByNumberFillsItsRowOnce) {
    Fila(1, {{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}});
    EXPECT_FALSE(Valida(1, kColNumero, "999"));
    EXPECT_EQ(UltimoMensaje(), "El Cheque Informado es Inexistente!!");

    EXPECT_TRUE(Valida(1, kColNumero, "500"));
    EXPECT_EQ(Celda(1, kColCpte), "CH3");
    EXPECT_EQ(Celda(1, kColCodBanco), "7");
    EXPECT_EQ(Celda(1, kColBanco), "Banco Siete");
    EXPECT_EQ(Celda(1, kColNumero), "500");
    EXPECT_EQ(Celda(1, kColVencimiento), "15/06/2030");
    EXPECT_EQ(Celda(1, kColImporte), "250,00");
    EXPECT_EQ(Celda(1, kColClearing), "48");
    EXPECT_EQ(Celda(1, kColAuxCuentaOrigen), "2101001");
    EXPECT_EQ(v->Panel(4), "250,00");

    // The save's second pass over the same cheque leaves the row as it stands.
    Fila(1, {{kColClearing, "24"}});
    v->bGrabando = true;
    EXPECT_TRUE(Valida(1, kColNumero, "500"));
    EXPECT_EQ(Celda(1, kColClearing), "24");
    v->bGrabando = false;

    // The same cheque on a second row names the first.
    Fila(2, {{kColCpte, "CH3"}, {kColCodBanco, "   7"}, {kColSerie, "a"}});
    EXPECT_FALSE(Valida(2, kColNumero, "500"));
    EXPECT_EQ(UltimoMensaje(), "El Cheque Informado Ya fue Cargado en la Fila 1");
    EXPECT_EQ(Celda(2, kColImporte), "");

    // A cheque without its due date is refused before any cell is written.
    EXPECT_FALSE(Valida(2, kColNumero, "501"));
    EXPECT_TRUE(UltimoMensaje().contains("El Cheque Informado tiene datos incompletos")) << UltimoMensaje().toStdString();
    EXPECT_EQ(Celda(2, kColImporte), "");
    EXPECT_EQ(Celda(2, kColClearing), "");
    EXPECT_EQ(Celda(2, kColNumero), "");
    EXPECT_EQ(v->Panel(4), "250,00");
}

TEST_F(GrillaPagos, APortfolioChequePickedInTheLookupFillsItsRow) {
    // The operator picks cheque A-500 in the list of the portfolio, whose columns he reads by their titles.
    QStringList titulos;
    const auto elegir = [this, &titulos](const QString& cheque) {
        operator_.modal([cheque, &titulos](QDialog& d) {
            auto& frm = static_cast<Lib_FrmCons3&>(d);
            const QAbstractItemModel* lista = frm.findChild<QTreeView*>(QStringLiteral("ListView1"))->model();
            titulos.clear();
            for (int c = 0; c < lista->columnCount(); ++c)
                titulos << lista->headerData(c, Qt::Horizontal).toString().trimmed();
            for (int f = 1; f <= frm.Filas(); ++f)
                for (int c = 1; c <= 9; ++c)
                    if (frm.TextoCelda(f, c) == cheque) frm.SeleccionarFila(f);
            QTest::keyClick(frm.findChild<QTreeView*>(QStringLiteral("ListView1")), Qt::Key_Return);
            return frm.result();
        });
    };
    elegir("A-500");
    operator_.answers({vb::vbYes});
    Ir(1, kColCpte);
    QTest::keyClick(g, Qt::Key_Space);
    ASSERT_EQ(v->ControlActivo, e);
    v->CmdConsultar();
    EXPECT_EQ(operator_.shown().first().prompt, "Desea Consultar los Cheques en Cartera?");
    EXPECT_EQ(operator_.shown().first().title, "Responda");
    EXPECT_EQ(operator_.modalCount(), 1);
    EXPECT_EQ(titulos, (QStringList{"VENCIMIENTO", "Cheque", "IMPORTE", "Banco", "Nombre del Banco", "CUENTA", "Origen",
                                    "Propio", "Clave"}));
    EXPECT_EQ(Celda(1, kColCpte), "CH3");
    EXPECT_EQ(Celda(1, kColCodBanco), "7");
    EXPECT_EQ(Celda(1, kColSerie), "A");
    EXPECT_EQ(Celda(1, kColNumero), "500");
    EXPECT_EQ(Celda(1, kColImporte), "250,00");
    EXPECT_EQ(Celda(1, kColVencimiento), "15/06/2030");
    EXPECT_FALSE(Abierto());
    EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(1, int(kColCodBanco)));
    EXPECT_EQ(v->Panel(4), "250,00");

    // Picked again on another row: the earlier row keeps it and it counts once.
    Fila(2, {});
    Ir(2, kColCpte);
    elegir("A-500");
    operator_.answers({vb::vbYes});
    QTest::keyClick(g, Qt::Key_Space);
    v->CmdConsultar();
    EXPECT_EQ(UltimoMensaje(), "El Cheque Informado Ya fue Cargado en la Fila 1");
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(Celda(1, kColNumero), "500");
    EXPECT_EQ(Celda(2, kColCpte), "");
    EXPECT_EQ(Celda(2, kColNumero), "");
    EXPECT_EQ(v->Panel(4), "250,00");
}

TEST_F(GrillaPagos, TotalsCountPaymentMeansAndRoundEachCellOnce) {
    EXPECT_EQ(v->Panel(4), "0,00");
    EXPECT_EQ(v->TotalMediosPago, vb::Currency());

    for (const QChar separador : {QLatin1Char(','), QLatin1Char('.')}) {
        vb::RegionalSettings regional;
        regional.decimalSeparator = separador;
        regional.thousandsSeparator = separador == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        vb::RegionalSettings::Set(regional);
        const QString s(separador);
        v->InicializaGrids();
        Fila(1, {{kColCpte, "CAJA"}, {kColImporte, "250"}});
        Fila(2, {{kColCpte, "pg"}, {kColImporte, "100"}});    // an applied voucher, even with an account "PG"
        Fila(3, {{kColCpte, "NCC"}, {kColImporte, "30"}});    // not counted, reformatted
        Fila(4, {{kColCpte, "VISA"}, {kColImporte, "12"}});   // a card: not counted, reformatted
        Fila(5, {{kColCpte, ""}, {kColImporte, "99"}});       // no code: left alone
        v->ObtieneTotales();
        EXPECT_EQ(Celda(1, kColImporte), "250" + s + "00");
        EXPECT_EQ(Celda(2, kColImporte), "100" + s + "00");
        EXPECT_EQ(Celda(3, kColImporte), "30" + s + "00");
        EXPECT_EQ(Celda(4, kColImporte), "12" + s + "00");
        EXPECT_EQ(Celda(5, kColImporte), "99");
        EXPECT_EQ(v->Panel(4), "250" + s + "00");
        EXPECT_EQ(v->TotalMediosPago, vb::Currency::FromLong(250));

        // Amounts of four decimals: each is rounded to the configured two (half to
        // even) before it is added, so the total is the sum of the cells.
        Fila(2, {{kColCpte, "RGAN"}});
        Fila(3, {{kColCpte, "CH3"}});
        g->setTextMatrix(1, kColImporte, "0" + s + "125");
        g->setTextMatrix(2, kColImporte, "12" + s + "375");
        g->setTextMatrix(3, kColImporte, "0" + s + "005");
        v->ObtieneTotales();
        EXPECT_EQ(Celda(1, kColImporte), "0" + s + "12");
        EXPECT_EQ(Celda(2, kColImporte), "12" + s + "38");
        EXPECT_EQ(Celda(3, kColImporte), "0" + s + "00");
        EXPECT_EQ(v->Panel(4), "12" + s + "50");
        EXPECT_EQ(v->TotalMediosPago, vb::Currency::FromRaw(125000));
    }
}

TEST_F(GrillaPagos, AnOrderWithoutAPositiveTotalIsRefused) {
    EXPECT_FALSE(v->TotalValido());
    EXPECT_EQ(UltimoMensaje(), "El Total de la Orden de Pago debe ser mayor a cero");
    Fila(1, {{kColCpte, "NCC"}, {kColImporte, "30"}});
    EXPECT_FALSE(v->TotalValido());
    Fila(2, {{kColCpte, "CAJA"}, {kColImporte, "0,01"}});
    const int antes = operator_.shown().size();
    EXPECT_TRUE(v->TotalValido());
    EXPECT_EQ(operator_.shown().size(), antes);
}

TEST_F(GrillaPagos, EscDropsTheEditAndAClickAwayRunsTheRule) {
    Activar();
    v->Utilvex1->setCancelarEnabled(true);
    const int mostrados = operator_.shown().size();
    Fila(1, {{kColCpte, "CAJA"}, {kColImporte, "100,00"}});
    Ir(1, kColImporte);
    QTest::keyClick(g, Qt::Key_9);
    ASSERT_TRUE(Abierto());
    EXPECT_EQ(QApplication::focusWidget(), e);
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_FALSE(Abierto());
    EXPECT_EQ(Celda(1, kColImporte), "100,00");
    EXPECT_EQ(operator_.shown().size(), mostrados);  // the window's Esc (cancel the order) did not run
    EXPECT_EQ(QApplication::focusWidget()->parentWidget(), g);

    // Refused text does not reach the cell when the operator moves away.
    QTest::keyClick(g, Qt::Key_5);
    QTest::keyClicks(e, "a");
    EXPECT_EQ(e->text(), "5a");
    g->setCol(kColCpte);
    EXPECT_FALSE(Abierto());
    EXPECT_EQ(UltimoMensaje(), "Campo Importe: Se requiere un valor numerico");
    EXPECT_EQ(Celda(1, kColImporte), "100,00");

    // Accepted text does.
    Ir(1, kColImporte);
    QTest::keyClick(g, Qt::Key_7);
    QTest::keyClicks(e, "5");
    g->setCol(kColCpte);
    EXPECT_FALSE(Abierto());
    EXPECT_EQ(Celda(1, kColImporte), "75");
}

TEST_F(GrillaPagos, AnEditStillOpenIsJudgedBeforeTheTotalOfASave) {
    Fila(1, {{kColCpte, "CAJA"}, {kColImporte, "100,00"}});
    Ir(1, kColImporte);
    QTest::keyClick(g, Qt::Key_5);
    QTest::keyClicks(e, "a");
    EXPECT_FALSE(v->TotalValido());
    EXPECT_EQ(UltimoMensaje(), "Campo Importe: Se requiere un valor numerico");
    EXPECT_FALSE(Abierto());
    EXPECT_EQ(Celda(1, kColImporte), "100,00");

    QTest::keyClick(g, Qt::Key_2);
    QTest::keyClicks(e, "0");
    EXPECT_TRUE(v->TotalValido());
    EXPECT_EQ(Celda(1, kColImporte), "20,00");
    EXPECT_EQ(v->TotalMediosPago, vb::Currency::FromLong(20));
}

TEST_F(GrillaPagos, TypedTextReachesTheDatabaseOnlyAsAQuotedValue) {
    const int cuentas = Count("MA_CUENTAS");
    EXPECT_FALSE(Valida(1, kColCpte, "O'X"));
    EXPECT_TRUE(UltimoMensaje().startsWith("Tipo de Movimiento Incorrecto!!!"));
    Fila(1, {{kColCpte, "CH3"}});
    EXPECT_FALSE(Valida(1, kColCodBanco, "7' OR '1'='1"));
    EXPECT_EQ(UltimoMensaje(), "Codigo de Banco Inexistente!!1");
    Fila(1, {{kColCodBanco, "7"}, {kColSerie, "'"}});
    EXPECT_FALSE(Valida(1, kColNumero, "500"));
    EXPECT_EQ(UltimoMensaje(), "El Cheque Informado es Inexistente!!");
    EXPECT_EQ(Count("MA_CUENTAS"), cuentas);
}

// F5 narrows the payment-means list and the cheque portfolio on each of the
// columns the clerk reads by its title: on the column the title stands for,
// with no box.
TEST_F(GrillaPagos, EveryColumnOfThePaymentMeansAndChequeListsNarrowsWithF5) {
    struct Caso {
        int combo;          // the search box, under its column
        const char* texto;  // typed before F5
        QStringList filas;  // the rows left, by the column below
    };
    const struct {
        const char* lista;
        int respuesta;  // to "Desea Consultar los Cheques en Cartera?"
        int columna;    // the column the rows are read by (1-based)
        std::vector<Caso> casos;
    } listas[] = {
        {"payment means",
         vb::vbNo,
         1,
         {
             {0, "1102", {"1102003", "1102010"}},
             {1, "BCO", {"1102003"}},
             {2, "Caja en", {"1101001", "1101010"}},
             {3, "DB", {"1102010"}},
             {3, "CH", {"1101002", "1102003"}},
         }},
        {"cheque portfolio",
         vb::vbYes,
         2,
         {
             {1, "B", {"B-77"}},
             {3, "*12", {"B-77"}},
             {4, "Banco S", {"A-500", "A-501"}},
             {6, "Dist", {"A-500"}},
             {6, "Cheques", {"A-501", "B-77"}},
             {7, "0", {"A-500", "A-501", "B-77"}},
             {8, "*B-77", {"B-77"}},
         }},
    };
    for (const auto& l : listas) {
        SCOPED_TRACE(l.lista);
        operator_.modal([&](QDialog& d) {
            auto& frm = static_cast<Lib_FrmCons3&>(d);
            frm.show();
            for (const Caso& c : l.casos) {
                SCOPED_TRACE(c.texto);
                auto* combo = frm.findChild<QComboBox*>(QStringLiteral("CmbSearch%1").arg(c.combo));
                EXPECT_NE(combo, nullptr);
                if (!combo) continue;
                const qsizetype cajas = operator_.shown().size();
                QTest::keyClicks(combo, c.texto);
                QTest::keyClick(combo, Qt::Key_F5);
                EXPECT_EQ(operator_.shown().size(), cajas)
                    << (operator_.shown().isEmpty() ? std::string() : operator_.shown().last().prompt.toStdString());
                QStringList filas;
                for (int f = 1; f <= frm.Filas(); ++f) filas << frm.TextoCelda(f, l.columna).trimmed();
                filas.sort();
                EXPECT_EQ(filas, c.filas);
                frm.findChild<QPushButton*>(QStringLiteral("CmdNueva"))->click();
            }
            return 0;
        });
        e->hide();
        Ir(1, kColCpte);
        QTest::keyClick(g, Qt::Key_Space);
        ASSERT_TRUE(Abierto());
        operator_.answers({l.respuesta});
        v->CmdConsultar();
        ASSERT_EQ(operator_.modalCount(), static_cast<int>(&l - listas) + 1);
    }
}

TEST_F(GrillaPagos, LookupsPutTheChosenValueInTheFieldAndAcceptIt) {
    // The operator picks the row showing `valor`; an empty `valor` cancels the
    // list. He reads its columns by their titles.
    QStringList titulos;
    const auto lista = [this, &titulos](const QString& valor) {
        operator_.modal([valor, &titulos](QDialog& d) {
            auto& frm = static_cast<Lib_FrmCons3&>(d);
            const QAbstractItemModel* modelo = frm.findChild<QTreeView*>(QStringLiteral("ListView1"))->model();
            titulos.clear();
            for (int c = 0; c < modelo->columnCount(); ++c)
                titulos << modelo->headerData(c, Qt::Horizontal).toString().trimmed();
            if (valor.isEmpty()) return 0;
            for (int f = 1; f <= frm.Filas(); ++f)
                for (int c = 1; c <= 4; ++c)
                    if (frm.TextoCelda(f, c).trimmed() == valor) frm.SeleccionarFila(f);
            QTest::keyClick(frm.findChild<QTreeView*>(QStringLiteral("ListView1")), Qt::Key_Return);
            return frm.result();
        });
    };
    const auto abrir = [this](int columna) {
        e->hide();
        Ir(1, columna);
        QTest::keyClick(g, Qt::Key_Space);
        ASSERT_TRUE(Abierto());
    };

    // The supplier's list cancelled: the account field is left as it was, unchecked.
    QLineEdit* cuenta = v->Campo(QStringLiteral("CABCUENTA"));
    v->ControlActivo = cuenta;
    lista(QString());
    v->CmdConsultar();
    EXPECT_EQ(operator_.modalCount(), 1);
    EXPECT_EQ(cuenta->text(), "2101001");
    EXPECT_TRUE(operator_.shown().isEmpty());

    // The account column, No: the payment-means accounts.
    abrir(kColCpte);
    operator_.answers({vb::vbNo});
    lista("CAJA");
    v->CmdConsultar();
    EXPECT_EQ(titulos, (QStringList{"Cuenta", "Código", "Descripción", "Medio de pago"}));
    EXPECT_EQ(Celda(1, kColCpte), "CAJA");
    EXPECT_EQ(Celda(1, kColDescripcion), "Caja en pesos");
    EXPECT_FALSE(Abierto());
    EXPECT_EQ(g->Col(), kColImporte);

    // No, and the list cancelled: the empty account is judged.
    abrir(kColCpte);
    operator_.answers({vb::vbNo});
    lista(QString());
    v->CmdConsultar();
    EXPECT_TRUE(Abierto());
    EXPECT_EQ(e->text(), "");
    EXPECT_TRUE(UltimoMensaje().startsWith("Debe informar el Medio de Pago"));

    // Yes, and the cheque list cancelled: nothing changes.
    const int mostrados = operator_.shown().size();
    e->setText("CA");
    operator_.answers({vb::vbYes});
    lista(QString());
    v->CmdConsultar();
    EXPECT_EQ(operator_.shown().size(), mostrados + 1);
    EXPECT_EQ(e->text(), "CA");
    EXPECT_EQ(Celda(1, kColCpte), "CAJA");

    // The bank column of a cheque row.
    Fila(1, {{kColCpte, "CH3"}, {kColImporte, ""}});
    abrir(kColCodBanco);
    lista("Banco Siete");
    v->CmdConsultar();
    EXPECT_EQ(Celda(1, kColCodBanco), "7");
    EXPECT_EQ(Celda(1, kColBanco), "Banco Siete");
    EXPECT_EQ(g->Col(), kColSerie);

    // Cancelled, the bank cell's editor is emptied and still judged.
    abrir(kColCodBanco);
    lista(QString());
    v->CmdConsultar();
    EXPECT_EQ(UltimoMensaje(), "Codigo de Banco: Se requiere un valor");
    EXPECT_TRUE(Abierto());
    EXPECT_EQ(e->text(), "");
}

TEST_F(GrillaPagos, F5InTheEditorRunsOneLookup) {
    Activar();
    v->Utilvex1->setConsultaEnabled(true);
    Fila(1, {{kColCpte, "CH3"}});
    Ir(1, kColCodBanco);
    QTest::keyClick(g, Qt::Key_Space);
    ASSERT_EQ(QApplication::focusWidget(), e);
    operator_.modal([](QDialog&) { return 0; });
    QTest::keyClick(e, Qt::Key_F5);
    EXPECT_EQ(operator_.modalCount(), 1);
    EXPECT_EQ(UltimoMensaje(), "Codigo de Banco: Se requiere un valor");
}

TEST_F(GrillaPagos, ConsultarActsOnlyOnAFieldWithATag) {
    v->ControlActivo = nullptr;
    v->CmdConsultar();
    v->ControlActivo = v->Campo(QStringLiteral("Concepto"));
    v->CmdConsultar();
    EXPECT_TRUE(operator_.shown().isEmpty());
    EXPECT_EQ(operator_.modalCount(), 0);

    // The due-date column goes straight to the calendar; a cancelled calendar
    // leaves the cell as it was, open and unjudged.
    Fila(1, {{kColCpte, "BCO3"}});
    Ir(1, kColVencimiento);
    QTest::keyClick(g, Qt::Key_Space);
    bool lista = false;
    operator_.modal([&lista](QDialog& d) {
        lista = dynamic_cast<Lib_FrmCons3*>(&d) != nullptr;
        return 0;
    });
    v->CmdConsultar();
    EXPECT_EQ(operator_.modalCount(), 1);
    EXPECT_FALSE(lista);
    EXPECT_TRUE(operator_.shown().isEmpty()) << UltimoMensaje().toStdString();
    EXPECT_TRUE(Abierto());
}

TEST_F(GrillaPagos, CreditVouchersAreAddedOnce) {
    v->AgregaGridMP("NCC", "0001", "00000020", "A", false);
    EXPECT_EQ(g->Rows(), 2);
    EXPECT_EQ(Celda(1, kColCpte), "NCC");
    EXPECT_EQ(Celda(1, kColDescripcion), "Nota de Credito de Distribuidora del Litoral");
    EXPECT_EQ(Celda(1, kColSerie), "A");
    EXPECT_EQ(Celda(1, kColNumero), "000100000020");
    EXPECT_EQ(Celda(1, kColImporte), "30,00");
    EXPECT_EQ(v->Panel(4), "0,00");

    // Already on a row: nothing happens. On a row with an account: a new row.
    Fila(2, {{kColCpte, "CAJA"}});
    Ir(2, kColCpte);
    v->AgregaGridMP("NCC", "0001", "00000020", "A", false);
    EXPECT_EQ(g->Rows(), 3);
    Exec("INSERT INTO CO_Cptes_Creditos_Pendientes (Cuenta, TC, SUCURSAL, NUMERO, LETRA, Saldo) VALUES "
         "('2101001', 'NCC', '0001', '00000021', 'A', 5)");
    v->AgregaGridMP("NCC", "0001", "00000021", "A", false);
    EXPECT_EQ(g->Rows(), 4);
    EXPECT_EQ(Celda(3, kColNumero), "000100000021");
    EXPECT_EQ(Celda(2, kColCpte), "CAJA");
}

}  // namespace
