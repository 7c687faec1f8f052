/*
 * Exercises the pay-sheet import on each database engine, from loading through SMS sending to
 * review. PayrollImport is driven in the order loadSheet, check, save. The load skips the title
 * row and reads the header and the people below it. check enables the save only when the header
 * and every name and number pass, and save, after a confirmation prompt, stores one gongzi row per
 * person and item under a batch label and queues the pay texts. The texts go out afterwards
 * through the static sendTexts with an SmsGateway, textWentOut or finishTexts write the single
 * duanxinCount ledger row, and PayrollReview lists the stored batches and deletes one.
 */
#include "LoopbackGateway.h"
#include "staff_support.h"

#include "registrar/staff/PayrollImport.h"

#include <gtest/gtest.h>

using namespace oa;
using namespace oa::staff_test;
using oa::test::LoopbackGateway;

namespace {

// The pay date carries a time of day. The batch label keeps it (9:15:00), while the stored gongzi
// datetime keeps only the day.
const QDateTime kPayDate(QDate(2026, 9, 30), QTime(9, 15, 0));

// Title row, header row, people: the layout of a month's pay sheet.
QList<QStringList> paySheet(const QList<QStringList>& people,
                            const QStringList& header = {u("序号"), u("姓名"), u("基本工资"), u("扣款"), u("津贴")})
{
    // The first row is the sheet's title and is never read. The second is the header, whose column
    // 2 must be 姓名.
    QList<QStringList> rows = {{u("2026年9月工资表")}, header};
    rows += people;
    return rows;
}

class PayrollTest : public StaffDbTest {
protected:
    // gongzi holds one row per person and item, and duanxinCount is the SMS ledger.
    int payRows() { return count(s(), u("select count(*) from gongzi")); }
    int ledgerRows() { return count(s(), u("select count(*) from duanxinCount")); }
    // Loads and checks; true when the save became enabled.
    bool loadAndCheck(PayrollImport& imp, const QList<QStringList>& rows)
    {
        // The path includes directories, but the batch label keeps only the file name.
        EXPECT_TRUE(imp.loadSheet(sheetOf(rows), u("/tmp/九月工资.xls")).ok);
        return imp.check().ok;
    }
};

TEST_P(PayrollTest, SheetCellsLandOneColumnLeftAndOneRowUp)
{
    PayrollImport imp(s(), prompter, clock);
    ASSERT_TRUE(imp.loadSheet(sheetOf(paySheet({{u("1"), u("陈国华"), u("2000"), u("0"), u("300.5")},
                                                {u("2"), u("李慧敏"), u("1")},
                                                {u("3"), QString(), u("9")}})),
                              u("p.csv"))
                    .ok);
    EXPECT_TRUE(prompter.shown().isEmpty());   // the load shows nothing
    // Grid cells keep the rows' 0-based list positions. The header sits in grid row 1 and the
    // first person in row 2, so the cell at list index 4 is read back at grid (2, 4).
    EXPECT_EQ(imp.grid().cell(1, 1), u("姓名"));
    EXPECT_EQ(imp.grid().cell(2, 0), u("1"));
    EXPECT_EQ(imp.grid().cell(2, 1), u("陈国华"));
    EXPECT_EQ(imp.grid().cell(2, 4), u("300.5"));
    EXPECT_EQ(imp.grid().cell(0, 0), QString());   // the title is not read
    // The row without a name is not counted as a person. lastItemColumn is the header's last
    // column, 4.
    EXPECT_EQ(imp.people(), 2);
    EXPECT_EQ(imp.lastItemColumn(), 4);

    // An empty header over the free first column still loads the sheet.
    ASSERT_TRUE(imp.loadSheet(sheetOf(paySheet({{u("7"), u("陈国华"), u("1")}}, {QString(), u("姓名"), u("基本工资")})), u("p.csv")).ok);
    EXPECT_EQ(imp.grid().cell(2, 0), u("7"));
    EXPECT_EQ(imp.grid().cell(2, 2), u("1"));
}

TEST_P(PayrollTest, CheckRefusesAWrongHeaderAndListsUnknownNamesAndNonNumbers)
{
    PayrollImport imp(s(), prompter, clock);
    // A header of "姓 名" with a space fails the column-2 rule. The check returns false and shows an
    // error icon.
    EXPECT_FALSE(loadAndCheck(imp, paySheet({{u("1"), u("陈国华"), u("1")}}, {u("序号"), u("姓 名"), u("基本工资")})));
    EXPECT_EQ(prompter.lastText(), u("第一行第2列必须为  姓名"));
    EXPECT_EQ(prompter.shown().last().icon, Prompter::Icon::Error);

    prompter.clear();
    EXPECT_FALSE(loadAndCheck(imp, paySheet({{u("1"), u("陈国华"), u("2000"), u("0"), u("1")},
                                             {u("2"), u(" 王五 "), u("2000"), u("0"), u("1")},
                                             {u("3"), u("李慧敏"), u("两千"), QString(), u("1")}})));
    // Names are trimmed before lookup, so the space-padded unknown name is reported by its grid
    // row, 3. A non-number names its header item in brackets, while the empty cell in the same row
    // is not a fault.
    EXPECT_EQ(imp.results(), (QStringList{u("结果"), u("3行，   王五 查无此人"), u("4行，【基本工资】   两千 不是数字")}));
    EXPECT_EQ(prompter.lastText(), u("数据检查完毕,发现  2个数据有问题"));
    EXPECT_FALSE(imp.saveEnabled());

    // A trailing space after a known name and an empty item cell both pass, so the save is
    // enabled.
    EXPECT_TRUE(loadAndCheck(imp, paySheet({{u("1"), u("陈国华 "), u("2000"), QString(), u("1")}})));
    EXPECT_EQ(prompter.lastText(), u("数据检查完毕,发现  0个数据有问题"));
    EXPECT_TRUE(imp.saveEnabled());
}

TEST_P(PayrollTest, TheNoticeListsItemsThatDoNotRoundToZero)
{
    struct Case {
        const char* cell;
        bool shown;
    };
    // The cell is trimmed and read as a number; empty cells and non-numbers are never shown. A
    // number shows only if it does not round to zero: 0.4 and 0.5 stay out, while 1.5, 2.5, -0.6
    // and " 3 " go in.
    const Case cases[] = {{"0.4", false}, {"0.5", false}, {"2.5", true}, {"1.5", true}, {"-0.6", true},
                          {"0", false},   {"", false},     {"两千", false}, {" 3 ", true}};
    for (const Case& c : cases) EXPECT_EQ(PayrollImport::shownInText(u(c.cell)), c.shown) << c.cell;

    PayrollImport imp(s(), prompter, clock);
    ASSERT_TRUE(imp.loadSheet(sheetOf(paySheet({{u("1"), u("陈国华"), u("2000"), u("0"), u("300.5")},
                                                {u("2"), u("李慧敏"), u("0.4"), u("0.5"), u("2.5")}})),
                              u("p.csv"))
                    .ok);
    // composeText takes a grid row (2 is the first person) and a signer. Items keep their sheet
    // text, so 300.5 stays unrounded, and items that round to zero, such as 0, 0.4 and 0.5, are
    // left out.
    EXPECT_EQ(imp.composeText(2, u("李四")), u("陈国华本次工资发放明细表：基本工资:2000   津贴:300.5   ,请查收！【李四】"));
    EXPECT_EQ(imp.composeText(3, u("李四")), u("李慧敏本次工资发放明细表：津贴:2.5   ,请查收！【李四】"));
}

TEST_P(PayrollTest, SaveWithoutTextsWritesEveryItemOnceAndDisablesTheSave)
{
    PayrollImport imp(s(), prompter, clock);
    ASSERT_TRUE(loadAndCheck(imp, paySheet({{u("1"), u("陈国华"), u("2000"), QString(), u("300.5")},
                                            {u("2"), u("李慧敏"), u("1800"), u("20"), u("0")}})));
    prompter.clear();
    // Answering No to the save's question cancels it. No rows are stored and the save stays
    // enabled.
    prompter.answer(false);
    EXPECT_TRUE(imp.save({kPayDate, u("李四"), false}).cancelled);
    EXPECT_EQ(payRows(), 0);
    EXPECT_TRUE(imp.saveEnabled());

    prompter.answer(true);
    const ImportOutcome out = imp.save({kPayDate, u("李四"), false});
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    // The batch label joins "文件:", the file name, and the pay date with its time, 9:15:00 here.
    EXPECT_EQ(out.batch, u("文件:九月工资.xls2026-9-30 9:15:00"));
    EXPECT_EQ(prompter.lastText(), u("数据已经成功导入到数据库"));
    EXPECT_EQ(imp.results(), (QStringList{u("结果"), u("1、陈国华: 成功! "), u("2、李慧敏: 成功! ")}));
    EXPECT_FALSE(imp.saveEnabled());
    // The send flag was false, so no text is queued and no ledger row is written.
    EXPECT_TRUE(imp.pendingTexts().isEmpty());
    EXPECT_EQ(ledgerRows(), 0);

    const auto rows = s().rows(u("select * from gongzi order by id"));
    // Two people times three header items give 6 rows, in id order person by person. The first
    // person's empty cell, row 1, is stored as NULL rather than zero.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(fieldText(rows[0].value(u("Tname"))), u("陈国华"));
    EXPECT_EQ(fieldText(rows[0].value(u("xiangmu"))), u("基本工资"));
    EXPECT_DOUBLE_EQ(rows[0].value(u("gongzi")).toDouble(), 2000);
    EXPECT_TRUE(rows[1].value(u("gongzi")).isNull());   // an empty cell
    EXPECT_EQ(toDateTime(rows[0].value(u("datetime"))), QDateTime(QDate(2026, 9, 30), QTime(0, 0)));
    EXPECT_EQ(fieldText(rows[5].value(u("label"))), out.batch);

    // A second press does nothing.
    prompter.answer(true);
    // The save is off after a save, so another Yes stores nothing and the count stays 6.
    EXPECT_FALSE(imp.save({kPayDate, u("李四"), false}).ok);
    EXPECT_EQ(payRows(), 6);
}

// The same sheet loaded and saved again (a rerun after a doubtful save) is named first; No (the default)
// stores nothing, Yes stores it under a label of its own, so the review can delete either batch alone.
TEST_P(PayrollTest, ASheetSavedBeforeIsNamedAndARepeatGetsALabelOfItsOwn)
{
    // One person times three items, so each save of this sheet adds 3 rows.
    const auto sheet = paySheet({{u("1"), u("陈国华"), u("2000"), QString(), u("300.5")}});
    {
        PayrollImport first(s(), prompter, clock);
        ASSERT_TRUE(loadAndCheck(first, sheet));
        prompter.answer(true);
        ASSERT_TRUE(first.save({kPayDate, u("李四"), false}).ok);
    }
    ASSERT_EQ(payRows(), 3);

    PayrollImport again(s(), prompter, clock);
    ASSERT_TRUE(loadAndCheck(again, sheet));
    prompter.clear();
    prompter.answer(true);   // 你确定导入新数据吗 — then the repeat question gets no answer: No
    // The repeat is recognised by the earlier batch and its row count. The outcome is not ok but
    // repeated, nothing is stored, and the save stays enabled for a retry.
    const ImportOutcome refused = again.save({kPayDate, u("李四"), false});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.repeated);
    EXPECT_TRUE(prompter.lastText().startsWith(u("这张工资表已经保存过：批次“文件:九月工资.xls2026-9-30 9:15:00”有 3 条工资数据。")))
        << prompter.lastText().toStdString();
    EXPECT_EQ(payRows(), 3);
    EXPECT_TRUE(again.saveEnabled());

