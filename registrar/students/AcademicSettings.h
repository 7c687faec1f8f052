#pragma once
#include "common/db/Session.h"
#include "common/ui/Prompter.h"

#include <QSqlRecord>
#include <optional>

namespace oa {

// 考试区线设置: one line score per school year, grade, exam and subject.
class ScoreLines {
public:
    ScoreLines(Session& s, Prompter& p) : s_(s), p_(p) {}
    // Adds a row for every subject of subjectorder that has none yet (in subject order) and lists the rows;
    // nothing when a choice is missing.
    std::optional<QList<QSqlRecord>> begin(const QString& years, const QString& grade, const QString& testName);
    QList<QSqlRecord> rows(const QString& years, const QString& grade, const QString& testName);
    // Asks, then removes the lines of one year, grade and exam.
    bool clear(const QString& years, const QString& grade, const QString& testName);
    // Writes a typed line score (empty: none); false when the text is not a number (message shown).
    bool setLine(int id, const QString& text);
    // Asks, then removes one line row.
    bool removeRow(int id);

private:
    Session& s_;
    Prompter& p_;
};

// 科任资料: who teaches which subject in which class.
class SubjectTeachers {
public:
    SubjectTeachers(Session& s, Prompter& p) : s_(s), p_(p) {}

    // One keren row (empty teacher) for every class of the year and grade on the roll that has none yet for
    // the subject. SQL Server databases of old carry a procedure of that name; ours runs the same statement
    // on every engine so the result does not depend on which body a school happens to have.
    void putkeren(const QString& years, const QString& grade, const QString& subject);
    // putkeren, then the rows; nothing when a choice is missing.
    std::optional<QList<QSqlRecord>> begin(const QString& years, const QString& grade, const QString& subject);
    QList<QSqlRecord> rows(const QString& years, const QString& grade, const QString& subject);

    // Checks and writes one teacher name; false when refused (message shown).
    bool setTeacher(int id, const QString& name);
    // Asks, then removes one assignment row.
    bool removeRow(int id);
    // Names from the clipboard text (cells separated by tabs or line breaks; one trailing line break ignored),
    // written from row start down, one row per name, until the names or the rows run out. All or nothing.
    // Returns the number of rows written, or -1 when refused (message shown).
    int paste(const QList<int>& ids, int start, const QString& clipboardText);
    static QStringList clipboardNames(const QString& text);
    // Copies a year's assignment into the target year; rows already there are kept, only missing rows are
    // added (a name is filled in only where the target row has none).
    bool copyYear(const QString& from, const QString& to);
    // Asks, then removes one subject's assignment of a year and grade.
    bool clearSubject(const QString& years, const QString& grade, const QString& subject);

    static int teacherWidth() { return 20; }

private:
    Session& s_;
    Prompter& p_;
};

}  // namespace oa
