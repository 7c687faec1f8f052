/*
 * Checks the UpgradeHistory table, which gets one row per upgrade step. Each row holds the script,
 * step text, result, message, user, computer, step number and start time. Rows are read back in id
 * order and searched by script and step text. The tests cover a new school, a rerun where most
 * steps find their work already there, a failed step, and the CLI's --history listing.
 */
#include "TestDb.h"
#include "cli_support.h"
#include "UpgradeEngine.h"
#include "WizardService.h"

#include <QSqlRecord>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::test;

namespace {
// One UpgradeHistory row, with text fields converted by fieldText and the start time by
// toDateTime.
struct Row {
    QString script, step, result, message, who, computer;
    int stepNo;
    QDateTime start;
};

// Ordering by id gives the rows in insertion order, so slicing by an earlier count yields only
// rows added since.
QList<Row> history(Session& s)
{
    QList<Row> out;
    for (const QSqlRecord& r : s.rows(QStringLiteral("select script, step, result, message, who, computer, stepNo, startTime "
                                                     "from UpgradeHistory order by id")))
        out.append({fieldText(r.value(0)), fieldText(r.value(1)), fieldText(r.value(2)), fieldText(r.value(3)),
                    fieldText(r.value(4)), fieldText(r.value(5)), r.value(6).toInt(), toDateTime(r.value(7))});
    return out;
}

int count(const QList<Row>& rows, const QString& result)
{
    int n = 0;
    // The comparison adds 1 for each row whose result matches and 0 otherwise.
    for (const Row& r : rows) n += r.result == result;
    return n;
}

// Returns the first row whose script matches exactly and whose step text contains stepPart, or
// nullptr if none does. The pointer is only valid while rows lives.
const Row* find(const QList<Row>& rows, const QString& script, const QString& stepPart)
{
    for (const Row& r : rows)
        if (r.script == script && r.step.contains(stepPart)) return &r;
    return nullptr;
}
}  // namespace

class HistoryTest : public EngineTest {};

TEST_P(HistoryTest, CreateRecordsEveryStepOfBothScriptsAndTheRelease)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    const QList<Row> rows = history(s);
    const int v3 = int(UpgradeScript::load(QStringLiteral("v3")).steps.size());
    const int v5 = int(UpgradeScript::load(QStringLiteral("v5")).steps.size());
    // Creating a school runs V3 and then V5, and adds one release row. So the row count is the sum
    // of both scripts' step counts plus one.
    ASSERT_EQ(rows.size(), v3 + v5 + 1);
    EXPECT_EQ(rows.first().script, QStringLiteral("v3"));
    EXPECT_EQ(rows.first().stepNo, 1);
    EXPECT_EQ(rows.last().script, QStringLiteral("release"));
    EXPECT_TRUE(rows.last().step.contains(QStringLiteral("5.16")));
    // A new database has nothing yet: every step changes something except the drops of tables that were never
    // made (ignored) and the group of step 21, whose tables the same script drops again later.
    EXPECT_EQ(count(rows, QStringLiteral("失败")), 0);
    // On a new database no step finds its work already done.
    EXPECT_EQ(count(rows, QStringLiteral("已有")), 0);
    const Row* message = find(rows, QStringLiteral("v3"), QStringLiteral("message 升级"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->message, QStringLiteral("升级数据库V3顺利完成！"));
    for (const Row& r : rows) {
        // Each row must record at least the user or the computer.
        EXPECT_FALSE(r.who.isEmpty() && r.computer.isEmpty()) << r.step.toStdString();
        EXPECT_TRUE(r.start.isValid()) << r.step.toStdString();
    }
    // Oldest first, in the order the steps ran.
    for (int i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].start, rows[i].start);
}

