/*
 * Turns SQLite result codes and messages into the server's errors, each carrying an error number,
 * a native server number, an SQLSTATE, the text and whether the statement is terminated.
 * ErrorMapper::map reads the verb and target table from the failed statement. It sends constraint
 * failures to unique, notNull, check or foreignKey and everything else to general. Those methods
 * learn a table's keys, foreign keys and named checks by parsing its CREATE TABLE text from
 * sqlite_master through table(), which caches each table under its lower-cased name, so a table
 * once read is not read again by the same mapper. ClassifyFailure and WhatTheSystemRefused sort
 * file-level failures apart from the messages.
 */
#include "platform/sqlite/sqlite_errors.h"

#include "platform/sqlite/sqlite_builtins.h"
#include "platform/vb/vb_error.h"

#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

namespace ado::sqlite {
namespace {

using RE = QRegularExpression;
constexpr auto kCi = RE::CaseInsensitiveOption;

// Strips one pair of matching brackets, double quotes or backticks after trimming, e.g. "[Order
// Id]" gives "Order Id". Single quotes, unmatched marks and names shorter than two characters come
// back only trimmed.
QString unquote(QString name) {
    name = name.trimmed();
    if (name.size() >= 2 && ((name.front() == QLatin1Char('[') && name.back() == QLatin1Char(']')) ||
                             (name.front() == QLatin1Char('"') && name.back() == QLatin1Char('"')) ||
                             (name.front() == QLatin1Char('`') && name.back() == QLatin1Char('`'))))
        name = name.mid(1, name.size() - 2);
    return name;
}

// "a, [b] DESC, c COLLATE X" -> {a, b, c}
QStringList columnList(const QString& text) {
    QStringList out;
    // Only the first space-separated word of each part is kept, which drops DESC and COLLATE;
    // empty parts add nothing, so an empty text gives an empty list.
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString first = part.trimmed().section(QLatin1Char(' '), 0, 0);
        if (!first.isEmpty()) out << unquote(first);
    }
    return out;
}

// The items of a CREATE TABLE body, split at the commas outside parentheses and quotes.
QStringList topLevelItems(QStringView body) {
    QStringList items;
    int depth = 0;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // Inside a quote every character is skipped until the closing mark, so commas and
        // parentheses there do not count. A doubled quote such as 'it''s' just closes and reopens,
        // which leaves the state right. A bracket closes on ']'.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            quote = c;
        else if (c == QLatin1Char('['))
            quote = QLatin1Char(']');
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            items << body.mid(start, i - start).trimmed().toString();
            start = i + 1;
        }
    }
    // The text after the last top-level comma is always added, so a body without commas gives one
    // item and an empty body one empty item.
    items << body.mid(start).trimmed().toString();
    return items;
}

// Equal size plus case-insensitive membership, so order and case do not count: (a, B) matches (b,
// A).
bool sameColumns(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    QSet<QString> left;
    for (const QString& c : a) left.insert(c.toLower());
    for (const QString& c : b)
        if (!left.contains(c.toLower())) return false;
    return true;
}

// "T.a, T.b" of a constraint message -> table and columns
void splitQualified(const QString& text, QString& table, QStringList& columns) {
    // Columns are appended to the list passed in, and the table is set by each part, so the last
    // part's table is the one kept.
    for (const QString& part : text.split(QStringLiteral(", "))) {
        const qsizetype dot = part.lastIndexOf(QLatin1Char('.'));
        table = part.left(dot).trimmed();
        columns << part.mid(dot + 1).trimmed();
    }
}

// Every error of this file is built here. The statement is terminated unless the caller says
// otherwise, and the file failure is always None.
ServerError make(long number, long native, const QString& state, const QString& text, bool terminates = true) {
    return ServerError{number, native, state, text, terminates, FileFailure::None};
}

