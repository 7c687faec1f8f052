// The seating list at school scale (school_scale.h, the year in two grades of 1,500): loading a grade's list
// and giving it rooms and seats (30 a room: 50 rooms), each an interactive step (< 100 ms), beside the plain
// statements over the same rows. Then the exam budgets: 2,000 students of one grade through each of the seating window's five tabs (the window
// itself, offscreen, grid included), and an online exam generated for a class of 60 from a paper of 200
// questions. SQLite always; PostgreSQL when OA_TEST_PG_URL is set.
#include "TestDb.h"
#include "school_scale.h"

#include "common/db/MultiRowInsert.h"
#include "common/ui/Prompter.h"
#include "registrar/exams/ExamControl.h"
#include "registrar/exams/SeatingService.h"
#include "registrar/exams/TFormKaoShiZuoWei.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace oa;
using namespace oa::test;

namespace {

// These texts are repeated as literals in the SQL of fillSchool and generateExam, so changing one
// means changing those too.
const QString kYear = QStringLiteral("2026-2027");
const QString kGrade = QStringLiteral("初一级");
const QString kExam = QStringLiteral("期中考试");
const QStringList kSubjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};

// Returns true after marking the benchmark skipped, so the caller just returns.
bool needsPg(benchmark::State& state, Engine e)
{
    if (e == Engine::PostgreSQL && pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return true;
    }
    return false;
}

// Replaces a list: the key's old rows go, then the values follow as vid 1, 2, …; :x fills both
// vname and shuoming.
void setList(Session& s, const QString& key, const QStringList& values)
{
    s.exec(QStringLiteral("delete from varset where name=:n"), {{QStringLiteral("n"), key}});
    Statement ins(s, QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:n,:v,:x,'',:x)"));
    for (int i = 0; i < values.size(); ++i)
        ins.bind(QStringLiteral("n"), key).bind(QStringLiteral("v"), i + 1).bind(QStringLiteral("x"), values[i]).exec();
}

