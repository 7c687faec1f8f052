// A school's Lanterns on one PostgreSQL: N desks without windows, each with its own connection, login (the
// login window's check and the after-login setup), LISTEN channel and presence lock, doing what an idle Lantern
// does every few seconds. Budget (design.md): one PostgreSQL serves 500 staff running Lantern; an idle poll
// is one round trip of one indexed query. Run with OA_TEST_PG_URL naming a server whose max_connections
// leaves room for N (bench/pg-bench-server.sh starts one). Per N = 100, 300, 500:
//   - the poll round: every desk's 3 s message poll, desks spread over a few threads as desktops are spread
//     over machines (median and worst round, one poll's median and 99th percentile);
//   - the presence round: every desk's 4 s presence tick (liveness lock, sweep by the sweeping desk);
//   - the server's memory: PSS summed over the postmaster and all its processes, and what one Lantern's
//     backend holds privately (read from /proc: the server must run on this machine, and the bench as root
//     or as the server's user);
//   - the server's CPU time per tick (all its processes, from /proc, so other load on the machine does not
//     count), next to the round's wall-clock time, which does;
//   - the client: resident memory per desk and CPU time per poll.
#include "lantern/LanternTestSupport.h"

#include "lantern/login/LoginService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;
using oa::test::SchoolDatabase;

namespace {

constexpr int kRounds = 10;

QString memberName(int i) { return QStringLiteral("教师%1").arg(i); }

// N members who use Lantern, a school's worth of read messages between them, and queue rows waiting for
// members who have left (so a poll without its index reads them all).
void fillFleetSchool(Session& s, int members)
{
    fillSchool(s);
    const QString n = QString::number(members);
    s.execRaw(QStringLiteral("insert into Teachers(Tno,tname,TPassWord,powdergroup,show) select 't'||i, '教师'||i, 'pw'||i, "
                             "'科任教师', 1 from generate_series(1,%1) i").arg(n));
    s.execRaw(QStringLiteral("insert into tongxinMeg(Mid,发送人,发送人删,接收人,接收人读,接收人删,日期,时间,内容) select i, "
                             "'教师'||((i + 7) % %1 + 1), 0, '教师'||(i % %1 + 1), 1, 0, now() - i * interval '1 minute', "
                             "now() - i * interval '1 minute', '{\\rtf1 消息'||i||'}' from generate_series(1,100000) i").arg(n));
    s.execRaw(QStringLiteral("insert into tongxinMegNew(Mid,Tid,发送人,接收人) select 100000 + i, 1, '教师1', '离开的同事'||i "
                             "from generate_series(1,2000) i"));
    for (const char* table : {"Teachers", "tongxinMeg", "tongxinMegNew", "tongxinV5"})
        s.execRaw(QStringLiteral("analyze ") + QString::fromLatin1(table));
}

struct FleetDesk {
    FleetDesk(const oa::test::TestDatabase& db, int i, DesktopSettings& desktop)
        : session(db.open()), login(*session, prompter, desktop, st), presence(*session, prompter, machine, clock, st),
          messages(*session, prompter, st, windows)
    {
        machine.lanternIp = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
        ok = login.confirm(QStringLiteral("t%1").arg(i), QStringLiteral("pw%1").arg(i), false) == LoginService::Outcome::LoggedIn
             && presence.afterLoginSetup() == PresenceService::Setup::Completed && messages.listen();
        pid = session->scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    }
    std::unique_ptr<Session> session;
    ScriptedPrompter prompter;
    FakeMachine machine;
    Clock clock;
    LanternState st;
    RecordingWindows windows;
    LoginService login;
    PresenceService presence;
    MessageService messages;
    bool ok = false;
    int pid = 0;
};

// A thread that runs what it is handed on the desks it owns (a connection is used only on the thread that
// opened it), one job at a time.
class Worker {
public:
    // A QThread, so the driver's notification socket may live on it.
    Worker() : thread_(QThread::create([this] { loop(); })) { thread_->start(); }
    ~Worker()
    {
        run([] {});
        {
            std::lock_guard<std::mutex> l(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_->wait();
    }
    void start(std::function<void()> job)
    {
        std::lock_guard<std::mutex> l(m_);
        job_ = std::move(job);
        done_ = false;
        cv_.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return done_; });
    }
    void run(std::function<void()> job)
    {
        start(std::move(job));
        wait();
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> l(m_);
                cv_.wait(l, [this] { return stop_ || job_; });
                if (!job_) return;
                job = std::move(job_);
                job_ = nullptr;
            }
            job();
            std::lock_guard<std::mutex> l(m_);
            done_ = true;
            cv_.notify_all();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::function<void()> job_;
    bool done_ = true;
    bool stop_ = false;
    std::unique_ptr<QThread> thread_;
};

struct Memory {
    double rssKb = 0, pssKb = 0, privateKb = 0;
};

// smaps_rollup of one process (kB); zeros when it cannot be read.
Memory memoryOf(qint64 pid)
{
    Memory m;
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return m;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) continue;
        const double kb = parts[1].toDouble();
        if (parts[0] == "Rss:") m.rssKb = kb;
        else if (parts[0] == "Pss:") m.pssKb = kb;
        else if (parts[0] == "Private_Clean:" || parts[0] == "Private_Dirty:") m.privateKb += kb;
    }
    return m;
}

