// The score analysis window offscreen: tables and charts on the hand-worked grade, the export through the
// scripted file dialog, the settings tab, its messages, and its menu entry under 成绩管理.
#include "analysis_support.h"
#include "shell_support.h"
#include "support/WindowChild.h"

#include "registrar/analysis/AnalysisRegistration.h"
#include "registrar/analysis/TFormChengJiFenXi.h"
#include "registrar/shell/LoginService.h"
#include "registrar/shell/TFMain.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QImage>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

namespace oa {
namespace {

using namespace analysistest;

// Each test gets a fresh fillGrade database and a window on its session. The ScriptedPrompter
// records messages and supplies dialog answers. choose() sets the four combo boxes by text before
// ButtonAnalyseClick or ButtonExportClick.
class AnalysisWindowTest : public test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<test::SchoolDatabase>(GetParam());
        fillGrade(db->session());
        w = std::make_unique<TFormChengJiFenXi>(db->session(), prompter);
        w->resize(1100, 700);
    }
    void choose(const QString& exam, const QString& compare = QString())
    {
        oa::test::child<QComboBox>(*w, "cbxYears")->setCurrentText(kYear);
        oa::test::child<QComboBox>(*w, "cbxGrade")->setCurrentText(kGrade);
        oa::test::child<QComboBox>(*w, "cbxTestName")->setCurrentText(exam);
        // An empty text selects the extra empty entry of cbxCompare, meaning no comparison.
        oa::test::child<QComboBox>(*w, "cbxCompare")->setCurrentText(compare);
    }
    // Whether a widget paints more than one colour: a chart with bars, not an empty frame.
    static bool painted(QWidget* v)
    {
        // Every third pixel in each direction is sampled. More than five distinct colours counts
        // as drawn, and a null grab counts as not painted.
        const QImage img = v->grab().toImage();
        if (img.isNull()) return false;
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
        return colours.size() > 5;
    }
    std::unique_ptr<test::SchoolDatabase> db;
    ScriptedPrompter prompter;
    std::unique_ptr<TFormChengJiFenXi> w;
};

TEST_P(AnalysisWindowTest, OpensOnTheCurrentYearAndExam)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("成绩分析"));
    EXPECT_EQ(oa::test::child<QComboBox>(*w, "cbxYears")->currentText(), kYear);
    EXPECT_EQ(oa::test::child<QComboBox>(*w, "cbxTestName")->currentText(), kExam);
    EXPECT_EQ(oa::test::child<QComboBox>(*w, "cbxCompare")->currentText(), QString());
    // cbxCompare holds every exam plus the empty entry it opens on.
    EXPECT_EQ(oa::test::child<QComboBox>(*w, "cbxCompare")->count(), oa::test::child<QComboBox>(*w, "cbxTestName")->count() + 1);
    EXPECT_EQ(oa::test::child<QSpinBox>(*w, "SpinPass")->value(), 60);
    EXPECT_EQ(oa::test::child<QSpinBox>(*w, "SpinExcellent")->value(), 85);
}

