#include "core/local_http_server.h"

#include "core/async.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <coroutine>
#include <stdexcept>

namespace ombla {

namespace {

bool hasLineBreak(const QByteArray& bytes)
{
    return bytes.contains('\r') || bytes.contains('\n');
}

bool isTokenChar(char c)
{
    // The characters of a header name or method (RFC 9110 token).
    static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kExtra.find(c) != std::string_view::npos;
}

bool isToken(const QByteArray& bytes)
{
    return !bytes.isEmpty() && std::all_of(bytes.begin(), bytes.end(), isTokenChar);
}

QByteArray trimBlanks(const QByteArray& bytes)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && (bytes[from] == ' ' || bytes[from] == '\t'))
        ++from;
    while (to > from && (bytes[to - 1] == ' ' || bytes[to - 1] == '\t'))
        --to;
    return bytes.mid(from, to - from);
}

// The head up to the CR LF of its last line; none when it is not a request
// this server answers.
std::optional<HttpRequest> parseHead(const QByteArray& head)
{
    // Every line ends in CR LF, the last one too.
    QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty() || !lines.back().isEmpty())
        return std::nullopt;
    lines.removeLast();
    HttpRequest request;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (!line.endsWith('\r'))
            return std::nullopt;
        line.chop(1);
        if (line.contains('\r') || line.contains('\0'))
            return std::nullopt;
        if (i == 0) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') ||
                !parts[2].startsWith("HTTP/1."))
                return std::nullopt;
            request.method = parts[0];
            const qsizetype q = parts[1].indexOf('?');
            request.path = q < 0 ? parts[1] : parts[1].left(q);
            request.query = q < 0 ? QByteArray() : parts[1].mid(q + 1);
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // A name with blanks around it, or a folded line, is refused:
        // proxies and servers disagree on what they mean.
        if (colon <= 0 || !isToken(line.left(colon)))
            return std::nullopt;
        request.headers.emplace_back(line.left(colon), trimBlanks(line.mid(colon + 1)));
    }
    if (request.method.isEmpty())
        return std::nullopt;
    return request;
}

// Resumes the awaiting coroutine once the socket reports progress, closes,
// errs or dies. The resumption is queued so the coroutine never runs inside
// the socket's own signal emission.
class SocketProgress
{
public:
    explicit SocketProgress(QTcpSocket* socket) : m_socket(socket) {}
    bool await_ready() const noexcept { return !m_socket; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto state = std::make_shared<State>();
        state->handle = handle;
        auto wake = [state]() {
            if (state->fired)
                return;
            state->fired = true;
            for (const auto& c : state->connections)
                QObject::disconnect(c);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h = state->handle]() { h.resume(); },
                Qt::QueuedConnection);
        };
        QTcpSocket* s = m_socket;
        auto* ctx = QCoreApplication::instance();
        state->connections = {
            QObject::connect(s, &QTcpSocket::bytesWritten, ctx, wake),
            QObject::connect(s, &QTcpSocket::disconnected, ctx, wake),
            QObject::connect(s, &QTcpSocket::errorOccurred, ctx, wake),
            QObject::connect(s, &QObject::destroyed, ctx, wake),
        };
    }
    void await_resume() const noexcept {}

private:
    struct State
    {
        std::coroutine_handle<> handle;
        bool fired = false;
        std::vector<QMetaObject::Connection> connections;
    };
    QPointer<QTcpSocket> m_socket;
};

// Accepted connections are opened unbuffered: a body written to one goes
// from the writer's memory straight to the system while the system has
// room, instead of being copied into the socket's queue first and sent
// from there on a later turn of the event loop. What the system cannot
// take yet is queued as before.
class DirectTcpServer final : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState,
                                         QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            delete socket;
            return;
        }
        addPendingConnection(socket);
    }
};

QCoro::Task<void> runHandler(LocalHttpServer::Handler handler, HttpRequest request,
                             std::shared_ptr<HttpResponse> response)
{
    try {
        co_await handler(std::move(request), response);
    } catch (const std::exception&) {
        // The handler's failure is its own to report; the client only
        // learns that the answer failed.
    }
    if (!response->headWritten()) {
        try {
            response->writeHead(500, {{"Content-Length", "0"}});
        } catch (const std::exception&) {
        }
    }
    response->end();
}

} // namespace

std::optional<QByteArray> HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QByteArray httpReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// ---- HttpResponse ----------------------------------------------------------

HttpResponse::HttpResponse(QTcpSocket* socket, bool headOnly)
    : m_socket(socket), m_headOnly(headOnly)
{}

