// Each staff window through one real path, offscreen, with the scripted prompter.
#include "LoopbackGateway.h"
#include "staff_support.h"
#include "support/GridText.h"
#include "support/WindowChild.h"

#include "common/config/DesktopSettings.h"
#include "registrar/shell/Commands.h"
#include "registrar/shell/TFMain.h"
#include "registrar/base/WindowRegistry.h"
#include "registrar/staff/StaffRegistration.h"
#include "registrar/staff/TFormInputTeacher.h"
#include "registrar/staff/TFormZhiRi.h"
#include "registrar/staff/TFormgongzi.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::staff_test;
using oa::test::LoopbackGateway;
using oa::test::child;

namespace {

// A disabled button stops only this helper, not the calling test; the failure message carries the
// button's caption so a later odd result can be traced to a click that never happened.
void click(QPushButton* b)
{
    ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

// Adds a temporary directory per test for the CSV files the windows import; it and its files go
// away with the fixture.
class StaffWindowTest : public StaffDbTest {
protected:
    QTemporaryDir dir;
};

// Runs the Accounts task: only tab 0 shows, then a CSV import, a tab-separated paste and a full
// delete, each checked by the row count of DBGridTeachers.
TEST_P(StaffWindowTest, AccountsTabImportsPastesAndDeletes)
{
    TFormInputTeacher w(s(), prompter, clock, TFormInputTeacher::Task::Accounts);
    // The window lives on the stack, so it must not delete itself on close; every window test
    // below does the same.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    EXPECT_EQ(w.windowTitle(), u("教师导入"));
    EXPECT_TRUE(child<QTabWidget>(w, "PageControl1")->isTabVisible(0));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(child<QTabWidget>(w, "PageControl1")->isTabVisible(i)) << i;
    // Four accounts were seeded, but 9999 went in with show 0, so three rows are listed.
    EXPECT_EQ(child<QTableView>(w, "DBGridTeachers")->model()->rowCount(), 3);   // listed accounts only
    EXPECT_EQ(child<QTableView>(w, "DBGridTeachers")->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), u("教师密码"));
    // Every seeded account stores the password pw, yet the first row's password column reads
    // empty.
    EXPECT_EQ(child<QTableView>(w, "DBGridTeachers")->model()->index(0, 2).data().toString(), QString());

    const QString path = writeCsv(dir, u("教师.csv"), {{u("用户"), u("教师姓名"), u("密码"), u("权限组")},
                                                       {u("3001"), u("赵文博"), QString(), u("班主任")}});
    // Prompter answers are queued in the order the window asks: first the confirmation, then the
    // path from the open dialog.
    prompter.answer(true).answer(path);
    click(child<QPushButton>(w, "BitBtnIn"));
    EXPECT_EQ(prompter.lastText(), u("数据已经成功导入到数据库"));
    // Three listed accounts plus the imported 3001 make four.
    EXPECT_EQ(child<QTableView>(w, "DBGridTeachers")->model()->rowCount(), 4);

    // One tab-separated line with an empty password field adds 3002, giving five rows.
    w.pasteText(u("3002\t钱晓燕\t\t科任教师\n"));
    EXPECT_EQ(child<QTableView>(w, "DBGridTeachers")->model()->rowCount(), 5);
    EXPECT_EQ(child<QAction>(w, "N1")->text(), u("粘贴教师名单"));

    // The delete asks for a typed text and then for a yes; both answers are queued before the
    // click.
    prompter.answer(u("50715071")).answer(true);
    click(child<QPushButton>(w, "BitBtndelTecahers"));
    EXPECT_EQ(child<QTableView>(w, "DBGridTeachers")->model()->rowCount(), 0);
    // Six accounts existed; the grid now lists none while one row stays in teachers.
    EXPECT_EQ(count(s(), u("select count(*) from teachers")), 1);
}

// Runs the Personnel task: tabs 1 and 3 show, a CSV goes through load, check and save, then a
// search on tab 3 finds one employee.
TEST_P(StaffWindowTest, PersonnelTabsLoadCheckSaveAndFind)
{
    TFormInputTeacher w(s(), prompter, clock, TFormInputTeacher::Task::Personnel);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    EXPECT_TRUE(child<QTabWidget>(w, "PageControl1")->isTabVisible(1));
    EXPECT_TRUE(child<QTabWidget>(w, "PageControl1")->isTabVisible(3));
    EXPECT_FALSE(child<QTabWidget>(w, "PageControl1")->isTabVisible(0));
    EXPECT_FALSE(child<QTabWidget>(w, "PageControl1")->isTabVisible(2));
    EXPECT_EQ(child<ImportGridView>(w, "StringGridshow")->columnWidth(0), 30);
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxField")->currentText(), u("姓名"));
    EXPECT_EQ(child<QTableView>(w, "DBGridEmployee")->model()->rowCount(), 0);   // not listed before the first search

    // Two data rows; the second has an empty 编号, which the check below still counts as no problem.
    const QString path = writeCsv(dir, u("员工.csv"), {{u("编号"), u("姓名"), u("性别")},
                                                       {u("0001"), u("陈国华"), u("男")},
                                                       {QString(), u("李慧敏"), u("女")}});
    prompter.answer(path);
    click(child<QPushButton>(w, "ButtonLoadEXCEL"));
    EXPECT_EQ(prompter.lastText(), u("一共2条记录，读完数据"));
    click(child<QPushButton>(w, "Button1"));
    EXPECT_EQ(prompter.lastText(), u("一共2条记录，数据检查完毕,发现  0个数据有问题"));
    prompter.answer(true);
    // The save asks for one confirmation, queued here, and ButtonSave is disabled once the rows
    // are stored.
    click(child<QPushButton>(w, "ButtonSave"));
    EXPECT_EQ(prompter.lastText(), u("一共2条记录，数据已经成功导入到数据库"));
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());

