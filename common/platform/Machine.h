#pragma once
#include <QDateTime>
#include <QString>

namespace oa {

// The workstation clock. Batch names and the score change log use it; injectable so tests run at fixed times.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

// What the programs ask of the workstation itself.
class Machine {
public:
    virtual ~Machine() = default;
    // LocalIPAddress: the first IPv4 address of the host name, "127.0.0.1" when it does not resolve.
    virtual QString localIPAddress() const;
    // Lantern's variant: the last address of the host name, empty when it does not resolve.
    virtual QString lanternIPAddress() const;
    // LocalComputerName: the computer name, empty when unknown.
    virtual QString localComputerName() const;
    // Seconds since the last keyboard or mouse input on this desktop; 0 when the desktop cannot tell.
    virtual int idleSeconds() const;
};

}  // namespace oa
