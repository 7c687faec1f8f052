// Lantern's messages: how long a message takes from "发送" on one desktop to the other desktop's chat window,
// on PostgreSQL with the notification and with the 3-second poll alone; and what one round of 300 idle
// desktops polling costs the server. Run with OA_TEST_PG_URL set to include PostgreSQL.
// Budget (design.md): a message reaches an open chat window within one poll (3 s), within 0.2 s on PostgreSQL
// where the notification wakes the poll; an idle poll is one round trip of one indexed query.
#include "lantern/LanternTestSupport.h"

#include "lantern/chat/ChatPictures.h"
#include "lantern/contacts/ChatRegistry.h"
#include "lantern/history/HistoryService.h"
#include "lantern/notify/NotifyService.h"

#include <QDateTimeEdit>
#include <QTextBrowser>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;
using oa::test::SchoolDatabase;

namespace {

// Waits in the event loop (timers and notifications keep running) until done() or the timeout.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A school's worth of read messages between the desktops' members, and one unread message in every 400th
// row queued for a member who is not polling.
void fillHistory(Session& s, int history, int desktops)
{
    Transaction tx(s);
    Statement msg(s, QStringLiteral("insert into tongxinMeg(Mid,发送人,发送人删,接收人,接收人读,接收人删,日期,时间,内容) "
                                    "values(:mid,:from,0,:to,:read,0,:t,:t,:c)"));
    Statement queue(s, QStringLiteral("insert into tongxinMegNew(Mid,Tid,发送人,接收人) values(:mid,1,:from,:to)"));
    const QDateTime now = s.serverNow();
    for (int i = 1; i <= history; ++i) {
        const bool pending = i % 400 == 0;
        const QString to = pending ? QStringLiteral("离开的同事%1").arg(i) : QStringLiteral("教师%1").arg(i % desktops);
        msg.bind(QStringLiteral("mid"), i).bind(QStringLiteral("from"), QStringLiteral("教师%1").arg((i + 7) % desktops))
            .bind(QStringLiteral("to"), to).bind(QStringLiteral("read"), pending ? 0 : 1)
            .bind(QStringLiteral("t"), now.addSecs(-i)).bind(QStringLiteral("c"), QStringLiteral("{\\rtf1 消息%1}").arg(i)).exec();
        if (pending)
            queue.bind(QStringLiteral("mid"), i).bind(QStringLiteral("from"), QStringLiteral("教师1")).bind(QStringLiteral("to"), to).exec();
    }
    tx.commit();
}

// range(0): messages already in the store, so the cost of reading a sender's unread ones shows.
void sendToDisplay(benchmark::State& state, bool notify)
{
    if (oa::test::pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return;
    }
    SchoolDatabase db(Engine::PostgreSQL);
    fillSchool(db.session());
    fillHistory(db.session(), int(state.range(0)), 300);
    Desk sender(db, kChen);
    Desk receiver(db, kLi);
    // The receiver runs its poll as Lantern does: a 3-second timer, woken early by the notification.
    QTimer timerMsg;
    timerMsg.setInterval(kFastPollMs);
    MessageService poller(*receiver.session, receiver.prompter, receiver.st, receiver.windows, &timerMsg);
    QObject::connect(&timerMsg, &QTimer::timeout, &poller, [&] { poller.pollMessages(); });
    if (notify && !poller.listen()) {
        state.SkipWithError("LISTEN failed");
        return;
    }
    timerMsg.start();
    int n = 0;
    for (auto _ : state) {
        const qsizetype before = receiver.windows.shown.size();
        QElapsedTimer t;
        t.start();
        sender.send(kLi.tname, QStringLiteral("第%1条消息").arg(++n));
        if (!waitFor([&] { return receiver.windows.shown.size() > before; }, 70000)) {
            state.SkipWithError("the message never arrived");
            break;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // The next send falls at another moment of the poll's period.
        if (!notify) idle(int(QRandomGenerator::global()->bounded(kFastPollMs)));
    }
    state.counters["shown"] = double(receiver.windows.shown.size());
}

void BM_SendToDisplay_PostgreSQL_Notify(benchmark::State& state) { sendToDisplay(state, true); }
void BM_SendToDisplay_PostgreSQL_PollOnly(benchmark::State& state) { sendToDisplay(state, false); }

// One round of 300 idle desktops: each asks the queue for its own rows once. The tables hold a school's
// worth of read messages and a few rows queued for members who are not polling.
void idlePolls(benchmark::State& state, Engine engine)
{
    if (engine == Engine::PostgreSQL && oa::test::pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return;
    }
    const int desktops = int(state.range(0));
    const int history = int(state.range(1));
    SchoolDatabase db(engine);
    Session& s = db.session();
    fillSchool(s);
    fillHistory(s, history, desktops);
    RecordingWindows windows;
    ScriptedPrompter prompter;
    std::vector<std::unique_ptr<LanternState>> states;
    std::vector<std::unique_ptr<MessageService>> pollers;
    for (int i = 0; i < desktops; ++i) {
        states.push_back(std::make_unique<LanternState>());
        states.back()->tname = QStringLiteral("教师%1").arg(i);
        pollers.push_back(std::make_unique<MessageService>(s, prompter, *states.back(), windows));
    }
    for (auto _ : state)
        for (auto& p : pollers) benchmark::DoNotOptimize(p->pollMessages());
    state.counters["polls_per_s"] = benchmark::Counter(double(desktops), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["shown"] = double(windows.shown.size());
}

void BM_IdlePolls_SQLite(benchmark::State& state) { idlePolls(state, Engine::SQLite); }
void BM_IdlePolls_PostgreSQL(benchmark::State& state) { idlePolls(state, Engine::PostgreSQL); }

// The web site's tables at a large school: 5,000 notices read by 100 members each (500,000 notice reads),
// 200,000 short messages and 200,000 mails, over 120 days, one in seven unread; 500 members.
void fillNotices(Session& s)
{
    const QDateTime now = s.serverNow();
    const QString start = now.addDays(-120).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (s.engine() == Engine::PostgreSQL) {
        s.execRaw(QStringLiteral("insert into gonggao(ftype,Title,upName,updatetime) select '通知', '通知'||i, '教师1', "
                                 "timestamp '%1' + (i * 2073) * interval '1 second' from generate_series(1,5000) i").arg(start));
        s.execRaw(QStringLiteral("insert into gonggaosee(fid,tname,Havesee) select (i / 100) + 1, '教师'||(i % 500), "
                                 "case when i % 7 = 0 then '未查阅' else '已查阅' end from generate_series(0,499999) i"));
        for (const QString& t : {QStringLiteral("message"), QStringLiteral("email")})
            s.execRaw(QStringLiteral("insert into %1(sendname,content,updatetime) select '教师1', '内容', "
                                     "timestamp '%2' + (i * 51) * interval '1 second' from generate_series(1,200000) i").arg(t, start));
        s.execRaw(QStringLiteral("insert into seemessage(mid,sendto,havesee,isdel) select i, '教师'||(i % 500), "
                                 "case when i % 7 = 0 then '未查阅' else '已查阅' end, '0' from generate_series(1,200000) i"));
        s.execRaw(QStringLiteral("insert into emailsee(fid,shouname,havesee,isdel) select i, '教师'||(i % 500), "
                                 "case when i % 7 = 0 then '未查阅' else '已查阅' end, 0 from generate_series(1,200000) i"));
    } else {
        const QString series = QStringLiteral("with recursive n(i) as (select %1 union all select i + 1 from n where i < %2) ");
        s.execRaw(series.arg(1).arg(5000) + QStringLiteral("insert into gonggao(ftype,Title,upName,updatetime) select '通知', '通知'||i, "
                                                            "'教师1', datetime('%1', '+' || (i * 2073) || ' seconds') from n").arg(start));
        s.execRaw(series.arg(0).arg(499999) + QStringLiteral("insert into gonggaosee(fid,tname,Havesee) select (i / 100) + 1, '教师'||(i % 500), "
                                                              "case when i % 7 = 0 then '未查阅' else '已查阅' end from n"));
        for (const QString& t : {QStringLiteral("message"), QStringLiteral("email")})
            s.execRaw(series.arg(1).arg(200000) + QStringLiteral("insert into %1(sendname,content,updatetime) select '教师1', '内容', "
                                                                  "datetime('%2', '+' || (i * 51) || ' seconds') from n").arg(t, start));
        s.execRaw(series.arg(1).arg(200000) + QStringLiteral("insert into seemessage(mid,sendto,havesee,isdel) select i, '教师'||(i % 500), "
                                                              "case when i % 7 = 0 then '未查阅' else '已查阅' end, '0' from n"));
        s.execRaw(series.arg(1).arg(200000) + QStringLiteral("insert into emailsee(fid,shouname,havesee,isdel) select i, '教师'||(i % 500), "
                                                              "case when i % 7 = 0 then '未查阅' else '已查阅' end, 0 from n"));
    }
    if (s.engine() == Engine::PostgreSQL) s.execRaw(QStringLiteral("analyze"));
}

// One counter refresh of one member: the three counts and the five work-item counts (nine queries with the
// personal affair, which the counter refresh runs next).
void counterRefresh(benchmark::State& state, Engine engine)
{
    if (engine == Engine::PostgreSQL && oa::test::pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return;
    }
    SchoolDatabase db(engine);
    Session& s = db.session();
    fillSchool(s);
    fillNotices(s);
    LanternState st;
    st.tname = QStringLiteral("教师7");
    NotifyService svc(s, st);
    const QDateTime now = s.serverNow();
    Counters c;
    for (auto _ : state) {
        c = svc.counters(now);
        benchmark::DoNotOptimize(svc.dueAffair(now));
    }
    state.counters["notices"] = c.notices.toDouble();
    state.counters["messages"] = c.messages.toDouble();
    state.counters["mails"] = c.mails.toDouble();
}

void BM_CounterRefresh_SQLite(benchmark::State& state) { counterRefresh(state, Engine::SQLite); }
void BM_CounterRefresh_PostgreSQL(benchmark::State& state) { counterRefresh(state, Engine::PostgreSQL); }

// "查找" over a conversation of 5,000 messages, each a small RTF document, shown in the history box
// (range 1), and the query alone (range 0).
void BM_History5000_SQLite(benchmark::State& state)
{
    SchoolDatabase db(Engine::SQLite);
    Session& s = db.session();
    fillSchool(s);
    Desk chen(db, kChen), li(db, kLi);
    const QDateTime start = s.serverNow().addDays(-5);
    // Each desk writes its own half in one transaction on its own connection: a transaction held on the test
    // session would keep the desks' connections from writing at all (SQLite has one writer).
    for (Desk* desk : {&chen, &li}) {
        Transaction tx(*desk->session);
        QTextDocument d;
        for (int i = desk == &chen ? 0 : 1; i < 5000; i += 2) {
            d.setPlainText(QStringLiteral("第%1条消息：下午三点在会议室开会，请带上本学期的教学计划。").arg(i));
            desk->messages.sendRtf(desk == &chen ? kLi.tname : kChen.tname, oa::toRtf(d), start.addSecs(i * 60));
        }
        tx.commit();
    }
    ChatRegistry registry;
    registry.context().state = &chen.st;
    registry.context().prompter = &chen.prompter;
    registry.context().messages = &chen.messages;
    TFormChat* w = registry.open(li.st.presenceId, kLi.tname, 1);
    w->findChild<QDateTimeEdit*>(QStringLiteral("DateTimePickerBegin"))->setDateTime(start.addDays(-1));
    w->findChild<QDateTimeEdit*>(QStringLiteral("DateTimePickerEnd"))->setDateTime(start.addDays(5));
    auto* shown = w->findChild<QTextBrowser*>(QStringLiteral("RichEditHistory"));
    const bool queryOnly = state.range(0) == 0;
    HistoryService history(s, chen.st);
    for (auto _ : state) {
        if (queryOnly) {
            benchmark::DoNotOptimize(history.find(kLi.tname, start.addDays(-1), start.addDays(5)).size());
            continue;
        }
        w->ButtonFindClick();
        benchmark::DoNotOptimize(shown->document()->blockCount());
    }
    state.counters["blocks"] = double(shown->document()->blockCount());
    registry.clear();
}

}  // namespace

BENCHMARK(BM_CounterRefresh_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CounterRefresh_PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History5000_SQLite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SendToDisplay_PostgreSQL_Notify)->Arg(0)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SendToDisplay_PostgreSQL_PollOnly)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_IdlePolls_SQLite)->Args({300, 0})->Args({300, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdlePolls_PostgreSQL)->Args({300, 0})->Args({300, 100000})->Unit(benchmark::kMillisecond);
