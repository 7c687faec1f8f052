// Maintenance and documents at school size: cleanup and initialisation over 200,000 score rows, exporting
// 500 documents of 1 MB (peak memory must stay flat: the documents are streamed), and 50 photos of
// 4000 × 3000 scaled to 1024. Run with OA_TEST_PG_URL set to include PostgreSQL.
#include "TestDb.h"

#include "common/files/BlobExporter.h"
#include "common/ui/Prompter.h"
#include "registrar/documents/DocumentExport.h"
#include "registrar/documents/PhotoUpload.h"
#include "registrar/system/Cleanup.h"
#include "registrar/system/SystemSettings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace oa;
using namespace oa::test;

namespace {

// Returns true after marking the run skipped when PostgreSQL is requested without a URL; SQLite
// never skips.
bool skipWithoutPg(benchmark::State& state, Engine e)
{
    if (e == Engine::PostgreSQL && pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return true;
    }
    return false;
}

// 200,000 rows in 2,000 groups of 100; every other group holds only zeros.
void fillScores(Session& s, int rows)
{
    // Worked example: g = 3 gives 考试3 with score 3 % 100 + 1 = 4; g = 2002 gives 考试2 with score 0,
    // since 2 is even. Rows sharing g % 2000 form a group, so 200,000 rows make 2,000 groups of
    // 100, and the 1,000 even groups (100,000 rows) hold only zeros.
    const QString select = QStringLiteral(
        "select '2026-2027','初一级','01班',g,'学生','考试'||(g%2000),'语文',"
        "case when (g%2000)%2=0 then 0 else g%100+1 end");
    // PostgreSQL counts 1..n with generate_series; SQLite counts up with a recursive CTE feeding
    // the same select.
    if (s.engine() == Engine::PostgreSQL)
        s.exec(QStringLiteral("insert into stuscore(Years,grade,class,Number,Uname,TestName,subject,score) ") + select
                   + QStringLiteral(" from generate_series(1,:n) g"),
               {{QStringLiteral("n"), rows}});
    else
        s.exec(QStringLiteral("with recursive n(g) as (select 1 union all select g+1 from n where g<:n) "
                              "insert into stuscore(Years,grade,class,Number,Uname,TestName,subject,score) ")
                   + select + QStringLiteral(" from n"),
               {{QStringLiteral("n"), rows}});
}

void cleanup(benchmark::State& state, Engine e)
{
    if (skipWithoutPg(state, e)) return;
    SchoolDatabase db(e);
    Session& s = db.session();
    int deleted = 0;
    for (auto _ : state) {
        // Emptying and refilling are untimed, so every cleanup works on the same fresh 200,000
        // rows.
        state.PauseTiming();
        s.exec(QStringLiteral("delete from stuscore"));
        fillScores(s, 200000);
        ScriptedPrompter p;
        p.answer(true);
        state.ResumeTiming();
        // Only Cleanup and its clearEmptyGroups run are timed; rows_deleted reports the last
        // iteration.
        Cleanup c(s, p);
        deleted = c.clearEmptyGroups().rows;
    }
    state.counters["rows_deleted"] = deleted;
}

void initialise(benchmark::State& state, Engine e)
{
    if (skipWithoutPg(state, e)) return;
    SchoolDatabase db(e);
    Session& s = db.session();
    int deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The untimed setup adds 200,000 score rows and sets the shuoming text of the subjectid
        // varset row before each initialisation.
        fillScores(s, 200000);
        s.exec(QStringLiteral("update varset set shuoming='备课文件的ID' where name='subjectid'"));
        ScriptedPrompter p;
        // A text answer and then yes, queued before timing resumes.
        p.answer(QStringLiteral("50715071")).answer(true);
        state.ResumeTiming();
        const auto r = SystemSettings(s, p).initialise({false, true, false});
        deleted = 0;
        // Sums the per-table counts of the result, reset each iteration, so the counter shows the
        // last run.
        for (const auto& d : r.deleted) deleted += d.second;
        if (!r.done) state.SkipWithError(r.error.toStdString().c_str());
    }
    state.counters["rows_deleted"] = deleted;
}

