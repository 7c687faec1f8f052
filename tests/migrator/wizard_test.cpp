/*
 * Drives the upgrade wizard window TForm1 the way an installer would: widgets are found by object
 * name with child<>, fields are typed, buttons clicked, and the background upgrade is waited out
 * with waitIdle. A ScriptedPrompter is handed to the window and records every message it shows
 * (text, caption, icon, kind), and it can be given answers in advance, so tests assert which
 * messages appeared and in what order. The WizardService tests check script choice and address
 * parsing with no window at all. The engine-parameterised WizardTest cases connect to real
 * SchoolDatabase or TestDatabase instances and compare snapshots or varset values before and after
 * the wizard acts.
 */
#include "TestDb.h"
#include "schema_snapshot.h"
#include "TForm1.h"
#include "wizard_support.h"
#include "UpgradeEngine.h"
#include "WebServerControl.h"
#include "WizardService.h"
#include "common/config/VarSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::test;

namespace {
// What the installer types on page 1 to reach a test database: the address without credentials, which come
// from the user and password fields.
struct Typed {
    // The three page-1 fields as text; typeAndConnect writes them in this order before pressing
    // Connect.
    QString address, user, password;
};

// SQLite gets the sqlite: prefix and the file path with fixed user and password values; a server
// engine gets u.display() with the URL's own user and password in the separate fields.
Typed typedFor(const TestDatabase& db)
{
    const ConnectionUrl u = db.url();
    if (u.engine == Engine::SQLite) return {QStringLiteral("sqlite:") + u.path, QStringLiteral("zembra"), QStringLiteral("50715071")};
    return {u.display(), u.user, u.password};
}

// All three fields are overwritten before the click, so a second call replaces earlier text.
// Callers read the page index and messages right after this returns, without waitIdle, so
// connecting finishes inside the click.
void typeAndConnect(TForm1& f, const Typed& t)
{
    child<QLineEdit>(f, "EditServerIP")->setText(t.address);
    child<QLineEdit>(f, "EditUser")->setText(t.user);
    child<QLineEdit>(f, "EditPassword")->setText(t.password);
    child<QPushButton>(f, "ButtonConnect")->click();
}



// Copies the rows in order so a test can check the last progress entry or count all of them.
QStringList itemTexts(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

// The exact message each script's success shows; tests compare p.texts() against these in run
// order.
const QString kV3Message = QStringLiteral("升级数据库V3顺利完成！");
const QString kV5Message = QStringLiteral("升级数据库V5顺利完成！");
}  // namespace

// Checks the window as first shown, before any connection: title, tab order, page texts, buttons
// and field defaults, with the platform-specific parts chosen by Q_OS_WIN.
TEST(WizardWindow, PagesCaptionsLabelsAndDefaults)
{
    ScriptedPrompter p;
    TForm1 f(p);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("学校OA系统升级向导V5.16"));
    QStringList tabs;
    // Tab captions in index order; the numbered prefixes must match the page order 0 to 4.
    for (int i = 0; i < child<QTabWidget>(f, "PageControl1")->count(); ++i) tabs << child<QTabWidget>(f, "PageControl1")->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("1、连接数据库"), QStringLiteral("2、备份数据库"), QStringLiteral("3、数据库升级"),
                                 QStringLiteral("4、覆盖文件夹"), QStringLiteral("5、升级完成")}));
    EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 0);

#ifdef Q_OS_WIN
    // The user field's caption differs by platform, so the expected page-0 labels take it from
    // here.
    const QString userCaption = QStringLiteral("Sql Server用户:");
#else
    const QString userCaption = QStringLiteral("数据库用户:");
