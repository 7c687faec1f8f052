#include "common/db/ConnectionSettings.h"
#include "common/db/Engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "QtPrinters.h"
#include <gtest/gtest.h>

using namespace oa;

TEST(Dec, DefaultKeyGivesTheWizardsDefaultPassword)
{
    EXPECT_EQ(Dec(QString::fromLatin1(kDefaultEncipheredKey)), QStringLiteral("50715071"));
}

TEST(Dec, PairsAndOddDigits)
{
    struct Case { const char* in; const char* out; } cases[] = {
        {"", ""},
        {"5", ""},                                  // fewer than two characters
        {"5C", "5"},
        {"5C0", "5"},                               // odd trailing digit ignored
        {"5c02d7e41f9a60b3", "50715071"},           // either case
        {"5C02D7E41F9A60B35C", "507150715"},        // the key table repeats every eight characters
    };
    for (const auto& c : cases) EXPECT_EQ(Dec(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(Dec, NonHexPairIsAnError)
{
    EXPECT_THROW(Dec(QStringLiteral("5CZZ")), DecError);
    EXPECT_THROW(Dec(QStringLiteral("G1")), DecError);
    EXPECT_THROW(Dec(QStringLiteral(" 5C")), DecError);
}

TEST(Dec, EncIsItsInverse)
{
    for (const QString& pw : {QStringLiteral("zembra"), QStringLiteral("p@ss;word}"), QStringLiteral("50715071")})
        EXPECT_EQ(Dec(Enc(pw)), pw);
}

TEST(ConnectionSettingsFile, MissingFileReadsEmpty)
{
    QTemporaryDir dir;
    ConnectionSettings s(dir.filePath(QStringLiteral("none/zembraWebOA.ini")));
    EXPECT_EQ(s.serverAddress(), QString());
    EXPECT_EQ(s.encipheredKey(), QString());
}

TEST(ConnectionSettingsFile, ValuesAreTrimmedOnReading)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zembraWebOA.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Server]\nOADataServer=  192.168.100.1  \npassword= 5C02D7E41F9A60B3 \n");
    f.close();
    ConnectionSettings s(path);
    EXPECT_EQ(s.serverAddress(), QStringLiteral("192.168.100.1"));
    EXPECT_EQ(s.encipheredKey(), QStringLiteral("5C02D7E41F9A60B3"));
}

TEST(ConnectionSettingsFile, WriteRecreatesAMissingFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("学校OA系统文件/zembraWebOA.ini"));
    ConnectionSettings s(path);
    ASSERT_TRUE(s.write(QStringLiteral("10.0.0.5"), QStringLiteral("5C02")));
    QDir(dir.filePath(QStringLiteral("学校OA系统文件"))).removeRecursively();
    ASSERT_TRUE(s.write(QStringLiteral("10.0.0.6"), QStringLiteral("5C02")));
    EXPECT_EQ(s.serverAddress(), QStringLiteral("10.0.0.6"));
}

TEST(ConnectionUrlParse, Forms)
{
    auto sq = ConnectionUrl::parse(QStringLiteral("sqlite:/tmp/school.db"));
    ASSERT_TRUE(sq);
    EXPECT_EQ(sq->engine, Engine::SQLite);
    EXPECT_EQ(sq->path, QStringLiteral("/tmp/school.db"));

    auto pg = ConnectionUrl::parse(QStringLiteral("postgresql://zembra:secret@db.school:5433/VEZevOZ"));
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->engine, Engine::PostgreSQL);
    EXPECT_EQ(pg->host, QStringLiteral("db.school"));
    EXPECT_EQ(pg->port, 5433);
    EXPECT_EQ(pg->user, QStringLiteral("zembra"));
    EXPECT_EQ(pg->password, QStringLiteral("secret"));
    EXPECT_TRUE(pg->hasPassword);
    EXPECT_EQ(pg->database, QStringLiteral("VEZevOZ"));
    EXPECT_FALSE(pg->display().contains(QStringLiteral("secret")));

    auto pgNoPw = ConnectionUrl::parse(QStringLiteral("postgresql://db.school"));
    ASSERT_TRUE(pgNoPw);
    EXPECT_FALSE(pgNoPw->hasPassword);

    auto ms = ConnectionUrl::parse(QStringLiteral(" 192.168.100.1 "));
    ASSERT_TRUE(ms);
    EXPECT_EQ(ms->engine, Engine::SqlServer);
    EXPECT_EQ(ms->host, QStringLiteral("192.168.100.1"));
}

TEST(ConnectionUrlParse, MalformedGivesAMessage)
{
    for (const char* bad : {"", "   ", "sqlite:", "postgresql://", "mysql://host/db", "192.168.1.1 extra",
                            "postgresql://u:p@host:port/db"}) {
        QString why;
        EXPECT_FALSE(ConnectionUrl::parse(QString::fromUtf8(bad), &why)) << bad;
        EXPECT_FALSE(why.isEmpty()) << bad;
    }
}
