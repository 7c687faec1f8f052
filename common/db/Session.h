#pragma once
#include "common/db/Dialect.h"
#include "common/db/Engine.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

namespace oa {

// A statement the database refused, with the database's own message.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& sql = QString())
        : std::runtime_error(message.toStdString()), message_(message), sql_(sql) {}
    QString message() const { return message_; }
    QString sql() const { return sql_; }

private:
    QString message_;
    QString sql_;
};

using Params = QList<QPair<QString, QVariant>>;

// Rewrites ":name" placeholders (Chinese names included) into positional ones the drivers accept, skipping
// literals, quoted names, comments and "::" casts. names receives each occurrence's name, in order.
QString positionalPlaceholders(const QString& sql, QStringList* names);

class Session;
class TextWidthGuard;

// A statement as prepared on the connection: the SQL as sent (positional placeholders) and the name each
// placeholder was written with. Session keeps the ones a program runs again and again.
struct PreparedStatement {
    QString sql;
    QStringList names;
    QSqlQuery query;
    bool cached = false;
    quint64 lastUse = 0;
    qint64 schemaVersion = -1;  // SQLite: the schema the statement was prepared against
};

// One prepared statement over the session. Bind by the names the statement was written with, or by position
// (the placeholders counted from 0 in the order they appear); execute as often as needed. Statements are
// prepared once per connection: the session keeps them by their text and hands the same one out again.
class Statement {
public:
    Statement(Session& s, const QString& sql);
    ~Statement();
    Statement(const Statement&) = default;
    Statement(Statement&&) = default;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(const QString& name, const QVariant& value);
    Statement& bind(const Params& params);
    // The placeholder at position (from 0); faster than by name where thousands of values go into one statement.
    Statement& bindAt(int position, const QVariant& value);
    int parameterCount() const { return int(p_->names.size()); }
    Statement& exec();                     // throws DbError
    bool next() { return p_->query.next(); }
    QVariant value(const QString& column) const;
    QVariant value(int i) const { return p_->query.value(i); }
    QSqlRecord record() const { return p_->query.record(); }
    int rowsAffected() const { return p_->query.numRowsAffected(); }
    QSqlQuery& query() { return p_->query; }
    QString sql() const { return p_->sql; }

private:
    QVariant stored(const QVariant& value) const;
    Session& s_;
    QString text_;                         // as the caller wrote it, for a second prepare
    std::shared_ptr<PreparedStatement> p_;
    QList<QVariant> values_;
    QList<bool> bound_;
    bool reused_ = false;                  // handed out by the cache, prepared by an earlier caller
};

// The one database connection of a program.
class Session {
public:
    // Opens the database the URL names. password is used where the URL carries none (the deciphered key of
    // the settings file, or the wizard's typed password). Throws DbError with the driver's message.
    static std::unique_ptr<Session> open(const ConnectionUrl& url, const QString& password = QString());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Engine engine() const { return dialect_.engine(); }
    const Dialect& dialect() const { return dialect_; }
    const ConnectionUrl& url() const { return url_; }
    QSqlDatabase database() const;
    bool isOpen() const;

    // Runs a statement (translated for this engine) and returns it positioned before the first row.
    Statement exec(const QString& sql, const Params& params = {});
    // Runs a statement that has no result and no parameters, as is (DDL, several statements on PostgreSQL).
    void execRaw(const QString& sql);
    QList<QSqlRecord> rows(const QString& sql, const Params& params = {});
    QVariant scalar(const QString& sql, const Params& params = {});

    QDateTime serverNow();                          // "select GetDate() as FDate"
    int incid(const QString& name);                 // next value of a varset counter

    // Columns of a table without reading its rows; empty when the table does not exist.
    QStringList columns(const QString& table);
    bool tableExists(const QString& table);
    // The declared widths of a table's text columns (varchar(N), char(N)), by lower-case column name, in
    // characters; columns without a width are absent.
    QHash<QString, int> textWidths(const QString& table);
    // A text a window is about to save, with the caption the user knows it by.
    struct TextField {
        QString column;
        QString caption;
        QString value;
    };
    // The message naming the first text longer than its column's declared width, or empty when every one fits:
    // checked before writing, so every engine refuses the same text with the same words (PostgreSQL would
    // refuse with its own, SQLite would store it whole).
    QString tooLongFor(const QString& table, const QList<TextField>& fields);
    QStringList userTables();

    // Transactions. On SQLite a transaction starts as a writer ("BEGIN IMMEDIATE"): a transaction that
    // reads first and writes later cannot take the write lock once another desktop holds it, and would fail
    // at once with "database is locked" instead of waiting out the busy timeout.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return txDepth_ > 0; }
    // A named point inside the open transaction, and going back to it after a refused statement (which on
    // PostgreSQL would otherwise spoil the whole transaction).
    void savepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);
    // Waits for the database-wide lock named `resource` and holds it until the transaction ends, so two
    // desktops doing the same guarded work take turns: an advisory lock on PostgreSQL, an application lock
    // on SQL Server; on SQLite the transaction's write lock already excludes every other writer.
    void lockForTransaction(const QString& resource);

    // The value to bind for a date-time column on this engine.
    QVariant dateTimeValue(const QDateTime& dt) const;

    // Forgets the statements prepared on the connection; call after the connection was closed and opened again
    // (they belong to the old one). A connection found reopened is also noticed on the next statement.
    void clearStatementCache();
    int cachedStatements() const { return int(cache_.size()); }

private:
    Session(const ConnectionUrl& url, QString connectionName);
    friend class Statement;
    // The prepared statement for sql (translated, placeholders positional): the cached one when it is free,
    // else a new one, kept for the next caller. reused says it was prepared before.
    std::shared_ptr<PreparedStatement> prepared(const QString& sql, bool* reused);
    void forget(const std::shared_ptr<PreparedStatement>& p);
    qint64 schemaVersion();
    std::unique_ptr<QSqlQuery> schemaVersionQuery_;
    QHash<QString, std::shared_ptr<PreparedStatement>> cache_;
    quint64 useTick_ = 0;
    const void* cacheConnection_ = nullptr;
    ConnectionUrl url_;
    QString connectionName_;
    Dialect dialect_;
    int txDepth_ = 0;
    // The declared text widths, read once per table and forgotten on DDL.
    std::unique_ptr<TextWidthGuard> widthGuard_;
};

// RAII transaction: rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Session& s) : s_(s) { s_.begin(); }
    ~Transaction()
    {
        if (!done_) {
            try { s_.rollback(); } catch (...) {}
        }
    }
    void commit() { s_.commit(); done_ = true; }

private:
    Session& s_;
    bool done_ = false;
};

// Reads a date-time however the engine returned it (PostgreSQL and SQL Server: a date-time; SQLite: text).
QDateTime toDateTime(const QVariant& v);
// Text of a field as the original's AsString would give it (NULL is empty text; integral floats without ".0").
QString fieldText(const QVariant& v);

}  // namespace oa