// The last run of non-space characters, e.g. "SELECT * FROM" gives "FROM"; blank or empty SQL
// gives an empty string.
QString lastWord(const QString& sql) {
    static const RE re(QStringLiteral("(\\S+)\\s*$"));
    const auto m = re.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

// An informational entry, native 3621 with state 01000, under the given number, marked as not
// terminating.
ServerError TerminatedEntry(long number) {
    return make(number, 3621, QStringLiteral("01000"), QStringLiteral("The statement has been terminated."), false);
}

// A query timeout has no native number and does not terminate the statement, unlike the lock
// timeout below, which keeps make's default of terminating.
ServerError TimeoutError() { return make(kTimeout, 0, QStringLiteral("HYT00"), QStringLiteral("Query timeout expired"), false); }

ServerError LockTimeoutError() {
    return make(kTimeout, 1222, QStringLiteral("HYT00"), QStringLiteral("Lock request time out period exceeded."));
}

ServerError ConversionError(const QString& fromType, const QString& toType) {
    return make(kCantConvertValue, 1010, QStringLiteral("22018"),
                QStringLiteral("Error converting data type %1 to %2.").arg(fromType, toType));
}

ServerError LoginFailed(const QString& login) {
    return make(kAuthFailed, 18456, QStringLiteral("28000"), QStringLiteral("Login failed for user '%1'.").arg(login),
                false);
}

// Sorts by the primary code in the low byte, and by the full extended code for I/O errors.
// readErrno is a system error number from a read, 0 for none, and a nonzero one turns damage or a
// system refusal into a disk failure. For example, SQLITE_CORRUPT gives Damaged with readErrno 0
// and Disk with readErrno 5.
FileFailure ClassifyFailure(int code, int readErrno) {
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return readErrno != 0 ? FileFailure::Disk : FileFailure::Damaged;
    case SQLITE_IOERR:
        switch (code) {
        // Running out of memory during I/O is not a failure of the files.
        case SQLITE_IOERR_NOMEM:
            return FileFailure::None;
        case SQLITE_IOERR_SHORT_READ:
            // A read that the system answered short without an error of its own
            // found the file cut short: the file's state, not the disk's.
            return readErrno == 0 ? FileFailure::Damaged : FileFailure::Disk;
        case SQLITE_IOERR:
        case SQLITE_IOERR_READ:
        case SQLITE_IOERR_WRITE:
        case SQLITE_IOERR_FSYNC:
        case SQLITE_IOERR_DIR_FSYNC:
        case SQLITE_IOERR_TRUNCATE:
        case SQLITE_IOERR_CORRUPTFS:
            // A read, write, sync or truncation that the device refused.
            return FileFailure::Disk;
        default:
            // A lock, the journal's shared-memory index, removing or looking at a
            // file: the system refused it, the device did not fail.
            return readErrno != 0 ? FileFailure::Disk : FileFailure::System;
        }
    case SQLITE_FULL:
        return FileFailure::DiskFull;
    // Busy and locked both mean another connection holds the file.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FileFailure::Held;
    default:
        return FileFailure::None;
    }
}

// Text for the extended I/O codes that fall to the default of ClassifyFailure's I/O switch; any
// other code gets the general sentence.
QString WhatTheSystemRefused(int code) {
    switch (code) {
    case SQLITE_IOERR_LOCK:
    case SQLITE_IOERR_RDLOCK:
    case SQLITE_IOERR_UNLOCK:
    case SQLITE_IOERR_CHECKRESERVEDLOCK:
        return QStringLiteral("The system refused a lock on the database file");
    case SQLITE_IOERR_SHMOPEN:
        return QStringLiteral("The journal's shared-memory index (-shm) could not be opened");
    case SQLITE_IOERR_SHMSIZE:
        return QStringLiteral("The journal's shared-memory index (-shm) could not grow");
    case SQLITE_IOERR_SHMMAP:
        return QStringLiteral("The journal's shared-memory index (-shm) could not be mapped");
    case SQLITE_IOERR_SHMLOCK:
        return QStringLiteral("The system refused a lock on the journal's shared-memory index (-shm)");
    case SQLITE_IOERR_DELETE:
    case SQLITE_IOERR_DELETE_NOENT:
        return QStringLiteral("A journal file of the database could not be removed");
    case SQLITE_IOERR_ACCESS:
        return QStringLiteral("The system refused to tell whether a file of the database may be used (a permission)");
    case SQLITE_IOERR_FSTAT:
        return QStringLiteral("The system refused to tell the size of a file of the database");
    default:
        return QStringLiteral("The system refused an operation on the files of the database");
    }
}

ErrorMapper::ErrorMapper(sqlite3* db, QString databaseName) : db_(db), database_(std::move(databaseName)) {}

