// Two roster lists side by side: copying numbers across by name, checking, duplicates, blanks, clearing and
// pushing the numbers into the stored score rows.
#include "support/Fakes.h"
#include "import_support.h"
#include "support/WindowChild.h"

#include "registrar/imports/NumberReconciliation.h"
#include "registrar/imports/framework/ImportWidgets.h"
#include "registrar/imports/TFTongBianHaoHeDui.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace oa;
using namespace oa::import_test;
using oa::test::child;

namespace {

// Decodes UTF-8 literals so the Chinese names, grades, classes and expected prompt texts compare
// as QString values.
QString u(const char* s) { return QString::fromUtf8(s); }
// Year of the left list; svc() pairs it with kG1 on the left, while the right list uses kYear with
// kG2.
const QString kLast = QStringLiteral("2025-2026");
const QString kG1 = QStringLiteral("初一级");
const QString kG2 = QStringLiteral("初二级");

// The fixture is parameterised by database engine through GetParam(), so each TEST_P runs once for
// every engine OA_INSTANTIATE_ENGINES registers.
class ReconciliationTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        // Each test gets a fresh database for its engine, and fillLists seeds it before any
        // student is added.
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(s());
    }
    // Every helper and the service share this one session, so rows inserted by add() are seen by
    // the next query without reopening anything.
    Session& s() { return db->session(); }
    // Inserts one students row with 是否离校 set to ''. The number is a QVariant, so passing
    // QVariant() stores NULL while u("") stores an empty string; the blanks test needs both kinds.
    void add(const QString& year, const QString& grade, const QString& cls, int number, const QString& name, const QVariant& tyb)
    {
        s().exec(QStringLiteral("insert into students(Years,grade,class,Number,Uname,tongyibianhao,是否离校) values(:y,:g,:c,:n,:u,:t,'')"),
                 {{QStringLiteral("y"), year}, {QStringLiteral("g"), grade}, {QStringLiteral("c"), cls}, {QStringLiteral("n"), number},
                  {QStringLiteral("u"), name}, {QStringLiteral("t"), tyb}});
    }
    // Reads one student's number by year and name only. It suits names that are unique in that
    // year; where a name repeats across grades (赵六 below), the test queries with the grade as
    // well.
    QString numberOf(const QString& year, const QString& name)
    {
        return fieldText(s().scalar(QStringLiteral("select tongyibianhao from students where Years=:y and Uname=:u"),
                                    {{QStringLiteral("y"), year}, {QStringLiteral("u"), name}}));
    }
    // Last year's 初一级 on the left, this year's 初二级 on the right.
    NumberReconciliation& svc()
    {
        // Built lazily on first use, so rows added earlier in a test are already there. A test can
        // still move either side with setLeft/setRight on the same instance.
        if (!rec) {
            rec = std::make_unique<NumberReconciliation>(s(), prompter);
            rec->setLeft(kLast, kG1);
            rec->setRight(kYear, kG2);
        }
        return *rec;
    }

    // Owns the database and its session; it must outlive rec, which holds that session.
    std::unique_ptr<oa::test::SchoolDatabase> db;
    // Supplies scripted answers to confirmations and records every message shown, so tests assert
    // on texts, captions and order.
    ScriptedPrompter prompter;
    std::unique_ptr<NumberReconciliation> rec;
};

}  // namespace

// Without query() every command refuses before asking anything: four calls give exactly four
// messages, all the same text and caption, and no confirmation appears.
TEST_P(ReconciliationTest, EveryCommandNeedsAQueryFirst)
{
    EXPECT_FALSE(svc().copyToRight());
    EXPECT_FALSE(svc().checkLeft());
    EXPECT_FALSE(svc().clearRight());
    EXPECT_FALSE(svc().pushToScores());
    ASSERT_EQ(prompter.shown().size(), 4);
    for (const Shown& sh : prompter.shown()) {
        EXPECT_EQ(sh.text, u("请先查询学生记录！"));
        EXPECT_EQ(sh.caption, u("学生资料"));
    }
}

