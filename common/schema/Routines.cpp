/*
 * Returns the text of named triggers, procedures and a view, plus standalone statements, each for
 * the engine given. Names are matched without letter case, and an unknown name or an engine
 * without that routine gives an empty list. Where an engine needs more than one statement, the
 * list holds them in the order they must run.
 */
#include "common/schema/Routines.h"

// The school database's own triggers, procedures and view, written once per engine. The engine-neutral
// translations live in Dialect; these texts name the school's tables and belong with their layouts.
namespace oa::routines {

QStringList createTrigger(Engine engine, const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("gongzuorizhiinsert")) {
        switch (engine) {
        case Engine::SqlServer:
            // Adds one GongZuoRiZhiSee row for each teacher with show=1, with the id taken from
            // the inserted table as fid.
            return {QStringLiteral(
                "CREATE TRIGGER GongZuoRiZhiInsert ON dbo.GongZuoRiZhi FOR INSERT AS\n"
                "declare @id int\nselect @id=id from inserted\n"
                "insert into GongZuoRiZhisee(fid,tname,Havesee) select @id,tname,'未查阅' from Teachers where show=1 order by tname")};
        case Engine::SQLite:
            // SQLite and PostgreSQL fire once per row and take the id from NEW.
            return {QStringLiteral(
                "CREATE TRIGGER GongZuoRiZhiInsert AFTER INSERT ON GongZuoRiZhi BEGIN "
                "INSERT INTO GongZuoRiZhiSee(fid,tname,Havesee) SELECT NEW.id,tname,'未查阅' FROM Teachers WHERE show=1 ORDER BY tname; END")};
        case Engine::PostgreSQL:
            // The function must exist before the trigger that executes it, so the order of this
            // list matters; CREATE OR REPLACE lets the function text run again.
            return {QStringLiteral(
                        "CREATE OR REPLACE FUNCTION gongzuorizhiinsert_fn() RETURNS trigger AS $$ BEGIN "
                        "INSERT INTO GongZuoRiZhiSee(fid,tname,Havesee) SELECT NEW.id,tname,'未查阅' FROM Teachers WHERE show=1 ORDER BY tname; "
                        "RETURN NEW; END $$ LANGUAGE plpgsql"),
                    QStringLiteral("CREATE TRIGGER GongZuoRiZhiInsert AFTER INSERT ON GongZuoRiZhi FOR EACH ROW EXECUTE FUNCTION gongzuorizhiinsert_fn()")};
        }
    }
    if (n == QLatin1String("delgongwenfile")) {
        switch (engine) {
        case Engine::SqlServer:
            // Deleting a GongWen row removes the GongWenFile and GongWenSee rows whose fid is its
            // id.
            return {QStringLiteral(
                "CREATE TRIGGER delGongWenfile ON dbo.GongWen FOR DELETE AS\n"
                "declare @id int\nselect @id=id from deleted\n"
                "delete from GongWenFile where fid=@id\ndelete from GongWenSee where fid=@id")};
        case Engine::SQLite:
            return {QStringLiteral(
                "CREATE TRIGGER delGongWenfile AFTER DELETE ON GongWen BEGIN "
                "DELETE FROM GongWenFile WHERE fid=OLD.id; DELETE FROM GongWenSee WHERE fid=OLD.id; END")};
        case Engine::PostgreSQL:
            // PostgreSQL ignores the result of an AFTER row trigger, so returning OLD changes
            // nothing.
            return {QStringLiteral(
                        "CREATE OR REPLACE FUNCTION delgongwenfile_fn() RETURNS trigger AS $$ BEGIN "
                        "DELETE FROM GongWenFile WHERE fid=OLD.id; DELETE FROM GongWenSee WHERE fid=OLD.id; "
                        "RETURN OLD; END $$ LANGUAGE plpgsql"),
                    QStringLiteral("CREATE TRIGGER delGongWenfile AFTER DELETE ON GongWen FOR EACH ROW EXECUTE FUNCTION delgongwenfile_fn()")};
        }
    }
    return {};
}

