// Each import window driven offscreen through a whole path with the scripted prompter: load a sheet from a
// file, check it, save it, review the batch and delete it.
#include "support/Fakes.h"
#include "support/GridText.h"
#include "support/WindowChild.h"
#include "import_support.h"

#include "common/config/DesktopSettings.h"
#include "registrar/base/HelpPages.h"
#include "registrar/imports/ImportRegistration.h"
#include "registrar/imports/ScoreImportForm.h"
#include "registrar/imports/TFormstudent.h"
#include "registrar/shell/Commands.h"
#include "registrar/shell/TFMain.h"
#include "registrar/base/TFHelp.h"
#include "registrar/base/WindowRegistry.h"

#include <QTableView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace oa;
using namespace oa::import_test;
using oa::test::child;

namespace {

// The Chinese literals in this file are UTF-8, so they go through fromUtf8 rather than the Latin-1
// conversion.
QString u(const char* s) { return QString::fromUtf8(s); }

// Parameterised by database engine: each test gets a new database holding the lists and the three
// students, so row counts start from the same three students every time.
class ImportWindowTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(s());
        for (const Kid& k : kids()) addStudent(s(), k);
        // Help links are recorded here instead of opening a help window, so a test can assert
        // which sample page a link asks for.
        setImportHelpOpener([this](const QString& page) { helpPages << page; });
    }
    // The opener captures this fixture; clearing it stops a later call from writing into a
    // destroyed helpPages.
    void TearDown() override { setImportHelpOpener({}); }
    Session& s() { return db->session(); }

    std::unique_ptr<oa::test::SchoolDatabase> db;
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // The fixed clock makes every save stamp its batch with kNow, which the review checks compare
    // with kStamp.
    FixedClock clock{kNow};
    QStringList helpPages;
};

// A disabled button would silently ignore the click, so the assertion reports the button's text
// instead; because the assertion sits in a helper, a failure leaves only this function and the
// test goes on.
void click(QPushButton* b)
{
    ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

TEST_P(ImportWindowTest, RosterWindowLoadsChecksSavesReviewsAndDeletes)
{
    const QString path = writeCsv(dir, u("新生名单.csv"),
                                  {{u("级别"), u("班别"), u("学号"), u("姓名"), u("性别")},
                                   {u("初二级"), u("01班"), u("1"), u("周一"), u("男")},
                                   {u("初二级"), u("01班"), u("2"), u("吴二"), u("女")}});
    TFormstudent w(s(), prompter, clock);
    // The window lives on the stack; if a close deleted it, it would be destroyed a second time
    // when it goes out of scope.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 600);
    w.show();
    EXPECT_EQ(w.windowTitle(), u("学生导入"));
    EXPECT_EQ(w.objectName(), u("TFormstudent"));
    // The years list shows nowxueqi's value, while the roster form hides the grade list because
    // the grade comes from the sheet.
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxYears")->currentText(), kYear);
    EXPECT_FALSE(child<QComboBox>(w, "ComboBoxGrade")->isVisible());
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    EXPECT_EQ(child<ResultList>(w, "MemoResult")->lines(), QStringList{u("文件检查结果")});

    child<QLabel>(w, "Label1")->linkActivated(QStringLiteral("help"));
    EXPECT_EQ(helpPages, QStringList{u("学生表样板")});

    // The scripted prompter hands this path to the next open-file dialog, so the load reads the
    // file without user input.
    prompter.answer(path);
    click(child<QPushButton>(w, "ButtonLoad"));
    // The count is of data rows: the header line of the three-line file is not counted.
    EXPECT_EQ(prompter.lastText(), u("一共2条记录，读完数据"));
    EXPECT_EQ(child<ImportGridView>(w, "StringGridshow")->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), u("姓名"));
    EXPECT_EQ(child<ImportGridView>(w, "StringGridshow")->model()->index(1, 3).data().toString(), u("吴二"));
    // Vertical header labels number the data rows from 1, so the second row is labelled 2.
    EXPECT_EQ(child<ImportGridView>(w, "StringGridshow")->model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), u("2"));
    EXPECT_EQ(child<ImportGridView>(w, "StringGridshow")->horizontalHeader()->defaultSectionSize(), 70);
    // Loading alone never enables saving; only a check with no problems does.
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());

    click(child<QPushButton>(w, "ButtonCheck"));
    EXPECT_EQ(prompter.lastText(), u("一共2条记录，数据检查完毕,发现  0个数据有问题"));
    EXPECT_TRUE(child<QPushButton>(w, "ButtonSave")->isEnabled());

    prompter.answer(true);
    click(child<QPushButton>(w, "ButtonSave"));
    EXPECT_EQ(prompter.lastText(), u("一共2条记录，数据已经成功导入到数据库"));
    // After a save the form goes back to its idle state: save disabled, result lines cleared and
    // the bar at zero.
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    EXPECT_TRUE(child<ResultList>(w, "MemoResult")->lines().isEmpty());
    EXPECT_EQ(child<QProgressBar>(w, "ProgressBar1")->value(), 0);
    // The fixture only has 初一级 students, so these two rows can only have come from this save.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where grade='初二级' and Years=:y"), {{QStringLiteral("y"), kYear}}), 2);

    child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    ImportReviewTab* review = child<ImportReviewTab>(w, "TabSheet2");
    // The batch name is "文件:" plus the file name plus the save stamp.
    const QString batch = u("文件:新生名单.csv") + kStamp;
    ASSERT_EQ(child<QComboBox>(*review, "ComboBoxUpName")->count(), 1);
    EXPECT_EQ(child<QComboBox>(*review, "ComboBoxUpName")->itemText(0), batch);
    child<QComboBox>(*review, "ComboBoxUpName")->setCurrentIndex(0);
    click(child<QPushButton>(*review, "ButtonFind"));
    ASSERT_EQ(child<QTableView>(*review, "DBGridResult")->model()->rowCount(), 2);
    // The review grid shows the table's columns, so 姓名 is column 5 here, not column 3 as in the
    // sheet grid.
    EXPECT_EQ(child<QTableView>(*review, "DBGridResult")->model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), u("姓名"));
    EXPECT_EQ(child<QTableView>(*review, "DBGridResult")->model()->index(0, 5).data().toString(), u("周一"));
    prompter.answer(true);
    click(child<QPushButton>(*review, "ButtonDelete"));
    // The delete removes the batch's rows and its name from the list; the student count then falls
    // back to the fixture's three.
    EXPECT_EQ(child<QTableView>(*review, "DBGridResult")->model()->rowCount(), 0);
    EXPECT_EQ(child<QComboBox>(*review, "ComboBoxUpName")->count(), 0);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students")), 3);
}

