// The payment window under a real X server, with an order typed, when the
// settings INI cannot keep the print toggle: the Imprimir button, pressed with
// the mouse, shows one box that says where and why the setting is not kept, the
// window and the order stay, and the toggle holds for the rest of the run.
#include "payment_order/frm_mv_pagos.h"
#include "payment_order/frm_mv_pagos_test_datos.h"
#include "shared_library/testing/reset.h"

#include "app/estilos.h"
#include "payment_means/grilla_pagos.h"
#include "platform/ui/grid.h"
#include "platform/files/own_files.h"
#include "platform/vb/interaction.h"
#include "shared_library/lib_ini.h"
#include "testsupport/message_boxes.h"
#include "testsupport/test_support.h"
#include "platform/files/testing/seams.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <csignal>
#include <functional>
#include <memory>

namespace {

using namespace ModMediosDePago;
using testsupport::BoxAnswer;
using testsupport::MessageBoxAnswerer;

// The INI tool writing a key of its own into the application folder's INI,
// stopped (SIGSTOP) once it holds the writers' turn, as it told through its
// output; it goes on and ends when the object does.
class EscritorParado {
public:
    EscritorParado() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MV_INI_TOOL_PARAR"), QStringLiteral("turno"));
        p_.setProcessEnvironment(env);
        p_.start(QStringLiteral(MV_INI_TOOL), {"write", "RX724tm.INI", "Otro", "Puesto", "1"});
        QByteArray linea;
        while (!linea.endsWith('\n') && p_.waitForReadyRead(60000)) linea += p_.readAllStandardOutput();
        EXPECT_EQ(linea, "turno\n") << p_.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(p_.processId()), SIGSTOP);
    }
    ~EscritorParado() {
        ::kill(static_cast<pid_t>(p_.processId()), SIGCONT);
        p_.closeWriteChannel();
        EXPECT_TRUE(p_.waitForFinished(60000));
        EXPECT_EQ(p_.exitCode(), 0) << p_.readAllStandardError().toStdString();
    }

private:
    QProcess p_;
};

class IniUnderX : public ventanatest::ProveedoresDePruebaTest {
protected:
    void SetUp() override {
        ventanatest::ProveedoresDePruebaTest::SetUp();
        // Real boxes, and the notices about files in boxes, as the program shows them.
        vb::SetMsgBoxHandler({});
        files::testing::ForgetNotices();
        avisador_ = files::SetNotifier({});
        files::NotifyInBoxes();
    }

    void TearDown() override {
        if (w_) w_->hide();
        w_.reset();
        files::SetNotifier(avisador_);
        files::testing::ForgetNotices();
        ventanatest::ProveedoresDePruebaTest::TearDown();
    }

    QString Ini() const { return QDir(home_.path()).filePath(QStringLiteral("RX724tm.INI")); }

    // The window open on an order to the supplier 2.1.09.001, paid 150 in cash.
    void UnaOrden() {
        w_ = std::make_unique<FrmMvPagos>();
        w_->CargarFormulario();
        ASSERT_TRUE(testsupport::ShowActive(*w_));
        w_->Utilvex1_click(QStringLiteral("NUEVO"));
        ASSERT_TRUE(testsupport::WaitUntil([this] { return QApplication::focusWidget() == Campo("CABCUENTA"); }));
        ASSERT_TRUE(testsupport::EscribirAlFoco(QStringLiteral("001")));
        ASSERT_TRUE(testsupport::TeclaAlFoco(Qt::Key_Return));
        ASSERT_EQ(Campo("CABNOMBRE")->text(), "Ferreteria del Puerto S.A.");
        w_->MSFlexGrid2->setTextMatrix(1, kColCpte, QStringLiteral("CAJA"));
        w_->MSFlexGrid2->setTextMatrix(1, kColImporte, QStringLiteral("150"));
    }

    QLineEdit* Campo(const char* nombre) const { return w_->Campo(QLatin1String(nombre)); }

    QToolButton* Imprimir() const {
        return qobject_cast<QToolButton*>(w_->TbarImp->widgetForAction(w_->BotonImprimirAccion));
    }

    // The Imprimir button pressed with the mouse; the boxes it showed.
    QStringList Pulsar(const std::function<std::shared_ptr<void>()>& falla, int cajas) {
        MessageBoxAnswerer respuestas({BoxAnswer::Key(Qt::Key_Return)});
        {
            const std::shared_ptr<void> mientras = falla ? falla() : nullptr;
            QTest::mouseClick(Imprimir(), Qt::LeftButton);
        }
        if (cajas > 0) EXPECT_TRUE(respuestas.WaitForAnswered(cajas));
        QApplication::processEvents();
        QStringList textos;
        for (const auto& caja : respuestas.shown()) textos << caja.text;
        return textos;
    }

    std::unique_ptr<FrmMvPagos> w_;
    files::Notifier avisador_;
};

