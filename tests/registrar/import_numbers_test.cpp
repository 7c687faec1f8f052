// Unified student numbers (学籍号) from a sheet into the roster rows of one school year, in the window and
// headless.
#include "support/Fakes.h"
#include "support/WindowChild.h"
#include "import_support.h"

#include "registrar/shell/ImportCli.h"
#include "registrar/imports/NumberImport.h"
#include "registrar/imports/StudentUpdateForms.h"
#include "registrar/imports/samples/SampleSheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace oa;
using namespace oa::import_test;

namespace {

// Turns a UTF-8 literal into a QString, so the Chinese headers, names and messages below compare
// equal to the text the import reads and shows.
QString u(const char* s) { return QString::fromUtf8(s); }
using Rows = QList<QStringList>;
using oa::test::child;

// These are the five headers the numbers sheet must carry, in this order. The check reports the
// first column that differs from this list.
const QStringList kHeader = {u("级别"), u("班别"), u("学号"), u("姓名"), u("学籍号")};

// The fixture is parameterised by engine. Each test gets a new database with the lists filled, one
// roster row per kids() entry, and a NumberImport already set to kYear.
class NumberImportTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        // GetParam() is the engine chosen by the instantiation at the end of the file, so every
        // test body runs once per engine.
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        // The lists go in before the students, and the import is built only after both, on the
        // same session.
        fillLists(s());
        for (const Kid& k : kids()) addStudent(s(), k);
        // tab is declared last, so it is destroyed first, before the prompter, clock and database
        // it was built on.
        tab = std::make_unique<NumberImport>(s(), prompter, clock);
        tab->setYear(kYear);
    }
    Session& s() { return db->session(); }
    // Every sheet is loaded under the same file name; only the rows change from test to test.
    ImportOutcome load(const Rows& rows) { return tab->loadSheet(sheetOf(rows), u("学籍号.xlsx")); }
    // Reads the stored tongyibianhao of the student with this name. Use it only with names that
    // occur once on the roster, since it returns a single value.
    QString number(const char* name)
    {
        return s().scalar(QStringLiteral("select tongyibianhao from students where Uname=:u"), {{QStringLiteral("u"), u(name)}}).toString();
    }

    std::unique_ptr<oa::test::SchoolDatabase> db;
    ScriptedPrompter prompter;
    FixedClock clock{kNow};
    std::unique_ptr<NumberImport> tab;
};

}  // namespace

// The sheet has six columns, but only five are read. The fifth value lands in cell(1, 4), and
// column 5 stays empty even though the sheet had 备注 there.
TEST_P(NumberImportTest, LoadReadsExactlyFiveColumns)
{
    const ImportOutcome out = load({{u("级别"), u("班别"), u("学号"), u("姓名"), u("学籍号"), u("备注")},
                                    {u("初一级"), u("01班"), u("1"), u("陈一"), u("G1"), u("x")}});
    EXPECT_EQ(out.message, u("一共1条记录，读完数据，请确保数码没有空学号，试室号等数据不要空着"));
    EXPECT_EQ(tab->grid().cell(1, 4), u("G1"));
    EXPECT_EQ(tab->grid().cell(1, 5), QString());
}

// Each case spoils one of the five headers. The check must name the first bad column, both in its
// outcome and as the only prompt it shows.
TEST_P(NumberImportTest, CheckRefusesWrongHeadersAndAMissingYear)
{
    const QStringList row = {u("初一级"), u("01班"), u("1"), u("陈一"), u("G1")};
    const QList<QPair<QStringList, QString>> cases = {
        {{u("年级"), u("班别"), u("学号"), u("姓名"), u("学籍号")}, u("第一行第1列必须为  级别")},
        {{u("级别"), u("班"), u("学号"), u("姓名"), u("学籍号")}, u("第一行第2列必须为  班别")},
        {{u("级别"), u("班别"), u("号"), u("姓名"), u("学籍号")}, u("第一行第3列必须为  学号")},
        {{u("级别"), u("班别"), u("学号"), u("名"), u("学籍号")}, u("第一行第4列必须为  姓名")},
        {{u("级别"), u("班别"), u("学号"), u("姓名"), u("学号")}, u("第一行第5列必须为 学籍号")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second.toStdString());
        load({c.first, row});
        // The prompter is cleared after the load so that texts() holds the check's prompt alone.
        prompter.clear();
        EXPECT_EQ(tab->check().message, c.second);
        EXPECT_EQ(prompter.texts(), QStringList{c.second});
    }
    // With good headers but no school year, the check stops on the year before it looks up any
    // row.
    load({kHeader, row});
    tab->setYear(QString());
    EXPECT_EQ(tab->check().message, u("检查前请输入学期"));
}

