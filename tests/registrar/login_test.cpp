/*
 * Tests the login rules in LoginService::ok() and the TFrmLogin window that calls it. Each test
 * runs once for each database engine given by GetParam. Every test starts with a new school
 * database holding one teacher and one group grant. A ScriptedPrompter records each message box,
 * FakeMachine::ip supplies the local address, and temporary desktop settings hold the staff number
 * that a successful login stores. The service tests fix the order of the checks: blank number,
 * exact lookup, wrong-password counting and lockout, the logindata record, the version and address
 * gates, and then the mapping from permissions to commands. The window tests drive the same
 * service through keys, clicks and ButtonOKClick, and check ending(), result(), focus and
 * visibility.
 */
#include "support/Fakes.h"
#include "shell_support.h"
#include "support/WindowChild.h"

#include "registrar/shell/LoginService.h"
#include "registrar/shell/TFrmLogin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTest>

using namespace oa;
using namespace oa::shelltest;
using oa::test::SchoolDatabase;

namespace {

// Server address handed to every service built by the fixture. The logindata loginIP column is
// checked against this value, not against the machine's own IP.
const QString kServer = QStringLiteral("192.168.100.1");

// Fixture shared by all tests here. Each test gets its own database, prompter, fake machine,
// desktop settings and service, so counters such as failedAttempts start at zero.
class RegistrarLogin : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        // A new SchoolDatabase is built for each test on the engine under test. Rows added by one
        // test never reach another.
        db = std::make_unique<SchoolDatabase>(GetParam());
        // The one account used by most tests. Its number and password are both used verbatim by
        // the calls below.
        addTeacher(s(), QStringLiteral("1001"), QStringLiteral("pw1001"), QStringLiteral("陈国华"), QStringLiteral("教导处"));
        // This grant maps to the commands 学生管理 and 成绩管理, as the permission and window tests
        // confirm.
        grant(s(), QStringLiteral("教导处"), QStringLiteral("导入管理学籍成绩"));
        // Built after the teacher rows exist. Tests change machine.ip and desktop.settings after
        // this point and the service sees the changes, so it reads them at call time.
        svc = std::make_unique<LoginService>(&s(), prompter, machine, desktop.settings, kServer);
    }
    Session& s() { return db->session(); }
    // Counts logindata rows. Tests use it to tell whether a call got as far as writing the login
    // record.
    int logins() { return s().scalar(QStringLiteral("select count(*) from logindata")).toInt(); }

    std::unique_ptr<SchoolDatabase> db;
    ScriptedPrompter prompter;
    FakeMachine machine;
    TempDesktop desktop;
    std::unique_ptr<LoginService> svc;
};

TEST_P(RegistrarLogin, EmptyOrBlankNumberIsRefusedBeforeAnyQuery)
{
    // A null QString and an all-blank number are both refused. Only the emptiness check ignores
    // blanks; the lookup keeps them, as the next test shows.
    for (const QString tno : {QString(), QStringLiteral("   ")}) {
        // Cleared each pass so that the single-message check covers only this call.
        prompter.clear();
        EXPECT_EQ(svc->ok(tno, QStringLiteral("pw1001")).outcome, LoginService::Outcome::EmptyNumber) << tno.toStdString();
        ASSERT_EQ(prompter.shown().size(), 1);
        EXPECT_EQ(prompter.shown().first().caption, QStringLiteral("错误"));
        EXPECT_EQ(prompter.lastText(), QStringLiteral("必须输入用户帐号才能登录系统..."));
    }
    // An empty number is not a wrong password: it neither counts toward the lockout nor writes a
    // login record.
    EXPECT_EQ(svc->failedAttempts(), 0);
    EXPECT_EQ(logins(), 0);
}

TEST_P(RegistrarLogin, NumberIsLookedUpWithItsLeadingBlank)
{
    // A stored number that really begins with a blank, used to show that the lookup compares the
    // exact string.
    addTeacher(s(), QStringLiteral(" 2001"), QStringLiteral("pw2001"), QStringLiteral("林晓婷"), QStringLiteral("教导处"));

    // " 1001" is not "1001": a wrong password, counted.
    EXPECT_EQ(svc->ok(QStringLiteral(" 1001"), QStringLiteral("pw1001")).outcome, LoginService::Outcome::WrongPassword);
    // " 1001" finds no account, and that counts as a failed attempt just like a bad password for a
    // real account.
    EXPECT_EQ(svc->failedAttempts(), 1);

    const auto r = svc->ok(QStringLiteral(" 2001"), QStringLiteral("pw2001"));
    EXPECT_EQ(r.outcome, LoginService::Outcome::LoggedIn);
    EXPECT_EQ(r.member.tname, QStringLiteral("林晓婷"));
    // The number is recorded and remembered with its leading blank, exactly as typed.
    EXPECT_EQ(s().scalar(QStringLiteral("select userno from logindata")).toString(), QStringLiteral(" 2001"));
    EXPECT_EQ(desktop.settings.staffNumber(), QStringLiteral(" 2001"));
}

