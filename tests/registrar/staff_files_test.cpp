// Damaged, empty and foreign files given to the staff imports: one clear message naming the file, nothing
// written, no crash.
#include "staff_support.h"

#include "registrar/imports/framework/ImportPipeline.h"
#include "registrar/staff/DutyImport.h"
#include "registrar/staff/PayrollImport.h"
#include "registrar/staff/PersonnelImport.h"
#include "registrar/staff/StaffAccounts.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::staff_test;

namespace {

class StaffFilesTest : public StaffDbTest {};

TEST_P(StaffFilesTest, DamagedOrEmptyFilesAreRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString roster = oa::test::fixture(u("imports/roster.xlsx"));   // a sheet in another layout
    for (const char* name : {"imports/corrupt.xlsx", "imports/truncated.xlsx", "imports/encrypted.xlsx", "imports/empty.xlsx"}) {
        const QString path = oa::test::fixture(u(name));
        const QString file = QFileInfo(path).fileName();
        SCOPED_TRACE(name);
        const bool empty = file == u("empty.xlsx");
        {
            prompter.clear();
            PersonnelImport imp(s(), prompter, clock);
            EXPECT_FALSE(imp.loadFile(path).ok);
            EXPECT_TRUE(prompter.lastText().contains(file)) << prompter.lastText().toStdString();
        }
        {
            prompter.clear();
            PayrollImport imp(s(), prompter, clock);
            EXPECT_FALSE(imp.loadFile(path).ok);
            EXPECT_TRUE(prompter.lastText().contains(file)) << prompter.lastText().toStdString();
        }
        {
            prompter.clear();
            DutyImport imp(s(), prompter, clock);
            EXPECT_FALSE(imp.loadFile(path).ok);
            EXPECT_TRUE(prompter.lastText().contains(file)) << prompter.lastText().toStdString();
        }
        {
            prompter.clear();
            StaffAccounts acc(s(), prompter);
            EXPECT_FALSE(acc.importAccountsFile(path).ok);
            EXPECT_FALSE(acc.importAddressBookFile(path).ok);
            if (!empty) EXPECT_TRUE(prompter.lastText().contains(file)) << prompter.lastText().toStdString();
        }
    }
    // A roster given to the payroll import: B2 is not 姓名.
    PayrollImport pay(s(), prompter, clock);
    pay.loadFile(roster);
    EXPECT_FALSE(pay.check().ok);
    EXPECT_EQ(prompter.lastText(), u("第一行第2列必须为  姓名"));
    // … and to the duty import: its first column holds no dates.
    DutyImport duty(s(), prompter, clock);
    ASSERT_TRUE(duty.loadFile(roster).ok);
    EXPECT_FALSE(duty.check().ok);
    EXPECT_EQ(count(s(), u("select count(*) from gongzi")) + count(s(), u("select count(*) from CalendarPlan")) +
                  count(s(), u("select count(*) from Employee")),
              0);
    EXPECT_EQ(count(s(), u("select count(*) from teachers")), 4);
}

// The load steps belong to the family: a staff import driven through ImportTab (as the command line and the
// window frame drive every import) reads its own layout, not the roster layout the base reads by default.
TEST_P(StaffFilesTest, EachImportReadsItsOwnLayoutThroughTheFamilysLoad)
{
    QTemporaryDir dir;
    const QString pay = writeCsv(dir, u("工资.csv"), {{u("2026年9月")},
                                                      {u("序号"), u("姓名"), u("基本工资")},
                                                      {u("1"), u("陈国华"), u("2000")}});
    const QString staff = writeCsv(dir, u("员工.csv"), {{u("编号"), u("姓名")}, {QString(), u("李慧敏")}});
    const QString duty = writeCsv(dir, u("值班.csv"), {{u("日期"), u("值班人1")}, {u("2026-9-1"), u("陈国华")}});
    PayrollImport payroll(s(), prompter, clock);
    PersonnelImport personnel(s(), prompter, clock);
    DutyImport roster(s(), prompter, clock);
    struct Case {
        ImportTab* tab;
        QString path;
        int row, column;   // grid cell of the first person's name
        QString name;
        QString message;   // what the load says (the payroll load is silent)
    };
    const Case cases[] = {{&payroll, pay, 2, 1, u("陈国华"), QString()},
                          {&personnel, staff, 1, 2, u("李慧敏"), u("一共1条记录，读完数据")},
                          {&roster, duty, 1, 2, u("陈国华"), u("一共1条记录，读完数据，数据中间不要空着的行和列")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompter.clear();
        ImportTab& tab = *c.tab;
        const ImportOutcome out = tab.loadFile(c.path);
        ASSERT_TRUE(out.ok) << out.message.toStdString();
        EXPECT_EQ(out.rows, 1);
        EXPECT_EQ(tab.grid().cell(c.row, c.column), c.name);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(tab.filePath(), c.path);
    }
    EXPECT_TRUE(payroll.check().ok) << prompter.lastText().toStdString();
}

OA_INSTANTIATE_ENGINES(StaffFilesTest);

}  // namespace
