#pragma once
#include "common/db/Session.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace oa {

inline constexpr const char* kHistoryTable = "UpgradeHistory";

// The record of one upgrade step as the history table keeps it.
struct HistoryEntry {
    QString runId;        // one upgrade (all its scripts) shares it
    QString release;
    QString script;
    int stepNo = 0;       // 1-based, within the script
    QString step;         // the step as the script writes it
    QString result;       // 完成 / 已有 / 忽略 / 失败 / 已撤销
    QString message;      // the database's message for a failure, the closing message of a script
    QString who;
    QString computer;
    QDateTime start;
    qint64 durationMs = 0;
};

// Writes and reads the history table of a school database.
class UpgradeHistory {
public:
    explicit UpgradeHistory(Session& s);

    // The table comes with the upgrade: a school from before it gets it the first time it is upgraded.
    static void ensureTable(Session& s);
    static bool exists(Session& s);

    void setWho(const QString& who) { who_ = who; }
    const QString& runId() const { return runId_; }
    const QString& who() const { return who_; }
    const QString& computer() const { return computer_; }

    void record(HistoryEntry e);

    // On SQLite a failed upgrade rolls back as a whole, its history with it. Writes the steps again when
    // they are gone, the ones that had changed something as 已撤销, so the failure is still on record.
    void keepAfterRollback();

    // One line a step, oldest first.
    static QStringList lines(Session& s);

private:
    Session& s_;
    QString runId_;
    QString who_;
    QString computer_;
    QList<HistoryEntry> written_;
};

}  // namespace oa
