/*
 * Turns what a user typed as a server into normalised parts, and those into the URLs to try.
 * parse() peels the text in a fixed order (scheme, path, user info, port), each step relying on
 * the ones before. serverCandidates() then combines the host with schemes and ports; when no
 * scheme was typed, plain http is offered only for hosts that isLocal() accepts. ProbeFailure
 * joins the errors of several attempts into one message.
 */
#include "core/server_address.h"

#include <QRegularExpression>

namespace ombla {

std::optional<ServerAddress> ServerAddress::parse(const QString& input)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    std::optional<QString> scheme;
    static const QRegularExpression schemeRe(QStringLiteral("^([a-zA-Z][a-zA-Z0-9+.-]*)://"));
    // The "://" is required, so "nas:8080" is not taken for a scheme and goes on as host and port.
    if (const auto m = schemeRe.match(text); m.hasMatch()) {
        const QString s = m.captured(1).toLower();
        if (s != QLatin1String("http") && s != QLatin1String("https"))
            return std::nullopt;
        scheme = s;
        text = text.mid(m.capturedLength(0));
    }

    // Path, query and fragment say nothing about where the server is.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'/' || c == u'?' || c == u'#') {
            text.truncate(i);
            break;
        }
    }
    // User info ends at the last "@". The path is already cut, so "nas/a@b" is just "nas" here and
    // keeps its host.
    if (const int at = text.lastIndexOf(u'@'); at >= 0)
        text = text.mid(at + 1);
    if (text.isEmpty())
        return std::nullopt;

    QString host;
    QString portText;
    if (text.startsWith(u'[')) {
        const int close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            portText = rest.mid(1);
        }
    } else if (text.count(u':') == 1) {
        const int colon = text.indexOf(u':');
        host = text.left(colon);
        portText = text.mid(colon + 1);
    } else {
        // No colon, or an IPv6 address typed without brackets.
        host = text;
    }

    std::optional<int> port;
    // An empty port, as in "nas:" or "[::1]:", counts as none given.
    if (!portText.isEmpty()) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        if (!digits.match(portText).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qlonglong n = portText.toLongLong(&ok);
        if (!ok || n < 1 || n > 65535)
            return std::nullopt;
        port = int(n);
    }

    host = host.toLower();
    // A name may be typed with its root dot; without it, "nas.local." still matches the suffixes
    // in isLocal().
    while (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty())
        return std::nullopt;
    for (const QChar c : host) {
        if (c.isSpace())
            return std::nullopt;
    }
    return ServerAddress{host, scheme, port};
}

bool ServerAddress::isLocal() const
{
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    // A bare name such as "nas" counts as local; the colon test keeps IPv6 addresses out of this
    // rule.
    if (!host.contains(u'.') && !host.contains(u':'))
        return true;
    for (const char* suffix : {".local", ".lan", ".home", ".internal"}) {
        if (host.endsWith(QLatin1String(suffix)))
            return true;
    }
    static const QRegularExpression quad(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    if (const auto m = quad.match(host); m.hasMatch()) {
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        return a == 10 || a == 127 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31) ||
               (a == 169 && b == 254) || (a == 100 && b >= 64 && b <= 127);
    }
    // IPv6 loopback, link-local and unique local addresses. The colon test keeps a domain name
    // that merely begins with "fd" from matching.
    if (host.contains(u':')) {
        return host == QLatin1String("::1") || host.startsWith(QLatin1String("fe80:")) ||
               host.startsWith(QLatin1String("fc")) || host.startsWith(QLatin1String("fd"));
    }
    return false;
}

QString ServerAddress::hostPart() const
{
    // An IPv6 host needs brackets in a URL, or its colons would run into the port.
    return host.contains(u':') ? u'[' + host + u']' : host;
}

QStringList serverCandidates(const QString& input)
{
    const auto address = ServerAddress::parse(input);
    if (!address)
        return {};
    QStringList schemes;
    if (address->scheme)
        schemes = {*address->scheme};
    else if (address->isLocal())
        schemes = {QStringLiteral("https"), QStringLiteral("http")};
    else
        schemes = {QStringLiteral("https")};
    std::vector<std::optional<int>> ports;
    if (address->port)
        ports = {address->port};
    else
        ports = {kDefaultServerPort, std::nullopt};

    QStringList out;
    for (const QString& scheme : schemes) {
        for (const auto& port : ports) {
            QString url = scheme + QStringLiteral("://") + address->hostPart();
            if (port)
                url += u':' + QString::number(*port);
            out << url;
        }
    }
    return out;
}

namespace {

QString failureText(const std::exception_ptr& e)
{
    if (!e)
        return QStringLiteral("failed");
    // An exception_ptr can be read only by throwing it again; anything not derived from
    // std::exception has no text to take.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("failed");
    }
}

std::string describe(const std::vector<std::exception_ptr>& errors)
{
    QStringList parts;
    for (const auto& e : errors)
        parts << failureText(e);
    return (QStringLiteral("ProbeFailure([") + parts.join(QStringLiteral(", ")) +
            QStringLiteral("])"))
        .toStdString();
}

} // namespace

// The base class is initialised first, so describe() reads the errors before they are moved into
// the member.
ProbeFailure::ProbeFailure(std::vector<std::exception_ptr> errors)
    : std::runtime_error(describe(errors)), m_errors(std::move(errors))
{}

QString ProbeFailure::toString() const
{
    return QString::fromStdString(what());
}

} // namespace ombla
