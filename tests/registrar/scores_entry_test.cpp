// Score entry by class through its service: opening a class list, the counters, entry by number and score,
// grid edits with the change log, and the one-class sheet.
#include "scores_support.h"

#include "common/sheets/Sheet.h"
#include "registrar/scores/ScoreEntry.h"
#include "registrar/scores/TFaddMark.h"

using namespace oa;
using namespace oa::scoretest;

namespace {

// ScoreEntryTest adds two helpers to ScoreTest: one that opens the fixture's class, and one that
// reads the AllID counter that score saves are checked against.
class ScoreEntryTest : public ScoreTest {
protected:
    // Builds a ScoreEntry on the fixture's session, prompter, clock and desk, selects the fixture
    // class and opens it in input order. EXPECT rather than ASSERT is used so that a failed open
    // is reported and the entry is still returned.
    std::unique_ptr<ScoreEntry> openClass()
    {
        auto e = std::make_unique<ScoreEntry>(s(), prompter, clock, desk);
        e->setSelection(classSelection());
        EXPECT_TRUE(e->open(ScoreEntry::Order::ByInput));
        return e;
    }
    // Reads vid of the varset row named AllID. The save tests compare it before and after writing
    // to check that the counter grew and that iorder was stamped with its value.
    int allId() { return count(s(), QStringLiteral("select vid from varset where name='AllID'")); }
};

// Wraps literal rows so that the import cases can be written as nested lists, with the header row
// first.
Sheet sheet(const QList<QStringList>& rows)
{
    return Sheet(rows);
}

}  // namespace

// Each pass blanks one of the five selection fields in turn; on pass 1 the exam name is set to two
// spaces rather than emptied, so a whitespace-only choice must also count as missing.
TEST_P(ScoreEntryTest, OpeningNeedsAllFiveChoicesAndAddsEachStudentOnce)
{
    ScoreEntry e(s(), prompter, clock, desk);
    // The loop runs five passes with one field missing each time, and every pass must be refused.
    for (int blank = 0; blank < 5; ++blank) {
        ScoreSelection sel = classSelection();
        QString* fields[] = {&sel.years, &sel.testname, &sel.grade, &sel.cls, &sel.subject};
        *fields[blank] = blank == 1 ? QStringLiteral("  ") : QString();
        e.setSelection(sel);
        EXPECT_FALSE(e.open(ScoreEntry::Order::ByInput)) << blank;
    }
    // None of the refused opens may add rows to stuscore.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 0);

    e.setSelection(classSelection());
    // A second open of the same selection must find the existing rows, not insert a second set.
    ASSERT_TRUE(e.open(ScoreEntry::Order::ByNumber));
    ASSERT_TRUE(e.open(ScoreEntry::Order::ByNumber));   // twice adds nothing
    ASSERT_EQ(e.rows().size(), 3);                       // 赵四 left school: no row
    EXPECT_EQ(e.rows()[0].uname, QStringLiteral("陈一"));
    EXPECT_EQ(e.rows()[2].uname, QStringLiteral("王三"));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 3);
    EXPECT_EQ(e.total(), 3);
    EXPECT_EQ(e.counted(), 2);   // 李二 does not count
    EXPECT_EQ(e.entered(), 0);   // NULL is not entered
    EXPECT_TRUE(prompter.shown().isEmpty());

    setScore(s(), 1, 0.0);       // a stored 0 is entered
    e.refresh();
    EXPECT_EQ(e.entered(), 1);

    e.setSelection(classSelection(QStringLiteral("语文")));   // any change closes the list
    EXPECT_FALSE(e.isOpen());
    EXPECT_TRUE(e.rows().isEmpty());
}

