#include "LoopbackGateway.h"
#include "TestDb.h"
#include "common/config/VarSet.h"
#include "common/sms/Sms.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QSettings>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::test;

// ---- encoding and the request line (no network, no database) ----

TEST(SmsEncoding, EveryByteIsPercentEncodedInUpperCase)
{
    struct Case {
        QString text;
        QByteArray encoded;
    };
    const Case cases[] = {
        {QStringLiteral("你好"), "%E4%BD%A0%E5%A5%BD"},
        {QStringLiteral("abc"), "%61%62%63"},
        {QStringLiteral("A1 &=%"), "%41%31%20%26%3D%25"},
        {QString(), ""},
        {QStringLiteral("津贴:300.5"), "%E6%B4%A5%E8%B4%B4%3A%33%30%30%2E%35"},
    };
    for (const Case& c : cases) EXPECT_EQ(smsEncodeText(c.text), c.encoded) << c.text.toStdString();
}

TEST(SmsEncoding, RequestTargetKeepsTheGatewaysKeysAndEncodesReservedCharacters)
{
    const QByteArray t = smsRequestTarget({QStringLiteral("school"), QStringLiteral("p&w=d?#")}, QStringLiteral("13800138000"),
                                          QStringLiteral("ab"));
    EXPECT_EQ(t, QByteArray("/sdkhttp/sendsms.aspx?reg=school&pwd=p%26w%3Dd%3F%23&sourceadd=&phone=13800138000&content=%61%62"));
    const QByteArray cn = smsRequestTarget({QStringLiteral("学校"), QString()}, QString(), QStringLiteral("你"));
    EXPECT_EQ(cn, QByteArray("/sdkhttp/sendsms.aspx?reg=%E5%AD%A6%E6%A0%A1&pwd=&sourceadd=&phone=&content=%E4%BD%A0"));
}

TEST(SmsEncoding, PhoneNumbers)
{
    for (const char* ok : {"", "13800138000", "+86 138-0013-8000", "(020) 1234567"})
        EXPECT_TRUE(smsPhoneUsable(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"138abc", "138&phone=1", "１３８", "张三", "138\n00"})
        EXPECT_FALSE(smsPhoneUsable(QString::fromUtf8(bad))) << bad;
}

TEST(SmsGatewayAddress, HostPortAndSettingsFile)
{
    EXPECT_EQ(SmsGateway(QStringLiteral("sms.example.com")).port(), 80);
    const SmsGateway g(QStringLiteral("http://10.0.0.5:8080/"));
    EXPECT_EQ(g.host(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(g.port(), 8080);
    EXPECT_EQ(g.timeoutMs(), SmsGateway::kDefaultTimeoutMs);

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("zembraWebOA.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Sms/Gateway"), QStringLiteral("gw.example.com:81"));
    }
    qunsetenv("OA_SMS_GATEWAY");
    const SmsGateway fromFile = SmsGateway::fromSettings(ini);
    EXPECT_EQ(fromFile.host(), QStringLiteral("gw.example.com"));
    EXPECT_EQ(fromFile.port(), 81);
    EXPECT_TRUE(SmsGateway::fromSettings(dir.filePath(QStringLiteral("missing.ini"))).host().isEmpty());
}

// ---- the exchange with a gateway ----

class SmsGatewayTest : public ::testing::Test {
protected:
    LoopbackGateway gw;
    SmsAccount account{QStringLiteral("acct"), QStringLiteral("pw")};
};

TEST_F(SmsGatewayTest, RequestLineIsWrittenByteExactAndTheAnswerReturnedUnparsed)
{
    gw.setAnswer("0,发送成功 ok");
    SmsGateway g(gw.address());
    EXPECT_EQ(SendSms(g, account, QStringLiteral("13800138000"), QStringLiteral("abc你好")), QStringLiteral("0,发送成功 ok"));
    ASSERT_EQ(gw.requestLines().size(), 1);
    const QByteArray expected =
        "POST /sdkhttp/sendsms.aspx?reg=acct&pwd=pw&sourceadd=&phone=13800138000&content=%61%62%63%E4%BD%A0%E5%A5%BD HTTP/1.1";
    EXPECT_EQ(gw.requestLines().first(), expected);
    EXPECT_EQ(g.lastRequestLine(), expected);
    EXPECT_TRUE(gw.requests().first().contains("\r\nHost: 127.0.0.1:")) << gw.requests().first().constData();
}