// The result tab lists what was saved; a 学籍号 is read there digit by digit, so none of it may be cut.
TEST_P(ImportWindowTest, TheRosterResultTabShowsA19CharacterNumberWhole)
{
    // G followed by 18 digits, 19 characters long.
    const QString number = QStringLiteral("G442026010112345678");
    const QString path = writeCsv(dir, u("新生名单.csv"),
                                  {{u("级别"), u("班别"), u("学籍号"), u("学号"), u("姓名"), u("性别")},
                                   {u("初二级"), u("01班"), number, u("1"), u("周一"), u("男")}});
    TFormstudent w(s(), prompter, clock);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 600);
    w.show();
    prompter.answer(path);
    click(child<QPushButton>(w, "ButtonLoad"));
    click(child<QPushButton>(w, "ButtonCheck"));
    prompter.answer(true);
    click(child<QPushButton>(w, "ButtonSave"));
    ASSERT_EQ(prompter.lastText(), u("一共1条记录，数据已经成功导入到数据库"));

    child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    ImportReviewTab* review = child<ImportReviewTab>(w, "TabSheet2");
    child<QComboBox>(*review, "ComboBoxUpName")->setCurrentIndex(0);
    click(child<QPushButton>(*review, "ButtonFind"));
    const QTableView& grid = *child<QTableView>(*review, "DBGridResult");
    const int column = oa::test::columnTitled(grid, u("学籍号"));
    ASSERT_EQ(grid.model()->rowCount(), 1);
    // The stored text is checked first, so a failure at the next check points to the column's
    // width and not to the saved data.
    ASSERT_EQ(grid.model()->index(0, column).data().toString(), number);
    EXPECT_TRUE(oa::test::showsWhole(grid, column, number));
}

