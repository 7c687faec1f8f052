// Imports from real files: the bad ones refused with one message, both spreadsheet formats, and every sample
// sheet the generator writes, imported as a school would.
#include "support/Fakes.h"
#include "import_support.h"

#include "registrar/base/HelpPages.h"
#include "registrar/imports/RosterImport.h"
#include "registrar/imports/ScoreImport.h"
#include "registrar/imports/samples/SampleSheets.h"

#include <QFileInfo>
#include <QLabel>
#include <QTableWidget>

using namespace oa;
using namespace oa::import_test;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Each test gets its own database with only the lists filled, plus a QTemporaryDir for written
// sheets, which is removed along with the fixture.
class ImportFilesTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(s());
    }
    Session& s() { return db->session(); }

    std::unique_ptr<oa::test::SchoolDatabase> db;
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    FixedClock clock{kNow};
};

}  // namespace

TEST_P(ImportFilesTest, ABadFileGivesOneMessageNamingItAndLeavesNothingLoaded)
{
    // Each name is a fixture file the reader must refuse.
    const QStringList bad = {u("corrupt.xlsx"), u("truncated.xlsx"), u("encrypted.xlsx"), u("picture.xls"), u("empty.xlsx")};
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        // A good roster is loaded and checked first. That way a failed browse must clear earlier
        // data and turn off the save, rather than find them empty already.
        RosterImport roster(s(), prompter, clock);
        ASSERT_TRUE(roster.loadFile(oa::test::fixture(u("imports/roster.xlsx"))).ok);
        ASSERT_TRUE(roster.check().ok);
        ASSERT_TRUE(roster.saveEnabled());
        ScoreImport scores(s(), prompter, clock, ScoreLayout::D);
        prompter.clear();
        // The scripted answer stands in as the file-open dialog's choice, so browse goes on to
        // read the bad file.
        prompter.answer(oa::test::fixture(u("imports/") + name));
        const ImportOutcome out = roster.browse();
        EXPECT_FALSE(out.ok);
        // Exactly two prompts: the open-file dialog, then one error. A second error for the same
        // file would make three.
        ASSERT_EQ(prompter.shown().size(), 2) << prompter.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(prompter.shown()[0].kind, Shown::OpenFile);
        EXPECT_EQ(prompter.shown()[1].caption, u("错误"));
        EXPECT_TRUE(prompter.lastText().contains(name)) << prompter.lastText().toStdString();
        EXPECT_FALSE(roster.saveEnabled());
        EXPECT_EQ(roster.dataRows(), 0);
        // Row 0 holds headers and row 1 the first data row, with column 0 the ordinal. Both
        // reading empty shows the earlier grid was cleared.
        EXPECT_EQ(roster.grid().cell(0, 1), QString());
        EXPECT_EQ(roster.grid().cell(1, 1), QString());

        prompter.clear();
        // loadFile opens no dialog, so the error is the only prompt.
        EXPECT_FALSE(scores.loadFile(oa::test::fixture(u("imports/") + name)).ok);
        EXPECT_EQ(prompter.shown().size(), 1);
        EXPECT_EQ(scores.grid().cell(0, 1), QString());
        EXPECT_FALSE(scores.saveEnabled());
    }
}

TEST_P(ImportFilesTest, BothSpreadsheetFormatsLoadTheSameGrid)
{
    RosterImport xlsx(s(), prompter, clock), xls(s(), prompter, clock);
    ASSERT_TRUE(xlsx.loadFile(oa::test::fixture(u("imports/roster.xlsx"))).ok);
    ASSERT_TRUE(xls.loadFile(oa::test::fixture(u("imports/roster.xls"))).ok);
    EXPECT_EQ(xlsx.dataRows(), 3);
    EXPECT_EQ(xls.dataRows(), 3);
    // Rows 0 to 3 are the header and three data rows; columns 0 to 6 include the ordinal column.
    for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 6; ++c) EXPECT_EQ(xls.grid().cell(r, c), xlsx.grid().cell(r, c)) << r << "," << c;
    EXPECT_EQ(xlsx.grid().cell(1, 3), u("1")) << "an integer reads without a decimal point";
    EXPECT_EQ(xlsx.grid().cell(3, 6), QString());
    EXPECT_TRUE(xlsx.check().ok);
}

