#include "registrar/imports/ScoreImport.h"

#include "common/db/MultiRowInsert.h"

#include "common/config/VarSet.h"
#include "registrar/imports/ImportText.h"

#include <QSet>
#include <limits>

namespace oa {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

using K = ScoreKeyField;
using Src = ScoreSource;
using Many = ScoreManyMatches;

K key(const char* column, int sheetColumn, bool integer = false, K::Skip skip = K::Never)
{
    return {u(column), Src::Sheet, sheetColumn, integer, skip};
}

const QString kAskSave = u("你确定导入新数据吗吗？？？");

const QList<ScoreLayoutInfo>& layouts()
{
    static const QList<ScoreLayoutInfo> all = {
        {ScoreLayout::A, QLatin1Char('A'), u("按【班别】【学号】【姓名】导入成绩"), u("TFInputScore"),
         u("按【级别班别学号姓名】导入成绩"), u("班别学号姓名成绩表样板"), {u("级别"), u("班别"), u("学号"), u("姓名")}, 5,
         true, true, 4, false,
         {key("grade", 1), key("class", 2), key("Number", 3, true, K::ByNumberOption), key("Uname", 4, false, K::ByNameOption)},
         4, Many::Listed, u(" 班别和姓名相同"), Src::Sheet, Src::Sheet, false, true, true, kAskSave},
        {ScoreLayout::B, QLatin1Char('B'), u("按【学号】【姓名】导入成绩"), u("TFInputScore"), u("按【学号姓名】导入成绩"),
         u("按 学号姓名成绩样板"), {u("学号"), u("姓名")}, 3, false, false, 2, true,
         {{u("grade"), Src::TabGrade, 0, false, K::Never}, key("Number", 1, true), key("Uname", 2)},
         2, Many::ListedWithClasses, QString(), Src::TabGrade, Src::Student, false, true, false,
         u("导入前你确定请你的确定数据中无学号和姓名相同学生，你确定导入新数据吗吗？？？")},
        {ScoreLayout::C, QLatin1Char('C'), u("按【学籍号】【姓名】导入成绩"), u("TFInputTongBianHaoScore"),
         u("按【学籍号】【姓名】导入成绩"), u("按【学籍号】和【姓名】导入成绩"), {u("学籍号"), u("姓名")}, 3, false, true, 2, false,
         {key("tongyibianhao", 1), key("Uname", 2, false, K::ByNameOption)},
         4, Many::FirstUsed, QString(), Src::Student, Src::Student, false, true, false, kAskSave},
        {ScoreLayout::D, QLatin1Char('D'), u("按【学籍号】导入成绩"), u("TFInputTongBianHaoScore"), u("按【学籍号】导入成绩"),
         u("按【学籍号】导入成绩"), {u("学籍号")}, 2, false, false, 0, false,
         {key("tongyibianhao", 1)},
         4, Many::FirstUsed, QString(), Src::Student, Src::Student, false, false, false, kAskSave},
        {ScoreLayout::E, QLatin1Char('E'), u("按【考号】【姓名】导入成绩"), u("TFormInputKaoHaoScore"),
         u("按【考号】【姓名】导入成绩"), u("按【考号】导入成绩"), {u("级别"), u("考号"), u("姓名")}, 4, false, true, 3, false,
         {key("grade", 1), key("kaohao", 2), key("Uname", 3, false, K::ByNameOption)},
         4, Many::Listed, u("考号重复"), Src::Student, Src::Student, false, false, false, kAskSave},
        {ScoreLayout::F, QLatin1Char('F'), u("按【班别】【姓名】导入成绩"), u("TFormInputKaoHaoScore"),
         u("按【班别】【姓名】导入成绩"), u("按【班别】【姓名】导入成绩"), {u("级别"), u("班别"), u("姓名")}, 4, false, false, 3, false,
         {key("grade", 1), key("class", 2), key("Uname", 3)},
         4, Many::Listed, u("同名错误"), Src::Student, Src::Student, true, false, false, kAskSave},
    };
    return all;
}

QString text(const QSqlRecord& r, const char* field) { return fieldText(r.value(QString::fromLatin1(field))); }

// The duplicate test compares the student's text columns as trimmed text, its number as stored.
bool comparedAsText(const QString& column) { return column != QLatin1String("Number"); }

const QString kInsert = QStringLiteral(
    "insert into dbo.stuscore (tongyibianhao,Years, grade, class, Number, Uname,jifen, sex,TestName,subject,score,iorder,upname,upIp) "
    "values (:tongyibianhao,:Years,:grade, :class, :Number, :Uname, :jifen,:sex,:TestName,:subject,:score,:iorder,:upname,:upIp)");

constexpr int kWholeRow = std::numeric_limits<int>::max();
// The row's statement was refused; which score it was is found by sending them one by one.
constexpr int kUnknownColumn = -1;

// The duplicate test asks once per row for the subjects this student already has in the exam.
const QString kExisting = QStringLiteral(
    "SELECT subject FROM dbo.stuscore WHERE Years=:Years And grade=:grade and class=:class and number=:number "
    "and uname=:uname and testname=:testname");

}  // namespace

