#pragma once

#include "registry/registry.h"

#include <QSslCertificate>
#include <QString>

#include <functional>
#include <optional>

class QNetworkReply;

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
// trips feature publishes routes here; until it does there is never one.
inline const reg::ValueProvider<std::optional<TripRoute>>
    tripRouteProvider("tripRouteProvider", [](reg::Ref&) { return std::optional<TripRoute>(); });

struct RoutePin
{
    QString keyPin;
    QString baseUrl;
};

// base64 SHA-256 of the certificate's SubjectPublicKeyInfo; empty for a
// certificate whose DER does not walk, which no pin matches.
QString spkiPin(const QSslCertificate& certificate);

// The connection adapter of the app's client, as a reply hook: for the
// host and port of the active route a certificate is accepted exactly when
// its key matches the route's pin (self-signed ones included); every other
// address keeps the normal certificate checks.
std::function<void(QNetworkReply*)>
tripAwareAdapter(std::function<std::optional<RoutePin>()> route);

} // namespace ombla
