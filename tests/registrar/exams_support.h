/*
 * Fills a test database with what the exam windows read: the varset lists, students and stuscore
 * rows, plus a small counting helper. setList rewrites one named list and fillLists sets up every
 * list the windows use, including the subject list, whose shuoming column holds each subject's
 * group. addPupil inserts one student and reads back its id, addGrade builds a grade of numbered
 * students class by class through it, and addScore adds one score row. Callers pass the same
 * Session to each helper, and ExamWindowTest runs fillLists in SetUp before any test body.
 */
#pragma once
// A small school for the exam tests: the lists the exam windows read, students with every kind of 是否离校,
// scores by subject group and question papers.
#include "TestDb.h"

#include "common/db/Session.h"
#include "common/ui/Prompter.h"

#include <QDate>
#include <QVariant>

namespace oa::exams_test {

inline QString u(const char* s) { return QString::fromUtf8(s); }
inline QString empty() { return QString::fromLatin1("", 0); }
inline const QString kYear = QStringLiteral("2026-2027");
inline const QString kExam = QStringLiteral("期中考试");
inline const QString kGrade = QStringLiteral("初一级");

// Deleting first makes a second call replace the list rather than extend it. vid counts from 1 in
// list order, vname1 gets empty(), and a value with no matching shuoming entry also gets empty().
inline void setList(Session& s, const QString& key, const QStringList& values, const QStringList& shuoming = {})
{
    s.exec(QStringLiteral("delete from varset where name=:name"), {{QStringLiteral("name"), key}});
    for (int i = 0; i < values.size(); ++i)
        s.exec(QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:name,:vid,:vname,:vname1,:sm)"),
               {{QStringLiteral("name"), key}, {QStringLiteral("vid"), i + 1}, {QStringLiteral("vname"), values[i]},
                {QStringLiteral("vname1"), empty()}, {QStringLiteral("sm"), i < shuoming.size() ? shuoming[i] : empty()}});
}

// The lists of the exam windows; subjects in groups (数学开卷 adds up with 数学).
inline void fillLists(Session& s)
{
    setList(s, QStringLiteral("xueqi"), {QStringLiteral("2025-2026"), kYear});
    setList(s, QStringLiteral("nowxueqi"), {kYear});
    setList(s, QStringLiteral("TestName"), {QStringLiteral("第一次月考"), kExam, QStringLiteral("期末考试")});
    setList(s, QStringLiteral("nowtestname"), {kExam});
    setList(s, QStringLiteral("grade"), {kGrade, QStringLiteral("初二级")});
    setList(s, QStringLiteral("class"), {QStringLiteral("01班"), QStringLiteral("02班"), QStringLiteral("03班")});
    // The second list pairs with the first by index, so 数学开卷 gets vid 3 and shuoming 数学.
    setList(s, QStringLiteral("subject"), {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("数学开卷"), QStringLiteral("英语")},
            {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("数学"), QStringLiteral("英语")});
    setList(s, QStringLiteral("beikezu"), {QStringLiteral("语文组"), QStringLiteral("数学组")});
}

// A null tyb is written as a NULL tongyibianhao, and a null left as a NULL 是否离校.
struct Pupil {
    QString cls;
    int number;
    QString name;
    QString tyb;
    QVariant left = empty();   // 是否离校: "", "是" or NULL
    QString grade = kGrade;
    QString years = kYear;
};

// Returns the new student's id.
inline int addPupil(Session& s, const Pupil& p)
{
    // sex, jifen, kaohao and memo are fixed or derived from the name, so tests need not supply
    // them.
    s.exec(QStringLiteral("insert into students(Years,grade,class,Number,Uname,tongyibianhao,sex,jifen,是否离校,kaohao,memo) "
                          "values(:y,:g,:c,:n,:u,:t,:sex,:j,:left,:k,:memo)"),
           {{QStringLiteral("y"), p.years}, {QStringLiteral("g"), p.grade}, {QStringLiteral("c"), p.cls},
            {QStringLiteral("n"), p.number}, {QStringLiteral("u"), p.name},
            {QStringLiteral("t"), p.tyb.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(p.tyb)},
            {QStringLiteral("sex"), QStringLiteral("男")}, {QStringLiteral("j"), QStringLiteral("是")},
            {QStringLiteral("left"), p.left.isNull() ? QVariant(QMetaType::fromType<QString>()) : p.left},
            {QStringLiteral("k"), QStringLiteral("OLD")}, {QStringLiteral("memo"), QStringLiteral("备注") + p.name}});
    // The new id is taken as max(id), which holds only while the latest insert has the highest id.
    return s.scalar(QStringLiteral("select max(id) from students")).toInt();
}

// n students of kGrade spread over classes 01班… by number: class c gets numbers 1..perClass.
inline void addGrade(Session& s, int n, int perClass = 45)
{
    // Worked example with perClass 45: for i=50, class is 50/45+1=2 → "02班", number is 50%45+1=6,
    // name 学生51 and tyb "T00051".
    for (int i = 0; i < n; ++i)
        addPupil(s, {QStringLiteral("%1班").arg(i / perClass + 1, 2, 10, QLatin1Char('0')), i % perClass + 1,
                     QStringLiteral("学生%1").arg(i + 1), QStringLiteral("T%1").arg(i + 1, 5, 10, QLatin1Char('0'))});
}

inline void addScore(Session& s, const QString& cls, int number, const QString& name, const QString& tyb, const QString& subject,
                     const QVariant& score, const QString& exam = kExam, const QString& years = kYear)
{
    // grade is always kGrade, and jifen and sex are literal. A null score is bound as a typed
    // double NULL so the column type still matches.
    s.exec(QStringLiteral("insert into stuscore(tongyibianhao,Years,grade,class,Number,Uname,jifen,sex,TestName,subject,score) "
                          "values(:t,:y,:g,:c,:n,:u,'是','男',:e,:sub,:score)"),
           {{QStringLiteral("t"), tyb}, {QStringLiteral("y"), years}, {QStringLiteral("g"), kGrade}, {QStringLiteral("c"), cls},
            {QStringLiteral("n"), number}, {QStringLiteral("u"), name}, {QStringLiteral("e"), exam},
            {QStringLiteral("sub"), subject}, {QStringLiteral("score"), score.isNull() ? QVariant(QMetaType::fromType<double>()) : score}});
}

// Returns the first column of the first row of sql as an int.
inline int count(Session& s, const QString& sql, const Params& p = {}) { return s.scalar(sql, p).toInt(); }

}  // namespace oa::exams_test