void HttpResponse::writeHead(int status, const HttpHeaders& headers)
{
    if (m_headWritten)
        throw std::logic_error("answer head already sent");
    if (status < 100 || status > 999)
        throw std::invalid_argument("status out of range");
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReason(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        // A line break would let a value start a header or a body of its own.
        if (!isToken(name) || hasLineBreak(value) || value.contains('\0'))
            throw std::invalid_argument("header refused");
        if (name.compare("connection", Qt::CaseInsensitive) == 0)
            continue;
        head += name + ": " + value + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    m_headWritten = true;
    if (!clientGone())
        m_socket->write(head);
}

QCoro::Task<void> HttpResponse::write(QByteArray bytes)
{
    if (!m_headWritten)
        throw std::logic_error("answer body before its head");
    if (m_headOnly || bytes.isEmpty() || clientGone())
        co_return;
    // With nothing queued the bytes go to the system in one call (the
    // socket is unbuffered), which wakes the reader once rather than once a
    // slice; only what the system cannot take is queued, as one block.
    // Behind a queue they are copied in slices, so the queue is made of
    // small blocks that the allocator keeps at hand.
    constexpr qsizetype kSlice = 64 * 1024;
    qsizetype at = 0;
    if (m_socket->bytesToWrite() == 0) {
        m_socket->write(bytes);
        at = bytes.size();
    }
    for (; at < bytes.size(); at += kSlice)
        m_socket->write(bytes.constData() + at, std::min(kSlice, bytes.size() - at));
    // What the system has not taken is in the socket's own queue now. The
    // caller's bytes are let go while that drains, so a writer that fills
    // one block again and again can reuse it instead of asking the system
    // for fresh pages each time.
    bytes = QByteArray();
    // QCoro's own write helper resumes on the first bytesWritten whatever
    // is still queued; the queue itself is what must drain.
    while (!clientGone() && m_socket->bytesToWrite() >= kFlushWatermark)
        co_await SocketProgress(m_socket.data());
}

bool HttpResponse::clientGone() const
{
    return m_ended || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState;
}

qint64 HttpResponse::queuedBytes() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

void HttpResponse::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost();
}

// ---- LocalHttpServer -------------------------------------------------------

struct LocalHttpServer::Connection
{
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool started = false;
    Timer headTimer;
};

LocalHttpServer::LocalHttpServer(Handler handler, QObject* parent)
    : LocalHttpServer(std::move(handler), Limits{}, parent)
{}

LocalHttpServer::LocalHttpServer(Handler handler, Limits limits, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits),
      m_server(new DirectTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
}

LocalHttpServer::~LocalHttpServer()
{
    closeAll();
}

quint16 LocalHttpServer::listen(const QHostAddress& address, quint16 port)
{
    if (!m_server->listen(address, port))
        throw std::runtime_error("cannot listen: " + m_server->errorString().toStdString());
    return m_server->serverPort();
}

quint16 LocalHttpServer::port() const
{
    return m_server->isListening() ? m_server->serverPort() : 0;
}

bool LocalHttpServer::isListening() const
{
    return m_server->isListening();
}

int LocalHttpServer::connectionCount() const
{
    return static_cast<int>(m_connections.size());
}

void LocalHttpServer::closeAll()
{
    m_server->close();
    std::vector<QPointer<QTcpSocket>> sockets;
    for (const auto& c : m_connections)
        sockets.push_back(c->socket);
    // abort() reports the disconnection at once, which forgets the entry.
    for (const auto& s : sockets)
        if (s)
            s->abort();
    m_connections.clear();
}

void LocalHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (connectionCount() >= m_limits.maxConnections) {
            refuse(socket, 503);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        QPointer<QTcpSocket> guard(socket);
        connection->headTimer = Timer::singleShot(m_limits.headTimeoutMs, [guard]() {
            if (guard)
                guard->abort();
        });
        m_connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() { forget(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadable(socket); });
        if (socket->bytesAvailable() > 0)
            onReadable(socket);
    }
}

void LocalHttpServer::onReadable(QTcpSocket* socket)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const auto& c) { return c->socket == socket; });
    if (it == m_connections.end()) {
        socket->readAll();
        return;
    }
    Connection& c = **it;
    if (c.started) {
        // The answer is under way and closes the connection; a body or a
        // second request is not read.
        socket->readAll();
        return;
    }
    c.buffer += socket->read(m_limits.maxHeadBytes + 1 - c.buffer.size());
    const qsizetype end = c.buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (c.buffer.size() > m_limits.maxHeadBytes)
            refuse(socket, 431);
        return;
    }
    if (end + 4 > m_limits.maxHeadBytes) {
        refuse(socket, 431);
        return;
    }
    c.started = true;
    c.headTimer.cancel();
    auto request = parseHead(c.buffer.left(end + 2));
    c.buffer.clear();
    if (!request) {
        refuse(socket, 400);
        return;
    }
    socket->readAll();
    startRequest(socket, std::move(*request));
}

void LocalHttpServer::startRequest(QTcpSocket* socket, HttpRequest request)
{
    request.peer = socket->peerAddress();
    request.localPort = socket->localPort();
    auto response = std::make_shared<HttpResponse>(socket, request.method == "HEAD");
    detach(runHandler(m_handler, std::move(request), std::move(response)), QStringLiteral("http"));
}

void LocalHttpServer::refuse(QTcpSocket* socket, int status)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const auto& c) { return c->socket == socket; });
    if (it != m_connections.end()) {
        (*it)->started = true;
        (*it)->headTimer.cancel();
    }
    HttpResponse response(socket, false);
    response.writeHead(status, {{"Content-Length", "0"}});
    response.end();
}

void LocalHttpServer::forget(QTcpSocket* socket)
{
    std::erase_if(m_connections, [socket](const auto& c) { return c->socket == socket; });
}

} // namespace ombla

#include "moc_local_http_server.cpp"
