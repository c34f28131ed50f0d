#include "api/http_exchange.h"

#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <array>

namespace ombla::http {

ClientCore::ClientCore(HttpClientOptions o)
    : options(std::move(o)), manager(new QNetworkAccessManager)
{
    // Redirects are followed by our own code (see followRedirect), and the
    // transfer time-out is ours too, on the Scheduler.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setTransferTimeout(0);
    manager->setAutoDeleteReplies(false);
}

ClientCore::~ClientCore()
{
    manager->deleteLater();
}

namespace detail {

namespace {

constexpr qint64 kStreamBufferBytes = 1 << 20;
constexpr qint64 kMaxErrorBodyBytes = 1 << 20;
constexpr qint64 kMaxChunkBytes = 256 * 1024;

QString ms(qint64 v)
{
    return QString::number(v) + QStringLiteral(" ms");
}

FailureKind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return FailureKind::Cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return FailureKind::BadCertificate;
    case QNetworkReply::TimeoutError:
        return FailureKind::ConnectionTimeout;
    default:
        return FailureKind::ConnectionError;
    }
}

// Whether no whole answer arrived. Qt names an error for most error
// statuses too (400 is a "protocol"
// error, 404 a "content" one); with a status in hand only a broken
// connection means the answer did not arrive whole.
bool isTransportError(QNetworkReply::NetworkError error, int status)
{
    const int e = int(error);
    if (e == 0)
        return false;
    return (e >= 1 && e < 100) || status <= 0;
}

} // namespace

Json decodeBody(const QByteArray& body)
{
    if (body.isEmpty())
        return Json();
    if (auto parsed = json::parse(body))
        return std::move(*parsed);
    return Json(body.toStdString());
}

Exchange::Exchange(std::shared_ptr<ClientCore> core, Request request, Limits limits)
    : m_core(std::move(core)), m_request(std::move(request)), m_limits(limits),
      m_context(std::make_unique<QObject>())
{}

std::shared_ptr<Exchange> Exchange::start(std::shared_ptr<ClientCore> core, Request request)
{
    const auto& o = core->options;
    Limits limits{request.connectTimeoutMs.value_or(o.connectTimeoutMs),
                  request.sendTimeoutMs.value_or(o.sendTimeoutMs),
                  request.receiveTimeoutMs.value_or(o.receiveTimeoutMs),
                  request.redirects.value_or(o.redirects), o.maxRedirects};

    const QUrl url = buildUrl(request, o.baseUrl);
    QNetworkRequest nr(url);
    Headers headers = requestHeaders(o, request);
    QByteArray body;
    if (request.json) {
        body = json::dump(*request.json);
        if (!hasHeader(headers, "content-type"))
            headers.append({QByteArray("content-type"), QByteArray("application/json")});
    } else {
        body = request.body;
    }
    for (const auto& [n, v] : headers)
        nr.setRawHeader(n, v);
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    QNetworkRequest::ManualRedirectPolicy);
    // A client of the server authenticates by its token only; cookies a
    // server sets are neither kept nor sent.
    nr.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    nr.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    nr.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    nr.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    nr.setTransferTimeout(0);
    if (!o.http2)
        nr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    auto ex = std::shared_ptr<Exchange>(new Exchange(std::move(core), std::move(request), limits));
    ex->m_origin = originOf(url);
    ex->m_netRequest = nr;
    ex->m_method = ex->m_request.method.toUpper();
    ex->m_body = body;
    ex->m_hasForm = ex->m_request.multipart || !ex->m_request.form.empty();
    ex->sendTo(url);
    ex->armOnce();
    return ex;
}

void Exchange::sendTo(const QUrl& url)
{
    if (m_core->urlGate) {
        if (const auto refused = m_core->urlGate(url)) {
            fail(FailureKind::BadCertificate, *refused);
            wake();
            return;
        }
    }
    QNetworkRequest nr = m_netRequest;
    nr.setUrl(url);
    // Built anew for every hop: a redirect that keeps the method (307, 308)
    // sends the files again from disk.
    QHttpMultiPart* form = m_hasForm ? buildForm(m_request) : nullptr;
    auto* manager = m_core->manager;
    QNetworkReply* reply = nullptr;
    if (form) {
        reply = manager->sendCustomRequest(nr, m_method, form);
        form->setParent(reply);
    } else if (m_method == "GET" && m_body.isEmpty()) {
        reply = manager->get(nr);
    } else if (m_method == "HEAD") {
        reply = manager->head(nr);
    } else {
        reply = manager->sendCustomRequest(nr, m_method, m_body);
    }
    attach(reply);
}

