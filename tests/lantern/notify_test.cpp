#include "LanternTestSupport.h"

#include "common/ui/TFormSetServerIP.h"
#include "lantern/app/TFMain.h"
#include "lantern/login/TFrmLogin.h"
#include "lantern/app/Notifier.h"
#include "lantern/notify/NotifyService.h"
#include "lantern/notify/TFormTiXing.h"

#include <QLabel>
#include <QPushButton>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;

namespace {

// What the web site writes: notices, short messages and mails with their per-recipient rows.
struct WebSite {
    Session& s;

    int lastId(const QString& table, const QString& column = QStringLiteral("id"))
    {
        return s.scalar(QStringLiteral("select max(%1) from %2").arg(column, table)).toInt();
    }
    void notice(const QString& to, const QDateTime& updated, const QString& seen = QStringLiteral("未查阅"),
                const QString& type = QStringLiteral("通知"))
    {
        s.exec(QStringLiteral("insert into gonggao(ftype,Title,fDate,upName,updatetime) values(:f,:t,:d,:u,:d)"),
               {{QStringLiteral("f"), type}, {QStringLiteral("t"), QStringLiteral("期中考试安排")}, {QStringLiteral("d"), updated},
                {QStringLiteral("u"), kWang.tname}});
        s.exec(QStringLiteral("insert into gonggaosee(fid,tname,Havesee) values(:f,:t,:h)"),
               {{QStringLiteral("f"), lastId(QStringLiteral("gonggao"))}, {QStringLiteral("t"), to}, {QStringLiteral("h"), seen}});
    }
    void message(const QString& to, const QDateTime& updated, const QString& isdel = QStringLiteral("0"),
                 const QString& seen = QStringLiteral("未查阅"))
    {
        s.exec(QStringLiteral("insert into message(sendname,content,updatetime) values(:n,'请回电话',:d)"),
               {{QStringLiteral("n"), kWang.tname}, {QStringLiteral("d"), updated}});
        s.exec(QStringLiteral("insert into seemessage(mid,sendto,havesee,isdel) values(:m,:t,:h,:x)"),
               {{QStringLiteral("m"), lastId(QStringLiteral("message"), QStringLiteral("mid"))}, {QStringLiteral("t"), to},
                {QStringLiteral("h"), seen}, {QStringLiteral("x"), isdel}});
    }
    void mail(const QString& to, const QDateTime& updated, int isdel = 0)
    {
        s.exec(QStringLiteral("insert into email(sendname,title,content,updatetime) values(:n,'教案','见附件',:d)"),
               {{QStringLiteral("n"), kWang.tname}, {QStringLiteral("d"), updated}});
        s.exec(QStringLiteral("insert into emailsee(fid,shouname,havesee,isdel) values(:f,:t,'未查阅',:x)"),
               {{QStringLiteral("f"), lastId(QStringLiteral("email"))}, {QStringLiteral("t"), to}, {QStringLiteral("x"), isdel}});
    }
    // One of each of the five kinds of work item for the member.
    void workItems(const QString& who, int base = 10)
    {
        const Params w{{QStringLiteral("w"), who}, {QStringLiteral("id"), base}, {QStringLiteral("id2"), base + 1}};
        s.exec(QStringLiteral("insert into GongWen(id,是否签署,签署领导,是否转发,upName) values(:id,'否',:w,'否','别人')"), w.mid(0, 2));
        s.exec(QStringLiteral("insert into GongWen(id,是否签署,签署领导,是否转发,upName) values(:id2,'已批示','别人','否',:w)"),
               {w[0], w[2]});
        s.exec(QStringLiteral("insert into GongWenSee(fid,处理人,处理IP) values(:id,:w,'')"), w.mid(0, 2));
        s.exec(QStringLiteral("insert into ShenQing(id,申请人,标题) values(:id,'别人','购书')"), w.mid(1, 1));
        s.exec(QStringLiteral("insert into ShenQingChuLi(fid,审批人,审批完成) values(:id,:w,'未审批')"), w.mid(0, 2));
        s.exec(QStringLiteral("insert into KaoQinQingJia(申请人,审批人,审批状态) values('别人',:w,'等待审批')"), w.mid(0, 1));
    }
    void affair(const QString& who, const QDateTime& begin, const QString& title, const QString& over = QString::fromLatin1("", 0))
    {
        s.exec(QStringLiteral("insert into CalendarPlan(PlanType,title,planValue,planMan,userName,curDate,beginTime,begindatetime,PlanOver) "
                              "values('个人事务',:t,:v,:w,:w,:c,:b,:d,:o)"),
               {{QStringLiteral("t"), title}, {QStringLiteral("v"), title + QStringLiteral("，带上材料")}, {QStringLiteral("w"), who},
                {QStringLiteral("c"), begin.date().toString(QStringLiteral("yyyy-MM-dd"))},
                {QStringLiteral("b"), begin.toString(QStringLiteral("hh:mm"))}, {QStringLiteral("d"), begin}, {QStringLiteral("o"), over}});
    }
    void lesson(const QString& who, const QString& day, const QString& period, const QString& grade, const QString& cls,
                const QString& subject, const QString& term = QStringLiteral("2026-2027"))
    {
        s.exec(QStringLiteral("insert into kechengbiao(学期,年级,班别,星期,节次,自录科目,教师) values(:y,:g,:c,:d,:p,:s,:w)"),
               {{QStringLiteral("y"), term}, {QStringLiteral("g"), grade}, {QStringLiteral("c"), cls}, {QStringLiteral("d"), day},
                {QStringLiteral("p"), period}, {QStringLiteral("s"), subject}, {QStringLiteral("w"), who}});
    }
    void periods()
    {
        int vid = 1;
        for (const char* p : {"第一节", "第二节", "第三节"})
            s.exec(QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values('节次',:v,:n,'','')"),
                   {{QStringLiteral("v"), vid++}, {QStringLiteral("n"), QString::fromUtf8(p)}});
    }
};

QDateTime at(int h, int m, int sec = 0) { return QDateTime(QDate(2026, 9, 6), QTime(h, m, sec)); }   // a Sunday

}  // namespace

