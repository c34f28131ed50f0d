#pragma once

// Internals of HttpClient: the direct path of byte-stream range requests,
// HTTP/1.1 over a socket of our own on the event loop. Not for use outside
// src/api/http_*.cpp.

#include "api/http_exchange.h"
#include "core/http_answer_wire.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;

namespace ombla::http::detail {

// A client's direct connections at rest, by origin, most recently used
// last. A connection that the peer closes or writes to while at rest is
// dropped. clear() closes them all and keeps connections in use from
// coming back (they were opened and checked under the old rules).
struct DirectPool
{
    static constexpr std::size_t kMaxIdlePerOrigin = 6;

    DirectPool();
    ~DirectPool();
    DirectPool(const DirectPool&) = delete;
    DirectPool& operator=(const DirectPool&) = delete;

    // A connection at rest to the origin, still open; null when none.
    QTcpSocket* take(const QString& origin);
    // Opens a plain connection to the origin that goes to rest once it is
    // up, unless one is at rest there or on its way already. Nothing is
    // sent on it: the next request there takes it without waiting for a
    // connect. One that fails is let go.
    void warm(const QString& origin, const QString& host, quint16 port);
    void put(const QString& origin, QTcpSocket* socket, std::uint64_t generation);
    void clear();
    std::uint64_t generation() const { return m_generation; }
    std::size_t idleCount() const;

private:
    void drop(QTcpSocket* socket);

    std::map<QString, std::vector<QTcpSocket*>> m_idle;
    std::map<QTcpSocket*, QString> m_warming; // connecting, by their origin
    std::unique_ptr<QObject> m_watch; // receives the idle connections' signals
    std::uint64_t m_generation = 0;
};

// One byte-stream GET over a connection of the client's pool or a new one.
// Qt's HTTP client runs each connection on a thread of its own, reads an
// answer's head a byte per system call and hands the body to the event
// loop a few KiB at a time, each hand-over a posted event; a range read
// for a reader who jumped paid for every step. Here the head is read
// through a buffer of our own and the body goes to the reader as it
// arrives, from a socket whose read buffer is bounded, so a reader that
// stops makes the server wait.
//
// An answer that redirects is left to Qt's client: the request is sent
// there again (a GET of a range is safe to repeat), so redirects follow
// one set of rules.
class DirectExchange final : public AnswerSource,
                             public std::enable_shared_from_this<DirectExchange>
{
public:
    // What a TLS connection decrypts ahead of its reader. A plain one holds
    // nothing of its own: the body stays in the system's buffers until the
    // reader takes it, with one copy.
    static constexpr qint64 kTlsReadBufferBytes = 256 * 1024;
    static constexpr qint64 kMaxPieceBytes = 256 * 1024;

    // Whether the request takes the direct path: a GET of a byte range
    // with a byte-stream answer and no body, to an http or https address
    // that no network proxy applies to (Qt's client would take the proxy),
    // from a client whose connection checks the direct path can make (no
    // reply hook, or a direct key rule beside it).
    static bool takes(const ClientCore& core, const Request& request, const QUrl& url);
    // Starts the request. Throws HttpError (Unknown) for a header that
    // could end its line; nothing is sent then.
    static std::shared_ptr<DirectExchange> start(std::shared_ptr<ClientCore> core, Request request,
                                                 QUrl url);
    ~DirectExchange() override;

    bool settled() const override { return m_state != State::Running; }
    Response takeResponse() override;
    bool batchReady() const override;
    QByteArray readChunk() override;
    bool streamEnded() const override { return m_state == State::Done || m_state == State::Failed; }
    void throwIfFailed() const override;
    void cancelByReader() override;

    // The answer is a redirect: the request goes to Qt's client instead.
    bool handedOver() const { return m_handOver; }
    const Request& request() const { return m_request; }

private:
    enum class State { Running, Head, Done, Failed };

    DirectExchange(std::shared_ptr<ClientCore> core, Request request, QUrl url);
    void open(bool mayReuse);
    void onConnected();
    void onEncrypted();
    void onSocketError();
    // A plain connection reports its end only to a read: with nothing to
    // read after a sign from it, one byte is asked for.
    bool probeEnd();
    void sendRequest();
    // Coalesces the socket's news into one step on the event loop.
    void poke();
    void advance();
    void settleHead(wire::AnswerHead head);
    void finishBody();
    void release();
    // On a new connection: the time-out of its connecting (and handshake).
    void armConnect();
    void armReceive();
    void scheduleReceive(qint64 ms);
    void abortWith(FailureKind kind, const QString& text);
    void fail(FailureKind kind, const QString& text, std::optional<Response> response = {});
    Response buildResponse(const wire::AnswerHead& head, const QByteArray& body) const;

    std::shared_ptr<ClientCore> m_core;
    Request m_request;
    QUrl m_url;
    QString m_origin;
    QByteArray m_wire;
    std::optional<QString> m_pin; // the direct key rule's pin for this address
    std::unique_ptr<QObject> m_context;
    QTcpSocket* m_socket = nullptr;
    std::uint64_t m_generation = 0;
    bool m_reused = false;
    bool m_retried = false;
    bool m_written = false;
    bool m_readable = false; // a sign from the connection since the last look
    bool m_closed = false;
    // What the socket reported going wrong, for when what came before it
    // has been read.
    std::optional<std::pair<FailureKind, QString>> m_socketFailure;
    bool m_pokePosted = false;
    bool m_handOver = false;
    bool m_readerCancelled = false;
    State m_state = State::Running;
    std::optional<wire::AnswerReader> m_answer;
    std::optional<wire::AnswerHead> m_head;
    bool m_errorBody = false; // reading the body of an answer not accepted
    QByteArray m_errorBytes;
    std::optional<Response> m_response;
    std::optional<HttpError> m_error;
    qint64 m_taken = 0;
    qint64 m_lastSignMs = 0;
    Timer m_connectTimer;
    Timer m_receiveTimer;
    std::uint64_t m_cancelId = 0;
};

} // namespace ombla::http::detail
