#include "api/connection_policy.h"

#include "api/key_pin.h"

#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrl>

namespace ombla {

namespace {

bool samePlace(const QUrl& a, const QUrl& b)
{
    const int defaultPort = a.scheme() == u"https" ? 443 : 80;
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(b.scheme() == u"https" ? 443 : 80);
}

} // namespace

QString spkiPin(const QSslCertificate& certificate)
{
    // The certificate's own bytes, not Qt's reading of its key: that is
    // re-encoded and empty for key types Qt cannot read.
    return spkiPinOfDer(certificate.toDer()).value_or(QString());
}

std::function<void(QNetworkReply*)> tripAwareAdapter(std::function<std::optional<RoutePin>()> route)
{
    return [route = std::move(route)](QNetworkReply* reply) {
        const std::optional<RoutePin> pin = route ? route() : std::nullopt;
        if (!pin || pin->keyPin.isEmpty() || reply->url().scheme() != u"https" ||
            !samePlace(reply->url(), QUrl(pin->baseUrl))) {
            return; // normal certificate checks
        }
        const QString expected = pin->keyPin;
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, expected](const auto&) {
            if (spkiPin(reply->sslConfiguration().peerCertificate()) == expected)
                reply->ignoreSslErrors();
        });
        // A certificate that a public authority vouches for still has to
        // carry the pinned key.
        QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, expected]() {
            if (spkiPin(reply->sslConfiguration().peerCertificate()) != expected)
                reply->abort();
        });
    };
}

} // namespace ombla
