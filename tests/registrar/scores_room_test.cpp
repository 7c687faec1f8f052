// Score entry by exam room: the service and TFShiShiAddMark offscreen.
#include "scores_support.h"
#include "support/WindowChild.h"

#include "registrar/scores/RoomEntry.h"
#include "registrar/scores/ScoreGrid.h"
#include "registrar/scores/TFShiShiAddMark.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace oa;
using namespace oa::scoretest;
using oa::test::child;

namespace {

// RoomEntryTest places pupils in room kRoom and tests room entry through the RoomEntry service and
// through the TFShiShiAddMark window.
class RoomEntryTest : public ScoreTest {
protected:
    void SetUp() override
    {
        ScoreTest::SetUp();
        // Room 1: seats 1-4 from two classes; two students share number and name in different classes.
        s().exec(QStringLiteral("update students set shishihao=:r, zuoweihao=3 where class=:c and Number=1"),
                 {{QStringLiteral("r"), kRoom}, {QStringLiteral("c"), kClass}});
        s().exec(QStringLiteral("update students set shishihao=:r, zuoweihao=1 where class=:c and Number=3"),
                 {{QStringLiteral("r"), kRoom}, {QStringLiteral("c"), kClass}});
        // 02班 number 3 takes seat 2; they share number and name with kClass number 3 and can only
        // be told apart by row id.
        addPupil(s(), {QStringLiteral("02班"), 3, QStringLiteral("王三"), QStringLiteral("是"), e(), kRoom, 2});
        // This pupil in seat 4 has the two flags reversed compared with the others, and the room
        // list leaves them out, giving three rows.
        addPupil(s(), {QStringLiteral("02班"), 4, QStringLiteral("离校生"), QStringLiteral("否"), QStringLiteral("是"), kRoom, 4});
        // Seated in another room, so not part of kRoom.
        addPupil(s(), {QStringLiteral("02班"), 5, QStringLiteral("别室生"), QStringLiteral("是"), e(), QStringLiteral("第2试室"), 1});
    }
    // Fields: year, exam, grade, an empty class, subject and room; the room alone picks pupils
    // across classes.
    ScoreSelection roomSelection(const QString& subject = kSubject) { return {kYear, kExam, kGrade, QString(), subject, kRoom}; }
    std::unique_ptr<RoomEntry> openRoom()
    {
        auto r = std::make_unique<RoomEntry>(s(), prompter, clock, desk);
        r->setSelection(roomSelection());
        EXPECT_TRUE(r->open());
        return r;
    }
    // Finds a row by class and number, since names repeat; -1 when absent.
    int rowOf(const RoomEntry& r, const QString& cls, const QString& number)
    {
        for (int i = 0; i < r.rows().size(); ++i)
            if (r.rows()[i].cls == cls && r.rows()[i].number == number) return i;
        return -1;
    }
};

}  // namespace

TEST_P(RoomEntryTest, TheRoomIsListedInSeatOrderAndOpenedOnce)
{
    RoomEntry r(s(), prompter, clock, desk);
    ScoreSelection noRoom = roomSelection();
    // Without a room, open refuses.
    noRoom.room.clear();
    r.setSelection(noRoom);
    EXPECT_FALSE(r.open());
    auto room = openRoom();
    ASSERT_TRUE(room->open());   // twice adds nothing
    // Opening creates the score rows for the three seated pupils; the second open must not add any
    // more.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 3);
    ASSERT_EQ(room->rows().size(), 3);
    EXPECT_EQ(room->total(), 3);
    QStringList seen;
    for (const auto& row : room->rows()) seen << row.seat + row.cls + row.uname;
    // Rows follow seat order 1, 2, 3 across both classes.
    EXPECT_EQ(seen, (QStringList{u("101班王三"), u("202班王三"), u("301班陈一")}));
    EXPECT_NE(room->rows()[0].id, room->rows()[1].id);   // told apart by the hidden id
}

