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
// It reads the statement the way this code writes them — "insert into T (c1, c2) values (:a, :b)" and
// "update T set c1=:a, c2 = :b where …" — and checks the bound text of each parameter that lands in a column
// with a declared width. Statements of other shapes pass unchecked. What it learns of a statement and a
// table's widths is kept until the schema changes.
class TextWidthGuard {
public:
    using WidthsOf = std::function<QHash<QString, int>(const QString& table)>;
    explicit TextWidthGuard(WidthsOf widthsOf) : widthsOf_(std::move(widthsOf)) {}

    // The message for the first text too long for its column, or empty. params: (name, value) as bound.
    QString check(const QString& sql, const QList<QPair<QString, QVariant>>& params);
    // After DDL: widths may have changed.
    void forget() { widths_.clear(); }

    struct Target {
        QString table;                                 // as written, without "dbo." and quotes
        QList<QPair<QString, QString>> columnOfParam;  // lower-case parameter name → column
    };
    // The table and the parameter → column pairs of an insert or update; empty table when not one.
    static Target parse(const QString& sql);
    static QString message(const QString& column, int width, int length);

private:
    WidthsOf widthsOf_;
    QHash<QString, Target> targets_;
    QHash<QString, QHash<QString, int>> widths_;
};

}  // namespace oa
