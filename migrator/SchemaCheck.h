#pragma once
#include "common/db/Session.h"
#include "common/schema/TableLayout.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace oa {

// What the current release expects of a school database, and where a live one differs from it.
class SchemaCheck {
public:
    struct Expected {
        QList<TableLayout> tables;      // every one must be there, with at least these columns
        QList<TableLayout> optional;    // the modules' tables: checked only where a school installed them
        QStringList triggers, procedures, views;
    };

    // The base layouts with the V3 and V5 scripts applied in order (their tables, added columns, widenings and
    // drops), and the release's own tables that no script creates. On SQLite a widening changes nothing (the
    // engine keeps any length), so there the declared width stays as created.
    static Expected expected(Engine engine);

    // Whether the database holds a trigger, view or procedure (kind: "trigger", "view", "procedure") of that name.
    static bool objectExists(Session& s, const QString& kind, const QString& name);

    // One line per difference, naming table and column; empty when the database is as the release expects.
    static QStringList differences(Session& s);
};

}  // namespace oa