    // Yes to both questions stores the sheet again. Its label's time is one second later, 9:15:01,
    // so the two batches stay apart.
    prompter.answer(true).answer(true);
    const ImportOutcome repeated = again.save({kPayDate, u("李四"), false});
    ASSERT_TRUE(repeated.ok) << repeated.message.toStdString();
    EXPECT_EQ(repeated.batch, u("文件:九月工资.xls2026-9-30 9:15:01"));
    EXPECT_EQ(payRows(), 6);
    EXPECT_EQ(count(s(), u("select count(distinct label) from gongzi")), 2);

    // A headless run answers in advance: without --again it refuses.
    PayrollImport headless(s(), prompter, clock);
    ASSERT_TRUE(loadAndCheck(headless, sheet));
    // Presetting false answers the repeat question with No in advance, and the prompt ends with
    // the --again hint.
    headless.setRepeatAnswer(false);
    prompter.answer(true);
    const ImportOutcome cli = headless.save({kPayDate, u("李四"), false});
    EXPECT_TRUE(cli.repeated);
    EXPECT_TRUE(prompter.lastText().endsWith(u("没有再保存。要再保存一次，请加 --again。")));
    EXPECT_EQ(payRows(), 6);
}

TEST_P(PayrollTest, AFailingSaveLeavesNoHalfBatch)
{
    PayrollImport imp(s(), prompter, clock);
    ASSERT_TRUE(loadAndCheck(imp, paySheet({{u("1"), u("陈国华"), u("2000")}, {u("2"), u("李慧敏"), u("1800")}},
                                           {u("序号"), u("姓名"), u("基本工资")})));
    // The table refuses the second person's row.
    s().execRaw(GetParam() == Engine::SQLite
                    ? u("CREATE TRIGGER refuse BEFORE INSERT ON gongzi WHEN NEW.Tname='李慧敏' BEGIN SELECT RAISE(ABORT,'refused'); END")
                    : u("CREATE FUNCTION refuse_fn() RETURNS trigger AS $$ BEGIN IF NEW.Tname='李慧敏' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql;"
                        "CREATE TRIGGER refuse BEFORE INSERT ON gongzi FOR EACH ROW EXECUTE FUNCTION refuse_fn()"));
    prompter.answer(true);
    const ImportOutcome out = imp.save({kPayDate, u("李四"), false});
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.message.startsWith(u("保存失败，没有保存任何工资数据："))) << out.message.toStdString();
    // None of the first person's rows remain, so the failed insert took the whole batch with it,
    // and the save stays enabled.
    EXPECT_EQ(payRows(), 0);
    EXPECT_TRUE(imp.saveEnabled());   // nothing was saved: the member may try again
}

