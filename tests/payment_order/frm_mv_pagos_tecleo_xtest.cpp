// The payment window under a real X server, its keys typed at the server's
// keyboard at a fast typist's pace while the program goes on reading them:
// what is typed in one go acts whole, in order, where the operator aimed it, or
// not at all. The keys typed behind F5 are the lookup's or the calendar's, and
// those behind the Enter that opens the quote window are the quote's; those
// typed behind the key that closes such a window (however many rows a list
// still reads) are the payment window's; keys typed ahead of the cost-centre
// window or across the end of a save never act, however long F2 is held; the
// cost-centre window takes the keys in its grid, on the first line's share. An
// amount typed with more decimals than its cell keeps is refused by name, and a
// quote is stored as typed, whether typed or clicked on the window's keypad, or
// refused by name.
#include "payment_order/frm_mv_pagos.h"

#include "cost_centres/frm_confirma_ccosto.h"
#include "app/formatting.h"
#include "cost_centres/reparto_ccosto.h"
#include "lookup/lib_frm_cons3.h"
#include "payment_means/frm_cotiz.h"
#include "payment_means/grilla_pagos.h"
#include "payment_means/uc_teclado_num.h"
#include "payment_order/utilvex.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing/input_gate.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "posting/empresa_demo_test.h"
#include "testsupport/message_boxes.h"
#include "testsupport/teclas_x.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include <xcb/xcb.h>

namespace {

using namespace ModMediosDePago;

// Keys typed in the background, and the moment the program has read them
// all (a mark sent behind them has come through) and handled them (the
// input gate holds none and drops none).
class Escritas : public QAbstractNativeEventFilter {
public:
    Escritas(QWidget& ventana, const QList<int>& teclas, int msPorTecla) : ventana_(ventana), tecleo_(teclas, msPorTecla) {
        qApp->installNativeEventFilter(this);
    }
    Escritas(QWidget& ventana, const testsupport::Tecleo::Sostenida& sostenida) : ventana_(ventana), tecleo_(sostenida) {
        qApp->installNativeEventFilter(this);
    }
    ~Escritas() override { qApp->removeNativeEventFilter(this); }

    bool Leidas() {
        if (!marcada_ && tecleo_.Terminado()) marcada_ = testsupport::Marcar(ventana_, kMarca);
        return vista_ && ui::testing::TakesKeys();
    }
    bool Tecleadas() { return tecleo_.Tecleado() && marcada_; }

    bool nativeEventFilter(const QByteArray& tipo, void* mensaje, qintptr*) override {
        if (tipo != "xcb_generic_event_t") return false;
        const auto* evento = static_cast<const xcb_client_message_event_t*>(mensaje);
        if ((evento->response_type & ~0x80) != XCB_CLIENT_MESSAGE || evento->format != 32 ||
            evento->data.data32[0] != kMarca)
            return false;
        vista_ = true;
        return true;
    }

private:
    static constexpr quint32 kMarca = 0x4d56;
    QWidget& ventana_;
    testsupport::Tecleo tecleo_;
    bool marcada_ = false;
    bool vista_ = false;
};

// The keys of a text: a capital with Shift.
QList<int> Letras(const QString& texto) {
    QList<int> teclas;
    for (const QChar c : texto) {
        const int tecla = c.toUpper().unicode();
        teclas << (c.isUpper() ? (Qt::SHIFT | Qt::Key(tecla)).toCombined() : tecla);
    }
    return teclas;
}

// Runs `alRecibir` with the widget that is handed a press of `tecla`, before
// the widget acts on it.
class FiltroDeTecla : public QObject {
public:
    FiltroDeTecla(int tecla, std::function<void(QWidget&)> alRecibir) : tecla_(tecla), alRecibir_(std::move(alRecibir)) {
        qApp->installEventFilter(this);
    }
    ~FiltroDeTecla() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::KeyPress && objeto->isWidgetType() &&
            static_cast<QKeyEvent*>(evento)->key() == tecla_)
            alRecibir_(*static_cast<QWidget*>(objeto));
        return false;
    }

private:
    int tecla_;
    std::function<void(QWidget&)> alRecibir_;
};

class TecleoUnderX : public postingtest::EmpresaDemoTest {
protected:
    void SetUp() override {
        postingtest::EmpresaDemoTest::SetUp();
        // Real boxes and windows: the scripted operator restores these seams when the test ends.
        vb::SetMsgBoxHandler({});
        vb::SetModalHandler({});
    }

    void TearDown() override {
        if (w_) w_->hide();
        w_.reset();
        postingtest::EmpresaDemoTest::TearDown();
    }

    QLineEdit* Campo(const char* nombre) const { return w_->Campo(QLatin1String(nombre)); }

    // A new order, the cursor in its account.
    void Abrir() {
        w_ = std::make_unique<FrmMvPagos>();
        w_->CargarFormulario();
        ASSERT_TRUE(testsupport::ShowActive(*w_));
        w_->Utilvex1_click(QStringLiteral("NUEVO"));
        QLineEdit* cuenta = Campo("CABCUENTA");
        ASSERT_TRUE(testsupport::WaitUntil([cuenta] { return QApplication::focusWidget() == cuenta; }));
    }