// Each way the INI's write can fail: one box on the first press, none on the
// next, the order as it was typed, and the toggle read back as pressed.
TEST_F(IniUnderX, ThePrintToggleThatTheIniCannotKeepIsToldOnceAndHeld) {
    const QByteArray texto = "[Configuraciones Personales]\r\nPC1|ANAImprimeReciboPago=0\r\n";
    const struct {
        const char* nombre;
        std::function<void(const QString& ini)> preparar;
        std::function<std::shared_ptr<void>(const QString& carpeta)> falla;  // while the button is pressed
        QString motivo;
        int alCargar;  // boxes at the load: the INI that cannot be read is told then
    } casos[] = {
        // The INI a link to the program's own database, which it holds open.
        {"a link to the database", [this](const QString& ini) { ASSERT_TRUE(QFile::link(db_.file, ini)); }, {},
         QStringLiteral("tiene abierto"), 1},
        {"a folder", [](const QString& ini) { ASSERT_TRUE(QDir().mkdir(ini)); }, {}, QStringLiteral("es una carpeta"), 1},
        // Its mode lets no one write it: an administrator froze the settings.
        {"a read-only INI",
         [&](const QString& ini) {
             QFile f(ini);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(texto);
             ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
         },
         {}, QStringLiteral("es de solo lectura"), 0},
        {"a full disk",
         [&](const QString& ini) {
             QFile f(ini);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(texto);
         },
         [&](const QString&) { return std::make_shared<testsupport::FileSizeLimit>(texto.size() - 1); },
         QStringLiteral("el archivo no puede crecer más"), 0},
        // Another workstation's program stopped in its turn to write the INI: the
        // window waits a moment, no more, on each press.
        {"another program stopped while it writes",
         [&](const QString& ini) {
             QFile f(ini);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(texto);
         },
         [](const QString&) { return std::make_shared<EscritorParado>(); }, QStringLiteral("otro programa lo está escribiendo"),
         0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A run of its own: nothing told, nothing held from the case before.
        files::testing::ForgetNotices();
        shared_library::testing::ResetGlobal<LibIni>();
        if (w_) w_->hide();
        w_.reset();
        const QString ini = Ini();
        if (QFileInfo(ini).isDir()) QDir(ini).removeRecursively();
        else QFile::remove(ini);
        ASSERT_NO_FATAL_FAILURE(c.preparar(ini));
        {
            MessageBoxAnswerer alCargar({BoxAnswer::Key(Qt::Key_Return)});
            ASSERT_NO_FATAL_FAILURE(UnaOrden());
            if (c.alCargar > 0) EXPECT_TRUE(alCargar.WaitForAnswered(c.alCargar));
            QApplication::processEvents();
            ASSERT_EQ(alCargar.shown().size(), c.alCargar);
            if (c.alCargar > 0) EXPECT_TRUE(alCargar.shown()[0].text.startsWith(QStringLiteral("No se lee")));
        }
        ASSERT_TRUE(testsupport::WaitUntil([this] { return w_->isActiveWindow(); }));
        ASSERT_FALSE(w_->BotonImprimirAccion->isChecked());
        const qint64 base = QFileInfo(db_.file).size();
        const auto falla = [&]() -> std::shared_ptr<void> { return c.falla ? c.falla(home_.path()) : nullptr; };

        const QStringList primeras = Pulsar(falla, 1);
        ASSERT_EQ(primeras.size(), 1) << primeras.join('\n').toStdString();
        EXPECT_TRUE(primeras[0].contains(QDir::toNativeSeparators(ini))) << primeras[0].toStdString();
        EXPECT_TRUE(primeras[0].contains(c.motivo)) << primeras[0].toStdString();
        EXPECT_TRUE(primeras[0].contains(QStringLiteral("vale solo hasta que se cierre el programa")))
            << primeras[0].toStdString();
        EXPECT_TRUE(w_->isVisible());
        EXPECT_TRUE(w_->BotonImprimirAccion->isChecked());
        EXPECT_EQ(ModGlobal::LeerImprimeReciboPago(), 1);

        // Released and pressed again: told no more, and still held.
        EXPECT_EQ(Pulsar(falla, 0), QStringList());
        EXPECT_EQ(ModGlobal::LeerImprimeReciboPago(), 0);
        EXPECT_EQ(Pulsar(falla, 0), QStringList());
        EXPECT_EQ(ModGlobal::LeerImprimeReciboPago(), 1);

        // The order is as it was typed, and the database as it was.
        EXPECT_EQ(Campo("CABCUENTA")->text(), "2.1.09.001");
        EXPECT_EQ(Campo("CABNOMBRE")->text(), "Ferreteria del Puerto S.A.");
        EXPECT_EQ(w_->MSFlexGrid2->TextMatrix(1, kColImporte), "150");
        EXPECT_EQ(QFileInfo(db_.file).size(), base);
        EXPECT_GT(Count(QStringLiteral("MA_CUENTAS")), 0);
    }
}

}  // namespace
