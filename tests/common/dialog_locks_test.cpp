// A file dialog opened on the folder that holds the SQLite database must not open the database's files: on
// Linux closing any descriptor of a file drops every POSIX lock the process holds on it, and with them the
// locks SQLite relies on to share the database with other programs.
#include "TestDb.h"

#include "common/ui/DialogPrompter.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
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

// Answers the next dialog once it has had a second to list its folder. The dialog is looked for until it
// shows: on a busy machine it can take longer to come up than any fixed delay, and one left open would hang
// the test.
void closeDialogSoon()
{
    auto* poll = new QTimer;
    auto shown = std::make_shared<QElapsedTimer>();
    QObject::connect(poll, &QTimer::timeout, [poll, shown] {
        QFileDialog* d = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) d = fd;
        if (!d) return;
        if (!shown->isValid()) shown->start();
        if (shown->elapsed() < 1000) return;
        d->reject();
        poll->stop();
        poll->deleteLater();
    });
    poll->start(50);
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

    // Every file function of the prompter, each opened on the database's folder and closed once it has
    // listed the folder's files.
    struct Case {
        const char* name;
        std::function<bool(DialogPrompter&)> cancelled;
    };
    const Case cases[] = {
        {"openFile", [](DialogPrompter& p) { return p.openFile(QStringLiteral("打开"), QStringLiteral("All files (*)")).isEmpty(); }},
        {"folder", [](DialogPrompter& p) { return p.folder(QStringLiteral("选择文件夹")).isEmpty(); }},
        {"saveFile",
         [](DialogPrompter& p) { return p.saveFile(QStringLiteral("保存"), QStringLiteral("All files (*)"), QStringLiteral("x.xlsx")).isEmpty(); }},
        {"openFiles", [](DialogPrompter& p) { return p.openFiles(QStringLiteral("选择图片"), QStringLiteral("图片 (*.jpg *.png);;All files (*)")).isEmpty(); }},
        {"saveFileAs",
         [](DialogPrompter& p) {
             int chosen = -1;
             const bool none = p.saveFileAs(QStringLiteral("另存为"), {QStringLiteral("Excel (*.xlsx)"), QStringLiteral("All files (*)")},
                                            QStringLiteral("x.xlsx"), &chosen).isEmpty();
             return none && chosen == 0;
         }},
    };
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    DialogPrompter prompter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeDialogSoon();
        EXPECT_TRUE(c.cancelled(prompter));
        EXPECT_EQ(locksHeldOn(path + QStringLiteral("-shm")), before);
    }
    QDir::setCurrent(cwd);

    EXPECT_EQ(locksHeldOn(path + QStringLiteral("-shm")), before);
    // What this program saves, another program sees at once.
    s->execRaw(QStringLiteral("insert into t values (2)"));
    EXPECT_EQ(countFromAnotherProcess(path), 2);
    EXPECT_EQ(s->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// Qt's file dialogs, its default icon provider and a content-sniffing type lookup open the files they list.
// The programs reach them only through the one place that sets them up to name files by their names.
TEST(DialogLocksTest, ProductCodeOpensFileDialogsOnlyThroughThePrompter)
{
    const QDir root(QStringLiteral(OA_FIXTURES_DIR "/../.."));
    ASSERT_TRUE(root.exists(QStringLiteral("common/ui/DialogPrompter.cpp")));
    const QStringList allowed = {QStringLiteral("common/ui/DialogPrompter.cpp"), QStringLiteral("common/ui/DialogPrompter.h")};
    const QStringList forbidden = {QStringLiteral("QFileDialog::get"), QStringLiteral("QFileDialog "), QStringLiteral("new QFileDialog"),
                                   QStringLiteral("QFileIconProvider"), QStringLiteral("QMimeDatabase")};
    QStringList offenders;
    for (const char* folder : {"common", "registrar", "lantern", "migrator", "tools"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString rel = root.relativeFilePath(file);
            if (allowed.contains(rel)) continue;
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (const QString& word : forbidden)
                if (text.contains(word)) offenders << rel + QStringLiteral(": ") + word;
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}
