#pragma once
#include "common/db/Session.h"
#include "lantern/base/LanternState.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace oa::lantern {

// What waits for the member in the web OA. The three counts are the text of the grouped count: blank when
// nothing is unread (the query returns no row).
struct Counters {
    QString notices, messages, mails;
    int work = 0;                  // documents, requests and leave waiting for the member
    bool anything() const;         // a count above 0: the pending flag
};

// One personal calendar entry (CalendarPlan, 个人事务).
struct CalendarEntry {
    int cid = 0;
    QDateTime begin;               // begindatetime
    QString beginTime;             // beginTime as the web site wrote it
    QString title;
    QString content;               // planValue
    QString line() const { return beginTime + QLatin1Char(':') + title; }
};

// The counters, the personal affair, the timetable and the minute reminder, read from the shared tables.
// Every statement throws DbError; the caller decides what a failure means.
class NotifyService {
public:
    NotifyService(Session& s, const LanternState& st) : s_(s), st_(st) {}

    // Unread notices, short messages and mails updated within the 60 days before now, and the work items.
    Counters counters(const QDateTime& now);
    // The personal affair shown under the contacts: the earliest one that began at most five minutes ago,
    // when it begins or began less than 15 whole minutes from now.
    std::optional<CalendarEntry> dueAffair(const QDateTime& now);
    // Today's lessons of the member, one line per period in the order of the periods in varset.
    QString timetable(const QDateTime& now);
    // The reminder of the whole minute now: an entry starting less than 20 whole seconds from it.
    std::optional<CalendarEntry> reminderAt(const QDateTime& now);

    // Refresh signals of the web site for the member: their ids, so that only those are deleted afterwards
    // (a signal written while the counters are refreshed stays for the next poll).
    QList<int> refreshSignals();
    void deleteSignals(const QList<int>& ids);

    static QString weekdayName(const QDate& d);     // 星期日 … 星期六

private:
    QList<CalendarEntry> affairs(const QString& sql, const Params& p);

    Session& s_;
    const LanternState& st_;
};

inline constexpr const char* kTimetableFailed = "DIde提示：课程表异常！";
inline constexpr int kCounterDays = 60;

}  // namespace oa::lantern