    // The supplier's account typed after its pretyped title, and Enter.
    void Proveedor(const char* tecleada, const char* nombre) {
        ASSERT_TRUE(testsupport::EscribirAlFoco(QLatin1String(tecleada)));
        ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return));
        ASSERT_EQ(Campo("CABNOMBRE")->text(), QLatin1String(nombre));
    }

    // A new order to Papelera Rosario, Enter on to Fecha and `tecleada` typed over the date it held.
    void EnLaFecha(const QString& tecleada) {
        ASSERT_NO_FATAL_FAILURE(Abrir());
        ASSERT_NO_FATAL_FAILURE(Proveedor(".002", "Papelera Rosario S.R.L."));
        ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return));
        QLineEdit* fecha = Campo("Fecha");
        ASSERT_TRUE(testsupport::WaitUntil([fecha] { return QApplication::focusWidget() == fecha; }));
        fecha->selectAll();
        ASSERT_TRUE(testsupport::EscribirAlFoco(tecleada));
    }

    // From the header to the grid, and a cash row of 1000 (or another amount).
    void FilaDeCaja(const QString& importe = QStringLiteral("1000")) {
        ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return, Qt::ShiftModifier));
        ASSERT_TRUE(testsupport::WaitUntil([this] { return w_->MSFlexGrid2->isAncestorOf(QApplication::focusWidget()); }));
        for (const QString& texto : {QStringLiteral("CAJA"), importe}) {
            ASSERT_TRUE(testsupport::EscribirAlFoco(texto));
            ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return));
        }
        ASSERT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColImporte), importe + QStringLiteral(",00"));
    }

    // A new order to Papelera Rosario, "USD" typed in its grid's first cell.
    void AlDolar() {
        ASSERT_NO_FATAL_FAILURE(Abrir());
        ASSERT_NO_FATAL_FAILURE(Proveedor(".002", "Papelera Rosario S.R.L."));
        ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return, Qt::ShiftModifier));
        ASSERT_TRUE(testsupport::WaitUntil([this] { return w_->MSFlexGrid2->isAncestorOf(QApplication::focusWidget()); }));
        ASSERT_TRUE(testsupport::EscribirAlFoco(QStringLiteral("USD")));
    }

    // In the quote window: 1200 in its quote box, Enter, 10 in its quantity, Enter.
    static QList<int> Cotizacion1200Por10() {
        return {Qt::Key_1, Qt::Key_2, Qt::Key_0, Qt::Key_0, Qt::Key_Return, Qt::Key_1, Qt::Key_0, Qt::Key_Return};
    }

    // The amount and quote of the last order's line of an account.
    QString LineaDe(const char* cuenta) {
        return postingtest::Filas(admin_, QStringLiteral("SELECT Importe, Cotizacion FROM MV_ASIENTOS WHERE Cuenta = '") +
                                              QLatin1String(cuenta) + QStringLiteral("' ORDER BY ID DESC"))
            .value(0);
    }
    // The payment lines of the last order stored: account, amount and quote.
    QStringList LineasDePago() {
        return postingtest::Filas(
            admin_, QStringLiteral("SELECT Cuenta, Importe, Cotizacion FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG' AND [DEBE-HABER] = 'H' "
                                   "AND NUMERO = (SELECT MAX(NUMERO) FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG') "
                                   "ORDER BY Secuencia"));
    }

    // The payment lines of the last order stored: account, amount and due date.
    QStringList VencimientosDePago() {
        return postingtest::Filas(
            admin_, QStringLiteral("SELECT Cuenta, Importe, CONVERT(varchar(10), Vencimiento, 120) FROM MV_ASIENTOS "
                                   "WHERE LTRIM(TC) = 'OPG' AND [DEBE-HABER] = 'H' "
                                   "AND NUMERO = (SELECT MAX(NUMERO) FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG') "
                                   "ORDER BY Secuencia"));
    }
    // The cost-centre split of the last entry stored: cost centre, percentage and amount.
    QStringList RepartoGuardado() {
        return postingtest::Filas(
            admin_, QStringLiteral("SELECT CCosto, Porcentaje, Importe FROM MV_ASIENTOSCCOSTO WHERE [NUMERO ASIENTO] = "
                                   "(SELECT MAX([NUMERO ASIENTO]) FROM MV_ASIENTOSCCOSTO) ORDER BY CCosto"));
    }

    // An order of 1000 in cash to Transportes Andinos, whose save asks for its cost-centre split.
    void OrdenConReparto() {
        ASSERT_NO_FATAL_FAILURE(Abrir());
        ASSERT_NO_FATAL_FAILURE(Proveedor(".003", "Transportes Andinos S.A."));
        ASSERT_NO_FATAL_FAILURE(FilaDeCaja());
    }

    // The operator at the cost-centre window: `atender` runs once every key
    // typed has been read, with the window on the screen and taking keys. Waits
    // until the save has ended.
    void EnLaVentanaDeReparto(Escritas& escritas, const std::function<void(FrmConfirmaCCosto&)>& atender) {
        bool atendido = false;
        QTimer operador;
        operador.setInterval(20);
        QObject::connect(&operador, &QTimer::timeout, [&] {
            auto* ventana = qobject_cast<FrmConfirmaCCosto*>(QApplication::activeModalWidget());
            if (!ventana || atendido || !escritas.Leidas()) return;
            atendido = true;
            if (testsupport::ShowActive(*ventana)) atender(*ventana);
        });
        operador.start();
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return atendido && escritas.Leidas() && !QApplication::activeModalWidget(); }, 60000));
        EXPECT_TRUE(atendido);
    }

    std::unique_ptr<FrmMvPagos> w_;
};

// F5 in the account and a supplier's name and Enter typed at once, then the
// order at a normal pace: the list takes the whole name, Enter the row it
// names, and the order is stored on that supplier.
TEST_F(TecleoUnderX, ANameTypedBehindF5PicksItsSupplier) {
    const struct {
        const char* nombre;
        int ms;
        const char* cuenta;
        const char* proveedor;
    } casos[] = {
        {"Papelera", 20, "2.1.01.002", "Papelera Rosario S.R.L."},
        {"Papelera", 80, "2.1.01.002", "Papelera Rosario S.R.L."},
        {"Distribuidora", 20, "2.1.01.001", "Distribuidora del Litoral S.A."},
        {"Distribuidora", 80, "2.1.01.001", "Distribuidora del Litoral S.A."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.nombre) + " at " + std::to_string(c.ms) + " ms a key");
        ASSERT_NO_FATAL_FAILURE(Abrir());
        testsupport::MessageBoxAnswerer cajas;
        Escritas escritas(*w_, QList<int>{Qt::Key_F5} + Letras(QLatin1String(c.nombre)) + QList<int>{Qt::Key_Return}, c.ms);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return escritas.Leidas() && !QApplication::activeModalWidget(); },
                                           60000));
        ASSERT_TRUE(escritas.Tecleadas());
        EXPECT_EQ(Campo("CABCUENTA")->text(), QLatin1String(c.cuenta));
        ASSERT_EQ(Campo("CABNOMBRE")->text(), QLatin1String(c.proveedor));
        // The list closed: the window it leaves takes the keyboard again (no window manager here does it).
        ASSERT_TRUE(testsupport::ShowActive(*w_));
        ASSERT_NO_FATAL_FAILURE(FilaDeCaja());
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        w_->Utilvex1_click(QStringLiteral("GRABAR"));
        ASSERT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_EQ(Rows(QStringLiteral("SELECT Cuenta FROM V_MV_CPTE ORDER BY IDCOMPROBANTE DESC")).value(0).value(0),
                  QLatin1String(c.cuenta));
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        w_.reset();
    }
}