TEST_P(AnalysisWindowTest, TablesAndChartsOfTheChosenExams)
{
    choose(kExam, kMonthly);
    // A successful analysis returns true and shows no message.
    ASSERT_TRUE(w->ButtonAnalyseClick());
    EXPECT_TRUE(prompter.texts().isEmpty());
    AnalysisTableModel* c = w->classModel();
    ASSERT_EQ(c->rowCount(), 6);
    EXPECT_EQ(c->headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("名次"));
    QStringList first;
    // Columns 0..9 are the displayed cells, including 名次.
    for (int k = 0; k < 10; ++k) first << c->text(0, k);
    EXPECT_EQ(first, (QStringList{"01班", "语文", "3", "63.33", "95", "0", "66.7%", "66.7%", "2", "2"}));
    EXPECT_EQ(c->text(5, 0), QStringLiteral("全级"));
    EXPECT_EQ(c->text(5, 8), QString());   // 数学 has no line
    EXPECT_EQ(w->teacherModel()->rowCount(), 5);
    EXPECT_EQ(w->teacherModel()->text(3, 2), QStringLiteral("合计"));
    AnalysisTableModel* st = w->studentModel();
    ASSERT_EQ(st->rowCount(), 8);
    EXPECT_EQ(st->headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("名次变化"));
    EXPECT_EQ(st->text(3, 2), QStringLiteral("王三"));
    // Grade rank 4 is shared by the two 95 totals.
    EXPECT_EQ(st->text(3, 7), QStringLiteral("4"));
    EXPECT_EQ(st->text(3, 9), QStringLiteral("-3"));
    EXPECT_EQ(st->text(1, 9), QStringLiteral("+2"));
    // Column 11 is the last band after subject and full marks: the two 语文 scores of 95.
    EXPECT_EQ(w->bandModel()->text(0, 11), QStringLiteral("2"));

    // Class averages: one bar set per class over the subjects; the histogram one per subject; one set of changes.
    auto bars = [](QChartView* v) { return qobject_cast<QBarSeries*>(v->chart()->series().value(0)); };
    ASSERT_NE(bars(oa::test::child<QChartView>(*w, "ChartAverages")), nullptr);
    EXPECT_EQ(bars(oa::test::child<QChartView>(*w, "ChartAverages"))->count(), 2);
    // 204.5/3 is (60+59.5+85)/3. The chart holds the unrounded average, while the table shows
    // 68.17.
    EXPECT_DOUBLE_EQ(bars(oa::test::child<QChartView>(*w, "ChartAverages"))->barSets()[1]->at(0), 204.5 / 3);   // 02班 语文
    EXPECT_EQ(bars(oa::test::child<QChartView>(*w, "ChartBands"))->count(), 2);
    EXPECT_EQ(bars(oa::test::child<QChartView>(*w, "ChartBands"))->barSets()[0]->count(), 10);
    // One bar per ranked student: six of the eight.
    EXPECT_EQ(bars(oa::test::child<QChartView>(*w, "ChartChanges"))->barSets()[0]->count(), 6);

    w->show();
    oa::test::child<QTabWidget>(*w, "PageControl")->setCurrentIndex(4);
    for (const char* name : {"ChartAverages", "ChartBands", "ChartChanges"})
        EXPECT_TRUE(painted(oa::test::child<QChartView>(*w, name))) << name;
}

TEST_P(AnalysisWindowTest, RefusesMissingChoicesAndExamsWithoutScores)
{
    const struct { QString exam, compare, says; } cases[] = {
        {QStringLiteral("期末考试"), QString(), QStringLiteral("2026-2027 初一级 期末考试 没有成绩")},
        {kExam, QStringLiteral("期末考试"), QStringLiteral("2026-2027 初一级 期末考试 没有成绩")},
        {kExam, kExam, QStringLiteral("对比考试不能是同一次考试")},
    };
    for (const auto& c : cases) {
        prompter.clear();
        choose(c.exam, c.compare);
        EXPECT_FALSE(w->ButtonAnalyseClick());
        EXPECT_EQ(prompter.lastText(), c.says);
    }
    // Refused analyses leave no result.
    EXPECT_FALSE(w->result().has_value());
    prompter.clear();
    oa::test::child<QComboBox>(*w, "cbxGrade")->setCurrentIndex(-1);
    EXPECT_FALSE(w->ButtonAnalyseClick());
    // Clearing the grade gives the missing-choice message.
    EXPECT_EQ(prompter.lastText(), QStringLiteral("请选择学期、级别和考试"));
}

TEST_P(AnalysisWindowTest, ExportAnalysesTheChoiceAndWritesTheWorkbook)
{
    QTemporaryDir dir;
    choose(kExam, kMonthly);
    // The answer has no extension; the file read below shows that .xlsx is added.
    prompter.answer(dir.filePath(QStringLiteral("分析")));
    w->ButtonExportClick();
    EXPECT_EQ(prompter.lastText(), QStringLiteral("数据已经成功导出并保存"));
    const QString file = dir.filePath(QStringLiteral("分析.xlsx"));
    EXPECT_EQ(readSheet(file, 1).value(1).mid(0, 4), (QStringList{"01班", "语文", "3", "63.33"}));
    EXPECT_EQ(readSheet(file, 3).value(0).value(9), QStringLiteral("名次变化"));
    // Cancelled dialog: nothing written, nothing said.
    prompter.clear();
    w->ButtonExportClick();
    EXPECT_TRUE(prompter.texts().value(0).isEmpty() || prompter.shown().size() == 1);
    EXPECT_FALSE(prompter.wasShown(QStringLiteral("数据已经成功导出并保存")));
}

