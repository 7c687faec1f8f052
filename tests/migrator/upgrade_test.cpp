/*
 * Checks the schema upgrade on every engine that OA_INSTANTIATE_ENGINES runs UpgradeTest on, plus
 * the script parser with no database. Tests that use SchoolDatabase start from a built school and
 * check its tables, columns, varset seeds, indexes, triggers and score procedures. Tests that use
 * TestDatabase with createBaseTables start from base tables only, then drive UpgradeEngine::run
 * with scripts from UpgradeScript::load, so reruns, failures and one-time seeding can be watched
 * step by step. Snapshot from schema_snapshot.h records columns and varset rows before and after a
 * run, so equality means the rerun changed neither.
 */
#include "common/scores/ScoreRows.h"
#include "TestDb.h"
#include "schema_snapshot.h"
#include "UpgradeEngine.h"
#include "common/config/VarSet.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::test;

namespace {

// Keeps want's order and drops every name that has a case-insensitive match in have. For example,
// want {vname1, vname2} against have {VNAME1} gives {vname2}. Comparing the result with an empty
// list makes a failing EXPECT_EQ print exactly the names that are missing.
QStringList missingFrom(const QStringList& want, const QStringList& have)
{
    QStringList out;
    for (const QString& w : want)
        if (!have.contains(w, Qt::CaseInsensitive)) out << w;
    return out;
}
}  // namespace

class UpgradeTest : public EngineTest {};

TEST_P(UpgradeTest, NewSchoolHasTheWholeSchemaAndStamps)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    const QStringList tables = s.userTables();
    QStringList expected;
    // Every base layout table must exist. Upgrade layout tables are added to the expected list
    // below unless excluded.
    for (const TableLayout& t : Layouts::instance().base()) expected << t.name;
    // The module scripts' tables come only with their modules; the legacy message tables are dropped again.
    QStringList notExpected{QStringLiteral("tongxinJiLu"), QStringLiteral("tongxinJiLuSee"), QStringLiteral("tongxin")};
    // Only the Create steps of the library and newstudent scripts are excluded. Those modules are
    // not run for a new school, so their tables must not be demanded here.
    for (const char* module : {"library", "newstudent"})
        for (const UpgradeStep& st : UpgradeScript::load(QString::fromLatin1(module)).steps)
            if (st.kind == UpgradeStep::Create) notExpected << st.target;
    for (const TableLayout& t : Layouts::instance().upgrade())
        if (!notExpected.contains(t.name, Qt::CaseInsensitive)) expected << t.name;
    EXPECT_EQ(missingFrom(expected, tables), QStringList());
    // Only these two legacy tables are checked as absent. tongxin is just left out of the expected
    // list.
    for (const QString& legacy : {QStringLiteral("tongxinJiLu"), QStringLiteral("tongxinJiLuSee")})
        EXPECT_FALSE(tables.contains(legacy, Qt::CaseInsensitive)) << legacy.toStdString();

    // Columns that only the upgrade adds.
    EXPECT_EQ(missingFrom({QStringLiteral("vname1"), QStringLiteral("vname2")}, s.columns(QStringLiteral("varset"))), QStringList());
    EXPECT_EQ(missingFrom({QStringLiteral("kaohao"), QStringLiteral("专业代码"), QStringLiteral("宿舍楼名称"), QStringLiteral("床位号")},
                          s.columns(QStringLiteral("students"))), QStringList());
    EXPECT_EQ(missingFrom({QStringLiteral("loginType"), QStringLiteral("loginResult"), QStringLiteral("loginDatetime")},
                          s.columns(QStringLiteral("logindata"))), QStringList());
    EXPECT_EQ(missingFrom({QStringLiteral("教导处审批人"), QStringLiteral("审批结果")}, s.columns(QStringLiteral("KaoQinQingJia"))), QStringList());

    EXPECT_EQ(VarSet::value(s, QStringLiteral("Version")), QStringLiteral("5.0x"));
    EXPECT_EQ(VarSet::value(s, QStringLiteral("Version"), QStringLiteral("vname1")), QStringLiteral("数据库V3"));
    EXPECT_EQ(VarSet::value(s, QStringLiteral("OA系统的数据库版本")), QStringLiteral("5.16"));
    // The AllID counter is kept in vid, not vname, so the column is named explicitly. The two list
    // sizes, 8 and 12, are the number of seeded rows for each list.
    EXPECT_EQ(VarSet::value(s, QStringLiteral("AllID"), QStringLiteral("vid")), QStringLiteral("10000000"));
    EXPECT_EQ(VarSet::list(s, QStringLiteral("职称")).size(), 8);
    EXPECT_EQ(VarSet::list(s, QStringLiteral("岗位级别")).size(), 12);
    // The sweep stamp is the server time in style 20.
    const QString stamp = VarSet::value(s, QStringLiteral("Lantern客户更新时间"));
    // A stamp such as 2026-09-01 08:00:00 has 10 date characters, a space and 8 time characters,
    // 19 in all, which is the yyyy-MM-dd hh:mm:ss layout parsed below.
    EXPECT_EQ(stamp.size(), 19);
    EXPECT_TRUE(QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid()) << stamp.toStdString();
    // The view sums a subject group.
    EXPECT_NO_THROW(s.rows(QStringLiteral("select * from mark")));
}

