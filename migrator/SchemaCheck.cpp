/*
 * Compares a live database's schema with what this release expects. expected starts from the base
 * layouts and replays the v3 and v5 upgrade steps over them: created tables, added or altered
 * columns, dropped tables, triggers, views and procedures. It then adds the library and newstudent
 * module tables as optional, and the release's own tables that no script creates. differences
 * checks each expected table's columns by name, type family and text width, checks optional tables
 * only when present, and checks triggers, procedures and views by name. It returns one message per
 * difference.
 */
#include "SchemaCheck.h"

#include "UpgradeHistory.h"
#include "UpgradeScript.h"
#include "common/schema/Routines.h"

#include <QRegularExpression>

namespace oa {

namespace {
int indexOf(const QList<TableLayout>& list, const QString& name)
{
    // This is a linear, case-insensitive search; the first match wins and -1 means absent.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int columnIndex(const TableLayout& t, const QString& name)
{
    for (int i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A column type reduced to what can be compared across engines: its family and, for text, its width
// (0: no width).
struct Kind {
    QString family;
    int width = 0;
};

// A width of 0 or more overrides one parsed from the type text, while the default -1 keeps the
// parsed width.
Kind kindOf(QString type, int width = -1)
{
    type = type.trimmed().toLower();
    // Example: "varchar(50)" gives width 50 and leaves the type "varchar"; "nvarchar(20)" then
    // falls in the varchar family with width 20.
    static const QRegularExpression w(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto m = w.match(type);
    Kind k;
    if (m.hasMatch()) {
        k.width = m.captured(1).toInt();
        type = type.left(m.capturedStart()).trimmed();
    }
    if (width >= 0) k.width = width;
    // The order of the tests matters: anything containing "char" is taken as varchar before the
    // int test. So "character varying" is varchar, "bigint" is int, and "timestamp without time
    // zone" is datetime.
    if (type.contains(QLatin1String("char")) || type == QLatin1String("character")) k.family = QStringLiteral("varchar");
    else if (type.contains(QLatin1String("int")) || type == QLatin1String("bit")) k.family = QStringLiteral("int");
    else if (type == QLatin1String("float") || type == QLatin1String("real") || type == QLatin1String("money")
             || type == QLatin1String("double precision") || type == QLatin1String("numeric") || type == QLatin1String("decimal"))
        k.family = QStringLiteral("float");
    else if (type.contains(QLatin1String("date")) || type.startsWith(QLatin1String("timestamp"))) k.family = QStringLiteral("datetime");
    else if (type == QLatin1String("image") || type == QLatin1String("varbinary") || type == QLatin1String("bytea")
             || type == QLatin1String("blob"))
        k.family = QStringLiteral("binary");
    else if (type == QLatin1String("text") || type == QLatin1String("ntext")) k.family = QStringLiteral("text");
    else k.family = type;
    // Only varchar keeps a width. Example: "numeric(10)" parses width 10, becomes the float
    // family, and ends with width 0.
    if (k.family != QLatin1String("varchar")) k.width = 0;
    return k;
}

// Example: {varchar, 50} prints "varchar(50)", while width 0 prints the family alone.
QString kindText(const Kind& k) { return k.width ? QStringLiteral("%1(%2)").arg(k.family).arg(k.width) : k.family; }

struct LiveColumn {
    QString name;
    Kind kind;
};

QList<LiveColumn> liveColumns(Session& s, const QString& table)
{
    QList<LiveColumn> out;
    if (s.engine() == Engine::SQLite) {
        for (const QSqlRecord& r : s.rows(QStringLiteral("select name, type from pragma_table_info(:t)"), {{QStringLiteral("t"), table}})) {
            Kind k = kindOf(r.value(1).toString());
            // SQLite's text without a width is the engine's text column for a varchar of no stated length.
            out.append({r.value(0).toString(), k});
        }
        return out;
    }
    // PostgreSQL is searched in the current schema with case ignored on both sides; the other
    // branch compares table_name with the bound name directly.
    const QString sql = s.engine() == Engine::PostgreSQL
        ? QStringLiteral("select column_name, data_type, character_maximum_length from information_schema.columns "
                         "where table_schema=current_schema() and lower(table_name)=lower(:t) order by ordinal_position")
        : QStringLiteral("select column_name, data_type, character_maximum_length from information_schema.columns "
                         "where table_name=:t order by ordinal_position");
    for (const QSqlRecord& r : s.rows(sql, {{QStringLiteral("t"), table}})) {
        const QVariant w = r.value(2);
        // SQL Server's varchar(max) reports -1: no narrower than anything.
        const int width = w.isNull() ? 0 : (w.toInt() < 0 ? 1 << 30 : w.toInt());
        out.append({r.value(0).toString(), kindOf(r.value(1).toString(), width)});
    }
    return out;
}

}  // namespace

bool SchemaCheck::objectExists(Session& s, const QString& kind, const QString& name)
{
    const Params p{{QStringLiteral("n"), name}};
    switch (s.engine()) {
    case Engine::SQLite:
        // kind is matched against sqlite_master's type as given, so only kinds that SQLite stores
        // there, such as trigger or view, can be found.
        return s.scalar(QStringLiteral("select count(*) from sqlite_master where type=:k and lower(name)=lower(:n)"),
                        {{QStringLiteral("k"), kind}, {QStringLiteral("n"), name}}).toInt() > 0;
    case Engine::PostgreSQL:
        if (kind == QLatin1String("trigger"))
            return s.scalar(QStringLiteral("select count(*) from information_schema.triggers where trigger_schema=current_schema() "
                                           "and lower(trigger_name)=lower(:n)"), p).toInt() > 0;
        if (kind == QLatin1String("view"))
            return s.scalar(QStringLiteral("select count(*) from information_schema.views where table_schema=current_schema() "
                                           "and lower(table_name)=lower(:n)"), p).toInt() > 0;
        // Any kind other than trigger or view is looked up among routines, which covers functions
        // and procedures alike.
        return s.scalar(QStringLiteral("select count(*) from information_schema.routines where routine_schema=current_schema() "
                                       "and lower(routine_name)=lower(:n)"), p).toInt() > 0;
    case Engine::SqlServer: {
        // TR, V and P are the sysobjects type codes for trigger, view and stored procedure.
        const QString xtype = kind == QLatin1String("trigger") ? QStringLiteral("TR")
            : kind == QLatin1String("view")                   ? QStringLiteral("V")
                                                               : QStringLiteral("P");
        return s.scalar(QStringLiteral("select count(*) from sysobjects where name=:n and xtype=:x"),
                        {{QStringLiteral("n"), name}, {QStringLiteral("x"), xtype}}).toInt() > 0;
    }
    }
    // This is reached only for an engine value outside the three cases.
    return false;
}

namespace {
void appendUnique(QStringList& list, const QString& name)
{
    // The first spelling of a name is kept when it appears again with different case.
    if (!list.contains(name, Qt::CaseInsensitive)) list << name;
}

void checkTable(Session& s, const TableLayout& want, QStringList& out)
{
    // Columns are fetched once per table and searched by name for each expected column.
    const QList<LiveColumn> live = liveColumns(s, want.name);
    for (const Column& c : want.columns) {
        const Kind expect = kindOf(c.type);
        const LiveColumn* have = nullptr;
        for (const LiveColumn& l : live)
            if (l.name.compare(c.name, Qt::CaseInsensitive) == 0) have = &l;
        const QString where = want.name + QLatin1Char('.') + c.name;
        if (!have) {
            out << QStringLiteral("%1：缺少列（应为 %2）").arg(where, c.type);
            continue;
        }
        // A family mismatch gives at most one message and skips the width check.
        if (have->kind.family != expect.family) {
            // SQLite declares a varchar without width as TEXT.
            const bool sqliteText = s.engine() == Engine::SQLite && expect.family == QLatin1String("varchar") && expect.width == 0
                && have->kind.family == QLatin1String("text");
            if (!sqliteText) out << QStringLiteral("%1：类型是 %2，应为 %3").arg(where, kindText(have->kind), c.type);
            continue;
        }
        // Width is compared only when both sides have one, and only a narrower live column counts.
        // Example: live varchar(100) against expected varchar(50) passes, while varchar(20)
        // against 50 is reported.
        if (expect.width > 0 && have->kind.width > 0 && have->kind.width < expect.width)
            out << QStringLiteral("%1：%2 比应有的 %3 窄").arg(where, kindText(have->kind), c.type);
    }
}
}  // namespace

SchemaCheck::Expected SchemaCheck::expected(Engine engine)
{
    Expected e;
    // A base view is named by the text before ':'; with no ':', left(-1) keeps the whole text.
    e.tables = Layouts::instance().base();
    for (const QString& v : Layouts::instance().baseViews()) e.views << v.left(v.indexOf(QLatin1Char(':'))).trimmed();
    QStringList created;   // by any script, modules included
    QStringList dropped;   // tables of earlier releases that the scripts remove
    // v3 is replayed before v5, so later steps see what earlier ones made, such as a column
    // altered in v5 of a table created in v3.
    for (const char* name : {"v3", "v5"}) {
        for (const UpgradeStep& st : UpgradeScript::load(QString::fromLatin1(name)).steps) {
            const int t = indexOf(e.tables, st.target);
            switch (st.kind) {
            case UpgradeStep::Create:
                appendUnique(created, st.target);
                // A Create of a table already present keeps the existing layout rather than adding
                // a second copy.
                if (t < 0) e.tables << Layouts::instance().find(st.target);
                break;
            case UpgradeStep::AddColumn:
            case UpgradeStep::AddColumns:
                // Columns are added only to a known table and only when not yet present; steps on
                // an unknown table change nothing.
                if (t >= 0)
                    for (const Column& c : st.columns)
                        if (columnIndex(e.tables[t], c.name) < 0) e.tables[t].columns << c;
                break;
            case UpgradeStep::AlterColumn:
                // On SQLite the earlier type stays expected. Only the step's first column is
                // altered.
                if (t >= 0 && engine != Engine::SQLite) {
                    const int c = columnIndex(e.tables[t], st.columns.first().name);
                    if (c >= 0) e.tables[t].columns[c].type = st.columns.first().type;
                }
                break;
            case UpgradeStep::Drop:
                // Drops of other object kinds leave the expectations unchanged. A dropped table is
                // remembered so the release tables added below do not bring it back.
                if (st.objectKind != QLatin1String("table")) break;
                appendUnique(dropped, st.target);
                if (t >= 0) e.tables.removeAt(t);
                break;
            case UpgradeStep::CreateTrigger: appendUnique(e.triggers, st.target); break;
            case UpgradeStep::CreateView: appendUnique(e.views, st.target); break;
            case UpgradeStep::CreateProcedure:
                // Procedures live in the database only on SQL Server; the other engines run the same statements
                // from the programs.
                if (!routines::createProcedure(engine, st.target).isEmpty()) appendUnique(e.procedures, st.target);
                break;
            default: break;
            }
        }
    }
    // Module scripts add only their created tables, as optional ones: checked when present and
    // never reported missing.
    for (const char* name : {"library", "newstudent"})
        for (const UpgradeStep& st : UpgradeScript::load(QString::fromLatin1(name)).steps)
            if (st.kind == UpgradeStep::Create && indexOf(e.optional, st.target) < 0) {
                appendUnique(created, st.target);
                e.optional << Layouts::instance().find(st.target);
            }
    // The release's own tables that no script makes (the upgrade history) are expected as well.
    for (const TableLayout& t : Layouts::instance().upgrade())
        if (!created.contains(t.name, Qt::CaseInsensitive) && !dropped.contains(t.name, Qt::CaseInsensitive)
            && indexOf(e.tables, t.name) < 0)
            e.tables << t;
    return e;
}

QStringList SchemaCheck::differences(Session& s)
{
    // Expectations depend on the engine, because altered column types and procedures differ by
    // engine.
    const Expected e = expected(s.engine());
    const QStringList live = s.userTables();
    // The report runs in this order: tables and their columns, optional tables, triggers,
    // procedures, then views.
    QStringList out;
    for (const TableLayout& t : e.tables) {
        // A missing table gives one line, and its columns are not listed.
        if (!live.contains(t.name, Qt::CaseInsensitive)) {
            out << QStringLiteral("%1：缺少表").arg(t.name);
            continue;
        }
        checkTable(s, t, out);
    }
    // An optional table that is absent is not reported.
    for (const TableLayout& t : e.optional)
        if (live.contains(t.name, Qt::CaseInsensitive)) checkTable(s, t, out);
    for (const QString& n : e.triggers)
        if (!SchemaCheck::objectExists(s, QStringLiteral("trigger"), n)) out << QStringLiteral("%1：缺少触发器").arg(n);
    for (const QString& n : e.procedures)
        if (!SchemaCheck::objectExists(s, QStringLiteral("procedure"), n)) out << QStringLiteral("%1：缺少存储过程").arg(n);
    for (const QString& n : e.views)
        if (!SchemaCheck::objectExists(s, QStringLiteral("view"), n)) out << QStringLiteral("%1：缺少视图").arg(n);
    return out;
}

}  // namespace oa