// In input order the newest saved score comes first, and rows with no score come after all saved
// ones.
TEST_P(ScoreEntryTest, TheInputOrderPutsTheNewestScoreFirstAndUntypedRowsLast)
{
    auto e = openClass();
    // Trace: 王三 (number 3) is saved first and 李二 (number 2) second. That gives 李二, then 王三, then
    // 陈一, who has no score.
    ASSERT_TRUE(e->save(QStringLiteral("3"), QStringLiteral("77")).ok);
    ASSERT_TRUE(e->save(QStringLiteral("2"), QStringLiteral("66")).ok);
    QStringList names;
    for (const auto& r : e->rows()) names << r.uname;
    EXPECT_EQ(names, (QStringList{QStringLiteral("李二"), QStringLiteral("王三"), QStringLiteral("陈一")}));
}

TEST_P(ScoreEntryTest, LookupNamesTheStudentOrSaysWhatIsMissing)
{
    struct Case {
        ScoreSelection sel;
        QString number;
        QString message;
        EntryOutcome::Focus focus;
    };
    // Each of these three selections lacks one field, to show which message and focus each gap
    // produces.
    ScoreSelection noYear = classSelection(), noClass = classSelection(), noSubject = classSelection();
    noYear.years.clear();
    noClass.cls.clear();
    noSubject.subject.clear();
    // Missing year, grade or exam gives one combined message and focus None. A missing class or
    // subject sends focus to that list. An unknown number sends focus to the number box, and that
    // includes an 11-digit number too large for an int.
    const QList<Case> cases{
        {noYear, QStringLiteral("1"), u("还没输入学年度或 年级或 考试名称，请重新输入"), EntryOutcome::None},
        {noClass, QStringLiteral("1"), u("还没输入班别，请重新输入"), EntryOutcome::ClassList},
        {noSubject, QStringLiteral("1"), u("还没输入科目，请重新输入"), EntryOutcome::SubjectList},
        {classSelection(), QStringLiteral("9"), u("该班没有这个学号的同学，请查对后重新输入"), EntryOutcome::Number},
        {classSelection(), QStringLiteral("99999999999"), u("该班没有这个学号的同学，请查对后重新输入"), EntryOutcome::Number},
    };
    // The list is opened here but used only after the loop. Each case uses a fresh, unopened
    // entry, so lookup must report gaps in the selection without a list. The unknown-number cases
    // show that an unopened entry with a full selection answers "no such student".
    auto opened = openClass();
    for (const Case& c : cases) {
        ScoreEntry e(s(), prompter, clock, desk);
        e.setSelection(c.sel);
        prompter.clear();
        const EntryOutcome out = e.lookup(c.number);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(prompter.lastText(), c.message);
        EXPECT_EQ(out.focus, c.focus) << c.message.toStdString();
    }
    prompter.clear();
    // On the opened list a known number returns the student's name and shows no prompt.
    const EntryOutcome found = opened->lookup(QStringLiteral("2"));
    EXPECT_TRUE(found.ok);
    EXPECT_EQ(found.uname, QStringLiteral("李二"));
    EXPECT_TRUE(prompter.shown().isEmpty());
}

