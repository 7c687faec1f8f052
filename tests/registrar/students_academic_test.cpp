// Score lines and subject teachers through their services.
#include "students_support.h"

#include "registrar/students/AcademicSettings.h"

using namespace oa;
using namespace oa::students_test;

namespace {
// Builds a ScoreLines and a SubjectTeachers service on the base fixture's session and prompter,
// after the base SetUp has run; the unique_ptr members own them and the raw pointers give tests
// short names.
class AcademicTest : public StudentsTest {
protected:
    void SetUp() override
    {
        StudentsTest::SetUp();
        lines_ = std::make_unique<ScoreLines>(s(), prompter);
        teachers_ = std::make_unique<SubjectTeachers>(s(), prompter);
        lines = lines_.get();
        teachers = teachers_.get();
    }
    std::unique_ptr<ScoreLines> lines_;
    std::unique_ptr<SubjectTeachers> teachers_;
    ScoreLines* lines = nullptr;
    SubjectTeachers* teachers = nullptr;
    // Collects the subject column of the given rows, in their order.
    QStringList subjects(const QList<QSqlRecord>& rows)
    {
        QStringList out;
        for (const QSqlRecord& r : rows) out << r.value(QStringLiteral("subject")).toString();
        return out;
    }
    // Teacher names of the kYear 初一级 语文 rows in the order rows returns them; ids uses the same
    // query, so a position in one matches the other.
    QStringList teacherColumn()
    {
        QStringList out;
        for (const QSqlRecord& r : teachers->rows(kYear, u("初一级"), u("语文"))) out << r.value(QStringLiteral("teacher")).toString();
        return out;
    }
    QList<int> ids()
    {
        QList<int> out;
        for (const QSqlRecord& r : teachers->rows(kYear, u("初一级"), u("语文"))) out << r.value(QStringLiteral("id")).toInt();
        return out;
    }
    // Four classes of 初一级 on the roll.
    void fourClasses()
    {
        addKid(s(), {kYear, u("初一级"), u("03班"), 1, u("甲"), e()});
        addKid(s(), {kYear, u("初一级"), u("04班"), 1, u("乙"), e()});
        // The roll already holds 01班 and 02班, so this makes four 语文 rows.
        teachers->putkeren(kYear, u("初一级"), u("语文"));
    }
};
}  // namespace

