/*
 * Imports a roster sheet into the students table for one school year. Sheet headers map to
 * students columns through kFields. check validates each cell against column widths and the stored
 * lists, then reports students already stored in the year or repeated in the sheet. save builds
 * one insert that names every insert column, places each sheet column by position through
 * insertSlots, and passes chunk and single-row writers to saveRows, with a guard that locks, names
 * the batch and refuses stored students. The year, grade and class lists check uses are those read
 * by the last reloadLists, first run in the constructor.
 */
#include "registrar/imports/RosterImport.h"

#include "common/db/Locks.h"
#include "common/db/MultiRowInsert.h"

#include "common/config/VarSet.h"
#include "registrar/imports/framework/ImportText.h"

#include <QHash>
#include <QSet>

namespace oa {

namespace {

// One header and its column. Both are UTF-8 literals, decoded once into the lookup tables below.
struct Field {
    const char* header;
    const char* column;
};

// Header → students column. The Chinese-named columns carry their header's name.
const Field kFields[] = {
    {"级别", "grade"}, {"班别", "class"}, {"学籍号", "tongyibianhao"}, {"学号", "Number"}, {"姓名", "Uname"},
    {"性别", "sex"}, {"是否计分", "jifen"}, {"家长姓名", "jiazhangxingming"}, {"家庭地址", "jiatingdizhi"},
    {"出生日期", "birthday"}, {"户籍所在地", "hujiszd"}, {"户籍类型", "hujitype"}, {"户籍性质", "hujixingzhi"},
    {"学生来源", "xslaiyuan"}, {"入学前学校", "OldSchool"}, {"民族", "minzu"}, {"政治面貌", "zhengzhi"},
    {"是否住校", "jiudufangshi"}, {"健康", "jiankang"}, {"户口", "hukou"}, {"邮编", "mailNo"}, {"电话", "phoneNo"},
    {"特长", "techang"}, {"备注", "memo"}, {"入学年份", "入学年份"}, {"身份证号码", "身份证号码"},
    {"加入政治面貌日期", "加入政治面貌日期"}, {"是否华侨", "是否华侨"}, {"和家长关系", "和家长关系"},
    {"家长工作单位", "家长工作单位"}, {"专业代码", "专业代码"}, {"专业名称", "专业名称"}, {"小组号", "小组号"},
    {"外地生类别", "外地生类别"}, {"外地生性质", "外地生性质"}, {"宿舍号", "宿舍号"}, {"留守儿童", "留守儿童"},
    {"单亲家庭", "单亲家庭"}, {"是否孤儿", "是否孤儿"}, {"特困生补助", "特困生补助"}, {"生活补助", "生活补助"},
};

const QHash<QString, QString>& fieldColumns()
{
    // Built once, on first use. Lookup is by exact header text, so callers must trim first;
    // columnFor does.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const Field& f : kFields) m.insert(QString::fromUtf8(f.header), QString::fromUtf8(f.column));
        return m;
    }();
    return map;
}

// Every column the insert names, in the statement's order; each parameter is named like its column.
const QStringList& insertColumns()
{
    // The literal mixes ", " and "," as separators, so some split pieces keep a leading space
    // until the next step trims them.
    static const QStringList cols = QStringLiteral(
        "Years, grade, class,tongyibianhao, Number, Uname,jifen, sex,"
        "jiazhangxingming, jiatingdizhi, birthday, hujiszd, hujitype,"
        "hujixingzhi, xslaiyuan, xsquxiang, OldSchool, minzu, zhengzhi, jiudufangshi,"
        "jiankang, hukou, mailNo, phoneNo, techang, memo,upName,入学年份,身份证号码,加入政治面貌日期,是否华侨,和家长关系,"
        "家长工作单位,专业代码,专业名称,小组号,宿舍号,外地生类别,外地生性质,留守儿童,单亲家庭,是否孤儿,特困生补助,生活补助")
                                        .split(QLatin1Char(','));
    // For example, " grade" becomes "grade". Every later lookup, including rowValues' index
    // search, relies on these trimmed names.
    static const QStringList trimmed = [] {
        QStringList t;
        for (const QString& c : cols) t << c.trimmed();
        return t;
    }();
    return trimmed;
}

// Each placeholder is its column name with a colon, for example ":Years". The order matches
// insertColumns, which is also the order rowValues fills and bindAt binds.
QString insertSql()
{
    QStringList params;
    for (const QString& c : insertColumns()) params << QLatin1Char(':') + c;
    return QStringLiteral("insert into dbo.students (") + insertColumns().join(QStringLiteral(", ")) +
           QStringLiteral(") values (") + params.join(QStringLiteral(", ")) + QLatin1Char(')');
}

const QString kThreeBlanks = QStringLiteral("   ");

}  // namespace

