/*
 * Carries the main window's non-visual work: it opens the connection through LanternLink, builds
 * the session's services, runs the login sequence and then drives the timers whose ticks refresh
 * the clock, counters, contacts, heartbeat, presence and messages. ensureServices builds the
 * services once per link generation, and dropServices removes them before the link replaces its
 * session or the core is destroyed, so no service outlives the Session it was built on. A failed
 * query stops the timers, emits offline and goes through zailianjie. A later refresh that works
 * brings the stopped timers back. The window only follows the signals emitted here.
 */
#include "lantern/app/LanternCore.h"

#include "common/accounts/Accounts.h"

#include <QDesktopServices>
#include <QStringEncoder>

namespace oa::lantern {

namespace {
// Shared with the web site's login page, which reverses it.
constexpr unsigned char kWebOaKey[8] = {0x51, 0x58, 0x6F, 0x61, 0x32, 0x30, 0x31, 0x36};
}

LanternCore::LanternCore(LanternLink& link, Prompter& p, Machine& m, Clock& c, DesktopSettings& desktop, QObject* parent)
    : QObject(parent), link_(link), p_(p), m_(m), c_(c), desktop_(desktop)
{
    // Sound is on only while the desktop's sound setting is empty; any stored value turns it off.
    st_.soundOn = desktop_.sound().isEmpty();
    TimerTime.setInterval(1000);
    // 1200000 ms is the 20-minute counter refresh; the next two run every 30 seconds.
    TimerCheck.setInterval(1200000);
    TimerOANew.setInterval(30000);
    TimerZhuangTai.setInterval(30000);
    Timerlogout.setInterval(kHeartbeatSecs * 1000);
    TimerMSG.setInterval(kFastPollMs);
    connect(&TimerTime, &QTimer::timeout, this, &LanternCore::tickClock);
    connect(&TimerCheck, &QTimer::timeout, this, &LanternCore::tickCheck);
    connect(&TimerOANew, &QTimer::timeout, this, &LanternCore::tickOANew);
    connect(&TimerZhuangTai, &QTimer::timeout, this, &LanternCore::tickZhuangTai);
    connect(&Timerlogout, &QTimer::timeout, this, &LanternCore::tickHeartbeat);
    connect(&TimerMSG, &QTimer::timeout, this, &LanternCore::pollMessages);
    TimerPresence.setInterval(kPresencePollMs);
    connect(&TimerPresence, &QTimer::timeout, this, &LanternCore::tickPresence);
    // Whatever notices the lost server first, the open conversations stop claiming to know who is there.
    connect(this, &LanternCore::offline, this, [this] {
        chats_.showConnectionLost();
        // Forgetting makes the next tickPresence poll again instead of trusting the listening
        // channel.
        if (watch_) watch_->forget();
    });
    // Any unknown name, closed link or failed query gives -1, so the chat windows never see a
    // DbError.
    chats_.stateOf = [this](const QString& name) {
        if (!contacts_ || !connected()) return -1;
        try {
            const auto his = contacts_->presenceOf(name);
            return his ? his->state : -1;
        } catch (const DbError&) {
            return -1;
        }
    };
    chats_.context().state = &st_;
    chats_.context().prompter = &p_;
    // The two leading backslashes make the address a host for sharedHostUrl, which turns it into a
    // file or smb URL.
    chats_.context().openShare = [this](const QString& address) {
        open(sharedHostUrl(QStringLiteral("\\\\") + address));
    };
    // The gateway is read from the settings file each time it is asked for, so a changed file is
    // seen without a restart.
    chats_.context().smsGateway = [this] { return SmsGateway::fromSettings(link_.settingsPath()); };
    // Each service holds a reference to the Session, so they must go before the link swaps it.
    link_.aboutToReplace = [this] { dropServices(); };
    // When the link is not open yet, lianjie or zailianjie builds the services later.
    if (link_.isOpen()) ensureServices();
}

LanternCore::~LanternCore()
{
    // The hook is cleared first so the link cannot call into a core that is being destroyed.
    link_.aboutToReplace = nullptr;
    // The windows go before the services they call.
    chats_.clear();
    dropServices();
}

void LanternCore::dropServices()
{
    // The chat windows lose their pointer before the message service it points to is freed.
    chats_.context().messages = nullptr;
    watch_.reset();
    messages_.reset();
    contacts_.reset();
    presence_.reset();
    login_.reset();
    // -1 matches no generation, so the next ensureServices builds everything again.
    servicesFor_ = -1;
}

void LanternCore::startTimers()
{
    TimerTime.start();
    TimerCheck.start();
    Timerlogout.start();
}

void LanternCore::ensureServices()
{
    Session* s = link_.session();
    // With no session there is nothing to build on; with the same generation the existing
    // services, and the state they hold, are kept.
    if (!s || servicesFor_ == link_.generation()) return;
    dropServices();
    servicesFor_ = link_.generation();
    login_ = std::make_unique<LoginService>(*s, p_, desktop_, st_);
    // True only when a session exists and reopening it in place worked.
    login_->reconnect = [this] { return link_.session() && link_.reopenInPlace(); };
    presence_ = std::make_unique<PresenceService>(*s, p_, m_, c_, st_);
    contacts_ = std::make_unique<ContactService>(*s, st_);
    messages_ = std::make_unique<MessageService>(*s, p_, st_, chats_, &TimerMSG);
    // The message service's recovery runs the full reconnection, which also restarts the timers,
    // and reports whether the link is open afterwards.
    messages_->reconnect = [this] {
        zailianjie();
        return connected();
    };
    chats_.context().messages = messages_.get();
    watch_ = std::make_unique<PresenceWatch>(*s);
    connect(watch_.get(), &PresenceWatch::changed, this, &LanternCore::presenceChanged);
}

// ---- connection ------------------------------------------------------------------------------------

void LanternCore::lianjie()
{
    // No server is known yet: the address dialog comes first, and leaving it without connecting
    // ends the program; with serverDialog unset the open is still tried.
    if (link_.serverAddress().isEmpty()) {
        TimerCheck.stop();
        if (serverDialog && !serverDialog()) {
            if (endProgram) endProgram();
            return;
        }
    }
    if (link_.open() == LanternLink::Result::Ok) {
        st_.connResult = ConnResult::Ok;
        st_.serverAddress = link_.serverAddress();
        ensureServices();
        return;
    }
    TimerCheck.stop();
    st_.connResult = ConnResult::NotOk;
    if (link_.serverAddress().isEmpty()) {
        // No address, and the dialog was left without one: nothing to connect to.
        if (endProgram) endProgram();
        return;
    }
    // The address is set: the database's own reason (too many connections, server down) and a retry,
    // not the address dialog, which would only offer the same address again.
    while (connectFailed && connectFailed(link_.lastError())) {
        if (link_.open() == LanternLink::Result::Ok) {
            st_.connResult = ConnResult::Ok;
            st_.serverAddress = link_.serverAddress();
            ensureServices();
            return;
        }
    }
    if (endProgram) endProgram();
}

void LanternCore::zailianjie()
{
    link_.close();
    if (link_.isOpen()) return;
    // A failed reopen leaves the timers as lostConnection left them; restartStoppedTimers brings
    // them back once a counter refresh succeeds.
    if (link_.open() != LanternLink::Result::Ok) {
        TimerCheck.stop();
        return;
    }
    st_.connResult = ConnResult::Ok;
    st_.serverAddress = link_.serverAddress();
    ensureServices();
    TimerCheck.start();
    TimerOANew.start();
    TimerZhuangTai.start();
    // One heartbeat at once rather than after a full interval, so the member's row is fresh right
    // after the reconnection.
    tickHeartbeat();
    Timerlogout.start();
    emit onlineShown();
    refreshContacts();
    // Only for a member who has logged in, since an empty tname has no row to mark.
    if (presence_ && !st_.tname.isEmpty()) {
        presence_->holdLiveness();   // the old connection's lock went with it
        presence_->setOwnState(presenceCode(Presence::Online));
    }
    emit reconnected();
    if (messages_) messages_->listen();
    listenForPresence();
}

// The adopted session goes through the same reopen path as a lost connection, which rebuilds the
// services when the link's generation moved and restarts the timers.
void LanternCore::serverChanged(std::unique_ptr<Session> s)
{
    link_.adopt(std::move(s));
    zailianjie();
}

void LanternCore::lostConnection()
{
    // TimerTime keeps ticking and TimerMSG keeps running; pollMessages returns 0 while not
    // connected.
    TimerCheck.stop();
    TimerOANew.stop();
    TimerZhuangTai.stop();
    Timerlogout.stop();
    TimerPresence.stop();
    emit offline(true);
    emit contactsCleared();
    zailianjie();
}

// ---- login -----------------------------------------------------------------------------------------

bool LanternCore::runLoginWindow(bool switching)
{
    // An unset loginWindow counts as ending the program.
    const LoginWindow r = loginWindow ? loginWindow(switching) : LoginWindow::EndProgram;
    if (r == LoginWindow::LoggedIn) return true;
    // Closed with a member still set (a cancelled switch) keeps the old member; closed with no
    // member ends the program.
    if (r == LoginWindow::EndProgram || st_.tname.isEmpty()) {
        if (endProgram) endProgram();
        return false;
    }
    return true;
}

void LanternCore::firstShow()
{
    // Acts only while Pending; afterLoginSetup sets Done, so a second show does nothing.
    if (st_.firstShow != FirstShow::Pending) return;
    // Connects only when no attempt was made yet; a failed attempt stops here.
    if (st_.connResult == ConnResult::None) lianjie();
    if (st_.connResult != ConnResult::Ok) return;
    ensureServices();
    bool loggedIn = false;
    switch (login_->tryAutoLogin()) {
    case LoginService::AutoLogin::LoggedIn: loggedIn = true; break;
    case LoginService::AutoLogin::Failed:
        if (!runLoginWindow(false)) return;
        loggedIn = true;
        break;
    default: break;
    }
    // Every auto-login result other than LoggedIn and Failed also lands on the login window here.
    if (!loggedIn && !runLoginWindow(false)) return;
    if (connected()) afterLoginSetup();
}

void LanternCore::afterLoginSetup()
{
    ensureServices();
    // Without a session ensureServices builds nothing, so there is no setup to run.
    if (!presence_) return;
    const PresenceService::Setup outcome = presence_->afterLoginSetup();
    // Stopped ends the setup here; only Completed loads the groups, any other outcome goes on
    // without them.
    if (outcome == PresenceService::Setup::Stopped) return;
    emit sharedHostAvailable(!st_.sharedHostAddress.isEmpty());
    emit titleChanged(st_.tname);
    if (outcome == PresenceService::Setup::Completed) loadGroups();
    startClock();
    st_.firstShow = FirstShow::Done;
    refreshCounters();
    if (st_.pending && st_.soundOn) emit playLoginSound();
    st_.loggedIn = LoginStage::SetupDone;
    TimerOANew.start();
    TimerZhuangTai.start();
    Timerlogout.start();
    // The message poll now runs at the interval the login stored in the state.
    TimerMSG.setInterval(st_.pollInterval);
    TimerMSG.start();
    if (messages_) messages_->listen();
    listenForPresence();
    bool current = true;
    try {
        current = Accounts::versionCurrent(*link_.session());
    } catch (const DbError&) {
        // A database that stopped answering is the offline picture's business, not a reason to end.
    }
    // Only a definite answer that the version is old ends the program; a DbError left current
    // true.
    if (!current) {
        p_.error(QString::fromUtf8(kExpired));
        closing();
        if (endProgram) endProgram();
    }
}

void LanternCore::switchUser()
{
    // The leaving member is marked offline before the chats are cleared and the login window
    // opens.
    if (presence_ && connected()) presence_->setStateOf(st_.tname, presenceCode(Presence::Offline));
    // The conversations belong to the member who leaves.
    chats_.clear();
    // Also true when the window was closed while a member is still set, and the setup then runs
    // again for that member.
    if (!runLoginWindow(true)) return;
    afterLoginSetup();
    if (presence_ && connected()) presence_->setStateOf(st_.tname, presenceCode(Presence::Online));
    refreshContacts();
}

void LanternCore::closing()
{
    if (connected() && presence_ && !st_.tname.isEmpty()) presence_->setOwnState(presenceCode(Presence::Offline));
}

// ---- timers ----------------------------------------------------------------------------------------

void LanternCore::startClock()
{
    clockBase_ = st_.serverClock;
    secondsOfDayBase_ = st_.secondsOfDay;
    elapsed_.start();
    // Minute index since the epoch, -1 without a server time so the first valid minute counts as
    // crossed.
    lastMinute_ = clockBase_.isValid() ? clockBase_.toSecsSinceEpoch() / 60 : -1;
}

void LanternCore::tickClock()
{
    // Without a server time only the seconds of the day advance, one per tick.
    if (!clockBase_.isValid()) {
        ++st_.secondsOfDay;
        emit clockTicked(st_.secondsOfDay);
        return;
    }
    const qint64 ms = elapsedMs ? elapsedMs() : elapsed_.elapsed();
    st_.serverClock = clockBase_.addMSecs(ms);
    st_.secondsOfDay = secondsOfDayBase_ + ms / 1000;
    emit clockTicked(st_.secondsOfDay);
    // Once per minute boundary crossed; after a long stall (a suspended desktop) only the latest minute.
    const qint64 minute = st_.serverClock.toSecsSinceEpoch() / 60;
    // Example: base 10:15:42 and 20 s elapsed give 10:16:02, a new minute, so the reminder gets
    // 10:16:00; after a five-minute stall one reminder is made, for the latest minute only.
    if (minute > lastMinute_) {
        lastMinute_ = minute;
        QDateTime whole = st_.serverClock;
        // QTime(hour, minute) drops the seconds and milliseconds, giving the whole minute.
        whole.setTime(QTime(whole.time().hour(), whole.time().minute()));
        if (calendarReminder) calendarReminder(whole);
    }
}

// Only a connection that once succeeded can be lost; before that a closed link is just not
// connected.
bool LanternCore::linkLost() const { return st_.connResult == ConnResult::Ok && !link_.isOpen(); }

void LanternCore::tickOANew()
{
    // A lost link shows the tray's offline picture only; this tick does not reconnect.
    if (linkLost()) {
        emit offline(false);
        return;
    }
    if (!connected() || !pollRefreshSignals) return;
    try {
        pollRefreshSignals(*link_.session());
    } catch (const DbError&) {
        emit offline(false);
    }
}

void LanternCore::tickZhuangTai()
{
    // A connection the server or the network dropped reads as closed here. Its queries would have failed,
    // so it is handled as a failed contact-list query: offline picture, list emptied, timers stopped.
    if (linkLost()) {
        contactsFailed();
        return;
    }
    if (!connected()) return;
    refreshContacts();
    tickIdle();
}

void LanternCore::tickHeartbeat()
{
    if (linkLost()) {
        emit offline(false);
        return;
    }
    if (!presence_ || !connected()) return;
    // A heartbeat that fails shows offline in the tray without stopping the timers.
    if (!presence_->tickHeartbeat()) emit offline(false);
}

bool LanternCore::tickSweep(const QDateTime& now)
{
    if (!presence_ || !connected()) return false;
    return presence_->tickSweep(now);
}

void LanternCore::tickIdle()
{
    if (presence_) presence_->tickIdle();
}

void LanternCore::listenForPresence()
{
    if (!watch_) return;
    // The first look takes the states the list was just read with, so the next change is a real one.
    watch_->poll();
    watch_->listen();
    TimerPresence.start();
}

void LanternCore::tickPresence()
{
    // A closed or lost link skips the whole tick, liveness included.
    if (!watch_ || !connected() || linkLost()) return;
    // A crashed colleague's connection is gone at once on PostgreSQL; the sweeping desktop shows it.
    if (presence_ && !st_.tname.isEmpty()) presence_->tickLiveness();
    // A listening desktop is told of every change; it only looks again after a lost connection.
    if (watch_->listening() && !watch_->forgotten()) return;
    watch_->poll();
}

void LanternCore::presenceChanged(const QHash<QString, int>& states)
{
    chats_.showPresence(states);
    if (st_.firstShow == FirstShow::Done) refreshContacts();
}

int LanternCore::pollMessages()
{
    if (!messages_ || !connected()) return 0;
    return messages_->pollMessages();
}

// ---- counters (the notification part fills them in) ------------------------------------------------------

void LanternCore::refreshCounters()
{
    // pending starts false on each refresh; afterLoginSetup reads it right after to decide the
    // login sound.
    st_.pending = false;
    try {
        Session* s = link_.session();
        // A closed session is treated like a failed query so it takes the same lostConnection
        // path.
        if (!s || !s->isOpen()) throw DbError(QStringLiteral("not connected"));
        if (counterRefresh) counterRefresh(*s);
        else s->serverNow();
    } catch (const DbError&) {
        lostConnection();
        return;
    }
    emit trayIconReset();
    restartStoppedTimers();
}

void LanternCore::restartStoppedTimers()
{
    // A failure stopped the timers and the reconnection did not bring them back (it failed, or the failure
    // was one that does not reconnect): a refresh that works is the connection back.
    if (st_.firstShow != FirstShow::Done || TimerOANew.isActive()) return;
    TimerCheck.start();
    TimerOANew.start();
    TimerZhuangTai.start();
    Timerlogout.start();
    listenForPresence();
    emit onlineShown();
}

void LanternCore::timerWorkFailed() { lostConnection(); }

void LanternCore::trayClicked(bool mainWindowActive)
{
    if (mainWindowActive) return;
    refreshCounters();
    emit showMainWindow();
    refreshContacts();
}

// ---- contact list --------------------------------------------------------------------------------

void LanternCore::showContacts(const QList<Contact>& list) { emit contactsShown(list, ContactService::summary(list)); }

void LanternCore::contactsFailed()
{
    TimerCheck.stop();
    TimerOANew.stop();
    TimerZhuangTai.stop();
    TimerPresence.stop();
    emit offline(true);
    emit contactsCleared();
}

void LanternCore::refreshContacts()
{
    emit onlineShown();
    if (!connected() || !contacts_) {
        emit contactsCleared();
        return;
    }
    try {
        const QList<Contact> list = contacts_->list();
        // An empty result leaves the list that is already shown in place.
        if (list.isEmpty()) return;
        showContacts(list);
    } catch (const DbError&) {
        contactsFailed();
    }
}

void LanternCore::searchContacts(const QString& text)
{
    if (!connected() || !contacts_) return;
    emit onlineShown();
    try {
        showContacts(contacts_->search(text));
    } catch (const DbError&) {
        contactsFailed();
    }
}

void LanternCore::loadGroups()
{
    if (!connected() || !contacts_) return;
    // The groups are emptied first, so a failure or an empty answer leaves no stale groups on
    // screen.
    emit groupsShown({});
    try {
        const QList<ContactGroup> groups = contacts_->groups();
        if (groups.isEmpty()) return;
        emit groupsShown(groups);
        // A fresh group list starts with no group selected, so the list shows everyone.
        st_.currentGroup.clear();
        refreshContacts();
    } catch (const DbError&) {
    }
}

void LanternCore::selectGroup(const QString& caption)
{
    // "全部" (all) clears the filter; any other caption selects that group.
    st_.currentGroup = caption == QStringLiteral("全部") ? QString() : caption;
    tickHeartbeat();
    refreshContacts();
}

void LanternCore::refreshFromMenu()
{
    tickHeartbeat();
    refreshContacts();
}

TFormChat* LanternCore::openChat(const QString& colleague)
{
    if (!connected() || !contacts_) return nullptr;
    std::optional<ContactService::Presence> his;
    try {
        his = contacts_->presenceOf(colleague);
    } catch (const DbError&) {
        return nullptr;
    }
    // No presence row means the colleague's account was never activated, which is reported; a
    // failed query returns null silently.
    if (!his) {
        p_.error(QString::fromUtf8(kNotActivated));
        return nullptr;
    }
    return chats_.open(his->id, colleague, his->state);
}

// ---- web OA and shared host ----------------------------------------------------------------------

QString LanternCore::encodeWebPassword(const QString& password)
{
    QStringEncoder gbk("GBK");
    // GBK when that codec is available, else UTF-8. Each byte is XORed with the key byte at
    // position i % 8 and written as two uppercase hex digits, so a 3-byte password gives 6
    // characters.
    QByteArray bytes = gbk.isValid() ? QByteArray(gbk.encode(password)) : password.toUtf8();
    QString out;
    for (int i = 0; i < bytes.size(); ++i)
        out += QStringLiteral("%1").arg(uchar(bytes[i]) ^ kWebOaKey[i % 8], 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

QUrl LanternCore::webOaUrl() const
{
    // The staff number is percent-encoded so that no character of it can change the query.
    const QString query = QStringLiteral("/login.asp?username=")
        + QString::fromLatin1(QUrl::toPercentEncoding(st_.tno)) + QStringLiteral("&password=")
        + encodeWebPassword(st_.password) + QStringLiteral("&Intype=OATool");
    // Without a configured web address the site is reached over HTTP at the host derived from the
    // server address.
    const QString base = st_.webOaAddress.isEmpty() ? QStringLiteral("Http://") + webHostOf(st_.serverAddress)
                                                    : st_.webOaAddress;
    return QUrl(base + query, QUrl::TolerantMode);
}

QUrl LanternCore::sharedHostUrl(const QString& address)
{
    QString a = address.trimmed();
    // An address with a scheme is used as it stands.
    if (a.contains(QLatin1String("://"))) return QUrl(a);
    a.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (a.startsWith(QLatin1Char('/'))) a.remove(0, 1);
#ifdef Q_OS_WIN
    return QUrl::fromLocalFile(QStringLiteral("//") + a);
#else
    return QUrl(QStringLiteral("smb://") + a);
#endif
}

void LanternCore::openWebOa()
{
    if (!open(webOaUrl())) return;
    emit trayIconReset();
    emit minimiseToTray();
    // Counters are refreshed 20 minutes after the user went to the web site.
    TimerCheck.start();
}

void LanternCore::openSharedHost()
{
    if (!open(sharedHostUrl(st_.sharedHostAddress))) return;
    emit minimiseToTray();
    emit trayIconReset();
}

bool LanternCore::open(const QUrl& u)
{
    // A test or the window can replace the desktop's opener through openUrl.
    const bool opened = openUrl ? openUrl(u) : QDesktopServices::openUrl(u);
    if (opened) return true;
    // Without a browser or file manager the desktop opens nothing and says nothing; the user is told instead.
    // The address is shown without its query: the web OA's carries the login.
    const bool web = u.scheme().startsWith(QLatin1String("http"), Qt::CaseInsensitive);
    p_.message(QStringLiteral("DIde提示"),
               (web ? QStringLiteral("没有能打开网页的浏览器，请先在这台电脑上安装或设置默认浏览器。\n网址：")
                    : QStringLiteral("没有能打开共享文件夹的程序，请先在这台电脑上设置文件管理器。\n地址："))
                   + u.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toDisplayString(),
               Prompter::Icon::Warning);
    return false;
}

}  // namespace oa::lantern
