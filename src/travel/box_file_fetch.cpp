#include "travel/box_file_fetch.h"

#include "api/connection_policy.h"
#include "api/http_client.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSslCertificate>
#include <QSslSocket>
#include <QUrl>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ombla {

namespace {

bool isName(const HttpHeader& header, QByteArrayView name)
{
    return QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0;
}

QString milliseconds(qint64 ms)
{
    return QString::number(ms) + QStringLiteral(" ms");
}

} // namespace

// ---- the exchange --------------------------------------------------------------

BoxFileFetch::BoxFileFetch(Request request)
    : m_request(std::move(request)), m_context(std::make_unique<QObject>()),
      m_answer(m_request.method)
{}

BoxFileFetch::~BoxFileFetch()
{
    // No more calls into this object, then the socket goes once the event
    // loop is out of its signals.
    m_context.reset();
    if (m_socket) {
        m_socket->abort();
        m_socket->deleteLater();
    }
}

std::shared_ptr<BoxFileFetch> BoxFileFetch::start(Request request)
{
    const QUrl url = QUrl::fromEncoded(http::joinUrl(request.baseUrl, request.path).toUtf8(),
                                       QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        throw std::invalid_argument("A pinned address is reached over TLS only");
    if (!wire::isToken(request.method))
        throw std::invalid_argument("not a request method");

    QByteArray wire = wire::requestStart(request.method, url);
    for (const auto& [name, value] : request.headers) {
        // A line break would let a value start a header of its own.
        if (!wire::isToken(name) || value.contains('\r') || value.contains('\n') ||
            value.contains('\0'))
            throw std::invalid_argument("header refused");
        if (isName({name, value}, "host") || isName({name, value}, "connection"))
            continue;
        wire += name + ": " + value + "\r\n";
    }
    wire += "Connection: close\r\n\r\n";

    auto fetch = std::shared_ptr<BoxFileFetch>(new BoxFileFetch(std::move(request)));
    fetch->m_wire = std::move(wire);
    fetch->connectSocket(url.host(), quint16(url.port(443)));
    return fetch;
}

void BoxFileFetch::connectSocket(const QString& host, quint16 port)
{
    m_socket = new QSslSocket;
    // The pin is the one check, made in onEncrypted for every certificate,
    // whether or not the platform trusts it.
    m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    m_socket->setReadBufferSize(m_request.bufferBytes);
    QObject* ctx = m_context.get();
    // Every connection dies with m_context, before this object does.
    QObject::connect(m_socket, &QSslSocket::encrypted, ctx, [this]() { onEncrypted(); });
    QObject::connect(m_socket, &QSslSocket::readyRead, ctx, [this]() { poke(); });
    QObject::connect(m_socket, &QSslSocket::errorOccurred, ctx, [this]() { onError(); });
    QObject::connect(m_socket, &QSslSocket::disconnected, ctx, [this]() {
        m_closed = true;
        poke();
    });
    if (m_request.connectMs > 0) {
        m_connectTimer = Timer::singleShot(m_request.connectMs, [this]() {
            fail(QStringLiteral("No connection to the box within ") +
                 milliseconds(m_request.connectMs));
        });
    }
    m_socket->connectToHostEncrypted(host, port);
}

void BoxFileFetch::onEncrypted()
{
    // Before any byte of the request: a key other than the pinned one
    // never sees the box token.
    const QString got = spkiPin(m_socket->peerCertificate());
    if (m_request.pin.isEmpty() || got.isEmpty() || got != m_request.pin) {
        fail(QStringLiteral("The box's key is not the pinned one"));
        return;
    }
    m_connectTimer.cancel();
    m_socket->write(m_wire);
    armReceive();
    poke();
}

void BoxFileFetch::onError()
{
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        m_closed = true;
        poke();
        return;
    }
    fail(m_socket->errorString());
}

