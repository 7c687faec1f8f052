// The student roll's budgets: the search of a whole year and of one class at school scale (3,000 students a year
// over three years, 360,000 scores; school_scale.h), each beside the plain select of the same rows; and on a
// school year of 3,000 students the promotion of a 1,000-student grade, the export of 3,000 × 43 columns and an
// edit whose cascade moves 100 score rows.
// SQLite always; PostgreSQL when OA_TEST_PG_URL is set.
#include "TestDb.h"
#include "school_scale.h"

#include "common/ui/Prompter.h"
#include "registrar/students/StudentFields.h"
#include "registrar/students/StudentRoll.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace oa;
using namespace oa::test;

namespace {

// The year every small-school benchmark searches, promotes from and edits; the setup also fills
// 2025-2026, so a search by year must pass over another 3,000 rows.
const QString kYear = QStringLiteral("2026-2027");
// Indexed by i / 1000 in the setup: students 0–999 are in the first grade, 1000–1999 in the second
// and 2000–2999 in the third.
const QStringList kGrades = {QStringLiteral("初一级"), QStringLiteral("初二级"), QStringLiteral("初三级")};

// One school per engine for the whole run: 3,000 students this year and 3,000 last year, and one student
// with 100 score rows (10 exams × 10 subjects).
struct School {
    std::unique_ptr<SchoolDatabase> db;
    // Id of this year's 学生0 row, read after the commit; the cascade edits this row because it owns
    // the 100 score rows.
    int scored = 0;
    explicit School(Engine e) : db(std::make_unique<SchoolDatabase>(e))
    {
        Session& s = db->session();
        // These 13 columns receive the per-student values built below, in this order; every column
        // appended after them comes from the promotion profile list and receives filler text.
        QStringList cols = {QStringLiteral("Years"), QStringLiteral("grade"), QStringLiteral("class"), QStringLiteral("Number"),
                            QStringLiteral("Uname"), QStringLiteral("sex"), QStringLiteral("jifen"), QStringLiteral("tongyibianhao"),
                            QStringLiteral("kaohao"), QStringLiteral("shishihao"), QStringLiteral("zuoweihao"), QStringLiteral("birthday"),
                            QStringLiteral("是否离校")};
        for (const QString& f : StudentFields::promotionProfileFields()) cols << f;
        QStringList params;
        // One named parameter per column, :p0, :p1, …, so the insert is prepared once and only
        // rebound for each of the 6,000 rows.
        for (int i = 0; i < cols.size(); ++i) params << QStringLiteral(":p%1").arg(i);
        // A single transaction covers all 6,000 student rows and the 100 score rows; it is
        // committed before the id lookup.
        Transaction tx(s);
        Statement ins(s, QStringLiteral("insert into students(%1) values(%2)").arg(cols.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
        for (const QString& year : {QStringLiteral("2025-2026"), kYear})
            for (int i = 0; i < 3000; ++i) {
                // Worked example for i = 137: grade 初一级, class 137 / 50 % 20 + 1 = 3 so "03班",
                // number 38, 男 since i is odd, G44100137, K137, shishihao "5", zuoweihao 18,
                // birthday 2013-06-26. Every class holds 50 students and every grade 20 classes.
                const QList<QVariant> fixed = {year, kGrades[i / 1000], QStringLiteral("%1班").arg(i / 50 % 20 + 1, 2, 10, QLatin1Char('0')),
                                               i % 50 + 1, QStringLiteral("学生%1").arg(i), i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                                               QStringLiteral("是"), QStringLiteral("G44%1").arg(100000 + i), QStringLiteral("K%1").arg(i),
                                               QStringLiteral("%1").arg(i / 30 + 1), i % 30 + 1,
                                               QDateTime(QDate(2013, i % 12 + 1, i % 28 + 1), QTime(0, 0)), StudentFields::emptyText()};
                // Columns past the fixed values get "资料" plus i % 97, e.g. "资料40" for i = 137, so
                // profile columns vary from row to row.
                for (int c = 0; c < cols.size(); ++c)
                    ins.bind(QStringLiteral("p%1").arg(c), c < fixed.size() ? fixed[c] : QVariant(QStringLiteral("资料%1").arg(i % 97)));
                ins.exec();
            }
        // Every score row names 学生0 in 初一级 01班 with number 1, matching this year's student 0, so a
        // class change for that student has 100 rows to carry along.
        Statement score(s, QStringLiteral("insert into stuscore(Years,grade,class,Number,Uname,jifen,sex,TestName,subject,score) "
                                          "values(:y,:g,:c,:n,:u,'是','男',:t,:s,:score)"));
        // 10 exams × 10 subjects = 100 rows, scored 60 to 69 by subject.
        for (int t = 0; t < 10; ++t)
            for (int j = 0; j < 10; ++j)
                score.bind(QStringLiteral("y"), kYear).bind(QStringLiteral("g"), kGrades[0]).bind(QStringLiteral("c"), QStringLiteral("01班"))
                    .bind(QStringLiteral("n"), 1).bind(QStringLiteral("u"), QStringLiteral("学生0"))
                    .bind(QStringLiteral("t"), QStringLiteral("考试%1").arg(t)).bind(QStringLiteral("s"), QStringLiteral("科目%1").arg(j))
                    .bind(QStringLiteral("score"), 60 + j).exec();
        tx.commit();
        scored = s.scalar(QStringLiteral("select id from students where Years=:y and Uname=:u"),
                          {{QStringLiteral("y"), kYear}, {QStringLiteral("u"), QStringLiteral("学生0")}}).toInt();
    }
};

// Builds the school for an engine on first use and hands the same one to every later benchmark.
// Any benchmark that changes rows must put them back: promote deletes its copies and cascade
// alternates the class. When PostgreSQL has no URL, it marks the run skipped and returns null
// before anything is built.
School* school(benchmark::State& state, Engine e)
{
    if (e == Engine::PostgreSQL && pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return nullptr;
    }
    // The schools close with the application, while the database drivers are still there.
    static std::map<Engine, std::unique_ptr<School>>* schools = [] {
        // Heap-allocated and never deleted; the post routine empties it, destroying the schools,
        // while QCoreApplication shuts down.
        auto* m = new std::map<Engine, std::unique_ptr<School>>;
        qAddPostRoutine([] { schools->clear(); });
        return m;
    }();
    auto& sc = (*schools)[e];
    // The 6,000-row setup runs at most once per engine per process.
    if (!sc) sc = std::make_unique<School>(e);
    return sc.get();
}

void search(benchmark::State& state, Engine e)
{
    School* sc = school(state, e);
    if (!sc) return;
    ScriptedPrompter p;
    StudentRoll roll(sc->db->session(), p);
    for (auto _ : state) {
        // The whole current year with no grade, class or name; the check expects all 3,000 of
        // kYear and none of 2025-2026.
        const auto rows = roll.search({kYear, QString(), QString(), QString(), true});
        if (!rows || rows->size() != 3000) state.SkipWithError("the search did not find the year");
        // Counting runs inside the timed loop, so it is measured together with the search.
        benchmark::DoNotOptimize(StudentRoll::counts(*rows));
    }
    state.counters["rows"] = 3000;
}

const QStringList& scaleGrades()
{
    static const QStringList g = {QStringLiteral("初一级"), QStringLiteral("初二级"), QStringLiteral("初三级")};
    return g;
}

// The whole year (1 in 100 has left: 2,970 at school), or one class found by a part of a name ("学生10": 学生10,
// 学生100…学生109, 学生1000…, of which those in 初一级 01班).
StudentFilter scaleFilter(bool oneClass)
{
    if (!oneClass) return {bench::scaleYear(), QString(), QString(), QString(), true};
    // One class: the first grade, class 1 from bench::scaleClass, and the name part 学生1, which the
    // plain select matches with like '%学生1%'.
    return {bench::scaleYear(), scaleGrades()[0], bench::scaleClass(1), QStringLiteral("学生1"), true};
}

void scaleSearch(benchmark::State& state, Engine e, bool oneClass)
{
    // Returns at once when no scale database is handed back.
    SchoolDatabase* db = bench::scaleSchool(state, e, scaleGrades());
    if (!db) return;
    ScriptedPrompter p;
    StudentRoll roll(db->session(), p);
    // 11 and 2,970 are the counts the scale data holds for the two filters; any other count marks
    // the run skipped rather than timing a wrong result.
    const int expected = oneClass ? 11 : 2970;
    for (auto _ : state) {
        const auto rows = roll.search(scaleFilter(oneClass));
        if (!rows || rows->size() != expected) state.SkipWithError("the search did not find the students");
        benchmark::DoNotOptimize(StudentRoll::counts(*rows));
    }
    state.counters["rows"] = expected;
}

// The same rows by a bare select.
void scalePlain(benchmark::State& state, Engine e, bool oneClass)
{
    SchoolDatabase* db = bench::scaleSchool(state, e, scaleGrades());
    if (!db) return;
    const StudentFilter f = scaleFilter(oneClass);
    // The same conditions written by hand, with 是否离校 compared to '' and the same ordering, as the
    // baseline for the search.
    const QString sql = oneClass ? QStringLiteral("select * from students where Years=:y and grade=:g and class=:c and "
                                                  "Uname like :u and 是否离校='' order by grade,class,number")
                                 : QStringLiteral("select * from students where Years=:y and 是否离校='' order by grade,class,number");
    // The whole year binds only :y; the class case also binds grade, class and the name pattern
    // with % at both ends.
    Params params{{QStringLiteral("y"), f.years}};
    if (oneClass)
        params << qMakePair(QStringLiteral("g"), QVariant(f.grade)) << qMakePair(QStringLiteral("c"), QVariant(f.cls))
               << qMakePair(QStringLiteral("u"), QVariant(QStringLiteral("%学生1%")));
    for (auto _ : state)
        if (bench::plainSelect(db->session(), sql, params) != (oneClass ? 11 : 2970)) state.SkipWithError("not the same rows");
}

void promote(benchmark::State& state, Engine e)
{
    School* sc = school(state, e);
    if (!sc) return;
    Session& s = sc->db->session();
    ScriptedPrompter p;
    StudentRoll roll(s, p);
    // The 1,000 students of 初一级 are found once, outside the loop, so each iteration times only the
    // promotion.
    const QList<QSqlRecord> grade = roll.search({kYear, kGrades[0], QString(), QString(), true}).value();
    for (auto _ : state) {
        // Each promotion gets its own scripted yes, queued before it runs.
        p.answer(true);
        const PromotionResult r = roll.promote(grade, QStringLiteral("2027-2028"), kGrades[1]);
        if (r.copied != 1000) state.SkipWithError("the promotion did not copy the grade");
        // The copies are removed untimed, so every iteration promotes into an empty 2027-2028 and
        // the shared school is left as it was.
        state.PauseTiming();
        s.exec(QStringLiteral("delete from students where Years='2027-2028'"));
        state.ResumeTiming();
    }
    state.counters["students"] = 1000;
}

void exportList(benchmark::State& state, Engine e)
{
    School* sc = school(state, e);
    if (!sc) return;
    ScriptedPrompter p;
    StudentRoll roll(sc->db->session(), p);
    // Searched once; the loop times only writing the same 3,000 records to the same path each
    // time.
    const QList<QSqlRecord> rows = roll.search({kYear, QString(), QString(), QString(), true}).value();
    QTemporaryDir dir;
    for (auto _ : state) StudentRoll::writeList(rows, dir.filePath(QStringLiteral("list.xlsx")), QStringLiteral("学生名单"));
    state.counters["cells"] = 3000.0 * StudentFields::exportColumns().size();
}

void cascade(benchmark::State& state, Engine e)
{
    School* sc = school(state, e);
    if (!sc) return;
    Session& s = sc->db->session();
    ScriptedPrompter p;
    StudentRoll roll(s, p);
    // Which class the row holds now: false means 01班, as the setup left it.
    bool moved = false;
    for (auto _ : state) {
        state.PauseTiming();
        // Reloaded untimed each time, so saveEdit starts from the row as the previous edit stored
        // it; only the edit and its cascade are timed.
        const QSqlRecord stored = roll.reload(sc->scored);
        state.ResumeTiming();
        // Worked example: iteration 1 moves 01班 to 21班 and iteration 2 moves it back; after 20
        // iterations the student is in 01班 again.
        roll.saveEdit(stored, {{QStringLiteral("class"), moved ? QStringLiteral("01班") : QStringLiteral("21班")}});
        moved = !moved;
    }
    // After the loop, moved tells which class the student holds last; all 100 score rows of 学生0
    // must carry that class, or the run is marked failed.
    const int rows = s.scalar(QStringLiteral("select count(*) from stuscore where Uname=:u and class=:c"),
                              {{QStringLiteral("u"), QStringLiteral("学生0")}, {QStringLiteral("c"), moved ? QStringLiteral("21班") : QStringLiteral("01班")}}).toInt();
    if (rows != 100) state.SkipWithError("the score rows did not follow");
    state.counters["scores"] = 100;
}

// Thin wrappers fixing the engine, and for the scale benchmarks the whole-year or one-class case,
// so each can be registered by name.
void BM_Search_SQLite(benchmark::State& state) { search(state, Engine::SQLite); }
void BM_Search_PostgreSQL(benchmark::State& state) { search(state, Engine::PostgreSQL); }
void BM_SearchYear_SQLite(benchmark::State& state) { scaleSearch(state, Engine::SQLite, false); }
void BM_SearchYear_PostgreSQL(benchmark::State& state) { scaleSearch(state, Engine::PostgreSQL, false); }
void BM_SearchYearPlain_SQLite(benchmark::State& state) { scalePlain(state, Engine::SQLite, false); }
void BM_SearchYearPlain_PostgreSQL(benchmark::State& state) { scalePlain(state, Engine::PostgreSQL, false); }
void BM_SearchClassName_SQLite(benchmark::State& state) { scaleSearch(state, Engine::SQLite, true); }
void BM_SearchClassName_PostgreSQL(benchmark::State& state) { scaleSearch(state, Engine::PostgreSQL, true); }
void BM_SearchClassNamePlain_SQLite(benchmark::State& state) { scalePlain(state, Engine::SQLite, true); }
void BM_SearchClassNamePlain_PostgreSQL(benchmark::State& state) { scalePlain(state, Engine::PostgreSQL, true); }
void BM_Promote1000_SQLite(benchmark::State& state) { promote(state, Engine::SQLite); }
void BM_Promote1000_PostgreSQL(benchmark::State& state) { promote(state, Engine::PostgreSQL); }
void BM_Export3000x43_SQLite(benchmark::State& state) { exportList(state, Engine::SQLite); }
void BM_Export3000x43_PostgreSQL(benchmark::State& state) { exportList(state, Engine::PostgreSQL); }
void BM_Cascade100_SQLite(benchmark::State& state) { cascade(state, Engine::SQLite); }
void BM_Cascade100_PostgreSQL(benchmark::State& state) { cascade(state, Engine::PostgreSQL); }

}  // namespace

// Budgets (design.md): search, an interactive step, < 100 ms at school scale; promotion of 1,000 < 1 s; export < 2 s; a cascade over 100 score rows < 50 ms.
BENCHMARK(BM_SearchYear_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchYearPlain_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchClassName_SQLite)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SearchClassNamePlain_SQLite)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SearchYear_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchYearPlain_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchClassName_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SearchClassNamePlain_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(20);
// These are the first to call school(), so the 6,000-student school for each engine is built here
// and reused by promotion, export and cascade.
BENCHMARK(BM_Search_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Search_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Promote1000_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Promote1000_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Export3000x43_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Export3000x43_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cascade100_SQLite)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Cascade100_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(20);
