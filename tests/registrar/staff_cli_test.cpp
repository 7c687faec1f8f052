// The headless staff imports: the same services as the windows, printed, with an exit status.
#include "LoopbackGateway.h"
#include "staff_support.h"

#include "registrar/shell/ImportCli.h"
#include "registrar/imports/samples/SampleSheets.h"

#include <gtest/gtest.h>

using namespace oa;
using namespace oa::staff_test;
using oa::test::LoopbackGateway;

namespace {

// Runs the command-line import entry against a fresh staff database for each engine. Its standard
// output and error text are captured in strings, so each test can check both the exit status and
// what was printed.
class StaffCliTest : public StaffDbTest {
protected:
    void SetUp() override
    {
        // The base setup must run first, because db, s() and the connection URL used below exist
        // only after it.
        StaffDbTest::SetUp();
        const ConnectionUrl url = db->url();
        // The CLI takes a single database argument. A SQLite run passes the file path after
        // "sqlite:". The other engine reuses the shared server URL and picks this test's own
        // schema with a query parameter.
        database = url.engine == Engine::SQLite ? u("sqlite:") + url.path : oa::test::pgUrl() + u("?schema=") + url.schema;
        // The sample workbooks are written into the temporary directory, where sample() finds them
        // by id.
        writeSampleSheets(dir.path());
        // Each sample staff member gets a staff number and a mobile number built from its index,
        // so index 0 gives "700" and "13900000000". These are the people the sample sheets name,
        // so name lookups during the checks succeed.
        for (int i = 0; i < sampleStaff().size(); ++i)
            addStaff(s(), QStringLiteral("70%1").arg(i), sampleStaff()[i], QStringLiteral("1390000000%1").arg(i));
    }
    // Maps an id such as "accounts" to accounts.xlsx inside the temporary directory.
    QString sample(const char* id) const { return dir.filePath(QString::fromUtf8(id) + u(".xlsx")); }
    int run(QStringList args)
    {
        // Both buffers are emptied so that each call's assertions see only that run's text.
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        args.prepend(u("registrar"));
        args.prepend(database);
        args.prepend(u("--database"));
        // After the three prepends the list starts --database, <url>, registrar. Moving index 2 to
        // 0 gives registrar, --database, <url>, followed by the test's own arguments.
        args.move(2, 0);   // the program first
        const int rc = runImportCli(args, o, e);
        // QTextStream buffers its writes, so without these flushes out and err could still be
        // missing text when the assertions read them.
        o.flush();
        e.flush();
        return rc;
    }
    QTemporaryDir dir;
    QString database, out, err;
};

TEST_P(StaffCliTest, AccountsAndAddressBookWriteOnlyWithSave)
{
    EXPECT_EQ(run({u("--import"), u("staff"), sample("accounts")}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(u("数据已经成功导入到数据库")));
    // Staff numbers starting with 300 are the accounts sheet's people. The count is 0 after the
    // dry run and 3 once --save is given.
    EXPECT_EQ(count(s(), u("select count(*) from teachers where Tno like '300%'")), 0);
    EXPECT_EQ(run({u("--import"), u("staff"), u("--save"), sample("accounts")}), 0) << err.toStdString();
    EXPECT_EQ(count(s(), u("select count(*) from teachers where Tno like '300%'")), 3);

    EXPECT_EQ(run({u("--import"), u("addressbook"), u("--save"), sample("address-book")}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(u("3 条通信录数据已经成功导入到数据库"))) << out.toStdString();
}

TEST_P(StaffCliTest, PersonnelAndDuty)
{
    EXPECT_EQ(run({u("--import"), u("personnel"), u("--save"), sample("personnel")}), 0) << err.toStdString();
    EXPECT_EQ(count(s(), u("select count(*) from Employee")), 3);

    // Saving a duty sheet without --title and --sender is refused with status 2 and a message on
    // the error stream, and nothing is stored.
    EXPECT_EQ(run({u("--import"), u("duty"), u("--save"), sample("duty")}), 2);
    EXPECT_TRUE(err.contains(u("保存值日值班需要 --title 和 --sender")));
    EXPECT_EQ(run({u("--import"), u("duty"), u("--save"), u("--title"), u("晚自修值班"), u("--sender"), u("张丽华"), sample("duty")}), 0)
        << err.toStdString();
    EXPECT_TRUE(out.contains(u("条记录，数据导入完毕")));
    // planMan holds the --sender value, so a count above zero shows that the saved entries carry
    // it.
    EXPECT_GT(count(s(), u("select count(*) from CalendarPlan where planMan='张丽华'")), 0);

    // A sheet whose date cell is not a date fails its check with status 1. The row-by-row result
    // goes to standard output, naming sheet row 2 and the bad text.
    const QString bad = writeCsv(dir, u("bad.csv"), {{u("日期"), u("值班人1")}, {u("明天"), u("陈国华")}});
    EXPECT_EQ(run({u("--import"), u("duty"), bad}), 1);
    EXPECT_TRUE(out.contains(u("2行，   明天 不是日期")));
}

TEST_P(StaffCliTest, PayrollTextsOnlyWithSendSms)
{
    LoopbackGateway gw;
    gw.setAnswer("ok");
    qputenv("OA_SMS_GATEWAY", gw.address().toUtf8());
    // Giving --send-sms without --save is a usage error with status 2, and the gateway is never
    // contacted.
    EXPECT_EQ(run({u("--import"), u("payroll"), u("--send-sms"), sample("payroll")}), 2);   // needs --save
    // A plain --save stores the pay but sends no text and writes no ledger row. The batch label is
    // the file name followed by the --date value and a 0:00:00 time.
    EXPECT_EQ(run({u("--import"), u("payroll"), u("--save"), u("--date"), u("2026-9-30"), sample("payroll")}), 0) << err.toStdString();
    EXPECT_EQ(gw.requestCount(), 0);
    EXPECT_EQ(count(s(), u("select count(*) from duanxinCount")), 0);
    EXPECT_TRUE(out.contains(u("批次：文件:payroll.xlsx2026-9-30 0:00:00")));
    // The same sheet for the same day again: refused unless --again, which stores it under a label of its own.
    const int paid = count(s(), u("select count(*) from gongzi"));
    // Reusing the same sheet and date without --again gives status 1, a hint naming --again on the
    // error stream, and an unchanged gongzi count.
    EXPECT_EQ(run({u("--import"), u("payroll"), u("--save"), u("--date"), u("2026-9-30"), sample("payroll")}), 1);
    EXPECT_TRUE(err.contains(u("要再保存一次，请加 --again。"))) << err.toStdString();
    EXPECT_EQ(count(s(), u("select count(*) from gongzi")), paid);
    // With --again the label's time moves on by one second to 0:00:01, which keeps the new batch
    // distinct, and the row count doubles.
    EXPECT_EQ(run({u("--import"), u("payroll"), u("--save"), u("--again"), u("--date"), u("2026-9-30"), sample("payroll")}), 0)
        << err.toStdString();
    EXPECT_TRUE(out.contains(u("批次：文件:payroll.xlsx2026-9-30 0:00:01")));
    EXPECT_EQ(count(s(), u("select count(*) from gongzi")), 2 * paid);

    // A new date with --send-sms sends one text per person in the sheet, three here. The whole run
    // writes one ledger row.
    EXPECT_EQ(run({u("--import"), u("payroll"), u("--save"), u("--send-sms"), u("--sender"), u("李四"), u("--date"), u("2026-10-31"),
                   sample("payroll")}), 0)
        << err.toStdString();
    EXPECT_EQ(gw.requestCount(), 3);
    EXPECT_TRUE(out.contains(u("短信发送完毕：成功 3 条，失败 0 条")));
    EXPECT_EQ(count(s(), u("select count(*) from duanxinCount")), 1);

    // With the gateway pointed at a port nothing listens on, the run ends with status 4 and adds
    // no ledger row. The variable is removed afterwards so that later runs do not inherit it.
    qputenv("OA_SMS_GATEWAY", QStringLiteral("127.0.0.1:%1").arg(LoopbackGateway::closedPort()).toUtf8());
    EXPECT_EQ(run({u("--import"), u("payroll"), u("--save"), u("--send-sms"), u("--sender"), u("李四"), u("--date"), u("2026-11-30"),
                   sample("payroll")}), 4);
    EXPECT_EQ(count(s(), u("select count(*) from duanxinCount")), 1);
    qunsetenv("OA_SMS_GATEWAY");

    // Marking the SMS module as unused in varset turns --send-sms into a usage error with status
    // 2.
    s().exec(u("update varset set vname1='不使用' where name='选用系统模块' and vname='手机短信'"));
    EXPECT_EQ(run({u("--import"), u("payroll"), u("--save"), u("--send-sms"), u("--sender"), u("李四"), sample("payroll")}), 2);
    EXPECT_TRUE(err.contains(u("学校没有使用手机短信模块")));

    // The first CSV row is read as a title and the second as the header. A header of "姓 名" with a
    // space fails the column-2 rule.
    const QString wrong = writeCsv(dir, u("wrong.csv"), {{u("标题")}, {u("序号"), u("姓 名"), u("基本工资")}, {u("1"), u("陈国华"), u("1")}});
    EXPECT_EQ(run({u("--import"), u("payroll"), wrong}), 1);
    EXPECT_TRUE(err.contains(u("第一行第2列必须为  姓名")));
}

// Every staff sheet saved from the command line leaves one login record of the operating-system user; a run
// without --save leaves none.
TEST_P(StaffCliTest, EveryHeadlessSaveIsRecordedOnce)
{
    // The login record names the operating-system user, taken here from USER. Records are counted
    // by that user number and the command-line login type.
    qputenv("USER", "office3");
    const auto logins = [this] {
        return count(s(), u("select count(*) from logindata where userno='office3' and loginType='命令行导入'"));
    };
    struct Case {
        const char* kind;
        const char* sample;
        QStringList extra;
    };
    const QList<Case> cases = {
        {"staff", "accounts", {}},
        {"addressbook", "address-book", {}},
        {"personnel", "personnel", {}},
        {"payroll", "payroll", {u("--date"), u("2026-9-30")}},
        {"duty", "duty", {u("--title"), u("晚自修值班"), u("--sender"), u("张丽华")}},
    };
    // expected counts the --save runs so far. Each case first runs without --save and must leave
    // the count unchanged, then runs with --save and must raise it by exactly one, ending at five.
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each case's extra options come before --save, and the sheet path stays the last
        // argument.
        const QStringList args = QStringList{u("--import"), u(c.kind)} + c.extra;
        EXPECT_EQ(run(args + QStringList{sample(c.sample)}), 0) << err.toStdString();
        EXPECT_EQ(logins(), expected) << "no --save";
        EXPECT_EQ(run(args + QStringList{u("--save"), sample(c.sample)}), 0) << err.toStdString();
        EXPECT_EQ(logins(), ++expected);
    }
}

// Instantiates every TEST_P above once for each database engine.
OA_INSTANTIATE_ENGINES(StaffCliTest);

}  // namespace
