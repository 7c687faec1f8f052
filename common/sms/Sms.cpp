/*
 * Sends a text message as one HTTP/1.1 POST to a configured gateway and records each send in a
 * database table. smsRequestTarget puts the account, password, phone and percent-encoded text into
 * the request path. SmsGateway::post writes it over a QTcpSocket and reads the answer through
 * readHead, readBody and shownAnswer, all under a single deadline that covers connecting, writing
 * and reading. A non-2xx status, a timeout, a failed connection or an answer that is not HTTP
 * becomes an SmsError. LoadSmsAccount reads the credentials and RecordSmsSend writes the ledger
 * row, both through the caller's Session.
 */
#include "common/sms/Sms.h"

#include "common/config/VarSet.h"

#include <QDeadlineTimer>
#include <QSettings>
#include <QStringDecoder>
#include <QTcpSocket>

namespace oa {

SmsAccount LoadSmsAccount(Session& s)
{
    // The first varset row by vid of this setting supplies the account from vname and the password
    // from vname1; with no row an empty account is returned.
    const auto r = s.rows(QStringLiteral("select * from  varset where name ='发送短信账号' order by vid"));
    if (r.isEmpty()) return {};
    return {fieldText(r.first().value(QStringLiteral("vname"))), fieldText(r.first().value(QStringLiteral("vname1")))};
}

QByteArray smsEncodeText(const QString& text)
{
    // Percent-encodes every UTF-8 byte, letters and digits included: "A" gives "%41", and a
    // three-byte character gives nine characters, hence the reserve.
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        out.append('%');
        out.append(hex[b >> 4]);
        out.append(hex[b & 0x0F]);
    }
    return out;
}

QByteArray smsEncodeValue(const QString& value)
{
    // QByteArray::toPercentEncoding keeps exactly the unreserved set of RFC 3986 and writes upper-case hex.
    return value.toUtf8().toPercentEncoding();
}

QByteArray smsRequestTarget(const SmsAccount& account, const QString& phone, const QString& text)
{
    // The parameters go in this fixed order with sourceadd left empty; all data travels in the
    // query, and the request body is empty.
    return QByteArrayLiteral("/sdkhttp/sendsms.aspx?reg=") + smsEncodeValue(account.account) +
           QByteArrayLiteral("&pwd=") + smsEncodeValue(account.password) + QByteArrayLiteral("&sourceadd=&phone=") +
           smsEncodeValue(phone) + QByteArrayLiteral("&content=") + smsEncodeText(text);
}

// Accepts only ASCII digits and space, '-', '+', '(' and ')': "+86 (10) 1234-5678" passes and
// full-width digits do not. An empty string passes too, as the loop never runs.
bool smsPhoneUsable(const QString& phone)
{
    for (QChar c : phone) {
        if (c.isDigit() && c.unicode() < 128) continue;
        if (c == u' ' || c == u'-' || c == u'+' || c == u'(' || c == u')') continue;
        return false;
    }
    return true;
}

// ---- the HTTP exchange ----

