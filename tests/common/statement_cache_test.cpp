// Statements bound by position and prepared once per connection: the cache hands a statement out again only
// when nobody holds it, a statement left mid-result does not keep an old view of the data, and a statement
// prepared before its table changed or before the connection was reopened is prepared again.
#include "TestDb.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::test;

namespace {

class StatementCacheTest : public EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        s().execRaw(QStringLiteral("CREATE TABLE t (x integer, 名称 varchar(20))"));
        for (int i = 1; i <= 3; ++i)
            s().exec(QStringLiteral("insert into t(x, 名称) values(:x, :名称)"),
                     {{QStringLiteral("x"), i}, {QStringLiteral("名称"), QStringLiteral("第%1").arg(i)}});
    }
    Session& s() { return db->session(); }
    int count() { return s().scalar(QStringLiteral("select count(*) from t")).toInt(); }
    // Server-side prepared statements of this connection (PostgreSQL); -1 elsewhere.
    int serverPrepared()
    {
        if (GetParam() != Engine::PostgreSQL) return -1;
        QSqlQuery q(s().database());
        return q.exec(QStringLiteral("select count(*) from pg_prepared_statements")) && q.next() ? q.value(0).toInt() : -2;
    }
    std::unique_ptr<TestDatabase> db;
};

}  // namespace

TEST_P(StatementCacheTest, BindsByPositionAndByNameInAnyCase)
{
    Statement st(s(), QStringLiteral("select count(*) from t where x >= :lo and x <= :hi and 名称 <> :名称"));
    ASSERT_EQ(st.parameterCount(), 3);
    st.bindAt(0, 2).bindAt(1, 3).bindAt(2, QStringLiteral("第3")).exec();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toInt(), 1);
    st.query().finish();
    st.bind(QStringLiteral("LO"), 1).exec();  // the other two keep their values
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value(0).toInt(), 2);
}

TEST_P(StatementCacheTest, PositionOutOfRangeAndUnboundPlaceholderAreErrors)
{
    Statement st(s(), QStringLiteral("select x from t where x = :x or x = :y"));
    try {
        st.bindAt(2, 1);
        FAIL() << "position 2 of 2 was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("out of range"))) << e.message().toStdString();
    }
    st.bindAt(0, 1);
    try {
        st.exec();
        FAIL() << "ran with :y unbound";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("parameter :y has no value"));
    }
}

TEST_P(StatementCacheTest, ARepeatedStatementIsPreparedOnceAndGivesEachCallItsOwnValues)
{
    const QString sql = QStringLiteral("select 名称 from t where x = :x");
    const int before = s().cachedStatements();
    const int serverBefore = serverPrepared();
    for (int round = 0; round < 3; ++round)
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(s().scalar(sql, {{QStringLiteral("x"), i}}).toString(), QStringLiteral("第%1").arg(i));
    EXPECT_EQ(s().cachedStatements(), before + 1);
    if (GetParam() == Engine::PostgreSQL) EXPECT_EQ(serverPrepared(), serverBefore + 1);
}

TEST_P(StatementCacheTest, AStatementHeldByOneCallerIsNotHandedToAnother)
{
    const QString sql = QStringLiteral("select x from t where x >= :x order by x");
    Statement held(s(), sql);
    held.bind(QStringLiteral("x"), 3);
    // Meanwhile the same text runs elsewhere with its own value: it gets a statement of its own.
    EXPECT_EQ(s().rows(sql, {{QStringLiteral("x"), 1}}).size(), 3);
    EXPECT_EQ(s().rows(sql, {{QStringLiteral("x"), 2}}).size(), 2);
    held.exec();
    QList<int> xs;
    while (held.next()) xs << held.value(0).toInt();
    EXPECT_EQ(xs, QList<int>{3});
}

