// The student list's work through its service: search, counts, duplicate names, the edit and its score
// cascade, deletes, exam numbers, passwords, the yearly promotion and the export.
#include "students_support.h"

#include "common/config/VarSet.h"
#include "common/sheets/SheetReader.h"
#include "registrar/students/StudentRoll.h"

#include <QTemporaryDir>

using namespace oa;
using namespace oa::students_test;

namespace {

// Fixture that builds a StudentRoll over s() and the prompter after the base SetUp has seeded the
// students.
class StudentRollTest : public StudentsTest {
protected:
    void SetUp() override
    {
        StudentsTest::SetUp();
        roll_ = std::make_unique<StudentRoll>(s(), prompter);
        roll = roll_.get();
    }
    std::unique_ptr<StudentRoll> roll_;
    StudentRoll* roll = nullptr;
    // Turns a refused search (an empty optional) into an empty list, so the case tables can
    // compare names directly.
    QList<QSqlRecord> search(const StudentFilter& f) { return roll->search(f).value_or(QList<QSqlRecord>()); }
};

}  // namespace

// A filter holds, in order, the year, a grade prefix, a class prefix, a name fragment and a status
// flag (true is in school, false is left). Results come back ordered by grade, class and number.
TEST_P(StudentRollTest, SearchFiltersByPrefixNameAnywhereAndTriStateStatus)
{
    struct Case {
        const char* label;
        StudentFilter filter;
        QStringList expected;
    };
    // 王四 is the only left student, and 赵五, whose status is NULL, is in neither list. A grade is
    // matched only by its prefix, so 一级 finds nothing.
    const QList<Case> cases = {
        {"whole year in school, by grade, class, number", {kYear, {}, {}, {}, true},
         {u("陈一"), u("李二"), u("O'Brien"), u("陈一"), u("黄三")}},
        {"left only; NULL status is neither", {kYear, {}, {}, {}, false}, {u("王四")}},
        {"grade and class by prefix", {kYear, u("初一"), u("0"), {}, true}, {u("陈一"), u("李二"), u("O'Brien"), u("陈一")}},
        {"class prefix", {kYear, u("初一级"), u("02"), {}, true}, {u("陈一")}},
        {"name anywhere", {kYear, {}, {}, u("一"), true}, {u("陈一"), u("陈一")}},
        {"an apostrophe is a plain character", {kYear, {}, {}, u("O'B"), true}, {u("O'Brien")}},
        {"a grade that only ends like one matches nothing", {kYear, u("一级"), {}, {}, true}, {}},
        {"another year", {kLast, {}, {}, {}, true}, {u("陈一")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(names(search(c.filter)), c.expected);
    }
    const auto all = search({kYear, {}, {}, {}, true});
    // counts works on the rows it is given: 5 listed, 4 counted, and uncounted() is the
    // difference, 1.
    const RollCounts counts = StudentRoll::counts(all);
    EXPECT_EQ(counts.total, 5);
    EXPECT_EQ(counts.counted, 4);
    EXPECT_EQ(counts.uncounted(), 1);
    // A search that succeeds shows no message at all.
    EXPECT_TRUE(prompter.shown().isEmpty());
}

// The search sends only the filled fields: an empty field must still leave out a student without a value
// there, and typed wildcards, case and Chinese must match as they always did.
TEST_P(StudentRollTest, SearchWithEmptyFieldsWildcardsAndMissingValuesMatchesAsBefore)
{
    // 甲_乙% and 甲丙乙 are used to check that typed _ and % act as wildcards.
    addKid(s(), {kYear, u("初一级"), u("01班"), 6, u("甲_乙%"), e()});
    addKid(s(), {kYear, u("初一级"), u("01班"), 7, u("甲丙乙"), e()});
    // 无班 is added with e() as its class; the first case below expects it listed first.
    addKid(s(), {kYear, u("初一级"), e(), 8, u("无班"), e()});
    const int noClass = addKid(s(), {kYear, u("初一级"), u("01班"), 9, u("缺班"), e()});
    const int noName = addKid(s(), {kYear, u("初一级"), u("01班"), 10, u("缺名"), e()});
    const int noGrade = addKid(s(), {kYear, u("初一级"), u("01班"), 11, u("缺级"), e()});
    // These three rows get a NULL class, name and grade, so the search with empty fields must
    // still leave them out.
    s().exec(QStringLiteral("update students set class=NULL where id=:id"), {{QStringLiteral("id"), noClass}});
    s().exec(QStringLiteral("update students set Uname=NULL where id=:id"), {{QStringLiteral("id"), noName}});
    s().exec(QStringLiteral("update students set grade=NULL where id=:id"), {{QStringLiteral("id"), noGrade}});

    struct Case {
        const char* label;
        StudentFilter filter;
        QStringList expected;
    };
    // None of 缺班, 缺名 or 缺级 appears in any expected list. 缺 matches two of their names, but those
    // rows lack a class or a grade, and 缺名 has no name at all.
    const QList<Case> cases = {
        {"empty fields: an empty class is listed (first), a missing grade, class or name is not",
         {kYear, {}, {}, {}, true},
         {u("无班"), u("陈一"), u("李二"), u("O'Brien"), u("甲_乙%"), u("甲丙乙"), u("陈一"), u("黄三")}},
        {"a typed _ stands for any one character", {kYear, {}, {}, u("甲_乙"), true}, {u("甲_乙%"), u("甲丙乙")}},
        {"a typed % stands for any text", {kYear, {}, {}, u("丙%乙"), true}, {u("甲丙乙")}},
        {"a name typed alone still needs a grade and class", {kYear, {}, {}, u("缺"), true}, {}},
        {"Chinese grade prefix with a name part", {kYear, u("初一"), u("01"), u("陈"), true}, {u("陈一")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(names(search(c.filter)), c.expected);
    }
}

TEST_P(StudentRollTest, SearchAndDuplicateNamesNameWhatIsMissing)
{
    // Searching with no year is refused with a message instead of returning the whole table.
    EXPECT_FALSE(roll->search({QString(), u("初一级"), {}, {}, true}));
    EXPECT_EQ(prompter.lastText(), u("请先输入学年度，然后再查询"));
    // A duplicate-name search needs both a year and a grade; the grade is missing here.
    EXPECT_FALSE(roll->duplicateNames(kYear, QString()));
    EXPECT_EQ(prompter.lastText(), u("请先输入学年度,年级，然后再查询"));
}

TEST_P(StudentRollTest, DuplicateNamesListsEveryStatusGroupedByName)
{
    // Adds a second 王四 in 03班, marked with 是, so the left student and the new one form a duplicate
    // pair.
    addKid(s(), {kYear, u("初一级"), u("03班"), 9, u("王四"), u("是")});
    const auto rows = roll->duplicateNames(kYear, u("初一级"));
    ASSERT_TRUE(rows);
    QStringList n = names(*rows);
    // The 4 rows are 陈一 twice (01班 and 02班) and 王四 twice, so a name counts as duplicated across
    // all statuses.
    EXPECT_EQ(n.size(), 4);
    EXPECT_EQ(n.count(u("陈一")), 2);
    EXPECT_EQ(n.count(u("王四")), 2);
    // Grouped: equal names are next to each other.
    EXPECT_EQ(n.indexOf(u("陈一")) + 1, n.lastIndexOf(u("陈一")));
    // Values are bound: an apostrophe in the grade finds nothing and breaks nothing.
    EXPECT_TRUE(roll->duplicateNames(kYear, u("初一级' OR '1'='1"))->isEmpty());
}

TEST_P(StudentRollTest, ClassChangeCarriesThatYearsScoresAndNothingElse)
{
    // Changing class and number moves chen's score rows from (kYear, 01班, 1) to (kYear, 03班, 7);
    // scores are matched on year, class, number and name.
    const auto saved = roll->saveEdit(student(chen), {{QStringLiteral("class"), u("03班")}, {QStringLiteral("Number"), QStringLiteral("7")}});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value(QStringLiteral("class")).toString(), u("03班"));
    EXPECT_EQ(scoresOf(kYear, u("03班"), 7, u("陈一")), 2);
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 0);
    // Last year's score and the namesake in 02班 stay where they were; the unified number is not touched.
    EXPECT_EQ(scoresOf(kLast, u("01班"), 1, u("陈一")), 1);
    EXPECT_EQ(scoresOf(kYear, u("02班"), 1, u("陈一")), 1);
    // After the move there are still 4 rows carrying 'TYB', so the move leaves that column as it
    // was.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where tongyibianhao='TYB'")), 4);
}

// Two lists open on one class: B moves the student to 03班, then A (not searched again) changes his number.
// A's edit is refused with the change named and the stored row handed back, so the student and his scores
// stay together; a field the other desktop did not touch can still be saved from a fresh row.
TEST_P(StudentRollTest, AnEditFromAnOvertakenScreenIsRefusedAndTheScoresStayWithTheStudent)
{
    // This snapshot is the row as screen A showed it, taken before B edits it.
    const QSqlRecord shownOnA = student(chen);
    // A second connection and service stand for the other desktop, with their own prompter.
    auto other = db->open();
    ScriptedPrompter p2;
    StudentRoll b(*other, p2);
    ASSERT_TRUE(b.saveEdit(student(chen), {{QStringLiteral("class"), u("03班")}}));

    QSqlRecord current;
    // shownOnA still says 01班 while the stored row says 03班, so the edit is refused and the
    // current stored row is written to the third argument.
    EXPECT_FALSE(roll->saveEdit(shownOnA, {{QStringLiteral("Number"), QStringLiteral("45")}}, &current));
    EXPECT_TRUE(prompter.lastText().contains(u("03班"))) << prompter.lastText().toStdString();
    EXPECT_TRUE(prompter.lastText().contains(u("没有保存"))) << prompter.lastText().toStdString();
    EXPECT_EQ(current.value(QStringLiteral("class")).toString(), u("03班"));
    EXPECT_EQ(student(chen).value(QStringLiteral("Number")).toInt(), 1);
    // The scores stay under 03班 number 1, where B's edit moved them, matching the stored student.
    EXPECT_EQ(scoresOf(kYear, u("03班"), 1, u("陈一")), 2);
    EXPECT_EQ(scoresOf(kYear, u("03班"), 45, u("陈一")), 0);

    // From the row as stored now, the number change goes through and takes his scores along.
    const auto saved = roll->saveEdit(current, {{QStringLiteral("Number"), QStringLiteral("45")}});
    ASSERT_TRUE(saved);
    // From the fresh row the number change succeeds and carries both score rows to number 45.
    EXPECT_EQ(scoresOf(kYear, u("03班"), 45, u("陈一")), 2);
}

TEST_P(StudentRollTest, EveryKeyColumnFollowsAndAnAddressChangeTouchesNoScore)
{
    // An address-only edit changes the student row and leaves the score rows as they were.
    ASSERT_TRUE(roll->saveEdit(student(chen), {{QStringLiteral("jiatingdizhi"), u("新地址")}}));
    EXPECT_EQ(student(chen).value(QStringLiteral("jiatingdizhi")).toString(), u("新地址"));
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 2);

    // Name, sex, jifen and grade are all copied onto the matching score rows.
    ASSERT_TRUE(roll->saveEdit(student(chen), {{QStringLiteral("Uname"), u("陈壹")}, {QStringLiteral("sex"), u("女")},
                                              {QStringLiteral("jifen"), u("否")}, {QStringLiteral("grade"), u("初二级")}}));
    // The rows are selected by class and TestName rather than by name, because the name has just
    // changed; the 02班 namesake is left out by class.
    const auto rows = s().rows(QStringLiteral("select grade,class,Number,Uname,sex,jifen from stuscore where Years=:y and TestName=:t and class=:c order by subject"),
                               {{QStringLiteral("y"), kYear}, {QStringLiteral("t"), u("期中考试")}, {QStringLiteral("c"), u("01班")}});
    ASSERT_EQ(rows.size(), 2);
    for (const QSqlRecord& r : rows) {
        EXPECT_EQ(r.value(QStringLiteral("grade")).toString(), u("初二级"));
        EXPECT_EQ(r.value(QStringLiteral("Uname")).toString(), u("陈壹"));
        EXPECT_EQ(r.value(QStringLiteral("sex")).toString(), u("女"));
        EXPECT_EQ(r.value(QStringLiteral("jifen")).toString(), u("否"));
    }
}

// Each bad value is paired with a class change, so a refusal has to stop the whole edit: the class
// stays 01班 and the scores do not move.
TEST_P(StudentRollTest, RefusedValuesWriteNothing)
{
    struct Case {
        const char* field;
        QString text;
        QString message;
    };
    // 欧阳诸葛司马上官 is 8 Han characters, which is 16 bytes at two each, over the 15-byte limit; twenty
    // x is 20 bytes.
    const QList<Case> cases = {
        {"Number", u("12a"), u("【学号】12a 不是整数")},
        {"zuoweihao", u("三"), u("【座位号】三 不是整数")},
        {"birthday", u("2013-13-40"), u("【出生年月】2013-13-40 不是日期（例如 2013-5-12）")},
        {"Uname", u("欧阳诸葛司马上官"), u("【姓名】欧阳诸葛司马上官 太长：最多 15 个字节（一个汉字占两个）")},
        {"Uname", QString(20, QLatin1Char('x')), u("【姓名】xxxxxxxxxxxxxxxxxxxx 太长：最多 15 个字节（一个汉字占两个）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Clearing the prompter makes lastText refer to this case only.
        prompter.clear();
        EXPECT_FALSE(roll->saveEdit(student(chen), {{QString::fromLatin1(c.field), c.text}, {QStringLiteral("class"), u("03班")}}));
        EXPECT_EQ(prompter.lastText(), c.message);
        EXPECT_EQ(student(chen).value(QStringLiteral("class")).toString(), u("01班"));
        EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 2);
    }
    // An apostrophe in a name is just a character.
    ASSERT_TRUE(roll->saveEdit(student(chen), {{QStringLiteral("Uname"), u("D'Arcy")}}));
    // Both score rows follow the rename to D'Arcy.
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("D'Arcy")), 2);
}

