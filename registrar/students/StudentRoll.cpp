/*
 * Runs the student list's work against the students table. Searches, counts and duplicate finding
 * read rows, and the batch actions each prompt first and then run one prepared Statement per row
 * inside a single Transaction. saveEdit is the only path that touches stuscore: when any cascade
 * field changes, the matching score rows are rewritten in the same transaction as the student row,
 * so student and scores keep one key. promote copies listed students into a target year in batches
 * under the students lock, and it can then add that year to the xueqi list. Exports format every
 * value through StudentFields::displayText.
 */
#include "registrar/students/StudentRoll.h"

#include "common/config/VarSet.h"
#include "common/db/Locks.h"

#include "common/sheets/Sheet.h"
#include "common/sheets/SheetWriter.h"
#include "registrar/students/StudentFields.h"

#include <QCoreApplication>
#include <memory>

namespace oa {

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

// The columns whose change follows the student into the score rows, in the order they are compared.
const QStringList& cascadeFields()
{
    // These six columns are also carried on each stuscore row, as the update in saveEdit shows.
    // Their order sets the order of the differences named when an edit is refused.
    static const QStringList f = {QStringLiteral("class"), QStringLiteral("Number"), QStringLiteral("Uname"),
                                  QStringLiteral("sex"), QStringLiteral("jifen"), QStringLiteral("grade")};
    return f;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Two NULLs are equal, but NULL and empty text are not; other values are compared by their
    // fieldText, so values of different QVariant types match when their text does.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return fieldText(a) == fieldText(b);
}

QString titleOf(const QString& field)
{
    // A field that is not in the grid's list, such as Years, is titled by its own name.
    for (const FieldColumn& c : StudentFields::listColumns())
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) return c.title;
    return field;
}

Params idParam(const QSqlRecord& r) { return {{QStringLiteral("id"), r.value(QStringLiteral("id"))}}; }

}  // namespace

std::optional<QList<QSqlRecord>> StudentRoll::search(const StudentFilter& f)
{
    if (f.years.isEmpty()) {
        p_.error(q("请先输入学年度，然后再查询"));
        return std::nullopt;
    }
    // Only the fields the user filled are matched by pattern. An empty field asks for any value there ("is not
    // null", the students like '%' found), which the server checks without a pattern per row while the year's
    // index hands over the rows in list order. Typed text keeps its prefix (grade, class) or anywhere (name) match.
    QString sql = QStringLiteral("SELECT * FROM students where Years=:years and 是否离校=:lixiao");
    // In school means 是否离校 holds empty text; otherwise it must be '是'. A NULL there matches
    // neither.
    Params params{{QStringLiteral("years"), f.years}, {QStringLiteral("lixiao"), f.inSchool ? StudentFields::emptyText() : q("是")}};
    // The lambda appends to sql and params by reference; the column name doubles as the
    // placeholder, e.g. ":grade".
    const auto match = [&](const QString& column, const QString& typed, const QString& pattern) {
        if (typed.isEmpty()) {
            sql += QStringLiteral(" and %1 is not null").arg(column);
            return;
        }
        sql += QStringLiteral(" and %1 like :%1").arg(column);
        params.append({column, pattern});
    };
    // Example: grade "7" becomes "7%", which matches 7 and 70; name "李" becomes "%李%". An empty
    // class adds "class is not null", so rows whose class is NULL are left out.
    match(QStringLiteral("grade"), f.grade, f.grade + QLatin1Char('%'));
    match(QStringLiteral("class"), f.cls, f.cls + QLatin1Char('%'));
    match(QStringLiteral("uname"), f.name, QLatin1Char('%') + f.name + QLatin1Char('%'));
    return s_.rows(sql + QStringLiteral(" order by grade,class,number"), params);
}

RollCounts StudentRoll::counts(const QList<QSqlRecord>& rows)
{
    RollCounts c;
    c.total = int(rows.size());
    for (const QSqlRecord& r : rows)
        if (r.value(QStringLiteral("jifen")).toString() == q("是")) ++c.counted;
    return c;
}