TEST_P(RoomEntryTest, CellsAreWrittenWithTheEditorAndChangesOfStoredScoresLogged)
{
    auto room = openRoom();
    const int a = rowOf(*room, kClass, QStringLiteral("3"));
    const int b = rowOf(*room, QStringLiteral("02班"), QStringLiteral("3"));
    EXPECT_EQ(room->saveCell(a, QStringLiteral("85")), RoomEntry::CellSave::Saved);
    // 300 itself is accepted; only values above it are refused.
    EXPECT_EQ(room->saveCell(b, QStringLiteral("300")), RoomEntry::CellSave::Saved);
    // Filling empty cells writes no log row.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscoreJilu")), 0);   // first scores
    const QSqlRecord first = scoreRow(s(), 3);
    EXPECT_EQ(scoreText(first.value(QStringLiteral("score"))), QStringLiteral("85"));
    EXPECT_EQ(first.value(QStringLiteral("upname")).toString(), QStringLiteral("陈老师"));
    EXPECT_EQ(first.value(QStringLiteral("upIp")).toString(), QStringLiteral("DESK-A"));
    EXPECT_EQ(scoreText(scoreRow(s(), 3, kSubject, QStringLiteral("02班")).value(QStringLiteral("score"))), QStringLiteral("300"));

    // A second desk with its own teacher, group and computer.
    ScoreDesk other{QStringLiteral("李主任"), QStringLiteral("教导处"), QStringLiteral("DESK-B")};
    RoomEntry second(s(), prompter, clock, other);
    second.setSelection(roomSelection());
    ASSERT_TRUE(second.open());
    // 85.0 equals the stored 85 but is still logged, with this desk as the new computer and the
    // first desk as the old one.
    EXPECT_EQ(second.saveCell(a, QStringLiteral("85.0")), RoomEntry::CellSave::Saved);   // same value, other text
    // An empty cell saves as a NULL score and is logged with the new mark NULL.
    EXPECT_EQ(second.saveCell(a, QString()), RoomEntry::CellSave::Saved);
    EXPECT_TRUE(prompter.shown().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    const auto log = logRows(s());
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].oldmark, QStringLiteral("85"));
    EXPECT_EQ(log[0].newmark, QStringLiteral("85"));
    EXPECT_EQ(log[0].computer, QStringLiteral("DESK-B"));
    EXPECT_EQ(log[0].oldcomputer, QStringLiteral("DESK-A"));
    EXPECT_EQ(log[0].teacher, QStringLiteral("李主任"));
    EXPECT_EQ(log[1].oldcomputer, QStringLiteral("DESK-B"));   // the row now names the computer that wrote it last
    EXPECT_TRUE(log[1].newNull);
    EXPECT_EQ(scoreRow(s(), 3).value(QStringLiteral("upname")).toString(), QStringLiteral("李主任"));
}

TEST_P(RoomEntryTest, RefusedValuesWriteNothingAndAStaleGridDoesNotBlankNewerScores)
{
    auto room = openRoom();
    const int a = rowOf(*room, kClass, QStringLiteral("1"));
    struct Case {
        QString typed, message;
    };
    // Each refused value prompts and leaves the stored score unchanged.
    for (const Case& c : QList<Case>{{QStringLiteral("300.5"), u("输入分数太大，请重新输入")},
                                      {QStringLiteral("8.8.8"), u("“8.8.8”不是有效的分数，请重新输入")}}) {
        prompter.clear();
        EXPECT_EQ(room->saveCell(a, c.typed), RoomEntry::CellSave::Refused);
        EXPECT_EQ(prompter.lastText(), c.message);
    }
    // The cell is still empty after both refusals.
    EXPECT_EQ(storedScore(s(), 1), QString());

    // Another desktop enters 陈一 after this grid was filled: typing over the empty cell here does not win.
    setScore(s(), 1, 77.0, QStringLiteral("DESK-B"));
    prompter.clear();
    // The save is not applied; the grid row is reloaded with the stored 77 and the user is asked
    // to check it.
    EXPECT_EQ(room->saveCell(a, QStringLiteral("60")), RoomEntry::CellSave::Reloaded);
    EXPECT_EQ(prompter.lastText(), u("陈一 的成绩刚被其他电脑改为 77，表格已刷新，请查对后重新输入"));
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("77"));
    EXPECT_EQ(scoreText(room->rows()[a].score), QStringLiteral("77"));

    // With the score row deleted, saving reloads again and reports the missing record.
    s().exec(QStringLiteral("delete from stuscore where class=:c and Number=1"), {{QStringLiteral("c"), kClass}});
    prompter.clear();
    EXPECT_EQ(room->saveCell(a, QStringLiteral("60")), RoomEntry::CellSave::Reloaded);
    EXPECT_EQ(prompter.lastText(), u("严重系统错误，没有该生成绩记录"));
}

