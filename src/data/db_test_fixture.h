#pragma once
// Pieces shared by the database tests of the folders built on the data-access
// object: a source file's text, a DB_Dll connected to a test database as the
// program is once connected, and the rows of a query.
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/ado/test_database.h"
#include "testsupport/test_support.h"

#include <QFile>
#include <QList>
#include <QVariant>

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

}  // namespace datatest
