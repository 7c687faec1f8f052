// TFaddMark offscreen: a whole class typed with the keyboard alone, the grid typed into, the lists locked by
// changescore, and the one-class sheet from a file.
#include "scores_support.h"
#include "support/WindowChild.h"

#include "registrar/base/HelpPages.h"
#include "registrar/scores/ScoreGrid.h"
#include "registrar/scores/TFaddMark.h"
#include "registrar/scores/TFshow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>

using namespace oa;
using namespace oa::scoretest;
using oa::test::child;

namespace {

// The window fixture adds helpers that pick lists, show the window as active, and send keys to the
// focus as a person would.
class ClassEntryWindowTest : public ScoreTest {
protected:
    // Sets only grade, class and subject. Year and exam are left at the window's defaults, which
    // the first window test checks.
    void choose(TFaddMark& w, const QString& cls = kClass)
    {
        child<QComboBox>(w, "cbxGrade")->setCurrentText(kGrade);
        child<QComboBox>(w, "cbxClass")->setCurrentText(cls);
        child<QComboBox>(w, "cbxSubject")->setCurrentText(kSubject);
    }
    // Keyboard typing depends on focus, so the window must be shown and active first. The ASSERT
    // here ends only this helper, not the calling test.
    void showActive(QWidget& w)
    {
        w.resize(1100, 700);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Keys go wherever the focus is, as a person's would.
    void type(const QString& text, bool enter = true)
    {
        // Each character is sent to the widget focused at that moment, and Enter goes wherever
        // focus is after the text. A focus jump in the middle of typing is therefore followed, as
        // it would be for a user.
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        for (const QChar c : text) QTest::keyClicks(QApplication::focusWidget(), QString(c));
        if (enter) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST_P(ClassEntryWindowTest, AClassOf50IsTypedWithTheKeyboardAlone)
{
    // Numbers 2 to 50 are added to 02班. Number 1 already exists there, and the loop expects 黄五 for
    // it.
    for (int n = 2; n <= 50; ++n) addPupil(s(), {QStringLiteral("02班"), n, QStringLiteral("学生%1").arg(n)});
    TFaddMark w(s(), prompter, clock, desk);
    // w lives on the stack, so it must not delete itself when close() is called at the end.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    showActive(w);
    EXPECT_EQ(child<QComboBox>(w, "cbxYears")->currentText(), kYear);
    EXPECT_EQ(child<QComboBox>(w, "cbxTestName")->currentText(), kExam);
    choose(w, QStringLiteral("02班"));
    QTest::mouseClick(child<QPushButton>(w, "ButtonStart"), Qt::LeftButton);
    ASSERT_EQ(w.model()->rowCount(), 50);
    EXPECT_EQ(child<QLabel>(w, "LabelTotal")->text(), u("总人数：50"));
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "EditNumber"));

    // For each student, Enter after the number moves focus to the score box and shows the name in
    // TFshow. Enter after the score returns focus to the number box. Trace: scores are 50+n%50,
    // with ".5" when n is a multiple of 7, so n=50 gives "50".
    for (int n = 1; n <= 50; ++n) {
        type(QString::number(n));
        ASSERT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "EditScore")) << n;
        EXPECT_TRUE(TFshow::instance()->isVisible());
        EXPECT_EQ(TFshow::instance()->text(), n == 1 ? u("黄五") : QStringLiteral("学生%1").arg(n));
        type(QString::number(50 + n % 50) + (n % 7 == 0 ? QStringLiteral(".5") : QString()));
        ASSERT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "EditNumber")) << n;
    }
    EXPECT_TRUE(prompter.shown().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    // All 50 rows must hold a score of at least 0, so none was skipped.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where class='02班' and score>=0")), 50);
    EXPECT_EQ(TFshow::instance()->text(), u("学生50 50"));
    EXPECT_EQ(child<QLabel>(w, "LabelEntered")->text(), u("已录人数：50"));
    // Number 50 was typed last, so it tops the grid in input order.
    EXPECT_EQ(w.model()->index(0, ClassScoreModel::Uname).data().toString(), u("学生50"));   // newest first
    EXPECT_TRUE(child<QLineEdit>(w, "EditNumber")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(w, "EditScore")->text().isEmpty());
    // No modal dialog may be left open, which confirms that no error was raised during the run.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The next key in 学号 closes the big display (and clears it).
    QTest::keyClick(child<QLineEdit>(w, "EditNumber"), Qt::Key_1);
    EXPECT_FALSE(TFshow::instance()->isVisible());
    EXPECT_TRUE(TFshow::instance()->text().isEmpty());
    w.close();
}