// A dollar row: Enter on its code opens the quote window, and the quote and
// quantity typed behind that Enter at once go there whole, over the quote the
// window proposes (which it selects), or over the quote selected with Ctrl+A;
// Aceptar and F2 store the quote as typed.
TEST_F(TecleoUnderX, AQuoteTypedBehindTheEnterThatOpensItsWindowIsStoredAsTyped) {
    const struct {
        const char* caso;
        QList<int> antes;  // typed after the Enter, before the quote
        int ms;
    } casos[] = {
        {"over the proposed quote", {}, 20},
        {"over the proposed quote", {}, 80},
        {"after Ctrl+A", {(Qt::CTRL | Qt::Key_A).toCombined()}, 20},
        {"after Ctrl+A", {(Qt::CTRL | Qt::Key_A).toCombined()}, 80},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.caso) + " at " + std::to_string(c.ms) + " ms a key");
        ASSERT_NO_FATAL_FAILURE(AlDolar());
        testsupport::MessageBoxAnswerer cajas;

        QString cotizacion, importe;
        QTimer operador;
        operador.setInterval(20);
        std::unique_ptr<Escritas> escritas;
        QObject::connect(&operador, &QTimer::timeout, [&] {
            auto* ventana = qobject_cast<FrmCotiz*>(QApplication::activeModalWidget());
            if (!ventana || !escritas || !escritas->Leidas() || !cotizacion.isNull()) return;
            cotizacion = ventana->TxtCotiz->text();
            importe = ventana->TxtImporte->text();
            ventana->CmdOK->click();
        });
        operador.start();
        escritas = std::make_unique<Escritas>(
            *w_, QList<int>{Qt::Key_Return} + c.antes + Cotizacion1200Por10(), c.ms);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return !cotizacion.isNull() && escritas->Leidas() && !QApplication::activeModalWidget(); }, 60000));
        operador.stop();
        ASSERT_TRUE(escritas->Tecleadas());
        EXPECT_EQ(cotizacion, "1200");
        EXPECT_EQ(importe, "12000,00");

        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        w_->Utilvex1_click(QStringLiteral("GRABAR"));
        ASSERT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_EQ(LineaDe("1.1.01.003"), "12000|1200");
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        w_.reset();
    }
}

// The quote window closed by Aceptar's letter with the next keys typed on at
// once: they act, in order, in the payment window it leaves. F2 saves the
// order; a cash row typed behind Alt+A is the grid's next row, whole.
TEST_F(TecleoUnderX, KeysTypedBehindAceptarActInThePaymentWindow) {
    const struct {
        const char* caso;
        QList<int> detras;  // typed behind Alt+A
        int ms;
        QStringList lineas;  // the stored payment lines: account, amount and quote
    } casos[] = {
        {"F2", {Qt::Key_F2}, 20, {"1.1.01.003|12000|1200"}},
        {"F2", {Qt::Key_F2}, 60, {"1.1.01.003|12000|1200"}},
        {"a cash row", Letras(QStringLiteral("CAJA")) + QList<int>{Qt::Key_Return, Qt::Key_5, Qt::Key_Return}, 30,
         {"1.1.01.003|12000|1200", "1.1.01.001|5|1"}},
        {"a cash row", Letras(QStringLiteral("CAJA")) + QList<int>{Qt::Key_Return, Qt::Key_5, Qt::Key_Return}, 10,
         {"1.1.01.003|12000|1200", "1.1.01.001|5|1"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.caso) + " at " + std::to_string(c.ms) + " ms a key");
        ASSERT_NO_FATAL_FAILURE(AlDolar());
        testsupport::MessageBoxAnswerer cajas;
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        const bool guarda = c.detras.contains(Qt::Key_F2);
        Escritas escritas(*w_,
                          QList<int>{Qt::Key_Return} + Cotizacion1200Por10() +
                              QList<int>{(Qt::ALT | Qt::Key_A).toCombined()} + c.detras,
                          c.ms);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                return escritas.Leidas() && !QApplication::activeModalWidget() &&
                       (!guarda || !w_->Utilvex1->GrabarEnabled());
            },
            60000));
        ASSERT_TRUE(escritas.Tecleadas());
        if (!guarda) {
            EXPECT_EQ(w_->MSFlexGrid2->TextMatrix(2, kColImporte), "5,00");
            w_->Utilvex1_click(QStringLiteral("GRABAR"));
        }
        ASSERT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_EQ(LineasDePago(), c.lineas);
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        w_.reset();
    }
}

// An amount typed on from the end of the cell's 2000,00 (Enter opens the
// editor on it, End keeps it to be edited): "2000,002500" has more decimals
// than the cell keeps, and it is refused by name, the editor still holding it,
// never stored as 2000.
TEST_F(TecleoUnderX, AnAmountWithMoreDecimalsThanTheCellKeepsIsRefusedByName) {
    for (const int ms : {20, 80}) {
        SCOPED_TRACE(std::to_string(ms) + " ms a key");
        ASSERT_NO_FATAL_FAILURE(Abrir());
        ASSERT_NO_FATAL_FAILURE(Proveedor(".002", "Papelera Rosario S.R.L."));
        ASSERT_NO_FATAL_FAILURE(FilaDeCaja(QStringLiteral("2000")));
        w_->MSFlexGrid2->setRow(1);
        w_->MSFlexGrid2->setCol(kColImporte);
        testsupport::MessageBoxAnswerer cajas({testsupport::BoxAnswer::Key(Qt::Key_Return)});
        Escritas escritas(*w_, {Qt::Key_Return, Qt::Key_End, Qt::Key_2, Qt::Key_5, Qt::Key_0, Qt::Key_0, Qt::Key_Return},
                          ms);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return escritas.Leidas() && !cajas.shown().isEmpty() && !QApplication::activeModalWidget(); },
            60000));
        ASSERT_TRUE(escritas.Tecleadas());
        ASSERT_EQ(cajas.shown().size(), 1);
        EXPECT_EQ(cajas.shown()[0].text, "Campo Importe: El importe admite hasta 2 decimales");
        EXPECT_TRUE(w_->txtEdit2->isVisible());
        EXPECT_EQ(w_->txtEdit2->text(), "2000,002500");
        EXPECT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColImporte), "2000,00");
        w_.reset();
    }
}

// The demo company with a hundred thousand more accounts that may be a
// supplier, all listed before the demo's own.
class TecleoEnListaLarga : public TecleoUnderX {
protected:
    ado::testing::TestDatabaseOptions DatabaseOptions() const override {
        ado::testing::TestDatabaseOptions options = TecleoUnderX::DatabaseOptions();
        options.schemaSql = datatest::SourceText("db/schema.sql") +
                            QStringLiteral("\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                                           "INSERT INTO MA_CUENTAS (Codigo, Descripcion) "
                                           "SELECT printf('9.9.%06d', i), printf('Acreedor %06d', i) FROM n;\n");
        return options;
    }
};