TEST_F(SmsGatewayTest, OneGatewayServesManyTextsAndChunkedAndGbkAnswersAreRead)
{
    SmsGateway g(gw.address());
    gw.setMode(LoopbackGateway::Mode::Chunked);
    gw.setAnswer("chunked answer");
    EXPECT_EQ(SendSms(g, account, QStringLiteral("1"), QStringLiteral("x")), QStringLiteral("chunked answer"));
    gw.setMode(LoopbackGateway::Mode::Answer);
    gw.setAnswer(QByteArray("\xb3\xc9\xb9\xa6"), "text/html; charset=gb2312");   // 成功 in GBK
    EXPECT_EQ(SendSms(g, account, QStringLiteral("2"), QStringLiteral("y")), QStringLiteral("成功"));
    EXPECT_EQ(gw.requestCount(), 2);
}

TEST_F(SmsGatewayTest, FailuresRaiseAClearMessageAndNothingCountsAsSent)
{
    struct Case {
        const char* name;
        LoopbackGateway::Mode mode;
        QString phone;
        QString expectedStart;
        int requests;
        SmsError::Kind kind;   // only a transport failure ends a run of texts
    };
    const Case cases[] = {
        {"garbage", LoopbackGateway::Mode::Garbage, QStringLiteral("1"), QStringLiteral("短信网关的回答无法识别"), 1, SmsError::Kind::Transport},
        {"http error", LoopbackGateway::Mode::HttpError, QStringLiteral("1"), QStringLiteral("短信网关回答 HTTP 500"), 1, SmsError::Kind::Answer},
        {"closed without answer", LoopbackGateway::Mode::Close, QStringLiteral("1"), QStringLiteral("短信网关的回答无法识别"), 1, SmsError::Kind::Transport},
        {"letters in the phone", LoopbackGateway::Mode::Answer, QStringLiteral("1380013800a"), QStringLiteral("手机号码不正确：1380013800a"), 0, SmsError::Kind::Number},
    };
    for (const Case& c : cases) {
        gw.clear();
        gw.setMode(c.mode);
        gw.setAnswer("server fault");
        SmsGateway g(gw.address(), 3000);
        try {
            SendSms(g, account, c.phone, QStringLiteral("x"));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const SmsError& e) {
            EXPECT_TRUE(e.message().startsWith(c.expectedStart)) << c.name << ": " << e.message().toStdString();
            EXPECT_EQ(e.kind(), c.kind) << c.name;
        }
        EXPECT_EQ(gw.requestCount(), c.requests) << c.name;
    }
}

TEST_F(SmsGatewayTest, ALongAnswerIsStillTheGatewaysAnswerShownShortened)
{
    // A 10 MB answer is an HTTP answer: its beginning is shown, not "not an HTTP answer".
    const QByteArray big = "0,ok " + QByteArray(10 * 1024 * 1024, 'x');
    for (const auto mode : {LoopbackGateway::Mode::Answer, LoopbackGateway::Mode::Chunked}) {
        gw.clear();
        gw.setMode(mode);
        gw.setAnswer(big);
        SmsGateway g(gw.address(), 5000);
        try {
            const QString answer = SendSms(g, account, QStringLiteral("1"), QStringLiteral("x"));
            EXPECT_TRUE(answer.startsWith(QStringLiteral("0,ok xxx"))) << answer.left(40).toStdString();
            EXPECT_LE(answer.size(), SmsGateway::kMaxAnswerShown + 40);
            EXPECT_TRUE(answer.contains(QStringLiteral("…"))) << answer.right(40).toStdString();
        } catch (const SmsError& e) {
            ADD_FAILURE() << int(mode) << ": " << e.message().toStdString();
        }
    }
    gw.setMode(LoopbackGateway::Mode::Answer);
    gw.setAnswer("short");
    SmsGateway g(gw.address(), 3000);
    EXPECT_EQ(SendSms(g, account, QStringLiteral("1"), QStringLiteral("x")), QStringLiteral("short"));
}

TEST_F(SmsGatewayTest, ASilentGatewayTimesOutWithinTheBound)
{
    gw.setMode(LoopbackGateway::Mode::Hang);
    SmsGateway g(gw.address(), 300);
    QElapsedTimer t;
    t.start();
    try {
        SendSms(g, account, QStringLiteral("1"), QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const SmsError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("短信网关在1秒内没有回答"));
    }
    EXPECT_LT(t.elapsed(), 5000);   // bounded, not the gateway's mercy
}

