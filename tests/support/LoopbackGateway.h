#pragma once
// A stand-in for the provider's SMS gateway on 127.0.0.1: records the raw request line of every request and
// answers as the test tells it (a text, garbage, an HTTP error, a slow answer, no answer at all). It serves
// on its own thread, because the client under test blocks the thread it is called on.
#include <QByteArray>
#include <QList>
#include <QThread>
#include <atomic>
#include <mutex>

namespace oa::test {

class LoopbackGateway {
public:
    enum class Mode {
        Answer,     // HTTP 200 with the answer text (Content-Length)
        Chunked,    // HTTP 200 with the answer text in chunked transfer encoding
        Garbage,    // bytes that are not an HTTP answer, then close
        HttpError,  // HTTP 500 with the answer text
        Hang,       // read the request and never answer
        Close,      // read the request and close without a byte
    };

    LoopbackGateway();
    ~LoopbackGateway();
    LoopbackGateway(const LoopbackGateway&) = delete;
    LoopbackGateway& operator=(const LoopbackGateway&) = delete;

    quint16 port() const { return port_; }
    // "127.0.0.1:PORT", what the settings file's [Sms] Gateway would hold.
    QString address() const;

    void setMode(Mode m);
    void setAnswer(const QByteArray& body, const QByteArray& contentType = "text/plain; charset=utf-8");
    void setDelayMs(int ms);

    QList<QByteArray> requestLines() const;
    QList<QByteArray> requests() const;      // whole requests (line and headers)
    int requestCount() const;
    void clear();

    // A loopback port with nothing listening on it.
    static quint16 closedPort();

private:
    class Worker;
    friend class Worker;
    mutable std::mutex mu_;
    Mode mode_ = Mode::Answer;
    QByteArray answer_ = "0";
    QByteArray contentType_ = "text/plain; charset=utf-8";
    int delayMs_ = 0;
    QList<QByteArray> requests_;
    std::atomic<bool> stop_{false};
    quint16 port_ = 0;
    QThread* thread_ = nullptr;
};

}  // namespace oa::test
