// A file dialog opened on the folder that holds the SQLite database must not open the database's files: on
// Linux closing any descriptor of a file drops every POSIX lock the process holds on it, and with them the
// locks SQLite relies on to share the database with other programs.
#include "TestDb.h"

#include "common/ui/DialogPrompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace oa;

namespace {

// The POSIX locks this process holds on a file, from /proc/locks.
int locksHeldOn(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    const QString inode = QStringLiteral(":%1 ").arg(qulonglong(st.st_ino));
    const QString pid = QStringLiteral(" %1 ").arg(::getpid());
    QFile f(QStringLiteral("/proc/locks"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString l = QString::fromLatin1(line) + QLatin1Char(' ');
        if (l.contains(QLatin1String("POSIX")) && l.contains(pid) && l.contains(inode)) ++n;
    }
    return n;
}

// Answers the next dialog once it has listed its folder.
void closeDialogSoon(bool folder)
{
    QTimer::singleShot(1500, [folder] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* fd = qobject_cast<QFileDialog*>(w)) d = fd;
        }
        if (d) d->reject();
        (void)folder;
    });
}

int countFromAnotherProcess(const QString& db)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, QStringLiteral("select count(*) from t;")});
    if (!p.waitForFinished(10000)) return -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
}

}  // namespace

TEST(DialogLocksTest, OpeningAFileDialogOnTheDatabasesFolderKeepsSQLitesLocks)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) GTEST_SKIP() << "sqlite3 is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("school.db"));
    ConnectionUrl url;
    url.engine = Engine::SQLite;
    url.path = path;
    auto s = Session::open(url);
    s->execRaw(QStringLiteral("create table t (x integer)"));
    s->execRaw(QStringLiteral("insert into t values (1)"));
    const int before = locksHeldOn(path + QStringLiteral("-shm"));
    ASSERT_GT(before, 0) << "SQLite holds a lock on the shared-memory file while the database is open";

    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    DialogPrompter prompter;
    closeDialogSoon(false);
    EXPECT_TRUE(prompter.openFile(QStringLiteral("打开"), QStringLiteral("All files (*)")).isEmpty());
    closeDialogSoon(true);
    EXPECT_TRUE(prompter.folder(QStringLiteral("选择文件夹")).isEmpty());
    closeDialogSoon(false);
    EXPECT_TRUE(prompter.saveFile(QStringLiteral("保存"), QStringLiteral("All files (*)"), QStringLiteral("x.xlsx")).isEmpty());
    QDir::setCurrent(cwd);

    EXPECT_EQ(locksHeldOn(path + QStringLiteral("-shm")), before);
    // What this program saves, another program sees at once.
    s->execRaw(QStringLiteral("insert into t values (2)"));
    EXPECT_EQ(countFromAnotherProcess(path), 2);
    EXPECT_EQ(s->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}
