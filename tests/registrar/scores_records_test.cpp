// Score records: the search and bulk removal of 成绩管理, the score display and the counted flag, and the score
// windows reached from the main window.
#include "scores_support.h"
#include "support/WindowChild.h"
#include "shell_support.h"

#include "common/config/DesktopSettings.h"
#include "registrar/scores/ScoreRecords.h"
#include "registrar/scores/ScoreRegistration.h"
#include "registrar/scores/TFChangejilu.h"
#include "registrar/scores/TFShiShiAddMark.h"
#include "registrar/scores/TFaddMark.h"
#include "registrar/scores/TFormShowMark.h"
#include "registrar/scores/TFormscore.h"
#include "registrar/shell/LoginService.h"
#include "registrar/base/ShowMarkLink.h"
#include "registrar/shell/TFMain.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace oa;
using namespace oa::scoretest;
using oa::test::child;

namespace {

class ScoreRecordsTest : public ScoreTest {
protected:
    void SetUp() override
    {
        ScoreTest::SetUp();
        // Adds pupil 5 to kClass with an apostrophe in the name, so the name searches and the
        // apostrophe grade lookup below must treat the quote as text.
        addPupil(s(), {kClass, 5, QStringLiteral("O'Brien")});
        // Adds a pupil in a second grade, 初一级实验, whose name begins with the grade text the prefix
        // cases use, so a grade filter of kGrade also reaches this row.
        addPupil(s(), {QStringLiteral("01班"), 1, QStringLiteral("张一"), QStringLiteral("是"), e(), QString(), QVariant(),
                       kYear, QStringLiteral("初一级实验")});
        score(kGrade, kClass, 1, u("陈一"), kExam, kSubject, 90);
        score(kGrade, kClass, 1, u("陈一"), kExam, u("数学开卷"), 20);
        score(kGrade, kClass, 1, u("陈一"), u("期末考试"), kSubject, 91);
        score(kGrade, kClass, 2, u("李二"), kExam, kSubject, 70);
        score(kGrade, kClass, 5, u("O'Brien"), kExam, kSubject, 66);
        // Number 6 has no roster entry with this name, so it is the only row showDeleted reports
        // for kClass.
        score(kGrade, kClass, 6, u("改名前"), kExam, kSubject, 55);        // no longer on the roster
        score(kGrade, QStringLiteral("02班"), 1, u("黄五"), kExam, kSubject, 80);
        score(u("初一级实验"), QStringLiteral("01班"), 1, u("张一"), kExam, kSubject, 99);
        // The only row outside kYear: year-bound searches, clears and the shown-row removal all
        // leave it in place.
        score(kGrade, kClass, 1, u("陈一"), kExam, u("语文"), 88, u("2025-2026"));
    }
    // Inserts one stuscore row with an empty counted flag and upIp fixed to DESK-B, which is why
    // the log checks expect DESK-B as the old computer of rows written here.
    void score(const QString& grade, const QString& cls, int number, const QString& name, const QString& exam,
               const QString& subject, double value, const QString& years = kYear)
    {
        s().exec(QStringLiteral("insert into stuscore(Years,grade,class,Number,Uname,TestName,subject,score,jifen,upIp) "
                                "values(:y,:g,:c,:n,:u,:t,:s,:sc,'',:ip)"),
                 {{QStringLiteral("y"), years}, {QStringLiteral("g"), grade}, {QStringLiteral("c"), cls},
                  {QStringLiteral("n"), number}, {QStringLiteral("u"), name}, {QStringLiteral("t"), exam},
                  {QStringLiteral("s"), subject}, {QStringLiteral("sc"), value}, {QStringLiteral("ip"), QStringLiteral("DESK-B")}});
    }
    // Joins grade, class, name, exam and subject of each shown row into one string, keeping the
    // row order, so a whole result can be compared as one list.
    static QStringList found(const ScoreRecords& r)
    {
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i) {
            const ScoreRecord& x = r.row(i);
            out << x.grade + x.cls + x.uname + x.testname + x.subject;
        }
        return out;
    }
};

}  // namespace