TEST_P(StudentRollTest, AFailedStudentUpdateTakesTheCascadeBackWithIt)
{
    // The database refuses the student row after the score rows were moved: both go back.
    if (GetParam() == Engine::SQLite) {
        // On SQLite, RAISE(ABORT) in a BEFORE UPDATE trigger makes every update of students fail.
        s().execRaw(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON students BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    } else {
        // PostgreSQL needs a trigger function first, and the trigger then calls it for each row.
        s().execRaw(QStringLiteral("CREATE FUNCTION refuse_fn() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by test'; END $$ LANGUAGE plpgsql"));
        s().execRaw(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON students FOR EACH ROW EXECUTE FUNCTION refuse_fn()"));
    }
    // saveEdit moves the scores before it updates the student, so the DbError arrives after the
    // score rows were already rewritten; the checks show both writes rolled back.
    EXPECT_THROW(roll->saveEdit(student(chen), {{QStringLiteral("class"), u("03班")}}), DbError);
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 2);
    EXPECT_EQ(scoresOf(kYear, u("03班"), 1, u("陈一")), 0);
    EXPECT_EQ(student(chen).value(QStringLiteral("class")).toString(), u("01班"));
}

TEST_P(StudentRollTest, DeletingAStudentKeepsTheScores)
{
    prompter.answer(false);
    // A No answer makes deleteOne return false and leaves the student row in place.
    EXPECT_FALSE(roll->deleteOne(student(chen)));
    EXPECT_EQ(prompter.lastText(), u("你确定删除:   陈一  吗？？？"));
    EXPECT_FALSE(student(chen).isEmpty());

    prompter.answer(true);
    EXPECT_TRUE(roll->deleteOne(student(chen)));
    EXPECT_EQ(prompter.lastText(), u("数据成功删除..."));
    EXPECT_TRUE(student(chen).isEmpty());
    // Deleting a student removes only the students row; the scores stay.
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 2);

    prompter.answer(true);
    // chen is already gone, so the listed rows are li and O'Brien.
    const auto rows = search({kYear, u("初一级"), u("01班"), {}, true});
    EXPECT_TRUE(roll->deleteAll(rows));
    // The confirmation is second to last and the success note is last.
    EXPECT_EQ(prompter.shown().at(prompter.shown().size() - 2).text, u("删除不能恢复：你确定删除查询到的全部学生  吗？？？"));
    EXPECT_EQ(prompter.lastText(), u("数据成功删除......"));
    // Only the 02班 陈一 is left in school in 初一级, and the left 王四 survives as well.
    EXPECT_EQ(names(search({kYear, u("初一级"), {}, {}, true})), QStringList{u("陈一")});
    EXPECT_FALSE(student(wang).isEmpty()) << "only the listed students";
}