const ScoreLayoutInfo& scoreLayoutInfo(ScoreLayout layout) { return layouts()[int(layout)]; }

std::optional<ScoreLayout> scoreLayoutFromLetter(const QString& letter)
{
    for (const ScoreLayoutInfo& i : layouts())
        if (letter.compare(QString(i.letter), Qt::CaseInsensitive) == 0) return i.layout;
    return std::nullopt;
}

QList<ScoreLayout> allScoreLayouts()
{
    return {ScoreLayout::A, ScoreLayout::B, ScoreLayout::C, ScoreLayout::D, ScoreLayout::E, ScoreLayout::F};
}

ScoreImport::ScoreImport(Session& s, Prompter& p, const Clock& clock, ScoreLayout layout)
    : ImportTab(s, p, clock, 8000), info_(scoreLayoutInfo(layout))
{
    reloadLists();
    year_ = currentYear_;
    exam_ = currentExam_;
}

void ScoreImport::reloadLists()
{
    years_ = VarSet::list(s_, QStringLiteral("xueqi"));
    exams_ = VarSet::list(s_, QStringLiteral("TestName"));
    subjects_ = VarSet::list(s_, QStringLiteral("subject"));
    grades_ = VarSet::list(s_, QStringLiteral("grade"));
    // The current values are preselected only when the list holds them.
    const QString y = VarSet::value(s_, QStringLiteral("nowxueqi")).trimmed();
    currentYear_ = years_.contains(y) ? y : QString();
    const QString e = VarSet::value(s_, QStringLiteral("nowtestname")).trimmed();
    currentExam_ = exams_.contains(e) ? e : QString();
}

void ScoreImport::setYear(const QString& year)
{
    if (year == year_) return;
    year_ = year;
    setSaveEnabled(false);
}

void ScoreImport::setExam(const QString& exam)
{
    if (exam == exam_) return;
    exam_ = exam;
    setSaveEnabled(false);
}

void ScoreImport::setGrade(const QString& grade)
{
    if (grade == grade_) return;
    grade_ = grade;
    setSaveEnabled(false);
}

void ScoreImport::setSkipNumber(bool on)
{
    if (!info_.numberOption) on = false;
    if (on == skipNumber_) return;
    skipNumber_ = on;
    setSaveEnabled(false);
}

void ScoreImport::setSkipName(bool on)
{
    if (!info_.nameOption) on = false;
    if (on == skipName_) return;
    skipName_ = on;
    setSaveEnabled(false);
}

QString ScoreImport::loadedMessage(int rows) const
{
    return QStringLiteral("一共") + QString::number(rows) +
           QStringLiteral("条记录，读完数据，请确保数据中没有空学号等，数据中间不要空着的行和列");
}

bool ScoreImport::skipped(const ScoreKeyField& k) const
{
    return (k.skip == ScoreKeyField::ByNumberOption && skipNumber_) || (k.skip == ScoreKeyField::ByNameOption && skipName_);
}

QString ScoreImport::lookupSql() const
{
    QString sql = QStringLiteral("select * from students where Years=:Years");
    for (const ScoreKeyField& k : info_.keys)
        if (!skipped(k)) sql += QStringLiteral(" and ") + k.column + QStringLiteral("=:") + k.column;
    // "The first row found" is the oldest roster row, on every engine.
    return sql + QStringLiteral(" order by id");
}