TEST_F(SmsGatewayTest, ASlowGatewayWithinTheBoundIsWaitedFor)
{
    gw.setDelayMs(150);
    gw.setAnswer("late but fine");
    SmsGateway g(gw.address(), 3000);
    EXPECT_EQ(SendSms(g, account, QStringLiteral("1"), QStringLiteral("x")), QStringLiteral("late but fine"));
}

TEST(SmsGatewayErrors, ClosedPortAndNoHost)
{
    SmsGateway closed(QStringLiteral("127.0.0.1:%1").arg(LoopbackGateway::closedPort()), 3000);
    try {
        SendSms(closed, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const SmsError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法连接短信网关 127.0.0.1:"))) << e.message().toStdString();
    }
    SmsGateway none;
    EXPECT_THROW(SendSms(none, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("x")), SmsError);
}

// ---- configuration rows and the ledger ----

class SmsDbTest : public EngineTest {
protected:
    void SetUp() override { db = std::make_unique<SchoolDatabase>(GetParam()); }
    Session& s() { return db->session(); }
    std::unique_ptr<SchoolDatabase> db;
};

TEST_P(SmsDbTest, ModuleSwitchFollowsTheVarsetRow)
{
    EXPECT_TRUE(VarSet::moduleOn(s(), kSmsModule));   // seeded, vname1 not "不使用"
    s().exec(QStringLiteral("update varset set vname1='不使用' where name='选用系统模块' and vname='手机短信'"));
    EXPECT_FALSE(VarSet::moduleOn(s(), kSmsModule));
    s().exec(QStringLiteral("update varset set vname1='使用' where name='选用系统模块' and vname='手机短信'"));
    EXPECT_TRUE(VarSet::moduleOn(s(), kSmsModule));
    s().exec(QStringLiteral("delete from varset where name='选用系统模块' and vname='手机短信'"));
    EXPECT_TRUE(VarSet::moduleOn(s(), kSmsModule));   // a missing row counts as on
}

TEST_P(SmsDbTest, AccountComesFromTheFirstRow)
{
    s().exec(QStringLiteral("update varset set vname='acct01', vname1='secret' where name='发送短信账号'"));
    const SmsAccount a = LoadSmsAccount(s());
    EXPECT_EQ(a.account, QStringLiteral("acct01"));
    EXPECT_EQ(a.password, QStringLiteral("secret"));
    s().exec(QStringLiteral("delete from varset where name='发送短信账号'"));
    EXPECT_TRUE(LoadSmsAccount(s()).account.isEmpty());
}

TEST_P(SmsDbTest, LedgerRowCarriesOriginServerTimeAndServerAddress)
{
    const QDateTime when(QDate(2026, 9, 10), QTime(8, 15, 30));
    RecordSmsSend(s(), QStringLiteral("李四"), QString::fromUtf8(kSmsOriginPayroll), when,
                  QStringLiteral("postgresql://db.school.example:5432"));
    const auto r = s().rows(QStringLiteral("select * from duanxinCount"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(fieldText(r[0].value(QStringLiteral("发送人"))), QStringLiteral("李四"));
    EXPECT_EQ(fieldText(r[0].value(QStringLiteral("数量"))), QStringLiteral("1"));
    EXPECT_EQ(fieldText(r[0].value(QStringLiteral("类型"))), QStringLiteral("工资短信"));
    EXPECT_EQ(toDateTime(r[0].value(QStringLiteral("发送时间"))), when);
    EXPECT_EQ(fieldText(r[0].value(QStringLiteral("发送IP"))), QStringLiteral("db.school.example"));
}

// 发送IP is the database server's address, whatever form the connection settings hold it in.
TEST(SmsLedgerAddress, IsTheServersHostNotTheConnectionText)
{
    struct Case {
        const char* given;
        const char* recorded;
    };
    const Case cases[] = {
        {"postgresql://127.0.0.1:5432/school", "127.0.0.1"},
        {"postgresql://oa:secret@db.school.example/VEZevOZ", "db.school.example"},
        {"sqlite:/var/lib/school-oa/school.db", "127.0.0.1"},
        {"192.168.100.1", "192.168.100.1"},
        {"  10.0.0.7 ", "10.0.0.7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(smsLedgerAddress(QString::fromLatin1(c.given)), QString::fromLatin1(c.recorded)) << c.given;
}

OA_INSTANTIATE_ENGINES(SmsDbTest);
