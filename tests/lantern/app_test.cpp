/*
 * Exercises Lantern's startup and chat-window behaviour: one instance signalling another, sending
 * from the keyboard, text and fonts surviving the trip between two desktops, the window's layout
 * when shown again, the database link's reopen, and a first start that must ask for a server
 * address. The chat tests build on LanternChatTest, where Chen's desktop holds a window to Li and
 * Li's desktop reads Chen's messages back out of the shared tongxinMeg table. ChatWindowTest runs
 * once per database engine. The SingleInstance, LanternLink and ServerAddress tests build their
 * objects by hand, over temporary files and a SQLite school.
 */
#include "support/Fakes.h"
#include "LanternTestSupport.h"

#include "common/db/ConnectionSettings.h"
#include "lantern/app/LanternCore.h"
#include "lantern/app/LanternLink.h"
#include "lantern/app/SingleInstance.h"
#include "common/ui/TFormSetServerIP.h"
#include "lantern/chat/TFormChat.h"
#include "lantern/contacts/ChatRegistry.h"

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QUuid>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;
using oa::test::SchoolDatabase;


TEST(SingleInstanceTest, SecondStartBringsTheFirstForward)
{
    // A fresh UUID in the key keeps this pair from meeting a listener left behind by another test
    // or another run.
    const QString key = QStringLiteral("lantern-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(key);
    SingleInstance second(key);
    // No listener exists yet, so the wait given here runs out and signalRunning reports false.
    EXPECT_FALSE(first.signalRunning(200)) << "nobody runs yet";
    ASSERT_TRUE(first.listen());
    QSignalSpy spy(&first, &SingleInstance::activateRequested);
    EXPECT_TRUE(second.signalRunning());
    // If activateRequested was emitted before wait began, wait times out even though the spy
    // already holds the signal, so a count of one also passes.
    EXPECT_TRUE(spy.wait(3000) || spy.count() == 1);
    EXPECT_EQ(spy.count(), 1);
}

TEST(SingleInstanceTest, KeyDependsOnTheDesktopSettings)
{
    // The key depends only on the settings path: equal paths give equal keys, and files in
    // different folders give different keys.
    EXPECT_EQ(SingleInstance::keyFor(QStringLiteral("/a/desktop.ini")), SingleInstance::keyFor(QStringLiteral("/a/desktop.ini")));
    EXPECT_NE(SingleInstance::keyFor(QStringLiteral("/a/desktop.ini")), SingleInstance::keyFor(QStringLiteral("/b/desktop.ini")));
}

class ChatWindowTest : public LanternChatTest {};

TEST_P(ChatWindowTest, EnterSendsAndShiftEnterBreaksTheLine)
{
    QTest::keyClick(child<QTextEdit>(*w, "RichEditSend"), Qt::Key_Return);
    EXPECT_EQ(sent(), 0) << "an empty send box sends nothing";

    QTest::keyClicks(child<QTextEdit>(*w, "RichEditSend"), QStringLiteral("first"));
    // Shift+Return and Ctrl+Return both break the line without sending, so the count stays 0 until
    // the plain Return after "third".
    QTest::keyClick(child<QTextEdit>(*w, "RichEditSend"), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(child<QTextEdit>(*w, "RichEditSend"), QStringLiteral("second"));
    QTest::keyClick(child<QTextEdit>(*w, "RichEditSend"), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(child<QTextEdit>(*w, "RichEditSend"), QStringLiteral("third"));
    EXPECT_EQ(sent(), 0);
    // That single plain Return sends all three lines as one message and empties the send box.
    QTest::keyClick(child<QTextEdit>(*w, "RichEditSend"), Qt::Key_Return);
    EXPECT_EQ(sent(), 1);
    EXPECT_TRUE(child<QTextEdit>(*w, "RichEditSend")->toPlainText().isEmpty());

    // The own echo: name, two blanks, the time; then the message.
    const QStringList lines = child<QTextBrowser>(*w, "RichEditRec")->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(kChen.tname + QStringLiteral("  "))) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1, 3), (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));

    // Li's poll reads the one new message and hands it to RecordingWindows, which keeps it as
    // plain text with the line breaks joined by newlines.
    EXPECT_EQ(li->messages.pollMessages(), 1);
    EXPECT_EQ(li->windows.texts(), QStringList{QStringLiteral("first\nsecond\nthird")});
}

