#include "lantern/history/HistoryService.h"

namespace oa::lantern {

QString HistoryEntry::header() const
{
    QString h = sender + QLatin1Char(' ') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + time.toString(QStringLiteral("hh:mm:ss"));
    if (unread) h += QString::fromUtf8(kUnreadMark);
    return h;
}

QList<HistoryEntry> HistoryService::find(const QString& colleague, const QDateTime& begin, const QDateTime& end)
{
    QList<HistoryEntry> out;
    Statement q = s_.exec(QStringLiteral("select * from  tongxinMeg where ((接收人=:me and  发送人=:other  and  接收人删=0)  or  "
                                         "(接收人=:other and  发送人=:me  and 发送人删=0))  and (日期 between :begin and  :end)     "
                                         "order by mid"),
                          {{QStringLiteral("me"), st_.tname}, {QStringLiteral("other"), colleague},
                           {QStringLiteral("begin"), begin}, {QStringLiteral("end"), end.addSecs(12 * 3600)}});
    while (q.next()) {
        HistoryEntry e;
        e.mid = q.value(QStringLiteral("Mid")).toInt();
        e.sender = fieldText(q.value(QStringLiteral("发送人")));
        e.date = toDateTime(q.value(QStringLiteral("日期")));
        e.time = toDateTime(q.value(QStringLiteral("时间")));
        e.unread = fieldText(q.value(QStringLiteral("接收人读"))) == QLatin1String("0");
        e.rtf = fieldText(q.value(QStringLiteral("内容")));
        out << e;
    }
    purge();
    return out;
}

int HistoryService::purge()
{
    return s_.exec(QStringLiteral("delete from  tongxinMeg where   接收人删=1  and 发送人删=1 ")).rowsAffected();
}

void HistoryService::deleteConversation(const QString& colleague)
{
    const Params p{{QStringLiteral("me"), st_.tname}, {QStringLiteral("other"), colleague}};
    Transaction tx(s_);
    s_.exec(QStringLiteral("update  tongxinMeg  set 接收人删=1   where (接收人=:me and  发送人=:other  and  接收人删=0) "), p);
    s_.exec(QStringLiteral("update  tongxinMeg   set   发送人删=1 where  (接收人=:other and  发送人=:me  and 发送人删=0)  "), p);
    tx.commit();
}

}  // namespace oa::lantern