// Traces the threshold. 100 on the left and 80 found on the right leaves 20 missing, exactly a
// fifth, so the copy runs. With 生0 deleted, 79 are found and 21 are missing, more than a fifth, so
// it refuses.
TEST_P(ReconciliationTest, CopyStopsWhenMoreThanAFifthOfTheNamesAreMissing)
{
    // 100 on the left; 80 of them on the right, then 79.
    for (int i = 0; i < 100; ++i) add(kLast, kG1, u("01班"), i + 1, u("生%1").arg(i), u("N%1").arg(i));
    for (int i = 0; i < 80; ++i) add(kYear, kG2, u("01班"), i + 1, u("生%1").arg(i), QVariant());
    svc().query();
    EXPECT_EQ(svc().left().rows.size(), 100);
    EXPECT_EQ(svc().right().rows.size(), 80);
    // Scripts a yes for the confirmation. The recorded texts are then that confirmation followed
    // by the result message, which carries the count 80.
    prompter.answer(true);
    EXPECT_EQ(svc().copyToRight(), 80);
    EXPECT_EQ(prompter.texts(), (QStringList{u("严重警告：你确定 把 左边 学生列表 中 的统编号 按姓名 复制 到右边 吗？？？"),
                                             u("80个学生统编号成功复制！请手工 处理同名学生的统编号！")}));
    EXPECT_EQ(numberOf(kYear, u("生7")), u("N7"));

    // Removing one right-hand student and blanking every number means the second attempt finds 79
    // names and starts with nothing written.
    s().exec(QStringLiteral("delete from students where Years=:y and Uname=:u"), {{QStringLiteral("y"), kYear}, {QStringLiteral("u"), u("生0")}});
    s().exec(QStringLiteral("update students set tongyibianhao=''"));
    // Queries again so the lists reflect the deletion, and clears the recorded texts so only the
    // refusal is counted.
    svc().query();
    prompter.clear();
    EXPECT_FALSE(svc().copyToRight());
    ASSERT_EQ(prompter.shown().size(), 1) << "refused before asking";
    EXPECT_EQ(prompter.shown().first().text, u("复制终止：请认真检查是否为同一届学生资料！"));
    EXPECT_EQ(prompter.shown().first().caption, u("学生资料"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where tongyibianhao<>''")), 0) << "nothing written";
}

// Traces the name rule. 陈一 and 赵六 appear once on each side and get A1 and A5. 李二 is on the right
// twice and keeps 'old'. 王五 is on the left twice and is skipped. That makes 2 copied.
TEST_P(ReconciliationTest, CopyOnlyWhereOneNamesakeOnEachSide)
{
    add(kLast, kG1, u("01班"), 1, u("陈一"), u("A1"));
    add(kLast, kG1, u("01班"), 2, u("李二"), u("A2"));
    add(kLast, kG1, u("02班"), 1, u("王五"), u("A3"));
    add(kLast, kG1, u("02班"), 2, u("王五"), u("A4"));
    add(kLast, kG1, u("02班"), 3, u("赵六"), u("A5"));
    add(kYear, kG2, u("01班"), 1, u("陈一"), QVariant());
    add(kYear, kG2, u("01班"), 2, u("李二"), u("old"));
    add(kYear, kG2, u("01班"), 3, u("李二"), u("old"));
    add(kYear, kG2, u("02班"), 1, u("王五"), QVariant());
    add(kYear, kG2, u("02班"), 2, u("赵六"), QVariant());
    // Another grade of this year does not count as the right list.
    add(kYear, kG1, u("01班"), 1, u("赵六"), QVariant());
    svc().query();
    prompter.answer(true);
    EXPECT_EQ(svc().copyToRight(), 2);
    EXPECT_EQ(prompter.lastText(), u("2个学生统编号成功复制！请手工 处理同名学生的统编号！"));
    EXPECT_EQ(numberOf(kYear, u("陈一")), u("A1"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where Years=:y and tongyibianhao='old'"), {{QStringLiteral("y"), kYear}}), 2)
        << "two namesakes on the right get nothing";
    EXPECT_EQ(numberOf(kYear, u("王五")), QString()) << "a name twice on the left is skipped";
    EXPECT_EQ(fieldText(s().scalar(QStringLiteral("select tongyibianhao from students where Years=:y and grade=:g and Uname=:u"),
                                   {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), kG2}, {QStringLiteral("u"), u("赵六")}})),
              u("A5"));
    EXPECT_EQ(fieldText(s().scalar(QStringLiteral("select tongyibianhao from students where Years=:y and grade=:g and Uname=:u"),
                                   {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), kG1}, {QStringLiteral("u"), u("赵六")}})),
              QString());
    // Five rows means the right list was re-read after the copy: the kG2 students of kYear, with
    // the kG1 赵六 left out.
    EXPECT_EQ(svc().right().rows.size(), 5) << "the lists are queried again";

    // Declining writes nothing.
    s().exec(QStringLiteral("update students set tongyibianhao='' where Years=:y"), {{QStringLiteral("y"), kYear}});
    // A no at the confirmation makes copyToRight return false, and 陈一 stays blank.
    prompter.answer(false);
    EXPECT_FALSE(svc().copyToRight());
    EXPECT_EQ(numberOf(kYear, u("陈一")), QString());
}

