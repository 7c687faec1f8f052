/*
 * Exercises the duty-roster import and its review on each database engine. DutyImport is driven in
 * the order loadSheet, check, save. The load fills a grid whose column 0 holds the sheet row
 * number. check lists bad dates and unknown names and enables the save only when nothing is wrong,
 * and a successful save writes one CalendarPlan entry per named person, then turns the save off.
 * setRepeatAnswer, called before save, decides in advance what happens when an already saved
 * roster is saved again, and DutyReview lists, totals and deletes the stored entries.
 */
#include "staff_support.h"

#include "registrar/staff/DutyImport.h"

#include <gtest/gtest.h>

using namespace oa;
using namespace oa::staff_test;

namespace {

class DutyTest : public StaffDbTest {
protected:
    // Counts every CalendarPlan row, whoever planned it.
    int entries() { return count(s(), u("select count(*) from CalendarPlan")); }
    QList<QStringList> roster()
    {
        // The wide row is padded with empty cells to 20 entries, so the name appended after them
        // sits at list index 20, which is the sheet's column 21.
        QStringList wide = {u("2026-9-3"), u("陈国华")};
        while (wide.size() < 20) wide << QString();
        wide << u("王五");   // column 21: neither checked nor imported
        // A header plus four data rows: one with three people, one with only a date, the wide row,
        // and one with a single person. Saving this roster yields 5 entries.
        return {{u("日期"), u("值班人1"), u("值班人2"), u("值班人3")},
                {u("2026-9-1"), u("陈国华"), u("李慧敏"), u("黄志强")},
                {u("2026-9-2")},
                wide,
                {u("2026-9-10"), u("李慧敏")}};
    }
};

TEST_P(DutyTest, LoadCheckAndSave)
{
    DutyImport imp(s(), prompter, clock);
    QList<QStringList> rows = roster();
    // The base header has 4 cells. Adding h5, h6 and the loop's h7 to h22 brings it to 22 cells,
    // so every cell of the wide row lies under a header.
    rows[0] << u("h5") << u("h6");
    for (int i = 6; i <= 21; ++i) rows[0] << QStringLiteral("h%1").arg(i + 1);   // a header wide enough for column 21
    ASSERT_TRUE(imp.loadSheet(sheetOf(rows), u("duty.csv")).ok);
    EXPECT_EQ(prompter.lastText(), u("一共4条记录，读完数据，数据中间不要空着的行和列"));
    // Grid column 0 holds the sheet row number, 2 for the first data row. Every sheet column
    // therefore shifts one place right, so list index 20 lands in grid column 21.
    EXPECT_EQ(imp.grid().cell(1, 0), u("2"));        // the sheet row
    EXPECT_EQ(imp.grid().cell(3, 21), u("王五"));
    ASSERT_TRUE(imp.check().ok) << imp.results().join(u("|")).toStdString();
    EXPECT_EQ(prompter.lastText(), u("一共4条记录，数据检查完毕,发现  0个数据有问题"));

    // An empty title and a time not written like 20:00 are each refused with a prompt. Neither
    // stores anything, and neither turns the save off.
    EXPECT_FALSE(imp.save(QString(), u("20:00"), u("张丽华")).ok);
    EXPECT_EQ(prompter.lastText(), u("请重新选择或输入值班内容！"));
    EXPECT_FALSE(imp.save(u("晚自修值班"), u("8点"), u("张丽华")).ok);
    EXPECT_EQ(prompter.lastText(), u("提示时间不正确：8点（例如 20:00）"));
    EXPECT_EQ(entries(), 0);

    const ImportOutcome out = imp.save(u("晚自修值班"), u("20:00"), u("张丽华"));
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    // The 5 entries are 3 from the first row, none from the date-only row, 1 from the wide row
    // (its column-21 name is dropped) and 1 from the last row.
    EXPECT_EQ(prompter.lastText(), u("一共5条记录，数据导入完毕"));   // 3 + none + 1 + 1
    EXPECT_FALSE(imp.saveEnabled());
    // After a save the save is off, so pressing it again stores nothing and the count stays 5.
    EXPECT_FALSE(imp.save(u("晚自修值班"), u("20:00"), u("张丽华")).ok);
    EXPECT_EQ(entries(), 5);
    EXPECT_EQ(count(s(), u("select count(*) from CalendarPlan where userName='王五'")), 0);

    const auto r = s().rows(u("select * from CalendarPlan where userName='黄志强'"));
    ASSERT_EQ(r.size(), 1);
    // One stored row shows the field mapping: the sheet date as text, the given time, a fixed plan
    // type, the title, and a fixed notice ending in <br> and the sender. The sender also becomes
    // the planner, and begindatetime combines the date and the time.
    EXPECT_EQ(fieldText(r[0].value(u("curDate"))), u("2026-9-1"));
    EXPECT_EQ(fieldText(r[0].value(u("beginTime"))), u("20:00"));
    EXPECT_EQ(fieldText(r[0].value(u("PlanType"))), u("值日值班"));
    EXPECT_EQ(fieldText(r[0].value(u("title"))), u("晚自修值班"));
    EXPECT_EQ(fieldText(r[0].value(u("planValue"))), u("请按学校具体要求值班!   <br>张丽华"));
    EXPECT_EQ(fieldText(r[0].value(u("planMan"))), u("张丽华"));
    EXPECT_EQ(toDateTime(r[0].value(u("begindatetime"))), QDateTime(QDate(2026, 9, 1), QTime(20, 0)));
}

// The same roster saved again under the same title: named first, nothing stored on No (the default), a
// headless run refuses unless told --again; another title is another duty and goes straight in.
TEST_P(DutyTest, ARosterSavedBeforeIsNamedBeforeItIsStoredAgain)
{
    // Each call builds a new import over the same roster, so only the database remembers earlier
    // saves. clear() drops answers left over from earlier calls, and the queued answers then feed
    // the prompts in order.
    auto saveOnce = [&](const QString& title, std::optional<bool> again, const QVariantList& answers) {
        DutyImport imp(s(), prompter, clock);
        EXPECT_TRUE(imp.loadSheet(sheetOf(roster()), u("duty.csv")).ok);
        EXPECT_TRUE(imp.check().ok);
        imp.setRepeatAnswer(again);
        prompter.clear();
        for (const QVariant& a : answers) prompter.answer(a);
        return imp.save(title, u("20:00"), u("张丽华"));
    };
    ASSERT_TRUE(saveOnce(u("晚自修值班"), std::nullopt, {}).ok);
    ASSERT_EQ(entries(), 5);

    // With no preset answer and nothing queued, the repeat question falls to its default of No.
    // The outcome is marked repeated, and the prompt counts the 5 matching entries.
    const ImportOutcome no = saveOnce(u("晚自修值班"), std::nullopt, {});
    EXPECT_TRUE(no.repeated);
    EXPECT_TRUE(prompter.lastText().startsWith(u("这张值班表已经保存过：“晚自修值班”中已有 5 条相同日期和人员的值班记录。")))
        << prompter.lastText().toStdString();
    EXPECT_EQ(entries(), 5);

    // A preset false refuses without asking and shows an error icon, as a headless run would.
    EXPECT_TRUE(saveOnce(u("晚自修值班"), false, {}).repeated);
    EXPECT_EQ(prompter.shown().last().icon, Prompter::Icon::Error);
    EXPECT_EQ(entries(), 5);

    // A queued Yes stores the roster a second time, bringing the total to 10. A different title is
    // not a repeat, so even a preset false lets it through.
    EXPECT_TRUE(saveOnce(u("晚自修值班"), std::nullopt, {true}).ok);
    EXPECT_EQ(entries(), 10);
    EXPECT_TRUE(saveOnce(u("周末值班"), false, {}).ok);
    EXPECT_EQ(entries(), 15);
}

TEST_P(DutyTest, CheckListsBadDatesAndUnknownNames)
{
    DutyImport imp(s(), prompter, clock);
    ASSERT_TRUE(imp.loadSheet(sheetOf({{u("日期"), u("值班人1"), u("值班人2")},
                                       {u("2026-9-1"), u("陈国华"), u("王五")},
                                       {u("9月2日"), u("李慧敏")},
                                       {u("2026-2-30"), QString(), u("陈国华 ")}}),
                              u("duty.csv"))
                    .ok);
    const ImportOutcome out = imp.check();
    EXPECT_FALSE(out.ok);
    // The unknown name is reported with its row's date, while each bad date carries its sheet row
    // number. An impossible calendar day also counts as not a date, and the trailing space after
    // the known name in that row is not flagged.
    EXPECT_EQ(imp.results(), (QStringList{u("文件检查结果"), u("2026-9-1  不存在：王五"), u("3行，   9月2日 不是日期"),
                                          u("4行，   2026-2-30 不是日期")}));
    EXPECT_EQ(prompter.lastText(), u("一共3条记录，数据检查完毕,发现  3个数据有问题"));
    EXPECT_FALSE(imp.saveEnabled());
}

TEST_P(DutyTest, ReviewFiltersByPlannerAndDateAndDeletes)
{
    // Three saves of the same roster: one by the first planner and two by admin under two titles,
    // 15 entries in all.
    for (const auto& [planner, title] : {std::pair{u("张丽华"), u("晚自修值班")}, std::pair{u("admin"), u("晚自修值班")},
                                         std::pair{u("admin"), u("领导值班")}}) {
        DutyImport imp(s(), prompter, clock);
        ASSERT_TRUE(imp.loadSheet(sheetOf(roster()), u("duty.csv")).ok);
        ASSERT_TRUE(imp.check().ok);
        ASSERT_TRUE(imp.save(title, DutyImport::defaultTime(), planner).ok);
    }
    // A review opened for one planner sees only that planner's titles and entries.
    DutyReview mine(s(), prompter, u("张丽华"));
    EXPECT_EQ(mine.refreshTitles(), QStringList{u("晚自修值班")});
    ASSERT_TRUE(mine.find(u("晚自修值班"), QString()));
    EXPECT_EQ(mine.rows().size(), 5);
    for (const QSqlRecord& r : mine.rows()) EXPECT_EQ(fieldText(r.value(u("planMan"))), u("张丽华"));
    EXPECT_TRUE(mine.deletesEnabled());
    // The date filter "9-1" matches both the first and the tenth day of the month, giving 3 + 1
    // rows.
    ASSERT_TRUE(mine.find(u("晚自修值班"), u("9-1")));
    EXPECT_EQ(mine.rows().size(), 4);   // 2026-9-1 ×3 and 2026-9-10
    // total replaces the listing with one row per person, holding that person's count in the title
    // field under the heading in grid column 2. The counts are 2, 2 and 1 for the roster's three
    // people, and total turns deletes off.
    ASSERT_TRUE(mine.total(u("晚自修值班")));
    EXPECT_FALSE(mine.deletesEnabled());
    EXPECT_EQ(mine.gridColumns()[2].second, u("值班总数"));
    ASSERT_EQ(mine.rows().size(), 3);
    QMap<QString, int> totals;
    for (const QSqlRecord& r : mine.rows()) totals[fieldText(r.value(u("userName")))] = r.value(u("title")).toInt();
    EXPECT_EQ(totals.value(u("陈国华")), 2);
    EXPECT_EQ(totals.value(u("李慧敏")), 2);
    EXPECT_FALSE(mine.deleteAll());   // deletes are off after counting

    DutyReview admin(s(), prompter, u("admin"));
    EXPECT_EQ(admin.refreshTitles().size(), 2);
    // Admin's total for the shared title is 4 for the person who appears twice in each roster,
    // double a single planner's count.
    ASSERT_TRUE(admin.total(u("晚自修值班")));
    for (const QSqlRecord& r : admin.rows())
        if (fieldText(r.value(u("userName"))) == u("陈国华")) EXPECT_EQ(r.value(u("title")).toInt(), 4);
    // find needs a title; without one it returns false and prompts.
    EXPECT_FALSE(admin.find(QString(), QString()));
    EXPECT_EQ(prompter.lastText(), u("还没选择标题 ，请重新输入"));

    // The date-only row stored nothing, so its day finds no rows, while the wide row's day finds
    // one.
    ASSERT_TRUE(mine.find(u("晚自修值班"), u("9-2")));
    ASSERT_EQ(mine.rows().size(), 0);
    ASSERT_TRUE(mine.find(u("晚自修值班"), u("9-3")));
    ASSERT_EQ(mine.rows().size(), 1);
    prompter.answer(true);
    // deleteOne asks for confirmation, naming the row's date and person, and removes only that
    // entry after Yes.
    ASSERT_TRUE(mine.deleteOne(0));
    EXPECT_TRUE(prompter.wasShown(u("你确定删除2026-9-3  陈国华 值班记录?")));
    EXPECT_TRUE(mine.rows().isEmpty());
    ASSERT_TRUE(mine.find(u("晚自修值班"), QString()));
    // A No to deleteAll keeps every entry. A Yes removes all of this planner's remaining entries
    // and leaves admin's 10.
    prompter.answer(false);
    EXPECT_FALSE(mine.deleteAll());
    prompter.answer(true);
    ASSERT_TRUE(mine.deleteAll());
    EXPECT_TRUE(mine.rows().isEmpty());
    EXPECT_EQ(entries(), 10);   // the admin's entries stay
}

OA_INSTANTIATE_ENGINES(DutyTest);

}  // namespace
