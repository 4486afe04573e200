#pragma once
// Test fixture of the article window's save and arithmetic: a fresh embedded
// database (db/schema.sql with the article tables on top) in the test's own
// application folder, the main data-access object connected to it, a scripted
// operator for every box and a second connection for arranging and inspecting rows.
#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "app/sentencias.h"
#include "data/db_dll.h"
#include "data/db_test_fixture.h"
#include "platform/ado/ado.h"
#include "platform/ado/test_database.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

namespace articlestest {

inline void ResetProgramState() {
    resetDataGlobals();
    ModGlobal::ResetGlobalsConfiguracion();
    ModGlobal::ResetGlobalsSentencias();
    vb::RegionalSettings::Reset();
}

class ArticleDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ModGlobal::SetCarpetaLogErrores(home_.path());
        ado::testing::TestDatabaseOptions options;
        db_ = ado::testing::CreateTestDatabase(options);
        datatest::ConnectAs(gDB(), db_);
        admin_.Open(db_.connectionString());
    }

    void TearDown() override {
        if (admin_.State() != ado::adStateClosed) admin_.Close();
        ResetProgramState();
        ModGlobal::SetCarpetaLogErrores(QString());
    }

    void Exec(const QString& sql) { admin_.Execute(sql); }
    QList<QVariantList> Rows(const QString& sql) { return datatest::QueryRows(admin_, sql); }
    QVariant Scalar(const QString& sql) {
        const QList<QVariantList> rows = Rows(sql);
        return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
    }
    void Configure(const QString& clave, const QString& valor) {
        Exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('%1', '%2')").arg(clave, valor));
    }
    // The prompts of the message boxes shown so far.
    QStringList Prompts() const {
        QStringList prompts;
        for (const vb::ShownBox& box : operator_.shown()) prompts << box.prompt;
        return prompts;
    }

    testsupport::AppHome home_;
    vb::ScriptedOperator operator_;
    ado::testing::TestDatabase db_;
    ado::Connection admin_;
};

}  // namespace articlestest