QList<QSqlRecord> ScoreImport::findStudents(Statement& st, int r)
{
    // Cells are matched as they stand; a number that is not an integer names no student.
    st.bind(QStringLiteral("Years"), ImportText::nonNull(year_));
    for (const ScoreKeyField& k : info_.keys) {
        if (skipped(k)) continue;
        const QString text = k.source == ScoreSource::TabGrade ? grade_ : grid_.cell(r, k.sheetColumn);
        if (k.integer) {
            const auto n = ImportText::toInteger(text);
            if (!n) return {};
            st.bind(k.column, *n);
        } else {
            st.bind(k.column, ImportText::nonNull(text));
        }
    }
    st.exec();
    QList<QSqlRecord> found;
    // Only the first two matter: the first is used, the second tells of a duplicate.
    while (found.size() < 2 && st.next()) found << st.record();
    return found;
}

ScoreImport::Key ScoreImport::duplicateKey(int r, const QList<QSqlRecord>& found) const
{
    // Each part of the key is the sheet's own cell (or the tab's grade) where the lookup matched it, else the
    // student's: so a key column the lookup was told to skip cannot let a score in twice.
    Key k;
    const bool any = !found.isEmpty();
    if (!any && !info_.duplicateTestWithoutStudent) return k;
    const QSqlRecord first = any ? found.first() : QSqlRecord();
    auto part = [&](const char* column, QVariant* out) {
        const QString name = QString::fromLatin1(column);
        for (const ScoreKeyField& f : info_.keys) {
            if (f.column != name || (any && skipped(f))) continue;
            const QString cell = f.source == ScoreSource::TabGrade ? grade_.trimmed() : grid_.trimmed(r, f.sheetColumn);
            if (f.integer) {
                const auto n = ImportText::toInteger(cell);
                if (!n) return false;
                *out = *n;
            } else {
                *out = cell;
            }
            return true;
        }
        if (!any) return false;
        const QVariant v = first.value(name);
        *out = comparedAsText(name) ? QVariant(fieldText(v).trimmed()) : v;
        return true;
    };
    k.valid = part("grade", &k.grade) && part("class", &k.cls) && part("Number", &k.number) && part("Uname", &k.uname);
    return k;
}

QString ScoreImport::cells1to4(int r) const
{
    return grid_.cell(r, 1) + grid_.cell(r, 2) + grid_.cell(r, 3) + grid_.cell(r, 4);
}

std::optional<ImportOutcome> ScoreImport::checkSheetAndChoices()
{
    ImportOutcome out;
    auto stop = [&](const QString& message, bool error = true) {
        out.message = message;
        if (error) showError(message);
        else showMessage(message);
        return out;
    };
    if (bothSkipped()) return stop(QStringLiteral("【学号】 和【姓名】不能同时忽略！"));
    obs_->progressMaximum(dataRows_);
    setSaveEnabled(false);

    for (int k = 0; k < info_.headers.size(); ++k)
        if (grid_.trimmed(0, k + 1) != info_.headers[k])
            return stop(QStringLiteral("第一行第%1列必须为  ").arg(k + 1) + info_.headers[k]);
    const int lastColumn = grid_.lastHeaderColumn(info_.firstSubjectColumn);
    const QString subjectText = subjects_.join(QLatin1Char('\n'));
    for (int c = info_.firstSubjectColumn; c <= lastColumn; ++c)
        if (!subjectText.contains(grid_.trimmed(0, c)))
            return stop(grid_.trimmed(0, c) + QStringLiteral("   不是系统设定的  科目"));
    if (year_.isEmpty()) {
        out.focus = ImportOutcome::YearList;
        return stop(QStringLiteral("检查前请输入学期"), false);
    }
    if (exam_.trimmed().isEmpty()) {
        out.focus = ImportOutcome::ExamList;
        return stop(QStringLiteral("还没有选择考试名称，请重新输入"));
    }
    return std::nullopt;
}

