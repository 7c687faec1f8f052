// Backup window, cleanup of empty score groups and single mails/messages, attendance times, and the system
// windows' registration with the main window.
#include "support/Fakes.h"
#include "shell_support.h"
#include "support/GridText.h"
#include "support/WindowChild.h"

#include "common/backup/BackupService.h"
#include "registrar/documents/DocumentsRegistration.h"
#include "registrar/shell/BackupReminder.h"
#include "registrar/shell/LoginService.h"
#include "registrar/shell/TFMain.h"
#include "registrar/system/Cleanup.h"
#include "registrar/system/DbNavigator.h"
#include "registrar/system/SystemRegistration.h"
#include "registrar/system/TFormBackup.h"
#include "registrar/system/TFormCleanup.h"
#include "registrar/system/TFormKaoQinTime.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace oa;
using namespace oa::shelltest;
using oa::test::SchoolDatabase;

namespace {

// A control of a window, found by its object name.
template <typename T>
T* part(QObject* w, const char* name)
{
    // findChild searches the whole child tree by object name; a missing control is recorded as a
    // non-fatal failure that names it, and the null pointer is still returned to the caller.
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Each test of this fixture runs once per database engine given by GetParam. SetUp builds a fresh
// SchoolDatabase, so no rows carry over between tests. p is the scripted prompter: its queued
// answers are consumed in order by the questions and input boxes the code under test raises, and
// it records every text shown.
class MaintenanceTest : public oa::test::EngineTest {
protected:
    void SetUp() override { db = std::make_unique<SchoolDatabase>(GetParam()); }
    Session& s() { return db->session(); }
    // The table name and the optional condition are spliced into the SQL text, so callers pass
    // only fixed literals; with an empty condition no where clause is added and the whole table is
    // counted.
    int count(const QString& table, const QString& where = QString())
    {
        return s().scalar(QStringLiteral("select count(*) from ") + table + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
            .toInt();
    }
    // Inserts one stuscore row for a fixed grade, class and name; value and years are bound as
    // given, so a null QVariant stores NULL, which is how fillScores writes scores that were never
    // typed and a missing school year.
    void score(const QString& test, const QString& subject, int number, const QVariant& value, const QVariant& years = QStringLiteral("2026-2027"))
    {
        s().exec(QStringLiteral("insert into stuscore(Years, grade, class, Number, Uname, TestName, subject, score) "
                                "values(:y, '初一级', '01班', :n, '学生', :t, :s, :v)"),
                 {{QStringLiteral("y"), years}, {QStringLiteral("n"), number}, {QStringLiteral("t"), test},
                  {QStringLiteral("s"), subject}, {QStringLiteral("v"), value}});
    }
    // Nine rows fall into five test/subject groups. The three empty groups hold 2 + 2 + 1 = 5
    // rows, which leaves 4 rows (two 数学, two 英语); these are the figures the two tests below check.
    void fillScores()
    {
        // 期中 语文: all zero; 期中 数学: one score of 7; 期中 英语: +5 and −5; 期末 语文: no scores typed;
        // 期末 数学 with no school year: zeros.
        score(QStringLiteral("期中"), QStringLiteral("语文"), 1, 0.0);
        score(QStringLiteral("期中"), QStringLiteral("语文"), 2, 0.0);
        score(QStringLiteral("期中"), QStringLiteral("数学"), 1, 0.0);
        score(QStringLiteral("期中"), QStringLiteral("数学"), 2, 7.0);
        score(QStringLiteral("期中"), QStringLiteral("英语"), 1, 5.0);
        score(QStringLiteral("期中"), QStringLiteral("英语"), 2, -5.0);
        // A null QVariant carrying the double type binds as a NULL of numeric type, standing for a
        // score that was never typed.
        score(QStringLiteral("期末"), QStringLiteral("语文"), 1, QVariant(QMetaType::fromType<double>()));
        score(QStringLiteral("期末"), QStringLiteral("语文"), 2, QVariant(QMetaType::fromType<double>()));
        // The null QString for years leaves Years NULL; this group must still be found, and it is
        // named by test and subject alone.
        score(QStringLiteral("期末"), QStringLiteral("数学"), 1, 0.0, QVariant(QMetaType::fromType<QString>()));
    }
    std::unique_ptr<SchoolDatabase> db;
    ScriptedPrompter p;
};

// Each group is rendered as test/subject and the list is sorted, so the comparison does not depend
// on the order emptyGroups returns.
QStringList groupNames(const QList<ScoreGroup>& groups)
{
    QStringList out;
    for (const ScoreGroup& g : groups) out << g.testName.toString() + QLatin1Char('/') + g.subject.toString();
    out.sort();
    return out;
}

// 期中/英语 sums to zero yet is kept, so emptiness is judged per score and not by the group total;
// 期中/数学 is kept by its single 7 among zeros.
TEST_P(MaintenanceTest, EmptyGroupsAreAllZeroOrMissingAndPlusMinusIsKept)
{
    fillScores();
    Cleanup c(s(), p);
    EXPECT_EQ(groupNames(c.emptyGroups()),
              (QStringList{QStringLiteral("期中/语文"), QStringLiteral("期末/数学"), QStringLiteral("期末/语文")}));

    // Answering No returns -1 groups, which sets a refusal apart from finding zero groups, and all
    // 9 rows stay.
    p.answer(false);
    EXPECT_EQ(c.clearEmptyGroups().groups, -1);
    EXPECT_EQ(p.lastText(), QStringLiteral("你确定吗吗？？？"));
    EXPECT_EQ(count(QStringLiteral("stuscore")), 9);

    p.answer(true);
    // With Yes the same three groups go: 5 rows are deleted and 4 are left, all of them in 英语 and
    // 数学, and a second search finds nothing.
    const auto cleared = c.clearEmptyGroups();
    EXPECT_EQ(cleared.groups, 3);
    EXPECT_EQ(cleared.rows, 5);
    EXPECT_EQ(p.lastText(), QStringLiteral("OK"));
    EXPECT_EQ(count(QStringLiteral("stuscore")), 4);
    EXPECT_EQ(count(QStringLiteral("stuscore"), QStringLiteral("subject='英语'")), 2);
    EXPECT_EQ(count(QStringLiteral("stuscore"), QStringLiteral("subject='数学'")), 2);
    EXPECT_TRUE(c.emptyGroups().isEmpty());
}

TEST_P(MaintenanceTest, CleanupWindowFindsShowsAndClears)
{
    fillScores();
    TFormCleanup w(s(), p);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("删除无效数据"));
    EXPECT_EQ(part<QTabWidget>(&w, "PageControl1")->currentIndex(), 0);
    // The search fills GridGroups with the three groups and selects row 0, so GridScores already
    // shows that group's rows without a further click.
    QTest::mouseClick(part<QPushButton>(&w, "ButtonFind"), Qt::LeftButton);
    EXPECT_EQ(part<QTableWidget>(&w, "GridGroups")->rowCount(), 3);
    EXPECT_EQ(part<QTableWidget>(&w, "GridGroups")->currentRow(), 0);
    EXPECT_GT(part<QTableWidget>(&w, "GridScores")->rowCount(), 0);
    EXPECT_EQ(part<QTableWidget>(&w, "GridScores")->horizontalHeaderItem(2)->text(), QStringLiteral("分数"));
    // Selecting each group in turn refills GridScores. Column 3 of the group grid and column 5 of
    // the score grid both hold the subject, so every score row must carry the subject of the
    // selected group.
    for (int r = 0; r < part<QTableWidget>(&w, "GridGroups")->rowCount(); ++r) {
        part<QTableWidget>(&w, "GridGroups")->setCurrentCell(r, 0);
        const QString subject = part<QTableWidget>(&w, "GridGroups")->item(r, 3)->text();
        for (int k = 0; k < part<QTableWidget>(&w, "GridScores")->rowCount(); ++k) EXPECT_EQ(part<QTableWidget>(&w, "GridScores")->item(k, 5)->text(), subject);
    }
    p.answer(true);
    // Clearing empties the score grid, and LabelResult reports the same 3 groups and 5 rows the
    // service returned in the test above.
    QTest::mouseClick(part<QPushButton>(&w, "ButtonClear"), Qt::LeftButton);
    EXPECT_EQ(part<QTableWidget>(&w, "GridScores")->rowCount(), 0);
    EXPECT_EQ(part<QLabel>(&w, "LabelResult")->text(), QStringLiteral("已删除 3 组，共 5 行成绩"));
    EXPECT_EQ(count(QStringLiteral("stuscore")), 4);
}

// The cleanup grids and the attendance grid show stored values whole: a long exam name in both cleanup
// grids, a long group name in the attendance grid (whose other columns keep their widths).
TEST_P(MaintenanceTest, MaintenanceGridsShowLongStoredValuesWhole)
{
    const QString exam = QStringLiteral("第一学期期末统一考试（初一级）");
    // One all-zero row with a long exam name makes exactly one empty group with one score row.
    score(exam, QStringLiteral("语文"), 1, 0.0);
    TFormCleanup cleanup(s(), p);
    QTest::mouseClick(part<QPushButton>(&cleanup, "ButtonFind"), Qt::LeftButton);
    auto* groups = part<QTableWidget>(&cleanup, "GridGroups");
    auto* scores = part<QTableWidget>(&cleanup, "GridScores");
    ASSERT_EQ(groups->rowCount(), 1);
    ASSERT_EQ(scores->rowCount(), 1);
    // Columns are located by their header title, so the check follows the exam column wherever the
    // grid places it.
    EXPECT_TRUE(oa::test::showsWhole(*groups, oa::test::columnTitled(*groups, QStringLiteral("考试名名称")), exam));
    EXPECT_TRUE(oa::test::showsWhole(*scores, oa::test::columnTitled(*scores, QStringLiteral("考试名名称")), exam));

    const QString group = QStringLiteral("初三级毕业班晚修教师组");
    s().exec(QStringLiteral("insert into kaoqinvar(组名, 早上迟到) values(:g, '08:00')"), {{QStringLiteral("g"), group}});
    TFormKaoQinTime attendance(s(), p);
    ASSERT_NE(attendance.model(), nullptr);
    auto* grid = part<QTableView>(&attendance, "Grid");
    const int column = attendance.model()->record().indexOf(QStringLiteral("组名"));
    // Precondition: the name's pixel width plus 6 exceeds the first configured width from
    // columns(). A passing showsWhole therefore means the column was widened beyond that width
    // rather than fitting by chance.
    ASSERT_GT(grid->fontMetrics().horizontalAdvance(group) + 6, TFormKaoQinTime::columns().first().second)
        << "the name is longer than the column's own width";
    EXPECT_TRUE(oa::test::showsWhole(*grid, column, group));
}

// Both ids are read back after insertion because the engine assigns them. The cases below run in
// order against one window, and only the last case deletes the mail.
TEST_P(MaintenanceTest, MailAndMessageNeedAWholeNumberAndAYes)
{
    s().exec(QStringLiteral("insert into email(sendname, title) values('甲', '通知')"));
    s().exec(QStringLiteral("insert into message(sendname, content) values('甲', '你好')"));
    const int mail = s().scalar(QStringLiteral("select max(id) from email")).toInt();
    const int message = s().scalar(QStringLiteral("select max(mid) from message")).toInt();
    TFormCleanup w(s(), p);
    // answer is the reply queued for the confirmation; an invalid QVariant queues none, because no
    // question is expected. shown is the full list of texts raised, and left is the email row
    // count afterwards.
    struct Case {
        QString typed;
        QVariant answer;
        QStringList shown;
        int left;
    };
    const QString done = QStringLiteral("执行完毕！");
    // Text that is not a whole number, including an SQL fragment, is refused with a prompt before
    // any question. An unknown id is still confirmed and reported done while deleting nothing. An
    // id padded with spaces is accepted and deletes the row.
    const QList<Case> cases{
        {QStringLiteral("abc"), QVariant(), {QStringLiteral("请输入邮件ID（整数）")}, 1},
        {QStringLiteral("1 or 1=1"), QVariant(), {QStringLiteral("请输入邮件ID（整数）")}, 1},
        {QString::number(mail), false, {QStringLiteral("确定删除邮件ID为 %1 的记录吗？").arg(mail)}, 1},
        {QString::number(mail + 100), true, {QStringLiteral("确定删除邮件ID为 %1 的记录吗？").arg(mail + 100), done}, 1},
        {QStringLiteral(" %1 ").arg(mail), true, {QStringLiteral("确定删除邮件ID为 %1 的记录吗？").arg(mail), done}, 0},
    };
    for (const Case& c : cases) {
        // The record is cleared first, so each case's shown list holds only its own prompts.
        p.clear();
        if (c.answer.isValid()) p.answer(c.answer);
        part<QLineEdit>(&w, "EditMailId")->setText(c.typed);
        QTest::mouseClick(part<QPushButton>(&w, "ButtonDeleteMail"), Qt::LeftButton);
        EXPECT_EQ(p.texts(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(count(QStringLiteral("email")), c.left) << c.typed.toStdString();
    }
    p.clear();
    // Message deletion takes the same confirm-then-done path, keyed by the message's mid.
    p.answer(true);
    part<QLineEdit>(&w, "EditMessageId")->setText(QString::number(message));
    QTest::mouseClick(part<QPushButton>(&w, "ButtonDeleteMessage"), Qt::LeftButton);
    EXPECT_EQ(p.lastText(), done);
    EXPECT_EQ(count(QStringLiteral("message")), 0);
}

TEST_P(MaintenanceTest, BackupWindowRecordsTheDayOnlyAfterSuccess)
{
    // The PostgreSQL backup needs the pg_dump program on the search path, so the test is skipped
    // rather than failed where it is absent.
    if (GetParam() == Engine::PostgreSQL && QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty())
        GTEST_SKIP() << "pg_dump is not installed";
    // The backup day is kept in vname1 of the schoolname row; 100 is a fixed starting value that
    // each failed or refused backup below must leave unchanged.
    setVar(s(), QStringLiteral("schoolname"), 1, QStringLiteral("第一中学"), QStringLiteral("100"));
    auto day = [&] { return s().scalar(QStringLiteral("select vname1 from varset where name='schoolname'")).toString(); };
    TFormBackup w(s(), p);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("备份数据库"));
    EXPECT_TRUE(part<QComboBox>(&w, "ComboBoxDrive")->isHidden());                // no server drives on this engine
    int done = 0;
    // The done callback counts completed backups; it must stay 0 until the successful run.
    w.setOnDone([&] { ++done; });

    // A folder that does not exist: the error, no day, the reminder stays.
    QTemporaryDir dir;
    // This is a subfolder of the temporary dir that was never created, so the backup fails with an
    // error prompt.
    part<QLineEdit>(&w, "EditFolder")->setText(dir.filePath(QStringLiteral("nowhere")));
    QTest::mouseClick(part<QPushButton>(&w, "Button1"), Qt::LeftButton);
    EXPECT_FALSE(w.lastSucceeded());
    EXPECT_EQ(p.shown().last().icon, Prompter::Icon::Error);
    EXPECT_EQ(day(), QStringLiteral("100"));
    EXPECT_EQ(done, 0);

    // No at the question: nothing.
    part<QLineEdit>(&w, "EditFolder")->setText(dir.path());
    p.clear();
    // No at the confirmation writes no file, which the empty folder proves.
    p.answer(false);
    QTest::mouseClick(part<QPushButton>(&w, "Button1"), Qt::LeftButton);
    EXPECT_EQ(day(), QStringLiteral("100"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // An empty folder field asks for the folder first.
    part<QLineEdit>(&w, "EditFolder")->clear();
    p.clear();
    // Two answers are queued. The first is taken by the folder picker, since the field is empty,
    // and the second says Yes to the confirmation.
    p.answer(dir.path()).answer(true);
    QTest::mouseClick(part<QPushButton>(&w, "Button1"), Qt::LeftButton);
    ASSERT_TRUE(w.lastSucceeded()) << p.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(p.shown().first().kind, Shown::Folder);
    // The done message names the one file written, so its path is rebuilt from the folder's only
    // entry.
    EXPECT_TRUE(p.wasShown(backupDoneMessage(s().engine(), QDir(dir.path()).filePath(QDir(dir.path()).entryList(QDir::Files).value(0)))));
    EXPECT_EQ(done, 1);
    // The stored day must match today's day number from the server clock; a tolerance of 1 allows
    // the date to turn between the backup and this check.
    const qint64 today = backupDayNumber(s().serverNow());
    EXPECT_LE(std::abs(day().toLongLong() - today), 1);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith(QStringLiteral("学校OA数据备份-")));
    EXPECT_FALSE(readStartupInfo(s(), true).showReminder);
}

TEST_P(MaintenanceTest, ABackupFromTheMenuEndsTheMainWindowsReminder)
{
    if (GetParam() == Engine::PostgreSQL && QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty())
        GTEST_SKIP() << "pg_dump is not installed";
    // The main window opens commands through WindowRegistry::global, so the system windows must be
    // registered before it is built.
    registerSystemWindows();
    addTeacher(s(), QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("管理员"), QStringLiteral("系统管理"));
    grant(s(), QStringLiteral("系统管理"), QStringLiteral("系统参数"));
    clearVar(s(), QStringLiteral("schoolname"));
    clearVar(s(), QStringLiteral("subjectid"));
    setVar(s(), QStringLiteral("schoolname"), 1, QStringLiteral("第一中学"),
           QString::number(backupDayNumber(s().serverNow()) - 100));
    FakeMachine machine;
    Clock clock;
    TempDesktop desktop;
    TFMain w(p, machine, clock, desktop.settings, WindowRegistry::global());
    // The steps run in this order: a session, a login through LoginService, applyLogin and
    // afterLogin, then show. Only then are the reminder panel and the backup command checked.
    w.setSession(db->open(), db->url().display());
    LoginService login(w.sessionPtr(), p, machine, desktop.settings, w.serverAddress());
    const auto r = login.ok(QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_EQ(r.outcome, LoginService::Outcome::LoggedIn);
    w.applyLogin(r);
    w.afterLogin();
    w.show();
    ASSERT_TRUE(oa::test::child<QWidget>(w, "PanelBackup")->isVisible());
    EXPECT_TRUE(oa::test::child<QPushButton>(w, "ButtonBackup")->isEnabled());
    EXPECT_TRUE(w.commandEnabled(QStringLiteral("一键备份数据库")));

    // openWindow returns the window it created for the command; the cast checks that it is a
    // TFormBackup.
    auto* backup = dynamic_cast<TFormBackup*>(w.openWindow(QString::fromLatin1(win::Backup), QStringLiteral("一键备份数据库")));
    ASSERT_NE(backup, nullptr);
    QTemporaryDir dir;
    part<QLineEdit>(backup, "EditFolder")->setText(dir.path());
    p.clear();
    p.answer(true);
    QTest::mouseClick(part<QPushButton>(backup, "Button1"), Qt::LeftButton);
    ASSERT_TRUE(backup->lastSucceeded()) << p.texts().join(QLatin1Char('\n')).toStdString();
    // A successful backup from the menu hides the panel in the running main window at once, and it
    // also clears the stored reminder.
    EXPECT_FALSE(oa::test::child<QWidget>(w, "PanelBackup")->isVisible());
    EXPECT_FALSE(readStartupInfo(s(), true).showReminder);

    // The reminder's own button opens the same window and puts the reminder away at once.
    oa::test::child<QWidget>(w, "PanelBackup")->show();
    // The panel is shown again by hand only to test its button. The click opens a second
    // TFormBackup, distinct from the first, and hides the panel before any backup runs.
    QTest::mouseClick(oa::test::child<QPushButton>(w, "ButtonBackup"), Qt::LeftButton);
    EXPECT_NE(dynamic_cast<TFormBackup*>(w.newestWindow()), nullptr);
    EXPECT_NE(w.newestWindow(), backup);
    EXPECT_FALSE(oa::test::child<QWidget>(w, "PanelBackup")->isVisible());
    w.close();
}

TEST(BackupStamp, NineOhSevenOnTwelveMay2010)
{
    // The expected name is pinned in full, so any change to the time stamp format fails here.
    EXPECT_EQ(backupFileName(QDateTime(QDate(2010, 5, 12), QTime(9, 7))), QStringLiteral("学校OA数据备份-20100512975"));
}

TEST_P(MaintenanceTest, AttendanceGridShowsTheThirteenColumnsAndSavesRows)
{
    s().exec(QStringLiteral("insert into kaoqinvar(组名, 早上迟到) values('默认组', '08:00')"));
    s().exec(QStringLiteral("insert into kaoqinvar(组名, 早上迟到) values('行政组', '08:30')"));
    TFormKaoQinTime w(s(), p);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("考勤时间设置"));
    // A null model means the window failed to load the table; the prompts raised are printed to
    // explain why.
    ASSERT_NE(w.model(), nullptr) << p.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w.model()->rowCount(), 2);
    QHeaderView* h = part<QTableView>(&w, "Grid")->horizontalHeader();
    QStringList shown;
    QList<int> widths;
    // Sections are walked in visual order and mapped to logical columns, so names and widths are
    // compared in the order shown on screen, with hidden columns skipped.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (part<QTableView>(&w, "Grid")->isColumnHidden(logical)) continue;
        shown << w.model()->record().fieldName(logical);
        widths << part<QTableView>(&w, "Grid")->columnWidth(logical);
    }
    QStringList expected;
    QList<int> expectedWidths;
    for (const auto& c : TFormKaoQinTime::columns()) {
        expected << c.first;
        expectedWidths << c.second;
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(widths, expectedWidths);
    // Row 0 must be 默认组. The edit below also relies on this row order when it treats row 1 as 行政组.
    EXPECT_EQ(w.model()->data(w.model()->index(0, w.model()->record().indexOf(QStringLiteral("组名")))).toString(),
              QStringLiteral("默认组"));

    // Edit the second row and add a third; both reach the table on 保存.
    const int late = w.model()->record().indexOf(QStringLiteral("早上迟到"));
    // last() makes row 1 current. insert() then adds a row and makes it current, so that row's
    // index is read from the grid rather than assumed.
    part<DbNavigator>(&w, "Navigator")->last();
    w.model()->setData(w.model()->index(1, late), QStringLiteral("08:45"));
    part<DbNavigator>(&w, "Navigator")->insert();
    w.model()->setData(w.model()->index(part<QTableView>(&w, "Grid")->currentIndex().row(), w.model()->record().indexOf(QStringLiteral("组名"))),
                       QStringLiteral("后勤组"));
    // One post writes both the changed time and the new row; the checks that follow confirm the
    // other row kept 08:00.
    ASSERT_TRUE(part<DbNavigator>(&w, "Navigator")->post()) << p.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(QStringLiteral("kaoqinvar")), 3);
    EXPECT_EQ(s().scalar(QStringLiteral("select 早上迟到 from kaoqinvar where 组名='行政组'")).toString(), QStringLiteral("08:45"));
    EXPECT_EQ(s().scalar(QStringLiteral("select 早上迟到 from kaoqinvar where 组名='默认组'")).toString(), QStringLiteral("08:00"));

    // Delete asks first.
    part<DbNavigator>(&w, "Navigator")->first();
    // first() makes 默认组 current. With No queued the row stays; with Yes it is the row removed.
    p.answer(false);
    part<DbNavigator>(&w, "Navigator")->remove();
    EXPECT_EQ(count(QStringLiteral("kaoqinvar")), 3);
    p.answer(true);
    part<DbNavigator>(&w, "Navigator")->remove();
    EXPECT_EQ(count(QStringLiteral("kaoqinvar")), 2);
    EXPECT_EQ(count(QStringLiteral("kaoqinvar"), QStringLiteral("组名='默认组'")), 0);
}

TEST(SystemRegistration, EveryCommandOfTheseWindowsIsRegistered)
{
    // Both registrations are needed because the list mixes system windows and document windows.
    registerSystemWindows();
    registerDocumentWindows();
    for (const char* id : {win::SystemSettings, win::Backup, win::Cleanup, win::AttendanceTimes, win::About,
                           win::DepartmentFiles, win::TeacherFiles, win::PrintingFiles, win::LessonPlanFiles})
        EXPECT_TRUE(WindowRegistry::global().contains(QString::fromLatin1(id))) << id;
    EXPECT_EQ(WindowRegistry::global().find(QString::fromLatin1(win::SystemSettings))->mode, WindowMode::Modal);
    EXPECT_EQ(WindowRegistry::global().find(QString::fromLatin1(win::About))->mode, WindowMode::Modal);
}

TEST_P(MaintenanceTest, EachRegisteredWindowIsTheOneItsCommandNames)
{
    registerSystemWindows();
    registerDocumentWindows();
    FakeMachine machine;
    Clock clock;
    TempDesktop desktop;
    // The main window is built with an empty registry, so each window below comes straight from
    // its global entry's factory and not from the main window.
    WindowRegistry none;
    TFMain main(p, machine, clock, desktop.settings, none);
    struct Case {
        const char* id;
        const char* caption;
        const char* form;
        bool maximised;
    };
    const Case cases[] = {
        {win::SystemSettings, "系统设置", "oa::TFormSysSet", false},
        {win::About, "关于学校OA系统", "oa::TFormAbout", false},
        {win::Backup, "备份数据库", "oa::TFormBackup", true},
        {win::Cleanup, "删除无效数据", "oa::TFormCleanup", true},
        {win::AttendanceTimes, "考勤时间设置", "oa::TFormKaoQinTime", true},
        {win::TeacherFiles, "教师文件批量下载", "oa::TFormTeacherFile", true},
        {win::DepartmentFiles, "部门文件导出", "oa::TFormBuMenFiles", true},
        {win::PrintingFiles, "印刷文件导出", "oa::TFormYinShuaFile", true},
        {win::LessonPlanFiles, "备课文件批量导出", "oa::TFormBeiKeFile", true},
        {win::PhotoUpload, "活动剪影批量上传", "oa::TFormHuoDongJianYing", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const WindowRegistry::Entry* entry = WindowRegistry::global().find(QString::fromLatin1(c.id));
        ASSERT_TRUE(entry);
        // Each factory gets the same context with an empty last field. The window's title, Qt
        // class name and maximised state must match the table row.
        const WindowContext ctx{s(), p, clock, machine, desktop.settings, main, QString()};
        std::unique_ptr<QWidget> w(entry->factory(ctx, nullptr));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_STREQ(w->metaObject()->className(), c.form);
        EXPECT_EQ(bool(w->windowState() & Qt::WindowMaximized), c.maximised);
    }
    // Building every window must raise no prompt at all.
    EXPECT_TRUE(p.shown().isEmpty()) << p.texts().join(QLatin1Char('\n')).toStdString();
}

OA_INSTANTIATE_ENGINES(MaintenanceTest);

}  // namespace
