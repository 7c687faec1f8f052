/*
 * Runs Lantern's contact list, its core and its main window against a school database, once per
 * engine. The fixture opens desks for Chen, Li and Huang and gives Li state 2 and Huang state 3
 * before each test. Listings, group filters, searches and summary rows can then be checked against
 * fixed orders and counts. Later tests wrap Chen's session in a CoreRig, copy Chen's state into
 * its LanternCore and then break the database, either by renaming a table or by ending the
 * connection. They check the offline, reconnect, switch-user, web OA and shared-host paths,
 * watching the core's signals and timers.
 */
#include "support/Fakes.h"
#include "LanternTestSupport.h"

#include "lantern/app/LanternCore.h"
#include "lantern/app/TFMain.h"
#include "common/ui/TFormSetServerIP.h"
#include "lantern/login/TFrmLogin.h"

#include <QLineEdit>
#include <QTest>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrlQuery>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;
using oa::test::SchoolDatabase;


namespace {
// Turns contacts into "name:state" strings, so that one assertion compares a whole list, its order
// included, and thereby also checks the sort.
QStringList names(const QList<Contact>& l)
{
    QStringList out;
    for (const Contact& c : l) out << QStringLiteral("%1:%2").arg(c.tname).arg(c.state);
    return out;
}
}  // namespace

// Chen is the viewing desk in every test; Li and Huang are there as colleagues whose states decide
// where they land in Chen's list.
class ContactsTest : public LanternSchoolTest {
protected:
    void SetUp() override
    {
        LanternSchoolTest::SetUp();
        chen = desk(kChen);
        li = desk(kLi);
        huang = desk(kHuang);
        // Li gets 2 and Huang gets 3. Chen's own desk is not set, and Wang gets no desk. The
        // expected list is Chen at 1, Li at 2, Huang at 3 and Wang at 4, so each state appears
        // once.
        li->presence.setOwnState(QStringLiteral("2"));
        huang->presence.setOwnState(QStringLiteral("3"));
    }
    std::unique_ptr<Desk> chen, li, huang;
};

TEST_P(ContactsTest, OnlineFirstAndNeverLoggedInLast)
{
    // The order follows the state, 1 to 4, which puts the colleague who never logged in (state 4)
    // last.
    const auto all = chen->contacts.list();
    EXPECT_EQ(names(all), (QStringList{QStringLiteral("陈国华:1"), QStringLiteral("李慧敏:2"), QStringLiteral("黄志强:3"),
                                       QStringLiteral("王建军:4")}));
    // Of the four rows only states 1 and 2 count as online, which gives "在线:2". The trailing
    // spaces belong to the expected text and are compared exactly.
    EXPECT_EQ(ContactService::summary(all), QStringLiteral("总数:4 在线:2    "));
}

TEST_P(ContactsTest, GroupShowsAdminAndOwnGroupsOnly)
{
    // currentGroup on Chen's state filters list(). The admin-owned group shows Chen and Wang, and
    // Chen's own friends group shows only Huang.
    chen->st.currentGroup = QStringLiteral("行政");
    EXPECT_EQ(names(chen->contacts.list()), (QStringList{QStringLiteral("陈国华:1"), QStringLiteral("王建军:4")}));
    chen->st.currentGroup = QStringLiteral("我的好友");
    EXPECT_EQ(names(chen->contacts.list()), QStringList{QStringLiteral("黄志强:3")});
    // Li's own group is not Chen's.
    chen->st.currentGroup = QStringLiteral("李的好友");
    // A group Chen does not own yields an empty list rather than falling back to everyone.
    EXPECT_TRUE(chen->contacts.list().isEmpty());
    QStringList groups;
    // groups() lists the admin-owned groups and then Chen's own, in this order, and leaves out
    // Li's personal group.
    for (const auto& g : chen->contacts.groups()) groups << g.owner + QLatin1Char('/') + g.name;
    EXPECT_EQ(groups, (QStringList{QStringLiteral("admin/行政"), QStringLiteral("admin/语文组"), QStringLiteral("陈国华/我的好友")}));
}