TEST_P(ScoreEntryTest, TheEntryBoxesRefuseWhatMustNotBeStored)
{
    struct Case {
        QString number, score;
        QString message;
        EntryOutcome::Focus focus;
    };
    // The order of checks is fixed by these cases. A score above 300 is refused even when a number
    // is given. With an empty number, a too-large score is still reported before the missing
    // number, whereas a valid score reports the missing number. Malformed text is quoted back,
    // negatives get their own message, and an unknown number moves focus to the number box.
    const QList<Case> cases{
        {QStringLiteral("1"), QStringLiteral("300.5"), u("输入分数太大，请重新输入"), EntryOutcome::Score},
        {QString(), QStringLiteral("301"), u("输入分数太大，请重新输入"), EntryOutcome::Score},
        {QString(), QStringLiteral("80"), u("还没有输入学号，请重新输入"), EntryOutcome::Number},
        {QStringLiteral("1"), QString(), u("还没有输入分数，请重新输入"), EntryOutcome::Score},
        {QStringLiteral("1"), QStringLiteral("8.5.1"), u("“8.5.1”不是有效的分数，请重新输入"), EntryOutcome::Score},
        {QStringLiteral("1"), QStringLiteral("8o"), u("“8o”不是有效的分数，请重新输入"), EntryOutcome::Score},
        {QStringLiteral("1"), QStringLiteral("-5"), u("分数不能是负数，请重新输入"), EntryOutcome::Score},
        {QStringLiteral("7"), QStringLiteral("80"), u("该班没有这个学号的同学，请查对后重新输入"), EntryOutcome::Number},
    };
    auto e = openClass();
    for (const Case& c : cases) {
        prompter.clear();
        const EntryOutcome out = e->save(c.number, c.score);
        EXPECT_FALSE(out.ok) << c.score.toStdString();
        EXPECT_EQ(prompter.lastText(), c.message) << c.score.toStdString();
        EXPECT_EQ(out.focus, c.focus) << c.score.toStdString();
    }
    // After all the refusals, no score may have been written and no change-log row may exist.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where score is not null")), 0);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscoreJilu")), 0);
}

TEST_P(ScoreEntryTest, AScoreSavedByNumberStampsTheEditorTheComputerAndTheInputOrder)
{
    auto e = openClass();
    const int before = allId();
    prompter.clear();
    // 300 is accepted, so it is the inclusive upper limit; 300.5 is refused in the previous test.
    const EntryOutcome out = e->save(QStringLiteral("1"), QStringLiteral("300"));
    ASSERT_TRUE(out.ok) << prompter.lastText().toStdString();
    EXPECT_EQ(out.uname, QStringLiteral("陈一"));
    EXPECT_EQ(out.score, QStringLiteral("300"));
    EXPECT_TRUE(prompter.shown().isEmpty());
    const QSqlRecord r = scoreRow(s(), 1);
    EXPECT_EQ(scoreText(r.value(QStringLiteral("score"))), QStringLiteral("300"));
    EXPECT_EQ(r.value(QStringLiteral("upname")).toString(), QStringLiteral("陈老师"));
    EXPECT_EQ(r.value(QStringLiteral("upIp")).toString(), QStringLiteral("DESK-A"));
    // The row's iorder equals the AllID value after the save, and AllID has grown, so each save
    // takes a fresh counter value.
    EXPECT_EQ(r.value(QStringLiteral("iorder")).toInt(), allId());
    EXPECT_GT(allId(), before);
    EXPECT_EQ(e->entered(), 1);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscoreJilu")), 0);   // a first score is not a change

    // A decimal score is stored and read back in the same form it was typed.
    ASSERT_TRUE(e->save(QStringLiteral("2"), QStringLiteral("85.5")).ok);
    EXPECT_EQ(storedScore(s(), 2), QStringLiteral("85.5"));
}

TEST_P(ScoreEntryTest, AStoredScoreAbove0IsRefusedWhileAStored0MayBeOverwritten)
{
    auto e = openClass();
    // Both students are stamped from DESK-B, so any logged change must also record that older
    // computer.
    setScore(s(), 1, 85.0, QStringLiteral("DESK-B"));
    setScore(s(), 2, 0.0, QStringLiteral("DESK-B"));
    e->refresh();
    prompter.clear();
    // Student 1 already holds 85, which is above 0. The save is refused, focus goes to the number
    // box, and 85 stays stored.
    EntryOutcome out = e->save(QStringLiteral("1"), QStringLiteral("90"));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(prompter.lastText(), u("该班该同学的 数学 科成绩已录入，请查对后重新输入"));
    EXPECT_EQ(out.focus, EntryOutcome::Number);
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("85"));

    out = e->save(QStringLiteral("2"), QStringLiteral("72"));
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(storedScore(s(), 2), QStringLiteral("72"));
    // Overwriting the stored 0 is a change of a stored score: logged with both computers.
    const auto log = logRows(s());
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].oldmark, QStringLiteral("0"));
    EXPECT_EQ(log[0].newmark, QStringLiteral("72"));
    EXPECT_EQ(log[0].computer, QStringLiteral("DESK-A"));
    EXPECT_EQ(log[0].oldcomputer, QStringLiteral("DESK-B"));
    EXPECT_EQ(log[0].student, QStringLiteral("李二"));
}

