/*
 * Carries out the load, check and save steps shared by every import tab, and the batch review tab.
 * A load runs browse or loadFile, then loadSheet, then the virtual readSheet, and ends in
 * finishLoad or refuseLoad; each entry point calls beginLoad first, so the grid, path and row
 * count are emptied and the observer told before anything is read. A check starts with
 * nothingToCheck and ends with finishCheck, which enables the save only when no problem was
 * counted. A save runs saveRows in one transaction under the import lock and ends in finishSave.
 * BatchReview lists stored batches by their upname, shows the rows of one and deletes them.
 */
#include "registrar/imports/framework/ImportPipeline.h"

#include "common/sheets/SheetReader.h"
#include "registrar/imports/framework/ImportText.h"

#include <QFileInfo>

namespace oa {

namespace {

bool blankSheet(const Sheet& sheet) { return sheet.isBlank(); }

// The reader names the file in its messages; say which file when a message does not.
QString aboutFile(const QString& path, const QString& why)
{
    // The match is on the file name alone: a reader message that already names the file is
    // returned unchanged; any other is wrapped in a sentence that names it.
    const QString name = QFileInfo(path).fileName();
    if (why.contains(name)) return why;
    return QStringLiteral("不能读取文件“%1”：%2").arg(name, why);
}

}  // namespace

ImportTab::ImportTab(Session& s, Prompter& p, const Clock& clock, int gridRows)
    : s_(s), p_(p), clock_(clock), grid_(gridRows, 50)
{
}

QString ImportTab::fileFilter() { return SheetReader::openFileFilter(); }

void ImportTab::beginLoad()
{
    // This comes first so that a refused or cancelled load never leaves the save enabled over an
    // emptied grid; the observer hears of it only if it was enabled.
    setSaveEnabled(false);
    grid_.clear();
    dataRows_ = 0;
    path_.clear();
    // Sent now so a view shows the empty grid even when the load is then cancelled or refused.
    obs_->gridChanged();
}

ImportOutcome ImportTab::browse()
{
    // The grid is emptied before the dialog, so cancelling leaves no earlier sheet or path behind.
    beginLoad();
    const QString path = p_.openFile(QStringLiteral("打开"), fileFilter());
    if (path.isEmpty()) {
        ImportOutcome out;
        out.cancelled = true;
        return out;
    }
    return loadFile(path);
}

ImportOutcome ImportTab::loadFile(const QString& path)
{
    beginLoad();
    Sheet sheet;
    try {
        // Date cells show as the school writes them (2013-5-1) whatever the desktop's language: "5/1/2013"
        // reads as January in a Chinese office.
        sheet = SheetReader::read(path, ImportText::shortDateFormat());
    } catch (const SheetError& e) {
        // Only SheetError is turned into a refusal; the grid stays as beginLoad left it.
        return refuseLoad(aboutFile(path, e.message()));
    }
    return loadSheet(sheet, path);
}

ImportOutcome ImportTab::loadSheet(const Sheet& sheet, const QString& path)
{
    beginLoad();
    // A subclass returning 0 or less leaves the progress bar's maximum untouched.
    if (const int maximum = loadProgressMaximum(); maximum > 0) obs_->progressMaximum(maximum);
    return readSheet(sheet, path);
}

ImportOutcome ImportTab::refuseLoad(const QString& message)
{
    // Nothing needs undoing here: beginLoad has already emptied the grid and path, and out.ok
    // stays false.
    obs_->progressReset();
    ImportOutcome out;
    out.message = message;
    showError(out.message);
    return out;
}

ImportOutcome ImportTab::finishLoad(const QString& path, int dataRows)
{
    path_ = path;
    // readSheet passes rows - 1; a sheet whose first cell in column 0 is empty gives rows = 0,
    // i.e. -1, stored as 0.
    dataRows_ = std::max(0, dataRows);
    obs_->gridChanged();
    obs_->progressReset();
    ImportOutcome out;
    out.ok = true;
    out.rows = dataRows_;
    if (announceLoad()) {
        out.message = loadedMessage(dataRows_);
        showMessage(out.message);
    }
    return out;
}

ImportOutcome ImportTab::readSheet(const Sheet& sheet, const QString& path)
{
    if (blankSheet(sheet))
        return refuseLoad(QStringLiteral("文件“%1”是空的：第一个工作表中没有数据").arg(QFileInfo(path).fileName()));
    // The header row decides how many columns are read; the first empty cell in column 1 ends the sheet.
    const int columns = loadColumns(sheet);
    if (columns > kMaxImportColumns) {
        // No layout has more than a few dozen columns; a header this wide is not one of ours, and reading it
        // would cost rows x columns.
        return refuseLoad(QStringLiteral("文件“%1”的表头有%2列，超过了%3列，不是系统的导入格式")
                              .arg(QFileInfo(path).fileName()).arg(columns).arg(kMaxImportColumns));
    }
    const int first = ordinalColumn() ? 1 : 0;
    int rows = 0;
    while (rows < sheet.rowCount() && !sheet.cell(rows, 0).isEmpty()) ++rows;
    if (rows > 0) {
        // Size the grid first, so a view never sees it grow while the rows come in.
        grid_.setCell(rows - 1, std::max(0, columns - 1 + first), QString());
        obs_->gridChanged();
    }
    for (int r = 0; r < rows; ++r) {
        // r + 1 makes the header row sheet row 1, as ordinal expects.
        if (first) grid_.setCell(r, 0, ordinal(r + 1));
        sheet.forEachCell(r, [&](int c, const QString& text) {
            // Cells to the right of the last header column are dropped; the rest shift right by
            // one when column 0 holds the ordinal.
            if (c < columns) grid_.setCell(r, c + first, text);
        });
        // One step per grid row, the header row included.
        obs_->progressStep();
    }
    return finishLoad(path, rows - 1);
}

int ImportTab::loadColumns(const Sheet& sheet) const
{
    // The header row decides how many columns are read.
    int columns = 0;
    while (!sheet.cell(0, columns).trimmed().isEmpty()) ++columns;
    return columns;
}

std::optional<ImportOutcome> ImportTab::nothingToCheck()
{
    if (rowsToCheck() > 0) return std::nullopt;
    // Disabled even if an earlier check had enabled it, since there is nothing to save.
    setSaveEnabled(false);
    obs_->progressReset();
    ImportOutcome out;
    out.message = nothingToCheckMessage();
    showMessage(out.message);
    return out;
}

std::optional<ImportOutcome> ImportTab::refuseUnknownHeader(const QStringList& fields, int lastColumn)
{
    // Starts at grid column 1, skipping column 0; the test is an exact, case-sensitive match of
    // the trimmed header.
    for (int c = 1; c <= lastColumn; ++c) {
        const QString h = grid_.trimmed(0, c);
        if (fields.contains(h)) continue;
        ImportOutcome out;
        out.message = QStringLiteral("表头【") + h + QStringLiteral("】不是系统设定的字段,系统字段包括：\n\n") +
                      fields.join(QLatin1Char('\n'));
        showError(out.message);
        return out;
    }
    return std::nullopt;
}

void ImportTab::setSaveEnabled(bool on)
{
    // An enable request is turned into a disable when there is nothing to check, so a save of
    // nothing cannot be offered.
    if (on && rowsToCheck() <= 0) on = false;
    if (saveEnabled_ == on) return;
    saveEnabled_ = on;
    obs_->saveEnabledChanged(on);
}

void ImportTab::resetResults(const QStringList& lines)
{
    results_ = lines;
    // Kept the same length as results_; the lines passed in are about no grid row, so resultRow
    // gives -1 for each.
    resultRows_ = QList<int>(lines.size(), -1);
    obs_->resultsReset(lines);
}

ImportOutcome ImportTab::finishCheck(int rows, int problems, const QString& tail)
{
    obs_->progressReset();
    ImportOutcome out;
    out.rows = rows;
    out.problems = problems;
    out.ok = problems == 0;
    out.message = QStringLiteral("一共") + QString::number(rows) + QStringLiteral("条记录，数据检查完毕,发现  ") +
                  QString::number(problems) + QStringLiteral("个数据有问题") + tail;
    showMessage(out.message);
    if (problems == 0) setSaveEnabled(true);
    return out;
}

void ImportTab::addResult(const QString& text, int gridRow)
{
    // The clipped text is what is both stored and sent, so results() matches what the observer
    // showed.
    const QString line = clipped(text);
    results_.append(line);
    resultRows_.append(gridRow);
    if (gridRow >= 0) obs_->resultRowAdded(line, gridRow);
    else obs_->resultAdded(line);
}

bool ImportTab::confirmRepeat(const QString& what, ImportOutcome& out)
{
    // When repeatAnswer_ is set, no question is asked and its stored answer decides.
    const bool again = repeatAnswer_ ? *repeatAnswer_
                                     : p_.question(QStringLiteral("提示"), clipped(what + QStringLiteral("\n再保存一次，数据会重复。确定再保存一次吗？")));
    if (again) return true;
    out.cancelled = true;
    out.repeated = true;
    out.message = what + QStringLiteral("\n没有再保存。");
    // Only the headless path shows the refusal, with the hint to pass --again; after an
    // interactive No the message is only returned in out.
    if (repeatAnswer_) {
        out.message += QStringLiteral("要再保存一次，请加 --again。");
        showError(out.message);
    }
    return false;
}

QString ImportTab::clipped(const QString& text)
{
    constexpr qsizetype kLine = 200;
    // Text of at most 200 characters is returned whole. Longer text is cut line by line: a
    // 150-character line is kept and a 300-character line becomes 200 characters plus "…".
    if (text.size() <= kLine) return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.size() > kLine) l = l.left(kLine) + QStringLiteral("…");
    return lines.join(QLatin1Char('\n'));
}

