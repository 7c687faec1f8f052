// Each student-roll window driven offscreen through a real path with the scripted prompter.
#include "students_support.h"

#include "common/config/DesktopSettings.h"
#include "common/sheets/SheetReader.h"
#include "support/Fakes.h"
#include "registrar/shell/Commands.h"
#include "registrar/shell/TFMain.h"
#include "registrar/base/WindowRegistry.h"
#include "registrar/students/StudentRegistration.h"
#include "registrar/students/TFormAddOneStu.h"
#include "registrar/students/TFormFindStudents.h"
#include "registrar/students/GridNavigator.h"
#include "registrar/students/TFormKeren.h"
#include "registrar/students/TFormStuQuXian.h"
#include "registrar/students/TFormStudentBianDong.h"
#include "registrar/students/TFormStudentSZiLiao.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace oa;
using namespace oa::students_test;

namespace {

// Adds window handling and teacher setup to the seeded roll. The teacher rows are only written
// when a test calls these helpers.
class StudentWindowsTest : public StudentsTest {
protected:
    // Windows in these tests live on the stack, so they must not delete themselves when closed.
    // Showing them at a fixed size gives focus handling and layout real geometry to work with.
    template <typename W>
    void prepare(W& w)
    {
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(1200, 700);
        w.show();
    }
    // Makes tname the 班主任 (head teacher) of a class in kYear. The profile window starts on that
    // teacher's grade and class.
    void headTeacher(const QString& tname, const QString& grade, const QString& cls)
    {
        s().exec(QStringLiteral("insert into keren(years,grade,teacher,class,subject) values(:y,:g,:t,:c,:s)"),
                 {{QStringLiteral("y"), kYear}, {QStringLiteral("g"), grade}, {QStringLiteral("t"), tname},
                  {QStringLiteral("c"), cls}, {QStringLiteral("s"), u("班主任")}});
    }
    // Adds a teacher whose Tno, name and password are all tname. group is the powdergroup that
    // teacherpowder rows map to permissions, as the 学籍管理 grant in the permission test shows.
    void member(const QString& tname, const QString& group)
    {
        s().exec(QStringLiteral("insert into Teachers(Tno,tname,TPassWord,powdergroup) values(:n,:n,:n,:g)"),
                 {{QStringLiteral("n"), tname}, {QStringLiteral("g"), group}});
    }
};

// A window's control by its object name; the test stops when the window has no such control.
template <typename T>
T* child(QWidget& w, const char* name)
{
    // A function that returns a value cannot use ASSERT. Googletest catches the exception thrown
    // below and fails the test with the control's name.
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c) throw std::runtime_error(std::string("no control ") + name);
    return c;
}

