// Exam numbers, rooms and seats from a sheet into the roster rows of one school year: the load, the check's
// order and findings, the save and the click from a result line to its grid row.
#include "support/Fakes.h"
#include "support/WindowChild.h"
#include "import_support.h"

#include "registrar/imports/SeatImport.h"
#include "registrar/imports/StudentUpdateForms.h"
#include "registrar/imports/TFormstudent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

using namespace oa;
using namespace oa::import_test;

namespace {

// Parameterized tests that drive a SeatImport and two import windows over a seeded school
// database; each parameter, read by GetParam, picks the database the fixture builds. SetUp seeds
// list values, a room list of the numbers 1 to 12 and the shared students, then builds the import
// with a scripted prompter, a fixed clock and a recording observer, and sets the year. Tests
// follow the order the import needs: loadSheet, then check, then save, and change options between
// steps to show when the save is disabled again. The prompter answers questions and records every
// text shown, so messages are asserted through it. Window tests repeat the flow by button clicks
// on widgets found by object name.
QString u(const char* s) { return QString::fromUtf8(s); }
using Rows = QList<QStringList>;
using oa::test::child;

// Columns A to G: the four identity cells the check requires in order, then the three fields a
// save can write.
const QStringList kHeader = {u("级别"), u("班别"), u("学号"), u("姓名"), u("考号"), u("试室号"), u("座位号")};

class SeatImportTest : public oa::test::EngineTest {
protected:
    // The room list is set after fillLists; the window test later expects exactly these twelve
    // entries in its room box.
    void SetUp() override
    {
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(s());
        QStringList rooms;
        for (int i = 1; i <= 12; ++i) rooms << QString::number(i);
        setList(s(), QStringLiteral("shishihao"), rooms);
        for (const Kid& k : kids()) addStudent(s(), k);
        // Students exist before the import is built, and the year is set last so check has one
        // without each test setting it.
        tab = std::make_unique<SeatImport>(s(), prompter, clock);
        tab->setObserver(&seen);
        tab->setYear(kYear);
    }
    Session& s() { return db->session(); }
    // The file name is fixed; the first row becomes grid row 0, so data rows start at grid row 1.
    ImportOutcome load(const Rows& rows) { return tab->loadSheet(sheetOf(rows), u("座位表.xlsx")); }
    // value(0) gives an empty record when no student has that name, so callers then read null
    // values.
    QSqlRecord student(const char* name)
    {
        const auto rows = s().rows(QStringLiteral("select kaohao, shishihao, zuoweihao from students where Uname=:u"),
                                   {{QStringLiteral("u"), u(name)}});
        return rows.value(0);
    }

    std::unique_ptr<oa::test::SchoolDatabase> db;
    ScriptedPrompter prompter;
    FixedClock clock{kNow};
    RecordingObserver seen;
    // Declared last so it is destroyed first, while the prompter, clock, observer and the database
    // whose session it holds still exist.
    std::unique_ptr<SeatImport> tab;
};

}  // namespace

TEST_P(SeatImportTest, LoadTakesItsWidthFromTheFirstDataRowAndHasNoOrdinalColumn)
{
    // F has a header, but the first student leaves it empty: five columns are read.
    const ImportOutcome out = load({kHeader, {u("初一级"), u("01班"), u("1"), u("陈一"), u("K1"), u(""), u("3")},
                                    {u("初一级"), u("01班"), u("2"), u("李二"), u("K2"), u("4"), u("5")}});
    ASSERT_TRUE(out.ok);
    // The load summary counts data rows only, not the header, and is also shown through the
    // prompter.
    EXPECT_EQ(out.message, u("一共2条记录，读完数据，请确保数码没有空学号，试室号等数据不要空着"));
    EXPECT_EQ(prompter.lastText(), out.message);
    // No ordinal column is added, so column 0 is the first header cell, and data row two sits at
    // grid row 2.
    EXPECT_EQ(tab->grid().cell(0, 0), u("级别"));
    EXPECT_EQ(tab->grid().cell(2, 3), u("李二"));
    EXPECT_EQ(tab->grid().cell(0, 4), u("考号"));
    // The header names column F, yet its cell is empty too: the width comes from the first data
    // row alone.
    EXPECT_EQ(tab->grid().cell(0, 5), QString()) << "column F is not read";
    EXPECT_EQ(tab->grid().cell(2, 5), QString());
    // Loading by itself leaves the save disabled; only a check can enable it.
    EXPECT_FALSE(tab->saveEnabled());
}

