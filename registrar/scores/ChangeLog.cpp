/*
 * Searches, exports and clears the score change log in stuscoreJilu. query loads the matching
 * records into rows_ and marks the log open. exportRows reuses those rows if the log is open and
 * queries first otherwise; writeWorkbook lays the rows out through titles and cellText. clearAll
 * deletes every record and closes the log, so the in-memory rows match the emptied table.
 */
#include "registrar/scores/ChangeLog.h"
#include "common/accounts/Accounts.h"

#include "common/sheets/Sheet.h"
#include "common/sheets/SheetWriter.h"
#include "common/ui/Prompter.h"

namespace oa {

void ChangeLog::query(const ChangeLogFilter& f)
{
    // Every filter except years gets a trailing %, making a prefix LIKE, so an empty field becomes
    // "%" alone. Rows come newest first by Cdatetime.
    const auto records = s_.rows(
        QStringLiteral("select * from stuscoreJilu where years=:years and testname like :testname and subject like "
                       ":subject and teacher like :teacher and student like :student order by Cdatetime desc"),
        {{QStringLiteral("years"), f.years},
         {QStringLiteral("testname"), f.testname + QLatin1Char('%')},
         {QStringLiteral("subject"), f.subject + QLatin1Char('%')},
         {QStringLiteral("teacher"), f.teacher + QLatin1Char('%')},
         {QStringLiteral("student"), f.student + QLatin1Char('%')}});
    rows_.clear();
    rows_.reserve(records.size());
    // Columns are looked up by name. oldmark and newmark stay raw QVariants so that cellText can
    // format them later through scoreText.
    for (const QSqlRecord& r : records) {
        auto text = [&r](const char* c) { return fieldText(r.value(QString::fromLatin1(c))); };
        rows_.append({toDateTime(r.value(QStringLiteral("Cdatetime"))), text("teacher"), text("Student"), text("Subject"),
                      r.value(QStringLiteral("OldMark")), r.value(QStringLiteral("NewMark")), text("computer"),
                      text("oldcomputer"), text("testname")});
    }
    open_ = true;
}

void ChangeLog::close()
{
    open_ = false;
    rows_.clear();
}

bool ChangeLog::suspect(const ChangeLogRow& r)
{
    // An empty oldcomputer counts as suspect even when computer is empty too.
    return r.oldcomputer.isEmpty() || r.computer != r.oldcomputer;
}

QStringList ChangeLog::titles()
{
    return {QStringLiteral("修改时间"), QStringLiteral("修改人"), QStringLiteral("被改学生"),
            QStringLiteral("科目"), QStringLiteral("改前分数"), QStringLiteral("改后分数"),
            QStringLiteral("修改使用的电脑"), QStringLiteral("录入电脑"), QStringLiteral("考试名称")};
}

QString ChangeLog::cellText(const ChangeLogRow& r, int column)
{
    switch (column) {
    // Columns 4 and 5 are formatted by scoreText; a column outside 0 to 8 returns an empty string.
    case 0: return r.when.isValid() ? r.when.toString(QStringLiteral("yyyy-M-d h:mm:ss")) : QString();
    case 1: return r.teacher;
    case 2: return r.student;
    case 3: return r.subject;
    case 4: return scoreText(r.oldmark);
    case 5: return scoreText(r.newmark);
    case 6: return r.computer;
    case 7: return r.oldcomputer;
    case 8: return r.testname;
    }
    return {};
}

void ChangeLog::writeWorkbook(const QString& path) const
{
    SheetWriter w;
    w.setSheetName(QStringLiteral("修改记录"));
    // Row 0 holds a caption in column 2, row 1 holds the nine titles, and data starts at row 2.
    // Column 9 carries 疑 for suspect rows, which is why ten columns get a width.
    w.setCell(0, 2, QStringLiteral("记录如下"));
    const QStringList t = titles();
    for (int c = 0; c < t.size(); ++c) w.setCell(1, c, t[c]);
    for (int i = 0; i < rows_.size(); ++i) {
        const ChangeLogRow& r = rows_[i];
        for (int c = 0; c < t.size(); ++c) w.setCell(i + 2, c, cellText(r, c));
        if (suspect(r)) w.setCell(i + 2, 9, QStringLiteral("疑"));
    }
    for (int c = 0; c < 10; ++c) w.setColumnWidth(c, 6);
    w.save(path);
}

bool ChangeLog::exportRows(const ChangeLogFilter& f)
{
    // An open log exports its existing rows and ignores f; only a closed log is queried with f.
    if (!open_) query(f);
    if (rows_.isEmpty()) {
        p_.error(QStringLiteral("没有发现数据，不能成功导出 ！"));
        return false;
    }
    const QString chosen = p_.saveFile(QStringLiteral("导出"), QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("修改记录"));
    if (chosen.isEmpty()) return false;
    // The chosen name is given an .xlsx suffix through withXlsxSuffix. Only SheetError is caught,
    // and its message is shown.
    const QString path = SheetWriter::withXlsxSuffix(chosen);
    try {
        writeWorkbook(path);
    } catch (const SheetError& e) {
        p_.error(e.message());
        return false;
    }
    p_.show(QStringLiteral("数据已经成功导出并保存"));
    return true;
}

bool ChangeLog::clearAll(const QString& group)
{
    if (group != QString::fromUtf8(kAdminGroup)) return false;
    // Only the admin group may clear, and only after confirming. The delete has no where clause,
    // so every school year is removed.
    if (!p_.question(QStringLiteral("确认"), QStringLiteral("你确定清除所有更改记录吗？？？"))) return false;
    s_.exec(QStringLiteral(" delete from stuscoreJilu "));
    close();
    p_.show(QStringLiteral("数据清除成功!!!"));
    return true;
}

}  // namespace oa