TEST_P(RegistrarLogin, FourthWrongPasswordDisablesOk)
{
    // Three failures leave OK enabled; the fourth disables it. So the limit is reached when
    // failedAttempts becomes 4.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(svc->ok(QStringLiteral("1001"), QStringLiteral("bad")).outcome, LoginService::Outcome::WrongPassword);
        EXPECT_TRUE(svc->okEnabled()) << "after " << i << " wrong passwords";
    }
    EXPECT_EQ(svc->ok(QStringLiteral("1001"), QStringLiteral("bad")).outcome, LoginService::Outcome::WrongPassword);
    EXPECT_FALSE(svc->okEnabled());
    // The same error text is shown once for each of the four failures.
    EXPECT_EQ(prompter.texts(), QStringList(4, QStringLiteral("输入密码错误，请重新输入...")));
    EXPECT_EQ(prompter.shown().last().caption, QStringLiteral("错误"));

    // Locked for the rest of the run, even with the right password.
    prompter.clear();
    // Once locked, ok() returns Locked with no message box and no login record, even for the
    // correct password.
    EXPECT_EQ(svc->ok(QStringLiteral("1001"), QStringLiteral("pw1001")).outcome, LoginService::Outcome::Locked);
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_EQ(logins(), 0);
}

// The Version variable's first value must equal "5.0x" exactly. An uppercase X, a trailing blank,
// "5.16" or a missing row all return VersionExpired.
TEST_P(RegistrarLogin, VersionGateIsExactAndCaseSensitive)
{
    struct Case {
        QString version;   // empty: no Version row
        bool passes;
    };
    const Case cases[] = {{QStringLiteral("5.0x"), true},
                          {QStringLiteral("5.0X"), false},
                          {QStringLiteral("5.0x "), false},
                          {QStringLiteral("5.16"), false},
                          {QString(), false}};
    for (const Case& c : cases) {
        // Cleared and set again for each case, so exactly one Version row exists, or none at all
        // for the empty case.
        clearVar(s(), QStringLiteral("Version"));
        if (!c.version.isEmpty()) setVar(s(), QStringLiteral("Version"), 1, c.version);
        prompter.clear();
        // Records build up across cases, so the count is compared against this starting value.
        const int before = logins();
        const auto r = svc->ok(QStringLiteral("1001"), QStringLiteral("pw1001"));
        EXPECT_EQ(r.outcome, c.passes ? LoginService::Outcome::LoggedIn : LoginService::Outcome::VersionExpired)
            << c.version.toStdString();
        // The login is recorded before the gate.
        EXPECT_EQ(logins(), before + 1) << c.version.toStdString();
        if (!c.passes) {
            ASSERT_EQ(prompter.shown().size(), 1);
            EXPECT_EQ(prompter.lastText(),
                      QStringLiteral("本系统已经过期，请到 【OA主页】--->【常用工具】--->【Registrar】，下载新系统 Registrar.exe！"));
            // The expiry message uses the Error icon. Its caption is not checked here.
            EXPECT_EQ(prompter.shown().first().icon, Prompter::Icon::Error);
        }
    }
}

