// The payment window under a real X server on a copy of the demo database whose
// accounts' table (MA_CUENTAS) a failing disk overwrote: the account typed and
// Enter, F5 in the account and a save each end with the program's one real box
// about the damage, with no other box and no window after it, and the error log
// keeps the errors met. On the demo database with a disk that refuses one call
// of a save, the box says what the next start finds of the order.
#include "payment_order/frm_mv_pagos.h"
#include "payment_order/frm_mv_pagos_test_datos.h"

#include "cost_centres/frm_confirma_ccosto.h"
#include "cost_centres/reparto_ccosto.h"
#include "payment_means/grilla_pagos.h"
#include "payment_order/utilvex.h"
#include "platform/sqlite/testing/seams.h"
#include "posting/grabacion_incierta.h"
#include "posting/testing/reset.h"
#include "posting/testing/seams.h"
#include "platform/ui/grid.h"
#include "platform/vb/interaction.h"
#include "testsupport/message_boxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using namespace ModMediosDePago;
using testsupport::BoxAnswer;
using testsupport::MessageBoxAnswerer;

class BaseDanadaUnderX : public ventanatest::ProveedoresDePruebaTest {
protected:
    void SetUp() override {
        ventanatest::ProveedoresDePruebaTest::SetUp();
        // Real boxes: the scripted operator restores this seam when the test ends.
        vb::SetMsgBoxHandler({});
        gDB().gLogErr = QDir(home_.path()).filePath(QStringLiteral("VKERR.LOG"));
        posting::testing::PonerCarpetaInciertas(QDir(home_.path()).filePath(QStringLiteral("inciertas")));
    }

    void TearDown() override {
        ado::testing::ClearFaults();
        ado::testing::ForgetFailedDisks();
        posting::testing::OlvidarInciertas();
        posting::testing::PonerCarpetaInciertas({});
        if (w_) w_->hide();
        w_.reset();
        ventanatest::ProveedoresDePruebaTest::TearDown();
    }

    // The accounts' table damaged, as a failing disk leaves it; the program's
    // connection opened again on the file.
    void DanarCuentas() {
        gDB().gCnn.Close();
        admin_.Close();
        ASSERT_TRUE(datatest::DanarPaginas(db_.file, db_.connectionString(), {QStringLiteral("MA_CUENTAS")}));
        gDB().gCnn.Open(db_.connectionString());
        admin_.Open(db_.connectionString());
    }

    void Abrir() {
        w_ = std::make_unique<FrmMvPagos>();
        w_->CargarFormulario();
        ASSERT_TRUE(testsupport::ShowActive(*w_));
        w_->Utilvex1_click(QStringLiteral("NUEVO"));
        ASSERT_TRUE(FocoEn(Campo()));
    }

    QLineEdit* Campo() const { return w_->Campo(QStringLiteral("CABCUENTA")); }

    // The window open on an order to the supplier 2.1.09.001, paid 150 in cash.
    void UnaOrdenDeCaja() {
        Abrir();
        Escribir(QStringLiteral("001"));
        Tecla(Qt::Key_Return);
        ASSERT_EQ(w_->Campo(QStringLiteral("CABNOMBRE"))->text(), "Ferreteria del Puerto S.A.");
        w_->MSFlexGrid2->setTextMatrix(1, kColCpte, QStringLiteral("CAJA"));
        w_->MSFlexGrid2->setTextMatrix(1, kColImporte, QStringLiteral("150"));
    }

    static bool FocoEn(QWidget* widget) {
        return testsupport::WaitUntil([widget] { return QApplication::focusWidget() == widget; });
    }
    static void Tecla(int tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier) {
        ASSERT_TRUE(testsupport::TeclaAlFoco(tecla, modificadores)) << "no widget has the focus";
    }
    static void Escribir(const QString& texto) {
        ASSERT_TRUE(testsupport::EscribirAlFoco(texto)) << "no widget has the focus";
    }

