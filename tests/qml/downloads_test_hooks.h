/*
 * Drives real downloads from QML against a server inside the test. start() brings up a temporary
 * directory and the server, builds a registry that replaces sign-in, token storage, notifications
 * and event upload but not the engine, points the preferences at the server, and only then starts
 * the engine. Tests queue files, shape the server's answers with rules, and compare the engine's
 * own queue with the one saved on disk. The other methods need a started world, and stop() ends
 * the engine's registry before the server and directory it uses.
 */
#pragma once

// Test-only hooks for the downloads page: the real download engine of a
// registry of its own, fetching from a test server whose file answers the
// test shapes (slow, refused, missing), with a signed-in user whose token
// lives in memory.

#include "account/auth_controller.h"
#include "core/json_file.h"
#include "core/token_store.h"
#include "downloads/download_engine.h"
#include "integration/support/test_server.h"
#include "registry/registry.h"
#include "state/app_entries.h"
#include "state/notifications_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "telemetry/telemetry_entries.h"

#include <QFile>
#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ombla::test {

class DownloadsTestAuth : public AuthController
{
    Q_OBJECT
public:
    AuthState build(reg::Ref&) override { return signedIn(); }
    // Shared by build() and signInAgain(), so both give the same user and token. The token matches
    // the one start() puts in the memory store; change them together.
    static AuthState signedIn()
    {
        AuthState s;
        s.token = QStringLiteral("tok-olive");
        s.user = models::User::fromJson(Json{{"id", 1}, {"username", "olive"}});
        return s;
    }
    void signInAgain() { setState(signedIn()); }
};

class DownloadsQuietNotifications final : public AppNotifications
{
public:
    QCoro::Task<void> show(QString, QString) override { co_return; }
};

inline QCoro::Task<void> downloadsRefuseBatch(std::vector<Json>)
{
    throw std::runtime_error("no event upload in this test");
    // Never reached, but it makes this function a coroutine. Without it the exception would be
    // thrown straight at the caller instead of being carried by the task.
    co_return;
}

class DownloadsTestHooks : public QObject
{
    Q_OBJECT
public:
    ~DownloadsTestHooks() override { stop(); }

