/*
 * Tests the migrator's database backup and restore. The pure naming helpers are tested first:
 * stamp, file name, day number, SQL Server statement and done message. Then come BackupService
 * against a school database with a scripted prompter, the command line's --backup, --restore and
 * --verify, and the backup and restore pages of the TForm1 window. dump() turns a whole database
 * into sorted text so two databases can be compared, and marker() reads the day recorded by the
 * last backup. The tests check that a confirmed backup writes its file before recording the
 * server's day number in vname1 of the schoolname row, that failures leave the data as it was, and
 * that a restore refuses a school that is not empty unless --replace is given.
 */
#include "common/backup/BackupService.h"
#include "TestDb.h"
#include "TForm1.h"
#include "wizard_support.h"
#include "cli_support.h"
#include "UpgradeEngine.h"
#include "common/config/VarSet.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlField>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::test;

namespace {
// Every row of every table, as text, in a stable order: two databases with equal dumps hold the same data.
QMap<QString, QStringList> dump(Session& s)
{
    // Keyed by lowercased table name; each value is that table's rows, one string per row.
    QMap<QString, QStringList> out;
    for (const QString& t : s.userTables()) {
        QStringList rows;
        for (const QSqlRecord& r : s.rows(QStringLiteral("select * from ") + t)) {
            QStringList f;
            for (int i = 0; i < r.count(); ++i) {
                const QVariant v = r.value(i);
                // Field names are lowercased and byte arrays hex-encoded, so every value compares
                // as plain text in the form name=value.
                f << r.fieldName(i).toLower() + QLatin1Char('=')
                        + (v.metaType().id() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                       : fieldText(v));
            }
            rows << f.join(QLatin1Char('|'));
        }
        // Sorting makes the result independent of the order the rows come back in.
        rows.sort();
        out.insert(t.toLower(), rows);
    }
    return out;
}

// The recorded backup day lives in vname1 of the schoolname row.
QString marker(Session& s) { return VarSet::value(s, QStringLiteral("schoolname"), QStringLiteral("vname1")); }


// The confirmation question a backup asks before it writes anything.
const QString kQuestion = QStringLiteral("开始备份   备份需要一段时间！请暂停操作电脑，直到弹出完成提醒！ ");
// The SQL Server success text, which names no file.
const QString kDone = QStringLiteral("数据库备份成功！已经保存到你的数据服务器，请注意异地保存数据！。");
}  // namespace

TEST(BackupNames, StampIsYearMonthDayHourMinuteMonth)
{
    struct Case {
        QDateTime at;
        const char* stamp;
    };
    // The date is zero-padded, while hour, minute and month are appended unpadded. For example,
    // 2010-05-12 09:07 gives 20100512 + 9 + 7 + 5 = 20100512975, and midnight on 2023-12-01 gives
    // 20231201 + 0 + 0 + 12.
    const QList<Case> cases{
        {QDateTime(QDate(2010, 5, 12), QTime(9, 7, 33)), "20100512975"},
        {QDateTime(QDate(2023, 12, 1), QTime(0, 0)), "202312010012"},
        {QDateTime(QDate(2024, 11, 30), QTime(23, 59, 59)), "20241130235911"},
        // Without leading zeros 01:23 and 12:03 read alike.
        {QDateTime(QDate(2024, 3, 4), QTime(1, 23)), "202403041233"},
        {QDateTime(QDate(2024, 3, 4), QTime(12, 3)), "202403041233"},
        // Seconds play no part: one minute, one name.
        {QDateTime(QDate(2024, 3, 4), QTime(12, 3, 59)), "202403041233"},
    };
    for (const Case& c : cases) {
        // The file name is the fixed prefix followed by the stamp.
        EXPECT_EQ(backupStamp(c.at), QString::fromLatin1(c.stamp)) << c.stamp;
        EXPECT_EQ(backupFileName(c.at), QStringLiteral("学校OA数据备份-") + QString::fromLatin1(c.stamp));
    }
}

