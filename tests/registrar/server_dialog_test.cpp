/*
 * Drives the server-address dialog TFormSetServerIP, and the ServerAddressSetup behind it, against
 * a live test database. A connect to a working address writes the address and the enciphered key
 * under Server/ in an INI file and asks for a restart. Each failure shown here brings up one error
 * and leaves no INI behind. The parameterised fixture runs on each engine, while the plain tests
 * use SQLite or no database at all. The Registrar and Lantern programs differ in labels, help
 * link, Enter-key handling, what happens when settings cannot be saved, and whether the session is
 * handed on.
 */
#include "shell_support.h"

#include "common/db/ConnectionSettings.h"
#include "common/ui/TFormSetServerIP.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using namespace oa;
using oa::test::TestDatabase;

namespace {

// Reads a value straight from the INI instead of through ConnectionSettings, so it shows the text
// exactly as written, untrimmed.
QString stored(const QString& path, const QString& key)
{
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("Server/") + key).toString();
}

class ServerDialog : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        // A folder that does not exist yet: the dialog makes it.
        path = dir.filePath(QStringLiteral("学校OA系统文件/zembraWebOA.ini"));
    }
    // The address an administrator would type: the database URL without its password (the default key
    // deciphers to the test server's password).
    QString address() const { return db->url().display(); }

    std::unique_ptr<TestDatabase> db;
    // Removed with the test, taking the INI and the folder the dialog made with it.
    QTemporaryDir dir;
    QString path;
    ScriptedPrompter prompter;
};

TEST_P(ServerDialog, EmptyKeyUsesAndStoresTheDefaultKeyThenAsksForARestart)
{
    ServerAddressSetup setup(prompter, ServerDialogProgram::Registrar, path);
    TFormSetServerIP dlg(setup);
    dlg.show();
    // An empty key box means the default key is used, and Normal echo mode keeps the typed key
    // visible.
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("EditKey"))->text(), QString());
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("EditKey"))->echoMode(), QLineEdit::Normal);
    // The address is stored as typed, blanks included.
    dlg.findChild<QLineEdit*>(QStringLiteral("EditIP"))->setText(address() + QStringLiteral(" "));
    dlg.findChild<QPushButton*>(QStringLiteral("ButtonConnect"))->click();
    // A successful connect closes the dialog as accepted and shows exactly one message.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("服务器ＩＰ设置成功了,请重新运行程序")});
    EXPECT_EQ(stored(path, QStringLiteral("OADataServer")), address() + QStringLiteral(" "));
    // With the key box left empty, the stored password is the default key's fixed enciphered text,
    // not an empty value.
    EXPECT_EQ(stored(path, QStringLiteral("password")), QStringLiteral("5C46E471293780EB"));
    // Read back trimmed.
    EXPECT_EQ(ConnectionSettings(path).serverAddress(), address());
}

TEST_P(ServerDialog, TypedKeyIsStoredEncipheredAsTyped)
{
    ServerAddressSetup setup(prompter, ServerDialogProgram::Registrar, path);
    // On PostgreSQL the real server password is enciphered and on the other engines a fixed code
    // is; Enc gives the text an administrator would type.
    const QString key = Enc(GetParam() == Engine::PostgreSQL ? db->url().password : QStringLiteral("50715071"));
    // connect returns the open session on success and nullptr on failure.
    ASSERT_NE(setup.connect(address(), key), nullptr);
    // The stored key matches the typed one character for character.
    EXPECT_EQ(stored(path, QStringLiteral("password")), key);
}

TEST(ServerDialogFailures, WrongAddressOrBadKeyWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zembraWebOA.ini"));
    // An SQLite URL to a file that does not exist, so the connect must fail.
    const QString missing = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("no-such.db"));
    ScriptedPrompter prompter;
    ServerAddressSetup setup(prompter, ServerDialogProgram::Registrar, path);
    TFormSetServerIP dlg(setup);
    dlg.show();

    dlg.findChild<QLineEdit*>(QStringLiteral("EditIP"))->setText(missing);
    dlg.findChild<QPushButton*>(QStringLiteral("ButtonConnect"))->click();
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown().first().caption, QStringLiteral("错误"));
    EXPECT_EQ(prompter.lastText(), QStringLiteral("数据服务器IP或密匙错误，请联系系统管理员！"));
    EXPECT_TRUE(dlg.isVisible());
    // On failure neither the INI nor the database file is created, so a bad address leaves no
    // stray files.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no-such.db"))));

    // A key with a pair that is not hexadecimal fails before anything is tried.
    prompter.clear();
    // The Z makes one pair not hexadecimal. The message differs from the connection error, showing
    // the key is refused before any connection is tried.
    dlg.findChild<QLineEdit*>(QStringLiteral("EditKey"))->setText(QStringLiteral("5C0ZD7"));
    dlg.findChild<QPushButton*>(QStringLiteral("ButtonConnect"))->click();
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown().first().caption, QStringLiteral("错误"));
    EXPECT_NE(prompter.lastText(), QStringLiteral("数据服务器IP或密匙错误，请联系系统管理员！"));
    EXPECT_FALSE(QFileInfo::exists(path));

    // Nonsense that is no address at all.
    prompter.clear();
    // The key box is cleared so only the address is at fault.
    dlg.findChild<QLineEdit*>(QStringLiteral("EditKey"))->clear();
    dlg.findChild<QLineEdit*>(QStringLiteral("EditIP"))->setText(QStringLiteral("not an address"));
    dlg.findChild<QPushButton*>(QStringLiteral("ButtonConnect"))->click();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("数据服务器IP或密匙错误，请联系系统管理员！")});
    EXPECT_TRUE(dlg.pressed());
}