// A control of a dialog, found by its object name.
template <typename T>
T* part(QObject* w, const char* name)
{
    // Records a failure naming the control but lets the test continue, returning whatever
    // findChild found.
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

void click(QPushButton* b)
{
    // A disabled button ignores mouse clicks, so without this check a click on it would pass
    // silently. The failure message carries the button's text.
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

// For 初一级 in school, the search lists Chen, Li and O'Brien of 01班 plus Chen of 02班, which is 4
// rows. Li is the only one not counted, giving 3 and 1. Wang (left), Zhao (NULL status) and Huang
// (初二级) are not listed.
TEST_P(StudentWindowsTest, StudentListSearchesCountsAndClosesOnAFilterChange)
{
    TFormFindStudents w(s(), prompter);
    prepare(w);
    EXPECT_EQ(w.windowTitle(), u("学生资料列示"));
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxYears")->currentText(), kYear);
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxStatus")->currentText(), u("在校"));
    EXPECT_FALSE(child<QPushButton>(w, "BitBtn1")->isEnabled()) << "no score display linked";

    // Before any search, a command that needs a record only prompts.
    click(child<QPushButton>(w, "BitBtnDel"));
    EXPECT_EQ(prompter.lastText(), u("请先查询学生记录！"));
    EXPECT_EQ(prompter.shown().last().caption, u("学生资料"));

    child<QComboBox>(w, "ComboBoxGrade")->setEditText(u("初一级"));
    click(child<QPushButton>(w, "BitBtnchaxun"));
    ASSERT_EQ(w.model().rowCount(), 4);
    EXPECT_EQ(child<QLabel>(w, "LabelTotal")->text(), u("总人数4 人"));
    EXPECT_EQ(child<QLabel>(w, "LabelCounted")->text(), u("其中计分3 人"));
    EXPECT_EQ(child<QLabel>(w, "LabelUncounted")->text(), u("不计分1 人"));
    EXPECT_EQ(w.model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u("级别"));
    // Rows follow class and number, so row 1 is Li, the one uncounted student, and only that row
    // is highlighted.
    EXPECT_EQ(w.model().data(w.model().index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow)) << "李二 is not counted";
    EXPECT_FALSE(w.model().data(w.model().index(0, 0), Qt::BackgroundRole).isValid());

    // Ctrl+F goes to the name field.
    QApplication::setActiveWindow(&w);
    child<QTableView>(w, "DBGrid1")->setFocus();
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(w.focusWidget(), child<QLineEdit>(w, "EditName"));
    QTest::keyClicks(child<QLineEdit>(w, "EditName"), QStringLiteral("O'B"));
    QTest::keyClick(child<QLineEdit>(w, "EditName"), Qt::Key_Return);
    // Return in the name field searches again, and the quote in O'B is matched as text.
    EXPECT_EQ(names(w.model().records()), QStringList{u("O'Brien")});
    child<QLineEdit>(w, "EditName")->clear();

    // Index 1 of the status selector lists students who have left. Changing it closes the result,
    // so the next command prompts again until a new search.
    child<QComboBox>(w, "ComboBoxStatus")->setCurrentIndex(1);
    EXPECT_FALSE(w.model().isOpen());
    click(child<QPushButton>(w, "BitBtnsePassWord"));
    EXPECT_EQ(prompter.lastText(), u("请先查询学生记录！"));
    click(child<QPushButton>(w, "BitBtnchaxun"));
    // Only Wang has 是 in 是否离校 for 初一级, so he is the only one listed.
    EXPECT_EQ(names(w.model().records()), QStringList{u("王四")});
}

// Chen is row 0 of the 初一级 01班 search. The edits are made in the model and posted by Enter, by a
// command, or by leaving the row.
TEST_P(StudentWindowsTest, StudentListPostsAnEditOnEnterAndKeepsARefusedOne)
{
    TFormFindStudents w(s(), prompter);
    prepare(w);
    child<QComboBox>(w, "ComboBoxGrade")->setEditText(u("初一级"));
    child<QComboBox>(w, "ComboBoxClass")->setEditText(u("01班"));
    click(child<QPushButton>(w, "BitBtnchaxun"));
    RecordModel& m = w.model();
    const int classCol = m.columnOf(QStringLiteral("class"));
    const int numberCol = m.columnOf(QStringLiteral("Number"));

    w.setCurrentRow(0);
    ASSERT_TRUE(m.setData(m.index(0, classCol), u("03班"), Qt::EditRole));
    EXPECT_TRUE(m.isDirty(0));
    QTest::keyClick(child<QTableView>(w, "DBGrid1"), Qt::Key_Return);
    EXPECT_FALSE(m.isDirty(0));
    EXPECT_EQ(student(chen).value(QStringLiteral("class")).toString(), u("03班"));
    // Both of this year's 01班 score rows moved with the class change. Last year's row keeps 01班.
    EXPECT_EQ(scoresOf(kYear, u("03班"), 1, u("陈一")), 2);

    // Text in the number: refused with a message, the typed text stays in the grid, the database is unchanged.
    ASSERT_TRUE(m.setData(m.index(0, numberCol), u("12a"), Qt::EditRole));
    QTest::keyClick(child<QTableView>(w, "DBGrid1"), Qt::Key_Return);
    EXPECT_EQ(prompter.lastText(), u("【学号】12a 不是整数"));
    EXPECT_TRUE(m.isDirty(0));
    EXPECT_EQ(m.data(m.index(0, numberCol), Qt::DisplayRole).toString(), u("12a"));
    EXPECT_EQ(student(chen).value(QStringLiteral("Number")).toInt(), 1);
    // A command first posts the pending edit, which is still refused: the command does not run.
    prompter.clear();
    click(child<QPushButton>(w, "BitBtnClearZuoweIHao"));
    EXPECT_EQ(prompter.lastText(), u("【学号】12a 不是整数"));
    // The clear command would have emptied kaohao. It is still filled, which shows the command did
    // not run after the refused post.
    EXPECT_FALSE(student(chen).value(QStringLiteral("kaohao")).toString().isEmpty());

    // Corrected, then leaving the row posts it.
    ASSERT_TRUE(m.setData(m.index(0, numberCol), u("21"), Qt::EditRole));
    w.setCurrentRow(1);
    // Moving to row 1 posts the corrected number. The scores follow it to 21 in the new class.
    EXPECT_EQ(student(chen).value(QStringLiteral("Number")).toInt(), 21);
    EXPECT_EQ(scoresOf(kYear, u("03班"), 21, u("陈一")), 2);
}

TEST_P(StudentWindowsTest, StudentListPromotesTheListedGradeAndOpensTheScoreDisplay)
{
    TFormFindStudents w(s(), prompter);
    prepare(w);
    QList<ShowMarkRequest> opened;
    // Replaces opening the score window with a callback, so the request the button builds can be
    // inspected.
    w.setShowMark([&](const ShowMarkRequest& r) { opened << r; });
    child<QComboBox>(w, "ComboBoxGrade")->setEditText(u("初一级"));
    // A partial class text of 01 still finds 01班. The request below carries the full 01班 taken
    // from the selected row.
    child<QComboBox>(w, "ComboBoxClass")->setEditText(u("01"));
    click(child<QPushButton>(w, "BitBtnchaxun"));
    // Row 2 of this 01班 search is O'Brien, number 3.
    w.setCurrentRow(2);
    click(child<QPushButton>(w, "BitBtn1"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].years, kYear);
    EXPECT_EQ(opened[0].grade, u("初一级"));
    EXPECT_EQ(opened[0].cls, u("01班"));
    EXPECT_EQ(opened[0].number, QStringLiteral("3"));
    EXPECT_EQ(opened[0].uname, u("O'Brien"));
    ASSERT_TRUE(opened[0].classFilter);
    // classFilter reads the selectors when it is called, not when the button is pressed. After the
    // class selector changes to 02班, it reports 02班.
    child<QComboBox>(w, "ComboBoxClass")->setEditText(u("02班"));
    const ShowMarkRequest filter = opened[0].classFilter();
    EXPECT_EQ(filter.years, kYear);
    EXPECT_EQ(filter.grade, u("初一级"));
    EXPECT_EQ(filter.cls, u("02班"));

    // With the class cleared, the search covers all of 初一级 (4 students), which is what Button3
    // copies.
    child<QComboBox>(w, "ComboBoxClass")->setEditText(QString());
    click(child<QPushButton>(w, "BitBtnchaxun"));
    click(child<QPushButton>(w, "Button3"));
    // Without a target term the copy stops with a prompt. The next attempt sets a target term and
    // grade and confirms.
    EXPECT_EQ(prompter.lastText(), u("请先输入学年度，然后再查询"));
    child<QComboBox>(w, "ComboBoxToYears")->setEditText(kNext);
    child<QComboBox>(w, "ComboBoxToGrade")->setEditText(u("初二级"));
    prompter.answer(true);
    click(child<QPushButton>(w, "Button3"));
    EXPECT_EQ(prompter.lastText(), u("复制成功..."));
    // All 4 listed students now exist under kNext in 初二级.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where Years=:y and grade=:g"),
                    {{QStringLiteral("y"), kNext}, {QStringLiteral("g"), u("初二级")}}), 4);
}