TEST_P(ScoreEntryTest, AScoreTypedElsewhereAfterTheLookupIsNotOverwritten)
{
    auto e = openClass();
    // At lookup time student 3 has no score. The save below must therefore check the stored value
    // again when it writes, not rely on what the lookup saw.
    ASSERT_TRUE(e->lookup(QStringLiteral("3")).ok);
    // A second connection stores 64 for the same student between the lookup and the save.
    auto other = db->open();   // another desktop types the same student meanwhile
    other->exec(QStringLiteral("update stuscore set score=64, upIp='DESK-B' where Number=3 and subject=:s"),
                {{QStringLiteral("s"), kSubject}});
    prompter.clear();
    EXPECT_FALSE(e->save(QStringLiteral("3"), QStringLiteral("90")).ok);
    EXPECT_EQ(prompter.lastText(), u("该班该同学的 数学 科成绩已录入，请查对后重新输入"));
    EXPECT_EQ(storedScore(s(), 3), QStringLiteral("64"));
}

TEST_P(ScoreEntryTest, GridEditsLogOnlyChangesOfAStoredScoreAndGrowTheEditorHistory)
{
    auto e = openClass();
    // rowOf maps a stuscore id to a grid row. The test needs a non-negative row for student 1 to
    // go on.
    const int row = e->rowOf(scoreRow(s(), 1).value(QStringLiteral("id")).toInt());
    ASSERT_GE(row, 0);
    ASSERT_TRUE(e->editInGrid(row, QStringLiteral("85")).ok);   // '' → 85: a first score
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscoreJilu")), 0);
    // Each grid edit appends "teacher(score)" to upname, which records the editor's history in the
    // row.
    EXPECT_EQ(e->rows()[row].upname, QStringLiteral("陈老师(85)"));
    // The score is rewritten as 85 from DESK-B so that the next change logs an old computer.
    // refresh reloads the grid so that it shows that value.
    setScore(s(), 1, 85.0, QStringLiteral("DESK-B"));
    e->refresh();

    clock.advance(60);
    ASSERT_TRUE(e->editInGrid(row, QStringLiteral("90")).ok);   // 85 → 90
    clock.advance(60);
    ASSERT_TRUE(e->editInGrid(row, QStringLiteral("90")).ok);   // the same text again: nothing happens
    ASSERT_TRUE(e->editInGrid(row, QString()).ok);              // 90 → cleared
    EXPECT_TRUE(prompter.shown().isEmpty()) << prompter.texts().join(QLatin1Char('|')).toStdString();
    const auto log = logRows(s());
    // Only two log rows exist: 85→90 and 90→cleared. Typing the same 90 again wrote nothing.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].oldmark, QStringLiteral("85"));
    EXPECT_EQ(log[0].newmark, QStringLiteral("90"));
    EXPECT_EQ(log[0].teacher, QStringLiteral("陈老师"));
    EXPECT_EQ(log[0].student, QStringLiteral("陈一"));
    EXPECT_EQ(log[0].subject, kSubject);
    EXPECT_EQ(log[0].years, kYear);
    EXPECT_EQ(log[0].testname, kExam);
    EXPECT_EQ(log[0].computer, QStringLiteral("DESK-A"));
    EXPECT_EQ(log[0].oldcomputer, QStringLiteral("DESK-B"));
    EXPECT_EQ(log[1].oldmark, QStringLiteral("90"));
    // A cleared score is logged with newNull set instead of a new mark.
    EXPECT_TRUE(log[1].newNull);
    const QSqlRecord r = scoreRow(s(), 1);
    EXPECT_TRUE(r.value(QStringLiteral("score")).isNull());
    // The history keeps all three edits, and clearing appends empty parentheses. setScore did not
    // reset upname.
    EXPECT_EQ(r.value(QStringLiteral("upname")).toString(), QStringLiteral("陈老师(85)陈老师(90)陈老师()"));
    EXPECT_EQ(r.value(QStringLiteral("upIp")).toString(), QStringLiteral("DESK-B"));   // the first computer stays
    // The cleared score is NULL again, so it no longer counts as entered.
    EXPECT_EQ(e->entered(), 0);
}

