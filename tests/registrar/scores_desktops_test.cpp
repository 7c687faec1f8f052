// Two desktops entering the same class at once on the shared server: no score is lost, a score entered on one
// desktop is never silently overwritten by the other, and every overwrite of a stored score is logged with both
// computers.
#include "scores_support.h"

#include "registrar/scores/ScoreEntry.h"

#include <QHash>
#include <QSet>
#include <thread>

using namespace oa;
using namespace oa::scoretest;

namespace {

class TwoDesktopsTest : public ScoreTest {
protected:
    void SetUp() override
    {
        if (GetParam() != Engine::PostgreSQL) GTEST_SKIP() << "several desktops share a PostgreSQL server";
        ScoreTest::SetUp();
        for (int n = 11; n <= 40; ++n) addPupil(s(), {QStringLiteral("02班"), n, QStringLiteral("学生%1").arg(n)});
    }
    ScoreSelection selection() const { return {kYear, kExam, kGrade, QStringLiteral("02班"), kSubject, QString()}; }

    // What one desktop did.
    struct Desk {
        QString computer;
        int saved = 0, refused = 0, written = 0, changed = 0, failed = 0;
        QStringList errors;
    };

    // Runs `work` on its own connection in its own thread, as a desktop of its own.
    template <typename Work>
    std::thread desktop(Desk& d, Work work)
    {
        const ConnectionUrl url = db->url();
        return std::thread([this, &d, url, work] {
            try {
                auto session = Session::open(url);
                FakeMachine machine;
                machine.name = d.computer;
                ScriptedPrompter p;
                ScoreEntry e(*session, p, clock, {QStringLiteral("老师") + d.computer, QStringLiteral("班主任"), machine.localComputerName()});
                e.setSelection(selection());
                e.open(ScoreEntry::Order::ByNumber);
                work(e, p, d);
            } catch (const std::exception& ex) {
                d.errors << QString::fromLocal8Bit(ex.what());
            }
        });
    }
};

}  // namespace

TEST_P(TwoDesktopsTest, NoScoreIsLostAndEveryOverwriteIsLogged)
{
    Desk a{QStringLiteral("DESK-A")}, b{QStringLiteral("DESK-B")};
    QList<int> numbers{1};
    for (int n = 11; n <= 40; ++n) numbers << n;

    // Both type the whole class by number, in opposite orders, with different scores.
    auto typeAll = [numbers](bool reverse, int base) {
        return [numbers, reverse, base](ScoreEntry& e, ScriptedPrompter& p, Desk& d) {
            for (int i = 0; i < numbers.size(); ++i) {
                const int n = numbers[reverse ? numbers.size() - 1 - i : i];
                p.clear();
                try {
                    if (e.save(QString::number(n), QString::number(base + n)).ok) ++d.saved;
                    else if (p.lastText() == QStringLiteral("该班该同学的 数学 科成绩已录入，请查对后重新输入")) ++d.refused;
                    else d.errors << p.lastText();
                } catch (const DbError& ex) {
                    ++d.failed;
                    d.errors << ex.message();
                }
            }
        };
    };
    std::thread ta = desktop(a, typeAll(false, 100));
    std::thread tb = desktop(b, typeAll(true, 200));
    ta.join();
    tb.join();
    EXPECT_TRUE(a.errors.isEmpty()) << a.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(b.errors.isEmpty()) << b.errors.join(QLatin1Char('|')).toStdString();
    // Both opened the class at once: still one row per student.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where class='02班'")), numbers.size());
    EXPECT_EQ(a.saved + b.saved, numbers.size());       // each student saved exactly once…
    EXPECT_EQ(a.refused + b.refused, numbers.size());   // …and refused on the other desktop
    // Every stored score is the one its desktop typed.
    for (const QSqlRecord& r : s().rows(QStringLiteral("select Number, score, upIp from stuscore where class='02班'"))) {
        const int n = r.value(0).toInt();
        const QString ip = r.value(2).toString();
        ASSERT_TRUE(ip == QStringLiteral("DESK-A") || ip == QStringLiteral("DESK-B")) << n;
        EXPECT_EQ(r.value(1).toDouble(), (ip == QStringLiteral("DESK-A") ? 100 : 200) + n) << n;
    }
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscoreJilu")), 0);

    // Then both correct every score in their grids, from what each grid showed.
    std::atomic<int> logged{0};
    auto correctAll = [&logged](int delta) {
        return [&logged, delta](ScoreEntry& e, ScriptedPrompter& p, Desk& d) {
            for (int round = 0; round < 2; ++round) {
                for (int row = 0; row < e.rows().size(); ++row) {
                    const QString shown = scoreText(e.rows()[row].score);
                    p.clear();
                    try {
                        const EntryOutcome out = e.editInGrid(row, QString::number(shown.toDouble() + delta));
                        if (out.ok) ++d.written;
                        else if (p.lastText().contains(QStringLiteral("刚被其他电脑改为"))) ++d.changed;
                        else d.errors << p.lastText();
                    } catch (const DbError& ex) {
                        ++d.failed;
                        d.errors << ex.message();
                    }
                }
            }
            logged += d.written;
        };
    };
    Desk c{QStringLiteral("DESK-A")}, dd{QStringLiteral("DESK-B")};
    std::thread tc = desktop(c, correctAll(1));
    std::thread td = desktop(dd, correctAll(-1));
    tc.join();
    td.join();
    EXPECT_TRUE(c.errors.isEmpty()) << c.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dd.errors.isEmpty()) << dd.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(c.written + c.changed + dd.written + dd.changed, 4 * numbers.size());
    // One log row per overwrite, each naming the computer that changed it and the one that entered it.
    const auto log = logRows(s());
    EXPECT_EQ(log.size(), logged.load());
    QHash<QString, QString> enteredBy;
    for (const QSqlRecord& r : s().rows(QStringLiteral("select Uname, upIp from stuscore where class='02班'")))
        enteredBy.insert(r.value(0).toString(), r.value(1).toString());
    QSet<QString> computers;
    for (const LogRow& l : log) {
        EXPECT_EQ(l.oldcomputer, enteredBy.value(l.student)) << l.student.toStdString();
        computers << l.computer;
        EXPECT_NE(l.oldmark, l.newmark);
    }
    // Which desktop wins each race is the scheduler's choice: on a busy machine one may change every score
    // first and leave the other only refusals. Every log row names one of the two, and some change was logged.
    EXPECT_FALSE(computers.isEmpty());
    EXPECT_TRUE(computers.subtract({QStringLiteral("DESK-A"), QStringLiteral("DESK-B")}).isEmpty());
    // Each stored score is the first one typed plus every logged change: no write escaped the log.
    for (const QSqlRecord& r : s().rows(QStringLiteral("select Number, Uname, score, upIp from stuscore where class='02班'"))) {
        const QString name = r.value(1).toString();
        double expected = (r.value(3).toString() == QStringLiteral("DESK-A") ? 100 : 200) + r.value(0).toInt();
        for (const LogRow& l : log)
            if (l.student == name) expected += l.newmark.toDouble() - l.oldmark.toDouble();
        EXPECT_EQ(r.value(2).toDouble(), expected) << name.toStdString();
    }
}

OA_INSTANTIATE_ENGINES(TwoDesktopsTest);
