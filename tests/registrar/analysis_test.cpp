// Score analysis figures on a small grade worked out by hand (analysis_support.h), the settings they depend
// on, the exported workbook read back, and the headless report.
#include "analysis_support.h"

#include "registrar/analysis/AnalysisExport.h"
#include "registrar/analysis/ReportCli.h"
#include "common/sheets/Sheet.h"

#include <QTemporaryDir>

namespace oa {
namespace {

using namespace analysistest;

// One table row as the screen shows it: 参考人数 平均分 最高分 最低分 及格率 优秀率 上线人数.
QStringList shown(const SubjectFigures& f)
{
    // The last cell is empty when the subject has no line, which keeps "no line" apart from zero
    // above it.
    return {QString::number(f.sat), analysis::average(f.average()), analysis::score(f.highest), analysis::score(f.lowest),
            analysis::rate(f.passRate()), analysis::rate(f.excellentRate()), f.hasLine ? QString::number(f.aboveLine) : QString()};
}

TEST(AnalysisDefinitions, CompetitionRanksShareAPlaceAndSkipTheNext)
{
    // Equal values share the best place, and the next distinct value skips by the size of the tie.
    // For example, in 80 95 95 60 80 the two 95s rank 1, the 80s rank 3 and 60 ranks 5. Ranks keep
    // the input order, and 0 is ranked like any other value.
    const struct { QVector<double> values; QVector<int> ranks; } cases[] = {
        {{}, {}},
        {{95}, {1}},
        {{95, 95, 90}, {1, 1, 3}},
        {{80, 95, 95, 60, 80}, {3, 1, 1, 5, 3}},
        {{0, 0}, {1, 1}},
    };
    // The case size is streamed so that failing cases can be told apart.
    for (const auto& c : cases) EXPECT_EQ(analysis::competitionRanks(c.values), c.ranks) << c.values.size();
}

TEST(AnalysisDefinitions, TextsRoundAveragesAndRatesAndLabelBands)
{
    // Averages show exactly two decimals and keep trailing zeros: 68.166666 → 68.17, 87 → 87.00.
    EXPECT_EQ(analysis::average(63.333333), QStringLiteral("63.33"));
    EXPECT_EQ(analysis::average(68.166666), QStringLiteral("68.17"));
    EXPECT_EQ(analysis::average(87), QStringLiteral("87.00"));
    // rate takes a percentage, not a fraction, and shows one decimal: 200/3 → 66.7%.
    EXPECT_EQ(analysis::rate(200.0 / 3), QStringLiteral("66.7%"));
    EXPECT_EQ(analysis::rate(100), QStringLiteral("100.0%"));
    EXPECT_EQ(analysis::rate(0), QStringLiteral("0.0%"));
    // Scores show no trailing zeros.
    EXPECT_EQ(analysis::score(71.5), QStringLiteral("71.5"));
    EXPECT_EQ(analysis::score(120), QStringLiteral("120"));
    // Positive changes carry a plus sign, and no comparison gives empty text.
    EXPECT_EQ(analysis::rankChange(3), QStringLiteral("+3"));
    EXPECT_EQ(analysis::rankChange(-2), QStringLiteral("-2"));
    EXPECT_EQ(analysis::rankChange(0), QStringLiteral("0"));
    EXPECT_EQ(analysis::rankChange(std::nullopt), QString());
    // bandLabel(full, i) names the i-th tenth of the full marks: of 100 the first band is 0-10,
    // and of 150 the last is 135-150.
    EXPECT_EQ(analysis::bandLabel(100, 0), QStringLiteral("0-10"));
    EXPECT_EQ(analysis::bandLabel(150, 9), QStringLiteral("135-150"));
}

// Each test gets a fresh database for the engine parameter, filled by fillGrade. analyse() builds
// a new ScoreAnalysis on the session each time and analyses kYear, kExam and kGrade, with an
// optional compare exam.
class ScoreAnalysisTest : public test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<test::SchoolDatabase>(GetParam());
        fillGrade(db->session());
    }
    Session& s() { return db->session(); }
    ScoreAnalysisResult analyse(const QString& compare = QString())
    {
        return ScoreAnalysis(s()).analyse({kYear, kExam, kGrade, compare});
    }
    std::unique_ptr<test::SchoolDatabase> db;
};