namespace {

// A gateway's answer is a line of text; of a longer one only this much is read (and then shortened to show).
constexpr qsizetype kMaxAnswer = 64 * 1024;

// Seconds rounded up: 1500 ms is shown as 2.
QString timeoutText(int ms) { return QStringLiteral("短信网关在%1秒内没有回答").arg((ms + 999) / 1000); }

QString garbageText() { return QStringLiteral("短信网关的回答无法识别（不是HTTP回答）"); }

// Reads from the socket into buf until pred(buf) holds, the peer closes, or the deadline passes.
// Returns false when the peer closed first; stops (true) once limit bytes are in.
template <typename Pred>
bool readUntil(QTcpSocket& sock, QByteArray& buf, const QDeadlineTimer& deadline, int timeoutMs, Pred pred,
               qsizetype limit = kMaxAnswer)
{
    // The limit is checked before each read, so buf can pass it by one readAll.
    while (!pred(buf)) {
        if (buf.size() >= limit) return true;
        if (sock.bytesAvailable() > 0) {
            buf.append(sock.readAll());
            continue;
        }
        // A peer that closed with nothing left buffered ends the read with false, which is how a
        // close-delimited body ends.
        if (sock.state() != QAbstractSocket::ConnectedState) return false;
        if (deadline.hasExpired()) throw SmsError(timeoutText(timeoutMs));
        // Waits at least 1 ms, so a nearly spent deadline still polls once. When nothing arrives,
        // a closed peer gives false, a timeout throws the timeout text, and any other socket error
        // throws with its description.
        if (!sock.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (sock.bytesAvailable() > 0) continue;
            if (sock.error() == QAbstractSocket::RemoteHostClosedError ||
                sock.state() != QAbstractSocket::ConnectedState)
                return false;
            if (deadline.hasExpired() || sock.error() == QAbstractSocket::SocketTimeoutError)
                throw SmsError(timeoutText(timeoutMs));
            throw SmsError(QStringLiteral("短信网关连接中断：") + sock.errorString());
        }
    }
    return true;
}

// Decodes from the start of body on each call, so readUntil can rerun it as bytes arrive. Example:
// "5\r\nhello\r\n0\r\n\r\n" gives "hello" with complete set by the zero-size chunk; trailers are
// not read.
QByteArray decodeChunked(const QByteArray& body, bool* complete)
{
    QByteArray out;
    qsizetype pos = 0;
    *complete = false;
    for (;;) {
        const qsizetype eol = body.indexOf("\r\n", pos);
        if (eol < 0) return out;
        QByteArray sizeText = body.mid(pos, eol - pos);
        const qsizetype semi = sizeText.indexOf(';');
        if (semi >= 0) sizeText.truncate(semi);
        bool ok = false;
        // Chunk extensions after ';' are dropped and the size is read as hexadecimal; a negative
        // or huge size (over 2^40) means the answer is not HTTP.
        const qlonglong n = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || n < 0 || n > (qlonglong(1) << 40)) throw SmsError(garbageText());
        if (n == 0) {
            *complete = true;
            return out;
        }
        // A chunk not yet wholly in waits for more, unless the buffer has reached the read limit,
        // in which case the part that arrived is kept.
        if (body.size() < eol + 2 + n + 2) {
            // A chunk longer than what is read of the answer: keep what arrived of it.
            if (body.size() >= kMaxAnswer) out.append(body.mid(eol + 2, n));
            return out;
        }
        out.append(body.mid(eol + 2, n));
        pos = eol + 2 + n + 2;
    }
}

QString decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray charset = "UTF-8";
    // The search ignores case but the value comes from the original header: "text/plain;
    // Charset=\"utf-8\"" gives utf-8 once the quotes are stripped. An unknown charset falls back
    // to UTF-8.
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        charset = contentType.mid(at + 8).trimmed();
        const qsizetype end = charset.indexOf(';');
        if (end >= 0) charset.truncate(end);
        charset = charset.trimmed();
        if (charset.startsWith('"')) charset = charset.mid(1, charset.size() - 2);
    }
    QStringDecoder dec(charset.constData());
    if (!dec.isValid()) dec = QStringDecoder(QStringDecoder::Utf8);
    return dec.decode(body);
}

// Connects within the deadline and writes the whole request.
void sendRequest(QTcpSocket& sock, const QString& host, int port, const QByteArray& request, const QDeadlineTimer& deadline,
                 int timeoutMs)
{
    sock.connectToHost(host, quint16(port));
    // Each wait gets what is left of the shared deadline, at least 1 ms, for connecting and then
    // for writing.
    if (!sock.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
        if (sock.error() == QAbstractSocket::SocketTimeoutError) throw SmsError(timeoutText(timeoutMs));
        throw SmsError(QStringLiteral("无法连接短信网关 %1:%2：%3").arg(host).arg(port).arg(sock.errorString()));
    }
    sock.write(request);
    while (sock.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !sock.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (deadline.hasExpired() || sock.error() == QAbstractSocket::SocketTimeoutError)
                throw SmsError(timeoutText(timeoutMs));
            throw SmsError(QStringLiteral("短信网关连接中断：") + sock.errorString());
        }
    }
}

// What the status line and headers of an answer say about its body.
struct AnswerHead {
    int code = 0;
    // -1 when no Content-Length header came; bodyStart is the offset in the read buffer where the
    // body begins.
    qlonglong contentLength = -1;
    bool chunked = false;
    QByteArray contentType;
    qsizetype bodyStart = 0;
};