// 李二 holds A2 on the left and B2 on the right. 黄三 also differs, yet only 李二's message appears, so
// the check ends at the first mismatch.
TEST_P(ReconciliationTest, CheckStopsAtTheFirstDifferentNumber)
{
    add(kLast, kG1, u("01班"), 1, u("陈一"), u("A1"));
    add(kLast, kG1, u("01班"), 2, u("李二"), u("A2"));
    add(kLast, kG1, u("01班"), 3, u("黄三"), u("A3"));
    add(kYear, kG2, u("01班"), 1, u("陈一"), u("A1"));
    add(kYear, kG2, u("01班"), 2, u("李二"), u("B2"));
    add(kYear, kG2, u("01班"), 3, u("黄三"), u("B3"));
    svc().query();
    EXPECT_EQ(svc().checkLeft(), 1);
    EXPECT_EQ(prompter.texts(), QStringList{u("01班  李二统编号相同的学生姓名不同！")});

    // Aligning 李二 and 黄三 with the left numbers leaves no difference, so the check returns false
    // and shows only the no-anomaly message.
    s().exec(QStringLiteral("update students set tongyibianhao=:t where Uname=:u and Years=:y"),
             {{QStringLiteral("t"), u("A2")}, {QStringLiteral("u"), u("李二")}, {QStringLiteral("y"), kYear}});
    s().exec(QStringLiteral("update students set tongyibianhao=:t where Uname=:u and Years=:y"),
             {{QStringLiteral("t"), u("A3")}, {QStringLiteral("u"), u("黄三")}, {QStringLiteral("y"), kYear}});
    prompter.clear();
    EXPECT_FALSE(svc().checkLeft());
    EXPECT_EQ(prompter.texts(), QStringList{u("未有发现异常数据！")});
}

// Duplicates are searched in the left year across grades: D1 held by 陈一 and 李二 is listed. D2 held
// twice by 黄三 is not, the two empty numbers are not, and the kYear row with D1 does not count.
TEST_P(ReconciliationTest, DuplicatesAreNumbersHeldByMoreThanOneName)
{
    add(kLast, kG1, u("01班"), 1, u("陈一"), u("D1"));
    add(kLast, kG2, u("01班"), 1, u("李二"), u("D1"));      // another grade, same year: listed
    add(kLast, kG1, u("01班"), 2, u("黄三"), u("D2"));
    add(kLast, kG1, u("02班"), 2, u("黄三"), u("D2"));      // the same name twice: not listed
    add(kLast, kG1, u("02班"), 3, u("空一"), u(""));
    add(kLast, kG1, u("02班"), 4, u("空二"), u(""));
    add(kYear, kG1, u("01班"), 1, u("他人"), u("D1"));      // another year: not counted
    svc().query();
    svc().showDuplicates();
    QStringList names;
    for (const QSqlRecord& r : svc().left().rows) names << fieldText(r.value(QStringLiteral("Uname")));
    // Sorted because the test asserts membership, not the order the service returns.
    names.sort();
    EXPECT_EQ(names, (QStringList{u("李二"), u("陈一")}));
    // Showing duplicates closes the right list rather than leaving it with rows.
    EXPECT_FALSE(svc().right().open);
}

