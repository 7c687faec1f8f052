/*
 * Reads and writes the logged-in member's chat messages in the shared database. A message is a row
 * in tongxinMeg plus a queue row in tongxinMegNew, written in one transaction. The receiver's poll
 * groups the queue by sender, hands unread messages to the chat windows, then marks what was shown
 * as read and removes its queue rows. The poll backs off from 3 to 60 seconds after a run of empty
 * ticks, and sending resets it. On PostgreSQL, sending also raises a notification on a channel per
 * receiver; listen subscribes to the member's own channel, so a notification polls at once.
 */
#include "lantern/chat/MessageService.h"

#include "common/accounts/Accounts.h"
#include "common/config/VarSet.h"
#include "common/sms/Sms.h"
#include "lantern/rtf/Rtf.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlDriver>
#include <QTextDocument>

namespace oa::lantern {

MessageService::MessageService(Session& s, Prompter& p, LanternState& st, ChatWindows& windows, QTimer* timerMsg)
    : s_(s), p_(p), st_(st), windows_(windows), timer_(timerMsg)
{
}

// Unsubscribes from the member's channel, if one is held.
MessageService::~MessageService() { unlisten(); }

// The state always records the rate; the timer, when there is one, is only changed when its
// interval differs.
void MessageService::setInterval(int ms)
{
    st_.pollInterval = ms;
    if (timer_ && timer_->interval() != ms) timer_->setInterval(ms);
}

int MessageService::pollMessages()
{
    if (!s_.isOpen()) return 0;
    // pollTick starts at 1 and rises each tick, so the 100th tick in a row with nothing queued
    // (pollTick reaching 101) switches to the 60-second rate; at 3 seconds per tick that takes
    // about five minutes. Any queued sender below resets it to 1 and the fast rate.
    ++st_.pollTick;
    setInterval(st_.pollTick < kSlowAfterTicks ? kFastPollMs : kSlowPollMs);
    int shown = 0;
    try {
        // One row per sender with queued messages; Tid is the sender's own tongxinV5 id, written
        // by sendRtf from presenceId.
        const auto pairs = s_.rows(QStringLiteral("select Tid,发送人 from tongxinMegNew  where   接收人=:toname  group by Tid,发送人 "),
                                   {{QStringLiteral("toname"), st_.tname}});
        for (const QSqlRecord& pair : pairs) {
            setInterval(kFastPollMs);
            st_.pollTick = 1;
            const int tid = pair.value(0).toInt();
            const QString sender = fieldText(pair.value(1));
            const Params who{{QStringLiteral("toname"), st_.tname}, {QStringLiteral("FaName"), sender}};
            // The queue is read before the messages: a queue row is committed together with its message, so
            // every queued message is either among the unread ones below or was already read.
            QSet<int> queued;
            for (const QSqlRecord& q : s_.rows(QStringLiteral("select Mid from tongxinMegNew  where   接收人=:toname  and 发送人=:FaName"), who))
                queued.insert(q.value(0).toInt());
            const auto unread = s_.rows(QStringLiteral("select * from tongxinMeg where   接收人=:toname and 发送人=:FaName  "
                                                       "and  接收人读=0  order by Mid"),
                                        who);
            QList<int> displayed;
            QSet<int> unreadIds;
            for (const QSqlRecord& m : unread) {
                const int mid = m.value(QStringLiteral("Mid")).toInt();
                unreadIds.insert(mid);
                // A message the chat windows decline is neither marked read nor dequeued, so it is
                // offered again on the next tick.
                if (!windows_.deliver(tid, sender, toDateTime(m.value(QStringLiteral("时间"))),
                                      fieldText(m.value(QStringLiteral("内容")))))
                    continue;
                displayed << mid;
                ++shown;
            }
            // Only what was shown is marked read and dequeued, so a message that arrived meanwhile waits for
            // the next tick; queue rows of messages read elsewhere are dropped.
            QList<int> dequeue = displayed;
            // Example: queued {5,6,7}, unread {6,7}, only 7 delivered. Then dequeue is {7,5}, only
            // 7 is marked read, and 6 keeps its queue row.
            for (int mid : std::as_const(queued))
                if (!unreadIds.contains(mid)) dequeue << mid;
            // Nothing to write for this sender, so no transaction is opened.
            if (dequeue.isEmpty()) continue;
            // The deletes and read marks of one sender commit together; both prepared statements
            // are rebound for each Mid.
            Transaction tx(s_);
            Statement del(s_, QStringLiteral("delete  from tongxinMegNew  where   接收人=:toname  and 发送人=:FaName  and Mid=:mid"));
            for (int mid : std::as_const(dequeue)) del.bind(who).bind(QStringLiteral("mid"), mid).exec();
            Statement read(s_, QStringLiteral("update   tongxinMeg  set 接收人读=1  where   接收人=:toname  and 发送人=:FaName  and Mid=:mid"));
            for (int mid : std::as_const(displayed)) read.bind(who).bind(QStringLiteral("mid"), mid).exec();
            tx.commit();
        }
    } catch (const DbError&) {
        // The next tick retries; the queue rows are still there.
    }
    // Counts only the messages the chat windows accepted before any database error.
    return shown;
}

std::optional<MessageService::Sent> MessageService::send(const QString& receiver, const QTextDocument& doc,
                                                         const std::function<void(const QDateTime&, const QString&)>& echo)
{
    // Blanks and empty lines alone are no message; a picture counts as content (it reads as U+FFFC).
    if (doc.toPlainText().trimmed().isEmpty()) return std::nullopt;
    // The RTF is built once and shared by both attempts, so the echo and the stored content are
    // the same text.
    const QString rtf = oa::toRtf(doc);
    bool echoed = false;
    // Takes the server's time on each attempt but calls echo only on the first, so a retry after
    // reconnecting does not echo the message twice.
    const auto once = [&] {
        const QDateTime now = s_.serverNow();
        if (echo && !echoed) echo(now, rtf);
        echoed = true;
        return sendRtf(receiver, rtf, now);
    };
    // A retry happens only when a reconnect hook is set, the connection proves dead and
    // reconnecting succeeds; otherwise the first error is rethrown. A failure of the retry
    // propagates.
    try {
        return once();
    } catch (const DbError&) {
        // A server restart leaves the connection dead until it is opened again: do that now and try once
        // more, rather than failing every send until the next reconnection tick.
        if (!reconnect || connectionAlive() || !reconnect()) throw;
        return once();
    }
}

// Probes the connection with a server-time query; any database error counts as a dead connection.
bool MessageService::connectionAlive()
{
    try {
        s_.serverNow();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

MessageService::Sent MessageService::sendRtf(const QString& receiver, const QString& rtf, const QDateTime& now)
{
    Sent sent;
    sent.time = now;
    sent.rtf = rtf;
    {
        // The message and its queue row are written together: a receiver never finds one without the other.
        Transaction tx(s_);
        sent.mid = s_.incid(QStringLiteral("AllID"));
        // A null RTF is bound as an empty, non-null string, so the content column receives text.
        s_.exec(QStringLiteral("insert into tongxinMeg(Mid,发送人,发送人删,接收人,接收人读,接收人删,日期,时间,内容) "
                               "values(:mid,:sender,0,:receiver,0,0,:d,:t,:content)"),
                {{QStringLiteral("mid"), sent.mid}, {QStringLiteral("sender"), st_.tname},
                 {QStringLiteral("receiver"), receiver}, {QStringLiteral("d"), now}, {QStringLiteral("t"), now},
                 {QStringLiteral("content"), rtf.isNull() ? QString::fromLatin1("", 0) : rtf}});
        s_.exec(QStringLiteral("insert into tongxinMegNew(Mid,Tid,发送人,接收人) values(:mid,:tid,:sender,:receiver)"),
                {{QStringLiteral("mid"), sent.mid}, {QStringLiteral("tid"), st_.presenceId},
                 {QStringLiteral("sender"), st_.tname}, {QStringLiteral("receiver"), receiver}});
        // Delivered at commit, so the receiver's poll finds the rows.
        if (s_.engine() == Engine::PostgreSQL)
            s_.exec(QStringLiteral("select pg_notify(:channel, :payload)"),
                    {{QStringLiteral("channel"), channelFor(receiver)}, {QStringLiteral("payload"), QString::number(sent.mid)}});
        tx.commit();
    }
    // Sending means a conversation is under way, so the poll returns to the fast rate and the
    // back-off restarts.
    setInterval(kFastPollMs);
    st_.pollTick = 1;
    return sent;
}

ChatInfo MessageService::chatInfo(const QString& colleague)
{
    ChatInfo info;
    // The colleague's row supplies the address from 登陆IP; an unknown colleague leaves it empty.
    const auto his = s_.rows(QStringLiteral("select * from  tongxinV5    where Tname=:Tname1"), {{QStringLiteral("Tname1"), colleague}});
    if (!his.isEmpty()) info.address = fieldText(his.first().value(QStringLiteral("登陆IP")));
    const auto own = s_.rows(QStringLiteral("select * from  tongxinV5  where tname=:myname"), {{QStringLiteral("myname"), st_.tname}});
    if (!own.isEmpty()) {
        const QSqlRecord& r = own.first();
        const QString name = fieldText(r.value(QStringLiteral("字体Name")));
        // The font is set only when the member's own row names one; an empty name leaves info.font
        // as it was default-built.
        if (!name.isEmpty()) {
            ChatFont f;
            f.name = name;
            f.charSet = r.value(QStringLiteral("字体CharSet")).toInt();
            f.color = r.value(QStringLiteral("字体Color")).toInt();
            f.size = r.value(QStringLiteral("字体Size")).toInt();
            f.style = r.value(QStringLiteral("字体Style")).toInt();
            info.font = f;
        }
    }
    const auto t = s_.rows(QStringLiteral("select * from  Teachers    where tname=:myname"), {{QStringLiteral("myname"), colleague}});
    if (!t.isEmpty()) {
        const QSqlRecord& r = t.first();
        // Teachers columns are looked up by name, so a column this database lacks yields an empty
        // string instead of an error.
        auto col = [&](const char* c) {
            const int i = r.indexOf(QString::fromUtf8(c));
            return i < 0 ? QString() : fieldText(r.value(i));
        };
        info.mobile = col("手机");
        info.phone = col("家庭电话");
        info.shortNumber = col("短号");
        info.email = col("电子邮箱");
    }
    info.smsVisible = VarSet::moduleOn(s_, kSmsModule);
    info.smsEnabled = Accounts::HasPermission(s_, st_.tname, QStringLiteral("发送短信"));
    return info;
}

// Returns false on a database error instead of throwing.
bool MessageService::saveFont(const ChatFont& f)
{
    try {
        s_.exec(QStringLiteral("update tongxinV5 set 字体Name=:name, 字体CharSet=:charset, 字体Color=:color, 字体Size=:size, "
                               "字体Style=:style where tname=:myname"),
                {{QStringLiteral("name"), f.name}, {QStringLiteral("charset"), f.charSet}, {QStringLiteral("color"), f.color},
                 {QStringLiteral("size"), f.size}, {QStringLiteral("style"), f.style}, {QStringLiteral("myname"), st_.tname}});
        return true;
    } catch (const DbError&) {
        return false;
    }
}

QString MessageService::channelFor(const QString& tname) const
{
    // Channel names are identifiers: a digest keeps any name (Chinese, quotes) ASCII and short. The schema
    // is part of it so databases that share one server do not wake each other.
    const QByteArray key = (s_.url().schema + QLatin1Char('\n') + tname).toUtf8();
    // The name is lantern_ plus the first 24 hex digits of the MD5, 32 characters in all, well
    // under PostgreSQL's 63-byte identifier limit.
    return QStringLiteral("lantern_") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(24));
}

bool MessageService::listen()
{
    // Only PostgreSQL with an open session and a known member name can listen; other engines rely
    // on the timer's poll alone.
    if (s_.engine() != Engine::PostgreSQL || !s_.isOpen() || st_.tname.isEmpty()) return false;
    QSqlDriver* driver = s_.database().driver();
    if (!driver || !driver->hasFeature(QSqlDriver::EventNotifications)) return false;
    const QString channel = channelFor(st_.tname);
    // Already subscribed to this channel, for instance on a repeated call: it is only recorded.
    if (driver->subscribedToNotifications().contains(channel)) {
        listening_ = channel;
        return true;
    }
    // A channel recorded earlier under another name (the member name or schema changed) is dropped
    // first, so only one channel is heard.
    if (!listening_.isEmpty() && driver->subscribedToNotifications().contains(listening_))
        driver->unsubscribeFromNotification(listening_);
    listening_.clear();
    // UniqueConnection keeps repeated listen calls from connecting the handler more than once,
    // which would poll once for each duplicate connection.
    connect(driver, &QSqlDriver::notification, this, &MessageService::onNotification, Qt::UniqueConnection);
    // On failure listening_ stays empty, so unlisten has nothing to undo.
    if (!driver->subscribeToNotification(channel)) return false;
    listening_ = channel;
    return true;
}

void MessageService::unlisten()
{
    if (listening_.isEmpty()) return;
    // Unsubscribes only while the database is open and still subscribed; listening_ is cleared
    // either way.
    QSqlDatabase db = s_.database();
    if (db.isValid() && db.isOpen() && db.driver()->subscribedToNotifications().contains(listening_))
        db.driver()->unsubscribeFromNotification(listening_);
    listening_.clear();
}

void MessageService::onNotification(const QString& name, QSqlDriver::NotificationSource, const QVariant&)
{
    // Notifications on other channels of the same connection are ignored; woken is emitted only
    // after the poll has run.
    if (name != listening_) return;
    pollMessages();
    emit woken();
}

}  // namespace oa::lantern
