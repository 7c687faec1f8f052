#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

namespace oa {

// Refuses a text longer than the column it is written to, before the statement runs, with the same words on
// every engine: PostgreSQL would refuse with its raw "value too long", SQLite would store the whole text.
// It reads the statement as prepared, with positional placeholders — "insert into T (c1, c2) values (?, ?)"
// and "update T set c1=?, c2 = ? where …" — and checks the bound text of each placeholder that is a column's
// whole value, where that column has a declared width. Statements of other shapes pass unchecked. What it
// learns of a statement and a table's widths is kept until the schema changes.
class TextWidthGuard {
public:
    using WidthsOf = std::function<QHash<QString, int>(const QString& table)>;
    explicit TextWidthGuard(WidthsOf widthsOf) : widthsOf_(std::move(widthsOf)) {}

    // The message for the first text too long for its column, or empty. values: bound, by placeholder position.
    QString check(const QString& sql, const QList<QVariant>& values);
    // After DDL: widths may have changed.
    void forget() { widths_.clear(); }

    struct Target {
        QString table;                                 // as written, without "dbo." and quotes
        QList<QPair<int, QString>> columnOfParam;      // placeholder position (from 0) → column
    };
    // The table and the placeholder → column pairs of an insert or update; empty table when not one.
    static Target parse(const QString& sql);
    static QString message(const QString& column, int width, int length);

private:
    WidthsOf widthsOf_;
    QHash<QString, Target> targets_;
    QHash<QString, QHash<QString, int>> widths_;
};

}  // namespace oa
