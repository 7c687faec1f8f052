/*
 * Shared engine for imports that write sheet values into existing students rows of one school
 * year. indexStudents reads the year's roster into a hash keyed by grade, class and, unless
 * skipped, number and name; lookup builds the same key from a sheet row, so both must use the same
 * skip flags. check refuses bad choices or headers, then reports rows that match no student or
 * several, plus the subclass's value checks. save re-indexes, resolves each row to its first
 * matching id inside one transaction and writes all rows through updateStudentsById.
 */
#include "registrar/imports/StudentUpdateImport.h"

#include "common/config/VarSet.h"
#include "registrar/imports/framework/ImportText.h"

namespace oa {

namespace {

// Separates the key parts, so parts "1","23" and "12","3" give different keys.
const QChar kSep(0x1f);

// NULL never equals anything in SQL; a value no cell can hold keeps it that way here.
QString keyPart(const QVariant& v) { return v.isNull() ? QStringLiteral("\x01") : v.toString(); }

}  // namespace

// Writes each id's column values with chunked CASE updates. The first row's Params fix the column
// list and order for every row; an empty list, or a first row with no columns, writes nothing.
void updateStudentsById(Session& s, const QList<QPair<QVariant, Params>>& rows)
{
    if (rows.isEmpty() || rows.first().second.isEmpty()) return;
    // The last values of each id, in the order the ids first came.
    QList<QVariant> ids;
    QHash<QString, Params> last;
    for (const auto& r : rows) {
        const QString key = r.first.toString();
        if (!last.contains(key)) ids.append(r.first);
        // A repeated id keeps its first position, but its last values overwrite the earlier ones.
        last.insert(key, r.second);
    }
    QStringList columns;
    for (const auto& v : rows.first().second) columns << v.first;
    constexpr int kChunk = 100;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const qsizetype n = std::min<qsizetype>(kChunk, ids.size() - start);
        QStringList sets, in;
        for (int c = 0; c < columns.size(); ++c) {
            QString set = columns[c] + QStringLiteral(" = case id");
            // For two ids and column kaohao this builds "kaohao = case id when :i0 then :v0_0 when
            // :i1 then :v0_1 else kaohao end"; the parameters are named v<column>_<id slot>.
            for (qsizetype i = 0; i < n; ++i) set += QStringLiteral(" when :i%1 then :v%2_%1").arg(i).arg(c);
            // The column itself as the fallback also gives the expression the column's type.
            set += QStringLiteral(" else ") + columns[c] + QStringLiteral(" end");
            sets << set;
        }
        for (qsizetype i = 0; i < n; ++i) in << QStringLiteral(":i%1").arg(i);
        Statement st(s, QStringLiteral("update students set ") + sets.join(QStringLiteral(", ")) +
                            QStringLiteral(" where id in (") + in.join(QLatin1Char(',')) + QLatin1Char(')'));
        for (qsizetype i = 0; i < n; ++i) {
            const QVariant& id = ids[start + i];
            st.bind(QStringLiteral("i%1").arg(i), id);
            const Params& values = last.value(id.toString());
            // Values are taken by position, so every row's Params must list the columns in the
            // first row's order.
            for (int c = 0; c < columns.size(); ++c) st.bind(QStringLiteral("v%1_%2").arg(c).arg(i), values.value(c).second);
        }
        st.exec();
    }
}

StudentUpdateImport::StudentUpdateImport(Session& s, Prompter& p, const Clock& clock) : ImportTab(s, p, clock, 8000)
{
}

void StudentUpdateImport::reloadLists()
{
    years_ = VarSet::list(s_, QStringLiteral("xueqi"));
    currentYear_ = VarSet::value(s_, QStringLiteral("nowxueqi"));
}

void StudentUpdateImport::setYear(const QString& year)
{
    // An unchanged value keeps the save enabled; a new year disables it, since the check's
    // findings hold only for the year it ran with.
    if (year == year_) return;
    year_ = year;
    setSaveEnabled(false);
}

void StudentUpdateImport::setSkipNumber(bool on)
{
    if (on == skipNumber_) return;
    skipNumber_ = on;
    setSaveEnabled(false);
}

void StudentUpdateImport::setSkipName(bool on)
{
    if (on == skipName_) return;
    skipName_ = on;
    setSaveEnabled(false);
}

QString StudentUpdateImport::loadedMessage(int rows) const
{
    return QStringLiteral("一共") + QString::number(rows) + QStringLiteral("条记录，读完数据，请确保数码没有空学号，试室号等数据不要空着");
}

QString StudentUpdateImport::key(const QVariant& grade, const QVariant& cls, const std::optional<int>& number,
                                 const QVariant& name) const
{
    // With no skips, grade 2023, class 1, number 5 and name 张三 give 2023␟1␟5␟张三; with the number
    // skipped, 2023␟1␟张三.
    QString k = keyPart(grade) + kSep + keyPart(cls);
    // A missing number uses the same marker as a NULL, so it matches only a key that also lacks
    // one.
    if (!skipNumber_) k += kSep + (number ? QString::number(*number) : QStringLiteral("\x01"));
    if (!skipName_) k += kSep + keyPart(name);
    return k;
}

