#include "TestDb.h"
#include "common/config/VarSet.h"
#include "common/db/TextWidthGuard.h"

#include <QThread>
#include <gtest/gtest.h>
#include <set>

using namespace oa;
using namespace oa::test;

class SessionTest : public EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        s().execRaw(QStringLiteral("CREATE TABLE varset (name varchar(50), vid integer, vname varchar(200), vname1 varchar(200), vname2 varchar(200), shuoming varchar(200))"));
        s().execRaw(QStringLiteral("CREATE TABLE 试卷 (id integer, 试卷名称 varchar(50), 日期 %1, 分数 %2)")
                        .arg(GetParam() == Engine::SQLite ? QStringLiteral("DATETIME") : QStringLiteral("timestamp(3)"),
                             GetParam() == Engine::SQLite ? QStringLiteral("REAL") : QStringLiteral("double precision")));
    }
    Session& s() { return db->session(); }
    std::unique_ptr<TestDatabase> db;
};

TEST_P(SessionTest, ChineseParameterNamesAndRepeatedNames)
{
    s().exec(QStringLiteral("insert into 试卷(id,试卷名称,分数) values(:编号,:试卷名称,:分数)"),
             {{QStringLiteral("编号"), 1}, {QStringLiteral("试卷名称"), QStringLiteral("期中考试")}, {QStringLiteral("分数"), 95.5}});
    const auto r = s().rows(QStringLiteral("select * from 试卷 where 试卷名称=:试卷名称 or 试卷名称=:试卷名称"),
                            {{QStringLiteral("试卷名称"), QStringLiteral("期中考试")}});
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value(QStringLiteral("试卷名称")).toString(), QStringLiteral("期中考试"));
    EXPECT_DOUBLE_EQ(r.first().value(QStringLiteral("分数")).toDouble(), 95.5);
}

TEST_P(SessionTest, ValueWithQuotesIsOneValue)
{
    const QString nasty = QStringLiteral("O'Brien'); delete from 试卷; --");
    s().exec(QStringLiteral("insert into 试卷(id,试卷名称) values(1,:n)"), {{QStringLiteral("n"), nasty}});
    EXPECT_EQ(s().scalar(QStringLiteral("select 试卷名称 from 试卷")).toString(), nasty);
}

TEST_P(SessionTest, MissingParameterIsAnError)
{
    EXPECT_THROW(s().exec(QStringLiteral("select * from 试卷 where id=:id")), DbError);
}

TEST_P(SessionTest, RefusedStatementCarriesTheDatabaseMessage)
{
    try {
        s().exec(QStringLiteral("select * from no_such_table"));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"))) << e.message().toStdString();
    }
}

TEST_P(SessionTest, DateTimesRoundTripAndServerClock)
{
    const QDateTime when(QDate(2026, 9, 1), QTime(8, 30, 15));
    s().exec(QStringLiteral("insert into 试卷(id,日期) values(1,:d)"), {{QStringLiteral("d"), when}});
    EXPECT_EQ(toDateTime(s().scalar(QStringLiteral("select 日期 from 试卷"))), when);
    EXPECT_EQ(s().scalar(QStringLiteral("select count(*) from 试卷 where 日期 < getdate()")).toInt(), 1);
    const QDateTime now = s().serverNow();
    ASSERT_TRUE(now.isValid());
    EXPECT_LT(std::abs(now.secsTo(QDateTime::currentDateTime())), 120);
}

TEST_P(SessionTest, TransactionRollsBackUnlessCommitted)
{
    {
        Transaction tx(s());
        s().exec(QStringLiteral("insert into 试卷(id) values(1)"));
    }
    EXPECT_EQ(s().scalar(QStringLiteral("select count(*) from 试卷")).toInt(), 0);
    {
        Transaction tx(s());
        s().exec(QStringLiteral("insert into 试卷(id) values(2)"));
        tx.commit();
    }
    EXPECT_EQ(s().scalar(QStringLiteral("select count(*) from 试卷")).toInt(), 1);
}

TEST_P(SessionTest, ProbeReadsColumnsOfAnEmptyOrMissingTable)
{
    const QStringList cols = s().columns(QStringLiteral("试卷"));
    EXPECT_EQ(cols.size(), 4);
    EXPECT_TRUE(cols.contains(QStringLiteral("试卷名称")));
    EXPECT_TRUE(s().columns(QStringLiteral("no_such_table")).isEmpty());
    EXPECT_TRUE(s().userTables().contains(QStringLiteral("试卷")));
}

