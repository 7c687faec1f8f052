#pragma once
// The school the import benchmarks work on: 8,000 students of four grades in 40 classes, an earlier exam's
// scores, the later exam's score sheet and a roster of new students for the next school year. Shared by
// import_bench (in-process figures) and save_fixture (the whole-process comparison with a bare insert).
#include "common/db/Session.h"

#include <QStringList>

namespace oa::fixture {

inline const QString kYear = QStringLiteral("2026-2027");
// The roster comes in for the year after, so its students are new to the school.
inline const QString kRosterYear = QStringLiteral("2027-2028");
inline const QStringList kSubjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"), QStringLiteral("物理"),
                                      QStringLiteral("化学"), QStringLiteral("政治"), QStringLiteral("历史"), QStringLiteral("地理"),
                                      QStringLiteral("生物"), QStringLiteral("体育")};
inline const QStringList kGrades = {QStringLiteral("初一级"), QStringLiteral("初二级"), QStringLiteral("初三级"), QStringLiteral("高一级")};
constexpr int kStudents = 8000;

inline QString className(int c) { return QStringLiteral("%1班").arg(c, 2, 10, QLatin1Char('0')); }

// Student i: grade i / 2000, class (i / 50) % 40, number i % 50 + 1.
struct Who {
    QString grade, cls, name;
    int number;
};
inline Who student(int i)
{
    return {kGrades[(i / 2000) % kGrades.size()], className((i / 50) % 40 + 1), QStringLiteral("学生%1").arg(i), i % 50 + 1};
}
inline int scoreOf(int i, int k) { return (i * 7 + k * 13) % 101; }

inline void setList(Session& s, const QString& key, const QStringList& values)
{
    s.exec(QStringLiteral("delete from varset where name=:n"), {{QStringLiteral("n"), key}});
    Statement ins(s, QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:n,:v,:x,'','')"));
    for (int i = 0; i < values.size(); ++i)
        ins.bind(QStringLiteral("n"), key).bind(QStringLiteral("v"), i + 1).bind(QStringLiteral("x"), values[i]).exec();
}

inline void fillLists(Session& s)
{
    QStringList classes;
    for (int c = 1; c <= 40; ++c) classes << className(c);
    setList(s, QStringLiteral("xueqi"), {kYear, kRosterYear});
    setList(s, QStringLiteral("nowxueqi"), {kYear});
    setList(s, QStringLiteral("grade"), kGrades);
    setList(s, QStringLiteral("class"), classes);
    setList(s, QStringLiteral("subject"), kSubjects);
    setList(s, QStringLiteral("TestName"), {QStringLiteral("期中考试"), QStringLiteral("期末考试")});
    setList(s, QStringLiteral("nowtestname"), {QStringLiteral("期末考试")});
}

// The 8,000 students on the roll, each with the earlier exam's ten scores.
inline void fillSchool(Session& s)
{
    Transaction tx(s);
    Statement st(s, QStringLiteral("insert into students(Years,grade,class,Number,Uname,tongyibianhao,sex,jifen,是否离校) "
                                   "values(:y,:g,:c,:n,:u,:t,'男','是','')"));
    Statement sc(s, QStringLiteral("insert into stuscore(Years,grade,class,Number,Uname,TestName,subject,score,iorder,upname) "
                                   "values(:y,:g,:c,:n,:u,'期中考试',:sub,80,1,'文件:期中.xls')"));
    for (int i = 0; i < kStudents; ++i) {
        const Who w = student(i);
        st.bind({{QStringLiteral("y"), kYear}, {QStringLiteral("g"), w.grade}, {QStringLiteral("c"), w.cls},
                 {QStringLiteral("n"), w.number}, {QStringLiteral("u"), w.name}, {QStringLiteral("t"), QStringLiteral("G%1").arg(i)}})
            .exec();
        for (const QString& sub : kSubjects)
            sc.bind({{QStringLiteral("y"), kYear}, {QStringLiteral("g"), w.grade}, {QStringLiteral("c"), w.cls},
                     {QStringLiteral("n"), w.number}, {QStringLiteral("u"), w.name}, {QStringLiteral("sub"), sub}})
                .exec();
    }
    tx.commit();
}

// The roster sheet of n students: its header row, then one row per student.
inline QList<QStringList> rosterRows(int n)
{
    QList<QStringList> rows{{QStringLiteral("级别"), QStringLiteral("班别"), QStringLiteral("学号"), QStringLiteral("姓名"),
                             QStringLiteral("学籍号"), QStringLiteral("性别"), QStringLiteral("出生日期"), QStringLiteral("家长姓名"),
                             QStringLiteral("家庭地址"), QStringLiteral("电话"), QStringLiteral("民族"), QStringLiteral("身份证号码")}};
    for (int i = 0; i < n; ++i) {
        const Who w = student(i);
        rows << QStringList{w.grade, w.cls, QString::number(w.number), w.name, QStringLiteral("G%1").arg(100000 + i),
                            i % 2 ? QStringLiteral("男") : QStringLiteral("女"), QStringLiteral("2012-%1-%2").arg(i % 12 + 1).arg(i % 28 + 1),
                            QStringLiteral("家长%1").arg(i), QStringLiteral("城南路%1号").arg(i), QStringLiteral("8862%1").arg(i),
                            QStringLiteral("汉族"), QStringLiteral("4401062012%1").arg(i, 8, 10, QLatin1Char('0'))};
    }
    return rows;
}

}  // namespace oa::fixture