TEST_P(ImportWindowTest, AnUnreadableFileLeavesTheGridEmptyAndTheSaveDisabled)
{
    const QString good = writeCsv(dir, u("好.csv"), {{u("级别"), u("学号")}, {u("初一级"), u("1")}});
    const QString bad = dir.filePath(u("坏表格.xlsx"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes are not a valid workbook, so the reader fails on this file.
    f.write("PK\x03\x04 this is not a workbook");
    f.close();
    TFormstudent w(s(), prompter, clock);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    prompter.answer(good);
    click(child<QPushButton>(w, "ButtonLoad"));
    click(child<QPushButton>(w, "ButtonCheck"));
    ASSERT_TRUE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    // Forgetting the earlier prompts lets the count below see only what the failed load showed.
    prompter.clear();
    prompter.answer(bad);
    click(child<QPushButton>(w, "ButtonLoad"));
    ASSERT_EQ(prompter.shown().size(), 2) << prompter.texts().join(QLatin1Char('|')).toStdString();   // the dialog, one message
    EXPECT_EQ(prompter.shown()[1].caption, u("错误"));
    EXPECT_TRUE(prompter.lastText().contains(u("坏表格.xlsx"))) << prompter.lastText().toStdString();
    // A failed load drops the sheet that was checked before: save is disabled, the grid has no
    // header and the service holds no rows, so the old data cannot be saved under the new file's
    // name.
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    EXPECT_EQ(child<ImportGridView>(w, "StringGridshow")->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(w.service().dataRows(), 0);
}

TEST_P(ImportWindowTest, ScoreWindowsShowTheCommandsTabAndImport)
{
    struct Case {
        ScoreLayout layout;
        std::function<ScoreImportForm*()> make;
        // The other layout served by the same form, whose tab must be hidden while this one is
        // shown.
        ScoreLayout hidden;
    };
    const QList<Case> cases = {
        {ScoreLayout::A, [&] { return new TFInputScore(s(), prompter, clock, ScoreLayout::A); }, ScoreLayout::B},
        {ScoreLayout::B, [&] { return new TFInputScore(s(), prompter, clock, ScoreLayout::B); }, ScoreLayout::A},
        {ScoreLayout::D, [&] { return new TFInputTongBianHaoScore(s(), prompter, clock, ScoreLayout::D); }, ScoreLayout::C},
        {ScoreLayout::E, [&] { return new TFormInputKaoHaoScore(s(), prompter, clock, ScoreLayout::E); }, ScoreLayout::F},
    };
    for (const Case& c : cases) {
        const ScoreLayoutInfo& info = scoreLayoutInfo(c.layout);
        SCOPED_TRACE(info.command.toStdString());
        // Emptying the score table for each case means the counts of 6 and 0 below refer to that
        // case's own save.
        s().execRaw(QStringLiteral("delete from stuscore"));
        std::unique_ptr<ScoreImportForm> w(c.make());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1100, 650);
        w->show();
        EXPECT_EQ(w->windowTitle(), info.command);
        EXPECT_EQ(w->objectName(), info.form);
        ScoreImportPage* page = w->shownPage();
        EXPECT_EQ(child<QTabWidget>(*w, "PageControl1")->currentWidget(), page);
        EXPECT_EQ(child<QTabWidget>(*w, "PageControl1")->tabText(child<QTabWidget>(*w, "PageControl1")->currentIndex()), info.tabCaption);
        EXPECT_FALSE(child<QTabWidget>(*w, "PageControl1")->isTabVisible(child<QTabWidget>(*w, "PageControl1")->indexOf(w->page(c.hidden))));
        EXPECT_EQ(child<QComboBox>(*page, "cbxYears")->currentText(), kYear);
        EXPECT_EQ(child<QComboBox>(*page, "cbxTestName")->currentText(), kExam);
        EXPECT_EQ(child<QComboBox>(*page, "cbxGrade")->isVisible(), info.usesGrade);
        EXPECT_EQ(child<QCheckBox>(*page, "CheckBoxNoNumber")->isVisible(), info.numberOption);
        EXPECT_EQ(child<QCheckBox>(*page, "CheckBoxNoName")->isVisible(), info.nameOption);
        EXPECT_EQ(child<ResultList>(*page, "MemoResult")->lines(), QStringList{u("文件检查结果")});
        // Layouts with a grade list need a grade chosen, since their sheets don't carry one for
        // every key.
        if (info.usesGrade) child<QComboBox>(*page, "cbxGrade")->setCurrentText(u("初一级"));

        helpPages.clear();
        child<QLabel>(*page, "Label1")->linkActivated(QStringLiteral("help"));
        EXPECT_EQ(helpPages, QStringList{info.helpPage});

        // Header row: the layout's key columns followed by two subject columns, both in the
        // subject list.
        QList<QStringList> rows{info.headers + QStringList{u("语文"), u("英语")}};
        for (const Kid& k : kids()) {
            QStringList keys;
            // Each key header picks a field of the student, and any header not listed falls back
            // to kaohao; with headers 班别, 学号, 姓名, 陈一's row reads 01班, 1, 陈一, 90, 85.5.
            for (const QString& h : info.headers)
                keys << (h == u("级别") ? k.grade : h == u("班别") ? k.cls : h == u("学号") ? QString::number(k.number)
                                         : h == u("姓名") ? k.name : h == u("学籍号") ? k.tyb : k.kaohao);
            rows << keys + QStringList{u("90"), u("85.5")};
        }
        // The layout letter goes into the file name, so each case writes its own file.
        prompter.answer(writeCsv(dir, QStringLiteral("成绩%1.csv").arg(info.letter), rows));
        click(child<QPushButton>(*page, "ButtonLoad"));
        EXPECT_EQ(prompter.lastText(), u("一共3条记录，读完数据，请确保数据中没有空学号等，数据中间不要空着的行和列"));
        click(child<QPushButton>(*page, "ButtonCheck"));
        EXPECT_EQ(prompter.lastText(), u("一共3条记录，数据检查完毕,发现  0个数据有问题,请处理"));
        ASSERT_TRUE(child<QPushButton>(*page, "ButtonSave")->isEnabled());

        // A change of the exam disables the save until the next check.
        child<QComboBox>(*page, "cbxTestName")->setCurrentText(u("期末考试"));
        // The check's result holds only for the exam it was run against, so save stays off until
        // the check runs again.
        EXPECT_FALSE(child<QPushButton>(*page, "ButtonSave")->isEnabled());
        child<QComboBox>(*page, "cbxTestName")->setCurrentText(kExam);
        click(child<QPushButton>(*page, "ButtonCheck"));

        prompter.answer(true);
        click(child<QPushButton>(*page, "ButtonSave"));
        EXPECT_EQ(prompter.lastText(), u("一共3条记录，数据已经成功导入到数据库"));
        // 黄三 is the third data row, which is row 4 of the sheet when the header counts as row 1.
        EXPECT_EQ(child<ResultList>(*page, "MemoResult")->lines().last(), u("4行黄三成功"));
        EXPECT_FALSE(child<QPushButton>(*page, "ButtonSave")->isEnabled());
        // Three students times two subjects gives six score rows.
        EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 6);

        // The same sheet again: every score is already there.
        click(child<QPushButton>(*page, "ButtonCheck"));
        // Each of the six scores already stored counts as one problem, so save stays disabled and
        // nothing is stored twice.
        EXPECT_EQ(prompter.lastText(), u("一共3条记录，数据检查完毕,发现  6个数据有问题,请处理"));
        EXPECT_FALSE(child<QPushButton>(*page, "ButtonSave")->isEnabled());

        child<QTabWidget>(*w, "PageControl1")->setCurrentWidget(child<ImportReviewTab>(*w, "TabSheetReview"));
        ImportReviewTab* review = child<ImportReviewTab>(*w, "TabSheetReview");
        ASSERT_EQ(child<QComboBox>(*review, "ComboBoxUpName")->count(), 1);
        child<QComboBox>(*review, "ComboBoxUpName")->setCurrentIndex(0);
        click(child<QPushButton>(*review, "ButtonFind"));
        EXPECT_EQ(child<QTableView>(*review, "DBGridResult")->model()->rowCount(), 6);
        // The review grid shows the score table's columns, with the exam name as column 6.
        EXPECT_EQ(child<QTableView>(*review, "DBGridResult")->model()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), u("考试名名称"));
        prompter.answer(true);
        click(child<QPushButton>(*review, "ButtonDelete"));
        EXPECT_EQ(child<QTableView>(*review, "DBGridResult")->model()->rowCount(), 0);
        EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 0);
    }
}