TEST_P(ScoreRecordsTest, FindMatchesByPrefixButTheSubjectExactly)
{
    // One ScoreRecords serves every case, and each find replaces the rows of the one before.
    ScoreRecords r(s(), prompter, clock, desk);
    // The filter fields are, in order, year, grade, class, exam, subject and name; with the year
    // empty, find refuses and prompts instead of searching.
    EXPECT_FALSE(r.find({QString(), kGrade, {}, {}, {}, {}}));
    EXPECT_EQ(prompter.lastText(), u("还没输入学年度，请重新输入"));
    struct Case {
        ScoreRecordFilter f;
        int rows;
    };
    // Worked counts: the name prefix 陈 gives 3 because that pupil has kSubject and 数学开卷 in kExam
    // plus kSubject in 期末考试; the other year's single row is found only when that year is given.
    const QList<Case> cases{
        {{kYear, {}, {}, {}, {}, {}}, 8},
        {{kYear, {}, {}, {}, kSubject, {}}, 7},          // not 数学开卷
        {{kYear, u("初一"), {}, {}, u("数学开卷"), {}}, 1},
        {{kYear, kGrade, {}, {}, {}, {}}, 8},            // 初一级 also matches 初一级实验 by prefix…
        {{kYear, u("初一级实"), {}, {}, {}, {}}, 1},
        {{kYear, {}, QStringLiteral("02"), {}, {}, {}}, 1},
        {{kYear, {}, {}, u("期末"), {}, {}}, 1},
        {{kYear, {}, {}, {}, {}, u("陈")}, 3},
        {{kYear, {}, {}, {}, {}, u("O'B")}, 1},
        {{u("2025-2026"), {}, {}, {}, {}, {}}, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(r.find(c.f));
        EXPECT_EQ(r.rowCount(), c.rows) << c.f.grade.toStdString() << c.f.subject.toStdString() << c.f.uname.toStdString();
    }
}

// The search sends only the filled fields: an empty one still leaves out rows without a value there; typed
// text keeps its prefix match, wildcards included, while a chosen subject matches only itself.
TEST_P(ScoreRecordsTest, FindWithEmptyFieldsWildcardsAndMissingValues)
{
    // The subject holds an underscore, so it shows whether a chosen subject is compared literally
    // or as a LIKE pattern.
    score(kGrade, kClass, 7, u("缺科"), kExam, u("数_"), 10);
    score(kGrade, kClass, 8, u("缺班"), kExam, kSubject, 11);
    score(kGrade, kClass, 9, u("缺名"), kExam, kSubject, 12);
    // These two NULL updates make 11 kYear rows, of which the year-only case expects 9: the row
    // without a class and the row without a name are left out.
    s().exec(QStringLiteral("update stuscore set class=NULL where Uname=:u"), {{QStringLiteral("u"), u("缺班")}});
    s().exec(QStringLiteral("update stuscore set Uname=NULL where Number=9"));
    ScoreRecords r(s(), prompter, clock, desk);
    struct Case {
        const char* label;
        ScoreRecordFilter f;
        int rows;
    };
    const QList<Case> cases{
        {"the year: not the rows without class or name", {kYear, {}, {}, {}, {}, {}}, 9},
        {"a subject with _ matches only itself", {kYear, {}, {}, {}, u("数_"), {}}, 1},
        {"typed _ in a grade stands for any character", {kYear, u("初_级"), {}, {}, {}, {}}, 9},
        {"typed % in a name", {kYear, {}, {}, {}, {}, u("%一")}, 4},
        {"Chinese exam prefix and class", {kYear, {}, kClass, u("期中"), kSubject, {}}, 5},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE attaches the case label to any failure inside this loop iteration.
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(r.find(c.f));
        EXPECT_EQ(r.rowCount(), c.rows);
    }
    // In class, number and exam order.
    ASSERT_TRUE(r.find({kYear, {}, kClass, {}, kSubject, {}}));
    QStringList order;
    for (int i = 0; i < r.rowCount(); ++i) order << r.row(i).number + r.row(i).testname;
    EXPECT_EQ(order, (QStringList{u("1期中考试"), u("1期中考试"), u("1期末考试"), u("2期中考试"), u("5期中考试"), u("6期中考试")}));
}

TEST_P(ScoreRecordsTest, ClearingAResultRemovesItAndLogsOneBulkRemovalTogether)
{
    ScoreRecords r(s(), prompter, clock, desk);
    // clearFound before any find has nothing to remove and says so.
    EXPECT_FALSE(r.clearFound());
    EXPECT_EQ(prompter.lastText(), u("没有发现需要清除的数据！"));

    ASSERT_TRUE(r.find({kYear, kGrade, kClass, kExam, kSubject, u("陈")}));
    ASSERT_EQ(r.rowCount(), 1);
    // Without an answer set, the prompter answers No, so nothing is deleted and all nine rows
    // remain.
    EXPECT_FALSE(r.clearFound());   // answered No
    EXPECT_EQ(prompter.lastText(), u("你确定 清空  查到的成绩数据 ？？？"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 9);

    // The log cannot be written: the removal is undone with it.
    s().execRaw(QStringLiteral("ALTER TABLE stuscoreJilu RENAME TO jilu_away"));
    prompter.answer(true);
    EXPECT_THROW(r.clearFound(), DbError);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 9);
    // Restores the log table so the remaining steps can write to it.
    s().execRaw(QStringLiteral("ALTER TABLE jilu_away RENAME TO stuscoreJilu"));

    // Seven rows: the grade prefix also takes the 初一级实验 row, while the subject excludes 数学开卷 and
    // the year excludes last year's row.
    ASSERT_TRUE(r.find({kYear, kGrade, {}, {}, kSubject, {}}));
    ASSERT_EQ(r.rowCount(), 7);
    prompter.answer(true);
    ASSERT_TRUE(r.clearFound());
    EXPECT_TRUE((r.rowCount() == 0));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 2);   // 数学开卷 and last year's 语文
    const auto log = logRows(s());
    // A bulk removal writes one log row for the whole result, not one per deleted score.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].oldcomputer, u("批量删除"));
    // The student text is built from the filter's grade and name with spacing between the fields;
    // class and name are empty here, so only the grade and spaces remain (compare the name-only
    // clear further down).
    EXPECT_EQ(log[0].student, u("初一级    "));
    EXPECT_EQ(log[0].subject, kSubject);
    EXPECT_EQ(log[0].years, kYear);
    // The exam was not part of this filter, so the logged exam is empty; both marks are written as
    // 0.
    EXPECT_EQ(log[0].testname, QString());
    EXPECT_EQ(log[0].oldmark, QStringLiteral("0"));
    EXPECT_EQ(log[0].newmark, QStringLiteral("0"));
    // Computer and teacher come from the desk the service was built with, not from the removed
    // rows' upIp.
    EXPECT_EQ(log[0].computer, QStringLiteral("DESK-A"));
    EXPECT_EQ(log[0].teacher, QStringLiteral("陈老师"));
}