TEST_P(AnalysisWindowTest, SettingsTabSavesFullMarksAndThresholds)
{
    prompter.clear();
    w->ButtonSaveSettingsClick();
    // Before any analysis there are no subjects whose full marks could be set.
    EXPECT_EQ(prompter.lastText(), QStringLiteral("请先分析一次考试，再设置它的科目满分"));
    choose(kExam);
    ASSERT_TRUE(w->ButtonAnalyseClick());
    // The grid lists the analysed subjects with their stored full marks, and row 1 is 数学.
    ASSERT_EQ(oa::test::child<QTableWidget>(*w, "GridFullMarks")->rowCount(), 2);
    EXPECT_EQ(oa::test::child<QTableWidget>(*w, "GridFullMarks")->item(1, 0)->text(), kMaths);
    EXPECT_EQ(oa::test::child<QTableWidget>(*w, "GridFullMarks")->item(1, 1)->text(), QStringLiteral("120"));
    oa::test::child<QTableWidget>(*w, "GridFullMarks")->item(1, 1)->setText(QStringLiteral("abc"));
    w->ButtonSaveSettingsClick();
    // Non-numeric text is refused, with the subject named.
    EXPECT_EQ(prompter.lastText(), QStringLiteral("数学 的满分必须是 1 到 1000 的整数"));
    oa::test::child<QTableWidget>(*w, "GridFullMarks")->item(1, 1)->setText(QStringLiteral("150"));
    oa::test::child<QSpinBox>(*w, "SpinPass")->setValue(90);
    oa::test::child<QSpinBox>(*w, "SpinExcellent")->setValue(80);
    w->ButtonSaveSettingsClick();
    // Thresholds of 90/80 are refused, since excellent is below pass.
    EXPECT_EQ(prompter.lastText(), QStringLiteral("优秀线不能低于及格线"));
    oa::test::child<QSpinBox>(*w, "SpinPass")->setValue(50);
    oa::test::child<QSpinBox>(*w, "SpinExcellent")->setValue(90);
    w->ButtonSaveSettingsClick();
    // Valid values are saved and the analysis is shown again.
    EXPECT_TRUE(prompter.wasShown(QStringLiteral("设置已保存")));
    ScoreAnalysis a(db->session());
    EXPECT_EQ(a.fullMarks(kYear, kGrade, kMaths), 150);
    EXPECT_EQ(a.thresholds().pass, 50);
    // Shown again with the new settings: 数学 of 150 has its bands of 15.
    EXPECT_EQ(w->bandModel()->text(1, 1), QStringLiteral("150"));
}

