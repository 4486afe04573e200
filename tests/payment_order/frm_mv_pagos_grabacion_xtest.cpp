// The payment window's save under a real X server, its keys typed at the
// server's keyboard as an impatient operator types them: F2 twice back to back
// on an order whose supplier asks for its cost-centre split, with and without
// the receipt's preview, and F2 again while the split window, the preview and
// the save's closing box are open. The order is stored once, its split asked
// for once, with no box but the one the save has to show. Keys typed at the
// keyboard while the save runs act nowhere: not in the split window that
// shows after them, not in the window the save leaves.
#include "payment_order/frm_mv_pagos.h"

#include "cost_centres/frm_confirma_ccosto.h"
#include "payment_means/grilla_pagos.h"
#include "payment_order/utilvex.h"
#include "platform/ui/grid.h"
#include "platform/vb/interaction.h"
#include "posting/empresa_demo_test.h"
#include "testsupport/message_boxes.h"
#include "testsupport/teclas_x.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>

#include <xcb/xcb.h>

namespace {

using namespace ModMediosDePago;

// Counts the key presses that the X server hands to the program for a window
// (for any window without one), before the program decides whether the window
// takes them or drops them: once the count is reached, the program has read
// them all.
class TeclasLeidas : public QAbstractNativeEventFilter {
public:
    explicit TeclasLeidas(const QWidget& ventana) : ventana_(static_cast<xcb_window_t>(ventana.winId())) {
        qApp->installNativeEventFilter(this);
    }
    TeclasLeidas() { qApp->installNativeEventFilter(this); }
    ~TeclasLeidas() override { qApp->removeNativeEventFilter(this); }
    int leidas() const { return leidas_; }

    bool nativeEventFilter(const QByteArray& tipo, void* mensaje, qintptr*) override {
        if (tipo != "xcb_generic_event_t") return false;
        const auto* evento = static_cast<const xcb_generic_event_t*>(mensaje);
        if ((evento->response_type & ~0x80) == XCB_KEY_PRESS &&
            (ventana_ == XCB_NONE || reinterpret_cast<const xcb_key_press_event_t*>(evento)->event == ventana_))
            ++leidas_;
        return false;
    }

private:
    xcb_window_t ventana_ = XCB_NONE;
    int leidas_ = 0;
};

class GrabacionUnderX : public postingtest::EmpresaDemoTest {
protected:
    void SetUp() override {
        postingtest::EmpresaDemoTest::SetUp();
        // The receipt is previewed on the screen, as on a workstation without a destination of its own.
        Exec("DELETE FROM TA_CONFIG_IMP_CPTE WHERE DestinoDefault = 'E-M@ail'");
        // Real boxes and windows: the scripted operator restores these seams when the test ends.
        vb::SetMsgBoxHandler({});
        vb::SetModalHandler({});
    }

    void TearDown() override {
        if (w_) w_->hide();
        w_.reset();
        postingtest::EmpresaDemoTest::TearDown();
    }

    // A new order of 1000 in cash to a supplier (2.1.01.003 unless told),
    // typed as the operator types it; the cursor ends on the grid's second row.
    void CargarOrden(bool imprimir, const char* tecleada = ".003", const char* proveedor = "Transportes Andinos S.A.") {
        w_ = std::make_unique<FrmMvPagos>();
        w_->CargarFormulario();
        ASSERT_TRUE(testsupport::ShowActive(*w_));
        w_->Utilvex1_click(QStringLiteral("NUEVO"));
        QLineEdit* cuenta = w_->Campo(QStringLiteral("CABCUENTA"));
        ASSERT_TRUE(testsupport::WaitUntil([cuenta] { return QApplication::focusWidget() == cuenta; }));
        ASSERT_TRUE(testsupport::EscribirAlFoco(QLatin1String(tecleada)));
        ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return));
        ASSERT_EQ(w_->Campo(QStringLiteral("CABNOMBRE"))->text(), QLatin1String(proveedor));
        ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return, Qt::ShiftModifier));
        ASSERT_TRUE(testsupport::WaitUntil([this] { return w_->MSFlexGrid2->isAncestorOf(QApplication::focusWidget()); }));
        for (const char* texto : {"CAJA", "1000"}) {
            ASSERT_TRUE(testsupport::EscribirAlFoco(QLatin1String(texto)));
            ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return));
        }
        ASSERT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColImporte), "1000,00");
        ASSERT_EQ(w_->MSFlexGrid2->Row(), 2);
        if (w_->BotonImprimirAccion->isChecked() != imprimir) w_->BotonImprimirAccion->trigger();
        ASSERT_EQ(w_->BotonImprimirAccion->isChecked(), imprimir);
    }

    std::unique_ptr<FrmMvPagos> w_;
};

