// The change log: search by prefix for the current year, suspect rows, export to .xlsx, emptying it.
#include "scores_support.h"
#include "support/WindowChild.h"

#include "common/sheets/SheetReader.h"
#include "registrar/scores/ChangeLog.h"
#include "registrar/scores/TFChangejilu.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace oa;
using namespace oa::scoretest;
using oa::test::child;

namespace {

// Builds on ScoreTest, so s() and prompter exist once the base SetUp has run.
class ChangeLogTest : public ScoreTest {
protected:
    void SetUp() override
    {
        // The base setup must run first so the session exists before log rows are written.
        ScoreTest::SetUp();
        // Oldest first: same computer; an import's row (no entering computer); a bulk removal; another year.
        add(QDateTime(QDate(2026, 10, 1), QTime(8, 0)), kYear, kExam, u("陈老师"), u("陈一"), kSubject, 85, 90, u("DESK-A"), u("DESK-A"));
        add(QDateTime(QDate(2026, 10, 2), QTime(8, 0)), kYear, kExam, u("陈老师"), u("李二"), u("数学开卷"), 70, QVariant(), u("DESK-A"), QString());
        add(QDateTime(QDate(2026, 10, 3), QTime(8, 0)), kYear, u("期末考试"), u("陈主任"), u("初一级  01班  "), u("语文"), 0, 0, u("DESK-C"), u("批量删除"));
        add(QDateTime(QDate(2026, 10, 4), QTime(8, 0)), kYear, kExam, u("李老师"), u("王三"), kSubject, 60, 61.5, u("DESK-B"), u("DESK-A"));
        // This is the only row of year 2025-2026, and the year filter cases rely on it.
        add(QDateTime(QDate(2025, 10, 4), QTime(8, 0)), u("2025-2026"), kExam, u("李老师"), u("王三"), kSubject, 50, 51, u("DESK-B"), u("DESK-B"));
    }
    // Passes the fields in order to writeChangeLog. An empty oldcomputer marks an imported row,
    // and QVariant() as newmark leaves the new mark missing.
    void add(const QDateTime& when, const QString& years, const QString& exam, const QString& teacher, const QString& student,
             const QString& subject, const QVariant& oldmark, const QVariant& newmark, const QString& computer,
             const QString& oldcomputer)
    {
        writeChangeLog(s(), {when, years, exam, teacher, student, subject, oldmark, newmark, computer, oldcomputer});
    }
    // Collects students in the order rows() returns them, so comparisons also check the
    // newest-first order.
    static QStringList students(const ChangeLog& log)
    {
        QStringList out;
        for (const auto& r : log.rows()) out << r.student;
        return out;
    }
};

}  // namespace

// Filter fields run year, exam, subject, teacher, student. Each is a prefix match within the year:
// 陈 finds 陈老师 and 陈主任, and 期末 finds 期末考试. Results are newest first (10-4 down to 10-1).
TEST_P(ChangeLogTest, FiltersMatchByPrefixWithinTheYearNewestFirst)
{
    ChangeLog log(s(), prompter);
    struct Case {
        ChangeLogFilter f;
        QStringList expected;
    };
    const QList<Case> cases{
        {{kYear, {}, {}, {}, {}}, {u("王三"), u("初一级  01班  "), u("李二"), u("陈一")}},
        {{kYear, {}, kSubject, {}, {}}, {u("王三"), u("李二"), u("陈一")}},   // 数学 also finds 数学开卷
        {{kYear, {}, {}, u("陈"), {}}, {u("初一级  01班  "), u("李二"), u("陈一")}},
        {{kYear, u("期末"), {}, {}, {}}, {u("初一级  01班  ")}},
        {{kYear, {}, {}, {}, u("王")}, {u("王三")}},
        {{u("2025-2026"), {}, {}, {}, {}}, {u("王三")}},
    };
    for (const Case& c : cases) {
        log.query(c.f);
        EXPECT_EQ(students(log), c.expected);
    }
}

