// The question bank and online exams: papers imported from workbooks (pictures included) and refused whole
// when anything is wrong; exams generated, opened, closed and deleted, on every engine.
#include "exams_support.h"
#include "support/Fakes.h"

#include "registrar/exams/ExamControl.h"
#include "registrar/exams/QuestionBank.h"
#include "registrar/imports/samples/SampleSheets.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

using namespace oa;
using namespace oa::exams_test;

namespace {

// Fixed moment behind the test clock and the rows that addPaper writes; the import test expects
// the stored date to be this day at midnight, so the time part is deliberately not zero.
const QDateTime kNow(QDate(2026, 9, 8), QTime(14, 5, 9));
// Identity that the bank and the exam control act as; the tests use a second teacher, 黄志强, to show
// which results are limited to this teacher.
const QString kTeacher = QStringLiteral("李慧敏");
const QString kSubject = QStringLiteral("数学组");

// The sample paper's rows with some cells replaced: {sheet row, column (1-based), value}.
struct Edit {
    // Both are 1-based sheet positions, and writePaper pads the sheet with empty rows and cells
    // until they exist. For example, {4, 12, ...} on a three-row sheet appends row 4 and fills it
    // to twelve cells before setting the last one.
    int row, col;
    QVariant value;
};

// Each test gets a new database on the engine from GetParam, with its lists filled. A question
// bank and an exam control share that one session and the scripted prompter, so messages from both
// land in the same record.
class OnlineTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        // The database must exist before anything else here, because s() dereferences it and both
        // services are built over its session.
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(s());
        bank = std::make_unique<QuestionBank>(s(), prompter, clock, kTeacher);
        // ExamControl gets fixedSeed(42) rather than a clock; because the seed never changes,
        // repeated runs of a test generate the same rows.
        exams = std::make_unique<ExamControl>(s(), prompter, kTeacher, fixedSeed(42));
    }
    Session& s() { return db->session(); }

    // Writes the sample question paper (with its picture q3.jpg) into the temporary folder.
    QString writePaper(const QString& name, const QList<Edit>& edits = {}, bool picture = true)
    {
        // Copies the shared sample by value, so the edits below change only this test's workbook.
        SampleSheet sheet = *sampleSheet(QStringLiteral("question-paper"));
        for (const Edit& e : edits) {
            while (sheet.rows.size() < e.row) sheet.rows << QVariantList();
            // Growing the rows and cells before indexing keeps the assignment in range for edits
            // past the sample's last row or column.
            QVariantList& r = sheet.rows[e.row - 1];
            while (r.size() < e.col) r << QVariant();
            r[e.col - 1] = e.value;
        }
        // Every written file lives in the temporary folder, which QTemporaryDir deletes with the
        // fixture.
        const QString path = dir.filePath(name);
        writeSampleSheet(sheet, path);
        // The picture is saved next to the workbook, because the paper names it by file name; a
        // later call overwrites the same q3.jpg.
        if (picture) {
            QImage img(16, 12, QImage::Format_RGB32);
            img.fill(Qt::red);
            // A failed save is reported here, so it does not show up later as a puzzling import
            // failure.
            EXPECT_TRUE(img.save(dir.filePath(QStringLiteral("q3.jpg")), "JPG"));
        }
        return path;
    }
    // Returns the bytes of the saved picture, or an empty array if it cannot be read, for
    // comparison with the blob the import stored.
    QByteArray pictureBytes()
    {
        QFile f(dir.filePath(QStringLiteral("q3.jpg")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Counts every stored question of every teacher, grade and paper, so a refused import must
    // leave this at its earlier value.
    int questions() { return count(s(), QStringLiteral("select count(*) from KaoShiShiJuan")); }
    // A paper of n questions for a teacher, straight into the bank.
    void addPaper(const QString& teacher, const QString& paper, int n, const QString& grade = kGrade)
    {
        // Writes n questions, 题1 to 题n, all in chapter 第一章 with answer A and score 5. This
        // bypasses the workbook import and its checks entirely.
        for (int i = 0; i < n; ++i)
            s().exec(QStringLiteral("insert into KaoShiShiJuan(试卷名称,年级,科目,章次,题目,答案,分数,教师,日期) "
                                    "values(:p,:g,:k,'第一章',:t,'A',5,:j,:d)"),
                     {{QStringLiteral("p"), paper}, {QStringLiteral("g"), grade}, {QStringLiteral("k"), kSubject},
                      {QStringLiteral("t"), QStringLiteral("题%1").arg(i + 1)}, {QStringLiteral("j"), teacher},
                      {QStringLiteral("d"), kNow}});
    }
    // Complete inputs for class 01班 and the paper 期中测试; the generation tests clear fields from
    // this to trigger each check.
    ExamInputs inputs(const QString& name = QStringLiteral("单元测验")) const
    {
        return {name, kGrade, QStringLiteral("01班"), kSubject, QStringLiteral("期中测试")};
    }

    // Members are destroyed in reverse order, so exams and bank go before the clock, prompter and
    // folder, and the database goes last.
    std::unique_ptr<oa::test::SchoolDatabase> db;
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // Clock fixed at kNow, given to the bank for the import date.
    FixedClock clock{kNow};
    std::unique_ptr<QuestionBank> bank;
    std::unique_ptr<ExamControl> exams;
};

}  // namespace

// The paper name drops the folder for both '/' and '\' separators and strips only the last
// extension. A name without an extension is returned whole.
TEST(QuestionBankNames, PaperNameIsTheFileNameWithoutFolderAndExtension)
{
    const QList<QPair<const char*, const char*>> cases = {{"/home/t/期中测试.xls", "期中测试"},
                                                          {"C:\\试卷\\第一单元.xlsx", "第一单元"},
                                                          {"/t/a.b.xls", "a.b"},
                                                          {"/t/无扩展名", "无扩展名"}};
    for (const auto& [path, name] : cases) EXPECT_EQ(QuestionBank::paperName(u(path)), u(name)) << path;
}

TEST_P(OnlineTest, TheSamplePaperImportsWithItsPicture)
{
    const QString path = writePaper(u("期中测试.xls"));
    // The date check further down depends on the bank being given the fixed clock.
    ASSERT_TRUE(bank->importFile(kGrade, kSubject, path));
    EXPECT_EQ(prompter.lastText(), u("试题数据已经成功导入到数据库"));
    // Column indexes used below follow this select list: 0 is the paper, 5 the question, 10 the
    // score, 11 有图, 12 图片, 13 the date and 14 the teacher.
    const auto rows = s().rows(QStringLiteral("select 试卷名称,年级,科目,章次,节次,题目,A选项,D选项,题型,答案,分数,有图,图片,日期,教师 "
                                              "from KaoShiShiJuan order by QID"));
    // The sample paper holds three questions, ordered by QID in the order they were read.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(fieldText(rows[0].value(0)), u("期中测试"));
    EXPECT_EQ(fieldText(rows[0].value(1)), kGrade);
    EXPECT_EQ(fieldText(rows[0].value(2)), kSubject);
    EXPECT_EQ(fieldText(rows[0].value(3)), u("第一章"));
    EXPECT_EQ(fieldText(rows[1].value(4)), u("第二节"));
    EXPECT_EQ(fieldText(rows[0].value(5)), u("下列各数中最大的是"));
    EXPECT_EQ(fieldText(rows[0].value(6)), u("-1"));
    EXPECT_EQ(fieldText(rows[0].value(7)), u("1/2"));
    EXPECT_EQ(fieldText(rows[1].value(8)), u("多选"));
    EXPECT_EQ(fieldText(rows[1].value(9)), u("AC"));
    EXPECT_EQ(rows[2].value(10).toDouble(), 10.0);
    // A question without a picture has an empty 有图 and a NULL 图片, not an empty blob.
    EXPECT_EQ(fieldText(rows[0].value(11)), QString());
    EXPECT_TRUE(rows[0].value(12).isNull());
    EXPECT_EQ(fieldText(rows[2].value(11)), u("有"));
    // The third question's picture is stored as the exact bytes of the file that the workbook
    // names.
    EXPECT_EQ(rows[2].value(12).toByteArray(), pictureBytes());
    // Only the day of the clock is stored; 14:05:09 becomes midnight.
    EXPECT_EQ(toDateTime(rows[0].value(13)), QDateTime(kNow.date(), QTime(0, 0)));
    EXPECT_EQ(fieldText(rows[0].value(14)), kTeacher);

    const auto papers = bank->papers();
    ASSERT_EQ(papers.size(), 1);
    // Each row of papers() carries a question count in column 0 and the paper name in column 1.
    EXPECT_EQ(papers[0].value(0).toInt(), 3);
    EXPECT_EQ(fieldText(papers[0].value(1)), u("期中测试"));
    const auto qs = bank->questions(kGrade, kSubject, kTeacher, u("期中测试"));
    ASSERT_EQ(qs.size(), 3);
    // questions() returns the picture in column 12 as well, so it can be shown.
    EXPECT_EQ(qs[2].value(12).toByteArray(), pictureBytes());
}

TEST_P(OnlineTest, ASecondImportOfTheSamePaperIsRefusedButAnotherTeachersIsNot)
{
    const QString path = writePaper(u("期中测试.xls"));
    ASSERT_TRUE(bank->importFile(kGrade, kSubject, path));
    // Refused because the same teacher, grade, subject and file name already have questions.
    EXPECT_FALSE(bank->importFile(kGrade, kSubject, path));
    EXPECT_EQ(prompter.shown().last().caption, u("导入试卷"));
    EXPECT_EQ(prompter.lastText(), u("相同的文件名的题目已经导入,请删除原来的再导入"));
    EXPECT_EQ(questions(), 3);
    QuestionBank other(s(), prompter, clock, u("黄志强"));
    // The same file is accepted for another teacher and for another grade. Three imports of three
    // questions each give the nine counted below.
    EXPECT_TRUE(other.importFile(kGrade, kSubject, path));
    EXPECT_TRUE(bank->importFile(u("初二级"), kSubject, path));
    EXPECT_EQ(questions(), 9);
    // Two papers, both kTeacher's (初一级 and 初二级); 黄志强's copy is not among them.
    EXPECT_EQ(bank->papers().size(), 2) << "the grid shows the member's own papers";
}

TEST_P(OnlineTest, BadPapersAreRefusedWholeWithTheRowNamed)
{
    // A damaged workbook saved under a .xls name; its message has to contain that file name.
    QFile::copy(oa::test::fixture(u("imports/corrupt.xlsx")), dir.filePath(u("坏.xls")));
    struct Case {
        const char* what;
        QString path;
        QString message;   // what the message must contain
    };
    // 126 double-byte characters make 252 bytes, two past the 250-byte limit in the expected
    // message.
    const QString tooLong = QString(126, QChar(0x9898));   // 252 bytes in GBK
    // Column 12 holds a picture file name and column 11 the score. The last case points the
    // picture at the workbook file itself, so the file exists but is no image, and only the row
    // prefix is checked.
    const QList<Case> cases = {
        {"damaged workbook", dir.filePath(u("坏.xls")), u("坏.xls")},
        {"missing picture", writePaper(u("缺图.xlsx"), {{4, 12, u("没有这张.jpg")}}), u("第4行：找不到图片文件")},
        {"score not a number", writePaper(u("分数.xlsx"), {{3, 11, u("五分")}}), u("第3行：分数“五分”不是数字")},
        {"question too long", writePaper(u("太长.xlsx"), {{2, 4, tooLong}}), u("第2行：题目超过250个字节（一个汉字占两个）")},
        {"picture not a picture", writePaper(u("非图.xlsx"), {{4, 12, u("非图.xlsx")}}), u("第4行：")},
    };
    for (const Case& c : cases) {
        // Clearing the prompter for each case lets the test require exactly one message per
        // refused file.
        prompter.clear();
        EXPECT_FALSE(bank->importFile(kGrade, kSubject, c.path)) << c.what;
        ASSERT_EQ(prompter.shown().size(), 1) << c.what;
        EXPECT_EQ(prompter.shown()[0].caption, u("导入试卷")) << c.what;
        EXPECT_TRUE(prompter.lastText().contains(c.message)) << c.what << ": " << prompter.lastText().toStdString();
        // Zero after every case: a paper is refused whole, with no rows kept from before the bad
        // row and none left over from earlier cases.
        EXPECT_EQ(questions(), 0) << c.what;
    }
}

TEST_P(OnlineTest, APaperEndsAtTheFirstEmptyChapterCell)
{
    // Row 2 has no chapter: no question, and still the success message.
    ASSERT_TRUE(bank->importFile(kGrade, kSubject, writePaper(u("空.xlsx"), {{2, 2, QVariant()}})));
    // An empty paper is still reported as a success.
    EXPECT_EQ(prompter.lastText(), u("试题数据已经成功导入到数据库"));
    EXPECT_EQ(questions(), 0);
    // Emptying the chapter of sheet row 4 keeps rows 2 and 3, so two questions are stored and the
    // third is never read.
    ASSERT_TRUE(bank->importFile(kGrade, kSubject, writePaper(u("两题.xlsx"), {{4, 2, QVariant()}})));
    EXPECT_EQ(questions(), 2);
}

TEST_P(OnlineTest, TheImportDialogueAsksForGradeSubjectConfirmationAndFile)
{
    // Grade is checked first, then subject, each with its own message and before any question is
    // asked.
    EXPECT_FALSE(bank->importPaper(QString(), kSubject));
    EXPECT_EQ(prompter.lastText(), u("请选择年级！"));
    EXPECT_FALSE(bank->importPaper(kGrade, QString()));
    EXPECT_EQ(prompter.lastText(), u("请选择科目！"));
    EXPECT_EQ(prompter.shown().last().caption, u("导入试卷"));
    prompter.clear();
    // With no answer queued the confirmation gets No, and the texts show that it was the only
    // message.
    EXPECT_FALSE(bank->importPaper(kGrade, kSubject));   // No
    EXPECT_EQ(prompter.texts(), QStringList{u("你确定导入试题新数据吗？？？")});
    prompter.answer(true);   // Yes, then Cancel in the file dialog
    EXPECT_FALSE(bank->importPaper(kGrade, kSubject));
    // Answers are used in order: Yes to the question, then this path for the file dialog.
    prompter.answer(true).answer(writePaper(u("期中测试.xls")));
    EXPECT_TRUE(bank->importPaper(kGrade, kSubject));
    EXPECT_EQ(questions(), 3);
}

TEST_P(OnlineTest, DeletingAPaperAsksAndLeavesOtherPapersAndExams)
{
    // Two teachers' papers share a name, and the exam generated from that name takes 2 + 3
    // questions for the one pupil.
    addPaper(kTeacher, u("期中测试"), 2);
    addPaper(u("黄志强"), u("期中测试"), 3);
    addPupil(s(), {u("01班"), 1, u("甲一"), u("T11")});
    prompter.answer(true);
    ASSERT_TRUE(exams->generate(inputs()));

    // No answer is queued, so the confirmation is refused and all five questions stay.
    EXPECT_FALSE(bank->deletePaper(kGrade, kSubject, kTeacher, u("期中测试")));
    EXPECT_EQ(prompter.lastText(), u("你确定删除:   初一级  数学组  李慧敏 期中测试  吗？"));
    EXPECT_EQ(questions(), 5);
    prompter.answer(true);
    ASSERT_TRUE(bank->deletePaper(kGrade, kSubject, kTeacher, u("期中测试")));
    EXPECT_EQ(prompter.lastText(), u("删除成功"));
    // Only kTeacher's two rows go; 黄志强's three questions of the same name remain.
    EXPECT_EQ(questions(), 3);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShiMingXi")), 5) << "the exam keeps its rows";
}

TEST_P(OnlineTest, GenerationChecksItsInputsInOrder)
{
    addPupil(s(), {u("01班"), 1, u("甲一"), u("T11")});
    addPaper(kTeacher, u("期中测试"), 2);
    ExamInputs all = inputs();
    struct Case {
        // Each case clears fields in pairs, so the expected message proves which check runs first.
        // Clearing grade and class together and getting the grade message, for example, shows that
        // grade is checked before class.
        std::function<void(ExamInputs&)> clear;
        const char* message;
    };
    const QList<Case> cases = {
        {[](ExamInputs& i) { i = {}; }, "请输入一个考试名称！"},
        {[](ExamInputs& i) { i.grade.clear(); i.cls.clear(); }, "请选择年级！"},
        {[](ExamInputs& i) { i.cls.clear(); i.subject.clear(); }, "请选择班别！"},
        {[](ExamInputs& i) { i.subject.clear(); i.paper.clear(); }, "请选择科目！"},
        {[](ExamInputs& i) { i.paper.clear(); }, "请选择试卷！"},
        {[](ExamInputs& i) { i.cls = u("03班"); }, "该年级班别没有学生！"},
    };
    for (const Case& c : cases) {
        ExamInputs in = all;
        c.clear(in);
        prompter.clear();
        // Yes is queued, so the refusal has to come from the check and not from the confirmation.
        prompter.answer(true);
        EXPECT_FALSE(exams->generate(in));
        EXPECT_EQ(prompter.lastText(), u(c.message));
        // Only the 请… selection messages are required to carry the 生成考试 caption.
        if (QString::fromUtf8(c.message).startsWith(u("请"))) EXPECT_EQ(prompter.shown().last().caption, u("生成考试"));
    }
    prompter.clear();
    // With valid inputs and no answer queued, the confirmation is the only message and nothing is
    // written.
    EXPECT_FALSE(exams->generate(all)) << "No to the question";
    EXPECT_EQ(prompter.texts(), QStringList{u("你确定生成考试数据？")});
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShi")), 0);
}

TEST_P(OnlineTest, ThreeStudentsAndFourQuestionsMakeThreeListRowsAndTwelveAnswers)
{
    // Three pupils of 01班 sit the exam, while 乙一 of 02班 and the second paper's two questions stay
    // out: 3 × 4 = 12.
    for (int i = 1; i <= 3; ++i) addPupil(s(), {u("01班"), i, QStringLiteral("甲%1").arg(i), QStringLiteral("T1%1").arg(i)});
    addPupil(s(), {u("02班"), 1, u("乙一"), u("T21")});
    addPaper(kTeacher, u("期中测试"), 4);
    addPaper(kTeacher, u("别的试卷"), 2);
    // Counter value read before generation; the new exam id has to be larger than it.
    const int counter = count(s(), QStringLiteral("select vid from varset where name='AllID'"));
    QList<QPair<int, int>> progress;
    prompter.answer(true);
    // The callback records every (done, total) pair that generate reports.
    const auto id = exams->generate(inputs(), [&](int done, int total) { progress << qMakePair(done, total); });
    ASSERT_TRUE(id);
    EXPECT_GT(*id, counter) << "the number comes from the AllID counter";

    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShiList where KaoShiID=:id"), {{QStringLiteral("id"), QString::number(*id)}}), 3);
    const auto answers = s().rows(QStringLiteral("select SID,QID,Eorder,得分,学生答案 from KaoShiMingXi where KaoShiID=:id"),
                                  {{QStringLiteral("id"), QString::number(*id)}});
    ASSERT_EQ(answers.size(), 12);
    QSet<QString> pairs;
    for (const QSqlRecord& r : answers) {
        pairs.insert(fieldText(r.value(0)) + u("/") + fieldText(r.value(1)));
        // Eorder stays within 0 to 9999.
        EXPECT_GE(r.value(2).toInt(), 0);
        EXPECT_LE(r.value(2).toInt(), 9999);
        // New answer rows start with score 0 and an empty answer, neither of them NULL.
        EXPECT_EQ(r.value(3).toDouble(), 0.0);
        EXPECT_FALSE(r.value(3).isNull());
        EXPECT_EQ(r.value(4).toString(), QString());
        EXPECT_FALSE(r.value(4).isNull());
    }
    // Twelve distinct SID/QID pairs among twelve rows means no pair repeats.
    EXPECT_EQ(pairs.size(), 12) << "each student gets each question once";
    const auto exam = s().rows(QStringLiteral("select 考试名称,级别,班别,科目,题库,考试状态,出卷人,出卷时间 from KaoShi"));
    ASSERT_EQ(exam.size(), 1);
    EXPECT_EQ(fieldText(exam[0].value(0)), u("单元测验"));
    EXPECT_EQ(fieldText(exam[0].value(4)), u("期中测试"));
    // The status stays NULL until the exam is opened.
    EXPECT_TRUE(exam[0].value(5).isNull());
    EXPECT_EQ(fieldText(exam[0].value(6)), kTeacher);
    EXPECT_TRUE(toDateTime(exam[0].value(7)).isValid());
    ASSERT_FALSE(progress.isEmpty());
    // The first report is already 4 of 12, the one before last is 12 of 12, and a final 0 of 12
    // resets the bar.
    EXPECT_EQ(progress.first(), qMakePair(4, 12));
    EXPECT_EQ(progress[progress.size() - 2], qMakePair(12, 12));
    EXPECT_EQ(progress.last(), qMakePair(0, 12)) << "the bar returns to 0";

    // The same paper for the class again is refused; under another exam name it is allowed.
    prompter.answer(true);
    // Same class, paper and exam name as before, so it is refused.
    EXPECT_FALSE(exams->generate(inputs()));
    EXPECT_EQ(prompter.lastText(), u("本班已经考过这张试卷，不能再重复生成相同试卷！"));
    prompter.answer(true);
    // A different exam name over the same paper and class is allowed, giving two exams.
    EXPECT_TRUE(exams->generate(inputs(u("第二次测验"))));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShi")), 2);
}

TEST_P(OnlineTest, PapersOfOneNameFromTwoTeachersAreOneExam)
{
    addPupil(s(), {u("01班"), 1, u("甲一"), u("T11")});
    // A pupil who left school still gets a list row and answer rows.
    addPupil(s(), {u("01班"), 2, u("离校生"), u("T12"), u("是")});   // the whole class sits it, whatever 是否离校
    addPaper(kTeacher, u("期中测试"), 2);
    addPaper(u("黄志强"), u("期中测试"), 3);
    addPaper(kTeacher, u("期中测试"), 1, u("初二级"));
    // The paper name is listed once per teacher that has it in this grade and subject; the 初二级
    // copy is left out.
    EXPECT_EQ(exams->papers(kGrade, kSubject), (QStringList{u("期中测试"), u("期中测试")}));
    prompter.answer(true);
    ASSERT_TRUE(exams->generate(inputs()));
    // Two pupils times 2 + 3 questions gives ten answer rows; the 初二级 question is not used.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShiMingXi")), 10);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShiList")), 2);
}

TEST_P(OnlineTest, AClassWithStudentsLackingAUnifiedNumberIsRefused)
{
    addPupil(s(), {u("01班"), 1, u("甲一"), u("T11")});
    // Both an empty() value and a null QString count as a missing 学籍号.
    addPupil(s(), {u("01班"), 2, u("甲二"), empty()});
    addPupil(s(), {u("01班"), 3, u("甲三"), QString()});
    addPaper(kTeacher, u("期中测试"), 2);
    prompter.answer(true);
    EXPECT_FALSE(exams->generate(inputs()));
    // Pupils lacking a 学籍号 are listed one per line as number and name, and nothing at all is
    // written.
    EXPECT_EQ(prompter.lastText(), u("以下学生没有学籍号，不能生成试卷，请先补上学籍号：\n2号 甲二\n3号 甲三"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShi")), 0);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShiList")), 0);
}

