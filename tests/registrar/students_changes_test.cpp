// Status changes and single enrolment through their service.
#include "students_support.h"

#include "registrar/students/StudentChanges.h"

using namespace oa;
using namespace oa::students_test;

namespace {
// Fixture that builds a fresh StudentChanges over the shared session s() and the scripted prompter
// before each test; changes_ owns the service and changes is the plain pointer the test bodies
// call through.
class StudentChangesTest : public StudentsTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, because s() and the seeded students (chen, li and the
        // rest) must exist before the service is built on top of them.
        StudentsTest::SetUp();
        changes_ = std::make_unique<StudentChanges>(s(), prompter);
        // The pointer stays valid for the whole test, because changes_ keeps the object alive
        // until the fixture is torn down.
        changes = changes_.get();
    }
    std::unique_ptr<StudentChanges> changes_;
    StudentChanges* changes = nullptr;
};
}  // namespace

// The last argument of markLeft decides whether that year's scores go with the student. With
// false, the status and change fields are written and jifen becomes 否, but chen's two kYear rows
// stay. With true and a yes answer, only the rows for kYear, 01班, number 1 and this name are
// deleted.
TEST_P(StudentChangesTest, LeavingKeepsOrDeletesThatYearsScores)
{
    // The four strings land, in order, in biandongleixing, biandongdate, biandongyuanyin and
    // xsquxiang, as the checks below show.
    ASSERT_TRUE(changes->markLeft(chen, {u("转学"), u("2026-10-1"), u("搬家"), u("广州二中")}, false));
    EXPECT_EQ(prompter.lastText(), u("保存学生变异成功！"));
    QSqlRecord r = student(chen);
    EXPECT_EQ(r.value(u("是否离校")).toString(), u("是"));
    EXPECT_EQ(r.value(QStringLiteral("jifen")).toString(), u("否"));
    EXPECT_EQ(r.value(QStringLiteral("biandongleixing")).toString(), u("转学"));
    EXPECT_EQ(r.value(QStringLiteral("biandongdate")).toString(), u("2026-10-1"));
    EXPECT_EQ(r.value(QStringLiteral("biandongyuanyin")).toString(), u("搬家"));
    EXPECT_EQ(r.value(QStringLiteral("xsquxiang")).toString(), u("广州二中"));
    // There are still 2 score rows, because the false flag keeps them.
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 2);

    // The queued yes answers the confirmation that markLeft raises when it is told to delete
    // scores and there are some to delete.
    prompter.answer(true);
    ASSERT_TRUE(changes->markLeft(chen, {u("转学"), u("2026-10-1"), u("搬家"), u("广州二中")}, true));
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 0);
    // The deletion is limited to one school year, so the kLast row survives.
    EXPECT_EQ(scoresOf(kLast, u("01班"), 1, u("陈一")), 1) << "other years stay";
    EXPECT_EQ(scoresOf(kYear, u("02班"), 1, u("陈一")), 1) << "the namesake in 02班 stays";
}

// Undo sets 是否离校 back to an empty string rather than NULL, restores jifen to 是 and clears the
// change type.
TEST_P(StudentChangesTest, UndoPutsTheStudentBackAndCountsThem)
{
    ASSERT_TRUE(changes->markLeft(li, {u("退学"), QString(), QString(), QString()}, true));
    // The single message shown is the success note, so no deletion question was raised.
    EXPECT_EQ(prompter.shown().size(), 1) << "no scores to delete, nothing to ask";
    ASSERT_TRUE(changes->undo(li));
    EXPECT_EQ(prompter.lastText(), u("撤销学生变异成功！"));
    const QSqlRecord r = student(li);
    EXPECT_EQ(r.value(u("是否离校")).toString(), QString());
    // The value must be empty but not NULL; in the roll tests a NULL status counts as neither in
    // school nor left, so NULL would drop li from both lists.
    EXPECT_FALSE(r.value(u("是否离校")).isNull());
    EXPECT_EQ(r.value(QStringLiteral("jifen")).toString(), u("是")) << "was 否 before leaving";
    EXPECT_EQ(r.value(QStringLiteral("biandongleixing")).toString(), QString());
}

// The question is answered No here, so markLeft returns false and neither the status nor the
// scores change.
TEST_P(StudentChangesTest, DeletingScoresAsksFirstNamingHowManyAndNoChangesNothing)
{
    EXPECT_FALSE(changes->markLeft(chen, {u("转学"), QString(), QString(), QString()}, true));
    ASSERT_EQ(prompter.shown().size(), 1);
    const Shown& asked = prompter.shown().first();
    EXPECT_EQ(asked.kind, Shown::Question);
    // The question must not default to yes, so pressing Enter cannot delete a year of scores.
    EXPECT_FALSE(asked.yesIsDefault) << "Enter must not delete a year of scores";
    EXPECT_EQ(asked.caption, u("学生资料"));
    // The question names the student and the school year, and gives the row count: 2, which is
    // chen's two kYear rows in 01班.
    EXPECT_EQ(asked.text, u("将删除 陈一 在 2026-2027 学年的全部成绩，共 2 条。删除后不能恢复，撤销变动也不能找回。\n你确定删除吗？"));
    EXPECT_EQ(student(chen).value(u("是否离校")).toString(), QString()) << "No leaves the student on the roll";
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 2);

    prompter.answer(true);
    ASSERT_TRUE(changes->markLeft(chen, {u("转学"), QString(), QString(), QString()}, true));
    EXPECT_EQ(student(chen).value(u("是否离校")).toString(), u("是"));
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 0);
}

