/*
 * Checks that presence changes reach a watching desktop. PresenceWatch is either polled or, on
 * PostgreSQL, woken by notifications, and it keeps a state per member: 1 is what Online writes, 2
 * is Away and 3 is Offline. PresenceUpdatesTest drives a watch on Chen's session directly while
 * other desks log in, change state or fall silent. PresenceCoreTest builds Chen's LanternCore
 * after its login setup and follows the contact list and the open chat windows. Each test runs
 * once per engine, and push() decides whether a timer tick or a notification is expected to carry
 * each change.
 */
#include "LanternTestSupport.h"

#include "lantern/app/LanternCore.h"
#include "lantern/presence/PresenceWatch.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;

// Colleagues coming and going reach the other desktops within seconds: pushed on PostgreSQL, a cheap look
// elsewhere; open conversations follow their colleague and a lost connection.
class PresenceUpdatesTest : public LanternSchoolTest {
protected:
    void SetUp() override
    {
        LanternSchoolTest::SetUp();
        chen = desk(kChen);
    }
    // Only PostgreSQL delivers notifications; every other engine depends on polling.
    bool push() const { return GetParam() == Engine::PostgreSQL; }
    // Chen's desk is created in SetUp after the base fixture's setup, and it is the desk that
    // watches the others.
    std::unique_ptr<Desk> chen;
};

TEST_P(PresenceUpdatesTest, LookFindsLoginsLogoffsAndAwayButNotHeartbeats)
{
    PresenceWatch watch(*chen->session);
    // Counts every changed signal; the total is checked once all the steps have run.
    QSignalSpy changed(&watch, &PresenceWatch::changed);
    EXPECT_TRUE(watch.poll());   // the first look always reports
    EXPECT_EQ(watch.states().value(kChen.tname), 1);
    EXPECT_FALSE(watch.states().contains(kLi.tname));
    // A second look with nothing new must report no change.
    EXPECT_FALSE(watch.poll());

    // One scripted event: its label, its action, whether the next poll should report a change, and
    // whose state to check afterwards with the expected value.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool moves;
        QString who;
        int state;
    };
    std::unique_ptr<Desk> li, huang;
    const QList<Step> steps = {
        {"Li logs in", [&] { li = desk(kLi); }, true, kLi.tname, 1},
        {"Li's heartbeat", [&] { li->presence.heartbeat(li->session->serverNow().addSecs(5)); }, false, kLi.tname, 1},
        {"Li goes away", [&] { li->presence.setOwnState(presenceCode(Presence::Away)); }, true, kLi.tname, 2},
        {"Li is back", [&] { li->presence.setOwnState(presenceCode(Presence::Online)); }, true, kLi.tname, 1},
        {"Huang logs in", [&] { huang = desk(kHuang); }, true, kHuang.tname, 1},
        {"Huang logs off", [&] { huang->presence.setOwnState(presenceCode(Presence::Offline)); }, true, kHuang.tname, 3},
        // As many online as before, but other members: the fingerprint tells them apart.
        {"Li logs off as Huang comes back",
         [&] {
             li->presence.setOwnState(presenceCode(Presence::Offline));
             huang->presence.setOwnState(presenceCode(Presence::Online));
         },
         true, kLi.tname, 3},
    };
    for (const Step& step : steps) {
        // Puts the step's label into any failure message from this iteration.
        SCOPED_TRACE(step.what);
        step.act();
        // poll() returns true only when the states differ from the previous look; a heartbeat only
        // moves a timestamp, so its step expects false.
        EXPECT_EQ(watch.poll(), step.moves);
        EXPECT_EQ(watch.states().value(step.who), step.state);
    }
    EXPECT_EQ(watch.states().value(kHuang.tname), 1);
    // Seven signals: one for the first look plus one for each of the six steps marked as moving.
    // The heartbeat emits none, so there is one signal per poll that returned true.
    EXPECT_EQ(changed.size(), 7);
}

