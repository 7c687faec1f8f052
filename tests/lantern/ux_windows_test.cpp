/*
 * Exercises Lantern's windows through their widgets: the login window's server label, contact
 * search, switching users, the tray menu and the login chime. Widgets are found by object name
 * with child<>() or findChild. TFMain is built around a CoreRig's core, a login window and a
 * server-address setup kept in the rig's temporary folder. The standalone test runs once, and the
 * WindowsUxTest tests run once per engine with Chen's and Li's desks logged in.
 */
#include "LanternTestSupport.h"

#include "common/ui/TFormSetServerIP.h"
#include "lantern/app/LanternCore.h"
#include "lantern/app/TFMain.h"
#include "lantern/login/TFrmLogin.h"
#include "lantern/notify/LoginSound.h"

#include <QFile>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;

namespace {
// Returns the first menu action whose text matches exactly, or nullptr so that the caller's ASSERT
// reports a renamed entry.
QAction* action(QMenu* m, const QString& text)
{
    for (QAction* a : m->actions())
        if (a->text() == text) return a;
    return nullptr;
}
}  // namespace

TEST(LoginWindowServer, LongAddressIsElidedWithTheWholeOneInTheTooltip)
{
    struct Case {
        QString address;
        bool elided;
    };
    const QList<Case> cases = {
        {QStringLiteral("sqlite:/srv/a.db"), false},
        {QStringLiteral("192.168.100.1"), false},
        {QStringLiteral("postgresql://db-server.school.example.internal:5432/VEZevOZ?schema=lantern_school_2026"), true},
    };
    // Every address is tried before and after the window is shown, so elision is checked both with
    // and without a laid-out window.
    for (bool shown : {false, true}) {
        TFrmLogin w;
        if (shown) w.show();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.address.toStdString() + (shown ? " shown" : " hidden"));
            // The same window takes each address in turn, so a short address must not keep the
            // elided text of an earlier one.
            w.setServerLabel(c.address);
            EXPECT_EQ(w.serverAddress(), c.address);
            // The tooltip is the full address, a newline, and then the hint about clicking to
            // change the server.
            EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("LabelServer"))->toolTip().startsWith(c.address + QLatin1Char('\n')));
            EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("LabelServer"))->toolTip().endsWith(QStringLiteral("点击可以更改服务器IP地址")));
            // The shown text differs from the address exactly when the case expects elision; only
            // the long URL case expects it.
            EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("LabelServer"))->text() != c.address, c.elided);
            // U+2026 is the ellipsis character that elision inserts.
            if (c.elided) EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("LabelServer"))->text().contains(QChar(0x2026)));
            // What is shown fits the label, which stays inside the window.
            EXPECT_LE(w.findChild<QLabel*>(QStringLiteral("LabelServer"))->fontMetrics().horizontalAdvance(w.findChild<QLabel*>(QStringLiteral("LabelServer"))->text()),
                      w.findChild<QLabel*>(QStringLiteral("LabelServer"))->contentsRect().width());
            // The label's right edge must not go past the window's width.
            EXPECT_LE(w.findChild<QLabel*>(QStringLiteral("LabelServer"))->geometry().right(), w.width());
        }
    }
}

class WindowsUxTest : public LanternSchoolTest {
protected:
    void SetUp() override
    {
        LanternSchoolTest::SetUp();
        chen = desk(kChen);
        li = desk(kLi);
    }
    std::unique_ptr<Desk> chen, li;
};

TEST_P(WindowsUxTest, SearchIgnoresSurroundingBlanks)
{
    // The exact name matches a single contact, which the loop below expects to be Li.
    const auto exact = chen->contacts.search(QStringLiteral("慧敏"));
    ASSERT_EQ(exact.size(), 1);
    // Leading and trailing spaces, tabs and the ideographic space U+3000 are all trimmed before
    // matching.
    for (const QString typed : {QStringLiteral("  慧敏"), QStringLiteral("慧敏  "), QStringLiteral("\t慧敏 \u3000")}) {
        const auto r = chen->contacts.search(typed);
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.first().tname, kLi.tname);
    }
    // Text made only of blanks trims to nothing and returns four contacts rather than none.
    EXPECT_EQ(chen->contacts.search(QStringLiteral("   ")).size(), 4);
    // Blanks inside stay part of the text.
    EXPECT_TRUE(chen->contacts.search(QStringLiteral("李 慧敏")).isEmpty());
}