TEST_P(RegistrarLogin, AddressRestrictionIsAPlainCharacterPrefix)
{
    struct Case {
        QVariant prefix;   // invalid: no IP row
        QString address;
        bool passes;
    };
    const Case cases[] = {
        {QVariant(), QStringLiteral("10.0.0.5"), true},
        {QStringLiteral(""), QStringLiteral("10.0.0.5"), true},
        {QStringLiteral("192.168.1"), QStringLiteral("192.168.1.7"), true},
        {QStringLiteral("192.168.1"), QStringLiteral("192.168.10.7"), true},
        {QStringLiteral("192.168.1."), QStringLiteral("192.168.1.7"), true},
        {QStringLiteral("192.168.1."), QStringLiteral("192.168.10.7"), false},
        {QStringLiteral("10."), QStringLiteral("192.168.1.7"), false},
        {QStringLiteral("192.168.1.7.1"), QStringLiteral("192.168.1.7"), false},
    };
    for (const Case& c : cases) {
        clearVar(s(), QStringLiteral("IP"));
        // An invalid QVariant means no IP row. An empty string means a row whose value is empty,
        // and that also passes.
        if (c.prefix.isValid()) setVar(s(), QStringLiteral("IP"), 1, c.prefix.toString());
        machine.ip = c.address;
        prompter.clear();
        // Sentinel value: it remains only if a refused login skips writing the staff number.
        desktop.settings.setStaffNumber(QStringLiteral("before"));
        const int before = logins();
        const auto r = svc->ok(QStringLiteral("1001"), QStringLiteral("pw1001"));
        const std::string label = (c.prefix.toString() + QStringLiteral(" / ") + c.address).toStdString();
        EXPECT_EQ(r.outcome, c.passes ? LoginService::Outcome::LoggedIn : LoginService::Outcome::AddressRefused) << label;
        // The login record is written and the member returned even when the address is refused.
        // The address gate comes after both.
        EXPECT_EQ(logins(), before + 1) << label;
        EXPECT_EQ(r.member.tname, QStringLiteral("陈国华")) << label;
        if (c.passes) {
            EXPECT_TRUE(prompter.shown().isEmpty()) << label;
            EXPECT_EQ(desktop.settings.staffNumber(), QStringLiteral("1001")) << label;
        } else {
            EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("本电脑IP段已经被禁止运行程序，请联系系统管理员！")}) << label;
            EXPECT_EQ(prompter.shown().first().caption, QStringLiteral("错误"));
            // Only a login that passes every gate is remembered.
            EXPECT_EQ(desktop.settings.staffNumber(), QStringLiteral("before")) << label;
        }
    }
}

// enabledCommands must equal the expected list in order. Registrar adds its four commands, 系统参数
// adds all eight menus, and both together give the Registrar commands first. Grants that are not
// mapped give nothing.
TEST_P(RegistrarLogin, PermissionsEnableTheirCommands)
{
    struct Case {
        QStringList permissions;
        QStringList commands;
    };
    const QStringList all = {QStringLiteral("学生管理"), QStringLiteral("成绩管理"), QStringLiteral("教务设置"),
                             QStringLiteral("教师导入"), QStringLiteral("工资导入"), QStringLiteral("系统设置"),
                             QStringLiteral("文件管理"), QStringLiteral("值日值班")};
    const QStringList registrar = {QStringLiteral("按班别录入"), QStringLiteral("按试室录入"),
                                   QStringLiteral("学生学籍资料"), QStringLiteral("题库管理")};
    const QList<Case> cases = {
        {{QStringLiteral("Registrar")}, registrar},
        {{QStringLiteral("导入管理学籍成绩")}, {QStringLiteral("学生管理"), QStringLiteral("成绩管理")}},
        {{QStringLiteral("考务设置")}, {QStringLiteral("教务设置")}},
        {{QStringLiteral("信息管理")}, {QStringLiteral("文件管理")}},
        {{QStringLiteral("工资管理")}, {QStringLiteral("工资导入")}},
        // Every menu, but neither the three score buttons nor the question bank.
        {{QStringLiteral("系统参数")}, all},
        {{QStringLiteral("系统参数"), QStringLiteral("Registrar")}, registrar + all},
        {{QStringLiteral("学籍管理"), QStringLiteral("发送短信")}, {}},
        {{}, {}},
    };
    for (int i = 0; i < cases.size(); ++i) {
        // Each case gets its own group and teacher number, "90", "91" and so on. Grants from
        // earlier cases therefore cannot affect later ones.
        const QString group = QStringLiteral("组%1").arg(i);
        const QString tname = QStringLiteral("成员%1").arg(i);
        addTeacher(s(), QStringLiteral("9%1").arg(i), QStringLiteral("x"), tname, group);
        for (const QString& p : cases[i].permissions) grant(s(), group, p);
        // Every account in this loop has the password "x", so every case logs in.
        const auto r = svc->ok(QStringLiteral("9%1").arg(i), QStringLiteral("x"));
        EXPECT_EQ(r.outcome, LoginService::Outcome::LoggedIn);
        EXPECT_EQ(r.member.powdergroup, group);
        EXPECT_EQ(r.enabledCommands, cases[i].commands) << cases[i].permissions.join(QLatin1Char(',')).toStdString();
    }
}