TEST_P(SeatImportTest, CheckRefusesInItsOrder)
{
    const QStringList row = {u("初一级"), u("01班"), u("1"), u("陈一"), u("K1"), u("1"), u("3")};
    struct Case {
        const char* what;
        QStringList header;
        bool skipNumber, skipName;
        QString year;
        QString message;
    };
    // Each case breaks one rule and keeps the others, so the expected text names that rule. The
    // header cases have five columns, and the column G case has seven, so the unknown 座次 is
    // reached only because the data row fills G.
    const QList<Case> cases = {
        {"both options", kHeader, true, true, kYear, u("【学号】 和【姓名】不能同时忽略！")},
        {"column A", {u("年级"), u("班别"), u("学号"), u("姓名"), u("考号")}, false, false, kYear, u("第一行第1列必须为  级别")},
        {"column B", {u("级别"), u("班级"), u("学号"), u("姓名"), u("考号")}, false, false, kYear, u("第一行第2列必须为  班别")},
        {"column C", {u("级别"), u("班别"), u("号码"), u("姓名"), u("考号")}, false, false, kYear, u("第一行第3列必须为  学号")},
        {"column D", {u("级别"), u("班别"), u("学号"), u("名字"), u("考号")}, false, false, kYear, u("第一行第4列必须为  姓名")},
        {"学号 in column E", {u("级别"), u("班别"), u("学号"), u("姓名"), u("学号")}, false, false, kYear,
         u("表头【学号】不是系统设定的字段,系统字段包括：考号,试室号,座位号")},
        {"unknown in column G", {u("级别"), u("班别"), u("学号"), u("姓名"), u("考号"), u("试室号"), u("座次")}, false, false, kYear,
         u("表头【座次】不是系统设定的字段,系统字段包括：考号,试室号,座位号")},
        {"no year", kHeader, false, false, QString(), u("检查前请输入学期")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load({c.header, row});
        tab->setSkipNumber(c.skipNumber);
        tab->setSkipName(c.skipName);
        tab->setYear(c.year);
        // Cleared so texts() holds only what check shows; each refusal must be exactly one prompt.
        prompter.clear();
        const ImportOutcome out = tab->check();
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message, c.message);
        EXPECT_EQ(prompter.texts(), QStringList{c.message});
        EXPECT_FALSE(tab->saveEnabled());
        // Options and year go back to passing values so the next case breaks only its own rule;
        // the next load replaces the sheet.
        tab->setSkipNumber(false);
        tab->setSkipName(false);
        tab->setYear(kYear);
    }
}

TEST_P(SeatImportTest, CheckCountsUnknownStudentsAndNamesakesButOnlyListsUnknownRooms)
{
    // A second 陈一 in 01班 (another number) makes a namesake once the number is not checked.
    addStudent(s(), {u("初一级"), u("01班"), 9, u("陈一"), u("T009"), u("K109"), u("男"), u("是")});
    // Row one names room 13, outside the list 1 to 12; row two uses room 12; row three names a
    // student absent from the roster.
    load({kHeader,
          {u("初一级"), u("01班"), u("1"), u("陈一"), u("K1"), u("13"), u("3")},
          {u("初一级"), u("01班"), u("2"), u("李二"), u("K2"), u("12"), u("4")},
          {u("初一级"), u("02班"), u("7"), u("无名"), u("K3"), u("1"), u("5")}});
    ImportOutcome out = tab->check();
    // Only the unknown student counts; the room 13 line is listed but not counted, so one problem
    // stands beside two result lines.
    EXPECT_EQ(out.problems, 1);
    EXPECT_EQ(out.message, u("一共3条记录，数据检查完毕,发现  1个数据有问题，请处理 "));
    EXPECT_EQ(tab->results(), (QStringList{u("01班1陈一试室号 13 不是系统设定的 "), u("座位表中   02班7无名  不存在")}));
    EXPECT_EQ(tab->resultRow(0), 1);
    EXPECT_EQ(tab->resultRow(1), 3);
    EXPECT_FALSE(tab->saveEnabled());

    // With the number skipped, 陈一 matches both roster rows of 01班, which adds a namesake problem:
    // two in all.
    tab->setSkipNumber(true);
    out = tab->check();
    EXPECT_EQ(out.problems, 2);
    EXPECT_TRUE(tab->results().contains(u("座位表中   01班1陈一  同班同名")));

    // Without the unknown student an unknown room alone leaves the save enabled.
    tab->setSkipNumber(false);
    load({kHeader, {u("初一级"), u("01班"), u("1"), u("陈一"), u("K1"), u("13"), u("3")}});
    out = tab->check();
    // The single row still yields the room line, yet ok is true and the save is enabled, since an
    // unknown room is not a problem.
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(tab->results(), QStringList{u("01班1陈一试室号 13 不是系统设定的 ")});
    EXPECT_TRUE(tab->saveEnabled());
}

