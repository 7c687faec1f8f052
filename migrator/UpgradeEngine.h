#pragma once
#include "UpgradeScript.h"
#include "common/db/Session.h"

#include <functional>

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
    enum Result { Done, Skipped, Failed } result;   // Skipped: the probe found it present; Failed: trapped failure
    QString detail;
};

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

    explicit UpgradeEngine(Session& s) : s_(s) {}
    void setProgress(Progress p) { progress_ = std::move(p); }

    // Runs every step; throws UpgradeError at the first untrapped failure. Returns the closing message.
    QString run(const UpgradeScript& script);

    // Writes the release number into varset (the last step of an upgrade).
    void stampRelease(const QString& release = QString::fromLatin1(kReleaseNumber));

    // A new school database: the tables that exist before any upgrade, then V3 and V5, then the release.
    static void createSchool(Session& s, const Progress& progress = {});
    static void createBaseTables(Session& s);

private:
    StepOutcome runStep(const UpgradeStep& st);
    void execAll(const QStringList& statements);
    void upsertVarset(const QString& key, const QList<QPair<QString, QString>>& values);
    QVariant valueFor(const QString& column, const QString& text);

    Session& s_;
    Progress progress_;
};

}  // namespace oa