TEST_P(HistoryTest, RerunRecordsWhatWasThereAlready)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    const int before = int(history(s).size());
    // Removing one seeded list row gives the rerun exactly one insert to do.
    s.exec(QStringLiteral("delete from varset where name='职称' and vname='其他'"));
    {
        // The engine lives only inside this block and is gone before the history is read back.
        UpgradeEngine e(s);
        e.run(UpgradeScript::load(QStringLiteral("v3")));
    }
    // Only the rows written by the rerun are kept, and there must be one per V3 step.
    const QList<Row> rerun = history(s).mid(before);
    ASSERT_EQ(rerun.size(), UpgradeScript::load(QStringLiteral("v3")).steps.size());
    const Row* seed = find(rerun, QStringLiteral("v3"), QStringLiteral("vname=其他"));
    ASSERT_NE(seed, nullptr);
    // Only the deleted row is inserted again. The other seeds, tables and columns already exist
    // and are recorded as 已有.
    EXPECT_EQ(seed->result, QStringLiteral("完成"));
    const Row* other = find(rerun, QStringLiteral("v3"), QStringLiteral("vname=小学二级教师"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->result, QStringLiteral("已有"));
    const Row* table = find(rerun, QStringLiteral("v3"), QStringLiteral("create GongZuoRiZhiDetail"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->result, QStringLiteral("已有"));
    const Row* column = find(rerun, QStringLiteral("v3"), QStringLiteral("addcolumn varset vname1"));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->result, QStringLiteral("已有"));
    EXPECT_EQ(count(rerun, QStringLiteral("失败")), 0);
}

// The whole history of a failed upgrade stays, also where the upgrade itself is rolled back (SQLite): the step
// that failed with the database's message, what had been done before it as undone.
TEST_P(HistoryTest, FailedStepIsRecordedWithItsMessage)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    // The missing table makes a V3 step fail. The deleted seed row gives an earlier step real work
    // to do before that failure.
    s.execRaw(QStringLiteral("DROP TABLE zuoyebuzhiFile"));
    s.exec(QStringLiteral("delete from varset where name='职称' and vname='其他'"));
    const int before = int(history(s).size());
    ScriptedPrompter p;
    UpgradeChoice c;
    c.v3 = true;
    c.v5 = false;
    // The wizard's upgrade reports the failure by returning false.
    ASSERT_FALSE(WizardService::upgrade(s, p, c));
    const QList<Row> rows = history(s).mid(before);
    ASSERT_FALSE(rows.isEmpty());
    const Row& last = rows.last();
    EXPECT_EQ(last.result, QStringLiteral("失败"));
    EXPECT_TRUE(last.step.contains(QStringLiteral("zuoyebuzhiFile"))) << last.step.toStdString();
    // The comparison ignores case because PostgreSQL folds unquoted identifiers to lower case in
    // its messages.
    EXPECT_TRUE(last.message.contains(QStringLiteral("zuoyebuzhifile"), Qt::CaseInsensitive)) << last.message.toStdString();
    const Row* seed = find(rows, QStringLiteral("v3"), QStringLiteral("vname=其他"));
    ASSERT_NE(seed, nullptr);
    // SQLite rolls the whole upgrade back, so the earlier insert is marked undone. On PostgreSQL
    // it stays done.
    EXPECT_EQ(seed->result, GetParam() == Engine::SQLite ? QStringLiteral("已撤销") : QStringLiteral("完成"));
    // Nothing after the failure ran.
    EXPECT_EQ(find(rows, QStringLiteral("release"), QStringLiteral("stamp")), nullptr);
}

TEST_P(HistoryTest, CommandLinePrintsOneLineAStepNewestLast)
{
    SchoolDatabase db(GetParam());
    const CliResult r = runCli({QStringLiteral("--database"), databaseArg(db.url()), QStringLiteral("--history")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // SkipEmptyParts drops the blank piece after the final newline, so the line count equals the
    // row count.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), history(db.session()).size());
    // The lines print oldest first, starting at V3 step 1 and ending with the release row.
    EXPECT_TRUE(lines.first().contains(QStringLiteral("v3#1"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("release#1"))) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("完成")));
}

// The parameterised tests are instantiated for the Engine values the macro supplies.
OA_INSTANTIATE_ENGINES(HistoryTest);