RosterImport::RosterImport(Session& s, Prompter& p, const Clock& clock) : ImportTab(s, p, clock, 5000)
{
    reloadLists();
}

// Header names in kFields order. They are the only headers check accepts.
const QStringList& RosterImport::systemFields()
{
    static const QStringList list = [] {
        QStringList l;
        for (const Field& f : kFields) l << QString::fromUtf8(f.header);
        return l;
    }();
    return list;
}

// An unknown header gives an empty string, which callers treat as having no column.
QString RosterImport::columnFor(const QString& header) { return fieldColumns().value(header.trimmed()); }

void RosterImport::reloadLists()
{
    // Re-reads the year, grade and class lists and the current year, so check compares against the
    // database as it is now.
    years_ = VarSet::list(s_, QStringLiteral("xueqi"));
    grades_ = VarSet::list(s_, QStringLiteral("grade"));
    classes_ = VarSet::list(s_, QStringLiteral("class"));
    currentYear_ = VarSet::value(s_, QStringLiteral("nowxueqi"));
}

QString RosterImport::loadedMessage(int rows) const
{
    return QStringLiteral("一共") + QString::number(rows) + QStringLiteral("条记录，读完数据");
}

QList<QPair<int, QString>> RosterImport::alreadyStored(const QString& year)
{
    // Zero means not found. Column 0 is never scanned, so only columns from 1 up can set these,
    // and when a header repeats the later column wins.
    int g = 0, c = 0, n = 0, u = 0;
    const int lastColumn = grid_.lastHeaderColumn(1);
    for (int col = 1; col <= lastColumn; ++col) {
        const QString column = columnFor(grid_.cell(0, col));
        if (column == QStringLiteral("grade")) g = col;
        else if (column == QStringLiteral("class")) c = col;
        else if (column == QStringLiteral("Number")) n = col;
        else if (column == QStringLiteral("Uname")) u = col;
    }
    // A sheet without the four keys cannot name a student twice.
    if (!g || !c || !n || !u) return {};
    QSet<QString> stored;
    // Key parts are joined with the 0x1f unit separator so that, for example, class "1" with
    // number "23" cannot match class "12" with number "3".
    const QChar sep(0x1f);
    Statement st = s_.exec(QStringLiteral("select grade, class, Number, Uname from students where Years=:Years"),
                           {{QStringLiteral("Years"), year}});
    while (st.next())
        stored.insert(st.value(0).toString() + sep + st.value(1).toString() + sep + QString::number(st.value(2).toLongLong()) +
                      sep + st.value(3).toString());
    QList<QPair<int, QString>> out;
    QSet<QString> sheet;
    const int rows = grid_.rowsUntilEmpty(1);
    for (int r = 1; r <= rows; ++r) {
        const auto number = ImportText::toInteger(grid_.cell(r, n));
        // Rows whose 学号 is not an integer are skipped here. checkCell reports them when the column
        // is 学号.
        if (!number) continue;
        // Stored as the sheet has them (untrimmed), so compared the same way.
        const QString key = grid_.cell(r, g) + sep + grid_.cell(r, c) + sep + QString::number(*number) + sep + grid_.cell(r, u);
        const QString who = grid_.cell(r, g).trimmed() + grid_.cell(r, c).trimmed() + QString::number(*number) +
                            QStringLiteral("号") + grid_.cell(r, u).trimmed();
        // A key already in the year is reported as stored. Otherwise, any occurrence after the
        // first in the sheet is reported as repeated. If a key is in both places, each of its rows
        // is reported as stored.
        if (stored.contains(key))
            out.append({r, QString::number(r + 1) + QStringLiteral("行，学生 ") + who + QStringLiteral(" 在") + year +
                               QStringLiteral("学年度已经存在了")});
        else if (sheet.contains(key))
            out.append({r, QString::number(r + 1) + QStringLiteral("行，学生 ") + who + QStringLiteral(" 在表格中重复")});
        // Added after the test, so the first occurrence of a key is never called repeated.
        sheet.insert(key);
    }
    return out;
}