TEST_P(ChangeLogTest, AChangeIsSuspectWhenAnotherComputerMadeIt)
{
    ChangeLog log(s(), prompter);
    log.query({kYear, {}, {}, {}, {}});
    QList<bool> suspect;
    for (const auto& r : log.rows()) suspect << ChangeLog::suspect(r);
    // A row is suspect when computer differs from oldcomputer. Newest first: DESK-B over DESK-A,
    // 批量删除, empty (import), then DESK-A over DESK-A, which is not suspect.
    EXPECT_EQ(suspect, (QList<bool>{true, true, true, false}));   // other desk, bulk removal, import, same desk
    // Day and hour are not zero-padded. Column 5 is the new mark, and 李二's missing mark gives an
    // empty string.
    EXPECT_EQ(ChangeLog::cellText(log.rows()[0], 0), QStringLiteral("2026-10-4 8:00:00"));
    EXPECT_EQ(ChangeLog::cellText(log.rows()[0], 5), QStringLiteral("61.5"));
    EXPECT_EQ(ChangeLog::cellText(log.rows()[2], 5), QString());
    ChangeLogModel m(log);
    // The model paints suspect rows yellow in column 3 and gives no background otherwise.
    EXPECT_EQ(m.index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
    EXPECT_FALSE(m.index(3, 3).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(m.headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), u("录入电脑"));
}

TEST_P(ChangeLogTest, TheExportWritesTitlesRowsAndMarksSuspectRows)
{
    QTemporaryDir dir;
    ChangeLog log(s(), prompter);
    ChangeLogFilter none{QStringLiteral("2024-2025"), {}, {}, {}, {}};
    // A year with no rows refuses before asking for a file name.
    EXPECT_FALSE(log.exportRows(none));
    EXPECT_EQ(prompter.lastText(), u("没有发现数据，不能成功导出 ！"));

    log.close();
    // An empty answer to the file prompt counts as cancelling, and nothing is exported.
    prompter.answer(QVariant(QString()));   // cancelled
    EXPECT_FALSE(log.exportRows({kYear, {}, {}, {}, {}}));
    const QString chosen = dir.filePath(u("修改记录.xlsx"));
    prompter.answer(chosen);
    ASSERT_TRUE(log.exportRows({kYear, {}, {}, {}, {}}));
    EXPECT_EQ(prompter.lastText(), u("数据已经成功导出并保存"));
    EXPECT_FALSE(QFileInfo::exists(chosen + QStringLiteral(".xlsx")));   // the name is not doubled
    const Sheet sheet = SheetReader::read(chosen);
    // Layout: a title in row 0, column 2; headers in row 1; four data rows newest first, with the
    // suspect mark in column 9.
    EXPECT_EQ(sheet.cell(0, 2), u("记录如下"));
    EXPECT_EQ(sheet.row(1), ChangeLog::titles());
    ASSERT_EQ(sheet.rowCount(), 6);
    EXPECT_EQ(sheet.cell(2, 1), u("李老师"));
    EXPECT_EQ(sheet.cell(2, 4), QStringLiteral("60"));
    EXPECT_EQ(sheet.cell(2, 9), u("疑"));
    EXPECT_EQ(sheet.cell(3, 7), u("批量删除"));
    EXPECT_EQ(sheet.cell(3, 9), u("疑"));
    EXPECT_EQ(sheet.cell(4, 9), u("疑"));
    EXPECT_EQ(sheet.cell(5, 9), QString());
    EXPECT_EQ(sheet.cell(5, 8), kExam);

    // A name without an extension gets .xlsx appended.
    prompter.answer(dir.filePath(u("日志")));
    ASSERT_TRUE(log.exportRows({kYear, {}, {}, {}, {}}));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u("日志.xlsx"))));
    // A path in a missing folder fails, and the message names the file.
    prompter.answer(dir.filePath(u("没有的文件夹/日志.xlsx")));
    EXPECT_FALSE(log.exportRows({kYear, {}, {}, {}, {}}));
    EXPECT_TRUE(prompter.lastText().contains(u("日志.xlsx"))) << prompter.lastText().toStdString();
}

TEST_P(ChangeLogTest, OnlyAdministratorsEmptyTheLogOfEveryYear)
{
    // Whether clearing is allowed follows the second field: with 教导处 the button is hidden,
    // clearAll refuses, and all 5 rows remain.
    TFChangejilu office(s(), prompter, {u("张丽华"), u("教导处"), u("DESK-B")});
    EXPECT_FALSE(child<QPushButton>(office, "ButtonClear")->isVisibleTo(&office));
    EXPECT_FALSE(office.service().clearAll(u("教导处")));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscoreJilu")), 5);

    TFChangejilu w(s(), prompter, {u("管理员"), u("系统管理"), u("DESK-A")});
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), u("成绩修改记录"));
    EXPECT_TRUE(child<QPushButton>(w, "ButtonClear")->isVisibleTo(&w));
    // The year box is locked to kYear, so the opening search shows only that year's 4 rows.
    EXPECT_FALSE(child<QComboBox>(w, "cbxYears")->isEnabled());
    EXPECT_EQ(child<QComboBox>(w, "cbxYears")->currentText(), kYear);
    EXPECT_EQ(w.model()->rowCount(), 4);   // searched once on opening
    child<QLineEdit>(w, "EditTeacher")->setText(u("李"));
    QTest::mouseClick(child<QPushButton>(w, "ButtonQuery"), Qt::LeftButton);
    EXPECT_EQ(w.model()->rowCount(), 1);

    // No scripted answer counts as No, so the log keeps all 5 rows.
    QTest::mouseClick(child<QPushButton>(w, "ButtonClear"), Qt::LeftButton);   // No
    EXPECT_EQ(prompter.lastText(), u("你确定清除所有更改记录吗？？？"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscoreJilu")), 5);
    prompter.answer(true);
    QTest::mouseClick(child<QPushButton>(w, "ButtonClear"), Qt::LeftButton);
    EXPECT_EQ(prompter.lastText(), u("数据清除成功!!!"));
    // Clearing removes all 5 rows, the 2025-2026 row included, and the grid refreshes to empty.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscoreJilu")), 0);
    EXPECT_EQ(w.model()->rowCount(), 0);
}

OA_INSTANTIATE_ENGINES(ChangeLogTest);