std::optional<ImportTab::RowFailure> ImportTab::saveRows(int rows, const std::function<void()>& guard,
                                                        const std::function<void(int, int)>& writeChunk,
                                                        const std::function<void(int, int)>& writeRow,
                                                        const std::function<void(int)>& afterRow)
{
    // Passed to writeRow as the limit, so every grid column of the row is written.
    constexpr int kAll = std::numeric_limits<int>::max();
    const QString chunkPoint = QStringLiteral("import_chunk");
    const QString rowPoint = QStringLiteral("import_row");
    std::optional<RowFailure> failure;
    int written = 0;   // rows 1..written are fully written
    try {
        Transaction tx(s_);
        // The lock is taken inside the transaction and held until it is committed, so guard's
        // duplicate test and the writes see the same state.
        s_.lockForTransaction(importLock());
        if (guard) guard();
        // Groups of kSaveChunk rows: 600 rows give 1–250, 251–500 and 501–600. The loop stops
        // after the first row failure.
        for (int first = 1; first <= rows && !failure; first += kSaveChunk) {
            const int last = std::min(rows, first + kSaveChunk - 1);
            s_.savepoint(chunkPoint);
            try {
                writeChunk(first, last);
                written = last;
                // A group that wrote cleanly skips the row-by-row pass.
                continue;
            } catch (const RowFailure&) {
            } catch (const DbError&) {
            }
            // Find the refused value: row by row, each under its own savepoint.
            s_.rollbackToSavepoint(chunkPoint);
            for (int r = first; r <= last; ++r) {
                s_.savepoint(rowPoint);
                try {
                    writeRow(r, kAll);
                    written = r;
                } catch (const RowFailure& f) {
                    s_.rollbackToSavepoint(rowPoint);
                    // The row is written again with its values before the refused column, so those
                    // are kept. If this rewrite throws, the exception leaves the loop before the
                    // commit and is reported below as a row-0 failure.
                    if (f.column > 0) writeRow(r, f.column);
                    failure = f;
                    break;
                } catch (const DbError& e) {
                    s_.rollbackToSavepoint(rowPoint);
                    // A plain database error names no column: nothing of the row is kept.
                    failure = RowFailure{r, 0, e.message()};
                    break;
                }
            }
            // A group that failed as a whole but row by row went through (a transient refusal) is written.
        }
        // Committed even after a row failure, so every row before it is saved.
        tx.commit();
    } catch (const RowFailure& f) {
        // Row 0 marks a save that failed as a whole, e.g. one refused by guard; the column is
        // passed on.
        return RowFailure{0, f.column, f.message};
    } catch (const DbError& e) {
        return RowFailure{0, 0, e.message()};
    }
    // Runs only after the commit, and only for rows 1..written, so a row whose values were partly
    // kept gets no call.
    for (int r = 1; r <= written; ++r) afterRow(r);
    return failure;
}

