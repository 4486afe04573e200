// mvpagos-db: administration of the embedded engine's database files.
//   mvpagos-db create FILE       a new database from the schema built into the tool
//   mvpagos-db login FILE NAME   adds or changes a login; the password comes from standard input
//   mvpagos-db sql FILE          runs standard input as one T-SQL batch through the ADO stand-in
//   mvpagos-db backup FILE COPY  a consistent copy of FILE while workstations go on saving; FILE is only read
//   mvpagos-db restore [--over-another-database] [--over-damaged-database] COPY FILE
//                                writes a copy's state into FILE, a plain file or a free name,
//                                held under SQLite's locks, which no program may hold; whatever
//                                FILE held is first copied under a new name (.damaged- or
//                                .replaced-); cut short, FILE is refused as a restore cut short until
//                                the restore is run again; a COPY that is not one of this program's
//                                databases (by the schema built in) is refused, and so is such a
//                                FILE unless the option is given; a FILE that is a journal, index
//                                or queue of a database beside it is refused, and so is one that
//                                is no database, not empty and no restore cut short, unless
//                                --over-damaged-database says it is the database, damaged where
//                                it starts; ends non-zero when, once written,
//                                the name FILE or a journal name no longer leads to what the restore
//                                held and wrote
//   mvpagos-db check FILE        SQLite's integrity check, then the schema version the file carries;
//                                exit status 0 when the file is whole
// The tool's user owns the file, so it connects without a login, as the server's
// own tools do on a trusted connection.
#include "platform/db_tool/db_recovery.h"
#include "platform/db_tool/held_database.h"
#include "platform/db_tool/schema_version.h"
#include "platform/ado/engine.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/sqlite_engine.h"
#include "platform/vb/currency.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

int usage() {
    std::cerr << "usage: mvpagos-db create FILE\n"
                 "       mvpagos-db login FILE NAME   (password on standard input)\n"
                 "       mvpagos-db sql FILE          (T-SQL batch on standard input)\n"
                 "       mvpagos-db backup FILE COPY\n"
                 "       mvpagos-db restore [--over-another-database] [--over-damaged-database] COPY FILE\n"
                 "       mvpagos-db check FILE\n";
    return 2;
}

// The argument that the tool cannot carry as the bytes given (bytes that are
// no text of the system's encoding, UTF-8), shown with such bytes as \xHH; empty
// when every argument can be. Read as text, such a name would lead to another
// file, which the tool would read, write or make in its stead.
std::string FirstNameNotCarried(int argc, char** argv) {
    for (int n = 1; n < argc; ++n) {
        const QByteArray given(argv[n]);
        if (QFile::encodeName(QFile::decodeName(given)) == given) continue;
        std::string shown;
        for (const char c : given) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte < 0x7f) {
                shown += c;
            } else {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", byte);
                shown += hex;
            }
        }
        return shown;
    }
    return {};
}

// One line of standard input; without echo when it is a terminal.
QString readPassword() {
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::cerr << "Password: " << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << '\n';
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

QString display(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    if (v.typeId() == qMetaTypeId<vb::Currency>()) return v.value<vb::Currency>().toInvariantString();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        return d.toString(d.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex());
    default:
        return v.toString();
    }
}

int runBatch(const QString& file) {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) return 1;
    const QString batch = QString::fromUtf8(in.readAll());
    ado::SetEngineOverride([file](const ado::ConnectionSettings&) { return ado::sqlite::MakeTrustedEngine(file); });
    ado::Connection connection;
    QTextStream out(stdout);
    int status = 0;
    try {
        connection.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =%1;")
                            .arg(ado::QuoteConnectionValue(QFileInfo(file).completeBaseName())));
        const ado::ExecOutcome outcome = connection.engine()->execute(batch, connection.Errors());
        for (const ado::ResultSet& result : outcome.results) {
            QStringList header;
            for (const ado::ColumnInfo& c : result.columns) header << c.name;
            out << header.join(QLatin1Char('\t')) << '\n';
            for (const auto& row : result.rows) {
                QStringList cells;
                for (const QVariant& v : row) cells << display(v);
                out << cells.join(QLatin1Char('\t')) << '\n';
            }
        }
    } catch (const vb::VbError& e) {
        if (connection.Errors().isEmpty()) out << "error " << e.Number << ": " << e.Description << '\n';
        for (const ado::Error& error : connection.Errors().items())
            out << "error " << error.NativeError << ": " << error.Description << '\n';
        status = 1;
    }
    ado::SetEngineOverride({});
    return status;
}

}  // namespace