TEST_P(ContactsTest, SearchIgnoresTheGroupAndTakesTextAsText)
{
    // The group is narrowed to Huang alone, yet search() still finds Chen, because a search does
    // not look at currentGroup.
    chen->st.currentGroup = QStringLiteral("我的好友");
    EXPECT_EQ(names(chen->contacts.search(QStringLiteral("华"))), (QStringList{QStringLiteral("陈国华:1")}));
    // An empty search text returns all four contacts.
    EXPECT_EQ(chen->contacts.search(QString()).size(), 4);
    // A quote-laden string matches nobody, so the text is compared as a value and not run as part
    // of the query. The summary of an empty list still prints both counts as zero.
    const auto none = chen->contacts.search(QStringLiteral("' or '1'='1"));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(ContactService::summary(none), QStringLiteral("总数:0 在线:0    "));
}

TEST_P(ContactsTest, MainWindowListsGroupsAndOpensChats)
{
    CoreRig rig(*chen->session);
    LanternCore& core = rig.core;
    // Copies Chen's logged-in state so that the core acts as Chen's desk.
    core.state() = chen->st;
    TFrmLogin login;
    ServerAddressSetup servers(rig.prompter, ServerDialogProgram::Lantern, rig.temp.dir.filePath(QStringLiteral("server.ini")));
    TFMain w(core, login, servers);
    // Set by hand because no login runs in this test; loadGroups then fills the tree and the grid.
    core.state().firstShow = FirstShow::Done;   // the login already happened
    core.loadGroups();
    // Four items: the 全部 entry first, then the three groups that groups() returned for Chen. Item
    // 2 is 语文组 and item 3 is the friends group.
    ASSERT_EQ(child<QTreeWidget>(w, "TreeGroup")->topLevelItemCount(), 4);
    EXPECT_EQ(child<QTreeWidget>(w, "TreeGroup")->topLevelItem(0)->text(0), QStringLiteral("全部"));
    // Five rows, namely the four contacts plus the summary row at index 4, whose second column
    // stays empty.
    ASSERT_EQ(child<QTableWidget>(w, "GridContacts")->rowCount(), 5);
    EXPECT_EQ(child<QTableWidget>(w, "GridContacts")->item(4, 0)->text(), QStringLiteral("总数:4 在线:2    "));
    EXPECT_TRUE(child<QTableWidget>(w, "GridContacts")->item(4, 1)->text().isEmpty());

    // A group without members leaves the list as it was.
    w.TreeGroupClick(child<QTreeWidget>(w, "TreeGroup")->topLevelItem(2));   // 语文组: only Li
    // 语文组 holds only Li, so the grid has one contact row plus the summary, 2 in all.
    EXPECT_EQ(child<QTableWidget>(w, "GridContacts")->rowCount(), 2);
    // The friends group is emptied in the database. Clicking it afterwards finds nobody, and the
    // grid keeps the previous two rows instead of going blank.
    s().exec(QStringLiteral("delete from teachergroup where groupname='我的好友'"));
    w.TreeGroupClick(child<QTreeWidget>(w, "TreeGroup")->topLevelItem(3));
    EXPECT_EQ(child<QTableWidget>(w, "GridContacts")->rowCount(), 2);
    // 全部 brings back all four contacts plus the summary row.
    w.TreeGroupClick(child<QTreeWidget>(w, "TreeGroup")->topLevelItem(0));
    EXPECT_EQ(child<QTableWidget>(w, "GridContacts")->rowCount(), 5);

    // The summary row opens nothing; a colleague who never logged in gets the message.
    child<QTableWidget>(w, "GridContacts")->setCurrentCell(4, 0);
    // Double-clicking the summary row at index 4 must open no chat.
    w.GridDblClick();
    EXPECT_TRUE(core.chats().windows().isEmpty());
    // Row 3 is Wang, with state 4. Instead of a window the user gets kNotActivated.
    child<QTableWidget>(w, "GridContacts")->setCurrentCell(3, 0);
    w.GridDblClick();
    EXPECT_EQ(rig.prompter.lastText(), QString::fromUtf8(kNotActivated));
    EXPECT_TRUE(core.chats().windows().isEmpty());

    // Li's window opens once; a second double-click restores the minimised one.
    child<QTableWidget>(w, "GridContacts")->setCurrentCell(1, 0);
    // Row 1 is Li; the window is keyed by Li's presenceId and titled with Li's name.
    w.GridDblClick();
    TFormChat* chat = core.chats().window(li->st.presenceId);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->windowTitle(), kLi.tname);
    EXPECT_TRUE(chat->isVisible());
    // The mobile field is filled from Li's record in the fixture database.
    EXPECT_EQ(child<QLineEdit>(*chat, "EditMobile")->text(), QStringLiteral("13800001002"));
    chat->showMinimized();
    // The same row again reuses the existing window: the count stays 1 and the minimised window is
    // restored.
    w.GridDblClick();
    EXPECT_EQ(core.chats().windows().size(), 1);
    EXPECT_FALSE(chat->isMinimized());

    // Search: a name nobody has leaves only the summary.
    child<QLineEdit>(w, "EditSearch")->setText(QStringLiteral("不存在"));
    // A search that matches nobody replaces the grid with the summary row alone, both counts zero.
    w.EditSearchReturn();
    ASSERT_EQ(child<QTableWidget>(w, "GridContacts")->rowCount(), 1);
    EXPECT_EQ(child<QTableWidget>(w, "GridContacts")->item(0, 0)->text(), QStringLiteral("总数:0 在线:0    "));
    // Empties the core's chat windows at the end, as the other window-opening tests here also do.
    core.chats().clear();
}