    child<QTabWidget>(w, "PageControl1")->setCurrentIndex(3);
    // Only 李慧敏 contains 慧, so the label reads 人数：1 and the single row's column 1 holds that name.
    child<QLineEdit>(w, "EditFind")->setText(u("慧"));
    click(child<QPushButton>(w, "ButtonFindYuanGong"));
    EXPECT_EQ(child<QLabel>(w, "LabelCount")->text(), u("人数：1"));
    ASSERT_EQ(child<QTableView>(w, "DBGridEmployee")->model()->rowCount(), 1);
    EXPECT_EQ(child<QTableView>(w, "DBGridEmployee")->model()->index(0, 1).data().toString(), u("李慧敏"));
}

// The AddressBook task opens on tab 2. 陈国华 matches a staff name and 王五 matches none, so one row is
// imported and 王五 is reported in ListBoxResult as 不存在.
TEST_P(StaffWindowTest, AddressBookTab)
{
    TFormInputTeacher w(s(), prompter, clock, TFormInputTeacher::Task::AddressBook);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    EXPECT_EQ(child<QTabWidget>(w, "PageControl1")->currentIndex(), 2);
    // The second row stops after 家庭电话: two fields where the header has five.
    const QString path = writeCsv(dir, u("通讯录.csv"), {{u("姓名"), u("家庭电话"), u("手机"), u("短号"), u("电子邮箱")},
                                                         {u("陈国华"), u("1"), u("13911112222"), u("61"), u("c@s.cn")},
                                                         {u("王五"), u("2")}});
    prompter.answer(true).answer(path);
    click(child<QPushButton>(w, "BitBtn3"));
    EXPECT_EQ(prompter.lastText(), u("1 条通信录数据已经成功导入到数据库"));
    EXPECT_EQ(child<ResultList>(w, "ListBoxResult")->lines(), QStringList{u("不存在：王五")});
    // Column 2 of the address grid is 手机 and shows the mobile just imported.
    EXPECT_EQ(child<QTableView>(w, "DBGridAddress")->model()->index(0, 2).data().toString(), u("13911112222"));
}

