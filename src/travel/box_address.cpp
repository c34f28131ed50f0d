/*
 * Parses the typed text as a strict URL, then builds a new one from its host and port, so a path,
 * query or user name falls away.
 */
#include "travel/box_address.h"

#include <QUrl>

namespace ombla {

namespace {
constexpr int kBoxPort = 8443;
}

QString normalizeBoxAddress(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // The typed scheme decides: http with port 80 becomes 8443, but http with port 443 keeps 443.
    const int schemeDefault = url.scheme() == u"https" ? 443 : url.scheme() == u"http" ? 80 : -1;
    int port = url.port();
    if (port < 0 || port == schemeDefault)
        port = kBoxPort;
    QUrl out;
    out.setScheme(QStringLiteral("https"));
    out.setHost(url.host());
    out.setPort(port);
    return out.toString();
}

} // namespace ombla