TEST_P(ImportFilesTest, EverySampleSheetReadsBackAsWritten)
{
    // One path per sample, in the order of sampleSheets(); the index loop relies on that order.
    const QStringList paths = writeSampleSheets(dir.path());
    ASSERT_EQ(paths.size(), sampleSheets().size());
    for (int i = 0; i < paths.size(); ++i) {
        const SampleSheet& sample = sampleSheets()[i];
        SCOPED_TRACE(sample.id.toStdString());
        EXPECT_EQ(QFileInfo(paths[i]).fileName(), sample.id + u(".xlsx"));
        const Sheet sheet = SheetReader::read(paths[i]);
        // sampleText gives each cell as it should read back, so every cell compares as text.
        const QList<QStringList> text = sampleText(sample);
        ASSERT_EQ(sheet.rowCount(), text.size());
        for (int r = 0; r < text.size(); ++r)
            for (int c = 0; c < text[r].size(); ++c) EXPECT_EQ(sheet.cell(r, c), text[r][c]) << r << "," << c;
    }
}

TEST_P(ImportFilesTest, TheSampleSheetsImportCleanly)
{
    writeSampleSheets(dir.path());
    auto path = [&](const char* id) { return dir.filePath(QString::fromUtf8(id) + u(".xlsx")); };

    RosterImport roster(s(), prompter, clock);
    ASSERT_TRUE(roster.loadFile(path("roster")).ok);
    ASSERT_TRUE(roster.check().ok) << roster.results().join(QLatin1Char('|')).toStdString();
    prompter.answer(true);
    ASSERT_TRUE(roster.save(kYear).ok);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students")), sampleStudents().size());
    // Exam numbers come from the seat import; here they are written directly.
    for (const SampleStudent& k : sampleStudents())
        s().exec(QStringLiteral("update students set kaohao=:k where tongyibianhao=:t"),
                 {{QStringLiteral("k"), k.kaohao}, {QStringLiteral("t"), k.tongyibianhao}});

    for (ScoreLayout l : allScoreLayouts()) {
        const ScoreLayoutInfo& info = scoreLayoutInfo(l);
        SCOPED_TRACE(info.command.toStdString());
        // Scores are cleared between layouts, so each count below covers only this layout's save.
        s().execRaw(QStringLiteral("delete from stuscore"));
        ScoreImport tab(s(), prompter, clock, l);
        // Only layouts that usesGrade marks get a grade set.
        if (info.usesGrade) tab.setGrade(u("初一级"));
        // The file name comes from the layout letter in lower case: letter A reads score-a.xlsx.
        const QString id = u("score-") + QString(info.letter).toLower();
        ASSERT_TRUE(tab.loadFile(path(id.toUtf8().constData())).ok);
        ASSERT_TRUE(tab.check().ok) << tab.results().join(QLatin1Char('|')).toStdString();
        prompter.answer(true);
        ASSERT_TRUE(tab.save().ok);
        // Each layout's save writes three rows per sample student. Across all rows exactly one
        // score is null, and one is 88.5, an exact double.
        EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 3 * sampleStudents().size());
        EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where score is null")), 1);
        EXPECT_DOUBLE_EQ(s().scalar(QStringLiteral("select score from stuscore where Uname='陈嘉怡' and subject='数学'")).toDouble(), 88.5);
    }
}