    Q_INVOKABLE void start(int maxConcurrent)
    {
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<TestServer>();
        auto queue = std::make_shared<EventQueue>(m_dir->filePath(QStringLiteral("outbox.json")),
                                                  downloadsRefuseBatch);
        // Switched off before the registry hands the queue to anyone; the throwing sender is there
        // in case a batch is sent all the same.
        queue->setEnabled(false);
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(
                notificationsProvider,
                std::shared_ptr<AppNotifications>(std::make_shared<DownloadsQuietNotifications>())),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>(
                                   QStringLiteral("tok-olive")))),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([] {
                                  return std::make_unique<DownloadsTestAuth>();
                              })),
        });
        const QString base = m_server->baseUrl();
        const QString videos = m_dir->filePath(QStringLiteral("videos"));
        // Set before the first engine() call below, so the engine is created with the test's
        // address, folder and limit already in place.
        m_registry->holder(prefsProvider).update([&](const AppPrefs& p) {
            return p.copyWith(
                {.serverUrl = base, .downloadDir = videos, .maxConcurrent = maxConcurrent});
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
        engine()->init();
        // The default world gives file 12 a weak tag, which no ranged
        // request may match; these tests want every file to finish.
        m_server->control("POST", QStringLiteral("media"), Json{{"id", 12}, {"weak", false}});
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        // Order matters: the engine lives in the registry and may still be fetching or writing, so
        // the registry goes while the server and the directory exist.
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_server.reset();
        m_dir.reset();
    }
    // One rule of the test server's next answers, as JSON text.
    Q_INVOKABLE void rule(const QString& json) { m_server->next(Json::parse(json.toStdString())); }
    // The server's record of the requests under a path, as JSON text.
    Q_INVOKABLE QString recorded(const QString& path)
    {
        return QString::fromStdString(m_server->requests(path).dump());
    }
    Q_INVOKABLE void clearRules() { m_server->control("DELETE", QStringLiteral("next")); }
    Q_INVOKABLE void pause(const QString& jobId) { engine()->pause(jobId); }

    // Queues a media file of the default world; answers the job id.
    Q_INVOKABLE QString enqueue(const QVariantMap& file)
    {
        // Keys left out of the map fall back to a movie of title 1 named "video.mkv". The id has
        // no such default and becomes 0 when missing, so tests should pass it.
        FileSnapshot f;
        f.mediaFileId = file.value("id").toLongLong();
        f.titleId = file.value("title", 1).toLongLong();
        f.fileName = file.value("name", "video.mkv").toString();
        f.titleName = file.value("titleName", "Alpha Film").toString();
        f.kind = file.value("kind", "movie").toString();
        // The season decides for both numbers: an episode without a season is ignored, and a
        // season without an episode gives episode 0.
        if (file.contains("season")) {
            f.seasonNumber = file.value("season").toInt();
            f.episodeNumber = file.value("episode").toInt();
        }
        f.size = file.value("size", 0).toLongLong();
        if (file.contains("quality"))
            f.qualityLabel = file.value("quality").toString();
        return engine()->enqueue(f).id;
    }
    // The unfinished jobs in the engine's queue order.
    Q_INVOKABLE QStringList order() const
    {
        QStringList ids;
        // Keeps the sequence jobs() returns and only filters it, so the result shows the engine's
        // order and not one made here.
        for (const auto& j : engine()->jobs()) {
            if (j.status != DownloadStatus::completed && j.status != DownloadStatus::canceled)
                ids.push_back(j.id);
        }
        return ids;
    }
    // The same order as downloads.json holds it.
    Q_INVOKABLE QStringList savedOrder() const
    {
        QFile f(m_dir->filePath(QStringLiteral("downloads/downloads.json")));
        // No file yet reads as an empty queue, so a test can poll this before the first save.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Parsing without exceptions turns broken text into a value that is neither object nor
        // array, which ends as an empty list below.
        const Json saved = Json::parse(f.readAll().toStdString(), nullptr, false);
        // Takes both shapes, an object with a "jobs" list or the bare list.
        const Json& list = saved.is_object() && saved.contains("jobs") ? saved["jobs"] : saved;
        std::vector<std::pair<qint64, QString>> rows;
        if (list.is_array()) {
            for (const Json& j : list) {
                if (j.value("status", "") == "completed")
                    continue;
                rows.emplace_back(j.value("queue_pos", 0LL),
                                  QString::fromStdString(j.value("id", "")));
            }
        }
        // Rows are ordered by saved position, not by place in the file. The stable sort keeps file
        // order for equal positions: a, b, c at 2, 1, 1 give b, c, a. A row without a position
        // counts as 0.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList ids;
        for (const auto& r : rows)
            ids.push_back(r.second);
        return ids;
    }
    Q_INVOKABLE QString status(const QString& jobId) const
    {
        const auto job = engine()->jobById(jobId);
        // "gone" is this helper's own word for an id the engine does not know, next to the wire
        // names of real statuses.
        return job ? wireName(job->status) : QStringLiteral("gone");
    }
    Q_INVOKABLE bool signedIn() const { return m_registry->read(authProvider).token.has_value(); }
    // Signs in again, and resumes the jobs paused for the sign-in as the
    // app does on every sign-in.
    Q_INVOKABLE void signInAgain()
    {
        // The signed-in state is set first, so the resumed jobs do not start against a signed-out
        // one. The cast relies on start() installing DownloadsTestAuth.
        static_cast<DownloadsTestAuth&>(m_registry->holder(authProvider)).signInAgain();
        engine()->resumeAuthPaused();
    }

private:
    // Read from the registry on each call and not kept in a member, so this object does not hold
    // the engine alive past stop().
    std::shared_ptr<DownloadEngine> engine() const { return m_registry->read(engineProvider); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerDownloadsTestHooks()
{
    // The QML engine owns the object returned here and deletes it, and the destructor then stops a
    // world the test left running.
    qmlRegisterSingletonType<DownloadsTestHooks>(
        "OmblaTest", 1, 0, "DownloadsTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new DownloadsTestHooks; });
}

} // namespace ombla::test
