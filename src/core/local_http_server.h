#pragma once

#include "core/scheduler.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

class QTcpServer;
class QTcpSocket;

namespace ombla {

// A header line of a request or an answer: the name as sent (compared
// without regard to case), the value as bytes.
using HttpHeader = std::pair<QByteArray, QByteArray>;
using HttpHeaders = std::vector<HttpHeader>;

// One request's head, read in full before the handler runs.
struct HttpRequest
{
    // As sent ("GET", "HEAD", "POST"); methods are case-sensitive.
    QByteArray method;
    // The request target up to the query, percent-encoding left as sent.
    QByteArray path;
    QByteArray query;
    HttpHeaders headers;
    QHostAddress peer;
    // The port of the server the request came in on.
    quint16 localPort = 0;

    // The first header of that name, none when the request has none.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// The answer to one request: a status line and headers, then a body
// streamed in pieces. Every answer closes its connection once it ends.
class HttpResponse
{
public:
    // A write resumes once less than this is still queued in the socket.
    static constexpr qint64 kFlushWatermark = 64 * 1024;

    HttpResponse(QTcpSocket* socket, bool headOnly);
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    // Sends the status line and headers once, with "Connection: close"
    // added. Throws std::invalid_argument when a name or value carries CR
    // or LF (nothing is sent) and std::logic_error on a second call.
    void writeHead(int status, const HttpHeaders& headers);
    bool headWritten() const { return m_headWritten; }
    // Queues bytes of the body and resumes once the socket has passed all
    // but kFlushWatermark of them to the system, or the client is gone.
    // The answer to a HEAD request takes no body: the bytes are dropped.
    QCoro::Task<void> write(QByteArray bytes);
    // The client went away, or the answer was ended or aborted.
    bool clientGone() const;
    // Bytes of this answer still queued in the socket, not yet with the
    // system.
    qint64 queuedBytes() const;
    // Closes the connection after what is queued has been sent.
    void end();

private:
    QPointer<QTcpSocket> m_socket;
    bool m_headOnly = false;
    bool m_headWritten = false;
    bool m_ended = false;
};

// A small HTTP/1.1 server for the app's own local endpoints. Each request
// runs its own coroutine handler; a slow client only slows its own answer.
// Limits keep a stray or hostile peer from holding resources: the head of
// a request must arrive within headTimeoutMs and fit in maxHeadBytes, and
// at most maxConnections are open at once (more are turned away with 503).
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        int maxHeadBytes = 8 * 1024;
        qint64 headTimeoutMs = 10'000;
        int maxConnections = 16;
    };

    // Called once per request on the GUI thread. The task is started and
    // not awaited; when it ends without having sent a head, the server
    // answers 500, and the connection is always closed after it.
    using Handler = std::function<QCoro::Task<void>(HttpRequest request,
                                                    std::shared_ptr<HttpResponse> response)>;

    explicit LocalHttpServer(Handler handler, QObject* parent = nullptr);
    LocalHttpServer(Handler handler, Limits limits, QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Binds to the address; port 0 lets the system pick one. Returns the
    // bound port; throws std::runtime_error when binding fails.
    quint16 listen(const QHostAddress& address, quint16 port = 0);
    quint16 port() const;
    bool isListening() const;
    // Stops listening and aborts every open connection; handlers still
    // running find their clients gone.
    void closeAll();
    int connectionCount() const;

private:
    struct Connection;
    void onNewConnection();
    void onReadable(QTcpSocket* socket);
    void startRequest(QTcpSocket* socket, HttpRequest request);
    void refuse(QTcpSocket* socket, int status);
    void forget(QTcpSocket* socket);

    Handler m_handler;
    Limits m_limits;
    QTcpServer* m_server = nullptr;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

// The reason phrase of a status the app's servers answer with.
QByteArray httpReason(int status);

} // namespace ombla