std::optional<QList<QSqlRecord>> StudentRoll::duplicateNames(const QString& years, const QString& grade)
{
    if (years.isEmpty() || grade.isEmpty()) {
        p_.error(q("请先输入学年度,年级，然后再查询"));
        return std::nullopt;
    }
    // The subquery finds names that occur more than once in the year and grade; the outer query
    // returns every row with those names, sorted by name so that namesakes sit together.
    return s_.rows(q("SELECT * FROM students WHERE (Uname IN     (SELECT Uname   FROM students     WHERE (Years=:years) AND (grade =:grade)     GROUP BY Uname    HAVING (COUNT(*)>1))) AND  (Years=:years) AND (grade =:grade) ORDER BY Uname "),
                   {{QStringLiteral("years"), years}, {QStringLiteral("grade"), grade}});
}

QSqlRecord StudentRoll::reload(int id)
{
    const auto rows = s_.rows(QStringLiteral("SELECT * FROM students where   id=:id"), {{QStringLiteral("id"), id}});
    // Empty record when the id no longer exists.
    return rows.isEmpty() ? QSqlRecord() : rows.first();
}

std::optional<QSqlRecord> StudentRoll::saveEdit(const QSqlRecord& shown, const QHash<QString, QString>& changes,
                                                QSqlRecord* current)
{
    // Every value is checked before anything is written, so a refused value leaves the database as it was.
    QHash<QString, QVariant> values;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const StudentFields::Typed t = StudentFields::typedValue(it.key(), titleOf(it.key()), it.value());
        if (!t.error.isEmpty()) {
            p_.error(t.error);
            return std::nullopt;
        }
        values.insert(it.key(), t.value);
    }
    const int id = shown.value(QStringLiteral("id")).toInt();
    // Nothing to write, so the row is just read again.
    if (values.isEmpty()) return reload(id);

    Transaction tx(s_);
    // The row as stored, read and held inside the transaction: the score rows are found by the key they hold
    // now, and an edit made on a screen that another desktop has overtaken is refused rather than applied
    // over the other edit (which would part the student from his scores).
    const auto now = s_.rows(s_.engine() == Engine::PostgreSQL ? QStringLiteral("SELECT * FROM students where id=:id for update")
                                                               : QStringLiteral("SELECT * FROM students where id=:id"),
                             {{QStringLiteral("id"), id}});
    // The row was deleted after it was shown: an empty record comes back and nothing is written.
    if (now.isEmpty()) return QSqlRecord();
    const QSqlRecord stored = now.first();
    QStringList overtaken;
    // Example: an edit of memo alone compares class, Number, Uname, sex, jifen, grade and then
    // memo.
    QStringList compared = cascadeFields();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!compared.contains(it.key(), Qt::CaseInsensitive)) compared << it.key();
    for (const QString& f : compared)
        if (!sameValue(shown.value(f), stored.value(f)))
            overtaken << QStringLiteral("%1 %2→%3").arg(titleOf(f), fieldText(shown.value(f)), fieldText(stored.value(f)));
    if (!overtaken.isEmpty()) {
        // The transaction that read the row is committed, and current gets the stored row so the
        // caller can show what is there now.
        tx.commit();
        if (current) *current = stored;
        p_.error(q("这名学生的资料在查询之后已被修改（") + overtaken.join(q("，")) +
                 q("），这次修改没有保存。已重新读出这一行，请核对后再改。"));
        return std::nullopt;
    }
    // Gives the new value of an edited field (matched case-insensitively) or else the stored one,
    // so the score update carries unchanged key parts as they are stored.
    auto edited = [&](const QString& field) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().compare(field, Qt::CaseInsensitive) == 0) return it.value();
        return stored.value(field);
    };
    bool keyChanged = false;
    // Changing sex or jifen alone also rewrites the score rows, since stuscore keeps both.
    for (const QString& f : cascadeFields())
        if (!sameValue(stored.value(f), edited(f))) keyChanged = true;
    if (keyChanged) {
        // Score rows are matched by their old Years, Number, grade, class and Uname, all taken
        // from the stored row; sex and jifen are set but not matched.
        s_.exec(QStringLiteral("update stuscore set    number=:newnumber,grade=:newgrade,class =:newclass,uname=:newuname,sex=:newsex,jifen=:newjifen  where  Years=:Years and  number=:number and grade=:grade and class =:class  and uname=:uname   "),
                {{QStringLiteral("newnumber"), edited(QStringLiteral("Number"))},
                 {QStringLiteral("newgrade"), edited(QStringLiteral("grade"))},
                 {QStringLiteral("newclass"), edited(QStringLiteral("class"))},
                 {QStringLiteral("newuname"), edited(QStringLiteral("Uname"))},
                 {QStringLiteral("newsex"), edited(QStringLiteral("sex"))},
                 {QStringLiteral("newjifen"), edited(QStringLiteral("jifen"))},
                 {QStringLiteral("Years"), stored.value(QStringLiteral("Years"))},
                 {QStringLiteral("number"), stored.value(QStringLiteral("Number"))},
                 {QStringLiteral("grade"), stored.value(QStringLiteral("grade"))},
                 {QStringLiteral("class"), stored.value(QStringLiteral("class"))},
                 {QStringLiteral("uname"), stored.value(QStringLiteral("Uname"))}});
    }
    QStringList sets;
    Params p;
    int k = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++k) {
        // Field names come from the grid's own column list, never from what was typed.
        const QString name = QStringLiteral("v%1").arg(k);
        sets << it.key() + QLatin1Char('=') + QLatin1Char(':') + name;
        p.append({name, it.value()});
    }
    p.append({QStringLiteral("id"), id});
    // Runs in the same transaction as the score update, so both commit together.
    s_.exec(QStringLiteral("update students set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where id=:id"), p);
    tx.commit();
    return reload(id);
}