// The file keeps the school's name and gets the extension its format needs; the message says where it went,
// except on SQL Server, where the file is on the database server as it always was.
TEST(BackupNames, ExtensionAndMessageFollowTheEngine)
{
    // The extension follows the engine: .db for SQLite, .dump for PostgreSQL and none for SQL
    // Server.
    const QDateTime at(QDate(2010, 5, 12), QTime(9, 7));
    struct Case {
        Engine engine;
        const char* name;
    } cases[] = {
        {Engine::SQLite, "学校OA数据备份-20100512975.db"},
        {Engine::PostgreSQL, "学校OA数据备份-20100512975.dump"},
        {Engine::SqlServer, "学校OA数据备份-20100512975"},
    };
    for (const Case& c : cases) EXPECT_EQ(backupFileName(at, c.engine), QString::fromUtf8(c.name));
    // For SQL Server the message is always kDone, whatever the path.
    EXPECT_EQ(backupDoneMessage(Engine::SqlServer, QStringLiteral("d:\\x")), kDone);
    const QString file = QStringLiteral("/备份/学校OA数据备份-20100512975.db");
    const QString m = backupDoneMessage(Engine::SQLite, file);
    // Other engines name the native path and show how to restore it with --restore "path".
    EXPECT_TRUE(m.startsWith(QStringLiteral("数据库备份成功！已经保存到 ") + QDir::toNativeSeparators(file))) << m.toStdString();
    EXPECT_FALSE(m.contains(QStringLiteral("数据服务器")));
    EXPECT_TRUE(m.contains(QStringLiteral("--restore \"") + QDir::toNativeSeparators(file) + QLatin1Char('"')));
}

TEST(BackupNames, DayNumberCountsFromThe30thOfDecember1899Rounded)
{
    struct Case {
        QDateTime at;
        qint64 day;
    };
    // Days since 1899-12-30, rounded half to even. 2010-05-12 09:07 is 40310.38 and gives 40310;
    // 12:00:01 is just over 40310.5 and gives 40311; 12:00 exactly is 40310.5 and goes to the even
    // 40310; 2010-05-13 12:00 is 40311.5 and gives 40312.
    const QList<Case> cases{
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0},
        {QDateTime(QDate(2010, 5, 12), QTime(9, 7)), 40310},
        {QDateTime(QDate(2010, 5, 12), QTime(12, 0, 1)), 40311},
        {QDateTime(QDate(2010, 5, 12), QTime(12, 0)), 40310},   // a tie goes to the even day
        {QDateTime(QDate(2010, 5, 13), QTime(12, 0)), 40312},
    };
    for (const Case& c : cases) EXPECT_EQ(backupDayNumber(c.at), c.day) << c.at.toString(Qt::ISODate).toStdString();
}

TEST(BackupNames, SqlServerStatementAcceptsOnlyTheListedDrives)
{
    const QDateTime at(QDate(2010, 5, 12), QTime(9, 7));
    // An accepted drive is lowercased (A: becomes a:\), and the file is the stamp name without an
    // extension.
    EXPECT_EQ(sqlServerBackupStatement(QStringLiteral("d:"), at),
              QStringLiteral("BACKUP DATABASE [VEzevOZ] TO DISK ='d:\\学校OA数据备份-20100512975' with init"));
    EXPECT_EQ(sqlServerBackupStatement(QStringLiteral("A:"), at),
              QStringLiteral("BACKUP DATABASE [VEzevOZ] TO DISK ='a:\\学校OA数据备份-20100512975' with init"));
    // Anything but a bare drive letter with a colon is refused: paths, a trailing backslash,
    // quotes, UNC shares, the empty string, and a letter that is not in the list.
    for (const char* bad : {"j:", "d", "d:\\", "d:\\backup", "d:' --", "\\\\server\\share", ""})
        EXPECT_FALSE(sqlServerBackupStatement(QString::fromLatin1(bad), at).has_value()) << bad;
    // Exactly nine drives are offered.
    EXPECT_EQ(backupDrives().size(), 9);
}

class BackupTest : public EngineTest {};