#endif
    // One list per page index; a page passes when it contains each listed text, and extra labels
    // on the page are allowed.
    const QList<QStringList> labels{
        {QStringLiteral("数据服务器IP:"), userCaption, QStringLiteral("密码:"),
         QStringLiteral("提示：必须使用最新下载安装包上的升级向导来升级。"), QString::fromUtf8(kAddressForms)},
        {QStringLiteral("请点击【下一步】备份数据库，备份时间跟数据库大小有关，请耐心等候！"), QStringLiteral("保存到："),
         QStringLiteral("提示：使用网站功能的学校请要自行备份学校网站文件夹!")},
        {QStringLiteral("请点击【下一步】升级份数据库"), QStringLiteral("5.16")},
#ifdef Q_OS_WIN
        {QStringLiteral("1、请点击右边【停止】，停止IIS服务"), QStringLiteral("2、下载安装包，覆盖右边2个文件夹"),
         QStringLiteral("3、请点击右边【启动】，启动IIS服务")},
#else
        // No IIS here: the lines name the commands of the settings file (see the web-server tests).
        {WebServerControl(p).stepCaption(WebServerControl::Action::Stop), QStringLiteral("2、下载安装包，覆盖右边2个文件夹"),
         WebServerControl(p).stepCaption(WebServerControl::Action::Start), QString::fromUtf8(kWebFoldersCaption)},
#endif
        {QStringLiteral("您已经顺利升级到了新版本。谢谢使用!")},
    };
    // Unlike the labels, the buttons must match exactly and in the order findChildren returns
    // them; the 浏览… buttons are left out by the loop below.
    const QList<QStringList> buttons{{QStringLiteral("下一步")}, {QStringLiteral("下一步"), QStringLiteral("从备份恢复…")}, {QStringLiteral("下一步")},
                                     {QStringLiteral("停止"), QStringLiteral("启动"), QStringLiteral("下一步")},
                                     {QStringLiteral("关  闭")}};
    // Five pages, matching the sizes of both labels and buttons; a sixth page would index past
    // them.
    for (int page = 0; page < 5; ++page) {
        QStringList onPage;
        for (const QLabel* l : child<QTabWidget>(f, "PageControl1")->widget(page)->findChildren<QLabel*>()) onPage << l->text();
        for (const QString& want : labels[page]) EXPECT_TRUE(onPage.contains(want)) << page << " " << want.toStdString();
        QStringList pressable;
        for (const QPushButton* b : child<QTabWidget>(f, "PageControl1")->widget(page)->findChildren<QPushButton*>())
            if (b->text() != QStringLiteral("浏览…")) pressable << b->text();
        EXPECT_EQ(pressable, buttons[page]) << page;
    }

#ifdef Q_OS_WIN
    EXPECT_EQ(child<QLineEdit>(f, "EditServerIP")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(child<QLineEdit>(f, "EditPassword")->text(), QStringLiteral("50715071"));
#else
    // No SQL Server to point at here, and no password shown before one is typed.
    EXPECT_EQ(child<QLineEdit>(f, "EditServerIP")->text(), QString());
    EXPECT_TRUE(child<QLineEdit>(f, "EditServerIP")->placeholderText().contains(QStringLiteral("sqlite:")));
    EXPECT_EQ(child<QLineEdit>(f, "EditPassword")->text(), QString());
#endif
    EXPECT_EQ(child<QLineEdit>(f, "EditUser")->text(), QStringLiteral("zembra"));
    EXPECT_EQ(child<QCheckBox>(f, "CheckBoxV3")->text(), QStringLiteral("升级数据库V3"));
    EXPECT_EQ(child<QCheckBox>(f, "CheckBoxV5")->text(), QStringLiteral("升级数据库V"));
    EXPECT_EQ(child<QLineEdit>(f, "EditModule")->text(), QStringLiteral("正常升级"));
    // The drive list is a: through i:, nine entries, with d: selected by default.
    EXPECT_EQ(child<QComboBox>(f, "ComboBoxDrive")->currentText(), QStringLiteral("d:"));
    QStringList drives;
    for (int i = 0; i < child<QComboBox>(f, "ComboBoxDrive")->count(); ++i) drives << child<QComboBox>(f, "ComboBoxDrive")->itemText(i);
    EXPECT_EQ(drives, (QStringList{QStringLiteral("a:"), QStringLiteral("b:"), QStringLiteral("c:"), QStringLiteral("d:"),
                                   QStringLiteral("e:"), QStringLiteral("f:"), QStringLiteral("g:"), QStringLiteral("h:"),
                                   QStringLiteral("i:")}));
    // Nothing to back up or upgrade before a connection.
    EXPECT_FALSE(child<QPushButton>(f, "ButtonBackup")->isEnabled());
    // Both steps stay disabled until a connection succeeds; the connect tests below check they go
    // back to disabled after a failure.
    EXPECT_FALSE(child<QPushButton>(f, "ButtonUpgrade")->isEnabled());
}