TEST_P(ContactsTest, LostDatabaseShowsOfflineAndReconnects)
{
    CoreRig rig(*chen->session);
    LanternCore& core = rig.core;
    core.state() = chen->st;
    int offline = 0, reconnected = 0, cleared = 0;
    // offline carries a flag, and this counter only adds the calls made with true.
    QObject::connect(&core, &LanternCore::offline, [&](bool whole) { offline += whole ? 1 : 0; });
    QObject::connect(&core, &LanternCore::reconnected, [&] { ++reconnected; });
    QObject::connect(&core, &LanternCore::contactsCleared, [&] { ++cleared; });
    // Started by hand so the test can see the failure stop them and the reconnect start them
    // again.
    core.TimerCheck.start();
    core.TimerZhuangTai.start();

    // The contact list fails: offline picture, list emptied, timers stopped; the chat windows stay.
    core.chats().open(li->st.presenceId, kLi.tname, 2);
    // Renaming Teachers makes the next contact query fail while the connection itself stays open.
    s().execRaw(QStringLiteral("ALTER TABLE Teachers RENAME TO TeachersAway"));
    // The test expects one whole-list offline signal, the list cleared at least once, and both
    // timers stopped.
    core.tickZhuangTai();
    EXPECT_EQ(offline, 1);
    EXPECT_GE(cleared, 1);
    EXPECT_FALSE(core.TimerZhuangTai.isActive());
    EXPECT_FALSE(core.TimerCheck.isActive());
    EXPECT_NE(core.chats().window(li->st.presenceId), nullptr);
    // Restored before the connection is cut, so the reconnect finds the table again.
    s().execRaw(QStringLiteral("ALTER TABLE TeachersAway RENAME TO Teachers"));

    // The connection itself goes; heartbeat, poll and idle ticks do not end anything.
    if (GetParam() == Engine::PostgreSQL)
        s().scalar(QStringLiteral("select pg_terminate_backend(:pid)"),
                   {{QStringLiteral("pid"), chen->session->scalar(QStringLiteral("select pg_backend_pid()"))}});
    else
        chen->session->database().close();
    // Written through the other session, so that the later check for 1 shows that reconnecting
    // marks Chen online again.
    s().exec(QStringLiteral("update tongxinV5 set 状态='3' where tname=:t"), {{QStringLiteral("t"), kChen.tname}});
    // These three run while the connection is gone; they must return without ending the program.
    core.tickHeartbeat();
    core.pollMessages();
    core.tickIdle();

    // The next counter refresh finds the server gone, reconnects, and the member is online again.
    core.refreshCounters();
    EXPECT_EQ(reconnected, 1);
    EXPECT_TRUE(core.connected());
    EXPECT_TRUE(core.TimerCheck.isActive());
    EXPECT_TRUE(core.TimerZhuangTai.isActive());
    EXPECT_TRUE(core.Timerlogout.isActive());
    EXPECT_EQ(stateOf(s(), kChen.tname), QStringLiteral("1"));
    EXPECT_NE(core.chats().window(li->st.presenceId), nullptr);

    // And messages flow again.
    li->send(kChen.tname, QStringLiteral("重新连上了吗？"));
    // pollMessages returns how many messages it picked up, here Li's one message.
    EXPECT_EQ(core.pollMessages(), 1);
    core.chats().clear();
}