TEST_P(ClassEntryWindowTest, MistakesAreReportedAndTheFocusGoesWhereTheUserMustAct)
{
    TFaddMark w(s(), prompter, clock, desk);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    showActive(w);
    choose(w);
    QTest::mouseClick(child<QPushButton>(w, "ButtonStart"), Qt::LeftButton);
    // Student 3 is given 85 from another desk after the list was opened.
    setScore(s(), 3, 85.0, QStringLiteral("DESK-B"));

    type(QStringLiteral("9"));
    EXPECT_EQ(prompter.lastText(), u("该班没有这个学号的同学，请查对后重新输入"));
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "EditNumber"));
    child<QLineEdit>(w, "EditNumber")->clear();
    // Non-digits typed into the number box are dropped, so "a-1" leaves "1".
    QTest::keyClicks(child<QLineEdit>(w, "EditNumber"), QStringLiteral("a-1"));   // only digits reach the box
    EXPECT_EQ(child<QLineEdit>(w, "EditNumber")->text(), QStringLiteral("1"));
    // Enter with no extra text submits "1" and moves focus to the score box.
    type(QString());
    // 300.5 is refused and focus stays on the score box. The box is cleared before 300 is typed.
    type(QStringLiteral("300.5"));
    EXPECT_EQ(prompter.lastText(), u("输入分数太大，请重新输入"));
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "EditScore"));
    child<QLineEdit>(w, "EditScore")->clear();
    type(QStringLiteral("300"));
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("300"));

    // Student 3 now holds 85, so typing 70 is refused and focus returns to the number box.
    type(QStringLiteral("3"));
    type(QStringLiteral("70"));
    EXPECT_EQ(prompter.lastText(), u("该班该同学的 数学 科成绩已录入，请查对后重新输入"));
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "EditNumber"));
    EXPECT_EQ(storedScore(s(), 3), QStringLiteral("85"));
    w.close();
}

