#include "registrar/system/Cleanup.h"

#include "common/db/Session.h"
#include "common/ui/Prompter.h"

#include <QSqlRecord>

namespace oa {

namespace {

const QString kFind = QStringLiteral(
    "SELECT * FROM (SELECT TestName, years, grade,  subject, SUM(abs(ISNULL(score, 0))) AS scoretotal FROM stuscore "
    "GROUP BY TestName, years, grade,  subject) DERIVEDTBL WHERE (scoretotal = 0)");

// The rows of every empty group whose four keys are all given, in one statement.
const QString kDeleteKeyed = QStringLiteral(
    "delete from stuscore where id in (select s.id from stuscore s inner join "
    "(SELECT TestName, years, grade, subject FROM stuscore GROUP BY TestName, years, grade, subject "
    "HAVING SUM(abs(ISNULL(score, 0))) = 0) e "
    "on s.TestName = e.TestName and s.years = e.years and s.grade = e.grade and s.subject = e.subject)");

// A key that is NULL matches with "is null", which "=" never does.
QString keyTest(const char* column, const QVariant& v)
{
    const QString c = QString::fromLatin1(column);
    return v.isNull() ? c + QStringLiteral(" is null") : c + QStringLiteral("=:") + c;
}

Params keyParams(const ScoreGroup& g)
{
    Params p;
    if (!g.years.isNull()) p.append({QStringLiteral("years"), g.years});
    if (!g.grade.isNull()) p.append({QStringLiteral("grade"), g.grade});
    if (!g.testName.isNull()) p.append({QStringLiteral("TestName"), g.testName});
    if (!g.subject.isNull()) p.append({QStringLiteral("subject"), g.subject});
    return p;
}

QString groupWhere(const ScoreGroup& g)
{
    return keyTest("years", g.years) + QStringLiteral(" and ") + keyTest("grade", g.grade) + QStringLiteral(" and ")
        + keyTest("TestName", g.testName) + QStringLiteral(" and ") + keyTest("subject", g.subject);
}

}  // namespace

QList<ScoreGroup> Cleanup::emptyGroups()
{
    QList<ScoreGroup> out;
    for (const QSqlRecord& r : s_.rows(kFind))
        out.append({r.value(QStringLiteral("years")), r.value(QStringLiteral("grade")), r.value(QStringLiteral("TestName")),
                    r.value(QStringLiteral("subject")), r.value(QStringLiteral("scoretotal")).toDouble()});
    return out;
}

QList<QSqlRecord> Cleanup::groupRows(const ScoreGroup& g)
{
    return s_.rows(QStringLiteral("select * from stuscore where ") + groupWhere(g)
                       + QStringLiteral(" order by grade,class,number"),
                   keyParams(g));
}

Cleanup::Cleared Cleanup::clearEmptyGroups()
{
    Cleared c;
    if (!p_.question(QString(), QStringLiteral("你确定吗吗？？？"))) {
        c.groups = -1;
        return c;
    }
    {
        // All or nothing: the groups are found again inside the transaction, so a score typed meanwhile on
        // another desktop is not deleted with its group.
        Transaction tx(s_);
        // One delete for every group whose keys are all given: a delete per group would read the year's and
        // grade's range of the table once per group (a thousand groups took minutes). A group with a missing
        // key ("=" never matches NULL) is deleted on its own, as before.
        bool anyKeyed = false;
        for (const ScoreGroup& g : emptyGroups()) {
            ++c.groups;
            if (!g.years.isNull() && !g.grade.isNull() && !g.testName.isNull() && !g.subject.isNull()) {
                anyKeyed = true;
                continue;
            }
            c.rows += std::max(0, s_.exec(QStringLiteral("delete from stuscore where ") + groupWhere(g), keyParams(g))
                                      .rowsAffected());
        }
        if (anyKeyed) c.rows += std::max(0, s_.exec(kDeleteKeyed).rowsAffected());
        tx.commit();
    }
    p_.show(QStringLiteral("OK"));
    return c;
}

bool Cleanup::deleteById(const QString& what, const QString& id, const QString& sql, const QString& param)
{
    bool ok = false;
    const qlonglong n = id.trimmed().toLongLong(&ok);
    if (!ok) {
        p_.show(QStringLiteral("请输入%1（整数）").arg(what));
        return false;
    }
    if (!p_.question(QString(), QStringLiteral("确定删除%1为 %2 的记录吗？").arg(what).arg(n))) return false;
    s_.exec(sql, {{param, n}});
    p_.show(QStringLiteral("执行完毕！"));
    return true;
}

bool Cleanup::deleteMail(const QString& id)
{
    return deleteById(QStringLiteral("邮件ID"), id, QStringLiteral(" delete from  email  where id=:id  "), QStringLiteral("id"));
}

bool Cleanup::deleteMessage(const QString& id)
{
    return deleteById(QStringLiteral("短信ID"), id, QStringLiteral(" delete from  message  where mid=:mid  "),
                      QStringLiteral("mid"));
}

}  // namespace oa