// 校通信录导入 is read to phone people: a mobile number shows whole, never as "13800000…"; a long free-text value
// stops at the cap, elided, and shows whole in its tooltip.
TEST_P(StaffWindowTest, AddressBookShowsWholeMobileNumbers)
{
    TFormInputTeacher w(s(), prompter, clock, TFormInputTeacher::Task::AddressBook);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // Spaces and the country prefix make this number wider than a default column; the assert below
    // checks that before relying on it.
    const QString mobile = u("+86 138 0000 0000");
    // An address long enough to reach the width cap.
    const QString mail = QStringLiteral("chen.guohua.head.of.year.seven.mathematics@teachers.example-school.edu.cn");
    const QString path = writeCsv(dir, u("通讯录.csv"), {{u("姓名"), u("家庭电话"), u("手机"), u("短号"), u("电子邮箱")},
                                                         {u("陈国华"), u("1"), mobile, u("61"), mail}});
    prompter.answer(true).answer(path);
    click(w.findChild<QPushButton*>(QStringLiteral("BitBtn3")));
    auto* grid = w.findChild<QTableView*>(QStringLiteral("DBGridAddress"));
    ASSERT_NE(grid, nullptr);
    // The row is found by its name in column 0, not by position, so the grid's order does not
    // matter.
    int row = -1;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 0).data().toString() == u("陈国华")) row = r;
    ASSERT_GE(row, 0);
    ASSERT_EQ(grid->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), u("手机"));
    EXPECT_EQ(grid->model()->index(row, 2).data().toString(), mobile);
    // The number is wider than a column of the default width, so it shows whole only when sized to it.
    ASSERT_GT(grid->fontMetrics().horizontalAdvance(mobile), grid->horizontalHeader()->defaultSectionSize());
    EXPECT_GE(grid->columnWidth(2), grid->fontMetrics().horizontalAdvance(mobile));
    // Column 4, the e-mail, stays at or below the cap, while its tooltip role still returns the
    // whole address.
    EXPECT_LE(grid->columnWidth(4), ImportGridView::kMaxColumnWidth);
    EXPECT_EQ(grid->model()->index(row, 4).data(Qt::ToolTipRole).toString(), mail);
}

