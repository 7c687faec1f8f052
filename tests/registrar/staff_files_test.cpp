// Damaged, empty and foreign files given to the staff imports: one clear message naming the file, nothing
// written, no crash.
#include "staff_support.h"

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

OA_INSTANTIATE_ENGINES(StaffFilesTest);

}  // namespace
