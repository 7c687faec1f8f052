/*
 * Exercises LoginService on its own, the TFrmLogin window over it, and LanternCore's first show,
 * against a school database for each engine. SetUp builds one LoginService on the shared session
 * with a scripted prompter, a temporary desktop settings store and a fresh LanternState. Each test
 * then reads results from st, from the prompter's texts and from the remembered number and hash.
 * Core tests wrap the same desktop and prompter in a CoreRig and replace loginWindow or
 * endProgram, so the flow can be observed without a real dialog.
 */
#include "support/Fakes.h"
#include "LanternTestSupport.h"

#include "lantern/app/LanternCore.h"
#include "lantern/app/LanternLink.h"
#include "lantern/login/LoginService.h"
#include "lantern/login/TFrmLogin.h"
#include "lantern/settings/Autostart.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;
using oa::test::SchoolDatabase;


class LoginTest : public LanternSchoolTest {
protected:
    void SetUp() override
    {
        LanternSchoolTest::SetUp();
        // The settings must exist before the service, which is handed the object behind this
        // pointer.
        desktop = temp.settings();
        svc = std::make_unique<LoginService>(s(), prompter, *desktop, st);
    }

    // Members are destroyed in reverse order, so svc, which holds the prompter, desktop and st,
    // goes before any of them, and temp outlasts desktop.
    TempDesktop temp;
    std::unique_ptr<DesktopSettings> desktop;
    ScriptedPrompter prompter;
    LanternState st;
    std::unique_ptr<LoginService> svc;
};

TEST_P(LoginTest, Md5IsLowerCaseHex)
{
    // The digest is lower-case hex; the empty string gives the standard MD5 of empty input.
    EXPECT_EQ(LoginService::md5Hex(QStringLiteral("admin")), QStringLiteral("21232f297a57a5a743894a0e4a801fc3"));
    EXPECT_EQ(LoginService::md5Hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST_P(LoginTest, FourthWrongPasswordDisablesTheButton)
{
    // The first three wrong passwords leave the service unlocked and the fourth locks it. Each one
    // shows the same text under the caption 错误, and nobody is logged in.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(svc->confirm(kChen.tno, QStringLiteral("wrong"), false), LoginService::Outcome::WrongPassword);
        EXPECT_FALSE(svc->locked()) << "after " << i << " wrong passwords";
    }
    EXPECT_EQ(svc->confirm(kChen.tno, QStringLiteral("wrong"), false), LoginService::Outcome::WrongPassword);
    EXPECT_TRUE(svc->locked());
    EXPECT_EQ(prompter.texts(), QStringList(4, QStringLiteral("输入密码错误，请重新输入...")));
    EXPECT_EQ(prompter.shown().last().caption, QStringLiteral("错误"));
    EXPECT_TRUE(st.tname.isEmpty());
}

TEST_P(LoginTest, WindowLocksAfterTheFourthWrongPassword)
{
    TFrmLogin w;
    w.setService(svc.get());
    w.show();
    child<QLineEdit>(w, "EditUserNO")->setText(kChen.tno);
    for (int i = 0; i < 3; ++i) {
        child<QLineEdit>(w, "EditPassWord")->setText(QStringLiteral("wrong"));
        w.ButtonOKClick();
        // The button stays enabled after each of the first three failures.
        EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->isEnabled());
    }
    child<QLineEdit>(w, "EditPassWord")->setText(QStringLiteral("wrong"));
    w.ButtonOKClick();
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->isEnabled());
    // Even the right password cannot get through now.
    child<QLineEdit>(w, "EditPassWord")->setText(kChen.password);
    w.ButtonOKClick();
    EXPECT_TRUE(st.tname.isEmpty());
    EXPECT_TRUE(w.isVisible());
}

TEST_P(LoginTest, EmptyNumberIsRefusedBeforeAnyQuery)
{
    // A number of spaces only counts as empty, and no attempt is counted.
    EXPECT_EQ(svc->confirm(QStringLiteral("   "), kChen.password, false), LoginService::Outcome::EmptyNumber);
    EXPECT_EQ(prompter.lastText(), QStringLiteral("必须输入用户帐号才能登录系统..."));
    EXPECT_EQ(st.wrongAttempts, 0);
}

