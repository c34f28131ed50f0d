#pragma once

#include "core/http_answer_wire.h"
#include "core/local_http_server.h"
#include "core/scheduler.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <coroutine>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QObject;
class QSslSocket;

namespace ombla {

// One GET or HEAD of a travel box's file over a TLS connection of its own,
// the playback proxy's way to the box. The connection is accepted by the
// box's key pin alone, checked once the handshake is done and before the
// request is written; an empty pin accepts no key, and only https
// addresses are reached. The request asks the box to close the connection
// after its answer.
//
// The body goes from the socket to the reader on the event loop, in
// pieces of whatever has arrived: Qt's HTTP client decrypts on a thread of
// its own and hands the body over about 4 KiB at a time, each piece a
// posted event, which held the proxy well below a client that reads the
// box directly. The socket's read buffer is bounded and it is read only
// when the reader asks for more, so a reader that stops makes the box wait.
class BoxFileFetch : public std::enable_shared_from_this<BoxFileFetch>
{
public:
    struct Request
    {
        // "https://host:port", joined with path.
        QString baseUrl;
        // base64 SHA-256 of the box's SubjectPublicKeyInfo.
        QString pin;
        QByteArray method = "GET";
        QString path;
        // Sent as they are; a name or value that could end its line fails
        // the start.
        HttpHeaders headers;
        // The connection and its handshake.
        qint64 connectMs = 5'000;
        // The longest silence of the box while the reader waits for the
        // head or the body.
        qint64 receiveMs = 30'000;
        // The most the socket holds of what the reader has not taken yet
        // (encrypted and decrypted alike).
        qint64 bufferBytes = 256 * 1024;
    };

    // The answer's head, as the box sent it but for the body's framing:
    // a length the box sent beside a chunked body is dropped.
    using Head = wire::AnswerHead;

    // Starts connecting. Throws std::invalid_argument for an address that
    // is not https with a host, or a header that could end its line.
    static std::shared_ptr<BoxFileFetch> start(Request request);
    ~BoxFileFetch();
    BoxFileFetch(const BoxFileFetch&) = delete;
    BoxFileFetch& operator=(const BoxFileFetch&) = delete;

    // The answer's head, interim (1xx) answers skipped. Throws
    // std::runtime_error when no head arrives: the key is not the pinned
    // one, the box can't be reached, closes, stays silent or sends
    // something that isn't an HTTP/1.x answer.
    QCoro::Task<Head> head();
    // The next piece of the body, as much as has arrived (at most
    // bufferBytes); none once the body is whole. Only after head(). Throws
    // std::runtime_error when the body ends short or cannot be read.
    QCoro::Task<std::optional<QByteArray>> next();
    // Closes the connection; later reads fail.
    void cancel();

private:
    explicit BoxFileFetch(Request request);
    void connectSocket(const QString& host, quint16 port);
    void onEncrypted();
    void onError();
    void fail(const QString& why);
    void poke();
    void armReceive();
    void scheduleReceive(qint64 ms);
    [[noreturn]] void throwFailure(const char* when) const;

    struct Wait
    {
        BoxFileFetch* fetch;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h);
        void await_resume() const noexcept {}
    };

    Request m_request;
    QByteArray m_wire; // the request as it is written
    std::unique_ptr<QObject> m_context;
    QSslSocket* m_socket = nullptr;
    std::optional<QString> m_failure;
    bool m_closed = false; // the box closed the connection
    wire::AnswerReader m_answer;
    std::coroutine_handle<> m_waiter;
    bool m_wakePosted = false;
    qint64 m_lastSignMs = 0;
    Timer m_connectTimer;
    Timer m_receiveTimer;
};

} // namespace ombla