TEST_P(StudentRollTest, ClearingExamNumbersAndSettingPasswordsTouchOnlyTheListedRows)
{
    const auto rows = search({kYear, u("初一级"), u("01班"), {}, true});
    prompter.answer(true);
    // Clearing sets kaohao and shishihao to empty strings and zuoweihao to NULL, on listed rows
    // only; huang, who is not in 01班, keeps his kaohao.
    EXPECT_TRUE(roll->clearExamNumbers(rows));
    EXPECT_EQ(prompter.lastText(), u("考试编号数据成功清空..."));
    const QSqlRecord r = student(chen);
    EXPECT_EQ(r.value(QStringLiteral("kaohao")).toString(), QString());
    EXPECT_FALSE(r.value(QStringLiteral("kaohao")).isNull());
    EXPECT_EQ(r.value(QStringLiteral("shishihao")).toString(), QString());
    EXPECT_TRUE(r.value(QStringLiteral("zuoweihao")).isNull());
    EXPECT_FALSE(student(huang).value(QStringLiteral("kaohao")).toString().isEmpty());
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 2);

    // A cancelled input box changes nothing.
    prompter.answer(true).answer(QVariant());
    EXPECT_FALSE(roll->setPasswords(rows));
    EXPECT_EQ(student(chen).value(QStringLiteral("password")).toString(), QStringLiteral("123456"));
    // The apostrophe is stored exactly as typed.
    prompter.answer(true).answer(u("o'k pw"));
    EXPECT_TRUE(roll->setPasswords(rows));
    EXPECT_EQ(prompter.lastText(), u("学生密码批量设置成功..."));
    EXPECT_EQ(student(li).value(QStringLiteral("password")).toString(), u("o'k pw"));
    // huang was not in the listed rows, so his password stays 123456.
    EXPECT_EQ(student(huang).value(QStringLiteral("password")).toString(), QStringLiteral("123456"));
}

