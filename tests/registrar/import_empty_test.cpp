// An import with nothing in its grid: a check says there is nothing to check and never enables the save, on
// every import of the family, with no file loaded and with a sheet that has headers only.
#include "support/Fakes.h"
#include "support/WindowChild.h"
#include "import_support.h"

#include "registrar/imports/RosterImport.h"
#include "registrar/imports/ScoreImport.h"
#include "registrar/imports/SeatImport.h"
#include "registrar/imports/NumberImport.h"
#include "registrar/imports/TFormstudent.h"
#include "registrar/staff/DutyImport.h"
#include "registrar/staff/PayrollImport.h"
#include "registrar/staff/PersonnelImport.h"

#include <QPushButton>
#include <QTest>
#include <functional>

using namespace oa;
using namespace oa::import_test;
using oa::test::child;

namespace {

// Source text is UTF-8, so each Chinese header, path and message in the cases below is built
// through this helper.
QString u(const char* s) { return QString::fromUtf8(s); }

// One import of the family: how to make it, the header row of its sheet, and its check and save.
struct EmptyCase {
    const char* name;
    // Builds a fresh tab for each pass. Score, seat and number tabs also get their year set before
    // they are returned, and scores get an exam and a grade as well.
    std::function<std::unique_ptr<ImportTab>(Session&, Prompter&, const Clock&)> make;
    // A sheet with no data under its headers. Most cases have one header row; payroll has two, a
    // title row and then its headers.
    QList<QStringList> headersOnly;
    // Check and save are wrapped because each class has its own signature. The roster check and
    // save take the year, payroll's save takes a time, a user and a flag, and duty's save takes a
    // title, a time and a user.
    std::function<ImportOutcome(ImportTab&)> check;
    std::function<ImportOutcome(ImportTab&)> save;
};

// static_cast does no runtime check. It is sound here only because each case's check and save
// lambdas cast to the same class that its own make lambda built.
template <class T>
T& as(ImportTab& t) { return static_cast<T&>(t); }

// Seven cases: roster, scores, seats, numbers, personnel, payroll and duty. Each call builds the
// list afresh.
QList<EmptyCase> emptyCases()
{
    QList<EmptyCase> cases;
    cases.append({"roster",
                  [](Session& s, Prompter& p, const Clock& c) { return std::make_unique<RosterImport>(s, p, c); },
                  {{u("级别"), u("班别"), u("学号"), u("姓名")}},
                  [](ImportTab& t) { return as<RosterImport>(t).check(kYear); },
                  [](ImportTab& t) { return as<RosterImport>(t).save(kYear); }});
    cases.append({"scores",
                  [](Session& s, Prompter& p, const Clock& c) {
                      // Layout A's header row below is class, number, name and one subject.
                      auto t = std::make_unique<ScoreImport>(s, p, c, ScoreLayout::A);
                      t->setYear(kYear);
                      t->setExam(kExam);
                      t->setGrade(QStringLiteral("初一级"));
                      return t;
                  },
                  {{u("班别"), u("学号"), u("姓名"), u("语文")}},
                  [](ImportTab& t) { return as<ScoreImport>(t).check(); },
                  [](ImportTab& t) { return as<ScoreImport>(t).save(); }});
    cases.append({"seats",
                  [](Session& s, Prompter& p, const Clock& c) {
                      auto t = std::make_unique<SeatImport>(s, p, c);
                      t->setYear(kYear);
                      return t;
                  },
                  {{u("级别"), u("班别"), u("学号"), u("姓名"), u("考号")}},
                  [](ImportTab& t) { return as<SeatImport>(t).check(); },
                  [](ImportTab& t) { return as<SeatImport>(t).save(); }});
    cases.append({"numbers",
                  [](Session& s, Prompter& p, const Clock& c) {
                      auto t = std::make_unique<NumberImport>(s, p, c);
                      t->setYear(kYear);
                      return t;
                  },
                  {{u("级别"), u("班别"), u("学号"), u("姓名"), u("学籍号")}},
                  [](ImportTab& t) { return as<NumberImport>(t).check(); },
                  [](ImportTab& t) { return as<NumberImport>(t).save(); }});
    cases.append({"personnel",
                  [](Session& s, Prompter& p, const Clock& c) { return std::make_unique<PersonnelImport>(s, p, c); },
                  {{u("姓名"), u("性别")}},
                  [](ImportTab& t) { return as<PersonnelImport>(t).check(); },
                  [](ImportTab& t) { return as<PersonnelImport>(t).save(); }});
    cases.append({"payroll",
                  [](Session& s, Prompter& p, const Clock& c) { return std::make_unique<PayrollImport>(s, p, c); },
                  {{u("2026年9月工资表")}, {u("序号"), u("姓名"), u("基本工资")}},
                  [](ImportTab& t) { return as<PayrollImport>(t).check(); },
                  [](ImportTab& t) { return as<PayrollImport>(t).save({kNow, u("管理员"), false}); }});
    cases.append({"duty",
                  [](Session& s, Prompter& p, const Clock& c) { return std::make_unique<DutyImport>(s, p, c); },
                  {{u("日期"), u("值日")}},
                  [](ImportTab& t) { return as<DutyImport>(t).check(); },
                  [](ImportTab& t) { return as<DutyImport>(t).save(u("值日表"), u("7:30"), u("管理员")); }});
    return cases;
}

// SetUp seeds the lists and the kids as students, so the students table already holds rows before
// any import runs.
class EmptyImportTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(s());
        for (const Kid& k : kids()) addStudent(s(), k);
    }
    Session& s() { return db->session(); }
    // Sums the rows of the four tables the test watches. The seeded students make the sum start
    // above zero, and the test compares it before and after all cases.
    int written()
    {
        return count(s(), QStringLiteral("select count(*) from students")) +
               count(s(), QStringLiteral("select count(*) from stuscore")) +
               count(s(), QStringLiteral("select count(*) from gongzi")) +
               count(s(), QStringLiteral("select count(*) from CalendarPlan"));
    }

    std::unique_ptr<oa::test::SchoolDatabase> db;
    ScriptedPrompter prompter;
    FixedClock clock{kNow};
};

}  // namespace

