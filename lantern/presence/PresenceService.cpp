#include "lantern/presence/PresenceService.h"

#include "common/accounts/Accounts.h"
#include "lantern/presence/PresenceWatch.h"

#include <QCryptographicHash>
#include <QHostAddress>

namespace oa::lantern {

namespace {
const QString kStampKey = QStringLiteral("Lantern客户更新时间");

QString firstValue(Session& s, const QString& key)
{
    const auto r = s.rows(QStringLiteral("select vname,shuoming from  varset where name=:name order by vid"),
                          {{QStringLiteral("name"), key}});
    return r.isEmpty() ? QString() : fieldText(r.first().value(QStringLiteral("vname")));
}
}  // namespace

int PresenceService::newPresenceId()
{
    const QVariant gap = s_.scalar(QStringLiteral(
        " SELECT MIN(a.id) + 1 AS newID  FROM tongxinV5 a LEFT OUTER JOIN        tongxinV5  b ON a.id = b.id - 1     "
        "WHERE (b.id IS NULL)"));
    if (s_.rows(QStringLiteral("select * from  tongxinV5 where id=1")).isEmpty()) return 1;
    return gap.toInt();
}

PresenceService::Setup PresenceService::afterLoginSetup(QString* failure)
{
    try {
        st_.sharedHostAddress = firstValue(s_, QStringLiteral("学校共享主机地址"));
        const auto year = s_.rows(QStringLiteral("select * from varset where  name='nowxueqi' "));
        st_.schoolYear = year.isEmpty() ? QString() : fieldText(year.first().value(QStringLiteral("vname")));
        st_.webOaAddress.clear();
        st_.webOaAddress = firstValue(s_, QStringLiteral("学校OA网地址"));
        const int newId = newPresenceId();
        const QDateTime now = s_.serverNow();
        st_.serverClock = now;
        st_.secondsOfDay = now.time().hour() * 3600 + now.time().minute() * 60 + now.time().second();
        const QString ip = loginAddress();
        const auto own = s_.rows(QStringLiteral("select * from  tongxinV5 where tname=:myname"),
                                 {{QStringLiteral("myname"), st_.tname}});
        if (!own.isEmpty()) {
            st_.presenceId = own.first().value(QStringLiteral("id")).toInt();
            holdOwnLiveness(st_.presenceId);   // before the row says online, so no sweep sees it unheld
            s_.exec(QStringLiteral("update tongxinV5 set 状态=:state, 登陆时间=:t, 登陆IP=:ip where id=:id and tname=:myname"),
                    {{QStringLiteral("state"), presenceCode(Presence::Online)}, {QStringLiteral("t"), now},
                     {QStringLiteral("ip"), ip}, {QStringLiteral("id"), st_.presenceId}, {QStringLiteral("myname"), st_.tname}});
        } else {
            if (st_.tname.isEmpty()) return Setup::Stopped;
            st_.presenceId = newId;
            holdOwnLiveness(newId);
            s_.exec(QStringLiteral("insert into tongxinV5(id,Tname,状态,登陆时间,登陆IP) values(:id,:tname,:state,:t,:ip)"),
                    {{QStringLiteral("id"), newId}, {QStringLiteral("tname"), st_.tname},
                     {QStringLiteral("state"), presenceCode(Presence::Online)}, {QStringLiteral("t"), now},
                     {QStringLiteral("ip"), ip}});
        }
        PresenceWatch::notify(s_);
        Accounts::recordLogin(s_, st_.tno, st_.tname, ip, QStringLiteral("Lantern"));
    } catch (const DbError& e) {
        if (failure) *failure = e.message();
        return Setup::Failed;
    }
    return Setup::Completed;
}

QString PresenceService::chooseLoginAddress(const QString& seenByServer, const QString& ownAddress)
{
    const QHostAddress seen(seenByServer.trimmed());
    if (!seen.isNull() && !seen.isLoopback()) {
        // An IPv4 address the server saw through an IPv6 socket is written as colleagues know it.
        bool ok = false;
        const quint32 v4 = seen.toIPv4Address(&ok);
        return ok ? QHostAddress(v4).toString() : seen.toString();
    }
    return ownAddress;
}

QString PresenceService::loginAddress()
{
    QString seen;
    if (s_.engine() == Engine::PostgreSQL) {
        try {
            seen = fieldText(s_.scalar(QStringLiteral("select host(inet_client_addr())")));
        } catch (const DbError&) {
        }
    }
    return chooseLoginAddress(seen, m_.lanternIPAddress());
}

int PresenceService::livenessClass(const Session& s)
{
    const QByteArray key = (QStringLiteral("liveness\n") + s.url().schema).toUtf8();
    const QByteArray h = QCryptographicHash::hash(key, QCryptographicHash::Md5);
    const quint32 v = (quint32(quint8(h[0])) << 24) | (quint32(quint8(h[1])) << 16) | (quint32(quint8(h[2])) << 8) | quint8(h[3]);
    return int(v & 0x7fffffff);
}

namespace {
// For one lock of the school's class: 0 this connection holds it already, 1 it took it now, 2 another
// connection holds it.
QString holdLock(const QString& n)
{
    return QStringLiteral("case when exists(select 1 from pg_locks where locktype='advisory' and classid=:k%1 "
                          "and objid=:o%1 and objsubid=2 and pid=pg_backend_pid()) then 0 "
                          "when pg_try_advisory_lock(:l%1, :p%1) then 1 else 2 end")
        .arg(n);
}

Params lockParams(const QString& n, int k, int object)
{
    return {{QStringLiteral("k") + n, k}, {QStringLiteral("o") + n, object},
            {QStringLiteral("l") + n, k}, {QStringLiteral("p") + n, object}};
}
}  // namespace

int PresenceService::holdOwnLiveness(int presenceId)
{
    if (s_.engine() != Engine::PostgreSQL || presenceId <= 0) return 0;
    return s_.scalar(QStringLiteral("select ") + holdLock(QStringLiteral("a")),
                     lockParams(QStringLiteral("a"), livenessClass(s_), presenceId))
        .toInt();
}

void PresenceService::holdLiveness()
{
    try {
        holdOwnLiveness(st_.presenceId);
    } catch (const DbError&) {
    }
}

int PresenceService::tickLiveness()
{
    if (s_.engine() != Engine::PostgreSQL || !connected() || st_.presenceId <= 0) return 0;
    if (!sweeper_ && livenessTicks_++ % kFollowerTicks != 0) return 0;
    const int k = livenessClass(s_);
    try {
        // Own lock and the sweeper lock (object 0, which no presence row uses) in one look.
        Params p = lockParams(QStringLiteral("a"), k, st_.presenceId);
        p.append(lockParams(QStringLiteral("b"), k, 0));
        const auto r = s_.rows(QStringLiteral("select ") + holdLock(QStringLiteral("a")) + QStringLiteral(" as own, ") +
                                   holdLock(QStringLiteral("b")) + QStringLiteral(" as sweeper"),
                               p);
        if (r.isEmpty()) return 0;
        // Taken again after the connection came back: a sweep may have marked this desktop offline meanwhile.
        if (r.first().value(QStringLiteral("own")).toInt() == 1)
            setOwnState(presenceCode(st_.away ? Presence::Away : Presence::Online));
        sweeper_ = r.first().value(QStringLiteral("sweeper")).toInt() != 2;
        if (!sweeper_) return 0;
        const int swept = s_.exec(QStringLiteral(
            "update tongxinV5 set 状态='3' where 状态<>'3' and not exists (select 1 from pg_locks l "
            "where l.locktype='advisory' and l.database=(select oid from pg_database where datname=current_database()) "
            "and l.classid=:k and l.objid=id and l.objsubid=2 and l.granted)"),
            {{QStringLiteral("k"), k}}).rowsAffected();
        if (swept > 0) PresenceWatch::notify(s_);
        return swept;
    } catch (const DbError&) {
        // A lost connection lost its locks too: look again as a follower once it is back.
        sweeper_ = false;
        livenessTicks_ = 0;
        return 0;
    }
}

bool PresenceService::heartbeat(const QDateTime& now)
{
    try {
        s_.exec(QStringLiteral("update  tongxinV5  set 登陆时间=:now   WHERE tname =:myname"),
                {{QStringLiteral("now"), now}, {QStringLiteral("myname"), st_.tname}});
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool PresenceService::tickSweep(const QDateTime& now, bool* failed)
{
    if (failed) *failed = false;
    try {
        // The stamp is style-20 text; DATEDIFF converts it the same way on every engine.
        const auto due = s_.rows(QStringLiteral("select * from  varset where (name =:key)  and   "
                                                "DATEDIFF(s, vname, :now)>=300"),
                                 {{QStringLiteral("key"), kStampKey}, {QStringLiteral("now"), now}});
        if (due.size() != 1) return false;
    } catch (const DbError&) {
        if (failed) *failed = true;
        return false;
    }
    bool ok = true;
    try {
        const int swept = s_.exec(QStringLiteral("update  tongxinV5 set 状态='3' where  状态<>'3'  and  DATEDIFF(s, 登陆时间, :now)>=300"),
                                  {{QStringLiteral("now"), now}}).rowsAffected();
        if (swept != 0) PresenceWatch::notify(s_);
    } catch (const DbError&) {
        ok = false;
    }
    try {
        s_.exec(QStringLiteral("update  varset set vname=:stamp  where  (name =:key)"),
                {{QStringLiteral("stamp"), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                 {QStringLiteral("key"), kStampKey}});
    } catch (const DbError&) {
        ok = false;
    }
    if (failed) *failed = !ok;
    return true;
}

bool PresenceService::tickHeartbeat()
{
    if (!connected()) return true;
    QDateTime now;
    try {
        now = s_.serverNow();
    } catch (const DbError&) {
        return false;
    }
    bool ok = heartbeat(now);
    bool failed = false;
    tickSweep(now, &failed);
    return ok && !failed;
}

bool PresenceService::setStateOf(const QString& tname, const QString& state)
{
    try {
        s_.exec(QStringLiteral("update  tongxinV5 set 状态=:state where  Tname=:tname"),
                {{QStringLiteral("state"), state}, {QStringLiteral("tname"), tname}});
        PresenceWatch::notify(s_);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool PresenceService::setOwnState(const QString& state) { return setStateOf(st_.tname, state); }

void PresenceService::tickIdle()
{
    if (!connected()) return;
    const qint64 idleMs = qint64(m_.idleSeconds()) * 1000;
    if (idleMs <= kAwayAfterMs) {
        if (st_.away) setOwnState(presenceCode(Presence::Online));
        st_.away = false;
    } else if (!st_.away) {
        setOwnState(presenceCode(Presence::Away));
        st_.away = true;
    }
}

}  // namespace oa::lantern
