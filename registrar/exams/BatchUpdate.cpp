/*
 * Updates columns of many rows matched by id, and picks a strategy from the session's engine.
 * PostgreSQL gets one statement over a JSON recordset. SQLite gets one prepared update run per
 * row. Any other engine gets chunked CASE updates whose statements are cached by chunk size.
 * jsonValue turns bound values into JSON for the PostgreSQL path. Every path adds up the
 * statements' row counts, each clamped at zero, and returns the total.
 */
#include "registrar/exams/BatchUpdate.h"

#include "common/db/Session.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace oa {

namespace {

// Numeric variants become JSON numbers through double and everything else becomes its string form.
// A null or invalid variant becomes JSON null, which json_to_recordset reads as SQL NULL; this
// includes a value missing from a short values list, since QList::value gives a default QVariant.
QJsonValue jsonValue(const QVariant& v)
{
    if (v.isNull()) return QJsonValue(QJsonValue::Null);
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return QJsonValue(v.toDouble());
    default: return QJsonValue(v.toString());
    }
}

// PostgreSQL: every row in one statement, the rows handed over as one JSON document and joined by id.
int updateByJson(Session& s, const QString& table, const QList<UpdateColumn>& columns, const QList<RowUpdate>& rows)
{
    QJsonArray list;
    for (const RowUpdate& r : rows) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), jsonValue(r.id));
        // Keys are c0, c1, … by column position rather than column name, so the JSON objects and
        // the recordset definition built below always agree.
        for (int c = 0; c < columns.size(); ++c) o.insert(QStringLiteral("c%1").arg(c), jsonValue(r.values.value(c)));
        list.append(o);
    }
    // The recordset definition gives each cN the column's declared type, so PostgreSQL converts
    // the JSON text or number while reading it; the id is always read as int.
    QStringList sets, types{QStringLiteral("id int")};
    for (int c = 0; c < columns.size(); ++c) {
        sets << QStringLiteral("%1 = u.c%2").arg(columns[c].name).arg(c);
        types << QStringLiteral("c%1 %2").arg(c).arg(columns[c].type);
    }
    const Statement st = s.exec(QStringLiteral("update ") + table + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
                                    QStringLiteral(" from json_to_recordset(CAST(:rows AS json)) AS u(") + types.join(QStringLiteral(", ")) +
                                    QStringLiteral(") where ") + table + QStringLiteral(".id = u.id"),
                                {{QStringLiteral("rows"), QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))}});
    // A negative count from the statement is reported as zero changed rows.
    return std::max(0, st.rowsAffected());
}

// SQLite: the id is the row id, so one prepared statement run per row, inside the caller's transaction, is
// the cheapest way there.
int updateEachRow(Session& s, const QString& table, const QList<UpdateColumn>& columns, const QList<RowUpdate>& rows)
{
    QStringList sets;
    for (int c = 0; c < columns.size(); ++c)
        sets << QStringLiteral("%1 = CAST(:v%2 AS %3)").arg(columns[c].name).arg(c).arg(columns[c].type);
    Statement st(s, QStringLiteral("update ") + table + QStringLiteral(" set ") + sets.join(QStringLiteral(", ")) +
                        QStringLiteral(" where id = :id"));
    const int n = int(columns.size());
    int changed = 0;
    for (const RowUpdate& r : rows) {
        // Positional binds follow the placeholder order of the text: :v0 … :v(n-1) at positions 0
        // … n-1, then :id at n. A row with fewer values than columns binds null for the rest.
        for (int c = 0; c < n; ++c) st.bindAt(c, r.values.value(c));
        st.bindAt(n, r.id).exec();
        changed += std::max(0, st.rowsAffected());
    }
    return changed;
}

}  // namespace

int updateById(Session& s, const QString& table, const QList<UpdateColumn>& columns, const QList<RowUpdate>& rows)
{
    // With no rows or no columns it returns 0 without running any statement.
    if (rows.isEmpty() || columns.isEmpty()) return 0;
    if (s.engine() == Engine::PostgreSQL) return updateByJson(s, table, columns, rows);
    if (s.engine() == Engine::SQLite) return updateEachRow(s, table, columns, rows);
    // SQL Server takes at most 2,100 parameters in a statement; each row uses its id once per column and once
    // in the IN list, and one value per column.
    const int perRow = 2 * int(columns.size()) + 1;
    // A hundred rows a statement: longer CASE lists cost more to evaluate than the extra round trips save.
    const int chunk = std::max(1, std::min(100, 2000 / perRow));
    QHash<int, std::shared_ptr<Statement>> prepared;
    // Statements are cached by row count, so at most two are built: one for full chunks and one
    // for a shorter last chunk. For example, 250 rows at chunk 100 build n = 100 once and n = 50
    // once.
    const auto statementFor = [&](int n) -> Statement& {
        auto it = prepared.find(n);
        if (it != prepared.end()) return **it;
        QStringList sets;
        for (int c = 0; c < columns.size(); ++c) {
            QString e = columns[c].name + QStringLiteral(" = CASE id");
            for (int i = 0; i < n; ++i)
                e += QStringLiteral(" WHEN :i%1 THEN CAST(:v%1_%2 AS %3)").arg(i).arg(c).arg(columns[c].type);
            // The ELSE keeps the stored value for an id with no WHEN. If an id appears twice in
            // one chunk the first WHEN wins; across chunks, the later chunk's values stay.
            e += QStringLiteral(" ELSE ") + columns[c].name + QStringLiteral(" END");
            sets << e;
        }
        QStringList ids;
        for (int i = 0; i < n; ++i) ids << QStringLiteral(":i%1").arg(i);
        auto st = std::make_shared<Statement>(s, QStringLiteral("update ") + table + QStringLiteral(" set ")
                                                     + sets.join(QStringLiteral(", ")) + QStringLiteral(" where id in (")
                                                     + ids.join(QLatin1Char(',')) + QLatin1Char(')'));
        prepared.insert(n, st);
        return *st;
    };
    int changed = 0;
    // Each chunk rebinds every placeholder of its cached statement before running it, so no value
    // from a previous chunk survives.
    for (qsizetype from = 0; from < rows.size(); from += chunk) {
        const int n = int(std::min<qsizetype>(chunk, rows.size() - from));
        Statement& st = statementFor(n);
        for (int i = 0; i < n; ++i) {
            const RowUpdate& r = rows[from + i];
            st.bind(QStringLiteral("i%1").arg(i), r.id);
            for (int c = 0; c < columns.size(); ++c) st.bind(QStringLiteral("v%1_%2").arg(i).arg(c), r.values.value(c));
        }
        st.exec();
        changed += std::max(0, st.rowsAffected());
    }
    return changed;
}

}  // namespace oa