QString ImportTab::uniqueBatchName(const QString& table)
{
    Statement taken(s_, QStringLiteral("select count(*) from ") + table + QStringLiteral(" where upname like :name"));
    QDateTime at = clock_.now();
    for (;;) {
        const QString name = ImportText::batchName(path_, at);
        // The review tab deletes a batch by `upname like name%`: no stored name may start with this one.
        taken.bind(QStringLiteral("name"), name + QLatin1Char('%')).exec();
        // No result row, or a zero count, means the name is free.
        if (!taken.next() || taken.value(0).toInt() == 0) return name;
        // Tries the next second: the name is built from the path and this later time.
        at = at.addSecs(1);
    }
}

ImportOutcome ImportTab::finishSave(const QString& batch, const std::optional<RowFailure>& failure, int rowsSaved,
                                  const QString& failedRow, const QString& keptWhat, bool clearResults)
{
    obs_->progressReset();
    setSaveEnabled(false);
    ImportOutcome out;
    out.batch = batch;
    // A row-0 failure: the transaction was not committed, so nothing is counted as saved.
    if (failure && failure->row == 0) {
        out.message = QStringLiteral("保存失败：%1\n没有保存任何数据。").arg(failure->message);
        showError(out.message);
        return out;
    }
    if (failure) {
        // What went before the failing row stays under the batch name; the user deletes the batch on the
        // review tab, corrects the sheet and imports again.
        out.rows = failure->row - 1;
        out.message = QStringLiteral("表格第%1行保存失败：%2\n").arg(failedRow, failure->message) + keptWhat +
                      QStringLiteral("已保存在批次“%1”中，可在“查看导入结果”中删除。").arg(batch);
        showError(out.message);
        return out;
    }
    out.ok = true;
    out.rows = rowsSaved;
    out.message = QStringLiteral("一共") + QString::number(rowsSaved) + QStringLiteral("条记录，数据已经成功导入到数据库");
    showMessage(out.message);
    if (clearResults) resetResults();
    return out;
}