// The demo school backed up by the command line, restored elsewhere by the command line: every table's rows
// are equal, and the restored school passes the check.
TEST_P(BackupTest, BackupRestoresElsewhereToAnIdenticalDatabase)
{
    if (GetParam() == Engine::PostgreSQL
        && (QStandardPaths::findExecutable(QStringLiteral("pg_restore")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty()))
        GTEST_SKIP() << "pg_restore or psql is not installed";
    SchoolDatabase db(GetParam(), true);
    Session& s = db.session();
    const auto before = dump(s);
    ASSERT_FALSE(before.value(QStringLiteral("students")).isEmpty());
    QTemporaryDir folder;
    // runCli runs the command line in its own process and returns its exit code, stdout and
    // stderr.
    const CliResult backedUp = runCli({QStringLiteral("--database"), databaseArg(db.url()), QStringLiteral("--backup"), folder.path()});
    ASSERT_EQ(backedUp.rc, 0) << backedUp.err.toStdString();
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);   // no leftovers
    const QString file = QDir(folder.path()).filePath(files.first());
    EXPECT_TRUE(files.first().startsWith(QStringLiteral("学校OA数据备份-")));
    EXPECT_TRUE(files.first().endsWith(GetParam() == Engine::SQLite ? QStringLiteral(".db") : QStringLiteral(".dump")));
    // The command line prints the written file's native path.
    EXPECT_TRUE(backedUp.out.contains(QDir::toNativeSeparators(file))) << backedUp.out.toStdString();
    const auto marked = dump(s);   // the backup's day is recorded after the copy was made

    // Work goes on after the backup; the restored database is the one of the backup's moment.
    s.exec(QStringLiteral("delete from students"));
    QTemporaryDir elsewhere;
    // PostgreSQL restores into a separate empty test database; SQLite restores into a new file
    // path.
    std::unique_ptr<TestDatabase> pgTarget;
    QString target;
    if (GetParam() == Engine::SQLite) {
        target = QStringLiteral("sqlite:") + elsewhere.filePath(QStringLiteral("restored.db"));
    } else {
        pgTarget = std::make_unique<TestDatabase>(GetParam());
        target = databaseArg(pgTarget->url());
    }
    const CliResult restored = runCli({QStringLiteral("--database"), target, QStringLiteral("--restore"), file});
    ASSERT_EQ(restored.rc, 0) << restored.err.toStdString();

    auto t = GetParam() == Engine::SQLite ? Session::open(*ConnectionUrl::parse(target)) : pgTarget->open();
    auto after = dump(*t);
    // varset is dropped from both sides before comparing every other table row for row.
    auto want = marked;
    // The marker row is written once the copy is made, so the copy holds the day before it.
    want.remove(QStringLiteral("varset"));
    after.remove(QStringLiteral("varset"));
    EXPECT_TRUE(after == want);
    // Only the varset row count is compared: the restored varset must have as many rows as it had
    // before the backup.
    EXPECT_EQ(dump(*t).value(QStringLiteral("varset")).size(), before.value(QStringLiteral("varset")).size());
    // Both sides hold the same set of tables.
    EXPECT_EQ(after.keys(), want.keys());
    // The restored school must pass the command line's own check.
    const CliResult verified = runCli({QStringLiteral("--database"), target, QStringLiteral("--verify")});
    EXPECT_EQ(verified.rc, 0) << verified.out.toStdString();

    // A second restore over a school is refused, and with --replace goes through.
    t->exec(QStringLiteral("delete from students"));
    t.reset();
    const CliResult refused = runCli({QStringLiteral("--database"), target, QStringLiteral("--restore"), file});
    // Exit code 1, with a message saying the target is not empty.
    EXPECT_EQ(refused.rc, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("不是空的"))) << refused.err.toStdString();
    const CliResult replaced = runCli({QStringLiteral("--database"), target, QStringLiteral("--restore"), file, QStringLiteral("--replace")});
    ASSERT_EQ(replaced.rc, 0) << replaced.err.toStdString();
    t = GetParam() == Engine::SQLite ? Session::open(*ConnectionUrl::parse(target)) : pgTarget->open();
    // With --replace, the students are back exactly as they were before the backup.
    EXPECT_EQ(dump(*t).value(QStringLiteral("students")), before.value(QStringLiteral("students")));
}

TEST_P(BackupTest, RestoreRefusesWhatIsNoBackupOfThisEngine)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.db"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a backup at all");
    f.close();
    TestDatabase db(GetParam());
    const QString target = GetParam() == Engine::SQLite ? QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("t.db")) : databaseArg(db.url());
    struct Case {
        QString file;
        const char* expect;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.db")), "备份文件不存在"},
        {junk, GetParam() == Engine::SQLite ? "不是 SQLite 数据库的备份" : "pg_restore"},
    };
    for (const Case& c : cases) {
        const CliResult r = runCli({QStringLiteral("--database"), target, QStringLiteral("--restore"), c.file});
        EXPECT_EQ(r.rc, 1) << c.expect;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.expect))) << r.err.toStdString();
    }
    // A refused restore leaves no trace: SQLite creates no target file, and the PostgreSQL target
    // gets no tables.
    if (GetParam() == Engine::SQLite) EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("t.db"))));
    else EXPECT_TRUE(db.session().userTables().isEmpty());
}

