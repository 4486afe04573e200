// Recordsets of the ADO stand-in over the embedded engine: field types and values,
// navigation, and adding and changing rows through an updatable cursor.
#include "platform/ado/engine.h"
#include "platform/sqlite/sqlite_errors.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/currency.h"

#include <gtest/gtest.h>

namespace {

using ado::Connection;
using ado::Recordset;
using ado::testing::CreateTestDatabase;

// Returns the Number of the VbError the call throws, or 0 if it throws none, so a test can compare
// error numbers in one expression.
long raised(const std::function<void()>& call) {
    try {
        call();
    } catch (const vb::VbError& e) {
        return e.Number;
    }
    return 0;
}

// Opens cn_ on the default test database and switches it to client-side cursors, so recordsets
// opened on cn_ are static. Tests that need server-side cursors open a second connection.
class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = CreateTestDatabase();
        cn_.Open(db_.connectionString());
        // CursorLocation is set after Open. The static-cursor checks in
        // NavigationFollowsTheCursorType depend on it.
        cn_.setCursorLocation(ado::adUseClient);
    }
    // Reads column 0 of the first row, so it only suits single-scalar queries.
    long count(const QString& sql) { return cn_.Execute(sql)->value(0).toInt(); }

    // Declared before db_ and cn_, so it is built first and outlives both.
    testsupport::AppHome home_;
    ado::testing::TestDatabase db_;
    Connection cn_;
};

