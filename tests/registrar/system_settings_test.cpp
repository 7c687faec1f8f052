// Initialisation behind the access code, the marker, the maintenance codes, the personal option, the company
// banner and the SQL console: the service on both engines and the window offscreen.
#include "shell_support.h"
#include "support/GridText.h"

#include "registrar/shell/BackupReminder.h"
#include "registrar/system/SystemSettings.h"
#include "registrar/system/DbNavigator.h"
#include "registrar/system/TFormAbout.h"
#include "registrar/system/TFormSysSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace oa;
using namespace oa::shelltest;
using oa::test::SchoolDatabase;

namespace {

// kCode is typed whenever a step asks for the access code and must succeed; kDone is the exact
// text shown after a successful initialisation.
const QString kCode = QStringLiteral("50715071");
const QString kDone = QStringLiteral("数据已经成功初始化！！！！！！！！！");

// Reduces seed rows to their vid values so whole lists can be compared.
QList<int> vids(const QList<SeedRow>& rows)
{
    QList<int> out;
    for (const SeedRow& r : rows) out << r.vid;
    return out;
}

TEST(SystemSeeds, GradeListsPerSchoolType)
{
    // gradeRows and beikejiRows take three flags, and with no flag set they give no rows. Each
    // flag adds its own block: the first vids 1 to 6, the second 7 to 9, the third 10 to 13 and
    // 15. All three together give 6 + 3 + 5 = 14.
    EXPECT_TRUE(gradeRows({false, false, false}).isEmpty());
    EXPECT_TRUE(beikejiRows({false, false, false}).isEmpty());
    EXPECT_EQ(vids(gradeRows({true, false, false})), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(vids(gradeRows({false, true, false})), (QList<int>{7, 8, 9}));
    EXPECT_EQ(vids(gradeRows({false, false, true})), (QList<int>{10, 11, 12, 13, 15}));   // there is no 14
    EXPECT_EQ(gradeRows({false, false, true}).last().vname, QStringLiteral("高三理科"));
    EXPECT_EQ(vids(beikejiRows({false, false, true})), (QList<int>{10, 11, 12}));
    EXPECT_EQ(beikejiRows({false, false, true}).at(1).vname, QStringLiteral("高二级"));
    EXPECT_EQ(vids(gradeRows({true, true, true})).size(), 14);
    // initialisedTables lists the tables that are emptied, starting with teachers and ending with
    // DeYuFenZu. varset, tongxinFile and teacherpowder are not in it, which is why later tests
    // find their rows kept.
    EXPECT_EQ(initialisedTables().first(), QStringLiteral("teachers"));
    EXPECT_EQ(initialisedTables().last(), QStringLiteral("DeYuFenZu"));
    EXPECT_FALSE(initialisedTables().contains(QStringLiteral("varset")));
    EXPECT_FALSE(initialisedTables().contains(QStringLiteral("tongxinFile")));
    EXPECT_FALSE(initialisedTables().contains(QStringLiteral("teacherpowder")));
}

TEST(SystemSeeds, MaintenanceCodes)
{
    struct Case {
        const char* code;
        MaintenancePanel panel;
    };
    // The prefix must be lower case and the code exact. An upper-case prefix, a missing digit, a
    // leading space, the bare code and an empty text all give None.
    const Case cases[] = {
        {"cj50715071", MaintenancePanel::Options}, {"sb50715071", MaintenancePanel::Banner},
        {"sql50715071", MaintenancePanel::SqlConsole}, {"50715071", MaintenancePanel::None},
        {"CJ50715071", MaintenancePanel::None},     {"cj5071507", MaintenancePanel::None},
        {" sql50715071", MaintenancePanel::None},   {"", MaintenancePanel::None},
    };
    for (const Case& c : cases) EXPECT_EQ(panelForCode(QString::fromLatin1(c.code)), c.panel) << c.code;
}

TEST(SystemSeeds, BannerLinkEscapesWhatWasTyped)
{
    // The link and the shown text are both escaped: & and the double quote in the address, < and >
    // in the name. The apostrophe is left as typed.
    EXPECT_EQ(bannerLink(QStringLiteral("http://www.abc.com"), QStringLiteral("东方软件")),
              QStringLiteral("<a href=\"http://www.abc.com\" target=\"_blank\">东方软件</a>"));
    EXPECT_EQ(bannerLink(QStringLiteral("http://x.cn/?a=1&b=\"2\""), QStringLiteral("O'Neil <b>公司</b>")),
              QStringLiteral("<a href=\"http://x.cn/?a=1&amp;b=&quot;2&quot;\" target=\"_blank\">O'Neil &lt;b&gt;公司&lt;/b&gt;</a>"));
    // bannerBytes and bannerText must round-trip a name with an apostrophe on every engine.
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL, Engine::SqlServer})
        EXPECT_EQ(bannerText(bannerBytes(e, QStringLiteral("东方软件 O'Neil"))), QStringLiteral("东方软件 O'Neil"));
}

class SystemSettingsTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        // The tests below require the database to start with students, scores and notices, which
        // this constructor provides.
        db = std::make_unique<SchoolDatabase>(GetParam(), true);
        // The marker in shuoming of the subjectid row is set to the text meaning not initialised.
        // admin is made the one built-in account (show=0) that initialisation must keep.
        s().exec(QStringLiteral("update varset set shuoming='备课文件的ID' where name='subjectid'"));
        s().exec(QStringLiteral("update Teachers set show=0 where Tno='admin'"));
    }
    Session& s() { return db->session(); }
    int count(const QString& table, const QString& where = QString())
    {
        return s().scalar(QStringLiteral("select count(*) from ") + table + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
            .toInt();
    }
    QString marker() { return s().scalar(QStringLiteral("select shuoming from varset where name='subjectid'")).toString(); }
    // Returns the vname values of one varset key ordered by vid, so seeded lists compare in seed
    // order.
    QStringList vnames(const QString& key)
    {
        QStringList out;
        for (const QSqlRecord& r : s().rows(QStringLiteral("select vname from varset where name=:n order by vid"),
                                            {{QStringLiteral("n"), key}}))
            out << r.value(0).toString();
        return out;
    }
    std::unique_ptr<SchoolDatabase> db;
    ScriptedPrompter p;
};

TEST_P(SystemSettingsTest, WrongCodeCancelOrNoChangeNothing)
{
    const int students = count(QStringLiteral("students"));
    ASSERT_GT(students, 0);
    SystemSettings svc(s(), p);
    EXPECT_TRUE(svc.initialisable());
    // A wrong code gives two prompts, the code box with its warning caption and then the error,
    // and nothing further is asked.
    p.answer(QStringLiteral("5071507"));
    EXPECT_FALSE(svc.initialise({}).done);
    EXPECT_EQ(p.texts(), (QStringList{QStringLiteral("请输入密码"), QStringLiteral("密码错误！")}));
    EXPECT_EQ(p.shown().first().caption, QStringLiteral("系统数据会被初始化，关系重大"));
    p.clear();
    // No answer is queued, so the code box is cancelled, which is treated the same as a wrong
    // code.
    EXPECT_FALSE(svc.initialise({}).done);                    // the code box cancelled
    EXPECT_EQ(p.lastText(), QStringLiteral("密码错误！"));
    p.clear();
    p.answer(kCode).answer(false);                           // right code, then No
    EXPECT_FALSE(svc.initialise({}).done);
    // The question is the last prompt. After No nothing is deleted, and the marker still reads not
    // initialised.
    EXPECT_EQ(p.shown().last().kind, Shown::Question);
    EXPECT_EQ(count(QStringLiteral("students")), students);
    EXPECT_EQ(marker(), QStringLiteral("备课文件的ID"));
}

