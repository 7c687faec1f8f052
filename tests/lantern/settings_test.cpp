/*
 * Checks the settings window against a desktop settings file and an autostart folder kept in
 * temporary directories, and checks the login sound as chosen there. SettingsTest gives each test
 * a temporary XDG config, a temporary desktop settings store, a LanternState holding Chen's
 * number, name and password, and a scripted prompter that records every message shown. TFormSysSet
 * is built over these. Each tick or untick writes at once to the settings or to the autostart
 * entry, so the tests read those back right after each click. SoundAtLoginTest runs LanternCore on
 * each engine to see whether the stored sound value lets the login sound play.
 */
#include "LanternTestSupport.h"

#include "lantern/login/LoginService.h"
#include "lantern/app/Notifier.h"
#include "lantern/settings/Autostart.h"
#include "lantern/settings/TFormSysSet.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;

namespace {
// Returns the file's text as UTF-8, or an empty string when the file cannot be opened, so a
// missing entry reads as empty instead of stopping the test.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

// The settings window on a desktop of its own (settings file and autostart folder), with Chen logged in.
class SettingsTest : public testing::Test {
protected:
    // Chen's password goes into the state because the Remember box stores a hash built from
    // st.password, as the first test checks.
    void SetUp() override
    {
        desktop = temp.settings();
        st.tno = kChen.tno;
        st.tname = kChen.tname;
        st.password = kChen.password;
    }
    TempXdgConfig xdg;
    TempDesktop temp;
    std::unique_ptr<DesktopSettings> desktop;
    LanternState st;
    ScriptedPrompter prompter;
};

TEST_F(SettingsTest, FirstShowingRewritesTheRememberedHashLaterOnesChangeNothing)
{
    // Stores the hash of some other password, so the test can see the first showing replace it
    // with the hash of Chen's.
    desktop->setPasswordHash(LoginService::md5Hex(QStringLiteral("an old password")));
    TFormSysSet w(*desktop, st, prompter);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("系统设置"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("LabelVersion"))->text(), QStringLiteral("版本：V5.01"));
    // Showing ticks Remember and rewrites the hash. The Sound box stays unticked and st.soundOn
    // stays true, because no sound value was stored.
    w.show();
    EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("CheckBoxRemember"))->isChecked());
    EXPECT_EQ(desktop->passwordHash(), LoginService::md5Hex(kChen.password));
    EXPECT_FALSE(w.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoRun"))->isChecked());
    EXPECT_FALSE(w.findChild<QCheckBox*>(QStringLiteral("CheckBoxSound"))->isChecked());
    EXPECT_TRUE(st.soundOn);
    w.hide();

    // Changing the password between showings proves that only the first showing rewrites the hash:
    // the stored hash is still Chen's, and no message was shown.
    st.password = QStringLiteral("changed meanwhile");
    w.show();
    EXPECT_EQ(desktop->passwordHash(), LoginService::md5Hex(kChen.password));
    EXPECT_TRUE(prompter.shown().isEmpty());

    // Unticked: forgotten, so the next start shows the login window.
    w.findChild<QCheckBox*>(QStringLiteral("CheckBoxRemember"))->setChecked(false);
    EXPECT_TRUE(desktop->passwordHash().isEmpty());
}