// Whatever is typed reaches the colleague's window as typed, in a font of its own: quotes, RTF's own
// control characters, code-page escapes, tabs, characters outside the code page, and a very long text.
TEST_P(ChatWindowTest, TypedTextShowsUnchangedInBothWindows)
{
    // Each of the 400 lines carries an apostrophe, a backslash sequence and braces, and the text
    // ends in "完" with no trailing newline.
    QString longText;
    for (int i = 0; i < 400; ++i) longText += QStringLiteral("第%1行：It's a \\par {long} line.\n").arg(i);
    longText += QStringLiteral("完");
    const QStringList texts = {
        QStringLiteral("It's \"quoted\" and 'single'; --"),
        QStringLiteral("{\\rtf1\\ansi {\\b not bold} \\'cb\\'ce}\\par \\pict\\dibitmap0 00FF }}}{"),
        QStringLiteral("\\u20013? \\uc0 \\~ \\- \\_ \\* \\\\"),
        QStringLiteral("Tab\there, € ½ ü, 😀 and 𠀀"),
        longText,
    };
    // A second registry on Li's side with its own MessageService, so that received messages open
    // real TFormChat windows instead of reaching li->windows.
    ChatRegistry theirs;
    theirs.context().state = &li->st;
    theirs.context().prompter = &li->prompter;
    MessageService inbox(*li->session, li->prompter, li->st, theirs);
    theirs.context().messages = &inbox;
    // Setting two style bits and a non-zero colour makes each text travel inside explicit font
    // formatting.
    ChatFont f = w->sendFont();
    f.style = 1 | 2;
    f.color = 255;
    w->applySendFont(f);
    for (const QString& t : texts) {
        child<QTextEdit>(*w, "RichEditSend")->insertPlainText(t);
        w->ButtonSendClick();
        ASSERT_TRUE(child<QTextEdit>(*w, "RichEditSend")->toPlainText().isEmpty()) << t.left(40).toStdString();
        // The own echo must end with a newline followed by the exact text.
        EXPECT_TRUE(child<QTextBrowser>(*w, "RichEditRec")->toPlainText().endsWith(QLatin1Char('\n') + t)) << t.left(40).toStdString();
        ASSERT_EQ(inbox.pollMessages(), 1);
        // Li's window for this conversation is found by Chen's presence id.
        TFormChat* got = theirs.window(chen->st.presenceId);
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(child<QTextBrowser>(*got, "RichEditRec")->toPlainText().endsWith(QLatin1Char('\n') + t)) << t.left(40).toStdString();
    }
    EXPECT_TRUE(chen->prompter.shown().isEmpty());
    // Cleared here because the fixture's TearDown clears only its own registry.
    theirs.clear();
}

TEST_P(ChatWindowTest, FailedSendKeepsTheText)
{
    // While the table is renamed the insert fails, so the send reports an error and writes no row.
    db->session().execRaw(QStringLiteral("ALTER TABLE tongxinMeg RENAME TO tongxinMegAway"));
    child<QTextEdit>(*w, "RichEditSend")->setPlainText(QStringLiteral("别丢了"));
    w->ButtonSendClick();
    db->session().execRaw(QStringLiteral("ALTER TABLE tongxinMegAway RENAME TO tongxinMeg"));
    EXPECT_EQ(child<QTextEdit>(*w, "RichEditSend")->toPlainText(), QStringLiteral("别丢了"));
    // There must be exactly one message, captioned 错误, and the typed text must still be in the
    // box.
    ASSERT_EQ(chen->prompter.shown().size(), 1);
    EXPECT_EQ(chen->prompter.shown().first().caption, QStringLiteral("错误"));
    w->ButtonSendClick();
    EXPECT_EQ(sent(), 1);
}

