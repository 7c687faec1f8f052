/*
 * Imports, exports and deletes the staff login accounts kept in the teachers table, and fills
 * their address-book columns from a sheet. Each sheet import goes through importChosenFile
 * (question, file dialog) or importFile (reads the sheet and turns a SheetError into a message),
 * then calls a per-sheet member chosen by pointer. Account rows from a sheet or from the clipboard
 * both end in writeAccounts. It reads the stored staff numbers under a lock and inserts each new
 * row behind a savepoint. Length checks throw TooLong before the database is reached, so an
 * over-long value stops a run the same way a database error does.
 */
#include "registrar/staff/StaffAccounts.h"

#include "common/accounts/Accounts.h"
#include "common/db/Locks.h"

#include "common/sheets/SheetReader.h"
#include "common/sheets/SheetWriter.h"
#include "registrar/imports/framework/ImportPipeline.h"
#include "registrar/imports/framework/ImportText.h"

#include <QCoreApplication>
#include <QSet>

namespace oa {

namespace {

// Named parameters bound by insertAccount; TPassWord receives defaultPassword when the sheet or
// clipboard gives none.
const QString kInsertAccount = QStringLiteral(
    "insert into dbo.teachers (Tno,TName,TPassWord,powdergroup,imgdir) values (:Tno,:TName,:TPassWord,:powdergroup,:imgdir)");

// A value longer than its column: refused the same on every engine, before the database sees it.
struct TooLong {
    QString message;
};

// Throws TooLong when value has more than limit characters; a value of exactly limit characters
// passes. The message quotes only the first 60 characters, so a very long pasted value still gives
// a readable box.
void checkLength(const QString& caption, const QString& value, int limit)
{
    if (value.size() > limit)
        throw TooLong{QStringLiteral("【%1】%2 太长（最多%3个字符）").arg(caption, value.left(60)).arg(limit)};
}

QString skippedList(const QStringList& skipped)
{
    // Appended to a closing message; each skipped entry is already one formatted line, so the list
    // shows one account per line.
    return QStringLiteral("\n\n以下用户已经存在或在表中重复，没有导入：\n") + skipped.join(QLatin1Char('\n'));
}

}  // namespace

bool askAdminCode(Prompter& p, const QString& title)
{
    // The last argument asks for a masked input. A cancelled box gives no value and returns false
    // without any message; only a wrong code shows an error.
    const auto code = p.input(title, QStringLiteral("请输入密码"), QString(), true);
    if (!code) return false;
    if (*code != QString::fromLatin1(kAdminAccessCode)) {
        p.error(QStringLiteral("密码错误！"));
        return false;
    }
    return true;
}

QString StaffAccounts::pictureSet(int sheetRow)
{
    static const char* const sets[] = {"004Hong", "005Huang", "006Lan", "007Lv", "008Zi", "009Hui"};
    // The double modulo keeps the index in 0..5 even for a negative row: row 2 gives index 2, row
    // 7 gives 1, and row -1 gives ((-1 % 6) + 6) % 6 = 5.
    return QString::fromLatin1(sets[((sheetRow % 6) + 6) % 6]);
}

QList<QSqlRecord> StaffAccounts::listAccounts()
{
    // Only rows with show=1 are listed, ordered by staff number.
    return s_.rows(QStringLiteral("select * from teachers where show=1 order by tno"));
}

void StaffAccounts::insertAccount(const QString& tno, const QString& tname, const QString& password,
                                  const QString& group, const QVariant& imgdir)
{
    // Every value is checked against a 50-character limit before the insert, so a value that is
    // too long throws TooLong rather than depending on how the engine truncates or refuses it.
    checkLength(QStringLiteral("用户"), tno, 50);
    checkLength(QStringLiteral("教师姓名"), tname, 50);
    checkLength(QStringLiteral("密码"), password, 50);
    checkLength(QStringLiteral("权限组"), group, 50);
    // An empty password is stored as defaultPassword, the group passes through
    // ImportText::nonNull, and imgdir is bound as given (an empty QVariant on the clipboard path).
    s_.exec(kInsertAccount, {{QStringLiteral("Tno"), tno},
                             {QStringLiteral("TName"), tname},
                             {QStringLiteral("TPassWord"), password.isEmpty() ? defaultPassword() : password},
                             {QStringLiteral("powdergroup"), ImportText::nonNull(group)},
                             {QStringLiteral("imgdir"), imgdir}});
}

StaffAccounts::Result StaffAccounts::importChosenFile(const QString& question, SheetImport fromSheet)
{
    Result out;
    // Declining the question or the file dialog marks the Result cancelled, with ok false and no
    // message, so callers can tell a user's refusal from a failure.
    if (!p_.confirm(QStringLiteral("提示"), question)) {
        out.cancelled = true;
        return out;
    }
    const QString path = p_.openFile(QStringLiteral("打开"), ImportTab::fileFilter());
    if (path.isEmpty()) {
        out.cancelled = true;
        return out;
    }
    return importFile(path, fromSheet);
}

StaffAccounts::Result StaffAccounts::importFile(const QString& path, SheetImport fromSheet)
{
    try {
        // The member that fromSheet points to is called on this object with the sheet read in the
        // short date format. A SheetError raised anywhere in this expression becomes a shown error
        // and a Result with ok false and cancelled false; other exceptions pass to the caller.
        return (this->*fromSheet)(SheetReader::read(path, ImportText::shortDateFormat()));
    } catch (const SheetError& e) {
        Result out;
        out.message = e.message();
        p_.error(out.message);
        return out;
    }
}

StaffAccounts::Result StaffAccounts::importAccounts()
{
    return importChosenFile(QStringLiteral("你确定导入新教师数据吗吗？？？"), &StaffAccounts::importAccountsSheet);
}

StaffAccounts::Result StaffAccounts::importAccountsFile(const QString& path)
{
    return importFile(path, &StaffAccounts::importAccountsSheet);
}

StaffAccounts::Result StaffAccounts::importAccountsSheet(const Sheet& sheet)
{
    QList<AccountRow> rows;
    // r is the 1-based sheet row: row 1 is the header, so reading starts at r = 2 and the cell
    // index is r - 1. The first row with an empty staff number or name ends the list, even if
    // filled rows follow it.
    for (int r = 2; r <= sheet.rowCount(); ++r) {
        const QString tno = sheet.cell(r - 1, 0);
        const QString tname = sheet.cell(r - 1, 1);
        if (tno.isEmpty() || tname.isEmpty()) break;
        // The password and group columns may be empty; pictureSet(r) gives each sheet account a
        // picture set chosen by its row number.
        rows.append({QStringLiteral("第%1行").arg(r), tno, tname, sheet.cell(r - 1, 2), sheet.cell(r - 1, 3), pictureSet(r)});
    }
    // Even row 2 lacked a number or a name, so nothing is written and no transaction is opened.
    if (rows.isEmpty()) {
        Result out;
        out.message = QStringLiteral("表中没有教师数据：第一行是表头，从第二行起第1列是用户、第2列是教师姓名");
        p_.error(out.message);
        return out;
    }
    return writeAccounts(rows, true);
}

StaffAccounts::Result StaffAccounts::pasteAccounts(const QString& clipboardText)
{
    Result out;
    QString text = clipboardText;
    // Both \r\n and a lone \r become \n, so the split below sees a single separator whatever the
    // source of the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Rows copied from a spreadsheet end with a line break: it does not start another line.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    // Text made only of whitespace is refused before any line is parsed.
    if (text.trimmed().isEmpty()) {
        out.message = QStringLiteral("剪贴板中没有教师名单：请先在表格中复制用户、教师名单、密码、权限四列");
        p_.error(out.message);
        return out;
    }
    // Lines are taken up to a malformed one: those before it are imported, then the line is named.
    QList<AccountRow> rows;
    bool malformed = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Each line must split into exactly four tab-separated fields; a line with an empty third
    // field still counts as four and gets the default password. A line with another count sets
    // malformed and stops the loop. An empty number or name stops it without any message, like an
    // empty sheet row.
    for (int i = 0; i < lines.size() && !malformed; ++i) {
        const QStringList f = lines[i].split(QLatin1Char('\t'));
        malformed = f.size() != 4;
        if (malformed) break;
        if (f[0].isEmpty() || f[1].isEmpty()) break;
        // Clipboard rows carry no picture set: imgdir is an empty QVariant.
        rows.append({QStringLiteral("第%1行").arg(i + 1), f[0], f[1], f[2], f[3], QVariant()});
    }
    // The rows before a malformed line are written first. The line is reported only when that
    // write succeeded, so a database or length error takes precedence over the field-count
    // message.
    out = writeAccounts(rows, false);
    if (out.ok && malformed) {
        out.ok = false;
        out.message = QStringLiteral("字段数不对：\n\n只能4个字段，用户、教师名单、密码、权限");
        p_.error(out.message);
        return out;
    }
    // announce is false for the clipboard, so a paste with nothing skipped shows no message; when
    // rows were skipped, the count and the list are shown together.
    if (out.ok && !out.skipped.isEmpty()) {
        out.message = QStringLiteral("导入了%1个用户").arg(out.inserted) + skippedList(out.skipped);
        p_.show(out.message);
    }
    return out;
}

StaffAccounts::Result StaffAccounts::writeAccounts(const QList<AccountRow>& rows, bool announce)
{
    Result out;
    QString failure;
    {
        // The transaction lives only inside this block, so every message below is shown after the
        // commit, once the lock is released.
        Transaction tx(s_);
        // Staff numbers are login names: one already taken, or given twice, would make two accounts answer the
        // same login. Read under the lock, so a second desktop importing the same sheet skips these rows.
        s_.lockForTransaction(locks::accounts());
        // Stored numbers are compared trimmed, so "T01 " in the table and "T01" in the input count
        // as the same login.
        QSet<QString> taken;
        for (const QSqlRecord& r : s_.rows(QStringLiteral("select Tno from teachers")))
            taken.insert(fieldText(r.value(0)).trimmed());
        // One savepoint name serves every row: it is set again before each insert, so a failed
        // insert is rolled back alone and the earlier rows remain for the commit.
        const QString point = QStringLiteral("account_row");
        for (const AccountRow& row : rows) {
            // Because each inserted number is added to taken below, the second copy of a number
            // given twice in the input is skipped here as well, listed with its label, number and
            // name.
            if (taken.contains(row.tno.trimmed())) {
                out.skipped << QStringLiteral("%1  %2  %3").arg(row.label, row.tno, row.tname);
                continue;
            }
            s_.savepoint(point);
            try {
                insertAccount(row.tno, row.tname, row.password, row.group, row.imgdir);
            } catch (const TooLong& e) {
                failure = row.label + QStringLiteral("：") + e.message;
            } catch (const DbError& e) {
                failure = row.label + QStringLiteral("：") + e.message();
            }
            // On failure only this row's savepoint is undone and the loop stops; the transaction
            // is still committed below, which is how the earlier rows are kept.
            if (!failure.isEmpty()) {
                s_.rollbackToSavepoint(point);
                failure += QStringLiteral("\n此前的行已经导入。");
                break;
            }
            taken.insert(row.tno.trimmed());
            ++out.inserted;
            // Lets pending UI events run between rows of a long import while the transaction stays
            // open.
            QCoreApplication::processEvents();
        }
        tx.commit();
    }
    // ok stays false on failure, while inserted still counts the rows that were kept.
    if (!failure.isEmpty()) {
        out.message = failure;
        p_.error(out.message);
        return out;
    }
    out.ok = true;
    if (announce) {
        out.message = QStringLiteral("数据已经成功导入到数据库");
        if (!out.skipped.isEmpty()) out.message += skippedList(out.skipped);
        p_.show(out.message);
    }
    return out;
}

bool StaffAccounts::deleteAll()
{
    // The access code comes first, then a yes/no question; refusing either returns false before
    // any transaction starts.
    if (!askAdminCode(p_, QStringLiteral("教师数据会被删除，关系重大"))) return false;
    if (!p_.question(QStringLiteral("提示"), QStringLiteral("你确定 清空  查到的教师数据？？？？"))) return false;
    Transaction tx(s_);
    // runner_ is passed so the deletion can tell which account belongs to the person at the desk.
    // The account deletion and the removal of all teacherGroup rows run inside the same
    // Transaction and are committed together.
    Accounts::deleteOrdinaryAccounts(s_, runner_);
    s_.exec(QStringLiteral(" delete from teacherGroup "));
    tx.commit();
    return true;
}

bool StaffAccounts::exportAccounts(const QList<QSqlRecord>& listed)
{
    // exportAccountsTo repeats this check for direct calls; here it also avoids opening a save
    // dialog when there is nothing to write.
    if (listed.isEmpty()) {
        p_.message(QStringLiteral("教师资料"), QStringLiteral("没能找到教师记录！"), Prompter::Icon::Information);
        return false;
    }
    const QString path = p_.saveFile(QStringLiteral("保存"), QStringLiteral("Excel 文件 (*.xlsx)"),
                                     QStringLiteral("OA系统教师用户记录"));
    if (path.isEmpty()) return false;
    return exportAccountsTo(listed, path);
}

bool StaffAccounts::exportAccountsTo(const QList<QSqlRecord>& listed, const QString& path)
{
    if (listed.isEmpty()) {
        p_.message(QStringLiteral("教师资料"), QStringLiteral("没能找到教师记录！"), Prompter::Icon::Information);
        return false;
    }
    SheetWriter w;
    w.setSheetName(QStringLiteral("名单"));
    // fields below matches these headers by index, so a column added to one list must be added to
    // the other at the same position.
    const QStringList headers = {QStringLiteral("用户"), QStringLiteral("教师名单"), QStringLiteral("教师密码"),
                                 QStringLiteral("权限组"), QStringLiteral("家庭电话"), QStringLiteral("手机"),
                                 QStringLiteral("短号"), QStringLiteral("邮箱")};
    for (int c = 0; c < headers.size(); ++c) w.setCell(0, c, headers[c]);
    // The password column stays empty: passwords never leave the database.
    const QStringList fields = {QStringLiteral("Tno"), QStringLiteral("TName"), QString(), QStringLiteral("powdergroup"),
                                QStringLiteral("家庭电话"), QStringLiteral("手机"), QStringLiteral("短号"),
                                QStringLiteral("电子邮箱")};
    // Sheet row 0 holds the headers, so record r goes to row r + 1; a column whose field name is
    // empty (the password) is never written.
    for (int r = 0; r < listed.size(); ++r)
        for (int c = 0; c < fields.size(); ++c)
            if (!fields[c].isEmpty()) w.setCell(r + 1, c, fieldText(listed[r].value(fields[c])));
    try {
        // The chosen path is passed through withXlsxSuffix; a SheetError on writing is shown and
        // returns false.
        w.save(SheetWriter::withXlsxSuffix(path));
    } catch (const SheetError& e) {
        p_.error(e.message());
        return false;
    }
    p_.show(QStringLiteral("数据已经成功保存"));
    return true;
}

StaffAccounts::Result StaffAccounts::importAddressBook()
{
    return importChosenFile(QStringLiteral("你确定导入新教师通信录数据吗？？？"), &StaffAccounts::importAddressBookSheet);
}

StaffAccounts::Result StaffAccounts::importAddressBookFile(const QString& path)
{
    return importFile(path, &StaffAccounts::importAddressBookSheet);
}

StaffAccounts::Result StaffAccounts::importAddressBookSheet(const Sheet& sheet)
{
    Result out;
    // SQL Server ignores trailing blanks when it compares text; the other engines are made to do the same.
    Statement find(s_, QStringLiteral("select *     from teachers where  rtrim(tname)=:tanme order by id"));
    // Both statements are prepared once and bound again for each row.
    Statement update(s_, QStringLiteral("update teachers set 家庭电话=:home, 手机=:mobile, 短号=:short, 电子邮箱=:mail where id=:id"));
    for (int r = 2; r <= sheet.rowCount(); ++r) {
        const QString name = sheet.cell(r - 1, 0);
        if (name.isEmpty()) break;
        QString rtrimmed = name;
        while (!rtrimmed.isEmpty() && rtrimmed.back() == QLatin1Char(' ')) rtrimmed.chop(1);
        find.bind(QStringLiteral("tanme"), rtrimmed).exec();
        // A name with no account is listed in skipped and the next row is read; it does not stop
        // the import.
        if (!find.next()) {
            out.skipped << QStringLiteral("不存在：") + name;
            continue;
        }
        const QVariant id = find.value(QStringLiteral("id"));
        // Releases the select's result set before the update runs on the same session; the id has
        // already been read.
        find.query().finish();
        try {
            const QStringList captions = {QStringLiteral("家庭电话"), QStringLiteral("手机"), QStringLiteral("短号"),
                                          QStringLiteral("电子邮箱")};
            // All four values are checked before the update, so one too-long mail address leaves
            // the row's phone numbers unchanged as well.
            for (int c = 0; c < 4; ++c) checkLength(captions[c], sheet.cell(r - 1, c + 1), 100);
            update.bind(QStringLiteral("home"), ImportText::nonNull(sheet.cell(r - 1, 1)))
                .bind(QStringLiteral("mobile"), ImportText::nonNull(sheet.cell(r - 1, 2)))
                .bind(QStringLiteral("short"), ImportText::nonNull(sheet.cell(r - 1, 3)))
                .bind(QStringLiteral("mail"), ImportText::nonNull(sheet.cell(r - 1, 4)))
                .bind(QStringLiteral("id"), id)
                .exec();
        } catch (const TooLong& e) {
            // This function opens no transaction of its own: each update takes effect as it runs,
            // so stopping here leaves the earlier rows updated, as the message says.
            out.message = QStringLiteral("第%1行  %2：").arg(r).arg(name) + e.message + QStringLiteral("\n此前的行已经导入。");
            p_.error(out.message);
            return out;
        } catch (const DbError& e) {
            out.message = QStringLiteral("第%1行  %2：").arg(r).arg(name) + e.message() + QStringLiteral("\n此前的行已经导入。");
            p_.error(out.message);
            return out;
        }
        ++out.inserted;
    }
    // Reached only when the first data row already has an empty name; a sheet whose names were all
    // not found still ends with ok true and 0 updated.
    if (out.inserted == 0 && out.skipped.isEmpty()) {
        out.message = QStringLiteral("表中没有通讯录数据：第一行是表头，从第二行起第1列是姓名");
        p_.error(out.message);
        return out;
    }
    out.ok = true;
    out.message = QString::number(out.inserted) + QStringLiteral(" 条通信录数据已经成功导入到数据库");
    p_.show(out.message);
    return out;
}

}  // namespace oa
