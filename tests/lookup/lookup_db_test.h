#pragma once
// Test fixture of the lookups over a database: a fresh embedded database
// (db/schema.sql with lookup_test_data.sql on top) in the test's own
// application folder, the main data-access object connected to it by the
// program's start-up (its client cursor location, time-out and isolation level)
// and taken as an administrator, a scripted operator for every box and window,
// and a second connection for arranging and inspecting rows.
#include "app/configuracion.h"
#include "app/inicio.h"
#include "app/lanzador.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "app/db_test_fixture.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/lib_frm_cons3.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "testsupport/test_support.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "shared_library/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace lookuptest {

using datatest::SourceText;

inline void ResetProgramState() {
    shared_library::testing::ResetGlobal<Lib_ClsCons3>();
    data::testing::resetDataGlobals();
    ModGlobal::testing::ResetGlobalsConfiguracion();
    vb::testing::ResetRegionalSettings();
}

// What a test sees of a list window.
struct Vista {
    Lib_FrmCons3& frm;

    QTreeView* lista() const { return frm.findChild<QTreeView*>(QStringLiteral("ListView1")); }
    QComboBox* combo(int j) const { return frm.findChild<QComboBox*>(QStringLiteral("CmbSearch%1").arg(j)); }
    QAbstractItemModel* modelo() const { return lista()->model(); }
    int filas() const { return modelo()->rowCount(); }
    QStringList columna(int c = 0) const {
        QStringList textos;
        for (int r = 0; r < filas(); ++r) textos << modelo()->index(r, c).data().toString();
        return textos;
    }
    QStringList titulos() const {
        QStringList textos;
        for (int c = 0; c < modelo()->columnCount(); ++c) textos << modelo()->headerData(c, Qt::Horizontal).toString();
        return textos;
    }
    QString seleccionada(int c = 1) const {
        const int fila = frm.FilaSeleccionada();
        return fila == 0 ? QStringLiteral("<none>") : frm.TextoCelda(fila, c);
    }
    // Shows the window and gives the first search box the focus, as the operator finds it.
    void mostrar() const {
        frm.show();
        frm.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frm));
        combo(0)->setFocus();
    }
};

class LookupDatabaseTest : public datatest::DatabaseTest {
protected:
    void SetUp() override {
        datatest::DatabaseTest::SetUp();
        // The program's own connection: the one start-up opens, with the client
        // cursor location the payment window asks for.
        gDB().gCnn.Close();
        data::testing::resetDataGlobals();
        QString cadena;
        long cursor = ado::adUseClient;
        ModGlobal::IniciarAplicacion(false,
                                     ModGlobal::ArmarParametros(QStringLiteral("(localdb)"), db_.name, db_.login,
                                                                db_.password, QString(), db_.login, QStringLiteral("1")),
                                     cadena, cursor);
        ASSERT_TRUE(gDB().gOpenFlag);
        ASSERT_EQ(gDB().gCnn.CursorLocation(), ado::adUseClient);
        gDB().gEsAdmin = true;
        ASSERT_TRUE(operator_.shown().isEmpty()) << operator_.shown().first().prompt.toStdString();
    }
    void TearDown() override {
        datatest::DatabaseTest::TearDown();
        ModGlobal::testing::ResetGlobalsInicio();
    }
    void ResetState() override { ResetProgramState(); }
    QString ExtraSchema() const override { return SourceText("tests/lookup/lookup_test_data.sql"); }

    void SetCfg(const QString& clave, const QString& valor) {
        Exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES (%1, %2)")
                 .arg(DB_Dll::SQLValue(clave, "'"), DB_Dll::SQLValue(valor, "'")));
    }

    QList<QVariantList> Rows(const QString& sql) { return datatest::QueryRows(admin_, sql); }

    // `filas` suppliers "9nnnnn", named by eight words with and without accents
    // in turn, each followed by its number ("Zócalos 00000", "Álamo 00001", ...).
    void AgregarProveedores(int filas) {
        QString sql = QStringLiteral("INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Proveedor) VALUES ");
        const char* nombres[] = {"Zócalos", "Álamo", "zapata", "Ácido", "Yeso", "Bisagra", "álgebra", "Árbol"};
        for (int i = 0; i < filas; ++i) {
            if (i > 0) sql += QLatin1Char(',');
            sql += QStringLiteral("('9%1', '%2 %3', 1)")
                       .arg(i, 5, 10, QLatin1Char('0'))
                       .arg(QString::fromUtf8(nombres[i % 8]))
                       .arg(i, 5, 10, QLatin1Char('0'));
        }
        Exec(sql);
    }

    // A list window on a statement, loaded as the driver loads it.
    std::unique_ptr<Lib_FrmCons3> Ventana(const QString& sql) {
        auto frm = std::make_unique<Lib_FrmCons3>();
        frm->SQL = sql;
        frm->OrdenarPorLwv = !sql.contains(QStringLiteral("ORDER BY"), Qt::CaseInsensitive);
        frm->Form_Load();
        return frm;
    }
};

}  // namespace lookuptest
