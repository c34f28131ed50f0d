// Signing a new device in with a code approved on another device, and
// pairing this device as a TV's remote control.

#include "api/ombla_api.h"
#include "api/ombla_api_ops.h"

namespace ombla {

namespace {

using http::Request;

// The poll needs the status of a successful answer (200 carries the
// sign-in, others mean "not yet"), which the frame does not hand to the
// reader: the answer travels as {"status", "body"}.
QCoro::Task<http::Response> sendKeepingStatus(std::shared_ptr<http::HttpClient> client,
                                              Request request)
{
    auto pending = detail::sendOne(std::move(client), std::move(request));
    http::Response response = co_await std::move(pending);
    response.data = Json{{"status", response.status}, {"body", std::move(response.data)}};
    co_return response;
}

std::optional<Json> signInAnswer(const Json& wrapped)
{
    const Json& body = json::member(wrapped, "body");
    if (json::member(wrapped, "status") != 200 || !body.is_object())
        return std::nullopt;
    if (json::member(body, "token").is_null())
        return std::nullopt;
    return body;
}

} // namespace

QCoro::Task<Json> HttpOmblaApi::linkStart(Json device)
{
    return _call<Json>(m_client,
                       Request::withJson("POST", QStringLiteral("/api/auth/link/start"),
                                         Json{{"device", std::move(device)}}),
                       [](const Json& body) { return body; });
}

QCoro::Task<std::optional<Json>> HttpOmblaApi::linkPoll(QString linkId, QString secret)
{
    auto request =
        Request::withJson("POST", QStringLiteral("/api/auth/link/poll"),
                          Json{{"link_id", json::str(linkId)}, {"secret", json::str(secret)}});
    RequestFn send = [client = m_client, request = std::move(request)]() {
        return sendKeepingStatus(client, request);
    };
    return _call<std::optional<Json>>(std::move(send), signInAnswer);
}

QCoro::Task<Json> HttpOmblaApi::linkLookup(QString code)
{
    return _call<Json>(
        m_client,
        Request::get(QStringLiteral("/api/auth/link/") + http::pathSegment(code.trimmed())),
        [](const Json& body) { return body; });
}

QCoro::Task<void> HttpOmblaApi::linkApprove(QString code)
{
    return _call<void>(m_client,
                       Request::withJson("POST", QStringLiteral("/api/auth/link/approve"),
                                         Json{{"code", json::str(code.trimmed())}}),
                       ops::nothing);
}

QCoro::Task<Json> HttpOmblaApi::remotePair(QString code)
{
    return _call<Json>(m_client,
                       Request::withJson("POST", QStringLiteral("/api/remote/pair"),
                                         Json{{"code", json::str(code)}}),
                       _json);
}

} // namespace ombla
