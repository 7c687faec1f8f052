#pragma once
#include "UpgradeHistory.h"
#include "UpgradeScript.h"
#include "common/db/Session.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

namespace oa {

inline constexpr const char* kReleaseNumber = "5.16";

// Stopped by a step whose failure is not trapped; carries the database's message and the step.
class UpgradeError : public DbError {
public:
    UpgradeError(const QString& message, const QString& step) : DbError(message), step_(step) {}
    QString step() const { return step_; }

private:
    QString step_;
};

struct StepOutcome {
    // Skipped: the probe found it present; Failed: trapped failure; Planned: a preview's step that would run,
    // its statements in `statements`.
    enum Result { Done, Skipped, Failed, Planned } result;
    QString detail;
    QStringList statements;
};

// What a step did, in the words of the progress list and the history: 完成, 已有, 忽略 (a trapped failure or a
// step its group skipped) or 失败 (a failure that stops the upgrade).
QString outcomeText(const UpgradeStep& step, const StepOutcome& outcome);

// One upgrade at a time on a database: held for the whole upgrade (every script and the release stamp), so
// a second upgrade started meanwhile waits and its seed steps find the rows the first one wrote. PostgreSQL:
// a session advisory lock; SQL Server: a session application lock; SQLite: the upgrade runs as one write
// transaction. `waiting` is told who holds the lock before this one starts to wait.
class UpgradeLock {
public:
    explicit UpgradeLock(Session& s, const std::function<void(const QString& holder)>& waiting = {});
    ~UpgradeLock();
    UpgradeLock(const UpgradeLock&) = delete;
    UpgradeLock& operator=(const UpgradeLock&) = delete;
    // The upgrade went through: on SQLite its transaction is committed (otherwise rolled back).
    void finish();
    static QString resource() { return QStringLiteral("upgrade"); }

private:
    Session& s_;
    bool finished_ = false;
};

// Runs upgrade scripts over a session, step by step. Probes look at a table's columns without reading rows.
class UpgradeEngine {
public:
    using Progress = std::function<void(int index, int total, const UpgradeStep& step, const StepOutcome& outcome)>;

    explicit UpgradeEngine(Session& s);
    void setProgress(Progress p) { progress_ = std::move(p); }

    // Every step run is written to the history table (made first where missing), unless switched off.
    void setRecording(bool on) { recording_ = on; }
    UpgradeHistory& history() { return *history_; }

    // A preview: the probes run, every statement that would change something is only reported (as a Planned
    // outcome's statements) and nothing is written, the history neither. Later probes see what earlier
    // steps would have made.
    void setDryRun(bool on)
    {
        dryRun_ = on;
        if (on) recording_ = false;
    }

    // Runs every step; throws UpgradeError at the first untrapped failure. Returns the closing message.
    QString run(const UpgradeScript& script);

    // Writes the release number into varset (the last step of an upgrade).
    void stampRelease(const QString& release = QString::fromLatin1(kReleaseNumber));

    // A new school database: the tables that exist before any upgrade, then V3 and V5, then the release.
    // engine: the one to run with (its history), else one of its own.
    static void createSchool(Session& s, const Progress& progress = {}, UpgradeEngine* engine = nullptr);
    static void createBaseTables(Session& s);

private:
    StepOutcome runStep(const UpgradeStep& st);
    // One kind of step each; a preview notes what it would do instead of doing it.
    StepOutcome seedStep(const UpgradeStep& st);
    StepOutcome addColumnStep(const UpgradeStep& st);
    StepOutcome alterColumnStep(const UpgradeStep& st);
    StepOutcome createStep(const UpgradeStep& st);
    StepOutcome createRoutineStep(const UpgradeStep& st);
    StepOutcome dropStep(const UpgradeStep& st);
    void execAll(const QStringList& statements);
    void upsertVarset(const QString& key, const QList<QPair<QString, QString>>& values);
    QVariant valueFor(const QString& column, const QString& text);
    void record(const QString& script, int stepNo, const UpgradeStep& st, const StepOutcome& out, qint64 startMs, qint64 ms);
    void startRecording();
    // Runs the statements of one step, or in a preview notes them.
    void act(const QStringList& statements, bool together = true);
    void actBound(const QString& sql, const Params& p);
    StepOutcome changed() const;
    QStringList columnsOf(const QString& table);
    bool tableThere(const QString& table);
    QDateTime clockAt(qint64 ms) const { return clockBase_.addMSecs(ms); }

    Session& s_;
    Progress progress_;
    bool recording_ = true;
    std::unique_ptr<UpgradeHistory> history_;
    // Start times come from the server clock, read once; the steps' offsets from a local timer.
    QDateTime clockBase_;
    QElapsedTimer clock_;
    bool dryRun_ = false;
    QStringList planned_;                              // the statements of the step being previewed
    QHash<QString, QStringList> plannedTables_;        // lower-case name: columns a preview has made or added
    QSet<QString> plannedSeeds_;
    QSet<QString> plannedDrops_;
};

}  // namespace oa
