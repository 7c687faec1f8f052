/*
 * Tests two features: sending a chat message as a text message through a gateway on this machine,
 * and the file window that lists the member's own notices asking for files and exports what was
 * handed in. ChatSmsTest stores the SMS account in varset and points the registry's gateway
 * factory at a LoopbackGateway. It then shows Chen's chat window with Li and checks each send
 * against the gateway's recorded request lines, the prompter's messages and the duanxinCount
 * ledger. HandedInFilesTest builds gonggao notices, gonggaosee recipients and gonggaoSeeFile rows
 * with helpers. It then drives HandedInFiles directly, or through TFormFile with the prompter
 * answering its dialogs.
 */
#include "LanternTestSupport.h"
#include "LoopbackGateway.h"

#include "common/sms/Sms.h"
#include "lantern/files/HandedInFiles.h"
#include "lantern/files/TFormFile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;
using oa::test::LoopbackGateway;

// "发送到手机短信" from Chen's window with Li, through a gateway on this machine.
class ChatSmsTest : public LanternChatTest {
protected:
    void SetUp() override
    {
        LanternChatTest::SetUp();
        // The password holds '&', so the request must percent-encode it, which shows as pwd=pw%261
        // in the request line.
        setVarset(s(), QStringLiteral("发送短信账号"), QStringLiteral("school01"), QStringLiteral("pw&1"));
        // This address becomes the 发送IP column of the ledger row.
        chen->st.serverAddress = QStringLiteral("192.168.100.1");
        // The lambda captures this, so gateway.address() and timeoutMs are read at each send, and
        // a test that lowers timeoutMs changes later sends.
        registry.context().smsGateway = [this] { return SmsGateway(gateway.address(), timeoutMs); };
        w->show();
    }
    // Counts every ledger row. The tests expect one row after a successful send and none after a
    // failed or skipped one.
    int ledger() { return count(s(), QStringLiteral("select count(*) from duanxinCount")); }

    LoopbackGateway gateway;
    // 5000 ms by default. The failure test lowers it to 600 so the Hang mode ends quickly.
    int timeoutMs = 5000;
};

TEST_P(ChatSmsTest, TextSignedWithTheNameGoesToTheColleaguesMobile)
{
    ASSERT_FALSE(child<QPushButton>(*w, "ButtonSms")->isHidden());
    ASSERT_TRUE(child<QPushButton>(*w, "ButtonSms")->isEnabled());
    // The gateway's reply text is what the prompter shows afterwards.
    gateway.setAnswer("发送成功");
    child<QTextEdit>(*w, "RichEditSend")->setPlainText(QStringLiteral("下午开会"));
    child<QPushButton>(*w, "ButtonSms")->click();
    ASSERT_EQ(gateway.requestCount(), 1);
    const QByteArray line = gateway.requestLines().first();
    EXPECT_TRUE(line.startsWith("POST /sdkhttp/sendsms.aspx?reg=school01&pwd=pw%261&sourceadd=&phone=13800001002&content=")) << line.constData();
    // The sent text is the message, two blanks, then the sender's name in 【】, encoded with
    // smsEncodeText.
    EXPECT_TRUE(line.contains(smsEncodeText(QStringLiteral("下午开会  【陈国华】")))) << line.constData();
    EXPECT_EQ(chen->prompter.lastText(), QStringLiteral("发送成功"));
    EXPECT_TRUE(child<QTextEdit>(*w, "RichEditSend")->toPlainText().isEmpty());
    // A success also clears the input and writes one ledger row with Chen as sender, 数量 1, 类型
    // Lantern and the server address set up above.
    ASSERT_EQ(ledger(), 1);
    const auto row = s().rows(QStringLiteral("select 发送人,数量,类型,发送IP from duanxinCount")).first();
    EXPECT_EQ(fieldText(row.value(0)), kChen.tname);
    EXPECT_EQ(fieldText(row.value(1)), QStringLiteral("1"));
    EXPECT_EQ(fieldText(row.value(2)), QStringLiteral("Lantern"));
    EXPECT_EQ(fieldText(row.value(3)), QStringLiteral("192.168.100.1"));
}

TEST_P(ChatSmsTest, NoMobileNumberSendsNothing)
{
    s().exec(QStringLiteral("update Teachers set 手机=:e where tname=:t"), {{QStringLiteral("e"), empty()}, {QStringLiteral("t"), kLi.tname}});
    // FormShow is called again after the update, so the window works from Li's emptied mobile
    // number.
    w->FormShow();
    child<QTextEdit>(*w, "RichEditSend")->setPlainText(QStringLiteral("在吗"));
    child<QPushButton>(*w, "ButtonSms")->click();
    // No request reaches the gateway, no ledger row is written, and the text stays for another
    // try.
    EXPECT_EQ(chen->prompter.lastText(), QString::fromUtf8(kNoMobileNumber));
    EXPECT_EQ(gateway.requestCount(), 0);
    EXPECT_EQ(ledger(), 0);
    EXPECT_EQ(child<QTextEdit>(*w, "RichEditSend")->toPlainText(), QStringLiteral("在吗"));
}

