// Lantern's presence between two list refreshes: what the 4-second look costs a desktop (the one-row
// fingerprint, nothing else while nobody came or went) next to re-reading the colleague list each time;
// and on PostgreSQL how long a colleague's login takes to reach another desktop through the notification.
// Run with OA_TEST_PG_URL set to include PostgreSQL.
#include "lantern/LanternTestSupport.h"

#include "lantern/presence/PresenceWatch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;
using oa::test::SchoolDatabase;

namespace {

// range(0) staff, every one with a presence row, a third of them online.
void fillStaff(Session& s, int staff)
{
    Transaction tx(s);
    Statement t(s, QStringLiteral("insert into Teachers(Tno,tname,TPassWord,show) values(:tno,:tname,'x',1)"));
    Statement p(s, QStringLiteral("insert into tongxinV5(id,Tname,状态,登陆时间,登陆IP) values(:id,:tname,:state,:t,'10.0.0.1')"));
    const QDateTime now = s.serverNow();
    for (int i = 1; i <= staff; ++i) {
        const QString name = QStringLiteral("教师%1").arg(i);
        t.bind(QStringLiteral("tno"), QString::number(5000 + i)).bind(QStringLiteral("tname"), name).exec();
        p.bind(QStringLiteral("id"), 100 + i).bind(QStringLiteral("tname"), name)
            .bind(QStringLiteral("state"), i % 3 == 0 ? QStringLiteral("1") : QStringLiteral("3"))
            .bind(QStringLiteral("t"), now).exec();
    }
    tx.commit();
}

bool engineMissing(benchmark::State& state, Engine e)
{
    if (e == Engine::PostgreSQL && oa::test::pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return true;
    }
    return false;
}

void quietLook(benchmark::State& state, Engine e)
{
    if (engineMissing(state, e)) return;
    SchoolDatabase db(e);
    fillSchool(db.session());
    fillStaff(db.session(), int(state.range(0)));
    PresenceWatch watch(db.session());
    watch.poll();
    for (auto _ : state) benchmark::DoNotOptimize(watch.poll());
}

void listReread(benchmark::State& state, Engine e)
{
    if (engineMissing(state, e)) return;
    SchoolDatabase db(e);
    fillSchool(db.session());
    fillStaff(db.session(), int(state.range(0)));
    LanternState st;
    ContactService contacts(db.session(), st);
    for (auto _ : state) benchmark::DoNotOptimize(contacts.allStaff());
}

// From a colleague's login on his desktop to the other desktop's states holding him online.
void loginToOtherDesktop(benchmark::State& state)
{
    if (engineMissing(state, Engine::PostgreSQL)) return;
    SchoolDatabase db(Engine::PostgreSQL);
    fillSchool(db.session());
    fillStaff(db.session(), int(state.range(0)));
    Desk chen(db, kChen);
    PresenceWatch watch(*chen.session);
    if (!watch.listen()) {
        state.SkipWithError("LISTEN failed");
        return;
    }
    watch.poll();
    Desk li(db, kLi);
    for (auto _ : state) {
        li.presence.setOwnState(presenceCode(Presence::Offline));
        QElapsedTimer t;
        t.start();
        while (watch.states().value(kLi.tname) != 3 && t.elapsed() < 5000) {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
        state.PauseTiming();
        li.presence.setOwnState(presenceCode(Presence::Online));
        while (watch.states().value(kLi.tname) != 1 && t.elapsed() < 10000) {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK_CAPTURE(quietLook, SQLite, Engine::SQLite)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(listReread, SQLite, Engine::SQLite)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(quietLook, PostgreSQL, Engine::PostgreSQL)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(listReread, PostgreSQL, Engine::PostgreSQL)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(loginToOtherDesktop)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