TEST_P(ScoreEntryTest, GridEditsRefuseBadScoresAndScoresChangedElsewhere)
{
    auto e = openClass();
    setScore(s(), 1, 85.0, QStringLiteral("DESK-B"));
    e->refresh();
    const int row = e->rowOf(scoreRow(s(), 1).value(QStringLiteral("id")).toInt());
    struct Case {
        QString typed, message;
    };
    // The grid's too-large message differs from the entry box's message ("你刚才…"). The malformed
    // and negative messages are the same as the box's.
    for (const Case& c : QList<Case>{{QStringLiteral("300.5"), u("你刚才输入分数太大，请重新输入")},
                                      {QStringLiteral("1..2"), u("“1..2”不是有效的分数，请重新输入")},
                                      {QStringLiteral("-3"), u("分数不能是负数，请重新输入")}}) {
        prompter.clear();
        EXPECT_FALSE(e->editInGrid(row, c.typed).ok);
        EXPECT_EQ(prompter.lastText(), c.message);
    }
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("85"));

    // Another connection changes the score to 88 behind the grid, which still shows 85.
    auto other = db->open();
    other->exec(QStringLiteral("update stuscore set score=88 where Number=1 and class=:c and subject=:s"),
                {{QStringLiteral("c"), kClass}, {QStringLiteral("s"), kSubject}});
    prompter.clear();
    EXPECT_FALSE(e->editInGrid(row, QStringLiteral("95")).ok);   // the grid still shows 85
    EXPECT_EQ(prompter.lastText(), u("陈一 的成绩刚被其他电脑改为 88，表格已刷新，请查对后重新输入"));
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("88"));
    EXPECT_EQ(scoreText(e->rows()[row].score), QStringLiteral("88"));   // the cell shows the stored score now
    // Now that the grid shows 88, the same edit succeeds. The single log row records 88 as the old
    // mark.
    EXPECT_TRUE(e->editInGrid(row, QStringLiteral("95")).ok);
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("95"));
    ASSERT_EQ(logRows(s()).size(), 1);
    EXPECT_EQ(logRows(s())[0].oldmark, QStringLiteral("88"));

    // The stuscore row is deleted under the grid. The edit reports a system error, and the entry
    // drops the row, leaving 2 rows.
    s().exec(QStringLiteral("delete from stuscore where Number=1 and subject=:s"), {{QStringLiteral("s"), kSubject}});
    prompter.clear();
    EXPECT_FALSE(e->editInGrid(row, QStringLiteral("70")).ok);
    EXPECT_EQ(prompter.lastText(), u("严重系统错误，没有该生成绩记录"));
    EXPECT_EQ(e->rows().size(), 2);
}

TEST(ScoreUpname, TheEditorHistoryDropsItsOldestEntriesToFit150Bytes)
{
    QString upname = QStringLiteral("陈老师");
    // Forty appends of 李老师 with scores 60 to 99 force the history to be trimmed many times.
    for (int i = 0; i < 40; ++i) upname = appendUpname(upname, QStringLiteral("李老师"), QString::number(60 + i));
    int bytes = 0;
    // Length is counted with non-ASCII characters as 2 bytes and ASCII as 1. The 150 limit applies
    // to this count, not to the number of characters.
    for (const QChar c : upname) bytes += c.unicode() > 0x7F ? 2 : 1;
    EXPECT_LE(bytes, 150);
    EXPECT_TRUE(upname.endsWith(QStringLiteral("李老师(98)李老师(99)"))) << upname.toStdString();
    EXPECT_TRUE(upname.startsWith(QStringLiteral("李老师("))) << upname.toStdString();   // whole entries only
    // When no trimming is needed, the new entry is simply joined to the old text without a
    // separator.
    EXPECT_EQ(appendUpname(QStringLiteral("陈老师"), QStringLiteral("李老师"), QStringLiteral("85")),
              QStringLiteral("陈老师李老师(85)"));
}

