/*
 * Seeds a school database for the score tests and reads results back. setList and fillLists write
 * the choice lists into varset, while addPupil and addClass write students. scoreRow, storedScore
 * and logRows read the stuscore and stuscoreJilu tables through the scoreText and fieldText
 * formatting from ScoreCommon. ScoreTest's SetUp creates the database for the engine the test runs
 * with, then fills the lists and adds the class, and every helper works on the fixture's Session.
 * setScore edits stored scores directly, so a test can stage a row before the code under test
 * touches it.
 */
#pragma once
// A small school for the score-entry tests: the choice lists, one class of a few students (and one who left),
// a second class, an exam room, and helpers that read scores and change-log rows back.
#include "TestDb.h"
#include "support/Fakes.h"

#include "common/ui/Prompter.h"
#include "registrar/scores/ScoreCommon.h"

#include <QDateTime>
#include <memory>

namespace oa::scoretest {

inline QString u(const char* s) { return QString::fromUtf8(s); }
// Gives an empty but non-null string, so a bound parameter stores empty text rather than SQL NULL,
// unlike QString().
inline QString e() { return QString::fromLatin1("", 0); }
inline const QString kYear = QStringLiteral("2026-2027");
inline const QString kExam = QStringLiteral("期中考试");
inline const QString kGrade = QStringLiteral("初一级");
inline const QString kClass = QStringLiteral("01班");
inline const QString kSubject = QStringLiteral("数学");
inline const QString kRoom = QStringLiteral("第1试室");
// The fixed time given to FixedClock, so every change-log row a test writes carries the same
// Cdatetime.
inline const QDateTime kNow(QDate(2026, 11, 3), QTime(9, 30, 15));

inline void setList(Session& s, const QString& key, const QStringList& values, const QStringList& vname1 = {})
{
    // Removing the key's old rows first lets a test call setList again to replace a list rather
    // than add to it.
    s.exec(QStringLiteral("delete from varset where name=:name"), {{QStringLiteral("name"), key}});
    // vid counts from 1 in list order. A vname1 list shorter than values pads the rest with empty
    // text, as with TestName, where only the third exam gets a vname1 value.
    for (int i = 0; i < values.size(); ++i)
        s.exec(QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:name,:vid,:vname,:vname1,:sm)"),
               {{QStringLiteral("name"), key}, {QStringLiteral("vid"), i + 1}, {QStringLiteral("vname"), values[i]},
                {QStringLiteral("vname1"), i < vname1.size() ? vname1[i] : e()}, {QStringLiteral("sm"), e()}});
}

inline void fillLists(Session& s)
{
    setList(s, QStringLiteral("xueqi"), {QStringLiteral("2025-2026"), kYear});
    setList(s, QStringLiteral("nowxueqi"), {kYear});
    setList(s, QStringLiteral("TestName"), {kExam, QStringLiteral("期末考试"), QStringLiteral("第一次月考")},
            {e(), e(), QStringLiteral("关闭")});
    setList(s, QStringLiteral("nowtestname"), {kExam});
    setList(s, QStringLiteral("grade"), {kGrade, QStringLiteral("初二级")});
    setList(s, QStringLiteral("class"), {kClass, QStringLiteral("02班")});
    setList(s, QStringLiteral("subject"), {QStringLiteral("语文"), kSubject, QStringLiteral("数学开卷")});
    setList(s, QStringLiteral("shishihao"), {kRoom, QStringLiteral("第2试室")});
}

// The defaults describe a counted pupil who has not left, in kYear and kGrade, with no exam room
// or seat. addPupil turns a null room and an invalid seat into typed SQL NULLs, while left stays
// an empty string.
struct Pupil {
    QString cls;
    int number;
    QString name;
    QString jifen = QStringLiteral("是");
    QString left = QString::fromLatin1("", 0);   // 是否离校
    QString room = QString();
    QVariant seat = QVariant();
    QString years = kYear;
    QString grade = kGrade;
};

inline void addPupil(Session& s, const Pupil& p)
{
    // tongyibianhao is built from T, the class and the number: kClass and 3 give T01班3. Unset room
    // and seat are bound as typed nulls rather than as empty text or zero.
    s.exec(QStringLiteral("insert into students(Years,grade,class,Number,Uname,tongyibianhao,sex,jifen,是否离校,shishihao,zuoweihao) "
                          "values(:y,:g,:c,:n,:u,:t,:sex,:j,:left,:room,:seat)"),
           {{QStringLiteral("y"), p.years}, {QStringLiteral("g"), p.grade}, {QStringLiteral("c"), p.cls},
            {QStringLiteral("n"), p.number}, {QStringLiteral("u"), p.name},
            {QStringLiteral("t"), QStringLiteral("T%1%2").arg(p.cls).arg(p.number)}, {QStringLiteral("sex"), QStringLiteral("男")},
            {QStringLiteral("j"), p.jifen}, {QStringLiteral("left"), p.left},
            {QStringLiteral("room"), p.room.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(p.room)},
            {QStringLiteral("seat"), p.seat.isValid() ? p.seat : QVariant(QMetaType::fromType<int>())}});
}