TEST_P(NumberImportTest, CheckListsUnknownAndNamesakesThenSaveWritesTheNumbers)
{
    // A namesake of the roster's 陈一 is added: same grade, class and name, but number 9. It only
    // collides when the number is ignored.
    addStudent(s(), {u("初一级"), u("01班"), 9, u("陈一"), u("T009"), u("K109"), u("男"), u("是")});
    // 黄三 is given number 4 in 02班. No roster row matches that, so the check reports one problem
    // and lists 黄三 as not existing, while 陈一 (number 1) matches a single row.
    load({kHeader, {u("初一级"), u("01班"), u("1"), u("陈一"), u("G1")}, {u("初一级"), u("02班"), u("4"), u("黄三"), u("G3")}});
    ImportOutcome out = tab->check();
    EXPECT_EQ(out.problems, 1);
    EXPECT_EQ(tab->results(), QStringList{u("表中   02班4黄三  不存在")});
    // When the number is skipped, 黄三 is found by grade, class and name. 陈一 now matches two rows
    // (numbers 1 and 9), so the one problem moves to the same-class namesake line.
    tab->setSkipNumber(true);
    out = tab->check();
    EXPECT_EQ(out.problems, 1);
    EXPECT_EQ(tab->results(), QStringList{u("表中   01班1陈一  同班同名")});

    tab->setSkipNumber(false);
    // Here 黄三 carries number 1 and is found in 02班. The apostrophe in G'3 is stored exactly as
    // written.
    load({kHeader, {u("初一级"), u("01班"), u("1"), u("陈一"), u("G1")}, {u("初一级"), u("02班"), u("1"), u("黄三"), u("G'3")}});
    ASSERT_TRUE(tab->check().ok);
    prompter.clear();
    // The scripted yes answers the save's confirmation, which is the first of the two prompts
    // checked below.
    prompter.answer(true);
    ASSERT_TRUE(tab->save().ok);
    EXPECT_EQ(prompter.texts(), (QStringList{u("你确定导入新数据吗吗？？？"), u("一共2条记录，数据已经成功导入到数据库")}));
    EXPECT_EQ(number("黄三"), u("G'3"));
    // 李二 is not on the sheet, so its stored number T002 must be left alone.
    EXPECT_EQ(number("李二"), u("T002"));
    // G1 is stored once, on the 陈一 with number 1. The namesake with number 9 does not receive it.
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where tongyibianhao=:t"), {{QStringLiteral("t"), u("G1")}}), 1);
}

// Drives the same import through its form. The scripted prompter stands in for the file dialog and
// the message boxes.
TEST_P(NumberImportTest, WindowPath)
{
    QTemporaryDir dir;
    const QString path = writeCsv(dir, u("学籍号.csv"), {kHeader, {u("初一级"), u("01班"), u("2"), u("李二"), u("G2")}});
    TFormTongBianHao w(s(), prompter, clock);
    // The form lives on the stack, so it must not delete itself when it is closed.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    EXPECT_EQ(w.windowTitle(), u("【 学籍号】导入"));
    // For this import the form hides the skip-name box and shows only the skip-number box.
    EXPECT_FALSE(child<QCheckBox>(w, "CheckBoxNoName")->isVisible());
    EXPECT_TRUE(child<QCheckBox>(w, "CheckBoxNoNumber")->isVisible());
    // The next answer the prompter gives is this path, so the load button's file dialog returns
    // the CSV without waiting.
    prompter.answer(path);
    QTest::mouseClick(child<QPushButton>(w, "ButtonLoad"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "ButtonCheck"), Qt::LeftButton);
    // The save button becomes enabled only after a clean check.
    ASSERT_TRUE(child<QPushButton>(w, "ButtonSave")->isEnabled());
    prompter.answer(true);
    QTest::mouseClick(child<QPushButton>(w, "ButtonSave"), Qt::LeftButton);
    EXPECT_EQ(prompter.lastText(), u("一共1条记录，数据已经成功导入到数据库"));
    EXPECT_EQ(number("李二"), u("G2"));
    // The form's result list shows one line per saved row, made of class, name and 成功.
    EXPECT_EQ(child<ResultList>(w, "MemoResult")->lines(), QStringList{u("01班 李二 成功！")});
}