TEST_P(StudentWindowsTest, StatusChangeDialogMarksTheStudentAndTheListSearchesAgain)
{
    TFormFindStudents w(s(), prompter);
    prepare(w);
    click(child<QPushButton>(w, "BitBtn2"));
    EXPECT_EQ(prompter.lastText(), u("请先查询学生记录！")) << "no dialog without a student";

    child<QComboBox>(w, "ComboBoxGrade")->setEditText(u("初一级"));
    child<QComboBox>(w, "ComboBoxClass")->setEditText(u("01班"));
    click(child<QPushButton>(w, "BitBtnchaxun"));
    int runs = 0;
    // Stands in for showing the dialog modally, so the test fills in and closes each 学生变动 dialog
    // itself. runs tells the first call from the second.
    w.setDialogRunner([&](QDialog* d) {
        ++runs;
        auto* dlg = qobject_cast<TFormStudentBianDong*>(d);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->windowTitle(), u("学生变动"));
        EXPECT_TRUE(part<QRadioButton>(dlg, "RadioKeep")->isChecked()) << "keeping scores is always the starting choice";
        if (runs == 1) {
            EXPECT_EQ(part<QLabel>(dlg, "LabelNumber")->text(), QStringLiteral("1"));
            EXPECT_EQ(part<QLabel>(dlg, "LabelName")->text(), u("陈一"));
            part<QComboBox>(dlg, "ComboBoxLeiXing")->setEditText(u("转学"));
            part<QLineEdit>(dlg, "EditQuXiang")->setText(u("广州二中"));
            part<QRadioButton>(dlg, "RadioDelete")->setChecked(true);
            // Choosing to delete scores brings a confirmation. Answering yes lets the save remove
            // Chen's 01班 scores this year.
            prompter.answer(true);   // the question before the scores go
            click(part<QPushButton>(dlg, "Button1"));
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
        } else {
            part<QPushButton>(dlg, "ButtonClose")->click();
        }
    });
    click(child<QPushButton>(w, "BitBtn2"));
    EXPECT_EQ(prompter.lastText(), u("保存学生变异成功！"));
    // The window searches again after the save. Chen now has 转学 recorded and is no longer in
    // school, so only Li and O'Brien remain.
    EXPECT_EQ(names(w.model().records()), (QStringList{u("李二"), u("O'Brien")})) << "searched again";
    EXPECT_EQ(scoresOf(kYear, u("01班"), 1, u("陈一")), 0);
    // A second run closed with ButtonClose must still reach the runner, so runs becomes 2.
    click(child<QPushButton>(w, "BitBtn2"));
    EXPECT_EQ(runs, 2);
}

