#include "travel/box_file_fetch.h"

// The fetch's side on the event loop, the same whichever form its
// connection takes (box_file_fetch.cpp, box_file_fetch_qt.cpp): the request
// it writes, the answer read from the pieces the connection passes on, the
// waits and their time limits.

#include "api/http_client.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUrl>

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

void BoxFileFetch::postTo(std::weak_ptr<BoxFileFetch> owner,
                          std::function<void(BoxFileFetch&)> f)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owner = std::move(owner), f = std::move(f)]() {
            if (auto self = owner.lock())
                f(*self);
        },
        Qt::QueuedConnection);
}

void BoxFileFetch::onEncrypted()
{
    if (m_failure)
        return;
    m_connectTimer.cancel();
    armReceive();
    wake();
}

void BoxFileFetch::onClosed()
{
    m_closed = true;
    wake();
}

void BoxFileFetch::wake()
{
    m_lastSignMs = Scheduler::instance().monotonicMs();
    if (m_waiter)
        std::exchange(m_waiter, {}).resume();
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
        if (std::optional<Head> head = m_answer.readHead(m_nothing))
            co_return std::move(*head);
        if (!m_arrived.empty()) {
            takeArrived();
            continue;
        }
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
        // not take the answer back. A piece is taken only once the last is
        // passed on, so it goes on as it came, uncopied.
        if (!m_answer.hasBufferedBody())
            takeArrived();
        QByteArray piece = m_answer.readBody(m_nothing, cap);
        if (!piece.isEmpty())
            co_return piece;
        if (m_answer.bodyDone())
            co_return std::nullopt;
        // All framing (a chunk's size line): read on.
        if (!m_arrived.empty() && !m_answer.hasBufferedBody())
            continue;
        if (m_failure)
            throwFailure("in the body");
        if (m_closed) {
            if (m_answer.endsAtClose())
                co_return std::nullopt;
            throw std::runtime_error("The box closed the connection before the whole answer");
        }
        co_await Wait{this};
    }
}

void BoxFileFetch::armConnect()
{
    if (m_request.connectMs <= 0)
        return;
    m_connectTimer = Timer::singleShot(m_request.connectMs, [this]() {
        fail(QStringLiteral("No connection to the box within ") +
             milliseconds(m_request.connectMs));
    });
}

void BoxFileFetch::fail(const QString& why)
{
    if (!m_failure)
        m_failure = why;
    m_connectTimer.cancel();
    m_receiveTimer.cancel();
    abortLink();
    // Not inside the timer that found the failure: the reader is woken on
    // a later turn.
    std::weak_ptr<BoxFileFetch> weak = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak]() {
            if (auto self = weak.lock())
                self->wake();
        },
        Qt::QueuedConnection);
}

void BoxFileFetch::cancel()
{
    if (!m_failure)
        m_failure = QStringLiteral("cancelled");
    m_connectTimer.cancel();
    m_receiveTimer.cancel();
    abortLink();
}

} // namespace ombla
