#include "lantern/notify/NotifyService.h"

namespace oa::lantern {

namespace {
const QString kUnread = QStringLiteral("未查阅");

// The grouped count's text: blank when the group is empty and the query returns no row.
QString groupedCount(Session& s, const QString& sql, const Params& p)
{
    Statement q = s.exec(sql, p);
    return q.next() ? fieldText(q.value(0)) : QString();
}

bool positive(const QString& count) { return count.toInt() > 0; }
}  // namespace

bool Counters::anything() const { return positive(notices) || positive(messages) || positive(mails) || work > 0; }

QString NotifyService::weekdayName(const QDate& d)
{
    static const char* const names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    return QString::fromUtf8(names[d.dayOfWeek() % 7]);   // Qt counts Monday 1 … Sunday 7
}

Counters NotifyService::counters(const QDateTime& now)
{
    Counters c;
    const Params p{{QStringLiteral("ftype"), QStringLiteral("通知")},
                   {QStringLiteral("tname"), st_.tname},
                   {QStringLiteral("updatetime"), now.addDays(-kCounterDays)},
                   {QStringLiteral("Havesee"), kUnread}};
    c.notices = groupedCount(s_, QStringLiteral("SELECT count(*) as shuliang  FROM gonggao g INNER JOIN  gonggaosee s ON g.id = s.fid    "
                                                "where ftype=:ftype  and   tname =:tname   and updatetime>:updatetime  and Havesee=:Havesee "
                                                "group by  s.tname"),
                             p);
    const Params q = p.mid(1);
    c.messages = groupedCount(s_, QStringLiteral("SELECT count(*) as shuliang FROM message m INNER JOIN  seemessage s ON m.mid = s.mid  "
                                                 "where sendto =:tname  and s.isdel='0' and updatetime>:updatetime  and havesee=:Havesee  "
                                                 "group by  sendto"),
                              q);
    c.mails = groupedCount(s_, QStringLiteral("SELECT  count(*) as shuliang  FROM email f INNER JOIN  emailsee s ON f.id = s.fid  "
                                              "where shouname =:tname and s.isdel=0   and updatetime>:updatetime and havesee=:Havesee  "
                                              "group by  shouname"),
                           q);
    // Documents to sign, requests to approve, instructed documents to forward, documents to process, leave
    // to approve. The name is bound, not pasted into the text.
    static const char* const work[] = {
        "select count(*) as shuliang   FROM GongWen where   是否签署='否'  and   签署领导 =:name   ",
        "SELECT count(*) as shuliang   FROM ShenQing s INNER JOIN  ShenQingChuLi c ON s.id = c.fid   where    (c.审批人 =:name)  and   (c.审批完成 ='未审批')",
        "select count(*) as shuliang   FROM GongWen where  是否签署='已批示' and  是否转发='否'  and   upName=:name",
        "SELECT  count(*) as shuliang     FROM GongWen g INNER JOIN  GongWenSee s ON g.id = s.fid  where    (s.处理人 =:name)  and   (s.处理IP ='')",
        "SELECT count(*) as shuliang from KaoQinQingJia where 审批人=:name  and  审批状态='等待审批' ",
    };
    for (const char* sql : work)
        c.work += s_.scalar(QString::fromUtf8(sql), {{QStringLiteral("name"), st_.tname}}).toInt();
    return c;
}

QList<CalendarEntry> NotifyService::affairs(const QString& sql, const Params& p)
{
    QList<CalendarEntry> out;
    Statement q = s_.exec(sql, p);
    while (q.next()) {
        CalendarEntry e;
        e.cid = q.value(QStringLiteral("cid")).toInt();
        e.begin = toDateTime(q.value(QStringLiteral("begindatetime")));
        e.beginTime = fieldText(q.value(QStringLiteral("beginTime")));
        e.title = fieldText(q.value(QStringLiteral("title")));
        e.content = fieldText(q.value(QStringLiteral("planValue")));
        out << e;
    }
    return out;
}

std::optional<CalendarEntry> NotifyService::dueAffair(const QDateTime& now)
{
    const auto rows = affairs(QStringLiteral("select * from CalendarPlan  where (plantype='个人事务'  and  begindatetime>=:begindatetime1 and   "
                                             "username =:username   and PlanOver<>'完成了')  order by begindatetime"),
                              {{QStringLiteral("begindatetime1"), now.addSecs(-5 * 60)}, {QStringLiteral("username"), st_.tname}});
    if (rows.isEmpty()) return std::nullopt;
    // Whole minutes either way, truncated: 14 min 59 s ahead is still 14.
    const qint64 minutes = qAbs(now.secsTo(rows.first().begin)) / 60;
    if (minutes < 15) return rows.first();
    return std::nullopt;
}

QString NotifyService::timetable(const QDateTime& now)
{
    QString text;
    Statement q = s_.exec(QStringLiteral("SELECT *   FROM kechengbiao k INNER JOIN     varSet v ON k.节次 = v.vname   "
                                         "WHERE (k.教师 =:planMan)  AND (k.星期 =:xingqi)  AND (k.学期 =:years)       ORDER BY  vid"),
                          {{QStringLiteral("planMan"), st_.tname},
                           {QStringLiteral("xingqi"), weekdayName(now.date())},
                           {QStringLiteral("years"), st_.schoolYear}});
    while (q.next())
        text += fieldText(q.value(QStringLiteral("vname"))) + QStringLiteral(":  ") + fieldText(q.value(QStringLiteral("年级")))
            + QStringLiteral("  ") + fieldText(q.value(QStringLiteral("班别"))) + QLatin1Char(' ')
            + fieldText(q.value(QStringLiteral("自录科目"))) + QStringLiteral("  \r");
    return text;
}

std::optional<CalendarEntry> NotifyService::reminderAt(const QDateTime& now)
{
    // The window reaches 0.0008 day back and 0.002 day ahead, as the desktops always asked.
    const auto rows = affairs(QStringLiteral("select * from CalendarPlan  where (plantype='个人事务' and  begindatetime>=:begindatetime1  "
                                             "and begindatetime<=:begindatetime2  and   username =:username   and PlanOver<>'完成了')  "
                                             "order by begindatetime"),
                              {{QStringLiteral("begindatetime1"), now.addMSecs(-69120)},
                               {QStringLiteral("begindatetime2"), now.addMSecs(172800)},
                               {QStringLiteral("username"), st_.tname}});
    // The first entry within 20 whole seconds: an earlier entry of the window that is already past does not
    // hide one that starts now.
    for (const CalendarEntry& e : rows)
        if (qAbs(now.secsTo(e.begin)) < 20) return e;
    return std::nullopt;
}

QList<int> NotifyService::refreshSignals()
{
    QList<int> ids;
    Statement q = s_.exec(QStringLiteral("select id from OALumoShow where tname=:tname1"), {{QStringLiteral("tname1"), st_.tname}});
    while (q.next()) ids << q.value(0).toInt();
    return ids;
}

void NotifyService::deleteSignals(const QList<int>& ids)
{
    if (ids.isEmpty()) return;
    Transaction tx(s_);
    Statement del(s_, QStringLiteral("delete FROM OALumoShow  where tname=:tname1 and id=:id"));
    for (int id : ids) del.bind(QStringLiteral("tname1"), st_.tname).bind(QStringLiteral("id"), id).exec();
    tx.commit();
}

}  // namespace oa::lantern