// Returns the cached parse on a hit. On a miss it reads the table's CREATE statement from
// sqlite_master, matching the name without case, and keeps the stored spelling of the name. A
// table that is not found, or a prepare that fails, is still cached with the given name and no
// constraints, so later calls do not query again.
const ErrorMapper::Table& ErrorMapper::table(const QString& name) {
    const QString key = name.toLower();
    auto it = tables_.find(key);
    if (it != tables_.end()) return *it;
    Table t;
    t.name = name;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                           -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray utf8 = name.toUtf8();
        sqlite3_bind_text(st, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            t.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const qsizetype open = sql.indexOf(QLatin1Char('('));
            const qsizetype close = sql.lastIndexOf(QLatin1Char(')'));
            // open must be past the start, and close is the last ')', so anything after the column
            // list, such as table options, is left out of the items.
            if (open > 0 && close > open) {
                static const RE tableConstraint(
                    QStringLiteral("^(?:CONSTRAINT\\s+(\\S+)\\s+)?(PRIMARY\\s+KEY|UNIQUE|FOREIGN\\s+KEY|CHECK)\\b(.*)$"),
                    kCi | RE::DotMatchesEverythingOption);
                static const RE parenthesised(QStringLiteral("\\(([^)]*)\\)"));
                static const RE references(QStringLiteral("REFERENCES\\s+([^\\s(]+)\\s*(?:\\(([^)]*)\\))?"), kCi);
                static const RE columnKey(QStringLiteral("(?:\\bCONSTRAINT\\s+(\\S+)\\s+)?\\b(PRIMARY\\s+KEY|UNIQUE)\\b"), kCi);
                static const RE columnReference(
                    QStringLiteral("(?:\\bCONSTRAINT\\s+(\\S+)\\s+)?\\bREFERENCES\\s+([^\\s(]+)\\s*(?:\\(([^)]*)\\))?"), kCi);
                static const RE columnCheck(QStringLiteral("\\bCONSTRAINT\\s+(\\S+)\\s+CHECK\\b"), kCi);
                for (const QString& item : topLevelItems(QStringView(sql).mid(open + 1, close - open - 1))) {
                    // Items that start with an optional CONSTRAINT name and PRIMARY KEY, UNIQUE,
                    // FOREIGN KEY or CHECK are table constraints, and their columns are the first
                    // parenthesised list. For example, "CONSTRAINT PK_T PRIMARY KEY (a, b)" gives
                    // Key{PK_T, primary, {a, b}}. Table CHECKs keep no column.
                    if (const auto m = tableConstraint.match(item); m.hasMatch()) {
                        const QString kind = m.captured(2).toUpper().simplified();
                        const QString name = unquote(m.captured(1));
                        const QString rest = m.captured(3);
                        if (kind == QLatin1String("CHECK")) {
                            t.checks << Check{name, {}};
                        } else if (kind == QLatin1String("FOREIGN KEY")) {
                            // A FOREIGN KEY's own columns come from the first parentheses, its
                            // parent and parent columns from the REFERENCES clause; a clause
                            // without parentheses leaves the parent columns empty.
                            const auto r = references.match(rest);
                            t.foreignKeys << ForeignKey{name, columnList(parenthesised.match(rest).captured(1)),
                                                        unquote(r.captured(1)), columnList(r.captured(2))};
                        } else {
                            t.keys << Key{name, kind == QLatin1String("PRIMARY KEY"),
                                          columnList(parenthesised.match(rest).captured(1))};
                        }
                        continue;
                    }
                    // Any other item is a column definition whose first word is the column. A key,
                    // a reference and a named check in it each add one entry for that column
                    // alone. An unnamed column CHECK is not recorded, because columnCheck needs a
                    // CONSTRAINT name.
                    const QString column = unquote(item.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0));
                    if (const auto m = columnKey.match(item); m.hasMatch())
                        t.keys << Key{unquote(m.captured(1)), m.captured(2).startsWith(QLatin1Char('P'), Qt::CaseInsensitive),
                                      {column}};
                    if (const auto m = columnReference.match(item); m.hasMatch())
                        t.foreignKeys << ForeignKey{unquote(m.captured(1)), {column}, unquote(m.captured(2)),
                                                    columnList(m.captured(3))};
                    if (const auto m = columnCheck.match(item); m.hasMatch()) t.checks << Check{unquote(m.captured(1)), column};
                }
            }
        }
    }
    // Runs on every path, including a failed prepare that leaves st null, which sqlite3_finalize
    // accepts.
    sqlite3_finalize(st);
    // The server names unnamed constraints itself.
    for (Key& k : t.keys)
        if (k.name.isEmpty()) k.name = (k.primary ? QStringLiteral("PK_") : QStringLiteral("UQ_")) + t.name;
    for (ForeignKey& f : t.foreignKeys)
        if (f.name.isEmpty()) f.name = QStringLiteral("FK_%1_%2").arg(t.name, f.parent);
    return *tables_.insert(key, t);
}