// 01班: 1 陈一, 2 李二 (not counted), 3 王三, 4 赵四 who left; 02班: 1 黄五.
inline void addClass(Session& s)
{
    addPupil(s, {kClass, 1, QStringLiteral("陈一")});
    addPupil(s, {kClass, 2, QStringLiteral("李二"), QStringLiteral("否")});
    addPupil(s, {kClass, 3, QStringLiteral("王三")});
    addPupil(s, {kClass, 4, QStringLiteral("赵四"), QStringLiteral("否"), QStringLiteral("是")});
    addPupil(s, {QStringLiteral("02班"), 1, QStringLiteral("黄五")});
}

inline ScoreSelection classSelection(const QString& subject = kSubject)
{
    // The last member is left null; the others point at addClass's class in kExam.
    return {kYear, kExam, kGrade, kClass, subject, QString()};
}

// Reads the first column of a one-value query as an int, such as a count(*).
inline int count(Session& s, const QString& sql, const Params& p = {}) { return s.scalar(sql, p).toInt(); }

// The stored score of a student of 01班 in 数学 (invalid QVariant when there is no row).
inline QSqlRecord scoreRow(Session& s, int number, const QString& subject = kSubject, const QString& cls = kClass)
{
    const auto rows = s.rows(QStringLiteral("select * from stuscore where Years=:y and grade=:g and class=:c and "
                                            "TestName=:t and subject=:s and Number=:n"),
                             {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), kGrade}, {QStringLiteral("c"), cls},
                              {QStringLiteral("t"), kExam}, {QStringLiteral("s"), subject}, {QStringLiteral("n"), number}});
    // When several rows match, only the first is returned.
    return rows.isEmpty() ? QSqlRecord() : rows.first();
}

inline QString storedScore(Session& s, int number, const QString& subject = kSubject)
{
    // A missing row yields an empty QSqlRecord, whose value() is an invalid QVariant, and that is
    // what scoreText receives.
    return scoreText(scoreRow(s, number, subject).value(QStringLiteral("score")));
}

inline void setScore(Session& s, int number, const QVariant& score, const QString& upip = QString())
{
    // The where clause names year, class, subject and number but not grade or TestName, so the
    // student's row for every exam of that subject changes. An invalid score and a null upip are
    // written as typed NULLs.
    s.exec(QStringLiteral("update stuscore set score=:sc, upIp=:ip where Years=:y and class=:c and subject=:s and Number=:n"),
           {{QStringLiteral("sc"), score.isValid() ? score : QVariant(QMetaType::fromType<double>())},
            {QStringLiteral("ip"), upip.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(upip)},
            {QStringLiteral("y"), kYear}, {QStringLiteral("c"), kClass}, {QStringLiteral("s"), kSubject}, {QStringLiteral("n"), number}});
}

// newNull records whether newmark was SQL NULL in the table, next to its scoreText form.
struct LogRow {
    QString teacher, student, subject, oldmark, newmark, computer, oldcomputer, years, testname;
    bool newNull;
};

inline QList<LogRow> logRows(Session& s)
{
    QList<LogRow> out;
    // Under FixedClock every row shares one Cdatetime, so oldmark is what orders rows written in
    // one test.
    for (const QSqlRecord& r : s.rows(QStringLiteral("select * from stuscoreJilu order by Cdatetime, oldmark")))
        out.append({fieldText(r.value(QStringLiteral("teacher"))), fieldText(r.value(QStringLiteral("student"))),
                    fieldText(r.value(QStringLiteral("subject"))), scoreText(r.value(QStringLiteral("oldmark"))),
                    scoreText(r.value(QStringLiteral("newmark"))), fieldText(r.value(QStringLiteral("computer"))),
                    fieldText(r.value(QStringLiteral("oldcomputer"))), fieldText(r.value(QStringLiteral("years"))),
                    fieldText(r.value(QStringLiteral("testname"))), r.value(QStringLiteral("newmark")).isNull()});
    return out;
}

// A database with the school above, a desk and a scripted prompter.
class ScoreTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        // GetParam picks the engine, so each score test runs once per engine. The database must
        // exist before s() is called, so it is created first.
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(s());
        addClass(s());
    }
    Session& s() { return db->session(); }

    std::unique_ptr<oa::test::SchoolDatabase> db;
    ScriptedPrompter prompter;
    FixedClock clock{kNow};
    // The desk every score test works from, built fresh for each test with fixed values.
    ScoreDesk desk{QStringLiteral("陈老师"), QStringLiteral("班主任"), QStringLiteral("DESK-A")};
};

}  // namespace oa::scoretest