// Jumps straight to page index 3 without connecting: Next must still move to the last page, and
// Close must hide the window without asking anything.
TEST(WizardWindow, WebServerPageLeadsToTheEndAndCloseEnds)
{
    ScriptedPrompter p;
    TForm1 f(p);
    f.show();
    child<QTabWidget>(f, "PageControl1")->setCurrentIndex(3);
    child<QPushButton>(f, "ButtonNext4")->click();
    EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 4);
    child<QPushButton>(f, "ButtonClose")->click();
    EXPECT_FALSE(f.isVisible());
    // No prompt may appear on this path, not even a confirmation on close.
    EXPECT_TRUE(p.shown().isEmpty());
}

// Boxes add v3 and v5 in that order, and the module field then appends at most one script. The
// name must match exactly: "图书管理 " with a trailing space, " 新生报名" with a leading space and the
// prefix "图书" all add nothing. With no boxes and an empty module the list is empty.
TEST(WizardService, ScriptsFollowTheBoxesAndTheExactModuleName)
{
    struct Case {
        bool v3, v5;
        const char* module;
        QStringList scripts;
    };
    const QList<Case> cases{
        {true, true, "正常升级", {QStringLiteral("v3"), QStringLiteral("v5")}},
        {false, true, "正常升级", {QStringLiteral("v5")}},
        {false, false, "", {}},
        {false, true, "图书管理", {QStringLiteral("v5"), QStringLiteral("library")}},
        {true, true, "新生报名", {QStringLiteral("v3"), QStringLiteral("v5"), QStringLiteral("newstudent")}},
        {false, false, "新生报名", {QStringLiteral("newstudent")}},
        {false, true, "图书管理 ", {QStringLiteral("v5")}},
        {false, true, " 新生报名", {QStringLiteral("v5")}},
        {false, true, "图书", {QStringLiteral("v5")}},
    };
    // Each case builds a fresh UpgradeChoice so no flag carries over from the previous case.
    for (const Case& c : cases) {
        UpgradeChoice choice;
        choice.v3 = c.v3;
        choice.v5 = c.v5;
        choice.module = QString::fromUtf8(c.module);
        EXPECT_EQ(WizardService::scriptsFor(choice), c.scripts) << c.module;
    }
}

TEST(WizardService, AddressFormsTakeTheTypedUser)
{
    struct Case {
        const char* address;
        Engine engine;
        const char* user;   // what the session will log in as
    };
    const QList<Case> cases{
        {"192.168.1.5", Engine::SqlServer, "installer"},
        {"db.school.local,1433", Engine::SqlServer, "installer"},
        {"postgresql://db.school.local:5433", Engine::PostgreSQL, "installer"},
        {"postgresql://owner@db.school.local/VEZevOZ", Engine::PostgreSQL, "owner"},
        {"sqlite:/srv/oa/school.db", Engine::SQLite, ""},
    };
    // Every address here must parse; ASSERT stops at the first that does not, since the engine and
    // user checks would dereference an empty optional.
    for (const Case& c : cases) {
        const auto u = WizardService::connectionUrl(QString::fromUtf8(c.address), QStringLiteral("installer"));
        ASSERT_TRUE(u.has_value()) << c.address;
        EXPECT_EQ(u->engine, c.engine) << c.address;
        EXPECT_EQ(u->user, QString::fromUtf8(c.user)) << c.address;
        EXPECT_FALSE(u->hasPassword) << c.address;   // the typed password is handed over when opening
    }
    // A non-numeric port makes the address unparseable, giving an empty optional rather than a
    // URL.
    EXPECT_FALSE(WizardService::connectionUrl(QStringLiteral("postgresql://db:abc"), QStringLiteral("u")).has_value());
}