void Exchange::attach(QNetworkReply* reply)
{
    m_reply = reply;
    if (m_request.responseType == ResponseType::Stream)
        reply->setReadBufferSize(kStreamBufferBytes);
    if (m_core->replyHook)
        m_core->replyHook(reply);

    // Each handler holds the exchange for its whole run: waking the reader
    // may drop the last other reference to it.
    std::weak_ptr<Exchange> weak = weak_from_this();
    QObject* ctx = m_context.get();
    QObject::connect(reply, &QNetworkReply::uploadProgress, ctx, [weak](qint64 s, qint64 t) {
        if (auto self = weak.lock())
            self->onUploadProgress(s, t);
    });
    QObject::connect(reply, &QNetworkReply::requestSent, ctx, [weak]() {
        if (auto self = weak.lock())
            self->onRequestSent();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, ctx, [weak]() {
        if (auto self = weak.lock())
            self->onMetaData();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, ctx, [weak]() {
        if (auto self = weak.lock())
            self->onReadyRead();
    });
    QObject::connect(reply, &QNetworkReply::finished, ctx, [weak]() {
        if (auto self = weak.lock())
            self->onFinished();
    });
}

void Exchange::armOnce()
{
    std::weak_ptr<Exchange> weak = weak_from_this();
    if (m_request.cancel) {
        m_cancelId = m_request.cancel->onCancel([weak]() {
            if (auto self = weak.lock())
                self->abortWith(FailureKind::Cancelled, QStringLiteral("Request cancelled"));
        });
    }
    if (m_limits.connectMs > 0 && m_state == State::Running) {
        m_connectTimer = Timer::singleShot(m_limits.connectMs, [weak, t = m_limits.connectMs]() {
            if (auto self = weak.lock())
                self->abortWith(FailureKind::ConnectionTimeout,
                                QStringLiteral("No connection within ") + ms(t));
        });
    }
}

Exchange::~Exchange()
{
    if (m_request.cancel && m_cancelId)
        m_request.cancel->removeCallback(m_cancelId);
    m_context.reset(); // no more callbacks into this object
    if (m_reply) {
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
    }
}

void Exchange::onUploadProgress(qint64 sent, qint64 total)
{
    if (sent > 0) {
        m_connectTimer.cancel();
        if (!m_sent)
            armSend();
    }
    if (m_request.onSendProgress && total > 0)
        m_request.onSendProgress(sent, total);
    if (total > 0 && sent >= total)
        uploadDone();
}

void Exchange::onRequestSent()
{
    // Qt reports this once the head is written, before any body; a request
    // with a body is sent when its last byte is (onUploadProgress).
    m_connectTimer.cancel();
    if (m_body.isEmpty() && !m_hasForm)
        uploadDone();
    else if (!m_sent && !m_sendTimer.isActive())
        armSend();
}

void Exchange::uploadDone()
{
    // The receive time-out counts from the end of the upload, however long
    // the upload itself took.
    if (m_sent)
        return;
    m_sent = true;
    m_connectTimer.cancel();
    m_sendTimer.cancel();
    armReceive();
}

void Exchange::onMetaData()
{
    activity();
    if (m_state != State::Running || m_request.responseType != ResponseType::Stream)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool redirect = status >= 300 && status < 400 && m_reply->hasRawHeader("location");
    if (status <= 0 || redirect || !accepts(status))
        return; // the whole answer is read and reported when it finishes
    m_response = buildResponse(status, {});
    m_state = State::Head;
    wake();
}

void Exchange::onReadyRead()
{
    activity();
    if (m_request.onReceiveProgress) {
        // Counted here: Qt's own download progress stays quiet for a body
        // that stops short of its length.
        const qint64 total =
            m_reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                ? m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                : -1;
        m_request.onReceiveProgress(m_taken + m_reply->bytesAvailable(), total);
    }
    if (m_state == State::Head) {
        if (batchReady())
            wake();
        else
            armBatchWait();
    } else if (m_state == State::Running && m_request.responseType == ResponseType::Stream) {
        // No accepted head yet (an error answer, or a redirect on its way):
        // keep the (bounded) body, so the reply's small buffer never stalls it.
        const QByteArray piece = m_reply->readAll();
        m_taken += piece.size();
        if (m_pending.size() < kMaxErrorBodyBytes)
            m_pending += piece.left(kMaxErrorBodyBytes - m_pending.size());
    }
}

bool Exchange::followRedirect(int status)
{
    static const std::array<int, 5> kRedirects = {301, 302, 303, 307, 308};
    if (std::find(kRedirects.begin(), kRedirects.end(), status) == kRedirects.end())
        return false;
    const QByteArray location = m_reply->rawHeader("location");
    if (location.isEmpty() || m_limits.redirects == RedirectPolicy::None ||
        m_redirects >= m_limits.maxRedirects)
        return false;
    const QUrl next = m_reply->url().resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    const QString scheme = next.scheme().toLower();
    if (!next.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    // A client that carries a token must not hand it to whatever address
    // the server names: then the redirect answer is the answer.
    if (m_limits.redirects == RedirectPolicy::SameOrigin && originOf(next) != m_origin)
        return false;
    // Nor may a redirect step down from TLS to plain text.
    if (m_reply->url().scheme().toLower() == QLatin1String("https") &&
        scheme != QLatin1String("https"))
        return false;

    ++m_redirects;
    if (status == 303 || ((status == 301 || status == 302) && m_method == "POST")) {
        m_method = m_method == "HEAD" ? QByteArray("HEAD") : QByteArray("GET");
        m_body.clear();
        m_hasForm = false;
        m_netRequest.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    }
    m_context = std::make_unique<QObject>(); // drops the old reply's connections
    m_reply->deleteLater();
    m_reply = nullptr;
    m_pending.clear();
    m_taken = 0;
    m_sent = false;
    m_batchWaiting = false;
    try {
        sendTo(next);
    } catch (const HttpError& e) {
        // The files of a 307 or 308 may have gone meanwhile.
        fail(e.kind(), QString::fromUtf8(e.what()));
        wake();
        return true;
    }
    armReceive();
    return true;
}

void Exchange::onFinished()
{
    m_connectTimer.cancel();
    m_sendTimer.cancel();
    m_receiveTimer.cancel();
    if (m_state == State::Done || m_state == State::Failed)
        return;

    const auto error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!m_abort && !isTransportError(error, status) && followRedirect(status))
        return;
    if (m_abort) {
        fail(m_abort->first, m_abort->second);
    } else if (const QVariant refused = m_reply->property(kRefusedKeyProperty);
               refused.isValid() && isTransportError(error, status)) {
        fail(FailureKind::BadCertificate, refused.toString());
    } else if (isTransportError(error, status)) {
        fail(kindOf(error), m_reply->errorString());
    } else if (m_state == State::Head) {
        m_state = State::Done; // the stream's clean end; its reader drains what is left
    } else if (status <= 0) {
        fail(FailureKind::ConnectionError, QStringLiteral("No HTTP answer"));
    } else {
        // An accepted stream leaves its body for the reader.
        const bool stream = m_request.responseType == ResponseType::Stream;
        if (accepts(status)) {
            const QByteArray body = stream ? QByteArray() : m_reply->readAll();
            if (!stream && cutShort(body)) {
                // Qt now and then finishes an answer whose connection closed
                // mid-body without naming an error; its body is not the answer.
                fail(FailureKind::ConnectionError,
                     QStringLiteral("The connection closed before the whole answer arrived"));
            } else {
                m_response = buildResponse(status, body);
                m_state = State::Done;
            }
        } else {
            const QByteArray body =
                stream ? std::exchange(m_pending, {}) + m_reply->readAll() : m_reply->readAll();
            fail(FailureKind::BadResponse, QStringLiteral("HTTP %1").arg(status),
                 buildResponse(status, body));
        }
    }
    wake();
}

bool Exchange::cutShort(const QByteArray& body) const
{
    if (m_method == "HEAD")
        return false;
    // Qt drops the length of a body it unpacks itself (the length counts the
    // packed bytes); any other length the server named is what must arrive.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return false;
    const QByteArray encoding = m_reply->rawHeader("content-encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return body.isEmpty() && length.toLongLong() > 0;
    return body.size() < length.toLongLong();
}

Response Exchange::buildResponse(int status, const QByteArray& body) const
{
    Response r;
    r.status = status;
    for (const auto& pair : m_reply->rawHeaderPairs())
        r.headers.append(pair);
    r.url = m_reply->url();
    r.request = m_request;
    const bool accepted = status >= 200 && status < 300;
    switch (m_request.responseType) {
    case ResponseType::Json:
        r.data = decodeBody(body);
        break;
    case ResponseType::Bytes:
        r.bytes = body;
        if (!accepted)
            r.data = decodeBody(body);
        break;
    case ResponseType::Stream:
        if (!accepted)
            r.data = decodeBody(body);
        break;
    }
    return r;
}

bool Exchange::accepts(int status) const
{
    return m_request.acceptAnyStatus || (status >= 200 && status < 300);
}

void Exchange::activity()
{
    // Any sign of an answer ends the connect and send phases.
    m_connectTimer.cancel();
    m_sendTimer.cancel();
    if (m_state == State::Running || m_state == State::Head)
        armReceive();
}

void Exchange::armSend()
{
    if (m_limits.sendMs <= 0)
        return;
    std::weak_ptr<Exchange> weak = weak_from_this();
    m_sendTimer = Timer::singleShot(m_limits.sendMs, [weak, t = m_limits.sendMs]() {
        if (auto self = weak.lock())
            self->abortWith(FailureKind::SendTimeout,
                            QStringLiteral("Upload stalled for ") + ms(t));
    });
}

void Exchange::armReceive()
{
    if (m_limits.receiveMs <= 0)
        return;
    // A body arrives in pieces of a few KiB: the time-out counts from the
    // latest one, and its timer is made again only when it falls due.
    m_receiveFromMs = Scheduler::instance().monotonicMs();
    if (!m_receiveTimer.isActive())
        scheduleReceive(m_limits.receiveMs);
}

void Exchange::scheduleReceive(qint64 delayMs)
{
    std::weak_ptr<Exchange> weak = weak_from_this();
    m_receiveTimer = Timer::singleShot(delayMs, [weak, t = m_limits.receiveMs]() {
        auto self = weak.lock();
        if (!self)
            return;
        const qint64 quiet = Scheduler::instance().monotonicMs() - self->m_receiveFromMs;
        if (quiet < t) {
            self->scheduleReceive(t - quiet);
            return;
        }
        // Data the reader has not taken yet is not silence from the server.
        if (self->m_state == State::Head && self->m_reply && self->m_reply->bytesAvailable() > 0) {
            self->armReceive();
            return;
        }
        self->abortWith(FailureKind::ReceiveTimeout, QStringLiteral("No answer for ") + ms(t));
    });
}

void Exchange::armBatchWait()
{
    if (m_batchWaiting || !m_reply || m_reply->bytesAvailable() <= 0)
        return;
    m_batchWaiting = true;
    // Real time, not the Scheduler's: it only gathers what is already on
    // its way, so the reader takes it in fewer, larger pieces.
    std::weak_ptr<Exchange> weak = weak_from_this();
    QTimer::singleShot(kBatchWaitMs, Qt::PreciseTimer, m_context.get(), [weak]() {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_batchWaiting = false;
        self->m_batchDue = true;
        self->wake();
    });
}

void Exchange::abortWith(FailureKind kind, const QString& text)
{
    if (m_state == State::Done || m_state == State::Failed || m_abort)
        return;
    m_abort = {kind, text};
    if (m_reply && !m_reply->isFinished())
        m_reply->abort(); // finishes at once, through onFinished
    else
        onFinished();
}

void Exchange::fail(FailureKind kind, const QString& text, std::optional<Response> response)
{
    m_error.emplace(kind, text, m_request, std::move(response));
    m_state = State::Failed;
}

void AnswerSource::wake()
{
    if (m_waiter)
        std::exchange(m_waiter, {}).resume();
}

void AnswerSource::setWaiter(std::coroutine_handle<> h)
{
    if (m_waiter)
        throw std::logic_error("a byte stream has one reader at a time");
    m_waiter = h;
}

Response Exchange::takeResponse()
{
    if (m_state == State::Failed)
        throw *m_error;
    Response r = std::move(*m_response);
    m_response.reset();
    return r;
}

bool Exchange::batchReady() const
{
    if (!m_pending.isEmpty())
        return true;
    const qint64 available = m_reply ? m_reply->bytesAvailable() : 0;
    if (available <= 0)
        return false;
    // Handing the body on a few KiB at a time costs the client's network
    // thread a hand-over for each piece and the reader a wake-up.
    return available >= kBatchBytes || m_batchDue || m_state != State::Head;
}

QByteArray Exchange::readChunk()
{
    if (!m_pending.isEmpty())
        return std::exchange(m_pending, {});
    if (!m_reply || m_reply->bytesAvailable() <= 0)
        return {};
    // Taking data is progress too: the reader may have been busy, not the server silent.
    if (m_state == State::Head)
        armReceive();
    // Sized to what is there: a read of the whole maximum would allocate
    // it for every small piece.
    QByteArray piece = m_reply->read(std::min(m_reply->bytesAvailable(), kMaxChunkBytes));
    m_taken += piece.size();
    if (m_reply->bytesAvailable() < kBatchBytes) {
        // What is left waits for more, but never past the batch wait.
        m_batchDue = false;
        armBatchWait();
    }
    return piece;
}

void Exchange::throwIfFailed() const
{
    if (m_state == State::Failed && !m_readerCancelled)
        throw *m_error;
}

void Exchange::cancelByReader()
{
    m_readerCancelled = true;
    abortWith(FailureKind::Cancelled, QStringLiteral("Stream cancelled"));
}

bool ExchangeWait::await_ready() const noexcept
{
    if (!stream)
        return exchange->settled();
    return exchange->streamEnded() || exchange->batchReady();
}

} // namespace detail
} // namespace ombla::http