TEST_P(SystemSettingsTest, InitialisationWipesSeedsAndMarksInOneGo)
{
    const int scores = count(QStringLiteral("stuscore"));
    // Settings other than the two seeded lists are counted first, because initialisation must
    // leave them as they were.
    const int settings = count(QStringLiteral("varset"), QStringLiteral("name not in ('grade','beikeji')"));
    ASSERT_GT(scores, 0);
    ASSERT_GT(count(QStringLiteral("Teachers"), QStringLiteral("show=1")), 0);
    const int builtIn = count(QStringLiteral("Teachers"), QStringLiteral("show=0"));
    ASSERT_EQ(builtIn, 1);
    // A banner row with Fid 0 is added, and zhiban is dropped so initialisation meets a missing
    // table; it must list the table in r.missing rather than fail.
    s().exec(QStringLiteral("insert into tongxinFile(Fid, Filepic) values(0, :p)"), {{QStringLiteral("p"), QByteArray("x")}});
    s().execRaw(QStringLiteral("drop table zhiban"));

    SystemSettings svc(s(), p);
    p.answer(kCode).answer(true);
    // With the second and third flags the grade list is 7 to 9 plus 10 to 13 and 15, which gives
    // the eight names checked below.
    const auto r = svc.initialise({false, true, true});
    ASSERT_TRUE(r.done) << r.error.toStdString();
    EXPECT_EQ(p.lastText(), kDone);
    EXPECT_EQ(vnames(QStringLiteral("grade")),
              (QStringList{QStringLiteral("七年级"), QStringLiteral("八年级"), QStringLiteral("九年级"), QStringLiteral("高一级"),
                           QStringLiteral("高二文科"), QStringLiteral("高二理科"), QStringLiteral("高三文科"), QStringLiteral("高三理科")}));
    EXPECT_EQ(vnames(QStringLiteral("beikeji")).size(), 6);
    for (const char* t : {"students", "stuscore", "gonggao", "message", "email", "wendang", "kaoqin"})
        EXPECT_EQ(count(QString::fromLatin1(t)), 0) << t;
    EXPECT_EQ(count(QStringLiteral("Teachers")), builtIn);            // only the built-in account stays
    EXPECT_EQ(count(QStringLiteral("tongxinFile")), 1);               // the banner is kept
    EXPECT_GT(count(QStringLiteral("teacherpowder")), 0);
    EXPECT_EQ(count(QStringLiteral("varset"), QStringLiteral("name not in ('grade','beikeji')")), settings);
    EXPECT_EQ(marker(), QStringLiteral("备课文件ID"));
    // Once marked, the service reports that it can no longer initialise.
    EXPECT_FALSE(svc.initialisable());
    EXPECT_TRUE(r.missing.contains(QStringLiteral("zhiban")));
    bool sawScores = false;
    // r.deleted pairs each emptied table with the rows it lost, and the stuscore entry must equal
    // the count taken before.
    for (const auto& d : r.deleted)
        if (d.first == QLatin1String("stuscore")) {
            EXPECT_EQ(d.second, scores);
            sawScores = true;
        }
    EXPECT_TRUE(sawScores);
    // The backup day now holds a date text: the reminder shows from the next start.
    const QString day = s().scalar(QStringLiteral("select vname1 from varset where name='schoolname'")).toString();
    EXPECT_GT(day.size(), 6) << day.toStdString();
    EXPECT_TRUE(readStartupInfo(s(), true).showReminder);
}

// The demo school marks no account built-in: initialisation still keeps the member running it, and when he
// is no administrator, the first administrator as well.
TEST_P(SystemSettingsTest, InitialisationNeverLocksTheSchoolOut)
{
    // Setting show=1 everywhere leaves no built-in account; the service is built with the name of
    // the member running it.
    s().exec(QStringLiteral("update Teachers set show=1"));
    SystemSettings svc(s(), p, QStringLiteral("张丽华"));   // 1004, 教导处
    p.answer(kCode).answer(true);
    ASSERT_TRUE(svc.initialise({false, true, false}).done);
    QStringList left;
    for (const QSqlRecord& r : s().rows(QStringLiteral("select Tno from Teachers order by Tno"))) left << r.value(0).toString();
    // Only the running member's number and admin remain.
    EXPECT_EQ(left, (QStringList{QStringLiteral("1004"), QStringLiteral("admin")}));
}

TEST_P(SystemSettingsTest, NoSchoolTypeEmptiesTheGradeLists)
{
    SystemSettings svc(s(), p);
    p.answer(kCode).answer(true);
    // With no flag set, both lists end empty.
    ASSERT_TRUE(svc.initialise({false, false, false}).done);
    EXPECT_TRUE(vnames(QStringLiteral("grade")).isEmpty());
    EXPECT_TRUE(vnames(QStringLiteral("beikeji")).isEmpty());
}