TEST_P(UpgradeTest, RerunAddsOnlyMissingRowsAndTheStamp)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    // AllID's vid is part of the varset snapshot, so if the rerun reset the counter, after.varset
    // would differ from before.varset.
    s.incid(QStringLiteral("AllID"));        // counters move on between upgrades; a rerun must not reset them
    const Snapshot before = snapshot(s);
    // The snapshot was taken before these two edits. For varset to match it again, the rerun has
    // to put back the deleted 职称 row and the earlier Version value.
    s.exec(QStringLiteral("delete from varset where name='职称' and vname='其他'"));
    s.exec(QStringLiteral("update varset set vname='5.0' where name='Version'"));
    UpgradeEngine e(s);
    e.run(UpgradeScript::load(QStringLiteral("v3")));
    e.run(UpgradeScript::load(QStringLiteral("v5")));
    e.stampRelease();
    const Snapshot after = snapshot(s);
    // Row counts were not recorded (withCounts is false), so only columns and varset are compared.
    EXPECT_EQ(after.columns, before.columns);
    EXPECT_EQ(after.varset, before.varset);
}

// Starts from base tables with zuoyebuzhiFile dropped, so the v3 step that names that table fails
// without a trap and run throws UpgradeError.
TEST_P(UpgradeTest, UntrappedFailureStopsWithTheDatabaseErrorAndNoStamp)
{
    TestDatabase db(GetParam());
    Session& s = db.session();
    UpgradeEngine::createBaseTables(s);
    s.execRaw(QStringLiteral("DROP TABLE zuoyebuzhiFile"));
    UpgradeEngine e(s);
    QStringList seen;
    e.setProgress([&](int, int, const UpgradeStep& st, const StepOutcome&) { seen << st.describe(); });
    try {
        e.run(UpgradeScript::load(QStringLiteral("v3")));
        FAIL() << "the upgrade went on without zuoyebuzhiFile";
    } catch (const UpgradeError& err) {
        // step() must name the failing step's table, and message() must carry the database's own
        // error text mentioning it. Both are compared without regard to case.
        EXPECT_TRUE(err.step().contains(QStringLiteral("zuoyebuzhiFile"), Qt::CaseInsensitive)) << err.step().toStdString();
        EXPECT_TRUE(err.message().contains(QStringLiteral("zuoyebuzhifile"), Qt::CaseInsensitive)) << err.message().toStdString();
    }
    // Version's vname1 is not set to the V3 value, so a failed run leaves no stamp. The progress
    // callback has still fired for the steps reached before the failure.
    EXPECT_NE(VarSet::value(s, QStringLiteral("Version"), QStringLiteral("vname1")), QStringLiteral("数据库V3"));
    EXPECT_FALSE(seen.isEmpty());
    // Steps after the failure did not run.
    EXPECT_FALSE(s.tableExists(QStringLiteral("tongxinMeg")));
}