// Runs the seats import and the numbers import through runImportCli, the way a command line would,
// against the fixture's own database.
TEST_P(NumberImportTest, HeadlessSeatsAndNumbers)
{
    QTemporaryDir dir;
    writeSampleSheets(dir.path());
    // The sample sheets name the sample students: put them on the roster.
    for (const SampleStudent& st : sampleStudents())
        addStudent(s(), {st.grade, st.cls, st.number, st.name, QString(), QString(), st.sex, u("是")});
    // The shishihao list is replaced by exactly the sample students' rooms before the seats import
    // runs.
    QStringList rooms;
    for (const SampleStudent& st : sampleStudents()) rooms << QString::number(st.room);
    setList(s(), QStringLiteral("shishihao"), rooms);
    const ConnectionUrl url = db->url();
    // Builds the --database value so the command line opens the same database as the fixture. For
    // SQLite this is a sqlite: path; otherwise it is the server URL with the test's schema.
    const QString database = url.engine == Engine::SQLite ? u("sqlite:") + url.path : oa::test::pgUrl() + u("?schema=") + url.schema;
    QString out, err;
    // Each run clears out and err, puts the program name in front of the arguments, and returns
    // runImportCli's exit code.
    auto run = [&](QStringList args) {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        args.prepend(u("registrar"));
        const int rc = runImportCli(args, o, e);
        // The streams are flushed so out and err hold everything before the asserts read them.
        o.flush();
        e.flush();
        return rc;
    };
    const QString seats = dir.filePath(u("seats.xlsx"));
    const QString numbers = dir.filePath(u("numbers.xlsx"));
    // Without --save, the seats import exits 0 but writes nothing, so no zuoweihao is set.
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("seats"), u("--year"), kYear, seats}), 0) << err.toStdString();
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where zuoweihao is not null")), 0);
    // With --save, the seats are written and the success text goes to standard output.
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("seats"), u("--year"), kYear, u("--save"), seats}), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(u("数据已经成功导入到数据库")));
    const SampleStudent& first = sampleStudents().first();
    EXPECT_EQ(s().scalar(QStringLiteral("select zuoweihao from students where Uname=:u"), {{QStringLiteral("u"), first.name}}).toInt(), first.seat);

    EXPECT_EQ(run({u("--database"), database, u("--import"), u("numbers"), u("--year"), kYear, u("--save"), numbers}), 0) << err.toStdString();
    EXPECT_EQ(s().scalar(QStringLiteral("select tongyibianhao from students where Uname=:u"), {{QStringLiteral("u"), first.name}}).toString(),
              first.tongyibianhao);
    // On this path, --skip-name for the numbers import ends with exit code 2.
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("numbers"), u("--year"), kYear, u("--skip-name"), numbers}), 2);
    // A year that is not in the list, and a sheet that is not there.
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("seats"), u("--year"), u("1999"), seats}), 2);
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("numbers"), u("--year"), kYear, dir.filePath(u("none.xlsx"))}), 2);
    EXPECT_TRUE(err.contains(u("none.xlsx")));
    // A sheet whose students are not on the roster of that year: the check finds problems.
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("numbers"), u("--year"), u("2025-2026"), numbers}), 1);
}

// Registers the fixture's tests once for each engine.
OA_INSTANTIATE_ENGINES(NumberImportTest);
