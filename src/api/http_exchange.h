#pragma once

// Internals of HttpClient: one request on the wire, its time-outs and its
// outcome. Not for use outside src/api/http_*.cpp.

#include "api/http_client.h"
#include "core/scheduler.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <optional>

class QHttpMultiPart;
class QNetworkReply;

namespace ombla::http {

namespace detail {
struct DirectPool;
}

struct ClientCore
{
    HttpClientOptions options;
    // Owned, but deleted later rather than at once: the last reference may
    // go away inside a signal of one of the manager's own replies.
    QNetworkAccessManager* manager = nullptr;
    std::vector<std::shared_ptr<Interceptor>> interceptors;
    std::function<void(QNetworkReply*)> replyHook;
    std::function<std::optional<QString>(const QUrl&)> urlGate;
    // The direct path's form of the reply hook (HttpClient::setDirectKeyRule).
    std::function<std::optional<QString>(const QUrl&)> directKeyRule;
    // The direct path's connections at rest.
    std::shared_ptr<detail::DirectPool> pool;

    explicit ClientCore(HttpClientOptions o);
    ~ClientCore();
};

namespace detail {

// The request's address: its base (or the client's) joined with its path,
// and its query in full percent-encoding. Throws HttpError (Unknown) for a
// request with no valid address.
QUrl buildUrl(const Request& request, const QString& clientBase);
// The client's default headers, then the request's, a later name replacing
// an earlier one of any case.
Headers mergedHeaders(const Headers& defaults, const Headers& own);
bool hasHeader(const Headers& headers, const QByteArray& name);
// What goes out as the request's headers: mergedHeaders, then the range
// with the identity encoding it needs.
Headers requestHeaders(const HttpClientOptions& options, const Request& request);
// The multipart body, its files opened for streaming. Throws HttpError
// (Unknown) when a file cannot be read.
QHttpMultiPart* buildForm(const Request& request);
// An answer body as JSON; a body that is not JSON becomes a JSON string.
Json decodeBody(const QByteArray& body);

// One request's way to its answer, whichever path it takes: Qt's HTTP
// client (Exchange) or our own connection (DirectExchange).
class AnswerSource
{
public:
    virtual ~AnswerSource() = default;
    // The outcome is known: an answer, a failure, or (streams) an accepted head.
    virtual bool settled() const = 0;
    // The answer, or throws the failure. Only once settled.
    virtual Response takeResponse() = 0;
    // Stream reading, after an accepted head: there is a piece to read, or
    // the stream has ended.
    virtual bool batchReady() const = 0;
    virtual QByteArray readChunk() = 0;
    virtual bool streamEnded() const = 0;
    virtual void throwIfFailed() const = 0;
    virtual void cancelByReader() = 0;

    // One coroutine at a time waits for the next change of state or data.
    void setWaiter(std::coroutine_handle<> h);
    bool hasWaiter() const { return bool(m_waiter); }

protected:
    void wake();

private:
    std::coroutine_handle<> m_waiter;
};

class Exchange final : public AnswerSource, public std::enable_shared_from_this<Exchange>
{
public:
    struct Limits
    {
        qint64 connectMs = 0;
        qint64 sendMs = 0;
        qint64 receiveMs = 0;
        RedirectPolicy redirects = RedirectPolicy::Any;
        int maxRedirects = 5;
    };

    // Sends the request on the core's manager. Throws HttpError (Unknown)
    // when it cannot be sent at all: no valid address, an unreadable file.
    static std::shared_ptr<Exchange> start(std::shared_ptr<ClientCore> core, Request request);
    ~Exchange();

    bool settled() const override { return m_state != State::Running; }
    Response takeResponse() override;

    // Stream reading, after an accepted head. The reader is handed the
    // body in batches: ready once kBatchBytes are buffered, the answer has
    // ended, or the first unread byte has waited kBatchWaitMs.
    static constexpr qint64 kBatchBytes = 256 * 1024;
    static constexpr int kBatchWaitMs = 1;
    bool batchReady() const override;
    QByteArray readChunk() override;
    bool streamEnded() const override { return m_state == State::Done || m_state == State::Failed; }
    void throwIfFailed() const override;
    void cancelByReader() override;

private:
    enum class State { Running, Head, Done, Failed };

    Exchange(std::shared_ptr<ClientCore> core, Request request, Limits limits);
    void sendTo(const QUrl& url);
    void attach(QNetworkReply* reply);
    void armOnce();
    bool followRedirect(int status);
    void onUploadProgress(qint64 sent, qint64 total);
    void onRequestSent();
    void uploadDone();
    void onMetaData();
    void onReadyRead();
    void onFinished();

    void activity();
    void armSend();
    void armReceive();
    void scheduleReceive(qint64 ms);
    void armBatchWait();
    void abortWith(FailureKind kind, const QString& text);
    void fail(FailureKind kind, const QString& text, std::optional<Response> response = {});
    // Whether an accepted answer's body stops short of the length its head named.
    bool cutShort(const QByteArray& body) const;
    Response buildResponse(int status, const QByteArray& body) const;
    bool accepts(int status) const;

    std::shared_ptr<ClientCore> m_core;
    Request m_request;
    Limits m_limits;
    QString m_origin;
    QNetworkRequest m_netRequest;
    QByteArray m_method;
    QByteArray m_body;
    bool m_hasForm = false;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QObject> m_context; // owns our signal connections
    State m_state = State::Running;
    std::optional<Response> m_response;
    std::optional<HttpError> m_error;
    std::optional<std::pair<FailureKind, QString>> m_abort;
    bool m_readerCancelled = false;
    bool m_sent = false;
    int m_redirects = 0;
    QByteArray m_pending; // stream body read before an accepted head
    qint64 m_taken = 0;   // body bytes already read out of the reply
    Timer m_connectTimer;
    Timer m_sendTimer;
    Timer m_receiveTimer;
    qint64 m_receiveFromMs = 0; // the last sign of the answer, for the receive time-out
    bool m_batchWaiting = false;
    bool m_batchDue = false;
    std::uint64_t m_cancelId = 0;
};

// co_await: resumes once the exchange has something new (or at once).
struct ExchangeWait
{
    AnswerSource* exchange;
    bool stream = false; // wait for data instead of the head
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> h) { exchange->setWaiter(h); }
    void await_resume() const noexcept {}
};

} // namespace detail
} // namespace ombla::http