// Only a server that cannot be reached gets the advice to ping it; everything else says what is wrong.
TEST(WizardWindow, ConnectFailuresSayWhatIsWrongAndStayOnPageOne)
{
    // Two SQLite cases need real paths: a file holding plain text, and a path inside the temporary
    // directory that is never created.
    QTemporaryDir dir;
    QFile notADatabase(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    notADatabase.write("这不是数据库\n");
    notADatabase.close();
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    struct Case {
        QString address;
        QString starts;
    };
    // Each case's expected message or message prefix; the one for the unreachable port is the only
    // text allowed to mention Ping.
    const QList<Case> cases{
        {QStringLiteral("postgresql://127.0.0.1:1/VEZevOZ"), QStringLiteral("连接失败，请PingIP地址确保可以连接！")},   // nothing listens
        {QStringLiteral("postgresql://127.0.0.1:abc"), QStringLiteral("数据库地址格式错误：")},
        {QStringLiteral("sqlite:") + missing, QStringLiteral("数据库文件不存在：") + QDir::toNativeSeparators(missing)},
        {QStringLiteral("sqlite:") + notADatabase.fileName(), QStringLiteral("不是 SQLite 数据库文件：")},
        {QString(), QStringLiteral("请填写数据库服务器地址。")},
    };
    // A new window and prompter per case, so each case must produce exactly one message of its
    // own.
    for (const Case& c : cases) {
        ScriptedPrompter p;
        TForm1 f(p);
        typeAndConnect(f, {c.address, QStringLiteral("zembra"), QStringLiteral("50715071")});
        EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 0) << c.address.toStdString();
        ASSERT_EQ(p.shown().size(), 1) << c.address.toStdString();
        // Messages ending in ! or ！ are fixed texts and compared whole; the others carry details
        // such as the path or the parse error after the prefix, so only the start is compared.
        if (c.starts.endsWith(QLatin1Char('!')) || c.starts.endsWith(QStringLiteral("！")))
            EXPECT_EQ(p.shown().first().text, c.starts);
        else
            EXPECT_TRUE(p.shown().first().text.startsWith(c.starts)) << p.shown().first().text.toStdString();
        // Fails when Ping appears in a message whose expected start does not mention it, so only
        // the unreachable server gets that advice.
        EXPECT_FALSE(p.shown().first().text.contains(QStringLiteral("Ping")) && !c.starts.contains(QStringLiteral("Ping")))
            << c.address.toStdString();
        EXPECT_EQ(p.shown().first().caption, QStringLiteral("错误"));
        EXPECT_FALSE(child<QPushButton>(f, "ButtonBackup")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(f, "ButtonUpgrade")->isEnabled());
    }
    // A mistyped SQLite path never leaves an empty database behind.
    EXPECT_FALSE(QFile::exists(missing));
    // The text file must still hold its exact bytes after the failed open.
    QFile check(notADatabase.fileName());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("这不是数据库\n"));
}

class WizardTest : public EngineTest {};

