#pragma once
#include "common/db/Session.h"
#include "common/ui/Prompter.h"

#include <QHash>
#include <QSqlRecord>
#include <optional>

namespace oa {

// Two roster lists side by side, each chosen by its own school year and grade: duplicates and blanks of the
// unified student number (学籍号), copying numbers from left to right by name, checking the left against the
// right, clearing the right, and pushing the left numbers into the score rows already stored.
class NumberReconciliation {
public:
    struct Side {
        QString year, grade;
        QList<QSqlRecord> rows;
        bool open = false;
    };
    NumberReconciliation(Session& s, Prompter& p) : s_(s), p_(p) {}

    Side& left() { return left_; }
    Side& right() { return right_; }
    const Side& left() const { return left_; }
    const Side& right() const { return right_; }
    void setLeft(const QString& year, const QString& grade);
    void setRight(const QString& year, const QString& grade);

    // "查询学生": both lists, ordered by class and number.
    void query();
    // "查询同名学生": in each list the students whose name occurs more than once in its year and grade.
    void queryNamesakes();
    // "【学籍号】---->右边": copies, returns the number copied; nullopt when refused or declined.
    std::optional<int> copyToRight();
    // "按左边核对【学籍号】": the index of the first left row whose only namesake on the right has another number;
    // nullopt when none differs (or the command was refused).
    std::optional<int> checkLeft();
    // "显示 空白【学籍号】".
    void showBlanks();
    // "显示重复【学籍号】": the left year, all grades; closes the right list.
    void showDuplicates();
    // "清空右边学籍号": true when cleared.
    bool clearRight();
    // "已经录入成绩记录中": the score rows updated, nullopt when refused or declined.
    std::optional<int> pushToScores();
    // A hand edit of one row's number (either list). Throws DbError.
    void setNumber(Side& side, int row, const QString& number);

    // The students of a year and grade by name, counted in memory from one query.
    QHash<QString, QList<QVariant>> namesOf(const QString& year, const QString& grade);

private:
    bool needsLeft();
    QList<QSqlRecord> studentsOf(const QString& year, const QString& grade);
    QList<QSqlRecord> namesakesOf(const QString& year, const QString& grade);
    QList<QSqlRecord> blanksOf(const QString& year, const QString& grade);
    void refused();

    Session& s_;
    Prompter& p_;
    Side left_, right_;
};

}  // namespace oa
