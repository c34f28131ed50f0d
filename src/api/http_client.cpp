/*
 * Sends HTTP requests over either a direct exchange or Qt's own client and lets callers await the
 * answer or read its body piece by piece. HttpClient is a thin handle on a shared core that holds
 * the options, hooks, interceptors and connections; a running request holds that core too. sendOn
 * runs the request hooks, picks and awaits the exchange, then runs either the error hooks or the
 * answer hooks. A ByteStream goes on reading from the exchange after that, and the helpers at the
 * end build addresses and the pool's key.
 */
#include "api/http_client.h"

#include "api/http_direct.h"
#include "api/http_exchange.h"

#include <QRegularExpression>

namespace ombla::http {

QString failureKindName(FailureKind kind)
{
    switch (kind) {
    case FailureKind::ConnectionTimeout:
        return QStringLiteral("connectionTimeout");
    case FailureKind::SendTimeout:
        return QStringLiteral("sendTimeout");
    case FailureKind::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case FailureKind::BadCertificate:
        return QStringLiteral("badCertificate");
    case FailureKind::ConnectionError:
        return QStringLiteral("connectionError");
    case FailureKind::Cancelled:
        return QStringLiteral("cancel");
    case FailureKind::BadResponse:
        return QStringLiteral("badResponse");
    // Leaves by the final return, which also serves a value outside the enum. Without a default
    // label a compiler can warn about a kind that is not listed.
    case FailureKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

FormPart FormPart::text(QString name, QString value)
{
    FormPart p;
    p.name = std::move(name);
    p.value = std::move(value);
    return p;
}

FormPart FormPart::file(QString name, QString path, QString fileName, QString contentType)
{
    FormPart p;
    p.name = std::move(name);
    p.filePath = std::move(path);
    p.fileName = std::move(fileName);
    p.contentType = std::move(contentType);
    return p;
}

FormPart FormPart::data(QString name, QByteArray bytes, QString fileName, QString contentType)
{
    FormPart p;
    p.name = std::move(name);
    p.bytes = std::move(bytes);
    // An empty name becomes "file", so a part made here always has a file name.
    p.fileName = fileName.isEmpty() ? QStringLiteral("file") : std::move(fileName);
    p.contentType = std::move(contentType);
    return p;
}

Request Request::get(QString path)
{
    Request r;
    r.path = std::move(path);
    return r;
}

Request Request::withJson(QByteArray method, QString path, Json body)
{
    Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.json = std::move(body);
    return r;
}

// Ignores case and returns the first of repeated headers. An absent header and an empty one look
// the same to the caller.
QByteArray Response::header(const QByteArray& name) const
{
    for (const auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

HttpError::HttpError(FailureKind kind, const QString& message, Request request,
                     std::optional<Response> response)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_request(std::move(request)),
      m_response(std::move(response))
{}

// ---- HttpClient ------------------------------------------------------------

HttpClient::HttpClient(HttpClientOptions options)
    : m_core(std::make_shared<ClientCore>(std::move(options)))
{}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor)
{
    m_core->interceptors.push_back(std::move(interceptor));
}

void HttpClient::setReplyHook(std::function<void(QNetworkReply*)> hook)
{
    m_core->replyHook = std::move(hook);
}

void HttpClient::setUrlGate(std::function<std::optional<QString>(const QUrl&)> gate)
{
    m_core->urlGate = std::move(gate);
}

void HttpClient::setDirectKeyRule(std::function<std::optional<QString>(const QUrl&)> rule)
{
    m_core->directKeyRule = std::move(rule);
}

// Connections are kept in two places, Qt's manager and the direct pool, and both have to be
// emptied. The pool is null until something has needed it.
void HttpClient::clearConnections()
{
    m_core->manager->clearConnectionCache();
    if (m_core->pool)
        m_core->pool->clear();
}

void HttpClient::preconnect(const QUrl& url) const
{
    if (url.scheme().toLower() != u"http" || url.host().isEmpty())
        return;
    // Describes the kind of request expected next, a streamed GET with an open range from byte 0,
    // so that takes() can tell whether the direct path would carry it. If not, a warmed connection
    // would go unused.
    Request probe;
    probe.method = "GET";
    probe.range = std::make_pair(qint64(0), std::optional<qint64>());
    probe.responseType = ResponseType::Stream;
    if (!detail::DirectExchange::takes(*m_core, probe, url))
        return;
    // The gate returns a reason when it refuses an address; a refused address gets no early
    // connection either.
    if (m_core->urlGate && m_core->urlGate(url))
        return;
    if (!m_core->pool)
        m_core->pool = std::make_shared<detail::DirectPool>();
    m_core->pool->warm(originOf(url), url.host(), quint16(url.port(80)));
}

std::shared_ptr<HttpClient> HttpClient::sibling(bool http2) const
{
    HttpClientOptions o = m_core->options;
    // HTTP/2 can only be switched off here: passing true keeps this client's own setting.
    o.http2 = o.http2 && http2;
    auto out = std::make_shared<HttpClient>(std::move(o));
    // Copied as they stand now; a hook set later on one client does not reach the other. The
    // interceptor objects themselves are shared.
    out->m_core->interceptors = m_core->interceptors;
    out->m_core->replyHook = m_core->replyHook;
    out->m_core->urlGate = m_core->urlGate;
    out->m_core->directKeyRule = m_core->directKeyRule;
    return out;
}

const HttpClientOptions& HttpClient::options() const
{
    return m_core->options;
}

struct ByteStream::Impl
{
    std::shared_ptr<detail::AnswerSource> exchange;
};

namespace {

// A free coroutine holding the core: the request may outlive the client.
QCoro::Task<Response> sendOn(std::shared_ptr<ClientCore> core, Request request)
{
    // A copy, so an interceptor added while the request is under way does not change who is told
    // of its outcome.
    const auto interceptors = core->interceptors;
    // Failures are stored instead of thrown on, because the error hooks run in one place below and
    // a coroutine may not await inside a catch handler.
    std::optional<HttpError> failure;
    std::optional<Response> response;
    std::shared_ptr<detail::AnswerSource> exchange;
    std::shared_ptr<detail::DirectExchange> direct;
    try {
        for (const auto& i : interceptors)
            i->onRequest(request);
        // Checked after the request hooks and before an exchange starts: a request cancelled by
        // now sends nothing but still reaches the error hooks.
        if (request.cancel && request.cancel->isCancelled())
            throw HttpError(FailureKind::Cancelled, QStringLiteral("Request cancelled"), request);
        const QUrl url = detail::buildUrl(request, core->options.baseUrl);
        if (detail::DirectExchange::takes(*core, request, url))
            exchange = direct = detail::DirectExchange::start(core, request, url);
        else
            exchange = detail::Exchange::start(core, request);
    } catch (const HttpError& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure.emplace(FailureKind::Unknown, QString::fromUtf8(e.what()), request);
    }
    if (exchange) {
        detail::ExchangeWait wait{exchange.get()};
        co_await wait;
        if (direct && direct->handedOver()) {
            // A redirect: Qt's client sends the request again and follows it.
            try {
                exchange = detail::Exchange::start(core, direct->request());
            } catch (const HttpError& e) {
                failure = e;
                // start() threw before the assignment, so exchange still points to the direct
                // attempt; without the reset its answer would be taken below.
                exchange.reset();
            }
            direct.reset();
            if (exchange) {
                detail::ExchangeWait again{exchange.get()};
                co_await again;
            }
        }
    }
    if (exchange) {
        try {
            response = exchange->takeResponse();
            if (response->request.responseType == ResponseType::Stream) {
                // The stream shares ownership of the exchange, which has to outlast this coroutine
                // while the body is still being read.
                response->stream = std::make_shared<ByteStream>(
                    std::make_shared<ByteStream::Impl>(ByteStream::Impl{exchange}));
            }
        } catch (const HttpError& e) {
            failure = e;
        }
    }
    // Every interceptor is told, even one whose onRequest did not run because an earlier one
    // threw.
    if (failure) {
        for (const auto& i : interceptors)
            i->onError(*failure);
        throw *failure;
    }
    for (const auto& i : interceptors)
        i->onResponse(*response);
    co_return std::move(*response);
}

} // namespace

QCoro::Task<Response> HttpClient::send(Request request) const
{
    return sendOn(m_core, std::move(request));
}

// ---- ByteStream ------------------------------------------------------------

ByteStream::ByteStream(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// A reader that stops early need only drop the stream; the exchange is then told that nobody reads
// on.
ByteStream::~ByteStream()
{
    cancel();
}

void ByteStream::cancel()
{
    if (m_impl && m_impl->exchange)
        m_impl->exchange->cancelByReader();
}

namespace {

// A ready batch is delivered before the end or a failure is looked at, so bytes that arrived first
// are not lost to a later error. An empty chunk is not returned but falls through to the end test.
// A failed stream throws instead of looking like a normal end.
QCoro::Task<std::optional<QByteArray>> readNext(std::shared_ptr<detail::AnswerSource> exchange)
{
    for (;;) {
        if (exchange->batchReady()) {
            QByteArray chunk = exchange->readChunk();
            if (!chunk.isEmpty())
                co_return chunk;
        }
        if (exchange->streamEnded()) {
            exchange->throwIfFailed();
            co_return std::nullopt;
        }
        detail::ExchangeWait wait{exchange.get(), true};
        co_await wait;
    }
}

} // namespace

// The coroutine holds the exchange and not this object, so a pending read does not touch a
// ByteStream destroyed meanwhile.
QCoro::Task<std::optional<QByteArray>> ByteStream::next()
{
    return readNext(m_impl->exchange);
}

QCoro::Task<std::optional<QByteArray>> readCapped(std::shared_ptr<ByteStream> stream, qint64 cap)
{
    QByteArray body;
    for (;;) {
        auto reading = stream->next();
        const std::optional<QByteArray> piece = co_await std::move(reading);
        if (!piece)
            co_return body;
        // Tested before appending, so the body never grows past the cap: with cap 100 and 90 bytes
        // held, a piece of 10 is kept and a piece of 11 cancels the stream. No value here means
        // too large, not the end.
        if (body.size() + piece->size() > cap) {
            stream->cancel();
            co_return std::nullopt;
        }
        body += *piece;
    }
}

// ---- addresses ---------------------------------------------------------------

QString pathSegment(const QString& text)
{
    // Slashes are encoded too: "a/b" becomes "a%2Fb" and stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QByteArray encodeQuery(const QueryItems& items)
{
    QByteArray out;
    for (const auto& [key, value] : items) {
        if (!out.isEmpty())
            out += '&';
        // Key and value are encoded separately, so an ampersand inside a value cannot split it: q
        // with "a&b" gives "q=a%26b".
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// Such a path names its own host, so no base may be put in front of it. "https:" at the start
// matches; "/a:b" does not, as a scheme begins with a letter.
bool hasOwnOrigin(const QString& path)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\")) ||
           scheme.match(path).hasMatch();
}

QString joinUrl(const QString& base, const QString& path)
{
    if (hasOwnOrigin(path) || base.isEmpty())
        return path;
    QString b = base;
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    if (path.isEmpty())
        return b;
    return path.startsWith(QLatin1Char('/')) ? b + path : b + QLatin1Char('/') + path;
}

QString originOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || url.host().isEmpty())
        return {};
    int port = url.port();
    if (port < 0)
        port = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(port);
}

} // namespace ombla::http
