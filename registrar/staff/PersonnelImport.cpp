/*
 * Reads a staff sheet into the grid, checks its headers and values, and inserts one Employee row
 * per person; PersonnelRegister searches, exports and clears the same table. readSheet shifts the
 * sheet one column right, so grid column 0 is free and grid row 0 holds the headers. check and
 * save then read columns 1 onward by header name, and save binds each row into insertColumns and
 * reports a failing row through saveRows. fields() serves both as the list of accepted headers and
 * as the only field names find may put into its statement.
 */
#include "registrar/staff/PersonnelImport.h"

#include "common/db/MultiRowInsert.h"

#include "common/sheets/SheetReader.h"
#include "common/sheets/SheetWriter.h"
#include "registrar/imports/framework/ImportText.h"
#include "registrar/staff/StaffAccounts.h"

#include <QFileInfo>

namespace oa {

namespace {

// The lists are UTF-8 text split at commas with no trimming, so a name must not carry blanks.
QStringList split(const char* list) { return QString::fromUtf8(list).split(QLatin1Char(',')); }

const QString kThreeBlanks = QStringLiteral("   ");

}  // namespace

PersonnelImport::PersonnelImport(Session& s, Prompter& p, const Clock& clock) : ImportTab(s, p, clock, 5000) {}

// The headers a sheet may use; also the only field names find accepts.
const QStringList& PersonnelImport::fields()
{
    static const QStringList l = split(
        "编号,姓名,性别,出生日期,身份证号码,籍贯,学历,学位,民族,所教学科,职务,职称,评定时间,聘任时间,婚姻状态,户口所在地,"
        "加入本单位时间,毕业院校,专业,政治面貌,加入时间,参加工作时间,转正时间,联系电话,手机,电子邮件,邮编,详细地址,岗位级别,薪级,"
        "聘任岗位,聘任薪级,心理健康证书,心理健康证书时间,教师资格证书类别,教师资格证书时间,普通话等级,计算机等级,住房情况,教师资格证书编号");
    return l;
}

// The same names as fields() plus 是否离职, which every insert sets.
const QStringList& PersonnelImport::insertColumns()
{
    static const QStringList l = split(
        "编号,姓名,性别,出生日期,身份证号码,籍贯,学历,学位,民族,所教学科,职务,职称,评定时间,聘任时间,婚姻状态,户口所在地,"
        "加入本单位时间,毕业院校,专业,政治面貌,加入时间,参加工作时间,转正时间,联系电话,手机,电子邮件,邮编,详细地址,岗位级别,薪级,"
        "聘任岗位,聘任薪级,是否离职,心理健康证书,心理健康证书时间,教师资格证书类别,教师资格证书时间,普通话等级,计算机等级,住房情况,"
        "教师资格证书编号");
    return l;
}

// Adds 离职类型 and 离职时间 and orders the certificate columns differently; each name becomes one column
// of the exported sheet.
const QStringList& PersonnelImport::exportColumns()
{
    static const QStringList l = split(
        "编号,姓名,性别,出生日期,身份证号码,籍贯,学历,学位,民族,所教学科,职务,职称,评定时间,聘任时间,婚姻状态,户口所在地,"
        "加入本单位时间,毕业院校,专业,政治面貌,加入时间,参加工作时间,转正时间,联系电话,手机,电子邮件,邮编,详细地址,岗位级别,薪级,"
        "聘任岗位,聘任薪级,是否离职,离职类型,离职时间,教师资格证书编号,教师资格证书时间,教师资格证书类别,心理健康证书,心理健康证书时间,"
        "普通话等级,计算机等级,住房情况");
    return l;
}

// 详细地址 may hold 200 characters; any other header, 姓名 for example, may hold 50.
int PersonnelImport::columnLimit(const QString& field) { return field == QStringLiteral("详细地址") ? 200 : 50; }

QString PersonnelImport::loadedMessage(int rows) const
{
    return QStringLiteral("一共") + QString::number(rows) + QStringLiteral("条记录，读完数据");
}

ImportOutcome PersonnelImport::readSheet(const Sheet& sheet, const QString& path)
{
    int columns = 0;
    while (!sheet.cell(0, columns).trimmed().isEmpty()) ++columns;
    // The register's sheets often leave the staff number empty: the second column decides where they end.
    int rows = 0;
    while (rows < sheet.rowCount() && !sheet.cell(rows, 1).isEmpty()) ++rows;
    // rows is 0 when the header's second cell is empty; columns is 0 when its first cell is.
    if (rows == 0 || columns == 0)
        return refuseLoad(QStringLiteral("文件“%1”的第一个工作表中没有员工资料：第一行是表头，第二列不能空")
                              .arg(QFileInfo(path).fileName()));
    grid_.setCell(rows - 1, columns, QString());
    obs_->gridChanged();
    for (int r = 0; r < rows; ++r) {
        // Sheet column c lands in grid column c + 1.
        for (int c = 0; c < columns; ++c) grid_.setCell(r, c + 1, sheet.cell(r, c));
        obs_->progressStep();
    }
    return finishLoad(path, rows - 1);
}

ImportOutcome PersonnelImport::check()
{
    if (auto none = nothingToCheck()) return *none;
    ImportOutcome out;
    resetResults({QStringLiteral("文件检查结果")});
    const int lastColumn = grid_.lastHeaderColumn(1);
    if (auto refused = refuseUnknownHeader(fields(), lastColumn)) return *refused;
    int k = 0;
    for (int i = 1; i <= dataRows_; ++i) {
        // n is the 1-based sheet row, since grid row i is 0-based sheet row i.
        const QString n = QString::number(i + 1);
        for (int c = 1; c <= lastColumn; ++c) {
            const QString h = grid_.trimmed(0, c);
            const QString v = grid_.trimmed(i, c);
            // Values are compared after trimming, so " 男" passes; anything but 男, 女 or empty is
            // one problem.
            if (h == QStringLiteral("性别") && v != QStringLiteral("男") && v != QStringLiteral("女") && !v.isEmpty()) {
                ++k;
                addResult(n + QStringLiteral("行，【性别】") + kThreeBlanks + v + QStringLiteral(" 不是男\\女或空"));
            }
            // What the columns cannot hold is found here, not by the save half-way through.
            if (grid_.cell(i, c).size() > columnLimit(h)) {
                ++k;
                addResult(n + QStringLiteral("行，【") + h + QStringLiteral("】") + kThreeBlanks +
                          QStringLiteral("超过%1个字符").arg(columnLimit(h)));
            }
        }
        obs_->progressStep();
    }
    return finishCheck(dataRows_, k);
}

ImportOutcome PersonnelImport::save()
{
    ImportOutcome out;
    if (!saveEnabled_) return out;
    if (!ask(QStringLiteral("你确定导入新数据吗吗？？？"))) {
        out.cancelled = true;
        return out;
    }
    const QStringList columns = insertColumns();
    QStringList params;
    // Each column is bound by a parameter of its own name, for example :姓名.
    for (const QString& c : columns) params << QLatin1Char(':') + c;
    const QString sql = QStringLiteral("insert into dbo.Employee (") + columns.join(QLatin1Char(',')) +
                        QStringLiteral(") values (") + params.join(QLatin1Char(',')) + QLatin1Char(')');
    // Both statements are prepared from the same SQL: saveRows is handed a row-by-row writer and a
    // chunked one.
    Statement insert(s_, sql);
    MultiRowInsert inserts(s_, sql);
    const int lastColumn = grid_.lastHeaderColumn(1);
    // A row's values, one per column: what the sheet does not give is NULL, 是否离职 blank unless given.
    auto rowParams = [&](int r) {
        Params p;
        // Every insert column starts as NULL, so columns the sheet lacks are stored as NULL.
        for (const QString& c : columns) p.append({c, QVariant()});
        auto set = [&](const QString& column, const QVariant& v) {
            for (auto& x : p)
                if (x.first.compare(column, Qt::CaseInsensitive) == 0) x.second = v;
        };
        set(QStringLiteral("是否离职"), ImportText::nonNull(QString()));
        for (int c = 1; c <= lastColumn; ++c) {
            const QString h = grid_.trimmed(0, c);
            // Headers that are not in fields() are skipped.
            if (fields().contains(h)) set(h, ImportText::nonNull(grid_.cell(r, c)));
        }
        return p;
    };
    int inserted = 0;
    auto saveRow = [&](int r, int) { insert.bind(rowParams(r)).exec(); };
    auto afterRow = [&](int) {
        ++inserted;
        obs_->progressStep();
    };
    // A group of rows in few statements: a round trip per person is slow on a server.
    auto saveChunk = [&](int first, int last) {
        QList<Params> rows;
        for (int r = first; r <= last; ++r) rows << rowParams(r);
        inserts.exec(rows);
    };
    const auto failure = saveRows(dataRows_, {}, saveChunk, saveRow, afterRow);
    obs_->progressReset();
    // Disabled even after a failure, so a second press cannot store the rows before the failing
    // one a second time.
    setSaveEnabled(false);
    if (failure) {
        // failure->row is a grid row: a failure at grid row 7 is reported as sheet row 8, with 6
        // rows stored before it.
        out.rows = failure->row - 1;
        out.message = QStringLiteral("表格第%1行保存失败：%2\n此前的行已保存。").arg(QString::number(failure->row + 1), failure->message);
        showError(out.message);
        return out;
    }
    out.ok = true;
    out.rows = inserted;
    out.message = QStringLiteral("一共") + QString::number(inserted) + QStringLiteral("条记录，数据已经成功导入到数据库");
    showMessage(out.message);
    return out;
}

// ---- the register ----

QList<QSqlRecord> PersonnelRegister::find(const QString& field, const QString& text, bool* ok)
{
    // Set to false first, so every early return reports failure.
    if (ok) *ok = false;
    // The field name becomes part of the statement: only the register's own field names may.
    if (!PersonnelImport::fields().contains(field)) {
        p_.error(QStringLiteral("没有这个字段：") + field);
        return {};
    }
    if (ok) *ok = true;
    // The text may match anywhere in the field; an empty text matches every row whose field is not
    // NULL.
    return s_.rows(QStringLiteral(" select * from  Employee where ") + field + QStringLiteral(" like :text order by 编号"),
                   {{QStringLiteral("text"), QLatin1Char('%') + text + QLatin1Char('%')}});
}

bool PersonnelRegister::exportAll()
{
    const QString path = p_.saveFile(QStringLiteral("保存"), QStringLiteral("Excel 文件 (*.xlsx)"), QStringLiteral("OA系统员工表"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return false;
    return exportTo(path);
}

bool PersonnelRegister::exportTo(const QString& path)
{
    const QList<QSqlRecord> rows = s_.rows(QStringLiteral("select * from Employee order by 编号"));
    const QStringList& cols = PersonnelImport::exportColumns();
    SheetWriter w;
    w.setSheetName(QStringLiteral("员工名单"));
    for (int c = 0; c < cols.size(); ++c) w.setCell(0, c, cols[c]);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < cols.size(); ++c) w.setCell(r + 1, c, fieldText(rows[r].value(cols[c])));
    try {
        w.save(SheetWriter::withXlsxSuffix(path));
    } catch (const SheetError& e) {
        p_.error(e.message());
        return false;
    }
    p_.show(QStringLiteral("数据已经成功保存"));
    return true;
}

bool PersonnelRegister::clear()
{
    if (!askAdminCode(p_, QStringLiteral("员工数据会被删除，关系重大"))) return false;
    if (!p_.question(QStringLiteral("提示"), QStringLiteral("你确定 清空 的员工数据？？？？"))) return false;
    // Runs only after both the admin code and the question; one statement deletes every Employee
    // row.
    s_.exec(QStringLiteral(" delete from Employee    "));
    p_.show(QStringLiteral("员工清除完毕！！！！！！！！！"));
    return true;
}

}  // namespace oa
