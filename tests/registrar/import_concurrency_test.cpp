// Several desktops importing into one database: a score or a student is stored once whoever imports it, two
// saves never share a batch name, and what a save reports is what the database holds.
#include "support/Fakes.h"
#include "import_support.h"

#include "registrar/imports/framework/ImportText.h"
#include "registrar/imports/RosterImport.h"
#include "registrar/imports/ScoreImport.h"

#include <QThread>
#include <atomic>
#include <thread>

using namespace oa;
using namespace oa::import_test;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// One desktop: its own connection, prompter and clock.
struct Desktop {
    explicit Desktop(const oa::test::TestDatabase& db, const QDateTime& now = kNow) : session(db.open()), clock(now) {}
    std::unique_ptr<Session> session;
    ScriptedPrompter prompter;
    FixedClock clock;
};

QList<QStringList> scoreSheet(const QList<Kid>& who)
{
    QList<QStringList> rows{{u("学籍号"), u("语文"), u("数学")}};
    for (int i = 0; i < who.size(); ++i) rows << QStringList{who[i].tyb, QString::number(80 + i), QString::number(60 + i)};
    return rows;
}

class ImportConcurrencyTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(s());
        for (const Kid& k : kids()) addStudent(s(), k);
    }
    Session& s() { return db->session(); }
    std::unique_ptr<oa::test::SchoolDatabase> db;
};

}  // namespace

// Both desktops check the same sheet while nothing is stored; the first saves, the second's save finds
// the first's scores inside its own transaction and stores nothing.
TEST_P(ImportConcurrencyTest, TheSecondDesktopsSaveReportsWhatTheFirstSaved)
{
    Desktop one(*db), two(*db);
    ScoreImport a(*one.session, one.prompter, one.clock, ScoreLayout::D);
    ScoreImport b(*two.session, two.prompter, two.clock, ScoreLayout::D);
    a.loadSheet(sheetOf(scoreSheet(kids())), u("/d/期中成绩.xls"));
    // The same scores in another file.
    b.loadSheet(sheetOf(scoreSheet(kids())), u("/e/补交成绩.xls"));
    ASSERT_TRUE(a.check().ok);
    ASSERT_TRUE(b.check().ok);
    one.prompter.answer(true);
    ASSERT_TRUE(a.save().ok);
    two.prompter.answer(true);
    two.prompter.clear();
    const ImportOutcome out = b.save();
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(two.prompter.lastText().startsWith(u("保存失败：发现 6 个成绩已经存在了"))) << two.prompter.lastText().toStdString();
    EXPECT_TRUE(two.prompter.lastText().contains(u("没有保存任何数据")));
    EXPECT_TRUE(b.results().contains(u("成绩:   T0018060语文 已经存在了"))) << b.results().join(u("|")).toStdString();
    EXPECT_FALSE(b.saveEnabled());
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 6);
}

// The same student twice in one sheet is one score too many: the check lists it and the save refuses it.
TEST_P(ImportConcurrencyTest, AStudentTwiceInOneSheetIsListed)
{
    Desktop one(*db);
    ScoreImport a(*one.session, one.prompter, one.clock, ScoreLayout::D);
    a.loadSheet(sheetOf(scoreSheet({kids()[0], kids()[1], kids()[0]})), u("/d/期中成绩.xls"));
    const ImportOutcome out = a.check();
    EXPECT_EQ(out.problems, 2);
    EXPECT_EQ(a.results(), (QStringList{u("成绩:   T0018262语文 在表格中重复"), u("成绩:   T0018262数学 在表格中重复")}));
}

// Four desktops save the same sheet at the same moment: each waits for the lock in turn (none fails with
// "database is locked"), one stores the scores, the others report them as there already.
TEST_P(ImportConcurrencyTest, DesktopsSavingAtOnceStoreEachScoreOnce)
{
    constexpr int kDesktops = 4;
    std::atomic<int> ready{0};
    std::atomic<int> saved{0}, refused{0}, other{0};
    QStringList failures[kDesktops];
    std::vector<std::thread> threads;
    for (int i = 0; i < kDesktops; ++i)
        threads.emplace_back([&, i] {
            Desktop d(*db, kNow.addSecs(i));
            ScoreImport tab(*d.session, d.prompter, d.clock, ScoreLayout::D);
            tab.loadSheet(sheetOf(scoreSheet(kids())), QStringLiteral("/d/%1.xls").arg(i));
            if (!tab.check().ok) {
                ++other;
                return;
            }
            ++ready;
            while (ready.load() < kDesktops) std::this_thread::yield();
            d.prompter.answer(true);
            try {
                const ImportOutcome out = tab.save();
                if (out.ok) ++saved;
                else if (out.message.contains(u("已经存在了"))) ++refused;
                else {
                    ++other;
                    failures[i] << out.message;
                }
            } catch (const DbError& e) {
                ++other;
                failures[i] << e.message();
            }
        });
    for (auto& t : threads) t.join();
    for (const QStringList& f : failures)
        for (const QString& m : f) ADD_FAILURE() << m.toStdString();
    EXPECT_EQ(saved.load(), 1);
    EXPECT_EQ(refused.load(), kDesktops - 1);
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 6);
}