TEST(ScoreText, ScoresReadAsTheyWereTyped)
{
    EXPECT_EQ(scoreText(QVariant(85.0)), QStringLiteral("85"));
    EXPECT_EQ(scoreText(QVariant(85.5)), QStringLiteral("85.5"));
    // A stored 0 reads as "0", not empty, while a null double reads as empty. 99.95 keeps both of
    // its decimals.
    EXPECT_EQ(scoreText(QVariant(0.0)), QStringLiteral("0"));
    EXPECT_EQ(scoreText(QVariant(qlonglong(92))), QStringLiteral("92"));
    EXPECT_EQ(scoreText(QVariant(QMetaType::fromType<double>())), QString());
    EXPECT_EQ(scoreText(QVariant(99.95)), QStringLiteral("99.95"));
}

TEST_P(ScoreEntryTest, RowColoursFollowScoreThenFlag)
{
    struct Case {
        QVariant score;
        QString jifen;
        QColor colour;
    };
    // An invalid QColor means the row gets no background.
    const QColor none;
    // With 是, the cases expect: null, 0 and 0.4 have no colour, 60 and 100 are pink, and 101 is
    // yellow. With 否, the row is red both at 150 and with no score.
    const QList<Case> cases{
        {QVariant(), QStringLiteral("是"), none},
        {0.0, QStringLiteral("是"), none},
        {0.4, QStringLiteral("是"), none},
        {60.0, QStringLiteral("是"), QColor(234, 200, 218)},
        {100.0, QStringLiteral("是"), QColor(234, 200, 218)},
        {101.0, QStringLiteral("是"), QColor(255, 255, 0)},
        {150.0, QStringLiteral("否"), QColor(255, 0, 0)},
        {QVariant(), QStringLiteral("否"), QColor(255, 0, 0)},
    };
    for (const Case& c : cases) {
        ClassScoreRow r;
        // An invalid case value is turned into a null double, matching how a stored NULL score
        // arrives.
        r.score = c.score.isValid() ? c.score : QVariant(QMetaType::fromType<double>());
        r.jifen = c.jifen;
        EXPECT_EQ(ClassScoreModel::rowColour(r), c.colour) << c.score.toString().toStdString();
    }
    // Through the model's background role.
    auto e = openClass();
    // Student 1 gets 120, so its row is expected yellow. 李二 is expected red, matching it not being
    // counted earlier. 王三 has no score and gets no background.
    setScore(s(), 1, 120.0);
    e->refresh();
    ClassScoreModel m(*e);
    for (int row = 0; row < m.rowCount(); ++row) {
        // The colour is read through the Upname column's background role, so this checks the model
        // and not only rowColour.
        const QVariant bg = m.index(row, ClassScoreModel::Upname).data(Qt::BackgroundRole);
        const QString name = m.index(row, ClassScoreModel::Uname).data().toString();
        if (name == QStringLiteral("陈一")) EXPECT_EQ(bg.value<QColor>(), QColor(255, 255, 0));
        else if (name == QStringLiteral("李二")) EXPECT_EQ(bg.value<QColor>(), QColor(255, 0, 0));
        else EXPECT_FALSE(bg.isValid());
    }
}

