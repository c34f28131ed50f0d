#pragma once

#include "api/models/home_models.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "core/device_info.h"
#include "core/disk_space.h"
#include "core/json.h"
#include "core/notifications.h"
#include "core/prefs.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "registry/registry.h"
#include "services/download_reporter.h"
#include "services/now_playing.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// What the telemetry service reaches in the rest of the app. The registry
// wiring fills it from the shared entries; tests fill it with doubles.
struct TelemetryDeps
{
    std::function<bool()> signedIn;
    std::function<std::shared_ptr<OmblaApi>()> api;
    // Queued after the current piece of work by the wiring.
    std::function<void(bool online)> setOnline;
    std::function<QCoro::Task<void>()> refreshMe;
    std::function<DeviceInfo()> device;
    std::function<AppPrefs()> prefs;
    std::function<void(std::function<AppPrefs(const AppPrefs&)>)> updatePrefs;
    std::function<std::shared_ptr<AppNotifications>()> notifications;
    // May give none: no engine means no jobs.
    std::function<std::shared_ptr<DownloadEngine>()> engine;
    std::function<QCoro::Task<DownloadJob>(qint64 mediaFileId)> downloadFileId;
    std::function<QCoro::Task<void>()> adoptExisting;
    std::function<QCoro::Task<void>()> cleanupWatched;
    std::function<QCoro::Task<std::optional<DiskSpace>>(QString folder)> diskSpace;
    std::function<QCoro::Task<void>()> syncWatchStore;
    std::function<std::optional<NowPlaying>()> nowPlaying;
    std::function<bool()> tvMode;
    std::function<bool()> companionSupported;
    // Asked right before each heartbeat goes out; what it gives takes that
    // heartbeat's trip passes. Where a beat went is judged when it is sent:
    // an answer that comes from a travel box must never hand out passes.
    std::function<std::function<void(std::vector<Json> passes)>()> tripPassTaker;
    std::function<void(QString type, Json payload)> addEvent;
    // "auto-queue.json" of the installation.
    QString autoQueueFile;
    // Subscribes the service to the home data, the schedule, the
    // now-playing record and the sign-in state; called once by start().
    std::function<std::vector<reg::Subscription>(class TelemetryService&)> attach;
};

// True when the position moved more than 5 s away from where normal
// playback would have put it (one second on from a playing record).
bool nowPlayingJumped(const std::optional<NowPlaying>& previous,
                      const std::optional<NowPlaying>& next);

// The body of the "New on Ombla" notice for these fresh titles' names.
QString newTitlesBody(const QStringList& names);

// The app's background link to its server: the heartbeat (which is also
// how the app knows it is online), what the heartbeat's answer asks for,
// the download list reports, two kinds of notification, and the download
// housekeeping.
class TelemetryService
{
public:
    static constexpr qint64 kBeatMs = 60'000;
    static constexpr qint64 kPlayingBeatMs = 15'000;
    static constexpr qint64 kCleanupMs = 21'600'000;
    static constexpr qint64 kStartupDelayMs = 2'000;
    static constexpr qint64 kDiskLowBytes = 10'737'418'240;
    static constexpr int kRememberedIds = 300;

    explicit TelemetryService(TelemetryDeps deps);
    ~TelemetryService();
    TelemetryService(const TelemetryService&) = delete;
    TelemetryService& operator=(const TelemetryService&) = delete;

    // Starts the timers and the reporter; later calls do nothing. The
    // wiring then forwards the listeners below.
    void start();
    bool started() const { return m_started; }
    // Completes when the heartbeat is done; never fails. Asks made while
    // one runs collapse into one more.
    QCoro::Task<void> beat();
    void dispose();

    // ---- what the wiring forwards -----------------------------------------
    void homeChanged(const models::HomeData& home);
    void scheduleChanged(const QList<models::ScheduleEntry>& entries);
    void nowPlayingChanged(const std::optional<NowPlaying>& previous,
                           const std::optional<NowPlaying>& next);
    void authChanged(std::optional<bool> previousSignedIn, bool signedIn);

    DownloadReporter* reporter() const { return m_reporter.get(); }
    const QStringList& autoQueued() const { return m_autoQueuedOrder; }
    double lastThroughput() const { return m_lastThroughput; }

private:
    QCoro::Task<void> _beatOnce();
    QCoro::Task<void> _handlePush(QList<models::PushItem> items);
    QCoro::Task<void> _handleAuto(QList<models::AutoQueueItem> items);
    // Hands one file to the download engine; false when that failed.
    QCoro::Task<bool> _queueFile(qint64 mediaFileId);
    QCoro::Task<void> _startup();
    QCoro::Task<void> _afterSignIn();
    QCoro::Task<void> _sendReports(std::vector<Json> rows);
    void _notify(const QString& title, const QString& body);
    std::vector<DownloadJob> _jobs() const;
    std::optional<DownloadJob> _jobFor(qint64 mediaFileId) const;

    TelemetryDeps m_deps;
    bool m_started = false;
    bool m_busy = false;
    bool m_beatAgain = false;
    double m_lastThroughput = 0;
    QSet<QString> m_autoQueued;
    QStringList m_autoQueuedOrder;
    Timer m_beatTimer;
    Timer m_playingTimer;
    Timer m_cleanupTimer;
    Timer m_startupTimer;
    std::unique_ptr<DownloadReporter> m_reporter;
    std::vector<reg::Subscription> m_listeners;
    AliveToken m_life;
};

} // namespace ombla
