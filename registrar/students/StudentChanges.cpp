/*
 * Writes a student's leaving, its undoing and a new enrolment to the students table, showing each
 * refusal or success through the Prompter. Every typed text is first checked with
 * StudentFields::typedValue, and the first error is shown with nothing written. markLeft may also
 * delete the student's scores for that year: it asks first, with the count, outside the
 * transaction, then rereads the row inside it. enrol inserts under the students lock, with the
 * existence test inside the insert.
 */
#include "registrar/students/StudentChanges.h"

#include "common/db/Locks.h"

#include "registrar/students/StudentFields.h"

namespace oa {

namespace {
QString q(const char* s) { return QString::fromUtf8(s); }
// Null texts are written as StudentFields::emptyText() instead of as nulls.
QString nn(const QString& s) { return s.isNull() ? StudentFields::emptyText() : s; }
}  // namespace

QSqlRecord StudentChanges::load(int id)
{
    const auto rows = s_.rows(QStringLiteral("SELECT * FROM students where   id=:id"), {{QStringLiteral("id"), id}});
    // No matching id gives an empty record, which callers treat as a student no longer there.
    return rows.isEmpty() ? QSqlRecord() : rows.first();
}

bool StudentChanges::markLeft(int id, const StudentChange& c, bool deleteScores)
{
    const QList<QPair<QString, QString>> checks = {{QStringLiteral("biandongleixing"), q("变动类型")}, {QStringLiteral("biandongdate"), q("变动时间")},
                                                   {QStringLiteral("biandongyuanyin"), q("变动原因")}, {QStringLiteral("xsquxiang"), q("学生去向")}};
    const QStringList texts = {c.kind, c.date, c.reason, c.destination};
    // Checks change type, date, reason and destination in that order and stops at the first error,
    // before any read or write.
    for (int i = 0; i < checks.size(); ++i) {
        const auto t = StudentFields::typedValue(checks[i].first, checks[i].second, texts[i]);
        if (!t.error.isEmpty()) {
            p_.error(t.error);
            return false;
        }
    }
    const QString scoresWhere =
        QStringLiteral(" FROM stuscore where Years=:Years and grade=:grade and class =:class  and  number=:number  and uname=:uname");
    // Scores are matched to the student by year, grade, class, number and name taken from the
    // students row, not by id.
    const auto scoreKey = [](const QSqlRecord& r) {
        return Params{{QStringLiteral("Years"), r.value(QStringLiteral("Years"))}, {QStringLiteral("grade"), r.value(QStringLiteral("grade"))},
                      {QStringLiteral("class"), r.value(QStringLiteral("class"))}, {QStringLiteral("number"), r.value(QStringLiteral("Number"))},
                      {QStringLiteral("uname"), r.value(QStringLiteral("Uname"))}};
    };
    if (deleteScores) {
        // A year of scores goes at once and undoing the change does not bring it back: ask first, outside the
        // transaction, naming how many rows go. No keeps everything as it was.
        const QSqlRecord before = load(id);
        if (before.isEmpty()) {
            p_.error(q("这个学生已经不在学生资料中，请重新查询。"));
            return false;
        }
        // When the student has no scores, the question is skipped and the leaving goes ahead.
        const int n = s_.scalar(QStringLiteral("select count(*)") + scoresWhere, scoreKey(before)).toInt();
        if (n > 0 &&
            !p_.question(caption(), q("将删除 %1 在 %2 学年的全部成绩，共 %3 条。删除后不能恢复，撤销变动也不能找回。\n你确定删除吗？")
                                        .arg(before.value(QStringLiteral("Uname")).toString(),
                                             before.value(QStringLiteral("Years")).toString())
                                        .arg(n)))
            return false;
    }
    Transaction tx(s_);
    // Reread inside the transaction, since the row may have been removed after the question. The
    // scores deleted are keyed by this fresh row.
    const QSqlRecord r = load(id);
    if (r.isEmpty()) {
        p_.error(q("这个学生已经不在学生资料中，请重新查询。"));
        return false;
    }
    // Marks the student as left with jifen set to 否; undo sets jifen back to 是.
    s_.exec(q("update students set 是否离校=:left, jifen=:jifen, biandongleixing=:kind, biandongdate=:date, "
              "biandongyuanyin=:reason, xsquxiang=:dest where id=:id"),
            {{QStringLiteral("left"), q("是")}, {QStringLiteral("jifen"), q("否")}, {QStringLiteral("kind"), nn(c.kind)},
             {QStringLiteral("date"), nn(c.date)}, {QStringLiteral("reason"), nn(c.reason)},
             {QStringLiteral("dest"), nn(c.destination)}, {QStringLiteral("id"), id}});
    if (deleteScores) s_.exec(QStringLiteral("delete") + scoresWhere, scoreKey(r));
    tx.commit();
    p_.message(caption(), q("保存学生变异成功！"), Prompter::Icon::Information);
    return true;
}

bool StudentChanges::undo(int id)
{
    const QString e = StudentFields::emptyText();
    // Clears the leaving fields to StudentFields::emptyText() whatever they held and always
    // reports success. Deleted scores are not restored.
    s_.exec(q("update students set 是否离校=:e, biandongleixing=:e, biandongdate=:e, biandongyuanyin=:e, xsquxiang=:e, "
              "jifen=:jifen where id=:id"),
            {{QStringLiteral("e"), e}, {QStringLiteral("jifen"), q("是")}, {QStringLiteral("id"), id}});
    p_.message(caption(), q("撤销学生变异成功！"), Prompter::Icon::Information);
    return true;
}

bool StudentChanges::enrol(const NewStudent& n)
{
    if (n.years.isEmpty()) {
        p_.message(caption(), q("请先查询学生记录！"), Prompter::Icon::Information);
        return false;
    }
    if (n.name.trimmed().isEmpty()) {
        p_.error(q("请输入学生姓名"));
        return false;
    }
    const auto number = StudentFields::typedValue(QStringLiteral("Number"), q("学号"), n.number);
    // A number that parses but has no value is refused as well, so an empty 学号 cannot be enrolled.
    if (!number.error.isEmpty() || number.value.isNull()) {
        p_.error(number.error.isEmpty() ? q("请输入学号（整数）") : number.error);
        return false;
    }
    const QList<QPair<QString, QPair<QString, QString>>> texts = {
        {QStringLiteral("grade"), {q("级别"), n.grade}}, {QStringLiteral("class"), {q("班别"), n.cls}},
        {QStringLiteral("Uname"), {q("姓名"), n.name}}, {QStringLiteral("sex"), {q("性别"), n.sex}}};
    for (const auto& t : texts) {
        const auto v = StudentFields::typedValue(t.first, t.second.first, t.second.second);
        if (!v.error.isEmpty()) {
            p_.error(v.error);
            return false;
        }
    }
    // The key that identifies a duplicate is year, grade, class, number and name; sex is not part
    // of it.
    const Params key{{QStringLiteral("years"), n.years}, {QStringLiteral("grade"), nn(n.grade)}, {QStringLiteral("class"), nn(n.cls)},
                     {QStringLiteral("number"), number.value}, {QStringLiteral("uname"), n.name}};
    // The test for an existing student is part of the insert and runs under the students lock, so two desktops
    // cannot both enrol the same student (at read committed neither would see the other's uncommitted row).
    Params p = key;
    p.append({QStringLiteral("sex"), nn(n.sex)});
    p.append({QStringLiteral("jifen"), q("是")});
    Transaction tx(s_);
    s_.lockForTransaction(locks::students());
    const Statement ins = s_.exec(QStringLiteral("insert into students(Years,grade,class,Number,Uname,sex,jifen) "
                                                 "select :years,:grade,:class,:number,:uname,:sex,:jifen where not exists "
                                                 "(select 1 from students where Years=:years and grade=:grade and "
                                                 "class=:class and Number=:number and Uname=:uname)"), p);
    // No row inserted means the not exists test found the same student, and the method returns
    // before commit. Example: enrolling the same key twice inserts one row, then zero.
    if (ins.rowsAffected() == 0) {
        p_.error(QStringLiteral("%1 %2 %3号 %4 已经在 %5 的学生资料中，没有重复添加。")
                     .arg(n.grade, n.cls, fieldText(number.value), n.name, n.years));
        return false;
    }
    tx.commit();
    return true;
}

}  // namespace oa
