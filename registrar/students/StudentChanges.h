#pragma once
#include "common/db/Session.h"
#include "common/ui/Prompter.h"

#include <QSqlRecord>
#include <optional>

namespace oa {

// A student's departure as the status-change dialog records it.
struct StudentChange {
    QString kind;          // biandongleixing
    QString date;          // biandongdate (free text)
    QString reason;        // biandongyuanyin
    QString destination;   // xsquxiang
};

// A student enrolled by hand.
struct NewStudent {
    QString years, grade, cls, number, name, sex;
};

// The status changes (学生变动) and the single enrolment (新增学生) of the student list.
class StudentChanges {
public:
    StudentChanges(Session& s, Prompter& p) : s_(s), p_(p) {}

    QSqlRecord load(int id);
    // Marks the student as having left (是否离校 '是', jifen '否') with the change fields; with deleteScores
    // also removes the student's score rows of that school year, after a Yes to a question that names how
    // many go (default No; No changes nothing). One transaction. false: refused or declined.
    bool markLeft(int id, const StudentChange& c, bool deleteScores);
    // Puts the student back on the roll and counts them again; deleted scores do not come back.
    bool undo(int id);
    // Enrols one student on the roll; refuses a missing year, an empty name, a number that is not a whole
    // number, a value too long for its column, and a student already enrolled with the same year, grade,
    // class, number and name.
    bool enrol(const NewStudent& n);

    static QString caption() { return QStringLiteral("学生资料"); }
    Prompter& prompter() { return p_; }

private:
    Session& s_;
    Prompter& p_;
};

}  // namespace oa