QString ErrorMapper::uniqueIndex(const QString& tableName, const QStringList& columns) {
    QString found;
    const QByteArray list = "PRAGMA index_list(" + QByteArray("\"") + tableName.toUtf8().replace('"', "\"\"") + "\")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, list.constData(), -1, &st, nullptr) != SQLITE_OK) return found;
    while (found.isEmpty() && sqlite3_step(st) == SQLITE_ROW) {
        // index_list gives the name in column 1, the unique flag in 2 and the origin in 3;
        // index_info below gives the column name in 2.
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        const bool isUnique = sqlite3_column_int(st, 2) != 0;
        const QString origin = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        if (!isUnique || origin != QLatin1String("c")) continue;
        QStringList indexColumns;
        const QByteArray info = "PRAGMA index_info(\"" + name.toUtf8().replace('"', "\"\"") + "\")";
        sqlite3_stmt* ist = nullptr;
        if (sqlite3_prepare_v2(db_, info.constData(), -1, &ist, nullptr) == SQLITE_OK) {
            while (sqlite3_step(ist) == SQLITE_ROW)
                indexColumns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ist, 2)));
        }
        sqlite3_finalize(ist);
        if (sameColumns(indexColumns, columns)) found = name;
    }
    sqlite3_finalize(st);
    return found;
}