TEST_P(AcademicTest, ScoreLinesGetOneRowPerSubjectInSubjectOrder)
{
    // An empty exam is refused; with an exam, one row per subject is made, with quxian still null.
    EXPECT_FALSE(lines->begin(kYear, u("初一级"), QString()));
    auto rows = lines->begin(kYear, u("初一级"), u("期中考试"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(subjects(*rows), (QStringList{u("语文"), u("数学"), u("英语")}));
    EXPECT_TRUE(rows->first().value(QStringLiteral("quxian")).isNull());
    // Again: nothing new; a subject added later comes last, in the order its row was made.
    setList(s(), QStringLiteral("subject"), {u("政治"), u("语文"), u("数学"), u("英语")});
    rows = lines->begin(kYear, u("初一级"), u("期中考试"));
    EXPECT_EQ(subjects(*rows), (QStringList{u("语文"), u("数学"), u("英语"), u("政治")}));

    // Surrounding spaces are accepted and 85.5 is stored; 八十 is rejected with a message and leaves
    // 85.5 in place.
    EXPECT_TRUE(lines->setLine(rows->first().value(QStringLiteral("id")).toInt(), u(" 85.5 ")));
    EXPECT_FALSE(lines->setLine(rows->first().value(QStringLiteral("id")).toInt(), u("八十")));
    EXPECT_EQ(prompter.lastText(), u("【区线分数】八十 不是数字"));
    EXPECT_DOUBLE_EQ(lines->rows(kYear, u("初一级"), u("期中考试")).first().value(QStringLiteral("quxian")).toDouble(), 85.5);
}

// Four sets of lines with three subjects each; a no answer clears nothing, and a yes clears only
// the kYear 初一级 期中考试 set.
TEST_P(AcademicTest, ClearingLinesCoversOneYearGradeAndExam)
{
    lines->begin(kYear, u("初一级"), u("期中考试"));
    lines->begin(kYear, u("初一级"), u("期末考试"));
    lines->begin(kYear, u("初二级"), u("期中考试"));
    lines->begin(kLast, u("初一级"), u("期中考试"));
    prompter.answer(false);
    EXPECT_FALSE(lines->clear(kYear, u("初一级"), u("期中考试")));
    EXPECT_EQ(prompter.lastText(), u("你确定清除本级科区线？"));
    prompter.answer(true);
    EXPECT_TRUE(lines->clear(kYear, u("初一级"), u("期中考试")));
    EXPECT_TRUE(lines->rows(kYear, u("初一级"), u("期中考试")).isEmpty());
    EXPECT_EQ(lines->rows(kYear, u("初一级"), u("期末考试")).size(), 3);
    EXPECT_EQ(lines->rows(kYear, u("初二级"), u("期中考试")).size(), 3);
    EXPECT_EQ(lines->rows(kLast, u("初一级"), u("期中考试")).size(), 3);
}

TEST_P(AcademicTest, PutkerenMakesOneEmptyRowPerClassOnTheRoll)
{
    // An empty subject is refused; 初一级 has 01班 and 02班 on the roll, so two rows with empty
    // teachers are made.
    EXPECT_FALSE(teachers->begin(kYear, u("初一级"), QString()));
    auto rows = teachers->begin(kYear, u("初一级"), u("语文"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ(rows->at(0).value(QStringLiteral("class")).toString(), u("01班"));
    EXPECT_EQ(rows->at(1).value(QStringLiteral("class")).toString(), u("02班"));
    EXPECT_EQ(rows->at(0).value(QStringLiteral("teacher")).toString(), QString());
    ASSERT_TRUE(teachers->setTeacher(rows->at(0).value(QStringLiteral("id")).toInt(), u("李老师")));
    // Again, after a new class appears: only that class is added; the name stays.
    addKid(s(), {kYear, u("初一级"), u("03班"), 1, u("甲"), e()});
    // Calling begin again after 03班 joins adds just its row, and the name already set on 01班
    // survives.
    rows = teachers->begin(kYear, u("初一级"), u("语文"));
    ASSERT_EQ(rows->size(), 3);
    EXPECT_EQ(rows->at(0).value(QStringLiteral("teacher")).toString(), u("李老师"));
    // Only 语文 was asked for, so no 数学 rows exist.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from keren where subject=:s"), {{QStringLiteral("s"), u("数学")}}), 0);
}

TEST_P(AcademicTest, PastingThreeNamesAtTheSecondRowFillsTheNextThree)
{
    fourClasses();
    // From index 1 of four rows, the three names land in rows 1 to 3; the CRLF line ends split
    // them and the last adds no empty name, so 3 is returned.
    EXPECT_EQ(teachers->paste(ids(), 1, u("王一\r\n李二\r\n张三\r\n")), 3) << "the trailing line break is no name";
    EXPECT_EQ(teacherColumn(), (QStringList{QString(), u("王一"), u("李二"), u("张三")}));
}

TEST_P(AcademicTest, PastingStopsAtTheLastRowAndTakesTabsAsSeparators)
{
    fourClasses();
    // A tab splits names like a line break, giving four names; from index 2 only rows 2 and 3
    // remain, so two are written and 张三 and 赵四 are dropped.
    EXPECT_EQ(teachers->paste(ids(), 2, u("王一\t李二\n张三\n赵四\n")), 2);
    EXPECT_EQ(teacherColumn(), (QStringList{QString(), QString(), u("王一"), u("李二")}));
}

TEST_P(AcademicTest, PastingRefusesNothingToPasteAndANameTooLongWritingNothing)
{
    fourClasses();
    struct Case {
        const char* label;
        QString text;
        QString message;
    };
    // Each refusal returns -1 and leaves all four teacher cells empty, even the valid 王一 in the
    // third case, whose long name has eleven Chinese characters, 22 bytes at two each, over the
    // 20-byte limit.
    const QList<Case> cases = {
        {"empty clipboard", QString(), u("剪贴板中没有文字：请先到EXCEL中选择姓名整列按【复制】")},
        {"only a line break", u("\r\n"), u("剪贴板中没有文字：请先到EXCEL中选择姓名整列按【复制】")},
        {"a name too long", u("王一\n欧阳诸葛司马上官老师傅\n"),
         u("第2行：姓名【欧阳诸葛司马上官老师傅】太长：最多 20 个字节（一个汉字占两个），没有粘贴任何姓名。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(teachers->paste(ids(), 0, c.text), -1);
        EXPECT_EQ(prompter.lastText(), c.message);
        EXPECT_EQ(teacherColumn(), QStringList(4, QString()));
    }
    // setTeacher rejects the same 22-byte name.
    EXPECT_FALSE(teachers->setTeacher(ids().first(), u("欧阳诸葛司马上官老师傅")));
}

TEST_P(AcademicTest, CopyingAYearAddsOnlyWhatIsMissing)
{
    // Both source and target years must be given, each with its own message.
    EXPECT_FALSE(teachers->copyYear(QString(), kNext));
    EXPECT_EQ(prompter.lastText(), u("请在上面的学期选择框中选择上学期"));
    EXPECT_FALSE(teachers->copyYear(kYear, QString()));
    EXPECT_EQ(prompter.lastText(), u("在下面的学期框中选择目标学期"));

    // The source year gets 初一级 语文 filled with 王一 and 李二, plus 初二级 班主任 rows.
    teachers->putkeren(kYear, u("初一级"), u("语文"));
    teachers->paste(ids(), 0, u("王一\n李二"));
    teachers->putkeren(kYear, u("初二级"), u("班主任"));
    // The target year already has 初一级 01班 语文 typed in, and an empty 02班 row.
    addKid(s(), {kNext, u("初一级"), u("01班"), 1, u("甲"), e()});
    addKid(s(), {kNext, u("初一级"), u("02班"), 1, u("乙"), e()});
    teachers->putkeren(kNext, u("初一级"), u("语文"));
    const auto target = teachers->rows(kNext, u("初一级"), u("语文"));
    teachers->setTeacher(target.first().value(QStringLiteral("id")).toInt(), u("新老师"));

    prompter.answer(true);
    // The target is given with a leading space; the second-last prompt is the confirmation and the
    // last is the success message.
    ASSERT_TRUE(teachers->copyYear(kYear, QStringLiteral(" ") + kNext));
    EXPECT_EQ(prompter.shown().at(prompter.shown().size() - 2).text, u("你确定复制:   2026-2027  吗？？？"));
    EXPECT_EQ(prompter.lastText(), u("复制成功..."));
    prompter.answer(true);
    // A second copy adds nothing: 初一级 语文 still has two rows and the target year three in all, two
    // 语文 and one 班主任.
    ASSERT_TRUE(teachers->copyYear(kYear, kNext));
    const auto copied = teachers->rows(kNext, u("初一级"), u("语文"));
    ASSERT_EQ(copied.size(), 2);
    EXPECT_EQ(copied[0].value(QStringLiteral("teacher")).toString(), u("新老师")) << "a typed name is kept";
    EXPECT_EQ(copied[1].value(QStringLiteral("teacher")).toString(), u("李二")) << "an empty row gets the name";
    EXPECT_EQ(teachers->rows(kNext, u("初二级"), u("班主任")).size(), 1);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from keren where years=:y"), {{QStringLiteral("y"), kNext}}), 3);
}

TEST_P(AcademicTest, ClearingOneSubjectLeavesTheOthers)
{
    teachers->putkeren(kYear, u("初一级"), u("语文"));
    teachers->putkeren(kYear, u("初一级"), u("数学"));
    // An empty subject is refused; with a yes, only the 语文 rows go, leaving both 数学 rows.
    EXPECT_FALSE(teachers->clearSubject(kYear, u("初一级"), QString()));
    prompter.answer(true);
    EXPECT_TRUE(teachers->clearSubject(kYear, u("初一级"), u("语文")));
    EXPECT_EQ(prompter.lastText(), u("你确定清除本科目科任？"));
    EXPECT_TRUE(teachers->rows(kYear, u("初一级"), u("语文")).isEmpty());
    EXPECT_EQ(teachers->rows(kYear, u("初一级"), u("数学")).size(), 2);
}

OA_INSTANTIATE_ENGINES(AcademicTest);
