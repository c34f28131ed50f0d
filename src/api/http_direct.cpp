#include "api/http_direct.h"

#include "api/key_pin.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <array>

namespace ombla::http::detail {

namespace {

constexpr qint64 kDirectErrorBodyBytes = 1 << 20;

QString directMs(qint64 v)
{
    return QString::number(v) + QStringLiteral(" ms");
}

bool isRedirect(int status)
{
    static const std::array<int, 5> kRedirects = {301, 302, 303, 307, 308};
    return std::find(kRedirects.begin(), kRedirects.end(), status) != kRedirects.end();
}

bool hasLocation(const wire::AnswerHead& head)
{
    return std::any_of(head.headers.begin(), head.headers.end(), [](const HttpHeader& h) {
        return h.first.compare("location", Qt::CaseInsensitive) == 0 && !h.second.isEmpty();
    });
}

// Names that the wire itself decides here, whatever a caller passed.
bool isOwnHeader(const QByteArray& name)
{
    for (const char* own : {"host", "connection", "content-length", "transfer-encoding"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray requestWire(const ClientCore& core, const Request& request, const QUrl& url)
{
    QByteArray wire = wire::requestStart("GET", url);
    for (const auto& [name, value] : requestHeaders(core.options, request)) {
        // A line break would let a value start a header of its own.
        if (!wire::isToken(name) || value.contains('\r') || value.contains('\n') ||
            value.contains('\0'))
            throw HttpError(FailureKind::Unknown,
                            QStringLiteral("A header of the request could end its line"), request);
        if (isOwnHeader(name))
            continue;
        wire += name + ": " + value + "\r\n";
    }
    wire += "\r\n";
    return wire;
}

// Whether a connection at rest has something to say: bytes no request
// asked for, or (a plain connection reads its end only as a read that
// fails) its close. A sign from the socket is not news by itself: the
// event loop may report a socket readable that a read has since emptied.
bool hasNews(QTcpSocket& socket)
{
    if (socket.bytesAvailable() > 0 || socket.state() != QAbstractSocket::ConnectedState)
        return true;
    if (!(socket.openMode() & QIODevice::Unbuffered))
        return false; // a TLS connection reports its close by a signal
    char byte = 0;
    return socket.read(&byte, 1) != 0;
}

} // namespace

// ---- DirectPool ----------------------------------------------------------------

DirectPool::DirectPool() : m_watch(std::make_unique<QObject>()) {}

DirectPool::~DirectPool()
{
    clear();
}

QTcpSocket* DirectPool::take(const QString& origin)
{
    const auto it = m_idle.find(origin);
    if (it == m_idle.end())
        return nullptr;
    QTcpSocket* found = nullptr;
    while (!found && !it->second.empty()) {
        QTcpSocket* s = it->second.back();
        it->second.pop_back();
        s->disconnect(m_watch.get());
        if (!hasNews(*s)) {
            found = s;
        } else {
            s->abort();
            s->deleteLater();
        }
    }
    if (it->second.empty())
        m_idle.erase(it);
    return found;
}

void DirectPool::warm(const QString& origin, const QString& host, quint16 port)
{
    if (m_idle.count(origin))
        return;
    for (const auto& [socket, to] : m_warming) {
        if (to == origin)
            return;
    }
    auto* socket = new QTcpSocket;
    socket->setProxy(QNetworkProxy::NoProxy);
    m_warming.emplace(socket, origin);
    const std::uint64_t generation = m_generation;
    QObject* watch = m_watch.get();
    QObject::connect(socket, &QTcpSocket::connected, watch, [this, socket, generation]() {
        const auto it = m_warming.find(socket);
        if (it == m_warming.end())
            return;
        const QString origin = it->second;
        m_warming.erase(it);
        socket->disconnect(m_watch.get());
        put(origin, socket, generation);
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, watch, [this, socket]() {
        m_warming.erase(socket);
        socket->disconnect(m_watch.get());
        socket->deleteLater();
    });
    // Unbuffered, as the requests' own connections are opened.
    socket->connectToHost(host, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void DirectPool::put(const QString& origin, QTcpSocket* socket, std::uint64_t generation)
{
    // The read of hasNews also leaves a plain socket ready to report the
    // next sign, which a sign not yet answered with a read would keep back.
    if (generation != m_generation || hasNews(*socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // At rest a connection has nothing to say: news from the peer is its
    // close, or bytes no request asked for.
    QObject* watch = m_watch.get();
    QObject::connect(socket, &QTcpSocket::readyRead, watch, [this, socket]() {
        if (!hasNews(*socket))
            return;
        drop(socket);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, watch, [this, socket]() { drop(socket); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, watch, [this, socket]() { drop(socket); });
    auto& list = m_idle[origin];
    list.push_back(socket);
    if (list.size() > kMaxIdlePerOrigin) {
        QTcpSocket* oldest = list.front();
        list.erase(list.begin());
        oldest->disconnect(watch);
        oldest->abort();
        oldest->deleteLater();
    }
}

void DirectPool::drop(QTcpSocket* socket)
{
    for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
        auto& list = it->second;
        const auto found = std::find(list.begin(), list.end(), socket);
        if (found == list.end())
            continue;
        list.erase(found);
        if (list.empty())
            m_idle.erase(it);
        break;
    }
    // Inside one of the socket's own signals: it goes once they are done.
    socket->disconnect(m_watch.get());
    socket->deleteLater();
}

void DirectPool::clear()
{
    ++m_generation;
    for (auto& [socket, origin] : m_warming) {
        socket->disconnect(m_watch.get());
        socket->abort();
        socket->deleteLater();
    }
    m_warming.clear();
    for (auto& [origin, list] : m_idle) {
        for (QTcpSocket* s : list) {
            s->disconnect(m_watch.get());
            s->abort();
            s->deleteLater();
        }
    }
    m_idle.clear();
}

std::size_t DirectPool::idleCount() const
{
    std::size_t n = 0;
    for (const auto& [origin, list] : m_idle)
        n += list.size();
    return n;
}

// ---- DirectExchange --------------------------------------------------------------

bool DirectExchange::takes(const ClientCore& core, const Request& request, const QUrl& url)
{
    if (request.responseType != ResponseType::Stream || !request.range ||
        request.method.toUpper() != "GET" || !request.body.isEmpty() || request.json ||
        request.multipart || !request.form.empty())
        return false;
    const QString scheme = url.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return false;
    // A reply hook checks Qt's connections; without its direct form the
    // request keeps to them.
    if (core.replyHook && !core.directKeyRule)
        return false;
    // As Qt's client asks (the application's proxy, else the system's):
    // a request that a proxy would carry is Qt's to send through it.
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    return std::all_of(proxies.begin(), proxies.end(),
                       [](const QNetworkProxy& p) { return p.type() == QNetworkProxy::NoProxy; });
}

DirectExchange::DirectExchange(std::shared_ptr<ClientCore> core, Request request, QUrl url)
    : m_core(std::move(core)), m_request(std::move(request)), m_url(std::move(url))
{}

std::shared_ptr<DirectExchange> DirectExchange::start(std::shared_ptr<ClientCore> core,
                                                      Request request, QUrl url)
{
    QByteArray wire = requestWire(*core, request, url);
    auto ex = std::shared_ptr<DirectExchange>(
        new DirectExchange(std::move(core), std::move(request), std::move(url)));
    ex->m_wire = std::move(wire);
    ex->m_origin = originOf(ex->m_url);
    if (ex->m_core->urlGate) {
        if (const auto refused = ex->m_core->urlGate(ex->m_url)) {
            ex->fail(FailureKind::BadCertificate, *refused);
            return ex;
        }
    }
    if (ex->m_core->directKeyRule && ex->m_url.scheme().toLower() == u"https")
        ex->m_pin = ex->m_core->directKeyRule(ex->m_url);

    std::weak_ptr<DirectExchange> weak = ex;
    if (ex->m_request.cancel) {
        ex->m_cancelId = ex->m_request.cancel->onCancel([weak]() {
            if (auto self = weak.lock())
                self->abortWith(FailureKind::Cancelled, QStringLiteral("Request cancelled"));
        });
    }
    if (!ex->settled())
        ex->open(true);
    return ex;
}

DirectExchange::~DirectExchange()
{
    if (m_request.cancel && m_cancelId)
        m_request.cancel->removeCallback(m_cancelId);
    if (m_socket) {
        m_socket->disconnect(m_context.get());
        m_socket->deleteLater(); // closes it
    }
}

void DirectExchange::open(bool mayReuse)
{
    if (!m_core->pool)
        m_core->pool = std::make_shared<DirectPool>();
    m_generation = m_core->pool->generation();
    m_socket = mayReuse ? m_core->pool->take(m_origin) : nullptr;
    m_reused = m_socket != nullptr;
    m_written = false;
    m_closed = false;
    m_socketFailure.reset();
    m_answer.emplace(QByteArray("GET"));
    m_context = std::make_unique<QObject>();
    const bool tls = m_url.scheme().toLower() == u"https";
    if (!m_socket && tls) {
        auto* socket = new QSslSocket;
        // Bounded: once it holds this much the socket stops reading, the
        // system's buffers fill and the server waits for the reader.
        socket->setReadBufferSize(kTlsReadBufferBytes);
        // With a pin the key is the one check (onEncrypted), whether or
        // not the platform trusts the certificate; without one, the
        // platform's normal checks.
        if (m_pin)
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        m_socket = socket;
    } else if (!m_socket) {
        m_socket = new QTcpSocket;
    }
    // takes() found that no proxy applies; the socket must not look again.
    if (!m_reused)
        m_socket->setProxy(QNetworkProxy::NoProxy);
    std::weak_ptr<DirectExchange> weak = weak_from_this();
    QObject* ctx = m_context.get();
    QObject::connect(m_socket, &QTcpSocket::readyRead, ctx, [weak]() {
        if (auto self = weak.lock()) {
            self->m_readable = true;
            // Only bytes are a sign of the answer: the loop may report a
            // socket readable that a read has emptied meanwhile.
            if (self->m_socket && self->m_socket->bytesAvailable() > 0)
                self->armReceive();
            self->poke();
        }
    });
    QObject::connect(m_socket, &QTcpSocket::errorOccurred, ctx, [weak]() {
        if (auto self = weak.lock())
            self->onSocketError();
    });
    QObject::connect(m_socket, &QTcpSocket::disconnected, ctx, [weak]() {
        if (auto self = weak.lock()) {
            self->m_closed = true;
            self->poke();
        }
    });
    if (m_reused) {
        sendRequest();
        return;
    }
    armConnect();
    const QString host = m_url.host();
    if (tls) {
        auto* socket = static_cast<QSslSocket*>(m_socket);
        QObject::connect(socket, &QSslSocket::encrypted, ctx, [weak]() {
            if (auto self = weak.lock())
                self->onEncrypted();
        });
        socket->connectToHostEncrypted(host, quint16(m_url.port(443)));
    } else {
        QObject::connect(m_socket, &QTcpSocket::connected, ctx, [weak]() {
            if (auto self = weak.lock())
                self->sendRequest();
        });
        // Unbuffered: the body is read from the system straight into the
        // reader's piece, and a reader that does not ask reads nothing: the
        // socket then reports no more news until it is read.
        m_socket->connectToHost(host, quint16(m_url.port(80)),
                                QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
}

bool DirectExchange::probeEnd()
{
    if (!m_readable || m_closed || !m_socket || m_socket->bytesAvailable() > 0)
        return false;
    m_readable = false;
    if (!(m_socket->openMode() & QIODevice::Unbuffered))
        return false; // a TLS connection reports its end by a signal
    char byte = 0;
    const qint64 n = m_socket->read(&byte, 1);
    if (n == 1) {
        // It came just now: the answer's, like all before it.
        m_answer->push(QByteArrayView(&byte, 1));
        return true;
    }
    if (n < 0) {
        if (m_socket->error() != QAbstractSocket::RemoteHostClosedError)
            m_socketFailure = {FailureKind::ConnectionError, m_socket->errorString()};
        m_closed = true;
    }
    return false;
}

void DirectExchange::onEncrypted()
{
    // Before any byte of the request: a key other than the pinned one never
    // sees the token.
    if (m_pin) {
        const std::optional<QString> got =
            spkiPinOfDer(static_cast<QSslSocket*>(m_socket)->peerCertificate().toDer());
        if (m_pin->isEmpty() || !got || *got != *m_pin) {
            fail(FailureKind::BadCertificate,
                 QStringLiteral("The server's key is not the pinned one"));
            wake();
            return;
        }
    }
    sendRequest();
}

void DirectExchange::onSocketError()
{
    const auto error = m_socket->error();
    if (error != QAbstractSocket::RemoteHostClosedError) {
        const FailureKind kind =
            error == QAbstractSocket::SslHandshakeFailedError ? FailureKind::BadCertificate
            : error == QAbstractSocket::SocketTimeoutError    ? FailureKind::ConnectionTimeout
                                                              : FailureKind::ConnectionError;
        m_socketFailure = {kind, m_socket->errorString()};
    }
    // What arrived before it is read first (advance and readChunk).
    m_closed = true;
    poke();
}

void DirectExchange::sendRequest()
{
    if (m_state != State::Running || m_written)
        return;
    m_connectTimer.cancel();
    m_socket->write(m_wire);
    m_written = true;
    armReceive();
}

void DirectExchange::poke()
{
    // The socket may report many times before the loop comes round (a TLS
    // socket once a record): one step takes all that has come.
    if (m_pokePosted)
        return;
    m_pokePosted = true;
    std::weak_ptr<DirectExchange> weak = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak]() {
            if (auto self = weak.lock()) {
                self->m_pokePosted = false;
                self->advance();
            }
        },
        Qt::QueuedConnection);
}

void DirectExchange::advance()
{
    if (!m_socket || m_state == State::Done || m_state == State::Failed)
        return;
    if (m_state == State::Head) {
        if (hasWaiter() && batchReady())
            wake();
        return;
    }
    if (!m_head) {
        std::optional<wire::AnswerHead> head;
        try {
            do {
                head = m_answer->readHead(*m_socket);
            } while (!head && probeEnd());
        } catch (const std::runtime_error& e) {
            fail(FailureKind::ConnectionError, QString::fromUtf8(e.what()));
            wake();
            return;
        }
        if (!head) {
            if (!m_closed || m_socket->bytesAvailable() > 0)
                return;
            if (m_reused && !m_answer->anyRead() && !m_retried) {
                // A connection at rest may have been closed by the server
                // just as it was taken: the request goes again on a new one.
                m_retried = true;
                m_receiveTimer.cancel();
                m_socket->disconnect(m_context.get());
                m_socket->abort();
                m_socket->deleteLater();
                m_socket = nullptr;
                open(false);
                return;
            }
            if (m_socketFailure)
                fail(m_socketFailure->first, m_socketFailure->second);
            else
                fail(FailureKind::ConnectionError,
                     QStringLiteral("The connection closed before an answer came"));
            wake();
            return;
        }
        settleHead(std::move(*head));
        if (m_state != State::Running)
            return;
    }
    // An answer not accepted: its body (bounded) goes with the failure.
    while (true) {
        QByteArray piece;
        try {
            piece = m_answer->readBody(*m_socket, kMaxPieceBytes);
        } catch (const std::runtime_error& e) {
            fail(FailureKind::ConnectionError, QString::fromUtf8(e.what()));
            wake();
            return;
        }
        if (piece.isEmpty() && !m_answer->bodyDone() && probeEnd())
            continue;
        if (piece.isEmpty())
            break;
        if (m_errorBytes.size() < kDirectErrorBodyBytes)
            m_errorBytes += piece.left(kDirectErrorBodyBytes - m_errorBytes.size());
    }
    const bool done = m_answer->bodyDone() ||
                      (m_closed && m_socket->bytesAvailable() == 0 && m_answer->endsAtClose());
    if (!done) {
        if (m_closed && m_socket->bytesAvailable() == 0) {
            fail(FailureKind::ConnectionError,
                 QStringLiteral("The connection closed before the whole answer arrived"));
            wake();
        }
        return;
    }
    const Response answer = buildResponse(*m_head, m_errorBytes);
    release();
    fail(FailureKind::BadResponse, QStringLiteral("HTTP %1").arg(m_head->status), answer);
    wake();
}

void DirectExchange::settleHead(wire::AnswerHead head)
{
    m_head = std::move(head);
    const int status = m_head->status;
    const RedirectPolicy redirects = m_request.redirects.value_or(m_core->options.redirects);
    if (isRedirect(status) && hasLocation(*m_head) && redirects != RedirectPolicy::None) {
        m_handOver = true;
        m_state = State::Done;
        m_connectTimer.cancel();
        m_receiveTimer.cancel();
        m_socket->disconnect(m_context.get());
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
        wake();
        return;
    }
    if (!m_request.acceptAnyStatus && (status < 200 || status > 299))
        return; // advance reads its body
    m_response = buildResponse(*m_head, {});
    m_state = State::Head;
    wake();
}

Response DirectExchange::buildResponse(const wire::AnswerHead& head, const QByteArray& body) const
{
    Response r;
    r.status = head.status;
    for (const auto& h : head.headers)
        r.headers.append(h);
    r.url = m_url;
    r.request = m_request;
    if (head.status < 200 || head.status > 299)
        r.data = decodeBody(body);
    return r;
}

Response DirectExchange::takeResponse()
{
    if (m_state == State::Failed)
        throw *m_error;
    if (!m_response)
        throw HttpError(FailureKind::Unknown, QStringLiteral("No answer"), m_request);
    Response r = std::move(*m_response);
    m_response.reset();
    return r;
}

bool DirectExchange::batchReady() const
{
    if (m_state != State::Head || !m_socket)
        return false;
    return m_readable || m_closed || m_answer->bodyDone() || m_answer->hasBufferedBody() ||
           m_socket->bytesAvailable() > 0;
}

QByteArray DirectExchange::readChunk()
{
    if (m_state != State::Head || !m_socket)
        return {};
    QByteArray piece;
    try {
        piece = m_answer->readBody(*m_socket, kMaxPieceBytes);
        // A sign from the connection is answered with a read of it even
        // when the piece came from what was read before: a plain socket
        // that has signalled reports nothing more until it is read.
        if (!m_answer->bodyDone() && probeEnd() && piece.isEmpty())
            piece = m_answer->readBody(*m_socket, kMaxPieceBytes);
    } catch (const std::runtime_error& e) {
        fail(FailureKind::ConnectionError, QString::fromUtf8(e.what()));
        return {};
    }
    m_readable = false;
    if (!piece.isEmpty()) {
        m_taken += piece.size();
        // Taking data is progress too: the reader may have been busy, not
        // the server silent.
        armReceive();
        if (m_request.onReceiveProgress) {
            const qint64 total = m_answer->framing().framing == wire::Framing::Length
                                     ? m_answer->framing().length
                                     : -1;
            m_request.onReceiveProgress(m_taken, total);
        }
    }
    if (m_answer->bodyDone()) {
        finishBody();
    } else if (piece.isEmpty() && m_closed && m_socket->bytesAvailable() == 0) {
        if (m_answer->endsAtClose())
            finishBody();
        else if (m_socketFailure)
            fail(m_socketFailure->first, m_socketFailure->second);
        else
            fail(FailureKind::ConnectionError,
                 QStringLiteral("The connection closed before the whole answer arrived"));
    }
    return piece;
}

void DirectExchange::finishBody()
{
    m_state = State::Done;
    m_connectTimer.cancel();
    m_receiveTimer.cancel();
    release();
}

void DirectExchange::release()
{
    if (!m_socket)
        return;
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    socket->disconnect(m_context.get());
    const bool keep = !m_closed && m_answer && m_answer->reusable(*socket) &&
                      socket->state() == QAbstractSocket::ConnectedState && m_core->pool;
    if (keep) {
        m_core->pool->put(m_origin, socket, m_generation);
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

void DirectExchange::throwIfFailed() const
{
    if (m_state == State::Failed && !m_readerCancelled)
        throw *m_error;
}

void DirectExchange::cancelByReader()
{
    m_readerCancelled = true;
    abortWith(FailureKind::Cancelled, QStringLiteral("Stream cancelled"));
}

void DirectExchange::armConnect()
{
    const qint64 limit = m_request.connectTimeoutMs.value_or(m_core->options.connectTimeoutMs);
    if (limit <= 0)
        return;
    std::weak_ptr<DirectExchange> weak = weak_from_this();
    m_connectTimer = Timer::singleShot(limit, [weak, limit]() {
        if (auto self = weak.lock())
            self->abortWith(FailureKind::ConnectionTimeout,
                            QStringLiteral("No connection within ") + directMs(limit));
    });
}

void DirectExchange::armReceive()
{
    const qint64 limit = m_request.receiveTimeoutMs.value_or(m_core->options.receiveTimeoutMs);
    if (limit <= 0 || !m_written)
        return;
    // The time-out counts from the latest sign of the answer; its timer is
    // made again only when it falls due.
    m_lastSignMs = Scheduler::instance().monotonicMs();
    if (!m_receiveTimer.isActive())
        scheduleReceive(limit);
}

void DirectExchange::scheduleReceive(qint64 delayMs)
{
    std::weak_ptr<DirectExchange> weak = weak_from_this();
    m_receiveTimer = Timer::singleShot(delayMs, [weak]() {
        auto self = weak.lock();
        if (!self || self->m_state == State::Done || self->m_state == State::Failed)
            return;
        const qint64 limit =
            self->m_request.receiveTimeoutMs.value_or(self->m_core->options.receiveTimeoutMs);
        const qint64 quiet = Scheduler::instance().monotonicMs() - self->m_lastSignMs;
        if (quiet < limit) {
            self->scheduleReceive(limit - quiet);
            return;
        }
        // Data the reader has not taken yet is not silence from the server.
        if (self->m_state == State::Head && self->m_socket &&
            (self->m_socket->bytesAvailable() > 0 || self->m_answer->hasBufferedBody())) {
            self->armReceive();
            return;
        }
        self->abortWith(FailureKind::ReceiveTimeout,
                        QStringLiteral("No answer for ") + directMs(limit));
    });
}

void DirectExchange::abortWith(FailureKind kind, const QString& text)
{
    if (m_state == State::Done || m_state == State::Failed)
        return;
    fail(kind, text);
    wake();
}

void DirectExchange::fail(FailureKind kind, const QString& text, std::optional<Response> response)
{
    m_error.emplace(kind, text, m_request, std::move(response));
    m_state = State::Failed;
    m_connectTimer.cancel();
    m_receiveTimer.cancel();
    if (m_socket) {
        // Perhaps inside one of the socket's own signals: it closes as it
        // goes, once they are done.
        QTcpSocket* socket = std::exchange(m_socket, nullptr);
        socket->disconnect(m_context.get());
        socket->deleteLater();
    }
}

} // namespace ombla::http::detail