TEST_F(SettingsTest, StartWithTheSystemIsAnAutostartEntry)
{
    TFormSysSet w(*desktop, st, prompter);
    w.show();
    // The user's own entry is autostart/lantern.desktop under the temporary XDG config folder.
    const QString entry = xdg.dir.filePath(QStringLiteral("autostart/lantern.desktop"));
    EXPECT_FALSE(QFile::exists(entry));
    w.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoRun"))->setChecked(true);
    ASSERT_TRUE(QFile::exists(entry));
    const QString text = readAll(entry);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The Exec line holds the program path in double quotes, and Autostart::value reads that same
    // path back.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + Autostart::thisProgram() + QLatin1Char('"'))) << text.toStdString();
    EXPECT_EQ(Autostart(*desktop).value(), Autostart::thisProgram());
    w.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoRun"))->setChecked(false);
    EXPECT_FALSE(QFile::exists(entry));

    // An entry made elsewhere (the login window's first use) ticks the box of a new window.
    ASSERT_TRUE(registerAutostart(*desktop));
    // registerAutostart writes the entry outside any window, and a window built after that ticks
    // its box from the entry when shown.
    TFormSysSet again(*desktop, st, prompter);
    again.show();
    EXPECT_TRUE(again.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoRun"))->isChecked());
    // Paths with blanks and quotes survive the entry's quoting.
    Autostart a(*desktop);
    // A path with a blank and embedded quotes must come back from value() unchanged after enable()
    // quotes it.
    ASSERT_TRUE(a.enable(QStringLiteral("/opt/学校 OA/\"lantern\"")));
    EXPECT_EQ(a.value(), QStringLiteral("/opt/学校 OA/\"lantern\""));
}

TEST_F(SettingsTest, UntickingOverridesTheEntryInstalledForEveryone)
{
    // The package's entry in the system's autostart folder starts Lantern for every user.
    ASSERT_TRUE(QDir().mkpath(xdg.system.filePath(QStringLiteral("autostart"))));
    // The system entry goes under xdg.system, a folder apart from the user's xdg.dir.
    QFile system(xdg.system.filePath(QStringLiteral("autostart/lantern.desktop")));
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    system.write("[Desktop Entry]\nType=Application\nName=Lantern\nExec=lantern\n");
    system.close();
    const QString own = xdg.dir.filePath(QStringLiteral("autostart/lantern.desktop"));

    TFormSysSet w(*desktop, st, prompter);
    w.show();
    EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoRun"))->isChecked()) << "the box says what happens at the next login";
    w.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoRun"))->setChecked(false);
    // Unticking writes a user entry with Hidden=true that shadows the system entry. value() then
    // reads empty, and the system file is left as it is.
    ASSERT_TRUE(QFile::exists(own)) << "removing nothing would leave the system's entry in force";
    EXPECT_TRUE(readAll(own).contains(QStringLiteral("Hidden=true")));
    EXPECT_TRUE(Autostart(*desktop).value().isEmpty());
    EXPECT_TRUE(system.exists()) << "the package's file is not the user's to change";

    // Ticking again rewrites the user entry with an Exec line and takes out Hidden=true.
    w.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoRun"))->setChecked(true);
    EXPECT_EQ(Autostart(*desktop).value(), Autostart::thisProgram());
    EXPECT_FALSE(readAll(own).contains(QStringLiteral("Hidden=true")));
}

TEST_F(SettingsTest, SoundSwitch)
{
    // A stored QXSound value means sounds are stopped, so the box is ticked and st.soundOn is
    // false. Unticking removes the value and sets soundOn, and ticking stores the value again.
    desktop->setSound(QStringLiteral("QXSound"));
    TFormSysSet w(*desktop, st, prompter);
    w.show();
    EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("CheckBoxSound"))->isChecked());
    EXPECT_FALSE(st.soundOn);
    w.findChild<QCheckBox*>(QStringLiteral("CheckBoxSound"))->setChecked(false);
    EXPECT_TRUE(desktop->sound().isEmpty());
    EXPECT_TRUE(st.soundOn);
    w.findChild<QCheckBox*>(QStringLiteral("CheckBoxSound"))->setChecked(true);
    EXPECT_EQ(desktop->sound(), QStringLiteral("QXSound"));
    EXPECT_FALSE(st.soundOn);
}

