// The database password stays out of SQL, messages and the process list; a mistyped URL is an error.
#include "TestDb.h"

#include "common/db/ConnectionSettings.h"
#include "common/db/HeadlessOpen.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oa;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }

void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
}  // namespace

TEST(DbSecrets, ASchemaIsAPlainNameOrRefused)
{
    QString why;
    EXPECT_FALSE(ConnectionUrl::parse(u("postgresql://u:p@h/db?schema=public\";create table public.pwned(x int);--"), &why));
    EXPECT_TRUE(why.contains(u("schema"))) << why.toStdString();
    EXPECT_FALSE(ConnectionUrl::parse(u("postgresql://u:p@h/db?schema=a%22b"), &why));
    const auto ok = ConnectionUrl::parse(u("postgresql://u:p@h/db?schema=t_42"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->schema, u("t_42"));
}

TEST(DbSecrets, MessagesNeverShowThePassword)
{
    struct Case {
        const char* url;
    };
    for (const char* bad : {"postgresql://zembra:S3cretPw@host:port/db", "postgresql://zembra:S3cretPw@/db",
                            "postgres://zembra:S3cretPw@ho st/db"}) {
        QString why;
        EXPECT_FALSE(ConnectionUrl::parse(u(bad), &why)) << bad;
        EXPECT_FALSE(why.contains(u("S3cretPw"))) << why.toStdString();
    }
    EXPECT_EQ(maskedUrl(u("postgresql://zembra:S3cretPw@db.school:5433/VEZevOZ")), u("postgresql://zembra:***@db.school:5433/VEZevOZ"));
    EXPECT_EQ(maskedUrl(u("postgresql://db.school/VEZevOZ")), u("postgresql://db.school/VEZevOZ"));
}

// A slip in "postgresql://" must not make the text a SQL Server host name, password and all.
TEST(DbSecrets, AMistypedUrlIsNotAServerName)
{
    for (const char* bad : {"postgresql//zembra:S3cretPw@host/VEZevOZ", "postgresql:/host/db", "postgres:host",
                            "zembra:S3cretPw@host", "sqlite/tmp/x.db"}) {
        QString why;
        EXPECT_FALSE(ConnectionUrl::parse(u(bad), &why)) << bad;
        EXPECT_FALSE(why.contains(u("S3cretPw"))) << why.toStdString();
    }
    for (const char* good : {"192.168.100.1", "server,1433", "server\\SQLEXPRESS"}) {
        const auto url = ConnectionUrl::parse(u(good));
        ASSERT_TRUE(url) << good;
        EXPECT_EQ(url->engine, Engine::SqlServer);
    }
}

TEST(DbSecrets, PasswordSourcesInOrder)
{
    QTemporaryDir dir;
    const QString pwFile = dir.filePath(u("pw"));
    writeFile(pwFile, "fromFile\n");
    const QString pgpass = dir.filePath(u("pgpass"));
    writeFile(pgpass, "# comment\nother:*:*:*:wrong\ndb.school:5433:VEZevOZ:zembra:from\\:pgpass\n*:*:*:*:anyHost\n");
    qputenv("PGPASSFILE", pgpass.toUtf8());
    qunsetenv("PGPASSWORD");
    const ConnectionUrl url = *ConnectionUrl::parse(u("postgresql://zembra@db.school:5433/VEZevOZ"));
    const QString key = Enc(u("fromKey"));
    QString why;

    HeadlessTarget t;
    EXPECT_EQ(headlessPassword(t, url, key, &why), u("from:pgpass"));
    EXPECT_EQ(headlessPassword(t, *ConnectionUrl::parse(u("postgresql://zembra@elsewhere/VEZevOZ")), key, &why), u("anyHost"));
    qputenv("PGPASSWORD", "fromEnv");
    EXPECT_EQ(headlessPassword(t, url, key, &why), u("fromEnv"));
    t.passwordFile = pwFile;
    EXPECT_EQ(headlessPassword(t, url, key, &why), u("fromFile"));
    EXPECT_EQ(headlessPassword(t, *ConnectionUrl::parse(u("postgresql://zembra:inUrl@db.school/VEZevOZ")), key, &why), u("inUrl"));
    t.password = u("typed");
    EXPECT_EQ(headlessPassword(t, url, key, &why), u("typed"));
    EXPECT_TRUE(why.isEmpty());

    // Without any of them: the settings file's key, else the default key.
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", dir.filePath(u("none")).toUtf8());
    HeadlessTarget plain;
    EXPECT_EQ(headlessPassword(plain, url, key, &why), u("fromKey"));
    EXPECT_EQ(headlessPassword(plain, url, QString(), &why), Dec(QString::fromLatin1(kDefaultEncipheredKey)));
    plain.passwordFile = dir.filePath(u("missing"));
    headlessPassword(plain, url, key, &why);
    EXPECT_TRUE(why.contains(u("密码文件"))) << why.toStdString();
    qunsetenv("PGPASSFILE");
}