// First proves the SMS checkbox follows the varset switch. It then imports three workers, saves,
// and texts them through a loopback gateway while the window stays usable. Finally it lists and
// deletes the saved month.
TEST_P(StaffWindowTest, PayrollWindowSavesThenTextsOnAWorkerWhileTheWindowStaysResponsive)
{
    // With 手机短信 set to 不使用, the window hides CheckBoxSms.
    s().exec(u("update varset set vname1='不使用' where name='选用系统模块' and vname='手机短信'"));
    {
        // The inner scope destroys this window before the setting is removed, so the next window
        // is built against the new state.
        TFormgongzi off(s(), prompter, clock, u("李四"), u("192.168.100.1"));
        off.show();
        EXPECT_FALSE(child<QCheckBox>(off, "CheckBoxSms")->isVisible());
    }
    // With the varset row gone the checkbox shows again, so a missing row counts as SMS enabled.
    s().exec(u("delete from varset where name='选用系统模块' and vname='手机短信'"));

    LoopbackGateway gw;
    // Each gateway answer comes 60 ms late and reads 0, the answer the memo shows for every
    // worker.
    gw.setDelayMs(60);
    gw.setAnswer("0");
    TFormgongzi w(s(), prompter, clock, u("李四"), u("192.168.100.1"));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.setGateway(SmsGateway(gw.address(), 3000));
    w.show();
    EXPECT_EQ(w.windowTitle(), u("工资导入"));
    EXPECT_TRUE(child<QCheckBox>(w, "CheckBoxSms")->isVisible());
    EXPECT_EQ(child<QDateTimeEdit>(w, "DateTimePicker1")->dateTime(), clock.now());

    // The first row is the month label and the second the headers, followed by three workers, all
    // seeded staff names.
    const QString path = writeCsv(dir, u("九月.csv"), {{u("2026年9月")},
                                                       {u("序号"), u("姓名"), u("基本工资")},
                                                       {u("1"), u("陈国华"), u("2000")},
                                                       {u("2"), u("李慧敏"), u("1800")},
                                                       {u("3"), u("黄志强"), u("1700")}});
    prompter.answer(path);
    click(child<QPushButton>(w, "Button4"));
    // After loading, ButtonSave stays disabled until Button1 has checked the rows.
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    click(child<QPushButton>(w, "Button1"));
    EXPECT_EQ(prompter.lastText(), u("数据检查完毕,发现  0个数据有问题"));
    child<QCheckBox>(w, "CheckBoxSms")->setChecked(true);

    QSignalSpy finished(&w, &TFormgongzi::textsFinished);
    // The save click consumes two yes answers.
    prompter.answer(true).answer(true);
    QElapsedTimer t;
    t.start();
    click(child<QPushButton>(w, "ButtonSave"));
    // Three answers at 60 ms each would take 180 ms if awaited in turn, so returning within 150 ms
    // shows the sending left the click.
    EXPECT_LT(t.elapsed(), 150) << "the click returns before the texts are sent";
    // The three salary rows are already stored when the click returns, while sending is still in
    // progress.
    EXPECT_EQ(count(s(), u("select count(*) from gongzi")), 3);
    EXPECT_TRUE(w.sending());
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    // Closing during sending is refused, and the window stays visible.
    w.close();
    EXPECT_TRUE(w.isVisible()) << "the window stays open while texts go out";

    // Waits up to ten seconds; the signal's first argument is the number of texts, three here.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.first().at(0).toInt(), 3);
    EXPECT_FALSE(w.sending());
    EXPECT_EQ(gw.requestCount(), 3);
    // The memo lists each worker with the gateway answer 0 and then a summary of three successes.
    EXPECT_EQ(child<ResultList>(w, "MemoResult")->lines(), (QStringList{u("结果"), u("1、陈国华:  0"), u("2、李慧敏:  0"), u("3、黄志强:  0"),
                                                  u("短信发送完毕：成功 3 条，失败 0 条")}));
    // Three texts add a single duanxinCount row.
    EXPECT_EQ(count(s(), u("select count(*) from duanxinCount")), 1);
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    // A double-click on the memo passes its lines, joined by newlines, to the prompter.
    QTest::mouseDClick(child<ResultList>(w, "MemoResult")->viewport(), Qt::LeftButton);
    EXPECT_EQ(prompter.lastText(), child<ResultList>(w, "MemoResult")->lines().join(QLatin1Char('\n')));

    child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    // The single saved month yields one label to choose.
    ASSERT_EQ(child<QComboBox>(w, "ComboBoxLabel")->count(), 1);
    child<QComboBox>(w, "ComboBoxLabel")->setCurrentIndex(0);
    // Button2 lists the three saved rows, and Button3 deletes them after one yes, emptying gongzi.
    click(child<QPushButton>(w, "Button2"));
    EXPECT_EQ(child<QTableView>(w, "DBGridShow")->model()->rowCount(), 3);
    prompter.answer(true);
    click(child<QPushButton>(w, "Button3"));
    EXPECT_EQ(child<QTableView>(w, "DBGridShow")->model()->rowCount(), 0);
    EXPECT_EQ(count(s(), u("select count(*) from gongzi")), 0);
}

