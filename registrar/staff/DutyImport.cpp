/*
 * Imports duty rosters from a sheet into CalendarPlan as entries of type 值日值班, and DutyReview
 * lists, totals and deletes those entries. Sheet rows start at 1, with the date in column 1 and
 * names in columns 2 up to lastNameColumn. check() reports bad dates and unknown names. save()
 * validates the title and reminder time, counts the matching entries already stored, asks before
 * saving again, then has writeEntries insert one row per non-empty name cell inside a locked
 * transaction. DutyReview remembers the rows, title and date of its last query, and both deletes
 * re-run find with them to refresh the list.
 */
#include "registrar/staff/DutyImport.h"

#include "common/db/MultiRowInsert.h"
#include "common/sheets/SheetReader.h"
#include "registrar/imports/framework/ImportText.h"

#include <QHash>
#include <QSet>
#include <QTime>

namespace oa {

namespace {

const QString kThreeBlanks = QStringLiteral("   ");
// Stored in PlanType, used in the transaction lock name, and matched by the same literal in the
// review queries.
const QString kPlanType = QStringLiteral("值日值班");

// Only trailing spaces are removed, so "张三  " becomes "张三" while a leading space stays. Both
// stored and sheet values pass through this before they are compared.
QString rtrimmed(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
    return s;
}

std::optional<QTime> reminderTime(const QString& text)
{
    // The formats are tried in order on the trimmed text. "20:00" matches H:mm, "20:00:30" matches
    // H:mm:ss, and "8:5" fails both and gives 08:05 through H:m. Empty text or "25:00" gives
    // nullopt.
    for (const char* f : {"H:mm", "H:mm:ss", "H:m"}) {
        const QTime t = QTime::fromString(text.trimmed(), QString::fromLatin1(f));
        if (t.isValid()) return t;
    }
    return std::nullopt;
}

}  // namespace

DutyImport::DutyImport(Session& s, Prompter& p, const Clock& clock) : ImportTab(s, p, clock, 8000) {}

QStringList DutyImport::titles()
{
    return {QStringLiteral("白天值日班"), QStringLiteral("晚自修值班"), QStringLiteral("风纪值班"), QStringLiteral("领导值班"),
            QStringLiteral("节假日值班")};
}

QString DutyImport::loadedMessage(int rows) const
{
    return QStringLiteral("一共") + QString::number(rows) + QStringLiteral("条记录，读完数据，数据中间不要空着的行和列");
}

ImportOutcome DutyImport::check()
{
    if (auto none = nothingToCheck()) return *none;
    resetResults({QStringLiteral("文件检查结果")});
    const int rows = grid_.rowsUntilEmpty(1);
    const int lastName = lastNameColumn();
    // Every account name once, rather than one query per cell: a term's roster names thousands of cells.
    QSet<QString> known;
    // The names are right-trimmed so that stored names and cell names compare the same way.
    for (const QSqlRecord& r : s_.rows(QStringLiteral("select tname from teachers")))
        known.insert(rtrimmed(fieldText(r.value(0))));
    int k = 0;
    for (int n = 1; n <= rows; ++n) {
        const QString date = grid_.trimmed(n, 1);
        // A bad date is counted, but the names on that row are still checked.
        if (!ImportText::toShortDate(date)) {
            ++k;
            addResult(QString::number(n + 1) + QStringLiteral("行，") + kThreeBlanks + date + QStringLiteral(" 不是日期"));
        }
        for (int c = 2; c <= lastName; ++c) {
            const QString name = grid_.cell(n, c);
            if (name.isEmpty()) continue;
            if (!known.contains(rtrimmed(name))) {
                ++k;
                // The raw date cell is shown here rather than the trimmed date used in the test.
                addResult(grid_.cell(n, 1) + QStringLiteral("  不存在：") + name);
            }
        }
        obs_->progressStep();
    }
    return finishCheck(rows, k);
}

ImportOutcome DutyImport::save(const QString& title, const QString& time, const QString& planner)
{
    ImportOutcome out;
    // When saving is off, the default outcome is returned with no message shown.
    if (!saveEnabled_) return out;
    // Records the message and focus in out, shows the error, and returns a copy of out.
    auto refuse = [&](const QString& message, ImportOutcome::Focus focus) {
        out.message = message;
        out.focus = focus;   // ExamList: the title field
        showError(out.message);
        return out;
    };
    if (title.isEmpty()) return refuse(QStringLiteral("请重新选择或输入值班内容！"), ImportOutcome::ExamList);
    if (title.size() > 200) return refuse(QStringLiteral("标题太长（最多200个字符）"), ImportOutcome::ExamList);
    // The reminder time is combined with every date: one that cannot be is refused before anything is written.
    const auto at = reminderTime(time);
    if (!at) return refuse(QStringLiteral("提示时间不正确：") + time + QStringLiteral("（例如 20:00）"), ImportOutcome::NoFocus);
    // Entries of this sheet already in the calendar under the same planner, title, date and person: a rerun
    // after an interrupted or doubtful save would remind everyone twice.
    const int already = storedEntries(title, planner);
    // If the user declines, confirmRepeat has already filled out, and it is returned as it is.
    if (already > 0 &&
        !confirmRepeat(QStringLiteral("这张值班表已经保存过：“%1”中已有 %2 条相同日期和人员的值班记录。").arg(title).arg(already), out))
        return out;
    int count = 0;
    try {
        // already tells writeEntries whether the user has accepted duplicates, which decides
        // whether it re-checks under the lock.
        count = writeEntries(title, time, *at, planner, already);
    } catch (const DbError& e) {
        obs_->progressReset();
        out.message = QStringLiteral("保存失败，没有保存任何值班记录：") + e.message();
        showError(out.message);
        return out;
    }
    // Saved: a second press would put every entry in the calendar twice.
    setSaveEnabled(false);
    obs_->progressReset();
    out.ok = true;
    out.rows = count;
    out.message = QStringLiteral("一共") + QString::number(count) + QStringLiteral("条记录，数据导入完毕");
    showMessage(out.message);
    return out;
}

// Caps the name columns at the sheet's last column. For example, a sheet with 6 columns reads
// names from columns 2 to 5 when kLastNameColumn is larger.
int DutyImport::lastNameColumn() const { return std::min(kLastNameColumn, grid_.columnCount() - 1); }

// Returns the number of stored rows that match a sheet cell. A date and name pair stored twice
// adds 2, and a pair repeated in the sheet adds its stored count each time. The tab in the key
// keeps date and name from running together.
int DutyImport::storedEntries(const QString& title, const QString& planner)
{
    // One read of this planner's entries under the title, then the sheet's cells are looked up in it.
    QHash<QString, int> stored;
    const auto key = [](const QString& date, const QString& name) { return date + QLatin1Char('\t') + name; };
    Statement same(s_, QStringLiteral("select curDate, userName from CalendarPlan where PlanType=:type and planMan=:planMan and "
                                      "title=:title"));
    same.bind(QStringLiteral("type"), kPlanType).bind(QStringLiteral("planMan"), planner).bind(QStringLiteral("title"), title).exec();
    while (same.next()) ++stored[key(rtrimmed(fieldText(same.value(0))), rtrimmed(fieldText(same.value(1))))];
    const int rows = grid_.rowsUntilEmpty(1);
    const int lastName = lastNameColumn();
    int n = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 2; c <= lastName; ++c) {
            const QString name = grid_.cell(r, c);
            if (!name.isEmpty()) n += stored.value(key(rtrimmed(grid_.trimmed(r, 1)), rtrimmed(name)));
        }
    return n;
}

