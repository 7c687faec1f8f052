/*
 * Fills three of LanternCore's hooks with its own methods for the counter refresh, the minute
 * reminder and the web site's refresh signals, and clears them again in the destructor so the core
 * never calls a destroyed object. Results go out as signals only. refresh() clears the lessons and
 * affair, then emits counters, affair and timetable. minuteReminder() retries once after a lost
 * connection, and pollSignals() deletes the signals it read only when the connection is still up.
 */
#include "lantern/app/Notifier.h"

#include "lantern/app/LanternCore.h"

namespace oa::lantern {

Notifier::Notifier(LanternCore& core, Prompter& p, QObject* parent) : QObject(parent), core_(core), p_(p)
{
    core_.counterRefresh = [this](Session& s) { refresh(s); };
    core_.calendarReminder = [this](const QDateTime& minute) { minuteReminder(minute); };
    core_.pollRefreshSignals = [this](Session& s) { pollSignals(s); };
}

Notifier::~Notifier()
{
    core_.counterRefresh = nullptr;
    core_.calendarReminder = nullptr;
    core_.pollRefreshSignals = nullptr;
}

void Notifier::refresh(Session& s)
{
    LanternState& st = core_.state();
    // Both the lessons and the affair are cleared before new values come, so a failure below
    // leaves them blank rather than stale.
    emit lessonsShown(QString());
    st.pending = false;
    // The server clock kept in the state wins; the session is asked only when that clock is
    // invalid.
    const QDateTime now = st.serverClock.isValid() ? st.serverClock : s.serverNow();
    NotifyService svc(s, st);
    // A DbError from the counters or the affair is not caught here and goes to the core's caller.
    const Counters c = svc.counters(now);
    emit countersShown(c);
    if (c.anything()) st.pending = true;
    emit affairShown(QString());
    const std::optional<CalendarEntry> affair = svc.dueAffair(now);
    if (affair) {
        emit affairShown(affair->line());
        st.pending = true;
    }
    if (st.pending) emit showWanted();
    emit trayCycling(false);
    // With a due affair the timetable is not fetched, so the lessons stay cleared.
    if (affair) return;
    try {
        emit lessonsShown(svc.timetable(now));
    } catch (const DbError&) {
        // The counters keep their values; only the timetable is missing.
        p_.error(QString::fromUtf8(kTimetableFailed));
    }
}

void Notifier::minuteReminder(const QDateTime& minute)
{
    if (!core_.connected() && !core_.linkLost()) return;
    // At most two attempts. The first failure runs timerWorkFailed(), which may reconnect, and the
    // loop then asks for the same minute again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            // Thrown so a disconnected core takes the same failure path as a query error.
            if (!core_.connected()) throw DbError(QStringLiteral("connection lost"));
            NotifyService svc(*core_.link().session(), core_.state());
            const std::optional<CalendarEntry> e = svc.reminderAt(minute);
            if (!e) return;
            emit trayCycling(true);
            emit affairShown(e->line());
            emit reminderDue(*e);
            return;
        } catch (const DbError&) {
            // Offline display and a reconnection; when the connection is back the same minute is asked
            // again, so the reminder is not lost with it.
            core_.timerWorkFailed();
            if (!core_.connected()) return;
        }
    }
}

void Notifier::pollSignals(Session& s)
{
    NotifyService svc(s, core_.state());
    const QList<int> ids = svc.refreshSignals();
    if (ids.isEmpty()) return;
    core_.refreshCounters();
    // The session is taken from the core again and connected() rechecked, because
    // refreshCounters() may have lost the connection; on failure the ids stay to be read again.
    if (core_.connected()) NotifyService(*core_.link().session(), core_.state()).deleteSignals(ids);
}

}  // namespace oa::lantern