// A SchoolDatabase is already at the release: V3 is unchecked and locked, V5 stays checked, and
// the single warning does not stop the move to page 1 with both steps enabled.
TEST_P(WizardTest, V3DatabaseOffersOnlyV5AndWarnsOfTheInstalledRelease)
{
    SchoolDatabase db(GetParam());
    ScriptedPrompter p;
    TForm1 f(p);
    typeAndConnect(f, typedFor(db));
    EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 1);
    EXPECT_FALSE(child<QCheckBox>(f, "CheckBoxV3")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(f, "CheckBoxV3")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(f, "CheckBoxV5")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(f, "CheckBoxV5")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(f, "ButtonBackup")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(f, "ButtonUpgrade")->isEnabled());
    ASSERT_EQ(p.shown().size(), 1);
    EXPECT_EQ(p.shown().first().text, QStringLiteral("数据库已经升级到V 5.16;你确定要重新升级？"));
    EXPECT_EQ(p.shown().first().caption, QStringLiteral("错误"));
}

TEST_P(WizardTest, OldDatabaseUpgradesThroughTheWindow)
{
    // A TestDatabase with only the base tables is a database from before any upgrade, so both
    // boxes are offered and no warning is expected.
    TestDatabase db(GetParam());
    Session& s = db.session();
    UpgradeEngine::createBaseTables(s);   // before any upgrade: varset has no vname1 yet
    ScriptedPrompter p;
    TForm1 f(p);
    typeAndConnect(f, typedFor(db));
    // On failure this prints every message shown, since the page only stays at 0 when connecting
    // reported something.
    ASSERT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 1) << p.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(p.shown().isEmpty());
    EXPECT_TRUE(child<QCheckBox>(f, "CheckBoxV3")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(f, "CheckBoxV3")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(f, "CheckBoxV5")->isChecked());

    // The upgrade is started from page 2, the upgrade page, as the installer would.
    child<QTabWidget>(f, "PageControl1")->setCurrentIndex(2);
    child<QPushButton>(f, "ButtonUpgrade")->click();
    // The click only starts background work: the window is busy and the button is disabled at
    // once.
    EXPECT_TRUE(f.busy());
    EXPECT_FALSE(child<QPushButton>(f, "ButtonUpgrade")->isEnabled());   // no second run while one is going
    // waitIdle gives up after its default 120000 ms; an ASSERT here stops the test instead of
    // reading a half-done run.
    ASSERT_TRUE(waitIdle(f));
    // Success moves on to page 3, the folder-copy page.
    EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 3);
    EXPECT_EQ(p.texts(), (QStringList{kV3Message, kV5Message}));
    // A connection that read the old layout of varset must not read it again: QSQLITE sizes a row by the
    // columns it saw when preparing.
    auto after = db.open();
    // The release version and the V3 stamp in vname1 are both written when the run ends.
    EXPECT_EQ(VarSet::value(*after, QStringLiteral("OA系统的数据库版本")), QStringLiteral("5.16"));
    EXPECT_EQ(VarSet::value(*after, QStringLiteral("Version"), QStringLiteral("vname1")), QStringLiteral("数据库V3"));
    const QStringList lines = itemTexts(child<QListWidget>(f, "ListProgress"));
    // The progress list gets well over 100 entries for v3 plus v5, with v5's success message as
    // the final one.
    EXPECT_GT(lines.size(), 100);
    EXPECT_TRUE(lines.last().contains(kV5Message)) << lines.last().toStdString();
    // A finished run fills the bar to its maximum and enables the button again.
    EXPECT_EQ(child<QProgressBar>(f, "ProgressUpgrade")->value(), child<QProgressBar>(f, "ProgressUpgrade")->maximum());
    EXPECT_TRUE(child<QPushButton>(f, "ButtonUpgrade")->isEnabled());
}