class NotifyTest : public LanternSchoolTest {
protected:
    void SetUp() override
    {
        LanternSchoolTest::SetUp();
        chen = desk(kChen);
        chen->st.schoolYear = QStringLiteral("2026-2027");
    }
    NotifyService service() { return NotifyService(s(), chen->st); }
    WebSite web() { return WebSite{s()}; }
    std::unique_ptr<Desk> chen;
};

TEST_P(NotifyTest, NothingUnreadLeavesTheLabelsBlank)
{
    const Counters c = service().counters(s().serverNow());
    EXPECT_TRUE(c.notices.isNull() && c.messages.isNull() && c.mails.isNull());
    EXPECT_EQ(c.work, 0);
    EXPECT_FALSE(c.anything());
}

TEST_P(NotifyTest, CountsOnlyUnreadItemsOfTheLastSixtyDays)
{
    const QDateTime now = s().serverNow();
    web().notice(kChen.tname, now.addDays(-1));
    web().notice(kChen.tname, now.addDays(-59));
    web().notice(kChen.tname, now.addDays(-61));                                 // too old
    web().notice(kChen.tname, now.addDays(-1), QStringLiteral("已查阅"));        // read
    web().notice(kChen.tname, now.addDays(-1), QStringLiteral("未查阅"), QStringLiteral("校园活动剪影"));
    web().notice(kLi.tname, now.addDays(-1));                                    // someone else's
    web().message(kChen.tname, now.addDays(-2));
    web().message(kChen.tname, now.addDays(-2), QStringLiteral("1"));            // deleted
    web().message(kChen.tname, now.addDays(-61));
    web().mail(kChen.tname, now.addDays(-3));
    web().mail(kChen.tname, now.addDays(-3));
    web().mail(kChen.tname, now.addDays(-3), 1);
    const Counters c = service().counters(now);
    EXPECT_EQ(c.notices, QStringLiteral("2"));
    EXPECT_EQ(c.messages, QStringLiteral("1"));
    EXPECT_EQ(c.mails, QStringLiteral("2"));
    EXPECT_EQ(c.work, 0);
    EXPECT_TRUE(c.anything());
}