bool StudentRoll::deleteOne(const QSqlRecord& r)
{
    if (!p_.question(caption(), q("你确定删除:   ") + r.value(QStringLiteral("Uname")).toString() + q("  吗？？？"))) return false;
    // The student's score rows stay: they are the school's record of the exams.
    s_.exec(QStringLiteral("delete from students where id=:id"), idParam(r));
    info(q("数据成功删除..."));
    return true;
}

bool StudentRoll::deleteAll(const QList<QSqlRecord>& rows)
{
    if (!p_.question(caption(), q("删除不能恢复：你确定删除查询到的全部学生  吗？？？"))) return false;
    Transaction tx(s_);
    Statement del(s_, QStringLiteral("delete from students where id=:id"));
    // One prepared statement is rebound for each id, and every delete commits at once.
    for (const QSqlRecord& r : rows) del.bind(idParam(r)).exec();
    tx.commit();
    info(q("数据成功删除......"));
    return true;
}

bool StudentRoll::clearExamNumbers(const QList<QSqlRecord>& rows)
{
    if (!p_.question(caption(), q("你确定 清空 考试编号数据 ？？？"))) return false;
    Transaction tx(s_);
    // kaohao and shishihao get empty text, while zuoweihao, an integer column, gets NULL.
    Statement up(s_, QStringLiteral("update students set kaohao=:empty, shishihao=:empty, zuoweihao=NULL where id=:id"));
    for (const QSqlRecord& r : rows) up.bind(QStringLiteral("empty"), StudentFields::emptyText()).bind(idParam(r)).exec();
    tx.commit();
    info(q("考试编号数据成功清空..."));
    return true;
}

bool StudentRoll::setPasswords(const QList<QSqlRecord>& rows)
{
    if (!p_.question(caption(), q("你确定 批量设置学生密码 ？？？"))) return false;
    const auto pw = p_.input(q("请输入批量修改学生的新密码"), q("学生密码"));
    // Cancelling the input gives nothing and stops here.
    if (!pw) return false;
    // password has no entry in the width table, so the new password is limited to the default 50
    // bytes.
    const StudentFields::Typed t = StudentFields::typedValue(QStringLiteral("password"), q("学生密码"), *pw);
    if (!t.error.isEmpty()) {
        p_.error(t.error);
        return false;
    }
    Transaction tx(s_);
    Statement up(s_, QStringLiteral("update students set password=:password where id=:id"));
    for (const QSqlRecord& r : rows) up.bind(QStringLiteral("password"), t.value).bind(idParam(r)).exec();
    tx.commit();
    info(q("学生密码批量设置成功..."));
    return true;
}

