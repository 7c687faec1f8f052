/*
 * Tests that SchemaCheck::differences compares a live school database with the released schema,
 * giving one line per missing table, missing column, narrower column or missing trigger. They also
 * test that the command-line --verify mode prints those same lines and exits 0 on agreement and 1
 * otherwise. Each test runs once per database engine through EngineTest and
 * OA_INSTANTIATE_ENGINES. It damages a fresh SchoolDatabase with raw DDL and checks the reported
 * lines. Then it runs the v3 and v5 scripts through upgradeV3V5 to see which differences an
 * upgrade repairs and which remain.
 */
#include "SchemaCheck.h"
#include "TestDb.h"
#include "UpgradeEngine.h"
#include "cli_support.h"

#include <gtest/gtest.h>

using namespace oa;
using namespace oa::test;

namespace {
// True only when a single line holds both fragments, the first matched case-insensitively and the
// second exactly; fragments spread over two lines do not count, so each expected difference must
// be reported on one line naming both the object and the kind of problem.
bool mentions(const QStringList& lines, const QString& a, const QString& b)
{
    for (const QString& l : lines)
        if (l.contains(a, Qt::CaseInsensitive) && l.contains(b)) return true;
    return false;
}

// Runs v3 then v5 on one engine instance and stamps the release only after both scripts have run,
// the same script order WizardService::scriptsFor gives when both boxes are ticked.
void upgradeV3V5(Session& s)
{
    UpgradeEngine e(s);
    e.run(UpgradeScript::load(QStringLiteral("v3")));
    e.run(UpgradeScript::load(QStringLiteral("v5")));
    e.stampRelease();
}
}  // namespace

class VerifyTest : public EngineTest {};

TEST_P(VerifyTest, NewSchoolAndModulesAgreeWithTheRelease)
{
    // A SchoolDatabase starts at the current release, so the check must report nothing before any
    // module is added.
    SchoolDatabase db(GetParam());
    EXPECT_EQ(SchemaCheck::differences(db.session()), QStringList());
    // A module's tables are checked once installed, and agree as made.
    UpgradeEngine(db.session()).run(UpgradeScript::load(QStringLiteral("library")));
    EXPECT_EQ(SchemaCheck::differences(db.session()), QStringList());

    // Agreement means exit code 0 and the 一致 text on stdout; both streams are attached to the
    // failure output so a broken run shows why.
    const CliResult r = runCli({QStringLiteral("--database"), databaseArg(db.url()), QStringLiteral("--verify")});
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("一致"))) << r.out.toStdString();
}

// A dropped table, a dropped column and a narrowed column each give one line naming table and column; the
// upgrade brings back the table and the column, and the check passes again.
TEST_P(VerifyTest, FindsMissingTableColumnAndNarrowerWidth)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    s.execRaw(QStringLiteral("DROP TABLE SuShe"));
    s.execRaw(QStringLiteral("ALTER TABLE students DROP COLUMN 床位号"));
    // The table name OALumoShow and column Tname must stay as they are: the expected difference
    // line is matched against them below.
    if (GetParam() == Engine::SQLite) {
        // SQLite cannot change a declared type: make the table again with the narrower one.
        s.execRaw(QStringLiteral("DROP TABLE OALumoShow"));
        s.execRaw(QStringLiteral("CREATE TABLE OALumoShow(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Tname VARCHAR(20))"));
    } else {
        s.execRaw(QStringLiteral("ALTER TABLE OALumoShow ALTER COLUMN Tname TYPE varchar(20)"));
    }
    // Exactly three lines: each damage is reported once, and dropping a whole table must not also
    // produce a line for each of its columns.
    const QStringList diffs = SchemaCheck::differences(s);
    EXPECT_EQ(diffs.size(), 3) << diffs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mentions(diffs, QStringLiteral("SuShe"), QStringLiteral("缺少表")));
    EXPECT_TRUE(mentions(diffs, QStringLiteral("students.床位号"), QStringLiteral("缺少列")));
    EXPECT_TRUE(mentions(diffs, QStringLiteral("OALumoShow.Tname"), QStringLiteral("窄")));

    const CliResult r = runCli({QStringLiteral("--database"), databaseArg(db.url()), QStringLiteral("--verify")});
    // Any difference makes --verify exit with 1, and every line SchemaCheck returned must appear
    // verbatim in the command's output.
    EXPECT_EQ(r.rc, 1);
    for (const QString& d : diffs) EXPECT_TRUE(r.out.contains(d)) << d.toStdString();

    // The scripts recreate the dropped table and column, so only the narrowed width is left
    // afterwards.
    upgradeV3V5(s);
    const QStringList after = SchemaCheck::differences(s);
    EXPECT_EQ(after.size(), 1) << after.join(QLatin1Char('\n')).toStdString();   // no script widens OALumoShow
    EXPECT_TRUE(mentions(after, QStringLiteral("OALumoShow.Tname"), QStringLiteral("窄")));
}

TEST_P(VerifyTest, AWideningTheUpgradeMakesIsExpectedAndRepaired)
{
    // Only the server engines can narrow a declared width, so this case has nothing to test on
    // SQLite.
    if (GetParam() == Engine::SQLite) GTEST_SKIP() << "SQLite keeps any length in a text column and has no widening";
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    // Narrowing to 50 below the release's width makes the check report the width it expects.
    s.execRaw(QStringLiteral("ALTER TABLE bumenfilevalue ALTER COLUMN FileContentType TYPE varchar(50)"));
    const QStringList diffs = SchemaCheck::differences(s);
    ASSERT_EQ(diffs.size(), 1) << diffs.join(QLatin1Char('\n')).toStdString();
    // The line quotes the expected declaration, varchar(100), not just the column name.
    EXPECT_TRUE(mentions(diffs, QStringLiteral("bumenfilevalue.FileContentType"), QStringLiteral("varchar(100)")));
    // Running the scripts again widens the column back, so nothing is left to report.
    upgradeV3V5(s);
    EXPECT_EQ(SchemaCheck::differences(s), QStringList());
}

TEST_P(VerifyTest, TriggersAndHistoryTableAreExpected)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    // PostgreSQL's DROP TRIGGER needs the owning table after ON; the other engines take the
    // trigger name alone.
    s.execRaw(QStringLiteral("DROP TRIGGER delGongWenfile") + (GetParam() == Engine::PostgreSQL ? QStringLiteral(" ON GongWen") : QString()));
    s.execRaw(QStringLiteral("DROP TABLE UpgradeHistory"));
    const QStringList diffs = SchemaCheck::differences(s);
    // Both the trigger and the upgrade history table are part of the expected schema, so each
    // absence is one line.
    EXPECT_EQ(diffs.size(), 2) << diffs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mentions(diffs, QStringLiteral("delGongWenfile"), QStringLiteral("触发器")));
    EXPECT_TRUE(mentions(diffs, QStringLiteral("UpgradeHistory"), QStringLiteral("缺少表")));
    // The next upgrade makes both again.
    upgradeV3V5(s);
    EXPECT_EQ(SchemaCheck::differences(s), QStringList());
}

// Creates one instance of every VerifyTest case for each engine the test build supports.
OA_INSTANTIATE_ENGINES(VerifyTest);