// F5 in the account, a supplier's name, Enter and the whole order behind them
// typed on at once, on a list that must read a hundred thousand rows up to
// the name: the list takes the name and the supplier it names, and the keys
// typed behind its Enter act in the payment window, in order; the order is
// stored whole on that supplier.
TEST_F(TecleoEnListaLarga, AnOrderTypedBehindTheEnterOfALongListIsStoredWhole) {
    for (const int ms : {30, 150}) {
        SCOPED_TRACE(std::to_string(ms) + " ms a key");
        ASSERT_NO_FATAL_FAILURE(Abrir());
        testsupport::MessageBoxAnswerer cajas;
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        Escritas escritas(*w_,
                          QList<int>{Qt::Key_F5} + Letras(QStringLiteral("Papelera")) +
                              QList<int>{Qt::Key_Return, (Qt::SHIFT | Qt::Key_Return).toCombined()} +
                              Letras(QStringLiteral("CAJA")) +
                              QList<int>{Qt::Key_Return, Qt::Key_1, Qt::Key_0, Qt::Key_0, Qt::Key_Return, Qt::Key_F2},
                          ms);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                return escritas.Leidas() && !QApplication::activeModalWidget() && !w_->Utilvex1->GrabarEnabled();
            },
            60000));
        ASSERT_TRUE(escritas.Tecleadas());
        ASSERT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_EQ(Rows(QStringLiteral("SELECT Cuenta FROM V_MV_CPTE ORDER BY IDCOMPROBANTE DESC")).value(0).value(0),
                  QLatin1String("2.1.01.002"));
        EXPECT_EQ(LineasDePago(), QStringList{"1.1.01.001|100|1"});
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        w_.reset();
    }
}

// The order typed on while the list is still handling the Enter that picks
// its supplier (a slow computer reads the rows up to the name, or closes the
// list, long after the key): the keys reach the list's window before the
// program has given the keyboard back, and act in the payment window, in
// order; the order is stored whole on that supplier.
TEST_F(TecleoUnderX, AnOrderTypedWhileTheListHandlesItsEnterIsStoredWhole) {
    const QList<int> caja = Letras(QStringLiteral("CAJA")) + QList<int>{Qt::Key_Return, Qt::Key_1, Qt::Key_0, Qt::Key_0,
                                                                      Qt::Key_Return};
    const QList<int> dolar = Letras(QStringLiteral("USD")) + QList<int>{Qt::Key_Return} + Cotizacion1200Por10() +
                             QList<int>{(Qt::ALT | Qt::Key_A).toCombined()};
    const struct {
        const char* caso;
        QList<int> orden;  // typed behind the list's Enter, before F2
        int ms;
        QStringList lineas;  // the stored payment lines: account, amount and quote
    } casos[] = {
        {"a cash row", caja, 20, {"1.1.01.001|100|1"}},
        {"a cash row", caja, 150, {"1.1.01.001|100|1"}},
        {"a dollar row, through the quote window", dolar, 20, {"1.1.01.003|12000|1200"}},
        {"a dollar row, through the quote window", dolar, 150, {"1.1.01.003|12000|1200"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.caso) + " at " + std::to_string(c.ms) + " ms a key");
        ASSERT_NO_FATAL_FAILURE(Abrir());
        testsupport::MessageBoxAnswerer cajas;
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        // The list takes its Enter; before it acts on it, the rest of the order is typed.
        bool tecleado = false;
        FiltroDeTecla enElEnter(Qt::Key_Return, [&](QWidget& receptor) {
            if (tecleado || !qobject_cast<Lib_FrmCons3*>(receptor.window())) return;
            testsupport::Tecleo resto(QList<int>{(Qt::SHIFT | Qt::Key_Return).toCombined()} + c.orden +
                                          QList<int>{Qt::Key_F2},
                                      c.ms);
            tecleado = resto.Tecleado();
        });
        // The name and Enter are typed once the list is on the screen and takes keys.
        Escritas f5(*w_, {Qt::Key_F5}, 0);
        std::unique_ptr<Escritas> escritas;
        QTimer operador;
        operador.setInterval(20);
        QObject::connect(&operador, &QTimer::timeout, [&] {
            if (escritas || !f5.Leidas() || !qobject_cast<Lib_FrmCons3*>(QApplication::activeModalWidget())) return;
            escritas = std::make_unique<Escritas>(*w_, Letras(QStringLiteral("Papelera")) + QList<int>{Qt::Key_Return}, 20);
        });
        operador.start();
        // A window left waiting for keys that never come fails the case instead of hanging it.
        QTimer vigia;
        vigia.setSingleShot(true);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (QWidget* ventana = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "still open: " << ventana->metaObject()->className();
                ventana->close();
            }
        });
        vigia.start(60000);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                return escritas && tecleado && escritas->Leidas() && !QApplication::activeModalWidget() &&
                       !w_->Utilvex1->GrabarEnabled();
            },
            60000));
        operador.stop();
        vigia.stop();
        ASSERT_TRUE(escritas);
        ASSERT_TRUE(escritas->Tecleadas());
        ASSERT_TRUE(tecleado);
        ASSERT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_EQ(Rows(QStringLiteral("SELECT Cuenta FROM V_MV_CPTE ORDER BY IDCOMPROBANTE DESC")).value(0).value(0),
                  QLatin1String("2.1.01.002"));
        EXPECT_EQ(LineasDePago(), c.lineas);
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        w_.reset();
    }
}

// F5 on a typed date and the arrows and Enter typed behind it: the calendar
// moves as many days as were typed, and Enter takes that day.
TEST_F(TecleoUnderX, TheArrowsTypedBehindF5MoveTheCalendarAsManyDays) {
    for (const int ms : {20, 250}) {
        SCOPED_TRACE(std::to_string(ms) + " ms a key");
        ASSERT_NO_FATAL_FAILURE(EnLaFecha(QStringLiteral("10/12/2026")));
        QLineEdit* fecha = Campo("Fecha");
        testsupport::MessageBoxAnswerer cajas;
        Escritas escritas(*w_, {Qt::Key_F5, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}, ms);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return escritas.Leidas() && !QApplication::activeModalWidget(); },
                                           60000));
        ASSERT_TRUE(escritas.Tecleadas());
        EXPECT_EQ(fecha->text(), "13/12/2026");
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        w_.reset();
    }
}

// The calendar closed by Enter (on the day the arrows chose) or by Esc (on
// no day), with the next field's text typed on at once: the date field takes
// the day, or keeps its own, and the keys behind the closing key act in the
// payment window, in order: an Enter there goes on to Concepto, which takes
// the rest.
TEST_F(TecleoUnderX, KeysTypedBehindTheKeyThatClosesTheCalendarActInThePaymentWindow) {
    const struct {
        const char* caso;
        QList<int> teclas;
        const char* fecha;
    } casos[] = {
        {"Enter", QList<int>{Qt::Key_F5, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return} + Letras(QStringLiteral("Pago")),
         "12/12/2026"},
        {"Esc", QList<int>{Qt::Key_F5, Qt::Key_Right, Qt::Key_Escape, Qt::Key_Return} + Letras(QStringLiteral("Pago")),
         "10/12/2026"},
    };
    for (const auto& c : casos) {
        for (const int ms : {20, 80}) {
            SCOPED_TRACE(std::string(c.caso) + " at " + std::to_string(ms) + " ms a key");
            ASSERT_NO_FATAL_FAILURE(EnLaFecha(QStringLiteral("10/12/2026")));
            QLineEdit* fecha = Campo("Fecha");
            testsupport::MessageBoxAnswerer cajas;
            Escritas escritas(*w_, c.teclas, ms);
            EXPECT_TRUE(testsupport::WaitUntil(
                [&] { return escritas.Leidas() && !QApplication::activeModalWidget(); }, 60000));
            ASSERT_TRUE(escritas.Tecleadas());
            EXPECT_EQ(fecha->text(), QLatin1String(c.fecha));
            EXPECT_EQ(Campo("Concepto")->text(), "Pago");
            EXPECT_EQ(QApplication::focusWidget(), Campo("Concepto"));
            EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
            w_.reset();
        }
    }
}

