// Each exam window driven offscreen through one real path with the scripted prompter, and the main window's
// commands that open them.
#include "exams_support.h"
#include "support/Fakes.h"
#include "support/WindowChild.h"

#include "common/config/DesktopSettings.h"
#include "common/sheets/SheetReader.h"
#include "common/ui/GridColumns.h"
#include "registrar/exams/ExamRegistration.h"
#include "registrar/exams/RowsModel.h"
#include "registrar/exams/TFormKaoShiMingXi.h"
#include "registrar/exams/TFormKaoShiSheZhi.h"
#include "registrar/exams/TFormKaoShiShiJuan.h"
#include "registrar/exams/TFormKaoShiTiMu.h"
#include "registrar/exams/TFormKaoShiZuoWei.h"
#include "registrar/exams/TFormSelSubject.h"
#include "registrar/exams/TFormShiShiTongJi.h"
#include "registrar/imports/samples/SampleSheets.h"
#include "registrar/shell/Commands.h"
#include "registrar/shell/TFMain.h"
#include "registrar/base/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlField>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace oa;
using namespace oa::exams_test;
using oa::test::child;

namespace {

// Parameterised by database engine: OA_INSTANTIATE_ENGINES runs every TEST_P once per engine. Each
// run starts from a new SchoolDatabase with the lists already filled.
class ExamWindowTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(s());
    }
    Session& s() { return db->session(); }
    // A failing ASSERT here returns only from this helper, so the test goes on after logging the
    // button's text.
    static void click(QPushButton* b)
    {
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    std::unique_ptr<oa::test::SchoolDatabase> db;
    // Receives exported sheets and the sample files written by the tests.
    QTemporaryDir dir;
    // Tests queue its answers with answer() before the click that asks, and read back what was
    // shown with lastText().
    ScriptedPrompter prompter;
    // Fixed time, so dates written by a window are known; the question bank row shows 2026-09-08.
    FixedClock clock{QDateTime(QDate(2026, 9, 8), QTime(14, 5, 9))};
};

}  // namespace

