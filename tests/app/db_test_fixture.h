#pragma once
// Pieces shared by the database tests of the folders built on the data-access
// object: a source file's text, a DB_Dll connected to a test database as the
// program is once connected, the rows of a query, and the fixture that sets
// all of this up for a test.
#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "testsupport/test_support.h"
#include "platform/vb/testing/scripted_operator.h"
#include "app/testing/reset.h"
#include "app/testing/seams.h"
#include "data/testing/reset.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

namespace datatest {

// The text of a file of the source tree ("" when it cannot be read).
inline QString SourceText(const char* relative) {
    QFile f(testsupport::sourcePath(QString::fromLatin1(relative)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Opens the object's connection on the test database, as an administrator.
inline void ConnectAs(DB_Dll& object, const ado::testing::TestDatabase& db) {
    object.gServidor = QStringLiteral("(localdb)");
    object.gDBName = db.name;
    object.gUsuario = db.login;
    object.gUserPassWord = db.password;
    object.gConnString = db.connectionString();
    object.gEsAdmin = true;
    object.gCnn.Open(db.connectionString());
    object.gOpenFlag = true;
}

// The rows of a query, each as its column values.
inline QList<QVariantList> QueryRows(ado::Connection& connection, const QString& sql) {
    QList<QVariantList> rows;
    auto rs = connection.Execute(sql);
    if (!rs || rs->State() == ado::adStateClosed) return rows;
    while (!rs->Eof()) {
        QVariantList row;
        for (int i = 0; i < rs->Fields().Count(); ++i) row << rs->value(i);
        rows << row;
        rs->MoveNext();
    }
    return rows;
}

// Damages a copy of an embedded database as a failing disk leaves it: the first
// page of each table named is overwritten (its root page, found by the engine);
// the name "sqlite_master" damages the schema's page past the file's header.
// False when a table is missing or the file cannot be written.
inline bool DanarPaginas(const QString& archivo, const QString& cadenaConexion, const QStringList& tablas) {
    QList<int> paginas;
    ado::Connection cn;
    for (const QString& tabla : tablas) {
        if (tabla.compare(QLatin1String("sqlite_master"), Qt::CaseInsensitive) == 0) {
            paginas << 1;
            continue;
        }
        if (cn.State() == ado::adStateClosed) cn.Open(cadenaConexion);
        const QList<QVariantList> raiz = QueryRows(
            cn, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(tabla));
        if (raiz.size() != 1) return false;
        paginas << raiz[0][0].toInt();
    }
    // The last connection closed: the journal is in the file.
    if (cn.State() != ado::adStateClosed) cn.Close();
    QFile f(archivo);
    if (!f.open(QIODevice::ReadWrite)) return false;
    const QByteArray cabecera = f.read(18);
    if (cabecera.size() < 18) return false;
    const int tamano = (uchar(cabecera[16]) << 8 | uchar(cabecera[17])) == 1
                           ? 65536
                           : uchar(cabecera[16]) << 8 | uchar(cabecera[17]);
    for (const int pagina : paginas) {
        // Page 1 keeps the file's header of 100 bytes: the file is still a database.
        const int desde = pagina == 1 ? 100 : 0;
        if (!f.seek(qint64(pagina - 1) * tamano + desde)) return false;
        if (f.write(QByteArray(tamano - desde, '\x5a')) != tamano - desde) return false;
    }
    return true;
}

// A fresh embedded database (db/schema.sql, with the folder's own schema text
// on top) in the test's own application folder, the main data-access object
// connected to it as an administrator, a scripted operator for every box, and
// a second connection for arranging and inspecting rows. The program state is
// reset before and after each test, and the error log goes to the test's folder.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetState();
        ModGlobal::testing::SetCarpetaLogErrores(home_.path());
        db_ = ado::testing::CreateTestDatabase(DatabaseOptions());
        ConnectAs(gDB(), db_);
        admin_.Open(db_.connectionString());
    }

    void TearDown() override {
        if (admin_.State() != ado::adStateClosed) admin_.Close();
        ResetState();
        ModGlobal::testing::SetCarpetaLogErrores(QString());
    }

    // Resets the program state the folder's tests touch.
    virtual void ResetState() {
        data::testing::resetDataGlobals();
        ModGlobal::testing::ResetGlobalsConfiguracion();
    }

    // SQLite statements run after db/schema.sql ("": the schema alone).
    virtual QString ExtraSchema() const { return {}; }

    // How the test database is made: by default db/schema.sql and ExtraSchema().
    virtual ado::testing::TestDatabaseOptions DatabaseOptions() const {
        ado::testing::TestDatabaseOptions options;
        const QString extra = ExtraSchema();
        if (!extra.isEmpty()) options.schemaSql = SourceText("db/schema.sql") + QLatin1Char('\n') + extra;
        return options;
    }

    void Exec(const QString& sql) { admin_.Execute(sql); }

    QList<QVariantList> Rows(const QString& sql) { return QueryRows(admin_, sql); }

    QVariant Scalar(const QString& sql) {
        const QList<QVariantList> rows = Rows(sql);
        return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
    }

    int Count(const QString& table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    // The prompts of the message boxes shown so far.
    QStringList Prompts() const {
        QStringList prompts;
        for (const vb::ShownBox& box : operator_.shown()) prompts << box.prompt;
        return prompts;
    }

    testsupport::AppHome home_;
    vb::testing::ScriptedOperator operator_;
    ado::testing::TestDatabase db_;
    ado::Connection admin_;
};

}  // namespace datatest