// The teachergroup row is inserted with no GroupID. v3 must then give it 100.
TEST_P(UpgradeTest, GroupsWithoutIdGet100AndCountersAreSeededOnce)
{
    TestDatabase db(GetParam());
    Session& s = db.session();
    UpgradeEngine::createBaseTables(s);
    s.exec(QStringLiteral("insert into teachergroup(owner,groupname,tname) values('admin','行政','陈国华')"));
    UpgradeEngine e(s);
    e.run(UpgradeScript::load(QStringLiteral("v3")));
    EXPECT_EQ(s.scalar(QStringLiteral("select GroupID from teacherGroup")).toInt(), 100);
    // After imgID is moved to 777, a second v3 run must leave that value alone and still leave a
    // single imgID row, so seeding only adds names that are missing.
    s.exec(QStringLiteral("update varset set vid=777 where name='imgID'"));
    e.run(UpgradeScript::load(QStringLiteral("v3")));
    EXPECT_EQ(VarSet::value(s, QStringLiteral("imgID"), QStringLiteral("vid")), QStringLiteral("777"));
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from varset where name='imgID'")).toInt(), 1);
}

// Running the library script twice returns its closing message both times, and the snapshots
// match, so the second run adds no table or column and changes no varset row.
TEST_P(UpgradeTest, ModuleScriptsTwiceCreateNothingNewAndSayDone)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    UpgradeEngine e(s);
    EXPECT_EQ(e.run(UpgradeScript::load(QStringLiteral("library"))), QStringLiteral("图书馆数据库部署完成！"));
    const Snapshot once = snapshot(s);
    EXPECT_EQ(e.run(UpgradeScript::load(QStringLiteral("library"))), QStringLiteral("图书馆数据库部署完成！"));
    EXPECT_EQ(snapshot(s), once);
    EXPECT_TRUE(s.tableExists(QStringLiteral("TuShuJieHuan")));
    EXPECT_EQ(e.run(UpgradeScript::load(QStringLiteral("newstudent"))), QStringLiteral("升级数据库【新生报名】顺利完成！"));
    EXPECT_TRUE(s.tableExists(QStringLiteral("stuBaoMing")));
}

TEST_P(UpgradeTest, TriggersKeepWorkLogsAndDocumentsConsistent)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    // Teachers 1 and 2 have show=1 and teacher 3 has show=0. The trigger on the new work log
    // therefore writes exactly two GongZuoRiZhiSee rows, one of them for the author, each pointing
    // at the log's id and marked with the not-yet-read value.
    s.exec(QStringLiteral("insert into Teachers(Tno,tname,TPassWord,powdergroup,show) values('1','乙老师','1','g',1),('2','甲老师','2','g',1),('3','内置','3','g',0)"));
    s.exec(QStringLiteral("insert into GongZuoRiZhi(RiZhitype,title,Tname) values('日志','今天','甲老师')"));
    const auto seen = s.rows(QStringLiteral("select fid,tname,Havesee from GongZuoRiZhiSee order by tname"));
    ASSERT_EQ(seen.size(), 2);   // visible staff only
    const int logId = s.scalar(QStringLiteral("select id from GongZuoRiZhi")).toInt();
    for (const QSqlRecord& r : seen) {
        EXPECT_EQ(r.value(0).toInt(), logId);
        EXPECT_EQ(r.value(2).toString(), QStringLiteral("未查阅"));
    }

    // Documents 7 and 8 each get one file row and one handler row. Deleting document 7 must remove
    // its file and handler rows while leaving both rows of document 8.
    s.exec(QStringLiteral("insert into GongWen(id,标题) values(7,'公文'),(8,'另一份')"));
    s.exec(QStringLiteral("insert into GongWenFile(fID,FileName) values(7,'a.doc'),(8,'b.doc')"));
    s.exec(QStringLiteral("insert into GongWenSee(fid,处理人) values(7,'甲老师'),(8,'乙老师')"));
    s.exec(QStringLiteral("delete from GongWen where id=7"));
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from GongWenFile")).toInt(), 1);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from GongWenSee where fid=7")).toInt(), 0);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from GongWenSee where fid=8")).toInt(), 1);
}