TEST_P(StudentWindowsTest, EnrolmentDialogWalksWithEnterAndKeepsGradeAndClass)
{
    TFormFindStudents w(s(), prompter);
    prepare(w);
    click(child<QPushButton>(w, "BitBtnAdd"));
    EXPECT_EQ(prompter.lastText(), u("请先查询学生记录！")) << "no search yet";
    child<QComboBox>(w, "ComboBoxGrade")->setEditText(u("初一级"));
    child<QComboBox>(w, "ComboBoxClass")->setEditText(u("03班"));
    // An open but empty 03班 result is enough for the add command, unlike having no search at all.
    click(child<QPushButton>(w, "BitBtnchaxun"));
    EXPECT_TRUE(w.model().isEmpty());
    w.setDialogRunner([&](QDialog* d) {
        auto* dlg = qobject_cast<TFormAddOneStu*>(d);
        ASSERT_TRUE(dlg);
        // The dialog must be shown so that focus moves can be checked.
        dlg->show();
        EXPECT_EQ(part<QComboBox>(dlg, "ComboBoxGrade")->currentText(), u("初一级"));
        EXPECT_EQ(part<QComboBox>(dlg, "ComboBoxClass")->currentText(), u("03班"));
        EXPECT_EQ(part<QComboBox>(dlg, "ComboBoxSex")->currentText(), u("男"));
        // Each Return moves focus to the next field, in the order grade, class, number, name, sex.
        QTest::keyClick(part<QComboBox>(dlg, "ComboBoxGrade")->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(dlg->focusWidget(), part<QComboBox>(dlg, "ComboBoxClass"));
        QTest::keyClick(part<QComboBox>(dlg, "ComboBoxClass")->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(dlg->focusWidget(), part<QLineEdit>(dlg, "EditNumber"));
        QTest::keyClicks(part<QLineEdit>(dlg, "EditNumber"), QStringLiteral("7"));
        QTest::keyClick(part<QLineEdit>(dlg, "EditNumber"), Qt::Key_Return);
        EXPECT_EQ(dlg->focusWidget(), part<QLineEdit>(dlg, "EditName"));
        part<QLineEdit>(dlg, "EditName")->insert(u("新生甲"));   // typed (QTest types only ASCII)
        QTest::keyClick(part<QLineEdit>(dlg, "EditName"), Qt::Key_Return);
        EXPECT_EQ(dlg->focusWidget(), part<QComboBox>(dlg, "ComboBoxSex"));
        part<QComboBox>(dlg, "ComboBoxSex")->setCurrentIndex(1);
        // After a save the number and name are cleared for the next student, while grade, class
        // and the chosen sex 女 are kept.
        click(part<QPushButton>(dlg, "BitBtnSave"));
        EXPECT_TRUE(part<QLineEdit>(dlg, "EditNumber")->text().isEmpty());
        EXPECT_TRUE(part<QLineEdit>(dlg, "EditName")->text().isEmpty());
        EXPECT_EQ(part<QComboBox>(dlg, "ComboBoxClass")->currentText(), u("03班"));
        EXPECT_EQ(part<QComboBox>(dlg, "ComboBoxSex")->currentText(), u("女"));
        part<QLineEdit>(dlg, "EditNumber")->setText(QStringLiteral("7"));
        part<QLineEdit>(dlg, "EditName")->setText(u("新生甲"));
        // Same term, grade, class, number and name as the student just saved, so it is refused
        // with the message below and not counted in saved().
        click(part<QPushButton>(dlg, "BitBtnSave"));
        EXPECT_EQ(prompter.lastText(), u("初一级 03班 7号 新生甲 已经在 2026-2027 的学生资料中，没有重复添加。"));
        part<QLineEdit>(dlg, "EditNumber")->setText(QStringLiteral("8"));
        part<QLineEdit>(dlg, "EditName")->setText(u("新生乙"));
        click(part<QPushButton>(dlg, "BitBtnSave"));
        EXPECT_EQ(dlg->saved(), 2);
        click(part<QPushButton>(dlg, "BitBtnClose"));
    });
    click(child<QPushButton>(w, "BitBtnAdd"));
    // Closing the dialog makes the list search again, showing the two new 03班 students in number
    // order, 7 then 8.
    EXPECT_EQ(names(w.model().records()), (QStringList{u("新生甲"), u("新生乙")})) << "searched again";
}

TEST_P(StudentWindowsTest, ProfileWindowStartsOnTheHeadTeachersClassAndExportsTheShownColumns)
{
    // Chen's teacher heads 初一级 02班. With no 学籍管理 permission, the class selectors stay locked on
    // that class.
    member(u("陈老师"), u("班主任"));
    headTeacher(u("陈老师"), u("初一级"), u("02班"));
    TFormStudentSZiLiao w(s(), prompter, u("陈老师"));
    prepare(w);
    EXPECT_EQ(w.windowTitle(), u("学生常用资料"));
    EXPECT_EQ(child<QTabWidget>(w, "PageControl1")->currentIndex(), 0);
    EXPECT_FALSE(child<QComboBox>(w, "ComboBoxClass1")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(w, "ComboBoxYears2")->isEnabled());
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxGrade2")->currentText(), u("初一级"));
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxClass1")->currentText(), u("02班"));
    // The statistics tab is filled when the window opens. 02班 holds only the other Chen.
    EXPECT_EQ(names(w.statsModel().records()), QStringList{u("陈一")}) << "listed straight away";
    EXPECT_EQ(child<QWidget>(w, "PanelSwitches")->findChildren<QCheckBox*>().size(), 38);

    click(child<QPushButton>(w, "BitBtnsaveas"));
    EXPECT_EQ(prompter.lastText(), u("请先查询学生记录！"));
    click(child<QPushButton>(w, "BitBtn1"));
    ASSERT_EQ(w.profileModel().rowCount(), 1);
    // Two column switches are turned on. 电话 is clicked twice, which leaves it as it was, so only
    // the first two add columns to the export.
    QTest::mouseClick(w.columnSwitch(u("身份证号码")), Qt::LeftButton);
    QTest::mouseClick(w.columnSwitch(u("家长姓名")), Qt::LeftButton);
    QTest::mouseClick(w.columnSwitch(u("电话")), Qt::LeftButton);
    QTest::mouseClick(w.columnSwitch(u("电话")), Qt::LeftButton);
    QTemporaryDir dir;
    // The prompter answers the save-file question with a path without an extension. The workbook
    // is written as list.xlsx.
    prompter.answer(dir.filePath(QStringLiteral("list")));
    click(child<QPushButton>(w, "BitBtnsaveas"));
    EXPECT_EQ(prompter.lastText(), u("数据已经成功保存"));
    const Sheet sheet = SheetReader::read(dir.filePath(QStringLiteral("list.xlsx")));
    // The five default columns come first, then the two switched on, in the order they were
    // clicked.
    EXPECT_EQ(sheet.row(0), (QStringList{u("级别"), u("班别"), u("学籍号"), u("学号"), u("姓名"), u("身份证号码"), u("家长姓名")}));
    EXPECT_EQ(sheet.cell(1, 4), u("陈一"));
    EXPECT_EQ(sheet.cell(1, 5), QStringLiteral("440106201301011234"));

    // The editing tab: changing the sex enables 保存; saving writes the student only.
    child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    EXPECT_EQ(child<QLabel>(w, "LabelName")->text(), u("陈一"));
    child<QComboBox>(w, "ComboBoxSex")->setCurrentIndex(1);
    EXPECT_TRUE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    click(child<QPushButton>(w, "ButtonSave"));
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    // Saving writes the new sex to this student's row only. The one 02班 score row keeps 男, as the
    // count below shows.
    EXPECT_EQ(student(chen2).value(QStringLiteral("sex")).toString(), u("女"));
    EXPECT_EQ(scoresOf(kYear, u("02班"), 1, u("陈一")), 1);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where class=:c and sex=:s"),
                    {{QStringLiteral("c"), u("02班")}, {QStringLiteral("s"), u("男")}}), 1);

    // A date that is not one: the message names it and the row stays in editing.
    child<QLineEdit>(w, "EditBirthday")->clear();
    // Month 99 does not exist, so the save is refused, ButtonSave stays enabled and the stored
    // birthday keeps 2013-05-12.
    QTest::keyClicks(child<QLineEdit>(w, "EditBirthday"), QStringLiteral("2013-99-1"));
    EXPECT_TRUE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    click(child<QPushButton>(w, "ButtonSave"));
    EXPECT_EQ(prompter.lastText(), u("【出生年月】2013-99-1 不是日期（例如 2013-5-12）"));
    EXPECT_TRUE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    EXPECT_EQ(toDateTime(student(chen2).value(QStringLiteral("birthday"))).date(), QDate(2013, 5, 12));
}

