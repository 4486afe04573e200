// The ODBC connection strings made from the suite's ADO strings.
#include "platform/odbc/odbc_connection_string.h"

#include <gtest/gtest.h>

namespace {

using ado::odbc::MapConnectionString;
using ado::odbc::OdbcTarget;
using ado::odbc::Provider;

// Builds settings the way an open does: the raw string plus its parsed attributes, with Open's
// user and password kept apart so MapConnectionString can let them override the string's own.
// drivers lists the installed ODBC drivers the mapping may choose from.
OdbcTarget map(const QString& cs, const QString& user = {}, const QString& password = {}, const QStringList& drivers = {}) {
    ado::ConnectionSettings s;
    s.connectionString = cs;
    s.attributes = ado::ParseConnectionString(cs);
    s.userId = user;
    s.password = password;
    return MapConnectionString(s, drivers);
}

// Every SQL Server mapping ends with these FreeTDS attributes, after the login fields.
const QString kFreeTdsTail = QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");

// Each case feeds one ADO string, optionally with Open's login and a driver list, through map and
// expects success, the detected provider and the exact ODBC string. Values of built strings are
// brace-quoted, so separators inside a password stay part of it. Driver strings (Driver=, DSN=,
// Provider=MSDASQL) pass through as written, except that a login from Open replaces their UID/PWD
// and is appended at the end.
TEST(OdbcConnectionString, BuildsTheOdbcStringForEachKindOfAdoString) {
    struct Case {
        const char* label;
        QString adoString;
        QString user, password;
        QStringList drivers;
        Provider provider;
        QString expected;
    };
    // The Oracle and Jet cases pick their driver from this list by name; the SQL Server cases get
    // an empty list and still map to FreeTDS.
    const QStringList drivers{QStringLiteral("FreeTDS"), QStringLiteral("Oracle 21 ODBC driver"), QStringLiteral("MDBTools")};
    const Case cases[] = {
        {"the suite's SQL Server string, named instance",
         QStringLiteral("PROVIDER=SQLOLEDB;Server=srv01\\ORVOLIX;Database =Gestion;UId=ana;Pwd=clave;"), {}, {}, {},
         Provider::SqlServer,
         QStringLiteral("DRIVER={FreeTDS};SERVER={srv01\\ORVOLIX};DATABASE={Gestion};UID={ana};PWD={clave};") + kFreeTdsTail},
        {"server with a port", QStringLiteral("Provider=SQLOLEDB.1;Server=10.0.0.5,1433;Database =G;UId=a;Pwd=b;"), {}, {}, {},
         Provider::SqlServer, QStringLiteral("DRIVER={FreeTDS};SERVER={10.0.0.5,1433};DATABASE={G};UID={a};PWD={b};") + kFreeTdsTail},
        {"this machine's instance", QStringLiteral("Provider=SQLNCLI11;Server=(local)\\SQLEXPRESS;Database =G;UId=a;Pwd=b;"), {}, {},
         {}, Provider::SqlServer,
         QStringLiteral("DRIVER={FreeTDS};SERVER={localhost\\SQLEXPRESS};DATABASE={G};UID={a};PWD={b};") + kFreeTdsTail},
        {"this machine as a dot", QStringLiteral("Provider=MSOLEDBSQL;Server=.;Database =G;UId=a;"), {}, {}, {}, Provider::SqlServer,
         QStringLiteral("DRIVER={FreeTDS};SERVER={localhost};DATABASE={G};UID={a};") + kFreeTdsTail},
        {"Open's user and password win over the string's",
         QStringLiteral("PROVIDER=SQLOLEDB;Server=s;Database =G;UId=ana;Pwd=old;"), QStringLiteral("bob"), QStringLiteral("new"),
         {}, Provider::SqlServer, QStringLiteral("DRIVER={FreeTDS};SERVER={s};DATABASE={G};UID={bob};PWD={new};") + kFreeTdsTail},
        {"a password that looks like attributes stays one value",
         QStringLiteral("PROVIDER=SQLOLEDB;Server=s;Database =G;UId=ana;"), {}, QStringLiteral("p;TDS_Version=5.0;Database=master"),
         {}, Provider::SqlServer,
         QStringLiteral("DRIVER={FreeTDS};SERVER={s};DATABASE={G};UID={ana};PWD={p;TDS_Version=5.0;Database=master};") + kFreeTdsTail},
        {"a quoted value of the ADO string", QStringLiteral("PROVIDER=SQLOLEDB;Server=s;Database =G;UId=ana;Pwd=\"a;b\";"), {}, {}, {},
         Provider::SqlServer, QStringLiteral("DRIVER={FreeTDS};SERVER={s};DATABASE={G};UID={ana};PWD={a;b};") + kFreeTdsTail},
        {"Oracle through its installed driver",
         QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=ana;Password=clave;"), {}, {}, drivers, Provider::Oracle,
         QStringLiteral("DRIVER={Oracle 21 ODBC driver};DBQ={ORCL};UID={ana};PWD={clave};")},
        {"Jet through an Access driver",
         QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =datos\\conta.mdb;User ID=Admin;Jet OLEDB:Database Password=pp;"),
         {}, {}, drivers, Provider::Jet, QStringLiteral("DRIVER={MDBTools};DBQ={datos\\conta.mdb};UID={Admin};PWD={pp};")},
        {"a driver string goes as written", QStringLiteral("Driver=SQLite3;Database=conta.db;"), {}, {}, {}, Provider::Odbc,
         QStringLiteral("Driver=SQLite3;Database=conta.db;")},
        {"Open's login replaces the driver string's", QStringLiteral("Driver={SQLite3};UID=old;Database=a.db;PWD={p}};w};Mode=x"),
         QStringLiteral("new"), QStringLiteral("n"), {}, Provider::Odbc,
         QStringLiteral("Driver={SQLite3};Database=a.db;Mode=x;UID={new};PWD={n};")},
        {"only the password given to Open", QStringLiteral("DSN=conta;UID=ana"), {}, QStringLiteral("x"), {}, Provider::Odbc,
         QStringLiteral("DSN=conta;UID=ana;PWD={x};")},
        {"the ODBC provider with a DSN", QStringLiteral("Provider=MSDASQL;DSN=conta;"), {}, {}, {}, Provider::Odbc,
         QStringLiteral("Provider=MSDASQL;DSN=conta;")},
    };
    // SCOPED_TRACE puts the label on any failure inside the loop; the failure description is
    // printed only to explain a nonzero number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const OdbcTarget t = map(c.adoString, c.user, c.password, c.drivers);
        EXPECT_EQ(t.failure.Number, 0) << t.failure.Description.toStdString();
        EXPECT_EQ(t.provider, c.provider);
        EXPECT_EQ(t.connectionString, c.expected);
    }
}

