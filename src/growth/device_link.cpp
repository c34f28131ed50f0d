#include "growth/device_link.h"

#include "growth/invite_link.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace ombla {

namespace {

const QRegularExpression& linkPattern()
{
    // The match runs to the next whitespace, so a link may stand in the middle of a longer text.
    static const QRegularExpression rx(QStringLiteral("ombla://\\S+"),
                                       QRegularExpression::CaseInsensitiveOption);
    return rx;
}

bool isHex32(const QString& text)
{
    static const QRegularExpression rx(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return rx.match(text).hasMatch();
}

// Keeps an absent key (none) apart from a key with an empty value (an empty text). When a key is
// repeated, the first one counts.
std::optional<QString> queryValue(const QUrlQuery& query, const char* key)
{
    const QString k = QString::fromLatin1(key);
    if (!query.hasQueryItem(k))
        return std::nullopt;
    return query.queryItemValue(k, QUrl::FullyDecoded);
}

// Strict dotted quad: Qt's parser also takes short forms such as "10.1".
std::optional<quint32> ipv4(const QString& text)
{
    static const QRegularExpression rx(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto m = rx.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    quint32 value = 0;
    for (int i = 1; i <= 4; ++i) {
        // Three digits at most, so toInt() cannot overflow; 256 to 999 are refused next.
        const int part = m.captured(i).toInt();
        if (part > 255)
            return std::nullopt;
        value = (value << 8) | quint32(part);
    }
    return value;
}

} // namespace

std::optional<DeviceLinkRequest> DeviceLinkRequest::parse(const QString& input)
{
    // Only the first link is tried. When it is refused, a later one in the same text is not looked
    // at.
    const auto match = linkPattern().match(input.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const auto link = omblaLinkTarget(match.captured(0));
    if (!link)
        return std::nullopt;
    const QString& word = link->first;
    const QUrl& url = link->second;

    const QUrlQuery query(url);
    const std::optional<QString> name = queryValue(query, "name");
    // Stays empty both when the link names no server and when cleanServer() refuses it; the
    // branches below treat the two alike.
    std::optional<QString> server;
    if (const auto raw = queryValue(query, "server"))
        server = deviceLink::cleanServer(*raw);

    if (word == u"link") {
        const auto tv = queryValue(query, "tv");
        const auto rid = queryValue(query, "rid");
        // The rendezvous form goes first, so a link that also carries a server and code still
        // becomes a LinkRendezvous. A missing or refused tv or rid falls through to the approval
        // form.
        if (tv && rid && isHex32(*rid) && deviceLink::isLocalTvAddress(*tv))
            return DeviceLinkRequest{LinkRendezvous{*tv, *rid}, name};
        const QString code = queryValue(query, "code").value_or(QString());
        if (server && deviceLink::isSixDigits(code))
            return DeviceLinkRequest{LinkApprove{*server, code}, name};
        return std::nullopt;
    }
    if (word == u"remote") {
        // Trimmed before its length is checked, unlike the six-digit code above, where a stray
        // space means refusal.
        const QString code = queryValue(query, "code").value_or(QString()).trimmed();
        if (server && !code.isEmpty() && code.size() <= 12)
            return DeviceLinkRequest{RemotePairRequest{*server, code}, name};
        return std::nullopt;
    }
    return std::nullopt;
}

QString DeviceLinkRequest::kindName() const
{
    if (as<LinkRendezvous>())
        return QStringLiteral("LinkRendezvous");
    if (as<LinkApprove>())
        return QStringLiteral("LinkApprove");
    // Reached by elimination: a further alternative in Kind would be reported under this name
    // until it gets its own test.
    return QStringLiteral("RemotePairRequest");
}

namespace deviceLink {

bool allDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

std::optional<QString> cleanServer(const QString& text)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http")
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    // For port 8443 and the path "/web/" followed by a bare "?", clearing the path leaves
    // "...:8443?", and the loop below chops the "?".
    url.setPath(QString());
    QString written = url.toString(QUrl::FullyEncoded);
    static const QString trailing = QStringLiteral("/?#");
    while (!written.isEmpty() && trailing.contains(written.back()))
        written.chop(1);
    return written;
}

bool isLocalTvAddress(const QString& tv)
{
    // The last colon, because an IPv6 address has colons of its own: "[fe80::1]:8080" splits
    // before 8080. The test below covers both no colon (-1) and an empty host (0).
    const qsizetype colon = tv.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QString portText = tv.mid(colon + 1);
    // Five digits at most keep toInt() from overflowing; 99999 gets this far and fails the range
    // check.
    if (!deviceLink::allDigits(portText) || portText.size() > 5)
        return false;
    const int port = portText.toInt();
    if (port < 1 || port > 65535)
        return false;
    QString host = tv.left(colon);
    if (host.startsWith(QLatin1Char('[')))
        host.remove(0, 1);
    if (host.endsWith(QLatin1Char(']')))
        host.chop(1);

    if (const auto v4 = ipv4(host)) {
        const quint32 a = *v4 >> 24;
        const quint32 b = (*v4 >> 16) & 0xFF;
        return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) ||
               (a == 169 && b == 254);
    }
    QHostAddress address;
    // Requiring a colon keeps host names and short IPv4 forms such as "10.1" away from Qt's
    // parser.
    if (!host.contains(QLatin1Char(':')) || !address.setAddress(host) ||
        address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const QString lower = host.toLower();
    return lower.startsWith(u"fe80:") || lower.startsWith(u"fc") || lower.startsWith(u"fd");
}

namespace {
QString normalForm(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return address;
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == u"http" ? 80 : scheme == u"https" ? 443 : -1;
    const int port = url.port(defaultPort);
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           (port < 0 ? QString() : QString::number(port));
}
} // namespace

bool sameServer(const QString& a, const QString& b)
{
    return normalForm(a) == normalForm(b);
}

QString hostOf(const QString& address)
{
    const QUrl url(address.trimmed());
    // A bare "box" is a path to QUrl, not a host, so it is returned whole.
    return url.host().isEmpty() ? address : url.host();
}

} // namespace deviceLink

} // namespace ombla
