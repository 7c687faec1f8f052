#pragma once
#include "common/config/DesktopSettings.h"
#include "common/platform/Machine.h"
#include "common/ui/Prompter.h"
#include "lantern/app/LanternLink.h"
#include "lantern/base/LanternState.h"
#include "lantern/chat/MessageService.h"
#include "lantern/contacts/ChatRegistry.h"
#include "lantern/contacts/ContactService.h"
#include "lantern/login/LoginService.h"
#include "lantern/presence/PresenceService.h"
#include "lantern/presence/PresenceWatch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

namespace oa::lantern {

// What the main window does without being a window: the connection and its recovery, the login sequence,
// the timers and what each of them does, the contact list's data, switching user and closing. The window
// (TFMain) shows what this object signals; tests drive the tick methods at the times they choose.
class LanternCore : public QObject {
    Q_OBJECT
public:
    LanternCore(LanternLink& link, Prompter& p, Machine& m, Clock& c, DesktopSettings& desktop, QObject* parent = nullptr);
    ~LanternCore() override;

    enum class LoginWindow { LoggedIn, Closed, EndProgram };
    // Modal windows the core asks for. switching: the login window of "切换用户" (password cleared).
    std::function<LoginWindow(bool switching)> loginWindow;
    // The server-address dialog; false when it was closed without connecting (Lantern ends).
    std::function<bool()> serverDialog;
    // A set address that does not connect (the server is down or full): told the database's reason, true
    // to try again. Unset (screenshots, tests): Lantern gives up at once.
    std::function<bool(const QString& reason)> connectFailed;
    std::function<void()> endProgram;
    // Counters, reminders and refresh signals belong to the notification part; until it hooks in, the
    // counter refresh only checks that the server answers (which is what triggers a reconnection).
    std::function<void(Session&)> counterRefresh;
    // Called with the whole minute of the server clock that was just crossed.
    std::function<void(const QDateTime&)> calendarReminder;
    std::function<void(Session&)> pollRefreshSignals;
    // Milliseconds since the login's server time was read; a monotonic clock unless a test sets its own.
    std::function<qint64()> elapsedMs;
    // How URLs are opened (the browser, the file manager).
    std::function<bool(const QUrl&)> openUrl;

    LanternState& state() { return st_; }
    LanternLink& link() { return link_; }
    ChatRegistry& chats() { return chats_; }
    bool connected() const { return link_.isOpen(); }
    // Connected once, but the driver found the connection gone (a server restart, a network cut).
    bool linkLost() const;

    // Services of the current session (null before the first connection).
    LoginService* login() { return login_.get(); }
    PresenceService* presence() { return presence_.get(); }
    ContactService* contacts() { return contacts_.get(); }
    MessageService* messages() { return messages_.get(); }
    PresenceWatch* presenceWatch() { return watch_.get(); }

    // The timers keep the school's names. TimerTime: the one-second clock. TimerCheck: the 20-minute counter
    // refresh. TimerOANew: the web site's refresh signals. TimerZhuangTai (zhuangtai, "state"): the contact
    // list and the idle detector. Timerlogout: heartbeat and presence sweep. TimerMSG: the message poll.
    QTimer TimerTime, TimerCheck, TimerOANew, TimerZhuangTai, Timerlogout, TimerMSG;
    // Colleagues' presence between two list refreshes: a cheap look every few seconds where the server
    // cannot push the change (on PostgreSQL the presence channel wakes the desktop instead).
    QTimer TimerPresence;
    static constexpr int kPresencePollMs = 4000;
    void startTimers();            // the ones enabled when the main window is created

    // Start-up, connection, login.
    void firstShow();
    void lianjie();                // lianjie, "connect": the first connection of the process
    void zailianjie();             // zailianjie, "connect again": close and reopen after a lost connection
    // The server-address dialog connected: go on with that session at once.
    void serverChanged(std::unique_ptr<Session> s);
    void afterLoginSetup();
    void switchUser();
    void closing();                 // the own row goes offline

    // Timer work. startClock: the server clock from now on is the login's server time plus the time elapsed.
    void startClock();
    void tickClock();
    void tickCheck() { refreshCounters(); }
    void tickOANew();              // poll OALumoShow, the web site's "refresh now" rows
    void tickZhuangTai();          // zhuangtai, "state": refresh the contact list, then idle detection
    void tickHeartbeat();
    bool tickSweep(const QDateTime& now);
    void tickIdle();
    int pollMessages();
    void tickPresence();

    // The contact list.
    void refreshContacts();
    void searchContacts(const QString& text);
    void loadGroups();
    void selectGroup(const QString& caption);
    void refreshFromMenu();        // "刷新": heartbeat, then the list
    TFormChat* openChat(const QString& colleague);

    void refreshCounters();
    void trayClicked(bool mainWindowActive);
    // A database failure of the timers' work (the minute reminder): offline display and a reconnection.
    void timerWorkFailed();

    // The web OA login address for the member; the shared host's address as a URL.
    QUrl webOaUrl() const;
    static QString encodeWebPassword(const QString& password);
    static QUrl sharedHostUrl(const QString& address);
    void openWebOa();
    void openSharedHost();
    // Opens an address with the desktop's program for it; says so when there is none (false).
    bool open(const QUrl& u);

signals:
    void contactsShown(const QList<oa::lantern::Contact>& contacts, const QString& summary);
    void contactsCleared();
    void groupsShown(const QList<oa::lantern::ContactGroup>& groups);
    void offline(bool wholeWindow);  // tray picture; with wholeWindow also logo and grid
    void onlineShown();              // logo back, offline picture hidden
    void reconnected();              // the reconnected picture in the tray
    void titleChanged(const QString& tname);
    void sharedHostAvailable(bool on);
    void showMainWindow();
    void minimiseToTray();
    void trayIconReset();            // stop cycling, icon 0
    void playLoginSound();
    void clockTicked(qint64 secondsOfDay);

private:
    void ensureServices();
    void dropServices();
    bool runLoginWindow(bool switching);
    void lostConnection();
    void contactsFailed();
    void showContacts(const QList<Contact>& list);
    void restartStoppedTimers();

    LanternLink& link_;
    Prompter& p_;
    Machine& m_;
    Clock& c_;
    DesktopSettings& desktop_;
    LanternState st_;
    ChatRegistry chats_;
    int servicesFor_ = -1;
    std::unique_ptr<LoginService> login_;
    std::unique_ptr<PresenceService> presence_;
    std::unique_ptr<ContactService> contacts_;
    std::unique_ptr<MessageService> messages_;
    std::unique_ptr<PresenceWatch> watch_;
    void presenceChanged(const QHash<QString, int>& states);
    void listenForPresence();
    // The server clock is the login's server time plus the time elapsed since, so a late or skipped tick
    // neither drifts nor loses a minute.
    QElapsedTimer elapsed_;
    QDateTime clockBase_;
    qint64 secondsOfDayBase_ = 0;
    qint64 lastMinute_ = -1;
};

inline constexpr const char* kExpired = "本系统已经过期，请到 【OA主页】--->【常用工具】--->【Lantern】，下载新系统 【Lantern.exe】！";

}  // namespace oa::lantern
