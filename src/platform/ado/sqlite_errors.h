#pragma once
// SQLite failures as SQL Server reports them: native numbers, message texts and
// SQL states of the server, with the constraint and table names of the schema.
// The provider's own errors that both engines raise are here too.
#include "platform/ado/ado.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace ado::sqlite {

// HRESULTs that the provider raises besides E_FAIL.
inline constexpr long kIntegrityViolation = -2147217873;  // DB_E_INTEGRITYVIOLATION
inline constexpr long kDataOverflow = -2147217833;        // DB_E_DATAOVERFLOW
inline constexpr long kCantConvertValue = -2147217913;    // DB_E_CANTCONVERTVALUE
inline constexpr long kErrorsInCommand = -2147217900;     // DB_E_ERRORSINCOMMAND
inline constexpr long kTimeout = -2147217871;             // DB_E_ABORTLIMITREACHED
inline constexpr long kAuthFailed = -2147217843;          // DB_SEC_E_AUTH_FAILED
inline constexpr long kRowNotFound = -2147217864;         // DB_E_CHANGED / row not located

// One provider error before it gets its source.
struct ServerError {
    long number = 0;
    long native = 0;
    QString sqlState;
    QString description;
    bool terminatesStatement = true;  // followed by "The statement has been terminated."
    FallaArchivo falla = FallaArchivo::Ninguna;
};

ServerError TerminatedEntry(long number);
ServerError TimeoutError();
ServerError LockTimeoutError();
ServerError ConversionError(const QString& fromType, const QString& toType);
ServerError LoginFailed(const QString& login);
ServerError FeatureNotAvailable();  // a schema rowset the provider does not offer
ServerError RowNotLocated();        // an update that found no row

// What a failure of SQLite says of the database's file, for a caller that must
// tell a damaged file from a failing disk before it advises a restore.
// `codigo` is SQLite's extended result code; `errnoLectura` the system error of
// a read of the file that failed in the same work (TomarLecturaFallida() of
// sqlite_lecturas.h, for a connection opened through VfsLecturas()), 0 when none
// did. A file that SQLite calls malformed after a read of it failed is a failing
// disk: the pages were never read, and the file may be whole. A short read is
// the file cut short (damage) unless the system gave an error for a read.
// A lock, the shared-memory index and the like are the system's (Sistema), and
// only reads, writes, syncs and truncations the device refused are the disk's.
FallaArchivo ClasificarFalla(int codigo, int errnoLectura);

// What the system refused, for an error that ClasificarFalla calls Sistema
// (SQLite says "disk I/O error" of them all).
QString QueRechazoElSistema(int codigo);

// The Errors entry of `e`, with the provider's name as its source.
Error EntryOf(const ServerError& e, const QString& source);

// Maps SQLite errors of one connection; keeps what it has read of the schema
// until told that the schema changed.
class ErrorMapper {
public:
    ErrorMapper(sqlite3* db, QString databaseName);
    void schemaChanged() { tables_.clear(); }
    // `sql` is the statement that failed (SQLite text); it tells INSERT from UPDATE
    // and DELETE where the message does not. `deniedObject` names what the
    // authorizer refused, when it did.
    ServerError map(int extendedCode, const QString& message, const QString& sql, const QString& deniedObject = {});

private:
    struct Key {
        QString name;
        bool primary = false;
        QStringList columns;
    };
    struct ForeignKey {
        QString name;
        QStringList columns;
        QString parent;
        QStringList parentColumns;
    };
    struct Check {
        QString name;
        QString column;
    };
    struct Table {
        QString name;  // as declared
        QList<Key> keys;
        QList<ForeignKey> foreignKeys;
        QList<Check> checks;
    };
    const Table& table(const QString& name);
    // The unique index made by CREATE UNIQUE INDEX on exactly these columns, or "".
    QString uniqueIndex(const QString& table, const QStringList& columns);
    ServerError unique(const QString& message);
    ServerError notNull(const QString& message, const QString& verb);
    ServerError check(const QString& message, const QString& verb, const QString& target);
    ServerError foreignKey(const QString& verb, const QString& target);
    ServerError general(int extendedCode, const QString& message, const QString& sql, const QString& deniedObject);

    sqlite3* db_;
    QString database_;
    QHash<QString, Table> tables_;  // by lower-case name
};

}  // namespace ado::sqlite
