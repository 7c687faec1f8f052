#pragma once
#include "common/db/Session.h"
#include "common/ui/Prompter.h"

#include <QHash>
#include <QSqlRecord>
#include <functional>
#include <optional>

namespace oa {

// What the student list searches for.
struct StudentFilter {
    QString years;
    QString grade;      // prefix
    QString cls;        // prefix
    QString name;       // anywhere in the name
    bool inSchool = true;   // 在校 ('' in 是否离校) or 离校 ('是'); a NULL status is neither
};

struct RollCounts {
    int total = 0;
    int counted = 0;     // jifen '是'
    int uncounted() const { return total - counted; }
};

struct PromotionResult {
    bool done = false;   // false: refused, cancelled or failed (nothing written)
    int copied = 0;
    int skipped = 0;     // already in the target year with the same grade, class, number and name
    bool yearAdded = false;   // the target year was not among the school years and was added on request
};

// The work of the student list (学生资料列示): search, the edit with its score cascade, deletes, the yearly
// promotion, duplicate names, exam numbers, passwords and the export. Messages and questions go through the
// prompter; database errors come out as DbError, and every multi-row change is one transaction.
class StudentRoll {
public:
    StudentRoll(Session& s, Prompter& p) : s_(s), p_(p) {}
    Session& session() { return s_; }

    // Nothing when the year is missing (the message is shown).
    std::optional<QList<QSqlRecord>> search(const StudentFilter& f);
    static RollCounts counts(const QList<QSqlRecord>& rows);
    std::optional<QList<QSqlRecord>> duplicateNames(const QString& years, const QString& grade);
    QSqlRecord reload(int id);

    // Writes a student's typed changes (field -> text). Each value is checked first; when the class, number,
    // name, sex, counted flag or grade changes, the student's score rows of that year follow, in the same
    // transaction. Returns the row as stored, or nothing when a check refused it (message shown).
    // `shown` is the row as the screen showed it: when the stored row has changed since in a field this edit
    // writes or the scores follow (another desktop's edit), nothing is written, the message names the change
    // and *current (when given) receives the row as stored now.
    std::optional<QSqlRecord> saveEdit(const QSqlRecord& shown, const QHash<QString, QString>& changes,
                                       QSqlRecord* current = nullptr);

    bool deleteOne(const QSqlRecord& r);
    bool deleteAll(const QList<QSqlRecord>& rows);
    bool clearExamNumbers(const QList<QSqlRecord>& rows);
    bool setPasswords(const QList<QSqlRecord>& rows);

    // The yearly promotion: copies the listed students into the target year and grade. The question names
    // the year and grade of the row at current. progress is called after each batch (the window keeps painting).
    // A target year the school-year list (varset xueqi) does not hold would be offered by no window afterwards:
    // once the copy is done, the user is offered to add it at the end of the list.
    // Adds a school year at the end of the school-year list when it is not there; true when added.
    bool addSchoolYear(const QString& year);

    PromotionResult promote(const QList<QSqlRecord>& rows, const QString& targetYear, const QString& targetGrade,
                            const std::function<void(int done)>& progress = {}, int current = 0);

    // Asks for a file and writes the list; false when cancelled or failed (message shown).
    bool exportList(const QList<QSqlRecord>& rows, const QString& grade, const QString& cls);
    // The sheet itself: headers in row 1, one student per row, every value as text. Throws SheetError.
    static void writeList(const QList<QSqlRecord>& rows, const QString& path, const QString& sheetName);

    static QString caption() { return QStringLiteral("学生资料"); }

private:
    void info(const QString& text) { p_.message(caption(), text, Prompter::Icon::Information); }
    Session& s_;
    Prompter& p_;
};

}  // namespace oa