namespace {

// The listed students are read back by id, in batches, so exactly the searched students are copied and a
// large grade costs a few statements rather than one per student. A student already on the target year's
// roll with the same grade, class, number and name is skipped: running the promotion again (after a
// failure, say) does not double the roll.
QString promotionInsert(int n)
{
    // cols and sel stay in step: entry i of sel fills column i. NULLs become '' except in Number
    // and birthday, which are copied as they are.
    QStringList cols = {QStringLiteral("tongyibianhao"), QStringLiteral("Years"), QStringLiteral("grade"), QStringLiteral("class"),
                        QStringLiteral("Number"), QStringLiteral("Uname"), QStringLiteral("jifen"), QStringLiteral("sex"),
                        QStringLiteral("birthday")};
    QStringList sel = {QStringLiteral("isnull(s.tongyibianhao,'')"), QStringLiteral(":years"), QStringLiteral(":grade"),
                       QStringLiteral("isnull(s.class,'')"), QStringLiteral("s.Number"), QStringLiteral("isnull(s.Uname,'')"),
                       QStringLiteral("isnull(s.jifen,'')"), QStringLiteral("isnull(s.sex,'')"), QStringLiteral("s.birthday")};
    for (const QString& f : StudentFields::promotionProfileFields()) {
        cols << f;
        sel << QStringLiteral("isnull(s.%1,'')").arg(f);
    }
    QStringList ids;
    // n placeholders :id0 … :id(n-1), so every batch size needs its own statement text.
    for (int i = 0; i < n; ++i) ids << QStringLiteral(":id%1").arg(i);
    // The not-exists test maps NULL to '' or -1, so two NULLs count as equal when matching an
    // earlier copy.
    return QStringLiteral("insert into students (") + cols.join(QLatin1Char(',')) + QStringLiteral(") select ") +
           sel.join(QLatin1Char(',')) + QStringLiteral(" from students s where s.id in (") + ids.join(QLatin1Char(',')) +
           QStringLiteral(") and not exists (select 1 from students t where t.Years=:years and t.grade=:grade and "
                          "isnull(t.class,'')=isnull(s.class,'') and isnull(t.Number,-1)=isnull(s.Number,-1) and "
                          "isnull(t.Uname,'')=isnull(s.Uname,''))");
}

}  // namespace

PromotionResult StudentRoll::promote(const QList<QSqlRecord>& rows, const QString& targetYear,
                                     const QString& targetGrade, const std::function<void(int)>& progress, int current)
{
    PromotionResult out;
    if (targetYear.isEmpty()) {
        p_.error(q("请先输入学年度，然后再查询"));
        return out;
    }
    if (targetGrade.isEmpty()) {
        p_.error(q("请先输入级别，然后再查询"));
        return out;
    }
    if (rows.isEmpty()) {
        info(q("请先查询学生记录！"));
        return out;
    }
    const QString year = targetYear.trimmed();
    const QString grade = targetGrade.trimmed();
    // current picks the row whose year and grade the question names; if it is out of range, row 0
    // is used.
    const QSqlRecord& first = rows.at(current >= 0 && current < rows.size() ? current : 0);
    const QString ask = q("你确定复制:   ") + first.value(QStringLiteral("Years")).toString() +
                        first.value(QStringLiteral("grade")).toString() + q("  吗？？？") +
                        QStringLiteral("\n（%1 名学生复制到 %2 %3）").arg(rows.size()).arg(year, grade);
    if (!p_.question(q("资料"), ask)) return out;

    // Example: 450 rows run as 200, 200 and 50; the 200-row statement is prepared once and reused,
    // and the last batch gets one of its own.
    constexpr int kBatch = 200;
    try {
        Transaction tx(s_);
        // Another desktop promoting the same grade waits here, then finds this one's copies and skips them.
        s_.lockForTransaction(locks::students());
        std::unique_ptr<Statement> full;
        int done = 0;
        while (done < rows.size()) {
            const int n = std::min<int>(kBatch, int(rows.size()) - done);
            std::unique_ptr<Statement> partial;
            Statement* ins = nullptr;
            if (n == kBatch) {
                if (!full) full = std::make_unique<Statement>(s_, promotionInsert(kBatch));
                ins = full.get();
            } else {
                partial = std::make_unique<Statement>(s_, promotionInsert(n));
                ins = partial.get();
            }
            ins->bind(QStringLiteral("years"), year).bind(QStringLiteral("grade"), grade);
            for (int i = 0; i < n; ++i) ins->bind(QStringLiteral("id%1").arg(i), rows[done + i].value(QStringLiteral("id")));
            ins->exec();
            // rowsAffected counts only inserted rows, so students skipped as already present are
            // not counted.
            out.copied += ins->rowsAffected();
            done += n;
            // progress receives the number of listed rows handled so far, skipped ones included.
            if (progress) progress(done);
        }
        tx.commit();
    } catch (const DbError& e) {
        // The transaction is gone with the error: not one student was copied. Say so, and why.
        throw DbError(q("复制没有完成，没有复制任何学生：") + (e.message().isEmpty() ? q("与数据库的连接断开了") : e.message()), e.sql());
    }
    // Example: 450 listed and 430 inserted gives 20 skipped.
    out.skipped = int(rows.size()) - out.copied;
    out.done = true;
    QString msg = q("复制成功...");
    if (out.skipped > 0)
        msg += QStringLiteral("\n复制 %1 名；%2 名已在 %3 %4 中，没有重复复制。").arg(out.copied).arg(out.skipped).arg(year, grade);
    p_.message(q("资料"), msg, Prompter::Icon::Information);
    // The offer is made only when the year is missing from the xueqi list; the user can decline
    // it.
    if (!VarSet::list(s_, QStringLiteral("xueqi")).contains(year) &&
        p_.confirm(q("资料"), q("学年度“%1”不在系统的学年度列表中，以后各个窗口都选不到它。\n现在把它加到学年度列表中吗？").arg(year))) {
        out.yearAdded = addSchoolYear(year);
        if (out.yearAdded) p_.message(q("资料"), q("学年度“%1”已经加到学年度列表中。").arg(year), Prompter::Icon::Information);
    }
    return out;
}