// ---- review ------------------------------------------------------------------------------------------

QStringList BatchReview::refreshBatches()
{
    // Only upnames starting with "文件:" are listed; ordering by the average id puts batches with
    // higher ids first.
    const QString sql = kind_ == Kind::Roster
        ? QStringLiteral("SELECT avg(id) as xuhao,upname FROM students where upname like '文件:%' group by upname order by xuhao desc")
        : QStringLiteral("SELECT avg(id) as xuhao,upname FROM stuscore where upname like '文件:%' group by upname order by xuhao desc");
    batches_.clear();
    Statement st = s_.exec(sql);
    const int limit = batchLimit(kind_);
    while (batches_.size() < limit && st.next()) batches_ << st.value(1).toString();
    return batches_;
}

void BatchReview::choose(const QString& name)
{
    // Choosing the batch already shown keeps its rows open.
    if (open_ && name == shown_) return;
    open_ = false;
    shown_.clear();
    rows_.clear();
}

bool BatchReview::find(const QString& name)
{
    // Closes any shown batch first, so a refused or failed lookup leaves nothing open to delete.
    choose(QString());
    // An empty name would show (and let delete) rows that no import wrote.
    if (name.isEmpty()) {
        p_.error(QStringLiteral("还没选择上传文件名 ，请重新输入"));
        return false;
    }
    // Roster rows must carry exactly the name; score rows match any upname starting with it.
    if (kind_ == Kind::Roster)
        rows_ = s_.rows(QStringLiteral("SELECT * FROM students where upName=:upName order by class,number"),
                        {{QStringLiteral("upName"), name}});
    else
        rows_ = s_.rows(QStringLiteral("SELECT * FROM stuscore where upName like :upName order by class,number"),
                        {{QStringLiteral("upName"), name + QLatin1Char('%')}});
    open_ = true;
    shown_ = name;
    return true;
}