TEST_P(NotifyTest, WorkItemsAreTheSumOfTheFiveKinds)
{
    web().workItems(kChen.tname);
    web().workItems(QStringLiteral("O'Brien"), 20);   // a name with an apostrophe is a value, not SQL
    EXPECT_EQ(service().counters(s().serverNow()).work, 5);
    Desk other(*db, Member{QStringLiteral("9"), QStringLiteral("O'Brien"), QString(), QString()}, false);
    EXPECT_EQ(NotifyService(s(), other.st).counters(s().serverNow()).work, 5);
}

TEST_P(NotifyTest, PersonalAffairByTheMinute)
{
    const QDateTime now = at(9, 0);
    struct Case {
        int minutesFromNow;
        const char* over;
        bool shown;
    };
    const QList<Case> cases = {{-4, "", true}, {14, "", true}, {-6, "", false}, {15, "", false}, {0, "完成了", false}, {3, "未完成", true}};
    for (const Case& c : cases) {
        s().exec(QStringLiteral("delete from CalendarPlan"));
        web().affair(kChen.tname, now.addSecs(c.minutesFromNow * 60), QStringLiteral("家长会"), QString::fromUtf8(c.over));
        const auto due = service().dueAffair(now);
        EXPECT_EQ(due.has_value(), c.shown) << c.minutesFromNow << " " << c.over;
        if (due) EXPECT_EQ(due->line(), now.addSecs(c.minutesFromNow * 60).toString(QStringLiteral("hh:mm")) + QStringLiteral(":家长会"));
    }
}

TEST_P(NotifyTest, TimetableOfTheDayInThePeriodsOrder)
{
    web().periods();
    web().lesson(kChen.tname, QStringLiteral("星期日"), QStringLiteral("第三节"), QStringLiteral("初二级"), QStringLiteral("05班"), QStringLiteral("数学"));
    web().lesson(kChen.tname, QStringLiteral("星期日"), QStringLiteral("第一节"), QStringLiteral("初一级"), QStringLiteral("01班"), QStringLiteral("语文"));
    web().lesson(kChen.tname, QStringLiteral("星期一"), QStringLiteral("第二节"), QStringLiteral("初一级"), QStringLiteral("02班"), QStringLiteral("语文"));
    web().lesson(kChen.tname, QStringLiteral("星期日"), QStringLiteral("第二节"), QStringLiteral("初一级"), QStringLiteral("03班"), QStringLiteral("语文"),
               QStringLiteral("2025-2026"));
    web().lesson(kLi.tname, QStringLiteral("星期日"), QStringLiteral("第二节"), QStringLiteral("初三级"), QStringLiteral("01班"), QStringLiteral("英语"));
    EXPECT_EQ(service().timetable(at(9, 0)),
              QStringLiteral("第一节:  初一级  01班 语文  \r第三节:  初二级  05班 数学  \r"));
    EXPECT_EQ(service().timetable(at(9, 0).addDays(1)), QStringLiteral("第二节:  初一级  02班 语文  \r"));
    const QStringList week = {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"), QStringLiteral("星期四"),
                              QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日")};
    for (int d = 0; d < 7; ++d) EXPECT_EQ(NotifyService::weekdayName(QDate(2026, 9, 7).addDays(d)), week[d]);
}

TEST_P(NotifyTest, ReminderFiresWithinTwentySecondsOfTheMinute)
{
    web().affair(kChen.tname, at(9, 30, 10), QStringLiteral("听课"));
    web().affair(kChen.tname, at(10, 0, 30), QStringLiteral("开会"));
    web().affair(kChen.tname, at(11, 0, 0), QStringLiteral("已经做完"), QStringLiteral("完成了"));
    struct Case {
        QDateTime minute;
        const char* title;
    };
    const QList<Case> cases = {{at(9, 29), nullptr}, {at(9, 30), "听课"}, {at(9, 31), nullptr},
                               {at(10, 0), nullptr}, {at(10, 1), nullptr}, {at(11, 0), nullptr}};
    for (const Case& c : cases) {
        const auto e = service().reminderAt(c.minute);
        EXPECT_EQ(e.has_value(), c.title != nullptr) << c.minute.toString().toStdString();
        if (e && c.title) EXPECT_EQ(e->title, QString::fromUtf8(c.title));
    }
    // An entry of the window that has passed does not hide one that starts at this minute.
    web().affair(kChen.tname, at(12, 0, 5), QStringLiteral("午餐"));
    web().affair(kChen.tname, at(11, 59, 0), QStringLiteral("早一分钟"));
    const auto e = service().reminderAt(at(12, 0));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->title, QStringLiteral("午餐"));
}