TEST_P(PresenceUpdatesTest, TheSweepOfASilentDesktopIsSeenToo)
{
    auto li = desk(kLi);
    PresenceWatch watch(*chen->session);
    watch.poll();
    // Li's desktop went silent: its last heartbeat is ten minutes old when Chen's sweep comes due.
    const QDateTime now = s().serverNow();
    // Writes Li's heartbeat column directly, ten minutes before the server clock, so his row looks
    // stale when the sweep runs.
    s().exec(QStringLiteral("update tongxinV5 set 登陆时间=:t where tname=:n"),
             {{QStringLiteral("t"), now.addSecs(-600)}, {QStringLiteral("n"), kLi.tname}});
    // Chen's own heartbeat at the same moment keeps Chen fresh; the final check expects Chen still
    // at state 1.
    chen->presence.heartbeat(now);
    // The sweep is expected to report true at this moment, and the following poll then sees Li
    // written as Offline (3).
    EXPECT_TRUE(chen->presence.tickSweep(now));
    EXPECT_TRUE(watch.poll());
    EXPECT_EQ(watch.states().value(kLi.tname), 3);
    EXPECT_EQ(watch.states().value(kChen.tname), 1);
}

TEST_P(PresenceUpdatesTest, PostgreSqlPushesEveryPresenceWrite)
{
    PresenceWatch watch(*chen->session);
    if (!push()) {
        // Away from PostgreSQL, listen() fails and the watch stays on polling.
        EXPECT_FALSE(watch.listen());
        PresenceWatch::notify(s());   // harmless where nobody can listen
        return;
    }
    ASSERT_TRUE(watch.listen());
    // The notification channel name derived from the session must be plain ASCII; each character
    // is checked to be below 128.
    for (QChar c : PresenceWatch::channelOf(*chen->session)) EXPECT_LT(c.unicode(), 128);
    // Takes the initial look first, so the spy created next counts only the changes Li causes.
    watch.poll();
    QSignalSpy changed(&watch, &PresenceWatch::changed);
    // No poll is called from here on: the notifications wake it.
    auto li = desk(kLi);
    // QTRY processes events while it retries for up to five seconds, which gives the notification
    // a chance to arrive without any poll call.
    QTRY_COMPARE_WITH_TIMEOUT(watch.states().value(kLi.tname), 1, 5000);
    li->presence.setOwnState(presenceCode(Presence::Offline));
    QTRY_COMPARE_WITH_TIMEOUT(watch.states().value(kLi.tname), 3, 5000);
    // Exactly two signals: one for Li's login and one for his logoff.
    EXPECT_EQ(changed.size(), 2);
}

// The main window's side: Chen's Lantern with the timers it runs after a login.
class PresenceCoreTest : public PresenceUpdatesTest {
protected:
    // Li logs in first. The core then gets Chen's session and a copy of Chen's state marked as
    // connected, and afterLoginSetup starts the timers checked below.
    void SetUp() override
    {
        PresenceUpdatesTest::SetUp();
        li = desk(kLi);
        rig = std::make_unique<CoreRig>(*chen->session);
        core().state() = chen->st;
        core().state().connResult = ConnResult::Ok;
        core().afterLoginSetup();
    }
    void TearDown() override
    {
        // rig is null if SetUp stopped before creating it. Open chats are closed while the core
        // still exists, because members are destroyed only after TearDown.
        if (rig) core().chats().clear();
    }
    LanternCore& core() { return rig->core; }
    // What a few seconds of the presence timer (or the push) would do.
    void waitFor(const std::function<bool()>& done)
    {
        // Without push, one tick takes a look. QTRY then processes events and retries for up to
        // five seconds until done() holds.
        if (!push()) core().tickPresence();
        QTRY_VERIFY_WITH_TIMEOUT(done(), 5000);
    }
    std::unique_ptr<Desk> li;
    std::unique_ptr<CoreRig> rig;
};

TEST_P(PresenceCoreTest, PresenceIsWatchedWithinSecondsAfterTheLogin)
{
    ASSERT_NE(core().presenceWatch(), nullptr);
    EXPECT_TRUE(core().TimerPresence.isActive());
    // At most five seconds between looks, which is the "within seconds" the other tests wait for.
    EXPECT_LE(core().TimerPresence.interval(), 5000);
    EXPECT_EQ(core().presenceWatch()->listening(), push());
}