ImportOutcome RosterImport::check(const QString& year)
{
    if (auto none = nothingToCheck()) return *none;
    ImportOutcome out;
    resetResults({QStringLiteral("文件检查结果")});
    const int lastColumn = grid_.lastHeaderColumn(1);

    // An unrecognised header stops the check before any cell is read.
    if (auto refused = refuseUnknownHeader(systemFields(), lastColumn)) return *refused;

    // k counts the blocking problems and goes to finishCheck with the row count.
    int k = 0;
    const int rows = grid_.rowsUntilEmpty(1);
    // What the save would refuse, found here on every engine alike: text longer than its column (SQLite
    // would store it, a server refuses it in the middle of the save) and NUL characters.
    const QHash<QString, int> widths = s_.textWidths(QStringLiteral("students"));
    // The batch name is stored in upname. If the file name makes it longer than that column, the
    // check stops before reading any cell.
    const int batchWidth = widths.value(QStringLiteral("upname"));
    if (batchWidth > 0 && ImportText::batchName(path_, clock_.now()).size() > batchWidth) {
        out.message = QStringLiteral("文件名太长：批次名“%1”超过%2个字符，请把文件改名后再导入")
                          .arg(ImportText::batchName(path_, clock_.now()))
                          .arg(batchWidth);
        showError(out.message);
        return out;
    }
    for (int i = 1; i <= rows; ++i) {
        // checkCell returns 1 for each blocking problem. Progress advances once per row, not once
        // per cell.
        for (int c = 1; c <= lastColumn; ++c) k += checkCell(i, c, widths);
        obs_->progressStep();
    }
    // Stored and repeated students are checked only when a year is given. Each one found counts as
    // a problem.
    if (!year.trimmed().isEmpty())
        for (const auto& dup : alreadyStored(year)) {
            ++k;
            addResult(dup.second);
        }
    return finishCheck(rows, k);
}

int RosterImport::checkCell(int i, int c, const QHash<QString, int>& widths)
{
    // Reports use one-based sheet rows, so grid row i prints as i+1.
    const QString n = QString::number(i + 1);
    const QString h = grid_.trimmed(0, c);
    const QString v = grid_.trimmed(i, c);
    const QString raw = grid_.cell(i, c);
    auto problem = [&](const QString& text, int gridRow) {
        addResult(text, gridRow);
        return 1;
    };
    // NUL and over-width problems carry no grid row (-1), and each ends that cell's check.
    if (ImportText::hasNul(raw)) return problem(n + QStringLiteral("行，【") + h + QStringLiteral("】 含有空字符（NUL），不能保存"), -1);
    // Widths are keyed by lowercase column name. A header with no column, or a column with no
    // width, gives 0, which skips the length test.
    const int width = widths.value(columnFor(h).toLower());
    // jifen is stored as "是" when empty; every other text is stored as it stands.
    if (width > 0 && raw.size() > width)
        return problem(n + QStringLiteral("行，【") + h + QStringLiteral("】 长度为%1个字符，超过了%2个字符").arg(raw.size()).arg(width), -1);
    // Only these five headers get value checks. Any other column passes once it fits its width.
    if (h == QStringLiteral("级别")) {
        if (!grades_.contains(v)) return problem(n + QStringLiteral("行，【级别】") + kThreeBlanks + v + QStringLiteral(" 不是系统年级"), i);
    } else if (h == QStringLiteral("班别")) {
        // Listed only: a class missing from the list does not block the save.
        if (!classes_.contains(v))
            addResult(n + QStringLiteral("行，【班别】") + kThreeBlanks + v + QStringLiteral(" 不是系统班别"), i);
    } else if (h == QStringLiteral("学号")) {
        // The trimmed text must parse as an integer. An empty 学号 fails here too.
        if (!ImportText::toInteger(v)) return problem(n + QStringLiteral("行，【学号】") + kThreeBlanks + v + QStringLiteral(" 不是数字"), i);
    } else if (h == QStringLiteral("性别")) {
        // An empty sex is accepted, as are 男 and 女.
        if (v != QStringLiteral("男") && v != QStringLiteral("女") && !v.isEmpty())
            return problem(n + QStringLiteral("行，【性别】") + kThreeBlanks + v + QStringLiteral(" 不是男\\女或空"), i);
    } else if (h == QStringLiteral("出生日期")) {
        // An empty birthday is accepted. save stores it as NULL.
        if (!v.isEmpty() && !ImportText::toShortDate(v))
            return problem(n + QStringLiteral("行，【生日】") + kThreeBlanks + v + QStringLiteral(" 不是日期"), i);
    }
    return 0;
}

