// Two upgrades of one database at once: the second waits for the first (and is told who holds the lock),
// and neither leaves a configuration row twice.
#include "MigratorCli.h"
#include "TestDb.h"
#include "UpgradeEngine.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace oa;
using namespace oa::test;

namespace {

QString urlText(const TestDatabase& db)
{
    const ConnectionUrl u = db.url();
    if (u.engine == Engine::SQLite) return QStringLiteral("sqlite:") + u.path;
    return pgUrl() + QStringLiteral("?schema=") + u.schema;
}

int runCli(const QStringList& args, QString* output)
{
    QString o, e;
    QTextStream out(&o), err(&e);
    const int rc = runMigratorCli(QStringList{QStringLiteral("migrator")} + args, out, err);
    out.flush();
    err.flush();
    *output = o + e;
    return rc;
}

// The configuration rows, one line each, sorted: what an upgrade leaves (but the clock it stamps).
QStringList varsetRows(Session& s)
{
    QStringList rows;
    Statement st = s.exec(QStringLiteral("select name, vname, vname1 from varset where name <> 'Lantern客户更新时间'"));
    while (st.next()) rows << st.value(0).toString() + QLatin1Char('|') + st.value(1).toString() + QLatin1Char('|') + st.value(2).toString();
    rows.sort();
    return rows;
}

class UpgradeLockTest : public EngineTest {};

}  // namespace

TEST_P(UpgradeLockTest, TwoUpgradesAtOnceTakeTurnsAndSeedOnce)
{
    // The reference: one upgrade of a database that has only its base tables.
    TestDatabase single(GetParam());
    UpgradeEngine::createBaseTables(single.session());
    QString out;
    ASSERT_EQ(runCli({QStringLiteral("--database"), urlText(single), QStringLiteral("--upgrade")}, &out), 0) << out.toStdString();
    const QStringList expected = varsetRows(single.session());

    TestDatabase db(GetParam());
    UpgradeEngine::createBaseTables(db.session());
    QString outs[2];
    int rcs[2] = {-1, -1};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] { rcs[i] = runCli({QStringLiteral("--database"), urlText(db), QStringLiteral("--upgrade")}, &outs[i]); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(rcs[0], 0) << outs[0].toStdString();
    EXPECT_EQ(rcs[1], 0) << outs[1].toStdString();
    EXPECT_EQ(varsetRows(db.session()), expected);
}

TEST_P(UpgradeLockTest, TheSecondUpgradeWaitsAndIsToldWhoHoldsTheLock)
{
    TestDatabase db(GetParam());
    UpgradeEngine::createBaseTables(db.session());
    std::atomic<bool> released{false};
    bool gotItEarly = false;
    QString holder;
    std::thread second;
    {
        UpgradeLock first(db.session());
        second = std::thread([&] {
            auto mine = db.open();
            UpgradeLock lock(*mine, [&](const QString& who) { holder = who; });
            gotItEarly = !released.load();
            lock.finish();
        });
        QThread::msleep(400);
        released = true;
        first.finish();
    }
    second.join();
    EXPECT_FALSE(gotItEarly);
    EXPECT_FALSE(holder.isEmpty());
}

OA_INSTANTIATE_ENGINES(UpgradeLockTest);
