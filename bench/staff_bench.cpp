// Staff budgets: a payroll of 400 people × 40 items checked and saved (< 2 s, no texts); 400 texts to a
// loopback gateway answering after 50 ms while the payroll window keeps processing its events; a duty roster
// of 7,000 entries; a personnel register of 5,000 × 41. SQLite always; PostgreSQL when OA_TEST_PG_URL is set.
#include "LoopbackGateway.h"
#include "TestDb.h"

#include "common/sheets/Sheet.h"
#include "registrar/staff/DutyImport.h"
#include "registrar/staff/PayrollImport.h"
#include "registrar/staff/PersonnelImport.h"
#include "registrar/staff/TFormgongzi.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace oa;
using namespace oa::test;

namespace {

constexpr int kPeople = 400;
constexpr int kItems = 40;

// Returns true only after marking the run skipped, so a caller must return at once. SQLite runs
// are never skipped here.
bool skipWithoutPg(benchmark::State& state, Engine e)
{
    if (e == Engine::PostgreSQL && pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return true;
    }
    return false;
}

// Four-digit zero-padded names, e.g. person(7) gives 教师0007. addPeople stores the same strings
// that the sheets carry, so imported rows can be matched to the Teachers rows.
QString person(int i) { return QStringLiteral("教师%1").arg(i, 4, 10, QLatin1Char('0')); }

// All inserts go through one statement inside one transaction. Tno is 10000+i and the mobile
// number is 1380000 plus four digits, e.g. i=12 gives Tno 10012 and 13800000012.
void addPeople(Session& s, int n)
{
    Transaction tx(s);
    Statement ins(s, QStringLiteral("insert into Teachers(Tno,tname,TPassWord,powdergroup,show,手机) values(:t,:n,'pw','g',1,:m)"));
    for (int i = 0; i < n; ++i)
        ins.bind(QStringLiteral("t"), QString::number(10000 + i))
            .bind(QStringLiteral("n"), person(i))
            .bind(QStringLiteral("m"), QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')))
            .exec();
    tx.commit();
}

// Builds a title row, a header of 序号, 姓名 and 项目1..items, then one row per person.
Sheet paySheet(int people, int items)
{
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("2026年9月工资表")};
    QStringList header{QStringLiteral("序号"), QStringLiteral("姓名")};
    for (int k = 0; k < items; ++k) header << QStringLiteral("项目%1").arg(k + 1);
    rows << header;
    for (int i = 0; i < people; ++i) {
        QStringList row{QString::number(i + 1), person(i)};
        // Each value is (i*37+k*11)%900, plus 0.5 unless k is a multiple of 3. For example, i=1,
        // k=1 gives 48 + 0.5 = "48.5", and i=0, k=0 gives "0".
        for (int k = 0; k < items; ++k) row << QString::number((i * 37 + k * 11) % 900 + (k % 3 == 0 ? 0 : 0.5));
        rows << row;
    }
    return Sheet(rows);
}

void payrollCheckSave(benchmark::State& state, Engine e)
{
    if (skipWithoutPg(state, e)) return;
    SchoolDatabase db(e);
    addPeople(db.session(), kPeople);
    ScriptedPrompter prompter;
    Clock clock;
    const Sheet sheet = paySheet(kPeople, kItems);
    for (auto _ : state) {
        // Emptying gongzi and building the tab are left out of the timed part. Each iteration then
        // saves into an empty table.
        state.PauseTiming();
        db.session().execRaw(QStringLiteral("delete from gongzi"));
        PayrollImport tab(db.session(), prompter, clock);
        // Queues one Yes before the timed steps, for a question asked during load, check or save.
        prompter.answer(true);
        state.ResumeTiming();
        tab.loadSheet(sheet, QStringLiteral("工资.xlsx"));
        // SkipWithError marks the run but does not leave the iteration, so the save below still
        // runs.
        if (!tab.check().ok) state.SkipWithError("the check found problems");
        if (!tab.save({QDateTime::currentDateTime(), QStringLiteral("李四"), false}).ok) state.SkipWithError("the save failed");
    }
    // A fixed count of 400 × 40 = 16000 values, not a rate.
    state.counters["rows"] = kPeople * kItems;
}

// The texts go out on a worker; the window's event loop is sampled every 10 ms meanwhile. max_gap_ms is the
// longest the window went without processing its events.
void BM_PayrollTexts400_Loopback50ms(benchmark::State& state)
{
    SchoolDatabase db(Engine::SQLite);
    addPeople(db.session(), kPeople);
    LoopbackGateway gw;
    // Every request to the loopback gateway waits 50 ms before it gets the answer "0".
    gw.setDelayMs(50);
    gw.setAnswer("0");
    ScriptedPrompter prompter;
    Clock clock;
    const Sheet sheet = paySheet(kPeople, 3);
    double maxGap = 0;
    for (auto _ : state) {
        TFormgongzi w(db.session(), prompter, clock, QStringLiteral("李四"), QStringLiteral("127.0.0.1"));
        // The window lives on the stack, so it must not delete itself when closed.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.setGateway(SmsGateway(gw.address(), 5000));
        w.show();
        w.service().loadSheet(sheet, QStringLiteral("工资.xlsx"));
        w.service().check();
        w.findChild<QCheckBox*>(QStringLiteral("CheckBoxSms"))->setChecked(true);
        // Two Yes answers for the prompts that the save click can raise.
        prompter.answer(true).answer(true);
        QEventLoop loop;
        QObject::connect(&w, &TFormgongzi::textsFinished, &loop, &QEventLoop::quit);
        QElapsedTimer since;
        QTimer sampler;
        sampler.setInterval(10);
        // On each 10 ms tick, the time since the last tick is taken and the largest is kept. A
        // tick that arrives late shows the event loop was busy.
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            maxGap = std::max(maxGap, double(since.restart()));
        });
        // The gap clock starts only after click() returns, so work done inside the click itself is
        // not in max_gap_ms.
        w.findChild<QPushButton*>(QStringLiteral("ButtonSave"))->click();
        since.start();
        sampler.start();
        // If sending already ended, textsFinished has fired, and exec() would wait for a signal
        // that never comes.
        if (w.sending()) loop.exec();
        sampler.stop();
        // The gateway outlives iterations, so its count grows by kPeople each time, e.g. 800 after
        // two. Hence the modulo.
        if (gw.requestCount() % kPeople != 0) state.SkipWithError("not every text reached the gateway");
    }
    state.counters["texts"] = kPeople;
    // maxGap is never reset, so the counter is the worst gap over all iterations.
    state.counters["max_gap_ms"] = maxGap;
}