// Types keys at the keyboard the moment a cost-centre window takes it, before
// the program has answered that moment (an application filter installed last
// is asked first).
class AlActivarse : public QObject {
public:
    explicit AlActivarse(QList<int> teclas) : teclas_(std::move(teclas)) { qApp->installEventFilter(this); }
    ~AlActivarse() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::WindowActivate && qobject_cast<FrmConfirmaCCosto*>(objeto) &&
            !teclas_.isEmpty()) {
            EXPECT_TRUE(testsupport::Teclear(std::exchange(teclas_, {})));
        }
        return false;
    }

private:
    QList<int> teclas_;
};

// F2 and keys typed behind it at the keyboard: queued before the program reads
// the first (the next order's account, Enter and an Esc, which is Cancelar in
// the split window and Cerrar in the idle window), or a second F2 typed as the
// split window shows (its Aceptar), or once it is on the screen, within the
// interval that makes two presses one (a double F2: the interval is made long
// here, so that the second F2 falls inside it however slowly this machine
// types it). The split window waits once every key has been read, with nothing
// stored, saying that the keys were dropped, until the operator's own F2 there;
// the order is stored once, and the window is left idle and empty (saying that
// the keys were dropped when the operator has not typed since).
TEST_F(GrabacionUnderX, KeysTypedAheadOfTheSaveActNowhere) {
    const QList<int> siguiente{Qt::Key_Period, Qt::Key_0, Qt::Key_0, Qt::Key_1, Qt::Key_Return, Qt::Key_Escape};
    const struct {
        const char* caso;
        bool reparto;          // the supplier asks for its cost-centre split
        QList<int> detras;     // the keys queued behind the F2
        QList<int> alMostrar;  // the keys typed as the split window shows
        QList<int> yaMostrada;  // the keys typed once it is on the screen and holds the keyboard
    } casos[] = {
        {"F2, F2 again as the split window shows", true, {}, {Qt::Key_F2}, {}},
        {"F2, F2 again once the split window is on the screen", true, {}, {}, {Qt::Key_F2}},
        {"F2 and the next order, the split asked for", true, siguiente, {}, {}},
        {"F2 and the next order, no split", false, siguiente, {}, {}},
    };
    QStyleHints* hints = QGuiApplication::styleHints();
    const int intervalo = hints->keyboardInputInterval();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.reparto) {
            ASSERT_NO_FATAL_FAILURE(CargarOrden(false));
        } else {
            ASSERT_NO_FATAL_FAILURE(CargarOrden(false, ".001", "Distribuidora del Litoral S.A."));
        }
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));

        // The operator at the split window: once the program has read every key
        // typed, the window still waits and nothing is stored; he then reads it
        // and accepts it with his own F2.
        int ventanas = 0;
        bool esperaba = false;
        QString aviso;
        QPointer<QWidget> atendida;
        TeclasLeidas teclas;
        const int tecleadas = 1 + static_cast<int>(c.detras.size() + c.alMostrar.size() + c.yaMostrada.size());
        AlActivarse alMostrar(c.alMostrar);
        bool mostrada = false;
        QTimer operador;
        operador.setInterval(20);
        QObject::connect(&operador, &QTimer::timeout, [&] {
            auto* ccosto = qobject_cast<FrmConfirmaCCosto*>(QApplication::activeModalWidget());
            if (!ccosto || ccosto == atendida) return;
            if (!c.yaMostrada.isEmpty() && !mostrada) {
                QWidget* foco = QApplication::focusWidget();
                if (!ccosto->isActiveWindow() || !foco || foco->window() != ccosto) return;
                mostrada = true;
                hints->setKeyboardInputInterval(3600 * 1000);
                EXPECT_TRUE(testsupport::Teclear(c.yaMostrada));
            }
            if (teclas.leidas() < tecleadas) return;
            // The operator has read the window: from now on his keys act at once.
            hints->setKeyboardInputInterval(intervalo);
            atendida = ccosto;
            ++ventanas;
            esperaba = ccosto->isVisible() && Count(QStringLiteral("V_MV_CPTE")) == ordenes;
            aviso = w_->Panel(2);
            if (testsupport::ShowActive(*ccosto)) {
                EXPECT_TRUE(testsupport::Teclear({Qt::Key_F2}));
            }
        });
        operador.start();
        testsupport::MessageBoxAnswerer cajas;

        ASSERT_TRUE(testsupport::Teclear(QList<int>{Qt::Key_F2} + c.detras));
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                return teclas.leidas() >= tecleadas && !QApplication::activeModalWidget() &&
                       !w_->Utilvex1->GrabarEnabled();
            },
            60000));
        operador.stop();

        EXPECT_EQ(ventanas, c.reparto ? 1 : 0);
        EXPECT_EQ(esperaba, c.reparto);
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
        EXPECT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        // Idle and empty: nothing of the keys typed ahead went into the next order.
        EXPECT_FALSE(w_->Utilvex1->GrabarEnabled());
        EXPECT_EQ(w_->Campo(QStringLiteral("CABNOMBRE"))->text(), "");
        EXPECT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColCpte), "");
        // The sign of the dropped keys stays until the operator types again: his F2 in the split window.
        const QString descartadas = QStringLiteral("TECLAS DESCARTADAS: VUELVA A ESCRIBIRLAS");
        EXPECT_EQ(aviso, c.reparto ? descartadas : QString());
        EXPECT_EQ(w_->Panel(2), c.reparto ? QString() : descartadas);
        w_.reset();
        hints->setKeyboardInputInterval(intervalo);
    }
}

