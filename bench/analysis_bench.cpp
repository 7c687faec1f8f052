// Score analysis budgets: a grade of 1,000 students × 10 subjects with two exams compared, in a school of three
// such grades and four exams (120,000 score rows in the year). The figures alone, the window's tables and
// charts after 分析, and the exported workbook. SQLite always; PostgreSQL when OA_TEST_PG_URL is set.
#include "TestDb.h"

#include "common/ui/Prompter.h"
#include "registrar/analysis/AnalysisExport.h"
#include "registrar/analysis/ScoreAnalysis.h"
#include "registrar/analysis/TFormChengJiFenXi.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace oa;
using namespace oa::test;

namespace {

// The one school year of every row, list and request here; populate and kRequest both read it, so
// the analysis always finds its rows.
const QString kYear = QStringLiteral("2026-2027");
const QStringList kGrades = {QStringLiteral("初一级"), QStringLiteral("初二级"), QStringLiteral("初三级")};
const QStringList kExams = {QStringLiteral("第一次月考"), QStringLiteral("期中考试"), QStringLiteral("第二次月考"), QStringLiteral("期末考试")};
// Students per grade; populate puts student i in class i / 50 + 1, so each grade has 20 classes of
// 50.
constexpr int kPerGrade = 1000;

// Ten subjects, built afresh on each call, including once per student in populate's innermost
// loop.
QStringList subjects()
{
    return {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"), QStringLiteral("物理"), QStringLiteral("化学"),
            QStringLiteral("生物"), QStringLiteral("政治"), QStringLiteral("历史"), QStringLiteral("地理"), QStringLiteral("体育")};
}
// Two digits, zero-padded: class 3 gives "03班", so sorting the names as text keeps class order up
// to 99.
QString className(int c) { return QStringLiteral("%1班").arg(c, 2, 10, QLatin1Char('0')); }

// Student i of a grade: class i / 50 + 1, number i % 50 + 1; scores spread over 0–100 with a few NULLs.
void populate(Session& s)
{
    // Every insert of the fill runs in this one transaction and is committed at the end, after the
    // last stuQuXian row.
    Transaction tx(s);
    // Prepared once and rebound for each value; list gives the values vid 1, 2, … in the order
    // they are passed.
    Statement var(s, QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:n,:v,:x,'','')"));
    auto list = [&](const QString& key, const QStringList& values) {
        for (int i = 0; i < values.size(); ++i)
            var.bind(QStringLiteral("n"), key).bind(QStringLiteral("v"), i + 1).bind(QStringLiteral("x"), values[i]).exec();
    };
    list(QStringLiteral("xueqi"), {kYear});
    list(QStringLiteral("nowxueqi"), {kYear});
    list(QStringLiteral("grade"), kGrades);
    list(QStringLiteral("TestName"), kExams);
    // The current exam is the middle one, the same exam kRequest analyses.
    list(QStringLiteral("nowtestname"), {kExams[1]});
    list(QStringLiteral("subject"), subjects());
    // 3 grades × 4 exams × 1,000 students × 10 subjects: 120,000 rows through this one prepared
    // statement.
    Statement sc(s, QStringLiteral("insert into stuscore(Years,grade,class,Number,Uname,sex,jifen,TestName,subject,score) "
                                   "values(:y,:g,:c,:n,:u,'男',:j,:t,:s,:score)"));
    // A fixed seed, so every run and both engines get the same scores.
    quint32 r = 12345;
    for (const QString& grade : kGrades)
        for (const QString& exam : kExams)
            for (int i = 0; i < kPerGrade; ++i)
                for (const QString& subject : subjects()) {
                    // A linear congruential step; the multiplication and addition wrap modulo 2^32
                    // because r is unsigned.
                    r = r * 1664525u + 1013904223u;
                    // v lies in 0–202: 201 and 202 become a NULL score, the rest v / 2.0, so v =
                    // 151 gives 75.5 and scores run 0–100 in half points.
                    const int v = int((r >> 8) % 203);
                    sc.bind({{QStringLiteral("y"), kYear}, {QStringLiteral("g"), grade}, {QStringLiteral("c"), className(i / 50 + 1)},
                             {QStringLiteral("n"), i % 50 + 1}, {QStringLiteral("u"), QStringLiteral("学生%1").arg(i)},
                             {QStringLiteral("j"), i % 97 == 0 ? QStringLiteral("否") : QStringLiteral("是")},
                             {QStringLiteral("t"), exam}, {QStringLiteral("s"), subject},
                             {QStringLiteral("score"), v > 200 ? QVariant(QMetaType::fromType<double>()) : QVariant(v / 2.0)}})
                        .exec();
                }
    // Teachers for every class and subject: 3 grades × 20 classes × 10 subjects = 600 rows,
    // teacher (c × 7) % 30, so class 5 gets 老师5.
    for (const QString& grade : kGrades)
        for (int c = 1; c <= kPerGrade / 50; ++c)
            for (const QString& subject : subjects())
                s.exec(QStringLiteral("insert into keren(years,grade,teacher,class,subject) values(:y,:g,:t,:c,:s)"),
                       {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), grade}, {QStringLiteral("t"), QStringLiteral("老师%1").arg((c * 7) % 30)},
                        {QStringLiteral("c"), className(c)}, {QStringLiteral("s"), subject}});
    // stuQuXian rows, each with quxian 70, only for the middle exam of the second grade, the pair
    // kRequest names.
    for (const QString& subject : subjects())
        s.exec(QStringLiteral("insert into stuQuXian(years,TestName,grade,subject,quxian) values(:y,:t,:g,:s,70)"),
               {{QStringLiteral("y"), kYear}, {QStringLiteral("t"), kExams[1]}, {QStringLiteral("g"), kGrades[1]}, {QStringLiteral("s"), subject}});
    tx.commit();
    // After the commit, ANALYZE gives the PostgreSQL planner statistics for the freshly filled
    // tables.
    if (s.engine() == Engine::PostgreSQL)
        for (const char* t : {"stuscore", "keren", "stuquxian", "varset"}) s.execRaw(QStringLiteral("ANALYZE ") + QLatin1String(t));
}