int DutyImport::writeEntries(const QString& title, const QString& time, const QTime& at, const QString& planner, int already)
{
    Transaction tx(s_);
    // Again under the lock: another desktop may have saved the same sheet since the question.
    s_.lockForTransaction(QStringLiteral("CalendarPlan:") + kPlanType);
    // The check is repeated only when the user was never asked; with already > 0 the duplicates
    // were accepted on purpose.
    if (already == 0 && storedEntries(title, planner) > 0)
        throw DbError(QStringLiteral("另一台电脑刚刚保存了同一张值班表（“%1”）。").arg(title));
    MultiRowInsert insert(s_, QStringLiteral(
        "insert into CalendarPlan (curDate,beginTime,PlanType,title,planValue,planMan,userName,begindatetime) "
        "values (:curDate,:beginTime,:PlanType,:title,:planValue,:planMan,:userName,:begindatetime)"));
    QList<Params> batch;
    const int rows = grid_.rowsUntilEmpty(1);
    const int lastName = lastNameColumn();
    int count = 0;
    for (int n = 1; n <= rows; ++n) {
        const QString date = grid_.trimmed(n, 1);
        const auto day = ImportText::toShortDate(date);
        // A bad date throws rather than being skipped, so the whole sheet is rolled back instead
        // of partly saved.
        if (!day) throw DbError(QString::number(n + 1) + QStringLiteral("行，") + kThreeBlanks + date + QStringLiteral(" 不是日期"));
        // beginTime keeps the typed text while begindatetime uses the parsed time. For example,
        // "8:5" is stored as that text, and the date combined with 08:05.
        const QVariant when = s_.dateTimeValue(QDateTime(*day, at));
        for (int c = 2; c <= lastName; ++c) {
            const QString name = grid_.cell(n, c);
            if (name.isEmpty()) continue;
            // curDate is the trimmed sheet text as typed, not a reformatted date.
            batch << Params{{QStringLiteral("curDate"), date},
                            {QStringLiteral("beginTime"), time},
                            {QStringLiteral("PlanType"), kPlanType},
                            {QStringLiteral("title"), title},
                            {QStringLiteral("planValue"), planValue(planner)},
                            {QStringLiteral("planMan"), planner},
                            {QStringLiteral("userName"), rtrimmed(name)},
                            {QStringLiteral("begindatetime"), when}};
            ++count;
        }
        obs_->progressStep();
    }
    // MultiRowInsert sends the rows in as few statements as the engine takes.
    if (!batch.isEmpty()) insert.exec(batch);
    tx.commit();
    return count;
}