TEST_P(RoomEntryTest, TheRoomIsTypedTopToBottomWithTheKeyboard)
{
    TFShiShiAddMark w(s(), prompter, clock, desk);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1000, 600);
    w.show();
    // Activation lets the key clicks below reach the focused widget.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.windowTitle(), u("分试室号录入"));
    child<QComboBox>(w, "cbxGrade")->setCurrentText(kGrade);
    child<QComboBox>(w, "cbxShiShiHao")->setCurrentText(kRoom);
    child<QComboBox>(w, "cbxSubject")->setCurrentText(kSubject);
    QTest::mouseClick(child<QPushButton>(w, "ButtonStart"), Qt::LeftButton);
    // Three pupils plus five empty rows, while the total counts only the pupils.
    ASSERT_EQ(w.model()->rowCount(), 3 + 5);
    EXPECT_EQ(child<QLabel>(w, "LabelTotal")->text(), u("总人数：3"));
    EXPECT_EQ(w.model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), kSubject);
    EXPECT_TRUE(child<QTableView>(w, "StringGrid1")->isColumnHidden(RoomScoreModel::Id));
    EXPECT_TRUE(child<QTableView>(w, "StringGrid1")->isColumnHidden(RoomScoreModel::Class));
    // Row 3 is an empty row and its score cell cannot be edited; names cannot be edited in any
    // row.
    EXPECT_FALSE(w.model()->flags(w.model()->index(3, RoomScoreModel::Score)) & Qt::ItemIsEditable);   // empty rows
    EXPECT_FALSE(w.model()->flags(w.model()->index(0, RoomScoreModel::Uname)) & Qt::ItemIsEditable);
    // Typing starts at the first pupil's score cell.
    EXPECT_EQ(child<QTableView>(w, "StringGrid1")->currentIndex(), w.model()->index(0, RoomScoreModel::Score));

    // Sends each character to whatever has focus, since the first key opens the cell editor, then
    // Return commits and the queued commit is processed.
    auto type = [](const QString& text) {
        for (const QChar c : text) QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    // The letter is dropped, so seat 1 stores 91 and the cursor moves to the next row.
    type(QStringLiteral("9x1"));     // letters never reach the cell
    // 350 is refused: the cell is emptied and the cursor stays on row 1.
    type(QStringLiteral("350"));     // refused: emptied, the cursor stays
    EXPECT_EQ(prompter.lastText(), u("输入分数太大，请重新输入"));
    EXPECT_EQ(child<QTableView>(w, "StringGrid1")->currentIndex().row(), 1);
    EXPECT_EQ(w.model()->index(1, RoomScoreModel::Score).data().toString(), QString());
    type(QStringLiteral("105"));
    type(QStringLiteral("66.5"));
    // Of all this typing, only the 350 raised a prompt.
    EXPECT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(scoreText(scoreRow(s(), 3).value(QStringLiteral("score"))), QStringLiteral("91"));
    EXPECT_EQ(scoreText(scoreRow(s(), 3, kSubject, QStringLiteral("02班")).value(QStringLiteral("score"))), QStringLiteral("105"));
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("66.5"));
    // The entered cell in row 1 carries this background.
    EXPECT_EQ(w.model()->index(1, RoomScoreModel::Score).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 155));

    // Moving across cells without typing writes nothing.
    s().exec(QStringLiteral("update stuscore set upname='别人'"));
    for (int i = 0; i < 3; ++i) QTest::keyClick(child<QTableView>(w, "StringGrid1"), Qt::Key_Up);
    QTest::keyClick(child<QTableView>(w, "StringGrid1"), Qt::Key_Down);
    child<QComboBox>(w, "cbxGrade")->setFocus();
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where upname='别人'")), 3);

    // Leaving the grid posts what was typed; a value over 300 is refused there too.
    child<QTableView>(w, "StringGrid1")->setFocus();
    child<QTableView>(w, "StringGrid1")->setCurrentIndex(w.model()->index(0, RoomScoreModel::Score));
    QTest::keyClicks(child<QTableView>(w, "StringGrid1"), QStringLiteral("4"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("00"));
    child<QComboBox>(w, "cbxGrade")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.lastText(), u("输入分数太大，请重新输入"));
    // The refused 400 leaves seat 1 at 91.
    EXPECT_EQ(scoreText(scoreRow(s(), 3).value(QStringLiteral("score"))), QStringLiteral("91"));

    // Changing the subject list empties the grid and blanks the total.
    child<QComboBox>(w, "cbxSubject")->setCurrentText(u("语文"));   // a list change empties the grid
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_EQ(child<QLabel>(w, "LabelTotal")->text(), u("总人数："));
}

TEST_P(RoomEntryTest, ChangescoreSparesTheOfficeGroups)
{
    // With changescore set, year and exam stay enabled only for the three office groups; the
    // class-teacher group finds them locked.
    s().exec(QStringLiteral("insert into varset(name,vid,vname) values('changescore',1,'1')"));
    for (const auto& [group, locked] : QList<QPair<QString, bool>>{{u("副校长"), false}, {u("教导处"), false},
                                                                    {u("系统管理"), false}, {u("班主任"), true}}) {
        ScoreDesk d = desk;
        d.group = group;
        TFShiShiAddMark w(s(), prompter, clock, d);
        EXPECT_EQ(child<QComboBox>(w, "cbxYears")->isEnabled(), !locked) << group.toStdString();
        EXPECT_EQ(child<QComboBox>(w, "cbxTestName")->isEnabled(), !locked) << group.toStdString();
        EXPECT_EQ(child<QComboBox>(w, "cbxTestName")->findText(u("第一次月考")), -1);   // closed exams stay out
    }
}

OA_INSTANTIATE_ENGINES(RoomEntryTest);