TEST_P(ClassEntryWindowTest, TheGridTakesScoresAndEnterMovesDown)
{
    TFaddMark w(s(), prompter, clock, desk);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    showActive(w);
    choose(w);
    // The list is opened by number, so rows 0 to 2 are numbers 1 to 3.
    QTest::mouseClick(child<QPushButton>(w, "ButtonOrderNumber"), Qt::LeftButton);   // 陈一, 李二, 王三
    ASSERT_EQ(w.model()->rowCount(), 3);
    // Column 0 is headed by the raw field name "jifen", and column 5 shows the editor's name.
    EXPECT_EQ(w.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("jifen"));
    EXPECT_EQ(w.model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), u("录入员"));
    // Only the score column may be edited; names are read-only.
    EXPECT_FALSE(w.model()->flags(w.model()->index(0, ClassScoreModel::Uname)) & Qt::ItemIsEditable);
    child<QTableView>(w, "DBGrid1")->setFocus();
    child<QTableView>(w, "DBGrid1")->setCurrentIndex(w.model()->index(0, ClassScoreModel::Score));
    // With Enter-moves-down on, the three values fill rows 0 to 2. "9a1" is stored as 91, so
    // non-digits are dropped in the grid as well.
    for (const QString& v : {QStringLiteral("88"), QStringLiteral("9a1"), QStringLiteral("120")}) {
        type(v, false);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(prompter.shown().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("88"));
    EXPECT_EQ(storedScore(s(), 2), QStringLiteral("91"));
    EXPECT_EQ(storedScore(s(), 3), QStringLiteral("120"));
    // The Score column shows the same colour as the row rule: 120 is yellow.
    EXPECT_EQ(w.model()->index(2, ClassScoreModel::Score).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
    EXPECT_EQ(w.model()->index(0, ClassScoreModel::Upname).data().toString(), u("陈老师(88)"));
    EXPECT_EQ(child<QLabel>(w, "LabelEntered")->text(), u("已录人数：3"));

    // A refused value keeps the cursor on its row.
    child<QTableView>(w, "DBGrid1")->setCurrentIndex(w.model()->index(0, ClassScoreModel::Score));
    // 400 is refused: the cursor stays on row 0, 88 stays stored, and nothing is logged.
    type(QStringLiteral("400"), false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.lastText(), u("你刚才输入分数太大，请重新输入"));
    EXPECT_EQ(child<QTableView>(w, "DBGrid1")->currentIndex().row(), 0);
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("88"));
    EXPECT_EQ(logRows(s()).size(), 0);

    // Without 按回车键跳下一个记录 Enter only posts.
    child<QCheckBox>(w, "CheckBoxEnterNext")->setChecked(false);
    type(QStringLiteral("87"), false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QTableView>(w, "DBGrid1")->currentIndex().row(), 0);
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("87"));
    ASSERT_EQ(logRows(s()).size(), 1);

    // Changing a list closes the grid until 开始录入.
    child<QComboBox>(w, "cbxSubject")->setCurrentText(u("语文"));
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_EQ(child<QLabel>(w, "LabelTotal")->text(), u("总人数："));
    w.close();
}

TEST_P(ClassEntryWindowTest, ChangescoreLocksYearAndExamForAllButTheAdministrators)
{
    // Setting vname to '1' turns on the lock that the cases below test.
    s().exec(QStringLiteral("insert into varset(name,vid,vname) values('changescore',1,'1')"));
    struct Case {
        QString group;
        bool locked;
        bool closedExamShown;
    };
    // For 教导处 and 副校长, year and exam are locked and the closed exam 第一次月考 is hidden. 系统管理 keeps
    // both lists open and sees that exam. In every case the current exam stays kExam.
    for (const Case& c : QList<Case>{{u("教导处"), true, false}, {u("副校长"), true, false}, {u("系统管理"), false, true}}) {
        ScoreDesk d = desk;
        d.group = c.group;
        TFaddMark w(s(), prompter, clock, d);
        auto* exams = child<QComboBox>(w, "cbxTestName");
        EXPECT_EQ(child<QComboBox>(w, "cbxYears")->isEnabled(), !c.locked) << c.group.toStdString();
        EXPECT_EQ(exams->isEnabled(), !c.locked) << c.group.toStdString();
        EXPECT_EQ(exams->findText(u("第一次月考")) >= 0, c.closedExamShown) << c.group.toStdString();
        EXPECT_EQ(exams->currentText(), kExam);
    }
    // With vname '0', the default desk gets an unlocked year list.
    s().exec(QStringLiteral("update varset set vname='0' where name='changescore'"));
    TFaddMark open(s(), prompter, clock, desk);
    EXPECT_TRUE(child<QComboBox>(open, "cbxYears")->isEnabled());
}