void dutyCheckSave(benchmark::State& state, Engine e)
{
    if (skipWithoutPg(state, e)) return;
    // 1000 days × 7 duty slots gives the 7000 entries that the save must report.
    constexpr int kDays = 1000, kPerDay = 7;
    SchoolDatabase db(e);
    addPeople(db.session(), 50);
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("日期"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")};
    for (int d = 0; d < kDays; ++d) {
        // Dates run from 2026-9-1 in the same yyyy-M-d form, e.g. d=30 gives 2026-10-1.
        QStringList row{QDate(2026, 9, 1).addDays(d).toString(QStringLiteral("yyyy-M-d"))};
        // The 50 people are cycled, e.g. d=7, k=1 gives (49+1)%50 = 0, so 教师0000.
        for (int k = 0; k < kPerDay; ++k) row << person((d * kPerDay + k) % 50);
        rows << row;
    }
    const Sheet sheet(rows);
    ScriptedPrompter prompter;
    Clock clock;
    for (auto _ : state) {
        state.PauseTiming();
        db.session().execRaw(QStringLiteral("delete from CalendarPlan"));
        DutyImport tab(db.session(), prompter, clock);
        state.ResumeTiming();
        tab.loadSheet(sheet, QStringLiteral("值班.xlsx"));
        if (!tab.check().ok) state.SkipWithError("the check found problems");
        // The save passes only if its row count is exactly 7000.
        if (tab.save(QStringLiteral("晚自修值班"), QStringLiteral("20:00"), QStringLiteral("admin")).rows != kDays * kPerDay)
            state.SkipWithError("the save failed");
    }
    state.counters["entries"] = kDays * kPerDay;
}

void personnelCheckSave(benchmark::State& state, Engine e)
{
    if (skipWithoutPg(state, e)) return;
    constexpr int kRows = 5000;
    SchoolDatabase db(e);
    QList<QStringList> rows;
    // The header is PersonnelImport::fields() itself, so every column matches by name.
    rows << PersonnelImport::fields();
    for (int i = 0; i < kRows; ++i) {
        QStringList row;
        for (const QString& f : PersonnelImport::fields())
            row << (f == QStringLiteral("性别") ? (i % 2 ? QStringLiteral("男") : QStringLiteral("女")) : f + QString::number(i));
        rows << row;
    }
    const Sheet sheet(rows);
    ScriptedPrompter prompter;
    Clock clock;
    for (auto _ : state) {
        state.PauseTiming();
        db.session().execRaw(QStringLiteral("delete from Employee"));
        PersonnelImport tab(db.session(), prompter, clock);
        prompter.answer(true);
        state.ResumeTiming();
        tab.loadSheet(sheet, QStringLiteral("员工.xlsx"));
        if (!tab.check().ok) state.SkipWithError("the check found problems");
        if (!tab.save().ok) state.SkipWithError("the save failed");
    }
    state.counters["rows"] = kRows;
}

// Thin wrappers, so that BENCHMARK gets one plain function per engine and import.
void BM_PayrollCheckSave_SQLite(benchmark::State& state) { payrollCheckSave(state, Engine::SQLite); }
void BM_PayrollCheckSave_PostgreSQL(benchmark::State& state) { payrollCheckSave(state, Engine::PostgreSQL); }
void BM_DutyCheckSave7000_SQLite(benchmark::State& state) { dutyCheckSave(state, Engine::SQLite); }
void BM_DutyCheckSave7000_PostgreSQL(benchmark::State& state) { dutyCheckSave(state, Engine::PostgreSQL); }
void BM_PersonnelCheckSave5000_SQLite(benchmark::State& state) { personnelCheckSave(state, Engine::SQLite); }
void BM_PersonnelCheckSave5000_PostgreSQL(benchmark::State& state) { personnelCheckSave(state, Engine::PostgreSQL); }

}  // namespace

// Fixed iteration counts: three on SQLite, two on PostgreSQL, and one for the texts run, since it
// sends 400 texts with a 50 ms answer delay each.
BENCHMARK(BM_PayrollCheckSave_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PayrollCheckSave_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PayrollTexts400_Loopback50ms)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DutyCheckSave7000_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DutyCheckSave7000_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PersonnelCheckSave5000_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PersonnelCheckSave5000_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(2);
