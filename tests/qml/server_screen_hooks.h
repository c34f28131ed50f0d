#pragma once

// Test-only hooks that drive the real screens against the test server: a
// registry of their own on the real clock, signed in as olive, with the
// server process under the test's hand (stopped and started again on the
// same port) and its control surface and request record. With downloads,
// the real download engine fetches from that server into the support folder.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "card_test_hooks.h"
#include "core/json.h"
#include "core/token_store.h"
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "downloads_test_hooks.h"
#include "integration/api/server_client_kit.h"
#include "integration/support/test_server.h"
#include "picture_host.h"
#include "registry/registry.h"
#include "services/catalog_entries.h"
#include "services/download_actions_entry.h"
#include "services/offline_library_start.h"
#include "services/server_caps.h"
#include "services/watch_store.h"
#include "state/app_entries.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "streaming/streaming_controller.h"
#include "streaming/streaming_start.h"
#include "support/async_test.h"
#include "telemetry/telemetry_entries.h"
#include "ui/art_cache_entry.h"
#include "ui/player/subtitle_search_state.h"

#include <QFileInfo>
#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace ombla::test {

class ServerScreenHooks : public QObject
{
    Q_OBJECT
public:
    ~ServerScreenHooks() override { stop(); }

    // A server on the default fixture and a fresh support folder.
    Q_INVOKABLE void start() { begin(false); }
    // The same with the real download engine.
    Q_INVOKABLE void startWithDownloads() { begin(true); }
    // The same with a server that streams, the streaming controller and
    // the stream playback started as the first frame starts them.
    Q_INVOKABLE void startWithStreaming() { begin(true, true); }
    void begin(bool downloads, bool streaming = false)
    {
        stop();
        m_downloads = downloads;
        m_streaming = streaming;
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<TestServer>();
        m_port = m_server->port();
        const QString base = m_server->baseUrl();
        ServerClientHooks hooks;
        hooks.onUnauthorized = []() {};
        hooks.onAppTooOld = [](std::optional<Json>) {};
        m_api = std::make_shared<HttpOmblaApi>(createServerClient(
            kAppHeader, [base]() { return base; },
            []() { return std::optional<QString>(QStringLiteral("tok-olive")); }, kUserAgent,
            hooks));
        m_previous = reg::Registry::current();
        makeRegistry();
    }
    // A new registry over the same support folder and server, as after a
    // restart of the app: what the last one saved is on disk.
    Q_INVOKABLE void restartApp() { makeRegistry(); }
    Q_INVOKABLE void stopServer() { m_server.reset(); }
    // The server again, on the port the app knows.
    Q_INVOKABLE void startServer()
    {
        m_server = std::make_unique<TestServer>(
            QStringList{QStringLiteral("--port"), QString::number(m_port)});
    }
    // Pictures load through the app's disk cache, as in the app.
    Q_INVOKABLE void startArtCache() { m_registry->read(artCacheProvider); }
    // A second server, as a picture host at a full address: its base.
    Q_INVOKABLE QString startSecondServer() { return m_second.start(); }
    // For each request of the second server to path, how many
    // authorization headers it carried.
    Q_INVOKABLE QVariantList secondServerAuthorizations(const QString& path) const
    {
        return m_second.authorizations(path);
    }
    Q_INVOKABLE void stop()
    {
        m_second.stop();
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_subtitleSearch.reset();
        m_streamingStarted.reset();
        m_registry.reset();
        m_api.reset();
        m_server.reset();
        m_dir.reset();
    }
    // POST /__test/<path> with a JSON body given as text.
    Q_INVOKABLE void control(const QString& path, const QString& body)
    {
        m_server->control("POST", path, Json::parse(body.toStdString()));
    }
    Q_INVOKABLE void openGate(const QString& gate)
    {
        m_server->control("POST", QStringLiteral("gate"), Json{{"gate", gate.toStdString()}});
    }
    // The online subtitle dialog's state for a media file, its video in the
    // support folder under this name; the hooks keep it.
    Q_INVOKABLE QObject* subtitleSearch(int fileId, const QString& videoName)
    {
        m_subtitleSearch = std::make_unique<SubtitleSearchState>(
            m_api, SubtitlePref::Off, m_server->baseUrl(), fileId, m_dir->filePath(videoName));
        QQmlEngine::setObjectOwnership(m_subtitleSearch.get(), QQmlEngine::CppOwnership);
        return m_subtitleSearch.get();
    }
    Q_INVOKABLE bool supportFileExists(const QString& name) const
    {
        return QFileInfo::exists(m_dir->filePath(name));
    }
    // Recorded requests of a path, without their query.
    Q_INVOKABLE int requestCount(const QString& path) const
    {
        return int(m_server->requests(path).size());
    }
    // Olive's watch state of a file, saved on the server as the player would.
    Q_INVOKABLE void watch(int fileId, bool completed, double positionS)
    {
        run(m_api->putWatchState(fileId, completed, 1800, positionS));
    }
    // A finished download of one file of the title, as the engine would list it.
    Q_INVOKABLE void addDownload(int titleId, int fileId, const QString& kind, const QString& name)
    {
        DownloadJob job;
        job.id = QStringLiteral("job-%1").arg(fileId);
        job.status = DownloadStatus::completed;
        job.file.mediaFileId = fileId;
        job.file.titleId = titleId;
        job.file.kind = kind;
        job.file.titleName = name;
        job.file.fileName = name + QStringLiteral(".mkv");
        auto jobs = m_registry->read(downloadsProvider).jobs;
        jobs.push_back(job);
        m_registry->holder(downloadsProvider).setJobs(std::move(jobs));
        m_registry->flush();
    }
    // The offline library's syncs and its return-online listener, as the
    // first frame starts them.
    Q_INVOKABLE void startOfflineLibrary() { ombla::startOfflineLibrary(*m_registry); }
    Q_INVOKABLE void setOnline(bool online)
    {
        m_registry->holder(onlineProvider).set(online);
        m_registry->flush();
    }
    // A position saved on this device, as the player saves it.
    Q_INVOKABLE void savePosition(int fileId, double positionS, double durationS)
    {
        m_registry->holder(watchStoreProvider).savePosition(fileId, positionS, durationS);
        m_registry->flush();
    }
    // Loads a title's page into the registry, as an earlier visit would have.
    Q_INVOKABLE QString loadTitle(int titleId)
    {
        return run(m_registry->future(titleDetailProvider(titleId))).card.name;
    }
    // A title's page as the views are given it.
    Q_INVOKABLE QVariant titleDetail(int titleId)
    {
        return QVariant::fromValue(run(m_registry->future(titleDetailProvider(titleId))));
    }
    // A quiet connection test on loopback, the home network; true once
    // its verdict opens the streaming gate.
    Q_INVOKABLE bool streamHere()
    {
        auto& streaming = m_registry->holder(streamingProvider);
        run(streaming.refreshStatus());
        run(streaming.runTest(true));
        m_registry->flush();
        return m_registry->read(streamingGateProvider).allowed;
    }
    Q_INVOKABLE void setStreamWhenPossible(bool on)
    {
        m_registry->holder(streamingProvider).setStreamWhenPossible(on);
        m_registry->flush();
    }
    // Queues a film's main file as its page's Download would.
    Q_INVOKABLE void downloadFilm(int titleId)
    {
        const auto detail = run(m_registry->future(titleDetailProvider(titleId)));
        m_registry->read(downloadActionsProvider)->download(detail, detail.primaryFile().value());
    }
    // What the engine has on disk of a media file's job: {contiguous, tail}.
    Q_INVOKABLE QVariantMap onDisk(int fileId) const
    {
        const auto engine = m_registry->read(engineProvider);
        const auto job = engine ? engine->jobForMediaFile(fileId) : std::nullopt;
        if (!job)
            return {};
        return {{"contiguous", engine->availableContiguousBytes(job->id)},
                {"tail", engine->isTailAvailable(job->id)}};
    }
    // Counts the download lists the views were given.
    Q_INVOKABLE double downloadsRevision() const
    {
        return double(m_registry->read(downloadsProvider).revision);
    }
    // The engine's job of a media file: its status, or "none".
    Q_INVOKABLE QString jobStatus(int fileId) const
    {
        const auto engine = m_registry->read(engineProvider);
        const auto job = engine ? engine->jobForMediaFile(fileId) : std::nullopt;
        return job ? wireName(job->status) : QStringLiteral("none");
    }

private:
    void makeRegistry()
    {
        if (m_registry)
            reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        std::vector<reg::Override> overrides{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(m_api)),
        };
        if (m_downloads) {
            // The engine's own client signs in as olive; its events and
            // notices go nowhere.
            auto queue = std::make_shared<EventQueue>(
                m_dir->filePath(QStringLiteral("outbox.json")), downloadsRefuseBatch);
            queue->setEnabled(false);
            overrides.push_back(reg::overrideValue(eventQueueProvider, queue));
            overrides.push_back(reg::overrideValue(
                notificationsProvider, std::shared_ptr<AppNotifications>(
                                           std::make_shared<DownloadsQuietNotifications>())));
            overrides.push_back(reg::overrideValue(
                tokenStoreProvider, std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>(
                                        QStringLiteral("tok-olive")))));
            overrides.push_back(reg::overrideWith(
                authProvider, std::function<std::unique_ptr<AuthController>()>(
                                  [] { return std::make_unique<DownloadsTestAuth>(); })));
        } else {
            overrides.push_back(
                reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()));
            overrides.push_back(reg::overrideWith(
                authProvider, std::function<std::unique_ptr<AuthController>()>(
                                  [] { return std::make_unique<CardTestAuth>(); })));
        }
        if (m_streaming) {
            // The signed-in user of these hooks carries no capabilities of
            // its own; the server's streaming is on.
            overrides.push_back(
                reg::overrideValue(serverCapsProvider, QSet<QString>{QStringLiteral("stream.v1")}));
            overrides.push_back(reg::overrideValue(onTripProvider, false));
        }
        m_registry = std::make_unique<reg::Registry>(std::move(overrides));
        reg::Registry::setCurrent(m_registry.get());
        if (m_downloads) {
            const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
            const QString videos = m_dir->filePath(QStringLiteral("videos"));
            m_registry->holder(prefsProvider).update([&](const AppPrefs& p) {
                return p.copyWith({.serverUrl = base, .downloadDir = videos});
            });
            m_registry->read(engineProvider);
        }
        if (m_streaming)
            m_streamingStarted = startStreaming(*m_registry);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestServer> m_server;
    PictureHost m_second;
    std::unique_ptr<SubtitleSearchState> m_subtitleSearch;
    int m_port = 0;
    bool m_downloads = false;
    bool m_streaming = false;
    std::shared_ptr<void> m_streamingStarted;
    std::shared_ptr<HttpOmblaApi> m_api;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerServerScreenHooks()
{
    qmlRegisterSingletonType<ServerScreenHooks>(
        "OmblaTest", 1, 0, "ServerScreenHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ServerScreenHooks; });
}

} // namespace ombla::test