TEST_P(ExamWindowTest, SeatingWindowWalksThroughItsFiveTabs)
{
    // With 45 per class, 85 students make 45 in 01班 and 40 in 02班; only 学生1 gets a score.
    addGrade(s(), 85);
    addScore(s(), u("01班"), 1, u("学生1"), u("T00001"), u("语文"), 50.0);
    // fixedSeed(1) makes the random room draw repeat from run to run.
    TFormKaoShiZuoWei w(s(), prompter, nullptr, fixedSeed(1));
    // The window lives on the stack, so it must not delete itself on close.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    EXPECT_EQ(w.windowTitle(), u("安排考试座位表"));
    EXPECT_EQ(child<QTabWidget>(w, "PageControl1")->count(), 5);
    EXPECT_EQ(child<QTabWidget>(w, "PageControl1")->tabText(4), u("5、更新到学生表"));
    EXPECT_EQ(child<QComboBox>(w, "cbxYears")->currentText(), kYear);
    EXPECT_EQ(child<QComboBox>(w, "cbxTestName")->currentText(), kExam) << "the current exam is preselected";
    // No grade is preselected, so the query needs one to be chosen first.
    EXPECT_EQ(child<QComboBox>(w, "cbxGrade")->currentText(), QString());
    EXPECT_EQ(child<QComboBox>(w, "cbxOrder")->currentText(), u("随机排座"));
    EXPECT_TRUE(child<QRadioButton>(w, "RadioButtonName")->isChecked());
    child<QComboBox>(w, "cbxGrade")->setCurrentText(kGrade);
    EXPECT_EQ(child<QComboBox>(w, "cbxGrade2")->currentText(), kGrade) << "tab 2 follows tab 1";
    EXPECT_EQ(child<QComboBox>(w, "cbxYears2")->currentText(), kYear);
    EXPECT_EQ(child<QComboBox>(w, "cbxTestName2")->currentText(), kExam);

    click(child<QPushButton>(w, "BitBtnchaxun"));
    EXPECT_EQ(child<QLabel>(w, "LabelCount")->text(), u("85人"));
    EXPECT_EQ(w.model()->rowCount(), 85);

    QStringList offered;
    // Replaces the modal subject chooser. It records the offered subjects, which are all four
    // entries of the subject list including 数学开卷, and picks 语文.
    w.chooseSubjects = [&](const QStringList& subjects) -> std::optional<QStringList> {
        offered = subjects;
        return QStringList{u("语文")};
    };
    click(child<QPushButton>(w, "Button1"));
    EXPECT_EQ(offered, (QStringList{u("语文"), u("数学"), u("数学开卷"), u("英语")}));
    EXPECT_EQ(w.model()->text(0, SeatingService::Score), u("50"));
    w.chooseSubjects = [](const QStringList&) -> std::optional<QStringList> { return std::nullopt; };
    // Raising every score to 60 shows whether the cancelled import below reads scores again.
    s().exec(QStringLiteral("update stuscore set score=60"));
    click(child<QPushButton>(w, "Button1"));
    EXPECT_EQ(w.model()->text(0, SeatingService::Score), u("50")) << "closing the chooser imports nothing";

    // The expected exam number comes from the window's default prefix and class-digit fields.
    click(child<QPushButton>(w, "BitBtn1"));
    EXPECT_EQ(w.model()->text(0, SeatingService::KaoHao), u("20150101001"));
    // A class-digit field that does not start with a digit is rejected with a message.
    child<QLineEdit>(w, "EditClassDigits")->setText(u("x"));
    click(child<QPushButton>(w, "BitBtn1"));
    EXPECT_EQ(prompter.lastText(), u("班号位数要以数字开头，例如“2位班号”！"));

    click(child<QPushButton>(w, "BitBtn2"));
    EXPECT_FALSE(w.model()->text(0, SeatingService::RandomRoom).isEmpty());
    click(child<QPushButton>(w, "BitBtn6"));
    // Worked example with 40 seats per room: 85 students need 3 rooms, filled 40, 40 and 5.
    EXPECT_EQ(child<QLabel>(w, "LabelSummary")->text(), u("共85人，3个试室：1号试室40人，2号试室40人，3号试室5人"));
    // A seat count of 0 is refused, and the old summary is cleared rather than left showing.
    child<QLineEdit>(w, "EditSeats")->setText(u("0"));
    click(child<QPushButton>(w, "BitBtn6"));
    EXPECT_EQ(prompter.lastText(), u("试室人数必须是大于0的整数！"));
    EXPECT_TRUE(child<QLabel>(w, "LabelSummary")->text().isEmpty());
    child<QLineEdit>(w, "EditSeats")->setText(u("40"));
    // Ordering by score puts 学生1 first, as the only student with a score, so it gets seat 1.
    child<QComboBox>(w, "cbxOrder")->setCurrentText(u("从高分到低分"));
    click(child<QPushButton>(w, "BitBtn6"));
    EXPECT_EQ(w.model()->text(0, SeatingService::Name), u("学生1"));
    EXPECT_EQ(w.model()->text(0, SeatingService::Seat), u("1"));

    // Writes each student's room into shishihao and seat into zuoweihao in the students table.
    click(child<QPushButton>(w, "BitBtn3"));
    EXPECT_EQ(prompter.lastText(), u("已经更新学生表：85人"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where shishihao='1' and zuoweihao=1 and Uname=:n"),
                    {{QStringLiteral("n"), u("学生1")}}),
              1);

    // The path is given without an extension, and the file is found with .xlsx added.
    prompter.answer(dir.filePath(u("座位表")));
    click(child<QPushButton>(w, "BitBtn7"));
    EXPECT_EQ(prompter.lastText(), u("数据已经成功保存"));
    EXPECT_EQ(SheetReader::read(dir.filePath(u("座位表.xlsx"))).cell(1, 4), u("学生1")) << "exported in seating order";

    // Confirming the clear empties the grid, so the count reads 0人.
    prompter.answer(true);
    click(child<QPushButton>(w, "BitBtn4"));
    EXPECT_EQ(child<QLabel>(w, "LabelCount")->text(), u("0人"));
}