TEST_P(ScoreAnalysisTest, ClassBySubjectFiguresAndGradeRows)
{
    const ScoreAnalysisResult r = analyse();
    EXPECT_EQ(r.subjects, (QStringList{kChinese, kMaths}));
    EXPECT_EQ(r.classes, (QStringList{QStringLiteral("01班"), QStringLiteral("02班")}));
    struct Want { QString cls, subject; QStringList figures; int rank; };
    // The 全级 rows pool both classes. For 语文, 95+95+0+60+59.5+85 = 394.5, and 394.5/6 = 65.75. For
    // 数学, 102+72+71.5+110+10 = 365.5, and 365.5/5 = 73.1. Class rows come subject within class,
    // then the grade rows with rank 0. The rank orders the classes by average within each subject:
    // 语文 63.33 is below 68.17, so 01班 is 2nd.
    const QList<Want> want = {
        // 95 95 0; 李二's uncounted 100 is out; on the line 85: both 95s.
        {QStringLiteral("01班"), kChinese, {"3", "63.33", "95", "0", "66.7%", "66.7%", "2"}, 2},
        // 102 72 (王三's NULL is absent); pass 72 of 120, excellent 102; no line typed.
        {QStringLiteral("01班"), kMaths, {"2", "87.00", "102", "72", "100.0%", "50.0%", ""}, 1},
        // 60 59.5 85: 60 passes, 59.5 does not; 85 is excellent and on the line.
        {QStringLiteral("02班"), kChinese, {"3", "68.17", "85", "59.5", "66.7%", "33.3%", "1"}, 1},
        // 71.5 110 10: 71.5 is below 72.
        {QStringLiteral("02班"), kMaths, {"3", "63.83", "110", "10", "33.3%", "33.3%", ""}, 2},
        {QStringLiteral("全级"), kChinese, {"6", "65.75", "95", "0", "66.7%", "50.0%", "3"}, 0},
        {QStringLiteral("全级"), kMaths, {"5", "73.10", "110", "10", "60.0%", "40.0%", ""}, 0},
    };
    // ASSERT stops the test before indexing past the end if the row count differs.
    ASSERT_EQ(r.classRows.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.classRows[i].cls, want[i].cls);
        EXPECT_EQ(r.classRows[i].subject, want[i].subject);
        EXPECT_EQ(shown(r.classRows[i].f), want[i].figures);
        EXPECT_EQ(r.classRows[i].rank, want[i].rank);
    }
}

TEST_P(ScoreAnalysisTest, StudentsRankedOnCountedTotalsWithTiesAndChanges)
{
    const ScoreAnalysisResult r = analyse(kMonthly);
    ASSERT_TRUE(r.compared);
    struct Want { QString name; QString total; int classRank, gradeRank, compareRank; QString change; };
    // The change is compareRank minus gradeRank: 2 − 1 = +1 for first place, and 1 − 4 = −3 for
    // the 95 that led the monthly exam. The two 95 totals share grade rank 4, so 72 is 6th. Ties
    // are listed in class order.
    const QList<Want> want = {
        {QStringLiteral("陈一"), "197", 1, 1, 2, "+1"},
        {QStringLiteral("周六"), "169.5", 1, 2, 4, "+2"},
        {QStringLiteral("黄五"), "131.5", 2, 3, 3, "0"},
        {QStringLiteral("王三"), "95", 2, 4, 1, "-3"},
        {QStringLiteral("郑八"), "95", 3, 4, 5, "+1"},
        {QStringLiteral("赵四"), "72", 3, 6, 6, "0"},
        // Unranked last, in class and number order: an uncounted student and one without any score.
        {QStringLiteral("李二"), "", 0, 0, 0, ""},
        {QStringLiteral("吴七"), "", 0, 0, 0, ""},
    };
    ASSERT_EQ(r.students.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const StudentFigures& st = r.students[i];
        EXPECT_EQ(st.name, want[i].name);
        // An uncounted student's total is compared as empty text.
        EXPECT_EQ(st.counted ? analysis::score(st.total) : QString(), want[i].total);
        EXPECT_EQ(st.classRank, want[i].classRank);
        EXPECT_EQ(st.gradeRank, want[i].gradeRank);
        EXPECT_EQ(st.compareRank, want[i].compareRank);
        EXPECT_EQ(analysis::rankChange(st.rankChange()), want[i].change);
    }
    // A subject absent from the exam never enters a student's scores.
    EXPECT_FALSE(r.students[0].scores.contains(QStringLiteral("数学开卷")));
    EXPECT_FALSE(r.students[3].scores.contains(kMaths));   // 王三's NULL
    EXPECT_TRUE(r.students[5].scores.contains(kChinese));  // 赵四's 0 is a score
    // Without a second exam there is no change.
    EXPECT_FALSE(analyse().students[0].rankChange().has_value());
}

