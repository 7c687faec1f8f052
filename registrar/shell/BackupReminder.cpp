/*
 * Reads the school name and the last-backup day from the varset table at start-up and decides
 * whether the main window should show the backup reminder. The stored day text is parsed by
 * lastBackupDay, the server's current day is compared with it through overdue, and a "subjectid"
 * row whose shuoming matches a fixed text turns the reminder off. A DbError anywhere ends the
 * reading quietly, keeping whatever was already filled into the result.
 */
#include "registrar/shell/BackupReminder.h"

#include "common/backup/BackupService.h"
#include "common/db/Session.h"

#include <QRegularExpression>

namespace oa {

namespace BackupReminder {

qint64 roundedDayNumber(const QDateTime& t) { return backupDayNumber(t); }

std::optional<qint64> lastBackupDay(const QString& vname1)
{
    // Empty text or text longer than six characters gives day 0, not "unknown", so "1234567"
    // counts as a backup on day 0 and the reminder follows the date check.
    if (vname1.isEmpty() || vname1.size() > 6) return 0;
    // Leading blanks and a sign are accepted, as the stored day has always been read.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?[0-9]+$"));
    // Text that is not a number, such as "12a", gives no day; readStartupInfo then stops without a
    // reminder.
    if (!number.match(vname1).hasMatch()) return std::nullopt;
    // Blanks are trimmed before conversion, so " 42" gives 42.
    return vname1.trimmed().toLongLong();
}

// Strictly more than 30 days: today 100 with last 70 gives 30, not overdue; last 69 gives 31,
// overdue.
bool overdue(qint64 today, qint64 lastBackup) { return today - lastBackup > 30; }

}  // namespace BackupReminder

StartupInfo readStartupInfo(Session& s, bool mayBackup, const std::function<QDateTime(Session&)>& serverClock)
{
    StartupInfo info;
    try {
        const auto school = s.rows(QStringLiteral("select * from varset where name=:name order by vid"),
                                   {{QStringLiteral("name"), QStringLiteral("schoolname")}});
        // A missing row reads as empty text: no school name, and day 0 as the last backup.
        QString stamp;
        if (!school.isEmpty()) {
            info.schoolName = fieldText(school.first().value(QStringLiteral("vname")));
            stamp = fieldText(school.first().value(QStringLiteral("vname1")));
        }
        // Set even when no row exists; it stays false only when the query itself throws.
        info.schoolNameRead = true;
        const auto last = BackupReminder::lastBackupDay(stamp);
        // An unreadable stamp ends here, before the server clock is asked.
        if (!last) return info;

        const QDateTime now = serverClock ? serverClock(s)
                                          : toDateTime(s.scalar(QStringLiteral("select getdate() as  serverdate")));
        if (!now.isValid()) return info;
        // Only users allowed to back up get the reminder.
        if (BackupReminder::overdue(BackupReminder::roundedDayNumber(now), *last) && mayBackup)
            info.showReminder = true;

        const auto subject = s.rows(QStringLiteral("select * from varset where name=:name order by vid"),
                                    {{QStringLiteral("name"), QStringLiteral("subjectid")}});
        if (!subject.isEmpty()
            && fieldText(subject.first().value(QStringLiteral("shuoming"))) == QStringLiteral("备课文件的ID"))
            info.showReminder = false;
    } catch (const DbError&) {
    }
    return info;
}

}  // namespace oa
