/*
 * Checks the staff account service StaffAccounts and the personnel tools PersonnelImport and
 * PersonnelRegister, once per engine, on a school database seeded by StaffDbTest. The account
 * tests import sheets and pasted clipboard text into teachers, delete every account behind a code
 * and a yes/no question, export accounts without passwords and merge an address book. Each of them
 * reads the results back through SQL and the prompter's recorded messages. The personnel tests
 * follow the loadSheet, check, save order, where only a clean check enables save and save turns
 * itself off after one run. They then cover the register's search, export and clear.
 */
#include "staff_support.h"

#include "common/sheets/SheetReader.h"
#include "registrar/staff/PersonnelImport.h"
#include "registrar/staff/StaffAccounts.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::staff_test;

namespace {

class StaffAccountsTest : public StaffDbTest {
protected:
    QString field(const QString& tno, const QString& column)
    {
        const auto r = s().rows(QStringLiteral("select * from teachers where Tno=:t"), {{QStringLiteral("t"), tno}});
        return r.isEmpty() ? QStringLiteral("<none>") : fieldText(r.first().value(column));
    }
};

TEST_P(StaffAccountsTest, SheetImportGivesPictureSetsByRowAndTheDefaultPassword)
{
    StaffAccounts svc(s(), prompter);
    // The row numbers in the comments count the header as row 1.
    const Sheet sheet = sheetOf({{u("用户"), u("教师姓名"), u("密码"), u("权限组")},
                                 {u("3001"), u("赵文博"), u("zwb"), u("班主任")},     // row 2
                                 {u("3002"), u("钱晓燕"), QString(), u("科任教师")},  // row 3
                                 {u("3003"), u("孙立新"), u("x"), u("教导处")},
                                 {u("3004"), u("周一"), u("x"), u("教导处")},
                                 {u("3005"), u("吴二"), u("x"), u("教导处")},         // row 6
                                 {u("3006"), QString(), u("x"), u("教导处")},         // no name: the end
                                 {u("3007"), u("郑三"), u("x"), u("教导处")}});
    // The row with no name ends the import, so it and every row after it are left out, leaving
    // five inserted.
    const auto out = svc.importAccountsSheet(sheet);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.inserted, 5);
    EXPECT_EQ(prompter.lastText(), u("数据已经成功导入到数据库"));
    // Picture sets are checked by sheet row, for rows 2, 3 and 6.
    EXPECT_EQ(field(u("3001"), u("imgdir")), u("006Lan"));
    EXPECT_EQ(field(u("3002"), u("imgdir")), u("007Lv"));
    EXPECT_EQ(field(u("3005"), u("imgdir")), u("004Hong"));
    // An empty password cell gets the fixed default, while a given password is kept as typed.
    EXPECT_EQ(field(u("3002"), u("TPassWord")), u("629"));
    EXPECT_EQ(field(u("3001"), u("TPassWord")), u("zwb"));
    EXPECT_EQ(field(u("3006"), u("TName")), u("<none>"));
    EXPECT_EQ(field(u("3007"), u("TName")), u("<none>"));
}

TEST_P(StaffAccountsTest, DuplicateStaffNumbersAreSkippedAndListed)
{
    StaffAccounts svc(s(), prompter);
    // 1001 already exists, and 3001 appears twice in the sheet, so only the first 3001 goes in.
    const auto out = svc.importAccountsSheet(sheetOf({{u("用户"), u("教师姓名")},
                                                      {u("3001"), u("赵文博")},
                                                      {u("1001"), u("冒名")},       // taken by 陈国华
                                                      {u("3001"), u("赵文博二")},   // twice in the sheet
                                                      {u("3002"), u("钱晓燕")}}));
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.inserted, 2);
    ASSERT_EQ(out.skipped.size(), 2);
    // Skipped rows follow the success text after a blank line, each given as row number, staff
    // number and name separated by two blanks.
    EXPECT_TRUE(prompter.lastText().startsWith(u("数据已经成功导入到数据库\n\n")));
    EXPECT_TRUE(prompter.lastText().contains(u("第3行  1001  冒名")));
    EXPECT_TRUE(prompter.lastText().contains(u("第4行  3001  赵文博二")));
    EXPECT_EQ(count(s(), u("select count(*) from teachers where Tno='1001'")), 1);
    // The first 3001 row wins, and the repeat does not overwrite it.
    EXPECT_EQ(field(u("3001"), u("TName")), u("赵文博"));
}