bool StudentRoll::addSchoolYear(const QString& year)
{
    Transaction tx(s_);
    const Params key{{QStringLiteral("name"), QStringLiteral("xueqi")}, {QStringLiteral("vname"), year}};
    // A year already on the list adds nothing and returns false.
    if (s_.scalar(QStringLiteral("select count(*) from varset where name=:name and vname=:vname"), key).toInt() > 0) return false;
    // vid is one more than the largest in the xueqi list; with no rows max() is NULL, toInt gives
    // 0 and vid is 1.
    const int vid = s_.scalar(QStringLiteral("select max(vid) from varset where name=:name"),
                              {{QStringLiteral("name"), QStringLiteral("xueqi")}}).toInt() + 1;
    s_.exec(QStringLiteral("insert into varset(name,vid,vname) values(:name,:vid,:vname)"),
            {{QStringLiteral("name"), QStringLiteral("xueqi")}, {QStringLiteral("vid"), vid}, {QStringLiteral("vname"), year}});
    tx.commit();
    return true;
}

void StudentRoll::writeList(const QList<QSqlRecord>& rows, const QString& path, const QString& sheetName)
{
    SheetWriter w;
    w.setSheetName(sheetName);
    const auto& cols = StudentFields::exportColumns();
    // All columns of exportColumns are written, whatever the grid shows.
    for (int c = 0; c < cols.size(); ++c) w.setCell(0, c, cols[c].title);
    int r = 1;
    for (const QSqlRecord& rec : rows) {
        // Every value goes in as a text cell, so identity numbers keep all their digits.
        for (int c = 0; c < cols.size(); ++c)
            w.setCell(r, c, StudentFields::displayText(cols[c].field, rec.value(cols[c].field)));
        ++r;
    }
    w.save(path);
}

bool StudentRoll::exportList(const QList<QSqlRecord>& rows, const QString& grade, const QString& cls)
{
    // With no rows the sheet holds only the title row.
    const QString chosen = p_.saveFile(q("另存为EXCEL"), q("Excel 文件 (*.xlsx)"), grade + cls + q("名单"));
    if (chosen.isEmpty()) return false;
    const QString path = SheetWriter::withXlsxSuffix(chosen);
    try {
        writeList(rows, path, grade + cls + q("学生名单"));
    } catch (const SheetError& e) {
        p_.error(e.message());
        return false;
    }
    p_.show(q("数据已经成功保存"));
    return true;
}

}  // namespace oa