TEST(ExamSubjectChooser, AllCheckedInvertAndConfirm)
{
    // Every subject starts checked, and Button1 inverts the checks.
    TFormSelSubject dlg({u("语文"), u("数学"), u("英语")});
    EXPECT_EQ(dlg.windowTitle(), u("选择科目"));
    EXPECT_EQ(dlg.checked(), (QStringList{u("语文"), u("数学"), u("英语")}));
    // Worked example: unchecking 数学 leaves {语文, 英语}, and inverting that gives {数学}.
    child<QListWidget>(dlg, "CheckListBox1")->item(1)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(child<QPushButton>(dlg, "Button1"), Qt::LeftButton);
    EXPECT_EQ(dlg.checked(), QStringList{u("数学")});

    // Modal: confirm from inside the dialog's own loop; and close it once without confirming.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TFormSelSubject*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        child<QListWidget>(*d, "CheckListBox1")->item(0)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(child<QPushButton>(*d, "Button2"), Qt::LeftButton);
    });
    EXPECT_EQ(TFormSelSubject::choose({u("语文"), u("数学")}, nullptr), QStringList{u("数学")});
    // Closing the dialog without confirming makes choose() return nullopt.
    QTimer::singleShot(0, [] {
        if (QWidget* d = QApplication::activeModalWidget()) d->close();
    });
    EXPECT_EQ(TFormSelSubject::choose({u("语文")}, nullptr), std::nullopt);
}

// Enter in the list confirms the choice while a subject is checked (all are, when it opens); it never presses
// "反 选", and an empty choice waits for a subject or "确 定".
TEST(ExamSubjectChooser, EnterConfirmsOnlyWhileASubjectIsChecked)
{
    {
        // Kept in its own scope so this dialog is destroyed before the second one opens.
        TFormSelSubject dlg({u("语文"), u("数学")});
        dlg.show();
        QTest::keyClick(child<QListWidget>(dlg, "CheckListBox1"), Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << "all subjects, as shown";
        EXPECT_EQ(dlg.checked(), (QStringList{u("语文"), u("数学")}));
    }
    TFormSelSubject dlg({u("语文"), u("数学")});
    dlg.show();
    auto* list = child<QListWidget>(dlg, "CheckListBox1");
    // Inverting the all-checked list leaves nothing checked, so the Return key below must not
    // accept.
    QTest::mouseClick(child<QPushButton>(dlg, "Button1"), Qt::LeftButton);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible()) << "no subject checked: nothing to confirm";
    EXPECT_EQ(dlg.checked(), QStringList()) << "Enter did not invert the checks";
    // With one subject checked again, Return accepts with just that subject.
    list->item(1)->setCheckState(Qt::Checked);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.checked(), QStringList{u("数学")});
}

// Identifiers show whole in the seating grid: a 19-character 学籍号 and the exam number made from it.
TEST_P(ExamWindowTest, SeatingGridShowsIdentifiersWhole)
{
    // tyb is the 19-character identifier that the exam number is built from.
    addPupil(s(), {u("01班"), 1, u("学生1"), u("G442026010112345678")});
    TFormKaoShiZuoWei w(s(), prompter, nullptr, fixedSeed(1));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    child<QComboBox>(w, "cbxGrade")->setCurrentText(kGrade);
    click(child<QPushButton>(w, "BitBtnchaxun"));
    // The prefix is prepended when the exam number is generated, making that column long as well.
    child<QLineEdit>(w, "EditPrefix")->setText(u("20260908"));
    click(child<QPushButton>(w, "BitBtn1"));
    auto* grid = child<QTableView>(w, "DBGrid1");
    ASSERT_EQ(w.model()->rowCount(), 1);
    // For both columns, the text must be at least 13 characters, and the column must be at least
    // as wide as the text in the grid's own font.
    for (int column : {int(SeatingService::Tyb), int(SeatingService::KaoHao)}) {
        const QString text = w.model()->text(0, column);
        SCOPED_TRACE(text.toStdString());
        ASSERT_GE(text.size(), 13);
        EXPECT_GE(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance(text));
    }
}