TEST_P(ReconciliationTest, BlanksAreEmptyOrNullAndNamesakesAreWithinYearAndGrade)
{
    // The single quote in the year checks that the year reaches the queries intact.
    const QString year = u("2025'26");
    add(year, kG1, u("01班"), 1, u("陈一"), u(""));
    add(year, kG1, u("01班"), 2, u("李二"), QVariant());
    add(year, kG1, u("01班"), 3, u("黄三"), u("X"));
    add(year, kG1, u("02班"), 1, u("黄三"), u("Y"));
    add(year, kG2, u("01班"), 1, u("陈一"), u(""));
    auto& r = svc();
    r.setLeft(year, kG1);
    r.setRight(year, kG2);
    // Works without query(). The left side holds 陈一 ('') and 李二 (NULL), so 2 rows; the right side
    // holds the kG2 陈一 with '', so 1 row.
    r.showBlanks();
    EXPECT_EQ(r.left().rows.size(), 2);
    EXPECT_EQ(r.right().rows.size(), 1);
    // Namesakes are counted within one year and grade: 黄三 appears in 01班 and 02班 of kG1, giving 2
    // left rows. 陈一 appears once in each grade, so the right side is empty.
    r.queryNamesakes();
    ASSERT_EQ(r.left().rows.size(), 2);
    EXPECT_EQ(fieldText(r.left().rows[0].value(QStringLiteral("Uname"))), u("黄三"));
    EXPECT_EQ(r.right().rows.size(), 0);
}

TEST_P(ReconciliationTest, ClearRightEmptiesTheRightList)
{
    add(kLast, kG1, u("01班"), 1, u("陈一"), u("A1"));
    add(kYear, kG2, u("01班"), 1, u("陈一"), u("B1"));
    add(kYear, kG2, u("01班"), 2, u("李二"), u("B2"));
    // With the right list closed, clearRight refuses with the same message as before any query.
    svc().showDuplicates();   // closes the right list
    EXPECT_FALSE(svc().clearRight());
    EXPECT_EQ(prompter.lastText(), u("请先查询学生记录！"));
    svc().query();
    prompter.answer(true);
    EXPECT_TRUE(svc().clearRight());
    // mid(1) skips the earlier refusal, leaving the confirmation and then the success message.
    EXPECT_EQ(prompter.texts().mid(1), (QStringList{u("你确定 清空 【学籍号】数据 ？？？"), u("【学籍号】数据成功清空...")}));
    // Both kYear rows of the right list are blanked, while the left list's kLast number stays A1.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where Years=:y and tongyibianhao=''"), {{QStringLiteral("y"), kYear}}), 2);
    EXPECT_EQ(numberOf(kLast, u("陈一")), u("A1"));
}