TEST_P(StatementCacheTest, AStatementLeftMidResultDoesNotHideLaterWritesOfAnotherDesktop)
{
    const QString sql = QStringLiteral("select x from t order by x");
    {
        Statement st = s().exec(sql);
        ASSERT_TRUE(st.next());  // one row read, the rest left
    }
    auto other = db->open();
    other->exec(QStringLiteral("insert into t(x, 名称) values(4, '第4')"));
    EXPECT_EQ(s().rows(sql).size(), 4);
    // And the table can be dropped: no statement of this connection is left running on it.
    s().execRaw(QStringLiteral("DROP TABLE t"));
}

TEST_P(StatementCacheTest, ASelectStarPreparedBeforeItsTableGainedAColumnReadsTheNewColumn)
{
    const QString sql = QStringLiteral("select * from t where x = :x");
    ASSERT_EQ(s().rows(sql, {{QStringLiteral("x"), 1}}).first().count(), 2);
    {
        auto other = db->open();  // the Migrator upgrades the table while this desktop runs
        other->execRaw(QStringLiteral("ALTER TABLE t ADD COLUMN y varchar(10)"));
        other->exec(QStringLiteral("update t set y='新'"));
    }
    const auto r = s().rows(sql, {{QStringLiteral("x"), 1}});
    ASSERT_EQ(r.size(), 1);
    ASSERT_EQ(r.first().count(), 3);
    EXPECT_EQ(r.first().value(QStringLiteral("y")).toString(), QStringLiteral("新"));
    // The same connection's own change too.
    s().execRaw(QStringLiteral("ALTER TABLE t ADD COLUMN z integer"));
    EXPECT_EQ(s().rows(sql, {{QStringLiteral("x"), 1}}).first().count(), 4);
}

TEST_P(StatementCacheTest, StatementsWorkAfterTheConnectionIsClosedAndOpenedAgain)
{
    const QString sql = QStringLiteral("select 名称 from t where x = :x");
    EXPECT_EQ(s().scalar(sql, {{QStringLiteral("x"), 2}}).toString(), QStringLiteral("第2"));
    for (const bool told : {true, false}) {
        QSqlDatabase handle = s().database();
        if (told) s().clearStatementCache();
        handle.close();
        ASSERT_TRUE(handle.open());
        if (GetParam() == Engine::PostgreSQL && !db->url().schema.isEmpty())
            s().execRaw(QStringLiteral("SET search_path TO \"%1\"").arg(db->url().schema));
        EXPECT_EQ(s().scalar(sql, {{QStringLiteral("x"), 3}}).toString(), QStringLiteral("第3")) << "told " << told;
        s().exec(QStringLiteral("insert into t(x, 名称) values(:x, :名称)"), {{QStringLiteral("x"), 9}, {QStringLiteral("名称"), QStringLiteral("九")}});
    }
    EXPECT_EQ(count(), 5);
}

// The reopened connection often gets its handle at the very address of the closed one; statements prepared
// on the old connection must not be handed out again, also where the first use is inside a transaction (a
// refused statement there cannot be sent again).
TEST_P(StatementCacheTest, AfterAReopenTheFirstStatementInATransactionIsPreparedOnTheNewConnection)
{
    const QString sql = QStringLiteral("select 名称 from t where x = :x");
    EXPECT_EQ(s().scalar(sql, {{QStringLiteral("x"), 2}}).toString(), QStringLiteral("第2"));
    for (int round = 0; round < 3; ++round) {
        QSqlDatabase handle = s().database();
        handle.close();
        EXPECT_THROW(Transaction{s()}, DbError) << "a save tried while the server is away";
        ASSERT_TRUE(handle.open());
        if (GetParam() == Engine::PostgreSQL && !db->url().schema.isEmpty())
            s().execRaw(QStringLiteral("SET search_path TO \"%1\"").arg(db->url().schema));
        Transaction tx(s());
        EXPECT_EQ(s().scalar(sql, {{QStringLiteral("x"), 3}}).toString(), QStringLiteral("第3")) << "round " << round;
        tx.commit();
    }
}

OA_INSTANTIATE_ENGINES(StatementCacheTest);