TEST_P(EmptyImportTest, ACheckOfNothingSaysSoAndLeavesTheSaveDisabled)
{
    const int before = written();
    for (const EmptyCase& c : emptyCases()) {
        // false leaves the grid as the constructor made it; true loads a headers-only sheet under
        // a made-up path.
        for (const bool headers : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (headers ? " headers only" : " nothing loaded"));
            prompter.clear();
            std::unique_ptr<ImportTab> tab = c.make(s(), prompter, clock);
            // The observer records every save-state change, so even a brief enable during the
            // check is caught, though saveEnabled ends false.
            RecordingObserver obs;
            tab->setObserver(&obs);
            if (headers) ASSERT_TRUE(tab->loadSheet(sheetOf(c.headersOnly), u("/tmp/空表.xls")).ok);
            const ImportOutcome out = c.check(*tab);
            EXPECT_FALSE(out.ok);
            EXPECT_EQ(out.message, u("没有可检查的数据：请先浏览读入Excel文件，表头下面要有数据"));
            // The outcome's message must be the very text shown to the user, so the two cannot
            // drift apart.
            EXPECT_EQ(prompter.lastText(), out.message);
            EXPECT_FALSE(tab->saveEnabled());
            EXPECT_FALSE(obs.saveStates.contains(true));
            // The save refuses as well, with no question and no success message.
            prompter.clear();
            EXPECT_FALSE(c.save(*tab).ok);
            EXPECT_TRUE(prompter.shown().isEmpty());
            // obs was declared after tab, so obs is destroyed first. Detaching here keeps the tab
            // from holding a pointer to a destroyed observer while it is torn down.
            tab->setObserver(nullptr);
        }
    }
    // Every case ran against one database, so an unchanged total means no check or save in any
    // case wrote a row.
    EXPECT_EQ(written(), before);
}

TEST_P(EmptyImportTest, TheRosterWindowKeepsItsSaveButtonDisabledAfterCheckingNothing)
{
    TFormstudent w(s(), prompter, clock);
    // w lives on the stack; with delete-on-close, a close would delete it a second time.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // Clicks the check button, found by its object name, with nothing loaded. This covers the
    // window's wiring as well as RosterImport.
    QTest::mouseClick(child<QPushButton>(w, "ButtonCheck"), Qt::LeftButton);
    EXPECT_EQ(prompter.lastText(), u("没有可检查的数据：请先浏览读入Excel文件，表头下面要有数据"));
    EXPECT_FALSE(child<QPushButton>(w, "ButtonSave")->isEnabled());
}

// Each TEST_P runs once per engine; SetUp hands that parameter to SchoolDatabase.
OA_INSTANTIATE_ENGINES(EmptyImportTest);