// Reads the status line and headers; anything that is not an HTTP answer is refused.
AnswerHead readHead(QTcpSocket& sock, QByteArray& buf, const QDeadlineTimer& deadline, int timeoutMs)
{
    // The return value is not needed: whether the header end arrived is checked on the buffer
    // right after.
    readUntil(sock, buf, deadline, timeoutMs, [](const QByteArray& b) { return b.contains("\r\n\r\n"); });
    if (!buf.startsWith("HTTP/") || !buf.contains("\r\n\r\n")) throw SmsError(garbageText());
    AnswerHead head;
    const qsizetype headEnd = buf.indexOf("\r\n\r\n");
    head.bodyStart = headEnd + 4;
    const QList<QByteArray> lines = buf.left(headEnd).split('\n');
    // "HTTP/1.1 200 OK" splits on spaces into the version, "200" and the rest; a code outside 100
    // to 599 is refused.
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    bool codeOk = false;
    head.code = status.size() >= 2 ? status[1].toInt(&codeOk) : 0;
    if (!codeOk || head.code < 100 || head.code > 599) throw SmsError(garbageText());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Lines were split on '\n' and trimming removes the '\r'; lines with no name before a
        // colon are skipped, and a repeated header keeps its last value.
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            head.contentLength = value.toLongLong(&ok);
            if (!ok || head.contentLength < 0) throw SmsError(garbageText());
        } else if (name == "transfer-encoding") {
            head.chunked = value.toLower().contains("chunked");
        } else if (name == "content-type") {
            head.contentType = value;
        }
    }
    return head;
}

// The body as the headers announce it: chunked, of a given length, or up to the close.
QByteArray readBody(QTcpSocket& sock, QByteArray body, const AnswerHead& head, const QDeadlineTimer& deadline, int timeoutMs)
{
    if (head.chunked) {
        bool complete = false;
        QByteArray decoded;
        // The predicate decodes the whole buffer on each check and stops at the terminating chunk;
        // when reading ended first by close or limit, the final buffer is decoded once more.
        readUntil(sock, body, deadline, timeoutMs, [&](const QByteArray& b) {
            decoded = decodeChunked(b, &complete);
            return complete;
        });
        if (!complete) decoded = decodeChunked(body, &complete);
        return decoded;
    }
    if (head.contentLength >= 0) {
        // A long answer is still the gateway's answer: read the first part of it, not the whole.
        const qsizetype wanted = qMin<qlonglong>(head.contentLength, kMaxAnswer);
        const bool whole = readUntil(sock, body, deadline, timeoutMs,
                                     [&](const QByteArray& b) { return b.size() >= wanted; });
        if (!whole) throw SmsError(QStringLiteral("短信网关的回答不完整"));
        body.truncate(wanted);
        return body;
    }
    // With neither length nor chunking, the body runs to the close or to the read limit.
    readUntil(sock, body, deadline, timeoutMs, [](const QByteArray&) { return false; });
    return body;
}

// The answer's text as the user is shown it: cut, with its full size, when long.
QString shownAnswer(const QByteArray& body, const AnswerHead& head)
{
    QString text = decodeBody(body, head.contentType);
    // Cut when the text exceeds kMaxAnswerShown, when the header announced more than was read, or
    // when a chunked body filled the read limit; the full size is shown only when Content-Length
    // gave one.
    const bool cut = text.size() > SmsGateway::kMaxAnswerShown || (head.contentLength > body.size()) ||
                     (head.chunked && body.size() >= kMaxAnswer);
    if (cut) {
        text.truncate(SmsGateway::kMaxAnswerShown);
        text += head.contentLength > 0 ? QStringLiteral("…（回答共%1字节）").arg(head.contentLength) : QStringLiteral("…");
    }
    return text;
}

}  // namespace

SmsGateway::SmsGateway(QString host, int timeoutMs) : timeoutMs_(timeoutMs)
{
    host = host.trimmed();
    if (host.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)) host = host.mid(7);
    while (host.endsWith(u'/')) host.chop(1);
    // host:port, but not a bare IPv6 address
    const qsizetype colon = host.lastIndexOf(u':');
    // A port is split off only when the text has exactly one colon, so "gw:8080" gives host "gw"
    // and port 8080 while "::1" stays whole. A port outside 1 to 65535 leaves the colon in the
    // host.
    if (colon > 0 && host.indexOf(u':') == colon) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            port_ = p;
            host.truncate(colon);
        }
    }
    host_ = host;
}