TEST_P(BackupTest, MarkerRecordsTheServerDayOnlyAfterSuccess)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    // Seeds the marker with 100 so that any change to it can be seen.
    s.exec(QStringLiteral("insert into varset(name, vid, vname, vname1) values('schoolname', 1, '实验中学', '100')"));
    QTemporaryDir folder;

    // Declined: nothing happens.
    {
        ScriptedPrompter p;
        p.answer(false);
        // Declining the question returns false after showing only that question, writes no file
        // and leaves the marker at 100.
        EXPECT_FALSE(BackupService(s, p).backup(folder.path()));
        EXPECT_EQ(p.texts(), QStringList{kQuestion});
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
        EXPECT_EQ(marker(s), QStringLiteral("100"));
    }
    // Done: the day of the server clock.
    const qint64 dayBefore = backupDayNumber(s.serverNow());
    ScriptedPrompter p;
    p.answer(true);
    ASSERT_TRUE(BackupService(s, p).backup(folder.path()));
    EXPECT_TRUE(p.lastText().startsWith(QStringLiteral("数据库备份成功！已经保存到 ")));
    const qint64 dayAfter = backupDayNumber(s.serverNow());
    const qint64 day = marker(s).toLongLong();
    EXPECT_TRUE(day == dayBefore || day == dayAfter) << marker(s).toStdString();
    // The school's name in vname stays as it was.
    EXPECT_EQ(VarSet::value(s, QStringLiteral("schoolname")), QStringLiteral("实验中学"));
}

TEST_P(BackupTest, MissingFolderOrProgramLeavesTheDatabaseAsItWas)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    s.exec(QStringLiteral("insert into varset(name, vid, vname, vname1) values('schoolname', 1, '实验中学', '100')"));
    const auto before = dump(s);
    QTemporaryDir parent;
    const QString missing = parent.filePath(QStringLiteral("没有这个文件夹"));
    {
        ScriptedPrompter p;
        p.answer(true);
        EXPECT_FALSE(BackupService(s, p).backup(missing));
        // A missing folder is reported alone, with the caption 错误 and before any question; no
        // folder is created and no data changes.
        EXPECT_EQ(p.texts(), QStringList{QStringLiteral("备份文件夹不存在：") + QDir::toNativeSeparators(missing)});
        EXPECT_EQ(p.shown().first().caption, QStringLiteral("错误"));
        EXPECT_FALSE(QFile::exists(missing));
        EXPECT_TRUE(dump(s) == before);
    }
    if (GetParam() == Engine::PostgreSQL) {
        // pg_dump not installed.
        ScriptedPrompter p;
        p.answer(true);
        BackupService b(s, p);
        // Points setPgDump at a path where no program exists.
        b.setPgDump(parent.filePath(QStringLiteral("pg_dump")));
        EXPECT_FALSE(b.backup(parent.path()));
        // Only one message, the not-found one, so the program is looked for before the question is
        // asked.
        ASSERT_EQ(p.shown().size(), 1);
        EXPECT_TRUE(p.lastText().startsWith(QStringLiteral("没有找到 pg_dump"))) << p.lastText().toStdString();

        // pg_dump that fails: its own words are shown, and no half-written file stays.
        const QString fake = parent.filePath(QStringLiteral("failing_pg_dump"));
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // A script that writes a pg_dump-style error to stderr and exits with 1.
        script.write("#!/bin/sh\necho 'pg_dump: error: connection refused' >&2\nexit 1\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ScriptedPrompter p2;
        p2.answer(true);
        BackupService failing(s, p2);
        failing.setPgDump(fake);
        EXPECT_FALSE(failing.backup(parent.path()));
        // The question and then the script's stderr text, word for word.
        EXPECT_EQ(p2.texts(), (QStringList{kQuestion, QStringLiteral("pg_dump: error: connection refused")}));
        // No file with the backup prefix remains in the folder.
        EXPECT_EQ(QDir(parent.path()).entryList({QStringLiteral("学校OA数据备份-*")}, QDir::Files), QStringList());
        EXPECT_TRUE(dump(s) == before);
    }
}

