#include "common/db/HeadlessOpen.h"

#include "common/db/ConnectionSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace oa {

QString pgpassLookup(const QString& file, const ConnectionUrl& url)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QString port = QString::number(url.port ? url.port : 5432);
    const QString db = url.database.isEmpty() ? QString::fromLatin1(kDatabaseCatalogue) : url.database;
    const QString user = url.user.isEmpty() ? QString::fromLatin1(kDatabaseLogin) : url.user;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // Fields are split at ':' not preceded by a backslash; "\\:" and "\\\\" stand for ':' and '\\'.
        QStringList fields{QString()};
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c == QLatin1Char('\\') && i + 1 < line.size()) fields.last() += line.at(++i);
            else if (c == QLatin1Char(':') && fields.size() < 5) fields << QString();
            else fields.last() += c;
        }
        if (fields.size() != 5) continue;
        auto match = [](const QString& pattern, const QString& value) { return pattern == QLatin1String("*") || pattern == value; };
        if (match(fields[0], url.host) && match(fields[1], port) && match(fields[2], db) && match(fields[3], user))
            return fields[4];
    }
    return {};
}

QString headlessPassword(const HeadlessTarget& t, const ConnectionUrl& url, const QString& settingsKey, QString* error)
{
    if (t.password) return *t.password;
    if (url.hasPassword) return url.password;
    if (!t.passwordFile.isEmpty()) {
        QFile f(t.passwordFile);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            if (error) *error = QStringLiteral("不能读取密码文件：") + t.passwordFile;
            return {};
        }
        return QString::fromUtf8(f.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    }
    if (url.engine == Engine::PostgreSQL) {
        if (qEnvironmentVariableIsSet("PGPASSWORD")) return qEnvironmentVariable("PGPASSWORD");
        QString file = qEnvironmentVariable("PGPASSFILE");
        if (file.isEmpty()) file = QDir::home().filePath(QStringLiteral(".pgpass"));
        const QString found = pgpassLookup(file, url);
        if (!found.isNull()) return found;
    }
    if (!settingsKey.isEmpty()) {
        try {
            return Dec(settingsKey);
        } catch (const DecError& e) {
            if (error) *error = QStringLiteral("数据库密匙错误：") + QString::fromUtf8(e.what());
            return {};
        }
    }
    return Dec(QString::fromLatin1(kDefaultEncipheredKey));
}

QString passwordHelp()
{
    return QStringLiteral(
        "密码不要写在 --database 的地址里（其他用户能在进程列表中看到）。密码依次取自：--password-file 文件的第一行、"
        "环境变量 PGPASSWORD、PostgreSQL 密码文件（PGPASSFILE 或 ~/.pgpass）、连接设置文件中的密匙。");
}

std::unique_ptr<Session> openHeadless(const HeadlessTarget& t, QTextStream& err)
{
    QString address = t.database;
    ConnectionSettings settings(ConnectionSettings::effectivePath(t.settingsPath));
    if (address.isEmpty()) {
        address = settings.serverAddress();
        if (address.isEmpty()) {
            err << "没有数据库地址：请用 --database URL，或在 " << settings.path() << " 中设置 OADataServer" << Qt::endl;
            return nullptr;
        }
    }
    QString why;
    const auto url = ConnectionUrl::parse(address, &why);
    if (!url) {
        err << why << Qt::endl;
        return nullptr;
    }
    const QString password = headlessPassword(t, *url, settings.encipheredKey(), &why);
    if (!why.isEmpty()) {
        err << why << "（" << settings.path() << "）" << Qt::endl;
        return nullptr;
    }
    if (url->engine == Engine::SQLite) {
        const QFileInfo file(url->path);
        if (!t.creating && !file.exists()) {
            err << "数据库文件不存在：" << url->path << Qt::endl;
            return nullptr;
        }
        // Two schools must never be mixed in one file.
        if (t.creating && file.exists() && file.size() > 0) {
            err << "数据库文件已经存在，不能重新创建：" << url->path << Qt::endl;
            return nullptr;
        }
    }
    try {
        return Session::open(*url, password);
    } catch (const DbError& e) {
        err << "连接失败：" << url->display() << "：" << e.message() << Qt::endl;
        return nullptr;
    }
}

}  // namespace oa
