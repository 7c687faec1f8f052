#pragma once
// A school at full size for the interactive steps: 3,000 students a year over three school years, each with a
// score in 10 subjects of 4 exams of his year (360,000 score rows), and the lists the windows choose from.
// Student i of a year: grade i * grades / 3,000, class (i / 50) % 20 + 1, number i % 50 + 1.
#include "TestDb.h"

#include "common/db/MultiRowInsert.h"
#include "registrar/students/StudentFields.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>

namespace oa::bench {

inline const QStringList& scaleYears()
{
    static const QStringList y = {QStringLiteral("2024-2025"), QStringLiteral("2025-2026"), QStringLiteral("2026-2027")};
    return y;
}
inline QString scaleYear() { return scaleYears().last(); }
inline const QStringList& scaleExams()
{
    static const QStringList e = {QStringLiteral("第一次月考"), QStringLiteral("期中考试"), QStringLiteral("第二次月考"),
                                  QStringLiteral("期末考试")};
    return e;
}
inline QStringList scaleSubjects()
{
    QStringList s;
    for (int k = 1; k <= 10; ++k) s << QStringLiteral("科目%1").arg(k, 2, 10, QLatin1Char('0'));
    return s;
}
inline QString scaleClass(int c) { return QStringLiteral("%1班").arg(c, 2, 10, QLatin1Char('0')); }
constexpr int kScaleStudents = 3000;

// grades: the year's 3,000 split evenly among them (three grades of 1,000; two of 1,500 for the seating list).
inline void populateSchoolScale(oa::Session& s, const QStringList& grades)
{
    using oa::Params;
    auto list = [&](const QString& key, const QStringList& values, const QStringList& notes = {}) {
        s.exec(QStringLiteral("delete from varset where name=:n"), {{QStringLiteral("n"), key}});
        oa::Statement ins(s, QStringLiteral("insert into varset(name,vid,vname,vname1,shuoming) values(:n,:v,:x,'',:m)"));
        for (int i = 0; i < values.size(); ++i)
            ins.bind(QStringLiteral("n"), key).bind(QStringLiteral("v"), i + 1).bind(QStringLiteral("x"), values[i])
                .bind(QStringLiteral("m"), notes.value(i, values[i])).exec();
    };
    oa::Transaction tx(s);
    list(QStringLiteral("xueqi"), scaleYears());
    list(QStringLiteral("nowxueqi"), {scaleYear()});
    list(QStringLiteral("grade"), grades);
    list(QStringLiteral("TestName"), scaleExams());
    list(QStringLiteral("nowtestname"), {scaleExams()[1]});
    list(QStringLiteral("subject"), scaleSubjects());

    QStringList cols = {QStringLiteral("Years"), QStringLiteral("grade"), QStringLiteral("class"), QStringLiteral("Number"),
                        QStringLiteral("Uname"), QStringLiteral("sex"), QStringLiteral("jifen"), QStringLiteral("tongyibianhao"),
                        QStringLiteral("kaohao"), QStringLiteral("shishihao"), QStringLiteral("zuoweihao"), QStringLiteral("birthday"),
                        QStringLiteral("是否离校")};
    const int fixed = int(cols.size());
    for (const QString& f : oa::StudentFields::promotionProfileFields()) cols << f;
    QStringList marks;
    for (int c = 0; c < cols.size(); ++c) marks << QStringLiteral(":p%1").arg(c);
    QList<Params> students;
    for (const QString& year : scaleYears())
        for (int i = 0; i < kScaleStudents; ++i) {
            const QList<QVariant> v = {year, grades[i * int(grades.size()) / kScaleStudents], scaleClass((i / 50) % 20 + 1),
                                       i % 50 + 1, QStringLiteral("学生%1").arg(i), i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                                       i % 10 ? QStringLiteral("是") : QStringLiteral("否"), QStringLiteral("G44%1").arg(100000 + i),
                                       QStringLiteral("K%1").arg(i), QStringLiteral("%1").arg(i / 30 + 1), i % 30 + 1,
                                       QDateTime(QDate(2013, i % 12 + 1, i % 28 + 1), QTime(0, 0)),
                                       // one in a hundred has left
                                       i % 100 == 99 ? QStringLiteral("是") : oa::StudentFields::emptyText()};
            Params row;
            for (int c = 0; c < cols.size(); ++c)
                row.append({QStringLiteral("p%1").arg(c), c < fixed ? v[c] : QVariant(QStringLiteral("资料%1").arg(i % 97))});
            students << row;
        }
    oa::MultiRowInsert(s, QStringLiteral("insert into students(%1) values(%2)").arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))))
        .exec(students);
    int k = 0;
    for (const QString& year : scaleYears())
        for (const QString& exam : scaleExams())
            for (const QString& subject : scaleSubjects())
                s.exec(QStringLiteral("insert into stuscore(tongyibianhao,Years,grade,class,Number,Uname,sex,jifen,TestName,subject,"
                                      "score,iorder,upname) select tongyibianhao,Years,grade,class,Number,Uname,sex,jifen,:t,:s,"
                                      "(Number*3+:k)-((Number*3+:k)/100)*100,1,'文件:成绩.xls' from students where Years=:y"),
                       {{QStringLiteral("t"), exam}, {QStringLiteral("s"), subject}, {QStringLiteral("k"), ++k % 97},
                        {QStringLiteral("y"), year}});
    tx.commit();
    if (s.engine() == oa::Engine::PostgreSQL)
        for (const char* t : {"students", "stuscore", "varset"}) s.execRaw(QStringLiteral("ANALYZE ") + QLatin1String(t));
}

// One school per engine for the whole run (made on first use); nothing when PostgreSQL is asked for and
// OA_TEST_PG_URL is not set.
inline oa::test::SchoolDatabase* scaleSchool(benchmark::State& state, oa::Engine e, const QStringList& grades)
{
    if (e == oa::Engine::PostgreSQL && oa::test::pgUrl().isEmpty()) {
        state.SkipWithError("OA_TEST_PG_URL is not set");
        return nullptr;
    }
    // Taken down while the application still stands (the database connections need it).
    using Schools = std::map<oa::Engine, std::unique_ptr<oa::test::SchoolDatabase>>;
    static Schools* schools = [] {
        auto* m = new Schools;
        qAddPostRoutine([] { schools->clear(); });
        return m;
    }();
    auto& db = (*schools)[e];
    if (!db) {
        db = std::make_unique<oa::test::SchoolDatabase>(e);
        populateSchoolScale(db->session(), grades);
    }
    return db.get();
}

// The plain query beside a step: the same rows read by a bare select, every value touched once.
inline int plainSelect(oa::Session& s, const QString& sql, const oa::Params& p)
{
    oa::Statement st = s.exec(sql, p);
    const int cols = st.record().count();
    int n = 0;
    while (st.next()) {
        for (int c = 0; c < cols; ++c) benchmark::DoNotOptimize(st.value(c));
        ++n;
    }
    return n;
}

}  // namespace oa::bench
