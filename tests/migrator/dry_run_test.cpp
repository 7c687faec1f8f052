#include "TestDb.h"
#include "UpgradeEngine.h"
#include "cli_support.h"
#include "schema_snapshot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::test;

namespace {
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The statements printed under the step whose line contains `step`.
QString statementsOf(const QString& out, const QString& step)
{
    const QStringList lines = out.split(QLatin1Char('\n'));
    QString found;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1Char('[')) || !lines[i].contains(step)) continue;
        for (int j = i + 1; j < lines.size() && lines[j].startsWith(QLatin1String("    ")); ++j) found += lines[j] + QLatin1Char('\n');
        break;
    }
    return found;
}
}  // namespace

class DryRunTest : public EngineTest {};

// The preview of a school that lost a table shows that table's create statement and the steps that are
// already done as such, and leaves the database exactly as it was: the SQLite file byte for byte, the
// PostgreSQL tables, columns, row counts and settings.
TEST_P(DryRunTest, ShowsTheStatementsOfAMissingTableAndChangesNothing)
{
    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> pg;
    QString database;
    if (GetParam() == Engine::SQLite) {
        database = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("school.db"));
        ASSERT_EQ(runCli({QStringLiteral("--database"), database, QStringLiteral("--create")}).rc, 0);
        ConnectionUrl u;
        u.path = dir.filePath(QStringLiteral("school.db"));
        auto s = Session::open(u);
        s->execRaw(QStringLiteral("DROP TABLE SuShe"));
        s->exec(QStringLiteral("delete from varset where name='职称' and vname='其他'"));
    } else {
        pg = std::make_unique<SchoolDatabase>(GetParam());
        pg->session().execRaw(QStringLiteral("DROP TABLE SuShe"));
        pg->session().exec(QStringLiteral("delete from varset where name='职称' and vname='其他'"));
        database = databaseArg(pg->url());
    }
    const QString file = dir.filePath(QStringLiteral("school.db"));
    const QByteArray bytes = GetParam() == Engine::SQLite ? fileHash(file) : QByteArray();
    const Snapshot before = pg ? snapshot(pg->session(), true) : Snapshot();
    const int historyBefore = pg ? pg->session().scalar(QStringLiteral("select count(*) from UpgradeHistory")).toInt() : 0;

    // The V3 stamp is there, so only V5 is chosen unless asked for: ask for V3 as well.
    const CliResult r = runCli({QStringLiteral("--database"), database, QStringLiteral("--upgrade"), QStringLiteral("--v3"),
                                QStringLiteral("--v5"), QStringLiteral("--dry-run")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString() << r.out.toStdString();

    const QString create = statementsOf(r.out, QStringLiteral("create SuShe"));
    EXPECT_TRUE(create.contains(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive)) << r.out.toStdString();
    EXPECT_TRUE(create.contains(QStringLiteral("宿舍楼名称"))) << create.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("将执行  t create SuShe"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("已有  t create GongZuoRiZhiDetail")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("已有  addcolumn varset vname1")));
    // The missing list row would be inserted, with its values shown beside the bound statement.
    const QString seed = statementsOf(r.out, QStringLiteral("vname=其他"));
    EXPECT_TRUE(seed.contains(QStringLiteral("insert into varset"))) << r.out.toStdString();
    EXPECT_TRUE(seed.contains(QStringLiteral(":vname='其他'"))) << seed.toStdString();
    EXPECT_TRUE(statementsOf(r.out, QStringLiteral("vname=小学二级教师")).isEmpty());
    EXPECT_TRUE(statementsOf(r.out, QStringLiteral("stamp OA系统的数据库版本")).contains(QStringLiteral("update varset")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("数据库没有改动")));

    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(fileHash(file), bytes);
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")) && QFileInfo(file + QStringLiteral("-wal")).size() > 0);
    } else {
        EXPECT_TRUE(snapshot(pg->session(), true) == before);
        EXPECT_EQ(pg->session().scalar(QStringLiteral("select count(*) from UpgradeHistory")).toInt(), historyBefore);
        EXPECT_FALSE(pg->session().tableExists(QStringLiteral("SuShe")));
    }
}

// Where the upgrade would stop, the preview says so and at which step.
TEST_P(DryRunTest, SaysWhereTheUpgradeWouldStop)
{
    SchoolDatabase db(GetParam());
    db.session().execRaw(QStringLiteral("DROP TABLE zuoyebuzhiFile"));
    const CliResult r = runCli({QStringLiteral("--database"), databaseArg(db.url()), QStringLiteral("--upgrade"), QStringLiteral("--v3"),
                                QStringLiteral("--dry-run")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("zuoyebuzhiFile"))) << r.err.toStdString();
    EXPECT_FALSE(db.session().tableExists(QStringLiteral("zuoyebuzhiFile")));
}

TEST(DryRunCli, OnlyWithUpgrade)
{
    const CliResult r = runCli({QStringLiteral("--database"), QStringLiteral("sqlite:/nonexistent/x.db"), QStringLiteral("--create"),
                                QStringLiteral("--dry-run")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--dry-run"))) << r.err.toStdString();
}

OA_INSTANTIATE_ENGINES(DryRunTest);