SmsGateway SmsGateway::fromSettings(const QString& settingsPath)
{
    // The environment variable takes precedence over the settings file; without a settings path a
    // default-constructed gateway is returned.
    const QString env = qEnvironmentVariable("OA_SMS_GATEWAY");
    if (!env.trimmed().isEmpty()) return SmsGateway(env);
    if (settingsPath.isEmpty()) return SmsGateway();
    QSettings ini(settingsPath, QSettings::IniFormat);
    return SmsGateway(ini.value(QStringLiteral("Sms/Gateway")).toString());
}

QString SmsGateway::post(const QByteArray& target)
{
    if (host_.isEmpty())
        throw SmsError(QStringLiteral("没有设置短信网关地址（连接设置文件的 [Sms] Gateway）"));
    // The Host header names the port only when it is not 80.
    const QByteArray hostHeader = port_ == 80 ? host_.toUtf8() : host_.toUtf8() + ':' + QByteArray::number(port_);
    // Stored before sending, so it is set even when the exchange then fails.
    lastRequestLine_ = QByteArrayLiteral("POST ") + target + QByteArrayLiteral(" HTTP/1.1");

    // One deadline, started here, bounds the whole exchange; Connection: close lets a body without
    // a length end at the close.
    const QDeadlineTimer deadline(timeoutMs_);
    QTcpSocket sock;
    sendRequest(sock, host_, port_,
                lastRequestLine_ + "\r\nHost: " + hostHeader +
                    "\r\nContent-Length: 0\r\nAccept: */*\r\nConnection: close\r\n\r\n",
                deadline, timeoutMs_);
    QByteArray buf;
    const AnswerHead head = readHead(sock, buf, deadline, timeoutMs_);
    const QByteArray body = readBody(sock, buf.mid(head.bodyStart), head, deadline, timeoutMs_);
    // The socket is dropped once the answer is read; no connection is reused.
    sock.abort();

    const QString text = shownAnswer(body, head);
    // The answer is read and shortened before the status is checked, so the error carries up to
    // 200 characters of it.
    if (head.code < 200 || head.code > 299)
        throw SmsError(QStringLiteral("短信网关回答 HTTP %1：%2").arg(head.code).arg(text.left(200)), SmsError::Kind::Answer);
    return text;
}

QString SendSms(SmsGateway& gateway, const SmsAccount& account, const QString& phone, const QString& text)
{
    // The number is checked untrimmed, which spaces pass, and sent trimmed.
    if (!smsPhoneUsable(phone)) throw SmsError(QStringLiteral("手机号码不正确：") + phone, SmsError::Kind::Number);
    return gateway.post(smsRequestTarget(account, phone.trimmed(), text));
}

QString SendSms(SmsGateway& gateway, const QString& account, const QString& password, const QString& phone,
                const QString& text)
{
    return SendSms(gateway, SmsAccount{account, password}, phone, text);
}

QString smsLedgerAddress(const QString& serverAddress)
{
    // Gives the host of a connection URL, loopback for SQLite, and otherwise the trimmed text as
    // given, also when parsing fails or the URL has no host.
    const QString text = serverAddress.trimmed();
    // Only a connection URL is taken apart: cutting "postgresql://host:5432/db" to the column's 20 characters
    // recorded "postgresql://127.0.0" on every desktop.
    if (!text.contains(QLatin1Char(':'))) return text;
    const auto url = ConnectionUrl::parse(text);
    if (!url) return text;
    if (url->engine == Engine::SQLite) return QStringLiteral("127.0.0.1");
    return url->host.isEmpty() ? text : url->host;
}

void RecordSmsSend(Session& s, const QString& sender, const QString& origin, const QDateTime& time,
                   const QString& serverAddress)
{
    // One row per message with quantity "1"; the address is cut to 20 characters to fit its
    // column.
    s.exec(QStringLiteral("insert into duanxinCount(发送人,数量,类型,发送时间,发送IP)  values(:ren,:shuliang,:leixing,:shijian,:faIP)"),
           {{QStringLiteral("ren"), sender},
            {QStringLiteral("shuliang"), QStringLiteral("1")},
            {QStringLiteral("leixing"), origin},
            {QStringLiteral("shijian"), s.dateTimeValue(time)},
            {QStringLiteral("faIP"), smsLedgerAddress(serverAddress).left(20)}});
}

}  // namespace oa
