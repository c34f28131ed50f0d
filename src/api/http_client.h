#pragma once

#include "core/async.h"
#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace ombla::http {

class ByteStream;
struct ClientCore;

// How the answer body is handed back.
enum class ResponseType {
    Json,   // decoded JSON; a body that is not JSON becomes a JSON string of its text
    Bytes,  // the raw body
    Stream, // the body as it arrives, through Response::stream
};

// What became of a request that did not end in an accepted answer. The
// names (failureKindName) are what the request log writes.
enum class FailureKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    ConnectionError, // refused, reset, closed mid-answer, unreachable
    Cancelled,
    BadResponse, // an answer arrived whose status the request does not accept
    Unknown,     // not the network's doing: an unreadable file, a refused address
};
QString failureKindName(FailureKind kind);

enum class RedirectPolicy {
    None,       // a redirect answer is the answer
    SameOrigin, // follow only to the origin of the request (clients that carry a token)
    Any,        // follow anywhere, within the bound
};

using Headers = QList<std::pair<QByteArray, QByteArray>>;
using QueryItems = QList<std::pair<QString, QString>>;

// One part of a multipart form. A file part streams the file from disk when
// the request is sent; a bytes part sends `bytes` under `fileName`.
struct FormPart
{
    QString name;
    QString value;    // text fields
    QString filePath; // file parts
    QByteArray bytes; // in-memory file parts
    QString fileName; // file and bytes parts
    QString contentType;
    bool isFile() const { return !filePath.isEmpty() || !fileName.isEmpty(); }

    static FormPart text(QString name, QString value);
    static FormPart file(QString name, QString path, QString fileName, QString contentType);
    static FormPart data(QString name, QByteArray bytes, QString fileName, QString contentType);
};

// "Unset" for the per-request time-outs below means the client's own; zero
// means none at all.
inline constexpr qint64 kNoTimeout = 0;

struct Request
{
    QByteArray method = "GET";
    // A path joined to baseUrl, or a whole address for clients that allow it.
    QString path;
    // Filled by the client's interceptors before the request goes out; a
    // request may also name its own (an address probe).
    QString baseUrl;
    QueryItems query;
    // Added after the client's default headers; a name given here replaces
    // the default of the same name.
    Headers headers;
    std::optional<Json> json;
    QByteArray body; // raw body, with a content-type header from the caller
    std::vector<FormPart> form;
    bool multipart = false;

    ResponseType responseType = ResponseType::Json;
    // Every status counts as an answer, not only 200 to 299.
    bool acceptAnyStatus = false;
    // The request goes out without the sign-in of the client that sends it.
    bool withoutSignIn = false;
    // Byte range: first byte, and last byte (inclusive) or open-ended.
    std::optional<std::pair<qint64, std::optional<qint64>>> range;
    std::optional<qint64> connectTimeoutMs;
    std::optional<qint64> sendTimeoutMs;
    // Inactivity: the longest silence between the end of the upload and the
    // head, and between two pieces of the body.
    std::optional<qint64> receiveTimeoutMs;
    std::optional<RedirectPolicy> redirects;
    std::optional<CancelToken> cancel;
    std::function<void(qint64 sent, qint64 total)> onSendProgress;
    std::function<void(qint64 received, qint64 total)> onReceiveProgress;
    // Free per-request properties for interceptors (the request log's start stamp).
    QVariantMap properties;

    static Request get(QString path);
    static Request withJson(QByteArray method, QString path, Json body);
};

struct Response
{
    int status = 0;
    Headers headers;
    QUrl url; // where the answer came from, after redirects
    // The decoded body for JSON answers, and for every answer outside 200
    // to 299 whatever the type asked for, so failures can be read.
    Json data;
    QByteArray bytes;                   // Bytes answers
    std::shared_ptr<ByteStream> stream; // Stream answers (2xx, or any status when accepted)
    Request request;                    // as it was sent

    // The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray& name) const;
};

// The failure of a request: no accepted answer. `response` is present when
// an answer arrived (BadResponse).
class HttpError : public std::runtime_error
{
public:
    HttpError(FailureKind kind, const QString& message, Request request,
              std::optional<Response> response = std::nullopt);
    FailureKind kind() const { return m_kind; }
    const Request& request() const { return m_request; }
    const std::optional<Response>& response() const { return m_response; }

private:
    FailureKind m_kind;
    Request m_request;
    std::optional<Response> m_response;
};

// Hooks around every request of a client, run in installation order. A
// request hook may change the request or throw to stop it; the answer and
// failure hooks see the outcome and pass it on.
class Interceptor
{
public:
    virtual ~Interceptor() = default;
    virtual void onRequest(Request& request) { (void)request; }
    virtual void onResponse(const Response& response) { (void)response; }
    virtual void onError(const HttpError& error) { (void)error; }
};