// The text after the first ": " names the table and columns, e.g. "UNIQUE constraint failed: T.a,
// T.b" gives T and {a, b}. A parsed key on those columns gives 2627 with its own name, and it
// counts as primary also when its name starts with PK. Failing that, a matching CREATE INDEX gives
// 2601. Otherwise the error falls back to a primary-key violation named PK_ plus the table.
ServerError ErrorMapper::unique(const QString& message) {
    QString tableName;
    QStringList columns;
    splitQualified(message.section(QStringLiteral(": "), 1), tableName, columns);
    const Table& t = table(tableName);
    const QString object = QStringLiteral("dbo.") + t.name;
    for (const Key& k : t.keys) {
        if (!sameColumns(k.columns, columns)) continue;
        const bool primary = k.primary || k.name.startsWith(QLatin1String("PK"), Qt::CaseInsensitive);
        return make(kIntegrityViolation, 2627, QStringLiteral("23000"),
                    QStringLiteral("Violation of %1 constraint '%2'. Cannot insert duplicate key in object '%3'.")
                        .arg(primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY"), k.name, object));
    }
    const QString index = uniqueIndex(t.name, columns);
    if (!index.isEmpty())
        return make(kIntegrityViolation, 2601, QStringLiteral("23000"),
                    QStringLiteral("Cannot insert duplicate key row in object '%1' with unique index '%2'.").arg(object, index));
    return make(kIntegrityViolation, 2627, QStringLiteral("23000"),
                QStringLiteral("Violation of PRIMARY KEY constraint 'PK_%1'. Cannot insert duplicate key in object '%2'.")
                    .arg(t.name, object));
}

// Only the first column of the message is named. The table's stored spelling and the mapper's
// database name fill the qualified name, and any verb other than UPDATE is reported as INSERT.
ServerError ErrorMapper::notNull(const QString& message, const QString& verb) {
    QString tableName;
    QStringList columns;
    splitQualified(message.section(QStringLiteral(": "), 1), tableName, columns);
    const Table& t = table(tableName);
    return make(kIntegrityViolation, 515, QStringLiteral("23000"),
                QStringLiteral("Cannot insert the value NULL into column '%1', table '%2.dbo.%3'; column does not allow nulls. %4 fails.")
                    .arg(columns.value(0), database_, t.name, verb == QLatin1String("UPDATE") ? verb : QStringLiteral("INSERT")));
}

// A constraint text of the form length(...) <= n is a width check and becomes truncation error
// 8152, e.g. "CHECK constraint failed: length(name) <= 50". Otherwise the text after ": " is taken
// as the constraint's name. The database and table are added only when the statement named a
// target, and a column only for a named column check of that name.
ServerError ErrorMapper::check(const QString& message, const QString& verb, const QString& target) {
    static const RE width(QStringLiteral("^length\\s*\\([^()]+\\)\\s*<=\\s*\\d+$"), kCi);
    const QString what = message.section(QStringLiteral(": "), 1).trimmed();
    if (width.match(what).hasMatch())
        return make(kDataOverflow, 8152, QStringLiteral("22001"), QStringLiteral("String or binary data would be truncated."));
    QString text = QStringLiteral("The %1 statement conflicted with the CHECK constraint \"%2\".").arg(verb, what);
    if (!target.isEmpty()) {
        const Table& t = table(target);
        text += QStringLiteral(" The conflict occurred in database \"%1\", table \"dbo.%2\"").arg(database_, t.name);
        for (const Check& c : t.checks)
            if (c.name.compare(what, Qt::CaseInsensitive) == 0 && !c.column.isEmpty())
                text += QStringLiteral(", column '%1'").arg(c.column);
        text += QLatin1Char('.');
    }
    return make(kIntegrityViolation, 547, QStringLiteral("23000"), text);
}

// The message names no constraint, so one is chosen from the schema. For a verb other than DELETE
// on a table with foreign keys, its first foreign key is reported against the parent. Otherwise
// the first table in sqlite_master with a foreign key to the target gives a REFERENCE conflict.
// With no target, or no match, a text without names is returned.
ServerError ErrorMapper::foreignKey(const QString& verb, const QString& target) {
    auto conflict = [&](const QString& kind, const QString& name, const QString& tableName, const QString& column) {
        return make(kIntegrityViolation, 547, QStringLiteral("23000"),
                    QStringLiteral("The %1 statement conflicted with the %2 constraint \"%3\". The conflict occurred in "
                                   "database \"%4\", table \"dbo.%5\", column '%6'.")
                        .arg(verb, kind, name, database_, tableName, column));
    };
    if (!target.isEmpty()) {
        const Table& t = table(target);
        // A new or changed row that points nowhere.
        if (verb != QLatin1String("DELETE") && !t.foreignKeys.isEmpty()) {
            const ForeignKey& fk = t.foreignKeys.first();
            const Table& parent = table(fk.parent);
            QString column = fk.parentColumns.value(0);
            // Without referenced columns, the parent's primary key is used; the loop does not
            // stop, so the last primary key found supplies the column.
            if (column.isEmpty())
                for (const Key& k : parent.keys)
                    if (k.primary) column = k.columns.value(0);
            return conflict(QStringLiteral("FOREIGN KEY"), fk.name, parent.name, column);
        }
        // A row that others still point to.
        sqlite3_stmt* st = nullptr;
        QStringList names;
        if (sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const QString& name : names) {
            // Each table read here is parsed and cached, so the first DELETE conflict reads the
            // whole schema once.
            const Table& child = table(name);
            for (const ForeignKey& fk : child.foreignKeys)
                if (fk.parent.compare(t.name, Qt::CaseInsensitive) == 0)
                    return conflict(QStringLiteral("REFERENCE"), fk.name, child.name, fk.columns.value(0));
        }
    }
    return make(kIntegrityViolation, 547, QStringLiteral("23000"),
                QStringLiteral("The %1 statement conflicted with a FOREIGN KEY constraint.").arg(verb));
}

ServerError ErrorMapper::general(int code, const QString& message, const QString& sql, const QString& deniedObject) {
    // The text's %1 takes the first capture of pattern, while native and state are the server's
    // values for that message.
    struct Rule {
        const char* pattern;
        long native;
        const char* state;
        const char* text;  // %1: the first captured text
    };
    static const Rule rules[] = {
        {"^near \"(.*)\": syntax error$", 102, "42000", "Incorrect syntax near '%1'."},
        {"^unrecognized token: \"(.*)\"$", 102, "42000", "Incorrect syntax near '%1'."},
        {"^no such table: (?:\\w+\\.)?(.+)$", 208, "42S02", "Invalid object name '%1'."},
        {"^no such column: (?:.*\\.)?(.+)$", 207, "42S22", "Invalid column name '%1'."},
        {"^(?:table|view|index|trigger) \"?([^\" ]+)\"? already exists$", 2714, "42S01",
         "There is already an object named '%1' in the database."},
        {"^ambiguous column name: (.+)$", 209, "42000", "Ambiguous column name '%1'."},
        {"^Expression tree is too large.*$|^parser stack overflow$|^too many terms in compound SELECT$", 191,
         "42000", "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."},
        {"^no such function: (.+)$", 195, "42000", "'%1' is not a recognized built-in function name."},
        {"^no such index: (.+)$", 3701, "42000",
         "Cannot drop the index '%1', because it does not exist or you do not have permission."},
        {"^(.*)(?:values for \\d+ columns|columns but \\d+ values were supplied)$", 213, "21S01",
         "Column name or number of supplied values does not match table definition."},
    };
    long native = 0;
    QString text;
    // Messages that SplitServerError accepts already carry the server's native number and text.
    // The SQLSTATE is chosen from that number, e.g. 8134 gives 22012 and an unlisted number gives
    // 42000.
    if (SplitServerError(message, &native, &text)) {
        // A function of the engine failed as the server's does.
        const char* state = native == 245 || native == 8114 || native == 235 ? "22018"
                          : native == 241 || native == 517 ? "22007"
                          : native == 8134 ? "22012"
                          : native == 8115 || native == 535 ? "22003"
                          : "42000";
        return make(kErrorsInCommand, native, QString::fromLatin1(state), text);
    }
    // Busy or locked maps to the lock timeout and an interrupt to the query timeout. A type
    // mismatch always reads as a varchar to int conversion, and an authorization refusal becomes
    // 229 naming deniedObject.
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return LockTimeoutError();
    if (primary == SQLITE_INTERRUPT) return TimeoutError();
    if (primary == SQLITE_MISMATCH) return ConversionError(QStringLiteral("varchar"), QStringLiteral("int"));
    if (primary == SQLITE_AUTH)
        return make(kErrorsInCommand, 229, QStringLiteral("42000"),
                    QStringLiteral("The permission was denied on the object '%1', database '%2', schema 'dbo'.")
                        .arg(deniedObject, database_));
    if (primary == SQLITE_ERROR) {
        // For example, "SELECT * FROM" gives "Incorrect syntax near 'FROM'.".
        if (message == QLatin1String("incomplete input"))
            return make(kErrorsInCommand, 102, QStringLiteral("42000"), QStringLiteral("Incorrect syntax near '%1'.").arg(lastWord(sql)));
        // Rules are tried in order and the first match wins; the patterns are case-sensitive and
        // are compiled again on each call. An unmatched message keeps SQLite's text, with its code
        // as the native number.
        for (const Rule& r : rules) {
            const RE re(QString::fromLatin1(r.pattern));
            if (const auto m = re.match(message); m.hasMatch()) {
                QString text = QString::fromLatin1(r.text);
                if (text.contains(QLatin1String("%1"))) text = text.arg(m.captured(1));
                return make(kErrorsInCommand, r.native, QString::fromLatin1(r.state), text);
            }
        }
        return make(kErrorsInCommand, code, QStringLiteral("42000"), message);
    }
    // Any other primary code becomes a general failure with state HY000 and SQLite's own text.
    return make(vb::E_FAIL, code, QStringLiteral("HY000"), message);
}

ServerError ErrorMapper::map(int code, const QString& message, const QString& sql, const QString& deniedObject) {
    // Matches INSERT [OR x] [INTO] t, UPDATE [OR x] t or DELETE [FROM] t at the start of the
    // statement, and only one verb group captures. For example, "insert into main.Orders (a)"
    // gives INSERT and Orders. A statement that does not match gives INSERT and an empty target.
    static const RE target(QStringLiteral("^\\s*(?:(INSERT)\\s+(?:OR\\s+\\w+\\s+)?(?:INTO\\s+)?|(UPDATE)\\s+(?:OR\\s+\\w+\\s+)?|"
                                          "(DELETE)\\s+(?:FROM\\s+)?)([^\\s(]+)"),
                           kCi);
    const auto m = target.match(sql);
    const QString verb = m.hasMatch() ? (m.captured(1) + m.captured(2) + m.captured(3)).toUpper() : QStringLiteral("INSERT");
    QString object = m.hasMatch() ? unquote(m.captured(4)) : QString();
    if (object.startsWith(QLatin1String("main."), Qt::CaseInsensitive)) object = object.mid(5);
    // Dispatch is on the full extended code, so a plain SQLITE_CONSTRAINT or any other constraint
    // kind goes to general.
    switch (code) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return unique(message);
    case SQLITE_CONSTRAINT_NOTNULL:
        return notNull(message, verb);
    case SQLITE_CONSTRAINT_CHECK:
        return check(message, verb, object);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return foreignKey(verb, object);
    default:
        return general(code, message, sql, deniedObject);
    }
}

}  // namespace ado::sqlite