int ScoreImport::reportLookup(int r, const QList<QSqlRecord>& found)
{
    const QString cells = cells1to4(r);
    if (found.isEmpty()) {
        QString named;
        for (int c = 1; c <= info_.notFoundCells; ++c) named += grid_.cell(r, c);
        addResult(QStringLiteral("学生表：") + named + QStringLiteral(" 无记录"), r);
        return 1;
    }
    if (found.size() < 2) return 0;
    switch (info_.many) {
    case ScoreManyMatches::FirstUsed:
        return 0;
    case ScoreManyMatches::Listed:
        addResult(QStringLiteral("学生表：") + cells + info_.manySuffix, r);
        return 1;
    case ScoreManyMatches::ListedWithClasses: {
        const QString who = grid_.cell(r, 1) + grid_.cell(r, 2);
        addResult(QString());
        addResult(grid_.cell(r, 0) + QStringLiteral("行，") + text(found[0], "class") + who, r);
        addResult(QStringLiteral("和 ") + text(found[1], "class") + who +
                  QStringLiteral(" 学生表存在同学号同名记录，请用【按班别学号姓名导入成绩】导入"), r);
        return 1;
    }
    }
    return 0;
}

int ScoreImport::reportExisting(int r, const QList<QSqlRecord>& found, Statement& existing, int lastColumn)
{
    const Key key = duplicateKey(r, found);
    if (!key.valid) return 0;
    existing.bind(QStringLiteral("Years"), year_.trimmed())
        .bind(QStringLiteral("grade"), ImportText::nonNull(key.grade.toString()))
        .bind(QStringLiteral("class"), ImportText::nonNull(key.cls.toString()))
        .bind(QStringLiteral("number"), key.number)
        .bind(QStringLiteral("uname"), ImportText::nonNull(key.uname.toString()))
        .bind(QStringLiteral("testname"), exam_.trimmed())
        .exec();
    QSet<QString> have;
    while (existing.next()) have.insert(existing.value(0).toString());
    int problems = 0;
    if (have.isEmpty()) return 0;
    for (int c = info_.firstSubjectColumn; c <= lastColumn; ++c) {
        const QString subject = grid_.trimmed(0, c);
        if (have.contains(subject)) {
            ++problems;
            addResult(QStringLiteral("成绩:   ") + cells1to4(r) + subject + QStringLiteral(" 已经存在了"), r);
        }
    }
    return problems;
}

ImportOutcome ScoreImport::check()
{
    if (auto stopped = checkSheetAndChoices()) return *stopped;
    resetResults();
    int problems = 0;
    const int lastColumn = grid_.lastHeaderColumn(info_.firstSubjectColumn);
    Statement lookup(s_, lookupSql());
    Statement existing(s_, kExisting);
    const int rows = grid_.rowsUntilEmpty(0);
    for (int r = 1; r <= rows; ++r) {
        const QList<QSqlRecord> found = findStudents(lookup, r);
        problems += reportLookup(r, found);
        problems += reportExisting(r, found, existing, lastColumn);
        obs_->progressStep();
    }
    return finishCheck(dataRows_, problems, QStringLiteral(",请处理"));
}

std::optional<ImportOutcome> ScoreImport::checkSaveChoices()
{
    ImportOutcome out;
    if (bothSkipped()) {
        out.message = QStringLiteral("【学号】 和【姓名】不能同时忽略！");
        showError(out.message);
        return out;
    }
    obs_->progressMaximum(dataRows_);
    if (exam_.trimmed().isEmpty()) {
        out.message = QStringLiteral("还没有选择考试名称，请重新输入");
        out.focus = ImportOutcome::ExamList;
        showError(out.message);
        return out;
    }
    if (!ask(info_.saveQuestion)) {
        out.cancelled = true;
        return out;
    }
    return std::nullopt;
}

