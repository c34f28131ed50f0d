#pragma once

#include "core/http_answer_wire.h"
#include "core/local_http_server.h"
#include "core/scheduler.h"

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <qcoro/qcorotask.h>

#if !OMBLA_BOX_FETCH_OPENSSL
class QThread;
#endif

namespace ombla {

// One GET or HEAD of a travel box's file over a TLS connection of its own,
// the playback proxy's way to the box. The connection is accepted by the
// box's key pin alone, checked once the handshake is done and before the
// request is written; an empty pin accepts no key, and only https
// addresses are reached. The request asks the box to close the connection
// after its answer.
//
// The connection lives on a thread of its own, which decrypts while the
// event loop hands the last piece on to the player: on one thread the two
// never overlapped and held the proxy near half the speed of a client
// reading the box directly. (Qt's HTTP client also decrypts on a thread,
// but hands the body over about 4 KiB at a time, each piece a posted
// event, which was slower still.) The thread speaks TLS through OpenSSL
// over the plain socket itself, decrypting straight into the piece it
// passes on: QSslSocket copied every byte three times more on its way
// through a memory BIO and its own buffers, and that held the thread at
// the proxy's limit. (Where the build has no POSIX sockets, the thread
// holds a QSslSocket instead: box_file_fetch_qt.cpp.) The thread passes the
// body on in pieces of whatever
// has arrived; what it has passed and the reader has not taken yet is
// bounded, and the socket is read only while there is room, so a reader
// that stops makes the box wait.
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
        // The most passed on to the reader's thread and not taken yet (as
        // the memory of its pieces), beside the little the connection reads
        // ahead.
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
    class Link;

    explicit BoxFileFetch(Request request);
    void connectSocket(const QString& host, quint16 port);
    // The connection's limit on the way to the head, armed by connectSocket.
    void armConnect();
    // Tells the connection to stop reading and close, from the event loop.
    void abortLink();
    // Runs f with the fetch on the event loop, if the fetch is still there
    // by then: how the connection's thread hands over what it learns.
    static void postTo(std::weak_ptr<BoxFileFetch> owner, std::function<void(BoxFileFetch&)> f);
    // What the connection's thread reports, on the event loop.
    void onEncrypted();
#if OMBLA_BOX_FETCH_OPENSSL
    // A piece and the memory it holds, which the connection counts.
    void onArrived(QByteArray piece, qint64 held);
#else
    void onArrived(QByteArray piece);
#endif
    void onClosed();
    void fail(const QString& why);
    // Moves the next piece that came into the answer's reader.
    void takeArrived();
    void wake();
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
#if OMBLA_BOX_FETCH_OPENSSL
    // Runs on m_thread; taken() and abort() are called from here.
    std::unique_ptr<Link> m_link;
    std::thread m_thread;
#else
    std::unique_ptr<QThread> m_thread;
    Link* m_link = nullptr; // lives on m_thread
#endif
    std::optional<QString> m_failure;
    // The box closed the connection and every byte it sent is in m_arrived.
    bool m_closed = false;
#if OMBLA_BOX_FETCH_OPENSSL
    // Each piece with the memory it was counted as.
    std::deque<std::pair<QByteArray, qint64>> m_arrived;
#else
    std::deque<QByteArray> m_arrived;
#endif
    // Stands for the connection to the answer's reader, which is given the
    // pieces that came instead.
    QBuffer m_nothing;
    wire::AnswerReader m_answer;
    std::coroutine_handle<> m_waiter;
    qint64 m_lastSignMs = 0;
    Timer m_connectTimer;
    Timer m_receiveTimer;
};

} // namespace ombla
