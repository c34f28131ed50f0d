#pragma once

#include "registry/registry.h"

#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

namespace ombla::http {
class HttpClient;
class Interceptor;
} // namespace ombla::http

namespace ombla {

// Where API calls go while the app talks to a travel box instead of the
// home server: the box's base address, its token and the pin of its TLS key
// (base64 SHA-256 of the SubjectPublicKeyInfo; empty while it has none).
struct TripRoute
{
    QString baseUrl;
    QString token;
    QString keyPin;
    bool operator==(const TripRoute&) const = default;
};

// The active trip route; none while the app talks to its home server. The
// travel-box link supplies it (start-up overrides this entry), so this
// folder never depends on the link; without it there is never a route.
extern const reg::ValueProvider<std::optional<TripRoute>> tripRouteProvider;

// What an HTTP 401 from the box does while a route exists (instead of
// signing the user out); supplied with the route.
extern const reg::ValueProvider<std::function<void()>> tripRouteRejectedProvider;

// The app talks to a travel box right now.
extern const reg::ValueProvider<bool> onTripProvider;

struct RoutePin
{
    QString keyPin;
    QString baseUrl;
};

// base64 SHA-256 of the certificate's SubjectPublicKeyInfo; empty for a
// certificate whose DER does not walk, which no pin matches.
QString spkiPin(const QSslCertificate& certificate);

// Checks the key of the connection a reply goes over, before any request
// byte is sent on it: with a pin only a TLS connection whose certificate
// carries exactly that pin is accepted (self-signed ones included; an
// empty pin accepts none), without one every certificate is. onSeen, when
// given, receives the pin of the certificate presented. A refusal fails
// the request as BadCertificate. Reused connections are not checked again,
// and plain http is the address gate's to refuse (tlsOnly).
void checkPeerKey(QNetworkReply* reply, std::optional<QString> pin,
                  std::function<void(const QString&)> onSeen = {});

// The connection adapter of the app's client, as a reply hook: for the
// host and port of the active route a certificate is accepted exactly when
// its key matches the route's pin (self-signed ones included); every other
// address keeps the normal certificate checks.
std::function<void(QNetworkReply*)>
tripAwareAdapter(std::function<std::optional<RoutePin>()> route);

// tripAwareAdapter's form for the HTTP client's direct path
// (HttpClient::setDirectKeyRule): the route's pin for its host and port,
// none (the normal checks) for every other address.
std::function<std::optional<QString>(const QUrl&)>
tripAwareKeyRule(std::function<std::optional<RoutePin>()> route);

// The address gate of a pinned connection: plain http is refused unsent.
std::optional<QString> tlsOnly(const QUrl& url);
// The address gate of the app's client: plain http to the route's host and
// port is refused unsent; every other address passes.
std::function<std::optional<QString>(const QUrl&)>
tripAwareGate(std::function<std::optional<RoutePin>()> route);

// A request hook for a client whose reply hook is tripAwareAdapter: when
// the route's address or pin differs from the one the last request saw,
// the client's pooled connections are closed first. A kept-alive
// connection skips the handshake, and with it the key check.
std::shared_ptr<http::Interceptor> routeChangeReset(std::weak_ptr<http::HttpClient> client,
                                                    std::function<std::optional<RoutePin>()> route);

} // namespace ombla