TEST_P(OnlineTest, OpenCloseAndDeleteAnExam)
{
    addPupil(s(), {u("01班"), 1, u("甲一"), u("T11")});
    addPupil(s(), {u("01班"), 2, u("甲二"), u("T12")});
    addPaper(kTeacher, u("期中测试"), 3);
    prompter.answer(true);
    const auto first = exams->generate(inputs());
    prompter.answer(true);
    const auto second = exams->generate(inputs(u("第二次测验")));
    ASSERT_TRUE(first && second);
    // Two exams over the same paper and class, told apart by name.
    EXPECT_EQ(exams->exams(false).size(), 2);
    EXPECT_EQ(exams->exams(false).first().value(0).toInt(), *second) << "newest first";
    // exams(false) shows only the exams the acting teacher set, while exams(true) shows every
    // exam.
    EXPECT_TRUE(ExamControl(s(), prompter, u("别人")).exams(false).isEmpty());
    EXPECT_EQ(ExamControl(s(), prompter, u("别人")).exams(true).size(), 2);

    // Reads an exam's status and whether its start and end times are set, marked t or -.
    const auto state = [&](int id) {
        const auto r = s().rows(QStringLiteral("select 考试状态,开始时间,结束时间 from KaoShi where KaoShiID=:id"), {{QStringLiteral("id"), id}});
        return QStringList{fieldText(r[0].value(0)), r[0].value(1).isNull() ? u("-") : u("t"), r[0].value(2).isNull() ? u("-") : u("t")};
    };
    // Opening sets 开始考试 and a start time; closing sets 停止考试 and an end time.
    ASSERT_TRUE(exams->open(*first));
    EXPECT_EQ(state(*first), (QStringList{u("开始考试"), u("t"), u("-")}));
    ASSERT_TRUE(exams->close(*first));
    EXPECT_EQ(state(*first), (QStringList{u("停止考试"), u("t"), u("t")}));
    ASSERT_TRUE(exams->open(*first));
    EXPECT_EQ(state(*first)[0], u("开始考试")) << "an exam can be opened again";
    // Opening and closing one exam leaves the other untouched.
    EXPECT_EQ(state(*second), (QStringList{QString(), u("-"), u("-")}));

    // Sets a login address directly on T12's list row so that participants() can be seen to return
    // it.
    s().exec(QStringLiteral("update KaoShiList set 登陆IP='10.0.0.5' where SID='T12'"));
    // Participants come in number order; the second is 01班 number 2.
    const QList<Participant> people = exams->participants(*first);
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].name, u("甲一"));
    EXPECT_EQ(people[1].cls, u("01班"));
    EXPECT_EQ(people[1].number.toInt(), 2);
    EXPECT_EQ(people[1].loginIp, u("10.0.0.5"));

    // No answer queued, so the deletion is refused.
    EXPECT_FALSE(exams->remove(*first));   // No
    EXPECT_EQ(prompter.lastText(), u("你确定删除考试数据？"));
    prompter.answer(true);
    ASSERT_TRUE(exams->remove(*first));
    EXPECT_EQ(prompter.lastText(), u("成功删除"));
    const auto left = [&](const char* table) { return count(s(), QStringLiteral("select count(*) from %1").arg(u(table))); };
    // Only the first exam's rows go: one KaoShi row, two list rows and 2 × 3 answer rows. The
    // second exam keeps its 2 and 6.
    EXPECT_EQ(left("KaoShi"), 1);
    EXPECT_EQ(left("KaoShiList"), 2);
    EXPECT_EQ(left("KaoShiMingXi"), 6);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShiMingXi where KaoShiID=:id"), {{QStringLiteral("id"), QString::number(*second)}}), 6);
    // An exam that has been deleted cannot be opened, and the message says so.
    EXPECT_FALSE(exams->open(*first));
    EXPECT_EQ(prompter.lastText(), u("这个考试已经不存在了。"));
}

