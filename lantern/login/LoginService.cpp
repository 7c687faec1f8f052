/*
 * Checks the member's credentials against the teachers table and keeps this desktop's memory of
 * the staff number and password hash. tryAutoLogin compares the remembered MD5 with a hash of the
 * stored password. confirm matches number and password in the query itself; on success it fills
 * the shared LanternState and writes the desktop settings through writeDesktop. windowShown reads
 * the remembered number and registers autostart when there is none.
 */
#include "lantern/login/LoginService.h"

#include "lantern/settings/Autostart.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QSettings>
#include <QStringEncoder>

namespace oa::lantern {

QString LoginService::md5Hex(const QString& password)
{
    // The old desktops hashed the ANSI bytes of a Chinese Windows (GBK), so a hash remembered by them
    // still matches; for ASCII passwords every code page gives the same bytes.
    QStringEncoder gbk("GBK");
    QByteArray bytes;
    // Without a GBK codec, or when a character has no GBK form, the UTF-8 bytes are hashed
    // instead, so for such a password the hash differs from one made over GBK bytes.
    if (gbk.isValid()) {
        bytes = gbk.encode(password);
        if (gbk.hasError()) bytes = password.toUtf8();
    } else {
        bytes = password.toUtf8();
    }
    // toHex gives lower-case digits: the 16 digest bytes become 32 characters.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

bool LoginService::writeDesktop(const std::function<void()>& write)
{
    write();
    // Only the sync result decides. A failed sync shows the registry error and returns false, and
    // confirm does not act on that result.
    if (desktop_.sync()) return true;
    p_.message(QStringLiteral("错误"), QString::fromUtf8(kRegistryError), Prompter::Icon::Error);
    return false;
}

LoginService::AutoLogin LoginService::tryAutoLogin()
{
    const QString tno = desktop_.staffNumber();
    const QString hash = desktop_.passwordHash();
    // With either value missing there is nothing to compare, so no query is run.
    if (tno.isEmpty() || hash.isEmpty()) return AutoLogin::NotRemembered;
    QList<QSqlRecord> rows;
    try {
        rows = s_.rows(QStringLiteral("SELECT *\nFROM teachers\nwhere Tno=:Tno"), {{QStringLiteral("Tno"), tno}});
    } catch (const DbError&) {
        p_.error(QStringLiteral("自动登录失败，重新登录..."));
        return AutoLogin::Failed;
    }
    // A number no longer in the table counts as a mismatch, not a failure.
    if (rows.isEmpty()) return AutoLogin::Mismatch;
    const QString stored = fieldText(rows.first().value(QStringLiteral("TPassWord")));
    // Only a matching hash puts the member into the login state: otherwise closing the login window
    // would leave him logged in without his password.
    if (md5Hex(stored) != hash) return AutoLogin::Mismatch;
    st_.tno = fieldText(rows.first().value(QStringLiteral("Tno")));
    st_.tname = fieldText(rows.first().value(QStringLiteral("tname")));
    st_.password = stored;
    st_.loggedIn = LoginStage::AutoLogin;
    return AutoLogin::LoggedIn;
}

LoginService::Outcome LoginService::confirm(const QString& tno, const QString& password, bool remember)
{
    if (tno.trimmed().isEmpty()) {
        p_.error(QStringLiteral("必须输入用户帐号才能登录系统..."));
        return Outcome::EmptyNumber;
    }
    const QString sql = QStringLiteral("SELECT *\nFROM teachers\nwhere Tno=:Tno and TPassWord=:TPassWord");
    const Params params{{QStringLiteral("Tno"), tno}, {QStringLiteral("TPassWord"), password}};
    QList<QSqlRecord> rows;
    try {
        rows = s_.rows(sql, params);
    } catch (const DbError&) {
        // The connection may have been lost since it was opened: open it again and ask once more.
        bool answered = false;
        // reconnect is optional. Without it, or when it returns false, the first error stands and
        // the login ends as a network failure.
        if (reconnect && reconnect()) {
            try {
                rows = s_.rows(sql, params);
                answered = true;
            } catch (const DbError&) {
            }
        }
        if (!answered) {
            p_.error(QStringLiteral("网络连接失败，不能链接到服务器..."));
            return Outcome::NetworkFailure;
        }
    }
    if (rows.isEmpty()) {
        // The check comes before the increment, so the first three wrong passwords only count and
        // the fourth locks: with wrongAttempts at 3 the lock is set, then the count becomes 4.
        if (st_.wrongAttempts >= 3) st_.loginLocked = true;
        ++st_.wrongAttempts;
        p_.error(QStringLiteral("输入密码错误，请重新输入..."));
        return Outcome::WrongPassword;
    }
    st_.tno = fieldText(rows.first().value(QStringLiteral("Tno")));
    st_.tname = fieldText(rows.first().value(QStringLiteral("tname")));
    st_.password = fieldText(rows.first().value(QStringLiteral("TPassWord")));
    // The number is written as typed, untrimmed, and the hash is written only when remember is
    // set. A failed write is shown but does not undo the login.
    writeDesktop([&] { desktop_.setStaffNumber(tno); });
    if (remember) writeDesktop([&] { desktop_.setPasswordHash(md5Hex(password)); });
    return Outcome::LoggedIn;
}

QString LoginService::windowShown()
{
    const QString tno = desktop_.staffNumber();
    // && short-circuits: autostart is registered only when no number is remembered, and the error
    // shows only if that registration fails.
    if (tno.isEmpty() && !registerAutostart(desktop_))
        p_.message(QStringLiteral("错误"), QString::fromUtf8(kRegistryError), Prompter::Icon::Error);
    return tno;
}

bool registerAutostart(DesktopSettings& desktop) { return Autostart(desktop).enable(Autostart::thisProgram()); }

}  // namespace oa::lantern