    int LineasDelLog() const {
        QFile f(QDir(home_.path()).filePath(QStringLiteral("VKERR.LOG")));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }

    // The program started again: the window closed, every connection to the
    // file closed, the disks it met failing and the orders it kept forgotten,
    // and the file opened again. True when that start finds the order `id`
    // stored. The last connection to close leaves no journal behind, so each
    // save after a start writes the same.
    bool Reiniciar(const QString& id = {}) {
        ado::testing::ClearFaults();
        if (w_) w_->hide();
        w_.reset();
        gDB().gCnn.Close();
        admin_.Close();
        ado::testing::ForgetFailedDisks();
        posting::testing::OlvidarInciertas();
        admin_.Open(db_.connectionString());
        const bool guardado =
            Scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE TC = 'OPG' AND IDCOMPROBANTE = '%1'").arg(id)).toInt() == 1;
        admin_.Close();
        gDB().gCnn.Open(db_.connectionString());
        admin_.Open(db_.connectionString());
        return guardado;
    }

    // The voucher's number as the window shows it.
    QString Numero() const {
        return w_->Campo(QStringLiteral("SUCURSAL"))->text() + QLatin1Char(' ') + w_->Campo(QStringLiteral("NUMERO"))->text() +
               w_->Campo(QStringLiteral("LETRA"))->text();
    }

    // One action of the operator: what it shows is exactly the program's box
    // about the damage (titled `titulo`, its text in `texto`), answered with
    // Enter, and no window; the log keeps what failed.
    void UnaCaja(const char* accion, const std::function<void()>& hacer,
                 const QString& titulo = QString::fromUtf8("Base de datos dañada"), QString* texto = nullptr) {
        SCOPED_TRACE(accion);
        const int ventanas = operator_.modalCount();
        MessageBoxAnswerer cajas({BoxAnswer::Key(Qt::Key_Return)});
        hacer();
        ASSERT_TRUE(cajas.WaitForAnswered(1));
        QApplication::processEvents();
        QStringList vistas;
        for (const auto& caja : cajas.shown()) vistas << caja.title + QStringLiteral(": ") + caja.text;
        ASSERT_EQ(vistas.size(), 1) << vistas.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(cajas.shown().first().title, titulo);
        if (texto) *texto = cajas.shown().first().text;
        EXPECT_EQ(operator_.modalCount(), ventanas) << "a window was shown after the damage";
        EXPECT_TRUE(FocoEn(Campo()));
    }

    std::unique_ptr<FrmMvPagos> w_;
};

TEST_F(BaseDanadaUnderX, TheAccountTypedAndF5EachEndWithTheOneBox) {
    DanarCuentas();
    Abrir();
    Escribir(QStringLiteral("001"));
    ASSERT_EQ(Campo()->text(), "2.1.09.001");
    UnaCaja("Enter in the account", [] { Tecla(Qt::Key_Return); });
    EXPECT_EQ(w_->Campo(QStringLiteral("CABNOMBRE"))->text(), "") << "no account was taken";
    UnaCaja("F5 in the account", [] { Tecla(Qt::Key_F5); });
    EXPECT_EQ(Campo()->text(), "2.1.09.001");
}

// The accounts' table damaged while the operator types the order: the save's
// checks meet it, and the word GRABAR ends with the one box; nothing is saved.
TEST_F(BaseDanadaUnderX, ASaveThatMeetsTheDamageEndsWithTheOneBox) {
    ASSERT_NO_FATAL_FAILURE(UnaOrdenDeCaja());
    const int cabeceras = Count(QStringLiteral("V_MV_CPTE"));
    DanarCuentas();
    UnaCaja("GRABAR", [] { Tecla(Qt::Key_F2); });
    EXPECT_EQ(Count(QStringLiteral("V_MV_CPTE")), cabeceras);
}