// Imports a two-day CSV, is refused a save without a title, then saves with 风纪值班. It then lists,
// totals and deletes one record.
TEST_P(StaffWindowTest, DutyWindowImportsAndReviews)
{
    TFormZhiRi w(s(), prompter, clock, u("admin"));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    EXPECT_EQ(w.windowTitle(), u("值日值班安排"));
    // A new window starts with 20:00 in EditTime and five titles to choose from.
    EXPECT_EQ(child<QLineEdit>(w, "EditTime")->text(), u("20:00"));
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxTitle")->count(), 5);
    // Two dates with three people in all; the second row names one person.
    const QString path = writeCsv(dir, u("值班.csv"), {{u("日期"), u("值班人1"), u("值班人2")},
                                                       {u("2026-9-1"), u("陈国华"), u("李慧敏")},
                                                       {u("2026-9-2"), u("黄志强")}});
    prompter.answer(path);
    click(child<QPushButton>(w, "ButtonOpen"));
    EXPECT_EQ(prompter.lastText(), u("一共2条记录，读完数据，数据中间不要空着的行和列"));
    click(child<QPushButton>(w, "Button1"));
    ASSERT_TRUE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    click(child<QPushButton>(w, "ButtonSave"));
    // No title is chosen yet, so the save is refused with this message.
    EXPECT_EQ(prompter.lastText(), u("请重新选择或输入值班内容！"));
    child<QComboBox>(w, "ComboBoxTitle")->setCurrentText(u("风纪值班"));
    click(child<QPushButton>(w, "ButtonSave"));
    // Each person on each date becomes one record: two on 2026-9-1 plus one on 2026-9-2 make
    // three.
    EXPECT_EQ(prompter.lastText(), u("一共3条记录，数据导入完毕"));
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());

    child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    // Only the title just saved is offered in the search list.
    ASSERT_EQ(child<QComboBox>(w, "ComboBoxFindTitle")->count(), 1);
    child<QComboBox>(w, "ComboBoxFindTitle")->setCurrentIndex(0);
    click(child<QPushButton>(w, "Button2"));
    EXPECT_EQ(child<QTableView>(w, "DBGridShow")->model()->rowCount(), 3);
    EXPECT_EQ(child<QTableView>(w, "DBGridShow")->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), u("标题说明"));
    EXPECT_TRUE(child<QPushButton>(w, "Buttondelete")->isEnabled());
    // ButtonTotal swaps the list for per-person totals, whose column 2 is 值班总数, and disables both
    // delete buttons.
    click(child<QPushButton>(w, "ButtonTotal"));
    EXPECT_EQ(child<QTableView>(w, "DBGridShow")->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), u("值班总数"));
    EXPECT_FALSE(child<QPushButton>(w, "Buttondelete")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "ButtondelOne")->isEnabled());
    // Button2 brings the record list back; row 1 is the 2026-9-1 entry for 李慧敏, whose confirmation
    // text is checked below.
    click(child<QPushButton>(w, "Button2"));
    child<QTableView>(w, "DBGridShow")->setCurrentIndex(child<QTableView>(w, "DBGridShow")->model()->index(1, 0));
    prompter.answer(true);
    click(child<QPushButton>(w, "ButtondelOne"));
    EXPECT_EQ(prompter.shown()[prompter.shown().size() - 1].text, u("你确定删除2026-9-1  李慧敏 值班记录?"));
    EXPECT_EQ(child<QTableView>(w, "DBGridShow")->model()->rowCount(), 2);
}

