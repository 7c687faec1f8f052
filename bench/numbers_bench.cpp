// Exam seats and unified numbers: a 3,000-row seat sheet checked and saved; numbers copied across two
// 1,000-student lists; 1,000 students' numbers pushed into 300,000 score rows. SQLite always; PostgreSQL
// when OA_TEST_PG_URL is set.
#include "TestDb.h"

#include "common/platform/Machine.h"
#include "common/sheets/SheetReader.h"
#include "common/ui/Prompter.h"
#include "registrar/imports/NumberReconciliation.h"
#include "registrar/imports/SeatImport.h"

#include <benchmark/benchmark.h>

using namespace oa;
using namespace oa::test;

namespace {

const QString kYear = QStringLiteral("2026-2027");
const QString kLast = QStringLiteral("2025-2026");
const QString kGrade = QStringLiteral("初二级");
const QString kLastGrade = QStringLiteral("初一级");

// Replaces every row under key in varset with the given values, numbered from 1 in list order, so
// calling it twice with the same key leaves only the second list.
void setList(Session& s, const QString& key, const QStringList& values)
{
    s.exec(QStringLiteral("delete from varset where name=:n"), {{QStringLiteral("n"), key}});
    Statement ins(s, QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:n,:v,:x,'','')"));
    for (int i = 0; i < values.size(); ++i)
        ins.bind(QStringLiteral("n"), key).bind(QStringLiteral("v"), i + 1).bind(QStringLiteral("x"), values[i]).exec();
}

// Fifty students per class, zero-padded to two digits: i = 0..49 gives "01班", and i = 120 gives
// 120 / 50 + 1 = 3, so "03班".
QString className(int i) { return QStringLiteral("%1班").arg(i / 50 + 1, 2, 10, QLatin1Char('0')); }
QString nameOf(int i) { return QStringLiteral("学生%1").arg(i); }

// Inserts n students in one transaction. The class comes from className(i) and Number is i % 50 +
// 1, so each (class, Number) pair occurs once in a grade. With numbered set, each student's
// unified number is "G" followed by i; otherwise the number column is left empty.
void addStudents(Session& s, const QString& year, const QString& grade, int n, bool numbered)
{
    Transaction tx(s);
    Statement st(s, QStringLiteral("insert into students(Years,grade,class,Number,Uname,tongyibianhao,是否离校) "
                                   "values(:y,:g,:c,:n,:u,:t,'')"));
    for (int i = 0; i < n; ++i)
        st.bind({{QStringLiteral("y"), year}, {QStringLiteral("g"), grade}, {QStringLiteral("c"), className(i)},
                 {QStringLiteral("n"), i % 50 + 1}, {QStringLiteral("u"), nameOf(i)},
                 {QStringLiteral("t"), numbered ? QVariant(QStringLiteral("G%1").arg(i)) : QVariant(QString::fromLatin1("", 0))}})
            .exec();
    tx.commit();
}

// Returns true after marking the benchmark skipped, so callers return at once; SQLite runs never
// skip here.
bool needsPg(benchmark::State& state, Engine e)
{
    if (e == Engine::PostgreSQL && pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return true;
    }
    return false;
}

// Builds a seat sheet that fits the database. The 100 rooms listed under shishihao cover i / 30 +
// 1 for i up to 2999. Each room holds 30 seats: i = 2999 lands in room 100, seat 30. Class, Number
// and name match the students addStudents inserted, so the check should find no problems.
void seatCheckSave(benchmark::State& state, Engine e)
{
    if (needsPg(state, e)) return;
    constexpr int kRows = 3000;
    SchoolDatabase db(e);
    Session& s = db.session();
    setList(s, QStringLiteral("xueqi"), {kYear});
    setList(s, QStringLiteral("nowxueqi"), {kYear});
    QStringList rooms;
    for (int r = 1; r <= 100; ++r) rooms << QString::number(r);
    setList(s, QStringLiteral("shishihao"), rooms);
    addStudents(s, kYear, kGrade, kRows, false);
    Sheet sheet;
    sheet.appendRow(QStringList{QStringLiteral("级别"), QStringLiteral("班别"), QStringLiteral("学号"), QStringLiteral("姓名"),
                                QStringLiteral("考号"), QStringLiteral("试室号"), QStringLiteral("座位号")});
    for (int i = 0; i < kRows; ++i)
        sheet.appendRow(QStringList{kGrade, className(i), QString::number(i % 50 + 1), nameOf(i), QStringLiteral("K%1").arg(i),
                                    QString::number(i / 30 + 1), QString::number(i % 30 + 1)});
    ScriptedPrompter prompter;
    Clock clock;
    SeatImport tab(s, prompter, clock);
    tab.setYear(kYear);
    tab.loadSheet(sheet, QStringLiteral("座位表.xlsx"));
    // Each round first queues one yes answer on the scripted prompter, then checks and saves the
    // same loaded sheet again. The database setup and sheet load stay outside the timed rounds.
    for (auto _ : state) {
        prompter.answer(true);
        if (!tab.check().ok) state.SkipWithError("the check found problems");
        if (!tab.save().ok) state.SkipWithError("the save failed");
    }
    state.counters["rows"] = kRows;
}

// Last year's grade holds numbered students and this year's grade holds unnumbered ones. Both have
// the same classes, Numbers and names, so every one of the 1,000 right-hand students should
// receive a number.
void copyAcross(benchmark::State& state, Engine e)
{
    if (needsPg(state, e)) return;
    SchoolDatabase db(e);
    Session& s = db.session();
    addStudents(s, kLast, kLastGrade, 1000, true);
    addStudents(s, kYear, kGrade, 1000, false);
    ScriptedPrompter prompter;
    NumberReconciliation rec(s, prompter);
    rec.setLeft(kLast, kLastGrade);
    rec.setRight(kYear, kGrade);
    // The two lists are queried once, before the timed rounds; each round only copies.
    rec.query();
    for (auto _ : state) {
        prompter.answer(true);
        if (rec.copyToRight() != 1000) state.SkipWithError("the copy did not copy every number");
    }
    state.counters["students"] = 1000;
}

// Every student gets 300 score rows under the same year, grade, class, Number and name. k / 10
// picks one of 30 exams and k % 10 one of 10 subjects: k = 237 is 考试23, 科目7. That makes 1,000 ×
// 300 = 300,000 rows.
void pushToScores(benchmark::State& state, Engine e)
{
    if (needsPg(state, e)) return;
    constexpr int kStudents = 1000;
    constexpr int kPerStudent = 300;   // 30 exams × 10 subjects
    SchoolDatabase db(e);
    Session& s = db.session();
    addStudents(s, kYear, kGrade, kStudents, true);
    {
        // All 300,000 inserts share one transaction and one prepared statement.
        Transaction tx(s);
        Statement sc(s, QStringLiteral("insert into stuscore(Years,grade,class,Number,Uname,TestName,subject,score) "
                                       "values(:y,:g,:c,:n,:u,:t,:sub,80)"));
        for (int i = 0; i < kStudents; ++i)
            for (int k = 0; k < kPerStudent; ++k)
                sc.bind({{QStringLiteral("y"), kYear}, {QStringLiteral("g"), kGrade}, {QStringLiteral("c"), className(i)},
                         {QStringLiteral("n"), i % 50 + 1}, {QStringLiteral("u"), nameOf(i)},
                         {QStringLiteral("t"), QStringLiteral("考试%1").arg(k / 10)}, {QStringLiteral("sub"), QStringLiteral("科目%1").arg(k % 10)}})
                    .exec();
        tx.commit();
    }
    ScriptedPrompter prompter;
    NumberReconciliation rec(s, prompter);
    // Left and right are the same grade and year, so the push writes the students' own unified
    // numbers into their score rows.
    rec.setLeft(kYear, kGrade);
    rec.setRight(kYear, kGrade);
    rec.query();
    for (auto _ : state) {
        prompter.answer(true);
        if (rec.pushToScores() != kStudents * kPerStudent) state.SkipWithError("not every score row was updated");
    }
    state.counters["scores"] = kStudents * kPerStudent;
}

// Each scenario is registered once per engine; the PostgreSQL variants skip themselves when no
// server URL is given.
void BM_SeatCheckSave_SQLite(benchmark::State& state) { seatCheckSave(state, Engine::SQLite); }
void BM_SeatCheckSave_PostgreSQL(benchmark::State& state) { seatCheckSave(state, Engine::PostgreSQL); }
void BM_NumberCopy_SQLite(benchmark::State& state) { copyAcross(state, Engine::SQLite); }
void BM_NumberCopy_PostgreSQL(benchmark::State& state) { copyAcross(state, Engine::PostgreSQL); }
void BM_NumberPush_SQLite(benchmark::State& state) { pushToScores(state, Engine::SQLite); }
void BM_NumberPush_PostgreSQL(benchmark::State& state) { pushToScores(state, Engine::PostgreSQL); }

}  // namespace

// Budgets: seat check + save < 2 s; copy across < 0.5 s; push < 2 s.
BENCHMARK(BM_SeatCheckSave_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SeatCheckSave_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NumberCopy_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NumberCopy_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
// The push runs two iterations, against three for the other scenarios.
BENCHMARK(BM_NumberPush_SQLite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NumberPush_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(2);
