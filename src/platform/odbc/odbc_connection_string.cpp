/*
 * Turns the settings given to Open into an ODBC connection string, the provider it stands for, or
 * a failure to raise instead of connecting. MapConnectionString picks the path. Strings naming a
 * driver, DSN or file DSN, and those with an empty or MSDASQL provider, are passed on; only the
 * user and password given to Open are rewritten into them. SQL Server providers get a FreeTDS
 * string built from the attribute aliases. Oracle and Jet get the first installed driver whose
 * name matches. Builder gathers the segments, and the first value it refuses becomes an HY024
 * failure with an empty string.
 */
#include "platform/odbc/odbc_connection_string.h"

#include <initializer_list>
#include <optional>

namespace ado::odbc {
namespace {

// Shared text of every provider-not-found failure here; fileOrServiceString adds the provider and
// the missing driver after it.
const QString kProviderNotFound = QStringLiteral("Provider cannot be found. It may not be properly installed.");

// The first non-empty attribute among `keys` (ParseConnectionString's lower-case keys).
QString attribute(const ConnectionSettings& settings, std::initializer_list<const char*> keys) {
    // Keys are tried in the order given, so earlier keys take priority: with {"server",
    // "datasource"} and a string holding both, the server's value wins, while an empty server
    // value falls through to the data source.
    for (const char* k : keys) {
        const QString v = settings.attributes.value(QString::fromLatin1(k));
        if (!v.isEmpty()) return v;
    }
    return {};
}

QString userOf(const ConnectionSettings& s, std::initializer_list<const char*> keys) {
    // A user given to Open always wins; the string's attributes are read only when it is empty.
    return s.userId.isEmpty() ? attribute(s, keys) : s.userId;
}

QString passwordOf(const ConnectionSettings& s, std::initializer_list<const char*> keys) {
    return s.password.isEmpty() ? attribute(s, keys) : s.password;
}

// Callers treat a non-zero Number as the sign of failure, so every number passed here must be
// non-zero.
Error failure(long number, const QString& description, const QString& source, const QString& sqlState) {
    Error e;
    e.Number = number;
    e.Description = description;
    e.Source = source;
    e.SQLState = sqlState;
    return e;
}

// Builds "KEY={value};..." and remembers the first value that cannot be carried.
class Builder {
public:
    explicit Builder(QString text = {}) : text_(std::move(text)) {}

    // Adds the attribute; an empty value is left out.
    void add(const QString& key, const QString& value) {
        // Empty values are dropped rather than written as "KEY={}", so an attribute missing from
        // the string is simply absent.
        if (value.isEmpty()) return;
        // The value is not written and only the first refused key is kept, so the error names it
        // even if several values are refused. A NUL is refused the same way as a closing brace.
        if (value.contains(QLatin1Char('}')) || value.contains(QChar(0))) {
            if (refused_.isEmpty()) refused_ = key;
            return;
        }
        text_ += key + QStringLiteral("={") + value + QStringLiteral("};");
    }
    // Written exactly as given, with no braces and no checks; used only for fixed attributes and
    // for segments copied from the caller's own string.
    void addPlain(const QString& keyAndValue) { text_ += keyAndValue + QLatin1Char(';'); }

