/*
 * Reports this device to the server and carries out what the server answers. start() restores the
 * handled auto-queue keys, sets up the download reporter and the timers, then attaches listeners;
 * beat(), which these timers and listeners call, lets one heartbeat run at a time. A heartbeat
 * pings, sends the device state, and passes the answer's pushed and automatic downloads on to be
 * queued. Home and schedule changes are compared with ids remembered in the preferences to find
 * what is new.
 */
#include "services/telemetry_service.h"

#include "core/json_file.h"

#include <QDateTime>

#include <cmath>
#include <stdexcept>

namespace ombla {

namespace {

const QString kTelemetryServiceLog = QStringLiteral("telemetry");

// The last `cap` of the list.
QList<qint64> lastOf(QList<qint64> ids, int cap)
{
    // Callers append new ids at the end, so cutting from the front drops the oldest: 1 to 5 with a
    // cap of 3 leaves 3, 4, 5.
    if (ids.size() > cap)
        ids = ids.mid(ids.size() - cap);
    return ids;
}

QString autoKey(const models::AutoQueueItem& item)
{
    // Schedule 7 with file 42 gives "7:42"; the pair is the key, so another file of the same
    // schedule entry counts as new.
    return QString::number(item.scheduleId) + QLatin1Char(':') + QString::number(item.mediaFileId);
}

// Runs a step that must never stop the steps after it.
QCoro::Task<void> quietly(std::function<QCoro::Task<void>()> step)
{
    if (!step)
        co_return;
    try {
        // The call itself is inside the try, so a step that throws before returning its task is
        // swallowed too. The step is held by value and thus lives as long as this coroutine.
        auto running = step();
        co_await std::move(running);
    } catch (...) {
    }
}

} // namespace

bool nowPlayingJumped(const std::optional<NowPlaying>& previous,
                      const std::optional<NowPlaying>& next)
{
    if (!previous || !next || previous->mediaFileId != next->mediaFileId)
        return false;
    // Allows for one second of play between two reports: from 100 s while playing, 101 is
    // expected, so 106 is ordinary and 106.5 is a jump. While paused no advance is expected, and
    // the 5 s are measured from 100 itself.
    const double expected = previous->positionS + (previous->paused ? 0.0 : 1.0);
    return std::abs(next->positionS - expected) > 5.0;
}

QString newTitlesBody(const QStringList& names)
{
    // The list must not be empty, as the last form reads the first two names; homeChanged()
    // returns before that. Four names A to D give "A, B and 2 more were just added."
    if (names.size() == 1)
        return names[0] + QStringLiteral(" was just added.");
    if (names.size() == 2)
        return names[0] + QStringLiteral(" and ") + names[1] + QStringLiteral(" were just added.");
    return names[0] + QStringLiteral(", ") + names[1] + QStringLiteral(" and ") +
           QString::number(names.size() - 2) + QStringLiteral(" more were just added.");
}

TelemetryService::TelemetryService(TelemetryDeps deps) : m_deps(std::move(deps)) {}

TelemetryService::~TelemetryService()
{
    dispose();
}

std::vector<DownloadJob> TelemetryService::_jobs() const
{
    auto engine = m_deps.engine ? m_deps.engine() : nullptr;
    return engine ? engine->jobs() : std::vector<DownloadJob>{};
}

std::optional<DownloadJob> TelemetryService::_jobFor(qint64 mediaFileId) const
{
    auto engine = m_deps.engine ? m_deps.engine() : nullptr;
    return engine ? engine->jobForMediaFile(mediaFileId) : std::nullopt;
}

void TelemetryService::start()
{
    if (m_started)
        return;
    m_started = true;

    // The set answers lookups and the list keeps the order for writing back, so both are filled
    // together. No stored array means an empty start, and entries that are no strings are skipped.
    if (auto stored = JsonFile::readSync(m_deps.autoQueueFile); stored && stored->is_array()) {
        for (const Json& v : *stored) {
            if (!v.is_string())
                continue;
            const QString key = json::qstr(v.get<std::string>());
            if (!m_autoQueued.contains(key)) {
                m_autoQueued.insert(key);
                m_autoQueuedOrder << key;
            }
        }
    }

    const DeviceInfo device = m_deps.device();
    m_deps.addEvent(QStringLiteral("app_started"),
                    Json{{"app_version", json::str(device.appVersion)},
                         {"os_version", json::str(device.osVersion)},
                         {"platform", json::str(device.platform)},
                         {"device_name", json::str(device.name)}});

    // The reporter keeps the engine found here, unlike _jobs(), which asks each time. Without one
    // it gets no change source, no active download and no rows.
    auto engine = m_deps.engine ? m_deps.engine() : nullptr;
    DownloadReporter::ListenFn changes;
    if (engine)
        changes = [engine](DownloadEngine::ChangeFn fn) { return engine->listenChanges(fn); };
    m_reporter = std::make_unique<DownloadReporter>(
        changes,
        [engine]() {
            if (!engine)
                return false;
            for (const auto& job : engine->jobs()) {
                if (job.status == DownloadStatus::downloading)
                    return true;
            }
            return false;
        },
        [this](std::vector<Json> rows) { return _sendReports(std::move(rows)); },
        [engine]() { return engine ? engine->reports() : std::vector<Json>{}; });

    m_beatTimer = Timer::periodic(kBeatMs, [this]() { detach(beat(), kTelemetryServiceLog); });
    // The timer keeps ticking and the conditions are tested at each tick, so playback starting or
    // pausing needs no timer change.
    m_playingTimer = Timer::periodic(kPlayingBeatMs, [this]() {
        const auto playing = m_deps.nowPlaying ? m_deps.nowPlaying() : std::nullopt;
        if (playing && !playing->paused && m_deps.companionSupported && m_deps.companionSupported())
            detach(beat(), kTelemetryServiceLog);
    });
    m_cleanupTimer = Timer::periodic(
        kCleanupMs, [this]() { detach(quietly(m_deps.cleanupWatched), kTelemetryServiceLog); });
    m_startupTimer = Timer::singleShot(kStartupDelayMs, [this]() {
        m_startupTimer = Timer();
        detach(_startup(), kTelemetryServiceLog);
    });
    if (m_deps.attach)
        m_listeners = m_deps.attach(*this);
}

QCoro::Task<void> TelemetryService::_sendReports(std::vector<Json> rows)
{
    // Fails instead of returning quietly, so that the caller cannot take unsent rows for
    // delivered.
    if (!m_deps.signedIn())
        throw std::runtime_error("signed out");
    auto api = m_deps.api();
    auto putting = api->putDownloads(std::move(rows));
    co_await std::move(putting);
}

QCoro::Task<void> TelemetryService::_startup()
{
    // The steps run in sequence, each awaited before the next, and alive is tested in between
    // because the service may be destroyed during a wait. Steps wrapped in quietly() cannot stop
    // the later ones by failing.
    const auto alive = m_life.watch();
    auto beating = beat();
    co_await std::move(beating);
    if (!alive)
        co_return;
    auto syncing = quietly(m_deps.syncWatchStore);
    co_await std::move(syncing);
    if (!alive)
        co_return;
    auto refreshing = quietly(m_deps.refreshMe);
    co_await std::move(refreshing);
    if (!alive || !m_reporter)
        co_return;
    auto reporting = m_reporter->sendNow();
    co_await std::move(reporting);
    if (!alive)
        co_return;
    auto adopting = quietly(m_deps.adoptExisting);
    co_await std::move(adopting);
    if (!alive)
        co_return;
    auto cleaning = quietly(m_deps.cleanupWatched);
    co_await std::move(cleaning);
}

void TelemetryService::dispose()
{
    m_beatTimer.cancel();
    m_playingTimer.cancel();
    m_cleanupTimer.cancel();
    if (m_reporter)
        m_reporter->dispose();
    m_listeners.clear();
}

// ---- heartbeat ---------------------------------------------------------------

QCoro::Task<void> TelemetryService::beat()
{
    if (!m_deps.signedIn())
        co_return;
    // Calls made during a running heartbeat fold into one repeat: three of them still cause a
    // single further round, which then carries the newest state.
    if (m_busy) {
        m_beatAgain = true;
        co_return;
    }
    m_busy = true;
    const auto alive = m_life.watch();
    for (;;) {
        auto once = _beatOnce();
        co_await std::move(once);
        // The service is gone here, so m_busy must not be reset.
        if (!alive)
            co_return;
        if (!m_beatAgain || !m_deps.signedIn())
            break;
        m_beatAgain = false;
    }
    m_beatAgain = false;
    m_busy = false;
}

QCoro::Task<void> TelemetryService::_beatOnce()
{
    const auto alive = m_life.watch();
    auto api = m_deps.api();
    qint64 latencyMs = 0;
    bool reached = true;
    try {
        auto pinging = api->ping();
        latencyMs = co_await std::move(pinging);
    } catch (...) {
        reached = false;
    }
    if (!alive)
        co_return;
    // The ping alone decides what is reported as online; a heartbeat that fails later does not
    // change that.
    m_deps.setOnline(reached);
    if (!reached)
        co_return;

    try {
        const QString dir = m_deps.prefs().downloadDir;
        std::optional<DiskSpace> space;
        if (m_deps.diskSpace) {
            auto querying = m_deps.diskSpace(dir);
            space = co_await std::move(querying);
            if (!alive)
                co_return;
        }
        double speed = 0;
        for (const auto& job : _jobs()) {
            if (job.status == DownloadStatus::downloading)
                speed += job.speed;
        }
        // Kept when nothing downloads: two jobs at 2,000,000 and 1,500,000 report 3,500,000, and
        // the same figure goes out in later heartbeats until a job has speed again.
        if (speed > 0)
            m_lastThroughput = speed;

        const DeviceInfo device = m_deps.device();
        Json nowPlaying; // null while nothing plays
        if (auto playing = m_deps.nowPlaying ? m_deps.nowPlaying() : std::nullopt) {
            nowPlaying = playing->toJson();
            if (m_deps.tvMode && m_deps.tvMode())
                nowPlaying["tv_mode"] = true;
        }
        Json body = Json::object();
        body["app_version"] = json::str(device.appVersion);
        body["os_version"] = json::str(device.osVersion);
        body["free_disk_bytes"] = space ? Json(space->free) : Json();
        body["total_disk_bytes"] = space ? Json(space->total) : Json();
        body["download_dir"] = json::str(dir);
        body["latency_ms"] = latencyMs;
        body["avg_throughput_bps"] = static_cast<qint64>(std::llround(m_lastThroughput));
        body["now_playing"] = std::move(nowPlaying);

        // Fetched before the request is sent, so the passes go to the taker of that moment and not
        // to one that applies when the answer arrives.
        const auto takePasses = m_deps.tripPassTaker ? m_deps.tripPassTaker() : nullptr;
        auto sending = api->heartbeat(std::move(body));
        models::HeartbeatResponse answer = co_await std::move(sending);
        if (!alive)
            co_return;
        if (takePasses)
            takePasses(answer.tripPasses);
        auto pushing = _handlePush(answer.pushQueue);
        co_await std::move(pushing);
        if (!alive)
            co_return;
        auto queueing = _handleAuto(answer.autoQueue);
        co_await std::move(queueing);
        if (!alive)
            co_return;
        if (space && space->free < kDiskLowBytes) {
            m_deps.addEvent(QStringLiteral("disk_low"),
                            Json{{"free_bytes", space->free}, {"download_dir", json::str(dir)}});
        }
    } catch (...) {
        // A failed heartbeat is repeated by the next one; nothing to show.
    }
}

QCoro::Task<void> TelemetryService::_handlePush(QList<models::PushItem> items)
{
    const auto alive = m_life.watch();
    QList<qint64> kept;
    for (const auto& item : items) {
        // A job that exists and has not failed is acknowledged without queueing. With item 1
        // downloading, item 2 failing to queue and item 3 queued again after a failed job, ids 1
        // and 3 are acknowledged.
        const auto job = _jobFor(item.mediaFileId);
        if (job && job->status != DownloadStatus::failed) {
            kept << item.id;
            continue;
        }
        // Not queued: the server offers the item again with a later heartbeat.
        auto queueing = _queueFile(item.mediaFileId);
        const bool queued = co_await std::move(queueing);
        if (!alive)
            co_return;
        if (queued)
            kept << item.id;
    }
    if (kept.isEmpty())
        co_return;
    try {
        auto api = m_deps.api();
        auto acking = api->ackPush(kept);
        co_await std::move(acking);
    } catch (...) {
    }
}

QCoro::Task<bool> TelemetryService::_queueFile(qint64 mediaFileId)
{
    // True means the call finished without an exception; a missing downloadFileId or a throw gives
    // false, and both callers then leave the item open for a later heartbeat.
    if (!m_deps.downloadFileId)
        co_return false;
    try {
        auto queueing = m_deps.downloadFileId(mediaFileId);
        co_await std::move(queueing);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> TelemetryService::_handleAuto(QList<models::AutoQueueItem> items)
{
    const auto alive = m_life.watch();
    bool added = false;
    for (const auto& item : items) {
        const QString key = autoKey(item);
        // A remembered key is skipped even when its job no longer exists, so an automatic download
        // that was removed is not queued again.
        if (m_autoQueued.contains(key))
            continue;
        bool handled = true;
        // Any job counts here, even a failed one, unlike in _handlePush().
        if (!_jobFor(item.mediaFileId)) {
            // Left out when not queued, so the next heartbeat tries again.
            auto queueing = _queueFile(item.mediaFileId);
            handled = co_await std::move(queueing);
            if (!alive)
                co_return;
        }
        if (handled && !m_autoQueued.contains(key)) {
            m_autoQueued.insert(key);
            m_autoQueuedOrder << key;
            added = true;
        }
    }
    if (!added)
        co_return;
    Json keys = Json::array();
    for (const auto& key : m_autoQueuedOrder)
        keys.push_back(json::str(key));
    try {
        JsonFile::writeSync(m_deps.autoQueueFile, keys);
    } catch (...) {
        // Items may be looked at again after a restart; they find their job.
    }
}

// ---- listeners ---------------------------------------------------------------

void TelemetryService::nowPlayingChanged(const std::optional<NowPlaying>& previous,
                                         const std::optional<NowPlaying>& next)
{
    const auto paused = [](const std::optional<NowPlaying>& n) {
        return n ? std::optional<bool>(n->paused) : std::nullopt;
    };
    const auto file = [](const std::optional<NowPlaying>& n) {
        return n ? std::optional<qint64>(n->mediaFileId) : std::nullopt;
    };
    // Starting and stopping count as changes too, since an empty optional differs from a set one;
    // plain progress of the position does not cause a heartbeat.
    if (paused(previous) == paused(next) && file(previous) == file(next) &&
        !nowPlayingJumped(previous, next))
        return;
    detach(beat(), kTelemetryServiceLog);
}

void TelemetryService::authChanged(std::optional<bool> previousSignedIn, bool signedIn)
{
    // Acts only on the step from signed out to signed in after start(); an unknown previous state
    // counts as signed out.
    if (!m_started || !signedIn || previousSignedIn.value_or(false))
        return;
    if (auto engine = m_deps.engine ? m_deps.engine() : nullptr)
        engine->resumeAuthPaused();
    detach(beat(), kTelemetryServiceLog);
    if (m_reporter)
        detach(m_reporter->sendNow(), kTelemetryServiceLog);
    detach(quietly(m_deps.syncWatchStore), kTelemetryServiceLog);
}

void TelemetryService::_notify(const QString& title, const QString& body)
{
    auto notifications = m_deps.notifications ? m_deps.notifications() : nullptr;
    if (notifications)
        detach(notifications->show(title, body), kTelemetryServiceLog);
}

void TelemetryService::homeChanged(const models::HomeData& home)
{
    const auto row = home.row(QStringLiteral("new"));
    if (!row)
        return;
    QList<qint64> rowIds;
    for (const auto& t : row->titles) {
        if (!rowIds.contains(t.id))
            rowIds << t.id;
    }
    const QList<qint64> seen = m_deps.prefs().seenNewTitleIds;
    // The first row seen becomes the baseline without a message, or every title in it would be
    // announced as new. An empty row stores an empty list, so the next filled row is still the
    // baseline.
    if (seen.isEmpty()) {
        const auto first = lastOf(rowIds, kRememberedIds);
        m_deps.updatePrefs(
            [first](const AppPrefs& p) { return p.copyWith({.seenNewTitleIds = first}); });
        return;
    }
    const QSet<qint64> seenSet(seen.begin(), seen.end());
    QStringList fresh;
    QSet<qint64> named;
    // With 1, 2, 3 seen and a row of 3, 4, 4, 5, the titles 4 and 5 are named once each, and 1 to
    // 5 are remembered afterwards, as far as kRememberedIds allows.
    for (const auto& t : row->titles) {
        if (!seenSet.contains(t.id) && !named.contains(t.id)) {
            named.insert(t.id);
            fresh << t.name;
        }
    }
    if (fresh.isEmpty())
        return;
    _notify(QStringLiteral("New on Ombla"), newTitlesBody(fresh));
    QList<qint64> next = seen;
    for (qint64 id : rowIds) {
        if (!seenSet.contains(id))
            next << id;
    }
    next = lastOf(next, kRememberedIds);
    m_deps.updatePrefs([next](const AppPrefs& p) { return p.copyWith({.seenNewTitleIds = next}); });
}

void TelemetryService::scheduleChanged(const QList<models::ScheduleEntry>& entries)
{
    const QList<qint64> notified = m_deps.prefs().notifiedScheduleIds;
    const QSet<qint64> notifiedSet(notified.begin(), notified.end());
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC).toLocalTime();
    QList<qint64> due;
    for (const auto& e : entries) {
        if (e.kind != QLatin1String("release") || notifiedSet.contains(e.id) || due.contains(e.id))
            continue;
        // Day and time are compared in local time. At 14:00 a release from 09:00 today is
        // announced, one at 18:00 is left unmarked for a later call, and yesterday's is skipped.
        const QDateTime at = e.date.toLocalTime();
        if (at.date() != now.date() || at > now)
            continue;
        due << e.id;
        _notify(QStringLiteral("Out today"), e.displayName + QStringLiteral(" is out today!"));
    }
    if (due.isEmpty())
        return;
    const QList<qint64> next = lastOf(notified + due, kRememberedIds);
    m_deps.updatePrefs(
        [next](const AppPrefs& p) { return p.copyWith({.notifiedScheduleIds = next}); });
}

} // namespace ombla
