/*
 * Writes one row per upgrade step into the history table and reads the rows back as text lines. An
 * UpgradeHistory fixes a run id, the operating-system user and the computer name when it is built,
 * and record stamps each entry with them, inserts it and keeps a copy in memory. keepAfterRollback
 * uses those copies to write the run again when none of its rows are left in the table, and lines
 * reads every row back in id order.
 */
#include "UpgradeHistory.h"

#include "common/platform/Machine.h"
#include "common/schema/TableLayout.h"

#include <QUuid>

namespace oa {

namespace {
QString osUser()
{
    // Tries USERNAME, then USER, then LOGNAME; if none is set the name stays empty unless setWho
    // replaces it later.
    QString u = qEnvironmentVariable("USERNAME");
    if (u.isEmpty()) u = qEnvironmentVariable("USER");
    if (u.isEmpty()) u = qEnvironmentVariable("LOGNAME");
    return u;
}

void insert(Session& s, const HistoryEntry& e)
{
    // The start time goes through the session's dateTimeValue, so each dialect gets its own date
    // form; the duration is bound as an int.
    s.exec(QStringLiteral("insert into UpgradeHistory(runId, releaseNo, script, stepNo, step, result, message, who, computer, "
                          "startTime, durationMs) values(:runId, :releaseNo, :script, :stepNo, :step, :result, :message, "
                          ":who, :computer, :startTime, :durationMs)"),
           {{QStringLiteral("runId"), e.runId},
            {QStringLiteral("releaseNo"), e.release},
            {QStringLiteral("script"), e.script},
            {QStringLiteral("stepNo"), e.stepNo},
            {QStringLiteral("step"), e.step},
            {QStringLiteral("result"), e.result},
            {QStringLiteral("message"), e.message.isNull() ? QString::fromLatin1("", 0) : e.message},
            {QStringLiteral("who"), e.who},
            {QStringLiteral("computer"), e.computer},
            {QStringLiteral("startTime"), s.dateTimeValue(e.start)},
            {QStringLiteral("durationMs"), int(e.durationMs)}});
}
}  // namespace

UpgradeHistory::UpgradeHistory(Session& s)
    : s_(s), runId_(QUuid::createUuid().toString(QUuid::WithoutBraces)), who_(osUser()),
      computer_(Machine().localComputerName())
{
}

bool UpgradeHistory::exists(Session& s) { return s.tableExists(QString::fromLatin1(kHistoryTable)); }

void UpgradeHistory::ensureTable(Session& s)
{
    if (exists(s)) return;
    s.execRaw(s.dialect().createTable(Layouts::instance().find(QString::fromLatin1(kHistoryTable))));
}

void UpgradeHistory::record(HistoryEntry e)
{
    // Whatever the caller put in runId, who and computer is overwritten, so every row from one
    // object shares them.
    e.runId = runId_;
    e.who = who_;
    e.computer = computer_;
    insert(s_, e);
    // The in-memory copy is what keepAfterRollback writes again if a rollback removed the inserted
    // rows.
    written_.append(e);
}

void UpgradeHistory::keepAfterRollback()
{
    // Nothing was recorded, so there is nothing to restore.
    if (written_.isEmpty()) return;
    try {
        // If any row of this run is still in the table, the rollback did not remove them, and
        // writing again would duplicate them.
        if (exists(s_)
            && s_.scalar(QStringLiteral("select count(*) from UpgradeHistory where runId=:runId"), {{QStringLiteral("runId"), runId_}})
                       .toInt() > 0)
            return;
        // The table itself may have gone with the rollback, so it is made again where missing.
        ensureTable(s_);
        // The rows go in under one transaction, so they appear together or not at all.
        Transaction tx(s_);
        // Each entry is copied, so the 完成 results kept in written_ stay unchanged.
        for (HistoryEntry e : written_) {
            // A completed step's change was undone, so it is written as 已撤销; the other results are
            // written as they were.
            if (e.result == QStringLiteral("完成")) e.result = QStringLiteral("已撤销");
            insert(s_, e);
        }
        tx.commit();
    } catch (const DbError&) {
        // The upgrade's own error is what the user needs to see; a history that cannot be written adds nothing.
    }
}

QStringList UpgradeHistory::lines(Session& s)
{
    QStringList out;
    const auto rows = s.rows(QStringLiteral("select startTime, durationMs, releaseNo, script, stepNo, result, who, computer, step, message "
                                            "from UpgradeHistory order by id"));
    for (const QSqlRecord& r : rows) {
        // Gives, for example, "2024-01-02 10:00:00  35ms  V5.16  v5#3  完成  who@computer  addcolumn
        // …", with the message appended in parentheses.
        QString line = QStringLiteral("%1  %2ms  V%3  %4#%5  %6  %7@%8  %9")
                           .arg(toDateTime(r.value(0)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                           .arg(r.value(1).toLongLong())
                           .arg(fieldText(r.value(2)), fieldText(r.value(3)))
                           .arg(r.value(4).toInt())
                           .arg(fieldText(r.value(5)), fieldText(r.value(6)), fieldText(r.value(7)), fieldText(r.value(8)));
        const QString message = fieldText(r.value(9));
        // Newlines in a database message become blanks, so each step stays on one line.
        if (!message.isEmpty()) line += QStringLiteral("  (") + QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char(')');
        out << line;
    }
    return out;
}

}  // namespace oa