TEST_P(ScoreRecordsTest, TheDisplayShowsAStudentTheClassAndNamesNoLongerOnTheRoster)
{
    ScoreRecords r(s(), prompter, clock, desk);
    // Only the three kYear rows of this student are shown; the other year's row is excluded.
    r.showStudent(kYear, kGrade, kClass, QStringLiteral("1"), u("陈一"));
    EXPECT_EQ(found(r), (QStringList{u("初一级01班陈一期中考试数学"), u("初一级01班陈一期中考试数学开卷"),
                                     u("初一级01班陈一期末考试数学")}));
    // Six rows: every kYear, kGrade, kClass score, numbers 1, 2, 5 and 6, while 02班 and the other
    // grade stay out.
    r.showClass(kYear, kGrade, kClass);
    EXPECT_EQ(r.rowCount(), 6);

    // A roster row without a name must not hide the others (it would with NOT IN).
    s().exec(QStringLiteral("insert into students(Years,grade,class,Number,Uname,是否离校) values(:y,:g,:c,9,NULL,'')"),
             {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), kGrade}, {QStringLiteral("c"), kClass}});
    r.showDeleted(kYear, kGrade, kClass);
    EXPECT_EQ(found(r), QStringList{u("初一级01班改名前期中考试数学")});
    // The grade value contains an apostrophe and the lookup still runs, returning no rows.
    r.showDeleted(kYear, u("初'一"), kClass);   // an apostrophe is only text
    EXPECT_TRUE((r.rowCount() == 0));
}