qint64 parentOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("PPid:")) return line.mid(5).trimmed().toLongLong();
    return 0;
}

// The postmaster (the parent of any backend) and all its children: the whole server.
QList<qint64> serverProcesses(qint64 backendPid)
{
    QList<qint64> out;
    const qint64 postmaster = parentOf(backendPid);
    if (postmaster <= 1) return out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && (pid == postmaster || parentOf(pid) == postmaster)) out << pid;
    }
    return out;
}

// CPU seconds the server's processes have used so far (user and system).
double serverCpuSeconds(const QList<qint64>& pids)
{
    double sum = 0;
    for (qint64 pid : pids) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = f.readAll();
        // Fields after the command's closing parenthesis: state is field 3, utime 14 and stime 15.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) sum += double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return sum;
}

Memory serverMemory(qint64 backendPid, int* processes)
{
    Memory sum;
    const QList<qint64> pids = serverProcesses(backendPid);
    *processes = int(pids.size());
    for (qint64 pid : pids) {
        const Memory m = memoryOf(pid);
        sum.rssKb += m.rssKb;
        sum.pssKb += m.pssKb;
        sum.privateKb += m.privateKb;
    }
    return sum;
}

double ownRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble();
    return 0;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

int threadCount()
{
    const int t = qEnvironmentVariableIntValue("OA_FLEET_THREADS");
    return t > 0 ? t : 4;
}