// Sixty characters in the third field (the change reason) are refused. The message starts with
// that field's label, and neither the status nor the scores are touched, even though deletion was
// requested.
TEST_P(StudentChangesTest, AFieldTooLongIsRefusedAndNothingChanges)
{
    EXPECT_FALSE(changes->markLeft(chen, {u("转学"), QString(), QString(60, QLatin1Char('x')), QString()}, true));
    EXPECT_TRUE(prompter.lastText().startsWith(u("【变动原因】")));
    EXPECT_EQ(student(chen).value(u("是否离校")).toString(), QString());
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 2);
}

// Each case must make enrol return false with its own message, and the row count taken before the
// loop must not change.
TEST_P(StudentChangesTest, EnrolmentRefusesWhatTheRollCannotTake)
{
    struct Case {
        const char* label;
        NewStudent n;
        QString message;
    };
    // The cases cover a missing year, a name of only spaces (treated as empty), a number
    // containing letters, an empty number, a twenty-character name over the 15-byte limit, and an
    // exact copy of chen, who is 01班 number 1.
    const QList<Case> cases = {
        {"no year", {QString(), u("初一级"), u("01班"), u("9"), u("新生"), u("男")}, u("请先查询学生记录！")},
        {"no name", {kYear, u("初一级"), u("01班"), u("9"), u("  "), u("男")}, u("请输入学生姓名")},
        {"text in the number", {kYear, u("初一级"), u("01班"), u("12a"), u("新生"), u("男")}, u("【学号】12a 不是整数")},
        {"no number", {kYear, u("初一级"), u("01班"), QString(), u("新生"), u("男")}, u("请输入学号（整数）")},
        {"a name too long", {kYear, u("初一级"), u("01班"), u("9"), QString(20, QChar(0x5F20)), u("男")},
         u("【姓名】") + QString(20, QChar(0x5F20)) + u(" 太长：最多 15 个字节（一个汉字占两个）")},
        {"already enrolled", {kYear, u("初一级"), u("01班"), u("1"), u("陈一"), u("男")},
         u("初一级 01班 1号 陈一 已经在 2026-2027 的学生资料中，没有重复添加。")},
    };
    // Taken once before the loop, so any refused case that inserted a row anyway would show up in
    // the final comparison.
    const int before = count(s(), QStringLiteral("select count(*) from students"));
    for (const Case& c : cases) {
        // Tags each failure with the case label, so a failing case can be told apart inside the
        // loop.
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(changes->enrol(c.n));
        EXPECT_EQ(prompter.lastText(), c.message);
    }
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students")), before);
}

TEST_P(StudentChangesTest, AnEnrolledStudentIsOnTheRollAndCounted)
{
    // The padded " 12 " is trimmed before the integer check and reads back as 12; the apostrophe
    // in the name is stored as it was typed.
    ASSERT_TRUE(changes->enrol({kYear, u("初一级"), u("03班"), u(" 12 "), u("O'Neil"), u("女")}));
    // The name is passed as a bound parameter, so the apostrophe needs no quoting.
    const auto rows = s().rows(QStringLiteral("select * from students where Uname=:u"), {{QStringLiteral("u"), u("O'Neil")}});
    ASSERT_EQ(rows.size(), 1);
    const QSqlRecord& r = rows.first();
    EXPECT_EQ(r.value(QStringLiteral("Years")).toString(), kYear);
    EXPECT_EQ(r.value(QStringLiteral("class")).toString(), u("03班"));
    EXPECT_EQ(r.value(QStringLiteral("Number")).toInt(), 12);
    EXPECT_EQ(r.value(QStringLiteral("sex")).toString(), u("女"));
    // A new student starts with jifen 是 and an empty, non-NULL 是否离校, the same state that undo
    // restores.
    EXPECT_EQ(r.value(QStringLiteral("jifen")).toString(), u("是"));
    EXPECT_EQ(r.value(u("是否离校")).toString(), QString());
    EXPECT_FALSE(r.value(u("是否离校")).isNull());
    // The same number with another name is another student.
    EXPECT_TRUE(changes->enrol({kYear, u("初一级"), u("03班"), u("12"), u("别人"), u("男")}));
}

OA_INSTANTIATE_ENGINES(StudentChangesTest);
