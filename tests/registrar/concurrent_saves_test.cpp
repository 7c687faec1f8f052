// Every save path that checks what is stored before it writes, run by two desktops at the same moment: the
// rows that come out are the rows one run makes. On PostgreSQL at read committed neither desktop sees the
// other's uncommitted rows, so a check that is not repeated under a lock lets both insert. A new save path
// of that kind adds its row to the table below.
#include "TestDb.h"

#include "common/sheets/Sheet.h"
#include "common/ui/Prompter.h"
#include "registrar/analysis/ScoreAnalysis.h"
#include "registrar/staff/StaffAccounts.h"
#include "registrar/students/AcademicSettings.h"
#include "registrar/students/StudentChanges.h"
#include "registrar/students/StudentRoll.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace oa;
using namespace oa::test;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Both years are used as targets by the save paths, so their counts must start at zero in the demo
// school; the test checks that before each race.
const QString kYear = QStringLiteral("2026-2027");   // the demo school's current year
// Promotion, opened score lines and copied subject teachers all write rows under this year, which
// is why their count queries filter on it.
const QString kNext = QStringLiteral("2027-2028");

// One row of the table: a name for the trace, the save run by each desktop, a count query read
// after both finish, and the count a single run produces.
struct SavePath {
    const char* name;
    // Run by each desktop on its own connection, with every question answered Yes.
    std::function<void(Session&, ScriptedPrompter&)> run;
    // Counts the rows the save made; must equal what a single run makes.
    QString count;
    // Computed on the main session before the race starts, from the demo data as it stands, so it
    // follows whatever rows the demo school holds.
    std::function<int(Session&)> expected;
};

// Reads a single-value query as an int.
int scalarInt(Session& s, const QString& sql) { return s.scalar(sql).toInt(); }

// Builds a header row plus n account rows. Each user id is the prefix and a three-digit
// zero-padded index, so T with 40 gives T001 through T040. Both staff paths count on the prefix to
// tell their rows apart.
QList<QStringList> staffSheet(const QString& prefix, int n)
{
    QList<QStringList> rows = {{u("用户"), u("教师姓名"), u("密码"), u("权限组")}};
    for (int i = 1; i <= n; ++i)
        rows << QStringList{prefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), prefix + u("新教师%1").arg(i),
                            QStringLiteral("pw"), u("科任教师")};
    return rows;
}

// The table is built once on first use and shared by every engine instantiation. None of the
// lambdas capture anything, so reuse carries no state across runs.
const QList<SavePath>& savePaths()
{
    static const QList<SavePath> paths = {
        {"promotion of a grade",
         [](Session& s, ScriptedPrompter& p) {
             StudentRoll roll(s, p);
             // The search comes back empty through value_or when nothing matches, and promote then
             // has no students to move.
             const auto rows = roll.search({kYear, u("初一级"), {}, {}, true}).value_or(QList<QSqlRecord>());
             // Three Yes answers are queued ahead of promote, so any question it asks is
             // confirmed. An unanswered question would stop the save instead.
             for (int i = 0; i < 3; ++i) p.answer(true);
             roll.promote(rows, kNext, u("初二级"));
         },
         QStringLiteral("select count(*) from students where Years='2027-2028'"),
         [](Session& s) {
             ScriptedPrompter quiet;
             // The expected count is the number of students the same search finds. If 30 are in
             // 初一级, a single promotion leaves 30 rows in 2027-2028, and a doubled insert would
             // leave 60.
             return int(StudentRoll(s, quiet).search({kYear, u("初一级"), {}, {}, true}).value_or(QList<QSqlRecord>()).size());
         }},
        {"enrolment of new students",
         [](Session& s, ScriptedPrompter& p) {
             StudentChanges changes(s, p);
             // Both desktops enrol the same 200 numbers in the same class, so the count stays at
             // 200 only if each number is stored once.
             for (int i = 1; i <= 200; ++i)
                 changes.enrol({kYear, u("初一级"), u("09班"), QString::number(i), u("新生%1").arg(i), u("男")});
         },
         u("select count(*) from students where class='09班'"), [](Session&) { return 200; }},
        {"score lines opened for an exam",
         [](Session& s, ScriptedPrompter& p) { ScoreLines(s, p).begin(kNext, u("初一级"), u("期中考试")); },
         QStringLiteral("select count(*) from stuQuXian where Years='2027-2028'"),
         [](Session& s) { return scalarInt(s, QStringLiteral("select count(*) from subjectorder")); }},
        {"subject teachers opened for a subject",
         [](Session& s, ScriptedPrompter& p) { SubjectTeachers(s, p).begin(QStringLiteral("2025-2026"), u("初一级"), u("语文")); },
         QStringLiteral("select count(*) from keren where years='2025-2026'"),
         [](Session& s) {
             // A single begin makes one keren row for each distinct non-empty class of that grade
             // in 2025-2026.
             return scalarInt(s, u("select count(distinct class) from students where Years='2025-2026' and grade='初一级' "
                                   "and class is not null and class<>''"));
         }},
        {"subject teachers copied to the next year",
         [](Session& s, ScriptedPrompter& p) {
             // The one Yes is for the question copyYear asks before it copies.
             p.answer(true);
             SubjectTeachers(s, p).copyYear(kYear, kNext);
         },
         QStringLiteral("select count(*) from keren where years='2027-2028'"),
         [](Session& s) { return scalarInt(s, QStringLiteral("select count(*) from keren where years='2026-2027'")); }},
        {"staff accounts from a sheet",
         [](Session& s, ScriptedPrompter& p) { StaffAccounts(s, p).importAccountsSheet(Sheet(staffSheet(QStringLiteral("T"), 40))); },
         QStringLiteral("select count(*) from teachers where Tno like 'T%'"), [](Session&) { return 40; }},
        {"staff accounts pasted",
         [](Session& s, ScriptedPrompter& p) {
             QStringList lines;
             const auto rows = staffSheet(QStringLiteral("P"), 40);
             // Row 0 is the header, so the loop starts at 1. Each account becomes one
             // tab-separated line, and the lines are joined with newlines.
             for (int i = 1; i < rows.size(); ++i) lines << rows[i].join(QLatin1Char('\t'));
             StaffAccounts(s, p).pasteAccounts(lines.join(QLatin1Char('\n')));
         },
         QStringLiteral("select count(*) from teachers where Tno like 'P%'"), [](Session&) { return 40; }},
        {"score analysis settings",
         [](Session& s, ScriptedPrompter&) {
             // This path takes no prompter, so the scripted one goes unused.
             ScoreAnalysis a(s);
             a.setFullMarks(kNext, u("初一级"), u("语文"), 120);
             a.setThresholds(60, 85);
         },
         u("select count(*) from varset where name like '成绩分析%' and (vname1 is null or vname1='' or vname1='2027-2028')"),
         [](Session&) { return 3; }},
    };
    return paths;
}