QList<int> RosterImport::insertSlots(int lastColumn) const
{
    // For each sheet column, its value's position in the insert (-1: not a column the insert names).
    QList<int> places(lastColumn + 1, -1);
    for (int c = 1; c <= lastColumn; ++c) {
        const QString column = columnFor(grid_.cell(0, c));
        if (column.isEmpty()) continue;
        // Takes the first insert column that matches case-insensitively. For example, header 学号
        // maps to Number at position 4.
        for (int k = 0; k < insertColumns().size() && places[c] < 0; ++k)
            if (insertColumns()[k].compare(column, Qt::CaseInsensitive) == 0) places[c] = k;
    }
    return places;
}

QVariantList RosterImport::rowValues(int r, const QList<int>& places, const QString& year, const QString& batch) const
{
    const QStringList& columns = insertColumns();
    auto at = [&](const char* column) { return int(columns.indexOf(QString::fromUtf8(column))); };
    // Positions are looked up once, because insertColumns never changes after it is first built.
    static const int years = at("Years"), leaving = at("xsquxiang"), counted = at("jifen"), birthday = at("birthday"),
                     number = at("Number"), upName = at("upName");
    // Every value starts null. Insert columns with no sheet column stay null, except the ones set
    // here and upName.
    QVariantList v(columns.size());
    v[years] = year;
    v[leaving] = ImportText::nonNull(QString());
    // jifen defaults to 是. A sheet value replaces it only when it is not blank.
    v[counted] = QStringLiteral("是");
    for (int c = 1; c < places.size(); ++c) {
        const int k = places[c];
        if (k < 0) continue;
        const QString text = grid_.cell(r, c);
        if (k == counted) {
            v[k] = text.trimmed().isEmpty() ? QStringLiteral("是") : text;
        } else if (k == birthday) {
            // A blank birthday is stored as NULL. A date that does not parse throws RowFailure for
            // this row, because save does not depend on check having run.
            if (text.trimmed().isEmpty()) v[k] = QVariant();
            else if (const auto d = ImportText::toShortDate(text)) v[k] = d->startOfDay();
            else throw RowFailure{r, 0, QStringLiteral("【生日】") + kThreeBlanks + text.trimmed() + QStringLiteral(" 不是日期")};
        } else if (k == number) {
            const auto n = ImportText::toInteger(text);
            // A 学号 that does not parse also fails the row instead of being stored as null.
            if (!n) throw RowFailure{r, 0, QStringLiteral("【学号】") + kThreeBlanks + text.trimmed() + QStringLiteral(" 不是数字")};
            v[k] = *n;
        } else {
            // All other text is stored untrimmed, as the sheet has it, which is also what
            // alreadyStored compares.
            v[k] = ImportText::nonNull(text);
        }
    }
    // The batch name always fills upName, set by the save's guard before any row is built.
    v[upName] = batch;
    return v;
}