TEST_P(PayrollTest, TextsGoOutAfterTheSaveWithOneLedgerRow)
{
    // The SMS account stored in varset appears as reg and pwd in the gateway request.
    s().exec(u("update varset set vname='acct', vname1='pw' where name='发送短信账号'"));
    LoopbackGateway gw;
    // The loopback gateway replies "0,ok" to each request, and that reply is echoed in each result
    // line.
    gw.setAnswer("0,ok");
    PayrollImport imp(s(), prompter, clock);
    ASSERT_TRUE(loadAndCheck(imp, paySheet({{u("1"), u("陈国华"), u("2000"), u("0"), u("1")},
                                            {u("2"), u("黄志强"), u("1800"), u("0"), u("0")}})));
    prompter.clear();
    prompter.answer(true).answer(true);   // the save's question, then the preview
    const ImportOutcome out = imp.save({kPayDate, u("李四"), true});
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(prompter.shown().size(), 3);
    // The second prompt is the preview, giving how many texts will go out and the first one in
    // full.
    EXPECT_EQ(prompter.shown()[1].text,
              u("将给2位员工发送工资短信，第一条是：\n\n陈国华本次工资发放明细表：基本工资:2000   津贴:1   ,请查收！【李四】\n\n确定保存并发送吗？"));
    // The pay is stored during save, before any request reaches the gateway; texts leave only
    // through sendTexts.
    EXPECT_EQ(payRows(), 6);            // stored before any text
    EXPECT_EQ(gw.requestCount(), 0);
    ASSERT_EQ(imp.pendingTexts().size(), 2);
    // Each queued text carries the person's mobile number from the staff table; the second person
    // has none.
    EXPECT_EQ(imp.pendingTexts()[0].phone, u("13800138001"));
    EXPECT_EQ(imp.pendingTexts()[1].phone, QString());   // no mobile: sent with an empty number

    SmsGateway gateway(gw.address(), 3000);
    QStringList lines;
    // sendTexts calls the callback once for each text it tries, passing the index, the result line
    // and whether it succeeded, and returns the tally.
    const PayTextTally tally = PayrollImport::sendTexts(gateway, imp.smsAccount(), imp.pendingTexts(),
                                                        [&](int, const QString& l, bool) { lines << l; });
    EXPECT_EQ(tally.sent, 2);
    EXPECT_EQ(lines, (QStringList{u("1、陈国华:  0,ok"), u("2、黄志强:  0,ok")}));
    ASSERT_EQ(gw.requestLines().size(), 2);
    // The account, the phone and the UTF-8 percent-encoded text travel in the query string of a
    // POST.
    EXPECT_TRUE(gw.requestLines()[0].startsWith("POST /sdkhttp/sendsms.aspx?reg=acct&pwd=pw&sourceadd=&phone=13800138001&content=%E9%99%88"));
    // finishTexts shows the totals and writes the single ledger row with its type, the sender, the
    // IP and the send time.
    imp.finishTexts(tally, u("李四"), u("192.168.100.1"));
    EXPECT_EQ(prompter.lastText(), u("短信发送完毕：成功 2 条，失败 0 条"));
    const auto ledger = s().rows(u("select * from duanxinCount"));
    ASSERT_EQ(ledger.size(), 1);
    EXPECT_EQ(fieldText(ledger[0].value(u("类型"))), u("工资短信"));
    EXPECT_EQ(fieldText(ledger[0].value(u("发送人"))), u("李四"));
    EXPECT_EQ(fieldText(ledger[0].value(u("发送IP"))), u("192.168.100.1"));
    EXPECT_EQ(toDateTime(ledger[0].value(u("发送时间"))), imp.sendTime());
}

