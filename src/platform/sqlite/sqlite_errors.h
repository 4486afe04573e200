#pragma once
// SQLite failures as SQL Server reports them: native numbers, message texts and
// SQL states of the server, with the constraint and table names of the schema.
// The provider's own errors that both engines raise are in provider_errors.h.
#include "platform/ado/ado.h"
#include "platform/ado/provider_errors.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace ado::sqlite {

// The provider's errors (provider_errors.h) under the names this engine's code
// and its tests give them.
using ado::kAuthFailed;
using ado::kCantConvertValue;
using ado::kDataOverflow;
using ado::kErrorsInCommand;
using ado::kIntegrityViolation;
using ado::kRowNotFound;
using ado::kTimeout;
using ado::ServerError;

ServerError TerminatedEntry(long number);
ServerError TimeoutError();
ServerError LockTimeoutError();
ServerError ConversionError(const QString& fromType, const QString& toType);
ServerError LoginFailed(const QString& login);

// What a failure of SQLite says of the database's file, for a caller that must
// tell a damaged file from a failing disk before it advises a restore.
// `code` is SQLite's extended result code; `readErrno` the system error of
// a read of the file that failed in the same work (TakeFailedRead() of
// sqlite_vfs.h, for a connection opened through ReadNotingVfs()), 0 when none
// did. A file that SQLite calls malformed after a read of it failed is a failing
// disk: the pages were never read, and the file may be whole. A short read is
// the file cut short (damage) unless the system gave an error for a read.
// A lock, the shared-memory index and the like are the system's (System), and
// only reads, writes, syncs and truncations the device refused are the disk's.
FileFailure ClassifyFailure(int code, int readErrno);

// What the system refused, for an error that ClassifyFailure calls System
// (SQLite says "disk I/O error" of them all).
QString WhatTheSystemRefused(int code);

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