// Reruns on an up-to-date school after deleting a few varset rows. The rerun must restore exactly
// those rows and the stamp, leaving every other row and value as in the snapshot taken before the
// damage.
TEST_P(WizardTest, RerunWarnsAndRestoresOnlyMissingRowsAndTheStamp)
{
    struct Case {
        const char* name;
        bool clearV3Stamp;        // the V3 box is then offered again
        QStringList removedKeys;  // varset rows the rerun must bring back
        QStringList messages;
    };
    const QList<Case> cases{
        {"stamped", false, {QStringLiteral("课程表隐藏周末")}, {releaseInstalledWarning(), kV5Message}},
        {"v3 stamp lost", true, {QStringLiteral("课程表隐藏周末"), QStringLiteral("锁定个人课程表")},
         {releaseInstalledWarning(), kV3Message, kV5Message}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchoolDatabase db(GetParam());
        Session& s = db.session();
        const Snapshot before = snapshot(s, true);
        // An empty vname1 on the Version row is what makes the wizard offer the V3 box again.
        if (c.clearV3Stamp) s.exec(QStringLiteral("update varset set vname1='' where name='Version'"));
        // Uses a bound :name parameter, so the key text goes to the engine unchanged.
        for (const QString& key : c.removedKeys) s.exec(QStringLiteral("delete from varset where name=:name"), {{QStringLiteral("name"), key}});

        ScriptedPrompter p;
        TForm1 f(p);
        typeAndConnect(f, typedFor(db));
        ASSERT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 1);
        // Checked and enabled follow the stamp together: both false while it is present, both true
        // once cleared.
        EXPECT_EQ(child<QCheckBox>(f, "CheckBoxV3")->isChecked(), c.clearV3Stamp);
        EXPECT_EQ(child<QCheckBox>(f, "CheckBoxV3")->isEnabled(), c.clearV3Stamp);
        child<QPushButton>(f, "ButtonUpgrade")->click();
        ASSERT_TRUE(waitIdle(f));
        EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 3);
        // The warning comes first, then one success message per script run, in run order.
        EXPECT_EQ(p.texts(), c.messages);
        // Equal snapshots show the deleted rows were restored and nothing else changed.
        EXPECT_TRUE(snapshot(s, true) == before);
    }
}

// A failing script must leave the window on page 2, show an error, and write neither the release
// version nor the V3 stamp.
TEST_P(WizardTest, UntrappedFailureKeepsPageThreeAndWritesNoRelease)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    // Clearing the stamp, setting 5.15 and dropping a table the scripts need makes V3 run with no
    // warning and then fail.
    s.exec(QStringLiteral("update varset set vname1='' where name='Version'"));
    s.exec(QStringLiteral("update varset set vname='5.15' where name='OA系统的数据库版本'"));
    s.execRaw(QStringLiteral("DROP TABLE zuoyebuzhiFile"));

    ScriptedPrompter p;
    TForm1 f(p);
    typeAndConnect(f, typedFor(db));
    ASSERT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 1);
    EXPECT_TRUE(p.shown().isEmpty());   // 5.15 is not this release
    ASSERT_TRUE(child<QCheckBox>(f, "CheckBoxV3")->isChecked());
    child<QTabWidget>(f, "PageControl1")->setCurrentIndex(2);
    child<QPushButton>(f, "ButtonUpgrade")->click();
    ASSERT_TRUE(waitIdle(f));

    // A failed run stays on the upgrade page instead of moving to page 3.
    EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 2);
    ASSERT_FALSE(p.shown().isEmpty());
    const Shown last = p.shown().last();
    EXPECT_EQ(last.caption, QStringLiteral("错误"));
    EXPECT_EQ(last.icon, Prompter::Icon::Error);
    // The error must name the dropped table; case is ignored because the engine may report the
    // name in a different case.
    EXPECT_TRUE(last.text.contains(QStringLiteral("zuoyebuzhifile"), Qt::CaseInsensitive)) << last.text.toStdString();
    EXPECT_FALSE(p.wasShown(kV3Message));
    EXPECT_FALSE(p.wasShown(kV5Message));
    // Both varset values keep what the test wrote before the run.
    EXPECT_EQ(VarSet::value(s, QStringLiteral("OA系统的数据库版本")), QStringLiteral("5.15"));
    EXPECT_EQ(VarSet::value(s, QStringLiteral("Version"), QStringLiteral("vname1")), QString());
    const QStringList lines = itemTexts(child<QListWidget>(f, "ListProgress"));
    ASSERT_FALSE(lines.isEmpty());
    // The last progress entry reports the failure.
    EXPECT_TRUE(lines.last().contains(QStringLiteral("失败"))) << lines.last().toStdString();
    EXPECT_TRUE(child<QPushButton>(f, "ButtonUpgrade")->isEnabled());   // the installer may fix the cause and go again
}

