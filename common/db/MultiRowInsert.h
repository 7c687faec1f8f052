#pragma once
#include "common/db/Session.h"

#include <QMap>
#include <memory>

namespace oa {

// Sends many rows of one "insert into T (…) values (:a, :b, …)" statement in few round trips. On PostgreSQL,
// when every value is a plain placeholder, each column's values go as one array parameter ("select * from
// unnest(…)"): thousands of rows in one short statement. Elsewhere "values (…), (…), …", one prepared statement
// per number of rows, its values bound by position. Each row binds the statement's own parameter names.
// All rows are written or, when the database refuses one, none.
class MultiRowInsert {
public:
    MultiRowInsert(Session& s, const QString& insertSql);
    ~MultiRowInsert();
    void exec(const QList<Params>& rows);  // throws DbError

private:
    Statement& statementFor(int rows);
    // For each parameter of a row, the placeholder positions (within one tuple) it fills.
    const QList<QList<int>>& positionsFor(const Params& row);
    bool prepareArrays(const QString& insertSql);
    void execArrays(const QList<Params>& rows, qsizetype from, qsizetype count);
    Session& s_;
    QString head_, tuple_;
    QStringList names_;
    QMap<int, std::shared_ptr<Statement>> statements_;
    QStringList lastNames_;
    QList<QList<int>> lastPositions_;
    // PostgreSQL's array form: the statement and each placeholder's element type (empty when not usable).
    std::shared_ptr<Statement> arrays_;
};

}  // namespace oa