TEST_P(ClassEntryWindowTest, StartDoesNothingUntilEveryListIsChosenAndTheSheetComesFromAFile)
{
    QStringList pages;
    // Captures help pages instead of opening them, so that the template link can be checked.
    setImportHelpOpener([&pages](const QString& p) { pages << p; });
    TFaddMark w(s(), prompter, clock, desk);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    child<QComboBox>(w, "cbxGrade")->setCurrentText(kGrade);
    child<QComboBox>(w, "cbxClass")->setCurrentText(kClass);
    // Without a subject, Start shows nothing, prompts nothing and creates no stuscore rows.
    QTest::mouseClick(child<QPushButton>(w, "ButtonStart"), Qt::LeftButton);
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 0);

    QTest::mouseClick(child<QPushButton>(w, "ButtonImport"), Qt::LeftButton);
    EXPECT_EQ(prompter.lastText(), u("还没有打开学生表，请先按  【开始录入】  打开学生表！"));

    // The template link must ask for the one-class import help page. The opener is reset
    // afterwards.
    child<QLabel>(w, "LabelTemplate")->linkActivated(QStringLiteral("help"));
    EXPECT_EQ(pages, QStringList{u("导入一个班科成绩")});
    setImportHelpOpener({});

    child<QComboBox>(w, "cbxSubject")->setCurrentText(kSubject);
    QTest::mouseClick(child<QPushButton>(w, "ButtonStart"), Qt::LeftButton);
    ASSERT_EQ(w.model()->rowCount(), 3);
    // A CSV file with CRLF lines is used alongside a file that starts with a zip signature but is
    // not a workbook.
    QTemporaryDir dir;
    const QString path = dir.filePath(u("一班数学.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(u("学号,分数\r\n1,91\r\n2,82.5\r\n3,73\r\n").toUtf8());
    f.close();
    const QString damaged = dir.filePath(u("坏.xlsx"));
    QFile g(damaged);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("PK\x03\x04 not a workbook");
    g.close();
    // The prompter's answer is taken as the chosen file. The damaged file must be refused with an
    // error that names it.
    prompter.answer(damaged);
    QTest::mouseClick(child<QPushButton>(w, "ButtonImport"), Qt::LeftButton);
    EXPECT_TRUE(prompter.lastText().contains(u("坏.xlsx"))) << prompter.lastText().toStdString();
    prompter.answer(path);
    QTest::mouseClick(child<QPushButton>(w, "ButtonImport"), Qt::LeftButton);
    EXPECT_EQ(prompter.lastText(), u("导入完毕，一共3条记成绩记录"));
    EXPECT_EQ(storedScore(s(), 2), QStringLiteral("82.5"));
    EXPECT_EQ(child<QLabel>(w, "LabelEntered")->text(), u("已录人数：3"));
    EXPECT_EQ(w.model()->index(0, ClassScoreModel::Uname).data().toString(), u("陈一"));   // sheet order, first row newest
}

TEST_P(ClassEntryWindowTest, ALostConnectionIsReportedAndTheWindowStaysUsable)
{
    TFaddMark w(s(), prompter, clock, desk);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    showActive(w);
    choose(w);
    QTest::mouseClick(child<QPushButton>(w, "ButtonStart"), Qt::LeftButton);
    type(QStringLiteral("1"));
    s().database().close();   // the server goes away mid-entry
    prompter.clear();
    type(QStringLiteral("80"));
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown()[0].caption, u("错误"));
    EXPECT_EQ(w.model()->rowCount(), 0);   // the list is closed rather than showing stale rows
    ASSERT_TRUE(s().database().open());
    // On PostgreSQL, the reopened connection gets the test schema's search path set again before
    // it is queried.
    if (GetParam() == Engine::PostgreSQL) {
        s().execRaw(QStringLiteral("SET search_path TO \"%1\"").arg(db->url().schema));
    }
    EXPECT_EQ(storedScore(s(), 1), QString());   // nothing half-written
    // Start reopens the list on the restored connection with all 3 rows.
    QTest::mouseClick(child<QPushButton>(w, "ButtonStart"), Qt::LeftButton);
    ASSERT_EQ(w.model()->rowCount(), 3) << prompter.texts().join(QLatin1Char('|')).toStdString();
    prompter.clear();
    // Focus and both boxes are reset, since the failed save left text and focus behind. Only then
    // are number and score typed again.
    child<QLineEdit>(w, "EditNumber")->setFocus();
    child<QLineEdit>(w, "EditNumber")->clear();
    child<QLineEdit>(w, "EditScore")->clear();
    type(QStringLiteral("1"));
    type(QStringLiteral("80"));
    EXPECT_TRUE(prompter.shown().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("80"));
}

// Runs every window test once for each Engine value.
OA_INSTANTIATE_ENGINES(ClassEntryWindowTest);