// Each of the six score rows differs from 陈一's student row in at most one of grade, class, number
// or name. Only the two exact copies change to NEW; the other four keep OLD.
TEST_P(ReconciliationTest, PushChangesOnlyScoreRowsOfExactStudents)
{
    add(kLast, kG1, u("01班"), 1, u("陈一"), u("NEW"));
    // Every score row is written for year kLast and exam kExam with number 'OLD'.
    auto score = [&](const QString& grade, const QString& cls, int number, const QString& name) {
        s().exec(QStringLiteral("insert into stuscore(Years,grade,class,Number,Uname,TestName,subject,score,tongyibianhao) "
                                "values(:y,:g,:c,:n,:u,:t,:s,90,'OLD')"),
                 {{QStringLiteral("y"), kLast}, {QStringLiteral("g"), grade}, {QStringLiteral("c"), cls}, {QStringLiteral("n"), number},
                  {QStringLiteral("u"), name}, {QStringLiteral("t"), kExam}, {QStringLiteral("s"), u("语文")}});
    };
    score(kG1, u("01班"), 1, u("陈一"));
    score(kG1, u("01班"), 1, u("陈一"));
    score(kG1, u("02班"), 1, u("陈一"));
    score(kG1, u("01班"), 2, u("陈一"));
    score(kG2, u("01班"), 1, u("陈一"));
    score(kG1, u("01班"), 1, u("陈二"));
    svc().query();
    prompter.answer(true);
    EXPECT_EQ(svc().pushToScores(), 2);
    EXPECT_EQ(prompter.texts().first(), u("严重警告：你确定 把 左边 学生列表 中 的统编号更新到Registrar当中吗？"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where tongyibianhao='NEW'")), 2);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where tongyibianhao='OLD'")), 4);
}

TEST_P(ReconciliationTest, WindowPath)
{
    add(kLast, kG1, u("01班"), 1, u("陈一"), u("A1"));
    add(kLast, kG1, u("01班"), 2, u("李二"), u("A2"));
    add(kYear, kG2, u("01班"), 1, u("陈一"), QVariant());
    add(kYear, kG2, u("01班"), 2, u("李二"), QVariant());
    TFTongBianHaoHeDui w(s(), prompter);
    // w lives on the stack, so delete-on-close must be off, or closing would free it twice.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1200, 600);
    w.show();
    EXPECT_EQ(w.windowTitle(), u("学籍号核对"));
    // Both year boxes open on kYear, so the left year is switched to kLast before querying.
    EXPECT_EQ(child<QComboBox>(w, "cbxYearsLeft")->currentText(), kYear);
    EXPECT_EQ(child<QComboBox>(w, "cbxYearsRight")->currentText(), kYear);
    // Copying before Query shows the same refusal as the service-level tests.
    QTest::mouseClick(child<QPushButton>(w, "ButtonCopy"), Qt::LeftButton);
    EXPECT_EQ(prompter.lastText(), u("请先查询学生记录！"));

    child<QComboBox>(w, "cbxYearsLeft")->setCurrentText(kLast);
    child<QComboBox>(w, "cbxGradeLeft")->setCurrentText(kG1);
    child<QComboBox>(w, "cbxGradeRight")->setCurrentText(kG2);
    QTest::mouseClick(child<QPushButton>(w, "ButtonQuery"), Qt::LeftButton);
    EXPECT_EQ(child<QTableView>(w, "DBGridLeft")->model()->rowCount(), 2);
    EXPECT_EQ(child<QLabel>(w, "LabelCountRight")->text(), u("共 2 人"));
    prompter.answer(true);
    QTest::mouseClick(child<QPushButton>(w, "ButtonCopy"), Qt::LeftButton);
    EXPECT_EQ(prompter.lastText(), u("2个学生统编号成功复制！请手工 处理同名学生的统编号！"));
    // The cast gives numberColumn(); the ASSERT stops the test before a null model is used.
    auto* modelRight = qobject_cast<ReconciliationModel*>(child<QTableView>(w, "DBGridRight")->model());
    ASSERT_NE(modelRight, nullptr);
    const int col = modelRight->numberColumn();
    EXPECT_EQ(child<QTableView>(w, "DBGridRight")->model()->index(1, col).data().toString(), u("A2"));

    // A hand edit on the right is written at once; the check then stops at that student.
    ASSERT_TRUE(modelRight->setData(modelRight->index(1, col), u("Z9"), Qt::EditRole));
    EXPECT_EQ(numberOf(kYear, u("李二")), u("Z9"));
    QTest::mouseClick(child<QPushButton>(w, "ButtonCheck"), Qt::LeftButton);
    EXPECT_EQ(prompter.lastText(), u("01班  李二统编号相同的学生姓名不同！"));
    // The check also selects the offending row, row 1 (李二), in the left grid.
    EXPECT_EQ(child<QTableView>(w, "DBGridLeft")->selectionModel()->selectedRows().value(0).row(), 1);

    QTest::mouseClick(child<QPushButton>(w, "ButtonBlanks"), Qt::LeftButton);
    // Every kG2 student of kYear now has a number (A1 and Z9), so the blanks view shows no right
    // rows.
    EXPECT_EQ(child<QTableView>(w, "DBGridRight")->model()->rowCount(), 0);
    QTest::mouseClick(child<QPushButton>(w, "ButtonDuplicates"), Qt::LeftButton);
    // Showing duplicates closes the right list, so its grid is empty.
    EXPECT_EQ(child<QTableView>(w, "DBGridRight")->model()->rowCount(), 0);
}