TEST_P(StudentRollTest, PromotionCopiesTheListedStudentsWithoutExamNumbersAndARetryAddsNothing)
{
    // Gives chen a student type and change fields, so the copy can be checked for leaving them
    // out.
    s().exec(u("update students set studentType='特长生', biandongleixing='转入', biandongdate='2026-9-1' where id=:id"),
             {{QStringLiteral("id"), chen}});
    const auto rows = search({kYear, u("初一级"), {}, {}, true});
    ASSERT_EQ(rows.size(), 4);

    prompter.answer(false);
    // Declining the confirmation copies nothing and returns done false.
    EXPECT_FALSE(roll->promote(rows, kNext, u("初二级")).done);
    // The confirmation names the source year and grade, the count (4) and the target.
    EXPECT_EQ(prompter.lastText(), u("你确定复制:   2026-2027初一级  吗？？？\n（4 名学生复制到 2027-2028 初二级）"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where Years=:y"), {{QStringLiteral("y"), kNext}}), 0);

    prompter.answer(true);
    // The padded target year is trimmed, because the rows are later found under plain kNext.
    const PromotionResult first = roll->promote(rows, QStringLiteral(" ") + kNext + QStringLiteral(" "), u("初二级"));
    EXPECT_TRUE(first.done);
    EXPECT_EQ(first.copied, 4);
    EXPECT_EQ(first.skipped, 0);
    EXPECT_EQ(prompter.lastText(), u("复制成功..."));
    const auto copied = s().rows(QStringLiteral("select * from students where Years=:y order by class, Number"), {{QStringLiteral("y"), kNext}});
    ASSERT_EQ(copied.size(), 4);
    // Ordered by class and then number: 01班 numbers 1, 2 and 3, then the 02班 陈一.
    EXPECT_EQ(names(copied), (QStringList{u("陈一"), u("李二"), u("O'Brien"), u("陈一")}));
    const QSqlRecord& c = copied.first();
    EXPECT_EQ(c.value(QStringLiteral("grade")).toString(), u("初二级"));
    EXPECT_EQ(c.value(QStringLiteral("class")).toString(), u("01班"));
    EXPECT_EQ(c.value(QStringLiteral("Number")).toInt(), 1);
    EXPECT_EQ(c.value(QStringLiteral("jifen")).toString(), u("是"));
    // jifen is copied as it is, so li stays 否.
    EXPECT_EQ(copied[1].value(QStringLiteral("jifen")).toString(), u("否"));
    EXPECT_EQ(c.value(QStringLiteral("jiatingdizhi")).toString(), u("广州市天河路1号"));
    EXPECT_EQ(c.value(u("身份证号码")).toString(), QStringLiteral("440106201301011234"));
    EXPECT_EQ(c.value(u("外地生类别")).toString(), u("省内"));
    EXPECT_EQ(c.value(QStringLiteral("password")).toString(), QStringLiteral("123456"));
    EXPECT_EQ(toDateTime(c.value(QStringLiteral("birthday"))).date(), QDate(2013, 5, 12));
    // Not copied: exam numbers, status, change fields, batch name, student type.
    EXPECT_TRUE(c.value(QStringLiteral("kaohao")).isNull());
    EXPECT_TRUE(c.value(QStringLiteral("shishihao")).isNull());
    EXPECT_TRUE(c.value(QStringLiteral("zuoweihao")).isNull());
    EXPECT_EQ(c.value(u("是否离校")).toString(), QString());
    EXPECT_FALSE(c.value(u("是否离校")).isNull()) << "on the roll";
    EXPECT_TRUE(c.value(QStringLiteral("biandongleixing")).isNull());
    EXPECT_TRUE(c.value(QStringLiteral("biandongdate")).isNull());
    EXPECT_TRUE(c.value(QStringLiteral("upName")).isNull());
    EXPECT_TRUE(c.value(QStringLiteral("studentType")).isNull());
    // The source rows stay as they were.
    EXPECT_EQ(student(chen).value(QStringLiteral("kaohao")).toString(), QStringLiteral("K1"));

    // A second run finds everyone already there.
    prompter.answer(true);
    // Rows already present in the target year and grade are skipped, so the retry copies 0 and
    // counts 4 as skipped.
    const PromotionResult again = roll->promote(rows, kNext, u("初二级"));
    EXPECT_TRUE(again.done);
    EXPECT_EQ(again.copied, 0);
    EXPECT_EQ(again.skipped, 4);
    EXPECT_EQ(prompter.lastText(), u("复制成功...\n复制 0 名；4 名已在 2027-2028 初二级 中，没有重复复制。"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where Years=:y"), {{QStringLiteral("y"), kNext}}), 4);
}

TEST_P(StudentRollTest, PromotionIntoAYearNotListedOffersToAddIt)
{
    const auto rows = search({kYear, u("初二级"), {}, {}, true});
    ASSERT_EQ(rows.size(), 1);
    // The list of school years kept under xueqi.
    const auto years = [this] { return VarSet::list(s(), QStringLiteral("xueqi")); };
    const QString later = QStringLiteral("2028-2029");

    // A listed year: no offer.
    prompter.answer(true);
    EXPECT_FALSE(roll->promote(rows, kNext, u("初三级")).yearAdded);
    EXPECT_EQ(prompter.lastText(), u("复制成功..."));
    // Only the confirmation answer was used, so no second question was asked for a year that is
    // already listed.
    EXPECT_EQ(prompter.pendingAnswers(), 0);

    // Declined: the students are copied, the list stays as it was.
    prompter.answer(true).answer(false);
    // Two answers are queued: yes to the copy, then no to adding the year to the list.
    EXPECT_FALSE(roll->promote(rows, later, u("初三级")).yearAdded);
    EXPECT_EQ(prompter.shown().last().kind, Shown::Question);
    EXPECT_EQ(prompter.lastText(), u("学年度“2028-2029”不在系统的学年度列表中，以后各个窗口都选不到它。\n现在把它加到学年度列表中吗？"));
    EXPECT_EQ(years(), (QStringList{kLast, kYear, kNext}));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where Years=:y"), {{QStringLiteral("y"), later}}), 1);

    // Accepted (a second run copies nobody but still offers it): added at the end of the list, once.
    prompter.answer(true).answer(true);
    // The student is already in later, so nothing is copied, but the offer to add the year is
    // still made.
    const PromotionResult r = roll->promote(rows, later, u("初三级"));
    EXPECT_TRUE(r.yearAdded);
    EXPECT_EQ(prompter.lastText(), u("学年度“2028-2029”已经加到学年度列表中。"));
    EXPECT_EQ(years(), (QStringList{kLast, kYear, kNext, later}));
    // Adding a year that is already listed returns false and leaves the list at 4 entries.
    EXPECT_FALSE(roll->addSchoolYear(later));
    EXPECT_EQ(years().size(), 4);
}

TEST_P(StudentRollTest, PromotionNamesAMissingTargetAndNeedsASearch)
{
    const auto rows = search({kYear, u("初一级"), {}, {}, true});
    // Each missing input is refused with its own message before any confirmation is shown.
    EXPECT_FALSE(roll->promote(rows, QString(), u("初二级")).done);
    EXPECT_EQ(prompter.lastText(), u("请先输入学年度，然后再查询"));
    EXPECT_FALSE(roll->promote(rows, kNext, QString()).done);
    EXPECT_EQ(prompter.lastText(), u("请先输入级别，然后再查询"));
    EXPECT_FALSE(roll->promote({}, kNext, u("初二级")).done);
    EXPECT_EQ(prompter.lastText(), u("请先查询学生记录！"));
    EXPECT_EQ(prompter.pendingAnswers(), 0);
}

TEST_P(StudentRollTest, ALostConnectionInTheMiddleOfAPromotionLeavesNothingHalfDone)
{
    // Enough students that the copy takes more than one statement.
    {
        // The 250 inserts are committed together, giving 254 students in 初一级.
        Transaction tx(s());
        for (int n = 1; n <= 250; ++n) addKid(s(), {kYear, u("初一级"), u("09班"), n, QStringLiteral("S%1").arg(n), e()});
        tx.commit();
    }
    // The promotion runs on a connection of its own that goes away after the first batch.
    auto other = db->open();
    StudentRoll own(*other, prompter);
    // value() requires the search to succeed on the second connection.
    const auto rows = own.search({kYear, u("初一级"), {}, {}, true}).value();
    ASSERT_EQ(rows.size(), 254);
    QList<int> progress;
    prompter.answer(true);
    QString message;
    try {
        // The callback receives the running total after each batch; closing the connection on the
        // first call makes the next batch fail.
        own.promote(rows, kNext, u("初二级"), [&](int done) {
            progress << done;
            if (progress.size() == 1) other->database().close();
        });
    } catch (const DbError& e) {
        message = e.message();
    }
    // The DbError message starts with a fixed prefix saying no student was copied, followed by the
    // reason.
    EXPECT_TRUE(message.startsWith(u("复制没有完成，没有复制任何学生："))) << message.toStdString();
    EXPECT_GT(message.size(), u("复制没有完成，没有复制任何学生：").size()) << "and why";
    // A single report of 200 shows that the batches hold 200 rows and that the failure came on the
    // second one.
    EXPECT_EQ(progress, QList<int>{200});
    // Nothing reached kNext, so the first batch was rolled back together with the failed one.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where Years=:y"), {{QStringLiteral("y"), kNext}}), 0);

    // Once the connection is back the promotion runs in full.
    prompter.answer(true);
    // roll runs on s(), which is still open; the progress reports 200 and then 254, after the
    // earlier 200.
    EXPECT_EQ(roll->promote(rows, kNext, u("初二级"), [&](int done) { progress << done; }).copied, 254);
    EXPECT_EQ(progress, (QList<int>{200, 200, 254}));
}

TEST_P(StudentRollTest, ExportWritesEveryListedStudentAsText)
{
    // li gets an empty ID number and O'Brien one with a leading zero, to test how those cells come
    // out.
    s().exec(u("update students set 身份证号码='' where id=:id"), {{QStringLiteral("id"), li}});
    s().exec(u("update students set 身份证号码='0440106201301019' where id=:id"), {{QStringLiteral("id"), obrien}});
    const auto rows = search({kYear, u("初一级"), u("01班"), {}, true});
    QTemporaryDir dir;
    // An empty path from the save dialog counts as cancelling, so exportList returns false.
    prompter.answer(QString());
    EXPECT_FALSE(roll->exportList(rows, u("初一级"), u("01班")));
    EXPECT_EQ(prompter.shown().last().kind, Shown::SaveFile);

    prompter.answer(dir.filePath(u("初一级01班名单")));
    // The path has no extension; the file is read back with .xlsx added.
    ASSERT_TRUE(roll->exportList(rows, u("初一级"), u("01班")));
    EXPECT_EQ(prompter.lastText(), u("数据已经成功保存"));
    const Sheet sheet = SheetReader::read(dir.filePath(u("初一级01班名单.xlsx")));
    // The 4 rows are the header plus chen, li and O'Brien.
    ASSERT_EQ(sheet.rowCount(), 4);
    ASSERT_EQ(sheet.columnCount(), 43);
    EXPECT_EQ(sheet.cell(0, 0), u("入学年份"));
    EXPECT_EQ(sheet.cell(0, 11), u("身份证号码"));
    EXPECT_EQ(sheet.cell(0, 42), u("生活补助"));
    EXPECT_EQ(sheet.cell(1, 5), u("陈一"));
    EXPECT_EQ(sheet.cell(1, 4), QStringLiteral("1"));
    EXPECT_EQ(sheet.cell(1, 11), QStringLiteral("440106201301011234")) << "all eighteen digits";
    EXPECT_EQ(sheet.cell(2, 11), QString()) << "an empty number is an empty cell";
    EXPECT_EQ(sheet.cell(3, 11), QStringLiteral("0440106201301019")) << "a leading zero survives";
    // The birthday is written as text in the short form, without zero padding.
    EXPECT_EQ(sheet.cell(1, 17), QStringLiteral("2013-5-12"));
}

OA_INSTANTIATE_ENGINES(StudentRollTest);