TEST_F(GrabacionUnderX, F2TypedAgainWhileTheSaveRunsIsDroppedAndTheOrderIsStoredOnce) {
    const struct {
        const char* caso;
        bool imprimir;
        bool f2EnVentanas;  // F2 at the window again while each of the save's windows is open
        bool numeroTomado;  // the shown number is stored meanwhile: the save ends with a box that tells the new one
    } casos[] = {
        {"F2 F2, no receipt", false, false, false},
        {"F2 F2, the receipt previewed", true, false, false},
        {"F2 F2, F2 again in the split window's and the preview's time", true, true, false},
        {"F2 F2, F2 again in the split window's and the closing box's time", false, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_NO_FATAL_FAILURE(CargarOrden(c.imprimir));
        const auto campo = [this](const char* nombre) { return w_->Campo(QLatin1String(nombre))->text(); };
        const QString sucursal = campo("SUCURSAL");
        QString numero = campo("NUMERO");
        if (c.numeroTomado) {
            // Another workstation stores the shown number, and its receipt book
            // moves on: the save takes the next one.
            Exec(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, Cuenta) VALUES ('OPG', '%1', '2.1.01.001')")
                     .arg(sucursal + numero + campo("LETRA")));
            numero = QStringLiteral("%1").arg(numero.toInt() + 1, 8, 10, QLatin1Char('0'));
            Exec(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = %1 WHERE CODIGO = ' OPG'").arg(numero.toInt()));
        }
        const QString titulo = QStringLiteral("OPG %1-%2 %3").arg(sucursal, numero, campo("LETRA"));
        const int ordenes = Count(QStringLiteral("V_MV_CPTE"));
        const int acciones = Count(QStringLiteral("V_MV_CpteAcciones"));

        // The operator's windows: the split accepted with F2 once it has the focus,
        // the preview closed, the closing box read and accepted once the F2 typed
        // at the window behind it has been read; a window the test does not know
        // is closed and told, and so is any other box.
        QStringList titulos;
        int vistasPrevias = 0;
        QStringList vistas;
        QList<QPointer<QWidget>> atendidas;
        std::optional<testsupport::MessageBoxAnswerer> cajas;
        if (!c.numeroTomado) cajas.emplace();
        TeclasLeidas teclas(*w_);
        QTimer operador;
        operador.setInterval(20);
        QObject::connect(&operador, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || atendidas.contains(modal) || (cajas && qobject_cast<QMessageBox*>(modal))) return;
            atendidas.append(modal);
            const int leidas = teclas.leidas();
            if (c.f2EnVentanas) EXPECT_TRUE(testsupport::TeclasPorElServidor(*w_, {Qt::Key_F2}));
            if (auto* caja = qobject_cast<QMessageBox*>(modal)) {
                vistas << caja->windowTitle() + QStringLiteral(": ") + caja->text();
                EXPECT_TRUE(testsupport::WaitUntil([&] { return teclas.leidas() > leidas; }));
                if (QPushButton* boton = caja->defaultButton()) boton->click();
                else caja->accept();
            } else if (auto* ccosto = qobject_cast<FrmConfirmaCCosto*>(modal)) {
                titulos << ccosto->LblTitulo->text();
                if (testsupport::ShowActive(*ccosto)) testsupport::TeclaAlFoco(Qt::Key_F2);
                if (ccosto->isVisible()) ccosto->CmdCancelar_Click();
            } else if (modal->objectName() == QLatin1String("VistaPreviaReporte")) {
                ++vistasPrevias;
                static_cast<QDialog*>(modal)->reject();
            } else {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                modal->close();
            }
        });
        operador.start();

        // Both keys are queued by the server before the program reads the first.
        ASSERT_TRUE(testsupport::TeclasPorElServidor(*w_, {Qt::Key_F2, Qt::Key_F2}));
        const int esperadas = c.f2EnVentanas ? 2 + 1 + (c.imprimir ? 1 : 0) + (c.numeroTomado ? 1 : 0) : 2;
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                return teclas.leidas() >= esperadas && !QApplication::activeModalWidget() &&
                       Count(QStringLiteral("V_MV_CPTE")) > ordenes;
            },
            60000));
        operador.stop();

        EXPECT_EQ(teclas.leidas(), esperadas);
        EXPECT_EQ(titulos, QStringList{titulo});
        EXPECT_EQ(vistasPrevias, c.imprimir ? 1 : 0);
        if (cajas)
            for (const auto& caja : cajas->shown()) vistas << caja.title + QStringLiteral(": ") + caja.text;
        const QStringList esperadasCajas =
            c.numeroTomado ? QStringList{"Aviso al Operador: El numero asignado es: " + sucursal + " " + numero + "X"}
                           : QStringList{};
        EXPECT_EQ(vistas, esperadasCajas);
        EXPECT_EQ(Count(QStringLiteral("V_MV_CPTE")), ordenes + 1);
        EXPECT_EQ(Count(QStringLiteral("V_MV_CpteAcciones")), acciones + 1);
        // The window is idle again, with nothing of the order left.
        EXPECT_FALSE(w_->Utilvex1->GrabarEnabled());
        EXPECT_EQ(w_->Campo(QStringLiteral("CABNOMBRE"))->text(), "");
        EXPECT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColCpte), "");
        w_.reset();
    }
}

}  // namespace