// A long question is kept to the widest column (its tooltip shows it whole); its short neighbours fit.
TEST(ExamQuestionViewer, ALongQuestionDoesNotWidenItsColumn)
{
    QSqlRecord r;
    // Builds a 13-field record of strings directly, with no database. Field 3 holds a
    // 200-character question and field 8 a short type, checked at grid columns 2 and 7.
    for (int c = 0; c < 13; ++c) r.append(QSqlField(QStringLiteral("f%1").arg(c), QMetaType(QMetaType::QString)));
    r.setValue(3, QString(200, QChar(0x9898)));
    r.setValue(8, u("单选"));
    TFormKaoShiTiMu viewer(u("初一级  数学组  单元一  黄志强（1题）"), {r});
    auto* grid = child<QTableView>(viewer, "DBGrid1");
    EXPECT_EQ(grid->columnWidth(2), GridColumns::kMaxColumnWidth);
    EXPECT_LT(grid->columnWidth(7), GridColumns::kMaxColumnWidth);
    EXPECT_EQ(child<QLabel>(viewer, "LabelTitle")->text(), u("初一级  数学组  单元一  黄志强（1题）"));
}

TEST_P(ExamWindowTest, RoomStatisticsShowRoomsAndSeats)
{
    addGrade(s(), 45);
    // Worked example: all 45 students sit in room '2' with seat equal to their number, so the sum
    // of seats is 45·46/2 = 1035.
    s().exec(QStringLiteral("update students set shishihao='2', zuoweihao=Number"));
    TFormShiShiTongJi w(s(), prompter);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.windowTitle(), u("试室统计"));
    EXPECT_EQ(child<QComboBox>(w, "cbxYears")->currentText(), kYear);
    child<QComboBox>(w, "cbxGrade")->setCurrentText(kGrade);
    click(child<QPushButton>(w, "Button1"));
    ASSERT_EQ(w.rooms()->rowCount(), 1);
    EXPECT_EQ(w.rooms()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), u("座位号  之和"));
    EXPECT_EQ(w.rooms()->text(0, 0), u("2"));
    EXPECT_EQ(w.rooms()->text(0, 1), u("45"));
    EXPECT_EQ(w.rooms()->text(0, 2), u("1035"));
    EXPECT_EQ(w.seats()->rowCount(), 45);
}