TEST_F(SettingsTest, WriteFailuresShowTheMessage)
{
    // The autostart folder cannot be made: its parent is a file.
    QFile blocker(xdg.dir.filePath(QStringLiteral("autostart")));
    // A plain file named autostart takes the place of the folder, so the entry cannot be written.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Nor can the settings file: its folder is a file too.
    const QString badPath = xdg.dir.filePath(QStringLiteral("autostart/desktop.ini"));
    // The settings path lies inside that same file, so saving the sound choice fails too.
    DesktopSettings bad(badPath);
    TFormSysSet w(bad, st, prompter);
    w.show();
    w.findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoRun"))->setChecked(true);
    EXPECT_EQ(prompter.lastText(), QString::fromUtf8(kRegistryError));
    const int shown = prompter.shown().size();
    // The failed sound save shows one more message with the same text, but the running state still
    // changes.
    w.findChild<QCheckBox*>(QStringLiteral("CheckBoxSound"))->setChecked(true);
    EXPECT_EQ(prompter.shown().size(), shown + 1);
    EXPECT_EQ(prompter.lastText(), QString::fromUtf8(kRegistryError));
    EXPECT_FALSE(st.soundOn) << "the running Lantern is silent even so";
}

// Each box acts when clicked; Enter, wherever the focus is, presses 关闭 and changes no box.
TEST_F(SettingsTest, EnterClosesWithoutTogglingTheFocusedBox)
{
    // Each box gets a fresh window, because Return closes the dialog. Each pass checks that the
    // dialog is accepted and hidden, and that the focused box kept its state.
    for (const char* name : {"CheckBoxAutoRun", "CheckBoxRemember", "CheckBoxSound"}) {
        SCOPED_TRACE(name);
        TFormSysSet w(*desktop, st, prompter);
        w.show();
        auto* box = w.findChild<QCheckBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr);
        const bool before = box->isChecked();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(box->isChecked(), before);
    }
    // With no entry left after all three passes, Return never ticked AutoRun.
    EXPECT_TRUE(Autostart(*desktop).value().isEmpty());
}

class SoundAtLoginTest : public LanternSchoolTest {};

// Unticking "停止提示音效播放" brings the login sound back at the next start when something is pending.
TEST_P(SoundAtLoginTest, NextStartPlaysWhenSomethingIsPending)
{
    // One notice with an unread row for Chen makes st.pending true after login setup, so only the
    // sound setting decides whether the sound plays.
    s().exec(QStringLiteral("insert into gonggao(ftype,Title,upName,updatetime) values('通知','开会','管理员',:d)"), {{QStringLiteral("d"), s().serverNow()}});
    s().exec(QStringLiteral("insert into gonggaosee(fid,tname,Havesee) select max(id),:t,'未查阅' from gonggao"), {{QStringLiteral("t"), kChen.tname}});
    TempDesktop temp;
    auto desktop = temp.settings();
    // The same settings are used twice, first with QXSound stored and then with the key removed.
    // sync() writes each change before a new CoreRig reads the settings.
    for (bool silent : {true, false}) {
        if (silent) desktop->setSound(QStringLiteral("QXSound"));
        else desktop->remove(QStringLiteral("sound/QXSound"));
        desktop->sync();
        CoreRig rig(s(), desktop.get());
        Notifier notifier(rig.core, rig.prompter);
        LanternState& st = rig.core.state();
        st.tno = kChen.tno;
        st.tname = kChen.tname;
        st.password = kChen.password;
        int played = 0;
        // Counts how many times playLoginSound is emitted during afterLoginSetup.
        QObject::connect(&rig.core, &LanternCore::playLoginSound, [&] { ++played; });
        rig.core.afterLoginSetup();
        EXPECT_TRUE(st.pending);
        EXPECT_EQ(played, silent ? 0 : 1) << (silent ? "sound off" : "sound on");
        // closing() runs before this rig goes out of scope and the next pass builds another rig
        // over the same settings.
        rig.core.closing();
    }
}

OA_INSTANTIATE_ENGINES(SoundAtLoginTest);