TEST_P(SessionTest, IncidHandsOutIncreasingValues)
{
    s().exec(QStringLiteral("insert into varset(name,vid,vname,shuoming) values('AllID',10000000,'1','自动ID')"));
    EXPECT_EQ(s().incid(QStringLiteral("AllID")), 10000001);
    EXPECT_EQ(s().incid(QStringLiteral("AllID")), 10000002);
    EXPECT_THROW(s().incid(QStringLiteral("NoSuchCounter")), DbError);
}

TEST_P(SessionTest, IncidIsDistinctAcrossConcurrentDesktops)
{
    s().exec(QStringLiteral("insert into varset(name,vid,vname,shuoming) values('AllID',10000000,'1','自动ID')"));
    constexpr int kThreads = 6;
    constexpr int kEach = 40;
    std::vector<std::vector<int>> got(kThreads);
    std::vector<std::string> errors(kThreads);
    std::vector<QThread*> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(QThread::create([&, t] {
            try {
                auto own = db->open();   // every desktop has its own connection
                for (int i = 0; i < kEach; ++i) got[t].push_back(own->incid(QStringLiteral("AllID")));
            } catch (const std::exception& e) {
                errors[t] = e.what();
            }
        }));
        threads.back()->start();
    }
    for (QThread* th : threads) {
        th->wait();
        delete th;
    }
    std::set<int> all;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(errors[t], "");
        for (size_t i = 1; i < got[t].size(); ++i) EXPECT_GT(got[t][i], got[t][i - 1]);
        all.insert(got[t].begin(), got[t].end());
    }
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
    EXPECT_EQ(*all.rbegin(), 10000000 + kThreads * kEach);
}

TEST_P(SessionTest, VarSetReading)
{
    s().exec(QStringLiteral("insert into varset(name,vid,vname) values('grade',2,'初二级'),('grade',1,'初一级'),('nowxueqi',0,'2026-2027')"));
    s().exec(QStringLiteral("insert into varset(name,vid,vname,vname1) values('选用系统模块',2,'手机短信','不使用'),('选用系统模块',3,'学校网站',NULL)"));
    EXPECT_EQ(VarSet::list(s(), QStringLiteral("grade")), QStringList({QStringLiteral("初一级"), QStringLiteral("初二级")}));
    EXPECT_EQ(VarSet::value(s(), QStringLiteral("grade")), QStringLiteral("初一级"));
    EXPECT_EQ(VarSet::value(s(), QStringLiteral("nowxueqi")), QStringLiteral("2026-2027"));
    EXPECT_EQ(VarSet::value(s(), QStringLiteral("missing")), QString());
    EXPECT_TRUE(VarSet::list(s(), QStringLiteral("missing")).isEmpty());
    EXPECT_FALSE(VarSet::moduleOn(s(), QStringLiteral("手机短信")));
    EXPECT_TRUE(VarSet::moduleOn(s(), QStringLiteral("学校网站")));   // NULL vname1 reads as empty
    EXPECT_TRUE(VarSet::moduleOn(s(), QStringLiteral("视频考勤")));   // missing row counts as on
}

