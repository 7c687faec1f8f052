#pragma once
// What the four score windows share: who is at the desk, the one way a score becomes text, the one writer of
// the change log, and the guarded write of a score typed into a grid.
#include "common/db/Session.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace oa {

class Clock;

// The member logged in at this desktop and the desktop's computer name (upIp and the log's computer columns).
struct ScoreDesk {
    QString tname;
    QString group;       // permission group
    QString computer;
};

// The five choices that select score rows (class entry uses cls, room entry uses room).
struct ScoreSelection {
    QString years, testname, grade, cls, subject, room;
};

// A stored score as the windows show and compare it: NULL is "", 85 is "85", 85.5 is "85.5".
QString scoreText(const QVariant& score);

// Two desktops opening the same class at once would both find a student without a row and both add one. The
// score-row procedures run after this, in the same transaction: it holds the AllID counter's row until commit,
// so the second desktop's procedure starts after the first one's rows are visible.
void lockScoreRowMaking(Session& s);

// A typed score: digits with at most one decimal point, not negative. Empty text is "no score" (nullopt with
// no error). On a text that is not a number, error receives the message for the user.
std::optional<double> parseScore(const QString& text, QString* error);

inline constexpr double kMaxScore = 300;

// One row of stuscoreJilu. newmark and oldmark are NULL when invalid.
struct ChangeLogEntry {
    QDateTime when;              // the desktop's clock
    QString years, testname, teacher, student, subject;
    QVariant oldmark, newmark;
    QString computer, oldcomputer;
};

// The only statement that writes the change log.
void writeChangeLog(Session& s, const ChangeLogEntry& e);

inline constexpr const char* kBulkRemoval = "批量删除";

// upname collects "staff(score)" after every grid edit; the column holds 150 characters (bytes on SQL Server),
// so the oldest history is dropped to keep the newest entries.
QString appendUpname(const QString& upname, const QString& tname, const QString& score);
inline constexpr int kUpnameBytes = 150;

// When the configuration row changescore is "1", the school year and exam lists are locked for every group
// except the exempt ones.
bool yearExamLocked(Session& s, const QString& group, const QStringList& exemptGroups);

// A score typed into an entry grid over the value the grid showed.
struct GridScoreWrite {
    int id = 0;
    QString shown;          // the stored score text the grid showed (scoreText)
    QString typed;          // what was typed, trimmed; empty clears the score
    bool appendHistory;     // class grid: upname grows by staff(score); room grid: upname and upIp are replaced
};

struct GridScoreResult {
    enum Kind { Written, Unchanged, Changed, Missing } kind = Unchanged;
    QVariant score;         // the row's score after the call (the other desktop's value when Changed)
    QString upname;
    bool logged = false;
};

// Writes the score only while the stored one still equals the one shown (Changed otherwise: the caller shows the
// current value). A change of a stored score writes one log row in the same transaction. Throws DbError.
GridScoreResult writeGridScore(Session& s, const ScoreDesk& desk, const Clock& clock, const ScoreSelection& sel,
                               const GridScoreWrite& w);

// Messages shared by the entry windows.
inline QString tooBigMessage() { return QStringLiteral("输入分数太大，请重新输入"); }
QString changedElsewhereMessage(const QString& uname, const QString& now);

}  // namespace oa
