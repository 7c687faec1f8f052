// A set address that does not connect: Lantern says the database's reason and offers a retry; the
// address dialog is only for a desktop without an address.
#include "support/Fakes.h"
#include "LanternTestSupport.h"

#include "lantern/app/LanternCore.h"
#include "lantern/app/LanternLink.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;

TEST(ConnectFailureTest, TheReasonIsShownAndARetryOffered)
{
    TempDesktop temp;
    auto desktop = temp.settings();
    ScriptedPrompter p;
    FakeMachine machine;
    Clock clock;
    QTemporaryDir dir;
    // Nothing listens on port 1: the connection is refused at once.
    LanternLink link(ConnectionUrl::parse(QStringLiteral("postgresql://zembra:pw@127.0.0.1:1/VEZevOZ")),
                     dir.filePath(QStringLiteral("zembraWebOA.ini")));
    LanternCore core(link, p, machine, clock, *desktop);
    int dialogs = 0;
    QStringList reasons;
    bool ended = false;
    core.serverDialog = [&] {
        ++dialogs;
        return false;
    };
    core.connectFailed = [&](const QString& why) {
        reasons << why;
        return reasons.size() < 2;   // one retry, then give up
    };
    core.endProgram = [&] { ended = true; };
    core.lianjie();
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(reasons.size(), 2);
    EXPECT_FALSE(reasons[0].trimmed().isEmpty());
    EXPECT_TRUE(reasons[0].contains(QStringLiteral("127.0.0.1")) || reasons[0].contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << reasons[0].toStdString();
    EXPECT_EQ(core.state().connResult, ConnResult::NotOk);
    EXPECT_TRUE(ended);
}

// Screenshots and tests set no retry: a failed connection ends at once instead of waiting for a person.
TEST(ConnectFailureTest, WithoutAPersonItGivesUpAtOnce)
{
    TempDesktop temp;
    auto desktop = temp.settings();
    ScriptedPrompter p;
    FakeMachine machine;
    Clock clock;
    QTemporaryDir dir;
    LanternLink link(ConnectionUrl::parse(QStringLiteral("postgresql://zembra:pw@127.0.0.1:1/VEZevOZ")),
                     dir.filePath(QStringLiteral("zembraWebOA.ini")));
    LanternCore core(link, p, machine, clock, *desktop);
    core.lianjie();
    EXPECT_EQ(core.state().connResult, ConnResult::NotOk);
    EXPECT_FALSE(link.lastError().isEmpty());
    EXPECT_TRUE(p.shown().isEmpty());
}
