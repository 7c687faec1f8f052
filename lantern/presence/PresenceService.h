#pragma once
#include "common/db/Session.h"
#include "common/platform/Machine.h"
#include "common/ui/Prompter.h"
#include "lantern/base/LanternState.h"

namespace oa::lantern {

// The own presence row in tongxinV5 and what every desktop does for the others: heartbeat, the sweep of
// desktops that went silent, idle detection. No widget; the timers of the main window call the tick methods.
class PresenceService {
public:
    PresenceService(Session& s, Prompter& p, Machine& m, Clock& c, LanternState& st)
        : s_(s), p_(p), m_(m), c_(c), st_(st) {}

    // The lowest positive id not in use: the gap query, or 1 when there is no row 1.
    int newPresenceId();

    // The after-login setup's own steps (shared host, school year, web OA, presence row, login record).
    // Any failure skips the steps after it; an empty display name stops the whole setup.
    enum class Setup { Completed, Failed, Stopped };
    Setup afterLoginSetup(QString* failure = nullptr);

    // Heartbeat then sweep, at the server's time. False when a statement failed (the offline picture).
    bool tickHeartbeat();
    bool heartbeat(const QDateTime& now);
    // Sweeps stale rows when the varset stamp is at least 300 s older than now; true when it swept.
    // Serialised between desktops by the stamp: the first desktop whose timer fires after it aged sweeps.
    bool tickSweep(const QDateTime& now, bool* failed = nullptr);

    // Away after ten idle minutes, back to online at the next input.
    void tickIdle();

    // PostgreSQL: every running Lantern holds a session advisory lock on its presence row, which the server
    // releases the moment the connection ends (a crash, a kill, a power cut once TCP notices). The desktop
    // holding the school's sweeper lock marks rows without a holder offline on each tick; the others look
    // for a free sweeper lock every kFollowerTicks ticks. Also takes the own lock again after a reconnection
    // (and then writes the own state back, in case a sweep ran in between). Nothing on other engines, where
    // the 300 s heartbeat sweep stays. Returns how many rows it marked offline.
    int tickLiveness();
    static constexpr int kFollowerTicks = 4;
    // Takes the own lock again at once (after a reconnection); errors are ignored.
    void holdLiveness();
    bool sweeping() const { return sweeper_; }
    // The advisory lock class of this school: databases (and schemas) sharing a server do not meet.
    static int livenessClass(const Session& s);

    // 登陆IP: the address the database server sees this desktop at, which is what colleagues can reach;
    // this computer's own address when the server sees a loopback or socket connection (same machine).
    QString loginAddress();
    static QString chooseLoginAddress(const QString& seenByServer, const QString& ownAddress);

    // Sets the own row's state; errors are ignored (false).
    bool setOwnState(const QString& state);
    bool setStateOf(const QString& tname, const QString& state);

    bool connected() const { return s_.isOpen(); }

private:
    Session& s_;
    Prompter& p_;
    Machine& m_;
    Clock& c_;
    LanternState& st_;
    bool sweeper_ = false;
    int livenessTicks_ = 0;

    // Takes the own lock if this connection does not hold it yet: 0 held already, 1 taken now, 2 held by
    // another connection (the same member on a second desktop).
    int holdOwnLiveness(int presenceId);
};

}  // namespace oa::lantern
