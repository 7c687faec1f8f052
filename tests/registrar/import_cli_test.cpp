// The headless import: the same load, check and save as the windows, printed, with an exit status a script
// can test.
#include "import_support.h"

#include "registrar/shell/ImportCli.h"
#include "common/platform/Machine.h"
#include "registrar/imports/samples/SampleSheets.h"

using namespace oa;
using namespace oa::import_test;

namespace {

// Converts UTF-8 literals, which most argument lists and expected lines below are.
QString u(const char* s) { return QString::fromUtf8(s); }

class ImportCliTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        // A new school database per test, on the engine the test is instantiated for.
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        fillLists(s());
        const ConnectionUrl url = db->url();
        // The `--database` value points the CLI at the same database `s()` reads: `sqlite:` plus
        // the file path, or the server test URL with the schema as a query parameter.
        database = url.engine == Engine::SQLite ? u("sqlite:") + url.path
                                                : oa::test::pgUrl() + u("?schema=") + url.schema;
        // Sample workbooks are written into the temporary directory, where `sample(id)` finds
        // `<id>.xlsx`.
        writeSampleSheets(dir.path());
    }
    Session& s() { return db->session(); }
    QString sample(const char* id) const { return dir.filePath(QString::fromUtf8(id) + u(".xlsx")); }

    // Runs the CLI in-process with its output captured into `out` and `err`.
    int run(QStringList args)
    {
        // Both buffers are cleared so each call's checks see only that run's output.
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        // The argument list is argv-shaped: the program name comes first and the options follow.
        args.prepend(u("registrar"));
        const int rc = runImportCli(args, o, e);
        // Flushed before returning, since the streams buffer and `out`/`err` would otherwise miss
        // their last text.
        o.flush();
        e.flush();
        return rc;
    }
    // Empty lines are dropped, so a trailing newline adds no blank last entry.
    QStringList outLines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    std::unique_ptr<oa::test::SchoolDatabase> db;
    QTemporaryDir dir;
    QString database;
    QString out, err;
};

}  // namespace

TEST_P(ImportCliTest, RosterThenScoresAreCheckedAndSaved)
{
    // An argument list counts as an import command when it carries `--import`; a `--database`
    // alone does not.
    EXPECT_TRUE(isImportCommand({u("registrar"), u("--import"), u("roster")}));
    EXPECT_FALSE(isImportCommand({u("registrar"), u("--database"), u("x")}));

    // Without `--save` only the load and the check run: exit 0, three report lines, and no row
    // written.
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("roster"), u("--year"), kYear, sample("roster")}), 0) << err.toStdString();
    EXPECT_EQ(outLines(), (QStringList{u("一共6条记录，读完数据"), u("文件检查结果"), u("一共6条记录，数据检查完毕,发现  0个数据有问题")}));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students")), 0) << "without --save nothing is written";

    EXPECT_EQ(run({u("--database"), database, u("--import"), u("roster"), u("--year"), kYear, u("--save"), sample("roster")}), 0)
        << err.toStdString();
    // With `--save` the confirmation question is printed together with its answer.
    EXPECT_TRUE(out.contains(u("你确定导入新数据吗吗？？？ [是]")));
    EXPECT_TRUE(out.contains(u("6行  刘思琪 导入成功")));
    EXPECT_TRUE(out.contains(u("一共6条记录，数据已经成功导入到数据库")));
    // The batch name is the last line printed.
    EXPECT_TRUE(outLines().last().startsWith(u("批次：文件:roster.xlsx")));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from students where Years=:y"), {{QStringLiteral("y"), kYear}}), 6);

    // Six students times three subjects: a successful save stores 18 score rows.
    const QStringList scoreArgs = {u("--database"), database, u("--import"), u("b"), u("--grade"), u("初一级"), u("--year"), kYear,
                                   u("--exam"), u("期末考试"), u("--save"), sample("score-b")};
    EXPECT_EQ(run(scoreArgs), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(u("一共6条记录，数据已经成功导入到数据库")));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore where TestName='期末考试'")), 18);

    // Again: every score is there already; the check fails and nothing is saved.
    EXPECT_EQ(run(scoreArgs), 1);
    EXPECT_TRUE(out.contains(u("成绩:   1陈嘉怡9688.5语文 已经存在了"))) << out.toStdString();
    EXPECT_TRUE(out.contains(u("一共6条记录，数据检查完毕,发现  18个数据有问题,请处理")));
    EXPECT_FALSE(out.contains(u("数据已经成功导入到数据库")));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 18);
}