TEST_P(ExamWindowTest, QuestionBankWindowImportsShowsAndDeletesAPaper)
{
    const QString path = dir.filePath(u("期中测试.xls"));
    // The sample question paper is written as .xls. Its file name supplies the paper name 期中测试,
    // and the image beside it gives the third question a picture.
    writeSampleSheet(*sampleSheet(QStringLiteral("question-paper")), path);
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(dir.filePath(u("q3.jpg")), "JPG"));

    TFormKaoShiShiJuan w(s(), prompter, clock, u("李慧敏"));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    EXPECT_EQ(w.windowTitle(), u("考试题库设置"));
    // The subject choices come from the beikezu list, not from the subject list.
    EXPECT_EQ(child<QComboBox>(w, "cbxSubject")->count(), 2) << "subjects are the lesson-preparation groups";
    EXPECT_EQ(child<QComboBox>(w, "cbxSubject")->itemText(0), u("语文组"));
    click(child<QPushButton>(w, "ButtonAddQuestion"));
    EXPECT_EQ(prompter.lastText(), u("请选择年级！"));
    child<QComboBox>(w, "cbxGrade")->setCurrentText(kGrade);
    child<QComboBox>(w, "cbxSubject")->setCurrentText(u("数学组"));
    // The first answer confirms the import and the second gives the file to read.
    prompter.answer(true).answer(path);
    click(child<QPushButton>(w, "ButtonAddQuestion"));
    EXPECT_EQ(prompter.lastText(), u("试题数据已经成功导入到数据库"));
    ASSERT_EQ(w.model()->rowCount(), 1);
    EXPECT_EQ(w.model()->text(0, 0), u("2026-09-08"));
    EXPECT_EQ(w.model()->text(0, 3), u("期中测试"));
    EXPECT_EQ(w.model()->text(0, 5), u("3"));

    // A double click on row 0 returns the question viewer for that paper.
    TFormKaoShiTiMu* viewer = w.DBGrid1DblClick(0);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->model()->rowCount(), 3);
    EXPECT_EQ(viewer->model()->text(2, 10), u("有"));
    // The first question has no picture, while the third loads q3.jpg into Image1.
    EXPECT_FALSE(viewer->showPicture(0));
    EXPECT_TRUE(viewer->showPicture(2));
    EXPECT_FALSE(child<QLabel>(*viewer, "Image1")->pixmap().isNull());
    viewer->close();

    // Deleting with no row selected only warns.
    click(child<QPushButton>(w, "ButtonDelLilun"));
    EXPECT_EQ(prompter.lastText(), u("请先在表中选择要删除的试卷！"));
    child<QTableView>(w, "DBGrid1")->setCurrentIndex(w.model()->index(0, 0));
    prompter.answer(true);
    click(child<QPushButton>(w, "ButtonDelLilun"));
    EXPECT_EQ(prompter.lastText(), u("删除成功"));
    EXPECT_EQ(w.model()->rowCount(), 0);
}

TEST_P(ExamWindowTest, ExamControlWindowGeneratesOpensShowsAndDeletes)
{
    for (int i = 1; i <= 3; ++i) addPupil(s(), {u("02班"), i, QStringLiteral("乙%1").arg(i), QStringLiteral("T2%1").arg(i)});
    // The paper belongs to 黄志强, not to the current user 李慧敏, yet it is still offered.
    for (int i = 0; i < 4; ++i)
        s().exec(QStringLiteral("insert into KaoShiShiJuan(试卷名称,年级,科目,题目,教师) values('单元一',:g,'数学组',:t,'黄志强')"),
                 {{QStringLiteral("g"), kGrade}, {QStringLiteral("t"), QStringLiteral("题%1").arg(i)}});

    TFormKaoShiSheZhi w(s(), prompter, u("李慧敏"), nullptr, fixedSeed(3));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    EXPECT_EQ(w.windowTitle(), u("考试控制页面"));
    EXPECT_EQ(w.model()->rowCount(), 0);
    child<QLineEdit>(w, "EditName")->setText(u("单元测验"));
    child<QComboBox>(w, "cbxGrade")->setCurrentText(kGrade);
    child<QComboBox>(w, "cbxClass")->setCurrentText(u("02班"));
    child<QComboBox>(w, "cbxSubject")->setCurrentText(u("数学组"));
    ASSERT_EQ(child<QComboBox>(w, "cbxPaper")->count(), 1) << "papers of every teacher";
    child<QComboBox>(w, "cbxPaper")->setCurrentIndex(0);
    prompter.answer(true);
    click(child<QPushButton>(w, "BitBtnprepare"));
    ASSERT_EQ(w.model()->rowCount(), 1);
    EXPECT_EQ(child<QProgressBar>(w, "ProgressBar1")->value(), 0);
    // Worked example: 3 students in 02班 times 4 questions gives 12 detail rows in KaoShiMingXi.
    EXPECT_EQ(child<QProgressBar>(w, "ProgressBar1")->maximum(), 12);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShiMingXi")), 12);

    // Starting an exam needs a selected row; the first click only warns.
    click(child<QPushButton>(w, "BitBtnBeginKaoShi"));
    EXPECT_EQ(prompter.lastText(), u("请先在表中选择一个考试！"));
    child<QTableView>(w, "DBGrid1")->setCurrentIndex(w.model()->index(0, 0));
    click(child<QPushButton>(w, "BitBtnBeginKaoShi"));
    EXPECT_EQ(w.model()->text(0, 6), u("开始考试"));
    EXPECT_FALSE(w.model()->text(0, 7).isEmpty());
    click(child<QPushButton>(w, "BitBtnTingzhi"));
    EXPECT_EQ(w.model()->text(0, 6), u("停止考试"));

    // Clearing the name and class, then pressing Button1, shows the fields being reloaded from the
    // selected exam.
    child<QLineEdit>(w, "EditName")->clear();
    child<QComboBox>(w, "cbxClass")->setCurrentIndex(-1);
    click(child<QPushButton>(w, "Button1"));
    EXPECT_EQ(child<QLineEdit>(w, "EditName")->text(), u("单元测验"));
    EXPECT_EQ(child<QComboBox>(w, "cbxClass")->currentText(), u("02班"));
    EXPECT_EQ(child<QComboBox>(w, "cbxPaper")->currentText(), u("单元一"));

    // The detail window lists one row per student of 02班.
    TFormKaoShiMingXi* detail = w.DBGrid1DblClick(0);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->windowTitle(), u("考试情况明细"));
    EXPECT_EQ(child<QLineEdit>(*detail, "EditName")->text(), u("单元测验"));
    ASSERT_EQ(detail->model()->rowCount(), 3);
    EXPECT_EQ(detail->model()->text(0, 3), u("乙1"));
    detail->close();

    // Deleting the exam also removes its 12 detail rows.
    prompter.answer(true);
    click(child<QPushButton>(w, "BitBtnDel"));
    EXPECT_EQ(prompter.lastText(), u("成功删除"));
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from KaoShiMingXi")), 0);
}

