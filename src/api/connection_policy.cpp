/*
 * Binds the TLS connections made for the active route to that route's pinned key. pinFor decides
 * whether an address belongs to the route, and the reply hook, the direct key rule and the address
 * gate each ask it anew on every call, so a route change needs no new hooks. The request hook
 * covers pooled connections, which go through no new handshake. The registry entries at the end
 * hold the route and default to none.
 */
#include "api/connection_policy.h"

#include "api/http_client.h"
#include "api/key_pin.h"

#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrl>

#include <memory>

namespace ombla {

namespace {

int portOf(const QUrl& url)
{
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

bool samePlace(const QUrl& a, const QUrl& b)
{
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

// The reason is set first because abort() can emit finished at once, and whoever handles that
// signal must already find it.
void refuse(QNetworkReply* reply, const QString& why)
{
    reply->setProperty(http::kRefusedKeyProperty, why);
    reply->abort();
}

// Falls back to the certificate named by the first TLS error when the reply's configuration has
// none; the result is null when that gives none either.
QSslCertificate peerOf(QNetworkReply* reply, const QList<QSslError>& errors)
{
    QSslCertificate cert = reply->sslConfiguration().peerCertificate();
    if (cert.isNull() && !errors.isEmpty())
        cert = errors.first().certificate();
    return cert;
}

class RouteChangeReset : public http::Interceptor
{
public:
    RouteChangeReset(std::weak_ptr<http::HttpClient> client,
                     std::function<std::optional<RoutePin>()> route)
        : m_client(std::move(client)), m_route(std::move(route))
    {}
    void onRequest(http::Request&) override
    {
        const std::optional<RoutePin> now = m_route ? m_route() : std::nullopt;
        const std::optional<std::pair<QString, QString>> key =
            now ? std::optional(std::pair(now->baseUrl, now->keyPin)) : std::nullopt;
        // m_last starts empty, so the first request with a route clears the pool as well, while
        // requests without a route clear nothing until one has been seen. Losing the route counts
        // as a change.
        if (key == m_last)
            return;
        m_last = key;
        if (auto client = m_client.lock())
            client->clearConnections();
    }

private:
    // Weak because the client owns its interceptors: a shared pointer back to it would form a
    // cycle and neither would be freed.
    std::weak_ptr<http::HttpClient> m_client;
    std::function<std::optional<RoutePin>()> m_route;
    std::optional<std::pair<QString, QString>> m_last;
};

} // namespace

QString spkiPin(const QSslCertificate& certificate)
{
    // The certificate's own bytes, not Qt's reading of its key: that is
    // re-encoded and empty for key types Qt cannot read.
    return spkiPinOfDer(certificate.toDer()).value_or(QString());
}

void checkPeerKey(QNetworkReply* reply, std::optional<QString> pin,
                  std::function<void(const QString&)> onSeen)
{
    // One handshake may raise sslErrors and then encrypted; the pin is
    // reported once.
    auto seen = std::make_shared<bool>(false);
    // onSeen gets an empty string when no certificate was presented or its key could not be
    // extracted.
    auto judge = [pin, onSeen, seen](const QSslCertificate& cert) {
        const QString got = cert.isNull() ? QString() : spkiPin(cert);
        if (onSeen && !*seen)
            onSeen(got);
        *seen = true;
        return !pin || (!got.isEmpty() && got == *pin);
    };
    QObject::connect(
        reply, &QNetworkReply::sslErrors, reply, [reply, judge](const QList<QSslError>& errors) {
            // Accepting here waives every TLS error, expiry and host name included, since the key
            // alone decides. On a mismatch no abort is needed: with the errors not ignored, Qt
            // ends the connection itself, and the property only supplies the reason.
            if (judge(peerOf(reply, errors)))
                reply->ignoreSslErrors();
            else
                reply->setProperty(http::kRefusedKeyProperty,
                                   QStringLiteral("The server's key is not the pinned one"));
        });
    // Emitted once the handshake is done and before any request byte goes
    // out; a certificate that a public authority vouches for still has to
    // carry the pinned key.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, judge]() {
        if (!judge(reply->sslConfiguration().peerCertificate()))
            refuse(reply, QStringLiteral("The server's key is not the pinned one"));
    });
}

namespace {

// The route's pin when `url` is the route's box (its host and port); none
// for another host, or the box's host on another port (normal checks).
std::optional<RoutePin> pinFor(const std::function<std::optional<RoutePin>()>& route,
                               const QUrl& url)
{
    std::optional<RoutePin> pin = route ? route() : std::nullopt;
    if (!pin)
        return std::nullopt;
    const QUrl box(pin->baseUrl);
    if (!box.isValid() || box.host().isEmpty() || !samePlace(url, box))
        return std::nullopt;
    return pin;
}

} // namespace

std::function<void(QNetworkReply*)> tripAwareAdapter(std::function<std::optional<RoutePin>()> route)
{
    return [route = std::move(route)](QNetworkReply* reply) {
        // The pin is copied into the check when the hook runs, so a route change during the
        // request does not alter how this reply is judged.
        if (const std::optional<RoutePin> pin = pinFor(route, reply->url()))
            checkPeerKey(reply, pin->keyPin, {});
    };
}

std::function<std::optional<QString>(const QUrl&)>
tripAwareKeyRule(std::function<std::optional<RoutePin>()> route)
{
    return [route = std::move(route)](const QUrl& url) -> std::optional<QString> {
        if (const std::optional<RoutePin> pin = pinFor(route, url))
            return pin->keyPin;
        return std::nullopt;
    };
}

std::optional<QString> tlsOnly(const QUrl& url)
{
    if (url.scheme() == u"https")
        return std::nullopt;
    return QStringLiteral("A pinned address is reached over TLS only");
}

std::function<std::optional<QString>(const QUrl&)>
tripAwareGate(std::function<std::optional<RoutePin>()> route)
{
    return [route = std::move(route)](const QUrl& url) -> std::optional<QString> {
        if (pinFor(route, url))
            return tlsOnly(url);
        return std::nullopt;
    };
}

std::shared_ptr<http::Interceptor> routeChangeReset(std::weak_ptr<http::HttpClient> client,
                                                    std::function<std::optional<RoutePin>()> route)
{
    return std::make_shared<RouteChangeReset>(std::move(client), std::move(route));
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::optional<TripRoute>>
    tripRouteProvider("tripRouteProvider", [](reg::Ref&) { return std::optional<TripRoute>(); });

const reg::ValueProvider<std::function<void()>>
    tripRouteRejectedProvider("tripRouteRejectedProvider",
                              [](reg::Ref&) { return std::function<void()>(); });

const reg::ValueProvider<bool> onTripProvider("onTripProvider", [](reg::Ref& ref) {
    // watch() makes this entry depend on the route, so it follows the route as it comes and goes.
    return ref.watch(tripRouteProvider).has_value();
});

} // namespace ombla