TEST_P(ImportCliTest, WrongArgumentsAndFilesAreRefused)
{
    // The expected exit code and a piece of text the error output must contain.
    struct Case {
        QStringList args;
        int rc;
        QString err;
    };
    const QString roster = sample("roster");
    // Exit 2 is for bad options, values missing from the system lists and unreadable files,
    // refused before any check; the last row gets 1 because the file loads but fails the layout A
    // check.
    const QList<Case> cases = {
        {{u("--import"), u("G"), u("--year"), kYear, roster}, 2, u("--import 必须是")},
        {{u("--import"), u("roster"), roster}, 2, u("需要 --year")},
        {{u("--import"), u("roster"), u("--year"), kYear}, 2, u("需要一个表格文件")},
        {{u("--import"), u("B"), u("--year"), kYear, roster}, 2, u("需要 --grade")},
        {{u("--import"), u("D"), u("--year"), kYear, u("--skip-name"), roster}, 2, u("没有“不检查【姓名】字段”")},
        {{u("--import"), u("roster"), u("--year"), u("1999-2000"), roster}, 2, u("学年度“1999-2000”不在系统列表中")},
        {{u("--import"), u("A"), u("--year"), kYear, u("--exam"), u("补考"), roster}, 2, u("考试名称“补考”不在系统列表中")},
        {{u("--import"), u("roster"), u("--year"), kYear, oa::test::fixture(u("imports/corrupt.xlsx"))}, 2, u("corrupt.xlsx")},
        {{u("--import"), u("A"), u("--year"), kYear, roster}, 1, u("学籍号   不是系统设定的  科目")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(run(QStringList{u("--database"), database} + c.args), c.rc);
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
    }
    // A missing SQLite file is refused with exit 2.
    EXPECT_EQ(run({u("--database"), u("sqlite:") + dir.filePath(u("none.db")), u("--import"), u("roster"), u("--year"), kYear, roster}), 2);
    EXPECT_TRUE(err.contains(u("数据库文件不存在")));
}

// An import without a login leaves the operating-system user and the computer in the login record.
TEST_P(ImportCliTest, AHeadlessSaveIsRecordedAsALogin)
{
    // `USER` is set so the login record's user number is known; the user name is that user, `@`
    // and the computer name, cut to 50 characters.
    qputenv("USER", "office1");
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("roster"), u("--year"), kYear, sample("roster")}), 0);
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from logindata")), 0) << "a check alone is no import";
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("roster"), u("--year"), kYear, u("--save"), sample("roster")}), 0);
    const auto rows = s().rows(QStringLiteral("select * from logindata"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("userno")).toString(), u("office1"));
    EXPECT_EQ(rows[0].value(QStringLiteral("userName")).toString(), (u("office1@") + Machine().localComputerName()).left(50));
    EXPECT_EQ(rows[0].value(QStringLiteral("loginType")).toString(), u("命令行导入"));
}

// Every kind of headless save passes through the same road and leaves one login record; a check alone or a
// check that finds problems leaves none.
TEST_P(ImportCliTest, EveryHeadlessSaveIsRecordedOnce)
{
    qputenv("USER", "office2");
    // Counts only rows for this test's user with the command-line login type.
    const auto logins = [this] {
        return count(s(), QStringLiteral("select count(*) from logindata where userno='office2' and loginType=:t"),
                     {{QStringLiteral("t"), u("命令行导入")}});
    };
    ASSERT_EQ(run({u("--database"), database, u("--import"), u("roster"), u("--year"), kYear, u("--save"), sample("roster")}), 0)
        << err.toStdString();
    int expected = 1;
    ASSERT_EQ(logins(), expected);
    // The seat and number imports follow the same rule: a check alone adds no login record, and
    // each save adds exactly one.
    for (const char* kind : {"seats", "numbers"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(run({u("--database"), database, u("--import"), u(kind), u("--year"), kYear, sample(kind)}), 0) << err.toStdString();
        EXPECT_EQ(logins(), expected) << "a check alone";
        EXPECT_EQ(run({u("--database"), database, u("--import"), u(kind), u("--year"), kYear, u("--save"), sample(kind)}), 0)
            << err.toStdString();
        EXPECT_EQ(logins(), ++expected);
    }
    // A check that finds problems saves nothing and records nothing.
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("A"), u("--year"), kYear, u("--save"), sample("roster")}), 1);
    EXPECT_EQ(logins(), expected);
}

TEST_P(ImportCliTest, AFailedSaveExitsWithThree)
{
    // The roster is saved first so the score sheets' 学籍号 values match stored students.
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("roster"), u("--year"), kYear, u("--save"), sample("roster")}), 0);
    // A score that is not a number is found by the check: nothing is saved.
    const QString bad = writeCsv(dir, u("坏成绩.csv"), {{u("学籍号"), u("语文")},
                                                       {sampleStudents()[0].tongyibianhao, u("90")},
                                                       {sampleStudents()[1].tongyibianhao, u("九十")}});
    // Spreadsheet rows count from the header, so the second data row is row 3.
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("D"), u("--year"), kYear, u("--save"), bad}), 1);
    EXPECT_TRUE(out.contains(u("3行，【语文】   九十 不是分数"))) << out.toStdString();
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 0);
    // A value the database refuses although the check passed: the save stops at its row.
    if (GetParam() == Engine::SQLite)
        s().execRaw(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON stuscore WHEN NEW.score=13 "
                                   "BEGIN SELECT RAISE(ABORT, 'refused: unlucky'); END"));
    else
        s().execRaw(QStringLiteral("ALTER TABLE stuscore ADD CONSTRAINT refuse CHECK (score <> 13)"));
    const QString path = writeCsv(dir, u("成绩.csv"), {{u("学籍号"), u("语文")},
                                                      {sampleStudents()[0].tongyibianhao, u("90")},
                                                      {sampleStudents()[1].tongyibianhao, u("13")}});
    // Exit 3 marks a save the database stopped: row 2 stays stored (one score row) and the error
    // names row 3.
    EXPECT_EQ(run({u("--database"), database, u("--import"), u("D"), u("--year"), kYear, u("--save"), path}), 3);
    EXPECT_TRUE(err.contains(u("表格第3行保存失败"))) << err.toStdString();
    EXPECT_TRUE(out.contains(u("2行陈嘉怡成功")));
    EXPECT_EQ(count(s(), QStringLiteral("select count(*) from stuscore")), 1);
}

OA_INSTANTIATE_ENGINES(ImportCliTest);