    OdbcTarget finish(Provider provider) const {
        OdbcTarget t;
        t.provider = provider;
        // Either the whole string or a failure, never both: when a value was refused the caller
        // gets no partial string to connect with.
        if (refused_.isEmpty()) {
            t.connectionString = text_;
        } else {
            t.failure = failure(vb::E_FAIL,
                                QStringLiteral("The value of the connection attribute %1 holds a '}' character, which "
                                               "cannot be passed to the ODBC driver safely.")
                                    .arg(refused_),
                                ProviderSource(provider), QStringLiteral("HY024"));
        }
        return t;
    }

private:
    QString text_;
    QString refused_;  // key of the first value that was refused
};

// "(local)" and "." name this machine, as SQL Server's own clients read them.
QString serverForFreeTds(QString server) {
    server = server.trimmed();
    // Position of the first backslash or comma, or the length when there is none, so `cut` splits
    // the host from any "\instance" or ",port" suffix.
    const qsizetype cut = [&] {
        for (qsizetype i = 0; i < server.size(); ++i)
            if (server[i] == QLatin1Char('\\') || server[i] == QLatin1Char(',')) return i;
        return server.size();
    }();
    const QString host = server.left(cut).trimmed();
    // For example "(local)\SQLEXPRESS" becomes "localhost\SQLEXPRESS" and ".,1433" becomes
    // "localhost,1433"; any other host is returned trimmed but otherwise as given.
    if (host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0 || host == QLatin1String("."))
        return QStringLiteral("localhost") + server.mid(cut);
    return server;
}

// The segments of an ODBC connection string with their keys, split as the
// driver manager splits them: a value in braces ends at a "}" that is not doubled.
struct Segment {
    QString key;  // trimmed, lower-case
    QString text; // the segment as written, without its ";"
};

// For example "DSN=x; PWD={a}}b};UID=u" gives the keys dsn, pwd and uid, with the texts "DSN=x",
// "PWD={a}}b}" and "UID=u". A segment without "=" is kept whole, with its text as its key.
QList<Segment> segments(const QString& cs) {
    QList<Segment> out;
    qsizetype i = 0;
    const qsizetype n = cs.size();
    while (i < n) {
        while (i < n && (cs[i] == QLatin1Char(';') || cs[i].isSpace())) ++i;
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && cs[i] != QLatin1Char('=') && cs[i] != QLatin1Char(';')) ++i;
        const QString key = cs.mid(start, i - start).trimmed().toLower();
        if (i < n && cs[i] == QLatin1Char('=')) {
            ++i;
            // Inside braces a ";" is part of the value, so the scan jumps to the closing brace
            // before looking for the separator.
            if (i < n && cs[i] == QLatin1Char('{')) {
                for (++i; i < n; ++i) {
                    if (cs[i] != QLatin1Char('}')) continue;
                    // "}}" is a literal brace within the value, so both characters are skipped and
                    // the value goes on.
                    if (i + 1 < n && cs[i + 1] == QLatin1Char('}')) {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
            while (i < n && cs[i] != QLatin1Char(';')) ++i;
        }
        // The text keeps the caller's spelling and quoting, so odbcString writes each kept segment
        // back exactly as it came.
        out.append({key, cs.mid(start, i - start)});
    }
    return out;
}

OdbcTarget odbcString(const ConnectionSettings& s) {
    const bool newUser = !s.userId.isEmpty();
    const bool newPassword = !s.password.isEmpty();
    // Without a user or password from Open the string is not parsed again at all, and the provider
    // stays the default Odbc.
    if (!newUser && !newPassword) {
        OdbcTarget t;
        t.connectionString = s.connectionString;
        return t;
    }
    Builder b;
    for (const Segment& seg : segments(s.connectionString)) {
        // Only the attribute being replaced is dropped, every copy of it: with only a password
        // given, the string's own UID stays and each PWD segment goes.
        if ((newUser && seg.key == QLatin1String("uid")) || (newPassword && seg.key == QLatin1String("pwd"))) continue;
        b.addPlain(seg.text);
    }
    // The replacements go last and braced; the one Open left empty is skipped by add, so its
    // segment was kept above.
    b.add(QStringLiteral("UID"), s.userId);
    b.add(QStringLiteral("PWD"), s.password);
    return b.finish(Provider::Odbc);
}

OdbcTarget sqlServerString(const ConnectionSettings& s) {
    Builder b;
    // The driver name is fixed, so the string only works where unixODBC knows a driver by this
    // name.
    b.addPlain(QStringLiteral("DRIVER={FreeTDS}"));
    b.add(QStringLiteral("SERVER"), serverForFreeTds(attribute(s, {"server", "datasource", "address", "addr", "networkaddress"})));
    // Only the trimmed database name is written; a blank one leaves DATABASE out and the login's
    // default database applies.
    b.add(QStringLiteral("DATABASE"), attribute(s, {"database", "initialcatalog"}).trimmed());
    b.add(QStringLiteral("UID"), userOf(s, {"uid", "userid", "user"}));
    b.add(QStringLiteral("PWD"), passwordOf(s, {"pwd", "password"}));
    // Without an explicit protocol version FreeTDS falls back to older ones and can
    // wait for minutes on a server that does not answer.
    b.addPlain(QStringLiteral("TDS_Version=7.4"));
    // The engine decodes the text the driver returns as UTF-8, so the client character set must
    // match.
    b.addPlain(QStringLiteral("ClientCharset=UTF-8"));
    return b.finish(Provider::SqlServer);
}

// The driver list is the outer loop, so list order wins over word order: with drivers {"MDBTools",
// "Microsoft Access Driver"} and words {"microsoft access", "mdbtools"} the result is "MDBTools".
std::optional<QString> driverMatching(const QStringList& drivers, std::initializer_list<const char*> words) {
    for (const QString& d : drivers)
        for (const char* w : words)
            if (d.contains(QLatin1String(w), Qt::CaseInsensitive)) return d;
    return std::nullopt;
}

// Oracle and Jet strings through the installed driver: its data source goes in DBQ.
OdbcTarget fileOrServiceString(const ConnectionSettings& s, Provider provider, const QStringList& drivers,
                               std::initializer_list<const char*> driverWords, const QString& what,
                               std::initializer_list<const char*> passwordKeys) {
    const auto driver = driverMatching(drivers, driverWords);
    // With no matching driver nothing is built. The failure names the provider attribute as
    // written and the product sought, with SQLSTATE IM002 and ADODB.Connection as its source.
    if (!driver) {
        OdbcTarget t;
        t.provider = provider;
        t.failure = failure(vb::adErrProviderNotFound,
                            kProviderNotFound + QStringLiteral(" (%1: no ODBC driver for %2 is installed.)")
                                                    .arg(attribute(s, {"provider"}), what),
                            QStringLiteral("ADODB.Connection"), QStringLiteral("IM002"));
        return t;
    }
    Builder b;
    b.add(QStringLiteral("DRIVER"), *driver);
    // For Jet this is the database file, for Oracle the service; the value is trimmed and braced
    // like any other.
    b.add(QStringLiteral("DBQ"), attribute(s, {"datasource", "dbq"}).trimmed());
    // The alias order differs from the SQL Server path: "userid" is tried before "uid" here.
    b.add(QStringLiteral("UID"), userOf(s, {"userid", "uid", "user"}));
    b.add(QStringLiteral("PWD"), passwordOf(s, passwordKeys));
    return b.finish(provider);
}

}  // namespace

QString ProviderSource(Provider provider) {
    // Odbc, and any value the switch does not return for, falls through to the ODBC provider's
    // name below.
    switch (provider) {
    case Provider::SqlServer:
        return QStringLiteral("Microsoft OLE DB Provider for SQL Server");
    case Provider::Oracle:
        return QStringLiteral("OraOLEDB");
    case Provider::Jet:
        return QStringLiteral("Microsoft JET Database Engine");
    case Provider::Odbc:
        break;
    }
    return QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers");
}

OdbcTarget MapConnectionString(const ConnectionSettings& settings, const QStringList& installedDrivers) {
    const auto& a = settings.attributes;
    // The presence of any of these keys takes priority over any Provider attribute. Keys are
    // matched in lower case, as ParseConnectionString stores them.
    if (a.contains(QStringLiteral("driver")) || a.contains(QStringLiteral("dsn")) || a.contains(QStringLiteral("filedsn")))
        return odbcString(settings);
    // Matched by prefix after trimming and lower-casing, so versioned names such as "SQLOLEDB.1"
    // or "Microsoft.ACE.OLEDB.12.0" still match.
    const QString provider = a.value(QStringLiteral("provider")).trimmed().toLower();
    const auto startsWith = [&](const char* prefix) { return provider.startsWith(QLatin1String(prefix)); };
    if (startsWith("sqloledb") || startsWith("sqlncli") || startsWith("msoledbsql")) return sqlServerString(settings);
    if (startsWith("oraoledb") || startsWith("msdaora"))
        return fileOrServiceString(settings, Provider::Oracle, installedDrivers, {"oracle"}, QStringLiteral("Oracle"),
                                   {"password", "pwd"});
    if (startsWith("microsoft.jet.oledb") || startsWith("microsoft.ace.oledb"))
        return fileOrServiceString(settings, Provider::Jet, installedDrivers, {"microsoft access", "mdbtools"},
                                   QStringLiteral("Microsoft Access"), {"jetoledb:databasepassword", "password", "pwd"});
    // An absent or empty Provider and MSDASQL both pass the string through as ODBC.
    if (provider.isEmpty() || startsWith("msdasql")) return odbcString(settings);
    // Any other provider is refused; the target keeps the default Odbc provider and an empty
    // string.
    OdbcTarget t;
    t.failure = failure(vb::adErrProviderNotFound, kProviderNotFound, QStringLiteral("ADODB.Connection"), QStringLiteral("IM002"));
    return t;
}

}  // namespace ado::odbc