TEST_P(StudentWindowsTest, ProfileWindowSelectorsFollowThePermission)
{
    // office holds 学籍管理 through teacherpowder, so this teacher's selectors are enabled. The window
    // still starts on the class the teacher heads.
    member(u("registry"), u("office"));
    s().exec(u("insert into teacherpowder(powdergroup,powderdetail) values('office','学籍管理')"));
    headTeacher(u("registry"), u("初二级"), u("01班"));
    {
        TFormStudentSZiLiao w(s(), prompter, u("registry"));
        EXPECT_TRUE(child<QComboBox>(w, "ComboBoxClass1")->isEnabled());
        EXPECT_EQ(child<QComboBox>(w, "ComboBoxGrade1")->currentText(), u("初二级"));
        EXPECT_EQ(names(w.statsModel().records()), QStringList{u("黄三")});
    }
    // A teacher with no permission and no class gets locked, empty selectors and an empty
    // statistics list.
    member(u("nobody"), u("staff"));
    TFormStudentSZiLiao w(s(), prompter, u("nobody"));
    EXPECT_FALSE(child<QComboBox>(w, "ComboBoxClass1")->isEnabled());
    EXPECT_TRUE(child<QComboBox>(w, "ComboBoxYears1")->currentText().isEmpty());
    EXPECT_TRUE(child<QComboBox>(w, "ComboBoxClass2")->currentText().isEmpty());
    EXPECT_TRUE(w.statsModel().isEmpty());
}