// Returns the filled database for an engine, built on first use and shared by every benchmark
// after it; nullptr, with the benchmark marked skipped, when PostgreSQL is asked for without
// OA_TEST_PG_URL.
SchoolDatabase* school(benchmark::State& state, Engine e)
{
    if (e == Engine::PostgreSQL && pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return nullptr;
    }
    // Static, so the 120,000 rows are written once per engine rather than once per benchmark.
    static std::map<Engine, std::unique_ptr<SchoolDatabase>> schools;
    // Registered once; the post routine clears the map while QCoreApplication is being destroyed,
    // before static destruction.
    static const bool cleanup = [] {
        qAddPostRoutine([] { schools.clear(); });
        return true;
    }();
    Q_UNUSED(cleanup);
    // operator[] inserts an empty pointer the first time an engine is asked for, which the check
    // below then fills.
    auto& db = schools[e];
    if (!db) {
        db = std::make_unique<SchoolDatabase>(e);
        populate(db->session());
    }
    return db.get();
}

// What all three benchmarks analyse: the year, the middle exam and the second grade, compared with
// the first exam.
const AnalysisRequest kRequest{kYear, kExams[1], kGrades[1], kExams[0]};

void figures(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = school(state, e);
    if (!db) return;
    ScoreAnalysis a(db->session());
    for (auto _ : state) {
        const ScoreAnalysisResult r = a.analyse(kRequest);
        // Checked on every iteration, so a wrong result marks the run as failed instead of
        // reporting its time.
        if (r.students.size() != kPerGrade || r.classRows.size() != 210) state.SkipWithError("unexpected figures");
    }
}

// 分析 in the window: the figures, the four tables and the three charts.
void windowTables(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = school(state, e);
    if (!db) return;
    ScriptedPrompter p;
    TFormChengJiFenXi w(db->session(), p);
    // Shown at a fixed size so every run lays out the same tables and charts.
    w.resize(1200, 800);
    w.show();
    // The choices are set once before the loop and stay selected for every click.
    w.findChild<QComboBox*>(QStringLiteral("cbxGrade"))->setCurrentText(kRequest.grade);
    w.findChild<QComboBox*>(QStringLiteral("cbxTestName"))->setCurrentText(kRequest.exam);
    w.findChild<QComboBox*>(QStringLiteral("cbxCompare"))->setCurrentText(kRequest.compare);
    for (auto _ : state) {
        if (!w.ButtonAnalyseClick()) state.SkipWithError("not analysed");
        // Runs the events the click leaves queued, so their cost falls inside the timed iteration.
        QCoreApplication::processEvents();
    }
}

// 导出EXCEL from the command line or the window: the figures and the workbook with its charts.
void exportBook(benchmark::State& state, Engine e)
{
    SchoolDatabase* db = school(state, e);
    if (!db) return;
    // Each iteration writes over the same file; the time covers both the analysis and the
    // workbook.
    QTemporaryDir dir;
    ScoreAnalysis a(db->session());
    for (auto _ : state) exportAnalysis(a.analyse(kRequest), dir.filePath(QStringLiteral("analysis.xlsx")));
}

}  // namespace

// Each benchmark is registered for both engines; the PostgreSQL entries are skipped inside
// school() when no server is given.
BENCHMARK_CAPTURE(figures, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(figures, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(windowTables, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(windowTables, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportBook, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(exportBook, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
