/*
 * Reads, switches on and switches off the entry that starts a program at login, in one of three
 * stores chosen by store(): the Windows Run registry key, the desktop_ settings when
 * OA_DESKTOP_SETTINGS is set, or an XDG autostart file otherwise. value() reports the program the
 * entry starts, enable() writes it and disable() removes it; each switches on store() first, so
 * all three use the same store. In the XDG case the user's own file under the config home
 * overrides a file installed in XDG_CONFIG_DIRS, so when such a file exists, disabling writes a
 * hidden entry of the user's own instead of deleting anything.
 */
#include "lantern/settings/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace oa::lantern {

namespace {
// The Run key of the local machine; the entry's value is named QXoa.
const char* const kRunKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN";

// Exec= of a desktop entry: the path quoted, with the characters desktop entries reserve escaped.
QString execLine(const QString& program)
{
    QString q = program;
    // Backslashes are escaped first so the backslashes added for the other characters are not
    // doubled: C:\a$b becomes "C:\\a\$b".
    for (const char* c : {"\\", "\"", "`", "$"}) q.replace(QLatin1String(c), QLatin1Char('\\') + QLatin1String(c));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Declared ahead because programOfEntry uses it.
QString programOfExec(QString exec);

// What an entry file says: the program it starts, empty when there is none or the entry is switched off.
QString programOfEntry(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    bool hidden = false;
    QString program;
    // When a file has several Exec= lines, the last one wins; either switch-off line hides the
    // entry wherever it appears.
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String("Exec="))) program = programOfExec(line.mid(5));
        if (line == QLatin1String("Hidden=true") || line == QLatin1String("X-GNOME-Autostart-enabled=false")) hidden = true;
    }
    return hidden ? QString() : program;
}

QString programOfExec(QString exec)
{
    exec = exec.trimmed();
    // An unquoted Exec= gives its first space-separated word: "lantern --min" gives "lantern".
    if (!exec.startsWith(QLatin1Char('"'))) return exec.section(QLatin1Char(' '), 0, 0);
    QString out;
    for (int i = 1; i < exec.size(); ++i) {
        // A backslash keeps the next character, undoing execLine; an unescaped quote ends the
        // path, and a missing closing quote takes the rest of the line.
        if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size()) out += exec[++i];
        else if (exec[i] == QLatin1Char('"')) break;
        else out += exec[i];
    }
    return out;
}
}  // namespace

Autostart::Store Autostart::store() const
{
    // Any non-empty OA_DESKTOP_SETTINGS takes precedence over the platform's own store.
    if (!qEnvironmentVariableIsEmpty("OA_DESKTOP_SETTINGS")) return Store::Desktop;
#ifdef Q_OS_WIN
    return Store::Registry;
#else
    return Store::Xdg;
#endif
}

QString Autostart::thisProgram() { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }

QString Autostart::xdgEntryPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME falls back to ~/.config.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("autostart/lantern.desktop"));
}

QString Autostart::location() const
{
    switch (store()) {
    case Store::Registry: return QString::fromLatin1(kRunKey) + QStringLiteral("\\QXoa");
    case Store::Desktop: return desktop_.location() + QStringLiteral(" [Run/QXoa]");
    case Store::Xdg: break;
    }
    return xdgEntryPath();
}

QString Autostart::value() const
{
    switch (store()) {
    case Store::Registry: return QSettings(QString::fromLatin1(kRunKey), QSettings::NativeFormat).value(QStringLiteral("QXoa")).toString();
    case Store::Desktop: return desktop_.value(QStringLiteral("Run/QXoa"));
    case Store::Xdg: break;
    }
    // The user's own entry, switched on or off, overrides the one the package installed for everyone.
    const QString own = xdgEntryPath();
    // A user file that exists but is hidden reads as empty, so it also hides the system entry.
    if (QFileInfo::exists(own)) return programOfEntry(own);
    const QString system = systemEntryPath();
    return system.isEmpty() ? QString() : programOfEntry(system);
}

QString Autostart::systemEntryPath()
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // Without XDG_CONFIG_DIRS only /etc/xdg is searched.
    if (dirs.isEmpty()) dirs = QStringLiteral("/etc/xdg");
    // The first listed directory that holds the entry wins; relative paths are skipped.
    for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(d)) continue;
        const QString path = QDir(d).filePath(QStringLiteral("autostart/lantern.desktop"));
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

bool Autostart::enable(const QString& program)
{
    switch (store()) {
    case Store::Registry: {
        QSettings run(QString::fromLatin1(kRunKey), QSettings::NativeFormat);
        run.setValue(QStringLiteral("QXoa"), program);
        run.sync();
        // Success is judged by the status after sync, so a failed registry write returns false.
        return run.status() == QSettings::NoError;
    }
    case Store::Desktop:
        desktop_.setValue(QStringLiteral("Run/QXoa"), program);
        return desktop_.sync();
    case Store::Xdg: break;
    }
    const QString path = xdgEntryPath();
    // The autostart directory may not exist yet in a fresh config home.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // QSaveFile replaces the file only on commit, so a failed write leaves the old entry in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Lantern\nComment=学校OA小助手\nExec=%1\n"
                                         "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
                              .arg(execLine(program));
    f.write(entry.toUtf8());
    return f.commit();
}

bool Autostart::disable()
{
    switch (store()) {
    case Store::Registry: {
        QSettings run(QString::fromLatin1(kRunKey), QSettings::NativeFormat);
        run.remove(QStringLiteral("QXoa"));
        run.sync();
        return run.status() == QSettings::NoError;
    }
    case Store::Desktop:
        desktop_.remove(QStringLiteral("Run/QXoa"));
        return desktop_.sync();
    case Store::Xdg: break;
    }
    const QString path = xdgEntryPath();
    // Without an installed entry, removing the user's file is enough; a file that is already gone
    // counts as success.
    if (systemEntryPath().isEmpty()) return !QFileInfo::exists(path) || QFile::remove(path);
    // The installed package starts Lantern for everyone; only an entry of the user's own marked hidden stops
    // it for this user.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The Exec= here is never used to start anything: Hidden=true makes value() read this entry as
    // empty.
    f.write(QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Lantern\nExec=lantern\nHidden=true\n"));
    return f.commit();
}

}  // namespace oa::lantern