TEST_P(SeatImportTest, ARoomIsKnownWhenItsNumberOccursWithinTheRoomList)
{
    // Rooms named as schools name them: the number stands inside the item's text.
    setList(s(), QStringLiteral("shishihao"), {u("第01试室"), u("第02试室"), u("第11试室")});
    // Called so the import uses the replaced room list rather than the twelve numbers from SetUp.
    tab->reloadLists();
    load({kHeader, {u("初一级"), u("01班"), u("1"), u("陈一"), u("K1"), u("01"), u("3")},
          {u("初一级"), u("01班"), u("2"), u("李二"), u("K2"), u("11"), u("4")},
          {u("初一级"), u("02班"), u("1"), u("黄三"), u("K3"), u("3"), u("5")}});
    // "01" occurs in 第01试室 and "11" in 第11试室, but "3" occurs in none of the three names, so only
    // 黄三 is reported.
    const ImportOutcome out = tab->check();
    EXPECT_EQ(tab->results(), QStringList{u("02班1黄三试室号 3 不是系统设定的 ")});
    EXPECT_TRUE(out.ok) << "the line is advice, not a problem";
    EXPECT_TRUE(tab->saveEnabled());
}

TEST_P(SeatImportTest, NonNumericSeatOrRoomIsAProblemOfTheCheck)
{
    load({kHeader, {u("初一级"), u("01班"), u("1"), u("陈一"), u("K1"), u("3a"), u("3")},
          {u("初一级"), u("01班"), u("2"), u("李二"), u("K2"), u("2"), u("第五")}});
    // Unlike an unknown room, a value that is not an integer counts as a problem; 3a is a room and
    // 第五 a seat.
    const ImportOutcome out = tab->check();
    EXPECT_EQ(out.problems, 2);
    // Lines follow sheet order, and each names its field and the bad value.
    EXPECT_EQ(tab->results(), (QStringList{u("01班1陈一试室号 3a 不是整数"), u("01班2李二座位号 第五 不是整数")}));
    EXPECT_FALSE(tab->saveEnabled());
}

TEST_P(SeatImportTest, SaveWritesTheThreeColumnsAsTheirTypes)
{
    // Columns in another order; "号" passes the header test and is left alone by the save.
    load({{u("级别"), u("班别"), u("学号"), u("姓名"), u("座位号"), u("号"), u("试室号")},
          {u("初一级"), u("01班"), u("1"), u("陈一"), u("07"), u("x"), u("01")},
          {u("初一级"), u("02班"), u("1"), u("黄三"), u("12"), u("y"), u(" 3 ")}});
    ASSERT_TRUE(tab->check().ok);
    prompter.clear();
    prompter.answer(true);
    // The prompter answers the confirmation with yes, then records the success summary after it.
    const ImportOutcome out = tab->save();
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_EQ(prompter.texts(), (QStringList{u("你确定导入新数据吗吗？？？"), u("一共2条记录，数据已经成功导入到数据库")}));
    // Per-student lines are appended after the check's lines, so only the last two are compared.
    EXPECT_EQ(tab->results().mid(tab->results().size() - 2), (QStringList{u("01班 陈一 成功！"), u("02班 黄三 成功！")}));
    const QSqlRecord chen = student("陈一");
    // Room "01" is saved as "1" and, from the second row, " 3 " as "3"; seat "07" reads back as
    // the integer 7.
    EXPECT_EQ(chen.value(QStringLiteral("shishihao")).toString(), u("1"));
    EXPECT_EQ(chen.value(QStringLiteral("zuoweihao")).toInt(), 7);
    EXPECT_EQ(chen.value(QStringLiteral("kaohao")).toString(), u("K101")) << "no 考号 column: kept";
    EXPECT_EQ(student("黄三").value(QStringLiteral("shishihao")).toString(), u("3"));
    EXPECT_EQ(student("李二").value(QStringLiteral("shishihao")).toString(), QString()) << "not on the sheet";

    // A second import of a sheet with 考号 writes it as text.
    load({kHeader, {u("初一级"), u("01班"), u("2"), u("李二"), u("0042"), u("5"), u("6")}});
    ASSERT_TRUE(tab->check().ok);
    prompter.answer(true);
    ASSERT_TRUE(tab->save().ok);
    EXPECT_EQ(student("李二").value(QStringLiteral("kaohao")).toString(), u("0042"));
    EXPECT_EQ(student("李二").value(QStringLiteral("zuoweihao")).toInt(), 6);
}

