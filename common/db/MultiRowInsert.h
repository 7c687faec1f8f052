#pragma once
#include "common/db/Session.h"

#include <QMap>
#include <memory>

namespace oa {

// Sends many rows of one "insert into T (…) values (:a, :b, …)" statement in few round trips. On PostgreSQL,
// when every value is a plain placeholder, each column's values go as one array parameter ("select * from
// unnest(…)"): thousands of rows in one short statement. Elsewhere "values (…), (…), …", one prepared statement
// per number of rows, its values bound by position. Each row binds the statement's own parameter names, or
// (execValues) gives its values in the order of parameters().
// All rows are written or, when the database refuses one, none.
class MultiRowInsert {
public:
    MultiRowInsert(Session& s, const QString& insertSql);
    ~MultiRowInsert();
    void exec(const QList<Params>& rows);  // throws DbError
    // The statement's parameter names, each once, in the order they first appear.
    const QStringList& parameters() const { return distinct_; }
    // Rows as values in the order of parameters(): no names to match per row, for imports of many thousands.
    void execValues(const QList<QVariantList>& rows);  // throws DbError
    // The same by column: one list per parameter, in the order of parameters(), all of one length. What an
    // import that holds its values by column hands over without building a list for each row.
    void execColumns(const QList<QVariantList>& columns);  // throws DbError

private:
    Statement& statementFor(int rows);
    // For a row bound by name: the index in parameters() of each of its values (-1: not the statement's).
    const QList<int>& slotsFor(const Params& row);
    bool prepareArrays(const QString& insertSql);
    void execArrays(const QList<QVariantList>& columns, qsizetype from, qsizetype count);
    void execTuples(const QList<QVariantList>& columns, qsizetype rows);
    void execAll(const QList<QVariantList>& columns, qsizetype rows);
    Session& s_;
    QString head_, tuple_;
    QStringList names_;        // each placeholder of one tuple, in order
    QStringList distinct_;     // each name once
    QList<int> slotOf_;        // for each placeholder, its name's index in distinct_
    QMap<int, std::shared_ptr<Statement>> statements_;
    QStringList lastNames_;
    QList<int> lastSlots_;
    // PostgreSQL's array form: the statement and each placeholder's element type (empty when not usable).
    std::shared_ptr<Statement> arrays_;
};

}  // namespace oa