// Inputs that would need a closing brace inside a braced value, or a provider with no driver,
// produce no connection string and an error whose text names the offending field or provider.
TEST(OdbcConnectionString, RefusesWhatCannotBeOpenedSafely) {
    struct Case {
        const char* label;
        QString adoString;
        QString password;
        long number;
        const char* said;
    };
    // A brace inside a value would end the braced value early: PWD={x}Driver=SQLite3;} would close
    // PWD after x, and the rest would be read as a new Driver attribute.
    const Case cases[] = {
        {"a password with a closing brace", QStringLiteral("PROVIDER=SQLOLEDB;Server=s;Database =G;UId=a;"),
         QStringLiteral("x}Driver=SQLite3;"), vb::E_FAIL, "PWD"},
        {"a database name with a closing brace", QStringLiteral("PROVIDER=SQLOLEDB;Server=s;Database =G};UId=a;"), {}, vb::E_FAIL,
         "DATABASE"},
        {"Oracle without a driver", QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=a;Password=b;"), {},
         vb::adErrProviderNotFound, "Oracle"},
        {"Jet without a driver", QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =x.mdb;"), {},
         vb::adErrProviderNotFound, "Microsoft Access"},
        {"an unknown provider", QStringLiteral("Provider=Acme.Data.7;Data Source=x;"), {}, vb::adErrProviderNotFound,
         "Provider cannot be found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only a password is passed to Open; the user comes from the string.
        const OdbcTarget t = map(c.adoString, {}, c.password);
        EXPECT_EQ(t.failure.Number, c.number);
        // A refused mapping must leave the string empty, so a caller cannot open with a partial
        // one.
        EXPECT_TRUE(t.connectionString.isEmpty());
        EXPECT_TRUE(t.failure.Description.contains(QLatin1String(c.said))) << t.failure.Description.toStdString();
        // Cases without a password skip this check, because an empty QString is contained in every
        // string and the expectation would always fail.
        if (!c.password.isEmpty()) {
            EXPECT_FALSE(t.failure.Description.contains(c.password)) << "the secret is not shown";
        }
    }
}

}  // namespace