TEST_P(LoginTest, NumberIsLookedUpAsTyped)
{
    // A leading space is not trimmed, so the lookup misses and reports WrongPassword rather than
    // EmptyNumber.
    EXPECT_EQ(svc->confirm(QStringLiteral(" ") + kChen.tno, kChen.password, false), LoginService::Outcome::WrongPassword);
    EXPECT_EQ(svc->confirm(kChen.tno, kChen.password, false), LoginService::Outcome::LoggedIn);
}

TEST_P(LoginTest, LoginRemembersNumberAndOnRequestThePassword)
{
    // Without remembering, only the staff number is stored and the hash stays empty. With
    // remembering, the hash is md5Hex of the password.
    EXPECT_EQ(svc->confirm(kChen.tno, kChen.password, false), LoginService::Outcome::LoggedIn);
    EXPECT_EQ(st.tname, kChen.tname);
    EXPECT_EQ(st.password, kChen.password);
    EXPECT_EQ(desktop->staffNumber(), kChen.tno);
    EXPECT_TRUE(desktop->passwordHash().isEmpty());

    EXPECT_EQ(svc->confirm(kLi.tno, kLi.password, true), LoginService::Outcome::LoggedIn);
    EXPECT_EQ(st.tname, kLi.tname);
    EXPECT_EQ(desktop->staffNumber(), kLi.tno);
    EXPECT_EQ(desktop->passwordHash(), LoginService::md5Hex(kLi.password));
    EXPECT_TRUE(prompter.shown().isEmpty());
}

TEST_P(LoginTest, AFailedAccountQueryKeepsTheLoginWindowOpen)
{
    // A failing account query reports NetworkFailure. The window keeps the button enabled, and
    // once the table is back the same click logs in.
    s().execRaw(QStringLiteral("ALTER TABLE Teachers RENAME TO TeachersAway"));
    EXPECT_EQ(svc->confirm(kChen.tno, kChen.password, false), LoginService::Outcome::NetworkFailure);
    EXPECT_EQ(prompter.lastText(), QStringLiteral("网络连接失败，不能链接到服务器..."));

    // Lantern never ends for a lost database: the window stays for another try.
    TFrmLogin w;
    w.setService(svc.get());
    w.show();
    child<QLineEdit>(w, "EditUserNO")->setText(kChen.tno);
    child<QLineEdit>(w, "EditPassWord")->setText(kChen.password);
    w.ButtonOKClick();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->isEnabled());
    s().execRaw(QStringLiteral("ALTER TABLE TeachersAway RENAME TO Teachers"));
    w.ButtonOKClick();
    EXPECT_EQ(w.result(), int(TFrmLogin::LoggedIn));
    EXPECT_EQ(st.tname, kChen.tname);
}