QStringList createProcedure(Engine engine, const QString& name)
{
    // Only SQL Server gets stored procedures. The functions below give these inserts as single
    // statements with named parameters.
    if (engine != Engine::SqlServer) return {};
    const QString n = name.toLower();
    // Adds a stuscore row for the test and subject for each student of the year, grade and class
    // whose leave column is empty and whose number has no row for that test and subject yet. No
    // score column is filled.
    if (n == QLatin1String("putstutoscore"))
        return {QStringLiteral(
            "CREATE PROCEDURE putstutoscore @years varchar(50), @grade varchar(50), @class varchar(50), "
            "@subject varchar(50), @testname varchar(50) AS\n"
            "INSERT INTO stuscore(tongyibianhao,years,testname,grade,class,number,uname,sex,jifen,subject) select "
            "tongyibianhao,years,@testname,grade,class,number,uname,sex,jifen,@subject from students where 是否离校='' "
            "and years=@years and grade=@grade and class=@class and number not in (select number from stuscore where "
            "years=@years and grade=@grade and class=@class and subject=@subject and testname=@testname)")};
    if (n == QLatin1String("shishiputstutoscore"))
        return {QStringLiteral(
            "CREATE PROCEDURE ShiShiputstutoscore @years varchar(50), @grade varchar(50), @Shishihao varchar(50), "
            "@subject varchar(50), @testname varchar(50) AS\n"
            "select * into #gradestudents from students where years=@years and grade=@grade\n"
            "select * into #gradescore from stuscore where years=@years and grade=@grade and subject=@subject\n"
            "INSERT INTO stuscore(tongyibianhao,years,testname,grade,class,number,uname,sex,jifen,subject) select "
            "tongyibianhao,years,@testname,grade,class,number,uname,sex,jifen,@subject from #gradestudents where "
            "是否离校='' and Shishihao=@Shishihao and zuoweihao not in (select s.zuoweihao from #gradestudents s, "
            "#gradescore c where s.years=c.years and s.grade=c.grade and s.class=c.class and s.number=c.number and "
            "s.Uname=c.Uname and s.Shishihao=@Shishihao and c.testname=@testname)")};
    // Increments the varset row named @name and hands its new value back through @id in the same
    // update.
    if (n == QLatin1String("incid"))
        return {QStringLiteral(
            "CREATE PROCEDURE incid @name varchar(50), @id int output AS\n"
            "update varset set @id=vid=vid+1 where name=@name")};
    return {};
}

QString incidStatement(Engine engine)
{
    switch (engine) {
    case Engine::SqlServer:
        // NOCOUNT keeps the update's row count from coming back before the select, so the id is
        // the first result. A name with no varset row updates nothing and selects NULL.
        return QStringLiteral("SET NOCOUNT ON; declare @id int; update varset set @id=vid=vid+1 where name=:name; select @id");
    // With no matching row, RETURNING yields no row at all.
    case Engine::SQLite:
    case Engine::PostgreSQL:
        // One statement: the row lock (PostgreSQL) or the write lock (SQLite) serialises concurrent callers.
        return QStringLiteral("UPDATE varset SET vid=vid+1 WHERE name=:name RETURNING vid");
    }
    return {};
}

QString putstutoscoreSql()
{
    // The "number is not null" test matters: NOT IN over a list that holds a NULL is never true,
    // so without it one stored row with no number would block the insert for the whole class.
    return QStringLiteral(
        "INSERT INTO stuscore(tongyibianhao,years,testname,grade,class,number,uname,sex,jifen,subject) select "
        "tongyibianhao,years,:testname,grade,class,number,uname,sex,jifen,:subject from students where 是否离校='' and "
        "years=:years and grade=:grade and class=:class and number not in (select number from stuscore where "
        "years=:years and grade=:grade and class=:class and subject=:subject and testname=:testname and number is not null)");
}

// The "s.zuoweihao is not null" test keeps one student without a seat number from making NOT IN
// fail for every student of the room.
QString shiShiputstutoscoreSql()
{
    // One statement instead of two temporary tables: students of the room whose seat is not yet taken by a
    // student of that room who already has a row for the exam and subject.
    return QStringLiteral(
        "INSERT INTO stuscore(tongyibianhao,years,testname,grade,class,number,uname,sex,jifen,subject) select "
        "tongyibianhao,years,:testname,grade,class,number,uname,sex,jifen,:subject from students where "
        "years=:years and grade=:grade and 是否离校='' and Shishihao=:shishihao and zuoweihao not in (select "
        "s.zuoweihao from students s, stuscore c where s.years=:years and s.grade=:grade and c.years=s.years and "
        "c.grade=s.grade and c.class=s.class and c.number=s.number and c.Uname=s.Uname and s.Shishihao=:shishihao "
        "and c.subject=:subject and c.testname=:testname and s.zuoweihao is not null)");
}

// Uses SQL Server dbo names. It gives one row per student, test and subject description, with
// scores summed and the lowest stuscore id as iorder; subject shows the shuoming of the matching
// varSet row. Example: rows of 40 and 35 for one student's test and subject give one row with
// score 75.
QString markViewSql()
{
    return QStringLiteral(
        "CREATE VIEW dbo.mark AS SELECT s.TestName, s.years, s.grade, s.number, s.class, s.Uname, s.sex, s.jifen, "
        "SUM(s.score) AS score, v.shuoming AS subject, MIN(s.id) AS iorder FROM dbo.stuscore s INNER JOIN dbo.varSet v "
        "ON s.subject = v.vname WHERE (v.name = 'subject') GROUP BY s.TestName, s.years, s.grade, s.number, s.class, "
        "s.Uname, s.sex, s.jifen, v.shuoming");
}

}  // namespace oa::routines
