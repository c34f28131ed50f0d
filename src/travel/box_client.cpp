/*
 * Builds the HTTP clients that talk to a travel box: boxClient turns its options into general
 * client options and hands them to pinnedHttpClient, which installs the key check that runs
 * through the reply hook.
 */
#include "travel/box_client.h"

#include "api/connection_policy.h"

namespace ombla {

namespace {
constexpr qint64 kPinnedConnectMs = 5'000;
constexpr qint64 kBoxSendMs = 20'000;
constexpr qint64 kBoxReceiveMs = 30'000;
} // namespace

std::shared_ptr<http::HttpClient> pinnedHttpClient(std::optional<QString> pin,
                                                   std::function<void(const QString&)> onSeen,
                                                   http::HttpClientOptions options)
{
    // Fills in only a missing limit; a caller's own value stays.
    if (options.connectTimeoutMs == http::kNoTimeout)
        options.connectTimeoutMs = kPinnedConnectMs;
    // This and the redirect policy override whatever the caller passed in options.
    options.http2 = false;
    // A box client carries the box token: it goes to the pinned box only.
    options.redirects = http::RedirectPolicy::None;
    auto client = std::make_shared<http::HttpClient>(std::move(options));
    if (pin)
        client->setUrlGate(tlsOnly);
    // The hook owns pin and onSeen, because it runs after this function has returned.
    client->setReplyHook([pin = std::move(pin), onSeen = std::move(onSeen)](QNetworkReply* reply) {
        checkPeerKey(reply, pin, onSeen);
    });
    return client;
}

std::shared_ptr<http::HttpClient> boxClient(QString baseUrl, BoxClientOptions options)
{
    http::HttpClientOptions o;
    o.baseUrl = std::move(baseUrl);
    o.connectTimeoutMs = options.connectTimeoutMs;
    o.sendTimeoutMs = kBoxSendMs;
    o.receiveTimeoutMs = kBoxReceiveMs;
    o.defaultHeaders = std::move(options.headers);
    return pinnedHttpClient(std::move(options.pin), std::move(options.onSeen), std::move(o));
}

} // namespace ombla
