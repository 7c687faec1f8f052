/*
 * Imports exam scores from a loaded sheet into dbo.stuscore, under one of six sheet layouts (A to
 * F) that differ in which columns name the student and where grade, class and year come from.
 * check() tests the headers and choices, indexes the chosen year's students by the layout's key
 * columns and loads the stored score keys for year and exam; for each row it then lists a missing
 * or ambiguous student, a cell that is no score, and any score already stored or repeated in the
 * sheet. save() plans each row's values up to the first row it cannot write, then, through
 * saveRows, takes the exam's lock, rechecks the stored scores and inserts. Each setter that
 * changes a choice disables the save, so a save follows a check made with the current choices.
 */
#include "registrar/imports/ScoreImport.h"

#include "common/db/MultiRowInsert.h"

#include "common/config/VarSet.h"
#include "registrar/imports/framework/ImportText.h"

#include <QSet>
#include <limits>

namespace oa {

namespace {

// Turns a UTF-8 literal into a QString; the table and the messages use it for their non-Latin
// text.
QString u(const char* s) { return QString::fromUtf8(s); }

using K = ScoreKeyField;
using Src = ScoreSource;
using Many = ScoreManyMatches;

// A key field read from sheet column sheetColumn; an integer key is matched as a number, and skip
// names the option that can leave it out of the lookup.
K key(const char* column, int sheetColumn, bool integer = false, K::Skip skip = K::Never)
{
    return {u(column), Src::Sheet, sheetColumn, integer, skip};
}

const QString kAskSave = u("你确定导入新数据吗吗？？？");

// scoreLayoutInfo indexes this list by the layout's integer value, so each entry must stay at that
// position. Layout B takes its grade key from the tab's grade rather than the sheet, and only A's
// Number key can be skipped by the number option.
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

// A record's named column as text, through fieldText.
QString text(const QSqlRecord& r, const char* field) { return fieldText(r.value(QString::fromLatin1(field))); }

// The duplicate test compares the student's text columns as trimmed text, its number as stored.
bool comparedAsText(const QString& column) { return column != QLatin1String("Number"); }

// Fourteen placeholders; the InsertSlot enum below gives their positions and must follow this
// order.
const QString kInsert = QStringLiteral(
    "insert into dbo.stuscore (tongyibianhao,Years, grade, class, Number, Uname,jifen, sex,TestName,subject,score,iorder,upname,upIp) "
    "values (:tongyibianhao,:Years,:grade, :class, :Number, :Uname, :jifen,:sex,:TestName,:subject,:score,:iorder,:upname,:upIp)");


}  // namespace

// Relies on the table's order matching the enum's integer values.
const ScoreLayoutInfo& scoreLayoutInfo(ScoreLayout layout) { return layouts()[int(layout)]; }

// Matches the layout letter ignoring case, so "b" gives ScoreLayout::B; any other text gives
// nullopt.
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
    // The lists are loaded first so year and exam start on the preselected current values, which
    // are empty when the list lacks them.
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

// A changed choice disables the save until the next check; setting the same value leaves it as it
// is.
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
    // A layout without the number option keeps the option off whatever is asked.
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
    // A key field drops out of the lookup when the option its skip names is on.
    return (k.skip == ScoreKeyField::ByNumberOption && skipNumber_) || (k.skip == ScoreKeyField::ByNameOption && skipName_);
}

QString ScoreImport::same(const QString& text) const
{
    // SQL Server compares text ignoring case and trailing blanks (the school's collation); the others exactly.
    if (s_.engine() != Engine::SqlServer) return text;
    // Example on SQL Server: "Li  " becomes "li", so it meets "LI" as the server would.
    QString t = text;
    while (t.endsWith(QLatin1Char(' '))) t.chop(1);
    return t.toLower();
}

namespace {
// The ASCII unit separator ends each key part, so parts "1","23" and "12","3" give different keys.
const QChar kSep(0x1f);
}