OA_INSTANTIATE_ENGINES(ExamWindowTest);

// Runs on SQLite only. It checks that each registered exam window factory builds a window with the
// right title and object name, and that no prompt is shown while they open.
TEST(ExamRegistration, TheMenuCommandsOpenTheExamWindows)
{
    oa::test::SchoolDatabase db(Engine::SQLite);
    fillLists(db.session());
    ScriptedPrompter prompter;
    FakeMachine machine;
    Clock clock;
    QTemporaryDir dir;
    DesktopSettings desktop(dir.filePath(QStringLiteral("desktop.ini")));
    WindowRegistry none;
    // The main window gets an empty registry of its own, while the factories are looked up in
    // WindowRegistry::global().
    TFMain main(prompter, machine, clock, desktop, none);
    registerExamWindows();
    // Each case gives a registry id, the expected window title and the expected object name.
    const QList<std::array<const char*, 3>> cases = {{win::ExamSeating, "安排考试座位表", "TFormKaoShiZuoWei"},
                                                     {win::ExamRooms, "试室统计", "TFormShiShiTongJi"},
                                                     {win::QuestionBank, "考试题库设置", "TFormKaoShiShiJuan"},
                                                     {win::ExamControl, "考试控制页面", "TFormKaoShiSheZhi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        const WindowRegistry::Entry* entry = WindowRegistry::global().find(QString::fromLatin1(c[0]));
        ASSERT_TRUE(entry);
        const WindowContext ctx{db.session(), prompter, clock, machine, desktop, main, QString()};
        std::unique_ptr<QWidget> w(entry->factory(ctx, nullptr));
        ASSERT_TRUE(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(w->windowTitle(), u(c[1]));
        EXPECT_EQ(w->objectName(), u(c[2]));
    }
    // If any prompt appeared, the texts shown are printed with the failure.
    EXPECT_TRUE(prompter.shown().isEmpty()) << prompter.texts().join(QLatin1Char('\n')).toStdString();
}
