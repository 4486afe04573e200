// The payment window on a copy of the demo database whose pages of MV_ASIENTOS,
// V_MV_CPTE and MA_CUENTASADIC a failing disk overwrote: at start-up, at a field rule and at
// the save the operator gets one box, the program's own, naming the file and
// the check that finds the damage, whatever he answers and with no error box
// before it; nothing is written.
#include "payment_order/frm_mv_pagos.h"
#include "payment_order/frm_mv_pagos_test_datos.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "shared_library/testing/reset.h"

#include "app/inicio.h"
#include "app/lanzador.h"
#include "app/estilos.h"
#include "payment_means/grilla_pagos.h"
#include "platform/ado/shell_words.h"
#include "platform/ui/grid.h"
#include "shared_library/motor_reportes.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace ModMediosDePago;
using ProveedoresDePrueba = ventanatest::ProveedoresDePruebaTest;

class VentanaBaseDanada : public ventanatest::ProveedoresDePruebaTest {
protected:
    void SetUp() override {
        ventanatest::ProveedoresDePruebaTest::SetUp();
        // Start-up makes its own connection.
        gDB().gCnn.Close();
        admin_.Close();
        data::testing::resetDataGlobals();
        // Beside the two tables, the suppliers' additional data, which the
        // account's rule reads for the voucher's letter.
        ASSERT_TRUE(datatest::DanarPaginas(db_.file, db_.connectionString(),
                                           {QStringLiteral("MV_ASIENTOS"), QStringLiteral("V_MV_CPTE"),
                                            QStringLiteral("MA_CUENTASADIC")}));
    }

    void TearDown() override {
        w_.reset();
        ModGlobal::testing::ResetGlobalsInicio();
        ModGlobal::testing::ResetGlobalsEstilos();
        shared_library::testing::ResetGlobal<MotorReportes>();
        ventanatest::ProveedoresDePruebaTest::TearDown();
    }

    // Start-up as the suite's menu program starts the program, then the window's load.
    void Iniciar() {
        QString cadena;
        long cursor = ado::adUseClient;
        ModGlobal::IniciarAplicacion(false,
                                     ModGlobal::ArmarParametros(QStringLiteral("(localdb)"), db_.name, db_.login,
                                                                db_.password, QString(), QStringLiteral("ana"),
                                                                QStringLiteral("92")),
                                     cadena, cursor);
        ModGlobal::gUnidadNegocio = QStringLiteral("   9");
        w_ = std::make_unique<ventanatest::VentanaConPausa>();
        w_->CargarFormulario();
        w_->show();
    }

    // The boxes shown since `desde`: exactly the program's one about the file.
    void UnaCajaDelPrograma(int desde) {
        QStringList vistas;
        for (int i = desde; i < operator_.shown().size(); ++i)
            vistas << operator_.shown().at(i).title + QStringLiteral(": ") + operator_.shown().at(i).prompt;
        ASSERT_EQ(vistas.size(), 1) << vistas.join(QLatin1Char('\n')).toStdString();
        const vb::ShownBox& caja = operator_.shown().at(desde);
        EXPECT_EQ(caja.title, QString::fromUtf8("Base de datos dañada"));
        EXPECT_TRUE(caja.prompt.contains(
            QStringLiteral("mvpagos-db check %1 y").arg(ado::ShellQuoted(QFileInfo(db_.file).canonicalFilePath()))))
            << caja.prompt.toStdString();
    }

    // Start-up that opens no connection: one box, the program's, and the end.
    void ArranqueSinConexion() {
        operator_.fallback(vb::vbNo);
        try {
            Iniciar();
            ADD_FAILURE() << "start-up went on";
        } catch (const vb::ProgramEnded&) {
        }
        UnaCajaDelPrograma(0);
        for (const vb::ShownBox& caja : operator_.shown())
            EXPECT_FALSE(caja.prompt.contains(QLatin1String("Verifique el Usuario"))) << caja.prompt.toStdString();
    }

    // What a save writes beside the damaged tables.
    QList<QVariantList> Escrito() {
        ado::Connection cn;
        cn.Open(db_.connectionString());
        const QList<QVariantList> filas = datatest::QueryRows(
            cn, QStringLiteral("SELECT (SELECT COUNT(*) FROM V_MV_CpteAcciones), (SELECT COUNT(*) FROM "
                               "MV_ASIENTOSCCOSTO), (SELECT MAX(X_ULTIMO_NRO) FROM V_TA_CPTE)"));
        cn.Close();
        return filas;
    }