TEST_P(ScoreAnalysisTest, TeachersGetEachClassAndTheirSum)
{
    const ScoreAnalysisResult r = analyse();
    struct Want { QString teacher, subject, cls; QString sat, average; };
    // The class teacher's row is not a subject; an empty teacher and a doubled row count nothing twice.
    const QList<Want> want = {
        {QStringLiteral("张老师"), kMaths, QStringLiteral("01班"), "2", "87.00"},
        {QStringLiteral("李老师"), kChinese, QStringLiteral("01班"), "3", "63.33"},
        {QStringLiteral("李老师"), kChinese, QStringLiteral("02班"), "3", "68.17"},
        {QStringLiteral("李老师"), kChinese, QStringLiteral("合计"), "6", "65.75"},
        {QStringLiteral("王老师"), kMaths, QStringLiteral("02班"), "3", "63.83"},
    };
    // A teacher's classes are listed under that teacher, followed by a 合计 row only when there are
    // two distinct classes. The doubled 数学 row yields a single 01班 row and no sum, and the 合计 row
    // pools 3 + 3 = 6 scores.
    ASSERT_EQ(r.teacherRows.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const TeacherFigures& t = r.teacherRows[i];
        EXPECT_EQ(t.teacher, want[i].teacher);
        EXPECT_EQ(t.subject, want[i].subject);
        EXPECT_EQ(t.cls, want[i].cls);
        EXPECT_EQ(QString::number(t.f.sat), want[i].sat);
        EXPECT_EQ(analysis::average(t.f.average()), want[i].average);
    }
    // The sum row carries every figure of the pooled scores. It equals the grade's 语文 row, because
    // this teacher has both classes.
    EXPECT_EQ(shown(r.teacherRows[3].f), (QStringList{"6", "65.75", "95", "0", "66.7%", "50.0%", "3"}));
}

TEST_P(ScoreAnalysisTest, DistributionInTenthsOfFullMarks)
{
    const ScoreAnalysisResult r = analyse();
    // There is one entry per subject, in r.subjects order.
    ASSERT_EQ(r.distribution.size(), 2);
    // 语文 of 100: 0 | 59.5 | 60 | 85 | 95 95.
    EXPECT_EQ(r.distribution[0].bands, (QVector<int>{1, 0, 0, 0, 0, 1, 1, 0, 1, 2}));
    // 数学 of 120, bands of 12: 10 | 71.5 | 72 | 102 | 110.
    EXPECT_EQ(r.distribution[1].fullMarks, 120);
    // With bands of 12, 72/12 = 6 puts 72 in band 6 while 71.5 stays in band 5, and 110 falls in
    // band 9 (108–120).
    EXPECT_EQ(r.distribution[1].bands, (QVector<int>{1, 0, 0, 0, 0, 1, 1, 0, 1, 1}));
}