TEST_P(ChatWindowTest, FontChoiceIsStoredAndComesBack)
{
    // Both pickers are replaced by lambdas that return a fixed choice without showing a dialog.
    registry.context().pickFont = [](const QFont& f, QWidget*) {
        QFont g = f;
        g.setFamily(QStringLiteral("WenQuanYi Micro Hei"));
        g.setPointSize(15);
        g.setItalic(true);
        return std::optional<QFont>(g);
    };
    registry.context().pickColor = [](const QColor&, QWidget*) { return std::optional<QColor>(QColor(0, 0, 200)); };
    w->ButtonFontClick();
    w->ButtonColorClick();
    const ChatInfo info = chen->messages.chatInfo(kLi.tname);
    ASSERT_TRUE(info.font.has_value());
    EXPECT_EQ(info.font->name, QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(info.font->size, 15);
    // Italic alone is stored as 2, and the colour keeps blue in the third byte, so QColor(0, 0,
    // 200) is stored as 200 × 65536 = 13107200.
    EXPECT_EQ(info.font->style, 2);
    EXPECT_EQ(info.font->color, 200 * 65536);

    // Another window of the same member starts with that font.
    TFormChat* other = registry.open(chen->st.presenceId, kChen.tname, 1);
    ASSERT_NE(other, nullptr);
    // A second window, here Chen's own, reads the stored font when it opens.
    EXPECT_EQ(other->sendFont().name, QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(child<QTextEdit>(*other, "RichEditSend")->currentCharFormat().font().pointSize(), 15);
    EXPECT_TRUE(child<QTextEdit>(*other, "RichEditSend")->currentCharFormat().font().italic());
    EXPECT_EQ(child<QTextEdit>(*other, "RichEditSend")->currentCharFormat().foreground().color(), QColor(0, 0, 200));
}

TEST_P(ChatWindowTest, ShowingAgainResetsTheWidth)
{
    // After being widened to 900 and shown again, the window goes back to 600 wide with a 200-wide
    // right panel.
    w->resize(900, w->height());
    w->hide();
    w->show();
    EXPECT_EQ(w->width(), 600);
    EXPECT_EQ(child<QWidget>(*w, "PanelRight")->width(), 200);
    // Li's desk has tno 1002, so its address ends in 2 + 10 = 12 and the tooltip reads
    // \\192.168.1.12.
    EXPECT_EQ(child<QToolButton>(*w, "ButtonShare")->toolTip(), QStringLiteral("\\\\") + li->machine.lanternIp);
}

OA_INSTANTIATE_ENGINES(ChatWindowTest);

TEST(LanternLinkTest, ReconnectionReopensTheSameSession)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("s.ini"));
    // The ini does not exist yet, so there is no server address and open reports NoAddress.
    LanternLink none(std::nullopt, ini);
    EXPECT_EQ(none.open(), LanternLink::Result::NoAddress);
    ASSERT_TRUE(ConnectionSettings(ini).write(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("a.db")),
                                              QString::fromLatin1(kDefaultEncipheredKey)));
    LanternLink link(std::nullopt, ini);
    ASSERT_EQ(link.open(), LanternLink::Result::Ok);
    // After close and open, the link hands back the same Session object and generation, and that
    // session still answers queries.
    Session* first = link.session();
    const int generation = link.generation();
    link.close();
    EXPECT_FALSE(link.isOpen());
    ASSERT_EQ(link.open(), LanternLink::Result::Ok);
    EXPECT_EQ(link.session(), first);
    EXPECT_EQ(link.generation(), generation);
    EXPECT_NO_THROW(link.session()->serverNow());
}

TEST(ServerAddressTest, LanternGoesOnWithTheAddressTypedAtStart)
{
    SchoolDatabase school(Engine::SQLite);
    fillSchool(school.session());
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("zembraWebOA.ini"));
    TempDesktop temp;
    auto desktop = temp.settings();
    ScriptedPrompter p;
    FakeMachine machine;
    Clock clock;
    LanternLink link(std::nullopt, ini);
    LanternCore core(link, p, machine, clock, *desktop);
    // The address dialog is replaced by a lambda that connects through ServerAddressSetup, which
    // writes the address into the ini, and then passes it to the core with serverChanged.
    ServerAddressSetup servers(p, ServerDialogProgram::Lantern, ini);
    int dialogs = 0;
    core.serverDialog = [&] {
        ++dialogs;
        core.serverChanged(servers.connect(QStringLiteral("sqlite:") + school.url().path, QString()));
        return true;
    };
    // The login window is replaced by a direct confirm for Chen.
    core.loginWindow = [&](bool) {
        EXPECT_EQ(core.login()->confirm(kChen.tno, kChen.password, false), LoginService::Outcome::LoggedIn);
        return LanternCore::LoginWindow::LoggedIn;
    };
    // With no address in the ini, firstShow asks once, connects, logs Chen in and leaves his 状态 as
    // "1" in tongxinV5.
    core.firstShow();
    EXPECT_EQ(dialogs, 1) << "no address in the settings file";
    EXPECT_EQ(core.state().connResult, ConnResult::Ok);
    EXPECT_EQ(core.state().tname, kChen.tname);
    EXPECT_EQ(stateOf(school.session(), kChen.tname), QStringLiteral("1"));
    EXPECT_EQ(ConnectionSettings(ini).serverAddress(), QStringLiteral("sqlite:") + school.url().path);

    // Closing the dialog without trying ends Lantern.
    LanternLink nowhere(std::nullopt, dir.filePath(QStringLiteral("other.ini")));
    // This second core reads a different ini that holds no address either.
    LanternCore second(nowhere, p, machine, clock, *desktop);
    bool ended = false;
    // Returning false means the dialog was closed without trying, and the core must then call
    // endProgram.
    second.serverDialog = [] { return false; };
    second.endProgram = [&] { ended = true; };
    second.firstShow();
    EXPECT_TRUE(ended);
}
