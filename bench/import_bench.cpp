// The import budgets: a 5,000-row roster loaded into the grid (.xlsx and .xls), checked and saved; an
// 8,000-student × 10-subject score sheet checked and saved into a school that already holds an earlier exam.
// SQLite always; PostgreSQL when OA_TEST_PG_URL is set.
#include "TestDb.h"
#include "school_fixture.h"

#include "common/sheets/SheetReader.h"
#include "common/sheets/SheetWriter.h"
#include "registrar/imports/RosterImport.h"
#include "registrar/imports/ScoreImport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace oa;
using namespace oa::test;
using namespace oa::fixture;

namespace {

struct Files {
    QTemporaryDir dir;
    QString xlsx, xls, xlsError;
    Files()
    {
        const QList<QStringList> rows = rosterRows(5000);
        xlsx = dir.filePath(QStringLiteral("roster5000.xlsx"));
        SheetWriter w;
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                bool number = false;
                const double v = rows[r][c].toDouble(&number);
                if (number && c == 2) w.setCell(r, c, v);
                else w.setCell(r, c, rows[r][c]);
            }
        w.save(xlsx);
        // The legacy format, written by the reference writer.
        const QString csv = dir.filePath(QStringLiteral("roster.tsv"));
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        for (const QStringList& r : rows) f.write(r.join(QLatin1Char('\t')).toUtf8() + "\n");
        f.close();
        xls = dir.filePath(QStringLiteral("roster5000.xls"));
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, xlwt\n"
                                 "wb = xlwt.Workbook(); ws = wb.add_sheet('Sheet1')\n"
                                 "for i, line in enumerate(open(sys.argv[1], encoding='utf-8')):\n"
                                 "    for j, v in enumerate(line.rstrip('\\n').split('\\t')):\n"
                                 "        ws.write(i, j, int(v) if j == 2 and v.isdigit() else v)\n"
                                 "wb.save(sys.argv[2])\n"),
                  csv, xls});
        if (!py.waitForFinished(120000) || py.exitCode() != 0) xlsError = QString::fromUtf8(py.readAllStandardError());
    }
};

Files& files()
{
    static Files f;
    return f;
}

bool needsPg(benchmark::State& state, Engine e)
{
    if (e == Engine::PostgreSQL && pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return true;
    }
    return false;
}

void rosterLoad(benchmark::State& state, bool xls)
{
    Files& f = files();
    if (xls && !f.xlsError.isEmpty()) {
        state.SkipWithError(("cannot write the .xls: " + f.xlsError).toStdString().c_str());
        return;
    }
    SchoolDatabase db(Engine::SQLite);
    fillLists(db.session());
    ScriptedPrompter prompter;
    Clock clock;
    RosterImport tab(db.session(), prompter, clock);
    for (auto _ : state) {
        const ImportOutcome out = tab.loadFile(xls ? f.xls : f.xlsx);
        if (out.rows != 5000) state.SkipWithError("the roster did not load");
    }
    state.counters["rows"] = 5000;
}

void rosterCheckSave(benchmark::State& state, Engine e)
{
    if (needsPg(state, e)) return;
    SchoolDatabase db(e);
    fillLists(db.session());
    ScriptedPrompter prompter;
    Clock clock;
    RosterImport tab(db.session(), prompter, clock);
    tab.loadFile(files().xlsx);
    for (auto _ : state) {
        state.PauseTiming();
        db.session().execRaw(QStringLiteral("delete from students"));
        prompter.answer(true);
        state.ResumeTiming();
        if (!tab.check().ok) state.SkipWithError("the check found problems");
        if (!tab.save(kYear).ok) state.SkipWithError("the save failed");
    }
    state.counters["rows"] = 5000;
}

// 8,000 students on the roll with an earlier exam's 80,000 scores; the sheet brings the later exam.
void scoreCheckSave(benchmark::State& state, Engine e)
{
    if (needsPg(state, e)) return;
    SchoolDatabase db(e);
    Session& s = db.session();
    fillLists(s);
    fillSchool(s);
    Sheet sheet;
    sheet.appendRow(QStringList{QStringLiteral("级别"), QStringLiteral("班别"), QStringLiteral("学号"), QStringLiteral("姓名")} + kSubjects);
    for (int i = 0; i < kStudents; ++i) {
        const Who w = student(i);
        QStringList row{w.grade, w.cls, QString::number(w.number), w.name};
        for (int k = 0; k < kSubjects.size(); ++k) row << QString::number(scoreOf(i, k));
        sheet.appendRow(row);
    }
    ScriptedPrompter prompter;
    Clock clock;
    ScoreImport tab(s, prompter, clock, ScoreLayout::A);
    tab.setExam(QStringLiteral("期末考试"));
    tab.loadSheet(sheet, QStringLiteral("期末成绩.xlsx"));
    for (auto _ : state) {
        state.PauseTiming();
        s.execRaw(QStringLiteral("delete from stuscore where TestName='期末考试'"));
        prompter.answer(true);
        state.ResumeTiming();
        if (!tab.check().ok) state.SkipWithError("the check found problems");
        if (!tab.save().ok) state.SkipWithError("the save failed");
    }
    state.counters["scores"] = kStudents * kSubjects.size();
}

void BM_RosterLoad_Xlsx(benchmark::State& state) { rosterLoad(state, false); }
void BM_RosterLoad_Xls(benchmark::State& state) { rosterLoad(state, true); }
void BM_RosterCheckSave_SQLite(benchmark::State& state) { rosterCheckSave(state, Engine::SQLite); }
void BM_RosterCheckSave_PostgreSQL(benchmark::State& state) { rosterCheckSave(state, Engine::PostgreSQL); }
void BM_ScoreCheckSave_SQLite(benchmark::State& state) { scoreCheckSave(state, Engine::SQLite); }
void BM_ScoreCheckSave_PostgreSQL(benchmark::State& state) { scoreCheckSave(state, Engine::PostgreSQL); }

}  // namespace

// Budgets (design.md): roster load < 0.2 s (.xlsx); roster check + save into SQLite < 1 s. The score sheet's budget
// is against the floor, as a whole process: at most 1.5x a bare executemany of the same 80,000 rows on SQLite and
// 2.5x psql \copy on PostgreSQL with fsync on; bench/save_vs_bare.sh measures both sides in one run. The score
// figures here are the save alone, for profiling.
BENCHMARK(BM_RosterLoad_Xlsx)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RosterLoad_Xls)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RosterCheckSave_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RosterCheckSave_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScoreCheckSave_SQLite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ScoreCheckSave_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(2);