TEST_P(StaffAccountsTest, ASheetWithoutAccountsOrWithTooLongValuesSaysSo)
{
    StaffAccounts svc(s(), prompter);
    // A sheet without the account headers holds no accounts and fails with its own message.
    EXPECT_FALSE(svc.importAccountsSheet(sheetOf({{u("姓名"), u("家庭电话")}})).ok);
    EXPECT_TRUE(prompter.lastText().startsWith(u("表中没有教师数据"))) << prompter.lastText().toStdString();

    // A 60-character name is longer than the column accepts; the error names the row and the
    // column.
    const auto out = svc.importAccountsSheet(sheetOf({{u("用户"), u("教师姓名")},
                                                      {u("3001"), u("赵文博")},
                                                      {u("3002"), QString(60, QLatin1Char('x'))}}));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.inserted, 1);   // rows before the refused one stay
    EXPECT_TRUE(prompter.lastText().startsWith(u("第3行：【教师姓名】"))) << prompter.lastText().toStdString();
    EXPECT_EQ(count(s(), u("select count(*) from teachers where Tno='3002'")), 0);
}

TEST_P(StaffAccountsTest, PastedLines)
{
    struct Case {
        const char* name;
        QString clipboard;
        int inserted;
        QString message;   // empty: nothing shown
    };
    // The message for a line that does not split into four tab-separated fields.
    const QString fieldCount = u("字段数不对：\n\n只能4个字段，用户、教师名单、密码、权限");
    // Each case records how many lines go in before the paste stops. A wrong field count stops
    // with a message, an empty staff number or name stops silently, a trailing line break is
    // ignored, and an empty line in the middle counts as a wrong line.
    const Case cases[] = {
        {"two good lines then three fields", u("4001\t甲\tp\tg\r\n4002\t乙\t\tg\r\n4003\t丙\tp\r\n4004\t丁\tp\tg"), 2, fieldCount},
        {"trailing line break", u("4001\t甲\tp\tg\n4002\t乙\tp\tg\n"), 2, QString()},
        {"empty first field stops silently", u("4001\t甲\tp\tg\n\t乙\tp\tg\n4003\t丙\tp\tg"), 1, QString()},
        {"empty name stops silently", u("4001\t\tp\tg\n4002\t乙\tp\tg"), 0, QString()},
        {"an empty line in the middle", u("4001\t甲\tp\tg\n\n4002\t乙\tp\tg"), 1, fieldCount},
        {"empty clipboard", QString(), 0, u("剪贴板中没有教师名单：请先在表格中复制用户、教师名单、密码、权限四列")},
        {"blank clipboard", u(" \n"), 0, u("剪贴板中没有教师名单：请先在表格中复制用户、教师名单、密码、权限四列")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes earlier cases' 4xxx rows and messages, so each case counts only its own inserts.
        s().exec(u("delete from teachers where Tno like '4%'"));
        prompter.clear();
        StaffAccounts svc(s(), prompter);
        const auto out = svc.pasteAccounts(c.clipboard);
        EXPECT_EQ(out.inserted, c.inserted);
        EXPECT_EQ(count(s(), u("select count(*) from teachers where Tno like '4%'")), c.inserted);
        if (c.message.isEmpty()) EXPECT_TRUE(prompter.shown().isEmpty());
        else EXPECT_EQ(prompter.lastText(), c.message);
    }
    // No case left a 4002 behind, so this paste starts from nothing.
    EXPECT_EQ(field(u("4002"), u("TPassWord")), u("<none>"));
    StaffAccounts svc(s(), prompter);
    svc.pasteAccounts(u("4002\t乙\t\tg"));
    // A pasted empty password gets the same default as the sheet import.
    EXPECT_EQ(field(u("4002"), u("TPassWord")), u("629"));
    EXPECT_EQ(field(u("4002"), u("imgdir")), QString());   // a paste assigns no picture set
}

TEST_P(StaffAccountsTest, TheWholeClipboardIsRead)
{
    QString text;
    // 600 lines with staff numbers 5000 to 5599.
    for (int i = 0; i < 600; ++i) text += QStringLiteral("%1\t教师%1\tpw\t科任教师\n").arg(5000 + i);
    // Over 8191 bytes of UTF-8, so a read capped at that size would lose lines.
    ASSERT_GT(text.toUtf8().size(), 8191);
    StaffAccounts svc(s(), prompter);
    EXPECT_EQ(svc.pasteAccounts(text).inserted, 600);
}

TEST_P(StaffAccountsTest, DeletingAllAccountsAsksForTheCodeThenYesNo)
{
    // A contact-group row shows that deleting all accounts also empties teacherGroup.
    s().exec(u("insert into teacherGroup(owner,groupname,tname) values('陈国华','朋友','李慧敏')"));
    struct Case {
        const char* name;
        QVariantList answers;
        bool deleted;
        QString last;
    };
    // Answers are used in order. An invalid QVariant cancels the code prompt, a wrong code stops
    // there, and the right code leads to a yes/no question where only Yes deletes. The Yes case
    // comes last because all cases share one database.
    const Case cases[] = {
        {"cancelled", {QVariant()}, false, u("请输入密码")},
        {"wrong code", {u("123")}, false, u("密码错误！")},
        {"right code, No", {u("50715071"), false}, false, u("你确定 清空  查到的教师数据？？？？")},
        {"right code, Yes", {u("50715071"), true}, true, u("你确定 清空  查到的教师数据？？？？")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        for (const QVariant& a : c.answers) prompter.answer(a);
        StaffAccounts svc(s(), prompter);
        EXPECT_EQ(svc.deleteAll(), c.deleted);
        ASSERT_FALSE(prompter.shown().isEmpty());
        // The first prompt, the code request, carries this caption in every case.
        EXPECT_EQ(prompter.shown().first().caption, u("教师数据会被删除，关系重大"));
        EXPECT_EQ(prompter.lastText(), c.last);
        // The three visible accounts survive until the Yes case.
        EXPECT_EQ(count(s(), u("select count(*) from teachers where show=1")), c.deleted ? 0 : 3);
        EXPECT_EQ(count(s(), u("select count(*) from teacherGroup")), c.deleted ? 0 : 1);
    }
    EXPECT_EQ(count(s(), u("select count(*) from teachers")), 1);   // the hidden account stays
}

// Deleting every account never deletes the member at the desk, nor the school's last administrator: the
// office would be locked out of its own school with nobody left who may log in and set it up again.
TEST_P(StaffAccountsTest, DeletingAllKeepsTheMemberAtTheDeskAndAnAdministrator)
{
    struct Account {
        const char* tno;
        const char* tname;
        const char* group;
        int show;
    };
    struct Case {
        const char* name;
        const char* runner;
        QList<Account> accounts;
        QStringList remaining;   // staff numbers, in order
    };
    // Each case rebuilds teachers from its own list. In the second case the administrator inserted
    // first is the one kept, and in the third a hidden administrator counts.
    const Case cases[] = {
        {"an administrator runs it: only he stays",
         "管理员", {{"admin", "管理员", "系统管理", 1}, {"a2", "副管理员", "系统管理", 1}, {"1001", "陈国华", "班主任", 1}}, {u("admin")}},
        {"a head teacher runs it: he and the first administrator stay",
         "陈国华", {{"a2", "副管理员", "系统管理", 1}, {"admin", "管理员", "系统管理", 1}, {"1001", "陈国华", "班主任", 1}},
         {u("1001"), u("a2")}},
        {"a built-in administrator is enough",
         "陈国华", {{"root", "内置", "系统管理", 0}, {"admin", "管理员", "系统管理", 1}, {"1001", "陈国华", "班主任", 1}},
         {u("1001"), u("root")}},
        {"nobody named: an administrator still stays",
         "", {{"admin", "管理员", "系统管理", 1}, {"1001", "陈国华", "班主任", 1}}, {u("admin")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s().exec(u("delete from teachers"));
        for (const Account& a : c.accounts)
            s().exec(u("insert into Teachers(Tno,tname,TPassWord,powdergroup,show) values(:tno,:tname,'pw',:g,:show)"),
                     {{u("tno"), u(a.tno)}, {u("tname"), u(a.tname)}, {u("g"), u(a.group)}, {u("show"), a.show}});
        // The code and then Yes are queued before the service asks.
        prompter.answer(u("50715071")).answer(true);
        // The third argument is the desk member's name, matched against tname; an empty name
        // matches nobody.
        StaffAccounts svc(s(), prompter, u(c.runner));
        ASSERT_TRUE(svc.deleteAll());
        QStringList left;
        for (const QSqlRecord& r : s().rows(u("select Tno from teachers order by Tno desc"))) left << r.value(0).toString();
        // Both lists are sorted, so only the set of remaining staff numbers is compared.
        std::sort(left.begin(), left.end());
        QStringList want = c.remaining;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(left, want);
    }
}

// Two desktops import the same sheet: the second waits for the first and lists every row as already there.
TEST_P(StaffAccountsTest, ASecondImportOfTheSameSheetSkipsEveryRowAndSaysSo)
{
    const Sheet sheet = sheetOf({{u("用户"), u("教师姓名"), u("密码"), u("权限组")}, {u("3001"), u("赵文博"), u("z"), u("班主任")},
                                 {u("3002"), u("钱晓燕"), u("q"), u("科任教师")}});
    ASSERT_TRUE(StaffAccounts(s(), prompter).importAccountsSheet(sheet).ok);
    // A fresh service on the same database, as a second desktop would have.
    const auto again = StaffAccounts(s(), prompter).importAccountsSheet(sheet);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.inserted, 0);
    // The skipped rows are listed in sheet order with their row numbers and names.
    EXPECT_EQ(again.skipped, (QStringList{u("第2行  3001  赵文博"), u("第3行  3002  钱晓燕")}));
    EXPECT_EQ(count(s(), u("select count(*) from teachers where Tno in ('3001','3002')")), 2);
}

TEST_P(StaffAccountsTest, ExportNeverCarriesPasswords)
{
    QTemporaryDir dir;
    StaffAccounts svc(s(), prompter);
    // An empty list writes nothing and reports that no records were found.
    EXPECT_FALSE(svc.exportAccounts({}));
    EXPECT_EQ(prompter.shown().last().caption, u("教师资料"));
    EXPECT_EQ(prompter.lastText(), u("没能找到教师记录！"));

    s().exec(u("update teachers set 家庭电话='88620001', 短号='601', 电子邮箱='a@b.c' where Tno='1001'"));
    // The save-file question is answered with a path that has no extension, and .xlsx is added.
    prompter.answer(dir.filePath(u("OA系统教师用户记录")));
    ASSERT_TRUE(svc.exportAccounts(svc.listAccounts()));
    EXPECT_EQ(prompter.lastText(), u("数据已经成功保存"));
    const Sheet sheet = SheetReader::read(dir.filePath(u("OA系统教师用户记录.xlsx")));
    EXPECT_EQ(sheet.row(0), (QStringList{u("用户"), u("教师名单"), u("教师密码"), u("权限组"), u("家庭电话"),
                                                u("手机"), u("短号"), u("邮箱")}));
    ASSERT_EQ(sheet.rowCount(), 4);   // header and the three listed accounts, not the hidden one
    EXPECT_EQ(sheet.cell(1, 0), u("1001"));
    EXPECT_EQ(sheet.cell(1, 4), u("88620001"));
    // The mobile number is one already held for 1001 before the test.
    EXPECT_EQ(sheet.cell(1, 5), u("13800138001"));
    // The password column is present but empty in every exported row.
    for (int r = 1; r < 4; ++r) EXPECT_TRUE(sheet.cell(r, 2).isEmpty());
}

TEST_P(StaffAccountsTest, AddressBookUpdatesTheFirstAccountOfANameAndListsUnknownNames)
{
    addStaff(s(), u("2001"), u("张三"));
    // Two accounts share one name, to show that only the first, 2001, is updated.
    addStaff(s(), u("2002"), u("张三"));
    StaffAccounts svc(s(), prompter);
    // The rows are a known name, an unknown one, a name with a trailing blank that matches a
    // hidden account, an empty name that ends the import, and a row after it that is never
    // reached.
    const auto out = svc.importAddressBookSheet(sheetOf({{u("姓名"), u("家庭电话"), u("手机"), u("短号"), u("电子邮箱")},
                                                         {u("张三"), u("1"), u("13900000001"), u("61"), u("z@s.cn")},
                                                         {u("王五"), u("2"), u("3"), u("4"), u("5")},
                                                         {u("系统 "), u("9"), u("139"), QString(), QString()},
                                                         {QString(), u("ignored")},
                                                         {u("陈国华"), u("x")}}));
    EXPECT_TRUE(out.ok);
    // inserted counts the updated accounts: the first holder of the shared name and the hidden
    // account.
    EXPECT_EQ(out.inserted, 2);
    EXPECT_EQ(out.skipped, QStringList{u("不存在：王五")});
    EXPECT_EQ(prompter.lastText(), u("2 条通信录数据已经成功导入到数据库"));
    EXPECT_EQ(field(u("2001"), u("手机")), u("13900000001"));
    EXPECT_EQ(field(u("2001"), u("电子邮箱")), u("z@s.cn"));
    EXPECT_EQ(field(u("2002"), u("手机")), QString());
    EXPECT_EQ(field(u("9999"), u("家庭电话")), u("9"));   // hidden accounts are looked up too; trailing blank ignored
    EXPECT_EQ(field(u("1001"), u("家庭电话")), QString());   // after the empty name
}

TEST_P(StaffAccountsTest, AddressBookRefusesAValueTheColumnCannotHold)
{
    StaffAccounts svc(s(), prompter);
    // A 101-character value is too long for 家庭电话, and the row before it stays saved.
    const auto out = svc.importAddressBookSheet(sheetOf({{u("姓名")},
                                                         {u("陈国华"), u("1")},
                                                         {u("李慧敏"), QString(101, QLatin1Char('9'))}}));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.inserted, 1);
    EXPECT_TRUE(prompter.lastText().startsWith(u("第3行  李慧敏：【家庭电话】"))) << prompter.lastText().toStdString();
}

OA_INSTANTIATE_ENGINES(StaffAccountsTest);

// ---- personnel ----

class PersonnelTest : public StaffDbTest {};

TEST_P(PersonnelTest, HeadersMustBeRegisterFields)
{
    // An image column, a field that the import leaves out, and a real field name with a blank
    // inside.
    for (const char* bad : {"相片", "是否离职", "编 号"}) {
        SCOPED_TRACE(bad);
        prompter.clear();
        PersonnelImport imp(s(), prompter, clock);
        // loadSheet accepts any header, and only check judges it.
        ASSERT_TRUE(imp.loadSheet(sheetOf({{u("编号"), u("姓名"), u(bad)}, {u("1"), u("甲"), u("x")}}), u("p.csv")).ok);
        const auto out = imp.check();
        EXPECT_FALSE(out.ok);
        // The message starts with the trimmed bad header and lists the system fields one per line,
        // and the newline count pins how many are listed.
        EXPECT_TRUE(out.message.startsWith(u("表头【") + u(bad).trimmed() + u("】不是系统设定的字段,系统字段包括：\n\n编号\n姓名\n性别")))
            << out.message.toStdString();
        EXPECT_EQ(out.message.count(QLatin1Char('\n')), 2 + 39);
        EXPECT_FALSE(imp.saveEnabled());
    }
}

TEST_P(PersonnelTest, CheckReportsGenderAndLengthsAndTheSaveWritesEveryField)
{
    PersonnelImport imp(s(), prompter, clock);
    // The header holds every import field. The first data row gives each field its own name
    // followed by 值, except 性别, which is set to 女.
    QStringList header = PersonnelImport::fields();
    QList<QStringList> rows = {header};
    QStringList full;
    for (const QString& f : header) full << f + u("值");
    full[2] = u("女");
    rows << full;
    rows << QStringList{QString(), u("乙"), u("M")};                  // no staff number: still read
    // A 51-character fourth column overflows 出生日期.
    rows << QStringList{u("3"), u("丙"), QString(), QString(51, QLatin1Char('1'))};
    ASSERT_EQ(imp.loadSheet(sheetOf(rows), u("p.csv")).rows, 3);
    EXPECT_EQ(prompter.lastText(), u("一共3条记录，读完数据"));
    auto out = imp.check();
    EXPECT_EQ(out.problems, 2);
    // Results count file rows with the header as row 1, so the short row is row 3 and the overlong
    // one is row 4.
    EXPECT_EQ(imp.results(), (QStringList{u("文件检查结果"), u("3行，【性别】   M 不是男\\女或空"), u("4行，【出生日期】   超过50个字符")}));
    EXPECT_EQ(prompter.lastText(), u("一共3条记录，数据检查完毕,发现  2个数据有问题"));
    EXPECT_FALSE(imp.saveEnabled());

    rows[2][2] = u("男");
    rows[3][3] = u("1980-1-1");
    ASSERT_TRUE(imp.loadSheet(sheetOf(rows), u("p.csv")).ok);
    ASSERT_TRUE(imp.check().ok);
    // save asks for confirmation first, and true answers yes.
    prompter.answer(true);
    out = imp.save();
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(prompter.lastText(), u("一共3条记录，数据已经成功导入到数据库"));
    EXPECT_FALSE(imp.saveEnabled());   // a second press would register everyone twice
    const auto saved = s().rows(u("select * from Employee order by Id"));
    ASSERT_EQ(saved.size(), 3);
    for (const QString& f : header)
        EXPECT_EQ(fieldText(saved[0].value(f)), f == u("性别") ? u("女") : f + u("值")) << f.toStdString();
    // 是否离职 is written as an empty, non-null value, while 离职类型 is left null.
    EXPECT_EQ(saved[0].value(u("是否离职")).toString(), QString());
    EXPECT_FALSE(saved[0].value(u("是否离职")).isNull());
    EXPECT_EQ(fieldText(saved[1].value(u("身份证号码"))), QString());
    EXPECT_TRUE(saved[1].value(u("离职类型")).isNull());

    // A field without a column in the sheet is null.
    ASSERT_TRUE(imp.loadSheet(sheetOf({{u("姓名"), u("编号")}, {u("丁"), u("9")}}), u("q.csv")).ok);
    ASSERT_TRUE(imp.check().ok);
    prompter.answer(true);
    ASSERT_TRUE(imp.save().ok);
    const auto narrow = s().rows(u("select * from Employee where 编号='9'"));
    ASSERT_EQ(narrow.size(), 1);
    EXPECT_EQ(fieldText(narrow[0].value(u("姓名"))), u("丁"));
    EXPECT_TRUE(narrow[0].value(u("身份证号码")).isNull());
    EXPECT_EQ(fieldText(narrow[0].value(u("是否离职"))), QString());
}

TEST_P(PersonnelTest, SearchWhitelistsTheFieldAndBindsTheValue)
{
    // The doubled quote stores a name with an apostrophe, which the search below must handle as
    // plain text.
    s().exec(u("insert into Employee(编号,姓名,职务) values('2','O''Brien','教师'),('1','李四','班主任')"));
    PersonnelRegister reg(s(), prompter);
    bool ok = false;
    // The value is bound and matched inside the name, so its quote is ordinary text.
    EXPECT_EQ(reg.find(u("姓名"), u("'Bri"), &ok).size(), 1);
    EXPECT_TRUE(ok);
    // An empty value matches every row.
    EXPECT_EQ(reg.find(u("职务"), QString()).size(), 2);
    // A field name not on the register's list is refused, with ok false and a message naming it.
    EXPECT_TRUE(reg.find(u("姓名 like '%' or 1=1 --"), u("x"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(prompter.lastText(), u("没有这个字段：姓名 like '%' or 1=1 --"));
    // A value shaped to widen the where clause matches nothing, because it is bound as data.
    EXPECT_EQ(reg.find(u("姓名"), u("%' or '1'='1")).size(), 0);
}

TEST_P(PersonnelTest, ExportWritesTheFortyThreeColumnsAndClearingNeedsTheCode)
{
    // Two employees are inserted out of order, and only 2 has 离职类型 and 住房情况 set.
    s().exec(u("insert into Employee(编号,姓名,离职类型,住房情况) values('2','乙','调出','自有'),('1','甲',NULL,NULL)"));
    QTemporaryDir dir;
    PersonnelRegister reg(s(), prompter);
    prompter.answer(dir.filePath(u("OA系统员工表")));
    ASSERT_TRUE(reg.exportAll());
    const Sheet sheet = SheetReader::read(dir.filePath(u("OA系统员工表.xlsx")));
    ASSERT_EQ(sheet.row(0).size(), 43);
    EXPECT_EQ(sheet.row(0).mid(32, 4), (QStringList{u("是否离职"), u("离职类型"), u("离职时间"), u("教师资格证书编号")}));
    EXPECT_EQ(sheet.row(0).last(), u("住房情况"));
    EXPECT_EQ(sheet.cell(1, 1), u("甲"));   // ordered by 编号
    EXPECT_EQ(sheet.cell(2, 33), u("调出"));
    EXPECT_EQ(sheet.cell(2, 42), u("自有"));

    prompter.clear();
    // A wrong code stops clear before the yes/no question.
    prompter.answer(u("5071"));
    EXPECT_FALSE(reg.clear());
    EXPECT_EQ(prompter.shown().first().caption, u("员工数据会被删除，关系重大"));
    EXPECT_EQ(prompter.lastText(), u("密码错误！"));
    // The right code and then Yes clears every employee.
    prompter.answer(u("50715071")).answer(true);
    EXPECT_TRUE(reg.clear());
    EXPECT_EQ(prompter.lastText(), u("员工清除完毕！！！！！！！！！"));
    EXPECT_EQ(count(s(), u("select count(*) from Employee")), 0);
}

// Runs the personnel tests once per engine.
OA_INSTANTIATE_ENGINES(PersonnelTest);

}  // namespace