TEST_P(LoginTest, ALostConnectionIsOpenedAgainForTheLogin)
{
    LanternLink link(s());
    // The reconnect hook reopens the shared session, so confirm on a closed database logs in
    // without showing anything.
    svc->reconnect = [&] { return link.reopenInPlace(); };
    s().database().close();
    EXPECT_EQ(svc->confirm(kChen.tno, kChen.password, false), LoginService::Outcome::LoggedIn);
    EXPECT_TRUE(prompter.shown().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(st.tname, kChen.tname);
}

TEST_P(LoginTest, AutomaticLoginWithTheRememberedPassword)
{
    // Both the number and the hash must be remembered; with only the number there is still nothing
    // to log in with.
    EXPECT_EQ(svc->tryAutoLogin(), LoginService::AutoLogin::NotRemembered);
    desktop->setStaffNumber(kChen.tno);
    EXPECT_EQ(svc->tryAutoLogin(), LoginService::AutoLogin::NotRemembered);
    desktop->setPasswordHash(LoginService::md5Hex(kChen.password));
    EXPECT_EQ(svc->tryAutoLogin(), LoginService::AutoLogin::LoggedIn);
    EXPECT_EQ(st.tname, kChen.tname);
    EXPECT_EQ(st.tno, kChen.tno);
    EXPECT_EQ(st.loggedIn, LoginStage::AutoLogin);
}

TEST_P(LoginTest, ChangedPasswordShowsTheLoginWindow)
{
    desktop->setStaffNumber(kChen.tno);
    desktop->setPasswordHash(LoginService::md5Hex(kChen.password));
    // The remembered hash is of the old password, so the automatic login must fail.
    s().exec(QStringLiteral("update Teachers set TPassWord='changed' where Tno=:t"), {{QStringLiteral("t"), kChen.tno}});
    // Written out before the rig reads the same desktop settings.
    desktop->sync();

    CoreRig rig(s(), desktop.get(), &prompter);
    LanternCore& core = rig.core;
    core.state().connResult = ConnResult::Ok;
    TFrmLogin window;
    int shown = 0;
    QString number;
    QWidget* focus = nullptr;
    // Shows a real TFrmLogin, records the prefilled number and the focused widget, then ends the
    // program.
    core.loginWindow = [&](bool) {
        ++shown;
        window.setService(core.login());
        window.show();
        number = child<QLineEdit>(window, "EditUserNO")->text();
        focus = window.focusWidget();
        window.hide();
        return LanternCore::LoginWindow::EndProgram;
    };
    bool ended = false;
    core.endProgram = [&] { ended = true; };
    core.firstShow();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(number, kChen.tno);
    // With the number prefilled, focus goes to the password field.
    EXPECT_EQ(focus, child<QLineEdit>(window, "EditPassWord"));
    // The stale memory logs nobody in: closing the window ends Lantern.
    EXPECT_TRUE(core.state().tname.isEmpty());
    EXPECT_TRUE(ended);
    // No tongxinV5 row was written, so nobody was marked present.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from tongxinV5")), 0);
}

TEST_P(LoginTest, FirstUseRegistersTheAutostart)
{
    // On first use the number field is empty and focused. The autostart entry points at this
    // program, inside the test's XDG directory.
    TFrmLogin w;
    w.setService(svc.get());
    w.show();
    EXPECT_TRUE(child<QLineEdit>(w, "EditUserNO")->text().isEmpty());
    EXPECT_EQ(w.focusWidget(), child<QLineEdit>(w, "EditUserNO"));
    EXPECT_EQ(Autostart(*desktop).value(), Autostart::thisProgram());
    EXPECT_TRUE(Autostart::xdgEntryPath().startsWith(xdg.dir.path()));
}

TEST_P(LoginTest, EndOfAnOutdatedVersion)
{
    // A Version value that the core rejects. firstShow ends the program, shows kExpired and leaves
    // Chen's row at 3.
    setVarset(s(), QStringLiteral("Version"), QStringLiteral("5.0X"));
    desktop->setStaffNumber(kChen.tno);
    desktop->setPasswordHash(LoginService::md5Hex(kChen.password));
    CoreRig rig(s(), desktop.get(), &prompter);
    LanternCore& core = rig.core;
    core.state().connResult = ConnResult::Ok;
    bool ended = false;
    core.endProgram = [&] { ended = true; };
    core.firstShow();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(prompter.wasShown(QString::fromUtf8(kExpired)));
    // Lantern leaves its row offline when it ends.
    EXPECT_EQ(stateOf(s(), kChen.tname), QStringLiteral("3"));
}

TEST_P(LoginTest, AutomaticLoginRunsTheSetup)
{
    desktop->setStaffNumber(kChen.tno);
    desktop->setPasswordHash(LoginService::md5Hex(kChen.password));
    CoreRig rig(s(), desktop.get(), &prompter);
    LanternCore& core = rig.core;
    core.state().connResult = ConnResult::Ok;
    // Any call here fails the test, because the remembered password must log in without the
    // window.
    core.loginWindow = [](bool) {
        ADD_FAILURE() << "no login window expected";
        return LanternCore::LoginWindow::EndProgram;
    };
    QStringList groups;
    QObject::connect(&core, &LanternCore::groupsShown, [&](const QList<ContactGroup>& g) {
        for (const auto& x : g) groups << x.name;
    });
    // The automatic login runs the full setup: Chen is online, the three timers run, and the
    // groups are shown in order with no prompts.
    core.firstShow();
    EXPECT_EQ(core.state().firstShow, FirstShow::Done);
    EXPECT_EQ(core.state().loggedIn, LoginStage::SetupDone);
    EXPECT_EQ(stateOf(s(), kChen.tname), QStringLiteral("1"));
    EXPECT_TRUE(core.TimerMSG.isActive());
    EXPECT_TRUE(core.TimerZhuangTai.isActive());
    EXPECT_TRUE(core.Timerlogout.isActive());
    EXPECT_EQ(groups, (QStringList{QStringLiteral("行政"), QStringLiteral("语文组"), QStringLiteral("我的好友")}));
    EXPECT_TRUE(prompter.shown().isEmpty());
}

// Each TEST_P runs once per engine.
OA_INSTANTIATE_ENGINES(LoginTest);