// Only an exact module name runs the module. Whether it ran is seen both from its table and from
// its success message, and v5 runs in every case.
TEST_P(WizardTest, ModuleFieldRunsOnlyAnExactModuleName)
{
    struct Case {
        const char* module;
        const char* table;     // the module's table, created only when it ran
        bool runs;
        const char* message;
    };
    // A trailing space does not run 图书管理, and 正常升级 runs no module, so stuBaoMing must stay absent
    // in that case.
    const QList<Case> cases{
        {"图书管理 ", "TuShuMing", false, "图书馆数据库部署完成！"},
        {"图书管理", "TuShuMing", true, "图书馆数据库部署完成！"},
        {"新生报名", "stuBaoMing", true, "升级数据库【新生报名】顺利完成！"},
        {"正常升级", "stuBaoMing", false, "升级数据库【新生报名】顺利完成！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        SchoolDatabase db(GetParam());
        ScriptedPrompter p;
        TForm1 f(p);
        typeAndConnect(f, typedFor(db));
        child<QLineEdit>(f, "EditModule")->setText(QString::fromUtf8(c.module));
        child<QPushButton>(f, "ButtonUpgrade")->click();
        ASSERT_TRUE(waitIdle(f));
        EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 3);
        // tableExists is asked through the test's own session, not the wizard's.
        EXPECT_EQ(db.session().tableExists(QString::fromUtf8(c.table)), c.runs);
        EXPECT_EQ(p.wasShown(QString::fromUtf8(c.message)), c.runs);
        EXPECT_TRUE(p.wasShown(kV5Message));
    }
}

// A second, failing connect must drop the earlier good connection, disable both steps and change
// nothing in the database.
TEST_P(WizardTest, FailedReconnectLeavesTheDatabaseAndDisablesTheSteps)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    const Snapshot before = snapshot(s, true);
    const Typed good = typedFor(db);
    ScriptedPrompter p;
    TForm1 f(p);
    typeAndConnect(f, good);
    ASSERT_TRUE(child<QPushButton>(f, "ButtonUpgrade")->isEnabled());
    // Clearing the prompter leaves only the failing reconnect's messages to count.
    p.clear();

    // PostgreSQL: the typed password is used as typed, so a wrong one fails. SQLite: a mistyped file name.
    Typed bad = good;
    if (GetParam() == Engine::SQLite) bad.address += QStringLiteral(".old");
    else bad.password += QStringLiteral("x");
    typeAndConnect(f, bad);
    EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 0);
    // The server's own reason for a refused login; the missing file by name.
    ASSERT_EQ(p.texts().size(), 1);
    if (GetParam() == Engine::SQLite) {
        EXPECT_TRUE(p.lastText().startsWith(QStringLiteral("数据库文件不存在："))) << p.lastText().toStdString();
    } else {
        EXPECT_TRUE(p.lastText().startsWith(QStringLiteral("数据库服务器拒绝了登录："))) << p.lastText().toStdString();
        EXPECT_TRUE(p.lastText().contains(QStringLiteral("password"))) << p.lastText().toStdString();
    }
    EXPECT_FALSE(child<QPushButton>(f, "ButtonBackup")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(f, "ButtonUpgrade")->isEnabled());
    // The service itself reports no connection, not just the buttons.
    EXPECT_FALSE(f.service().connected());
    // The snapshot shows the failed attempt wrote nothing into the database.
    EXPECT_TRUE(snapshot(s, true) == before);
}

