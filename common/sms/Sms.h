#pragma once
// The school's SMS gateway: the module switch, the gateway account, one HTTP request per text, and the
// ledger row in duanxinCount. Used by Registrar's payroll notices and Lantern's "发送到手机短信".
//
// Typical use (one SmsGateway per sending operation; it may live on a worker thread, it has no event loop):
//
//     if (!oa::VarSet::moduleOn(session, oa::kSmsModule)) return;   // hide the SMS controls
//     const oa::SmsAccount account = oa::LoadSmsAccount(session);
//     const QDateTime when = session.serverNow();                   // at the start of the operation
//     oa::SmsGateway gateway = oa::SmsGateway::fromSettings(settingsPath);
//     try {
//         QString answer = oa::SendSms(gateway, account, phone, text);   // shown to the user, not parsed
//         oa::RecordSmsSend(session, sender, oa::kSmsOriginLantern, when, serverAddress);
//     } catch (const oa::SmsError& e) { prompter.error(e.message()); }  // nothing went out: no ledger row
#include "common/db/Session.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <stdexcept>

namespace oa {

class Session;

inline constexpr const char* kSmsOriginPayroll = "工资短信";
inline constexpr const char* kSmsOriginLantern = "Lantern";

// A text that did not reach the gateway, or whose answer was not an HTTP answer: no host, refused or closed
// connection, timeout, garbage, an HTTP error status, or a phone number that cannot be one.
class SmsError : public std::runtime_error {
public:
    // Transport: the gateway could not be reached or did not answer (no host, refused, timeout, cut off, not
    // HTTP) — the next text would fare no better, so a run of texts stops there. Answer: the gateway answered
    // with an HTTP error status. Number: the phone number cannot be one; nothing was sent.
    enum class Kind { Transport, Answer, Number };

    explicit SmsError(const QString& message, Kind kind = Kind::Transport)
        : std::runtime_error(message.toStdString()), message_(message), kind_(kind) {}
    QString message() const { return message_; }
    Kind kind() const { return kind_; }
    bool transport() const { return kind_ == Kind::Transport; }

private:
    QString message_;
    Kind kind_;
};

struct SmsAccount {
    QString account;
    QString password;
};

// The system module that switches the SMS features: they are offered unless VarSet::moduleOn says it is off.
inline const QString kSmsModule = QStringLiteral("手机短信");
// varset "发送短信账号": vname = account, vname1 = password of the first row (empty when there is none).
SmsAccount LoadSmsAccount(Session& s);

// Every UTF-8 byte of the text as "%XX" with upper-case hex digits, ASCII letters and digits included:
// 你好 → %E4%BD%A0%E5%A5%BD, abc → %61%62%63. The gateway expects exactly this.
QByteArray smsEncodeText(const QString& text);
// Account, password and phone as query values: unreserved characters stay, everything else is %XX, so an
// '&' or '=' in a password cannot change the request.
QByteArray smsEncodeValue(const QString& value);
// The request target: "/sdkhttp/sendsms.aspx?reg=…&pwd=…&sourceadd=&phone=…&content=…".
QByteArray smsRequestTarget(const SmsAccount& account, const QString& phone, const QString& text);
// A phone number may hold digits, blanks, '-', '+' and parentheses; empty is allowed (the gateway answers it).
bool smsPhoneUsable(const QString& phone);

// One HTTP endpoint of the provider. send() blocks the calling thread until the answer or the timeout; it
// needs no event loop, so it can run on a worker thread. Not shared between threads.
class SmsGateway {
public:
    static constexpr int kDefaultTimeoutMs = 20000;
    static constexpr int kMaxAnswerShown = 1000;

    // host may carry a port ("sms.example.com:8080"); empty host: every send fails with a clear message.
    explicit SmsGateway(QString host = QString(), int timeoutMs = kDefaultTimeoutMs);
    // The gateway named in the workstation's settings file, section "Sms", key "Gateway" (host[:port]);
    // OA_SMS_GATEWAY in the environment takes precedence.
    static SmsGateway fromSettings(const QString& settingsPath);

    QString host() const { return host_; }
    int port() const { return port_; }
    int timeoutMs() const { return timeoutMs_; }

    // Sends "POST <target> HTTP/1.1" with an empty body, written byte for byte as given (Qt's URL classes
    // would turn "%61" back into "a"), and returns the answer's body as text. An answer longer than
    // kMaxAnswerShown characters is cut there and says how long it was. Throws SmsError.
    QString post(const QByteArray& target);
    // The raw request line of the last post (for the record and the tests).
    QByteArray lastRequestLine() const { return lastRequestLine_; }

private:
    QString host_;
    int port_ = 80;
    int timeoutMs_;
    QByteArray lastRequestLine_;
};

// Sends one text and returns the gateway's answer, unparsed. Throws SmsError when nothing was sent.
QString SendSms(SmsGateway& gateway, const SmsAccount& account, const QString& phone, const QString& text);
QString SendSms(SmsGateway& gateway, const QString& account, const QString& password, const QString& phone,
                const QString& text);

// The ledger's 发送IP for a server address as the connection settings hold it: the database server's host of
// a connection URL (an embedded SQLite school: this computer, 127.0.0.1), anything else as given.
QString smsLedgerAddress(const QString& serverAddress);
// The ledger row: 发送人 sender, 数量 1, 类型 origin, 发送时间 the server time the operation started, 发送IP the
// database server's address (smsLedgerAddress, cut to the column's 20 characters).
void RecordSmsSend(Session& s, const QString& sender, const QString& origin, const QDateTime& time,
                   const QString& serverAddress);

}  // namespace oa
