// Dates and long cell text on their way from a sheet into the roster: every date the reader shows passes
// the check and is stored as that date, whatever the desktop's language; typed dates too.
#include "support/Fakes.h"
#include "import_support.h"

#include "registrar/imports/framework/ImportText.h"
#include "registrar/imports/RosterImport.h"

#include <QLocale>

using namespace oa;
using namespace oa::import_test;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

class RosterDatesTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(db->session());
        svc = std::make_unique<RosterImport>(db->session(), prompter, clock);
    }
    std::unique_ptr<oa::test::SchoolDatabase> db;
    ScriptedPrompter prompter;
    FixedClock clock{kNow};
    std::unique_ptr<RosterImport> svc;
};

}  // namespace

// The short date formats of a few desktops (C, en_US, de_DE, fr_FR, zh_CN, an old Chinese Windows): the
// reader shows a date cell in each, and the check reads it back as the same day.
TEST(ImportDatesTest, EveryDateTheReaderShowsPassesTheCheck)
{
    const QString path = oa::test::fixture(u("sheets/roster-dates.xlsx"));
    for (const char* f : {"d MMM yyyy", "M/d/yyyy", "dd.MM.yyyy", "dd/MM/yyyy", "yyyy/M/d", "yyyy-M-d"}) {
        SCOPED_TRACE(f);
        const QString text = SheetReader::read(path, u(f)).cell(1, 5);
        const auto d = ImportText::toShortDate(text, u(f));
        ASSERT_TRUE(d.has_value()) << text.toStdString();
        EXPECT_EQ(*d, QDate(2013, 5, 1)) << text.toStdString();
    }
}

TEST(ImportDatesTest, TypedDatesInTheUsualForms)
{
    const QList<QPair<const char*, QDate>> cases = {
        {"2013-5-1", QDate(2013, 5, 1)},   {"2013/5/1", QDate(2013, 5, 1)},  {"2013.5.1", QDate(2013, 5, 1)},
        {"20130501", QDate(2013, 5, 1)},   {" 2013-05-01 ", QDate(2013, 5, 1)}, {"2013-2-30", QDate()},
        {"20130230", QDate()},             {"2013-5/1", QDate()},           {"三月", QDate()},
        {"2013-5-1 12:00:00", QDate()},    {"5/1/2013", QDate()},           {"", QDate()},
    };
    for (const auto& c : cases) {
        // A desktop whose own format is none of these, so only the typed forms can match.
        const auto d = ImportText::toShortDate(u(c.first), u("yyyy年M月d日"));
        EXPECT_EQ(d.value_or(QDate()), c.second) << c.first;
    }
}

// The whole road under the desktop this test runs on (CI runs it under LANG=C.UTF-8 too): a real date cell
// is checked without a problem and stored as that day.
TEST_P(RosterDatesTest, ADateCellIsCheckedAndStoredAsThatDay)
{
    ASSERT_TRUE(svc->loadFile(oa::test::fixture(u("sheets/roster-dates.xlsx"))).ok);
    const ImportOutcome checked = svc->check();
    ASSERT_TRUE(checked.ok) << svc->results().join(u("\n")).toStdString();
    prompter.answer(true);
    ASSERT_TRUE(svc->save(kYear).ok);
    const auto rows = db->session().rows(u("select birthday from students"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(toDateTime(rows[0].value(0)).date(), QDate(2013, 5, 1));
}

// Whatever the desktop's language (this program runs under en_US and C too), a date cell shows in the grid
// as the school writes it: "5/1/2013" would read as January in a Chinese office.
TEST_P(RosterDatesTest, TheGridShowsADateCellAsTheSchoolWritesIt)
{
    ASSERT_TRUE(svc->loadFile(oa::test::fixture(u("sheets/roster-dates.xlsx"))).ok);
    int column = -1;
    for (int c = 1; c < svc->grid().columnCount(); ++c)
        if (svc->grid().trimmed(0, c) == u("出生日期")) column = c;
    ASSERT_GT(column, 0);
    EXPECT_EQ(svc->grid().cell(1, column), u("2013-5-1")) << QLocale::system().name().toStdString();
}

// A header cell as long as a cell may be: the message names it, cut to what a message box can show.
TEST_P(RosterDatesTest, AHugeHeaderIsCutInTheMessage)
{
    const QString huge(30000, QLatin1Char('x'));
    svc->loadSheet(sheetOf({{u("级别"), huge}, {u("初一级"), u("1")}}), u("/data/宽.xlsx"));
    prompter.clear();
    EXPECT_FALSE(svc->check().ok);
    ASSERT_FALSE(prompter.texts().isEmpty());
    const QString shown = prompter.texts().constFirst();
    EXPECT_TRUE(shown.startsWith(u("表头【xxxx"))) << shown.left(80).toStdString();
    for (const QString& line : shown.split(QLatin1Char('\n'))) EXPECT_LE(line.size(), 201);
}

OA_INSTANTIATE_ENGINES(RosterDatesTest);