TEST_P(BackupTest, SameMinuteReplacesTheEarlierFile)
{
    SchoolDatabase db(GetParam());
    Session& s = db.session();
    QTemporaryDir folder;
    // Stale files under this minute's and the next minute's names: whichever the backup takes, it replaces.
    const QDateTime now = s.serverNow();
    for (const QDateTime& t : {now, now.addSecs(60)}) {
        QFile stale(QDir(folder.path()).filePath(backupFileName(t, GetParam())));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("old backup");
    }
    ScriptedPrompter p;
    p.answer(true);
    BackupService b(s, p);
    ASSERT_TRUE(b.backup(folder.path())) << p.texts().join(QLatin1Char('\n')).toStdString();
    QFile written(b.lastFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file holds a real backup, longer than 100 bytes and not the stale content.
    EXPECT_GT(written.size(), 100);
    EXPECT_NE(written.readAll(), QByteArray("old backup"));
    // No *.part file is left in the folder after the backup.
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
}

TEST_P(BackupTest, SchoolRowIsMadeWhenMissingAndOldLayoutsAreLeftAlone)
{
    QTemporaryDir folder;
    {
        // No schoolname row: one is made for the day rather than a row without a name.
        SchoolDatabase db(GetParam());
        Session& s = db.session();
        s.exec(QStringLiteral("delete from varset where name='schoolname'"));
        ScriptedPrompter p;
        p.answer(true);
        ASSERT_TRUE(BackupService(s, p).backup(folder.path()));
        EXPECT_FALSE(marker(s).isEmpty());
        // No row without a name appears, and exactly one schoolname row exists.
        EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from varset where name is null")).toInt(), 0);
        EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from varset where name='schoolname'")).toInt(), 1);
    }
    {
        // Before the first upgrade there is no vname1 to record the day in: the backup still counts.
        TestDatabase db(GetParam());
        // Only the base tables exist, as before any upgrade.
        UpgradeEngine::createBaseTables(db.session());
        const auto before = dump(db.session());
        QTemporaryDir other;
        ScriptedPrompter p;
        p.answer(true);
        BackupService b(db.session(), p);
        ASSERT_TRUE(b.backup(other.path())) << p.texts().join(QLatin1Char('\n')).toStdString();
        // The same two messages as a normal backup, the question and the done message, with no
        // error about the marker.
        EXPECT_EQ(p.texts(), (QStringList{kQuestion, backupDoneMessage(GetParam(), b.lastFile())}));
        // Nothing in the database changes.
        EXPECT_TRUE(dump(db.session()) == before);
    }
}

TEST_P(BackupTest, WindowBacksUpAndMovesToTheUpgradePage)
{
    SchoolDatabase db(GetParam());
    const ConnectionUrl u = db.url();
    QTemporaryDir folder;
    ScriptedPrompter p;
    TForm1 f(p);
    // SQLite is entered as sqlite:path; other engines are entered in their display form, and
    // PostgreSQL also needs the user and password.
    child<QLineEdit>(f, "EditServerIP")->setText(u.engine == Engine::SQLite ? QStringLiteral("sqlite:") + u.path : u.display());
    if (u.engine == Engine::PostgreSQL) {
        child<QLineEdit>(f, "EditUser")->setText(u.user);
        child<QLineEdit>(f, "EditPassword")->setText(u.password);
    }
    child<QPushButton>(f, "ButtonConnect")->click();
    ASSERT_TRUE(child<QPushButton>(f, "ButtonBackup")->isEnabled());
    // Drops the messages shown while connecting, so the checks below see only the backup's own.
    p.clear();
    // Away from Windows the backup of these engines goes to a folder, the home folder unless chosen.
#ifndef Q_OS_WIN
    EXPECT_FALSE(f.usesDriveList());
    EXPECT_EQ(child<QLineEdit>(f, "EditFolder")->text(), QDir::toNativeSeparators(QDir::homePath()));
#endif
    // Queues the folder that the folder dialog will return.
    p.answer(folder.path());
    child<QPushButton>(f, "ButtonFolder")->click();
    EXPECT_EQ(child<QLineEdit>(f, "EditFolder")->text(), QDir::toNativeSeparators(folder.path()));

    // A folder that is not there: the message, page 2 stays.
    child<QLineEdit>(f, "EditFolder")->setText(folder.filePath(QStringLiteral("gone")));
    child<QPushButton>(f, "ButtonBackup")->click();
    ASSERT_TRUE(waitIdle(f));
    // Index 1 is page 2, which stays open after the error.
    EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 1);
    EXPECT_TRUE(p.lastText().startsWith(QStringLiteral("备份文件夹不存在：")));

    child<QLineEdit>(f, "EditFolder")->setText(folder.path());
    p.clear();
    p.answer(true);
    child<QPushButton>(f, "ButtonBackup")->click();
    ASSERT_TRUE(waitIdle(f));
    // Index 2 is the upgrade page that a successful backup moves to.
    EXPECT_EQ(child<QTabWidget>(f, "PageControl1")->currentIndex(), 2);
    const QStringList written = QDir(folder.path()).entryList({QStringLiteral("学校OA数据备份-*")}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    // The message says where the file is and how it is restored.
    EXPECT_EQ(p.texts(), (QStringList{kQuestion, backupDoneMessage(GetParam(), QDir(folder.path()).filePath(written.first()))}));
    EXPECT_TRUE(p.lastText().contains(QStringLiteral("--restore")));
    // The backup recorded its day.
    EXPECT_FALSE(marker(db.session()).isEmpty());
}

// Page 2 restores a backup over the connected school only after asking (default No), and connects again.
TEST_P(BackupTest, WindowRestoresABackupAfterAsking)
{
    if (GetParam() == Engine::PostgreSQL
        && (QStandardPaths::findExecutable(QStringLiteral("pg_restore")).isEmpty() || QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty()))
        GTEST_SKIP() << "pg_restore or psql is not installed";
    SchoolDatabase db(GetParam(), true);
    QTemporaryDir folder;
    QString file;
    {
        ScriptedPrompter p;
        p.answer(true);
        BackupService b(db.session(), p);
        ASSERT_TRUE(b.backup(folder.path())) << p.texts().join(QLatin1Char('\n')).toStdString();
        file = b.lastFile();
    }
    // Keeps the students rows as backed up, then empties the table so the restore has something
    // visible to bring back.
    const QStringList students = dump(db.session()).value(QStringLiteral("students"));
    db.session().exec(QStringLiteral("delete from students"));

    const ConnectionUrl u = db.url();
    ScriptedPrompter p;
    TForm1 f(p);
    child<QLineEdit>(f, "EditServerIP")->setText(u.engine == Engine::SQLite ? QStringLiteral("sqlite:") + u.path : u.display());
    if (u.engine == Engine::PostgreSQL) {
        child<QLineEdit>(f, "EditUser")->setText(u.user);
        child<QLineEdit>(f, "EditPassword")->setText(u.password);
    }
    child<QPushButton>(f, "ButtonConnect")->click();
    ASSERT_TRUE(child<QPushButton>(f, "ButtonRestore")->isEnabled());

    // Declined (no answer: the default): nothing happens.
    p.clear();
    // Only the file is answered; the question gets no answer, so its default No applies.
    p.answer(file);
    child<QPushButton>(f, "ButtonRestore")->click();
    // Two prompts are recorded, the last of them the question, whose default is No.
    ASSERT_EQ(p.shown().size(), 2);
    EXPECT_EQ(p.shown().last().kind, Shown::Question);
    EXPECT_FALSE(p.shown().last().yesIsDefault);
    EXPECT_TRUE(p.lastText().contains(QDir::toNativeSeparators(file)));
    // A fresh session shows students still empty, so nothing was restored.
    EXPECT_TRUE(db.open()->rows(QStringLiteral("select * from students")).isEmpty());

    p.clear();
    // Answers the file choice and then Yes to the question.
    p.answer(file).answer(true);
    child<QPushButton>(f, "ButtonRestore")->click();
    // The completion message names the native file path and the school's display URL.
    EXPECT_TRUE(p.wasShown(QStringLiteral("恢复完成：%1 已经恢复到 %2。").arg(QDir::toNativeSeparators(file), u.display())))
        << p.texts().join(QLatin1Char('\n')).toStdString();
    // After the restore the window is connected again and the upgrade button is enabled.
    EXPECT_TRUE(f.service().connected());
    EXPECT_TRUE(child<QPushButton>(f, "ButtonUpgrade")->isEnabled());
    auto fresh = db.open();
    // The students match the rows saved at backup time.
    EXPECT_EQ(dump(*fresh).value(QStringLiteral("students")), students);
}

OA_INSTANTIATE_ENGINES(BackupTest);
