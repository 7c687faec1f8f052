#pragma once
#include "common/db/Session.h"
#include "common/ui/Prompter.h"
#include "registrar/students/StudentFields.h"

#include <QHash>
#include <QSqlRecord>
#include <optional>

namespace oa {

// The class a head teacher looks after (a keren row of subject 班主任).
struct ClassChoice {
    QString years, grade, cls;
};

// The work of the student profile window (学生常用资料): one class's rows, the head teacher's class, edits
// that stay on the student row (no score cascade) and the export of the columns shown.
class StudentProfile {
public:
    StudentProfile(Session& s, Prompter& p) : s_(s), p_(p) {}
    Session& session() { return s_; }

    // Profile tab columns in grid order; the first five are always shown.
    static const QList<FieldColumn>& profileColumns();
    // Titles that have a switch (38), in the order of the check boxes.
    static const QStringList& switchTitles();

    // Nothing when no class is chosen.
    std::optional<QList<QSqlRecord>> listClass(const QString& years, const QString& grade, const QString& cls);
    std::optional<ClassChoice> headTeacherClass(const QString& years, const QString& tname);
    bool mayChooseClass(const QString& tname);

    // Checks and writes typed changes of one student; nothing else changes. Nothing when a check refused.
    std::optional<QSqlRecord> save(const QSqlRecord& stored, const QHash<QString, QString>& changes);

    // The shown columns only, titles in row 1; false when cancelled or failed.
    bool exportShown(const QList<QSqlRecord>& rows, const QList<FieldColumn>& shown, const QString& grade, const QString& cls);
    static void writeShown(const QList<QSqlRecord>& rows, const QList<FieldColumn>& shown, const QString& path,
                           const QString& sheetName);

private:
    Session& s_;
    Prompter& p_;
};

}  // namespace oa
