/*
 * Runs the migrator command line in process and checks its exit codes and messages. The cases
 * cover no command, create and upgrade on a SQLite file, bad database, settings and key input that
 * must leave no file behind, a failing upgrade that writes no version stamp, and the help text.
 */
#include "MigratorCli.h"
#include "TestDb.h"
#include "UpgradeEngine.h"
#include "common/config/VarSet.h"

#include "common/ui/DesktopApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::test;

namespace {
struct CliRun {
    int rc;
    QString out, err;
};
// The program name goes first because the CLI reads the first element as argv[0]. Both streams are
// flushed so any buffered text reaches o and e before they are copied into the result.
CliRun run(const QStringList& args)
{
    QString o, e;
    QTextStream out(&o), err(&e);
    const int rc = runMigratorCli(QStringList{QStringLiteral("migrator")} + args, out, err);
    out.flush();
    err.flush();
    return {rc, o, e};
}
}  // namespace

TEST(MigratorCli, NoCommandMeansTheWizard)
{
    // An empty argument list returns 2. The other tests keep 0 for success and 1 for refused or
    // failed input.
    EXPECT_EQ(run({}).rc, 2);
}

TEST(MigratorCli, CreateThenUpgradeOnSqlite)
{
    QTemporaryDir dir;
    // The database file sits in the temporary directory, which is deleted when dir leaves scope.
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("school.db"));
    const CliRun created = run({QStringLiteral("--database"), url, QStringLiteral("--create")});
    ASSERT_EQ(created.rc, 0) << created.err.toStdString();
    EXPECT_TRUE(created.out.contains(QStringLiteral("升级数据库V3顺利完成！")));

    // Creating over an existing school is refused rather than mixing two schools.
    const CliRun again = run({QStringLiteral("--database"), url, QStringLiteral("--create")});
    // A second --create on the same file returns 1, and stderr says the school already exists.
    EXPECT_EQ(again.rc, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("已经存在")));

    // The default upgrade skips V3 once it has run, and prints each step.
    const CliRun up = run({QStringLiteral("--database"), url, QStringLiteral("--upgrade"), QStringLiteral("--module"), QStringLiteral("图书管理")});
    // The upgrade with --module must not repeat the V3 message, because V3 has already run. It
    // must show the V5 and library messages and the "[1/" step counter.
    ASSERT_EQ(up.rc, 0) << up.err.toStdString();
    EXPECT_FALSE(up.out.contains(QStringLiteral("升级数据库V3顺利完成！")));
    EXPECT_TRUE(up.out.contains(QStringLiteral("升级数据库V5顺利完成！")));
    EXPECT_TRUE(up.out.contains(QStringLiteral("图书馆数据库部署完成！")));
    EXPECT_TRUE(up.out.contains(QStringLiteral("[1/")));
}

TEST(MigratorCli, BadInputGivesAClearMessageAndChangesNothing)
{
    QTemporaryDir dir;
    // The inputs are an unsupported scheme, a SQLite file that does not exist, a PostgreSQL server
    // on port 1 that refuses the connection, and a settings file that is not there. Each must give
    // exit code 1 and its own text on stderr.
    struct Case { QStringList args; const char* expect; } cases[] = {
        {{QStringLiteral("--database"), QStringLiteral("mysql://x/y"), QStringLiteral("--upgrade")}, "格式错误"},
        {{QStringLiteral("--database"), QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("none.db")), QStringLiteral("--upgrade")}, "不存在"},
        {{QStringLiteral("--database"), QStringLiteral("postgresql://zembra:x@127.0.0.1:1/VEZevOZ"), QStringLiteral("--upgrade")}, "连接失败"},
        {{QStringLiteral("--settings"), dir.filePath(QStringLiteral("missing.ini")), QStringLiteral("--upgrade")}, "没有数据库地址"},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.rc, 1) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.expect))) << r.err.toStdString();
    }
    // Opening a SQLite path normally creates the file, so this checks that the CLI refuses before
    // it opens anything.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.db"))));
}

TEST(MigratorCli, WrongKeyInTheSettingsFileIsNamed)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("zembraWebOA.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The settings file names a SQLite database and a password value that the CLI must reject by
    // naming the key. The database file must not come into being.
    f.write(QStringLiteral("[Server]\nOADataServer=sqlite:%1\npassword=5CZZ\n").arg(dir.filePath(QStringLiteral("s.db"))).toUtf8());
    f.close();
    const CliRun r = run({QStringLiteral("--settings"), ini, QStringLiteral("--create")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("密匙错误"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("s.db"))));
}

TEST(MigratorCli, UntrappedFailureExitsNonZeroWithoutStamp)
{
    TestDatabase db(Engine::SQLite);
    UpgradeEngine::createBaseTables(db.session());
    // Dropping this table after the base tables exist makes a V3 step fail partway through.
    db.session().execRaw(QStringLiteral("DROP TABLE zuoyebuzhiFile"));
    const CliRun r = run({QStringLiteral("--database"), db.url().display(), QStringLiteral("--upgrade"), QStringLiteral("--v3")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("升级停止")));
    // An empty value means the version stamp was never written after the failure.
    EXPECT_EQ(VarSet::value(db.session(), QStringLiteral("OA系统的数据库版本")), QString());
}

// The help reads in Chinese throughout once Qt's catalogue is in (the program loads it before parsing), and
// offers no password option while it tells the user to keep the password off the command line.
TEST(MigratorCli, HelpIsChineseAndOffersNoPassword)
{
    QTranslator qt;
    // The qtbase catalogue is loaded for the locale that qtTranslationLocale derives from the
    // system locale. The load may fail where no catalogue is installed.
    const bool translated = qt.load(qtTranslationLocale(QLocale::system()), QStringLiteral("qtbase"), QStringLiteral("_"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (translated) QCoreApplication::installTranslator(&qt);
    const CliRun help = run({QStringLiteral("--help")});
    // The translator is removed right after the run, so later tests see no installed catalogue.
    if (translated) QCoreApplication::removeTranslator(&qt);
    EXPECT_EQ(help.rc, 0);
    // The English headings are checked only when the catalogue loaded, because without it Qt
    // prints its own untranslated Usage and Options.
    if (translated) {
        EXPECT_FALSE(help.out.contains(QStringLiteral("Usage:"))) << help.out.toStdString();
        EXPECT_FALSE(help.out.contains(QStringLiteral("Options:"))) << help.out.toStdString();
    }
    // The trailing space tells a bare --password option apart from --password-file, which must be
    // listed.
    EXPECT_FALSE(help.out.contains(QStringLiteral("--password ")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("--password-file")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("升级数据库V5.16"))) << help.out.toStdString();
    for (const char* option : {"--dry-run", "--verify", "--history", "--backup", "--restore", "--replace"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(option))) << option;
}