// Embedded databases only, which the tool opens through the trusted engine it puts
// in front (SetEngineOverride).
const ado::ProgramEngines ado::kProgramEngines{&ado::kSqliteEngine, nullptr};

int main(int argc, char** argv) {
    if (const std::string name = FirstNameNotCarried(argc, argv); !name.empty()) {
        std::cerr << "mvpagos-db: The name \"" << name
                  << "\" holds bytes that are not UTF-8 text: the tool takes a name only as the bytes given, and "
                     "cannot carry this one. Nothing was read or written. Give the file a name in UTF-8 (mv) and run "
                     "the command again.\n";
        return 1;
    }
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool overAnotherDatabase = false, overDamagedDatabase = false;
    while (args.size() > 3 && args[0] == QLatin1String("restore")) {
        if (args[1] == QLatin1String("--over-another-database") && !overAnotherDatabase)
            overAnotherDatabase = true;
        else if (args[1] == QLatin1String("--over-damaged-database") && !overDamagedDatabase)
            overDamagedDatabase = true;
        else
            break;
        args.removeAt(1);
    }
    if (args.size() < 2) return usage();
    const QString command = args[0];
    // The names of the files that backup, restore and check work on, from the
    // root as the current folder is named now, as the tool starts: a folder
    // moved meanwhile does not take them elsewhere.
    if (command == QLatin1String("backup") || command == QLatin1String("restore") || command == QLatin1String("check"))
        for (qsizetype n = 1; n < args.size(); ++n) args[n] = ado::sqlite::recovery::WholeName(args[n]);
    const QString file = args[1];
    try {
        if (command == QLatin1String("create") && args.size() == 2) {
            QFile schema(QStringLiteral(":/db/schema.sql"));
            if (!schema.open(QIODevice::ReadOnly)) throw vb::VbError(vb::E_FAIL, QStringLiteral("The schema is missing from the tool."));
            ado::sqlite::CreateDatabase(file, QString::fromUtf8(schema.readAll()));
            return 0;
        }
        if (command == QLatin1String("login") && args.size() == 3) {
            ado::sqlite::SetLogin(file, args[2], readPassword());
            return 0;
        }
        if (command == QLatin1String("sql") && args.size() == 2) return runBatch(file);
        if (command == QLatin1String("backup") && args.size() == 3) {
            ado::sqlite::BackupDatabase(file, args[2]);
            return 0;
        }
        if (command == QLatin1String("restore") && args.size() == 3) {
            const QString note = ado::sqlite::RestoreDatabase(file, args[2], overAnotherDatabase, overDamagedDatabase);
            if (!note.isEmpty()) std::cout << note.toStdString() << '\n';
            return 0;
        }
        if (command == QLatin1String("check") && args.size() == 2) {
            const QStringList problems = ado::sqlite::CheckDatabase(file);
            for (const QString& p : problems) std::cout << p.toStdString() << '\n';
            if (problems.isEmpty()) std::cout << "ok\n";
            // A damaged file may not give it; the verdict stands without it.
            try {
                std::cout << ado::sqlite::SchemaVersionLine(ado::sqlite::DatabaseSchemaVersion(file)).toStdString() << '\n';
            } catch (const vb::VbError&) {
                if (problems.isEmpty()) throw;
            }
            return problems.isEmpty() ? 0 : 1;
        }
    } catch (const vb::VbError& e) {
        std::cerr << "mvpagos-db: " << e.Description.toStdString() << '\n';
        return 1;
    }
    return usage();
}