TEST(ServerDialogFailures, UnwritableSettingsStopRegistrarButNotLantern)
{
    TestDatabase db(Engine::SQLite);
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Because the parent path is a regular file, the INI's folder cannot be made and the settings
    // cannot be written.
    const QString path = dir.filePath(QStringLiteral("file/zembraWebOA.ini"));   // its folder is a file

    ScriptedPrompter prompter;
    ServerAddressSetup registrar(prompter, ServerDialogProgram::Registrar, path);
    // Registrar treats an address it cannot save as a failure: nullptr, one error, and no restart
    // message.
    EXPECT_EQ(registrar.connect(db.url().display(), QString()), nullptr);
    ASSERT_EQ(prompter.shown().size(), 1);
    EXPECT_EQ(prompter.shown().first().caption, QStringLiteral("错误"));
    EXPECT_FALSE(prompter.wasShown(QStringLiteral("服务器ＩＰ设置成功了,请重新运行程序")));

    prompter.clear();
    ServerAddressSetup lantern(prompter, ServerDialogProgram::Lantern, path);
    // Lantern still returns the session and only warns; the expected text keeps its leading blank.
    EXPECT_NE(lantern.connect(db.url().display(), QString()), nullptr);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral(" 数据不能保存，请联系系统管理员！")});
}

TEST(ServerDialogLayout, RegistrarAndLanternDiffer)
{
    ScriptedPrompter prompter;
    ServerAddressSetup r(prompter, ServerDialogProgram::Registrar);
    TFormSetServerIP reg(r);
    EXPECT_EQ(reg.windowTitle(), QStringLiteral("设置服务器"));
    EXPECT_EQ(reg.findChild<QLabel*>(QStringLiteral("LabelNote"))->text(), QStringLiteral("说明：OA主页右上方【常用工具】-【Registrar】里面有显示IP和密匙"));
    // Registrar's address box starts with a fixed default rather than empty.
    EXPECT_EQ(reg.findChild<QLineEdit*>(QStringLiteral("EditIP"))->text(), QStringLiteral("192.168.100.1"));
    EXPECT_EQ(reg.findChild<QPushButton*>(QStringLiteral("ButtonConnect"))->text(), QStringLiteral("连接到服务器"));
    ASSERT_NE(reg.findChild<QLabel*>(QStringLiteral("LabelHelp")), nullptr);
    EXPECT_TRUE(reg.findChild<QLabel*>(QStringLiteral("LabelHelp"))->text().contains(QStringLiteral("连接不上处理办法")));
    int help = 0;
    reg.onHelp = [&] { ++help; };
    // Emitting linkActivated acts as a click on the help link, and onHelp must run exactly once.
    emit reg.findChild<QLabel*>(QStringLiteral("LabelHelp"))->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(help, 1);
    QStringList labels;
    for (QLabel* l : reg.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("数据服务器IP地址：")));
    EXPECT_TRUE(labels.contains(QStringLiteral("OA数据数据库的密匙：")));

    ServerAddressSetup l(prompter, ServerDialogProgram::Lantern);
    TFormSetServerIP lan(l);
    EXPECT_EQ(lan.windowTitle(), QStringLiteral("设置服务器IP"));
    EXPECT_EQ(lan.findChild<QLabel*>(QStringLiteral("LabelNote"))->text(), QStringLiteral("说明：OA主页右上方【常用工具】-【Lantern】里面有显示IP和密匙"));
    // Lantern has no help link.
    EXPECT_EQ(lan.findChild<QLabel*>(QStringLiteral("LabelHelp")), nullptr);
    labels.clear();
    for (QLabel* x : lan.findChildren<QLabel*>()) labels << x->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("数据服务器IP：")));
    EXPECT_TRUE(labels.contains(QStringLiteral("数据库的密匙：")));
    // Lantern: Enter moves from the address to the key, and Enter in the key connects.
    lan.show();
    // Return in the address box only moves focus to the key box and does not press Connect.
    QTest::keyClick(lan.findChild<QLineEdit*>(QStringLiteral("EditIP")), Qt::Key_Return);
    EXPECT_EQ(lan.focusWidget(), lan.findChild<QLineEdit*>(QStringLiteral("EditKey")));
    EXPECT_FALSE(lan.pressed());
    // Return in the key box presses Connect.
    QTest::keyClick(lan.findChild<QLineEdit*>(QStringLiteral("EditKey")), Qt::Key_Return);
    EXPECT_TRUE(lan.pressed());
}

TEST(ServerDialogLayout, LanternTakesTheSessionOver)
{
    TestDatabase db(Engine::SQLite);
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    ServerAddressSetup setup(prompter, ServerDialogProgram::Lantern, dir.filePath(QStringLiteral("s.ini")));
    TFormSetServerIP dlg(setup);
    std::unique_ptr<Session> got;
    QString typed;
    // Lantern hands ownership of the opened session, together with the typed address, to
    // onConnected.
    dlg.onConnected = [&](std::unique_ptr<Session> s, const QString& a) {
        got = std::move(s);
        typed = a;
    };
    dlg.show();
    dlg.findChild<QLineEdit*>(QStringLiteral("EditIP"))->setText(db.url().display());
    dlg.findChild<QPushButton*>(QStringLiteral("ButtonConnect"))->click();
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->isOpen());
    EXPECT_EQ(typed, db.url().display());
    // Lantern's successful connect shows no message at all.
    EXPECT_TRUE(prompter.shown().isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

}  // namespace

// Runs every ServerDialog test once for each engine.
OA_INSTANTIATE_ENGINES(ServerDialog);