// Each column must report the ADO type and DefinedSize of its declared type, with a value of the
// matching Qt type. The computed columns from count, max and a literal take their types from their
// results.
TEST(RecordsetTypes, FieldsFollowTheDeclaredColumnTypes) {
    testsupport::AppHome home;
    ado::testing::TestDatabaseOptions options;
    options.schemaSql = QStringLiteral(R"(
CREATE TABLE TIPOS (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TEXTO varchar(10) COLLATE CI_AS CHECK (length(TEXTO) <= 10),
  FIJO char(4) COLLATE CI_AS CHECK (length(FIJO) <= 4),
  ENTERO int, CHICO smallint, GRANDE bigint, IMPORTE money, FLOTANTE float, DECIMAL_ decimal(18,4),
  FECHA datetime, ACTIVO bit, NOTA text COLLATE CI_AS, NULO varchar(5) COLLATE CI_AS CHECK (length(NULO) <= 5));
INSERT INTO TIPOS (TEXTO, FIJO, ENTERO, CHICO, GRANDE, IMPORTE, FLOTANTE, DECIMAL_, FECHA, ACTIVO, NOTA)
  VALUES ('abc', '  12', 42, 7, 5000000000, 1234.5678, 2.5, 3.25, '2024-03-05 14:07:09', 1, 'nota');
)");
    const auto db = CreateTestDatabase(options);
    Connection cn;
    cn.Open(db.connectionString());
    auto rs = cn.Execute("SELECT *, count(*) AS CUENTA, max(FECHA) AS ULTIMA, 'xyz' AS LITERAL FROM TIPOS");
    struct Case {
        const char* field;
        int type;
        long size;
        QVariant value;
    };
    // money 1234.5678 reads back as raw 12345678, four decimal places. decimal(18,4) reports size
    // 19, and text reports 2147483647. NULO is never inserted, so it must give a null QVariant
    // while still typed varchar(5).
    const Case cases[] = {
        {"ID", ado::adInteger, 4, 1},
        {"TEXTO", ado::adVarChar, 10, QStringLiteral("abc")},
        {"FIJO", ado::adChar, 4, QStringLiteral("  12")},
        {"ENTERO", ado::adInteger, 4, 42},
        {"CHICO", ado::adSmallInt, 2, 7},
        {"GRANDE", ado::adBigInt, 8, qlonglong(5000000000)},
        {"IMPORTE", ado::adCurrency, 8, QVariant::fromValue(vb::Currency::FromRaw(12345678))},
        {"FLOTANTE", ado::adDouble, 8, 2.5},
        {"DECIMAL_", ado::adNumeric, 19, 3.25},
        {"FECHA", ado::adDBTimeStamp, 16, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"ACTIVO", ado::adBoolean, 2, true},
        {"NOTA", ado::adLongVarChar, 2147483647, QStringLiteral("nota")},
        {"NULO", ado::adVarChar, 5, QVariant()},
        {"CUENTA", ado::adInteger, 4, 1},
        {"ULTIMA", ado::adDBTimeStamp, 16, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
        {"LITERAL", ado::adVarChar, 3, QStringLiteral("xyz")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ado::Field& f = rs->Fields()[QString::fromLatin1(c.field)];
        EXPECT_EQ(f.Type(), c.type);
        EXPECT_EQ(f.DefinedSize(), c.size);
        // The Qt type id is checked first, so a value with the right content but the wrong type
        // still fails. Currency values are compared as Currency rather than as QVariants.
        EXPECT_EQ(f.Value().typeId(), c.value.typeId());
        if (c.value.typeId() == qMetaTypeId<vb::Currency>())
            EXPECT_EQ(f.Value().value<vb::Currency>(), c.value.value<vb::Currency>());
        else
            EXPECT_EQ(f.Value(), c.value);
    }
    EXPECT_EQ(rs->Fields()["DECIMAL_"].Precision(), 18);
    EXPECT_EQ(rs->Fields()["DECIMAL_"].NumericScale(), 4);
}

// On a server-side connection, a forward-only cursor rejects MovePrevious. Past Eof, both moving
// and reading raise adErrNoCurrentRecord, and unknown names or indexes raise adErrItemNotFound.
// Client-side cursors are static and move both ways.
TEST_F(RecordsetTest, NavigationFollowsTheCursorType) {
    cn_.Execute("INSERT INTO TA_MENU (Clave, Nombre) VALUES ('1', 'uno'); INSERT INTO TA_MENU (Clave, Nombre) VALUES ('2', 'dos');"
                " INSERT INTO TA_MENU (Clave, Nombre) VALUES ('3', 'tres')");
    const QString sql = QStringLiteral("SELECT Clave, Nombre FROM TA_MENU with(nolock) ORDER BY Clave");

    // server keeps the default cursor location, unlike cn_.
    Connection server;  // server-side cursor: forward-only stays forward-only
    server.Open(db_.connectionString());
    Recordset forward;
    forward.Open(sql, &server);
    EXPECT_EQ(forward.RecordCount(), 3);
    EXPECT_EQ(forward.value("nombre"), QStringLiteral("uno"));
    EXPECT_EQ(raised([&] { forward.MovePrevious(); }), vb::adErrIllegalOperation);
    QStringList seen;
    for (; !forward.Eof(); forward.MoveNext()) seen << forward.Fields()[1].Value().toString();
    EXPECT_EQ(seen, (QStringList{"uno", "dos", "tres"}));
    EXPECT_EQ(raised([&] { forward.MoveNext(); }), vb::adErrNoCurrentRecord);
    EXPECT_EQ(raised([&] { forward.value("Nombre"); }), vb::adErrNoCurrentRecord);
    EXPECT_EQ(raised([&] { forward.value("NoExiste"); }), vb::adErrItemNotFound);
    // Index 2 is out of range because the query selects only columns 0 and 1.
    EXPECT_EQ(raised([&] { forward.value(2); }), vb::adErrItemNotFound);

    Recordset stat;  // a client-side cursor is static
    stat.Open(sql, &cn_);
    EXPECT_EQ(stat.CursorType(), ado::adOpenStatic);
    stat.MoveLast();
    EXPECT_EQ(stat.AbsolutePosition(), 3);
    stat.MovePrevious();
    EXPECT_EQ(stat.value("Clave"), QStringLiteral("2"));
    stat.MoveFirst();
    // MovePrevious from the first row lands on Bof without error; a second one raises.
    stat.MovePrevious();
    EXPECT_TRUE(stat.Bof());
    EXPECT_EQ(raised([&] { stat.MovePrevious(); }), vb::adErrNoCurrentRecord);
    // Move is relative to the current position: from Bof, two steps reach the second row, Clave
    // '2'.
    stat.Move(2);
    EXPECT_EQ(stat.value("Clave"), QStringLiteral("2"));
    stat.Close();
    // After Close, even Eof raises adErrObjectClosed, and so does a second Close.
    EXPECT_EQ(raised([&] { stat.Eof(); }), vb::adErrObjectClosed);
    EXPECT_EQ(raised([&] { stat.Close(); }), vb::adErrObjectClosed);

    Recordset empty;
    empty.Open("SELECT * FROM TA_MENU WHERE Clave = 'x'", &cn_);
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecordCount(), 0);
    // Opening a recordset that is already open raises adErrObjectOpen, even when it holds no rows.
    EXPECT_EQ(raised([&] { empty.Open(sql, &cn_); }), vb::adErrObjectOpen);

    Connection closed;
    Recordset none;
    // A connection that was never opened is refused at Open with adErrInvalidConnection.
    EXPECT_EQ(raised([&] { none.Open(sql, &closed); }), vb::adErrInvalidConnection);
}

// A forward-only read-only recordset reads its rows as the cursor reaches them and
// keeps them: it answers as a recordset read whole at the open would.
TEST_F(RecordsetTest, AForwardOnlyRecordsetReadsAsItMovesWithTheSameRows) {
    // Keys are zero-padded from '00000' to '09999', so text order equals numeric order. Names are
    // 'n' followed by the unpadded number.
    QString insert = QStringLiteral("INSERT INTO TA_MENU (Clave, Nombre) VALUES ");
    for (int i = 0; i < 10000; ++i)
        insert += QStringLiteral("%1('%2', 'n%3')").arg(i ? "," : "").arg(i, 5, 10, QLatin1Char('0')).arg(i);
    cn_.Execute(insert);
    const QString sql = QStringLiteral("SELECT Clave, Nombre FROM TA_MENU with(nolock) ORDER BY Clave");
    // whole is read on cn_'s client-side cursor and serves as the reference for the forward
    // reading.
    const auto whole = cn_.Execute(sql);

    Connection server;
    server.Open(db_.connectionString());
    Recordset forward;
    forward.Open(sql, &server);
    EXPECT_FALSE(forward.Bof());
    for (int i = 0; i < 9000; ++i, forward.MoveNext(), whole->MoveNext())
        ASSERT_EQ(forward.value(1), whole->value(1));
    // On this forward-only cursor, MoveFirst reruns the query instead of raising. Move(9999) then
    // reaches the last row, at position 10000.
    forward.MoveFirst();  // the rows left behind are gone: the query runs again
    EXPECT_EQ(forward.value(0), QStringLiteral("00000"));
    forward.Move(9999);
    EXPECT_EQ(forward.value(1), QStringLiteral("n9999"));
    EXPECT_EQ(forward.AbsolutePosition(), 10000);
    forward.MoveNext();
    EXPECT_TRUE(forward.Eof());
    EXPECT_EQ(forward.RecordCount(), 10000);

    // A write on the same connection while a reading is open, after another
    // connection wrote: the reading goes on with the rows as they were.
    Recordset open;
    open.Open(sql, &server);
    open.MoveNext();
    // cn_ and server each change a different row while open is mid-read. The count confirms both
    // writes landed, yet open still returns the original 'n1' and 'n2'.
    cn_.Execute("UPDATE TA_MENU SET Nombre = 'otro' WHERE Clave = '00002'");
    server.Execute("UPDATE TA_MENU SET Nombre = 'cambiado' WHERE Clave = '00001'");
    EXPECT_EQ(count("SELECT COUNT(*) FROM TA_MENU WHERE Nombre IN ('cambiado', 'otro')"), 2);
    EXPECT_EQ(open.value(1), QStringLiteral("n1"));
    open.MoveNext();
    EXPECT_EQ(open.value(1), QStringLiteral("n2"));
    long read = 2;
    // read starts at 2 for the rows at index 0 and 1. Each step moves past one more row, so
    // reaching Eof gives 10000.
    for (; !open.Eof(); open.MoveNext()) ++read;
    EXPECT_EQ(read, 10000);

    // A reading left open when the connection closes says so at the first row it
    // had not read, instead of ending as if the result were complete; once the
    // connection is open again it goes on from that row.
    const auto key = [](long i) { return QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')); };
    // left sits on row 1 when server closes. at follows the cursor's index: a MoveNext that throws
    // skips the ++at, so at stays on the last row reached. at staying below 9000 shows not every
    // row had been fetched.
    Recordset left;
    left.Open(sql, &server);
    left.MoveNext();
    server.Close();
    long at = 1;  // the cursor's row
    EXPECT_EQ(raised([&] {
                  for (;; ++at) left.MoveNext();
              }),
              vb::adErrInvalidConnection);
    EXPECT_LT(at, 9000);
    EXPECT_EQ(left.value(0), key(at));
    EXPECT_EQ(raised([&] { left.MoveNext(); }), vb::adErrInvalidConnection);
    Recordset another;
    // A new recordset on the closed connection is refused outright.
    EXPECT_EQ(raised([&] { another.Open(sql, &server); }), vb::adErrInvalidConnection);
    server.Open(db_.connectionString());
    // After reopening, reading continues from the row after at, and the keys stay consecutive up
    // to Eof at 10000.
    for (left.MoveNext(), ++at; !left.Eof(); left.MoveNext(), ++at) ASSERT_EQ(left.value(0), key(at));
    EXPECT_EQ(at, 10000);
}

// A reading of a text read before takes up that reading's statement again: it
// starts from the first row whether the earlier one was read to its end or left
// half read, and a schema changed in between gives the new columns.
TEST_F(RecordsetTest, AReadingOfTheSameTextAgainStartsAfreshOnTheSchemaAsItStands) {
    cn_.Execute("INSERT INTO TA_MENU (Clave, Nombre) VALUES ('a', 'uno'), ('b', 'dos'), ('c', 'tres')");
    Connection server;
    server.Open(db_.connectionString());
    const QString sql = QStringLiteral("SELECT * FROM TA_MENU WHERE Clave IN ('a', 'b', 'c') ORDER BY Clave");
    // Opens a fresh server-side recordset, collects at most limit keys and the field names, then
    // closes it, possibly before the end.
    auto readUpTo = [&](int limit) {
        Recordset rs;
        rs.Open(sql, &server);
        QStringList keys;
        for (; !rs.Eof() && keys.size() < limit; rs.MoveNext()) keys << rs.value(QStringLiteral("Clave")).toString();
        QStringList fields;
        for (int i = 0; i < rs.Fields().Count(); ++i) fields << rs.Fields()[i].Name();
        rs.Close();
        return std::make_pair(keys, fields);
    };
    const auto whole = readUpTo(10);
    EXPECT_EQ(whole.first, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(readUpTo(1).first, QStringList{"a"});  // left half read
    EXPECT_EQ(readUpTo(10).first, (QStringList{"a", "b", "c"}));
    // The ALTER runs between readings; the next reading of the same text must list Extra after the
    // old fields.
    cn_.Execute("ALTER TABLE TA_MENU ADD Extra varchar(10) NULL");
    const auto after = readUpTo(10);
    EXPECT_EQ(after.first, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(after.second, whole.second + QStringList{"Extra"});
}

// Each round adds a row through an optimistic dynamic cursor, first with a QDateTime and then with
// day-first text. Update must read the new identity back, giving 1 and then 2.
TEST_F(RecordsetTest, AddNewOnTheErrorTableAddsARow) {
    const QDateTime when(QDate(2021, 3, 5), QTime(14, 7));
    // The date as a date, and as the day-first text the error logger writes.
    const QVariant dates[] = {when, QStringLiteral("05/03/21 14:07")};
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Recordset rs;
        rs.Open("select  top 1 * from AUX_ERR  with(nolock) ", &cn_, ado::adOpenDynamic, ado::adLockOptimistic);
        rs.AddNew();
        EXPECT_EQ(rs.EditMode(), ado::adEditAdd);
        rs.Fields()["Proceso"].setValue(QStringLiteral("MvPagos"));
        rs.Fields()["fecha"].setValue(dates[round - 1]);
        rs.Fields()["Error"].setValue(2627);
        // 250 characters fits, while the 251 in the next test overflows.
        rs.Fields()["Descripcion"].setValue(QString(250, QLatin1Char('x')));
        rs.Fields()["SQL"].setValue(QStringLiteral("BEGIN TRANSACTION \r\r\rINSERT ...\r"));
        rs.Fields()["pc"].setValue(QStringLiteral("PC1"));
        rs.Fields()["Usuario"].setValue(QStringLiteral("mvtest"));
        rs.Update();
        EXPECT_EQ(rs.EditMode(), ado::adEditNone);
        EXPECT_EQ(rs.value("ID"), round) << "the identity is read back";
        rs.Close();
    }
    auto check = cn_.Execute("SELECT Proceso, fecha, Error, Descripcion, pc FROM AUX_ERR ORDER BY ID");
    EXPECT_EQ(check->RecordCount(), 2);
    EXPECT_EQ(check->value("Proceso"), QStringLiteral("MvPagos"));
    EXPECT_EQ(check->value("Error"), 2627);
    EXPECT_EQ(check->value("Descripcion").toString().size(), 250);
    // The rows written from a date and from text must both read back as the same QDateTime.
    for (; !check->Eof(); check->MoveNext()) EXPECT_EQ(check->value("fecha"), when);
}

// A failed Update keeps EditMode at adEditAdd, and Close is refused until CancelUpdate discards
// the new row. The cursor is then at Eof, because the top 1 query found no rows, and nothing was
// stored.
TEST_F(RecordsetTest, AFailedUpdateKeepsTheEditPendingUntilCancelled) {
    Recordset rs;
    rs.Open("select  top 1 * from AUX_ERR  with(nolock) ", &cn_, ado::adOpenDynamic, ado::adLockOptimistic);
    rs.AddNew();
    rs.Fields()["Descripcion"].setValue(QString(251, QLatin1Char('x')));
    try {
        rs.Update();
        ADD_FAILURE() << "a text longer than its column was stored";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, ado::sqlite::kDataOverflow);
        EXPECT_EQ(cn_.Errors()[0].NativeError, 8152);
    }
    EXPECT_EQ(rs.EditMode(), ado::adEditAdd);
    EXPECT_EQ(raised([&] { rs.Close(); }), vb::adErrIllegalOperation);
    rs.CancelUpdate();
    EXPECT_TRUE(rs.Eof());
    rs.Close();
    EXPECT_EQ(count("SELECT count(*) FROM AUX_ERR"), 0);
}

// 'ANA' finds the row stored as 'ana'. Setting a field starts adEditInProgress without any AddNew.
TEST_F(RecordsetTest, ChangesToAFoundRowAreStored) {
    cn_.Execute("INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('ana', 0)");
    Recordset rs;
    rs.Open("SELECT * FROM TA_USUARIOS WHERE NOMBRE = 'ANA'", &cn_, ado::adOpenDynamic, ado::adLockOptimistic);
    rs.Fields()["Administrador"].setValue(1);
    rs.Fields()["verproforma"].setValue(true);
    EXPECT_EQ(rs.EditMode(), ado::adEditInProgress);
    rs.Update();
    EXPECT_EQ(count("SELECT Administrador FROM TA_USUARIOS WHERE NOMBRE = 'ana'"), 1);
    EXPECT_EQ(cn_.Execute("SELECT verproforma FROM TA_USUARIOS")->value(0), true);

    // A row that went away in the meantime is not found again.
    rs.Fields()["GRUPO"].setValue(QStringLiteral("g1"));
    cn_.Execute("DELETE FROM TA_USUARIOS");
    try {
        rs.Update();
        ADD_FAILURE() << "updated a deleted row";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, ado::sqlite::kRowNotFound);
    }
    rs.CancelUpdate();
}

// Changes are refused with adErrFeatureNotAvailable for a read-only lock, a join of two tables and
// an aggregate. The last two are refused even though they ask for optimistic locking.
TEST_F(RecordsetTest, OnlyOptimisticCursorsOnOneTableTakeChanges) {
    cn_.Execute("INSERT INTO TA_USUARIOS (NOMBRE) VALUES ('ana'); INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'T1')");
    struct Case {
        const char* sql;
        int lock;
    };
    const Case cases[] = {
        {"SELECT * FROM TA_USUARIOS", ado::adLockReadOnly},
        {"SELECT a.NOMBRE, b.TAREA FROM TA_USUARIOS a INNER JOIN TA_TAREAS b ON a.NOMBRE = b.USUARIO", ado::adLockOptimistic},
        {"SELECT count(*) AS N FROM TA_USUARIOS", ado::adLockOptimistic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Recordset rs;
        rs.Open(QString::fromLatin1(c.sql), &cn_, ado::adOpenDynamic, c.lock);
        EXPECT_EQ(raised([&] { rs.AddNew(); }), ado::adErrFeatureNotAvailable);
        EXPECT_EQ(raised([&] { rs.Fields()[0].setValue(QStringLiteral("x")); }), ado::adErrFeatureNotAvailable);
    }
}

}  // namespace