    std::unique_ptr<ventanatest::VentanaConPausa> w_;

private:
    const testsupport::EnvVar claveEstadisticas_{"MVPAGOS_STATS_PASSWORD", "clave-de-prueba"};
};

// Every box answered with its default: Anular where it offers it.
TEST_F(VentanaBaseDanada, StartUpAFieldRuleAndTheSaveEachTellTheDamageInOneBox) {
    const QList<QVariantList> antes = Escrito();
    operator_.fallback(vb::vbAbort);

    Iniciar();
    {
        SCOPED_TRACE("start-up");
        UnaCajaDelPrograma(0);
    }
    ASSERT_TRUE(gDB().gOpenFlag);

    int desde = operator_.shown().size();
    w_->Utilvex1_click(QStringLiteral("NUEVO"));
    QLineEdit* cuenta = w_->Campo(QStringLiteral("CABCUENTA"));
    cuenta->setFocus();
    cuenta->setText(QStringLiteral("2.1.09.001"));
    QTest::keyClick(cuenta, Qt::Key_Return);
    {
        SCOPED_TRACE("the supplier's account");
        UnaCajaDelPrograma(desde);
    }

    desde = operator_.shown().size();
    w_->MSFlexGrid2->setTextMatrix(1, kColCpte, QStringLiteral("CAJA"));
    w_->MSFlexGrid2->setTextMatrix(1, kColImporte, QStringLiteral("150"));
    w_->Utilvex1_click(QStringLiteral("GRABAR"));
    {
        SCOPED_TRACE("the save");
        UnaCajaDelPrograma(desde);
    }
    EXPECT_EQ(Escrito(), antes);
}

// The schema's page or the logins' damaged: start-up tells the damage in the
// program's box, with its advice, not a failed login that sends the operator to
// his user and password, and the program ends since no connection is open.
TEST_F(VentanaBaseDanada, AtStartUpADamagedSchemaIsToldAsDamageNotAsAFailedLogin) {
    ASSERT_TRUE(datatest::DanarPaginas(db_.file, QString(), {QStringLiteral("sqlite_master")}));
    ArranqueSinConexion();
}

TEST_F(VentanaBaseDanada, AtStartUpADamagedLoginTableIsToldAsDamageNotAsAFailedLogin) {
    ASSERT_TRUE(datatest::DanarPaginas(db_.file, db_.connectionString(), {QStringLiteral("mvpagos_logins")}));
    ArranqueSinConexion();
}

// The receipt book's page damaged: the supplier's account, typed and Enter,
// gets the one box, which says that no order can be saved on this database;
// the window shows no voucher number it did not read, and the account is not
// taken.
TEST_F(ProveedoresDePrueba, ADamagedReceiptBookShowsNoNumberAndSaysNoOrderCanBeSaved) {
    gDB().gCnn.Close();
    admin_.Close();
    ASSERT_TRUE(datatest::DanarPaginas(db_.file, db_.connectionString(), {QStringLiteral("V_TA_CPTE")}));
    datatest::ConnectAs(gDB(), db_);
    FrmMvPagos w;
    w.CargarFormulario();
    w.show();
    w.Utilvex1_click(QStringLiteral("NUEVO"));
    const int desde = operator_.shown().size();
    QLineEdit* cuenta = w.Campo(QStringLiteral("CABCUENTA"));
    cuenta->setFocus();
    cuenta->setText(QStringLiteral("2.1.09.001"));
    QTest::keyClick(cuenta, Qt::Key_Return);
    ASSERT_EQ(operator_.shown().size(), desde + 1);
    const vb::ShownBox& caja = operator_.shown().last();
    EXPECT_EQ(caja.title, QString::fromUtf8("Base de datos dañada"));
    EXPECT_TRUE(caja.prompt.contains(QString::fromUtf8("no se puede grabar ninguna orden en esta base")))
        << caja.prompt.toStdString();
    for (const char* campo : {"SUCURSAL", "NUMERO", "LETRA", "CABNOMBRE"})
        EXPECT_EQ(w.Campo(QLatin1String(campo))->text(), QString()) << campo;
}

}  // namespace