TEST_P(ScoreAnalysisTest, FullMarksAndThresholdsAreStoredAndChecked)
{
    ScoreAnalysis a(s());
    EXPECT_EQ(a.fullMarks(kYear, kGrade, kChinese), 100);
    EXPECT_EQ(a.fullMarks(kYear, kGrade, kMaths), 120);
    // Full marks are keyed by year, grade and subject; another grade or year falls back to 100.
    EXPECT_EQ(a.fullMarks(kYear, QStringLiteral("初二级"), kMaths), 100);
    EXPECT_EQ(a.fullMarks(QStringLiteral("2025-2026"), kGrade, kMaths), 100);
    // Set again: one row, the new value.
    EXPECT_TRUE(a.setFullMarks(kYear, kGrade, kMaths, 150));
    EXPECT_EQ(a.fullMarks(kYear, kGrade, kMaths), 150);
    // Counting rows by setting name shows that setting the value again replaced the row instead of
    // adding one.
    EXPECT_EQ(s().scalar(QStringLiteral("select count(*) from varset where name='成绩分析满分'")).toInt(), 1);
    // Values outside 1..1000 are refused and leave 150 in place.
    for (int bad : {0, -5, 1001}) EXPECT_FALSE(a.setFullMarks(kYear, kGrade, kMaths, bad)) << bad;
    EXPECT_EQ(a.fullMarks(kYear, kGrade, kMaths), 150);

    EXPECT_EQ(a.thresholds().pass, 60);
    EXPECT_EQ(a.thresholds().excellent, 85);
    // Pairs are refused when pass is 0, when excellent is above 100, or when excellent is below
    // pass. A refused call keeps the last accepted pair, so only 50/90 is kept.
    const struct { int pass, excellent; bool ok; } cases[] = {{0, 85, false}, {60, 101, false}, {90, 80, false}, {50, 90, true}};
    for (const auto& c : cases) EXPECT_EQ(a.setThresholds(c.pass, c.excellent), c.ok) << c.pass << "/" << c.excellent;
    EXPECT_EQ(a.thresholds().pass, 50);
    EXPECT_EQ(a.thresholds().excellent, 90);
    // 数学 is set back to 120 so that its figures match fillGrade before the analysis runs with the
    // new thresholds.
    a.setFullMarks(kYear, kGrade, kMaths, 120);
    // 语文 of the grade: 95 95 0 60 59.5 85 — five reach 50, two reach 90.
    const ScoreAnalysisResult r = analyse();
    // Index 4 is the grade's 语文 row, after the four class rows. 5/6 = 83.3% and 2/6 = 33.3%.
    const ClassFigures& grade = r.classRows[4];
    ASSERT_EQ(grade.cls, QStringLiteral("全级"));
    EXPECT_EQ(analysis::rate(grade.f.passRate()), QStringLiteral("83.3%"));
    EXPECT_EQ(analysis::rate(grade.f.excellentRate()), QStringLiteral("33.3%"));
}

TEST_P(ScoreAnalysisTest, ScoresOfAnExamAreFoundOnlyWhereCounted)
{
    ScoreAnalysis a(s());
    EXPECT_TRUE(a.hasScores(kYear, kExam, kGrade));
    // An exam counts as scored when only 语文 has rows.
    EXPECT_TRUE(a.hasScores(kYear, kMonthly, kGrade));
    EXPECT_FALSE(a.hasScores(kYear, QStringLiteral("期末考试"), kGrade));
    // Only an uncounted score: nothing to analyse.
    addScore(s(), QStringLiteral("01班"), 2, QStringLiteral("李二"), kChinese, 70, QStringLiteral("期末考试"), QStringLiteral("否"));
    EXPECT_FALSE(a.hasScores(kYear, QStringLiteral("期末考试"), kGrade));
    // Analysing an exam with only uncounted rows yields empty class rows and distribution instead
    // of failing.
    const ScoreAnalysisResult r = a.analyse({kYear, QStringLiteral("期末考试"), kGrade, QString()});
    EXPECT_TRUE(r.classRows.isEmpty());
    EXPECT_TRUE(r.distribution.isEmpty());
}

