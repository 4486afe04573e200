#pragma once
// Test pieces shared by the payment window's tests: the window with a pause
// between its validation and the save (where another workstation may slip in),
// and a small company of test suppliers on top of the demo database.
#include "app/acceso.h"
#include "app/configuracion.h"
#include "app/inicio.h"
#include "cost_centres/sentencias_ccosto.h"
#include "payment_order/frm_mv_pagos.h"
#include "posting/posting_db_test.h"
#include "cost_centres/testing/reset.h"

#include <functional>

namespace ventanatest {

class VentanaConPausa : public FrmMvPagos {
public:
    std::function<void()> antesDeGrabar;
    bool DatosValidos() override {
        const bool valido = FrmMvPagos::DatosValidos();
        if (valido && antesDeGrabar) antesDeGrabar();
        return valido;
    }
};

// The demo database with the operator "ana" of business unit 9 (own box 92, the
// unit's boxes 91 to 93, another unit's box 80), suppliers under "2.1.09."
// (PV1 valid, PV2 blocked, PV3 reserved for another group, a title account and a
// cash account in lower case), and receipt book OPG X at number 124.
class ProveedoresDePruebaTest : public postingtest::DatabaseTest {
protected:
    ado::testing::TestDatabaseOptions DatabaseOptions() const override {
        ado::testing::TestDatabaseOptions options;
        options.demo = true;
        return options;
    }

    void SetUp() override {
        postingtest::DatabaseTest::SetUp();
        ModGlobal::testing::ResetGlobalsCCosto();
        vb::RegionalSettings::Set(vb::RegionalSettings());  // "," decimals, dd/MM/yyyy dates
        ModGlobal::gUsuarioLogeado = QStringLiteral("ana");
        ModGlobal::gUnidadNegocio = QStringLiteral("   9");
        ModGlobal::gPuestoUsuario = QStringLiteral("PC1|ANA");
        Exec(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, Administrador, UNegocio, GRUPO, IDCAJA) VALUES "
                            "('ana', 1, '   9', 'PAGOS', '  92')"));
        Exec(QStringLiteral("INSERT INTO V_TA_CAJAS (IDCajas, DESCRIPCION, UNIDADNEGOCIO) VALUES "
                            "('  93', 'Caja Tres', '   9'), ('  92', 'Caja Dos', '   9'), ('  91', 'Caja Uno', '   9'), "
                            "('  80', 'Caja de otra unidad', '   8')"));
        SetCfg(QStringLiteral("TITULOPROVEEDORES"), QStringLiteral("2.1.09."));
        SetCfg(QStringLiteral("TIPOREGFACTURACION"), QStringLiteral("OP"));
        SetCfg(QStringLiteral("FECHAOPERDESDE"), QStringLiteral("01/01/2020"));
        SetCfg(QStringLiteral("FECHAOPERHASTA"), QStringLiteral("31/12/2099"));
        ModGlobal::gBloqueoCuentasActivo = true;
        Exec(QStringLiteral(
            "INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, MedioDePago, TipoVista, Titulo, BLOQUEO) VALUES "
            "('2.1.09', '', 'PROVEEDORES VARIOS', '', '', 1, 0), "
            "('2.1.09.001', 'PV1', 'Ferreteria del Puerto S.A.', '', '', 0, 0), "
            "('2.1.09.002', 'PV2', 'Proveedor Bloqueado', '', '', 0, 1), "
            "('2.1.09.003', 'PV3', 'Proveedor Reservado', '', '', 0, 0), "
            "('1.1.09.001', 'EFX', 'Caja chica', 'ef', '', 0, 0)"));
        Exec(QStringLiteral("INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, IVA, Proveedor) VALUES "
                            "('2.1.09.001', 'Ferreteria del Puerto S.A.', '   1', 1)"));
        Exec(QStringLiteral("INSERT INTO MA_CUENTAS_USUARIOS (CUENTA, GRUPOUSER) VALUES ('2.1.09.003', 'COMPRAS')"));
        postingtest::Libro libro;
        libro.ultimo = 124;
        AddLibro(libro);
    }

    void TearDown() override {
        ModGlobal::testing::ResetGlobalsCCosto();
        postingtest::DatabaseTest::TearDown();
    }
};

}  // namespace ventanatest
