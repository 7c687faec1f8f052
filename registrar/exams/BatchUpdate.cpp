#include "registrar/exams/BatchUpdate.h"

#include "common/db/Session.h"

#include <QHash>
#include <memory>

namespace oa {

int updateById(Session& s, const QString& table, const QList<UpdateColumn>& columns, const QList<RowUpdate>& rows)
{
    if (rows.isEmpty() || columns.isEmpty()) return 0;
    // SQL Server takes at most 2,100 parameters in a statement; each row uses its id once per column and once
    // in the IN list, and one value per column.
    const int perRow = 2 * int(columns.size()) + 1;
    // A hundred rows a statement: longer CASE lists cost more to evaluate than the extra round trips save.
    const int chunk = std::max(1, std::min(100, 2000 / perRow));
    QHash<int, std::shared_ptr<Statement>> prepared;
    const auto statementFor = [&](int n) -> Statement& {
        auto it = prepared.find(n);
        if (it != prepared.end()) return **it;
        QStringList sets;
        for (int c = 0; c < columns.size(); ++c) {
            QString e = columns[c].name + QStringLiteral(" = CASE id");
            for (int i = 0; i < n; ++i)
                e += QStringLiteral(" WHEN :i%1 THEN CAST(:v%1_%2 AS %3)").arg(i).arg(c).arg(columns[c].type);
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