// The notifier in a Lantern core: counters on the main window, the timetable, the signals of the web site,
// the minute reminder and what failures do.
class NotifierTest : public NotifyTest {
protected:
    void SetUp() override
    {
        NotifyTest::SetUp();
        rig = std::make_unique<CoreRig>(*chen->session);
        core().state() = chen->st;
        core().state().firstShow = FirstShow::Done;
        notifier = std::make_unique<Notifier>(core(), rig->prompter);
        main = std::make_unique<TFMain>(core(), login, *servers());
        main->attachNotifier(*notifier, &reminder);
    }
    void TearDown() override
    {
        main.reset();
        notifier.reset();
        rig.reset();
    }
    LanternCore& core() { return rig->core; }
    ServerAddressSetup* servers()
    {
        if (!servers_)
            servers_ = std::make_unique<ServerAddressSetup>(rig->prompter, ServerDialogProgram::Lantern,
                                                            rig->temp.dir.filePath(QStringLiteral("server.ini")));
        return servers_.get();
    }
    std::unique_ptr<CoreRig> rig;
    std::unique_ptr<ServerAddressSetup> servers_;
    std::unique_ptr<Notifier> notifier;
    TFrmLogin login;
    TFormTiXing reminder;
    std::unique_ptr<TFMain> main;
};

TEST_P(NotifierTest, CountersAffairAndTimetableOnTheMainWindow)
{
    const QDateTime now = s().serverNow();
    core().state().serverClock = now;
    web().notice(kChen.tname, now.addDays(-1));
    web().mail(kChen.tname, now.addDays(-1));
    web().periods();
    web().lesson(kChen.tname, NotifyService::weekdayName(now.date()), QStringLiteral("第一节"), QStringLiteral("初一级"),
               QStringLiteral("01班"), QStringLiteral("语文"));
    core().refreshCounters();
    EXPECT_EQ(child<QLabel>(*main, "LabelNotice")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLabel>(*main, "LabelMail")->text(), QStringLiteral("1"));
    EXPECT_TRUE(child<QLabel>(*main, "LabelSms")->text().isEmpty());
    EXPECT_TRUE(child<QLabel>(*main, "LabelWork")->isHidden());
    EXPECT_TRUE(core().state().pending);
    EXPECT_TRUE(child<QLabel>(*main, "LabelAffairCaption")->isHidden());
    EXPECT_EQ(child<QLabel>(*main, "LabelLessons")->text(), QStringLiteral("第一节:  初一级  01班 语文"));

    // Work items show; a due affair takes the place of the timetable.
    web().workItems(kChen.tname);
    web().affair(kChen.tname, now.addSecs(10 * 60), QStringLiteral("家长会"));
    core().refreshCounters();
    EXPECT_FALSE(child<QLabel>(*main, "LabelWork")->isHidden());
    EXPECT_EQ(child<QLabel>(*main, "LabelWork")->text(), QStringLiteral("5"));
    EXPECT_FALSE(child<QLabel>(*main, "LabelAffairCaption")->isHidden());
    EXPECT_EQ(child<QLabel>(*main, "LabelAffair")->width(), 260);
    EXPECT_TRUE(child<QLabel>(*main, "LabelAffair")->text().endsWith(QStringLiteral(":家长会")));
    EXPECT_TRUE(child<QLabel>(*main, "LabelLessons")->text().isEmpty());
    EXPECT_TRUE(rig->prompter.shown().isEmpty());
}