// loginIP holds the server address the service was built with, not the machine's 10.1.2.3.
TEST_P(RegistrarLogin, LoginRecordKeepsTheStoredServerAddress)
{
    machine.ip = QStringLiteral("10.1.2.3");
    // Server time is taken before the login. The recorded time must be within 60 seconds of it in
    // either direction.
    const QDateTime before = s().serverNow();
    ASSERT_EQ(svc->ok(QStringLiteral("1001"), QStringLiteral("pw1001")).outcome, LoginService::Outcome::LoggedIn);
    const auto rows = s().rows(QStringLiteral("select * from logindata"));
    ASSERT_EQ(rows.size(), 1);
    const QSqlRecord& r = rows.first();
    EXPECT_EQ(fieldText(r.value(QStringLiteral("userno"))), QStringLiteral("1001"));
    EXPECT_EQ(fieldText(r.value(QStringLiteral("userName"))), QStringLiteral("陈国华"));
    EXPECT_EQ(fieldText(r.value(QStringLiteral("loginIP"))), kServer);
    EXPECT_EQ(fieldText(r.value(QStringLiteral("loginType"))), QStringLiteral("Registrar"));
    EXPECT_EQ(fieldText(r.value(QStringLiteral("loginResult"))), QStringLiteral("【登陆成功】"));
    const QDateTime at = toDateTime(r.value(QStringLiteral("loginDatetime")));
    EXPECT_LE(std::abs(before.secsTo(at)), 60);

    // A database URL longer than the column still logs in, recorded by its first 50 characters.
    const QString longAddress = QStringLiteral("postgresql://school-database-server.example.edu.cn:5432/VEZevOZ");
    // A second service on the same session, given an address longer than the 50-character loginIP
    // column.
    LoginService viaUrl(&s(), prompter, machine, desktop.settings, longAddress);
    ASSERT_EQ(viaUrl.ok(QStringLiteral("1001"), QStringLiteral("pw1001")).outcome, LoginService::Outcome::LoggedIn);
    // The only row whose loginIP is not kServer is the one this second service wrote.
    EXPECT_EQ(s().scalar(QStringLiteral("select loginIP from logindata where loginIP<>:ip"), {{QStringLiteral("ip"), kServer}})
                  .toString(),
              longAddress.left(50));
}

TEST_P(RegistrarLogin, LostConnectionShowsTheNetworkMessage)
{
    // No session at all.
    LoginService none(nullptr, prompter, machine, desktop.settings, kServer);
    // A null session is reported as NetworkFailure with the network message, before any lookup.
    EXPECT_EQ(none.ok(QStringLiteral("1001"), QStringLiteral("pw1001")).outcome, LoginService::Outcome::NetworkFailure);
    EXPECT_EQ(prompter.lastText(), QStringLiteral("网络连接失败，不能链接到服务器..."));

    // The connection goes after the account was found: the login record cannot be written.
    prompter.clear();
    // Dropping logindata makes only the record insert fail. The account lookup before it still
    // succeeds, yet the outcome is the same network failure.
    s().execRaw(QStringLiteral("DROP TABLE logindata"));
    EXPECT_EQ(svc->ok(QStringLiteral("1001"), QStringLiteral("pw1001")).outcome, LoginService::Outcome::NetworkFailure);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("网络连接失败，不能链接到服务器...")});

    // The connection is gone before the account query.
    prompter.clear();
    // The copied QSqlDatabase refers to the session's connection, so closing it makes the account
    // query fail.
    QSqlDatabase handle = s().database();
    handle.close();
    EXPECT_EQ(svc->ok(QStringLiteral("1001"), QStringLiteral("pw1001")).outcome, LoginService::Outcome::NetworkFailure);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("网络连接失败，不能链接到服务器...")});
    // No staff number is stored when the connection fails.
    EXPECT_EQ(desktop.settings.staffNumber(), QString());
    handle.open();   // so the test database can be dropped
}

TEST_P(RegistrarLogin, RemembersTheNumberForTheNextRun)
{
    // New desktop settings remember nothing.
    EXPECT_EQ(svc->rememberedNumber(), QString());
    ASSERT_EQ(svc->ok(QStringLiteral("1001"), QStringLiteral("pw1001")).outcome, LoginService::Outcome::LoggedIn);
    // Rereading from the same path shows that the number was written to disk, not only kept in
    // memory.
    DesktopSettings again(desktop.path());
    EXPECT_EQ(again.staffNumber(), QStringLiteral("1001"));
    LoginService next(&s(), prompter, machine, again, kServer);
    EXPECT_EQ(next.rememberedNumber(), QStringLiteral("1001"));
}