// A header field holding as many characters as it takes refuses one more by
// name, in the grid editor's words, and keeps its text; typed over its
// selected text, what is typed replaces it.
TEST_F(TecleoUnderX, AHeaderFieldRefusesByNameACharacterBeyondItsLength) {
    const struct {
        const char* caso;
        QList<int> teclas;  // typed on Fecha, which holds 10/12/2026 selected
        const char* fecha;
        QString rechazo;  // "" when taken
    } casos[] = {
        {"one more at its end", {Qt::Key_End, Qt::Key_1}, "10/12/2026", "Campo Fecha: admite hasta 10 caracteres"},
        {"typed over it", Letras(QStringLiteral("12/12/2026")), "12/12/2026", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_NO_FATAL_FAILURE(EnLaFecha(QStringLiteral("10/12/2026")));
        QLineEdit* fecha = Campo("Fecha");
        fecha->selectAll();
        testsupport::MessageBoxAnswerer cajas(c.rechazo.isEmpty() ? QList<testsupport::BoxAnswer>{}
                                                                  : QList{testsupport::BoxAnswer::Key(Qt::Key_Return)});
        Escritas escritas(*w_, c.teclas, 30);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return escritas.Leidas() && !QApplication::activeModalWidget(); },
                                           60000));
        ASSERT_TRUE(escritas.Tecleadas());
        QStringList vistas;
        for (const auto& caja : cajas.shown()) vistas << caja.text;
        EXPECT_EQ(vistas, c.rechazo.isEmpty() ? QStringList() : QStringList{c.rechazo});
        EXPECT_EQ(fecha->text(), QLatin1String(c.fecha));
        w_.reset();
    }
}

// A header field reached with its value (by Enter from the field before it, or
// by Shift+Tab from the one after it) shows the value whole and selected: what
// is typed over it replaces it, and Home, End or an arrow key keeps it to be
// edited there. The order is stored with the field as typed.
TEST_F(TecleoUnderX, WhatIsTypedOverAHeaderFieldsValueReplacesItOrEditsIt) {
    const QList<int> alConcepto = {Qt::Key_Return, Qt::Key_Return};  // from the supplier's name, through Fecha
    const QList<int> aLaFecha = {Qt::Key_Return};
    const QList<int> deVueltaALaFecha = alConcepto + QList<int>{(Qt::SHIFT | Qt::Key_Tab).toCombined()};
    const struct {
        const char* caso;
        const char* campo;
        const char* valor;    // the field's value before it is reached
        QList<int> llegada;   // the keys that reach it
        QList<int> teclas;    // typed there
        const char* fecha;    // the order's stored date
        const char* detalle;  // and concept
    } casos[] = {
        {"Fecha, Home", "Fecha", "1/12/2026", aLaFecha, {Qt::Key_Home, Qt::Key_0}, "2026-12-01", "Pago"},
        {"Fecha, Left", "Fecha", "1/12/2026", aLaFecha, {Qt::Key_Left, Qt::Key_0}, "2026-12-01", "Pago"},
        {"Fecha, End", "Fecha", "01/12/202", aLaFecha, {Qt::Key_End, Qt::Key_6}, "2026-12-01", "Pago"},
        {"Fecha, Right", "Fecha", "01/12/202", aLaFecha, {Qt::Key_Right, Qt::Key_6}, "2026-12-01", "Pago"},
        {"Fecha, typed over", "Fecha", "10/12/2026", aLaFecha, Letras(QStringLiteral("05/12/2026")), "2026-12-05", "Pago"},
        {"Fecha by Shift+Tab, Home", "Fecha", "1/12/2026", deVueltaALaFecha, {Qt::Key_Home, Qt::Key_0}, "2026-12-01",
         "Pago"},
        {"Concepto, Home", "Concepto", "Pago", alConcepto, QList<int>{Qt::Key_Home} + Letras(QStringLiteral("X")),
         "2026-12-10", "XPago"},
        {"Concepto, End", "Concepto", "Pago", alConcepto, QList<int>{Qt::Key_End} + Letras(QStringLiteral("s")), "2026-12-10",
         "Pagos"},
        {"Concepto, typed over", "Concepto", "Pago", alConcepto, Letras(QStringLiteral("Otro")), "2026-12-10", "Otro"},
        {"Concepto with a leading blank, typed over", "Concepto", " Pago", alConcepto, Letras(QStringLiteral("Otro")),
         "2026-12-10", "Otro"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_NO_FATAL_FAILURE(Abrir());
        ASSERT_NO_FATAL_FAILURE(Proveedor(".002", "Papelera Rosario S.R.L."));
        Campo("Fecha")->setText(QStringLiteral("10/12/2026"));
        Campo("Concepto")->setText(QStringLiteral("Pago"));
        Campo(c.campo)->setText(QLatin1String(c.valor));
        testsupport::MessageBoxAnswerer cajas;
        Escritas escritas(*w_, c.llegada + c.teclas + QList<int>{Qt::Key_Return}, 30);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return escritas.Leidas() && !QApplication::activeModalWidget(); },
                                           60000));
        ASSERT_TRUE(escritas.Tecleadas());
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        ASSERT_NO_FATAL_FAILURE(FilaDeCaja());
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        w_->Utilvex1_click(QStringLiteral("GRABAR"));
        ASSERT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_EQ(Rows(QStringLiteral("SELECT CONVERT(varchar(10), Fecha, 120) FROM V_MV_CPTE ORDER BY IDCOMPROBANTE DESC"))
                      .value(0)
                      .value(0),
                  QLatin1String(c.fecha));
        EXPECT_EQ(postingtest::Filas(admin_, QStringLiteral("SELECT DISTINCT Detalle FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG' AND "
                                                            "NUMERO = (SELECT MAX(NUMERO) FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG')")),
                  QStringList{QLatin1String(c.detalle)});
        w_.reset();
    }
}

