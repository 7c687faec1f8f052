#include "LanternTour.h"

#include "common/config/DesktopSettings.h"
#include "common/db/ConnectionSettings.h"
#include "common/platform/Machine.h"
#include "common/ui/DialogPrompter.h"
#include "common/ui/TFormSetServerIP.h"
#include "lantern/app/LanternCore.h"
#include "lantern/app/LanternLink.h"
#include "lantern/app/TFMain.h"
#include "lantern/chat/ChatPictures.h"
#include "lantern/chat/TFormChat.h"
#include "lantern/chat/TFormFace.h"
#include "lantern/login/TFrmLogin.h"
#include "lantern/app/Notifier.h"
#include "lantern/notify/NotifyService.h"
#include "lantern/notify/TFormTiXing.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>

namespace oa {

using namespace oa::lantern;

namespace {

void out(const QString& s) { std::fprintf(stdout, "%s\n", s.toLocal8Bit().constData()); std::fflush(stdout); }
void err(const QString& s) { std::fprintf(stderr, "%s\n", s.toLocal8Bit().constData()); }

void settle(int ms = 150)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString save(QWidget* w, const QDir& dir, const QString& name)
{
    w->repaint();
    settle();
    const QString path = dir.absoluteFilePath(name);
    if (!w->grab().save(path)) {
        err(QStringLiteral("cannot write %1").arg(path));
        return {};
    }
    return path;
}

// Logs in with the given number and password, photographs the login window, the main window with its
// colleagues and a chat window, and prints the files' paths.
int screenshots(const QString& folder, const QString& tno, const QString& password, LanternCore& core, TFrmLogin& login,
                TFMain& main, TFormTiXing& reminder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        err(QStringLiteral("cannot create %1").arg(folder));
        return 1;
    }
    core.lianjie();
    if (core.state().connResult != ConnResult::Ok) {
        err(QStringLiteral("cannot connect: %1").arg(core.link().lastError()));
        return 1;
    }
    login.setService(core.login());
    login.setServerLabel(core.link().dataSource());
    login.show();
    login.findChild<QLineEdit*>(QStringLiteral("EditUserNO"))->setText(tno);
    login.findChild<QLineEdit*>(QStringLiteral("EditPassWord"))->setText(password);
    QStringList shots;
    shots << save(&login, dir, QStringLiteral("lantern-login.png"));
    login.ButtonOKClick();
    if (core.state().tname.isEmpty()) {
        err(QStringLiteral("login failed for %1").arg(tno));
        return 1;
    }
    login.hide();
    core.afterLoginSetup();
    main.show();
    settle(300);
    core.refreshContacts();
    core.refreshCounters();
    shots << save(&main, dir, QStringLiteral("lantern-main.png"));
    // The reminder window of the member's next personal affair, when one is due.
    if (const auto due = NotifyService(*core.link().session(), core.state()).dueAffair(core.state().serverClock)) {
        reminder.showEntry(*due);
        shots << save(&reminder, dir, QStringLiteral("lantern-reminder.png"));
        reminder.hide();
    }

    // The conversation to photograph: whoever wrote to the member (the poll opens those windows), else the
    // first colleague with a presence row. When nobody else ever logged in, the member's own window is
    // shown with text typed but not sent, so a screenshot never leaves a message to oneself behind.
    const QString self = core.state().tname;
    const bool received = core.pollMessages() > 0;
    QString peer;
    for (TFormChat* w : core.chats().windows())
        if (w->colleague() != self) {
            peer = w->colleague();
            break;
        }
    if (peer.isEmpty())
        for (const Contact& c : core.contacts()->list())
            if (c.tname != self && c.state >= 1 && c.state <= 3) {
                peer = c.tname;
                break;
            }
    const bool talk = !peer.isEmpty();
    if (!talk) peer = self;
    TFormChat* chat = core.openChat(peer);
    if (!chat) {
        err(QStringLiteral("cannot open a chat window with %1").arg(peer));
        return 1;
    }
    for (TFormChat* w : core.chats().windows())
        if (w != chat) w->hide();
    chat->showNormal();
    // A message in a font and colour of its own, so the picture shows that they travel with it.
    ChatFont font = chat->sendFont();
    font.size = 11;
    font.color = 0x80 * 65536 + 0x30 * 256 + 0x20;   // dark blue, as a Windows colour value
    chat->applySendFont(font);
    auto* send = chat->findChild<QTextEdit*>(QStringLiteral("RichEditSend"));
    if (talk) {
        send->insertPlainText(received ? QStringLiteral("收到，我会准时参加。")
                                       : QStringLiteral("下午三点在会议室开会，请带上本学期的教学计划。"));
        insertPicture(send, TFormFace::face(received ? 1 : 0));
        chat->ButtonSendClick();
    }
    send->clear();
    chat->applySendFont(font);
    send->insertPlainText(QStringLiteral("收到请回复，谢谢！"));
    insertPicture(send, TFormFace::face(7));
    // A picture in the send box: the colleagues as the main window shows them.
    insertPicture(send, main.grab().toImage().scaledToHeight(120, Qt::SmoothTransformation));
    settle(300);
    shots << save(chat, dir, QStringLiteral("lantern-chat.png"));
    chat->ButtonHistoryClick();
    settle(300);
    shots << save(chat, dir, QStringLiteral("lantern-history.png"));
    for (const QString& s : shots)
        if (!s.isEmpty()) out(s);
    core.closing();
    core.chats().clear();
    return shots.contains(QString()) ? 1 : 0;
}

}  // namespace

int runLanternTour(const LanternTourOptions& o)
{
    std::optional<ConnectionUrl> url;
    if (!o.database.isEmpty()) {
        QString why;
        url = ConnectionUrl::parse(o.database, &why);
        if (!url) {
            err(why);
            return 2;
        }
    }
    if (o.login.isEmpty()) {
        err(QStringLiteral("lantern needs --login TNO --password PW"));
        return 2;
    }
    // The program's own wiring, without the single-instance guard: a tour runs beside a Lantern in use.
    DesktopSettings desktop(o.desktopSettings);
    LanternLink link(url, o.settingsPath);
    DialogPrompter prompter;
    Machine machine;
    Clock clock;
    LanternCore core(link, prompter, machine, clock, desktop);
    TFrmLogin login;
    ServerAddressSetup servers(prompter, ServerDialogProgram::Lantern, o.settingsPath);
    TFMain main(core, login, servers);
    prompter.setParent(&main);
    Notifier notifier(core, prompter);
    TFormTiXing reminder;
    main.attachNotifier(notifier, &reminder);
    return screenshots(o.dir, o.login, o.password, core, login, main, reminder);
}

}  // namespace oa
