/*
 * Finds an invite in free text and reduces it to a code in one fixed form plus, where given, a
 * server address. parse() tries an app link, then a web address, then a bare code, and the first
 * pattern that matches decides the result. Each form sends its code through normCode(), and the
 * two link forms send their server through _cleanServer(), so a lower-case code or a trailing "/"
 * makes no difference when invites are compared.
 */
#include "growth/invite_link.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>

namespace ombla {

namespace {

const QRegularExpression& deepLinkPattern()
{
    static const QRegularExpression rx(QStringLiteral("ombla://\\S+"),
                                       QRegularExpression::CaseInsensitiveOption);
    return rx;
}

// The host part stops at blanks, "/", "?" and "#"; an optional path prefix
// is the shortest run before "/join/"; the code must not run on into a
// further letter or digit.
const QRegularExpression& webInvitePattern()
{
    // A count of 8 or 9 covers a code without and with its dash. The look-ahead also rules out a
    // shorter match inside a longer run: in "ABCDEFGHJK" neither 8 nor 9 characters end at a
    // break, so nothing matches.
    static const QRegularExpression rx(
        QStringLiteral(
            "https?://[^\\s/?#]+(?:/[^\\s?#]*?)?/join/([A-Za-z0-9-]{8,9})(?![A-Za-z0-9])"),
        QRegularExpression::CaseInsensitiveOption);
    return rx;
}

const QRegularExpression& bareCodePattern()
{
    static const QRegularExpression rx(QStringLiteral("^[A-Za-z0-9]{4}[ -]?[A-Za-z0-9]{4}$"));
    return rx;
}

} // namespace

// Characters outside the alphabet are dropped, not refused, so "abcd efgh" becomes "ABCD-EFGH",
// while "ABCD-EFG0" keeps only 7 characters and gives none.
std::optional<QString> InviteLink::normCode(const QString& text)
{
    static const QString alphabet = QString::fromLatin1(kAlphabet);
    QString kept;
    for (const QChar c : text.toUpper()) {
        if (alphabet.contains(c))
            kept.append(c);
    }
    if (kept.size() != 8)
        return std::nullopt;
    return kept.left(4) + QLatin1Char('-') + kept.right(4);
}

std::optional<InviteLink> InviteLink::parse(const QString& input)
{
    const QString text = input.trimmed();
    if (text.isEmpty() || text.size() > kMaxText)
        return std::nullopt;

    if (const auto deep = deepLinkPattern().match(text); deep.hasMatch())
        return _fromDeepLink(deep.captured(0));

    if (const auto web = webInvitePattern().match(text); web.hasMatch()) {
        const auto code = normCode(web.captured(1));
        if (!code)
            return std::nullopt;
        const QString matched = web.captured(0);
        // The code itself holds no "/", so the last "/join/" is the one before it, even when the
        // server's own path contains another.
        const qsizetype cut = matched.lastIndexOf(QLatin1String("/join/"), -1, Qt::CaseInsensitive);
        return InviteLink{_cleanServer(matched.left(cut)), *code};
    }

    if (bareCodePattern().match(text).hasMatch()) {
        if (const auto code = normCode(text))
            return InviteLink{std::nullopt, *code};
    }
    return std::nullopt;
}

std::optional<std::pair<QString, QUrl>> omblaLinkTarget(QString text)
{
    // Punctuation that follows a link in a sentence.
    static const QString trailing = QStringLiteral(").,;!");
    while (!text.isEmpty() && trailing.contains(text.back()))
        text.chop(1);

    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != u"ombla")
        return std::nullopt;
    // With "//" the word after it is the host; without it, as in "ombla:join", the host is empty
    // and the word is the path.
    QString target = url.host();
    if (target.isEmpty())
        target = url.path().remove(QLatin1Char('/'));
    return std::pair{target.toLower(), std::move(url)};
}

std::optional<InviteLink> InviteLink::_fromDeepLink(QString text)
{
    const auto link = omblaLinkTarget(std::move(text));
    if (!link || link->first != u"join")
        return std::nullopt;
    const QUrl& url = link->second;

    const QUrlQuery query(url);
    const auto code = normCode(query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded));
    if (!code)
        return std::nullopt;
    // A server that is absent and one that _cleanServer() refuses both end as none; the code is
    // kept either way.
    std::optional<QString> server;
    if (query.hasQueryItem(QStringLiteral("server")))
        server = _cleanServer(query.queryItemValue(QStringLiteral("server"), QUrl::FullyDecoded));
    return InviteLink{server, *code};
}

std::optional<QString> InviteLink::_cleanServer(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const int defaultPort = scheme == u"http" ? 80 : 443;
    QUrl clean;
    clean.setScheme(scheme);
    clean.setHost(url.host());
    // port() falls back to the scheme's default when the address names none, so https with 443 or
    // no port stays bare and 8443 is written out.
    if (url.port(defaultPort) != defaultPort)
        clean.setPort(url.port());
    // The path is already percent-encoded. The default mode of setPath() would encode it again and
    // turn "%20" into "%2520".
    clean.setPath(path, QUrl::TolerantMode);
    return clean.toString(QUrl::FullyEncoded);
}

QString InviteLink::toString() const
{
    return QStringLiteral("InviteLink(%1, %2)").arg(server.value_or(QStringLiteral("-")), code);
}

QVariant InviteLink::toVariant() const
{
    return QVariantMap{{QStringLiteral("server"), server ? QVariant(*server) : QVariant()},
                       {QStringLiteral("code"), code}};
}

size_t qHash(const InviteLink& link, size_t seed)
{
    return qHashMulti(seed, link.server.value_or(QString()), link.server.has_value(), link.code);
}

} // namespace ombla