// An editor opened on a cell's value (by Enter, the space bar or Backspace)
// shows the value selected: what is typed over it replaces it, Home or an
// arrow key keeps it to be edited, and the order is stored with what was
// typed. A character the editor cannot take, its column's length reached, is
// refused by name, and the cell keeps its value.
TEST_F(TecleoUnderX, WhatIsTypedOverACellsValueReplacesItOrIsRefusedByName) {
    const auto fecha = [](int dias) { return QDate::currentDate().addDays(dias); };
    const QString vence = fecha(20).toString(QStringLiteral("dd/MM/yyyy"));
    const QString otra = fecha(25).toString(QStringLiteral("dd/MM/yyyy"));
    const auto linea = [&](const char* importe, int dias) {
        return QStringLiteral("1.1.02.002|") + QLatin1String(importe) + QLatin1Char('|') +
               fecha(dias).toString(Qt::ISODate);
    };
    const struct {
        const char* caso;
        int columna;
        QList<int> teclas;
        QString rechazo;  // "" when taken
        QStringList lineas;
    } casos[] = {
        {"an amount reached by Enter", kColImporte, {Qt::Key_Return, Qt::Key_5, Qt::Key_0, Qt::Key_Return}, "",
         {linea("50", 20)}},
        {"an amount reached by the space bar", kColImporte, {Qt::Key_Space, Qt::Key_5, Qt::Key_0, Qt::Key_Return}, "",
         {linea("50", 20)}},
        {"an amount reached by Backspace", kColImporte, {Qt::Key_Backspace, Qt::Key_5, Qt::Key_0, Qt::Key_Return},
         "", {linea("50", 20)}},
        {"an amount reached by Enter, Home", kColImporte, {Qt::Key_Return, Qt::Key_Home, Qt::Key_1, Qt::Key_Return}, "",
         {linea("1700", 20)}},
        {"an amount reached by Enter, Left", kColImporte, {Qt::Key_Return, Qt::Key_Left, Qt::Key_1, Qt::Key_Return}, "",
         {linea("1700", 20)}},
        {"a due date reached by Enter", kColVencimiento, QList<int>{Qt::Key_Return} + Letras(otra) + QList<int>{Qt::Key_Return},
         "", {linea("700", 25)}},
        {"a due date reached by Enter, one more character at its end", kColVencimiento,
         {Qt::Key_Return, Qt::Key_End, Qt::Key_1}, "Campo Vencimiento: admite hasta 10 caracteres", {linea("700", 20)}},
    };
    int cheque = 1001;  // each order stores its cheque
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        testsupport::MessageBoxAnswerer cajas(c.rechazo.isEmpty() ? QList<testsupport::BoxAnswer>{}
                                                                  : QList{testsupport::BoxAnswer::Key(Qt::Key_Return)});
        ASSERT_NO_FATAL_FAILURE(Abrir());
        ASSERT_NO_FATAL_FAILURE(Proveedor(".002", "Papelera Rosario S.R.L."));
        ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return, Qt::ShiftModifier));
        ASSERT_TRUE(testsupport::WaitUntil([this] { return w_->MSFlexGrid2->isAncestorOf(QApplication::focusWidget()); }));
        // An own cheque of 700 due in 20 days; its empty Clearing takes 48.
        for (const QString& texto : {QStringLiteral("CH1"), QStringLiteral("A"), QString::number(cheque++), vence,
                                     QStringLiteral("700"), QString()}) {
            if (!texto.isEmpty()) ASSERT_TRUE(testsupport::EscribirAlFoco(texto));
            ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return));
        }
        ASSERT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColImporte), "700,00");
        ASSERT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColVencimiento), vence);
        w_->MSFlexGrid2->setRow(1);
        w_->MSFlexGrid2->setCol(c.columna);
        ASSERT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        Escritas escritas(*w_, c.teclas, 30);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return escritas.Leidas() && !QApplication::activeModalWidget(); },
                                           60000));
        ASSERT_TRUE(escritas.Tecleadas());
        if (c.rechazo.isEmpty()) {
            EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        } else {
            ASSERT_EQ(cajas.shown().size(), 1);
            EXPECT_EQ(cajas.shown()[0].text, c.rechazo);
            // The editor still holds the value whole; Enter accepts it.
            ASSERT_TRUE(testsupport::ShowActive(*w_));
            EXPECT_EQ(w_->txtEdit2->text(), vence);
            ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return));
        }
        EXPECT_TRUE(w_->txtEdit2->isHidden());
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        w_->Utilvex1_click(QStringLiteral("GRABAR"));
        ASSERT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_EQ(VencimientosDePago(), c.lineas);
        w_.reset();
    }
}

// The split window's share and amount cells: Enter opens the editor on the
// line's value, selected, so that what is typed replaces it; Up accepts the
// second line's, and F2 stores the split as typed.
TEST_F(TecleoUnderX, AShareTypedOverTheSplitWindowsValueIsStoredAsTyped) {
    const QList<int> quinientos = {Qt::Key_Return, Qt::Key_5, Qt::Key_0, Qt::Key_0};
    const struct {
        const char* caso;
        QList<int> teclas;  // typed on the first line's share, where the window opens
        QStringList reparto;
    } casos[] = {
        // Enter on the first amount goes on to the second line's cost centre.
        {"the amounts",
         QList<int>{Qt::Key_Right} + quinientos + QList<int>{Qt::Key_Return, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} +
             quinientos + QList<int>{Qt::Key_Up, Qt::Key_F2},
         {"1|50|500", "2|50|500"}},
        // Enter on the first share goes on to its amount.
        {"the percentages",
         {Qt::Key_Return, Qt::Key_6, Qt::Key_0, Qt::Key_Return, Qt::Key_Down, Qt::Key_Left, Qt::Key_Return, Qt::Key_4,
          Qt::Key_0, Qt::Key_Up, Qt::Key_F2},
         {"1|60|600", "2|40|400"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_NO_FATAL_FAILURE(OrdenConReparto());
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        testsupport::MessageBoxAnswerer cajas;
        QString abierta;
        Escritas f2(*w_, {Qt::Key_F2}, 0);
        EnLaVentanaDeReparto(f2, [&](FrmConfirmaCCosto& ventana) {
            abierta = ventana.FgCCosto->TextMatrix(1, ModCCosto::kColImporte);
            Escritas teclas(*w_, c.teclas, 30);
            EXPECT_TRUE(testsupport::WaitUntil([&] { return teclas.Leidas() && !ventana.isVisible(); }, 60000));
        });
        EXPECT_EQ(abierta, "700,00");
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        ASSERT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_EQ(RepartoGuardado(), c.reparto);
        w_.reset();
    }
}

// F5 on a date the field takes, in any of its forms, under a short date of
// two or of four digits for the year: the calendar opens on that date, the
// arrows typed behind F5 move from it, the day chosen moves the cursor on to
// Concepto, and the order is stored on that day.
TEST_F(TecleoUnderX, TheCalendarOpensOnTheDateTheFieldHoldsInEveryFormItTakes) {
    const struct {
        const char* formato;
        const char* tecleada;
        const char* mostrada;
    } casos[] = {
        {"dd/MM/yy", "10/12/2026", "12/12/26"},
        {"dd/MM/yy", "10/12/26", "12/12/26"},
        {"dd/MM/yyyy", "10/12/26", "12/12/2026"},
        {"dd/MM/yyyy", "2026-12-10", "12/12/2026"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tecleada) + " under " + c.formato);
        vb::RegionalSettings regional;
        regional.shortDateFormat = QLatin1String(c.formato);
        vb::RegionalSettings::Set(regional);
        ASSERT_NO_FATAL_FAILURE(EnLaFecha(QLatin1String(c.tecleada)));
        QLineEdit* fecha = Campo("Fecha");
        testsupport::MessageBoxAnswerer cajas;
        Escritas escritas(*w_, {Qt::Key_F5, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}, 30);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return escritas.Leidas() && !QApplication::activeModalWidget(); },
                                           60000));
        ASSERT_TRUE(escritas.Tecleadas());
        EXPECT_EQ(fecha->text(), QLatin1String(c.mostrada));
        EXPECT_EQ(QApplication::focusWidget(), Campo("Concepto"));
        ASSERT_NO_FATAL_FAILURE(FilaDeCaja());
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        w_->Utilvex1_click(QStringLiteral("GRABAR"));
        ASSERT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_EQ(Rows(QStringLiteral("SELECT CONVERT(varchar(10), Fecha, 120) FROM V_MV_CPTE ORDER BY IDCOMPROBANTE DESC"))
                      .value(0)
                      .value(0),
                  "2026-12-12");
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        w_.reset();
    }
}