void StudentUpdateImport::indexStudents()
{
    index_.clear();
    // Ordered by id, so each key's list holds the oldest row first, and save uses that row.
    Statement st = s_.exec(QStringLiteral("select id, grade, class, Number, Uname from students where Years=:Years order by id"),
                           {{QStringLiteral("Years"), year_}});
    while (st.next()) {
        const QVariant number = st.value(3);
        const std::optional<int> n = number.isNull() ? std::nullopt : std::optional<int>(number.toInt());
        index_[key(st.value(1), st.value(2), n, st.value(4))].append(st.value(0));
    }
}

QList<QVariant> StudentUpdateImport::lookup(int row) const
{
    // A number cell that is no integer names no student (the database could not compare it with a number).
    std::optional<int> number;
    // With the number skipped it stays unset, and key() leaves that part out.
    if (!skipNumber_) {
        number = ImportText::toInteger(grid_.cell(row, 2));
        if (!number) return {};
    }
    return index_.value(key(grid_.cell(row, 0), grid_.cell(row, 1), number, grid_.cell(row, 3)));
}

// Runs the refusals in order: both lookup fields skipped, then the headers (only while checking),
// then an empty year. It returns the outcome that stops the step, or nullopt when none applies.
std::optional<ImportOutcome> StudentUpdateImport::refused(bool checking)
{
    ImportOutcome out;
    if (bothSkipped()) {
        out.message = QStringLiteral("【学号】 和【姓名】不能同时忽略！");
        showError(out.message);
        return out;
    }
    if (checking) {
        obs_->progressMaximum(dataRows_);
        const QStringList headers = fixedHeaders();
        for (int c = 0; c < headers.size(); ++c)
            if (grid_.trimmed(0, c) != headers[c]) {
                out.message = headerMessage(c);
                showError(out.message);
                return out;
            }
        if (auto bad = checkOtherHeaders()) {
            out.message = *bad;
            showError(out.message);
            return out;
        }
    }
    if (year_.trimmed().isEmpty()) {
        out.message = QStringLiteral("检查前请输入学期");
        out.focus = ImportOutcome::YearList;
        showError(out.message);
        return out;
    }
    return std::nullopt;
}

ImportOutcome StudentUpdateImport::check()
{
    // Disabled first, so a check that stops or finds problems leaves the save off.
    setSaveEnabled(false);
    if (auto none = nothingToCheck()) return *none;
    if (auto stopped = refused(true)) return *stopped;
    resetResults();
    indexStudents();
    int problems = 0;
    // Data rows start at 1 under the header row and end before the first empty cell in column 0.
    const int rows = grid_.rowsUntilEmpty(0);
    for (int r = 1; r <= rows; ++r) {
        const QList<QVariant> found = lookup(r);
        if (found.isEmpty()) {
            ++problems;
            addResult(problemPrefix() + who(r) + QStringLiteral("  不存在"), r);
        } else if (found.size() > 1) {
            ++problems;
            addResult(problemPrefix() + who(r) + QStringLiteral("  同班同名"), r);
        }
        // Value checks run on every row, even one that matches no student.
        problems += checkValues(r);
        obs_->progressStep();
    }
    return finishCheck(rows, problems, QStringLiteral("，请处理 "));
}

ImportOutcome StudentUpdateImport::save()
{
    ImportOutcome out;
    // Without a clean check, save does nothing and returns a default outcome.
    if (!saveEnabled_) return out;
    if (auto stopped = refused(false)) return *stopped;
    if (!ask(QStringLiteral("你确定导入新数据吗吗？？？"))) {
        out.cancelled = true;
        return out;
    }
    // Indexed again, because the roster may have changed since the check.
    indexStudents();
    const int rows = grid_.rowsUntilEmpty(0);
    int failedRow = 0;
    // One transaction: either the whole sheet is written or nothing is, and success is reported only once the
    // rows are committed.
    try {
        Transaction tx(s_);
        QList<QPair<QVariant, Params>> updates;
        for (int r = 1; r <= rows; ++r) {
            // Tracks the row being resolved; it is set back to 0 before the write, so a failure in
            // updateStudentsById names no row.
            failedRow = r;
            const QList<QVariant> found = lookup(r);
            // Thrown so an unmatched row takes the same path as a database failure, before
            // anything is committed.
            if (found.isEmpty()) throw DbError(problemPrefix() + who(r) + QStringLiteral("  不存在"));
            // When several students match, the oldest id gets the values.
            updates.append({found.first(), updateValues(r)});
            obs_->progressStep();
        }
        failedRow = 0;
        updateStudentsById(s_, updates);
        tx.commit();
    } catch (const DbError& e) {
        obs_->progressReset();
        setSaveEnabled(false);
        out.rows = 0;
        // Grid row r is sheet line r+1 because of the header: a failure at r = 3 reads
        // "表格第4行保存失败".
        out.message = (failedRow > 0 ? QStringLiteral("表格第%1行保存失败：").arg(failedRow + 1) : QStringLiteral("保存失败：")) +
                      e.message() + QStringLiteral("\n没有保存任何数据。");
        showError(out.message);
        return out;
    }
    // Success lines are added only after the commit.
    for (int r = 1; r <= rows; ++r)
        addResult(grid_.cell(r, 1) + QLatin1Char(' ') + grid_.cell(r, 3) + QStringLiteral(" 成功！"), r);
    obs_->progressReset();
    out.ok = true;
    out.rows = rows;
    out.message = QStringLiteral("一共") + QString::number(rows) + QStringLiteral("条记录，数据已经成功导入到数据库");
    showMessage(out.message);
    return out;
}

}  // namespace oa
