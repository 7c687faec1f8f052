/*
 * Reads and deletes the stored messages between the member and one colleague. find runs one query
 * over both directions, keeps only the rows this side has not flagged as deleted, and turns each
 * row into a HistoryEntry. It then calls purge, so rows flagged by both sides are removed after
 * every search. deleteConversation only sets this side's flags; a row disappears once the other
 * side has flagged it too and a later find or purge runs.
 */
#include "lantern/history/HistoryService.h"

#include <QSqlRecord>

namespace oa::lantern {

namespace {
// Date and clock time of a stored time, without a trip through the desktop's time zone: SQLite returns the
// text "yyyy-MM-dd hh:mm:ss[.zzz]", and turning thousands of those into local times costs more than the
// query itself.
QDateTime storedTime(const QVariant& v)
{
    // The fast path takes text only. The checks at positions 4, 7 and 13 confirm the layout; the
    // fields are then cut at fixed offsets (year 0–3, month 5–6, day 8–9, hours 11–12, minutes
    // 14–15, seconds 17–18), and any fraction after position 19 is ignored.
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        if (t.size() >= 19 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-') && t[13] == QLatin1Char(':')) {
            const QDate d(QStringView(t).mid(0, 4).toInt(), QStringView(t).mid(5, 2).toInt(), QStringView(t).mid(8, 2).toInt());
            const QTime c(QStringView(t).mid(11, 2).toInt(), QStringView(t).mid(14, 2).toInt(), QStringView(t).mid(17, 2).toInt());
            // UTC is only a label that keeps the stored wall-clock fields from being shifted; an
            // impossible date or time falls through to the general conversion below.
            if (d.isValid() && c.isValid()) return QDateTime(d, c, Qt::UTC);
        }
    }
    // Other types, and text that fails the layout check, go through toDateTime and are then
    // relabelled UTC with the same date and time fields.
    const QDateTime dt = toDateTime(v);
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}
}  // namespace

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
    // The upper bound is moved 12 hours (43200 seconds) past end before the between test.
    Statement q = s_.exec(QStringLiteral("select * from  tongxinMeg where ((接收人=:me and  发送人=:other  and  接收人删=0)  or  "
                                         "(接收人=:other and  发送人=:me  and 发送人删=0))  and (日期 between :begin and  :end)     "
                                         "order by mid"),
                          {{QStringLiteral("me"), st_.tname}, {QStringLiteral("other"), colleague},
                           {QStringLiteral("begin"), begin}, {QStringLiteral("end"), end.addSecs(12 * 3600)}});
    // Columns by position: thousands of rows are read, and a lookup by name asks the driver each time.
    const QSqlRecord cols = q.record();
    const int mid = cols.indexOf(QStringLiteral("Mid")), sender = cols.indexOf(QStringLiteral("发送人")),
              date = cols.indexOf(QStringLiteral("日期")), time = cols.indexOf(QStringLiteral("时间")),
              read = cols.indexOf(QStringLiteral("接收人读")), content = cols.indexOf(QStringLiteral("内容"));
    while (q.next()) {
        HistoryEntry e;
        e.mid = q.value(mid).toInt();
        e.sender = fieldText(q.value(sender));
        e.date = storedTime(q.value(date));
        e.time = storedTime(q.value(time));
        // A row is unread when the receiver's read column holds the text "0", whichever side sent
        // it.
        e.unread = fieldText(q.value(read)) == QLatin1String("0");
        e.rtf = fieldText(q.value(content));
        out << e;
    }
    // The purge runs only after all rows are read, and the count of removed rows it returns is
    // discarded here.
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