TEST_P(NotifierTest, TimetableFailureIsItsOwnMessage)
{
    const QDateTime now = s().serverNow();
    core().state().serverClock = now;
    web().notice(kChen.tname, now.addDays(-1));
    s().execRaw(QStringLiteral("ALTER TABLE kechengbiao RENAME TO kechengbiaoAway"));
    int offline = 0;
    QObject::connect(&core(), &LanternCore::offline, [&] { ++offline; });
    core().refreshCounters();
    s().execRaw(QStringLiteral("ALTER TABLE kechengbiaoAway RENAME TO kechengbiao"));
    EXPECT_EQ(rig->prompter.lastText(), QString::fromUtf8(kTimetableFailed));
    EXPECT_EQ(child<QLabel>(*main, "LabelNotice")->text(), QStringLiteral("1"));
    EXPECT_EQ(offline, 0);
}

TEST_P(NotifierTest, RefreshSignalsReadAreDeletedAndNewOnesKept)
{
    const QDateTime now = s().serverNow();
    core().state().serverClock = now;
    auto signal = [&](const QString& who) {
        s().exec(QStringLiteral("insert into OALumoShow(Tname) values(:t)"), {{QStringLiteral("t"), who}});
    };
    signal(kChen.tname);
    signal(kChen.tname);
    signal(kLi.tname);
    web().notice(kChen.tname, now.addDays(-1));
    // The web site writes another signal while the counters are being refreshed.
    bool once = true;
    QObject::connect(notifier.get(), &Notifier::countersShown, [&] {
        if (once) signal(kChen.tname);
        once = false;
    });
    core().tickOANew();
    EXPECT_EQ(child<QLabel>(*main, "LabelNotice")->text(), QStringLiteral("1"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from OALumoShow where Tname=:t"), {{QStringLiteral("t"), kChen.tname}}), 1);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from OALumoShow where Tname=:t"), {{QStringLiteral("t"), kLi.tname}}), 1);
    core().tickOANew();
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from OALumoShow where Tname=:t"), {{QStringLiteral("t"), kChen.tname}}), 0);
}