// The server drops the connection on its own (a restart, a network cut): the next timer tick notices it,
// shows the offline picture, and the next counter refresh brings the member back.
TEST_P(ContactsTest, ConnectionDroppedByTheServerIsNoticedByTheNextTick)
{
    CoreRig rig(*chen->session);
    LanternCore& core = rig.core;
    core.state() = chen->st;
    // Marked Ok so that the core treats the session as connected before the drop.
    core.state().connResult = ConnResult::Ok;
    int offline = 0, tray = 0;
    // tray counts every offline signal and offline only the whole-list ones. Together they tell
    // the heartbeat's partial signal apart from the list's full one.
    QObject::connect(&core, &LanternCore::offline, [&](bool whole) { offline += whole ? 1 : 0; ++tray; });
    core.TimerCheck.start();
    core.TimerZhuangTai.start();
    if (GetParam() == Engine::PostgreSQL) {
        // On PostgreSQL the message service listens for notifications first, so the ended backend
        // is also seen on the notification socket.
        ASSERT_TRUE(core.messages()->listen());
        s().scalar(QStringLiteral("select pg_terminate_backend(:pid)"),
                   {{QStringLiteral("pid"), chen->session->scalar(QStringLiteral("select pg_backend_pid()"))}});
        // The wait lets the event loop process the closed socket before the ticks run.
        QTest::qWait(200);   // the notification socket sees the end of the connection
    } else {
        // The other engines have no server-side kill in this test, so the connection is closed
        // locally instead.
        chen->session->database().close();
    }
    // The heartbeat finds it first: the tray shows it; then the contact list empties and its timers stop.
    core.tickHeartbeat();
    EXPECT_EQ(tray, 1);
    EXPECT_EQ(offline, 0);
    // The status tick sends the whole-list signal and stops its own timer and TimerCheck.
    core.tickZhuangTai();
    EXPECT_EQ(offline, 1);
    EXPECT_FALSE(core.TimerZhuangTai.isActive());
    EXPECT_FALSE(core.TimerCheck.isActive());

    // A tray click reconnects, and Chen's row goes back to state 1.
    core.trayClicked(false);
    EXPECT_TRUE(core.connected());
    EXPECT_EQ(stateOf(s(), kChen.tname), QStringLiteral("1"));
    if (GetParam() == Engine::PostgreSQL) {
        // Woken again by the notification, without a poll.
        EXPECT_TRUE(core.messages()->listening());
        li->send(kChen.tname, QStringLiteral("又连上了"));
        QTRY_VERIFY_WITH_TIMEOUT(core.chats().window(li->st.presenceId) != nullptr, 5000);
    }
    core.chats().clear();
}

TEST_P(ContactsTest, SwitchUserAndClosingMarkOffline)
{
    CoreRig rig(*chen->session);
    LanternCore& core = rig.core;
    core.state() = chen->st;
    core.chats().open(li->st.presenceId, kLi.tname, 2);
    bool switching = false;
    // Runs as the login window. While it would be up, Chen must already be marked 3. It then logs
    // Wang in through the core's own login service and reports LoggedIn.
    core.loginWindow = [&](bool sw) {
        switching = sw;
        EXPECT_EQ(stateOf(s(), kChen.tname), QStringLiteral("3"));
        EXPECT_EQ(core.login()->confirm(kWang.tno, kWang.password, false), LoginService::Outcome::LoggedIn);
        return LanternCore::LoginWindow::LoggedIn;
    };
    // After the switch the state belongs to Wang: Wang is 1, Chen stays 3, and Chen's chat with Li
    // is gone.
    core.switchUser();
    EXPECT_TRUE(switching);
    EXPECT_EQ(core.state().tname, kWang.tname);
    EXPECT_EQ(stateOf(s(), kWang.tname), QStringLiteral("1"));
    EXPECT_EQ(stateOf(s(), kChen.tname), QStringLiteral("3"));
    EXPECT_TRUE(core.chats().windows().isEmpty()) << "Chen's conversations are not Wang's";
    // Closing marks the current user, now Wang, as 3.
    core.closing();
    EXPECT_EQ(stateOf(s(), kWang.tname), QStringLiteral("3"));
}

