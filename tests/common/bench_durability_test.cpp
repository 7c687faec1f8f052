// Benchmarks say when the PostgreSQL they write to is not as durable as a school's server.
#include "TestDb.h"
#include "bench/ServerDurability.h"

#include <gtest/gtest.h>

using namespace oa;

TEST(BenchDurability, WarnsOnlyWhenWritesSkipTheDisk)
{
    struct Case {
        const char *fsync, *sync, *names;
    } cases[] = {
        {"on", "on", nullptr},
        {"on", "local", nullptr},
        {"off", "on", "fsync=off"},
        {"on", "off", "synchronous_commit=off"},
        {"off", "off", "fsync=off, synchronous_commit=off"},
    };
    for (const Case& c : cases) {
        const QString w = bench::durabilityWarning(QString::fromLatin1(c.fsync), QString::fromLatin1(c.sync));
        if (!c.names) {
            EXPECT_TRUE(w.isEmpty()) << c.fsync << ' ' << c.sync << ": " << w.toStdString();
            continue;
        }
        EXPECT_TRUE(w.contains(QStringLiteral("runs with %1:").arg(QString::fromLatin1(c.names)))) << w.toStdString();
        EXPECT_TRUE(w.contains(QStringLiteral("bench/pg-bench-server.sh")));
    }
}

// The settings are read from the server itself (the test cluster runs with fsync=off; a bench server with it on).
TEST(BenchDurability, ReadsTheServersSettings)
{
    if (test::pgUrl().isEmpty()) GTEST_SKIP() << "PostgreSQL only";
    test::TestDatabase db(Engine::PostgreSQL);
    Session& s = db.session();
    const bool fsyncOn = s.scalar(QStringLiteral("select current_setting('fsync') = 'on'")).toBool();
    const bool syncOff = s.scalar(QStringLiteral("select current_setting('synchronous_commit') = 'off'")).toBool();
    EXPECT_EQ(bench::durabilityWarning(s).isEmpty(), fsyncOn && !syncOff);
}