void RosterImport::refuseStored(const QString& year)
{
    // Uses the same matching as check, here against the rows the year holds at this point in the
    // save.
    const auto stored = alreadyStored(year);
    if (stored.isEmpty()) return;
    QStringList lines;
    for (const auto& d : stored) lines << d.second;
    // Only the conflict lines are shown, replacing the result list, before the throw stops the
    // save.
    resetResults(lines);
    throw RowFailure{0, 0, QStringLiteral("发现 %1 个学生已经存在了，请重新检查").arg(stored.size())};
}

std::optional<ImportOutcome> RosterImport::checkSaveChoices(const QString& year)
{
    ImportOutcome out;
    // A blank year is refused and the outcome points focus at the year list.
    if (year.trimmed().isEmpty()) {
        out.message = QStringLiteral("请先输入学年度   然后再保存");
        out.focus = ImportOutcome::YearList;
        showError(out.message);
        return out;
    }
    // Declining leaves an outcome marked cancelled, with no message.
    if (!ask(QStringLiteral("你确定导入新数据吗吗？？？"))) {
        out.cancelled = true;
        return out;
    }
    return std::nullopt;
}

ImportOutcome RosterImport::save(const QString& year)
{
    // When saving is disabled, an empty outcome is returned and nothing is asked.
    if (!saveEnabled_) return {};
    if (auto stopped = checkSaveChoices(year)) return *stopped;
    QString batch;
    const int lastColumn = grid_.lastHeaderColumn(1);
    int nameColumn = 0;
    // The last 姓名 column wins. Zero means none, and the success lines then carry no name.
    for (int c = 1; c <= lastColumn; ++c)
        if (grid_.trimmed(0, c) == QStringLiteral("姓名")) nameColumn = c;
    const QList<int> places = insertSlots(lastColumn);

    // Both writers use the same SQL. The single-row statement binds by position in insertColumns
    // order.
    Statement insert(s_, insertSql());
    MultiRowInsert inserts(s_, insertSql());
    const int rows = grid_.rowsUntilEmpty(1);
    int inserted = 0;
    // Each row on its own, to name the row the database refuses.
    auto writeRow = [&](int r, int /*limit*/) {
        // batch is captured by reference, so the rows carry the name guard set.
        const QVariantList v = rowValues(r, places, year, batch);
        for (int k = 0; k < v.size(); ++k) insert.bindAt(k, v[k]);
        try {
            insert.exec();
        } catch (const DbError& e) {
            // A database error becomes a RowFailure naming row r, so the outcome can cite that
            // row.
            throw RowFailure{r, 0, e.message()};
        }
    };
    // A group of rows in a few statements: a round trip per student would make a large roster on a server slow.
    auto writeChunk = [&](int first, int last) {
        QList<QVariantList> values;
        for (int r = first; r <= last; ++r) values << rowValues(r, places, year, batch);
        inserts.execValues(values);
    };
    // Inside the transaction, under the import lock: a student the year holds already (a save that was cut
    // off and run again, or another desktop's import of the same sheet) is not added a second time.
    auto guard = [&] {
        // Enrolment and promotion check the same rows: they take turns with this save.
        s_.lockForTransaction(locks::students());
        // The batch name is made unique against students before any row uses it.
        batch = uniqueBatchName(QStringLiteral("students"));
        refuseStored(year);
    };
    auto afterRow = [&](int r) {
        ++inserted;
        // Each written row advances progress and adds a success line pointing at its grid row.
        obs_->progressStep();
        addResult(QString::number(r) + QStringLiteral("行  ") + (nameColumn ? grid_.cell(r, nameColumn) : QString()) +
                  QStringLiteral(" 导入成功"), r);
    };
    // When a row fails, failure->row+1 is the one-based sheet row reported, and the rows before it
    // are described as 此前的行.
    const auto failure = saveRows(rows, guard, writeChunk, writeRow, afterRow);
    return finishSave(batch, failure, inserted, failure ? QString::number(failure->row + 1) : QString(),
                      QStringLiteral("此前的行"), true);
}

}  // namespace oa