TEST_P(PayrollTest, AnUnreachableGatewayEndsTheRunAndNamesWhoGotNoText)
{
    // A refused number is that text's failure and the run goes on; a gateway that cannot be reached ends the
    // run there (each further text would wait out the same timeout), naming everyone left without a text.
    addStaff(s(), u("1004"), u("张丽华"), u("138abc"));
    PayrollImport imp(s(), prompter, clock);
    ASSERT_TRUE(loadAndCheck(imp, paySheet({{u("1"), u("张丽华"), u("1")}, {u("2"), u("陈国华"), u("2000")},
                                            {u("3"), u("黄志强"), u("5")}},
                                           {u("序号"), u("姓名"), u("基本工资")})));
    prompter.answer(true).answer(true);
    ASSERT_TRUE(imp.save({kPayDate, u("李四"), true}).ok);
    SmsGateway closed(QStringLiteral("127.0.0.1:%1").arg(LoopbackGateway::closedPort()), 3000);
    QStringList lines;
    QList<bool> sent;
    const PayTextTally tally = PayrollImport::sendTexts(closed, imp.smsAccount(), imp.pendingTexts(),
                                                        [&](int, const QString& l, bool ok) { lines << l; sent << ok; });
    // All three texts count as failed, including the third person's, which was never tried, and
    // stopped is set. notSent lists the two people after the bad number.
    EXPECT_EQ(tally.sent, 0);
    EXPECT_EQ(tally.failed, 3);
    EXPECT_TRUE(tally.stopped);
    EXPECT_EQ(tally.notSent, (QStringList{u("陈国华"), u("黄志强")}));
    EXPECT_EQ(sent, (QList<bool>{false, false}));   // 黄志强 was not tried
    // The callback ran only for the two texts that were tried.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], u("1、张丽华:  发送失败：手机号码不正确：138abc"));
    EXPECT_TRUE(lines[1].startsWith(u("2、陈国华:  发送失败：无法连接短信网关"))) << lines[1].toStdString();
    imp.finishTexts(tally, u("李四"), u("192.168.100.1"));
    // With no text sent, no ledger row is written. The final prompt names the connection failure
    // and everyone left without a text.
    EXPECT_EQ(ledgerRows(), 0);   // nothing went out
    EXPECT_TRUE(prompter.lastText().startsWith(u("短信网关连接失败，发送已停止（无法连接短信网关")))
        << prompter.lastText().toStdString();
    EXPECT_TRUE(prompter.lastText().endsWith(u("已发出 0 条，以下 2 人没有收到短信：陈国华、黄志强")))
        << prompter.lastText().toStdString();
    EXPECT_EQ(payRows(), 3);   // the pay stays stored
}

