#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace oa {

class Session;

// A column that updateById sets, with the SQL type its values are cast to (so every engine knows the type of
// a bound value inside CASE).
struct UpdateColumn {
    QString name;
    QString type;   // "varchar(50)", "int", "float"
};

// One row to change: its id and a value per column.
struct RowUpdate {
    QVariant id;
    QVariantList values;
};

// Sets columns of many rows, found by id, without a round trip per row: on PostgreSQL one statement joins the
// rows handed over as JSON; on SQLite, where the id is the row id, one prepared update runs per row; on SQL
// Server a few statements ("set c = CASE id WHEN … END … WHERE id IN (…)"), so a table whose id carries no
// index is scanned a few times, not once per row. Returns the rows changed.
int updateById(Session& s, const QString& table, const QList<UpdateColumn>& columns, const QList<RowUpdate>& rows);

}  // namespace oa