struct HttpClientOptions
{
    qint64 connectTimeoutMs = kNoTimeout;
    qint64 sendTimeoutMs = kNoTimeout;
    qint64 receiveTimeoutMs = kNoTimeout;
    Headers defaultHeaders;
    QString baseUrl;
    RedirectPolicy redirects = RedirectPolicy::Any;
    int maxRedirects = 5;
    // Off for pinned clients: each request then has its own HTTP/1.1
    // connection handshake to check, never a stream on a shared one.
    bool http2 = true;
};

// Set on a reply (as a text) by a connection check that refused the peer's
// key; the request then fails as BadCertificate with that text rather than
// as cancelled.
inline constexpr char kRefusedKeyProperty[] = "ombla_refused_key";

// An HTTP client over one QNetworkAccessManager of its own (so its pool of
// six connections per host is not shared). All time-outs run on the
// Scheduler, so tests step them on the virtual clock. Requests in flight
// keep the manager alive after the client itself is gone.
class HttpClient
{
public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Appended after the interceptors already installed.
    void addInterceptor(std::shared_ptr<Interceptor> interceptor);
    const HttpClientOptions& options() const;
    // The connection adapter: called with every reply right after it is
    // made (TLS pinning of a travel box connects to its sslErrors there).
    void setReplyHook(std::function<void(QNetworkReply*)> hook);
    // Asked with every address before a connection is opened for it: a
    // text refuses the request unsent (BadCertificate, with that text).
    void setUrlGate(std::function<std::optional<QString>(const QUrl&)> gate);
    // The direct path's form of the reply hook, for a client that has one:
    // asked with every https address a direct connection is opened for, it
    // gives the pin that the peer's key must carry (base64 SHA-256 of its
    // SubjectPublicKeyInfo; a self-signed certificate is then accepted, an
    // empty pin accepts none), or none for the normal certificate checks.
    // Without it such a client sends everything through Qt.
    void setDirectKeyRule(std::function<std::optional<QString>(const QUrl&)> rule);
    // Closes the pooled connections, so the next request opens (and checks)
    // a new one; requests in flight finish on theirs.
    void clearConnections();
    // Opens a connection to the address's origin ahead of a byte-range read
    // there, so that read does not wait for a connect: only for a plain
    // http address that such a read would reach over the direct path, and
    // only when no connection is at rest or on its way there. Nothing is
    // sent; a TLS connection is opened (and its key checked) by the
    // request that uses it.
    void preconnect(const QUrl& url) const;
    // A client that sends exactly as this one does (options, interceptors,
    // reply hook, address gate) over a manager and connection pool of its
    // own, for work that needs connections beyond one pool's six per host.
    // Without http2 its requests take HTTP/1.1 connections only.
    std::shared_ptr<HttpClient> sibling(bool http2) const;

    // The answer, or HttpError. The request hooks run before anything is
    // sent, the answer or failure hooks before this completes.
    //
    // A GET of a byte range with a byte-stream answer takes the direct
    // path: HTTP/1.1 over a connection of the client's own on the event
    // loop (plain or TLS), kept alive between requests, its answer read as
    // it arrives. It keeps to Qt's client when a network proxy applies to
    // the address or the client's reply hook has no direct form; redirects
    // are followed by Qt's client.
    QCoro::Task<Response> send(Request request) const;

private:
    std::shared_ptr<ClientCore> m_core;
};

// The body as it arrives, for one reader. Dropping the stream or calling
// cancel() aborts the request.
class ByteStream
{
public:
    struct Impl;
    explicit ByteStream(std::shared_ptr<Impl> impl);
    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // The next piece of the body; nothing at its end or after cancel().
    // Throws HttpError when the transfer fails (a receive time-out included).
    QCoro::Task<std::optional<QByteArray>> next();
    void cancel();

private:
    std::shared_ptr<Impl> m_impl;
};

// The whole body of a stream, or nothing once it grows past `cap` bytes
// (the stream is then cancelled). Throws as ByteStream::next does.
QCoro::Task<std::optional<QByteArray>> readCapped(std::shared_ptr<ByteStream> stream, qint64 cap);

// Text percent-encoded as one path segment ("/" included), for ids and
// user text placed in a path.
QString pathSegment(const QString& text);
// The query in full percent-encoding: "+", "&", "=" and spaces never reach
// the server as themselves, so a "+" is not read as a space.
QByteArray encodeQuery(const QueryItems& items);
// base + path, with exactly one "/" between them; absolute addresses as
// they are.
QString joinUrl(const QString& base, const QString& path);
// Whether a path names its own host: a scheme ("https:", "data:") or a
// network path ("//host/...").
bool hasOwnOrigin(const QString& path);
// "scheme://host:port" with the scheme's default port filled in; empty for
// an address without a scheme or host.
QString originOf(const QUrl& url);

} // namespace ombla::http