TEST_P(PayrollTest, AGatewayThatStopsAnsweringMidRunKeepsTheLedgerRowOfWhatWentOut)
{
    s().exec(u("update varset set vname='acct', vname1='pw' where name='发送短信账号'"));
    LoopbackGateway gw;
    gw.setAnswer("0,ok");
    PayrollImport imp(s(), prompter, clock);
    ASSERT_TRUE(loadAndCheck(imp, paySheet({{u("1"), u("陈国华"), u("2000")}, {u("2"), u("黄志强"), u("1800")},
                                            {u("3"), u("李慧敏"), u("1")}},
                                           {u("序号"), u("姓名"), u("基本工资")})));
    prompter.answer(true).answer(true);
    ASSERT_TRUE(imp.save({kPayDate, u("李四"), true}).ok);
    // A 500 ms timeout keeps the hanging request short.
    SmsGateway gateway(gw.address(), 500);
    QStringList lines;
    int ledgerAfterFirst = -1;
    const PayTextTally tally = PayrollImport::sendTexts(gateway, imp.smsAccount(), imp.pendingTexts(),
                                                        [&](int i, const QString& l, bool ok) {
                                                            lines << l;
                                                            // textWentOut runs after each successful text, so
                                                            // the ledger row exists as soon as the first text is
                                                            // out.
                                                            if (ok) imp.textWentOut(u("李四"), u("192.168.100.1"));
                                                            if (i == 0) {
                                                                ledgerAfterFirst = ledgerRows();
                                                                // After the first text the gateway stops answering,
                                                                // so the second request times out and ends the run.
                                                                gw.setMode(LoopbackGateway::Mode::Hang);
                                                            }
                                                        });
    // The row is stored the moment the first text went out, so a run cut off later still counts.
    EXPECT_EQ(ledgerAfterFirst, 1);
    EXPECT_EQ(tally.sent, 1);
    EXPECT_TRUE(tally.stopped);
    EXPECT_EQ(tally.notSent, (QStringList{u("黄志强"), u("李慧敏")}));
    // Two requests reached the gateway; the third person was never tried.
    EXPECT_EQ(gw.requestCount(), 2);   // the third was never tried
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], u("2、黄志强:  发送失败：短信网关在1秒内没有回答"));
    imp.finishTexts(tally, u("李四"), u("192.168.100.1"));
    EXPECT_EQ(ledgerRows(), 1);   // one row per save, not a second one at the end
    EXPECT_TRUE(prompter.lastText().endsWith(u("已发出 1 条，以下 2 人没有收到短信：黄志强、李慧敏")))
        << prompter.lastText().toStdString();
}

