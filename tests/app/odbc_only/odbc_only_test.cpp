// The data layer and start-up in a program that serves ODBC connections alone:
// it links no embedded engine, and an embedded connection string meets the
// provider error where the engine would be, with no database file to tell of.
#include "app/conexion_adelantada.h"
#include "app/inicio.h"
#include "app/testing/reset.h"
#include "data/db_dll_connection.h"
#include "platform/ado/ado.h"
#include "testsupport/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString kEmbebida = QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =Contable;UId=sa;Pwd=x;");

// The error of opening `cadena` on a new connection.
vb::VbError Falla(const QString& cadena) {
    ado::Connection cn;
    try {
        cn.Open(cadena);
    } catch (const vb::VbError& e) {
        EXPECT_EQ(cn.State(), ado::adStateClosed);
        return e;
    }
    ADD_FAILURE() << "opened " << cadena.toStdString();
    return vb::VbError(0, QString());
}

TEST(SoloOdbc, UnaBaseIncorporadaFallaSinProveedor) {
    for (const char* servidor : {"(localdb)", "(LocalDB)\\MSSQLLocalDB"}) {
        const vb::VbError e = Falla(QStringLiteral("PROVIDER=SQLOLEDB;Server=%1;Database =Contable;UId=sa;Pwd=x;")
                                        .arg(QLatin1String(servidor)));
        EXPECT_EQ(e.Number, vb::adErrProviderNotFound) << servidor;
    }
}

// The errors of an open that the embedded engine would have reported.
ado::Errors Errores(const QString& texto, ado::FileFailure falla, long nativo = 0) {
    ado::Error e;
    e.Number = vb::E_FAIL;
    e.Description = texto;
    e.NativeError = nativo;
    e.Failure = falla;
    ado::Errors errores;
    errores.Append(e);
    return errores;
}

// Those errors name no file of the embedded engine's, and no restore of one.
TEST(SoloOdbc, LosMensajesDeArchivosNombranLaBaseComoSeDio) {
    testsupport::AppHome home;
    const auto noEsBase = Errores(QStringLiteral("not a database"), ado::FileFailure::None, 26);
    EXPECT_EQ(data::MensajeRestauracionCortada(noEsBase, kEmbebida), std::nullopt);

    const auto disco =
        data::MensajeFallaDisco(Errores(QStringLiteral("disk I/O error"), ado::FileFailure::Disk), kEmbebida);
    ASSERT_TRUE(disco);
    EXPECT_TRUE(disco->startsWith(QStringLiteral("No se pudo abrir la base de datos \"Contable\": falló")))
        << disco->toStdString();

    const auto retenida =
        data::MensajeBaseRetenida(Errores(QStringLiteral("locked"), ado::FileFailure::Held), kEmbebida, 5);
    ASSERT_TRUE(retenida);
    EXPECT_TRUE(retenida->startsWith(QStringLiteral("No se pudo abrir la base de datos \"Contable\": otro programa")))
        << retenida->toStdString();
}

// Start-up opens no embedded connection ahead, even with the database's file in
// the application folder: the open then fails as any other.
TEST(SoloOdbc, ElArranqueNoAdelantaLaConexion) {
    testsupport::AppHome home;
    QFile archivo(home.file(QStringLiteral("Contable.db")));
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    archivo.write("SQLite format 3");
    archivo.close();
    static char programa[] = "MvPagos";
    static char parametros[] = "@server=(localdb); @dbname=Contable; @usuario=sa; @Password=x; @Caja=1;";
    static char* argv[] = {programa, parametros, nullptr};
    ModGlobal::SetArgumentosPrograma(2, argv);
    ModGlobal::AdelantarConexion();
    EXPECT_EQ(Falla(kEmbebida).Number, vb::adErrProviderNotFound);
    EXPECT_FALSE(ModGlobal::testing::ConexionAdelantadaTomada());
}

}  // namespace
