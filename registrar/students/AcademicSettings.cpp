/*
 * Keeps two per-year tables behind the registrar's settings windows: stuQuXian holds a line score
 * per year, grade, exam and subject, and keren holds a teacher per year, grade, class and subject.
 * Each begin call first adds the rows the current choice is missing, then lists the rows for the
 * grid. The adding runs in a transaction under a named lock, so two desktops seeding the same
 * choice do not both insert. Edits write one row by id. Deletes ask the Prompter first and change
 * nothing on a no. Teacher names are held to teacherWidth, and a paste checks every name before
 * writing any.
 */
#include "registrar/students/AcademicSettings.h"

#include "common/db/Locks.h"

#include "registrar/imports/framework/ImportText.h"
#include "registrar/students/StudentFields.h"

#include <QRegularExpression>

namespace oa {

namespace {
// Turns a UTF-8 literal into a QString, so the Chinese captions and messages keep their
// characters.
QString q(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// ---- score lines -----------------------------------------------------------------------------------------

QList<QSqlRecord> ScoreLines::rows(const QString& years, const QString& grade, const QString& testName)
{
    return s_.rows(QStringLiteral("SELECT * FROM stuQuXian where Years=:years and grade=:grade and TestName=:TestName order by id"),
                   {{QStringLiteral("years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("TestName"), testName}});
}

std::optional<QList<QSqlRecord>> ScoreLines::begin(const QString& years, const QString& grade, const QString& testName)
{
    // Any empty choice returns nothing without touching the table, so the caller can tell a
    // missing choice from a choice with no rows.
    if (years.isEmpty() || grade.isEmpty() || testName.isEmpty()) return std::nullopt;
    Transaction tx(s_);
    // Two desktops opening the same exam's lines at once: the second waits and finds the first one's rows.
    s_.lockForTransaction(locks::scoreLines());
    // This statement and the insert below are prepared once and rebound for each subject in the
    // loop.
    Statement find(s_, QStringLiteral("SELECT * FROM stuQuXian where Years=:years and grade=:grade and TestName=:TestName and subject=:subject"));
    Statement add(s_, QStringLiteral("insert into stuQuXian(years,grade,TestName,subject) values(:years,:grade,:TestName,:subject)"));
    // Walks every subject in subjectorder by vid. A subject that already has a line for this year,
    // grade and exam is left as it is, so calling begin again adds only subjects new to
    // subjectorder. Example: with three subjects and one line already present, two rows are
    // inserted.
    for (const QSqlRecord& r : s_.rows(QStringLiteral("select * from subjectorder order by vid"))) {
        const Params p{{QStringLiteral("years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("TestName"), testName},
                       {QStringLiteral("subject"), r.value(QStringLiteral("subject"))}};
        find.bind(p).exec();
        if (!find.next()) add.bind(p).exec();
    }
    tx.commit();
    // The list is read after the commit, so it includes the rows just added.
    return rows(years, grade, testName);
}

bool ScoreLines::clear(const QString& years, const QString& grade, const QString& testName)
{
    // A no from the person leaves the table untouched and returns false.
    if (!p_.question(q("考试区线设置"), q("你确定清除本级科区线？"))) return false;
    s_.exec(QStringLiteral("delete FROM stuQuXian where Years=:years and grade=:grade and TestName=:TestName"),
            {{QStringLiteral("years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("TestName"), testName}});
    return true;
}

bool ScoreLines::setLine(int id, const QString& text)
{
    // ImportText::toScore decides both whether the text is a number (ok) and whether it holds one
    // at all (value). An ok result without a value clears the line by storing a null typed as
    // double.
    const ImportText::Score v = ImportText::toScore(text);
    if (!v.ok) {
        p_.error(q("【区线分数】") + text.trimmed() + q(" 不是数字"));
        return false;
    }
    s_.exec(QStringLiteral("update stuQuXian set quxian=:quxian where id=:id"),
            {{QStringLiteral("quxian"), v.value ? QVariant(*v.value) : QVariant(QMetaType::fromType<double>())},
             {QStringLiteral("id"), id}});
    return true;
}

bool ScoreLines::removeRow(int id)
{
    if (!p_.question(q("考试区线设置"), q("确定删除这条记录吗？"))) return false;
    s_.exec(QStringLiteral("delete from stuQuXian where id=:id"), {{QStringLiteral("id"), id}});
    return true;
}

// ---- subject teachers ------------------------------------------------------------------------------------

void SubjectTeachers::putkeren(const QString& years, const QString& grade, const QString& subject)
{
    Transaction tx(s_);
    s_.lockForTransaction(locks::subjectTeachers());
    // One insert adds an empty-teacher row for every distinct non-empty class on the roll of that
    // year and grade that has no keren row for the subject yet. The not exists test makes a repeat
    // call add nothing, and the lock keeps two desktops from both inserting the same class.
    s_.exec(QStringLiteral("insert into keren (years, grade, teacher, class, subject) select :years, :grade, '', c.class, :subject "
                           "from (select distinct class from students where Years=:years and grade=:grade and class is not null "
                           "and class<>'') c where not exists (select 1 from keren k where k.years=:years and k.grade=:grade "
                           "and k.subject=:subject and k.class=c.class)"),
            {{QStringLiteral("years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("subject"), subject}});
    tx.commit();
}

QList<QSqlRecord> SubjectTeachers::rows(const QString& years, const QString& grade, const QString& subject)
{
    return s_.rows(QStringLiteral("SELECT id, years, grade, teacher, class, subject FROM keren where Years=:years and grade=:grade and subject=:subject order by class,teacher"),
                   {{QStringLiteral("years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("subject"), subject}});
}

std::optional<QList<QSqlRecord>> SubjectTeachers::begin(const QString& years, const QString& grade, const QString& subject)
{
    if (years.isEmpty() || grade.isEmpty() || subject.isEmpty()) return std::nullopt;
    putkeren(years, grade, subject);
    return rows(years, grade, subject);
}

namespace {
QString tooLong(const QString& name)
{
    // The limit in the message comes from teacherWidth(), so the message and the check use the
    // same number.
    return q("姓名【") + name + QStringLiteral("】太长：最多 %1 个字节（一个汉字占两个）").arg(SubjectTeachers::teacherWidth());
}
}  // namespace

bool SubjectTeachers::setTeacher(int id, const QString& name)
{
    // Measured with StudentFields::storedLength, the same rule paste uses. An over-long name is
    // refused before anything is written.
    if (StudentFields::storedLength(name) > teacherWidth()) {
        p_.error(tooLong(name));
        return false;
    }
    s_.exec(QStringLiteral("update keren set teacher=:teacher where id=:id"),
            {{QStringLiteral("teacher"), name.isNull() ? StudentFields::emptyText() : name}, {QStringLiteral("id"), id}});
    return true;
}

bool SubjectTeachers::removeRow(int id)
{
    if (!p_.question(q("科任资料"), q("确定删除这条记录吗？"))) return false;
    s_.exec(QStringLiteral("delete from keren where id=:id"), {{QStringLiteral("id"), id}});
    return true;
}

QStringList SubjectTeachers::clipboardNames(const QString& text)
{
    QString t = text;
    // Only one trailing line break is dropped, the one a spreadsheet copy leaves after its last
    // cell. The two-character break is tested first, so it is removed whole rather than leaving a
    // lone carriage return.
    if (t.endsWith(QLatin1String("\r\n"))) t.chop(2);
    else if (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r'))) t.chop(1);
    // Text that was only a line break gives no names, which paste reports as an empty clipboard.
    if (t.isEmpty()) return {};
    // Every tab or line break starts a new name, so a block of several columns is read row by row,
    // left to right. Example: A tab B, line break, C, line break gives A, B, C.
    static const QRegularExpression sep(QStringLiteral("\r\n|\r|\n|\t"));
    QStringList names = t.split(sep);
    for (QString& n : names) n = n.trimmed();
    return names;
}

int SubjectTeachers::paste(const QList<int>& ids, int start, const QString& clipboardText)
{
    const QStringList names = clipboardNames(clipboardText);
    if (names.isEmpty()) {
        p_.error(q("剪贴板中没有文字：请先到EXCEL中选择姓名整列按【复制】"));
        return -1;
    }
    if (start < 0 || start >= ids.size()) {
        p_.error(q("请先查询出数据"));
        return -1;
    }
    // Writes as many names as fit below start. Example: 5 names, 10 rows and start 7 give n =
    // min(5, 10 - 7) = 3, and the last two names are dropped.
    const int n = std::min<int>(int(names.size()), int(ids.size()) - start);
    // Every name that will be written is checked before the transaction, so one long name means no
    // row changes. The row number in the message counts from the first pasted name.
    for (int i = 0; i < n; ++i)
        if (StudentFields::storedLength(names[i]) > teacherWidth()) {
            p_.error(QStringLiteral("第%1行：").arg(i + 1) + tooLong(names[i]) + q("，没有粘贴任何姓名。"));
            return -1;
        }
    Transaction tx(s_);
    Statement up(s_, QStringLiteral("update keren set teacher=:teacher where id=:id"));
    // All writes run in one transaction, and the count returned is the number of rows written.
    for (int i = 0; i < n; ++i)
        up.bind(QStringLiteral("teacher"), names[i].isNull() ? StudentFields::emptyText() : names[i])
            .bind(QStringLiteral("id"), ids[start + i]).exec();
    tx.commit();
    return n;
}

bool SubjectTeachers::copyYear(const QString& from, const QString& to)
{
    if (from.isEmpty()) {
        p_.error(q("请在上面的学期选择框中选择上学期"));
        return false;
    }
    if (to.isEmpty()) {
        p_.error(q("在下面的学期框中选择目标学期"));
        return false;
    }
    // Reads every keren row of the source year across all grades, classes and subjects.
    const auto source = s_.rows(QStringLiteral("SELECT id, years, grade, teacher, class, subject FROM keren where Years=:years order by class,teacher"),
                                {{QStringLiteral("years"), from}});
    if (source.isEmpty()) {
        p_.error(from + q(" 没有科任资料可以复制"));
        return false;
    }
    // The year shown in the question is the one read from the first source row.
    if (!p_.question(q("资料"), q("你确定复制:   ") + source.first().value(QStringLiteral("years")).toString() + q("  吗？？？")))
        return false;
    // Only the target year is trimmed; the source year is matched as given.
    const QString target = to.trimmed();
    Transaction tx(s_);
    s_.lockForTransaction(locks::subjectTeachers());
    Statement existing(s_, QStringLiteral("select id, teacher from keren where years=:years and grade=:grade and class=:class and subject=:subject"));
    Statement ins(s_, QStringLiteral("insert into keren (years, grade, teacher, class, subject) values (:years, :grade, :teacher, :class, :subject)"));
    Statement fill(s_, QStringLiteral("update keren set teacher=:teacher where id=:id"));
    for (const QSqlRecord& r : source) {
        const Params p{{QStringLiteral("years"), target}, {QStringLiteral("grade"), r.value(QStringLiteral("grade"))},
                       {QStringLiteral("teacher"), r.value(QStringLiteral("teacher"))}, {QStringLiteral("class"), r.value(QStringLiteral("class"))},
                       {QStringLiteral("subject"), r.value(QStringLiteral("subject"))}};
        // Looks up the target row with the same grade, class and subject. If there is none, the
        // source row is inserted with its teacher. If one is found with an empty teacher while the
        // source has a name, that name is written into the first row found. Any other found row is
        // left alone.
        existing.bind(p).exec();
        if (!existing.next()) {
            ins.bind(p).exec();
        } else if (existing.value(1).toString().isEmpty() && !r.value(QStringLiteral("teacher")).toString().isEmpty()) {
            const QVariant id = existing.value(0);
            // Reads out the rest of the lookup's rows, so the lookup is finished before the fill
            // statement runs.
            while (existing.next()) {}
            fill.bind(QStringLiteral("teacher"), r.value(QStringLiteral("teacher"))).bind(QStringLiteral("id"), id).exec();
        }
    }
    tx.commit();
    p_.message(q("资料"), q("复制成功..."), Prompter::Icon::Information);
    return true;
}

bool SubjectTeachers::clearSubject(const QString& years, const QString& grade, const QString& subject)
{
    // An empty choice returns false without asking.
    if (years.isEmpty() || grade.isEmpty() || subject.isEmpty()) return false;
    if (!p_.question(q("科任资料"), q("你确定清除本科目科任？"))) return false;
    s_.exec(QStringLiteral("delete from keren where Years=:years and grade=:grade and subject=:subject"),
            {{QStringLiteral("years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("subject"), subject}});
    return true;
}

}  // namespace oa