TEST_P(WindowsUxTest, SwitchingUserClearsTheSearch)
{
    CoreRig rig(*chen->session);
    LanternCore& core = rig.core;
    core.state() = chen->st;
    core.state().connResult = ConnResult::Ok;
    TFrmLogin login;
    ServerAddressSetup servers(rig.prompter, ServerDialogProgram::Lantern, rig.temp.dir.filePath(QStringLiteral("server.ini")));
    TFMain w(core, login, servers);
    core.state().firstShow = FirstShow::Done;
    // refreshContacts fills GridContacts, which shows five rows for Chen before any search.
    core.refreshContacts();
    ASSERT_EQ(child<QTableWidget>(w, "GridContacts")->rowCount(), 5);

    child<QLineEdit>(w, "EditSearch")->setText(QStringLiteral(" 慧敏 "));
    // Return in the search box filters the grid; the padded query still reaches Li, whose row
    // comes first.
    w.EditSearchReturn();
    ASSERT_EQ(child<QTableWidget>(w, "GridContacts")->rowCount(), 2);
    EXPECT_EQ(child<QTableWidget>(w, "GridContacts")->item(0, 0)->text(), kLi.tname);

    // Li logs in on Chen's desktop: the login window is answered at once.
    core.loginWindow = [&](bool switching) {
        EXPECT_TRUE(switching);
        core.state().tno = kLi.tno;
        core.state().tname = kLi.tname;
        return LanternCore::LoginWindow::LoggedIn;
    };
    w.SwitchUserClick();
    // After the switch the search box is empty and the grid is back to five rows.
    EXPECT_TRUE(child<QLineEdit>(w, "EditSearch")->text().isEmpty());
    EXPECT_EQ(child<QTableWidget>(w, "GridContacts")->rowCount(), 5);
    // Closes any chats before the core is destroyed at the end of the scope.
    core.chats().clear();
}

TEST_P(WindowsUxTest, SystemMenuEntriesWithoutTheirWindowAreDisabled)
{
    CoreRig rig(*chen->session);
    TFrmLogin login;
    ServerAddressSetup servers(rig.prompter, ServerDialogProgram::Lantern, rig.temp.dir.filePath(QStringLiteral("server.ini")));
    TFMain w(rig.core, login, servers);
    QAction* files = action(child<QMenu>(w, "MenuTray"), QStringLiteral("文件管理"));
    QAction* settings = action(child<QMenu>(w, "MenuTray"), QStringLiteral("系统设置"));
    ASSERT_TRUE(files && settings);

    // aboutToShow recomputes which entries are enabled, so each change of callbacks needs another
    // emission before it is checked.
    emit child<QMenu>(w, "MenuTray")->aboutToShow();
    EXPECT_FALSE(files->isEnabled());
    EXPECT_FALSE(settings->isEnabled());
    // Switching user does not depend on a callback and stays enabled.
    EXPECT_TRUE(action(child<QMenu>(w, "MenuTray"), QStringLiteral("切换用户"))->isEnabled());

    int opened = 0;
    // Setting onSettings enables the settings entry, and triggering it calls the callback once.
    w.onSettings = [&] { ++opened; };
    emit child<QMenu>(w, "MenuTray")->aboutToShow();
    EXPECT_FALSE(files->isEnabled());
    EXPECT_TRUE(settings->isEnabled());
    settings->trigger();
    EXPECT_EQ(opened, 1);

    // Setting onFileManager enables the file entry as well; its trigger brings the count to two.
    w.onFileManager = [&] { ++opened; };
    emit child<QMenu>(w, "MenuTray")->aboutToShow();
    EXPECT_TRUE(files->isEnabled());
    files->trigger();
    EXPECT_EQ(opened, 2);
}

TEST_P(WindowsUxTest, LoginChimeIsTheProgramsOwnSound)
{
    // The embedded chime is a short, plain PCM WAV every audio backend plays.
    LoginSound registers;
    QFile wav(QStringLiteral(":/lantern/login.wav"));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray b = wav.readAll();
    // 44 bytes is the canonical WAV header, so a file of that size or less holds no samples.
    ASSERT_GT(b.size(), 44);
    EXPECT_EQ(b.left(4), QByteArray("RIFF"));
    EXPECT_EQ(b.mid(8, 8), QByteArray("WAVEfmt "));
    // Little-endian reads: u16 combines two bytes, and u32 combines two u16 values.
    auto u16 = [&](int at) { return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8); };
    auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    // In the canonical header, byte 20 is the format tag, 22 the channel count, 34 the bits per
    // sample and 28 the byte rate.
    EXPECT_EQ(u16(20), 1) << "PCM";
    EXPECT_EQ(u16(22), 1) << "mono";
    EXPECT_EQ(u16(34), 16) << "16-bit";
    // Duration is the data bytes divided by the bytes per second. For example, 16-bit mono at
    // 22050 Hz has a byte rate of 44100, so 22050 data bytes last 0.5 s.
    const double seconds = double(b.size() - 44) / u32(28);
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 1.5) << "a chime, not a tune";
    // The sound source is the same resource, addressed through the qrc: URL scheme.
    EXPECT_EQ(LoginSound::source().toString(), QStringLiteral("qrc:/lantern/login.wav"));

    // The main window plays it when the login finds something waiting.
    CoreRig rig(*chen->session);
    TFrmLogin login;
    ServerAddressSetup servers(rig.prompter, ServerDialogProgram::Lantern, rig.temp.dir.filePath(QStringLiteral("server.ini")));
    TFMain w(rig.core, login, servers);
    auto* sound = w.findChild<LoginSound*>(QStringLiteral("LoginSound"));
    ASSERT_NE(sound, nullptr);
#ifdef LANTERN_HAS_MULTIMEDIA
    // Only builds with multimedia support are expected to use the program's own sound.
    EXPECT_TRUE(sound->usesOwnSound());
#endif
    emit rig.core.playLoginSound();
    // One emission of playLoginSound means exactly one play.
    EXPECT_EQ(sound->playCount(), 1);
}

OA_INSTANTIATE_ENGINES(WindowsUxTest);