bool BatchReview::deleteShown()
{
    if (!open_) {
        p_.error(QStringLiteral("请先查询数据！"));
        return false;
    }
    if (!p_.question(QStringLiteral("提示"), QStringLiteral("你确定删除数据吗吗？？？"))) return false;
    // A copy is needed: find clears shown_ through choose, and reading shown_ by reference would
    // pass find an empty name.
    const QString name = shown_;
    if (kind_ == Kind::Roster) {
        Statement del(s_, QStringLiteral("delete from students where id=:id"));
        // Roster rows are deleted by the ids of the rows shown, one bound statement run per row.
        for (const QSqlRecord& r : rows_) del.bind(QStringLiteral("id"), r.value(QStringLiteral("id"))).exec();
    } else {
        // Score rows are deleted in one statement by the same prefix find used, so rows stored
        // under that prefix since the lookup go too.
        s_.exec(QStringLiteral("delete FROM stuscore where upName like :upName"),
                {{QStringLiteral("upName"), name + QLatin1Char('%')}});
    }
    // Looks the batch up again, so the view shows what is left, then refills the list so a batch
    // that is now empty drops out.
    find(name);
    refreshBatches();
    return true;
}

QList<QPair<QString, QString>> BatchReview::gridColumns(Kind kind)
{
    // Pairs a field name with its caption, both taken from UTF-8 literals.
    auto c = [](const char* f, const char* caption) { return qMakePair(QString::fromUtf8(f), QString::fromUtf8(caption)); };
    if (kind == Kind::Scores)
        return {c("Years", "学期"), c("grade", "级别"), c("class", "班别"), c("Number", "学号"), c("score", "分数"),
                c("Uname", "姓名"), c("TestName", "考试名名称"), c("subject", "科目"), c("jifen", "是否计分")};
    // Any kind other than Scores gets the roster's columns.
    return {c("Years", "学期"), c("grade", "级别"), c("tongyibianhao", "学籍号"), c("class", "班别"), c("Number", "学号"),
            c("Uname", "姓名"), c("jifen", "是否记分"), c("sex", "性别"), c("shishihao", "试室号"), c("zuoweihao", "座位号"),
            c("jiazhangxingming", "家长姓名"), c("jiatingdizhi", "家庭地址"), c("birthday", "出生年月"),
            c("hujiszd", "户籍所在地"), c("hujitype", "户籍类型"), c("hujixingzhi", "户籍性质"), c("xslaiyuan", "学生来源"),
            c("xsquxiang", "学生去向"), c("OldSchool", "毕业学校"), c("minzu", "民族"), c("zhengzhi", "政治面貌"),
            c("jiudufangshi", "就读方式"), c("jiankang", "健康"), c("studentType", "学生类型"), c("hukou", "户口"),
            c("mailNo", "邮编"), c("phoneNo", "电话"), c("techang", "特长"), c("memo", "备注")};
}

}  // namespace oa