TEST_P(StudentWindowsTest, ScoreLineWindowStartsEditsAndClears)
{
    TFormStuQuXian w(s(), prompter);
    prepare(w);
    EXPECT_EQ(w.windowTitle(), u("考试区线设置"));
    click(child<QPushButton>(w, "BitBtnStart"));
    // Start does nothing until both a grade and an exam are chosen.
    EXPECT_FALSE(w.model().isOpen()) << "no grade or exam chosen";
    child<QComboBox>(w, "ComboBoxGrade")->setCurrentText(u("初一级"));
    child<QComboBox>(w, "ComboBoxTestName")->setCurrentText(u("期中考试"));
    click(child<QPushButton>(w, "BitBtnStart"));
    // One row per subject in the subject list (语文, 数学, 英语), so row 1 is 数学. The first column
    // cannot be edited.
    ASSERT_EQ(w.model().rowCount(), 3);
    RecordModel& m = w.model();
    const int col = m.columnOf(QStringLiteral("quxian"));
    EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    ASSERT_TRUE(m.setData(m.index(1, col), QStringLiteral("75"), Qt::EditRole));
    child<QTableView>(w, "DBGrid1")->setCurrentIndex(m.index(1, col));
    QTest::keyClick(child<QTableView>(w, "DBGrid1"), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(s().scalar(QStringLiteral("select quxian from stuQuXian where subject=:s"), {{QStringLiteral("s"), u("数学")}}).toDouble(), 75);
    // A line that is not a number is refused and can be cancelled.
    ASSERT_TRUE(m.setData(m.index(2, col), u("七十"), Qt::EditRole));
    child<QTableView>(w, "DBGrid1")->setCurrentIndex(m.index(2, col));
    // Posting through the navigator goes through the same check as Enter and refuses 七十. Cancel
    // then discards the pending edit, leaving the line empty.
    click(child<QPushButton>(*child<GridNavigator>(w, "DBNavigator1"), "ButtonPost"));
    EXPECT_EQ(prompter.lastText(), u("【区线分数】七十 不是数字"));
    click(child<QPushButton>(*child<GridNavigator>(w, "DBNavigator1"), "ButtonCancel"));
    EXPECT_FALSE(m.isDirty(2));
    EXPECT_EQ(m.data(m.index(2, col), Qt::DisplayRole).toString(), QString());
    prompter.answer(true);
    // After a yes to the confirmation, Delete removes the current row, row 2, from the grid and
    // the table. Clear then empties stuQuXian and closes the grid.
    click(child<QPushButton>(*child<GridNavigator>(w, "DBNavigator1"), "ButtonDelete"));
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuQuXian")), 2);
    prompter.answer(true);
    click(child<QPushButton>(w, "BitBtnClear"));
    EXPECT_FALSE(w.model().isOpen());
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuQuXian")), 0);
}

TEST_P(StudentWindowsTest, SubjectTeacherWindowPastesFromTheClipboard)
{
    // The two extra students add 03班 and 04班 to 初一级. The grid is built from the classes that have
    // students, which gives 4 rows.
    addKid(s(), {kYear, u("初一级"), u("03班"), 1, u("甲"), e()});
    addKid(s(), {kYear, u("初一级"), u("04班"), 1, u("乙"), e()});
    TFormKeren w(s(), prompter);
    prepare(w);
    EXPECT_EQ(w.windowTitle(), u("科任资料"));
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxSubject")->itemText(0), u("班主任"));
    // Pasting is refused first because no grade or subject is chosen, then because nothing has
    // been searched.
    w.pasteText(u("王一"));
    EXPECT_EQ(prompter.lastText(), u("请在上面的学期选择框中选择上学期、年级、科目"));
    child<QComboBox>(w, "ComboBoxGrade")->setCurrentText(u("初一级"));
    child<QComboBox>(w, "ComboBoxSubject")->setCurrentText(u("语文"));
    w.pasteText(u("王一"));
    EXPECT_EQ(prompter.lastText(), u("请先查询出数据"));
    click(child<QPushButton>(w, "BitBtnStart"));
    ASSERT_EQ(w.model().rowCount(), 4);

    // The pasted names fill rows from the current row downward: rows 1 to 3 get the three names
    // and row 0 is untouched. The trailing line break adds no empty fourth name.
    QGuiApplication::clipboard()->setText(u("王一\r\n李二\r\n张三\r\n"));
    w.setCurrentRow(1);
    w.N1Click();
    QStringList t;
    for (const QSqlRecord& r : w.model().records()) t << r.value(QStringLiteral("teacher")).toString();
    EXPECT_EQ(t, (QStringList{QString(), u("王一"), u("李二"), u("张三")}));

    // An image on the clipboard carries no text, so the paste only shows the instruction message.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(picture);
    w.N1Click();
    EXPECT_EQ(prompter.lastText(), u("剪贴板中没有文字：请先到EXCEL中选择姓名整列按【复制】"));

    // A name typed into the grid is saved with Enter; the navigator deletes a class's row.
    const int col = w.model().columnOf(QStringLiteral("teacher"));
    ASSERT_TRUE(w.model().setData(w.model().index(0, col), u("赵老师"), Qt::EditRole));
    w.setCurrentRow(0);
    QTest::keyClick(child<QTableView>(w, "DBGrid1"), Qt::Key_Return);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from keren where teacher=:t"), {{QStringLiteral("t"), u("赵老师")}}), 1);
    // Deleting the last row (04班) leaves three rows in keren, out of the four the paste and the
    // typed name wrote.
    click(child<QPushButton>(*child<GridNavigator>(w, "DBNavigator1"), "ButtonLast"));
    prompter.answer(true);
    click(child<QPushButton>(*child<GridNavigator>(w, "DBNavigator1"), "ButtonDelete"));
    EXPECT_EQ(w.model().rowCount(), 3);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from keren")), 3);

    // Changing the subject closes the grid.
    child<QComboBox>(w, "ComboBoxSubject")->setCurrentText(u("数学"));
    EXPECT_FALSE(w.model().isOpen());
}

TEST(StudentRegistration, TheCommandsOpenTheirWindows)
{
    // Only the registry lookup is tested here, so a single SQLite database is enough.
    oa::test::SchoolDatabase db(Engine::SQLite);
    ScriptedPrompter prompter;
    FakeMachine machine;
    Clock clock;
    QTemporaryDir dir;
    DesktopSettings desktop(dir.filePath(QStringLiteral("desktop.ini")));
    WindowRegistry none;
    TFMain main(prompter, machine, clock, desktop, none);
    // Adds the student windows to the global registry. The empty registry passed to TFMain is not
    // the one searched below.
    registerStudentWindows();
    const QList<QPair<const char*, const char*>> cases = {
        {win::StudentList, "TFormFindStudents"},
        {win::StudentProfile, "TFormStudentSZiLiao"},
        {win::ScoreLines, "TFormStuQuXian"},
        {win::SubjectTeachers, "TFormKeren"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const WindowRegistry::Entry* entry = WindowRegistry::global().find(QString::fromLatin1(c.first));
        ASSERT_TRUE(entry);
        // Each window gets the same context. The empty string is passed as its last value.
        const WindowContext ctx{db.session(), prompter, clock, machine, desktop, main, QString()};
        std::unique_ptr<QWidget> w(entry->factory(ctx, nullptr));
        ASSERT_TRUE(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.second));
        // Every registered window opens maximised and has the form's class name as its object
        // name.
        EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    }
    // Building the windows must not prompt.
    EXPECT_TRUE(prompter.shown().isEmpty());
}


TEST_P(StudentWindowsTest, StudentListCountsFollowEveryRepeatedSearch)
{
    TFormFindStudents w(s(), prompter);
    prepare(w);
    // Reads the three count labels. expected builds the same texts, with the uncounted figure
    // derived as total minus counted; for example, (3, 2) gives 总人数3 人, 其中计分2 人 and 不计分1 人.
    const auto counts = [&w] {
        return QStringList{child<QLabel>(w, "LabelTotal")->text(), child<QLabel>(w, "LabelCounted")->text(), child<QLabel>(w, "LabelUncounted")->text()};
    };
    const auto expected = [](int total, int counted) {
        return QStringList{u("总人数%1 人").arg(total), u("其中计分%1 人").arg(counted), u("不计分%1 人").arg(total - counted)};
    };
    child<QComboBox>(w, "ComboBoxGrade")->setEditText(u("初一级"));
    child<QComboBox>(w, "ComboBoxClass")->setEditText(u("01班"));
    click(child<QPushButton>(w, "BitBtnchaxun"));
    // 01班 in school holds Chen, Li and O'Brien, and only Li is not counted.
    EXPECT_EQ(counts(), expected(3, 2));

    // 陈一 leaves: the repeated search lists two and counts two.
    w.setDialogRunner([&](QDialog* d) {
        auto* dlg = qobject_cast<TFormStudentBianDong*>(d);
        ASSERT_TRUE(dlg);
        part<QComboBox>(dlg, "ComboBoxLeiXing")->setEditText(u("转学"));
        click(part<QPushButton>(dlg, "Button1"));
    });
    click(child<QPushButton>(w, "BitBtn2"));
    ASSERT_EQ(names(w.model().records()), (QStringList{u("李二"), u("O'Brien")}));
    EXPECT_EQ(counts(), expected(2, 1));

    // A late arrival is listed and counted.
    w.setDialogRunner([&](QDialog* d) {
        auto* dlg = qobject_cast<TFormAddOneStu*>(d);
        ASSERT_TRUE(dlg);
        part<QLineEdit>(dlg, "EditNumber")->setText(QStringLiteral("9"));
        part<QLineEdit>(dlg, "EditName")->setText(u("新生甲"));
        click(part<QPushButton>(dlg, "BitBtnSave"));
        click(part<QPushButton>(dlg, "BitBtnClose"));
    });
    // The new student gets the default of counted, so both the total and the counted figure rise
    // by one.
    click(child<QPushButton>(w, "BitBtnAdd"));
    ASSERT_EQ(w.model().rowCount(), 3);
    EXPECT_EQ(counts(), expected(3, 2));

    // Deleting the current (first) row, 李二, who is not counted.
    child<QTableView>(w, "DBGrid1")->setCurrentIndex(w.model().index(0, 0));
    prompter.answer(true);
    click(child<QPushButton>(w, "BitBtnDel"));
    ASSERT_EQ(w.model().rowCount(), 2);
    EXPECT_EQ(counts(), expected(2, 2));

    prompter.answer(true);
    // After a yes, deleting every listed student leaves an empty result and all counts at 0.
    click(child<QPushButton>(w, "BitBtnDelAllStudent"));
    EXPECT_TRUE(w.model().isEmpty());
    EXPECT_EQ(counts(), expected(0, 0));

    // The duplicate-name list leaves the counts of the last search as they were.
    click(child<QPushButton>(w, "BitBtnchaxun"));
    // Repeating the search lists nobody, and the duplicate-name list then leaves the labels as
    // that empty search set them.
    click(child<QPushButton>(w, "BitBtnTongMing"));
    EXPECT_EQ(counts(), expected(0, 0));
}

// Instantiates every TEST_P of the fixture. SetUp's GetParam() then gives each instance its own
// engine.
OA_INSTANTIATE_ENGINES(StudentWindowsTest);

namespace {

// Finds a column by its visible header text, or returns -1, so tests do not depend on column
// order.
int columnTitled(const QTableView& grid, const QString& title)
{
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (grid.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == title) return c;
    return -1;
}

}  // namespace

// A 19-character 学籍号 shows whole in each grid that lists it: the column is at least as wide as the number.
TEST_P(StudentWindowsTest, A19CharacterStudentNumberShowsWholeInTheStudentLists)
{
    // Nineteen characters, longer than any 学籍号 addKid makes, stored for Chen of 02班.
    const QString number = QStringLiteral("G442026010112345678");
    s().exec(QStringLiteral("update students set tongyibianhao=:t where id=:id"), {{QStringLiteral("t"), number}, {QStringLiteral("id"), chen2}});
    member(u("陈老师"), u("班主任"));
    headTeacher(u("陈老师"), u("初一级"), u("02班"));
    auto expectWhole = [&](const QTableView& grid, const char* where) {
        SCOPED_TRACE(where);
        const int c = columnTitled(grid, u("学籍号"));
        ASSERT_GE(c, 0);
        int row = -1;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            if (grid.model()->index(r, c).data().toString() == number) row = r;
        ASSERT_GE(row, 0) << "the student is listed";
        EXPECT_FALSE(grid.isColumnHidden(c));
        // The column must fit the whole number as drawn in the grid's font, plus 6 pixels.
        EXPECT_GE(grid.columnWidth(c), grid.fontMetrics().horizontalAdvance(number) + 6);
    };
    {
        TFormFindStudents w(s(), prompter);
        prepare(w);
        child<QComboBox>(w, "ComboBoxGrade")->setEditText(u("初一级"));
        child<QComboBox>(w, "ComboBoxClass")->setEditText(u("02班"));
        click(child<QPushButton>(w, "BitBtnchaxun"));
        expectWhole(*child<QTableView>(w, "DBGrid1"), "学生资料列示");
    }
    TFormStudentSZiLiao w(s(), prompter, u("陈老师"));
    prepare(w);
    click(child<QPushButton>(w, "BitBtn1"));
    expectWhole(*child<QTableView>(w, "DBGrid1"), "学生常用资料, 资料");
    // DBGrid2 is checked only when it shows a 学籍号 column.
    if (columnTitled(*child<QTableView>(w, "DBGrid2"), u("学籍号")) >= 0) expectWhole(*child<QTableView>(w, "DBGrid2"), "学生常用资料, 常用");
}

// The student lists are working views: their grids take the window's width beside the command column.
TEST_P(StudentWindowsTest, StudentListsGiveTheGridTheWindowsWidth)
{
    member(u("陈老师"), u("班主任"));
    headTeacher(u("陈老师"), u("初一级"), u("02班"));
    TFormFindStudents list(s(), prompter);
    TFormStudentSZiLiao profile(s(), prompter, u("陈老师"));
    // Both windows are built before the loop. Each grid is checked after its window is shown at
    // prepare's fixed size.
    const QList<QPair<QWidget*, const char*>> grids = {{&list, "DBGrid1"}, {&profile, "DBGrid1"}, {&profile, "DBGrid2"}};
    for (const auto& [w, name] : grids) {
        SCOPED_TRACE(w->objectName().toStdString() + " " + name);
        prepare(*w);
        // Picks the tab holding the grid, so the grid is visible and laid out before it is
        // measured.
        if (auto* tabs = w->findChild<QTabWidget*>()) tabs->setCurrentIndex(QByteArray(name) == "DBGrid2" ? 1 : 0);
        // Lets pending layout events run, so the widths read below are the laid-out ones.
        QApplication::processEvents();
        auto* grid = child<QTableView>(*w, name);
        // The side command panel takes 240 pixels when visible. Otherwise the grid may use the
        // full width.
        const int beside = grid->parentWidget()->findChild<QWidget*>(QStringLiteral("PanelSide"))->isVisibleTo(w) ? 240 : 0;
        // Margins and the tab frame aside, the width is the grid's, not its size hint.
        EXPECT_GE(grid->width(), w->width() - beside - 100);
    }
}