TEST_P(ScoreAnalysisTest, ExportWritesFourSheetsWithChartsAndTheFigures)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("分析.xlsx"));
    const ScoreAnalysisResult r = analyse(kMonthly);
    exportAnalysis(r, file);

    const QByteArray book = zipPart(file, QStringLiteral("xl/workbook.xml"));
    const QString bookText = QString::fromUtf8(book);
    const QStringList names = {QStringLiteral("班级科目"), QStringLiteral("科任"), QStringLiteral("学生名次"), QStringLiteral("分数段")};
    qsizetype at = 0;
    // Each name is searched from the previous match, so the four sheets must appear in this order
    // in workbook.xml. EXPECT_GT(found, at - 1) means found ≥ at, so a missing name (−1) fails.
    for (const QString& n : names) {
        const qsizetype found = bookText.indexOf(QStringLiteral("name=\"%1\"").arg(n), at);
        EXPECT_GT(found, at - 1) << n.toStdString();
        at = found;
    }
    const QStringList parts = zipNames(file);
    // All three chart parts are present with a comparison; the next test shows that chart3 needs
    // one.
    for (const char* chart : {"xl/charts/chart1.xml", "xl/charts/chart2.xml", "xl/charts/chart3.xml"})
        EXPECT_TRUE(parts.contains(QString::fromLatin1(chart))) << chart;

    const QList<QStringList> s1 = readSheet(file, 1);
    ASSERT_GE(s1.size(), 7);
    // The sheet header is checked against classSheetHeader, and classSheetHeader against the
    // literal titles.
    EXPECT_EQ(s1[0].mid(0, 10), classSheetHeader());
    EXPECT_EQ(classSheetHeader(), (QStringList{"班别", "科目", "参考人数", "平均分", "最高分", "最低分", "及格率", "优秀率", "上线人数", "名次"}));
    // Averages to two decimals, rates as fractions shown as percentages to one decimal.
    EXPECT_EQ(s1[1].mid(0, 10), (QStringList{"01班", "语文", "3", "63.33", "95", "0", "0.667", "0.667", "2", "2"}));
    // Cells come back through readSheet's twelve-digit formatting, so 87.00 reads as 87 and a 50%
    // rate as 0.5; 数学 has no line, so its 上线人数 cell is empty.
    EXPECT_EQ(s1[2].mid(0, 9), (QStringList{"01班", "数学", "2", "87", "102", "72", "1", "0.5", ""}));
    EXPECT_EQ(s1[6], (QStringList{"全级", "数学", "5", "73.1", "110", "10", "0.6", "0.4"}));   // no line, no rank
    // The averages block the class chart draws from.
    EXPECT_EQ(s1[0].mid(11, 3), (QStringList{"平均分", "语文", "数学"}));
    // Row 2 of the averages block is 02班, after the block's header row and 01班.
    EXPECT_EQ(s1[2].mid(11, 3), (QStringList{"02班", "68.17", "63.83"}));

    const QList<QStringList> s2 = readSheet(file, 2);
    // The header plus the five teacher rows.
    ASSERT_EQ(s2.size(), 6);
    EXPECT_EQ(s2[0], teacherSheetHeader());
    EXPECT_EQ(s2[4].mid(0, 5), (QStringList{"李老师", "语文", "合计", "6", "65.75"}));

    const QList<QStringList> s3 = readSheet(file, 3);
    // The header plus the eight students.
    ASSERT_EQ(s3.size(), 9);
    EXPECT_EQ(s3[0], (QStringList{"班别", "学号", "姓名", "语文", "数学", "总分", "班名次", "级名次", "对比级名次", "名次变化"}));
    // The +1 change is written as the number 1.
    EXPECT_EQ(s3[1], (QStringList{"01班", "1", "陈一", "95", "102", "197", "1", "1", "2", "1"}));
    EXPECT_EQ(s3[4], (QStringList{"01班", "3", "王三", "95", "", "95", "2", "4", "1", "-3"}));
    // The uncounted student's row stops after the name: no scores, total or ranks are written, and
    // readSheet does not pad.
    EXPECT_EQ(s3[7].mid(0, 3), (QStringList{"01班", "2", "李二"}));
    EXPECT_EQ(s3[7].size(), 3);

    const QList<QStringList> s4 = readSheet(file, 4);
    // The header plus one row per subject, each row holding subject, full marks and ten band
    // counts.
    ASSERT_EQ(s4.size(), 3);
    EXPECT_EQ(s4[0].mid(0, 3), (QStringList{"科目", "满分", "0-10%"}));
    EXPECT_EQ(s4[2], (QStringList{"数学", "120", "1", "0", "0", "0", "0", "1", "1", "0", "1", "1"}));
}