TEST_P(ImportFilesTest, HelpPagesShowEachSampleWithItsNotes)
{
    const QStringList pages = importHelpPages();
    // Fourteen page names in a fixed order; adding or reordering a page fails here.
    EXPECT_EQ(pages, (QStringList{u("学生表样板"), u("班别学号姓名成绩表样板"), u("按 学号姓名成绩样板"), u("按【学籍号】和【姓名】导入成绩"),
                                  u("按【学籍号】导入成绩"), u("按【考号】导入成绩"), u("按【班别】【姓名】导入成绩"), u("试室号样板"),
                                  u("导入一个班科成绩"), u("导入【学籍号】"), u("导入教师样板"), u("工资表模板"), u("教职工表"), u("值日值班")}));
    for (ScoreLayout l : allScoreLayouts()) EXPECT_TRUE(pages.contains(scoreLayoutInfo(l).helpPage));
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        std::unique_ptr<QWidget> w(createImportHelpPage(page));
        ASSERT_TRUE(w);
        auto* table = w->findChild<QTableWidget*>(QStringLiteral("SampleTable"));
        ASSERT_TRUE(table);
        const SampleSheet* sample = nullptr;
        // Finds the sample whose helpPage names this page. If two share a page, the last one wins.
        for (const SampleSheet& s : sampleSheets())
            if (s.helpPage == page) sample = &s;
        ASSERT_TRUE(sample);
        EXPECT_EQ(table->rowCount(), sample->rows.size());
        // Only the first cell is compared, after sampleCellText turns the sample's value into
        // text.
        EXPECT_EQ(table->item(0, 0)->text(), sampleCellText(sample->rows[0][0]));
        auto* notes = w->findChild<QLabel*>(QStringLiteral("SampleNotes"));
        ASSERT_TRUE(notes);
        // The label must contain the first note, not equal it.
        EXPECT_TRUE(notes->text().contains(sample->notes.first()));
    }
    // A name that is not a help page gives nullptr.
    EXPECT_EQ(createImportHelpPage(u("客户机连接不上服务器")), nullptr);
}

OA_INSTANTIATE_ENGINES(ImportFilesTest);

TEST_P(ImportFilesTest, AHeaderWiderThanAnyLayoutIsRefusedAtLoad)
{
    QStringList header;
    // kMaxImportColumns + 1 headers. The message expects 257 columns against a limit of 256.
    for (int c = 0; c < kMaxImportColumns + 1; ++c) header << u("姓名");
    const QString path = writeCsv(dir, u("wide.csv"), {header, {u("张三")}});
    RosterImport roster(s(), prompter, clock);
    const ImportOutcome out = roster.loadFile(path);
    EXPECT_FALSE(out.ok);
    // The message names the file by its name, not its full path.
    EXPECT_EQ(prompter.lastText(), u("文件“wide.csv”的表头有257列，超过了256列，不是系统的导入格式"));
    EXPECT_EQ(roster.dataRows(), 0);
}

TEST_P(ImportFilesTest, AWideSparseSheetLoadsEachCellWhereItStands)
{
    // A full-width header and rows whose only other cell is far right: the load walks the cells, not the gaps.
    QStringList header;
    // The header is exactly kMaxImportColumns wide, the most a load accepts.
    for (int c = 0; c < kMaxImportColumns; ++c) header << u("h%1").arg(c);
    QList<QStringList> rows{header};
    for (int r = 0; r < 2000; ++r) {
        // kMaxImportColumns null strings; only the first and last are filled.
        QStringList row(kMaxImportColumns);
        row[0] = u("初一级");
        row[kMaxImportColumns - 1] = QString::number(r);
        rows << row;
    }
    RosterImport roster(s(), prompter, clock);
    ASSERT_TRUE(roster.loadFile(writeCsv(dir, u("sparse.csv"), rows)).ok);
    EXPECT_EQ(roster.dataRows(), 2000);
    // A grid column is the sheet column plus one for the ordinal. So sheet column
    // kMaxImportColumns - 1 lands in grid column kMaxImportColumns, and grid row 2000 holds r =
    // 1999.
    EXPECT_EQ(roster.grid().cell(2000, kMaxImportColumns), u("1999"));
    // A gap between the two filled cells stays empty.
    EXPECT_EQ(roster.grid().cell(2000, 5), QString());
}