// Peak resident memory since the last reset (Linux: VmHWM, reset through clear_refs).
long peakKb()
{
    // Without /proc the stream never yields a line and the function returns -1.
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
void resetPeak()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

void exportDocuments(benchmark::State& state, Engine e)
{
    if (skipWithoutPg(state, e)) return;
    SchoolDatabase db(e);
    Session& s = db.session();
    s.exec(QStringLiteral("insert into varset(name, vid, vname) values('xueqi', 1, '2026-2027')"));
    // One 1 MiB buffer of random bytes serves all 500 documents; setting its first byte to i makes
    // each one differ.
    QByteArray blob(1 << 20, '\0');
    for (int i = 0; i < blob.size(); ++i) blob[i] = char(QRandomGenerator::global()->bounded(256));
    for (int i = 0; i < 500; ++i) {
        s.exec(QStringLiteral("insert into yinshua(xueqi, grade, subject, title) values('2026-2027', '行政', :s, 't')"),
               {{QStringLiteral("s"), QStringLiteral("科目%1").arg(i % 10)}});
        // The new document's id is read back as max(id) right after its insert, and its file row
        // points at it through ziliaoID.
        const int id = s.scalar(QStringLiteral("select max(id) from yinshua")).toInt();
        blob[0] = char(i);
        s.exec(QStringLiteral("insert into yinshuaFile(ziliaoID, FileName, filevalue) values(:id, :n, :v)"),
               {{QStringLiteral("id"), id}, {QStringLiteral("n"), QStringLiteral("文件%1.doc").arg(i)}, {QStringLiteral("v"), blob}});
    }
    // Freed before measuring, so the buffer is not part of the resident set the export starts
    // from.
    blob = QByteArray();
    long before = 0, peak = 0;
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The folder and prompter are fresh each iteration, and the peak is reset and read with
        // timing paused, so only the export is timed.
        QTemporaryDir out;
        ScriptedPrompter p;
        p.answer(QStringList{QDir(out.path()).filePath(QStringLiteral("x")), QStringLiteral("文件名 (*)")});
        resetPeak();
        before = peakKb();
        state.ResumeTiming();
        written = DocumentExport(s, p).run(DocumentKind::Printing, QStringLiteral("2026-2027"), QStringLiteral("行政")).written;
        state.PauseTiming();
        // Compared with before, this shows how far the export raised resident memory; both are kB
        // until divided by 1024 below.
        peak = peakKb();
        state.ResumeTiming();
    }
    state.counters["files"] = written;
    state.counters["rss_before_MB"] = double(before) / 1024.0;
    state.counters["peak_rss_MB"] = double(peak) / 1024.0;
    state.counters["MB_written"] = benchmark::Counter(double(written), benchmark::Counter::kIsRate);
}

void photos(benchmark::State& state, Engine e)
{
    if (skipWithoutPg(state, e)) return;
    SchoolDatabase db(e);
    Session& s = db.session();
    s.exec(QStringLiteral("insert into gonggao(ftype, Title) values('校园活动剪影', '运动会')"));
    const int theme = s.scalar(QStringLiteral("select max(id) from gonggao")).toInt();
    // A photo-like picture: smooth colour with noise, so the JPEG is of a camera's size.
    QTemporaryDir dir;
    // 4000 × 3000 = 12 megapixels. Colour rises slowly with x, y and x + y, up to 23 of noise is
    // added to red and green, and & 255 wraps each channel into a byte.
    QImage img(4000, 3000, QImage::Format_RGB32);
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgb((x / 16 + rng->bounded(24)) & 255, (y / 12 + rng->bounded(24)) & 255, ((x + y) / 28) & 255);
    }
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    // Saved once at quality 90, after which the in-memory image is dropped; the 50 inputs are
    // byte-for-byte copies with an upper-case extension.
    img.save(path, "JPG", 90);
    img = QImage();
    QStringList files;
    for (int i = 0; i < 50; ++i) {
        const QString copy = dir.filePath(QStringLiteral("photo%1.JPG").arg(i));
        QFile::copy(path, copy);
        files << copy;
    }
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing gonggaopic untimed means every iteration stores its photos into an empty table.
        s.exec(QStringLiteral("delete from gonggaopic"));
        ScriptedPrompter p;
        state.ResumeTiming();
        // The size is passed as the text "1024"; stored is the count this upload reports.
        stored = PhotoUpload(s, p).upload(theme, QStringLiteral("运动会"), QStringLiteral("1024"), files).stored;
    }
    state.counters["photos"] = stored;
    // Size of the single source JPEG in MiB, reported beside the time.
    state.counters["photo_MB"] = double(QFile(path).size()) / 1048576.0;
}

void BM_Cleanup200k_SQLite(benchmark::State& st) { cleanup(st, Engine::SQLite); }
void BM_Cleanup200k_PostgreSQL(benchmark::State& st) { cleanup(st, Engine::PostgreSQL); }
void BM_Initialise200k_SQLite(benchmark::State& st) { initialise(st, Engine::SQLite); }
void BM_Initialise200k_PostgreSQL(benchmark::State& st) { initialise(st, Engine::PostgreSQL); }
void BM_Export500x1MB_SQLite(benchmark::State& st) { exportDocuments(st, Engine::SQLite); }
void BM_Export500x1MB_PostgreSQL(benchmark::State& st) { exportDocuments(st, Engine::PostgreSQL); }
void BM_Photos50x12MP_SQLite(benchmark::State& st) { photos(st, Engine::SQLite); }

}  // namespace

BENCHMARK(BM_Cleanup200k_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cleanup200k_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Initialise200k_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Initialise200k_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Export500x1MB_SQLite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Export500x1MB_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Photos50x12MP_SQLite)->Unit(benchmark::kMillisecond)->Iterations(2);