ScoreImport::StudentIndex ScoreImport::loadStudents()
{
    // Maps the joined key of each of the year's students to the matching rows; only the first two
    // are kept, which is enough to tell one match from several.
    StudentIndex index;
    // Only the columns the lookup, the duplicate test and the saved scores read: a whole students row is
    // several times wider, and each of 8,000 rows would carry it. "The first row found" is the oldest
    // roster row, on every engine.
    Statement st = s_.exec(QStringLiteral("select id, Years, grade, class, Number, Uname, tongyibianhao, kaohao, jifen, sex "
                                          "from students where Years=:Years order by id"),
                           {{QStringLiteral("Years"), ImportText::nonNull(year_)}});
    // The record's fields are read once; each row only copies them with its values.
    QSqlRecord fields;
    QList<const ScoreKeyField*> keys;
    QList<int> keyAt;
    for (const ScoreKeyField& k : info_.keys)
        if (!skipped(k)) keys << &k;
    while (st.next()) {
        // The first row supplies the field layout and each used key's column index; the later rows
        // reuse both.
        if (fields.isEmpty()) {
            fields = st.record();
            for (const ScoreKeyField* k : keys) keyAt << fields.indexOf(k->column);
        }
        QString key;
        bool usable = true;
        for (qsizetype i = 0; i < keys.size() && usable; ++i) {
            const QVariant v = st.value(keyAt[i]);
            // NULL equals nothing in SQL.
            if (v.isNull()) usable = false;
            else key += (keys[i]->integer ? QString::number(v.toLongLong()) : same(v.toString())) + kSep;
        }
        if (!usable) continue;
        QList<QSqlRecord>& list = index[key];
        // A third or later match adds nothing a lookup needs.
        if (list.size() >= 2) continue;
        // Copying the prepared record keeps the field names, so later code can read values by
        // column name.
        QSqlRecord rec = fields;
        for (int i = 0; i < fields.count(); ++i) rec.setValue(i, st.value(i));
        list << rec;
    }
    return index;
}

QList<QSqlRecord> ScoreImport::findStudents(const StudentIndex& students, int r) const
{
    // Cells are matched as they stand; a number that is not an integer names no student.
    QString key;
    // Builds the key the same way loadStudents does, part for part and with the same separator, or
    // the lookup finds nothing.
    for (const ScoreKeyField& k : info_.keys) {
        if (skipped(k)) continue;
        const QString text = k.source == ScoreSource::TabGrade ? grade_ : grid_.cell(r, k.sheetColumn);
        if (k.integer) {
            const auto n = ImportText::toInteger(text);
            // An integer cell that does not parse matches no student: the empty list is reported
            // as "no record".
            if (!n) return {};
            key += QString::number(*n) + kSep;
        } else {
            key += same(text) + kSep;
        }
    }
    return students.value(key);
}

ScoreImport::ScoreKeys ScoreImport::loadScores()
{
    ScoreKeys keys;
    // Keys of scores already stored for this year and exam; a row with a NULL in any key column is
    // left out and so never counts as a duplicate.
    Statement st = s_.exec(QStringLiteral("SELECT grade, class, Number, Uname, subject FROM dbo.stuscore "
                                          "WHERE Years=:Years and TestName=:TestName"),
                           {{QStringLiteral("Years"), year_.trimmed()}, {QStringLiteral("TestName"), exam_.trimmed()}});
    while (st.next()) {
        if (st.value(0).isNull() || st.value(1).isNull() || st.value(2).isNull() || st.value(3).isNull() || st.value(4).isNull())
            continue;
        Key k;
        k.valid = true;
        k.grade = st.value(0);
        k.cls = st.value(1);
        k.number = st.value(2);
        k.uname = st.value(3);
        keys.insert(scoreKey(k, st.value(4).toString()));
    }
    return keys;
}

QString ScoreImport::studentKey(const Key& k) const
{
    // Texts pass through same() and the number is written as a 64-bit integer, so the sheet's and
    // the server's values meet in one form.
    return same(k.grade.toString()) + kSep + same(k.cls.toString()) + kSep + QString::number(k.number.toLongLong()) + kSep +
           same(k.uname.toString()) + kSep;
}

void ScoreImport::existingLines(int r, const Key& key, const QList<int>& columns, const ScoreKeys& stored, ScoreKeys& sheet,
                                const std::function<void(int, const QString&)>& report) const
{
    // An invalid key (no student found, or a key cell that does not parse) skips the test for the
    // row.
    if (!key.valid) return;
    const QString student = studentKey(key);
    for (int c : columns) {
        const QString subject = grid_.trimmed(0, c);
        const QString k = student + same(subject);
        // A score already in the database is reported first; otherwise one seen earlier in the
        // sheet is a repeat; otherwise it is recorded, so a later row with the same student and
        // subject is caught.
        if (stored.contains(k)) report(r, QStringLiteral("成绩:   ") + cells1to4(r) + subject + QStringLiteral(" 已经存在了"));
        else if (sheet.contains(k)) report(r, QStringLiteral("成绩:   ") + cells1to4(r) + subject + QStringLiteral(" 在表格中重复"));
        else sheet.insert(k);
    }
}