// The review grids of 工资导入 and 值日值班 size their columns to what they list: a long pay item or duty
// title is read whole, also where 值日值班 swaps in a new list at each 查找.
TEST_P(StaffWindowTest, ReviewGridsShowLongValuesWhole)
{
    const QString item = u("班主任津贴及课时补贴合计");
    {
        // The payroll window lives in its own scope and is gone before the duty window opens.
        TFormgongzi w(s(), prompter, clock, u("李四"), u("192.168.100.1"));
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        prompter.answer(writeCsv(dir, u("十月.csv"), {{u("2026年10月")},
                                                      {u("序号"), u("姓名"), item},
                                                      {u("1"), u("陈国华"), u("2000")}}));
        click(child<QPushButton>(w, "Button4"));
        click(child<QPushButton>(w, "Button1"));
        // With CheckBoxSms left unchecked, one yes is enough for the save; if nothing is stored,
        // the count check reports the prompter's last text.
        prompter.answer(true);
        click(child<QPushButton>(w, "ButtonSave"));
        ASSERT_EQ(count(s(), u("select count(*) from gongzi")), 1) << prompter.lastText().toStdString();
        child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
        child<QComboBox>(w, "ComboBoxLabel")->setCurrentIndex(0);
        click(child<QPushButton>(w, "Button2"));
        const QTableView& grid = *child<QTableView>(w, "DBGridShow");
        // The column is found by its 工资项目 header, not by position.
        const int column = oa::test::columnTitled(grid, u("工资项目"));
        ASSERT_EQ(grid.model()->index(0, column).data().toString(), item);
        EXPECT_TRUE(oa::test::showsWhole(grid, column, item)) << "工资导入";
    }

    const QString title = u("初三级晚自修及周末值班安排");
    TFormZhiRi w(s(), prompter, clock, u("admin"));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // One date and one person give a single duty record.
    prompter.answer(writeCsv(dir, u("值班.csv"), {{u("日期"), u("值班人1")}, {u("2026-9-1"), u("黄志强")}}));
    click(child<QPushButton>(w, "ButtonOpen"));
    click(child<QPushButton>(w, "Button1"));
    child<QComboBox>(w, "ComboBoxTitle")->setCurrentText(title);
    // The duty save asks no confirmation, so no answer is queued.
    click(child<QPushButton>(w, "ButtonSave"));
    child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    child<QComboBox>(w, "ComboBoxFindTitle")->setCurrentIndex(0);
    click(child<QPushButton>(w, "Button2"));
    const QTableView& grid = *child<QTableView>(w, "DBGridShow");
    ASSERT_EQ(grid.model()->rowCount(), 1);
    ASSERT_EQ(grid.model()->index(0, 2).data().toString(), title);
    EXPECT_TRUE(oa::test::showsWhole(grid, 2, title)) << "值日值班";
}

OA_INSTANTIATE_ENGINES(StaffWindowTest);

// Not parameterised: this runs on SQLite only. Each case finds the menu command by window id and
// builds the window through the global registry's factory. It then checks the object name, title
// and maximised state, and for the staff window the tab that command opens.
TEST(StaffRegistration, EachMenuCommandOpensItsWindowMaximised)
{
    oa::test::SchoolDatabase db(Engine::SQLite);
    ScriptedPrompter prompter;
    FakeMachine machine;
    Clock clock;
    QTemporaryDir dir;
    DesktopSettings desktop(dir.filePath(QStringLiteral("desktop.ini")));
    // The shell gets an empty registry; the windows are looked up below in
    // WindowRegistry::global(), which registerStaffWindows fills.
    WindowRegistry none;
    TFMain main(prompter, machine, clock, desktop, none);
    registerStaffWindows();
    struct Case {
        const char* id;
        const char* form;
        const char* title;
        int tab;   // the visible tab of the staff window; -1 for the others
    };
    const Case cases[] = {{win::StaffUsers, "TFormInputTeacher", "教师导入", 0},
                          {win::StaffAddressBook, "TFormInputTeacher", "教师导入", 2},
                          {win::StaffPersonnel, "TFormInputTeacher", "教师导入", 1},
                          {win::Payroll, "TFormgongzi", "工资导入", -1},
                          {win::DutyRoster, "TFormZhiRi", "值日值班安排", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QString command;
        // The caption of the command whose window matches the id becomes the command in the
        // context; an id with no command fails the assert below.
        for (const Command& cmd : registrarCommands())
            if (cmd.window == QString::fromLatin1(c.id)) command = cmd.caption;
        ASSERT_FALSE(command.isEmpty());
        const WindowRegistry::Entry* entry = WindowRegistry::global().find(QString::fromLatin1(c.id));
        ASSERT_TRUE(entry);
        const WindowContext ctx{db.session(), prompter, clock, machine, desktop, main, command};
        // The factory gets no parent, so the unique_ptr owns the window and deletes it at the end
        // of each loop pass.
        std::unique_ptr<QWidget> w(entry->factory(ctx, nullptr));
        ASSERT_TRUE(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(w->objectName(), u(c.form));
        EXPECT_EQ(w->windowTitle(), u(c.title));
        EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
        if (c.tab >= 0) EXPECT_EQ(child<QTabWidget>(*w, "PageControl1")->currentIndex(), c.tab);
    }
}

}  // namespace
