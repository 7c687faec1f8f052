/*
 * Carries out upgrade scripts against one Session: run walks a script's steps in order, runStep
 * dispatches each by kind, and each outcome goes to the history table and to the progress
 * callback. In dry-run mode nothing is changed: statements collect in planned_, while
 * plannedTables_, plannedDrops_ and plannedSeeds_ stand for the changes earlier steps would have
 * made, so later steps' checks see them. Failures follow the step's flags: trapped steps go on, a
 * failed group skips the rest of that group, and any other failure stops the script. UpgradeLock
 * lets one upgrade at a time work on a database, through a lock specific to each engine.
 */
#include "UpgradeEngine.h"

#include "SchemaCheck.h"
#include "common/schema/Routines.h"

#include <QRegularExpression>

namespace oa {

namespace {
// Names compare without case, e.g. "VName" matches "vname".
bool hasColumn(const QStringList& cols, const QString& c)
{
    for (const QString& x : cols)
        if (x.compare(c, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// An empty value is empty text, never NULL: readers compare with ''.
QString nonNull(const QString& s) { return s.isNull() ? QString::fromLatin1("", 0) : s; }

// SQLite keeps text of any length in any column, so a widened column needs no change of storage; but the
// declared type is what the programs read back as the column's width (Session::textWidths), and it would go
// on saying the old width. Rewrite the declaration in the schema text. Best effort: a library that refuses
// schema edits leaves the declaration as it was, which stores the same data.
void declareSqliteColumn(Session& s, const QString& table, const Column& c)
{
    // type is the dialect's declaration for the widened column, the text that replaces the old
    // type below.
    const QString type = s.dialect().columnType(c);
    try {
        // The table is looked up without case; the name as stored is kept for the UPDATE, which
        // matches it exactly.
        const auto rows = s.rows(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND lower(name)=lower(:t)"),
                                 {{QStringLiteral("t"), table}});
        if (rows.isEmpty()) return;
        const QString name = rows.first().value(0).toString();
        QString sql = rows.first().value(1).toString();
        // Finds the column's first declaration in the CREATE TABLE text: the start or a space,
        // comma or bracket, the name (optionally in double quotes), whitespace, a type word and an
        // optional (n). For example ", title varchar(20)" with type varchar(50) becomes ", title
        // varchar(50)"; the prefix, quotes and spacing are put back as found.
        const QRegularExpression decl(QStringLiteral("(^|[\\s,(])(\"?)(%1)\\2(\\s+)[A-Za-z]+\\s*(\\(\\s*\\d+\\s*\\))?")
                                          .arg(QRegularExpression::escape(c.name)),
                                      QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = decl.match(sql);
        // A declaration the pattern does not match, such as one quoted with square brackets,
        // leaves the schema text as it is.
        if (!m.hasMatch()) return;
        sql.replace(m.capturedStart(), m.capturedLength(),
                    m.captured(1) + m.captured(2) + m.captured(3) + m.captured(2) + m.captured(4) + type);
        // writable_schema must be on for the UPDATE of sqlite_master to be accepted.
        s.execRaw(QStringLiteral("PRAGMA writable_schema=ON"));
        s.exec(QStringLiteral("UPDATE sqlite_master SET sql=:sql WHERE type='table' AND name=:name"),
               {{QStringLiteral("sql"), sql}, {QStringLiteral("name"), name}});
        // RESET also makes this connection read the schema again.
        s.execRaw(QStringLiteral("PRAGMA writable_schema=RESET"));
    } catch (const DbError&) {
        // After any failure writable_schema is turned off again, and an error from that is dropped
        // too, so a refused rewrite never fails the step.
        try {
            s.execRaw(QStringLiteral("PRAGMA writable_schema=OFF"));
        } catch (const DbError&) {
        }
    }
}
}  // namespace

// A Skipped step reads 忽略 when skipped for its group's earlier failure and 已有 when the object was
// already there. A failure reads 失败 only when it stopped the script, i.e. an untrapped step
// outside any group; trapped or grouped failures read 忽略, since the run went on.
QString outcomeText(const UpgradeStep& step, const StepOutcome& outcome)
{
    switch (outcome.result) {
    case StepOutcome::Done: return QStringLiteral("完成");
    case StepOutcome::Skipped:
        return outcome.detail == QLatin1String("group") ? QStringLiteral("忽略") : QStringLiteral("已有");
    case StepOutcome::Failed:
        return !step.trapped && step.group < 0 ? QStringLiteral("失败") : QStringLiteral("忽略");
    case StepOutcome::Planned: return QStringLiteral("将执行");
    }
    return {};
}

// The history writer uses the same session as the steps.
UpgradeEngine::UpgradeEngine(Session& s) : s_(s), history_(std::make_unique<UpgradeHistory>(s)) {}

void UpgradeEngine::record(const QString& script, int stepNo, const UpgradeStep& st, const StepOutcome& out, qint64 startMs,
                           qint64 ms)
{
    // With recording off, nothing is written; startRecording does nothing either.
    if (!recording_) return;
    HistoryEntry e;
    e.release = QString::fromLatin1(kReleaseNumber);
    e.script = script;
    e.stepNo = stepNo;
    e.step = st.describe();
    e.result = outcomeText(st, out);
    // Group skips get a fixed message in place of the "group" marker; a Message step records its
    // own text whatever the outcome's detail.
    e.message = out.detail == QLatin1String("group") ? QStringLiteral("同组的前一步失败，跳过") : out.detail;
    if (st.kind == UpgradeStep::Message) e.message = st.text;
    e.start = clockAt(startMs);
    e.durationMs = ms;
    history_->record(e);
}

void UpgradeEngine::startRecording()
{
    // Runs once per engine: after the first call clock_ is valid, so the table check and the
    // server-time reading are not repeated for the next script. Start times passed to clockAt are
    // offsets from this one server reading.
    if (!recording_ || clock_.isValid()) return;
    UpgradeHistory::ensureTable(s_);
    clockBase_ = s_.serverNow();
    clock_.start();
}

QVariant UpgradeEngine::valueFor(const QString& column, const QString& text)
{
    // The @now20 marker becomes the server's current time as yyyy-MM-dd hh:mm:ss text, read when
    // the value is built.
    if (text == QLatin1String("@now20"))
        return s_.serverNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // A vid value that parses as an integer is bound as a number, e.g. "3" becomes 3; anything
    // else, like "x", stays text.
    if (column.compare(QLatin1String("vid"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (ok) return v;
    }
    return nonNull(text);
}

void UpgradeEngine::execAll(const QStringList& statements)
{
    // A single statement runs as it is; several run in one transaction, whose commit is reached
    // only when every statement succeeded.
    if (statements.size() == 1) {
        s_.execRaw(statements.first());
        return;
    }
    Transaction tx(s_);
    for (const QString& st : statements) s_.execRaw(st);
    tx.commit();
}

namespace {
// How a preview shows a statement with bound values: the statement, then the values it would be given.
QString withValues(const QString& sql, const Params& p)
{
    // Example: "insert into varset(name,vid) values(:name,:vid)" with name=X and vid=1 previews as
    // the statement followed by "-- :name='X', :vid='1'".
    QStringList v;
    for (const auto& x : p) v << QStringLiteral(":%1='%2'").arg(x.first, x.second.toString());
    return sql + QStringLiteral("    -- ") + v.join(QStringLiteral(", "));
}
}  // namespace

void UpgradeEngine::act(const QStringList& statements, bool together)
{
    // In a dry run the statements only accumulate in planned_, which runStep clears before each
    // step.
    if (dryRun_) {
        planned_ << statements;
        return;
    }
    // together sends the batch through execAll; otherwise each statement is sent alone, in order,
    // and one that fails leaves the earlier ones applied.
    if (together) execAll(statements);
    else
        for (const QString& st : statements) s_.execRaw(st);
}

void UpgradeEngine::actBound(const QString& sql, const Params& p)
{
    if (dryRun_) {
        planned_ << withValues(sql, p);
        return;
    }
    s_.exec(sql, p);
}

StepOutcome UpgradeEngine::changed() const
{
    // A real run reports Done; a dry run reports Planned with the statements this step collected.
    if (!dryRun_) return {StepOutcome::Done, {}};
    StepOutcome o{StepOutcome::Planned, {}};
    o.statements = planned_;
    return o;
}

bool UpgradeEngine::tableThere(const QString& table)
{
    // Names compare in lower case. A table planned in this dry run counts as present even if it
    // was dropped earlier; a planned drop hides a live table; otherwise the database decides.
    const QString key = table.toLower();
    if (plannedTables_.contains(key)) return true;
    if (plannedDrops_.contains(key)) return false;
    return s_.tableExists(table);
}

QStringList UpgradeEngine::columnsOf(const QString& table)
{
    const QString key = table.toLower();
    // Dropped and not recreated gives no columns. Dropped and recreated gives only the planned
    // columns, never the live ones. Otherwise the live columns are returned, plus, in a dry run,
    // those added by earlier steps.
    if (plannedDrops_.contains(key) && !plannedTables_.contains(key)) return {};
    QStringList cols = plannedDrops_.contains(key) ? QStringList() : s_.columns(table);
    if (dryRun_) cols << plannedTables_.value(key);
    return cols;
}

void UpgradeEngine::upsertVarset(const QString& key, const QList<QPair<QString, QString>>& values)
{
    // Builds an update and an insert from the same values. Example: key K with vname=5.16 gives
    // "update varset set vname=:vname where name=:name" and "insert into varset(name,vname,vid)
    // values(:name,:vname,:vid)" with vid bound to 1, since the values named no vid.
    QStringList sets;
    Params p{{QStringLiteral("name"), key}};
    for (const auto& v : values) {
        sets << QStringLiteral("%1=:%1").arg(v.first);
        p.append({v.first, valueFor(v.first, v.second)});
    }
    const QString update = QStringLiteral("update varset set %1 where name=:name").arg(sets.join(QLatin1Char(',')));
    QStringList cols{QStringLiteral("name")};
    QStringList marks{QStringLiteral(":name")};
    Params ins = p;
    bool vid = false;
    for (const auto& v : values) {
        cols << v.first;
        marks << QLatin1Char(':') + v.first;
        vid = vid || v.first.compare(QLatin1String("vid"), Qt::CaseInsensitive) == 0;
    }
    if (!vid) {
        cols << QStringLiteral("vid");
        marks << QStringLiteral(":vid");
        ins.append({QStringLiteral("vid"), 1});
    }
    const QString insert = QStringLiteral("insert into varset(%1) values(%2)").arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // The preview picks update or insert as the real run would: update when the row exists or an
    // earlier planned step seeded that name under key|. It then marks key|, so later seeds of that
    // name are skipped.
    if (dryRun_) {
        const bool there = !s_.rows(QStringLiteral("select * from varset where name=:name"), {{QStringLiteral("name"), key}}).isEmpty()
            || plannedSeeds_.contains(key + QLatin1Char('|'));
        planned_ << (there ? withValues(update, p) : withValues(insert, ins));
        plannedSeeds_.insert(key + QLatin1Char('|'));
        return;
    }
    // Update first, and insert only when no row changed, both in one transaction.
    Transaction tx(s_);
    const int n = s_.exec(update, p).rowsAffected();
    if (n <= 0) s_.exec(insert, ins);
    tx.commit();
}

// A varset row the script seeds once: left alone when the row (for a list, the row with that vname) is there.
StepOutcome UpgradeEngine::seedStep(const UpgradeStep& st)
{
    // A plain seed probes by name only; a list seed also probes by vname, with a missing vname
    // bound as empty text.
    QString probe = QStringLiteral("select * from varset where name=:name");
    Params p{{QStringLiteral("name"), st.target}};
    QString vname;
    for (const auto& v : st.values)
        if (v.first.compare(QLatin1String("vname"), Qt::CaseInsensitive) == 0) vname = v.second;
    if (st.kind == UpgradeStep::SeedList) {
        probe += QStringLiteral(" and vname=:vname");
        p.append({QStringLiteral("vname"), nonNull(vname)});
    }
    // Planned seeds are keyed name|vname for a list entry and name| for a plain seed. A list entry
    // is skipped when its own key or name| was planned; name| also comes from a planned stamp of
    // that name.
    const QString seedKey = st.target + QLatin1Char('|') + (st.kind == UpgradeStep::SeedList ? vname : QString());
    if (plannedSeeds_.contains(seedKey) || plannedSeeds_.contains(st.target + QLatin1Char('|'))
        || !s_.rows(probe, p).isEmpty())
        return {StepOutcome::Skipped, {}};
    QStringList cols{QStringLiteral("name")};
    QStringList marks{QStringLiteral(":name")};
    Params ins{{QStringLiteral("name"), st.target}};
    for (const auto& v : st.values) {
        cols << v.first;
        marks << QLatin1Char(':') + v.first;
        ins.append({v.first, valueFor(v.first, v.second)});
    }
    actBound(QStringLiteral("insert into varset(%1) values(%2)").arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), ins);
    // Only a dry run records the seed; in a real run later probes see the inserted row itself.
    if (dryRun_) {
        plannedSeeds_.insert(seedKey);
        if (st.kind == UpgradeStep::Seed) plannedSeeds_.insert(st.target + QLatin1Char('|'));
    }
    return changed();
}

StepOutcome UpgradeEngine::addColumnStep(const UpgradeStep& st)
{
    const QStringList cols = columnsOf(st.target);
    // AddColumn probes the single column it adds; AddColumns probes the step's probeColumn, so a
    // batch already applied is skipped as a whole.
    const QString probe = st.kind == UpgradeStep::AddColumn ? st.columns.first().name : st.probeColumn;
    if (hasColumn(cols, probe)) return {StepOutcome::Skipped, {}};
    // In a preview a table with no columns is taken as missing, and the step fails as the real
    // ALTER would.
    if (dryRun_ && cols.isEmpty()) throw DbError(QStringLiteral("表 %1 不存在").arg(st.target));
    // The dialect's text may hold several statements separated by ";\n"; each is sent as its own
    // item.
    act(s_.dialect().addColumns(st.target, st.columns).split(QStringLiteral(";\n")));
    if (dryRun_)
        for (const Column& c : st.columns) plannedTables_[st.target.toLower()] << c.name;
    return changed();
}

StepOutcome UpgradeEngine::alterColumnStep(const UpgradeStep& st)
{
    // Only the preview checks for the column first; a real run relies on the ALTER's own error.
    if (dryRun_ && !hasColumn(columnsOf(st.target), st.columns.first().name))
        throw DbError(QStringLiteral("表 %1 没有列 %2").arg(st.target, st.columns.first().name));
    act(s_.dialect().alterColumnType(st.target, st.columns.first()));
    // The SQLite declaration is rewritten only after a real alter; a preview changes nothing.
    if (!dryRun_ && s_.engine() == Engine::SQLite) declareSqliteColumn(s_, st.target, st.columns.first());
    return changed();
}

StepOutcome UpgradeEngine::createStep(const UpgradeStep& st)
{
    // A table that is there already would only fail the (trapped) create: say so instead.
    if (tableThere(st.target)) return {StepOutcome::Skipped, {}};
    // The layout is the release's own definition of the table, taken from Layouts.
    const TableLayout layout = Layouts::instance().find(st.target);
    act({s_.dialect().createTable(layout)});
    if (dryRun_) {
        QStringList& cols = plannedTables_[st.target.toLower()];
        for (const Column& c : layout.columns) cols << c.name;
        // Recreating a table planned for drop clears the drop, so columnsOf sees only the new
        // layout's columns.
        plannedDrops_.remove(st.target.toLower());
    }
    return changed();
}

// Triggers, procedures and the mark view: their text comes from the routines, per engine.
StepOutcome UpgradeEngine::createRoutineStep(const UpgradeStep& st)
{
    const Dialect& d = s_.dialect();
    if (st.kind == UpgradeStep::CreateTrigger) {
        // The trigger text is checked before the existence test, so an unknown name fails even
        // when a trigger of that name exists.
        const QStringList sql = routines::createTrigger(d.engine(), st.target);
        if (sql.isEmpty()) throw DbError(QStringLiteral("unknown trigger ") + st.target);
        // Like a table: one that is there would only fail the (trapped) create.
        if (SchemaCheck::objectExists(s_, QStringLiteral("trigger"), st.target)) return {StepOutcome::Skipped, {}};
        act(sql);
        return changed();
    }
    if (st.kind == UpgradeStep::CreateProcedure) {
        const QStringList sql = routines::createProcedure(d.engine(), st.target);
        if (s_.engine() == Engine::SqlServer && sql.isEmpty()) throw DbError(QStringLiteral("unknown procedure ") + st.target);
        // An engine with no text for the procedure finishes the step as Done with a note; only SQL
        // Server must have one.
        if (sql.isEmpty()) return {StepOutcome::Done, QStringLiteral("这种数据库不需要")};
        act(sql);
        return changed();
    }
    // The only view created here is mark; any other name is an error.
    if (st.target.compare(QLatin1String("mark"), Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("unknown view ") + st.target);
    act({d.createView(st.target, routines::markViewSql())});
    return changed();
}

StepOutcome UpgradeEngine::dropStep(const UpgradeStep& st)
{
    // Only tables are tracked in a preview, where a missing table is skipped; a real run sends the
    // dialect's drop as it is.
    if (dryRun_ && st.objectKind == QLatin1String("table") && !tableThere(st.target))
        return {StepOutcome::Skipped, {}};
    const QStringList sql = s_.dialect().dropObject(st.objectKind, st.target);
    // Empty text means this engine has nothing to drop for that kind.
    if (sql.isEmpty()) return {StepOutcome::Done, QStringLiteral("这种数据库不需要")};
    act(sql);
    if (dryRun_ && st.objectKind == QLatin1String("table")) {
        plannedTables_.remove(st.target.toLower());
        plannedDrops_.insert(st.target.toLower());
    }
    return changed();
}

StepOutcome UpgradeEngine::runStep(const UpgradeStep& st)
{
    // Clears the previous step's statements, so each Planned outcome lists only its own.
    planned_.clear();
    switch (st.kind) {
    case UpgradeStep::Seed:
    case UpgradeStep::SeedList: return seedStep(st);
    case UpgradeStep::AddColumn:
    case UpgradeStep::AddColumns: return addColumnStep(st);
    case UpgradeStep::AlterColumn: return alterColumnStep(st);
    case UpgradeStep::Create: return createStep(st);
    case UpgradeStep::CreateTrigger:
    case UpgradeStep::CreateProcedure:
    case UpgradeStep::CreateView: return createRoutineStep(st);
    case UpgradeStep::Drop: return dropStep(st);
    case UpgradeStep::Sql:
        // Not prepared: PostgreSQL prepares only queries and data changes, and these steps carry no values.
        act({s_.dialect().translate(st.text)});
        return changed();
    case UpgradeStep::Stamp:
        upsertVarset(st.target, st.values);
        return changed();
    case UpgradeStep::Message:
        // A Message step changes nothing; its text becomes the outcome's detail, and run returns
        // the last such text.
        return {StepOutcome::Done, st.text};
    }
    return {StepOutcome::Done, {}};
}

QString UpgradeEngine::run(const UpgradeScript& script)
{
    startRecording();
    QString message;
    // failedGroup holds the one group whose earlier step failed; a failure in another group
    // replaces it.
    int failedGroup = -1;
    const int total = int(script.steps.size());
    for (int i = 0; i < total; ++i) {
        const UpgradeStep& st = script.steps[i];
        // Times are offsets on startRecording's clock, or 0 when recording is off.
        const qint64 startMs = clock_.isValid() ? clock_.elapsed() : 0;
        // Steps of a failed group are recorded and reported as Skipped with detail "group", taking
        // no time.
        if (st.group >= 0 && st.group == failedGroup) {
            const StepOutcome skipped{StepOutcome::Skipped, QStringLiteral("group")};
            record(script.name, i + 1, st, skipped, startMs, 0);
            if (progress_) progress_(i, total, st, skipped);
            continue;
        }
        StepOutcome out;
        try {
            out = runStep(st);
        } catch (const DbError& e) {
            // PostgreSQL leaves nothing half-done outside a transaction; SQLite and SQL Server likewise.
            if (st.trapped) {
                // A trapped failure is logged and the run goes on.
                out = {StepOutcome::Failed, e.message()};
            } else if (st.group >= 0) {
                // A grouped failure skips the rest of that group; steps outside it still run.
                failedGroup = st.group;
                out = {StepOutcome::Failed, e.message()};
            } else {
                const StepOutcome failed{StepOutcome::Failed, e.message()};
                // An untrapped failure outside any group is recorded and reported, then stops the
                // whole script with the step's description.
                try {
                    record(script.name, i + 1, st, failed, startMs, (clock_.isValid() ? clock_.elapsed() : 0) - startMs);
                } catch (const DbError&) {
                    // The step's own error is the one to report.
                }
                if (progress_) progress_(i, total, st, failed);
                throw UpgradeError(e.message(), st.describe());
            }
        }
        // The returned message is the text of the last Message step that ran.
        if (st.kind == UpgradeStep::Message) message = st.text;
        record(script.name, i + 1, st, out, startMs, (clock_.isValid() ? clock_.elapsed() : 0) - startMs);
        if (progress_) progress_(i, total, st, out);
    }
    return message;
}

// Writes the release stamp the way a script's Stamp step would, starting recording itself, since
// it may be called without run. In a dry run the progress callback gets one Planned step with its
// statement; a real run reports no progress.
void UpgradeEngine::stampRelease(const QString& release)
{
    UpgradeStep st;
    st.kind = UpgradeStep::Stamp;
    st.target = QStringLiteral("OA系统的数据库版本");
    st.values = {{QStringLiteral("vname"), release}};
    st.source = QStringLiteral("stamp OA系统的数据库版本 | vname=") + release;
    startRecording();
    const qint64 startMs = clock_.isValid() ? clock_.elapsed() : 0;
    planned_.clear();
    upsertVarset(st.target, st.values);
    if (dryRun_ && progress_) progress_(0, 1, st, changed());
    // Recorded as step 1 of a script named "release".
    if (recording_ && clock_.isValid())
        record(QStringLiteral("release"), 1, st, {StepOutcome::Done, {}}, startMs, clock_.elapsed() - startMs);
}

void UpgradeEngine::createBaseTables(Session& s)
{
    const Dialect& d = s.dialect();
    // Base tables, base views and the incid procedure are created in one transaction.
    Transaction tx(s);
    for (const TableLayout& t : Layouts::instance().base()) s.execRaw(d.createTable(t));
    for (const QString& v : Layouts::instance().baseViews()) {
        // Each base view entry is "name: query", split at the first colon; e.g. "v: select a from
        // t" gives CREATE VIEW v AS followed by the query as the dialect translates it.
        const int colon = v.indexOf(QLatin1Char(':'));
        s.execRaw(QStringLiteral("CREATE VIEW %1 AS %2").arg(v.left(colon).trimmed(), d.translate(v.mid(colon + 1).trimmed())));
    }
    // Where the engine has no text for incid, the list is empty and nothing runs.
    for (const QString& st : routines::createProcedure(d.engine(), QStringLiteral("incid"))) s.execRaw(st);
    tx.commit();
}

void UpgradeEngine::createSchool(Session& s, const Progress& progress, UpgradeEngine* engine)
{
    // A new school: the base schema, then both scripts in order, then the release stamp.
    createBaseTables(s);
    UpgradeEngine own(s);
    // A caller's engine, when given, runs the scripts with whatever settings it has; otherwise a
    // local one does.
    UpgradeEngine& e = engine ? *engine : own;
    e.setProgress(progress);
    e.run(UpgradeScript::load(QStringLiteral("v3")));
    e.run(UpgradeScript::load(QStringLiteral("v5")));
    e.stampRelease();
}

// ---- one upgrade at a time -----------------------------------------------------------------------------

namespace {
QString pgHolder(Session& s)
{
    // Finds who holds the advisory lock. pg_locks shows a lock taken with two keys with objsubid
    // 2, the first key as classid and the second as objid, an unsigned oid, hence the & 4294967295
    // applied to hashtext's signed result, e.g. -1 becomes 4294967295.
    const QList<QSqlRecord> rows = s.rows(
        QStringLiteral("select a.application_name, a.client_addr, a.backend_start from pg_locks l "
                       "join pg_stat_activity a on a.pid = l.pid where l.locktype = 'advisory' and l.granted "
                       "and l.classid = 50715071 and l.objsubid = 2 "
                       "and l.objid::bigint = (hashtext(current_schema() || ':' || :resource)::bigint & 4294967295)"),
        {{QStringLiteral("resource"), UpgradeLock::resource()}});
    // No row, as when the holder let go in the meantime, gives a general name.
    if (rows.isEmpty()) return QStringLiteral("另一个程序");
    const QSqlRecord& r = rows.first();
    QString who = r.value(0).toString();
    if (who.isEmpty()) who = QStringLiteral("另一个程序");
    const QString from = r.value(1).toString();
    // The result is the application name, then the client address in full-width brackets when
    // known, then the session's start time.
    return who + (from.isEmpty() ? QString() : QStringLiteral("（") + from + QStringLiteral("）")) +
           QStringLiteral("，开始于 ") + toDateTime(r.value(2)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
}  // namespace

UpgradeLock::UpgradeLock(Session& s, const std::function<void(const QString&)>& waiting) : s_(s)
{
    // The lock is named by resource(); on PostgreSQL the current schema is hashed in too, so two
    // schemas in one database lock separately.
    const Params p{{QStringLiteral("resource"), resource()}};
    switch (s.engine()) {
    case Engine::PostgreSQL:
        // Tries without waiting first, so the waiting callback can name the holder, then blocks
        // until the lock is free.
        if (!s.scalar(QStringLiteral("select pg_try_advisory_lock(50715071, hashtext(current_schema() || ':' || :resource))"), p)
                 .toBool()) {
            if (waiting) waiting(pgHolder(s));
            s.exec(QStringLiteral("select pg_advisory_lock(50715071, hashtext(current_schema() || ':' || :resource))"), p);
        }
        return;
    case Engine::SqlServer: {
        const QString get = QStringLiteral("DECLARE @r int; EXEC @r = sp_getapplock @Resource=:resource, @LockMode='Exclusive', "
                                           "@LockOwner='Session', @LockTimeout=%1; SELECT @r");
        // sp_getapplock returns a negative value when the lock is not granted: first a try with no
        // wait, then one waiting up to 3600000 ms (an hour) before giving up.
        if (s.scalar(get.arg(0), p).toInt() < 0) {
            if (waiting) waiting(QStringLiteral("另一个升级"));
            if (s.scalar(get.arg(3600000), p).toInt() < 0) throw DbError(QStringLiteral("等待另一个升级结束超时"));
        }
        return;
    }
    case Engine::SQLite: {
        // First without waiting, to say that another program holds the database; then with the busy timeout
        // (ten seconds) as often as needed, since an upgrade may take longer.
        s.execRaw(QStringLiteral("PRAGMA busy_timeout=0"));
        // With up to 360 retries of a ten-second timeout, the wait ends after about an hour.
        bool told = false;
        for (int attempt = 0;; ++attempt) {
            try {
                // The upgrade's hold on the database is the transaction begin opens; it stays open
                // until finish commits it or the destructor rolls it back.
                s.begin();
                s.execRaw(QStringLiteral("PRAGMA busy_timeout=10000"));
                return;
            } catch (const DbError& e) {
                const bool busy = e.message().contains(QLatin1String("locked")) || e.message().contains(QLatin1String("busy"));
                // Any other error, or running out of attempts, restores the ten-second timeout and
                // passes the error on.
                if (!busy || attempt >= 360) {
                    s.execRaw(QStringLiteral("PRAGMA busy_timeout=10000"));
                    throw;
                }
                // The waiting callback is called once, after the first refused attempt; each later
                // attempt waits the full timeout.
                if (!told) {
                    told = true;
                    if (waiting) waiting(QStringLiteral("另一个程序"));
                    s.execRaw(QStringLiteral("PRAGMA busy_timeout=10000"));
                }
            }
        }
    }
    }
}

void UpgradeLock::finish()
{
    // A second call does nothing. Only SQLite has work here; the other engines release their lock
    // in the destructor.
    if (finished_) return;
    finished_ = true;
    if (s_.engine() == Engine::SQLite) s_.commit();
}

UpgradeLock::~UpgradeLock()
{
    // All errors are swallowed, since a destructor may run while an exception unwinds.
    try {
        const Params p{{QStringLiteral("resource"), resource()}};
        switch (s_.engine()) {
        case Engine::PostgreSQL:
            s_.exec(QStringLiteral("select pg_advisory_unlock(50715071, hashtext(current_schema() || ':' || :resource))"), p);
            break;
        case Engine::SqlServer:
            s_.exec(QStringLiteral("EXEC sp_releaseapplock @Resource=:resource, @LockOwner='Session'"), p);
            break;
        case Engine::SQLite:
            // SQLite without finish: the upgrade's transaction is rolled back.
            if (!finished_) s_.rollback();
            break;
        }
    } catch (...) {
        // A lost connection has released the lock already.
    }
}

}  // namespace oa
