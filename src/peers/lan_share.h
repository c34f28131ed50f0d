#pragma once

#include "core/json.h"
#include "core/scheduler.h"
#include "downloads/download_job.h"
#include "registry/registry.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

class LocalHttpServer;
class HttpResponse;
struct HttpRequest;

// The two switches of the share, kept in "lan-share.json".
struct LanShareSettings
{
    // Anything but the JSON value false counts as on.
    bool enabled = true;
    // Only the JSON value true counts as on.
    bool connections = false;

    // A missing or unreadable file gives the defaults.
    static LanShareSettings fromJson(const std::optional<Json>& value);
    Json toJson() const;
    bool operator==(const LanShareSettings&) const = default;
};

// The host program's announcement of the share on the local network.
// Asking never fails: a host without it answers false.
struct PeerAnnouncer
{
    std::function<QCoro::Task<bool>(int port, QMap<QString, QString> txt)> announce;
    std::function<QCoro::Task<void>()> stop;
};

// Nothing is announced unless start-up supplies the host's announcer.
extern const reg::ValueProvider<PeerAnnouncer> peerAnnouncerProvider;

// The addresses of the list that lie in the private IPv4 ranges (10/8,
// 172.16/12, 192.168/16), in their order; loopback, link-local, shared
// (100.64/10) and every other address are left out.
QStringList privateAddrs(const QList<QHostAddress>& addresses);

// Serves this computer's finished downloads to the user's other devices on
// the local network, over plain HTTP on a port the system picks on every
// IPv4 interface. A file is served only for a ticket the home server
// signed for this device, this file and a limited time; the home server
// learns the addresses, port and files through the registration and hands
// out the tickets. Registration and withdrawal always go to the home
// server, also while a trip routes the app to the box: a box never issues
// the secret.
class LanShare : public std::enable_shared_from_this<LanShare>
{
public:
    static constexpr qint64 kRegisterEveryMs = 60'000;
    static constexpr const char* kFileName = "lan-share.json";
    static constexpr char kFilesPath[] = "/ombla-peer/v1/files/";

    explicit LanShare(reg::Registry& registry);
    ~LanShare();
    LanShare(const LanShare&) = delete;
    LanShare& operator=(const LanShare&) = delete;

    // Starts or refreshes the share when the setting and the server allow
    // it; completes after the first registration attempt.
    QCoro::Task<void> start();
    // Stops serving and announcing and forgets the secret; with unregister
    // also withdraws the registration at home (failures ignored).
    QCoro::Task<void> stop(bool unregister = false);
    // Sends the registration when it is due: forced, or the offered files
    // changed since the last one that went through. A call while one is in
    // flight is dropped; the timer makes up for it.
    QCoro::Task<void> registerShare(bool force = false);
    // Saves the switches and applies them: on registers at once, off
    // withdraws the registration.
    QCoro::Task<void> setSettings(LanShareSettings settings);
    // Read from the file at every use.
    LanShareSettings settings() const;

    // This computer's private IPv4 addresses.
    static QStringList localAddrs();
    // Replaces localAddrs for this share (tests).
    void setLocalAddrs(std::function<QStringList()> fn) { m_localAddrs = std::move(fn); }

    // The completed downloads whose file is on disk now, in list order.
    std::vector<DownloadJob> _files() const;
    QCoro::Task<void> _serve(HttpRequest request, std::shared_ptr<HttpResponse> response);

    bool isServing() const;
    // 0 while stopped.
    quint16 port() const;
    std::optional<qint64> deviceId() const { return m_deviceId; }
    bool hasSecret() const { return m_secret.has_value(); }
    bool isRegistering() const { return m_registering; }

    // Keeps a subscription of the start-up wiring as long as the share.
    void _keep(reg::Subscription subscription);
    // The registry's teardown: what stop does at once, and nothing after.
    void _dispose();

private:
    QString settingsPath() const;
    Json registrationBody(Json files) const;
    // The job a request may have, or none with the status that refuses it.
    std::optional<DownloadJob> _grant(const HttpRequest& request, int& refusal) const;
    void takeAnswer(const Json& answer);

    reg::Registry* m_registry;
    std::unique_ptr<LocalHttpServer> m_server;
    Timer m_timer;
    std::optional<QByteArray> m_secret;
    std::optional<qint64> m_deviceId;
    std::optional<QByteArray> m_lastFiles;
    bool m_registering = false;
    reg::Subscription m_completed;
    std::vector<reg::Subscription> m_wiring;
    std::function<QStringList()> m_localAddrs;
    bool m_gone = false;
};

// Answers a request with the bytes of a file: the whole file, one range
// (206) or 416 for a start past the end, with the etag as the validator of
// "if-range"; HEAD gets the head only. Streams from disk without holding
// the file in memory. Throws when the file cannot be read or the range
// header holds a number past 64 bits.
QCoro::Task<void> serveFile(HttpRequest request, std::shared_ptr<HttpResponse> response,
                            QString file, QString etag);

std::shared_ptr<LanShare> buildLanShare(reg::Ref& ref);
// The one share of the registry; its disposal stops serving without
// withdrawing the registration.
extern const reg::ValueProvider<std::shared_ptr<LanShare>> lanShareProvider;

} // namespace ombla