class ConcurrentSavesTest : public EngineTest {
protected:
    // A new database is built for every test and engine, so the rows left by one engine's race
    // never reach the next.
    void SetUp() override { db = std::make_unique<SchoolDatabase>(GetParam(), true); }
    std::unique_ptr<SchoolDatabase> db;
};

}  // namespace

TEST_P(ConcurrentSavesTest, TwoDesktopsRunningOneSaveStoreItsRowsOnce)
{
    // The paths run one after another on the same database, so no path may leave rows that a later
    // path's count query would see. The zero check below catches that.
    for (const SavePath& path : savePaths()) {
        SCOPED_TRACE(path.name);
        Session& s = db->session();
        const int before = s.scalar(path.count).toInt();
        ASSERT_EQ(before, 0) << "the demo school already holds rows this save makes";
        const int expected = path.expected(s);
        // A positive expected count keeps a path from passing when both desktops stored nothing.
        ASSERT_GT(expected, 0);

        constexpr int kDesktops = 2;
        // Each thread increments the counter, then spins until both have done so. Neither starts
        // the save until both connections are open.
        std::atomic<int> ready{0};
        // Each thread writes only its own slot, indexed by d. No lock is needed, and the main
        // thread reads the slots only after join.
        std::vector<QString> errors(kDesktops);
        std::vector<std::thread> desktops;
        for (int d = 0; d < kDesktops; ++d)
            desktops.emplace_back([&, d] {
                try {
                    // Each desktop gets its own connection, so its transaction cannot see the
                    // other's uncommitted rows. This is the condition the race depends on.
                    auto mine = db->open();
                    ScriptedPrompter prompter;
                    // Both desktops start the save in the same instant.
                    ++ready;
                    while (ready.load() < kDesktops) std::this_thread::yield();
                    path.run(*mine, prompter);
                    // Error prompts that contain 已经在 are tolerated, so the desktop that loses the
                    // race may be told the rows are already there. Any other error prompt is
                    // recorded as a failure for that desktop.
                    for (const auto& shown : prompter.shown())
                        if (shown.icon == Prompter::Icon::Error && !shown.text.contains(u("已经在")))
                            errors[d] = shown.text;
                } catch (const DbError& e) {
                    errors[d] = e.message();
                } catch (const std::exception& e) {
                    errors[d] = QString::fromUtf8(e.what());
                }
            });
        // All threads are joined before the errors or the count are read, so both saves are
        // committed or have failed by then.
        for (auto& t : desktops) t.join();
        for (const QString& e : errors) EXPECT_TRUE(e.isEmpty()) << e.toStdString();
        // A check that let both desktops insert would double the count, giving 400 for enrolment
        // in place of 200.
        EXPECT_EQ(s.scalar(path.count).toInt(), expected);
    }
}

// The whole test runs once for each engine the macro instantiates.
OA_INSTANTIATE_ENGINES(ConcurrentSavesTest);