// F2 held down on an order whose save asks for its split (the keyboard's
// repeats), or pressed ten times a tenth of a second apart: the split window
// waits for the operator, nothing stored, until his own F2 there.
TEST_F(TecleoUnderX, F2HeldOrPressedOverAndOverLeavesTheSplitWindowWaiting) {
    const struct {
        const char* caso;
        std::function<std::unique_ptr<Escritas>(QWidget&)> teclear;
    } casos[] = {
        {"held 1.5 s",
         [](QWidget& w) { return std::make_unique<Escritas>(w, testsupport::Tecleo::Sostenida{Qt::Key_F2, 1500}); }},
        {"ten times 0.1 s apart",
         [](QWidget& w) { return std::make_unique<Escritas>(w, QList<int>(10, Qt::Key_F2), 100); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_NO_FATAL_FAILURE(OrdenConReparto());
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        testsupport::MessageBoxAnswerer cajas;
        bool esperaba = false;
        const std::unique_ptr<Escritas> escritas = c.teclear(*w_);
        EnLaVentanaDeReparto(*escritas, [&](FrmConfirmaCCosto& ventana) {
            esperaba = ventana.isVisible() && Count(QStringLiteral("V_MV_CPTE")) == ordenes;
            EXPECT_TRUE(testsupport::Teclear({Qt::Key_F2}));
        });
        ASSERT_TRUE(escritas->Tecleadas());
        EXPECT_TRUE(esperaba);
        EXPECT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        w_.reset();
    }
}

// The split window opens with the keyboard in its grid, on the first line's
// share: "50" and Enter typed there go to line 1, and F2 then refuses the 80 %
// the split adds up to.
TEST_F(TecleoUnderX, TheSharesTypedInTheSplitWindowGoToItsFirstLine) {
    ASSERT_NO_FATAL_FAILURE(OrdenConReparto());
    const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
    testsupport::MessageBoxAnswerer cajas({testsupport::BoxAnswer::Key(Qt::Key_Return),
                                           testsupport::BoxAnswer::Key(Qt::Key_Return)});
    QString linea1, linea2;
    bool enLaGrilla = false;
    Escritas f2(*w_, {Qt::Key_F2}, 0);
    EnLaVentanaDeReparto(f2, [&](FrmConfirmaCCosto& ventana) {
        enLaGrilla = ventana.FgCCosto->isAncestorOf(QApplication::focusWidget());
        Escritas cincuenta(*w_, {Qt::Key_5, Qt::Key_0, Qt::Key_Return}, 20);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return cincuenta.Leidas(); }));
        linea1 = ventana.FgCCosto->TextMatrix(1, ModCCosto::kColPorcentaje);
        linea2 = ventana.FgCCosto->TextMatrix(2, ModCCosto::kColPorcentaje);
        // Aceptar refuses the split; Esc then gives up the save.
        ventana.CmdAceptar_Click();
        EXPECT_TRUE(ventana.isVisible());
        ventana.CmdCancelar_Click();
    });
    EXPECT_TRUE(enLaGrilla);
    EXPECT_EQ(linea1, "50,00");
    EXPECT_EQ(linea2, "30,00");
    ASSERT_EQ(cajas.shown().size(), 2);
    EXPECT_TRUE(cajas.shown()[0].text.contains(QStringLiteral("Porcentaje = 80"))) << cajas.shown()[0].text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes);
}

// The next account typed straight behind F2, across the end of the save: it is
// dropped whole (and told) or acts whole, never a tail of it; the sign goes
// once the operator types again.
TEST_F(TecleoUnderX, AnAccountTypedAcrossTheEndOfASaveActsWholeOrNotAtAll) {
    for (const int ms : {20, 60, 100}) {
        SCOPED_TRACE(std::to_string(ms) + " ms a key");
        ASSERT_NO_FATAL_FAILURE(Abrir());
        ASSERT_NO_FATAL_FAILURE(Proveedor(".001", "Distribuidora del Litoral S.A."));
        ASSERT_NO_FATAL_FAILURE(FilaDeCaja());
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        testsupport::MessageBoxAnswerer cajas;
        Escritas escritas(*w_, {Qt::Key_F2, Qt::Key_Period, Qt::Key_0, Qt::Key_0, Qt::Key_2, Qt::Key_Return}, ms);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return escritas.Leidas() && !QApplication::activeModalWidget() && !w_->Utilvex1->GrabarEnabled(); },
            60000));
        ASSERT_TRUE(escritas.Tecleadas());
        EXPECT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        const QString cuenta = Campo("CABCUENTA")->text();
        if (cuenta == QLatin1String("2.1.01")) {
            EXPECT_EQ(w_->Panel(2), "TECLAS DESCARTADAS: VUELVA A ESCRIBIRLAS");
            EXPECT_EQ(Campo("CABNOMBRE")->text(), "");
            // Typed again, at the operator's pace: the sign goes.
            Escritas otra(*w_, {Qt::Key_Period}, 0);
            EXPECT_TRUE(testsupport::WaitUntil([&] { return otra.Leidas(); }));
            EXPECT_EQ(Campo("CABCUENTA")->text(), "2.1.01.");
            EXPECT_EQ(w_->Panel(2), "");
        } else {
            EXPECT_EQ(cuenta, "2.1.01.002");
            EXPECT_EQ(Campo("CABNOMBRE")->text(), "Papelera Rosario S.R.L.");
        }
        w_.reset();
    }
}