TEST_P(SystemSettingsTest, AFailingDeleteRollsEverythingBack)
{
    ASSERT_GT(count(QStringLiteral("gonggao")), 0);
    // Each engine needs its own trigger form. PostgreSQL needs a trigger function, and the other
    // branch uses a trigger whose body raises an abort. Either way, every delete from gonggao
    // fails with the text refused.
    if (GetParam() == Engine::PostgreSQL) {
        s().execRaw(QStringLiteral("CREATE FUNCTION refuse_delete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                                   "LANGUAGE plpgsql"));
        s().execRaw(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON gonggao FOR EACH ROW EXECUTE FUNCTION refuse_delete()"));
    } else {
        s().execRaw(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON gonggao BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    const int students = count(QStringLiteral("students"));
    const QStringList grades = vnames(QStringLiteral("grade"));
    SystemSettings svc(s(), p);
    p.answer(kCode).answer(true);
    // The whole initialisation is rolled back as one: after the refusal, students deleted earlier
    // are back, the grades and marker are unchanged, and the service still allows initialising.
    const auto r = svc.initialise({true, false, false});
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(r.error.contains(QStringLiteral("refused"))) << r.error.toStdString();
    EXPECT_EQ(p.shown().last().icon, Prompter::Icon::Error);
    EXPECT_FALSE(p.wasShown(kDone));
    EXPECT_EQ(count(QStringLiteral("students")), students);   // deleted before gonggao, and back again
    EXPECT_EQ(vnames(QStringLiteral("grade")), grades);
    EXPECT_EQ(marker(), QStringLiteral("备课文件的ID"));
    EXPECT_TRUE(svc.initialisable());
}

TEST_P(SystemSettingsTest, MarkingDeletesNothing)
{
    const int students = count(QStringLiteral("students"));
    SystemSettings svc(s(), p);
    // Only the code is asked, and marking raises no yes/no question, so a single queued answer is
    // enough.
    p.answer(QStringLiteral("x"));
    EXPECT_FALSE(svc.markInitialised());
    EXPECT_EQ(p.lastText(), QStringLiteral("密码错误！"));
    EXPECT_EQ(marker(), QStringLiteral("备课文件的ID"));
    p.answer(kCode);
    EXPECT_TRUE(svc.markInitialised());
    EXPECT_EQ(p.lastText(), QStringLiteral("数据已经标记为初始化！不能再初始化了！"));
    EXPECT_EQ(marker(), QStringLiteral("备课文件ID"));
    // Marking changes the marker only; no rows are deleted.
    EXPECT_EQ(count(QStringLiteral("students")), students);
}

TEST_P(SystemSettingsTest, BannerKeepsAnApostropheAndTheAboutWindowShowsIt)
{
    TFormAbout about(s());
    // Before any banner is saved, the label shows the built-in default company text.
    about.FormShow();
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LabelCompany"))->text(), TFormAbout::defaultCompany());

    SystemSettings svc(s(), p);
    svc.saveBanner(QStringLiteral("O'Brien 软件 <公司>"), QStringLiteral("http://www.obrien.cn"));
    svc.saveBanner(QStringLiteral("O'Brien 软件 <公司>"), QStringLiteral("http://www.obrien.cn"));
    // Saving twice must still leave a single row with fid 0. Filepic holds the name and FileValue
    // the escaped link, and both are read back through bannerText.
    EXPECT_EQ(count(QStringLiteral("tongxinFile"), QStringLiteral("fid=0")), 1);
    const QSqlRecord row = s().rows(QStringLiteral("select * from tongxinFile where fid=0")).first();
    EXPECT_EQ(bannerText(row.value(QStringLiteral("Filepic")).toByteArray()), QStringLiteral("O'Brien 软件 <公司>"));
    EXPECT_EQ(bannerText(row.value(QStringLiteral("FileValue")).toByteArray()),
              QStringLiteral("<a href=\"http://www.obrien.cn\" target=\"_blank\">O'Brien 软件 &lt;公司&gt;</a>"));
    // FormShow reads the banner again, and the label shows the name as typed, not the escaped
    // form.
    about.FormShow();
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("LabelCompany"))->text(), QStringLiteral("O'Brien 软件 <公司>"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于学校OA系统"));
}

// The window tests reuse the same seeded database and marker setup.
class SysSetWindowTest : public SystemSettingsTest {};

// A control of the window, found by its object name.
template <typename T>
T* part(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

TEST_P(SysSetWindowTest, InitialisesThroughTheWindowAndAnotherDesktopSeesItDone)
{
    // A second connection to the same database stands for another desktop, with its own prompter
    // p2.
    auto other = db->open();
    ScriptedPrompter p2;
    TFormSysSet a(s(), p);
    TFormSysSet b(*other, p2);
    a.show();
    b.show();
    EXPECT_TRUE(part<QPushButton>(a, "ButtonInit")->isEnabled());
    EXPECT_TRUE(part<QPushButton>(b, "ButtonInit")->isEnabled());
    EXPECT_EQ(part<QTabWidget>(a, "PageControl1")->count(), 2);   // the SQL tab is hidden
    EXPECT_TRUE(part<QCheckBox>(a, "CheckBox2")->isChecked());

    // CheckBox1 is on and CheckBox2 off; the six grade rows checked below match gradeRows with
    // only the first flag set.
    part<QCheckBox>(a, "CheckBox1")->setChecked(true);
    part<QCheckBox>(a, "CheckBox2")->setChecked(false);
    p.answer(kCode).answer(true);
    QTest::mouseClick(part<QPushButton>(a, "ButtonInit"), Qt::LeftButton);
    EXPECT_EQ(p.lastText(), kDone);
    EXPECT_FALSE(part<QPushButton>(a, "ButtonInit")->isEnabled());
    // The result memo lists what was deleted, one line per table.
    EXPECT_TRUE(part<QPlainTextEdit>(a, "MemoResult")->toPlainText().contains(QStringLiteral("stuscore：删除")));
    EXPECT_EQ(vnames(QStringLiteral("grade")).size(), 6);

    // The other desktop still shows its old state until its next showing, but pressing its button reads the
    // marker again: nothing is wiped or reseeded a second time.
    EXPECT_TRUE(part<QPushButton>(b, "ButtonInit")->isEnabled());
    part<QCheckBox>(b, "CheckBox3")->setChecked(true);
    // b was shown before a initialised, so its button is still enabled. Pressing it reads the
    // marker first and refuses with one message, without asking for the code, even with CheckBox3
    // ticked.
    QTest::mouseClick(part<QPushButton>(b, "ButtonInit"), Qt::LeftButton);
    EXPECT_EQ(p2.lastText(), QStringLiteral("数据已经初始化过了，不能再初始化！"));
    EXPECT_EQ(p2.shown().size(), 1);   // said at once, before the access code is asked
    EXPECT_EQ(vnames(QStringLiteral("grade")).size(), 6);
    EXPECT_FALSE(part<QPushButton>(b, "ButtonInit")->isEnabled());
    b.hide();
    b.show();
    // After the refusal the button stays disabled, also across hide and show.
    EXPECT_FALSE(part<QPushButton>(b, "ButtonInit")->isEnabled());
    a.hide();
    b.hide();
}

TEST_P(SysSetWindowTest, WhatIsEnabledFollowsAnotherDesktopWithoutReopening)
{
    auto other = db->open();
    ScriptedPrompter p2;
    TFormSysSet a(s(), p);
    TFormSysSet b(*other, p2);
    a.show();
    b.show();
    auto* init = part<QPushButton>(b, "ButtonInit");
    auto* tabs = part<QTabWidget>(b, "PageControl1");
    auto* option = part<QCheckBox>(b, "CheckBoxOption");
    ASSERT_TRUE(init->isEnabled());
    ASSERT_FALSE(option->isChecked());

    // The other desktop marks the school initialised and switches the option on.
    p.answer(kCode);
    // Each temporary service writes at once; markInitialised takes the queued code.
    SystemSettings(s(), p).markInitialised();
    SystemSettings(s(), p).setOption(QStringLiteral("成绩统计综合指标"), true);

    // Back on the first tab, and when the window is activated, the stored state is read again.
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0);
    EXPECT_FALSE(init->isEnabled());
    SystemSettings(s(), p).setOption(QStringLiteral("成绩统计综合指标"), false);
    // The marker is put back by SQL, so the next read sees the school as not initialised again.
    s().exec(QStringLiteral("update varset set shuoming=:m where name='subjectid'"), {{QStringLiteral("m"), QStringLiteral("备课文件的ID")}});
    QEvent activate(QEvent::WindowActivate);
    // Activating the window rereads both the marker and the option, again without prompts or
    // writes.
    QApplication::sendEvent(&b, &activate);
    EXPECT_TRUE(init->isEnabled());
    EXPECT_FALSE(option->isChecked());
    SystemSettings(s(), p).setOption(QStringLiteral("成绩统计综合指标"), true);
    QApplication::sendEvent(&b, &activate);
    EXPECT_TRUE(option->isChecked());
    EXPECT_TRUE(p2.shown().isEmpty()) << "reading the state again shows nothing";
    // After several rereads exactly one option row exists, so reading never inserts one.
    EXPECT_EQ(count(QStringLiteral("varset"), QStringLiteral("name='系统个性设置'")), 1) << "and writes nothing";
    a.hide();
    b.hide();
}

TEST_P(SysSetWindowTest, CodesOpenPanelsAndTheOptionIsReflectedWithoutWriting)
{
    SystemSettings(s(), p).setOption(QStringLiteral("成绩统计综合指标"), true);
    const int before = count(QStringLiteral("varset"));
    TFormSysSet w(s(), p);
    w.show();
    // The stored option shows as checked, yet nothing is written; both panels stay hidden until a
    // code opens them.
    EXPECT_TRUE(part<QCheckBox>(w, "CheckBoxOption")->isChecked());
    EXPECT_EQ(count(QStringLiteral("varset")), before);     // showing wrote nothing
    EXPECT_FALSE(part<QWidget>(w, "PanelOption")->isVisible());
    EXPECT_FALSE(part<QWidget>(w, "PanelBanner")->isVisible());

    part<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    // The bare code matches no panel and shows nothing; the cj prefix then opens the option panel.
    part<QLineEdit>(w, "EditCode")->setText(QStringLiteral("50715071"));
    QTest::mouseClick(part<QPushButton>(w, "ButtonCode"), Qt::LeftButton);
    EXPECT_FALSE(part<QWidget>(w, "PanelOption")->isVisible());
    EXPECT_FALSE(part<QWidget>(w, "PanelBanner")->isVisible());
    EXPECT_TRUE(p.shown().isEmpty());                       // an unknown code shows nothing
    part<QLineEdit>(w, "EditCode")->setText(QStringLiteral("cj50715071"));
    QTest::mouseClick(part<QPushButton>(w, "ButtonCode"), Qt::LeftButton);
    EXPECT_TRUE(part<QWidget>(w, "PanelOption")->isVisible());

    part<QCheckBox>(w, "CheckBoxOption")->click();                              // off: the row goes
    EXPECT_EQ(count(QStringLiteral("varset"), QStringLiteral("name='系统个性设置'")), 0);
    part<QCheckBox>(w, "CheckBoxOption")->click();                              // on: one row
    EXPECT_EQ(count(QStringLiteral("varset"), QStringLiteral("name='系统个性设置' and vname='成绩统计综合指标' and vid=1")), 1);

    part<QLineEdit>(w, "EditCode")->setText(QStringLiteral("sb50715071"));
    QTest::mouseClick(part<QPushButton>(w, "ButtonCode"), Qt::LeftButton);
    EXPECT_TRUE(part<QWidget>(w, "PanelBanner")->isVisible());
    // The apostrophe in the company name must survive saving and reading back.
    part<QLineEdit>(w, "EditCompany")->setText(QStringLiteral("蓝天'科技"));
    part<QLineEdit>(w, "EditWebsite")->setText(QStringLiteral("http://www.lantian.cn"));
    QTest::mouseClick(part<QPushButton>(w, "ButtonSaveBanner"), Qt::LeftButton);
    EXPECT_EQ(p.lastText(), QStringLiteral("更改成功！重启服务器IIS能显示新公司名！"));
    // Saving clears the company field after the message.
    EXPECT_TRUE(part<QLineEdit>(w, "EditCompany")->text().isEmpty());
    EXPECT_EQ(SystemSettings(s(), p).bannerName(), QStringLiteral("蓝天'科技"));

    // Unlocked panels stay at the next showing; the code field is cleared.
    w.hide();
    w.show();
    // Showing again clears the code field, but a panel opened before stays open.
    EXPECT_TRUE(part<QLineEdit>(w, "EditCode")->text().isEmpty());
    part<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    EXPECT_TRUE(part<QWidget>(w, "PanelBanner")->isVisible());
    w.hide();
}

TEST_P(SysSetWindowTest, SqlConsoleListsTablesOnceAndRunsStatements)
{
    TFormSysSet w(s(), p);
    w.show();
    part<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    part<QLineEdit>(w, "EditCode")->setText(QStringLiteral("sql50715071"));
    QTest::mouseClick(part<QPushButton>(w, "ButtonCode"), Qt::LeftButton);
    // Pressing the sql code twice must leave three tabs and a table list with no repeated names.
    QTest::mouseClick(part<QPushButton>(w, "ButtonCode"), Qt::LeftButton);        // twice: no duplicates
    EXPECT_EQ(part<QTabWidget>(w, "PageControl1")->count(), 3);
    QStringList tables;
    for (int i = 0; i < part<QComboBox>(w, "ComboBoxTables")->count(); ++i) tables << part<QComboBox>(w, "ComboBoxTables")->itemText(i).toLower();
    EXPECT_TRUE(tables.contains(QStringLiteral("stuscore")));
    EXPECT_EQ(QSet<QString>(tables.begin(), tables.end()).size(), tables.size());

    part<QPlainTextEdit>(w, "MemoSql")->setPlainText(QStringLiteral("update varset set vname='x' where name='没有这个'"));
    QTest::mouseClick(part<QPushButton>(w, "ButtonExec"), Qt::LeftButton);
    // A statement that changes nothing reports 0 rows affected, not an error.
    EXPECT_EQ(p.lastText(), QStringLiteral("执行完毕，影响 0 行"));
    EXPECT_NE(p.shown().last().icon, Prompter::Icon::Error);

    part<QPlainTextEdit>(w, "MemoSql")->setPlainText(QStringLiteral("select name, vname from varset where name='schoolname'"));
    QTest::mouseClick(part<QPushButton>(w, "ButtonExec"), Qt::LeftButton);
    ASSERT_NE(part<QTableView>(w, "GridSql")->model(), nullptr);
    EXPECT_EQ(part<QTableView>(w, "GridSql")->model()->rowCount(), 1);
    // A select over chosen columns gives a read-only result, so the navigator's post button is
    // disabled. The short value keeps the default width of 100.
    EXPECT_FALSE(part<QPushButton>(*part<DbNavigator>(w, "Navigator"), "ButtonPost")->isEnabled());     // a query result is not edited
    EXPECT_EQ(part<QTableView>(w, "GridSql")->columnWidth(1), 100);

    // A longer value widens its column: a 学籍号 in a query result is read whole.
    const QString number = QStringLiteral("G442026010112345678");
    // A value too long for the 100-pixel column must widen column 1 once the query is run again.
    s().exec(QStringLiteral("update varset set vname=:v where name='schoolname'"), {{QStringLiteral("v"), number}});
    part<QPlainTextEdit>(w, "MemoSql")->setPlainText(QStringLiteral("select name, vname from varset where name='schoolname'"));
    QTest::mouseClick(part<QPushButton>(w, "ButtonExec"), Qt::LeftButton);
    ASSERT_EQ(part<QTableView>(w, "GridSql")->model()->index(0, 1).data().toString(), number);
    EXPECT_TRUE(oa::test::showsWhole(*part<QTableView>(w, "GridSql"), 1, number));

    // A whole table can be edited through the navigator.
    part<QPlainTextEdit>(w, "MemoSql")->setPlainText(QStringLiteral("select * from kaoqinvar"));
    QTest::mouseClick(part<QPushButton>(w, "ButtonExec"), Qt::LeftButton);
    // select * from a single table gives an editable table model, so insert and post write a new
    // row through the navigator.
    ASSERT_TRUE(part<QPushButton>(*part<DbNavigator>(w, "Navigator"), "ButtonPost")->isEnabled());
    auto* model = qobject_cast<QSqlTableModel*>(part<QTableView>(w, "GridSql")->model());
    ASSERT_NE(model, nullptr);
    const int rows = model->rowCount();
    part<DbNavigator>(w, "Navigator")->insert();
    const int row = part<QTableView>(w, "GridSql")->currentIndex().row();
    model->setData(model->index(row, model->record().indexOf(QStringLiteral("组名"))), QStringLiteral("控制台组"));
    ASSERT_TRUE(part<DbNavigator>(w, "Navigator")->post());
    EXPECT_EQ(count(QStringLiteral("kaoqinvar")), rows + 1);

    p.clear();
    // A statement with no table name must end in an error prompt.
    part<QPlainTextEdit>(w, "MemoSql")->setPlainText(QStringLiteral("select  * from  "));
    QTest::mouseClick(part<QPushButton>(w, "ButtonExec"), Qt::LeftButton);
    ASSERT_FALSE(p.shown().isEmpty());
    EXPECT_EQ(p.shown().last().icon, Prompter::Icon::Error);

    w.hide();
    w.show();
    EXPECT_EQ(part<QTabWidget>(w, "PageControl1")->count(), 2);                  // hidden again at the next showing
    w.hide();
}

// Both fixtures run on every engine the macro lists.
OA_INSTANTIATE_ENGINES(SystemSettingsTest);
OA_INSTANTIATE_ENGINES(SysSetWindowTest);

}  // namespace