TEST_P(UpgradeTest, ScoreRowProcedures)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    const QString ins = QStringLiteral(
        "insert into students(Years,grade,class,Number,Uname,sex,jifen,是否离校,shishihao,zuoweihao,tongyibianhao) "
        "values('2026-2027','初一级',:class,:number,:uname,'男','是',:left,:room,:seat,:tyb)");
    struct Kid { const char* cls; int number; const char* name; const char* left; const char* room; int seat; };
    // Three students are in 01班, but 丙 has left (是), and 丁 sits alone in 02班 and room 第02试室.
    const Kid kids[] = {{"01班", 1, "甲", "", "第01试室", 1}, {"01班", 2, "乙", "", "第01试室", 2},
                        {"01班", 3, "丙", "是", "第01试室", 3}, {"02班", 1, "丁", "", "第02试室", 1}};
    for (const auto& k : kids)
        s.exec(ins, {{QStringLiteral("class"), QString::fromUtf8(k.cls)}, {QStringLiteral("number"), k.number},
                     {QStringLiteral("uname"), QString::fromUtf8(k.name)}, {QStringLiteral("left"), QString::fromUtf8(k.left, int(strlen(k.left)))},
                     {QStringLiteral("room"), QString::fromUtf8(k.room)}, {QStringLiteral("seat"), k.seat},
                     {QStringLiteral("tyb"), QStringLiteral("T%1").arg(k.number)}});
    // The procedure is called twice for 01班 语文. Only 甲 and 乙 get rows, because 丙 has left, and the
    // second call adds nothing, so the count is 2.
    putstutoscore(s, QStringLiteral("2026-2027"), QStringLiteral("初一级"), QStringLiteral("01班"), QStringLiteral("语文"), QStringLiteral("期中考试"));
    putstutoscore(s, QStringLiteral("2026-2027"), QStringLiteral("初一级"), QStringLiteral("01班"), QStringLiteral("语文"), QStringLiteral("期中考试"));
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from stuscore")).toInt(), 2);   // 丙 has left; no second rows
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from stuscore where score is null and jifen='是' and tongyibianhao='T1'")).toInt(), 1);

    // A room: 甲 already has a row for this exam and subject, 乙 gets one.
    shiShiPutstutoscore(s, QStringLiteral("2026-2027"), QStringLiteral("初一级"), QStringLiteral("第01试室"), QStringLiteral("数学"), QStringLiteral("期中考试"));
    // Room 第01试室 holds 甲, 乙 and 丙, but 丙 has left, so the room call makes 2 数学 rows.
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from stuscore where subject='数学'")).toInt(), 2);
    // Deleting 乙's 数学 row and calling again brings the total back to 2 with one row for 乙, so 甲's
    // existing row is not duplicated.
    s.exec(QStringLiteral("delete from stuscore where subject='数学' and Uname='乙'"));
    shiShiPutstutoscore(s, QStringLiteral("2026-2027"), QStringLiteral("初一级"), QStringLiteral("第01试室"), QStringLiteral("数学"), QStringLiteral("期中考试"));
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from stuscore where subject='数学'")).toInt(), 2);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from stuscore where subject='数学' and Uname='乙'")).toInt(), 1);
    // Another room's students are not touched.
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from stuscore where Uname='丁'")).toInt(), 0);
}