// A score tab without a grade list shows no "级别：" either: a caption with nothing beside it would ask for a
// choice the import never uses.
TEST_P(ImportWindowTest, TheGradeCaptionShowsOnlyWithItsList)
{
    // Only the two layouts of TFInputScore are checked; one of them uses a grade list and one may
    // not, so both visibility states are covered.
    for (ScoreLayout layout : {ScoreLayout::A, ScoreLayout::B}) {
        const ScoreLayoutInfo& info = scoreLayoutInfo(layout);
        SCOPED_TRACE(info.command.toStdString());
        TFInputScore w(s(), prompter, clock, layout);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        ScoreImportPage* page = w.shownPage();
        auto* grade = child<QComboBox>(*page, "cbxGrade");
        QLabel* caption = nullptr;
        // The caption is found by its text; if several labels had this text, the last one would be
        // checked.
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->text() == u("级别：")) caption = l;
        ASSERT_NE(caption, nullptr);
        // The buddy link ties the caption to the grade list, so the two are expected to show and
        // hide together.
        EXPECT_EQ(caption->buddy(), grade);
        EXPECT_EQ(grade->isVisible(), info.usesGrade);
        EXPECT_EQ(caption->isVisible(), info.usesGrade);
    }
}

TEST_P(ImportWindowTest, TheBarMovesAndTheWindowCannotCloseWhileAStepRuns)
{
    QList<QStringList> rows{{u("级别"), u("班别"), u("学号"), u("姓名")}};
    // 300 rows make the load and check take long enough for the zero-interval timer to fire while
    // the rows are processed.
    for (int i = 1; i <= 300; ++i) rows << QStringList{u("初一级"), u("01班"), QString::number(i), QStringLiteral("学生%1").arg(i)};
    const QString path = writeCsv(dir, u("大表.csv"), rows);
    TFormstudent w(s(), prompter, clock);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    TFormstudent other(s(), prompter, clock);
    other.setAttribute(Qt::WA_DeleteOnClose, false);
    int maxSeen = 0;
    // These start at true, so the checks below only pass if the probe actually ran while a step
    // was busy; the maxSeen check covers the case where it never did.
    bool closedWhileBusy = true;
    bool panelEnabledWhileBusy = true;
    bool triedOther = false;
    // A timer fires while the rows are processed: the events are pumped.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &w, [&] {
        // Ticks between the load and the check, when no step runs, are skipped.
        if (!w.busy()) return;
        maxSeen = std::max(maxSeen, child<QProgressBar>(w, "ProgressBar1")->value());
        // close() returns false when the close is refused; a busy window must refuse it.
        closedWhileBusy = w.close();
        panelEnabledWhileBusy = child<QPushButton>(w, "ButtonCheck")->isEnabled();
        // The second window is tried only once: one refused attempt shows the busy message, and
        // more attempts would add nothing.
        if (!triedOther) {
            triedOther = true;
            other.ButtonLoadClick();   // another import window may not start a step meanwhile
        }
    });
    // An interval of 0 fires on each pass of the event loop, so the probe runs whenever the step
    // pumps events.
    probe.start(0);
    prompter.answer(path);
    click(child<QPushButton>(w, "ButtonLoad"));
    click(child<QPushButton>(w, "ButtonCheck"));
    probe.stop();
    EXPECT_GT(maxSeen, 0);
    EXPECT_FALSE(closedWhileBusy);
    EXPECT_FALSE(panelEnabledWhileBusy);
    EXPECT_TRUE(prompter.wasShown(ImportRunGuard::busyMessage()));
    int dialogs = 0;
    for (const Shown& x : prompter.shown()) dialogs += x.kind == Shown::OpenFile;
    // Only the first window's load opened a file dialog; the refused load in the second window
    // never reached one.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(child<QProgressBar>(w, "ProgressBar1")->value(), 0);
    // Once the run ends the bar is back at zero and the check's result stands, so save is enabled.
    EXPECT_TRUE(child<QPushButton>(w, "ButtonSave")->isEnabled());
}