TEST_P(ScoreRecordsTest, TheCountedFlagFlipsAndIsSetForEveryShownRow)
{
    ScoreRecords r(s(), prompter, clock, desk);
    r.showStudent(kYear, kGrade, kClass, QStringLiteral("1"), u("陈一"));
    // The row id ties the flag lookups below to one stored row.
    const int id = r.row(0).id;
    auto flag = [&] { return s().scalar(QStringLiteral("select jifen from stuscore where id=:id"), {{QStringLiteral("id"), id}}).toString(); };
    // The stored flag starts empty, so the first toggle gives 是 and the second gives 否.
    r.toggleJifen(0);
    EXPECT_EQ(flag(), u("是"));
    r.toggleJifen(0);
    EXPECT_EQ(flag(), u("否"));
    // setAllJifen writes every shown row: the three kYear rows of this student.
    r.setAllJifen(u("否"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where jifen='否'")), 3);
    r.setAllJifen(u("是"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where jifen='是'")), 3);
    // The in-memory rows are refreshed as well as the table.
    EXPECT_EQ(r.row(2).jifen, u("是"));

    prompter.answer(true);
    // clearShown removes exactly the shown rows and, unlike clearFound, writes no log row.
    ASSERT_TRUE(r.clearShown());
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where Uname='陈一'")), 1);   // last year's
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscoreJilu")), 0);
}

TEST_P(ScoreRecordsTest, AScoreEditedInTheRecordsIsGuardedAndLogged)
{
    ScoreRecords r(s(), prompter, clock, desk);
    r.showStudent(kYear, kGrade, kClass, QStringLiteral("1"), u("陈一"));
    // On success the in-memory row holds the new score.
    ASSERT_TRUE(r.editScore(0, QStringLiteral("95")));
    EXPECT_EQ(scoreText(r.row(0).score), QStringLiteral("95"));
    // 301 is over the limit and refused with a prompt, so the log still holds only the change from
    // 90 to 95.
    EXPECT_FALSE(r.editScore(0, QStringLiteral("301")));
    EXPECT_EQ(prompter.lastText(), u("输入分数太大，请重新输入"));
    const auto log = logRows(s());
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].oldmark, QStringLiteral("90"));
    EXPECT_EQ(log[0].testname, kExam);
    // The old computer is taken from the edited row's upIp, which the fixture set to DESK-B.
    EXPECT_EQ(log[0].oldcomputer, QStringLiteral("DESK-B"));
}

TEST_P(ScoreRecordsTest, TheRecordsOtherColumnsArePostedAsTypedWithoutALogRow)
{
    ScoreRecords r(s(), prompter, clock, desk);
    r.showStudent(kYear, kGrade, kClass, QStringLiteral("1"), u("陈一"));
    ASSERT_GE(r.rowCount(), 1);
    const int id = r.row(0).id;
    // Reads one column of the edited row straight from the table, bypassing ScoreRecords.
    const auto stored = [&](const QString& field) {
        return s().scalar(QStringLiteral("select ") + field + QStringLiteral(" from stuscore where id=:id"), {{QStringLiteral("id"), id}});
    };
    struct Case {
        const char* field;
        QString typed;
        // An invalid expected value means the edit must be refused.
        QVariant expected;   // invalid: refused, the stored value stays
        QString message;
    };
    const QList<Case> cases = {
        {"class", u("03班"), u("03班"), {}},
        {"Number", QStringLiteral(" 12 "), 12, {}},
        {"Number", QStringLiteral("12a"), QVariant(), u("【学号】12a 不是整数")},
        {"Uname", u("陈一鸣"), u("陈一鸣"), {}},
        {"Uname", QString(26, QChar(0x5F20)), QVariant(), u("【姓名】") + QString(26, QChar(0x5F20)) + u(" 太长：最多 50 个字节（一个汉字占两个）")},
        {"sex", u("女"), u("女"), {}},
        {"jifen", u("否"), u("否"), {}},
        {"tongyibianhao", QStringLiteral("G2026001"), QStringLiteral("G2026001"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed.toStdString());
        // Cleared before each case so an accepted edit can be checked for raising no prompt at
        // all.
        prompter.clear();
        // Captured first so a refused edit can be shown to leave the stored value as it was.
        const QVariant before = stored(QString::fromUtf8(c.field));
        const bool ok = r.editField(0, QString::fromUtf8(c.field), c.typed);
        EXPECT_EQ(ok, c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(stored(QString::fromUtf8(c.field)).toString(), c.expected.toString());
            EXPECT_TRUE(prompter.shown().isEmpty());
        } else {
            EXPECT_EQ(stored(QString::fromUtf8(c.field)), before);
            EXPECT_EQ(prompter.lastText(), c.message);
        }
    }
    EXPECT_EQ(r.row(0).cls, u("03班")) << "the row is read again";
    // An empty number clears it; the exam and subject are not typed into.
    EXPECT_TRUE(r.editField(0, QStringLiteral("Number"), QString()));
    EXPECT_TRUE(stored(QStringLiteral("Number")).isNull());
    // Exam name changes are refused and the stored exam stays.
    EXPECT_FALSE(r.editField(0, QStringLiteral("TestName"), u("期末考试")));
    EXPECT_EQ(stored(QStringLiteral("TestName")).toString(), kExam);
    EXPECT_TRUE(logRows(s()).isEmpty()) << "corrections of the record are not score changes";
}

TEST_P(ScoreRecordsTest, TheRecordWindowsTakeTypedNamesAndClassesButNotExamsOrTheEnterer)
{
    TFormscore w(s(), prompter, clock, desk);
    // The window lives on the stack, so deleting it on close would free it a second time.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 500);
    w.show();
    // The name prefix with an apostrophe finds the single row of pupil 5.
    child<QLineEdit>(w, "EditName")->setText(QStringLiteral("O'B"));
    QTest::mouseClick(child<QPushButton>(w, "ButtonFind"), Qt::LeftButton);
    ASSERT_EQ(w.model()->rowCount(), 1);
    // The exam, subject and enterer columns are read-only; every other column listed next can be
    // edited in the grid.
    for (const int c : {ScoreRecordsModel::TestName, ScoreRecordsModel::Subject, ScoreRecordsModel::Upname})
        EXPECT_FALSE(w.model()->flags(w.model()->index(0, c)) & Qt::ItemIsEditable) << c;
    for (const int c : {ScoreRecordsModel::Class, ScoreRecordsModel::Number, ScoreRecordsModel::Uname, ScoreRecordsModel::Sex,
                        ScoreRecordsModel::Score, ScoreRecordsModel::Jifen, ScoreRecordsModel::Tongyibianhao})
        EXPECT_TRUE(w.model()->flags(w.model()->index(0, c)) & Qt::ItemIsEditable) << c;

    // A name typed into the grid: letters reach the cell (the score column's key filter is not there).
    const QModelIndex name = w.model()->index(0, ScoreRecordsModel::Uname);
    auto* grid = child<QTableView>(w, "DBGrid1");
    grid->setCurrentIndex(name);
    grid->edit(name);
    // The view places its cell editor on the viewport, so the QLineEdit is found there.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    // Letters reach the name editor, unlike the score cell in the room grid where the test expects
    // them to be dropped.
    QTest::keyClicks(editor, QStringLiteral("OBrian"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();   // the view commits an editor's data on a queued call
    // Committing the editor writes the name to stuscore and the model shows the new text.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where Uname='OBrian'")), 1);
    EXPECT_EQ(w.model()->index(0, ScoreRecordsModel::Uname).data().toString(), QStringLiteral("OBrian"));

    // The score display takes a class the same way.
    TFormShowMark m(s(), prompter, clock, desk);
    m.setAttribute(Qt::WA_DeleteOnClose, false);
    // Request fields: year, grade, class, number and name.
    ShowMarkRequest req{kYear, kGrade, kClass, QStringLiteral("2"), u("李二")};
    m.showStudent(req);
    QAbstractItemModel* shown = child<QTableView>(m, "DBGrid1")->model();
    ASSERT_EQ(shown->rowCount(), 1);
    // A class set through the display's model is written straight to stuscore, with no log row.
    EXPECT_TRUE(shown->setData(shown->index(0, ScoreRecordsModel::Class), u("09班")));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where Uname='李二' and class='09班'")), 1);
    EXPECT_TRUE(logRows(s()).isEmpty());
    m.close();
}

TEST_P(ScoreRecordsTest, OneRowIsDeletedAfterAQuestionAndItsScoreLogged)
{
    TFormscore w(s(), prompter, clock, desk);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    child<QLineEdit>(w, "EditName")->setText(u("陈"));
    QTest::mouseClick(child<QPushButton>(w, "ButtonFind"), Qt::LeftButton);   // 陈一: 数学 and 数学开卷 of the current exam
    ASSERT_EQ(w.model()->rowCount(), 2);
    // Row 1 becomes the current row that ButtonDelete removes.
    child<QTableView>(w, "DBGrid1")->setCurrentIndex(w.model()->index(1, 0));
    const QString subject = w.model()->index(1, ScoreRecordsModel::Subject).data().toString();
    // The first click is answered No, so both rows remain.
    QTest::mouseClick(child<QPushButton>(w, "ButtonDelete"), Qt::LeftButton);   // No
    EXPECT_EQ(prompter.lastText(), u("删除这条记录吗？"));
    EXPECT_EQ(w.model()->rowCount(), 2);
    prompter.answer(true);
    QTest::mouseClick(child<QPushButton>(w, "ButtonDelete"), Qt::LeftButton);
    // After Yes, the row leaves the model and the count label follows.
    EXPECT_EQ(w.model()->rowCount(), 1);
    EXPECT_EQ(child<QLabel>(w, "LabelCount")->text(), u("成绩记录：共 1 条"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where Uname='陈一' and subject=:s and TestName=:t"),
                    {{QStringLiteral("s"), subject}, {QStringLiteral("t"), kExam}}),
              0);
    const auto log = logRows(s());
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].subject, subject);
    // The deleted score is logged with its new mark as NULL and the row's own upIp as the old
    // computer.
    EXPECT_TRUE(log[0].newNull);
    EXPECT_EQ(log[0].oldcomputer, QStringLiteral("DESK-B"));
}

TEST_P(ScoreRecordsTest, TheRecordsWindowFindsAndClears)
{
    TFormscore w(s(), prompter, clock, desk);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), u("成绩管理"));
    // The window opens on kYear and kExam with no subject chosen.
    EXPECT_EQ(child<QComboBox>(w, "cbxYears")->currentText(), kYear);
    EXPECT_EQ(child<QComboBox>(w, "cbxTestName")->currentText(), kExam);
    EXPECT_EQ(child<QComboBox>(w, "cbxSubject")->currentText(), QString());
    child<QComboBox>(w, "cbxSubject")->setEditText(kSubject);
    QTest::mouseClick(child<QPushButton>(w, "ButtonFind"), Qt::LeftButton);
    // Six rows: kYear, kExam and kSubject without grade or class give numbers 1, 2, 5 and 6 of
    // kClass, the 02班 pupil and the other grade's pupil.
    EXPECT_EQ(w.model()->rowCount(), 6);   // the current exam is preselected
    EXPECT_EQ(child<QLabel>(w, "LabelCount")->text(), u("成绩记录：共 6 条"));
    // Column 9 is the enterer column.
    EXPECT_EQ(w.model()->headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(), u("录入者"));
    EXPECT_EQ(w.model()->index(0, ScoreRecordsModel::Score).data().toString(), QStringLiteral("90"));
    child<QLineEdit>(w, "EditName")->setText(u("李"));
    QTest::mouseClick(child<QPushButton>(w, "ButtonFind"), Qt::LeftButton);
    ASSERT_EQ(w.model()->rowCount(), 1);
    prompter.answer(true);
    // Clears the single row found by the name prefix.
    QTest::mouseClick(child<QPushButton>(w, "ButtonClear"), Qt::LeftButton);
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where Uname='李二'")), 0);
    ASSERT_EQ(logRows(s()).size(), 1);
    // No grade or class was given, so the logged student text is spacing followed by the typed
    // name prefix.
    EXPECT_EQ(logRows(s())[0].student, u("    李"));
    // The logged exam is the preselected exam from the window's filter.
    EXPECT_EQ(logRows(s())[0].testname, kExam);
}

TEST_P(ScoreRecordsTest, TheScoreWindowsOpenFromTheMainWindowAndTheStudentSearch)
{
    // Registers the score windows; the loop below expects each caption to open a window of its
    // class.
    registerScoreWindows();
    oa::shelltest::TempDesktop desktop;
    FakeMachine machine;
    machine.name = QStringLiteral("DESK-M");
    TFMain main(prompter, machine, clock, desktop.settings);
    main.setSession(db->open(), db->url().display());
    // The login carries the user, their group and the rights that enable the score commands.
    LoginService::Result login{LoginService::Outcome::LoggedIn, {u("管理员"), u("系统管理")},
                               {u("成绩管理"), u("按班别录入"), u("按试室录入"), u("修改记录")}};
    main.applyLogin(login);
    struct Case {
        const char* caption;
        const char* objectName;
    };
    for (const Case& c : {Case{"按班别录入", "TFaddMark"}, Case{"按试室录入", "TFShiShiAddMark"},
                          Case{"修改记录", "TFChangejilu"}, Case{"成绩资料管理", "TFormscore"}}) {
        // Each command must be enabled by the login and open a new window named after its class.
        ASSERT_TRUE(main.commandEnabled(QString::fromUtf8(c.caption))) << c.caption;
        main.runCommand(QString::fromUtf8(c.caption));
        ASSERT_NE(main.newestWindow(), nullptr) << c.caption;
        EXPECT_EQ(main.newestWindow()->objectName(), QString::fromLatin1(c.objectName));
    }
    // The first child window is the class entry window, and its desk takes the computer from the
    // machine and the teacher from the login user.
    auto* entry = qobject_cast<TFaddMark*>(main.childWindows().value(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->service().desk().computer, QStringLiteral("DESK-M"));
    EXPECT_EQ(entry->service().desk().tname, u("管理员"));

    // The student search opens the display on a student; its class buttons read the search form's filters.
    ASSERT_TRUE(bool(showMarkOpener()));
    // Context for the opener: the main window's session, prompter, clock, machine, settings and
    // main window, with an empty string.
    const WindowContext ctx{main.session(), prompter, clock, machine, desktop.settings, main, QString()};
    ShowMarkRequest request{kYear, kGrade, kClass, QStringLiteral("1"), u("陈一"), {}};
    // The display's class buttons call this filter instead of using the request's student fields.
    request.classFilter = [] { return ShowMarkRequest{kYear, kGrade, kClass, {}, {}, {}}; };
    showMarkOpener()(ctx, request);
    TFormShowMark* shown = nullptr;
    // The opener does not return the window, so it is found among the visible top-level widgets.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TFormShowMark*>(t); m && m->isVisible()) shown = m;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), u("成绩显示"));
    EXPECT_TRUE(shown->windowFlags() & Qt::WindowStaysOnTopHint);
    // The display opens on the student's three kYear rows, in eight columns.
    EXPECT_EQ(shown->model()->rowCount(), 3);
    EXPECT_EQ(shown->model()->columnCount(), 8);
    // ButtonClass loads the whole class from the filter, giving 6 rows; ButtonDeleted then keeps
    // the one name missing from the roster.
    QTest::mouseClick(child<QPushButton>(*shown, "ButtonClass"), Qt::LeftButton);
    EXPECT_EQ(shown->model()->rowCount(), 6);
    QTest::mouseClick(child<QPushButton>(*shown, "ButtonDeleted"), Qt::LeftButton);
    ASSERT_EQ(shown->model()->rowCount(), 1);
    // A double click toggles the counted flag, which started empty and becomes 是.
    shown->DBGrid1DblClick(0);
    EXPECT_EQ(shown->model()->index(0, ScoreRecordsModel::Jifen).data().toString(), u("是"));
    // MenuAllNo sets every shown row to 否 in the model and in the table, one row here.
    child<QAction>(*shown, "MenuAllNo")->trigger();
    EXPECT_EQ(shown->model()->index(0, ScoreRecordsModel::Jifen).data().toString(), u("否"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where jifen='否'")), 1);
    prompter.answer(true);
    // Clearing removes the shown row from the table.
    QTest::mouseClick(child<QPushButton>(*shown, "ButtonClear"), Qt::LeftButton);
    EXPECT_EQ(shown->model()->rowCount(), 0);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where Uname='改名前'")), 0);
    shown->close();
}

// The parameterised tests above run only through an instantiation, which this macro provides.
OA_INSTANTIATE_ENGINES(ScoreRecordsTest);

namespace {

// A 学籍号 is compared digit by digit: its column is at least as wide as the whole number.
void expectWhole(const QTableView& grid, int column, const QString& text)
{
    EXPECT_FALSE(grid.isColumnHidden(column));
    // The width must cover the full text advance plus 6 pixels, so no digit of the number is cut
    // off.
    EXPECT_GE(grid.columnWidth(column), grid.fontMetrics().horizontalAdvance(text) + 6) << text.toStdString();
}

// 19 characters, the length the width check has to fit.
const QString kLongNumber = QStringLiteral("G442026010112345678");   // 19 characters

}  // namespace

TEST_P(ScoreRecordsTest, TheRecordsShowA19CharacterNumberWhole)
{
    // Stores the long number on pupil 5's row, whose name prefix finds just that row.
    s().exec(QStringLiteral("update stuscore set tongyibianhao=:t where Uname=:u"),
             {{QStringLiteral("t"), kLongNumber}, {QStringLiteral("u"), QStringLiteral("O'Brien")}});
    TFormscore w(s(), prompter, clock, desk);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 500);
    w.show();
    child<QLineEdit>(w, "EditName")->setText(QStringLiteral("O'B"));
    QTest::mouseClick(child<QPushButton>(w, "ButtonFind"), Qt::LeftButton);
    ASSERT_EQ(w.model()->rowCount(), 1);
    ASSERT_EQ(w.model()->index(0, ScoreRecordsModel::Tongyibianhao).data().toString(), kLongNumber);
    expectWhole(*child<QTableView>(w, "DBGrid1"), ScoreRecordsModel::Tongyibianhao, kLongNumber);
}

TEST_P(ScoreRecordsTest, TheScoreDisplayClosesOnEscapeAndOnItsButton)
{
    TFormShowMark m(s(), prompter, clock, desk);
    m.setAttribute(Qt::WA_DeleteOnClose, false);
    m.showStudent(ShowMarkRequest{kYear, kGrade, kClass, QStringLiteral("1"), u("陈一"), {}});
    ASSERT_TRUE(m.isVisible());
    // The window must be active for the key press to reach the focused grid.
    QApplication::setActiveWindow(&m);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    auto* grid = child<QTableView>(m, "DBGrid1");
    grid->setFocus();
    // Escape in the grid hides the display.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(m.isVisible());

    // Calling showStudent again makes the hidden display visible again.
    m.showStudent(ShowMarkRequest{kYear, kGrade, kClass, QStringLiteral("1"), u("陈一"), {}});
    ASSERT_TRUE(m.isVisible());
    auto* close = m.findChild<QPushButton*>(QStringLiteral("ButtonClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), u("关闭"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(m.isVisible());
}
