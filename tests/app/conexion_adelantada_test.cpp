#include "app/conexion_adelantada.h"
#include "app/testing/reset.h"

#include "app/inicio.h"
#include "platform/sqlite/testing/stopped_preparation.h"
#include "platform/sqlite/testing/test_database.h"

#include "platform/ado/engine_notices.h"

#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

namespace {

// The program started with a parameter string naming `db` with `password`.
class ConexionAdelantada : public ::testing::Test {
protected:
    void SetUp() override { db = ado::testing::CreateTestDatabase(); }
    void TearDown() override {
        ModGlobal::testing::ResetConexionAdelantada();
        ModGlobal::testing::ResetGlobalsInicio();
    }
    void arrancar(const QString& password) {
        argumento = QStringLiteral("@server=(localdb); @dbname=%1; @usuario=%2; @Password=%3; @Caja=1;")
                        .arg(db.name, db.login, password)
                        .toLocal8Bit();
        argv = {programa, argumento.data(), nullptr};
        ModGlobal::SetArgumentosPrograma(2, argv.data());
        ModGlobal::AdelantarConexion();
    }
    // The connection string that start-up builds for that login.
    QString cadena(const QString& password) const {
        return QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =%1;UId=%2;Pwd=%3;")
            .arg(db.name, db.login, ado::QuoteConnectionValue(password));
    }
    // The first error of opening `cadena`, as number, native number and text.
    static QString falla(ado::Connection& cn, const QString& cadena) {
        try {
            cn.Open(cadena);
        } catch (const vb::VbError& e) {
            QStringList out{QString::number(e.Number), e.Description};
            for (const ado::Error& x : cn.Errors().items()) out << QString::number(x.NativeError) << x.Description;
            return out.join(QLatin1Char('|'));
        }
        return QStringLiteral("abierta");
    }

    testsupport::AppHome home;
    ado::testing::TestDatabase db;
    char programa[8] = "MvPagos";
    QByteArray argumento;
    std::vector<char*> argv;
};

TEST_F(ConexionAdelantada, ElOpenDeEsaBaseTomaLaConexionAbierta) {
    arrancar(db.password);
    EXPECT_FALSE(ModGlobal::testing::ConexionAdelantadaTomada());
    ado::Connection cn;
    cn.Open(cadena(db.password));
    EXPECT_TRUE(ModGlobal::testing::ConexionAdelantadaTomada());
    EXPECT_EQ(cn.State(), ado::adStateOpen);
    EXPECT_EQ(cn.Execute(QStringLiteral("SELECT 7"))->value(0).toInt(), 7);
    // A second connection to the same database opens on its own.
    ado::Connection otra;
    otra.Open(cadena(db.password));
    EXPECT_EQ(otra.State(), ado::adStateOpen);
    cn.Close();
    EXPECT_EQ(otra.Execute(QStringLiteral("SELECT 8"))->value(0).toInt(), 8);
}

TEST_F(ConexionAdelantada, UnaClaveEquivocadaFallaComoSinAdelantar) {
    const QString equivocada = QStringLiteral("no-es-la-clave");
    ado::Connection sinAdelantar;
    const QString esperada = falla(sinAdelantar, cadena(equivocada));
    ASSERT_NE(esperada, QStringLiteral("abierta"));
    arrancar(equivocada);
    ado::Connection cn;
    EXPECT_EQ(falla(cn, cadena(equivocada)), esperada);
    // The failure is the one the connection opened ahead met.
    EXPECT_TRUE(ModGlobal::testing::ConexionAdelantadaTomada());
    EXPECT_EQ(cn.State(), ado::adStateClosed);
    // The operator types the right password: the next open goes its usual way.
    cn.Open(cadena(db.password));
    EXPECT_EQ(cn.State(), ado::adStateOpen);
}

TEST_F(ConexionAdelantada, OtraBaseNoLaToma) {
    arrancar(db.password);
    ado::Connection cn;
    const QString otra = QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =otra;UId=%1;Pwd=%2;")
                             .arg(db.login, ado::QuoteConnectionValue(db.password));
    ado::Connection sinAdelantar;
    ModGlobal::testing::ResetConexionAdelantada();
    const QString esperada = falla(sinAdelantar, otra);
    arrancar(db.password);
    EXPECT_EQ(falla(cn, otra), esperada);
    EXPECT_FALSE(ModGlobal::testing::ConexionAdelantadaTomada());
    // The database named at start-up is still there to be taken.
    ado::Connection propia;
    propia.Open(cadena(db.password));
    EXPECT_EQ(propia.State(), ado::adStateOpen);
    EXPECT_TRUE(ModGlobal::testing::ConexionAdelantadaTomada());
}

// While another workstation prepares the database, the open that waits for the
// connection opened ahead tells it on the windows' thread, as the opening
// thread learns it, and then takes the connection.
TEST_F(ConexionAdelantada, LaPreparacionDeOtroPuestoSeDiceMientrasSeEspera) {
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db.file).constData(), &otro), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(otro, "DROP INDEX IX_MV_ASIENTOS_ChequePropio", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(otro);
    // Another workstation prepares it, stopped once it holds the write lock,
    // until this one has told its preparation.
    ado::testing::StoppedPreparation primero(db.connectionString());
    ASSERT_TRUE(primero.waitStopped());
    QStringList puestos;
    ado::SetPreparationNotice([&](const QString& puesto, qint64) {
        puestos << puesto;
        primero.release();
    });
    arrancar(db.password);
    ado::Connection cn;
    EXPECT_NO_THROW(cn.Open(cadena(db.password)));
    ado::SetPreparationNotice({});
    primero.finish();

    EXPECT_TRUE(ModGlobal::testing::ConexionAdelantadaTomada());
    EXPECT_EQ(cn.State(), ado::adStateOpen);
    ASSERT_FALSE(puestos.isEmpty());
    EXPECT_EQ(puestos.first(), QSysInfo::machineHostName());
}

}  // namespace
