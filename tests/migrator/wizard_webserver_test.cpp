/*
 * Tests WebServerControl, which reads stop and start command lines from the [WebServer] section of
 * a settings file, runs them when asked, and reports any failure through the prompter as a 执行失败
 * error. On Windows, with no file, the commands default to iisreset. TForm1 accepts the same
 * settings path, so page 4's captions and its Stop and Start buttons are checked against the
 * configured commands. writeSettings builds the file each test reads.
 */
#include "QtPrinters.h"
#include "TForm1.h"
#include "support/WindowChild.h"
#include "WebServerControl.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace oa;

namespace {
// A [Server] section comes before [WebServer], so the given lines are read as keys of the later
// section. Returns the path for WebServerControl or TForm1 to read.
QString writeSettings(const QTemporaryDir& dir, const QByteArray& webServerSection)
{
    const QString path = dir.filePath(QStringLiteral("zembraWebOA.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("[Server]\nOADataServer=127.0.0.1\n\n[WebServer]\n" + webServerSection);
    return path;
}
}  // namespace

TEST(WebServerControl, CommandsComeFromTheSettingsFile)
{
    QTemporaryDir dir;
    // The start value holds quotes and a comma, to show the whole value after = is kept as one
    // line.
    const QString path = writeSettings(dir, "stop=systemctl stop apache2\nstart=sh -c \"echo a, b\"\n");
    ScriptedPrompter p;
    WebServerControl c(p, path);
    EXPECT_EQ(c.command(WebServerControl::Action::Stop), QStringLiteral("systemctl stop apache2"));
    // Quotes and commas stay as written: it is one command line.
    EXPECT_EQ(c.command(WebServerControl::Action::Start), QStringLiteral("sh -c \"echo a, b\""));
}

#ifndef Q_OS_WIN
TEST(WebServerControl, StartsTheCommandOrSaysItFailed)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("stopped"));
    // The marker path is quoted inside the command; the start command names a program that does
    // not exist.
    const QString path = writeSettings(dir, "stop=touch \"" + marker.toUtf8() + "\"\nstart=/nonexistent/apachectl start\n");
    ScriptedPrompter p;
    WebServerControl c(p, path);
    // stop returns true once the process is launched, without waiting for it, so the loop below
    // polls up to 200 × 10 ms, two seconds, for the marker file.
    EXPECT_TRUE(c.stop());
    EXPECT_TRUE(p.shown().isEmpty());
    // Started, not waited for.
    for (int i = 0; i < 200 && !QFile::exists(marker); ++i) QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(marker));

    // A command that cannot be launched returns false and shows exactly one message.
    EXPECT_FALSE(c.start());
    ASSERT_EQ(p.shown().size(), 1);
    EXPECT_EQ(p.shown().first().text, QStringLiteral("执行失败"));
    // A failure is an error, not a notice.
    EXPECT_EQ(p.shown().first().icon, Prompter::Icon::Error);
}

TEST(WebServerControl, PageFourNamesTheCommandsItWillRun)
{
    QTemporaryDir dir;
    ScriptedPrompter p;
    // Only stop is configured, so the start caption must say no start command is set, naming no
    // IIS.
    TForm1 f(p, writeSettings(dir, "stop=systemctl stop apache2\n"));
    const auto* stop = f.findChild<QLabel*>(QStringLiteral("LabelStop"));
    const auto* start = f.findChild<QLabel*>(QStringLiteral("LabelStart"));
    ASSERT_TRUE(stop && start);
    EXPECT_EQ(stop->text(), QStringLiteral("1、请点击右边【停止】，停止网站服务（systemctl stop apache2）"));
    EXPECT_FALSE(start->text().contains(QStringLiteral("IIS")));
    EXPECT_TRUE(start->text().contains(QStringLiteral("没有 start 命令")));
}

TEST(WebServerControl, NoCommandConfiguredSaysWhereToPutIt)
{
    QTemporaryDir dir;
    // An empty [WebServer] section: no command, and stop fails with a message naming the section
    // and the missing key.
    const QString path = writeSettings(dir, "");
    ScriptedPrompter p;
    WebServerControl c(p, path);
    EXPECT_TRUE(c.command(WebServerControl::Action::Stop).isEmpty());
    EXPECT_FALSE(c.stop());
    ASSERT_EQ(p.shown().size(), 1);
    EXPECT_TRUE(p.lastText().startsWith(QStringLiteral("执行失败")));
    EXPECT_TRUE(p.lastText().contains(QStringLiteral("[WebServer]")));
    EXPECT_TRUE(p.lastText().contains(QStringLiteral("stop")));

    // A settings file that does not exist reads the same.
    ScriptedPrompter p2;
    // A settings path that does not exist fails the same way as an empty section.
    EXPECT_FALSE(WebServerControl(p2, dir.filePath(QStringLiteral("none.ini"))).start());
    EXPECT_TRUE(p2.lastText().startsWith(QStringLiteral("执行失败")));
}

TEST(WebServerControl, WindowButtonsRunTheCommands)
{
    QTemporaryDir dir;
    const QString path = writeSettings(dir, "stop=/nonexistent/stop-web\nstart=/nonexistent/start-web\n");
    ScriptedPrompter p;
    TForm1 f(p, path);
    // Each button runs its command, and each launch failure adds one message.
    oa::test::child<QPushButton>(f, "ButtonStop")->click();
    oa::test::child<QPushButton>(f, "ButtonStart")->click();
    EXPECT_EQ(p.texts(), (QStringList{QStringLiteral("执行失败"), QStringLiteral("执行失败")}));
}
#else
// With no settings file on Windows, both commands fall back to iisreset with /stop and /start.
TEST(WebServerControl, WindowsUsesIisresetUnlessConfigured)
{
    QTemporaryDir dir;
    ScriptedPrompter p;
    WebServerControl c(p, dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(c.command(WebServerControl::Action::Stop), QStringLiteral("iisreset /stop"));
    EXPECT_EQ(c.command(WebServerControl::Action::Start), QStringLiteral("iisreset /start"));
}
#endif