TEST_P(ContactsTest, WebOaAddress)
{
    CoreRig rig(s());
    LanternCore& core = rig.core;
    core.state().tno = QStringLiteral("1001");
    core.state().password = QStringLiteral("abc");
    core.state().webOaAddress = QStringLiteral("http://oa.school.example");
    // For the three-letter password the encoded form is six characters with no lower-case letters.
    // The URLs below embed it unchanged.
    const QString enc = LanternCore::encodeWebPassword(QStringLiteral("abc"));
    EXPECT_EQ(enc.size(), 6);
    EXPECT_EQ(enc, enc.toUpper());
    // webOaAddress is used when it is set and takes precedence over serverAddress.
    EXPECT_EQ(core.webOaUrl().toString(),
              QStringLiteral("http://oa.school.example/login.asp?username=1001&password=%1&Intype=OATool").arg(enc));
    core.state().webOaAddress.clear();
    // With webOaAddress empty, the server address becomes the host and login.asp is added.
    core.state().serverAddress = QStringLiteral("192.168.100.1");
    EXPECT_EQ(core.webOaUrl().toString(),
              QStringLiteral("http://192.168.100.1/login.asp?username=1001&password=%1&Intype=OATool").arg(enc));
    // From a database URL only the host name is kept; scheme, port and path are dropped.
    core.state().serverAddress = QStringLiteral("postgresql://oa-server:5432/VEZevOZ");
    EXPECT_EQ(core.webOaUrl().host(), QStringLiteral("oa-server"));
    // A staff number cannot add query keys.
    core.state().tno = QStringLiteral("1&Intype=x");
    EXPECT_EQ(QUrlQuery(core.webOaUrl()).queryItemValue(QStringLiteral("Intype")), QStringLiteral("OATool"));
    QUrl opened;
    // Records the URL and reports success, so that no browser is started.
    core.openUrl = [&](const QUrl& u) { opened = u; return true; };
    core.openWebOa();
    EXPECT_EQ(opened, core.webOaUrl());
    // A successful open starts TimerCheck and shows no message.
    EXPECT_TRUE(core.TimerCheck.isActive());
    EXPECT_TRUE(rig.prompter.shown().isEmpty());
}

TEST_P(ContactsTest, NothingToOpenAnAddressWithIsSaid)
{
    CoreRig rig(s());
    LanternCore& core = rig.core;
    core.state().tno = QStringLiteral("1001");
    core.state().password = QStringLiteral("secret");
    core.state().webOaAddress = QStringLiteral("http://oa.school.example");
    core.state().sharedHostAddress = QStringLiteral("192.168.1.20");
    int minimised = 0;
    QObject::connect(&core, &LanternCore::minimiseToTray, [&] { ++minimised; });
    // Every open reports failure, which drives both open methods to their message paths.
    core.openUrl = [](const QUrl&) { return false; };   // a desktop without a browser or file manager

    // One warning names the browser and shows the login.asp address without the password key.
    // TimerCheck is not started, and the window is not minimised, so that the message stays
    // readable.
    core.openWebOa();
    ASSERT_EQ(rig.prompter.shown().size(), 1);
    const Shown web = rig.prompter.shown().first();
    EXPECT_EQ(web.icon, Prompter::Icon::Warning);
    EXPECT_TRUE(web.text.contains(QStringLiteral("浏览器"))) << web.text.toStdString();
    EXPECT_TRUE(web.text.contains(QStringLiteral("http://oa.school.example/login.asp"))) << web.text.toStdString();
    EXPECT_FALSE(web.text.contains(QStringLiteral("password"))) << "the login stays out of the message";
    EXPECT_FALSE(core.TimerCheck.isActive()) << "nothing to come back from";
    EXPECT_EQ(minimised, 0) << "the window stays where the user can read the message";

    core.openSharedHost();
    ASSERT_EQ(rig.prompter.shown().size(), 2);
    EXPECT_TRUE(rig.prompter.lastText().contains(QStringLiteral("smb://192.168.1.20"))) << rig.prompter.lastText().toStdString();
    EXPECT_EQ(minimised, 0);
}

// Each TEST_P runs once per engine; GetParam() chooses the PostgreSQL-only steps above.
OA_INSTANTIATE_ENGINES(ContactsTest);
