// Writers on one database wait for each other instead of failing, and a lock taken for a transaction makes
// two desktops take turns.
#include "TestDb.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace oa;
using namespace oa::test;

namespace {

class SessionWritersTest : public EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        s().execRaw(QStringLiteral("CREATE TABLE varset (name varchar(50), vid integer, vname varchar(200), vname1 varchar(200), vname2 varchar(200), shuoming varchar(200))"));
        s().execRaw(QStringLiteral("CREATE TABLE msg (mid integer, body varchar(50))"));
        s().exec(QStringLiteral("insert into varset(name,vid) values('AllID',10000000)"));
    }
    Session& s() { return db->session(); }
    std::unique_ptr<TestDatabase> db;
};

}  // namespace

// Four senders, each drawing a message number and writing the message in one transaction (as a chat send
// does): every call succeeds and every number is drawn once. A transaction that read before it wrote used
// to fail at once with "database is locked" on SQLite.
TEST_P(SessionWritersTest, ConcurrentSendersAllSucceed)
{
    constexpr int kSenders = 4;
    constexpr int kEach = 60;
    std::atomic<int> failed{0};
    std::vector<std::vector<int>> ids(kSenders);
    std::vector<QString> firstError(kSenders);
    std::vector<std::thread> threads;
    for (int t = 0; t < kSenders; ++t)
        threads.emplace_back([&, t] {
            auto session = db->open();
            for (int i = 0; i < kEach; ++i) {
                try {
                    Transaction tx(*session);
                    // A read first, as the chat window's statements do before they write.
                    session->scalar(QStringLiteral("select count(*) from msg"));
                    const int mid = session->incid(QStringLiteral("AllID"));
                    session->exec(QStringLiteral("insert into msg(mid,body) values(:m,'hi')"), {{QStringLiteral("m"), mid}});
                    tx.commit();
                    ids[t].push_back(mid);
                } catch (const DbError& e) {
                    if (firstError[t].isEmpty()) firstError[t] = e.message();
                    ++failed;
                }
            }
        });
    for (auto& th : threads) th.join();
    for (const QString& e : firstError)
        if (!e.isEmpty()) ADD_FAILURE() << e.toStdString();
    EXPECT_EQ(failed.load(), 0);
    std::set<int> all;
    for (const auto& v : ids) all.insert(v.begin(), v.end());
    EXPECT_EQ(int(all.size()), kSenders * kEach);
    EXPECT_EQ(s().scalar(QStringLiteral("select count(*) from msg")).toInt(), kSenders * kEach);
}

// A second desktop asking for the same lock waits until the first one's transaction ends.
TEST_P(SessionWritersTest, ALockForATransactionMakesTheSecondWait)
{
    auto other = db->open();
    std::atomic<bool> holding{false}, released{false}, secondGotIt{false};
    bool gotBeforeRelease = false;
    std::thread second;
    {
        Transaction tx(s());
        s().lockForTransaction(QStringLiteral("stuscore:期中考试"));
        holding = true;
        second = std::thread([&] {
            auto mine = db->open();
            Transaction t2(*mine);
            mine->lockForTransaction(QStringLiteral("stuscore:期中考试"));
            gotBeforeRelease = !released.load();
            secondGotIt = true;
            t2.commit();
        });
        QThread::msleep(300);
        EXPECT_FALSE(secondGotIt.load());
        released = true;
        tx.commit();
    }
    second.join();
    EXPECT_TRUE(secondGotIt.load());
    EXPECT_FALSE(gotBeforeRelease);
    // Another name does not wait.
    Transaction a(s());
    s().lockForTransaction(QStringLiteral("stuscore:期末考试"));
    if (GetParam() != Engine::SQLite) {
        Transaction b(*other);
        other->lockForTransaction(QStringLiteral("stuscore:期中考试"));
        b.commit();
    }
    a.commit();
}

TEST_P(SessionWritersTest, SavepointsUndoOnlyWhatCameAfter)
{
    Transaction tx(s());
    s().exec(QStringLiteral("insert into msg(mid,body) values(1,'kept')"));
    s().savepoint(QStringLiteral("p"));
    s().exec(QStringLiteral("insert into msg(mid,body) values(2,'undone')"));
    EXPECT_THROW(s().exec(QStringLiteral("insert into nowhere values(1)")), DbError);
    s().rollbackToSavepoint(QStringLiteral("p"));
    s().exec(QStringLiteral("insert into msg(mid,body) values(3,'after')"));
    tx.commit();
    EXPECT_EQ(s().scalar(QStringLiteral("select count(*) from msg")).toInt(), 2);
    EXPECT_EQ(s().scalar(QStringLiteral("select sum(mid) from msg")).toInt(), 4);
}

OA_INSTANTIATE_ENGINES(SessionWritersTest);