// ---- the window

TEST_P(RegistrarLogin, WindowStartsOnTheRememberedNumber)
{
    {
        // Inner scope, so this window is destroyed before the second one is built. With nothing
        // remembered, the number field is empty and has focus.
        TFrmLogin w;
        w.setService(svc.get());
        w.show();
        EXPECT_EQ(oa::test::child<QLineEdit>(w, "EditUserNO")->text(), QString());
        EXPECT_EQ(w.focusWidget(), oa::test::child<QLineEdit>(w, "EditUserNO"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("OA系统登录"));
        EXPECT_EQ(oa::test::child<QLineEdit>(w, "EditPassWord")->echoMode(), QLineEdit::Password);
    }
    // With a remembered number, the window fills the number field and puts focus in the password
    // field.
    desktop.settings.setStaffNumber(QStringLiteral("1001"));
    TFrmLogin w;
    w.setService(svc.get());
    w.show();
    EXPECT_EQ(oa::test::child<QLineEdit>(w, "EditUserNO")->text(), QStringLiteral("1001"));
    EXPECT_EQ(w.focusWidget(), oa::test::child<QLineEdit>(w, "EditPassWord"));
}

TEST_P(RegistrarLogin, WindowEnterKeysLogIn)
{
    TFrmLogin w;
    w.setService(svc.get());
    // Starts as Locked with an empty member, so a missing onMember call would show up in the
    // checks below.
    LoginService::Result got{LoginService::Outcome::Locked, {}, {}};
    w.onMember = [&](const LoginService::Result& r) { got = r; };
    w.show();
    QTest::keyClicks(oa::test::child<QLineEdit>(w, "EditUserNO"), QStringLiteral("1001"));
    // Enter in the number field only moves focus to the password field. No login is attempted, so
    // no message appears.
    QTest::keyClick(oa::test::child<QLineEdit>(w, "EditUserNO"), Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), oa::test::child<QLineEdit>(w, "EditPassWord"));
    EXPECT_TRUE(prompter.shown().isEmpty());
    QTest::keyClicks(oa::test::child<QLineEdit>(w, "EditPassWord"), QStringLiteral("pw1001"));
    QTest::keyClick(oa::test::child<QLineEdit>(w, "EditPassWord"), Qt::Key_Return);
    // A successful login accepts the dialog, hides it and passes the result to onMember.
    EXPECT_EQ(w.ending(), TFrmLogin::Ending::LoggedIn);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(got.member.tname, QStringLiteral("陈国华"));
    EXPECT_EQ(got.enabledCommands, (QStringList{QStringLiteral("学生管理"), QStringLiteral("成绩管理")}));
}

TEST_P(RegistrarLogin, EnterOnTheFocusedOkButtonLogsIn)
{
    TFrmLogin w;
    w.setService(svc.get());
    w.show();
    oa::test::child<QLineEdit>(w, "EditUserNO")->setText(QStringLiteral("1001"));
    oa::test::child<QLineEdit>(w, "EditPassWord")->setText(QStringLiteral("pw1001"));
    // Enter on the focused OK button presses it.
    oa::test::child<QPushButton>(w, "ButtonOK")->setFocus();
    QTest::keyClick(oa::test::child<QPushButton>(w, "ButtonOK"), Qt::Key_Return);
    EXPECT_EQ(w.ending(), TFrmLogin::Ending::LoggedIn);
}

