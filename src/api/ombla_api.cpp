/*
 * Sends requests through a shared HTTP client and turns the answers into plain values, JSON or an
 * open byte stream, with ApiException for answers that don't fit. A server is probed in two steps,
 * the info route first and the health route only after a 404, each under a short timeout and a
 * size cap. The coroutines store a caught exception and deal with it after the handler. The
 * readers at the end accept a body of any JSON type, and groupQuery builds the query that narrows
 * a request to a group.
 */
#include "api/ombla_api.h"

#include <QStringList>

namespace ombla {

namespace {

constexpr qint64 kServerTimeReceiveMs = 5'000;
constexpr qint64 kProbeTimeoutMs = 4'000;
// A probe asks an address nobody vouched for; its answer is small when it
// comes from a server of ours, so anything bigger is cut off.
constexpr qint64 kProbeAnswerCapBytes = 1024 * 1024;

// Shared between probePath and the progress callback. The tripped flag lets probePath tell a
// cancellation caused by the size cap from any other failure.
struct ProbeCap
{
    CancelToken cancel;
    bool tripped = false;
};

http::Request probeRequest(const QString& baseUrl, const QString& path,
                           const std::shared_ptr<ProbeCap>& cap)
{
    auto r = http::Request::get(path);
    // A typed address is not the configured server: it is asked with no
    // sign-in, and its 401 signs nobody out.
    r.baseUrl = baseUrl;
    // With an empty baseUrl this stays false, so the request isn't marked to go without sign-in.
    r.withoutSignIn = !baseUrl.isEmpty();
    r.sendTimeoutMs = kProbeTimeoutMs;
    r.receiveTimeoutMs = kProbeTimeoutMs;
    r.cancel = cap->cancel;
    std::weak_ptr<ProbeCap> weak = cap;
    // The weak pointer makes a late progress call do nothing once probePath has dropped its cap.
    // Either number can trip it: an announced total of 2,000,000 bytes cancels at the first
    // report, however little has arrived, while exactly 1,048,576 bytes still passes.
    r.onReceiveProgress = [weak](qint64 received, qint64 total) {
        auto c = weak.lock();
        if (c && !c->tripped && (received > kProbeAnswerCapBytes || total > kProbeAnswerCapBytes)) {
            c->tripped = true;
            c->cancel.cancel();
        }
    };
    return r;
}

// The exception carries status 200 because the address did answer. That also keeps probe from
// trying the health route, which it does only for 404.
Json parseServerInfo(const Json& body)
{
    if (!body.is_object()) {
        throw ApiException(200, QStringLiteral("not_ombla"),
                           QStringLiteral("That address doesn't look like a Ombla server."));
    }
    return body;
}

[[noreturn]] void throwTooBig()
{
    // Something answered, only not like a server of ours.
    throw ApiException(200, QStringLiteral("not_ombla"),
                       QStringLiteral("That address doesn't look like a Ombla server."));
}

// The parameters are taken by value because the coroutine can outlive the caller's arguments while
// it is suspended.
QCoro::Task<Json> probePath(std::shared_ptr<http::HttpClient> client, QString baseUrl, QString path)
{
    auto cap = std::make_shared<ProbeCap>();
    std::exception_ptr failure;
    try {
        auto info =
            HttpOmblaApi::_call<Json>(client, probeRequest(baseUrl, path, cap), parseServerInfo);
        Json body = co_await std::move(info);
        co_return body;
    } catch (...) {
        failure = std::current_exception();
    }
    // This comes before the rethrow so that an oversized answer is reported as a wrong address,
    // not as the cancellation that stopped it.
    if (cap->tripped)
        throwTooBig();
    std::rethrow_exception(failure);
}

QCoro::Task<Json> probe(std::shared_ptr<http::HttpClient> client, QString baseUrl)
{
    try {
        auto info = probePath(client, baseUrl, QStringLiteral("/api/server/info"));
        Json body = co_await std::move(info);
        co_return body;
    } catch (const ApiException& e) {
        // Only a 404 means the route is missing. Timeouts, refusals and answers of the wrong shape
        // go straight to the caller. The second request is made after the handler, since C++
        // allows no co_await inside one.
        if (e.status() != 404)
            throw;
    }
    // Older servers have no info route; their health check tells as much.
    auto health = probePath(client, baseUrl, QStringLiteral("/api/health"));
    Json body = co_await std::move(health);
    co_return body;
}

} // namespace

HttpOmblaApi::HttpOmblaApi(std::shared_ptr<http::HttpClient> client) : m_client(std::move(client))
{}

QCoro::Task<QByteArray> HttpOmblaApi::bytes(QString path)
{
    // A local copy of the pointer keeps the client alive if this object is destroyed while the
    // coroutine waits.
    auto client = m_client;
    auto request = http::Request::get(std::move(path));
    request.responseType = http::ResponseType::Bytes;
    std::exception_ptr failure;
    try {
        auto pending = client->send(std::move(request));
        auto response = co_await std::move(pending);
        co_return response.bytes;
    } catch (...) {
        failure = std::current_exception();
    }
    ApiException::rethrowFrom(failure);
}

QCoro::Task<qint64> HttpOmblaApi::serverTimeMs()
{
    auto request = http::Request::get(QStringLiteral("/api/time"));
    request.receiveTimeoutMs = kServerTimeReceiveMs;
    // An unusable "now_ms" throws instead of falling back to 0, which a caller could not tell from
    // a real time at the epoch.
    return _call<qint64>(m_client, std::move(request), [](const Json& body) {
        if (auto ms = json::toInt(json::member(_json(body), "now_ms")))
            return *ms;
        throw ApiException(std::nullopt, QStringLiteral("bad_response"),
                           QStringLiteral("The server did not return its time."));
    });
}

QCoro::Task<Json> HttpOmblaApi::serverInfo(QString baseUrl)
{
    return probe(m_client, std::move(baseUrl));
}

QCoro::Task<std::shared_ptr<http::ByteStream>> HttpOmblaApi::live()
{
    auto client = m_client;
    auto request = http::Request::get(QStringLiteral("/api/live"));
    request.headers = {{"accept", "text/event-stream"}, {"cache-control", "no-cache"}};
    request.responseType = http::ResponseType::Stream;
    // The reader's own silence limit starts with the first piece of the
    // body; this one covers the wait for the head, so a server that takes
    // the connection and never answers cannot hold the channel for ever.
    request.receiveTimeoutMs = 45'000;
    request.cancel = CancelToken();
    std::exception_ptr failure;
    try {
        auto pending = client->send(std::move(request));
        auto response = co_await std::move(pending);
        if (response.stream)
            co_return response.stream;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        ApiException::rethrowFrom(failure);
    // Reached when the request succeeded but its response held no stream, so callers never get a
    // null pointer.
    throw ApiException(std::nullopt, QStringLiteral("bad_response"), QStringLiteral("No stream"));
}

// ---- readers ---------------------------------------------------------------------

Json HttpOmblaApi::_json(const Json& body)
{
    // An empty object stands in for any other type, so the key lookups built on this find nothing
    // instead of meeting an array or a plain value.
    return body.is_object() ? body : Json::object();
}

std::vector<Json> HttpOmblaApi::_items(const Json& body)
{
    return json::itemsOfObjects(json::member(_json(body), "items"));
}

qint64 HttpOmblaApi::_deleted(const Json& body)
{
    return json::toInt(json::member(_json(body), "deleted")).value_or(0);
}

// At most one filter is sent. A scope that isn't the default wins over the circleId argument, and
// within it withIds comes before its own circleId, then the named scope: ids 3 and 7 give "with" =
// "3,7" even if a circle is set too. The argument counts only when the scope is absent or default.
http::QueryItems HttpOmblaApi::groupQuery(std::optional<qint64> circleId,
                                          const std::optional<models::GroupScope>& scope)
{
    if (scope && !scope->isDefault()) {
        if (!scope->withIds.isEmpty()) {
            QStringList ids;
            for (qint64 id : scope->withIds)
                ids << QString::number(id);
            return {{QStringLiteral("with"), ids.join(QLatin1Char(','))}};
        }
        if (scope->circleId)
            return {{QStringLiteral("circle"), QString::number(*scope->circleId)}};
        if (scope->scope)
            return {{QStringLiteral("scope"), *scope->scope}};
        return {};
    }
    if (circleId)
        return {{QStringLiteral("circle"), QString::number(*circleId)}};
    return {};
}

} // namespace ombla