// A grade of n students in classes of 50, each with a score in every subject of the exam.
void fillSchool(Session& s, int n)
{
    // The lists are written before the students and scores, outside the transaction below.
    setList(s, QStringLiteral("xueqi"), {kYear});
    setList(s, QStringLiteral("nowxueqi"), {kYear});
    setList(s, QStringLiteral("grade"), {kGrade});
    setList(s, QStringLiteral("TestName"), {kExam});
    setList(s, QStringLiteral("nowtestname"), {kExam});
    setList(s, QStringLiteral("subject"), kSubjects);
    QList<Params> students, scores;
    for (int i = 0; i < n; ++i) {
        // Student 123 lands in "03班" as number 24.
        const QString cls = QStringLiteral("%1班").arg(i / 50 + 1, 2, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("学生%1").arg(i);
        // The same G-number goes on the student row and on each of its score rows; student 0 is
        // G100000.
        const QString tyb = QStringLiteral("G%1").arg(100000 + i);
        students << Params{{QStringLiteral("c"), cls}, {QStringLiteral("n"), i % 50 + 1}, {QStringLiteral("u"), name}, {QStringLiteral("t"), tyb}};
        // Score (i × 7 + k × 13) % 100: student 3 in the second subject gets (21 + 13) % 100 = 34.
        for (int k = 0; k < kSubjects.size(); ++k)
            scores << Params{{QStringLiteral("c"), cls}, {QStringLiteral("n"), i % 50 + 1}, {QStringLiteral("u"), name},
                             {QStringLiteral("t"), tyb}, {QStringLiteral("sub"), kSubjects[k]}, {QStringLiteral("score"), double((i * 7 + k * 13) % 100)}};
    }
    // Both multi-row inserts are committed together: 2,000 students and 6,000 scores for the
    // seating window.
    Transaction tx(s);
    // 是否离校 is empty, not '是', so every student passes the "has not left" filter and the list holds
    // all of them.
    MultiRowInsert(s, QStringLiteral("insert into students(Years,grade,class,Number,Uname,tongyibianhao,sex,jifen,是否离校) "
                                     "values('2026-2027','初一级',:c,:n,:u,:t,'男','是','')"))
        .exec(students);
    MultiRowInsert(s, QStringLiteral("insert into stuscore(tongyibianhao,Years,grade,class,Number,Uname,jifen,sex,TestName,subject,score) "
                                     "values(:t,'2026-2027','初一级',:c,:n,:u,'是','男','期中考试',:sub,:score)"))
        .exec(scores);
    tx.commit();
}

// The seating window on a school of 2,000 with its list loaded.
struct Rig {
    SchoolDatabase db;
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    TFormKaoShiZuoWei w;
    // Members are built in declaration order, so db exists before w; the comma expression fills
    // the school before the window receives the session.
    explicit Rig(Engine e) : db(e), w((fillSchool(db.session(), 2000), db.session()), prompter, nullptr, fixedSeed(1))
    {
        w.FormShow();
        w.findChild<QComboBox*>(QStringLiteral("cbxGrade"))->setCurrentText(kGrade);
        // Accepts every subject offered, so loading asks no question.
        w.chooseSubjects = [](const QStringList& all) -> std::optional<QStringList> { return all; };
        // Loads the grade's list once, so each tab starts from a loaded window.
        w.BitBtnchaxunClick();
    }
    // Checks the list still holds the grade and clears the prompter, so answers and texts from one
    // iteration do not carry into the next.
    void check(benchmark::State& state, int rows)
    {
        if (w.service().rows().size() != rows) state.SkipWithError("the list does not hold the grade");
        prompter.clear();
    }
};

// One value per tab of the seating window, in the window's order.
enum class Tab { Load, Scores, Numbers, Seats, WriteBack };

// Each run builds its own Rig, with a fresh database of 2,000, before the timed loop.
void seatingTab(benchmark::State& state, Engine e, Tab tab)
{
    if (needsPg(state, e)) return;
    Rig rig(e);
    int n = 0;
    for (auto _ : state) {
        switch (tab) {
        case Tab::Load:
            state.PauseTiming();
            // The list is emptied outside the timed region, so each load starts with no rows in
            // stuKaoHao.
            rig.db.session().exec(QStringLiteral("delete from stuKaoHao"));
            state.ResumeTiming();
            rig.w.BitBtnchaxunClick();
            break;
        case Tab::Scores: rig.w.Button1Click(); break;
        case Tab::Numbers: rig.w.BitBtn1Click(); break;
        case Tab::Seats:
            rig.w.BitBtn2Click();
            rig.w.BitBtn6Click();
            break;
        case Tab::WriteBack:
            // The prompter answers with a new file name each time, 座位表1, 座位表2, …, so each export
            // gets its own file.
            rig.prompter.answer(rig.dir.filePath(QStringLiteral("座位表%1").arg(++n)));
            rig.w.BitBtn3Click();
            rig.w.BitBtn7Click();
            break;
        }
        // All 2,000 students must still be in the list after every tab.
        rig.check(state, 2000);
    }
}

// 60 students and a paper of 200 questions: a generated exam should leave 60 × 200 = 12,000 answer
// rows.
void generateExam(benchmark::State& state, Engine e)
{
    if (needsPg(state, e)) return;
    SchoolDatabase db(e);
    Session& s = db.session();
    setList(s, QStringLiteral("nowxueqi"), {kYear});
    {
        Transaction tx(s);
        QList<Params> students, questions;
        for (int i = 0; i < 60; ++i)
            students << Params{{QStringLiteral("n"), i + 1}, {QStringLiteral("u"), QStringLiteral("学生%1").arg(i)},
                               {QStringLiteral("t"), QStringLiteral("G%1").arg(200000 + i)}};
        for (int q = 0; q < 200; ++q) questions << Params{{QStringLiteral("t"), QStringLiteral("第%1题").arg(q + 1)}};
        MultiRowInsert(s, QStringLiteral("insert into students(Years,grade,class,Number,Uname,tongyibianhao,是否离校) "
                                         "values('2026-2027','初一级','01班',:n,:u,:t,'')"))
            .exec(students);
        // The teacher written on each question is the same name ExamControl is given below.
        MultiRowInsert(s, QStringLiteral("insert into KaoShiShiJuan(试卷名称,年级,科目,题目,答案,分数,教师) "
                                         "values('期中测试','初一级','数学组',:t,'A',1,'李慧敏')"))
            .exec(questions);
        tx.commit();
    }
    ScriptedPrompter prompter;
    ExamControl exams(s, prompter, QStringLiteral("李慧敏"), fixedSeed(5));
    int n = 0;
    for (auto _ : state) {
        // An answer is queued before each generate, so a confirmation asked during it finds one.
        prompter.answer(true);
        const auto id = exams.generate({QStringLiteral("测验%1").arg(++n), kGrade, QStringLiteral("01班"), QStringLiteral("数学组"),
                                        QStringLiteral("期中测试")});
        // The check and the emptying of the three exam tables are untimed, so each iteration
        // generates into empty tables.
        state.PauseTiming();
        // A failed generate reports the prompter's last text as the reason.
        if (!id) state.SkipWithError(prompter.lastText().toStdString().c_str());
        else if (s.scalar(QStringLiteral("select count(*) from KaoShiMingXi")).toInt() != 12000) state.SkipWithError("not 12,000 answers");
        s.exec(QStringLiteral("delete from KaoShiMingXi"));
        s.exec(QStringLiteral("delete from KaoShiList"));
        s.exec(QStringLiteral("delete from KaoShi"));
        state.ResumeTiming();
    }
}

// The two grades passed to scaleSchool, built once and returned by reference.
const QStringList& scaleGrades()
{
    static const QStringList g = {QStringLiteral("初一级"), QStringLiteral("初二级")};
    return g;
}
// The year, the first grade and the second of school_scale's exams.
SeatingKey scaleKey() { return {bench::scaleYear(), scaleGrades()[0], bench::scaleExams()[1]}; }
constexpr int kScaleList = 1485;   // 1,500 less the 15 who have left

enum class Step { Load, LoadPlainRead, LoadPlainInsert, Seats, SeatsPlainRead };

// Times one step of SeatingService against plain statements over the same rows, on the shared
// school-scale database.
void seatingStep(benchmark::State& state, Engine e, Step step)
{
    SchoolDatabase* db = bench::scaleSchool(state, e, scaleGrades());
    if (!db) return;
    Session& s = db->session();
    ScriptedPrompter prompter;
    SeatingService seating(s, prompter, fixedSeed(1));
    const SeatingKey k = scaleKey();
    const Params key{{QStringLiteral("years"), k.years}, {QStringLiteral("grade"), k.grade}, {QStringLiteral("testname"), k.testName}};
    // Run before the loop, in the timed load steps, and after the loop, so the shared database
    // leaves each benchmark with an empty stuKaoHao.
    const auto emptyList = [&] { s.exec(QStringLiteral("delete from stuKaoHao")); };
    emptyList();
    // The seats steps need a loaded list, loaded once before the loop and not timed.
    if (step == Step::Seats || step == Step::SeatsPlainRead) seating.load(k);
    for (auto _ : state) {
        // Reset each iteration; it stays 0 when load or seats returns false, which then fails the
        // count check.
        int n = 0;
        switch (step) {
        case Step::Load:
            state.PauseTiming();
            emptyList();
            state.ResumeTiming();
            if (seating.load(k)) n = int(seating.rows().size());
            break;
        case Step::LoadPlainRead:
            n = bench::plainSelect(s, QStringLiteral("SELECT id, Years, grade, class, tongyibianhao, Number, Uname, sex, jifen FROM students "
                                                     "where Years=:years and grade=:grade and 是否离校<>'是'"),
                                   {{QStringLiteral("years"), k.years}, {QStringLiteral("grade"), k.grade}});
            break;
        // The floor for loading: the one insert … select that copies the grade into stuKaoHao, in
        // its own transaction.
        case Step::LoadPlainInsert: {
            state.PauseTiming();
            emptyList();
            state.ResumeTiming();
            Transaction tx(s);
            n = s.exec(QStringLiteral("insert into stuKaoHao(SID,学期,级别,班别,学籍号,学号,姓名,性别,是否记分,考试名称) "
                                      "select id,Years,grade,class,tongyibianhao,Number,Uname,sex,jifen,:testname from students "
                                      "where Years=:years and grade=:grade and 是否离校<>'是'"),
                       key).rowsAffected();
            tx.commit();
            break;
        }
        case Step::Seats:
            // Seating by class, 30 to a room: 1,485 students fill 49 rooms and half of a 50th.
            if (seating.seats(k, SeatOrder::ByClass, QStringLiteral("1"), QStringLiteral("30"))) n = int(seating.rows().size());
            break;
        case Step::SeatsPlainRead:
            // The floor for seating: reading the same rows in class and number order.
            n = bench::plainSelect(s, QStringLiteral("SELECT id, SID, 学期, 级别, 班别, 学籍号, 学号, 姓名, 性别, 是否记分, 考试名称, 分数, 考号, "
                                                     "试室号, 座位号, 随机试室号, 随机座位号 FROM stuKaoHao where 学期=:years and 级别=:grade "
                                                     "and 考试名称=:testname order by 班别,学号,id"),
                                   key);
            break;
        }
        // Every step must come to the 1,485 students still at school.
        if (n != kScaleList) state.SkipWithError("not the grade's list");
    }
    emptyList();
    // Set once after the loop; the same count for every step.
    state.counters["rows"] = kScaleList;
}

// Defines the SQLite and PostgreSQL functions for one step, named BM_<name>_SQLite and
// BM_<name>_PostgreSQL.
#define OA_SEATING_BENCH(name, step)                                                                          \
    void BM_##name##_SQLite(benchmark::State& s) { seatingStep(s, Engine::SQLite, step); }                   \
    void BM_##name##_PostgreSQL(benchmark::State& s) { seatingStep(s, Engine::PostgreSQL, step); }
OA_SEATING_BENCH(SeatingLoad1500, Step::Load)
OA_SEATING_BENCH(SeatingLoad1500PlainRead, Step::LoadPlainRead)
OA_SEATING_BENCH(SeatingLoad1500PlainInsert, Step::LoadPlainInsert)
OA_SEATING_BENCH(SeatingSeats1500In50Rooms, Step::Seats)
OA_SEATING_BENCH(SeatingSeats1500PlainRead, Step::SeatsPlainRead)

void BM_Seating1Load_SQLite(benchmark::State& s) { seatingTab(s, Engine::SQLite, Tab::Load); }
// Plain wrappers, one per tab and engine, so BENCHMARK can register each by name.
void BM_Seating2Scores_SQLite(benchmark::State& s) { seatingTab(s, Engine::SQLite, Tab::Scores); }
void BM_Seating3Numbers_SQLite(benchmark::State& s) { seatingTab(s, Engine::SQLite, Tab::Numbers); }
void BM_Seating4Seats_SQLite(benchmark::State& s) { seatingTab(s, Engine::SQLite, Tab::Seats); }
void BM_Seating5WriteBackExport_SQLite(benchmark::State& s) { seatingTab(s, Engine::SQLite, Tab::WriteBack); }
void BM_Seating1Load_PostgreSQL(benchmark::State& s) { seatingTab(s, Engine::PostgreSQL, Tab::Load); }
void BM_Seating2Scores_PostgreSQL(benchmark::State& s) { seatingTab(s, Engine::PostgreSQL, Tab::Scores); }
void BM_Seating3Numbers_PostgreSQL(benchmark::State& s) { seatingTab(s, Engine::PostgreSQL, Tab::Numbers); }
void BM_Seating4Seats_PostgreSQL(benchmark::State& s) { seatingTab(s, Engine::PostgreSQL, Tab::Seats); }
void BM_Seating5WriteBackExport_PostgreSQL(benchmark::State& s) { seatingTab(s, Engine::PostgreSQL, Tab::WriteBack); }
void BM_GenerateExam60x200_SQLite(benchmark::State& s) { generateExam(s, Engine::SQLite); }
void BM_GenerateExam60x200_PostgreSQL(benchmark::State& s) { generateExam(s, Engine::PostgreSQL); }

}  // namespace

// Budgets (design.md): each an interactive step, < 100 ms; the Plain lines are the floor beside it.
BENCHMARK(BM_SeatingLoad1500_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
// A fixed ten iterations, timed against the 100 ms budget of an interactive step.
BENCHMARK(BM_SeatingLoad1500PlainRead_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SeatingLoad1500PlainInsert_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SeatingSeats1500In50Rooms_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SeatingSeats1500PlainRead_SQLite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SeatingLoad1500_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SeatingLoad1500PlainRead_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SeatingLoad1500PlainInsert_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SeatingSeats1500In50Rooms_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SeatingSeats1500PlainRead_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
// The window tabs run five fixed iterations; the Rig is built once per benchmark, outside the
// loop.
BENCHMARK(BM_Seating1Load_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Seating2Scores_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Seating3Numbers_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Seating4Seats_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Seating5WriteBackExport_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Seating1Load_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Seating2Scores_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Seating3Numbers_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Seating4Seats_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Seating5WriteBackExport_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
// Five iterations of generating an exam, each emptying its three tables untimed.
BENCHMARK(BM_GenerateExam60x200_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GenerateExam60x200_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