ScoreImport::RowScores ScoreImport::rowScores(int r, const QSqlRecord& st, const QString& batch, int lastColumn,
                                              int limit) const
{
    RowScores row;
    row.shownName = info_.resultShowsSheetName ? grid_.cell(r, info_.nameColumn) : text(st, "Uname");
    auto from = [&](ScoreSource source, int sheetColumn, const char* column) -> QVariant {
        switch (source) {
        case ScoreSource::Sheet: return grid_.trimmed(r, sheetColumn);
        case ScoreSource::TabGrade: return ImportText::nonNull(grade_);
        case ScoreSource::Student: break;
        }
        return st.value(QString::fromLatin1(column));
    };
    const QVariant grade = from(info_.gradeFrom, 1, "grade");
    const QVariant cls = from(info_.classFrom, 2, "class");
    const QVariant years = info_.yearsFromStudent ? st.value(QStringLiteral("Years")) : QVariant(year_);
    // Every score of the row first, so a cell that is no score stops the row before anything of it is sent.
    for (int c = info_.firstSubjectColumn; c <= lastColumn && c < limit; ++c) {
        const QString subject = grid_.trimmed(0, c);
        const QString cell = grid_.cell(r, c);
        const ImportText::Score score = ImportText::toScore(cell);
        if (!score.ok) {
            if (limit != kWholeRow) break;  // saving the cells before the one that failed
            throw RowFailure{r, c, QStringLiteral("【") + subject + QStringLiteral("】   ") + cell +
                                       QStringLiteral(" 不能转换为分数（从数据类型 varchar 转换为 float 时出错）")};
        }
        row.cells.append({{QStringLiteral("tongyibianhao"), st.value(QStringLiteral("tongyibianhao"))},
                          {QStringLiteral("Years"), years},
                          {QStringLiteral("grade"), grade},
                          {QStringLiteral("class"), cls},
                          {QStringLiteral("Number"), st.value(QStringLiteral("Number"))},
                          {QStringLiteral("Uname"), st.value(QStringLiteral("Uname"))},
                          {QStringLiteral("jifen"), st.value(QStringLiteral("jifen"))},
                          {QStringLiteral("sex"), st.value(QStringLiteral("sex"))},
                          {QStringLiteral("TestName"), exam_},
                          {QStringLiteral("subject"), subject},
                          {QStringLiteral("score"), score.value ? QVariant(*score.value) : QVariant()},
                          {QStringLiteral("iorder"), c * 100 + r},
                          {QStringLiteral("upname"), batch},
                          {QStringLiteral("upIp"), QVariant()}});
        row.columns.append(c);
    }
    return row;
}

ImportOutcome ScoreImport::save()
{
    if (!saveEnabled_) return {};
    if (auto stopped = checkSaveChoices()) return *stopped;
    const QString batch = ImportText::batchName(path_, clock_.now());
    const int lastColumn = grid_.lastHeaderColumn(info_.firstSubjectColumn);
    Statement lookup(s_, lookupSql());
    Statement insert(s_, kInsert);
    MultiRowInsert rowInserts(s_, kInsert);
    bool cellByCell = false;
    const int rows = grid_.rowsUntilEmpty(0);
    QString shownName;

    auto saveRow = [&](int r, int limit) {
        const QList<QSqlRecord> found = findStudents(lookup, r);
        // A clean check found every student; one that has gone since would get scores with no student.
        if (found.isEmpty())
            throw RowFailure{r, 0, QStringLiteral("学生表：") + cells1to4(r) + QStringLiteral(" 无记录")};
        const RowScores row = rowScores(r, found.first(), batch, lastColumn, limit);
        shownName = row.shownName;
        if (row.cells.isEmpty()) return;
        // One statement for the whole row: a round trip per score would make a large sheet on a server slow.
        // When the database refuses it, the row is sent again score by score to find the one it refuses.
        if (!cellByCell) {
            try {
                rowInserts.exec(row.cells);
                return;
            } catch (const DbError& e) {
                throw RowFailure{r, kUnknownColumn, e.message()};
            }
        }
        for (int i = 0; i < row.cells.size(); ++i) {
            try {
                insert.bind(row.cells[i]).exec();
            } catch (const DbError& e) {
                const int c = row.columns[i];
                throw RowFailure{r, c, QStringLiteral("【") + grid_.trimmed(0, c) + QStringLiteral("】 ") + e.message()};
            }
        }
    };
    auto afterRow = [&](int r) {
        addResult(grid_.cell(r, 0) + QStringLiteral("行") + shownName + QStringLiteral("成功"), r);
        obs_->progressStep();
    };
    auto failure = saveRows(rows, saveRow, afterRow);
    if (failure && failure->column == kUnknownColumn) {
        // Score by score, each on its own, as far as the database accepts them; the rows before are saved.
        cellByCell = true;
        try {
            saveRow(failure->row, kWholeRow);
        } catch (const RowFailure& exact) {
            failure = exact;
        } catch (const DbError& e) {
            failure = RowFailure{failure->row, 0, e.message()};
        }
    }
    return finishSave(batch, failure, dataRows_, grid_.cell(failure ? failure->row : 0, 0),
                      QStringLiteral("此前的成绩"));
}

}  // namespace oa