TEST_P(SeatImportTest, SaveNeedsACleanCheckForTheChoicesItRunsWith)
{
    load({kHeader, {u("初一级"), u("01班"), u("1"), u("陈一"), u("K1"), u("1"), u("3")}});
    ASSERT_TRUE(tab->check().ok);
    // Changing the year after a clean check disables the save at once; a new check is needed.
    tab->setYear(u("2025-2026"));
    EXPECT_FALSE(tab->saveEnabled());
    tab->setYear(kYear);
    ASSERT_TRUE(tab->check().ok);
    // The same holds for the skip-name option; the check must match the options the save runs
    // with.
    tab->setSkipName(true);
    EXPECT_FALSE(tab->saveEnabled());
    tab->setSkipName(false);
    ASSERT_TRUE(tab->check().ok);

    // Declining the question writes nothing.
    prompter.answer(false);
    // Answering no gives a cancelled outcome and leaves the seat null.
    EXPECT_TRUE(tab->save().cancelled);
    EXPECT_TRUE(student("陈一").value(QStringLiteral("zuoweihao")).isNull());
}

TEST_P(SeatImportTest, SaveIsOneTransaction)
{
    load({kHeader, {u("初一级"), u("01班"), u("1"), u("陈一"), u("K1"), u("1"), u("3")},
          {u("初一级"), u("01班"), u("2"), u("李二"), u("K2"), u("2"), u("4")}});
    ASSERT_TRUE(tab->check().ok);
    // The second student leaves the roster between the check and the save.
    s().exec(QStringLiteral("delete from students where Uname=:u"), {{QStringLiteral("u"), u("李二")}});
    prompter.clear();
    prompter.answer(true);
    const ImportOutcome out = tab->save();
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, u("表格第3行保存失败：座位表中   01班2李二  不存在\n没有保存任何数据。"));
    // The success summary is never shown, and the message states that nothing was saved.
    EXPECT_FALSE(prompter.wasShown(u("一共2条记录，数据已经成功导入到数据库")));
    EXPECT_TRUE(student("陈一").value(QStringLiteral("zuoweihao")).isNull()) << "the first row was rolled back";
}

TEST_P(SeatImportTest, AYearWithAnApostropheIsOneValue)
{
    const QString year = u("2026'x");
    // A second 陈一 in 01班 with number 1, in a year whose text contains an apostrophe.
    addStudent(s(), {u("初一级"), u("01班"), 1, u("陈一"), u("T1"), u("K1"), u("男"), u("是"), year});
    load({kHeader, {u("初一级"), u("01班"), u("1"), u("陈一"), u("K1"), u("2"), u("8")}});
    tab->setYear(year);
    ASSERT_TRUE(tab->check().ok);
    prompter.answer(true);
    ASSERT_TRUE(tab->save().ok);
    // The year is bound as a parameter; the second count shows that only that year's row got seat
    // 8, not the 陈一 of another year.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where zuoweihao=8 and Years=:y"), {{QStringLiteral("y"), year}}), 1);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where zuoweihao=8")), 1);
}