ScoreImport::Key ScoreImport::duplicateKey(int r, const QList<QSqlRecord>& found) const
{
    // Each part of the key is the sheet's own cell (or the tab's grade) where the lookup matched it, else the
    // student's: so a key column the lookup was told to skip cannot let a score in twice.
    Key k;
    const bool any = !found.isEmpty();
    // Without a found student, only layouts that allow it build a key from the sheet alone.
    if (!any && !info_.duplicateTestWithoutStudent) return k;
    const QSqlRecord first = any ? found.first() : QSqlRecord();
    auto part = [&](const char* column, QVariant* out) {
        const QString name = QString::fromLatin1(column);
        for (const ScoreKeyField& f : info_.keys) {
            // With a found student a skipped field is taken from the student instead; with none,
            // the sheet's cell is the only source even for a skipped field.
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
        // A column no key field names, with no student found, cannot be filled and invalidates the
        // key.
        if (!any) return false;
        const QVariant v = first.value(name);
        *out = comparedAsText(name) ? QVariant(fieldText(v).trimmed()) : v;
        return true;
    };
    // The && stops at the first part that fails, leaving later parts unset and the key invalid.
    k.valid = part("grade", &k.grade) && part("class", &k.cls) && part("Number", &k.number) && part("Uname", &k.uname);
    return k;
}

QString ScoreImport::cells1to4(int r) const
{
    // The four cells joined with no separator, used only to name the row in messages.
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
    // Both key options skipped would leave too little to find a student, so this stops before
    // anything else.
    if (bothSkipped()) return stop(QStringLiteral("【学号】 和【姓名】不能同时忽略！"));
    obs_->progressMaximum(dataRows_);
    setSaveEnabled(false);

    // Columns 1 to the header count must hold the layout's headers in order; column 0 is not
    // tested, its cells serve as row labels in the messages.
    for (int k = 0; k < info_.headers.size(); ++k)
        if (grid_.trimmed(0, k + 1) != info_.headers[k])
            return stop(QStringLiteral("第一行第%1列必须为  ").arg(k + 1) + info_.headers[k]);
    // Every column from the first subject to the last header must name a system subject.
    const int lastColumn = grid_.lastHeaderColumn(info_.firstSubjectColumn);
    const QString subjectText = subjects_.join(QLatin1Char('\n'));
    for (int c = info_.firstSubjectColumn; c <= lastColumn; ++c)
        if (!subjectText.contains(grid_.trimmed(0, c)))
            return stop(grid_.trimmed(0, c) + QStringLiteral("   不是系统设定的  科目"));
    // A missing year is shown as a message, not an error, and puts the focus on the year list; a
    // missing exam is an error and focuses the exam list.
    if (year_.isEmpty()) {
        out.focus = ImportOutcome::YearList;
        return stop(QStringLiteral("检查前请输入学期"), false);
    }
    if (exam_.trimmed().isEmpty()) {
        out.focus = ImportOutcome::ExamList;
        return stop(QStringLiteral("还没有选择考试名称，请重新输入"));
    }
    // Every score carries the batch name; one that does not fit its column would stop the save.
    const int width = s_.textWidths(QStringLiteral("stuscore")).value(QStringLiteral("upname"));
    const QString batch = ImportText::batchName(path_, clock_.now());
    // A width of 0, or a column that textWidths does not report, skips the length test.
    if (width > 0 && batch.size() > width)
        return stop(QStringLiteral("文件名太长：批次名“%1”超过%2个字符，请把文件改名后再导入").arg(batch).arg(width));
    return std::nullopt;
}

int ScoreImport::reportLookup(int r, const QList<QSqlRecord>& found)
{
    const QString cells = cells1to4(r);
    // Counts one problem for a row with no student; the message joins the layout's first
    // notFoundCells cells.
    if (found.isEmpty()) {
        QString named;
        for (int c = 1; c <= info_.notFoundCells; ++c) named += grid_.cell(r, c);
        addResult(QStringLiteral("学生表：") + named + QStringLiteral(" 无记录"), r);
        return 1;
    }
    if (found.size() < 2) return 0;
    // FirstUsed counts no problem: the save uses the first (oldest) match.
    switch (info_.many) {
    case ScoreManyMatches::FirstUsed:
        return 0;
    case ScoreManyMatches::Listed:
        addResult(QStringLiteral("学生表：") + cells + info_.manySuffix, r);
        return 1;
    case ScoreManyMatches::ListedWithClasses: {
        // Names the classes of the first two matching students, so the user can see why the row is
        // ambiguous.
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

int ScoreImport::reportValues(int r, int lastColumn)
{
    // What the save would refuse, found here on every engine alike: a score that is no number (or beyond a
    // float's range), and text with a NUL character in it.
    int problems = 0;
    const QString row = grid_.cell(r, 0) + QStringLiteral("行，");
    // Key cells before the first subject are tested only for a NUL character.
    for (int c = 1; c < info_.firstSubjectColumn; ++c)
        if (ImportText::hasNul(grid_.cell(r, c))) {
            ++problems;
            addResult(row + QStringLiteral("【") + grid_.trimmed(0, c) + QStringLiteral("】 含有空字符（NUL），不能保存"));
        }
    for (int c = info_.firstSubjectColumn; c <= lastColumn; ++c) {
        const QString cell = grid_.cell(r, c);
        const ImportText::Score score = ImportText::toScore(cell);
        if (score.ok) continue;
        ++problems;
        QString shown = cell;
        // A NUL in the cell is shown as \0 so the message stays readable.
        shown.replace(QChar(0), QStringLiteral("\\0"));
        addResult(row + QStringLiteral("【") + grid_.trimmed(0, c) + QStringLiteral("】   ") + shown +
                  (score.outOfRange ? QStringLiteral(" 超出分数的范围") : QStringLiteral(" 不是分数")));
    }
    return problems;
}

int ScoreImport::reportExisting(int r, const QList<QSqlRecord>& found, const ScoreKeys& stored, ScoreKeys& sheet,
                                int lastColumn)
{
    QList<int> columns;
    for (int c = info_.firstSubjectColumn; c <= lastColumn; ++c) columns << c;
    int problems = 0;
    // Each row's key is tested against every subject column; the sheet set is shared with earlier
    // rows.
    existingLines(r, duplicateKey(r, found), columns, stored, sheet, [&](int row, const QString& line) {
        ++problems;
        addResult(line, row);
    });
    return problems;
}

// Tests the sheet and choices, loads the students and stored scores once, then judges each row
// until column 0 runs empty; finishCheck gets the problem count.
ImportOutcome ScoreImport::check()
{
    if (auto none = nothingToCheck()) return *none;
    if (auto stopped = checkSheetAndChoices()) return *stopped;
    resetResults();
    int problems = 0;
    const int lastColumn = grid_.lastHeaderColumn(info_.firstSubjectColumn);
    const StudentIndex students = loadStudents();
    const ScoreKeys stored = loadScores();
    // Shared across all rows, so a score repeated on different rows is reported.
    ScoreKeys sheet;
    const int rows = grid_.rowsUntilEmpty(0);
    for (int r = 1; r <= rows; ++r) {
        const QList<QSqlRecord> found = findStudents(students, r);
        problems += reportLookup(r, found);
        problems += reportValues(r, lastColumn);
        problems += reportExisting(r, found, stored, sheet, lastColumn);
        obs_->progressStep();
    }
    return finishCheck(dataRows_, problems, QStringLiteral(",请处理"));
}

// Repeats the skip and exam tests, then asks the layout's question; declining returns a cancelled
// outcome.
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

namespace {
// The positions of kInsert's placeholders.
enum InsertSlot { kNumber, kYears, kGrade, kClass, kSeat, kName, kCounted, kSex, kExam, kSubject, kScore, kOrder, kBatch, kIp, kSlots };
}  // namespace

ScoreImport::RowScores ScoreImport::rowScores(int r, const QSqlRecord& st, int lastColumn, int limit) const
{
    RowScores row;
    row.row = r;
    // Layouts that show the sheet's name use the cell at nameColumn; the others show the student
    // record's name.
    row.shownName = info_.resultShowsSheetName ? grid_.cell(r, info_.nameColumn) : text(st, "Uname");
    // Layouts with sheet grade and class read them from columns 1 and 2.
    auto from = [&](ScoreSource source, int sheetColumn, const char* column) -> QVariant {
        switch (source) {
        case ScoreSource::Sheet: return grid_.trimmed(r, sheetColumn);
        case ScoreSource::TabGrade: return ImportText::nonNull(grade_);
        case ScoreSource::Student: break;
        }
        return st.value(QString::fromLatin1(column));
    };
    // What every score of the row shares, once per row.
    QVariantList& student = row.student;
    // Slots kNumber through kExam are the same for every score of the row.
    student.resize(kExam + 1);
    student[kNumber] = st.value(QStringLiteral("tongyibianhao"));
    student[kYears] = info_.yearsFromStudent ? st.value(QStringLiteral("Years")) : QVariant(year_);
    student[kGrade] = from(info_.gradeFrom, 1, "grade");
    student[kClass] = from(info_.classFrom, 2, "class");
    student[kSeat] = st.value(QStringLiteral("Number"));
    student[kName] = st.value(QStringLiteral("Uname"));
    student[kCounted] = st.value(QStringLiteral("jifen"));
    student[kSex] = st.value(QStringLiteral("sex"));
    student[kExam] = exam_;
    // Every score of the row first, so a cell that is no score stops the row before anything of it is sent.
    for (int c = info_.firstSubjectColumn; c <= lastColumn && c < limit; ++c) {
        const QString subject = grid_.trimmed(0, c);
        const QString cell = grid_.cell(r, c);
        const ImportText::Score score = ImportText::toScore(cell);
        if (!score.ok)
            throw RowFailure{r, c, QStringLiteral("【") + subject + QStringLiteral("】   ") + cell +
                                       QStringLiteral(" 不能转换为分数（从数据类型 varchar 转换为 float 时出错）")};
        // A score with no value is stored as NULL.
        row.scores.append(score.value ? QVariant(*score.value) : QVariant());
        row.columns.append(c);
    }
    return row;
}

ScoreImport::SavePlan ScoreImport::planSave(int lastColumn)
{
    // A row that cannot be written (its student has gone since the check, or a cell is no score) ends the
    // plan; the rows before it are still saved.
    SavePlan plan;
    const StudentIndex students = loadStudents();
    const int rows = grid_.rowsUntilEmpty(0);
    for (int r = 1; r <= rows; ++r) {
        const QList<QSqlRecord> found = findStudents(students, r);
        if (found.isEmpty()) {
            plan.stop = RowFailure{r, 0, QStringLiteral("学生表：") + cells1to4(r) + QStringLiteral(" 无记录")};
            break;
        }
        try {
            plan.rows << rowScores(r, found.first(), lastColumn, std::numeric_limits<int>::max());
        } catch (const RowFailure& f) {
            // Example: subjects in columns 5 to 8 and column 7 not a score: the row is rebuilt
            // with 5 and 6 only, marked incomplete, and the plan stops after it.
            plan.rows << rowScores(r, found.first(), lastColumn, f.column);
            plan.rows.last().complete = false;
            plan.stop = f;
        }
        // The key recheckStored tests; it is kept per row because the student list may differ from
        // the check's.
        plan.rows.last().key = duplicateKey(r, found);
        obs_->progressStep();
        if (plan.stop) break;
    }
    return plan;
}

void ScoreImport::recheckStored(const QList<RowScores>& plan)
{
    // Another desktop may have saved the same scores since this desktop's check.
    const ScoreKeys stored = loadScores();
    ScoreKeys sheet;
    QStringList lines;
    for (const RowScores& row : plan)
        existingLines(row.row, row.key, row.columns, stored, sheet, [&](int, const QString& line) { lines << line; });
    if (lines.isEmpty()) return;
    // The result list is replaced by the conflicting lines, and row 0 in the failure means it
    // belongs to no single sheet row.
    resetResults(lines);
    throw RowFailure{0, 0, QStringLiteral("发现 %1 个成绩已经存在了（可能另一台电脑刚刚导入了它们），请重新检查").arg(lines.size())};
}

void ScoreImport::writeScores(const QList<RowScores>& plan, int first, int last, const QString& batch, MultiRowInsert& insert)
{
    // A group of rows in statements of many rows each, the values by column: a round trip per score would
    // make a large sheet on a server slow.
    QList<QVariantList> values(kSlots);
    qsizetype n = 0;
    // Rows first to last are 1-based positions in plan; n is the number of scores to send, so each
    // column list is reserved once.
    for (int r = first; r <= last && r <= plan.size(); ++r) n += plan[r - 1].columns.size();
    for (QVariantList& v : values) v.reserve(n);
    QHash<int, QString> subjects;
    for (int r = first; r <= last && r <= plan.size(); ++r) {
        const RowScores& row = plan[r - 1];
        for (qsizetype i = 0; i < row.columns.size(); ++i) {
            const int c = row.columns[i];
            for (int at = 0; at <= kExam; ++at) values[at] << row.student[at];
            auto subject = subjects.find(c);
            // Each subject header is trimmed once per column and reused for every row.
            if (subject == subjects.end()) subject = subjects.insert(c, grid_.trimmed(0, c));
            values[kSubject] << *subject;
            values[kScore] << row.scores[i];
            // iorder is column*100 + row: column 5 of row 12 gives 512.
            values[kOrder] << c * 100 + row.row;
            values[kBatch] << batch;
            values[kIp] << QVariant();
        }
    }
    // Rows without any score send no statement.
    if (n > 0) insert.execColumns(values);
}

void ScoreImport::writeScoreRow(const RowScores& row, int limit, const QString& batch, Statement& insert)
{
    // One statement per score, stopping at the first column at or beyond limit; a database error
    // becomes a failure that names the row and column.
    for (int i = 0; i < row.columns.size() && row.columns[i] < limit; ++i) {
        const int c = row.columns[i];
        try {
            for (int at = 0; at <= kExam; ++at) insert.bindAt(at, row.student[at]);
            insert.bindAt(kSubject, grid_.trimmed(0, c));
            insert.bindAt(kScore, row.scores[i]);
            insert.bindAt(kOrder, c * 100 + row.row);
            insert.bindAt(kBatch, batch);
            insert.bindAt(kIp, QVariant());
            insert.exec();
        } catch (const DbError& e) {
            throw RowFailure{row.row, c, QStringLiteral("【") + grid_.trimmed(0, c) + QStringLiteral("】 ") + e.message()};
        }
    }
}

ImportOutcome ScoreImport::save()
{
    // Without a passing check the save does nothing and returns an empty outcome.
    if (!saveEnabled_) return {};
    if (auto stopped = checkSaveChoices()) return *stopped;
    // The plan is built before the transaction, so its reads of students do not run under the
    // exam's lock.
    SavePlan plan = planSave(grid_.lastHeaderColumn(info_.firstSubjectColumn));

    QString batch;
    Statement insert(s_, kInsert);
    MultiRowInsert rowInserts(s_, kInsert);
    // Inside the transaction, under the exam's lock, so that the test holds until the scores are committed.
    auto guard = [&] {
        s_.lockForTransaction(QStringLiteral("stuscore:") + exam_.trimmed());
        batch = uniqueBatchName(QStringLiteral("stuscore"));
        recheckStored(plan.rows);
    };
    auto writeChunk = [&](int first, int last) { writeScores(plan.rows, first, last, batch, rowInserts); };
    auto writeRow = [&](int r, int limit) { writeScoreRow(plan.rows[r - 1], limit, batch, insert); };
    int saved = 0;
    auto afterRow = [&](int r) {
        const RowScores& row = plan.rows[r - 1];
        // An incomplete row writes its scores before the failing cell but is not counted or
        // reported as saved.
        if (!row.complete) return;
        ++saved;
        addResult(grid_.cell(r, 0) + QStringLiteral("行") + row.shownName + QStringLiteral("成功"), r);
        obs_->progressStep();
    };
    std::optional<RowFailure> failure = saveRows(int(plan.rows.size()), guard, writeChunk, writeRow, afterRow);
    // A failure during writing wins; the plan's own stop is reported only when writing went
    // through.
    if (!failure && plan.stop) failure = plan.stop;
    // With no failure the row label is read from row 0 of column 0.
    return finishSave(batch, failure, saved, grid_.cell(failure ? failure->row : 0, 0), QStringLiteral("此前的成绩"));
}

}  // namespace oa
