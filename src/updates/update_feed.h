#pragma once

#include "api/models/update_models.h"
#include "core/async.h"
#include "core/device_info.h"
#include "core/linux_host.h"
#include "downloads/resumable_download.h"
#include "updates/update_policy.h"

#include <QMap>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla::http {
class HttpClient;
}

namespace ombla {

// The maker's release feed: which release is the latest for this platform,
// channel and version, and the resumable download of its file. Every
// failure is an ApiException.
class UpdateFeed
{
public:
    virtual ~UpdateFeed() = default;
    virtual QCoro::Task<models::UpdateCheck> latest(QString channel, QString current,
                                                    QString platform) = 0;
    // Resumes a partial file; a complete file of the expected size is not
    // fetched again. A cancelled download fails with code "cancelled".
    virtual QCoro::Task<void> download(models::AppRelease release, QString file, CancelToken cancel,
                                       DownloadProgress onProgress) = 0;
};

// The code of the failure for an address the policy refuses.
inline constexpr const char* kInsecureUpdateAddress = "insecure_address";

// The feed over its own HTTP client: 20 s to connect, 60 s of silence at
// most, a user-agent and nothing else (never a sign-in token).
class HttpUpdateFeed final : public UpdateFeed
{
public:
    HttpUpdateFeed(QString baseUrl, QString userAgent, UpdatePolicy policy,
                   LinuxHost linuxHost = LinuxHost::current());

    const QString& baseUrl() const { return m_base; }
    // The feed's own client, for the connection adapter of a test peer.
    const std::shared_ptr<http::HttpClient>& client() const { return m_client; }
    QCoro::Task<models::UpdateCheck> latest(QString channel, QString current,
                                            QString platform) override;
    QCoro::Task<void> download(models::AppRelease release, QString file, CancelToken cancel,
                               DownloadProgress onProgress) override;
    // The release's address resolved against the feed (relative addresses,
    // the model's default among them), or none when the policy refuses it.
    std::optional<QString> downloadAddress(const models::AppRelease& release) const;

    static constexpr qint64 kConnectTimeoutMs = 20'000;
    static constexpr qint64 kReceiveTimeoutMs = 60'000;

private:
    QString m_base;
    UpdatePolicy m_policy;
    LinuxHost m_linuxHost;
    std::shared_ptr<http::HttpClient> m_client;
};

// "arch" and "format" of a Linux installation, for the feed's query.
QMap<QString, QString> linuxAsset(const LinuxHost& host);

// "Ombla/<version> (<platform>)".
QString updateUserAgent(const DeviceInfo& device);

// The feed of a configured address: none when it is blank or the policy
// refuses it (a shipped build takes https only).
std::shared_ptr<UpdateFeed> updateFeedFor(const QString& address, const UpdatePolicy& policy,
                                          const DeviceInfo& device);

} // namespace ombla