void BoxFileFetch::fail(const QString& why)
{
    if (!m_failure)
        m_failure = why;
    m_connectTimer.cancel();
    m_receiveTimer.cancel();
    // Not inside the socket's own signal: the abort is posted.
    std::weak_ptr<BoxFileFetch> weak = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak]() {
            if (auto self = weak.lock(); self && self->m_socket)
                self->m_socket->abort();
        },
        Qt::QueuedConnection);
    poke();
}

void BoxFileFetch::poke()
{
    // The socket reports every 4 KiB it decrypts; the reader is woken once,
    // after the event loop has let the socket take in all that has come.
    if (!m_waiter || m_wakePosted)
        return;
    m_wakePosted = true;
    std::weak_ptr<BoxFileFetch> weak = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak]() {
            auto self = weak.lock();
            if (!self)
                return;
            self->m_wakePosted = false;
            self->m_lastSignMs = Scheduler::instance().monotonicMs();
            if (self->m_waiter)
                std::exchange(self->m_waiter, {}).resume();
        },
        Qt::QueuedConnection);
}

void BoxFileFetch::Wait::await_suspend(std::coroutine_handle<> h)
{
    fetch->m_waiter = h;
    fetch->m_lastSignMs = Scheduler::instance().monotonicMs();
}

void BoxFileFetch::armReceive()
{
    if (m_request.receiveMs <= 0)
        return;
    m_lastSignMs = Scheduler::instance().monotonicMs();
    if (!m_receiveTimer.isActive())
        scheduleReceive(m_request.receiveMs);
}

void BoxFileFetch::scheduleReceive(qint64 ms)
{
    m_receiveTimer = Timer::singleShot(ms, [this]() {
        const qint64 limit = m_request.receiveMs;
        // Only silence while the reader waits counts: a player that stops
        // reading keeps its connection.
        if (!m_waiter) {
            scheduleReceive(limit);
            return;
        }
        const qint64 quiet = Scheduler::instance().monotonicMs() - m_lastSignMs;
        if (quiet < limit) {
            scheduleReceive(limit - quiet);
            return;
        }
        fail(QStringLiteral("No answer from the box for ") + milliseconds(limit));
    });
}

void BoxFileFetch::throwFailure(const char* when) const
{
    throw std::runtime_error((m_failure ? m_failure->toStdString() : std::string("failed")) + " (" +
                             when + ")");
}

QCoro::Task<BoxFileFetch::Head> BoxFileFetch::head()
{
    if (m_answer.headDone())
        throw std::logic_error("the head was read already");
    while (true) {
        if (std::optional<Head> head = m_answer.readHead(*m_socket))
            co_return std::move(*head);
        if (m_failure)
            throwFailure("before the answer");
        if (m_closed)
            throw std::runtime_error("The box closed the connection before answering");
        co_await Wait{this};
    }
}

QCoro::Task<std::optional<QByteArray>> BoxFileFetch::next()
{
    if (!m_answer.headDone())
        throw std::logic_error("the body before its head");
    const qint64 cap = std::max<qint64>(m_request.bufferBytes, 64 * 1024);
    while (true) {
        if (m_answer.bodyDone())
            co_return std::nullopt;
        // What has arrived goes first: a failure after the last byte does
        // not take the answer back.
        QByteArray piece = m_answer.readBody(*m_socket, cap);
        if (!piece.isEmpty())
            co_return piece;
        if (m_answer.bodyDone())
            co_return std::nullopt;
        if (m_failure)
            throwFailure("in the body");
        if (m_closed && m_socket->bytesAvailable() <= 0) {
            if (m_answer.endsAtClose())
                co_return std::nullopt;
            throw std::runtime_error("The box closed the connection before the whole answer");
        }
        co_await Wait{this};
    }
}

void BoxFileFetch::cancel()
{
    if (!m_failure)
        m_failure = QStringLiteral("cancelled");
    m_connectTimer.cancel();
    m_receiveTimer.cancel();
    if (m_socket)
        m_socket->abort();
}

} // namespace ombla
