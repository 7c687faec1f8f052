#pragma once
#include "common/db/Session.h"

#include <QMap>
#include <QSqlRecord>
#include <QStringList>

namespace oa::test {

// Tables and their columns, optionally their row counts (the upgrade history's aside), and every varset row: what an upgrade may change.
struct Snapshot {
    QMap<QString, QStringList> columns;
    QMap<QString, int> counts;      // empty unless asked for
    QStringList varset;
    bool operator==(const Snapshot& o) const { return columns == o.columns && counts == o.counts && varset == o.varset; }
};

inline Snapshot snapshot(Session& s, bool withCounts = false)
{
    Snapshot snap;
    for (const QString& t : s.userTables()) {
        QStringList c = s.columns(t);
        for (QString& x : c) x = x.toLower();
        snap.columns.insert(t.toLower(), c);
        // Every upgrade adds its steps to the history: its rows are not what a rerun must leave alone.
        if (withCounts && t.compare(QLatin1String("UpgradeHistory"), Qt::CaseInsensitive) != 0) snap.counts.insert(t.toLower(), s.scalar(QStringLiteral("select count(*) from ") + t).toInt());
    }
    for (const QSqlRecord& r : s.rows(QStringLiteral("select name,vid,vname,vname1,vname2,shuoming from varset"))) {
        QStringList f;
        for (int i = 0; i < r.count(); ++i) f << fieldText(r.value(i));
        snap.varset << f.join(QLatin1Char('|'));
    }
    snap.varset.sort();
    return snap;
}

}  // namespace oa::test
