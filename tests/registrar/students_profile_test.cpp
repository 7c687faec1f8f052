// The profile window's service: the head teacher's class, the permission, edits without a cascade.
#include "students_support.h"

#include "registrar/students/StudentProfile.h"

using namespace oa;
using namespace oa::students_test;

namespace {
// Fixture that builds a StudentProfile over s() and the prompter after the base SetUp has seeded
// the students; profile_ owns it and profile is the pointer the tests use.
class StudentProfileTest : public StudentsTest {
protected:
    void SetUp() override
    {
        StudentsTest::SetUp();
        profile_ = std::make_unique<StudentProfile>(s(), prompter);
        profile = profile_.get();
    }
    std::unique_ptr<StudentProfile> profile_;
    StudentProfile* profile = nullptr;
};
}  // namespace

// Two keren rows for the same teacher in kYear. Only the row whose subject is 班主任 names a class,
// so the 语文 row in 初二级 must not be returned.
TEST_P(StudentProfileTest, AHeadTeacherRowNamesTheClassOfThatYearOnly)
{
    s().exec(QStringLiteral("insert into keren(years,grade,teacher,class,subject) values(:y,:g,:t,:c,:s)"),
             {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), u("初一级")}, {QStringLiteral("t"), u("陈老师")},
              {QStringLiteral("c"), u("02班")}, {QStringLiteral("s"), u("班主任")}});
    s().exec(QStringLiteral("insert into keren(years,grade,teacher,class,subject) values(:y,:g,:t,:c,:s)"),
             {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), u("初二级")}, {QStringLiteral("t"), u("陈老师")},
              {QStringLiteral("c"), u("01班")}, {QStringLiteral("s"), u("语文")}});
    // Returns an optional-like value whose fields are years, grade and cls.
    const auto head = profile->headTeacherClass(kYear, u("陈老师"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->years, kYear);
    EXPECT_EQ(head->grade, u("初一级"));
    EXPECT_EQ(head->cls, u("02班"));
    // The row exists only for kYear, so asking about kLast finds nothing.
    EXPECT_FALSE(profile->headTeacherClass(kLast, u("陈老师")));
    // The quoted text is bound as a value, so it matches no teacher instead of every row.
    EXPECT_FALSE(profile->headTeacherClass(kYear, u("陈老师' OR '1'='1")));
}

TEST_P(StudentProfileTest, TheClassIsListedExactlyAndEditsStayOnTheStudent)
{
    // An empty class is refused outright rather than listing the whole grade.
    EXPECT_FALSE(profile->listClass(kYear, u("初一级"), QString()));
    const auto rows = profile->listClass(kYear, u("初一级"), u("01班"));
    ASSERT_TRUE(rows);
    // 赵五 is listed here, although neither status filter in the roll search returns him, because
    // listClass ignores status.
    EXPECT_EQ(names(*rows), (QStringList{u("陈一"), u("李二"), u("O'Brien"), u("王四"), u("赵五")})) << "every status";
    // The grade is compared exactly, so a prefix of 初一级 returns an empty list, not a refusal.
    EXPECT_TRUE(profile->listClass(kYear, u("初一"), u("01班"))->isEmpty()) << "no wildcard";

    // save writes the given columns onto the student row and hands back the stored record.
    const auto saved = profile->save(rows->first(), {{QStringLiteral("sex"), u("女")}, {QStringLiteral("birthday"), u("2013-6-1")},
                                                     {u("小组号"), u("第一小组")}});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value(QStringLiteral("sex")).toString(), u("女"));
    EXPECT_EQ(toDateTime(saved->value(QStringLiteral("birthday"))).date(), QDate(2013, 6, 1));
    // The expected 4 is chen's two kYear rows in 01班, plus one kLast row, plus the namesake's row
    // in 02班; all of them still read 男.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where Uname=:u and sex=:s"),
                    {{QStringLiteral("u"), u("陈一")}, {QStringLiteral("s"), u("男")}}), 4)
        << "score rows keep the old sex";
    // A birthday that does not parse as a date is refused, and the message gives an example of the
    // expected form.
    EXPECT_FALSE(profile->save(rows->first(), {{QStringLiteral("birthday"), u("六月")}}));
    EXPECT_EQ(prompter.lastText(), u("【出生年月】六月 不是日期（例如 2013-5-12）"));
}

// mayChooseClass looks the teacher up by tname and returns true only when that teacher's
// powdergroup has a 学籍管理 row in teacherpowder.
TEST_P(StudentProfileTest, ThePermissionDecidesWhoMayChooseAClass)
{
    s().exec(QStringLiteral("insert into Teachers(Tno,tname,TPassWord,powdergroup) values('9','registry','9','office')"));
    s().exec(QStringLiteral("insert into Teachers(Tno,tname,TPassWord,powdergroup) values('8','teacher','8','staff')"));
    s().exec(u("insert into teacherpowder(powdergroup,powderdetail) values('office','学籍管理')"));
    EXPECT_TRUE(profile->mayChooseClass(QStringLiteral("registry")));
    EXPECT_FALSE(profile->mayChooseClass(QStringLiteral("teacher")));
}

OA_INSTANTIATE_ENGINES(StudentProfileTest);
