#pragma once

// One app-side client of the test server for the remote control and the
// companion: its own support folder, registry, HTTP client, device record
// (named after the client), sign-in token and live channel, signed in as
// a user of the fixture with a password, so that two of them in one
// process are two devices of one account. The server is asked to offer
// the remote and the companion; the router is the client's own, without
// redirects, so the places a TV goes to read as they were asked for.

#include "support/async_test.h"
#include "support/wait_until.h"

#include "account/auth_controller.h"
#include "account/server_compat.h"
#include "core/device_info.h"
#include "core/json_file.h"
#include "core/token_store.h"
#include "downloads/download_engine.h"
#include "integration/support/test_server.h"
#include "nav/router_provider.h"
#include "services/live_channel.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "tv/tv_api.h"
#include "tv/tv_input.h"
#include "tv/tv_player.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace ombla::test {

// The capabilities the relay cases need, on top of the fixture's.
inline void offerRemote(TestServer& server)
{
    server.control("POST", QStringLiteral("config"),
                   Json{{"capabilities", {"privacy.v2", "remote.v1", "companion.v1"}}});
}

// The TV's open player as the cases see it: every call, in order, and a
// fixed status of a paused film three seconds in.
class RecordingTvBridge final : public TvPlayerBridge
{
public:
    QStringList log;
    static QString num(const std::optional<double>& v)
    {
        return v ? QString::number(*v) : QStringLiteral("none");
    }
    bool handle(TvAction a) override
    {
        log << tvAction::name(a);
        return true;
    }
    void toggle() override { log << QStringLiteral("toggle"); }
    void play() override { log << QStringLiteral("play"); }
    void pause() override { log << QStringLiteral("pause"); }
    void seekTo(double s) override { log << QStringLiteral("seekTo %1").arg(s); }
    void seekBy(double s) override { log << QStringLiteral("seekBy %1").arg(s); }
    void volume(std::optional<double> d, std::optional<double> l) override
    {
        log << QStringLiteral("volume %1 %2").arg(num(d), num(l));
    }
    void track(const QString& kind, const std::optional<QString>& value) override
    {
        log << QStringLiteral("track %1 %2").arg(kind, value.value_or(QStringLiteral("none")));
    }
    Json status() override
    {
        return Json{{"now_playing", {{"media_file_id", 11}, {"title", "Harbour"}}},
                    {"position_s", 3.0},
                    {"duration_s", 60.0},
                    {"paused", true}};
    }
};

class RelayClient
{
public:
    RelayClient(TestServer& server, const QString& deviceName,
                std::vector<reg::Override> extra = {}, const char* user = "olive")
        : name(deviceName), m_user(QString::fromLatin1(user))
    {
        JsonFile::writeSync(AppPaths(m_support.path()).prefsFile(),
                            Json{{"server_url", json::str(server.baseUrl())},
                                 {"device_uid", json::str(deviceName + QStringLiteral("-uid"))}});
        DeviceInfo device;
        device.name = deviceName;
        device.appVersion = QStringLiteral("1.4.0");
        device.platform = QStringLiteral("linux");
        std::vector<reg::Override> overrides = std::move(extra);
        std::vector<reg::Override> own{
            reg::overrideValue(appPathsProvider, AppPaths(m_support.path())),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
            reg::overrideValue(routerProvider, &router),
        };
        for (auto& o : own)
            overrides.push_back(std::move(o));
        m_registry = std::make_unique<reg::Registry>(std::move(overrides));
    }
    ~RelayClient() { close(); }
    RelayClient(const RelayClient&) = delete;
    RelayClient& operator=(const RelayClient&) = delete;

    // Signs in, learns the server's capabilities and connects the live
    // channel; false when any of it did not come in time.
    bool open(int timeoutMs = 15000)
    {
        const auto refused = run(auth().login(m_user, m_user + QStringLiteral("-pw")));
        if (refused) {
            qWarning("%s: sign-in refused: %s", qPrintable(name), qPrintable(*refused));
            return false;
        }
        run(m_registry->holder(compatProvider).refresh());
        m_live = startLiveChannel(*m_registry);
        const auto channel = m_registry->read(liveChannelProvider);
        return pollUntil([&]() { return channel->isConnected(); }, timeoutMs);
    }
    void close()
    {
        m_live = {};
        m_registry.reset();
    }

    // Closes the live stream as a device that went away does; the sign-in
    // and the registry stay.
    void goOffline()
    {
        m_live = {};
        channel()->stop();
    }

    reg::Registry& registry() { return *m_registry; }
    AuthController& auth() { return m_registry->holder(authProvider); }
    std::shared_ptr<LiveChannel> channel() { return m_registry->read(liveChannelProvider); }
    // The pairings as this device's readers count them, fetched anew.
    RemotePairings pairingsNow(int timeoutMs = 10000)
    {
        m_registry->invalidate(remotePairingsProvider);
        pollUntil([&]() { return !m_registry->read(remotePairingsProvider).isLoading(); },
                  timeoutMs);
        return remotePairingsOf(m_registry->read(remotePairingsProvider));
    }

    const QString name;
    Router router;

private:
    QString m_user;
    QTemporaryDir m_support;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Subscription m_live;
};

} // namespace ombla::test
