#pragma once
#include "common/db/Session.h"

#include <QHash>
#include <QObject>
#include <QSqlDriver>
#include <QTimer>
#include <QVariantList>

namespace oa::lantern {

// How a desktop learns that colleagues came, went away or left without re-reading the whole contact list
// every few seconds. On PostgreSQL every presence write NOTIFYs one school-wide channel and each Lantern
// LISTENs on it; elsewhere the main window polls a one-row fingerprint of tongxinV5 and reads the states
// only when that fingerprint moved.
class PresenceWatch : public QObject {
    Q_OBJECT
public:
    explicit PresenceWatch(Session& s, QObject* parent = nullptr);
    ~PresenceWatch() override;

    // One cheap look: true when the states changed since the last look (then changed() was emitted).
    // A failed statement is false; the contact list's own refresh reports lost connections.
    bool poll();
    // The next poll reports the states even when they did not move (after a lost connection).
    void forget() { fingerprint_.clear(); }
    bool forgotten() const { return fingerprint_.isEmpty(); }
    // Every colleague's presence by display name, as last read.
    const QHash<QString, int>& states() const { return states_; }
    // Reads the states now, whatever the fingerprint says. Throws DbError.
    QHash<QString, int> readStates();

    // LISTEN on the school's presence channel (PostgreSQL only); again after a reconnection.
    bool listen();
    bool listening() const { return listening_; }

    // Wakes the other Lanterns of the school after a presence write; nothing on engines without NOTIFY.
    // Errors are ignored: the others' poll or their next list refresh still finds the change.
    static void notify(Session& s);
    static QString channelOf(const Session& s);

signals:
    void changed(const QHash<QString, int>& states);

private slots:
    void onNotification(const QString& name, QSqlDriver::NotificationSource source, const QVariant& payload);

private:
    Session& s_;
    QVariantList fingerprint_;
    QHash<QString, int> states_;
    bool listening_ = false;
    // A burst of notifications (the morning's logins) is one look.
    QTimer settle_;
};

}  // namespace oa::lantern
