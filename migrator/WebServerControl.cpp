/*
 * Launches the web server's stop or start command and does not wait for it. command() takes the
 * line from the [WebServer] section of the settings file, read as raw text by rawIniValue, and
 * falls back to iisreset on Windows and to nothing elsewhere. run() splits that line into a
 * program and its arguments, starts it detached, and reports an empty line or a failed start
 * through the Prompter. stepCaption() builds the wizard's label from the same lookup, and every
 * lookup reads the file again.
 */
#include "WebServerControl.h"

#include "common/db/ConnectionSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QFile>
#include <QTextStream>

namespace oa {

namespace {
// Maps the action to both the settings key and the iisreset switch. Any value other than Stop
// gives "start".
QString key(WebServerControl::Action a)
{
    return a == WebServerControl::Action::Stop ? QStringLiteral("stop") : QStringLiteral("start");
}

// The value as written. QSettings would take the quotes out of a value and split it at commas, and a
// command line needs both kept ("C:/Program Files/Apache/bin/httpd.exe" -k stop).
QString rawIniValue(const QString& path, const QString& section, const QString& name)
{
    QFile f(path);
    // An unreadable file counts as a missing key, so command() falls back exactly as it does for
    // an absent entry.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&f);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Each header decides whether the keys after it count, so a later header for another
            // section ends the match. Section names compare case-insensitively.
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // The test eq > 0 skips lines with no '=' and lines with an empty name. The first matching
        // key wins, and everything after the first '=' is kept, so "stop = a=b" yields "a=b".
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

bool startDetached(const QString& program, const QStringList& args)
{
    QProcess proc;
    proc.setProgram(program);
    proc.setArguments(args);
#ifdef Q_OS_WIN
    // No console window flashes up for the command.
    proc.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) { a->flags |= 0x08000000; /* CREATE_NO_WINDOW */ });
#endif
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    // True only means the process was launched. Its exit code is never seen.
    return proc.startDetached();
}
}  // namespace

WebServerControl::WebServerControl(Prompter& p, QString settingsPath)
    : p_(p), settingsPath_(ConnectionSettings::effectivePath(settingsPath))
{
}

QString WebServerControl::command(Action a) const
{
    // A configured key wins even on Windows, so IIS can be replaced. Without one, Windows gets for
    // example "iisreset /stop".
    const QString configured = rawIniValue(settingsPath_, QStringLiteral("WebServer"), key(a));
    if (!configured.isEmpty()) return configured;
#ifdef Q_OS_WIN
    return QStringLiteral("iisreset /") + key(a);
#else
    return {};
#endif
}

QString WebServerControl::stepCaption(Action a) const
{
    const bool stop = a == Action::Stop;
#ifdef Q_OS_WIN
    if (rawIniValue(settingsPath_, QStringLiteral("WebServer"), key(a)).isEmpty())
        return stop ? QStringLiteral("1、请点击右边【停止】，停止IIS服务") : QStringLiteral("3、请点击右边【启动】，启动IIS服务");
#endif
    // Elsewhere there is no IIS: say which command of the settings file the button runs.
    const QString line = command(a);
    const QString what = line.isEmpty() ? QStringLiteral("设置文件 [WebServer] 中没有 %1 命令").arg(key(a)) : line;
    return stop ? QStringLiteral("1、请点击右边【停止】，停止网站服务（%1）").arg(what)
                : QStringLiteral("3、请点击右边【启动】，启动网站服务（%1）").arg(what);
}

bool WebServerControl::run(Action a)
{
    const QString line = command(a);
    if (line.isEmpty()) {
        p_.message(QString(), QString::fromUtf8(kCommandFailed) + QStringLiteral("：设置文件 ")
                       + QDir::toNativeSeparators(settingsPath_) + QStringLiteral(" 的 [WebServer] 中没有 ") + key(a)
                       + QStringLiteral(" 命令"),
                   Prompter::Icon::Error);
        return false;
    }
    // splitCommand honours quotes. For example, "systemctl stop apache2" gives the program
    // "systemctl" and the arguments ["stop", "apache2"].
    QStringList parts = QProcess::splitCommand(line);
    const QString program = parts.isEmpty() ? QString() : parts.takeFirst();
    // A line that splits into nothing, or into an empty first part, is reported the same way as a
    // process that would not start.
    if (program.isEmpty() || !startDetached(program, parts)) {
        p_.message(QString(), QString::fromUtf8(kCommandFailed), Prompter::Icon::Error);
        return false;
    }
    return true;
}

}  // namespace oa