TEST_P(RegistrarLogin, WindowLocksAfterTheFourthWrongPassword)
{
    TFrmLogin w;
    w.setService(svc.get());
    w.show();
    oa::test::child<QLineEdit>(w, "EditUserNO")->setText(QStringLiteral("1001"));
    // The icon is kept so the test can show that the lockout changes it.
    const QIcon original = w.windowIcon();
    for (int i = 0; i < 3; ++i) {
        oa::test::child<QLineEdit>(w, "EditPassWord")->setText(QStringLiteral("bad"));
        // ButtonOKClick is called directly, the same way a click on OK is handled.
        w.ButtonOKClick();
        EXPECT_TRUE(oa::test::child<QPushButton>(w, "ButtonOK")->isEnabled());
    }
    oa::test::child<QLineEdit>(w, "EditPassWord")->setText(QStringLiteral("bad"));
    w.ButtonOKClick();
    EXPECT_FALSE(oa::test::child<QPushButton>(w, "ButtonOK")->isEnabled());
    EXPECT_NE(w.windowIcon().cacheKey(), original.cacheKey());
    EXPECT_EQ(prompter.shown().size(), 4);
    // Enter in the password field no longer presses OK; only "退出" leads on.
    oa::test::child<QLineEdit>(w, "EditPassWord")->setText(QStringLiteral("pw1001"));
    // After the lockout, Enter in the password field does nothing: no new message, no record and
    // the window stays open.
    QTest::keyClick(oa::test::child<QLineEdit>(w, "EditPassWord"), Qt::Key_Return);
    EXPECT_EQ(prompter.shown().size(), 4);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(logins(), 0);
    // ButtonExit is the way out: ending Exit and a Rejected result.
    oa::test::child<QPushButton>(w, "ButtonExit")->click();
    EXPECT_EQ(w.ending(), TFrmLogin::Ending::Exit);
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_P(RegistrarLogin, WindowHeldAtTheAddressRestriction)
{
    // Only addresses beginning with "10." are allowed, and the machine's address in this test does
    // not begin with it.
    setVar(s(), QStringLiteral("IP"), 1, QStringLiteral("10."));
    TFrmLogin w;
    w.setService(svc.get());
    QString member;
    w.onMember = [&](const LoginService::Result& r) { member = r.member.tname; };
    w.show();
    oa::test::child<QLineEdit>(w, "EditUserNO")->setText(QStringLiteral("1001"));
    oa::test::child<QLineEdit>(w, "EditPassWord")->setText(QStringLiteral("pw1001"));
    w.ButtonOKClick();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ending(), TFrmLogin::Ending::None);
    // onMember is still called with the member, but the window stays open with ending None.
    EXPECT_EQ(member, QStringLiteral("陈国华"));
    // Closing the window does not get past the restriction: it ends the program.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.ending(), TFrmLogin::Ending::Exit);
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_P(RegistrarLogin, WindowEndsOnNetworkFailureAndFocusesAnEmptyNumber)
{
    TFrmLogin w;
    w.setService(svc.get());
    w.show();
    // Focus is put in the password field first, so the move back to the number field can be seen.
    oa::test::child<QLineEdit>(w, "EditPassWord")->setFocus();
    oa::test::child<QLineEdit>(w, "EditUserNO")->setText(QStringLiteral("  "));
    w.ButtonOKClick();
    EXPECT_EQ(w.focusWidget(), oa::test::child<QLineEdit>(w, "EditUserNO"));
    EXPECT_TRUE(w.isVisible());

    QSqlDatabase handle = s().database();
    // The connection is closed after the window is up. The next OK then ends the window with
    // NetworkFailure and hides it.
    handle.close();
    oa::test::child<QLineEdit>(w, "EditUserNO")->setText(QStringLiteral("1001"));
    w.ButtonOKClick();
    EXPECT_EQ(w.ending(), TFrmLogin::Ending::NetworkFailure);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(prompter.lastText(), QStringLiteral("网络连接失败，不能链接到服务器..."));
    handle.open();
}

TEST_P(RegistrarLogin, WindowServerLabelMayEndTheProgram)
{
    TFrmLogin w;
    w.setService(svc.get());
    w.setServerText(kServer);
    int shown = 0;
    bool saved = false;
    // The callback returns whether a new server address was saved. While it returns false the
    // window stays; once it returns true the window ends with ServerChanged.
    w.onServerLabel = [&] {
        ++shown;
        return saved;
    };
    w.show();
    EXPECT_EQ(oa::test::child<QLabel>(w, "LabelServer")->text(), kServer);
    EXPECT_EQ(oa::test::child<QLabel>(w, "LabelServer")->toolTip(), QStringLiteral("点击可以更改服务器IP地址"));
    QTest::mouseClick(oa::test::child<QLabel>(w, "LabelServer"), Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(w.isVisible());
    saved = true;
    QTest::mouseClick(oa::test::child<QLabel>(w, "LabelServer"), Qt::LeftButton);
    EXPECT_EQ(w.ending(), TFrmLogin::Ending::ServerChanged);
    EXPECT_FALSE(w.isVisible());
}

}  // namespace

// Runs every RegistrarLogin test once for each database engine.
OA_INSTANTIATE_ENGINES(RegistrarLogin);