// The gap query takes the smallest id whose successor is missing, plus one. {1,2,4}: 2 and 4 lack
// a successor, so the answer is 3. {1,2,3}: only 3 does, so the answer is 4. {2,3}: the query
// would give 4, but id 1 is free, so the lambda returns 1. {} also gives 1.
TEST_P(UpgradeTest, PresenceGapQuery)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    const QString gap = QStringLiteral(
        "SELECT MIN(a.id) + 1 AS newID  FROM tongxinV5 a LEFT OUTER JOIN        tongxinV5  b ON a.id = b.id - 1     WHERE (b.id IS NULL)");
    // The lowest free id: the gap query, and 1 when no row holds id 1.
    auto next = [&]() {
        if (s.rows(QStringLiteral("select id from tongxinV5 where id=1")).isEmpty()) return 1;
        return s.scalar(gap).toInt();
    };
    struct Case { QList<int> ids; int next; } cases[] = {{{1, 2, 4}, 3}, {{}, 1}, {{2, 3}, 1}, {{1, 2, 3}, 4}};
    for (const auto& c : cases) {
        // The table is emptied for each case, so the ids of one case never leak into the next.
        s.exec(QStringLiteral("delete from tongxinV5"));
        for (int id : c.ids)
            s.exec(QStringLiteral("insert into tongxinV5(id,Tname,状态) values(:id,:t,'3')"), {{QStringLiteral("id"), id}, {QStringLiteral("t"), QStringLiteral("老师%1").arg(id)}});
        EXPECT_EQ(next(), c.next);
    }
}

OA_INSTANTIATE_ENGINES(UpgradeTest);

// No database is needed here: all four named scripts must load with at least one step and a
// closing message, and v3's and v5's messages are checked exactly.
TEST(UpgradeScripts, AllParseAndNameKnownTables)
{
    for (const char* name : {"v3", "v5", "library", "newstudent"}) {
        const UpgradeScript s = UpgradeScript::load(QString::fromLatin1(name));
        EXPECT_FALSE(s.steps.isEmpty()) << name;
        EXPECT_FALSE(s.closingMessage().isEmpty()) << name;
    }
    EXPECT_EQ(UpgradeScript::load(QStringLiteral("v3")).closingMessage(), QStringLiteral("升级数据库V3顺利完成！"));
    EXPECT_EQ(UpgradeScript::load(QStringLiteral("v5")).closingMessage(), QStringLiteral("升级数据库V5顺利完成！"));
}

TEST(UpgradeScripts, MalformedLinesNameTheLine)
{
    struct Case { const char* text; const char* where; } cases[] = {
        {"seed 职称\nfrobnicate x\n", "t:2"},
        {"create NoSuchTable\n", "t:1"},
        {"seed x | vid=1\ngroup {\nsql delete from varset\n", "t:2"},
        {"}\n", "t:1"},
        {"addcolumn students\n", "t:1"},
        {"seed key | novalue\n", "t:1"},
    };
    for (const auto& c : cases) {
        try {
            UpgradeScript::parse(QStringLiteral("t"), QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromLatin1(c.where))) << e.what();
        }
    }
}

