/*
 * A local HTTP server for tests that runs on its own thread. The worker listens on a loopback port
 * chosen by the system and passes that port back through a promise. It then serves one connection
 * at a time. Each request is read up to its blank line, recorded under the mutex, and answered
 * using the mode, body, content type and delay that the test set last. The destructor sets stop_,
 * which the accept, read, delay and hang loops check every few milliseconds, and then joins the
 * thread.
 */
#include "LoopbackGateway.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <future>

namespace oa::test {

class LoopbackGateway::Worker : public QThread {
public:
    Worker(LoopbackGateway& g, std::promise<quint16> ready) : g_(g), ready_(std::move(ready)) {}

protected:
    void run() override
    {
        QTcpServer server;
        // If listening fails, the promise still gets a value (0), so the constructor does not
        // block forever.
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            ready_.set_value(0);
            return;
        }
        ready_.set_value(server.serverPort());
        while (!g_.stop_) {
            // The short timeout lets the loop notice stop_ within about 20 ms even when no client
            // connects.
            if (!server.waitForNewConnection(20)) continue;
            while (QTcpSocket* sock = server.nextPendingConnection()) {
                serve(*sock);
                delete sock;
                if (g_.stop_) break;
            }
        }
    }

private:
    // Waits in short steps so that stopping the gateway never waits for a client.
    bool pause(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (g_.stop_) return false;
            // Sleeps at most 5 ms at a time. For example, with ms = 12 and 10 ms elapsed, it
            // sleeps 3 ms.
            QThread::msleep(qMin<qint64>(5, ms - t.elapsed() + 1));
        }
        return true;
    }

    void serve(QTcpSocket& sock)
    {
        QByteArray req;
        QElapsedTimer t;
        t.start();
        // Reads only up to the end of the headers; a request body is not waited for. A request cut
        // off by the 5 s limit or a closed socket is still recorded as received.
        while (!req.contains("\r\n\r\n") && t.elapsed() < 5000 && !g_.stop_) {
            if (sock.waitForReadyRead(20)) req.append(sock.readAll());
            else if (sock.state() != QAbstractSocket::ConnectedState) break;
        }
        Mode mode;
        QByteArray answer, type;
        int delay;
        {
            // The settings are copied under the lock, so the reply uses the values current when
            // the request arrived, even if the test changes them during the delay.
            std::lock_guard<std::mutex> lock(g_.mu_);
            g_.requests_.append(req);
            mode = g_.mode_;
            answer = g_.answer_;
            type = g_.contentType_;
            delay = g_.delayMs_;
        }
        if (!pause(delay)) return;
        QByteArray out;
        switch (mode) {
        case Mode::Answer:
            out = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(answer.size()) +
                  "\r\nConnection: close\r\n\r\n" + answer;
            break;
        case Mode::Chunked: {
            // The body goes out as two chunks with hex sizes. A 5-byte answer is sent as chunks of
            // 2 and 3 bytes. Empty halves are skipped, so an empty answer sends only the final
            // zero chunk.
            const qsizetype half = answer.size() / 2;
            out = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nTransfer-Encoding: chunked\r\n\r\n";
            for (const QByteArray& part : {answer.left(half), answer.mid(half)})
                if (!part.isEmpty()) out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
            out += "0\r\n\r\n";
            break;
        }
        case Mode::Garbage:
            out = "\x01\x02 this is not HTTP \xff\xfe\r\n\r\n";
            break;
        case Mode::HttpError:
            out = "HTTP/1.1 500 Internal Server Error\r\nContent-Type: " + type + "\r\nContent-Length: " +
                  QByteArray::number(answer.size()) + "\r\n\r\n" + answer;
            break;
        case Mode::Hang:
            while (!g_.stop_ && sock.state() == QAbstractSocket::ConnectedState) sock.waitForReadyRead(20);
            return;
        case Mode::Close:
            sock.close();
            return;
        }
        sock.write(out);
        // Flushes the reply before disconnecting so the client sees the whole answer.
        while (sock.bytesToWrite() > 0 && sock.waitForBytesWritten(1000)) {}
        sock.disconnectFromHost();
        if (sock.state() != QAbstractSocket::UnconnectedState) sock.waitForDisconnected(1000);
    }

    LoopbackGateway& g_;
    std::promise<quint16> ready_;
};

LoopbackGateway::LoopbackGateway()
{
    std::promise<quint16> ready;
    auto port = ready.get_future();
    thread_ = new Worker(*this, std::move(ready));
    thread_->start();
    // Blocks until the worker is listening, so address() is usable at once.
    port_ = port.get();
}

LoopbackGateway::~LoopbackGateway()
{
    stop_ = true;
    // stop_ must be set before this wait, or the worker never leaves its accept loop.
    thread_->wait();
    delete thread_;
}

QString LoopbackGateway::address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

void LoopbackGateway::setMode(Mode m)
{
    std::lock_guard<std::mutex> lock(mu_);
    mode_ = m;
}

void LoopbackGateway::setAnswer(const QByteArray& body, const QByteArray& contentType)
{
    std::lock_guard<std::mutex> lock(mu_);
    answer_ = body;
    contentType_ = contentType;
}

void LoopbackGateway::setDelayMs(int ms)
{
    std::lock_guard<std::mutex> lock(mu_);
    delayMs_ = ms;
}

QList<QByteArray> LoopbackGateway::requests() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
}

QList<QByteArray> LoopbackGateway::requestLines() const
{
    QList<QByteArray> lines;
    // Keeps the text before the first CRLF. A request with no CRLF is kept whole, because left(-1)
    // returns everything.
    for (const QByteArray& r : requests()) lines.append(r.left(r.indexOf("\r\n")));
    return lines;
}

int LoopbackGateway::requestCount() const
{
    std::lock_guard<std::mutex> lock(mu_);
    return int(requests_.size());
}

void LoopbackGateway::clear()
{
    std::lock_guard<std::mutex> lock(mu_);
    requests_.clear();
}

quint16 LoopbackGateway::closedPort()
{
    // Bind a free port and let it go: nothing listens there afterwards.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

}  // namespace oa::test
