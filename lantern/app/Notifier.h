#pragma once
#include "common/ui/Prompter.h"
#include "lantern/notify/NotifyService.h"

#include <QObject>

namespace oa::lantern {

class LanternCore;

// The counters, the personal affair, the timetable, the web site's refresh signals and the minute reminder,
// run from the core's timers. It plugs itself into the core's hooks; the windows show what it signals.
class Notifier : public QObject {
    Q_OBJECT
public:
    Notifier(LanternCore& core, Prompter& p, QObject* parent = nullptr);
    ~Notifier() override;

    // Counter refresh on the core's session: counters, personal affair, timetable. Throws DbError for the
    // steps whose failure means a lost connection; the timetable's failure is its own message.
    void refresh(Session& s);
    // The minute reminder for the whole minute just crossed.
    void minuteReminder(const QDateTime& minute);
    // TimerOANew: refresh when the web site asked for it, then delete the signals that were read.
    void pollSignals(Session& s);

signals:
    void countersShown(const oa::lantern::Counters& c);
    void affairShown(const QString& line);     // empty: the line cleared and its caption hidden
    void lessonsShown(const QString& text);
    void reminderDue(const oa::lantern::CalendarEntry& e);
    void trayCycling(bool on);
    void showWanted();                         // something is pending: the main window comes forward

private:
    LanternCore& core_;
    Prompter& p_;
};

}  // namespace oa::lantern