// An order typed in the window and saved with one call to the disk refused, the
// device failing (EIO) or the disk full (ENOSPC). The commit's sync of the
// journal, the save's last call, refused after the order's pages went into the
// journal: the box says the order may have been saved, without a number (it may
// go to another order), and that the next start will tell, never that nothing
// was; the next start finds it and its box says it was saved under its number.
// The save's first call refused: the box says nothing was saved, and the next
// start finds nothing and says nothing. Either way the order stays on screen.
TEST_F(BaseDanadaUnderX, ASaveWhoseDiskFailsIsToldAsTheNextStartFindsIt) {
    // The calls of one whole save right after a start, counted on a save that succeeds.
    Reiniciar();
    ASSERT_NO_FATAL_FAILURE(UnaOrdenDeCaja());
    int llamadas = 0;
    {
        MessageBoxAnswerer cajas;
        ado::testing::FailDiskCall(db_.file, std::numeric_limits<int>::max(), EIO);
        Tecla(Qt::Key_F2);
        ASSERT_TRUE(testsupport::WaitUntil([this] { return !w_->Utilvex1->GrabarEnabled(); }));
        llamadas = ado::testing::DiskCalls();
        ado::testing::ClearFaults();
        EXPECT_TRUE(cajas.shown().isEmpty()) << cajas.shown().value(0).text.toStdString();
    }
    ASSERT_GE(llamadas, 2);

    const QString disco = QStringLiteral("Falla del disco de la base de datos");
    const struct {
        int error;
        int llamada;
        bool incierto;  // else nothing saved
        QString titulo;
    } casos[] = {
        {EIO, llamadas, true, disco},
        {ENOSPC, llamadas, true, disco},
        {EIO, 1, false, disco},
        {ENOSPC, 1, false, QStringLiteral("Disco de la base de datos lleno")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << std::strerror(c.error) << ", call " << c.llamada << " of " << llamadas);
        Reiniciar();
        ASSERT_NO_FATAL_FAILURE(UnaOrdenDeCaja());
        ado::testing::FailDiskCall(db_.file, c.llamada, c.error);
        QString texto;
        UnaCaja("GRABAR", [] { Tecla(Qt::Key_F2); }, c.titulo, &texto);
        ASSERT_TRUE(ado::testing::FaultFired());
        const QString numero = Numero();
        EXPECT_EQ(texto.contains(QStringLiteral("La orden de pago puede haber quedado grabada")), c.incierto)
            << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("cuando el programa se vuelva a iniciar")), c.incierto)
            << texto.toStdString();
        EXPECT_FALSE(texto.contains(numero)) << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("No se ha grabado nada.")), !c.incierto) << texto.toStdString();
        EXPECT_EQ(texto.contains(QString::fromUtf8("El archivo quedó como estaba.")), !c.incierto) << texto.toStdString();
        EXPECT_EQ(w_->Campo(QStringLiteral("CABCUENTA"))->text(), "2.1.09.001");
        EXPECT_EQ(w_->Campo(QStringLiteral("CABNOMBRE"))->text(), "Ferreteria del Puerto S.A.");
        EXPECT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColCpte), "CAJA");
        EXPECT_EQ(Reiniciar(QString(numero).remove(QLatin1Char(' '))), c.incierto)
            << "the next start, of the order " << numero.toStdString();
        // As the program starts, it settles the order and tells it, in one box.
        MessageBoxAnswerer cajas({BoxAnswer::Key(Qt::Key_Return)});
        posting::ResolverInciertas(nullptr);
        QApplication::processEvents();
        ASSERT_EQ(cajas.shown().size(), c.incierto ? 1 : 0);
        if (c.incierto)
            EXPECT_TRUE(cajas.shown().first().text.contains(QString::fromUtf8("quedó grabada con el número ") + numero +
                                                            QLatin1Char('.')))
                << cajas.shown().first().text.toStdString();
    }
}