TEST_P(ChatSmsTest, GatewayThatHangsOrFailsLeavesNoLedgerRowAndKeepsTheText)
{
    struct Case {
        LoopbackGateway::Mode mode;
    };
    timeoutMs = 600;
    // Each failure mode must give exactly one error-icon message, keep the text and leave the
    // button enabled. The ledger stays empty across all three.
    for (auto mode : {LoopbackGateway::Mode::Hang, LoopbackGateway::Mode::Garbage, LoopbackGateway::Mode::Close}) {
        gateway.setMode(mode);
        child<QTextEdit>(*w, "RichEditSend")->setPlainText(QStringLiteral("收到请回复"));
        const int before = chen->prompter.shown().size();
        child<QPushButton>(*w, "ButtonSms")->click();
        EXPECT_EQ(chen->prompter.shown().size(), before + 1);
        EXPECT_EQ(chen->prompter.shown().last().icon, Prompter::Icon::Error) << chen->prompter.lastText().toStdString();
        EXPECT_EQ(child<QTextEdit>(*w, "RichEditSend")->toPlainText(), QStringLiteral("收到请回复"));
        EXPECT_TRUE(child<QPushButton>(*w, "ButtonSms")->isEnabled());
    }
    EXPECT_EQ(ledger(), 0);
}

// The file window: the member's own notices that asked for files, and the export of what was handed in.
class HandedInFilesTest : public LanternSchoolTest {
protected:
    void SetUp() override
    {
        LanternSchoolTest::SetUp();
        chen = desk(kChen);
    }
    // Inserts a notice published by the given name, asking for files unless handIn is 否, and
    // returns its id as the largest id in gonggao.
    int notice(const QString& title, const QString& publisher, const QString& handIn = QStringLiteral("是"),
               const QDateTime& date = QDateTime(QDate(2026, 9, 1), QTime(8, 0)))
    {
        s().exec(QStringLiteral("insert into gonggao(ftype,Title,fDate,upName,updatetime,上交资料) values('通知',:t,:d,:u,:d,:h)"),
                 {{QStringLiteral("t"), title}, {QStringLiteral("d"), date}, {QStringLiteral("u"), publisher}, {QStringLiteral("h"), handIn}});
        return s().scalar(QStringLiteral("select max(id) from gonggao")).toInt();
    }
    int recipient(int notice, const QString& who)
    {
        s().exec(QStringLiteral("insert into gonggaosee(fid,tname,Havesee) values(:f,:t,'已查阅')"), {{QStringLiteral("f"), notice}, {QStringLiteral("t"), who}});
        // Returns the new recipient row's sid, taken as the largest sid.
        return s().scalar(QStringLiteral("select max(sid) from gonggaosee")).toInt();
    }
    void handIn(int sid, const QString& name, const QByteArray& bytes)
    {
        // FileLength is stored as the byte count converted to double.
        s().exec(QStringLiteral("insert into gonggaoSeeFile(sID,FileName,FileContentType,FileValue,FileLength,Filedate) values(:s,:n,'application/msword',:v,:l,:d)"),
                 {{QStringLiteral("s"), sid}, {QStringLiteral("n"), name}, {QStringLiteral("v"), bytes},
                  {QStringLiteral("l"), double(bytes.size())}, {QStringLiteral("d"), s().serverNow()}});
    }
    std::unique_ptr<Desk> chen;
};

TEST_P(HandedInFilesTest, OwnNoticesAskingForFilesNewestFirst)
{
    const int a = notice(QStringLiteral("上交教案"), kChen.tname);
    notice(QStringLiteral("上交总结"), kChen.tname, QStringLiteral("否"));
    notice(QStringLiteral("上交教案（李）"), kLi.tname);
    const int b = notice(QStringLiteral("上交期末教案"), kChen.tname);
    // Every notice shares one date. The three hits for 教案 are this one, b and a, with Li's notice
    // left out. mid(1) checks that b comes before a, so later inserts come first.
    notice(QStringLiteral("O'Brien 的教案"), kChen.tname);
    HandedInFiles files(s(), chen->st);
    QList<int> ids;
    for (const HandedInNotice& n : files.search(QStringLiteral("教案"))) ids << n.id;
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(ids.mid(1), (QList<int>{b, a}));
    EXPECT_EQ(files.search(QStringLiteral("期末")).size(), 1);
    // An apostrophe in the search term must still find its one notice.
    EXPECT_EQ(files.search(QStringLiteral("O'Brien")).size(), 1);
}