TEST_P(NotifierTest, ReminderAtTheMinuteOfTheServerClock)
{
    web().affair(kChen.tname, at(9, 30, 10), QStringLiteral("听课"));
    web().affair(kChen.tname, at(9, 32, 30), QStringLiteral("开会"));
    QList<QDateTime> asked;
    core().calendarReminder = [&, inner = core().calendarReminder](const QDateTime& m) {
        asked << m;
        inner(m);
    };
    // Logged in at 9:29:50 by the server; the clock follows the elapsed time, not the number of ticks,
    // which come late and unevenly.
    qint64 elapsed = 0;
    core().elapsedMs = [&] { return elapsed; };
    core().state().serverClock = at(9, 29, 50);
    core().state().secondsOfDay = 9 * 3600 + 29 * 60 + 50;
    core().startClock();
    for (qint64 ms : {900, 2300, 9990}) {
        elapsed = ms;
        core().tickClock();
    }
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(reminder.isVisible());
    elapsed = 10020;
    core().tickClock();
    EXPECT_EQ(asked, QList<QDateTime>{at(9, 30)});
    EXPECT_EQ(core().state().secondsOfDay, 9 * 3600 + 30 * 60);
    ASSERT_TRUE(reminder.isVisible());
    EXPECT_TRUE(reminder.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(reminder.findChild<QLabel*>(QStringLiteral("LabelTitle"))->text(), QStringLiteral("听课"));
    EXPECT_EQ(reminder.findChild<QLabel*>(QStringLiteral("LabelTime"))->text(), QStringLiteral("09:30"));
    EXPECT_EQ(reminder.findChild<QLabel*>(QStringLiteral("LabelContent"))->text(), QStringLiteral("听课，带上材料"));
    EXPECT_EQ(child<QLabel>(*main, "LabelAffair")->text(), QStringLiteral("09:30:听课"));
    EXPECT_TRUE(main->trayCycling());
    reminder.findChild<QPushButton*>(QStringLiteral("ButtonOK"))->click();
    EXPECT_FALSE(reminder.isVisible());

    // A stalled desktop skips minutes: the latest one is asked once; the entry at :30 never pops up.
    asked.clear();
    elapsed = (3 * 60 + 15) * 1000;
    core().tickClock();
    elapsed += 1000;
    core().tickClock();
    EXPECT_EQ(asked, QList<QDateTime>{at(9, 33)});
    EXPECT_FALSE(reminder.isVisible());

    // A refresh stops the cycling.
    core().refreshCounters();
    EXPECT_FALSE(main->trayCycling());
}

TEST_P(NotifierTest, LostConnectionAtTheMinuteReconnectsAndStillReminds)
{
    web().affair(kChen.tname, at(9, 30, 5), QStringLiteral("听课"));
    int offline = 0, reconnected = 0;
    QObject::connect(&core(), &LanternCore::offline, [&](bool whole) { offline += whole ? 1 : 0; });
    QObject::connect(&core(), &LanternCore::reconnected, [&] { ++reconnected; });
    qint64 elapsed = 0;
    core().elapsedMs = [&] { return elapsed; };
    core().state().serverClock = at(9, 29, 59);
    core().state().connResult = ConnResult::Ok;
    core().startClock();
    if (GetParam() == Engine::PostgreSQL)
        s().scalar(QStringLiteral("select pg_terminate_backend(:pid)"),
                   {{QStringLiteral("pid"), chen->session->scalar(QStringLiteral("select pg_backend_pid()"))}});
    else
        chen->session->database().close();
    elapsed = 1500;
    core().tickClock();
    EXPECT_EQ(offline, 1);
    EXPECT_EQ(reconnected, 1);
    EXPECT_TRUE(core().connected());
    EXPECT_TRUE(reminder.isVisible());
    EXPECT_EQ(reminder.findChild<QLabel*>(QStringLiteral("LabelTitle"))->text(), QStringLiteral("听课"));
    EXPECT_TRUE(core().TimerOANew.isActive());
}

TEST_P(NotifierTest, FailuresGoOfflineAndALaterRefreshRestartsTheTimers)
{
    core().state().serverClock = s().serverNow();
    int offline = 0, reconnected = 0;
    QObject::connect(&core(), &LanternCore::offline, [&](bool whole) { offline += whole ? 1 : 0; });
    QObject::connect(&core(), &LanternCore::reconnected, [&] { ++reconnected; });

    // A counter query fails: offline, then a reconnection that brings the timers back.
    s().execRaw(QStringLiteral("ALTER TABLE emailsee RENAME TO emailseeAway"));
    core().refreshCounters();
    s().execRaw(QStringLiteral("ALTER TABLE emailseeAway RENAME TO emailsee"));
    EXPECT_EQ(offline, 1);
    EXPECT_EQ(reconnected, 1);
    EXPECT_TRUE(core().TimerCheck.isActive());

    // The contact list fails: its timers stop and nothing reconnects; the next counter refresh that works
    // (a tray click) starts them again.
    s().execRaw(QStringLiteral("ALTER TABLE Teachers RENAME TO TeachersAway"));
    core().tickZhuangTai();
    s().execRaw(QStringLiteral("ALTER TABLE TeachersAway RENAME TO Teachers"));
    EXPECT_EQ(offline, 2);
    EXPECT_FALSE(core().TimerOANew.isActive());
    EXPECT_FALSE(core().TimerCheck.isActive());
    core().trayClicked(false);
    EXPECT_TRUE(core().TimerOANew.isActive());
    EXPECT_TRUE(core().TimerCheck.isActive());
    EXPECT_TRUE(core().TimerZhuangTai.isActive());
    EXPECT_TRUE(core().Timerlogout.isActive());
    EXPECT_TRUE(child<QLabel>(*main, "ImageOffline")->isHidden());
}

OA_INSTANTIATE_ENGINES(NotifyTest);
OA_INSTANTIATE_ENGINES(NotifierTest);