// range(0): desks. Each benchmark iteration is one round; between rounds the desks wait as their timers do.
void fleet(benchmark::State& state, bool presenceRound)
{
    if (oa::test::pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return;
    }
    const int desks = int(state.range(0));
    SchoolDatabase db(Engine::PostgreSQL);
    Session& s = db.session();
    const int room = s.scalar(QStringLiteral("select current_setting('max_connections')::int - "
                                             "current_setting('superuser_reserved_connections')::int - "
                                             "(select count(*) from pg_stat_activity where backend_type='client backend')")).toInt();
    if (room < desks) {
        state.SkipWithError(QStringLiteral("the server has room for %1 more connections; raise max_connections").arg(room).toStdString().c_str());
        return;
    }
    fillFleetSchool(s, desks);
    TempDesktop temp;
    auto desktop = temp.settings();
    std::mutex desktopMutex;   // the one settings file the desks share is written on login

    const double rssBefore = ownRssKb();
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::vector<std::unique_ptr<FleetDesk>>> owned(static_cast<size_t>(threadCount()));
    for (int t = 0; t < threadCount(); ++t) workers.push_back(std::make_unique<Worker>());
    for (size_t t = 0; t < workers.size(); ++t)
        workers[t]->start([&, t] {
            for (int i = int(t) + 1; i <= desks; i += int(workers.size())) {
                std::lock_guard<std::mutex> l(desktopMutex);
                owned[t].push_back(std::make_unique<FleetDesk>(db, i, *desktop));
            }
        });
    for (auto& w : workers) w->wait();
    int loggedIn = 0;
    qint64 onePid = 0;
    for (auto& list : owned)
        for (auto& d : list) {
            loggedIn += d->ok;
            onePid = d->pid;
        }
    if (loggedIn != desks) {
        state.SkipWithError(QStringLiteral("only %1 of %2 desks logged in").arg(loggedIn).arg(desks).toStdString().c_str());
        return;
    }
    const double rssAfter = ownRssKb();

    const QList<qint64> serverPids = serverProcesses(onePid);
    const double serverCpuStart = serverCpuSeconds(serverPids);
    std::vector<double> rounds;
    std::vector<std::vector<double>> polls(workers.size());
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = cpuSeconds();
        QElapsedTimer round;
        round.start();
        for (size_t t = 0; t < workers.size(); ++t)
            workers[t]->start([&, t] {
                for (auto& d : owned[t]) {
                    QElapsedTimer one;
                    one.start();
                    if (presenceRound) d->presence.tickLiveness();
                    else d->messages.pollMessages();
                    polls[t].push_back(double(one.nsecsElapsed()) / 1e6);
                }
            });
        for (auto& w : workers) w->wait();
        const double seconds = double(round.nsecsElapsed()) / 1e9;
        cpu += cpuSeconds() - cpuStart;
        state.SetIterationTime(seconds);
        rounds.push_back(seconds * 1000);
        // The rest of the timer's period, so the server sees the rhythm of idle desktops, not a flood.
        QThread::msleep(qMax<qint64>(0, (presenceRound ? LanternCore::kPresencePollMs : kFastPollMs) - qint64(seconds * 1000)));
    }
    const double serverCpu = serverCpuSeconds(serverPids) - serverCpuStart;
    std::vector<double> all;
    for (auto& p : polls) all.insert(all.end(), p.begin(), p.end());
    int processes = 0;
    const Memory server = serverMemory(onePid, &processes);
    const Memory backend = memoryOf(onePid);
    state.counters["round_median_ms"] = percentile(rounds, 0.5);
    state.counters["round_worst_ms"] = *std::max_element(rounds.begin(), rounds.end());
    state.counters["tick_median_ms"] = percentile(all, 0.5);
    state.counters["tick_p99_ms"] = percentile(all, 0.99);
    state.counters["server_pss_MB"] = server.pssKb / 1024;
    state.counters["server_rss_MB"] = server.rssKb / 1024;
    state.counters["server_processes"] = processes;
    state.counters["backend_private_MB"] = backend.privateKb / 1024;
    state.counters["backend_pss_MB"] = backend.pssKb / 1024;
    state.counters["client_rss_per_desk_KB"] = (rssAfter - rssBefore) / desks;
    state.counters["client_cpu_per_tick_us"] = cpu / double(all.size()) * 1e6;
    state.counters["server_cpu_per_tick_us"] = serverCpu / double(all.size()) * 1e6;

    for (size_t t = 0; t < workers.size(); ++t) workers[t]->run([&, t] { owned[t].clear(); });
}

void BM_FleetPollRound(benchmark::State& state) { fleet(state, false); }
void BM_FleetPresenceRound(benchmark::State& state) { fleet(state, true); }

}  // namespace

BENCHMARK(BM_FleetPollRound)->Arg(100)->Arg(300)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_FleetPresenceRound)->Arg(100)->Arg(300)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
