// Reading spreadsheets: a 100,000 × 20 workbook (.xlsx and CSV) and a 65,000 × 20 legacy workbook (.xls, the
// format's row limit), each with a mix of names, class labels, scores and dates as school sheets have.
// The files are made once under $OA_SHEET_BENCH_DIR (default /tmp/oa-sheet-bench), on the first run; the .xls
// is written by /usr/bin/python3 with xlwt (python3-xlwt), the reference writer, and is skipped without it.
// Budget (design.md): reading the .xlsx at least 10x faster than openpyxl's read-only mode on the same machine,
// in one run, every cell visited — bench/compare_readers.py times both as whole processes.
//
//   sheet_bench                    the Google Benchmark runs (cells/s, peak memory of the process)
//   sheet_bench --make             only make the files, print their paths (.xlsx, CSV, .xls)
//   sheet_bench --read FILE        read FILE once, print "seconds cells peak-MB" (for compare_readers.py)
//   sheet_bench --visit FILE       the same, then every cell's text visited through Sheet::forEachCell
#include "common/sheets/SheetReader.h"
#include "common/sheets/SheetWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>

using namespace oa;

namespace {

constexpr int kRows = 100000, kColumns = 20;

double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

QString dir()
{
    const QString d = qEnvironmentVariable("OA_SHEET_BENCH_DIR", QStringLiteral("/tmp/oa-sheet-bench"));
    QDir().mkpath(d);
    return d;
}

// Cell (r, c) of the generated sheet, as text and, where it is a number, as a number.
QString cellText(int r, int c, double* number)
{
    static const char* const kFamily[] = {"陈", "李", "黄", "张", "王", "林", "刘", "吴", "郑", "周"};
    static const char* const kGiven[] = {"嘉怡", "志强", "慧敏", "国华", "丽华", "建军", "子涵", "浩然"};
    *number = -1;
    if (r == 0) return c == 0 ? QStringLiteral("姓名") : c == 1 ? QStringLiteral("班别") : QStringLiteral("科目%1").arg(c);
    switch (c) {
    case 0: return QString::fromUtf8(kFamily[r % 10]) + QString::fromUtf8(kGiven[(r / 10) % 8]) + QString::number(r % 97);
    case 1: return QStringLiteral("%1班").arg(r % 12 + 1, 2, 10, QLatin1Char('0'));
    case 2: *number = r; return QString::number(r);
    default: *number = double((r * 7 + c * 13) % 1001) / 10.0; return QString::number(*number);
    }
}

QString makeXlsx()
{
    const QString path = dir() + QStringLiteral("/sheet-100000x20.xlsx");
    if (QFileInfo::exists(path)) return path;
    SheetWriter w;
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            double v;
            const QString t = cellText(r, c, &v);
            if (v >= 0) w.setCell(r, c, v);
            else w.setCell(r, c, t);
        }
    w.save(path);
    return path;
}

QString makeCsv()
{
    const QString path = dir() + QStringLiteral("/sheet-100000x20.csv");
    if (QFileInfo::exists(path)) return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (int r = 0; r <= kRows; ++r) {
        QStringList row;
        for (int c = 0; c < kColumns; ++c) {
            double v;
            row << cellText(r, c, &v);
        }
        f.write(row.join(QLatin1Char(',')).toUtf8() + "\r\n");
    }
    return path;
}

// Names, class labels, row numbers and scores, as compare_readers.py has always made it.
const char* const kXlwtScript = R"(
import sys, xlwt
book = xlwt.Workbook(encoding="utf-8")
ws = book.add_sheet("S")
family, given = "陈李黄张王林刘吴郑周", ["嘉怡", "志强", "慧敏", "国华", "丽华", "建军", "子涵", "浩然"]
for r in range(65001):
    for c in range(20):
        if r == 0:
            ws.write(r, c, "姓名" if c == 0 else "班别" if c == 1 else f"科目{c}")
        elif c == 0:
            ws.write(r, c, family[r % 10] + given[(r // 10) % 8] + str(r % 97))
        elif c == 1:
            ws.write(r, c, f"{r % 12 + 1:02d}班")
        elif c == 2:
            ws.write(r, c, r)
        else:
            ws.write(r, c, ((r * 7 + c * 13) % 1001) / 10.0)
    if r % 1000 == 0:
        ws.flush_row_data()
book.save(sys.argv[1])
)";

QString xlsError;

QString makeXls()
{
    const QString path = dir() + QStringLiteral("/sheet-65000x20.xls");
    if (QFileInfo::exists(path)) return path;
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kXlwtScript), path + QStringLiteral(".part")});
    if (!py.waitForFinished(600000) || py.exitCode() != 0) {
        xlsError = QString::fromUtf8(py.readAllStandardError()).trimmed();
        if (xlsError.isEmpty()) xlsError = QStringLiteral("python3 with xlwt did not finish");
        return path;
    }
    QFile::rename(path + QStringLiteral(".part"), path);
    return path;
}

void readFile(benchmark::State& state, const QString& path)
{
    if (!QFileInfo::exists(path)) {
        state.SkipWithError(("cannot make " + path + ": " + xlsError).toStdString().c_str());
        return;
    }
    qint64 cells = 0;
    for (auto _ : state) {
        const Sheet s = SheetReader::read(path, QStringLiteral("yyyy-M-d"));
        cells = s.cellCount();
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells/s"] = benchmark::Counter(double(cells), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = peakMb();
}

void BM_ReadXlsx_100000x20(benchmark::State& state) { readFile(state, makeXlsx()); }
void BM_ReadCsv_100000x20(benchmark::State& state) { readFile(state, makeCsv()); }
void BM_ReadXls_65000x20(benchmark::State& state) { readFile(state, makeXls()); }
BENCHMARK(BM_ReadXlsx_100000x20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadCsv_100000x20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadXls_65000x20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && QByteArray(argv[1]) == "--make") {
        std::printf("%s\n%s\n%s\n", qPrintable(makeXlsx()), qPrintable(makeCsv()), qPrintable(makeXls()));
        return 0;
    }
    if (argc == 3 && (QByteArray(argv[1]) == "--read" || QByteArray(argv[1]) == "--visit")) {
        QElapsedTimer t;
        t.start();
        try {
            const Sheet s = SheetReader::read(QString::fromLocal8Bit(argv[2]), QStringLiteral("yyyy-M-d"));
            // --visit reads every cell's text as the import's load does, as openpyxl's loop visits every value.
            qint64 chars = 0;
            if (QByteArray(argv[1]) == "--visit")
                for (int r = 0; r < s.rowCount(); ++r) s.forEachCell(r, [&](int, const QString& text) { chars += text.size(); });
            std::printf("%.3f %lld %.1f %lld\n", double(t.nsecsElapsed()) / 1e9, (long long)s.cellCount(), peakMb(), (long long)chars);
        } catch (const SheetError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
