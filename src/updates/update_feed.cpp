/*
 * Asks the release feed for the latest version and downloads its file, both over one HTTP client
 * set up in the constructor. updateFeedFor creates a feed only for an address the policy allows,
 * and downloadAddress puts each release's address to the same policy before a download starts. The
 * Linux host details go only into the release query.
 */
#include "updates/update_feed.h"

#include "api/api_exception.h"
#include "api/http_client.h"

#include <QUrl>

#include <exception>

namespace ombla {

// Every package kind other than Deb is reported as "appimage".
QMap<QString, QString> linuxAsset(const LinuxHost& host)
{
    return {{QStringLiteral("arch"), host.arch()},
            {QStringLiteral("format"), host.package() == LinuxPackage::Deb
                                           ? QStringLiteral("deb")
                                           : QStringLiteral("appimage")}};
}

QString updateUserAgent(const DeviceInfo& device)
{
    // The two-argument arg() fills both places in one pass, so a percent sign in the version isn't
    // taken for a place marker.
    return QStringLiteral("Ombla/%1 (%2)").arg(device.appVersion, device.platform);
}

HttpUpdateFeed::HttpUpdateFeed(QString baseUrl, QString userAgent, UpdatePolicy policy,
                               LinuxHost linuxHost)
    : m_base(std::move(baseUrl)), m_policy(policy), m_linuxHost(std::move(linuxHost))
{
    // Drops one trailing slash, because downloadAddress adds its own and the request path starts
    // with one.
    if (m_base.endsWith(u'/'))
        m_base.chop(1);
    http::HttpClientOptions o;
    o.connectTimeoutMs = kConnectTimeoutMs;
    o.receiveTimeoutMs = kReceiveTimeoutMs;
    o.baseUrl = m_base;
    o.defaultHeaders = {{"user-agent", userAgent.toUtf8()}};
    // Bounded; the client never follows a redirect from https down to http.
    o.redirects = http::RedirectPolicy::Any;
    o.maxRedirects = 5;
    m_client = std::make_shared<http::HttpClient>(o);
}

// The arguments are taken by value so that they live in the coroutine while it waits for the
// answer.
QCoro::Task<models::UpdateCheck> HttpUpdateFeed::latest(QString channel, QString current,
                                                        QString platform)
{
    http::Request request = http::Request::get(QStringLiteral("/api/releases/latest"));
    request.query = {{QStringLiteral("platform"), platform},
                     {QStringLiteral("channel"), channel},
                     {QStringLiteral("current"), current}};
    // The platform alone doesn't pick a Linux file, so the query also carries arch and format.
    if (platform == u"linux") {
        const auto asset = linuxAsset(m_linuxHost);
        for (auto it = asset.begin(); it != asset.end(); ++it)
            request.query.append({it.key(), it.value()});
    }
    Json body;
    try {
        // The call is its own statement (GCC 12 and co_await arguments).
        QCoro::Task<http::Response> sending = m_client->send(std::move(request));
        const http::Response answer = co_await std::move(sending);
        body = answer.data;
    } catch (...) {
        throw ApiException::from(std::current_exception());
    }
    // An answer that isn't a JSON object is read as an empty object.
    co_return models::UpdateCheck::fromFeed(body.is_object() ? body : Json::object(), channel,
                                            platform);
}

std::optional<QString> HttpUpdateFeed::downloadAddress(const models::AppRelease& release) const
{
    // The added slash makes the last part of the base a folder: a base ending in /feed with
    // files/a.exe gives /feed/files/a.exe, where without it "feed" would be replaced. An absolute
    // address replaces the base altogether, so the policy has to judge the resolved one.
    const QUrl resolved =
        QUrl(m_base + QStringLiteral("/")).resolved(QUrl(release.downloadUrl.trimmed()));
    if (!m_policy.allowsAddress(resolved))
        return std::nullopt;
    return resolved.toString(QUrl::FullyEncoded);
}

QCoro::Task<void> HttpUpdateFeed::download(models::AppRelease release, QString file,
                                           CancelToken cancel, DownloadProgress onProgress)
{
    // Checked before any request is made; the caller gets the refusal as an exception when it
    // awaits the task.
    const auto address = downloadAddress(release);
    if (!address)
        throw ApiException(std::nullopt, QString::fromLatin1(kInsecureUpdateAddress),
                           QStringLiteral("The update address isn't secure."));
    try {
        QCoro::Task<void> fetching =
            resumableDownload(m_client, *address, std::move(file), std::move(cancel),
                              release.size > 0 ? release.size : 0, std::move(onProgress));
        co_await std::move(fetching);
    } catch (...) {
        throw ApiException::from(std::current_exception());
    }
}

std::shared_ptr<UpdateFeed> updateFeedFor(const QString& address, const UpdatePolicy& policy,
                                          const DeviceInfo& device)
{
    // Trimmed first, so the policy and the feed see the same address, without stray spaces.
    const QString base = address.trimmed();
    if (base.isEmpty() || !policy.allowsAddress(QUrl(base)))
        return nullptr;
    return std::make_shared<HttpUpdateFeed>(base, updateUserAgent(device), policy);
}

} // namespace ombla