// Runs each parameterised test above once per database engine; GetParam in SetUp picks the engine.
OA_INSTANTIATE_ENGINES(ImportWindowTest);

TEST(ImportRegistration, EachMenuCommandOpensItsWindowMaximisedOnItsTab)
{
    oa::test::SchoolDatabase db(Engine::SQLite);
    fillLists(db.session());
    ScriptedPrompter prompter;
    FakeMachine machine;
    Clock clock;
    QTemporaryDir dir;
    DesktopSettings desktop(dir.filePath(QStringLiteral("desktop.ini")));
    // An empty registry for the main window; the import windows are found below through
    // WindowRegistry::global().
    WindowRegistry none;
    TFMain main(prompter, machine, clock, desktop, none);
    // Puts the import window factories into the global registry that the loop below searches.
    registerImportWindows();

    struct Case {
        const char* id;
        const char* caption;     // the window's caption
        const char* form;        // its object name
        // The key tab the window must open on; empty for the roster window, which has no key tabs.
        std::optional<ScoreLayout> shown;
    };
    // Each score form serves two layouts, A and B, C and D, or E and F, and the menu command
    // decides which of the two tabs is shown.
    const QList<Case> cases = {
        {win::StudentImport, "学生导入", "TFormstudent", std::nullopt},
        {win::ScoreImportClassNumberName, "按【班别】【学号】【姓名】导入成绩", "TFInputScore", ScoreLayout::A},
        {win::ScoreImportNumberName, "按【学号】【姓名】导入成绩", "TFInputScore", ScoreLayout::B},
        {win::ScoreImportUnifiedName, "按【学籍号】【姓名】导入成绩", "TFInputTongBianHaoScore", ScoreLayout::C},
        {win::ScoreImportUnified, "按【学籍号】导入成绩", "TFInputTongBianHaoScore", ScoreLayout::D},
        {win::ScoreImportExamNumberName, "按【考号】【姓名】导入成绩", "TFormInputKaoHaoScore", ScoreLayout::E},
        {win::ScoreImportClassName, "按【班别】【姓名】导入成绩", "TFormInputKaoHaoScore", ScoreLayout::F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QString command;
        // The command's caption comes from the menu's command list and is passed to the factory,
        // so the window is opened just as the menu would open it.
        for (const Command& cmd : registrarCommands())
            if (cmd.window == QString::fromLatin1(c.id)) command = cmd.caption;
        ASSERT_FALSE(command.isEmpty());
        const WindowRegistry::Entry* entry = WindowRegistry::global().find(QString::fromLatin1(c.id));
        ASSERT_TRUE(entry);
        const WindowContext ctx{db.session(), prompter, clock, machine, desktop, main, command};
        std::unique_ptr<QWidget> w(entry->factory(ctx, nullptr));
        ASSERT_TRUE(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(w->windowTitle(), u(c.caption));
        EXPECT_EQ(w->objectName(), u(c.form));
        EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
        // The roster window has no key tabs, so only the common checks apply to it.
        if (!c.shown) continue;
        auto* form = qobject_cast<ScoreImportForm*>(w.get());
        ASSERT_TRUE(form);
        EXPECT_EQ(child<QTabWidget>(*form, "PageControl1")->currentWidget(), form->page(*c.shown));
        EXPECT_EQ(child<QTabWidget>(*form, "PageControl1")->tabText(child<QTabWidget>(*form, "PageControl1")->currentIndex()), scoreLayoutInfo(*c.shown).tabCaption);
        int visibleKeyTabs = 0;
        // The review tab is left out of the count, so exactly one key tab is expected to be
        // visible.
        for (int i = 0; i < child<QTabWidget>(*form, "PageControl1")->count(); ++i)
            visibleKeyTabs += child<QTabWidget>(*form, "PageControl1")->isTabVisible(i) && child<QTabWidget>(*form, "PageControl1")->widget(i) != child<ImportReviewTab>(*form, "TabSheetReview");
        EXPECT_EQ(visibleKeyTabs, 1) << "the other key tab is hidden";
    }
}

TEST(ImportRegistration, TheMenuCommandsAndTheSampleSheetWindowKnowTheImports)
{
    registerImportWindows();
    for (const char* id : {win::StudentImport, win::ScoreImportNumberName, win::ScoreImportClassNumberName,
                           win::ScoreImportExamNumberName, win::ScoreImportClassName, win::ScoreImportUnified,
                           win::ScoreImportUnifiedName})
        EXPECT_TRUE(WindowRegistry::global().contains(QString::fromLatin1(id))) << id;

    // Every help page the imports link to must exist and have a caption in the help window.
    registerImportHelpPages();
    for (const QString& page : importHelpPages()) {
        EXPECT_TRUE(TFHelp::hasPage(page)) << page.toStdString();
        EXPECT_TRUE(TFHelp::pageCaptions().contains(page)) << page.toStdString();
    }
    // Opening help for a page goes through the help window's shared instance, which the next lines
    // inspect.
    showImportHelp(u("按【考号】导入成绩"));
    TFHelp* help = TFHelp::instance();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->currentPage(), u("按【考号】导入成绩"));
    QWidget* page = help->pageWidget(u("按【考号】导入成绩"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->findChild<QTableWidget*>(QStringLiteral("SampleTable")));
    // Closing the window and clearing the opener keep this test's help window and opener from
    // reaching later tests.
    help->close();
    setImportHelpOpener({});
}