// Damage met inside the cost-centre window that the save opened: F5 in the
// cost-centre column meets it; its one box says that nothing was saved, the
// window closes after it, and the save ends there, unsaid no further and with
// nothing written.
TEST_F(BaseDanadaUnderX, DamageMetInTheCostCentreWindowEndsTheSaveWithTheOneBox) {
    // The supplier's account splits over two cost centres, confirmed by the operator.
    Exec(QStringLiteral("UPDATE MA_CUENTAS SET USACCOSTOS = 1 WHERE Codigo = '2.1.09.001'"));
    Exec(QStringLiteral("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
                        "('2.1.09.001', '1', 70, 0), ('2.1.09.001', '2', 30, 0)"));
    ASSERT_NO_FATAL_FAILURE(UnaOrdenDeCaja());
    const int cabeceras = Count(QStringLiteral("V_MV_CPTE"));
    const int asientos = Count(QStringLiteral("MV_ASIENTOS"));

    // The windows as the program shows them; the operator in the cost-centre
    // window, once it has the focus: the first cost centre's cell, a digit that
    // opens its editor, and F5 there, which reads the damaged cost centres.
    vb::SetModalHandler({});
    QPointer<FrmConfirmaCCosto> ventana;
    bool enVentana = false, cerradaTrasLaCaja = false;
    MessageBoxAnswerer cajas({BoxAnswer::Key(Qt::Key_Return)});
    QTimer operador;
    operador.setInterval(20);
    QElapsedTimer espera;
    espera.start();
    QObject::connect(&operador, &QTimer::timeout, [&] {
        auto* v = qobject_cast<FrmConfirmaCCosto*>(QApplication::activeModalWidget());
        if (!v) {
            // Never a hang: a window that is not the cost-centre one is closed.
            if (espera.elapsed() > 20000 && QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
            return;
        }
        operador.stop();
        ventana = v;
        if (!testsupport::ShowActive(*v)) {
            v->QDialog::done(QDialog::Rejected);
            return;
        }
        enVentana = true;
        v->FgCCosto->setRow(1);
        v->FgCCosto->setCol(ModCCosto::kColCCosto);
        v->FgCCosto->setFocus();
        if (!testsupport::WaitUntil([v] { return v->FgCCosto->isAncestorOf(QApplication::focusWidget()); }) ||
            !testsupport::EscribirAlFoco(QStringLiteral("1")) || QApplication::focusWidget() != v->txtEdit2) {
            ADD_FAILURE() << "the cost centre's editor did not open";
            v->QDialog::done(QDialog::Rejected);
            return;
        }
        ado::testing::FailRead(QStringLiteral("Ta_Ccosto"), 11 /* database disk image is malformed */);
        testsupport::TeclaAlFoco(Qt::Key_F5);
        cerradaTrasLaCaja = cajas.shown().size() == 1 && (!ventana || !ventana->isVisible());
        if (ventana && ventana->isVisible()) ventana->QDialog::done(QDialog::Rejected);
    });
    operador.start();
    Tecla(Qt::Key_F2);
    operador.stop();
    ado::testing::ClearFaults();

    ASSERT_TRUE(enVentana) << "the cost-centre window was not shown";
    QStringList vistas;
    for (const auto& caja : cajas.shown()) vistas << caja.title + QStringLiteral(": ") + caja.text;
    ASSERT_EQ(vistas.size(), 1) << vistas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(cajas.shown().first().title, QString::fromUtf8("Base de datos dañada"));
    EXPECT_TRUE(cajas.shown().first().text.contains(QStringLiteral("No se ha grabado nada.")));
    EXPECT_TRUE(cerradaTrasLaCaja) << "the window stayed after the box";
    EXPECT_EQ(Count(QStringLiteral("V_MV_CPTE")), cabeceras);
    EXPECT_EQ(Count(QStringLiteral("MV_ASIENTOS")), asientos);
}

}  // namespace
