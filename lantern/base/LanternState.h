#pragma once
#include <QDateTime>
#include <QString>

namespace oa::lantern {

// Presence codes of tongxinV5.状态 (and the contact list's "never logged in"). The row keeps the code as the
// text "1", "2" or "3", which the web site reads too; Presence names them in the code.
enum class Presence { Online = 1, Away = 2, Offline = 3, Never = 4 };
inline constexpr int kNoPresence = int(Presence::Never);
inline QString presenceCode(Presence p) { return QString::number(int(p)); }

// The outcome of the first connection attempt: none yet, connected ("ok"), or failed ("Notok").
enum class ConnResult { None, Ok, NotOk };
// How far the member's login went: an automatic login ("Ok") comes before the after-login setup ("OK").
enum class LoginStage { None, AutoLogin, SetupDone };
// The first show of the main window runs the start-up once; afterwards the window only shows.
enum class FirstShow { Pending, Done };

// Poll rates of the message timer: fast while something happens, slow after a run of empty polls.
inline constexpr int kFastPollMs = 3000;
inline constexpr int kSlowPollMs = 60000;
inline constexpr int kSlowAfterTicks = 101;        // the back-off counter starts at 1
inline constexpr int kAwayAfterMs = 600000;
inline constexpr int kHeartbeatSecs = 300;

// Everything the main window keeps for the life of the process. The services read and write it; it outlives
// any one database session, so a reconnection to another server keeps the login and the counters.
struct LanternState {
    QString tno;                 // staff number of the member logged in
    QString tname;               // display name: the key of every table
    QString password;            // TPassWord as stored
    int presenceId = 0;          // tongxinV5.id of the own row
    QString serverAddress;       // the settings file's server (or --database), as shown in the login window
    ConnResult connResult = ConnResult::None;
    QDateTime serverClock;       // server time read at login, advanced each second
    qint64 secondsOfDay = 0;     // not wrapped at midnight
    QString schoolYear;          // varset nowxueqi
    QString webOaAddress;        // varset 学校OA网地址
    QString sharedHostAddress;   // varset 学校共享主机地址
    QString currentGroup;        // empty: all staff
    bool soundOn = true;
    FirstShow firstShow = FirstShow::Pending;   // Done once the after-login setup has run
    bool away = false;           // the idle detector marked the member away
    LoginStage loggedIn = LoginStage::None;
    bool pending = false;        // the last counter refresh found something new

    int pollTick = 1;            // back-off counter of the message poll
    int pollInterval = kFastPollMs;

    int wrongAttempts = 0;       // login window: wrong passwords in this process
    bool loginLocked = false;    // "确定" disabled after the fourth wrong password
};

}  // namespace oa::lantern