// The keys of a number as typed: its digits, "." and ",".
QList<int> Cifras(const QString& texto) {
    QList<int> teclas;
    for (const QChar c : texto)
        teclas << (c == QLatin1Char(',') ? int(Qt::Key_Comma) : c == QLatin1Char('.') ? int(Qt::Key_Period) : c.unicode());
    return teclas;
}

// The quote window at real keys and clicks: Enter on a dollar row's code, the
// keys typed behind it, then the clicks and the keys the operator gives the
// window once it is on the screen, Aceptar by its letter. A quote that can be
// stored as typed is, over the proposed one; any other is refused by name, in
// a box answered by a key typed at the keyboard, and no order is stored at a
// quote read another way, rounded or merged with the proposal: the window then
// takes 1200 and the order is stored at it.
TEST_F(TecleoUnderX, AQuoteIsStoredAsTypedOrRefusedByName) {
    const QList<int> aceptar = {(Qt::ALT | Qt::Key_A).toCombined()};
    const QList<int> por10 = {Qt::Key_Return, Qt::Key_1, Qt::Key_0, Qt::Key_Return};
    const auto cotizacion = [](FrmCotiz& v) { return QList<QWidget*>{v.TxtCotiz}; };
    const auto teclado = [](FrmCotiz& v) {
        const UCTecladoNum& t = *v.UCTecladoNum1;
        return QList<QWidget*>{t.CmbBoton[1], t.CmbBoton[10], t.CmbBoton[2], t.CmbBoton[3],
                               t.CmbBoton[4], t.CmbBoton[5],  t.CmbBoton[6], t.CmdAceptar};
    };
    const QString numerica = QStringLiteral("El campo cotización debe ser numérico");
    const QString decimales = QStringLiteral("La cotización admite hasta 4 decimales");
    const struct {
        const char* caso;
        char decimal;         // the regional settings' decimal separator
        QList<int> detras;    // typed behind the Enter that opens the window
        std::function<QList<QWidget*>(FrmCotiz&)> clics;  // then clicked, in order
        QList<int> teclas;    // then typed
        int ms;
        QString rechazo;      // "" when taken
        const char* linea;    // the stored line's amount and quote
    } casos[] = {
        {"typed over the proposal", ',', Cifras("1200,5") + por10 + aceptar, {}, {}, 20, "", "12005|1200,5"},
        {"0,750 under '.' decimals", '.', Cifras("0,750") + por10 + aceptar, {}, {}, 20, numerica, "12000|1200"},
        {"0.750 under ',' decimals", ',', Cifras("0.750") + por10 + aceptar, {}, {}, 80, numerica, "12000|1200"},
        {"five decimals", ',', Cifras("1200,12345") + por10 + aceptar, {}, {}, 20, decimales, "12000|1200"},
        {"twenty digits", ',', Cifras("12345678901234567890") + por10 + aceptar, {}, {}, 20,
         QStringLiteral("La cotización excede el máximo admitido de ") + ModGlobal::ImporteMaximo(), "12000|1200"},
        {"a click into the quote, in its value", ',', {Qt::Key_Tab}, cotizacion, Cifras("1300") + por10 + aceptar, 30,
         "", "13000|1300"},
        {"1.23456 on the keypad and its OK", '.', {}, teclado, aceptar, 30, decimales, "12000|1200"},
        {"1,23456 on the keypad and its OK", ',', {}, teclado, aceptar, 30, decimales, "12000|1200"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        vb::RegionalSettings regional;
        regional.decimalSeparator = QLatin1Char(c.decimal);
        regional.thousandsSeparator = QLatin1Char(c.decimal == '.' ? ',' : '.');
        vb::RegionalSettings::Set(regional);
        ASSERT_NO_FATAL_FAILURE(AlDolar());
        testsupport::MessageBoxAnswerer cajas(c.rechazo.isEmpty() ? QList<testsupport::BoxAnswer>{}
                                                                  : QList{testsupport::BoxAnswer::Typed(Qt::Key_Return)});
        // The operator works the window once the keys typed behind Enter have acted there.
        const bool atender = c.clics || !c.teclas.isEmpty() || !c.rechazo.isEmpty();
        bool atendido = false;
        std::unique_ptr<Escritas> detras;
        QTimer operador;
        operador.setInterval(20);
        QObject::connect(&operador, &QTimer::timeout, [&] {
            auto* ventana = qobject_cast<FrmCotiz*>(QApplication::activeModalWidget());
            if (!ventana || atendido || !detras || !detras->Leidas()) return;
            atendido = true;
            for (QWidget* control : c.clics ? c.clics(*ventana) : QList<QWidget*>{}) {
                // Inside a box's value, where a caret would split it; a key in its middle.
                const int x = qobject_cast<QLineEdit*>(control) ? control->width() / 4 : control->width() / 2;
                ASSERT_TRUE(testsupport::Clic(*control, QPoint(x, control->height() / 2)));
                Escritas clic(*ventana, {}, 0);
                ASSERT_TRUE(testsupport::WaitUntil([&] { return clic.Leidas(); }));
            }
            if (!c.teclas.isEmpty()) {
                Escritas teclas(*ventana, c.teclas, c.ms);
                EXPECT_TRUE(testsupport::WaitUntil([&] { return teclas.Leidas(); }, 20000));
                EXPECT_TRUE(teclas.Tecleadas());
            }
            if (c.rechazo.isEmpty()) return;
            EXPECT_TRUE(cajas.WaitForAnswered(1));
            EXPECT_TRUE(ventana->isVisible()) << "the refused quote keeps the window open";
            // The keypad writes every change into the box it last served, the quote: it goes last.
            ventana->TxtCantidad->setText(QStringLiteral("10"));
            ventana->TxtCotiz->setText(QStringLiteral("1200"));
            ventana->CmdOK->click();
        });
        operador.start();
        detras = std::make_unique<Escritas>(*w_, QList<int>{Qt::Key_Return} + c.detras, c.ms);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return atendido == atender && detras->Leidas() && !QApplication::activeModalWidget(); }, 30000));
        operador.stop();
        ASSERT_TRUE(detras->Tecleadas());
        QStringList vistas;
        for (const auto& caja : cajas.shown()) vistas << caja.text;
        EXPECT_EQ(vistas, c.rechazo.isEmpty() ? QStringList() : QStringList{c.rechazo});

        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        w_->Utilvex1_click(QStringLiteral("GRABAR"));
        ASSERT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_EQ(LineaDe("1.1.01.003"), c.linea);
        w_.reset();
    }
}

}  // namespace