TEST(UpgradeScripts, StepsCarryTrapsAndGroups)
{
    const UpgradeScript s = UpgradeScript::parse(QStringLiteral("t"), QStringLiteral(
        "seedlist 职称 | vid=1 | vname=小学二级教师\n"
        "t addcolumn bbszhuti noname varchar(15)\n"
        "group {\n"
        "addcolumn students 专业代码 varchar(50) DEFAULT ''\n"
        "sql UPDATE students  SET 专业代码=''  WHERE 专业代码 IS NULL \n"
        "}\n"
        "drop table tongxin\n"
        "message 完成\n"));
    // Eight lines give six steps: the group's two brace lines make no step, and the message line
    // is both the sixth step and the closing message.
    ASSERT_EQ(s.steps.size(), 6);
    EXPECT_EQ(s.steps[0].kind, UpgradeStep::SeedList);
    EXPECT_FALSE(s.steps[0].trapped);
    // The leading t marks the second step as trapped, and the two statements inside the braces
    // share one group index of 0 or more. The text after DEFAULT is kept as raw SQL.
    EXPECT_TRUE(s.steps[1].trapped);
    EXPECT_EQ(s.steps[2].group, s.steps[3].group);
    EXPECT_GE(s.steps[2].group, 0);
    EXPECT_EQ(s.steps[2].columns.first().defaultSql, QStringLiteral("''"));
    EXPECT_TRUE(s.steps[4].trapped);   // drops are always trapped
    EXPECT_EQ(s.closingMessage(), QStringLiteral("完成"));
}

// The per-row lookups of imports and score entry rely on these; a trapped step must not lose them quietly.
TEST_P(UpgradeTest, NewSchoolHasTheLookupIndexes)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    // SQLite lists indexes in sqlite_master and is matched on the lower-cased name. PostgreSQL is
    // asked through pg_indexes in the current schema. Each of the six names must occur exactly
    // once.
    const QString sql = GetParam() == Engine::SQLite
        ? QStringLiteral("select count(*) from sqlite_master where type='index' and lower(name)=:n")
        : QStringLiteral("select count(*) from pg_indexes where indexname=:n and schemaname=current_schema()");
    for (const char* name : {"ix_students_class", "ix_students_tongyibianhao", "ix_students_kaohao", "ix_stuscore_student",
                             "ix_tongxinmeg_receiver", "ix_tongxinmegnew_receiver"})
        EXPECT_EQ(s.scalar(sql, {{QStringLiteral("n"), QString::fromLatin1(name)}}).toInt(), 1) << name;
}

// Every Lantern runs this query every 3 s; with a queue of rows waiting for members who are away it must
// still look at the own rows only.
TEST_P(UpgradeTest, IdleMessagePollReadsTheQueueThroughItsIndex)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    const bool pg = GetParam() == Engine::PostgreSQL;
    // 3000 queued rows, each for a different absent receiver and none for 教师2, so a scan of the
    // whole table would be costly and the planner should choose the receiver index.
    s.execRaw(pg ? QStringLiteral("insert into tongxinMegNew(Mid,Tid,发送人,接收人) select i, 1, '教师1', '离开的同事'||i "
                                  "from generate_series(1,3000) i")
                 : QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                                  "insert into tongxinMegNew(Mid,Tid,发送人,接收人) select i, 1, '教师1', '离开的同事'||i from n"));
    // ANALYZE refreshes the table's statistics, so the planner judges the 3000 new rows by their
    // real distribution.
    s.execRaw(QStringLiteral("analyze tongxinMegNew"));
    // The query as the poll sends it, with its parameter; EXPLAIN itself cannot be prepared on PostgreSQL.
    const QString poll = QStringLiteral("select Tid,发送人 from tongxinMegNew  where   接收人=%1  group by Tid,发送人 ");
    // On PostgreSQL the poll is prepared with a varchar parameter, and EXPLAIN EXECUTE plans it
    // with a parameter value, as the poll sends it. On SQLite the value is put in as a literal.
    if (pg) s.execRaw(QStringLiteral("prepare poll(varchar) as ") + poll.arg(QStringLiteral("$1")));
    QSqlQuery q(s.database());
    ASSERT_TRUE(q.exec(pg ? QStringLiteral("explain execute poll('教师2')")
                          : QStringLiteral("explain query plan ") + poll.arg(QStringLiteral("'教师2'"))));
    QString plan;
    while (q.next()) plan += q.value(q.record().count() - 1).toString() + QLatin1Char('\n');
    EXPECT_TRUE(plan.contains(QStringLiteral("ix_tongxinmegnew_receiver"), Qt::CaseInsensitive)) << plan.toStdString();
}
