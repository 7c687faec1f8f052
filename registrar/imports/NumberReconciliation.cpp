/*
 * Keeps two student lists, each tied to its own year and grade, and runs the unified-number
 * commands against them. query, queryNamesakes and showBlanks fill both sides and mark them open.
 * showDuplicates fills only the left side and closes the right. copyToRight, checkLeft and
 * pushToScores refuse with a warning until the left side is open. clearRight needs a right side
 * that is open and not empty. Batch writes run inside one transaction, and copyToRight and a
 * checkLeft that finds no mismatch both end by requerying both lists.
 */
#include "registrar/imports/NumberReconciliation.h"

#include "registrar/imports/StudentUpdateImport.h"

#include <QHash>

namespace oa {

namespace {

const QString kCaption = QStringLiteral("学生资料");

QString text(const QSqlRecord& r, const char* field) { return fieldText(r.value(QString::fromLatin1(field))); }

Params yearGrade(const QString& year, const QString& grade)
{
    return {{QStringLiteral("years"), year}, {QStringLiteral("grade"), grade}};
}

}  // namespace

void NumberReconciliation::setLeft(const QString& year, const QString& grade)
{
    left_.year = year;
    left_.grade = grade;
}

void NumberReconciliation::setRight(const QString& year, const QString& grade)
{
    right_.year = year;
    right_.grade = grade;
}

void NumberReconciliation::refused() { p_.message(kCaption, QStringLiteral("请先查询学生记录！"), Prompter::Icon::Warning); }

bool NumberReconciliation::needsLeft()
{
    // Only the open flag counts, so a left side opened by a query that returned no rows still
    // passes.
    if (left_.open) return true;
    refused();
    return false;
}

QList<QSqlRecord> NumberReconciliation::studentsOf(const QString& year, const QString& grade)
{
    return s_.rows(QStringLiteral("SELECT * FROM students where Years=:years and grade =:grade order by grade,class,number"),
                   yearGrade(year, grade));
}

QList<QSqlRecord> NumberReconciliation::namesakesOf(const QString& year, const QString& grade)
{
    // Keeps only the rows whose name occurs more than once within the year and grade. They are
    // sorted by name so namesakes sit together.
    return s_.rows(QStringLiteral("SELECT * FROM students WHERE (Uname IN (SELECT Uname FROM students WHERE (Years=:years) "
                                  "AND (grade =:grade) GROUP BY Uname HAVING (COUNT(*)>1))) AND (Years=:years) AND "
                                  "(grade =:grade) order by Uname, class, number"),
                   yearGrade(year, grade));
}

QList<QSqlRecord> NumberReconciliation::blanksOf(const QString& year, const QString& grade)
{
    // An empty string and NULL both count as blank.
    return s_.rows(QStringLiteral("SELECT * FROM students where (tongyibianhao ='' OR tongyibianhao IS NULL ) and "
                                  "(Years=:years) and (grade =:grade) order by grade,class,number"),
                   yearGrade(year, grade));
}

// Each student's id is appended under its name in id order. For example, ids 3 and 8 both named X
// give names[X] = [3, 8]. Rows with a NULL name are left out.
QHash<QString, QList<QVariant>> NumberReconciliation::namesOf(const QString& year, const QString& grade)
{
    QHash<QString, QList<QVariant>> names;
    Statement st = s_.exec(QStringLiteral("select id, Uname from students where Years=:years and grade=:grade order by id"),
                           yearGrade(year, grade));
    while (st.next())
        if (!st.value(1).isNull()) names[st.value(1).toString()].append(st.value(0));
    return names;
}

void NumberReconciliation::query()
{
    // Both sides are reloaded and opened, replacing rows set by showDuplicates or by hand edits.
    left_.rows = studentsOf(left_.year, left_.grade);
    left_.open = true;
    right_.rows = studentsOf(right_.year, right_.grade);
    right_.open = true;
}

void NumberReconciliation::queryNamesakes()
{
    left_.rows = namesakesOf(left_.year, left_.grade);
    left_.open = true;
    right_.rows = namesakesOf(right_.year, right_.grade);
    right_.open = true;
}

std::optional<int> NumberReconciliation::copyToRight()
{
    if (!needsLeft()) return std::nullopt;
    const QHash<QString, QList<QVariant>> right = namesOf(right_.year, right_.grade);
    QHash<QString, int> onLeft;
    // For example, with 50 left rows, 10 missing names pass the check below (10*5 is not above 50)
    // and 11 stop the copy.
    int missing = 0;
    for (const QSqlRecord& r : left_.rows) {
        const QString name = text(r, "Uname");
        // onLeft counts how often each name occurs on the left, so a name repeated there can be
        // skipped below.
        ++onLeft[name];
        if (right.value(name).isEmpty()) ++missing;
    }
    // More than a fifth of the names missing: the two lists are not the same cohort; nothing is asked or written.
    if (missing * 5 > left_.rows.size()) {
        p_.message(kCaption, QStringLiteral("复制终止：请认真检查是否为同一届学生资料！"), Prompter::Icon::Warning);
        return std::nullopt;
    }
    if (!p_.question(QStringLiteral("提示"), QStringLiteral("严重警告：你确定 把 左边 学生列表 中 的统编号 按姓名 复制 到右边 吗？？？")))
        return std::nullopt;
    QList<QPair<QVariant, Params>> updates;
    for (const QSqlRecord& r : left_.rows) {
        const QString name = text(r, "Uname");
        const QList<QVariant> ids = right.value(name);
        // A name twice on either side cannot say whose number it is: left to the user.
        if (ids.size() != 1 || onLeft.value(name) != 1) continue;
        // The left row's number is written to the single matching right id as its raw value, NULL
        // included.
        updates.append({ids.first(), {{QStringLiteral("tongyibianhao"), r.value(QStringLiteral("tongyibianhao"))}}});
    }
    // The count of planned updates is taken before the write. If the write throws, this method
    // does not return it.
    const int copied = int(updates.size());
    {
        // All updates share one transaction, and commit is reached only if updateStudentsById
        // returns normally.
        Transaction tx(s_);
        updateStudentsById(s_, updates);
        tx.commit();
    }
    // Both lists are requeried so the right side shows the copied numbers.
    query();
    p_.show(QString::number(copied) + QStringLiteral("个学生统编号成功复制！请手工 处理同名学生的统编号！"));
    return copied;
}

std::optional<int> NumberReconciliation::checkLeft()
{
    if (!needsLeft()) return std::nullopt;
    const QHash<QString, QList<QVariant>> right = namesOf(right_.year, right_.grade);
    // The right students' numbers by id, read once.
    QHash<qlonglong, QString> numbers;
    {
        // One query loads every number on the right, so the loop below does no database work.
        Statement st = s_.exec(QStringLiteral("select id, tongyibianhao from students where Years=:years and grade=:grade"),
                               yearGrade(right_.year, right_.grade));
        while (st.next()) numbers.insert(st.value(0).toLongLong(), fieldText(st.value(1)));
    }
    for (int i = 0; i < left_.rows.size(); ++i) {
        const QSqlRecord& r = left_.rows[i];
        const QList<QVariant> ids = right.value(text(r, "Uname"));
        // Only names with exactly one student on the right are compared. A name missing from the
        // right or repeated there is passed over.
        if (ids.size() == 1 && numbers.value(ids.first().toLongLong()) != text(r, "tongyibianhao")) {
            p_.show(text(r, "class") + QStringLiteral("  ") + text(r, "Uname") + QStringLiteral("统编号相同的学生姓名不同！"));
            // Stops at the first mismatch and returns its left index without requerying, so that
            // row is still at that index.
            return i;
        }
    }
    // The lists are reloaded only when every comparable row agrees.
    query();
    p_.show(QStringLiteral("未有发现异常数据！"));
    return std::nullopt;
}

void NumberReconciliation::showBlanks()
{
    left_.rows = blanksOf(left_.year, left_.grade);
    left_.open = true;
    right_.rows = blanksOf(right_.year, right_.grade);
    right_.open = true;
}

void NumberReconciliation::showDuplicates()
{
    // Lists numbers held by more than one distinct name within the left year, across all grades.
    // Grouping by number and name first means that, for example, number 123 held by A and B is
    // listed, while A listed twice under 123 is not.
    left_.rows = s_.rows(
        QStringLiteral("SELECT * fROM students WHERE Years=:years and (tongyibianhao IN (SELECT tongyibianhao FROM "
                       "(SELECT tongyibianhao, Uname FROM students WHERE Years=:years and tongyibianhao <>'' AND "
                       "tongyibianhao IS NOT NULL GROUP BY tongyibianhao, Uname) DERIVEDTBL GROUP BY tongyibianhao "
                       "HAVING (COUNT(*) > 1))) ORDER BY tongyibianhao, grade, class, number"),
        {{QStringLiteral("years"), left_.year}});
    left_.open = true;
    right_.rows.clear();
    // The right side is emptied and closed, so clearRight refuses until another query.
    right_.open = false;
}

bool NumberReconciliation::clearRight()
{
    // An open but empty right side is refused too, unlike the left-side check.
    if (!right_.open || right_.rows.isEmpty()) {
        refused();
        return false;
    }
    if (!p_.question(QStringLiteral("提示"), QStringLiteral("你确定 清空 【学籍号】数据 ？？？"))) return false;
    {
        QList<QPair<QVariant, Params>> updates;
        for (const QSqlRecord& r : right_.rows)
            updates.append({r.value(QStringLiteral("id")), {{QStringLiteral("tongyibianhao"), QString::fromLatin1("", 0)}}});
        Transaction tx(s_);
        updateStudentsById(s_, updates);
        tx.commit();
    }
    // The rows in memory are changed to match instead of being requeried, so the right list keeps
    // its current filter.
    for (QSqlRecord& r : right_.rows) r.setValue(QStringLiteral("tongyibianhao"), QString::fromLatin1("", 0));
    p_.show(QStringLiteral("【学籍号】数据成功清空..."));
    return true;
}

std::optional<int> NumberReconciliation::pushToScores()
{
    if (!needsLeft()) return std::nullopt;
    if (!p_.question(QStringLiteral("提示"), QStringLiteral("严重警告：你确定 把 左边 学生列表 中 的统编号更新到Registrar当中吗？")))
        return std::nullopt;
    int changed = 0;
    {
        Transaction tx(s_);
        // One statement is rebound for each left row. A score row matches only when year, grade,
        // class, number and name all agree, so a score row whose name differs from the roster is
        // left as it is.
        Statement update(s_, QStringLiteral("update stuscore set tongyibianhao=:tongyibianhao where Years=:Years and "
                                             "grade =:grade and class =:class and number =:number and uname =:uname"));
        for (const QSqlRecord& r : left_.rows) {
            update.bind(QStringLiteral("tongyibianhao"), r.value(QStringLiteral("tongyibianhao")))
                .bind(QStringLiteral("Years"), r.value(QStringLiteral("Years")))
                .bind(QStringLiteral("grade"), r.value(QStringLiteral("grade")))
                .bind(QStringLiteral("class"), r.value(QStringLiteral("class")))
                .bind(QStringLiteral("number"), r.value(QStringLiteral("Number")))
                .bind(QStringLiteral("uname"), r.value(QStringLiteral("Uname")))
                .exec();
            // A negative affected count adds nothing to the total.
            changed += std::max(0, update.rowsAffected());
        }
        tx.commit();
    }
    p_.show(QStringLiteral("一共") + QString::number(changed) + QStringLiteral("条成绩记录的学籍号已经更新"));
    return changed;
}

void NumberReconciliation::setNumber(Side& side, int row, const QString& number)
{
    // A row index outside the side's rows does nothing.
    if (row < 0 || row >= side.rows.size()) return;
    QSqlRecord& r = side.rows[row];
    // Written at once as a single statement, outside any transaction. A null number is stored as
    // an empty string.
    s_.exec(QStringLiteral("update students set tongyibianhao=:tongyibianhao where id=:id"),
            {{QStringLiteral("tongyibianhao"), number.isNull() ? QString::fromLatin1("", 0) : number},
             {QStringLiteral("id"), r.value(QStringLiteral("id"))}});
    // The record keeps the number exactly as given, while the database holds an empty string in
    // place of a null.
    r.setValue(QStringLiteral("tongyibianhao"), number);
}

}  // namespace oa