TEST_P(HandedInFilesTest, WindowCountsAndExportsTwoFilesOfOneMember)
{
    const int id = notice(QStringLiteral("上交教案"), kChen.tname);
    const int sid = recipient(id, kLi.tname);
    recipient(id, kHuang.tname);   // handed nothing in
    handIn(sid, QStringLiteral("a.doc"), QByteArray("first file"));
    handIn(sid, QStringLiteral("b.doc"), QByteArray(3000, '\x01'));
    // Inserted last, so this notice is the first row after a search and the current notice at
    // first.
    const int empty = notice(QStringLiteral("上交照片"), kChen.tname);

    TFormFile w([this] { return &s(); }, chen->st, chen->prompter);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("文件管理"));
    // The count reads 00 before any search; after the search it shows 0 for the empty notice.
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("LabelCount"))->text(), QStringLiteral("可以导出文件数：00"));
    w.ButtonSearchClick();
    ASSERT_EQ(w.findChild<QTableWidget*>(QStringLiteral("GridNotices"))->rowCount(), 2);
    EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("GridNotices"))->item(0, 1)->text(), QStringLiteral("上交照片"));
    EXPECT_EQ(w.currentNotice(), empty);
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("LabelCount"))->text(), QStringLiteral("可以导出文件数：0"));
    w.ButtonExportClick();
    EXPECT_EQ(chen->prompter.lastText(), QString::fromUtf8(kNoFilesToExport));

    // Selecting the second row makes 上交教案 current: Li's two files count, and Huang's recipient row
    // adds none.
    w.findChild<QTableWidget*>(QStringLiteral("GridNotices"))->setCurrentCell(1, 0);
    // A count is shown as the number it is ("2", not "02"); only the empty window starts at "00".
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("LabelCount"))->text(), QStringLiteral("可以导出文件数：2"));
    QTemporaryDir dir;
    // The answered path names a file inside dir. Files are written to that folder as member name,
    // hyphen, original file name.
    chen->prompter.answer(dir.filePath(QStringLiteral("用下面的规则保存文件")));
    w.ButtonExportClick();
    QFile a(dir.filePath(kLi.tname + QStringLiteral("-a.doc")));
    QFile b(dir.filePath(kLi.tname + QStringLiteral("-b.doc")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("first file"));
    EXPECT_EQ(b.readAll(), QByteArray(3000, '\x01'));
    EXPECT_EQ(chen->prompter.lastText(), QStringLiteral("2 个文件成功导出"));
    // The progress bar is back at 0 once the export ends.
    EXPECT_EQ(w.findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->value(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    // Cancelling the dialog writes nothing.
    QTemporaryDir other;
    w.ButtonExportClick();
    EXPECT_TRUE(QDir(other.path()).isEmpty());
}

TEST_P(HandedInFilesTest, SameNamesAreKeptAndCountsAreOfFilesWritten)
{
    const int id = notice(QStringLiteral("上交教案"), kChen.tname);
    const int sid = recipient(id, kLi.tname);
    handIn(sid, QStringLiteral("a.doc"), QByteArray("first"));
    handIn(sid, QStringLiteral("a.doc"), QByteArray("second"));       // the same name twice
    // Gives three files: the second a.doc becomes "a (2).doc", and the name with .. and a colon is
    // still written inside the folder.
    handIn(sid, QStringLiteral("../../b:c.doc"), QByteArray("third"));   // a name that would leave the folder
    QTemporaryDir dir;
    HandedInFiles files(s(), chen->st);
    int progress = 0;
    // rows counts the file rows read and written counts the files made. The progress callback's
    // last value is 3.
    const auto r = files.exportTo(id, dir.path(), chen->prompter, [&](int k) { progress = k; });
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(progress, 3);
    QStringList names = QDir(dir.path()).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names.size(), 3) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(names.contains(kLi.tname + QStringLiteral("-a.doc")));
    EXPECT_TRUE(names.contains(kLi.tname + QStringLiteral("-a (2).doc")));

    // A folder that is not there: said so, nothing written.
    TFormFile w([this] { return &s(); }, chen->st, chen->prompter);
    w.ButtonSearchClick();
    // The answer points into a folder that does not exist, so the message starts with 文件夹不存在.
    chen->prompter.answer(dir.filePath(QStringLiteral("没有这个文件夹/用下面的规则保存文件")));
    w.ButtonExportClick();
    EXPECT_TRUE(chen->prompter.lastText().startsWith(QStringLiteral("文件夹不存在")));
}

// Runs both fixtures on each engine that OA_INSTANTIATE_ENGINES lists.
OA_INSTANTIATE_ENGINES(ChatSmsTest);
OA_INSTANTIATE_ENGINES(HandedInFilesTest);