TEST_P(ScoreEntryTest, TheOneClassSheetChecksEveryNumberBeforeWritingAny)
{
    // An entry that was never opened refuses any sheet, whatever its content.
    ScoreEntry closed(s(), prompter, clock, desk);
    closed.setSelection(classSelection());
    EXPECT_FALSE(closed.importSheet(sheet({{u("学号"), u("分数")}, {u("1"), u("80")}})));
    EXPECT_EQ(prompter.lastText(), u("还没有打开学生表，请先按  【开始录入】  打开学生表！"));

    auto e = openClass();
    // Student 3 holds 85 from DESK-B before the import. The accepted sheet below clears it, so an
    // import overwrites stored scores where save refuses to.
    setScore(s(), 3, 85.0, QStringLiteral("DESK-B"));
    struct Case {
        QList<QStringList> rows;
        QString message;
    };
    // Each refused sheet has a valid row for student 1 before or beside the bad cell. The checks
    // are: an unknown number, a malformed number reported by sheet row (the header is row 1), a
    // malformed score reported with its row and number, and a wrong header.
    const QList<Case> refused{
        {{{u("学号"), u("分数")}, {u("1"), u("80")}, {u("9"), u("70")}}, u("左边成绩表：学号  9 无记录，请检查后在导入！")},
        {{{u("学号"), u("分数")}, {u("1"), u("80")}, {u("2b"), u("70")}}, u("第3行：“2b”不是有效的学号，请检查后在导入！")},
        {{{u("学号"), u("分数")}, {u("1"), u("8..0")}}, u("第2行（学号 1）：“8..0”不是有效的分数，请重新输入")},
        {{{u("姓名"), u("成绩")}, {u("1"), u("80")}}, u("表格第一行应是【学号】【分数】两列（见“模板”），请修改后再导入！")},
    };
    for (const Case& c : refused) {
        prompter.clear();
        EXPECT_FALSE(e->importSheet(sheet(c.rows)));
        EXPECT_EQ(prompter.lastText(), c.message);
        // Student 1 stays empty after every refusal, so no row is written until the whole sheet
        // has passed.
        EXPECT_EQ(storedScore(s(), 1), QString());
    }

    prompter.clear();
    // Numbers are trimmed (" 3 "), an empty score is allowed, and 355 passes despite the 300
    // limit. The empty-number row ends reading, so the final "1 → 10" row is ignored.
    ASSERT_TRUE(e->importSheet(sheet({{u("学号"), u("分数")}, {u("1"), u("80")}, {u(" 3 "), u("")}, {u("2"), u("355")},
                                      {u(""), u("")}, {u("1"), u("10")}})));
    EXPECT_EQ(prompter.lastText(), u("导入完毕，一共3条记成绩记录"));
    EXPECT_EQ(storedScore(s(), 1), QStringLiteral("80"));   // rows after the first empty number are not read
    EXPECT_EQ(storedScore(s(), 3), QString());              // an empty cell clears, without the 300 limit for others
    EXPECT_EQ(storedScore(s(), 2), QStringLiteral("355"));
    const int allid = allId();
    // Trace: the expected values put student 1 (first sheet row) at allid−22 and student 2 (third
    // row) at allid−40. The first sheet row therefore sorts as newest in input order.
    EXPECT_EQ(scoreRow(s(), 1).value(QStringLiteral("iorder")).toInt(), allid - 2 - 10 * 2);
    EXPECT_EQ(scoreRow(s(), 2).value(QStringLiteral("iorder")).toInt(), allid - 10 * 4);
    EXPECT_EQ(scoreRow(s(), 2).value(QStringLiteral("upIp")).toString(), QStringLiteral("DESK-A"));
    // Clearing student 3's stored 85 through the import writes no change-log row.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscoreJilu")), 0);
    // Students 1 and 2 now hold scores and student 3 was cleared, giving 2 entered.
    EXPECT_EQ(e->entered(), 2);
}

// Instantiates every TEST_P above once for each Engine value that GetParam() can return.
OA_INSTANTIATE_ENGINES(ScoreEntryTest);