// An empty database (a new SQLite file, a PostgreSQL schema without tables) is offered a new school, the
// question defaulting to No; a database with tables but no school is refused by name.
TEST_P(WizardTest, EmptyDatabaseIsOfferedANewSchool)
{
    struct Case {
        const char* name;
        bool yes;
    };
    // Run once declining and once accepting the new-school question, each case with its own
    // temporary directory and database.
    for (const Case& c : {Case{"declined", false}, Case{"accepted", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        std::unique_ptr<TestDatabase> pg;
        Typed typed;
        if (GetParam() == Engine::SQLite) {
            // A zero-byte file counts as an empty database, not as a non-SQLite file.
            QFile empty(dir.filePath(QStringLiteral("empty.db")));
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
            empty.close();
            typed = {QStringLiteral("sqlite:") + empty.fileName(), QString(), QString()};
        } else {
            // PostgreSQL gets a fresh TestDatabase with no tables; it is held in a unique_ptr so
            // it lives until the end of the case.
            pg = std::make_unique<TestDatabase>(GetParam());
            typed = typedFor(*pg);
            typed.address = pg->url().display();
        }
        ScriptedPrompter p;
        // The answer must be set before the window is built; without it the question ends as No
        // here, giving the declined path.
        if (c.yes) p.answer(true);
        TForm1 f(p);
        typeAndConnect(f, typed);
        ASSERT_FALSE(p.shown().isEmpty());
        EXPECT_EQ(p.shown().first().kind, Shown::Question);
        EXPECT_EQ(p.shown().first().text, QString::fromUtf8(kOfferNewSchool));
        // The question defaults to No, so confirming by reflex does not create a school.
        EXPECT_FALSE(p.shown().first().yesIsDefault);
        if (!c.yes) {
            EXPECT_EQ(p.shown().size(), 1);
            EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 0);
            EXPECT_FALSE(child<QPushButton>(f, "ButtonUpgrade")->isEnabled());
            continue;
        }
        EXPECT_EQ(p.lastText(), QString::fromUtf8(kNewSchoolMade));
        EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 1);
        EXPECT_TRUE(child<QPushButton>(f, "ButtonUpgrade")->isEnabled());
        // A new school is created at the release, so it already counts as having had V3.
        EXPECT_FALSE(child<QCheckBox>(f, "CheckBoxV3")->isEnabled());   // the new school has had V3
        EXPECT_EQ(VarSet::value(f.service().session(), QStringLiteral("OA系统的数据库版本")), QStringLiteral("5.16"));
        EXPECT_TRUE(f.service().session().tableExists(QStringLiteral("UpgradeHistory")));
    }
}

// A database with any table but no school is refused. The only table the test made is left as the
// sole user table afterwards.
TEST_P(WizardTest, DatabaseWithTablesButNoSchoolIsRefused)
{
    TestDatabase db(GetParam());
    db.session().execRaw(QStringLiteral("CREATE TABLE notes(id int)"));
    Typed typed = typedFor(db);
    if (GetParam() != Engine::SQLite) typed.address = db.url().display();
    ScriptedPrompter p;
    TForm1 f(p);
    typeAndConnect(f, typed);
    EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 0);
    ASSERT_EQ(p.shown().size(), 1);
    EXPECT_TRUE(p.lastText().startsWith(QStringLiteral("这个数据库里没有学校"))) << p.lastText().toStdString();
    EXPECT_EQ(db.session().userTables(), QStringList{QStringLiteral("notes")});
}

// Creates one instance of every WizardTest case for each engine the test build supports.
OA_INSTANTIATE_ENGINES(WizardTest);