OA_INSTANTIATE_ENGINES(ReconciliationTest);

// Comparing 学籍号 is the window's purpose: a whole 19-character number is shown in both lists, never cut to
// "G442026010…"; a long free-text value stops at the cap, elided, and shows whole in its tooltip.
TEST_P(ReconciliationTest, WholeNumbersShowAndLongTextIsElidedWithTooltip)
{
    const QString number = u("G44202601012345678X");
    // The width assertions below rely on this length.
    ASSERT_EQ(number.size(), 19);
    // Repeated four times so the address is longer than the column cap allows.
    const QString address = QString(u("广东省某某市某某区某某街道某某路")).repeated(4);
    add(kLast, kG1, u("01班"), 1, u("陈一"), number);
    add(kYear, kG2, u("01班"), 1, u("陈一"), number);
    // No WHERE clause: every student row gets the long address.
    s().exec(QStringLiteral("update students set jiatingdizhi=:a"), {{QStringLiteral("a"), address}});
    TFTongBianHaoHeDui w(s(), prompter);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1200, 600);
    w.show();
    w.findChild<QComboBox*>(QStringLiteral("cbxYearsLeft"))->setCurrentText(kLast);
    w.findChild<QComboBox*>(QStringLiteral("cbxGradeLeft"))->setCurrentText(kG1);
    w.findChild<QComboBox*>(QStringLiteral("cbxGradeRight"))->setCurrentText(kG2);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("ButtonQuery")), Qt::LeftButton);
    for (const char* name : {"DBGridLeft", "DBGridRight"}) {
        // Labels any failure with the grid it came from, since both grids run the same checks.
        SCOPED_TRACE(name);
        auto* grid = w.findChild<QTableView*>(QString::fromLatin1(name));
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->model()->rowCount(), 1);
        int numberColumn = -1, addressColumn = -1;
        // Columns are found by their header caption rather than a fixed index.
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString caption = grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            if (caption == u("学籍号")) numberColumn = c;
            if (caption == u("家庭地址")) addressColumn = c;
        }
        ASSERT_GE(numberColumn, 0);
        ASSERT_GE(addressColumn, 0);
        EXPECT_EQ(grid->model()->index(0, numberColumn).data().toString(), number);
        // Wider than a column of the default width: it shows whole only when the column is sized to it.
        ASSERT_GT(grid->fontMetrics().horizontalAdvance(number), grid->horizontalHeader()->defaultSectionSize());
        // The number column is at least as wide as the number's rendered advance, so the number is
        // not cut.
        EXPECT_GE(grid->columnWidth(numberColumn), grid->fontMetrics().horizontalAdvance(number));
        // The free-text column is held at or below the cap however long its text is.
        EXPECT_LE(grid->columnWidth(addressColumn), ImportGridView::kMaxColumnWidth);
        // The tooltip carries the whole address even when the cell is elided.
        EXPECT_EQ(grid->model()->index(0, addressColumn).data(Qt::ToolTipRole).toString(), address);
    }
}