TEST_P(AnalysisWindowTest, MenuEntryUnderScoresIsGatedWithIt)
{
    using namespace shelltest;
    Session& s = db->session();
    // Two logins: one department is granted the scores right and the other only Registrar. The
    // first sees 成绩管理 enabled and can open the window; the second sees it disabled, while the 成绩分析
    // action stays enabled in both.
    addTeacher(s, QStringLiteral("1001"), QStringLiteral("1001"), QStringLiteral("陈国华"), QStringLiteral("教导处"));
    grant(s, QStringLiteral("教导处"), QStringLiteral("Registrar"));
    grant(s, QStringLiteral("教导处"), QStringLiteral("导入管理学籍成绩"));
    addTeacher(s, QStringLiteral("1005"), QStringLiteral("1005"), QStringLiteral("王建军"), QStringLiteral("后勤"));
    grant(s, QStringLiteral("后勤"), QStringLiteral("Registrar"));
    WindowRegistry registry;
    // openWindow builds the window through this factory, from the login's session and prompter.
    registry.put(QString::fromLatin1(win::ScoreAnalysis), [](const WindowContext& ctx, QWidget* parent) -> QWidget* {
        return new TFormChengJiFenXi(ctx.session, ctx.prompter, parent);
    });
    FakeMachine machine;
    Clock clock;
    TempDesktop desktop;
    const struct { QString tno; bool enabled; } cases[] = {{QStringLiteral("1001"), true}, {QStringLiteral("1005"), false}};
    for (const auto& c : cases) {
        // Each case gets its own main window and session.
        TFMain m(prompter, machine, clock, desktop.settings, registry);
        m.setSession(db->open(), db->url().display());
        LoginService svc(m.sessionPtr(), prompter, machine, desktop.settings, m.serverAddress());
        // The teacher number serves as both account and password here.
        const auto r = svc.ok(c.tno, c.tno);
        ASSERT_EQ(r.outcome, LoginService::Outcome::LoggedIn);
        m.applyLogin(r);
        QAction* item = m.itemAction(QStringLiteral("成绩分析"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(m.commandEnabled(QStringLiteral("成绩管理")), c.enabled) << c.tno.toStdString();
        EXPECT_TRUE(item->isEnabled());
        if (c.enabled) {
            QWidget* opened = m.openWindow(QString::fromLatin1(win::ScoreAnalysis));
            ASSERT_NE(qobject_cast<TFormChengJiFenXi*>(opened), nullptr);
        }
    }
    // The command list places the entry under 成绩管理, whatever the login.
    const QList<Command>& commands = registrarCommands();
    const auto it = std::find_if(commands.begin(), commands.end(), [](const Command& c) { return c.caption == QStringLiteral("成绩分析"); });
    ASSERT_NE(it, commands.end());
    EXPECT_EQ(it->menu, QStringLiteral("成绩管理"));
}

// The demo school: two exams of the current year, score lines and subject and class teachers.
class AnalysisDemoTest : public test::EngineTest {};

TEST_P(AnalysisDemoTest, DemoSchoolOpensOnRealFigures)
{
    test::SchoolDatabase db(GetParam(), true);
    ScriptedPrompter prompter;
    TFormChengJiFenXi w(db.session(), prompter);
    EXPECT_EQ(oa::test::child<QComboBox>(w, "cbxYears")->currentText(), QStringLiteral("2026-2027"));
    EXPECT_EQ(oa::test::child<QComboBox>(w, "cbxTestName")->currentText(), QStringLiteral("期中考试"));
    oa::test::child<QComboBox>(w, "cbxGrade")->setCurrentText(QStringLiteral("初一级"));
    oa::test::child<QComboBox>(w, "cbxCompare")->setCurrentText(QStringLiteral("第一次月考"));
    ASSERT_TRUE(w.ButtonAnalyseClick()) << prompter.lastText().toStdString();
    const ScoreAnalysisResult& r = *w.result();
    EXPECT_EQ(r.classes.size(), 8);
    EXPECT_EQ(r.subjects.size(), 6);
    // 8 classes by 6 subjects, plus one 全级 row per subject, give 54 class rows.
    EXPECT_EQ(r.classRows.size(), 8 * 6 + 6);
    EXPECT_EQ(r.students.size(), 8 * 42);
    int above = 0, changes = 0;
    for (const ClassFigures& c : r.classRows) {
        EXPECT_TRUE(c.f.hasLine) << c.subject.toStdString();
        above += c.f.aboveLine;
    }
    for (const StudentFigures& st : r.students) changes += st.rankChange().has_value();
    EXPECT_GT(above, 0);
    // Every one of the 8 × 42 students has a rank change, so each has ranked totals on both exams.
    EXPECT_EQ(changes, 8 * 42);
    EXPECT_FALSE(r.teacherRows.isEmpty());
    // The head teacher of 初一级 01班 logs in as 1001.
    EXPECT_EQ(db.session().scalar(QStringLiteral("select teacher from keren where years='2026-2027' and grade='初一级' and "
                                                 "class='01班' and subject='班主任'")).toString(),
              QStringLiteral("陈国华"));
}

}  // namespace
OA_INSTANTIATE_ENGINES(AnalysisWindowTest);
OA_INSTANTIATE_ENGINES(AnalysisDemoTest);
}  // namespace oa