// Instantiates the fixture's parameterised tests once per engine, each run getting its engine
// through GetParam.
OA_INSTANTIATE_ENGINES(OnlineTest);

// Generation fails after the exam row and its list rows were written. The DbError has to reach the
// caller, with both tables empty and the AllID counter back at its earlier value.
TEST_P(OnlineTest, AGenerationRefusedPartWayLeavesNoExam)
{
    addPupil(s(), {u("01班"), 1, u("甲一"), u("T11")});
    addPaper(kTeacher, u("期中测试"), 3);
    const int counter = count(s(), QStringLiteral("select vid from varset where name='AllID'"));
    // The answer rows cannot be written: the exam and its participants written before must go too.
    s().execRaw(QStringLiteral("DROP TABLE KaoShiMingXi"));
    prompter.answer(true);
    EXPECT_THROW(exams->generate(inputs()), DbError);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShi")), 0);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShiList")), 0);
    EXPECT_EQ(count(s(), QStringLiteral("select vid from varset where name='AllID'")), counter);
}

// On SQLite the trigger refuses only 第二章 第一节; on the plpgsql engine it refuses any 第二章 row. Either
// way the sample's sheet row 4 is the first row refused.
TEST_P(OnlineTest, AQuestionTheDatabaseRefusesNamesItsRowAndSavesNothing)
{
    // A rule of the school's database that the checks do not know about refuses the third question.
    if (GetParam() == Engine::SQLite)
        s().execRaw(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON KaoShiShiJuan WHEN NEW.节次='第一节' AND NEW.章次='第二章' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused by the school'); END"));
    else
        s().execRaw(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW.章次='第二章' THEN "
                                   "RAISE EXCEPTION 'refused by the school'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql; "
                                   "CREATE TRIGGER refuse BEFORE INSERT ON KaoShiShiJuan FOR EACH ROW EXECUTE FUNCTION refuse();"));
    EXPECT_FALSE(bank->importFile(kGrade, kSubject, writePaper(u("期中测试.xls"))));
    EXPECT_EQ(prompter.shown().last().caption, u("导入试卷"));
    // The message names the refused sheet row and carries the database's own text after it.
    EXPECT_TRUE(prompter.lastText().startsWith(u("试题没有导入。\n第4行："))) << prompter.lastText().toStdString();
    EXPECT_TRUE(prompter.lastText().contains(u("refused by the school")));
    // The two rows that went in before the refused one are not kept.
    EXPECT_EQ(questions(), 0);
}
