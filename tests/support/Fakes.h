#pragma once
#include "common/platform/Machine.h"

#include <QDateTime>
#include <QString>

namespace oa {

// A workstation clock that stands still until a test moves it.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime t) : t_(std::move(t)) {}
    QDateTime now() const override { return t_; }
    void set(const QDateTime& t) { t_ = t; }
    void advance(qint64 secs) { t_ = t_.addSecs(secs); }

private:
    QDateTime t_;
};

// A workstation with a fixed address, name and idle time.
class FakeMachine : public Machine {
public:
    QString ip = QStringLiteral("192.168.1.7");
    QString lanternIp = QStringLiteral("192.168.1.7");
    QString name = QStringLiteral("OFFICE-PC");
    int idle = 0;
    QString localIPAddress() const override { return ip; }
    QString lanternIPAddress() const override { return lanternIp; }
    QString localComputerName() const override { return name; }
    int idleSeconds() const override { return idle; }
};

}  // namespace oa