// ---- review ----

QStringList DutyReview::refreshTitles()
{
    titles_.clear();
    // Administrators get titles from every planner; others only get titles they planned
    // themselves.
    const QList<QSqlRecord> r = isAdmin()
        ? s_.rows(QStringLiteral("  SELECT   title   FROM  CalendarPlan   where  PlanType='值日值班'   group by title"))
        : s_.rows(QStringLiteral("  SELECT   title   FROM  CalendarPlan   where  PlanType='值日值班' and  planMan=:planMan  group by title"),
                  {{QStringLiteral("planMan"), planner_}});
    for (const QSqlRecord& rec : r) {
        // At most 50 titles are kept, in the order the query returns them.
        if (titles_.size() >= 50) break;
        titles_ << fieldText(rec.value(0));
    }
    return titles_;
}

bool DutyReview::find(const QString& title, const QString& date)
{
    if (title.isEmpty()) {
        p_.error(QStringLiteral("还没选择标题 ，请重新输入"));
        return false;
    }
    // The date is wrapped in % for LIKE, so any part of curDate matches; an empty date matches
    // every row with a non-null curDate.
    const Params p = {{QStringLiteral("title"), title},
                      {QStringLiteral("d"), QLatin1Char('%') + date + QLatin1Char('%')},
                      {QStringLiteral("planMan"), planner_}};
    rows_ = isAdmin()
        ? s_.rows(QStringLiteral("  SELECT    *    FROM CalendarPlan   where  title=:title  and   curdate  like :d order by cid"), p.mid(0, 2))
        : s_.rows(QStringLiteral("  SELECT    *    FROM CalendarPlan   where  title=:title  and   curdate  like :d  and planMan=:planMan order by cid"), p);
    mode_ = Mode::List;
    // The title and date are kept so deleteAll and deleteOne can repeat this same query
    // afterwards.
    title_ = title;
    date_ = date;
    return true;
}

bool DutyReview::total(const QString& title)
{
    if (title.isEmpty()) {
        p_.error(QStringLiteral("还没选择标题 ，请重新输入"));
        return false;
    }
    rows_ = isAdmin()
        ? s_.rows(QStringLiteral("  SELECT    userName,count(*) as title    FROM CalendarPlan   where title=:title   group by userName  order by userName"),
                  {{QStringLiteral("title"), title}})
        : s_.rows(QStringLiteral("  SELECT    userName,count(*) as title    FROM CalendarPlan   where title=:title  and planMan=:planMan  group by userName  order by userName"),
                  {{QStringLiteral("title"), title}, {QStringLiteral("planMan"), planner_}});
    mode_ = Mode::Totals;
    // date_ keeps the value from the last find, and a later delete refresh uses it together with
    // this title.
    title_ = title;
    return true;
}

bool DutyReview::deleteAll()
{
    // Each listed row is deleted by its cid within a single transaction.
    if (!deletesEnabled() || rows_.isEmpty()) return false;
    if (!p_.question(QStringLiteral("提示"), QStringLiteral("你确定删除查到的所有数据吗吗？？？"))) return false;
    {
        Transaction tx(s_);
        Statement del(s_, QStringLiteral("delete from CalendarPlan where cid=:cid"));
        for (const QSqlRecord& r : rows_) del.bind(QStringLiteral("cid"), r.value(QStringLiteral("cid"))).exec();
        tx.commit();
    }
    find(title_, date_);
    return true;
}

bool DutyReview::deleteOne(int index)
{
    // An index outside rows_ is ignored and returns false without asking.
    if (!deletesEnabled() || index < 0 || index >= rows_.size()) return false;
    const QSqlRecord& r = rows_[index];
    if (!p_.question(QStringLiteral("提示"), QStringLiteral("你确定删除") + fieldText(r.value(QStringLiteral("curDate"))) +
                                                  QStringLiteral("  ") + fieldText(r.value(QStringLiteral("userName"))) +
                                                  QStringLiteral(" 值班记录?")))
        return false;
    // A single delete runs without a transaction, then the list is re-read.
    s_.exec(QStringLiteral("delete from CalendarPlan where cid=:cid"), {{QStringLiteral("cid"), r.value(QStringLiteral("cid"))}});
    find(title_, date_);
    return true;
}

QList<QPair<QString, QString>> DutyReview::gridColumns() const
{
    // Only the caption of the title column depends on the mode.
    return {{QStringLiteral("curDate"), QStringLiteral("日期")},
            {QStringLiteral("userName"), QStringLiteral("值日人")},
            {QStringLiteral("title"), mode_ == Mode::Totals ? QStringLiteral("值班总数") : QStringLiteral("标题说明")},
            {QStringLiteral("planMan"), QStringLiteral("安排人")},
            {QStringLiteral("planValue"), QStringLiteral("内容")},
            {QStringLiteral("beginTime"), QStringLiteral("提醒时间")}};
}

}  // namespace oa