TEST_P(PresenceCoreTest, AColleagueLoggingInOrOffReachesTheListWithinSeconds)
{
    QList<Contact> shown;
    QObject::connect(&core(), &LanternCore::contactsShown, [&](const QList<Contact>& l, const QString&) { shown = l; });
    // Returns the named member's state in the last list shown, or -1 when that member is not
    // listed.
    auto stateIn = [&](const QString& name) {
        for (const Contact& c : shown)
            if (c.tname == name) return c.state;
        return -1;
    };
    auto huang = desk(kHuang);
    waitFor([&] { return stateIn(kHuang.tname) == 1; });
    huang->presence.setOwnState(presenceCode(Presence::Offline));
    waitFor([&] { return stateIn(kHuang.tname) == 3; });
}

TEST_P(PresenceCoreTest, AChatOpenedByAMessageShowsAndFollowsItsColleague)
{
    // Li is Away before he writes, so the chat that his message opens starts at state 2.
    li->presence.setOwnState(presenceCode(Presence::Away));
    li->send(kChen.tname, QStringLiteral("在吗？"));
    ASSERT_EQ(core().pollMessages(), 1);
    // Chat windows are keyed by the colleague's presenceId.
    TFormChat* w = core().chats().window(li->st.presenceId);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->shownState(), 2);
    EXPECT_EQ(child<QLabel>(*w, "ImageState")->toolTip(), QStringLiteral("离开"));

    li->presence.setOwnState(presenceCode(Presence::Online));
    waitFor([&] { return w->shownState() == 1; });
    li->presence.setOwnState(presenceCode(Presence::Offline));
    waitFor([&] { return w->shownState() == 3; });
    EXPECT_EQ(child<QLabel>(*w, "LabelTitle")->text(), kLi.tname);
    // Opened again from the list, the window takes the list's state.
    EXPECT_EQ(core().chats().open(li->st.presenceId, kLi.tname, 2), w);
    EXPECT_EQ(w->shownState(), 2);
}

TEST_P(PresenceCoreTest, AnOpenChatSaysTheConnectionIsLostAndRecovers)
{
    TFormChat* w = core().chats().open(li->st.presenceId, kLi.tname, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->shownState(), 1);
    // With push, Chen's session holds a listening connection; terminating its backend on the
    // server drops it, and the short wait lets the loss be noticed. Other engines lose the
    // connection when the database is closed.
    if (push()) {
        s().scalar(QStringLiteral("select pg_terminate_backend(:pid)"),
                   {{QStringLiteral("pid"), chen->session->scalar(QStringLiteral("select pg_backend_pid()"))}});
        QTest::qWait(200);
    } else {
        chen->session->database().close();
    }
    // The status tick is what discovers the lost connection and marks the window.
    core().tickZhuangTai();
    EXPECT_EQ(w->shownState(), TFormChat::kStateUnknown);
    EXPECT_EQ(child<QLabel>(*w, "ImageState")->toolTip(), QStringLiteral("离线"));
    EXPECT_EQ(child<QLabel>(*w, "LabelTitle")->text(), kLi.tname + QStringLiteral("  ") + QString::fromUtf8(kConnectionLost));
    // The presence timer stays stopped while there is no connection.
    EXPECT_FALSE(core().TimerPresence.isActive());

    // Li went away meanwhile; the reconnection shows him as he is now.
    li->presence.setOwnState(presenceCode(Presence::Away));
    // refreshCounters reconnects and restarts the presence timer, and the window then shows Li's
    // current Away state rather than the lost-connection one.
    core().refreshCounters();
    ASSERT_TRUE(core().connected());
    EXPECT_TRUE(core().TimerPresence.isActive());
    EXPECT_EQ(w->shownState(), 2);
    EXPECT_EQ(child<QLabel>(*w, "LabelTitle")->text(), kLi.tname);
}

OA_INSTANTIATE_ENGINES(PresenceUpdatesTest);
OA_INSTANTIATE_ENGINES(PresenceCoreTest);
