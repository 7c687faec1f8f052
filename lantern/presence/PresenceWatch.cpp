#include "lantern/presence/PresenceWatch.h"

#include "lantern/base/LanternState.h"

#include <QCryptographicHash>
#include <QSqlRecord>

namespace oa::lantern {

PresenceWatch::PresenceWatch(Session& s, QObject* parent) : QObject(parent), s_(s)
{
    settle_.setSingleShot(true);
    settle_.setInterval(250);
    connect(&settle_, &QTimer::timeout, this, [this] { poll(); });
}

PresenceWatch::~PresenceWatch()
{
    if (!listening_) return;
    QSqlDatabase db = s_.database();
    const QString channel = channelOf(s_);
    if (db.isValid() && db.isOpen() && db.driver()->subscribedToNotifications().contains(channel))
        db.driver()->unsubscribeFromNotification(channel);
}

QString PresenceWatch::channelOf(const Session& s)
{
    // One channel per school database: databases sharing a server do not wake each other.
    const QByteArray key = (QStringLiteral("presence\n") + s.url().schema).toUtf8();
    return QStringLiteral("lantern_presence_")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(16));
}

void PresenceWatch::notify(Session& s)
{
    if (s.engine() != Engine::PostgreSQL || !s.isOpen()) return;
    try {
        s.exec(QStringLiteral("select pg_notify(:channel, '')"), {{QStringLiteral("channel"), channelOf(s)}});
    } catch (const DbError&) {
    }
}

QHash<QString, int> PresenceWatch::readStates()
{
    QHash<QString, int> out;
    Statement st = s_.exec(QStringLiteral("select Tname,状态 from tongxinV5"));
    while (st.next()) {
        bool ok = false;
        const int state = fieldText(st.value(1)).trimmed().toInt(&ok);
        out.insert(fieldText(st.value(0)), ok ? state : kNoPresence);
    }
    return out;
}

bool PresenceWatch::poll()
{
    if (!s_.isOpen()) return false;
    QVariantList print;
    try {
        // One row whatever the staff size: who is online or away, by count and by ids, and how many rows.
        // The heartbeat's 登陆时间 is left out, so only a change of state moves it.
        const auto r = s_.rows(QStringLiteral(
            "select count(*) as n, "
            "sum(case when 状态='1' then 1 else 0 end) as n1, sum(case when 状态='1' then id else 0 end) as s1, "
            "sum(case when 状态='1' then (id*id)%9973 else 0 end) as q1, "
            "sum(case when 状态='2' then 1 else 0 end) as n2, sum(case when 状态='2' then id else 0 end) as s2, "
            "sum(case when 状态='2' then (id*id)%9973 else 0 end) as q2 from tongxinV5"));
        if (r.isEmpty()) return false;
        for (int i = 0; i < r.first().count(); ++i) print << r.first().value(i).toLongLong();
        if (print == fingerprint_) return false;
        states_ = readStates();
    } catch (const DbError&) {
        return false;
    }
    fingerprint_ = print;
    emit changed(states_);
    return true;
}

bool PresenceWatch::listen()
{
    listening_ = false;
    if (s_.engine() != Engine::PostgreSQL || !s_.isOpen()) return false;
    QSqlDriver* driver = s_.database().driver();
    if (!driver || !driver->hasFeature(QSqlDriver::EventNotifications)) return false;
    const QString channel = channelOf(s_);
    connect(driver, &QSqlDriver::notification, this, &PresenceWatch::onNotification, Qt::UniqueConnection);
    // Subscribed anew: after a reconnection the driver may remember a LISTEN the new server session lacks.
    if (driver->subscribedToNotifications().contains(channel)) driver->unsubscribeFromNotification(channel);
    if (!driver->subscribeToNotification(channel)) return false;
    listening_ = true;
    return true;
}

void PresenceWatch::onNotification(const QString& name, QSqlDriver::NotificationSource, const QVariant&)
{
    if (name != channelOf(s_)) return;
    if (!settle_.isActive()) settle_.start();
}

}  // namespace oa::lantern