// A text longer than its column is refused before the engine sees it, with the same words on both engines
// (PostgreSQL would give its raw "value too long", SQLite would store the whole text).
TEST_P(SessionTest, TextLongerThanItsColumnIsRefusedInTheSameWordsEverywhere)
{
    const QString fits(50, QChar(u'题'));
    const QString tooLong(51, QChar(u'题'));
    struct Case {
        const char* name;
        QString sql;
        Params params;
        QString refused;   // empty: stored
    };
    const QString refused = QStringLiteral("【试卷名称】太长：最多 50 个字，现在是 51 个字。没有保存，请改短后再保存。");
    const QList<Case> cases = {
        {"insert fits", QStringLiteral("insert into 试卷(id,试卷名称) values(:id,:名称)"), {{QStringLiteral("id"), 1}, {QStringLiteral("名称"), fits}}, {}},
        {"insert too long", QStringLiteral("insert into 试卷(id,试卷名称) values(:id,:名称)"), {{QStringLiteral("id"), 2}, {QStringLiteral("名称"), tooLong}}, refused},
        {"insert, spaced and with dbo.", QStringLiteral(" insert into dbo.试卷 ( id , 试卷名称 ) values ( :id , :名称 ) "), {{QStringLiteral("id"), 3}, {QStringLiteral("名称"), tooLong}}, refused},
        {"update set too long", QStringLiteral("update 试卷 set 试卷名称 = :名称, 分数=:f where id=:id"), {{QStringLiteral("名称"), tooLong}, {QStringLiteral("f"), 1}, {QStringLiteral("id"), 1}}, refused},
        {"a long text in the where clause is no write", QStringLiteral("update 试卷 set 分数=:f where 试卷名称<>:名称"), {{QStringLiteral("f"), 2}, {QStringLiteral("名称"), tooLong}}, {}},
    };
    for (const Case& c : cases) {
        try {
            s().exec(c.sql, c.params);
            EXPECT_TRUE(c.refused.isEmpty()) << c.name << ": stored";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), c.refused) << c.name;
        }
    }
    EXPECT_EQ(s().scalar(QStringLiteral("select count(*) from 试卷")).toInt(), 1);
    EXPECT_EQ(s().scalar(QStringLiteral("select 试卷名称 from 试卷 where id=1")).toString(), fits);

    // A widened column takes the longer text at once (the widths are read again after DDL).
    if (GetParam() == Engine::PostgreSQL) {
        s().execRaw(QStringLiteral("ALTER TABLE 试卷 ALTER COLUMN 试卷名称 TYPE varchar(60)"));
        EXPECT_NO_THROW(s().exec(QStringLiteral("insert into 试卷(id,试卷名称) values(:id,:名称)"),
                                 {{QStringLiteral("id"), 4}, {QStringLiteral("名称"), tooLong}}));
    }
}

TEST(TextWidthGuardParse, FindsWhichPlaceholderLandsInWhichColumn)
{
    struct Case {
        const char* sql;
        const char* table;
        QList<QPair<int, QString>> pairs;
    };
    const QList<Case> cases = {
        {"insert into gonggaopic(pic,shuoming) values(?,?)", "gonggaopic", {{0, "pic"}, {1, "shuoming"}}},
        {"insert into dbo.gongzi (datetime, Tname, xiangmu, gongzi,label) values (?,?, ?, ?, ?)", "gongzi",
         {{0, "datetime"}, {1, "Tname"}, {2, "xiangmu"}, {3, "gongzi"}, {4, "label"}}},
        {"insert into t(a,b,c,d) values(?, left(?, 3), 'q,r?', ?)", "t", {{0, "a"}, {2, "d"}}},
        {"update  tongxinV5 set 状态=?, 登陆IP = ?, n=n+? where  Tname=?", "tongxinV5", {{0, "状态"}, {1, "登陆IP"}}},
        {"update \"students\" set password=? where id=?", "students", {{0, "password"}}},
        {"select * from t where a=?", "", {}},
        {"insert into t(a,b) select a,b from u where c=?", "", {}},
    };
    for (const Case& c : cases) {
        const auto t = TextWidthGuard::parse(QString::fromUtf8(c.sql));
        EXPECT_EQ(t.table, QString::fromUtf8(c.table)) << c.sql;
        EXPECT_EQ(t.columnOfParam, c.pairs) << c.sql;
    }
}

OA_INSTANTIATE_ENGINES(SessionTest);

TEST(SessionOpen, UnreachableServerAndBadPasswordGiveMessages)
{
    auto url = ConnectionUrl::parse(QStringLiteral("postgresql://zembra:wrong@127.0.0.1:1/VEZevOZ"));
    try {
        Session::open(*url);
        FAIL();
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    if (!pgUrl().isEmpty()) {
        auto bad = ConnectionUrl::parse(pgUrl());
        bad->password = QStringLiteral("not-the-password");
        EXPECT_THROW(Session::open(*bad), DbError);
    }
}

TEST(SessionSqlite, SeesColumnsAddedByAnotherConnection)
{
    TestDatabase db(Engine::SQLite);
    Session& a = db.session();
    a.execRaw(QStringLiteral("CREATE TABLE t (x integer)"));
    a.exec(QStringLiteral("insert into t(x) values(1)"));
    ASSERT_EQ(a.rows(QStringLiteral("select * from t")).first().count(), 1);
    {
        auto b = db.open();   // another desktop upgrades the table
        b->execRaw(QStringLiteral("ALTER TABLE t ADD COLUMN y varchar(10)"));
        b->exec(QStringLiteral("update t set y='新'"));
    }
    const auto r = a.rows(QStringLiteral("select * from t"));
    ASSERT_EQ(r.size(), 1);
    ASSERT_EQ(r.first().count(), 2);
    EXPECT_EQ(r.first().value(QStringLiteral("y")).toString(), QStringLiteral("新"));
}
