/*
 * Class score entry without widgets. ScoreEntry holds the five-list selection, the rows of the
 * open class and its three counts, and turns each user step into database work plus an
 * EntryOutcome that tells the window what to show and where focus goes. setSelection closes the
 * list, and open makes the missing score rows under the AllID lock, then loads rows_ through
 * refresh, which also recounts. lookup and save work by student number, editInGrid by row index
 * into rows_ through writeGridScore, and importSheet from a sheet of numbers and scores. Each
 * write path then reloads or patches rows_ so the grid matches the table.
 */
#include "registrar/scores/ScoreEntry.h"

#include "common/platform/Machine.h"
#include "common/scores/ScoreRows.h"
#include "common/sheets/SheetReader.h"
#include "common/ui/Prompter.h"

#include <QHash>

namespace oa {

namespace {
// Its named parameters are exactly the five keys selectionParams supplies, so the two are always
// used together.
const QString kWhere = QStringLiteral(
    "where Years=:Years and grade=:grade and class =:class and TestName=:TestName and subject=:subject");

ClassScoreRow toRow(const QSqlRecord& r)
{
    // Field order follows ClassScoreRow: id, jifen, number, uname, score, upname. score stays a
    // QVariant so a NULL score stays distinct from 0.
    return {r.value(QStringLiteral("id")).toInt(), fieldText(r.value(QStringLiteral("jifen"))),
            fieldText(r.value(QStringLiteral("number"))), fieldText(r.value(QStringLiteral("uname"))),
            r.value(QStringLiteral("score")), fieldText(r.value(QStringLiteral("upname")))};
}
}  // namespace

// desk is taken by value and moved in. Session, Prompter and Clock are held by reference and must
// outlive the object.
ScoreEntry::ScoreEntry(Session& s, Prompter& p, const Clock& clock, ScoreDesk desk)
    : s_(s), p_(p), clock_(clock), desk_(std::move(desk))
{
}

void ScoreEntry::setSelection(const ScoreSelection& sel)
{
    sel_ = sel;
    // Closing drops rows_ and the counts, so a list loaded for the old choices is never shown
    // under new ones.
    close();
}

bool ScoreEntry::complete() const
{
    // Only the exam name is trimmed: an exam name of spaces counts as missing, while the other
    // lists count as missing only when empty.
    return !sel_.years.isEmpty() && !sel_.grade.isEmpty() && !sel_.cls.isEmpty() && !sel_.subject.isEmpty() &&
           !sel_.testname.trimmed().isEmpty();
}

Params ScoreEntry::selectionParams() const
{
    return {{QStringLiteral("Years"), sel_.years}, {QStringLiteral("grade"), sel_.grade},
            {QStringLiteral("class"), sel_.cls}, {QStringLiteral("TestName"), sel_.testname},
            {QStringLiteral("subject"), sel_.subject}};
}

bool ScoreEntry::open(Order order)
{
    // An incomplete selection leaves the state untouched; open_ and order_ are set only after the
    // rows exist.
    if (!complete()) return false;
    {
        // The lock and putstutoscore share one transaction, so the AllID row stays held until the
        // new rows are committed. refresh runs only after the commit.
        Transaction tx(s_);
        lockScoreRowMaking(s_);
        putstutoscore(s_, sel_.years, sel_.grade, sel_.cls, sel_.subject, sel_.testname);
        tx.commit();
    }
    order_ = order;
    open_ = true;
    refresh();
    return true;
}

void ScoreEntry::close()
{
    open_ = false;
    rows_.clear();
    total_ = counted_ = entered_ = 0;
}

void ScoreEntry::refresh()
{
    // A closed list stays empty, so refresh before open does nothing.
    if (!open_) return;
    // Unsorted rows (no iorder) last on every engine, as SQL Server orders NULLs.
    const QString order = order_ == Order::ByInput
                              ? QStringLiteral(" order by case when iorder is null then 1 else 0 end, iorder desc, number,uname")
                              : QStringLiteral(" order by number,uname");
    const auto records = s_.rows(QStringLiteral("SELECT * FROM stuscore ") + kWhere + order, selectionParams());
    rows_.clear();
    // rows_ is rebuilt from scratch, so any row index the window holds is stale after this call.
    for (const QSqlRecord& r : records) rows_.append(toRow(r));
    count();
}

void ScoreEntry::count()
{
    const QString base = QStringLiteral("SELECT count(*) as total from stuscore where years=:years and grade=:grade and "
                                        "class =:class and TestName=:TestName and subject=:subject");
    const Params p = selectionParams();
    // These are three separate counts over the same selection. score>=0 leaves NULL scores out of
    // entered_, while a stored 0 counts as entered.
    total_ = s_.scalar(base, p).toInt();
    counted_ = s_.scalar(base + QStringLiteral(" and jifen='是'"), p).toInt();
    entered_ = s_.scalar(base + QStringLiteral(" and score>=0"), p).toInt();
}

int ScoreEntry::rowOf(int id) const
{
    // A linear search that returns -1 when the id is not in the loaded list.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return i;
    return -1;
}

QString ScoreEntry::alreadyEnteredMessage() const
{
    return QStringLiteral("该班该同学的 ") + sel_.subject + QStringLiteral(" 科成绩已录入，请查对后重新输入");
}

bool ScoreEntry::checkChoices(EntryOutcome& out)
{
    // The order of the checks decides focus. A missing year, grade or exam has no list to focus,
    // and the class is checked before the subject.
    if (sel_.years.isEmpty() || sel_.grade.isEmpty() || sel_.testname.isEmpty()) {
        p_.error(QStringLiteral("还没输入学年度或 年级或 考试名称，请重新输入"));
        out.focus = EntryOutcome::None;
        return false;
    }
    if (sel_.cls.isEmpty()) {
        p_.error(QStringLiteral("还没输入班别，请重新输入"));
        out.focus = EntryOutcome::ClassList;
        return false;
    }
    if (sel_.subject.isEmpty()) {
        p_.error(QStringLiteral("还没输入科目，请重新输入"));
        out.focus = EntryOutcome::SubjectList;
        return false;
    }
    return true;
}

namespace {
// The class's score row of a student number: the first one when a number is doubled.
std::optional<QSqlRecord> findNumber(Session& s, const QString& where, Params p, const QString& number)
{
    // A number that is not an integer is treated like one not in the class. Ordering by id makes a
    // doubled number resolve to its lowest id. p is a copy, so the caller's parameters gain no
    // Number key.
    bool ok = false;
    const int n = number.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    p.append({QStringLiteral("Number"), n});
    const auto rows = s.rows(QStringLiteral("SELECT * from stuscore ") + where + QStringLiteral(" and Number=:Number order by id"), p);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}
}  // namespace

EntryOutcome ScoreEntry::lookup(const QString& number)
{
    EntryOutcome out;
    // A blank number box is silent: the result is not ok, no message is shown and focus stays.
    if (number.isEmpty()) return out;
    if (!checkChoices(out)) return out;
    const auto row = findNumber(s_, kWhere, selectionParams(), number);
    if (!row) {
        p_.error(QStringLiteral("该班没有这个学号的同学，请查对后重新输入"));
        out.focus = EntryOutcome::Number;
        return out;
    }
    out.ok = true;
    out.uname = fieldText(row->value(QStringLiteral("uname")));
    return out;
}

EntryOutcome ScoreEntry::save(const QString& number, const QString& score)
{
    EntryOutcome out;
    QString error;
    // Checks run in this order: parse error, too large, missing number, missing score, then the
    // lists. So "abc" with an empty number reports the score first.
    const std::optional<double> value = parseScore(score, &error);
    if (!error.isEmpty()) {
        p_.error(error);
        out.focus = EntryOutcome::Score;
        return out;
    }
    // kMaxScore is inclusive: 300 passes and 300.5 is refused.
    if (value && *value > kMaxScore) {
        p_.error(tooBigMessage());
        out.focus = EntryOutcome::Score;
        return out;
    }
    if (number.trimmed().isEmpty()) {
        p_.error(QStringLiteral("还没有输入学号，请重新输入"));
        out.focus = EntryOutcome::Number;
        return out;
    }
    // Empty score text parses to nullopt without an error, so it is caught here rather than by
    // parseScore.
    if (!value) {
        p_.error(QStringLiteral("还没有输入分数，请重新输入"));
        out.focus = EntryOutcome::Score;
        return out;
    }
    if (!checkChoices(out)) return out;

    // Decided inside the transaction, shown after it: no message box waits while the database is locked.
    enum { Saved, NotFound, Already } result = Saved;
    QString uname;
    {
        Transaction tx(s_);
        // The student is looked up again inside the transaction, because the row may have changed
        // between leaving the number box and pressing Enter.
        const auto row = findNumber(s_, kWhere, selectionParams(), number);
        const QVariant stored = row ? row->value(QStringLiteral("score")) : QVariant();
        // A stored score above 0 blocks the save; a stored 0 or NULL may be filled in.
        if (!row) result = NotFound;
        else if (!stored.isNull() && stored.toDouble() > 0) result = Already;
        else {
            uname = fieldText(row->value(QStringLiteral("uname")));
            const int id = row->value(QStringLiteral("id")).toInt();
            // Each save takes a fresh AllID value as iorder, which is what the ByInput order sorts
            // on.
            const int iorder = s_.incid(QStringLiteral("AllID"));
            // Written only while no score above 0 is stored: another desktop may have typed this student meanwhile…
            QString sql = QStringLiteral("update stuscore set score=:score, upname=:upname, upIp=:upIp, iorder=:iorder "
                                         "where id = :id and (score is null or score <= 0)");
            // For example, a stored 0 with 85 typed adds "score = :old" with old 0, and the log
            // row records 0 as oldmark and 85 as newmark.
            Params p{{QStringLiteral("score"), *value}, {QStringLiteral("upname"), desk_.tname},
                     {QStringLiteral("upIp"), desk_.computer}, {QStringLiteral("iorder"), iorder}, {QStringLiteral("id"), id}};
            // …and only while it holds the value the log records as the old one.
            if (stored.isNull()) sql += QStringLiteral(" and score is null");
            else {
                sql += QStringLiteral(" and score = :old");
                p.append({QStringLiteral("old"), stored.toDouble()});
            }
            // Hitting no row means another desktop wrote first; this is reported the same way as a
            // score already above 0.
            if (s_.exec(sql, p).rowsAffected() != 1) result = Already;
            else if (!stored.isNull())   // a stored 0 overwritten is a change of a stored score
                writeChangeLog(s_, {clock_.now(), sel_.years, sel_.testname, desk_.tname, uname, sel_.subject, stored,
                                    *value, desk_.computer,
                                    row->value(QStringLiteral("upip")).isNull()
                                        ? QString()
                                        : fieldText(row->value(QStringLiteral("upip")))});
        }
        // Only a successful save commits; NotFound and Already leave the block without a commit.
        if (result == Saved) tx.commit();
    }
    if (result == NotFound) {
        p_.error(QStringLiteral("该班没有这个学号的同学，请查对后重新输入"));
        out.focus = EntryOutcome::Number;
        return out;
    }
    // The list is refreshed for Already too, so the grid shows the score the other desktop
    // entered.
    refresh();
    if (result == Already) {
        p_.error(alreadyEnteredMessage());
        out.focus = EntryOutcome::Number;
        return out;
    }
    out.ok = true;
    out.focus = EntryOutcome::Number;
    out.uname = uname;
    // out.score is the trimmed text as typed: "85.0" stays "85.0", although the grid will show
    // "85".
    out.score = score.trimmed();
    return out;
}

void ScoreEntry::updateRow(int row, const QVariant& score, const QString& upname)
{
    rows_[row].score = score;
    rows_[row].upname = upname;
}

EntryOutcome ScoreEntry::editInGrid(int row, const QString& typed)
{
    EntryOutcome out;
    // An out-of-range row index returns not ok with no message.
    if (row < 0 || row >= rows_.size()) return out;
    QString error;
    const std::optional<double> value = parseScore(typed, &error);
    if (!error.isEmpty()) {
        p_.error(error);
        return out;
    }
    // Refused before anything is written (the value would otherwise stay stored until corrected).
    if (value && *value > kMaxScore) {
        p_.error(QStringLiteral("你刚才输入分数太大，请重新输入"));
        return out;
    }
    const ClassScoreRow& r = rows_[row];
    const GridScoreResult res =
        writeGridScore(s_, desk_, clock_, sel_, {r.id, scoreText(r.score), typed.trimmed(), true});
    switch (res.kind) {
    case GridScoreResult::Missing:
        p_.error(QStringLiteral("严重系统错误，没有该生成绩记录"));
        // The row has gone from the table, so the whole list is reloaded. r must not be used after
        // this, because refresh rebuilds rows_.
        refresh();
        return out;
    case GridScoreResult::Changed:
        // Only this row is patched with the other desktop's value. The counts are redone because
        // entered_ may differ.
        updateRow(row, res.score, res.upname);
        p_.error(changedElsewhereMessage(r.uname, scoreText(res.score)));
        count();
        return out;
    case GridScoreResult::Unchanged:
        // Retyping the shown value is accepted without a write.
        out.ok = true;
        return out;
    case GridScoreResult::Written:
        updateRow(row, res.score, res.upname);
        count();
        out.ok = true;
        out.uname = rows_[row].uname;
        out.score = typed.trimmed();
        return out;
    }
    return out;
}

bool ScoreEntry::importSheet(const Sheet& sheet)
{
    // Import needs an open list with at least one row, the same condition importFile checks.
    if (!open_ || rows_.isEmpty()) {
        p_.error(notOpenMessage());
        return false;
    }
    // The first sheet row must hold the two column captions, with surrounding spaces ignored.
    if (sheet.cell(0, 0).trimmed() != QStringLiteral("学号") || sheet.cell(0, 1).trimmed() != QStringLiteral("分数")) {
        p_.error(QStringLiteral("表格第一行应是【学号】【分数】两列（见“模板”），请修改后再导入！"));
        return false;
    }
    struct Line {
        int sheetRow;      // 1-based, as the sheet numbers its rows
        int id;
        QVariant score;
    };
    // Every row of the class, by number: the first row when a number is doubled.
    QHash<int, int> idOf;
    for (const QSqlRecord& r : s_.rows(QStringLiteral("SELECT id, number FROM stuscore ") + kWhere + QStringLiteral(" order by id"),
                                       selectionParams())) {
        const int n = r.value(QStringLiteral("number")).toInt();
        // Rows with a NULL number are left out. Because the query orders by id, a doubled number
        // keeps its lowest id.
        if (!r.value(QStringLiteral("number")).isNull() && !idOf.contains(n)) idOf.insert(n, r.value(QStringLiteral("id")).toInt());
    }
    QList<Line> lines;
    // Reading stops at the first row whose number cell is blank; rows below it are ignored.
    for (int r = 1; r < sheet.rowCount() && !sheet.cell(r, 0).trimmed().isEmpty(); ++r) {
        const QString numberText = sheet.cell(r, 0).trimmed();
        bool ok = false;
        const int number = numberText.toInt(&ok);
        if (!ok) {
            // Any bad number, unknown number or bad score stops the import before the transaction
            // opens, so nothing is written. Messages use r + 1, the sheet's own 1-based row
            // number.
            p_.error(QStringLiteral("第%1行：“%2”不是有效的学号，请检查后在导入！").arg(r + 1).arg(numberText));
            return false;
        }
        if (!idOf.contains(number)) {
            p_.error(QStringLiteral("左边成绩表：学号  ") + QString::number(number) + QStringLiteral(" 无记录，请检查后在导入！"));
            return false;
        }
        QString error;
        const std::optional<double> value = parseScore(sheet.cell(r, 1), &error);
        if (!error.isEmpty()) {
            p_.error(QStringLiteral("第%1行（学号 %2）：").arg(r + 1).arg(number) + error);
            return false;
        }
        // A blank score cell stores a typed NULL, which clears that student's score.
        lines.append({r + 1, idOf.value(number), value ? QVariant(*value) : QVariant(QMetaType::fromType<double>())});
    }
    {
        Transaction tx(s_);
        // One statement is prepared and rebound for every line.
        Statement up(s_, QStringLiteral("update stuscore set score=:score, upname=:upname, upIp=:upIp, iorder=:iorder where id=:id"));
        for (const Line& l : lines) {
            // If incid returns 1000 and then 1001 for sheet rows 2 and 3, iorder becomes 980 and
            // 971. The ByInput order (iorder desc) then lists them in sheet order.
            const int iorder = s_.incid(QStringLiteral("AllID")) - 10 * l.sheetRow;
            up.bind(QStringLiteral("score"), l.score)
                .bind(QStringLiteral("upname"), desk_.tname)
                .bind(QStringLiteral("upIp"), desk_.computer)
                .bind(QStringLiteral("iorder"), iorder)
                .bind(QStringLiteral("id"), l.id)
                .exec();
        }
        tx.commit();
    }
    // The list is reloaded so the grid and counts show the imported scores.
    refresh();
    p_.show(QStringLiteral("导入完毕，一共") + QString::number(lines.size()) + QStringLiteral("条记成绩记录"));
    return true;
}

bool ScoreEntry::importFile()
{
    if (!open_ || rows_.isEmpty()) {
        p_.error(notOpenMessage());
        return false;
    }
    const QString path = p_.openFile(QStringLiteral("导入EXCEL表成绩"), SheetReader::openFileFilter());
    // An empty path means the dialog was cancelled, so this returns false with no message.
    if (path.isEmpty()) return false;
    Sheet sheet;
    // A read failure arrives as SheetError and is shown, and nothing is imported.
    try {
        sheet = SheetReader::read(path);
    } catch (const SheetError& e) {
        p_.error(e.message());
        return false;
    }
    return importSheet(sheet);
}

}  // namespace oa