TEST_P(SeatImportTest, WindowChecksSavesAndAClickOnAProblemSelectsItsRow)
{
    QTemporaryDir dir;
    const QString path = writeCsv(dir, u("座位表.csv"),
                                  {kHeader, {u("初一级"), u("01班"), u("1"), u("陈一"), u("K1"), u("1"), u("3")},
                                   {u("初一级"), u("01班"), u("2"), u("李二"), u("K2"), u("2"), u("4")},
                                   {u("初一级"), u("02班"), u("5"), u("无名"), u("K3"), u("3"), u("5")}});
    TFInputShiShiHao w(s(), prompter, clock);
    // The window lives on the stack, so it must not delete itself when closed.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 600);
    w.show();
    EXPECT_EQ(w.windowTitle(), u("考试编号【试室号、座位号、考号】导入"));
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxYears")->currentText(), kYear);
    // The room box is hidden but still holds the twelve rooms from SetUp.
    EXPECT_FALSE(child<QComboBox>(w, "ComboBoxShiShiHao")->isVisible());
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxShiShiHao")->count(), 12);
    EXPECT_EQ(child<QPushButton>(w, "ButtonSave")->text(), u("保存到学生表中"));

    // The scripted answer stands in for the file choice that the load button asks for.
    prompter.answer(path);
    QTest::mouseClick(child<QPushButton>(w, "ButtonLoad"), Qt::LeftButton);
    // In the view the header row becomes the horizontal header, so model row 2 is the third data
    // row, 无名.
    EXPECT_EQ(child<ImportGridView>(w, "StringGridshow")->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u("级别"));
    EXPECT_EQ(child<ImportGridView>(w, "StringGridshow")->model()->index(2, 3).data().toString(), u("无名"));
    QTest::mouseClick(child<QPushButton>(w, "ButtonCheck"), Qt::LeftButton);
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    ASSERT_EQ(child<ResultList>(w, "MemoResult")->lines(), QStringList{u("座位表中   02班5无名  不存在")});

    // A click on the line selects the third data row.
    const QTextBlock line = child<ResultList>(w, "MemoResult")->document()->findBlockByNumber(0);
    QTextCursor at(line);
    // The click goes to the centre of the first line's cursor rectangle, inside the viewport.
    const QPoint p = child<ResultList>(w, "MemoResult")->cursorRect(at).center();
    QTest::mouseClick(child<ResultList>(w, "MemoResult")->viewport(), Qt::LeftButton, {}, p);
    const QModelIndexList selected = child<ImportGridView>(w, "StringGridshow")->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 2);

    // Without the unknown student (not checking numbers is no help) the save runs.
    s().exec(QStringLiteral("update students set Number=5, class=:c where Uname=:u"),
             {{QStringLiteral("c"), u("02班")}, {QStringLiteral("u"), u("黄三")}});
    s().exec(QStringLiteral("update students set Uname=:n where Uname=:u"), {{QStringLiteral("n"), u("无名")}, {QStringLiteral("u"), u("黄三")}});
    QTest::mouseClick(child<QPushButton>(w, "ButtonCheck"), Qt::LeftButton);
    ASSERT_TRUE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    // Toggling an option disables the save, and turning it back does not enable it again; the
    // check is clicked once more.
    child<QCheckBox>(w, "CheckBoxNoName")->setChecked(true);
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled()) << "an option changed after the check";
    child<QCheckBox>(w, "CheckBoxNoName")->setChecked(false);
    QTest::mouseClick(child<QPushButton>(w, "ButtonCheck"), Qt::LeftButton);
    prompter.answer(true);
    QTest::mouseClick(child<QPushButton>(w, "ButtonSave"), Qt::LeftButton);
    EXPECT_EQ(prompter.lastText(), u("一共3条记录，数据已经成功导入到数据库"));
    // The 无名 on the roster is the former 黄三 row, now seat 5.
    EXPECT_EQ(student("无名").value(QStringLiteral("zuoweihao")).toInt(), 5);
}

// The roster window shares the frame: a click on its problem line selects the row too, and a line about no
// row selects nothing.
TEST_P(SeatImportTest, RosterWindowProblemLineSelectsItsRow)
{
    QTemporaryDir dir;
    const QString path = writeCsv(dir, u("新生.csv"),
                                  {{u("级别"), u("班别"), u("学号"), u("姓名"), u("性别")},
                                   {u("初二级"), u("01班"), u("1"), u("周一"), u("男")},
                                   {u("初二级"), u("01班"), u("2"), u("吴二"), u("女")},
                                   {u("初二级"), u("01班"), u("3"), u("郑三"), u("未知")}});
    TFormstudent w(s(), prompter, clock);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 600);
    w.show();
    prompter.answer(path);
    QTest::mouseClick(child<QPushButton>(w, "ButtonLoad"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "ButtonCheck"), Qt::LeftButton);
    // The first line is a title; the second names sheet row 4, the third data row.
    ASSERT_EQ(child<ResultList>(w, "MemoResult")->lines(), (QStringList{u("文件检查结果"), u("4行，【性别】   未知 不是男\\女或空")}));
    auto clickLine = [&](int n) {
        QTextCursor at(child<ResultList>(w, "MemoResult")->document()->findBlockByNumber(n));
        QTest::mouseClick(child<ResultList>(w, "MemoResult")->viewport(), Qt::LeftButton, {}, child<ResultList>(w, "MemoResult")->cursorRect(at).center());
        return child<ImportGridView>(w, "StringGridshow")->selectionModel()->selectedRows();
    };
    // The title line refers to no row, so clicking it selects nothing.
    EXPECT_TRUE(clickLine(0).isEmpty());
    const QModelIndexList selected = clickLine(1);
    ASSERT_EQ(selected.size(), 1);
    // Sheet row 4 maps to model row 2, since the header row is not a model row.
    EXPECT_EQ(selected.first().row(), 2);
}

// Instantiates the parameterized suite; SetUp receives each supplied value through GetParam.
OA_INSTANTIATE_ENGINES(SeatImportTest);
