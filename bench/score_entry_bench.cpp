// At school scale (school_scale.h: 3,000 students a year over three years, 360,000 scores): 开始录入 for one
// class (< 100 ms) and 查找 over a whole year (120,000 rows, < 300 ms), each beside the plain select of the same
// rows. Then the score entry budgets on a school of 3,000 students × 20 subjects × 5 exams (300,000 score rows in the year) with
// 20,000 change-log rows: 开始录入 for one class, one saved score with its refresh, the exam-room grid, 查找 over
// the whole year, removing one exam's 60,000 rows, exporting the 20,000 log rows. SQLite always; PostgreSQL
// when OA_TEST_PG_URL is set.
#include "TestDb.h"
#include "school_scale.h"
#include "support/Fakes.h"

#include "common/ui/Prompter.h"
#include "registrar/scores/ChangeLog.h"
#include "registrar/scores/RoomEntry.h"
#include "registrar/scores/ScoreEntry.h"
#include "registrar/scores/ScoreRecords.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace oa;
using namespace oa::test;

namespace {

// The single school year that every student, score and change-log row of this school belongs to.
const QString kYear = QStringLiteral("2026-2027");
// Three grades of 1,000 students each; populate picks kGrades[i / 1000], which for i below 3,000
// is always index 0, 1 or 2.
const QStringList kGrades = {QStringLiteral("初一级"), QStringLiteral("初二级"), QStringLiteral("初三级")};
constexpr int kStudents = 3000;
// Change-log rows written by populate and read back by exportLog.
constexpr int kLogRows = 20000;

// Twenty subjects, 科目01 to 科目20. The list is rebuilt on every call, including once per change-log
// row in populate.
QStringList subjects()
{
    QStringList s;
    for (int k = 1; k <= 20; ++k) s << QStringLiteral("科目%1").arg(k, 2, 10, QLatin1Char('0'));
    return s;
}
// Five exams. The last one, 模拟考试, is the exam removeExam deletes and puts back on every iteration.
QStringList exams()
{
    return {QStringLiteral("第一次月考"), QStringLiteral("期中考试"), QStringLiteral("第二次月考"), QStringLiteral("期末考试"),
            QStringLiteral("模拟考试")};
}
// Pads the class number to two digits, so 7 gives "07班".
QString className(int c) { return QStringLiteral("%1班").arg(c, 2, 10, QLatin1Char('0')); }

// Student i: grade i / 1000, class (i / 50) % 20 + 1, number i % 50 + 1; exam room i / 30 + 1, seat i % 30 + 1.
void populate(Session& s)
{
    // The whole fill runs in one transaction, committed once at the end.
    Transaction tx(s);
    // One prepared insert, re-bound for every value. vid is the value's 1-based position in its
    // list.
    Statement var(s, QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:n,:v,:x,'','')"));
    auto list = [&](const QString& key, const QStringList& values) {
        for (int i = 0; i < values.size(); ++i)
            var.bind(QStringLiteral("n"), key).bind(QStringLiteral("v"), i + 1).bind(QStringLiteral("x"), values[i]).exec();
    };
    list(QStringLiteral("xueqi"), {kYear});
    list(QStringLiteral("nowxueqi"), {kYear});
    list(QStringLiteral("TestName"), exams());
    list(QStringLiteral("subject"), subjects());
    // Trace for i = 1234: grade kGrades[1], class (24 % 20) + 1 = "05班", number 35, room 第42试室,
    // seat 5. Each grade therefore holds 20 classes of 50 students.
    Statement st(s, QStringLiteral("insert into students(Years,grade,class,Number,Uname,tongyibianhao,sex,jifen,是否离校,shishihao,zuoweihao) "
                                   "values(:y,:g,:c,:n,:u,:t,'男','是','',:room,:seat)"));
    for (int i = 0; i < kStudents; ++i)
        st.bind({{QStringLiteral("y"), kYear}, {QStringLiteral("g"), kGrades[i / 1000]},
                 {QStringLiteral("c"), className((i / 50) % 20 + 1)}, {QStringLiteral("n"), i % 50 + 1},
                 {QStringLiteral("u"), QStringLiteral("学生%1").arg(i)}, {QStringLiteral("t"), QStringLiteral("G%1").arg(i)},
                 {QStringLiteral("room"), QStringLiteral("第%1试室").arg(i / 30 + 1)}, {QStringLiteral("seat"), i % 30 + 1}})
            .exec();
    // k gives each of the 100 exam-and-subject pairs its own offset from 1 to 100. The score
    // expression is (Number*3+k) mod 100 in integer arithmetic, for example Number 35 with k 4
    // gives 109, which becomes 9. Each insert-select copies all 3,000 students, for 5 × 20 × 3,000
    // = 300,000 rows.
    int k = 0;
    for (const QString& exam : exams())
        for (const QString& subject : subjects())
            s.exec(QStringLiteral("insert into stuscore(tongyibianhao,Years,grade,class,Number,Uname,sex,jifen,TestName,subject,"
                                  "score,iorder,upname) select tongyibianhao,Years,grade,class,Number,Uname,sex,jifen,:t,:s,"
                                  "(Number*3+:k)-((Number*3+:k)/100)*100,1,'文件:成绩.xls' from students"),
                   {{QStringLiteral("t"), exam}, {QStringLiteral("s"), subject}, {QStringLiteral("k"), ++k}});
    Statement log(s, QStringLiteral("insert into stuscorejilu(cdatetime,years,testname,teacher,student,subject,oldmark,newmark,"
                                    "computer,oldcomputer) values(:d,:y,:t,:te,:st,:su,:o,:n,:c,:oc)"));
    // Rows are stamped 37 seconds apart from this start, so row 19,999 lands 739,963 seconds
    // later.
    const QDateTime start(QDate(2026, 9, 1), QTime(8, 0));
    // Exam, subject, teacher and the two computer names cycle with periods 5, 20, 40, 3 and 4, so
    // the rows spread over every exam and subject.
    for (int i = 0; i < kLogRows; ++i)
        log.bind({{QStringLiteral("d"), start.addSecs(i * 37)}, {QStringLiteral("y"), kYear},
                  {QStringLiteral("t"), exams()[i % 5]}, {QStringLiteral("te"), QStringLiteral("老师%1").arg(i % 40)},
                  {QStringLiteral("st"), QStringLiteral("学生%1").arg(i % kStudents)}, {QStringLiteral("su"), subjects()[i % 20]},
                  {QStringLiteral("o"), double(i % 100)}, {QStringLiteral("n"), double((i + 7) % 100)},
                  {QStringLiteral("c"), QStringLiteral("PC-%1").arg(i % 3)}, {QStringLiteral("oc"), QStringLiteral("PC-%1").arg(i % 4)}})
            .exec();
    tx.commit();
    // ANALYZE runs after the commit, so PostgreSQL's planner statistics cover the filled tables.
    if (s.engine() == Engine::PostgreSQL)
        for (const char* t : {"students", "stuscore", "stuscorejilu", "varset"}) s.execRaw(QStringLiteral("ANALYZE ") + QLatin1String(t));
}

// One school per engine, made once for the whole run.
SchoolDatabase* school(benchmark::State& state, Engine e)
{
    // On PostgreSQL with no URL configured the benchmark is skipped, and every caller returns at
    // once on nullptr.
    if (e == Engine::PostgreSQL && pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return nullptr;
    }
    // Taken down while the application still stands (the database connections need it).
    static std::map<Engine, std::unique_ptr<SchoolDatabase>> schools;
    // The static initializer runs its lambda only on the first call, so the post routine is
    // registered exactly once.
    static const bool cleanup = [] {
        qAddPostRoutine([] { schools.clear(); });
        return true;
    }();
    Q_UNUSED(cleanup);
    // operator[] inserts an empty pointer the first time an engine is asked for, and only then is
    // the school built and filled. Later benchmarks reuse it, along with whatever earlier
    // benchmarks wrote into it.
    auto& db = schools[e];
    if (!db) {
        db = std::make_unique<SchoolDatabase>(e);
        populate(db->session());
    }
    return db.get();
}

// The one desk handed to every entry, room and records object below.
const ScoreDesk kDesk{QStringLiteral("陈老师"), QStringLiteral("教导处"), QStringLiteral("DESK-A")};
// Year, 期中考试, 初二级, 07班 and subjects()[3] ("科目04"), with the last field empty. This class holds 50
// students, which is why callers expect 50 rows.
ScoreSelection oneClass() { return {kYear, QStringLiteral("期中考试"), kGrades[1], className(7), subjects()[3], QString()}; }

void startEntry(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = school(state, e);
    if (!db) return;
    ScriptedPrompter p;
    FixedClock clock(QDateTime::currentDateTime());
    ScoreEntry entry(db->session(), p, clock, kDesk);
    // The timed part is setSelection plus open. Each iteration opens the class afresh.
    for (auto _ : state) {
        entry.setSelection(oneClass());
        if (!entry.open(ScoreEntry::Order::ByInput) || entry.rows().size() != 50) state.SkipWithError("the class did not open");
    }
}

void saveScore(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = school(state, e);
    if (!db) return;
    Session& s = db->session();
    ScriptedPrompter p;
    FixedClock clock(QDateTime::currentDateTime());
    ScoreEntry entry(s, p, clock, kDesk);
    // The class is opened once, outside the timed loop; only the saves are measured.
    entry.setSelection(oneClass());
    entry.open(ScoreEntry::Order::ByInput);
    const ScoreSelection sel = oneClass();
    int n = 0;
    for (auto _ : state) {
        // Clearing the score happens untimed. n cycles 1, 2, …, 50, 1, so each save goes to a cell
        // just set to NULL.
        state.PauseTiming();
        n = n % 50 + 1;
        s.exec(QStringLiteral("update stuscore set score=NULL where Years=:y and grade=:g and class=:c and TestName=:t and "
                              "subject=:s and Number=:n"),
               {{QStringLiteral("y"), sel.years}, {QStringLiteral("g"), sel.grade}, {QStringLiteral("c"), sel.cls},
                {QStringLiteral("t"), sel.testname}, {QStringLiteral("s"), sel.subject}, {QStringLiteral("n"), n}});
        state.ResumeTiming();
        // save takes the student number as text and the score "88".
        if (!entry.save(QString::number(n), QStringLiteral("88")).ok) state.SkipWithError("the score was not saved");
    }
}

void roomGrid(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = school(state, e);
    if (!db) return;
    ScriptedPrompter p;
    FixedClock clock(QDateTime::currentDateTime());
    RoomEntry room(db->session(), p, clock, kDesk);
    for (auto _ : state) {
        // Room 40 holds students 1,170 to 1,199 (i / 30 + 1 = 40), all in kGrades[1]. The class is
        // left empty and 30 seats are expected.
        room.setSelection({kYear, QStringLiteral("期末考试"), kGrades[1], QString(), subjects()[5], QStringLiteral("第40试室")});
        if (!room.open() || room.rows().size() != 30) state.SkipWithError("the room did not open");
    }
}

void findYear(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = school(state, e);
    if (!db) return;
    ScriptedPrompter p;
    FixedClock clock(QDateTime::currentDateTime());
    ScoreRecords records(db->session(), p, clock, kDesk);
    for (auto _ : state)
        // The search and the first screen of the grid.
        if (!records.find({kYear, {}, {}, {}, {}, {}}) || records.rowCount() < 300000 || records.row(40).id == 0)
            state.SkipWithError("not found");
    state.counters["rows"] = double(records.rowCount());
}

void removeExam(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = school(state, e);
    if (!db) return;
    Session& s = db->session();
    ScriptedPrompter p;
    FixedClock clock(QDateTime::currentDateTime());
    ScoreRecords records(s, p, clock, kDesk);
    const QString exam = QStringLiteral("模拟考试");
    for (auto _ : state) {
        state.PauseTiming();
        // Finding the exam is untimed. It must match 20 subjects × 3,000 students = 60,000 rows.
        records.find({kYear, {}, {}, exam, {}, {}});
        if (records.rowCount() != 60000) state.SkipWithError("the exam is not there");
        // The prompter's answer is set before timing resumes, so only clearFound itself is
        // measured.
        p.answer(true);
        state.ResumeTiming();
        if (!records.clearFound()) state.SkipWithError("nothing removed");
        state.PauseTiming();
        // Untimed refill. k runs 1 to 20 here, while populate gave this exam 81 to 100, so the
        // restored scores differ but the count is again 60,000.
        int k = 0;
        for (const QString& subject : subjects())
            s.exec(QStringLiteral("insert into stuscore(tongyibianhao,Years,grade,class,Number,Uname,sex,jifen,TestName,subject,"
                                  "score,iorder,upname) select tongyibianhao,Years,grade,class,Number,Uname,sex,jifen,:t,:s,"
                                  "(Number*3+:k)-((Number*3+:k)/100)*100,1,'文件:成绩.xls' from students"),
                   {{QStringLiteral("t"), exam}, {QStringLiteral("s"), subject}, {QStringLiteral("k"), ++k}});
        // Change-log rows whose oldcomputer is 批量删除 are deleted before the next round.
        s.exec(QStringLiteral("delete from stuscoreJilu where oldcomputer='批量删除'"));
        state.ResumeTiming();
    }
    state.counters["rows"] = 60000;
}

void exportLog(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = school(state, e);
    if (!db) return;
    ScriptedPrompter p;
    // QTemporaryDir deletes its directory when it goes out of scope. Each iteration overwrites the
    // same workbook inside it.
    QTemporaryDir dir;
    ChangeLog log(db->session(), p);
    for (auto _ : state) {
        // The query and the workbook write are both inside the timed loop.
        log.query({kYear, {}, {}, {}, {}});
        log.writeWorkbook(dir.filePath(QStringLiteral("修改记录.xlsx")));
    }
    state.counters["rows"] = double(log.rows().size());
}

// Three grades, so school_scale splits each year's 3,000 students into 1,000 per grade. The list
// is static because the scale school is built only once, with the grades passed on the first call.
const QStringList& scaleGrades()
{
    static const QStringList g = {QStringLiteral("初一级"), QStringLiteral("初二级"), QStringLiteral("初三级")};
    return g;
}
ScoreSelection scaleClass()
{
    // The scale school's last year, its second exam, 初二级, 07班 and subject 科目04: a class of 50.
    return {bench::scaleYear(), bench::scaleExams()[1], scaleGrades()[1], bench::scaleClass(7), bench::scaleSubjects()[3], QString()};
}

void scaleStartEntry(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = bench::scaleSchool(state, e, scaleGrades());
    if (!db) return;
    ScriptedPrompter p;
    FixedClock clock(QDateTime::currentDateTime());
    ScoreEntry entry(db->session(), p, clock, kDesk);
    for (auto _ : state) {
        entry.setSelection(scaleClass());
        if (!entry.open(ScoreEntry::Order::ByInput) || entry.rows().size() != 50) state.SkipWithError("the class did not open");
    }
}

void scaleStartEntryPlain(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = bench::scaleSchool(state, e, scaleGrades());
    if (!db) return;
    const ScoreSelection sel = scaleClass();
    // The same filter and order as the entry step, read by a bare select that must count exactly
    // 50 rows.
    for (auto _ : state)
        if (bench::plainSelect(db->session(), QStringLiteral("select * from stuscore where Years=:y and grade=:g and class=:c and "
                                                             "TestName=:t and subject=:s order by Number,Uname"),
                               {{QStringLiteral("y"), sel.years}, {QStringLiteral("g"), sel.grade}, {QStringLiteral("c"), sel.cls},
                                {QStringLiteral("t"), sel.testname}, {QStringLiteral("s"), sel.subject}}) != 50)
            state.SkipWithError("not the class");
}

// 3,000 students × 10 subjects × 4 exams = 120,000 score rows in one year.
constexpr int kScaleYearScores = 3000 * 10 * 4;

void scaleFindYear(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = bench::scaleSchool(state, e, scaleGrades());
    if (!db) return;
    ScriptedPrompter p;
    FixedClock clock(QDateTime::currentDateTime());
    ScoreRecords records(db->session(), p, clock, kDesk);
    for (auto _ : state)
        // The search and the first screen of the grid.
        if (!records.find({bench::scaleYear(), {}, {}, {}, {}, {}}) || records.rowCount() != kScaleYearScores || records.row(40).id == 0)
            state.SkipWithError("not found");
    state.counters["rows"] = kScaleYearScores;
}

// The ids of the same rows in the same order: what the search itself must read.
void scaleFindYearPlain(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = bench::scaleSchool(state, e, scaleGrades());
    if (!db) return;
    for (auto _ : state)
        if (bench::plainSelect(db->session(), QStringLiteral("select id from stuscore where Years=:y order by class,number,TestName"),
                               {{QStringLiteral("y"), bench::scaleYear()}}) != kScaleYearScores)
            state.SkipWithError("not the year");
}

// Each use defines one function per engine. For example, (startEntry, StartEntry) gives
// BM_StartEntry_SQLite and BM_StartEntry_PostgreSQL.
#define OA_SCORE_BENCH(fn, name)                                                                  \
    void BM_##name##_SQLite(benchmark::State& state) { fn(state, Engine::SQLite); }               \
    void BM_##name##_PostgreSQL(benchmark::State& state) { fn(state, Engine::PostgreSQL); }

OA_SCORE_BENCH(scaleStartEntry, ScaleStartEntry)
OA_SCORE_BENCH(scaleStartEntryPlain, ScaleStartEntryPlain)
OA_SCORE_BENCH(scaleFindYear, ScaleFindYear120000)
OA_SCORE_BENCH(scaleFindYearPlain, ScaleFindYear120000Plain)
OA_SCORE_BENCH(startEntry, StartEntry)
OA_SCORE_BENCH(saveScore, SaveScoreWithRefresh)
OA_SCORE_BENCH(roomGrid, RoomGrid)
OA_SCORE_BENCH(findYear, FindYear)
OA_SCORE_BENCH(removeExam, Remove60000)
OA_SCORE_BENCH(exportLog, Export20000LogRows)

}  // namespace

// Budgets (design.md): an interactive step < 100 ms; 查找 over a year < 300 ms; bulk work < 3 s. The Plain
// lines are the floor beside the step.
BENCHMARK(BM_ScaleStartEntry_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleStartEntryPlain_SQLite)->Unit(benchmark::kMillisecond);
// Whole-year reads use a fixed iteration count instead of letting the library choose.
BENCHMARK(BM_ScaleFindYear120000_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScaleFindYear120000Plain_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScaleStartEntry_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleStartEntryPlain_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleFindYear120000_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScaleFindYear120000Plain_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
// This is the first benchmark to ask for the 300,000-row school, so it is built here, before its
// timed loop starts.
BENCHMARK(BM_StartEntry_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveScoreWithRefresh_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomGrid_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindYear_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
// Registration order puts removal after FindYear and before the export. Each removal round
// restores the exam's 60,000 rows.
BENCHMARK(BM_Remove60000_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Export20000LogRows_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartEntry_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveScoreWithRefresh_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomGrid_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindYear_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Remove60000_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Export20000LogRows_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