TEST_P(PayrollTest, ReviewListsTwentyBatchesNewestFirstAndDeletesOne)
{
    // Inserts 22 batches of two rows each, labelled 1 to 22 in insertion order.
    for (int i = 1; i <= 22; ++i)
        s().exec(u("insert into gongzi(Tname,xiangmu,gongzi,label) values('陈国华','基本工资',1,:l),('李慧敏','基本工资',2,:l)"),
                 {{u("l"), QStringLiteral("文件:%1.xls").arg(i)}});
    PayrollReview review(s(), prompter);
    const QStringList batches = review.refreshBatches();
    // The list keeps only the 20 newest, 22 down to 3, so batches 1 and 2 are left out.
    ASSERT_EQ(batches.size(), 20);
    EXPECT_EQ(batches.first(), u("文件:22.xls"));
    EXPECT_EQ(batches.last(), u("文件:3.xls"));
    // find needs a batch and returns false for an empty one.
    EXPECT_FALSE(review.find(QString()));
    ASSERT_TRUE(review.find(u("文件:22.xls")));
    EXPECT_EQ(review.rows().size(), 2);
    prompter.answer(true);
    // deleteShown asks first and, on Yes, removes the shown batch's 2 rows. That leaves 42 of the
    // 44 rows and makes batch 21 the newest.
    ASSERT_TRUE(review.deleteShown());
    EXPECT_TRUE(prompter.wasShown(u("你确定删除数据吗吗？？？")));
    EXPECT_TRUE(review.rows().isEmpty());
    EXPECT_EQ(review.refreshBatches().first(), u("文件:21.xls"));
    EXPECT_EQ(count(s(), u("select count(*) from gongzi")), 42);
}

OA_INSTANTIATE_ENGINES(PayrollTest);

}  // namespace