// Two saves of one file name in the same second: the second batch takes the next free second, so that
// deleting one batch on the review tab leaves the other's rows.
TEST_P(ImportConcurrencyTest, TwoSavesInOneSecondGetTheirOwnBatches)
{
    Desktop one(*db), two(*db);
    ScoreImport a(*one.session, one.prompter, one.clock, ScoreLayout::D);
    ScoreImport b(*two.session, two.prompter, two.clock, ScoreLayout::D);
    a.loadSheet(sheetOf(scoreSheet({kids()[0]})), u("/d/成绩.xls"));
    b.loadSheet(sheetOf(scoreSheet({kids()[1]})), u("/e/成绩.xls"));
    ASSERT_TRUE(a.check().ok);
    ASSERT_TRUE(b.check().ok);
    one.prompter.answer(true);
    two.prompter.answer(true);
    const ImportOutcome first = a.save();
    const ImportOutcome second = b.save();
    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(first.batch, u("文件:成绩.xls") + kStamp);
    EXPECT_EQ(second.batch, u("文件:成绩.xls") + ImportText::dateTimeText(kNow.addSecs(1)));
    BatchReview review(s(), one.prompter, BatchReview::Kind::Scores);
    review.refreshBatches();
    ASSERT_TRUE(review.find(first.batch));
    one.prompter.answer(true);
    ASSERT_TRUE(review.deleteShown());
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where upname=:b"), {{QStringLiteral("b"), second.batch}}), 2);
}

// A roster save that was cut off and run again, or run by a second desktop, does not add a student twice.
TEST_P(ImportConcurrencyTest, ARosterRunAgainDoesNotDoubleTheSchool)
{
    const QList<QStringList> sheet{{u("级别"), u("班别"), u("学号"), u("姓名")},
                                   {u("初二级"), u("01班"), u("1"), u("王五")},
                                   {u("初二级"), u("01班"), u("2"), u("赵六")}};
    Desktop one(*db), two(*db, kNow.addSecs(30));
    RosterImport a(*one.session, one.prompter, one.clock);
    RosterImport b(*two.session, two.prompter, two.clock);
    a.loadSheet(sheetOf(sheet), u("/d/新生.xls"));
    b.loadSheet(sheetOf(sheet), u("/d/新生.xls"));
    ASSERT_TRUE(a.check(kYear).ok);
    ASSERT_TRUE(b.check(kYear).ok);
    one.prompter.answer(true);
    ASSERT_TRUE(a.save(kYear).ok);
    two.prompter.answer(true);
    two.prompter.clear();
    EXPECT_FALSE(b.save(kYear).ok);
    EXPECT_TRUE(two.prompter.lastText().startsWith(u("保存失败：发现 2 个学生已经存在了"))) << two.prompter.lastText().toStdString();
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where grade='初二级'")), 2);
    // The next check says which students are there already; another year takes them.
    const ImportOutcome again = b.check(kYear);
    EXPECT_EQ(again.problems, 2);
    EXPECT_EQ(b.results().mid(1), (QStringList{u("2行，学生 初二级01班1号王五 在2026-2027学年度已经存在了"),
                                               u("3行，学生 初二级01班2号赵六 在2026-2027学年度已经存在了")}));
    EXPECT_TRUE(b.check(u("2025-2026")).ok);
}

// Text longer than its column: SQLite would store it and a server refuse it in the middle of the save, so
// the check lists it on every engine alike; so too a NUL character.
TEST_P(ImportConcurrencyTest, TheRosterCheckListsTextTooLongForItsColumn)
{
    Desktop one(*db);
    RosterImport a(*one.session, one.prompter, one.clock);
    a.loadSheet(sheetOf({{u("级别"), u("班别"), u("学号"), u("姓名"), u("家庭地址")},
                         {u("初二级"), u("01班"), u("1"), QString(500, QChar(0x738B)), u("城南路")},
                         {u("初二级"), u("01班"), u("2"), u("赵六"), u("城南") + QChar(0) + u("路")}}),
                u("/d/新生.xls"));
    const ImportOutcome out = a.check(kYear);
    EXPECT_EQ(out.problems, 2);
    EXPECT_EQ(a.results().mid(1), (QStringList{u("2行，【姓名】 长度为500个字符，超过了15个字符"),
                                               u("3行，【家庭地址】 含有空字符（NUL），不能保存")}));
    EXPECT_FALSE(a.saveEnabled());
}

// The server ends the connection (a restart, an administrator): the error names the server's reason.
TEST_P(ImportConcurrencyTest, ALostConnectionIsReportedWithTheServersReason)
{
    if (GetParam() != Engine::PostgreSQL) GTEST_SKIP() << "a server connection";
    Desktop one(*db);
    ScoreImport a(*one.session, one.prompter, one.clock, ScoreLayout::D);
    a.loadSheet(sheetOf(scoreSheet(kids())), u("/d/期中成绩.xls"));
    ASSERT_TRUE(a.check().ok);
    const QVariant pid = one.session->scalar(QStringLiteral("select pg_backend_pid()"));
    s().exec(QStringLiteral("select pg_terminate_backend(:p)"), {{QStringLiteral("p"), pid}});
    QThread::msleep(200);
    one.prompter.answer(true);
    QString why;
    try {
        const ImportOutcome out = a.save();
        EXPECT_FALSE(out.ok);
        why = out.message;
    } catch (const DbError& e) {
        why = e.message();
    }
    EXPECT_FALSE(why.trimmed().isEmpty());
    EXPECT_TRUE(why.contains(u("terminat"), Qt::CaseInsensitive) || why.contains(u("closed"), Qt::CaseInsensitive) ||
                why.contains(u("连接")))
        << why.toStdString();
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 0);
}

OA_INSTANTIATE_ENGINES(ImportConcurrencyTest);