TEST_P(ScoreAnalysisTest, ExportWithoutComparisonHasNoRankChangeChart)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.xlsx"));
    exportAnalysis(analyse(), file);
    const QStringList parts = zipNames(file);
    EXPECT_TRUE(parts.contains(QStringLiteral("xl/charts/chart2.xml")));
    EXPECT_FALSE(parts.contains(QStringLiteral("xl/charts/chart3.xml")));
    // Without a comparison the two comparison columns are dropped, so the student header has 8
    // cells instead of 10.
    EXPECT_EQ(readSheet(file, 3).value(0).size(), 8);
    // An unwritable path throws SheetError.
    EXPECT_THROW(exportAnalysis(analyse(), dir.filePath(QStringLiteral("missing/folder/a.xlsx"))), SheetError);
}

TEST_P(ScoreAnalysisTest, ReportCommandWritesTheWorkbookOrRefuses)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.xlsx"));
    const ConnectionUrl u = db->url();
    // SQLite is reached by file path, and PostgreSQL by the test URL plus this database's schema.
    const QString url = u.engine == Engine::SQLite ? QStringLiteral("sqlite:") + u.path
                                                   : test::pgUrl() + QStringLiteral("?schema=") + u.schema;
    // Runs the command with captured streams and flushes them so the error text is complete before
    // it is checked; returns the exit code.
    auto run = [&](const QStringList& extra, QString* errText = nullptr) {
        QString o, e;
        QTextStream out(&o), err(&e);
        const int rc = runReportCli(QStringList{QStringLiteral("registrar"), QStringLiteral("--database"), url} + extra, out, err);
        out.flush();
        err.flush();
        if (errText) *errText = e;
        return rc;
    };
    const QStringList base = {"--report", "scores", "--year", kYear, "--exam", kExam, "--grade", kGrade};
    // A valid run exits 0 and writes the comparison column.
    ASSERT_EQ(run(base + QStringList{"--compare", kMonthly, "--output", file}), 0);
    EXPECT_EQ(readSheet(file, 3).value(0).value(9), QStringLiteral("名次变化"));
    EXPECT_EQ(readSheet(file, 1).value(1).mid(0, 4), (QStringList{"01班", "语文", "3", "63.33"}));

    QString e;
    // Each refusal exits with 2, and its message contains the given text. The cases are an unknown
    // report, a missing --year, a missing --output, a grade without data named back, comparing an
    // exam with itself, a current or compare exam without scores, and a trailing argument.
    const struct { QStringList args; const char* says; } refused[] = {
        {{"--report", "marks", "--year", kYear, "--exam", kExam, "--grade", kGrade, "--output", file}, "--report"},
        {{"--report", "scores", "--exam", kExam, "--grade", kGrade, "--output", file}, "--year"},
        {base, "--output"},
        {{"--report", "scores", "--year", kYear, "--exam", kExam, "--grade", "高三级", "--output", file}, "高三级"},
        {base + QStringList{"--compare", kExam, "--output", file}, "同一次"},
        {{"--report", "scores", "--year", kYear, "--exam", "期末考试", "--grade", kGrade, "--output", file}, "没有成绩"},
        {base + QStringList{"--compare", "期末考试", "--output", file}, "没有成绩"},
        {base + QStringList{"--output", file, "extra"}, "多余"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(run(c.args, &e), 2) << c.says;
        EXPECT_TRUE(e.contains(QString::fromUtf8(c.says))) << e.toStdString();
    }
    // A write failure exits with 3, apart from the argument refusals.
    EXPECT_EQ(run(base + QStringList{"--output", dir.filePath(QStringLiteral("no/such/dir.xlsx"))}, &e), 3);
    EXPECT_TRUE(isReportCommand({"registrar", "--report", "scores"}));
    EXPECT_FALSE(isReportCommand({"registrar", "--import", "roster"}));
}

}  // namespace
OA_INSTANTIATE_ENGINES(ScoreAnalysisTest);
}  // namespace oa
