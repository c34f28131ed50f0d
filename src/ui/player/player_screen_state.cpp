/*
 * Plays one media file from opening to its final save. initState fetches the shared services, and
 * _open then finds the job, chooses a finished or partial source, builds the player and settles
 * where to start. From there the player's listener drives _onState, which handles the start,
 * tracks, countdown and end, while timers save the position and hold a partial file at the edge of
 * its download. _rebuild signals the view when what it shows has changed. m_leaving protects the
 * last save once the screen is on its way out, and m_disposed stops late callbacks after dispose.
 */
#include "ui/player/player_screen_state.h"

#include "core/app_log.h"
#include "core/mono_clock.h"
#include "downloads/download_engine.h"
#include "downloads/download_status.h"
#include "playback/loopback_text.h"
#include "playback/playback_factory.h"
#include "playback/track_choice.h"
#include "services/now_playing.h"
#include "services/watch_store.h"
#include "state/prefs_entries.h"
#include "state/window_control_entry.h"
#include "streaming/stream_playback.h"
#include "telemetry/event_queue.h"
#include "telemetry/telemetry_entries.h"
#include "travel/box_streams.h"
#include "tv/profiles.h"
#include "tv/tv_mode.h"
#include "ui/beta_ribbon.h"
#include "ui/player/player_together.h"

#include <QFileInfo>
#include <QQuickItem>

#include <cmath>

namespace ombla {

namespace {

const QString kComponent = QStringLiteral("player");
constexpr qint64 kSaveEveryMs = 5000;
// A push on every third save tick, so at most once in 15 seconds of steady play; the ticks between
// save without pushing.
constexpr int kPushEveryTicks = 3;
constexpr qint64 kGuardEveryMs = 1000;
// About 34.8 years in milliseconds, far past any real title and well inside qint64.
constexpr double kMaxStartMs = 1099511627776.0; // 2^40

// The deleter of m_playback. The player may be dropped from inside its own listener, as when a
// title ends, so deletion waits for the event loop instead of pulling the object from under the
// running call.
void _disposeLater(PlaybackController* p)
{
    if (p)
        p->deleteLater();
}

} // namespace

// Reads a start given in seconds: 12.5 becomes 12500 ms and -3 becomes 0. A missing value, text
// that is no number, or an infinite one gives no start at all, and _open then goes by the saved
// position.
std::optional<Millis> routeStart(const QVariant& start)
{
    if (!start.isValid() || start.isNull())
        return std::nullopt;
    bool ok = false;
    const double s = start.toDouble(&ok);
    if (!ok || !std::isfinite(s))
        return std::nullopt;
    const double ms = std::clamp(std::round(s * 1000.0), 0.0, kMaxStartMs);
    return Millis{qint64(ms)};
}

PlayerScreenState::PlayerScreenState(QObject* parent)
    : QObject(parent), m_registry(reg::Registry::current())
{}

PlayerScreenState::~PlayerScreenState()
{
    dispose();
}

// Runs once; later calls return at m_started. Without a registry nothing is set up, so the screen
// stays without a player.
void PlayerScreenState::initState()
{
    if (!m_registry || m_started)
        return;
    m_started = true;
    reg::Registry& r = *m_registry;
    m_watch = &r.holder(watchStoreProvider);
    m_nowPlaying = &r.holder(nowPlayingProvider);
    m_window = r.read(windowControlProvider);
    m_prefs = &r.holder(prefsProvider);
    m_events = r.read(eventQueueProvider);
    m_engine = r.read(engineProvider);
    m_tvMode = r.read(tvModeProvider).active;
    m_playerOpen = &r.holder(playerOpenProvider);
    m_subtitleSize = m_prefs->state().subtitleSize;
    m_prefsSub = r.listen(prefsProvider, [this](const auto&, const auto&) { _onPrefs(); });
    // Captures the holder and not the screen, so the call is still made if the screen goes away
    // first. dispose queues the matching closed.
    Scheduler::instance().singleShot(0, [open = m_playerOpen] {
        if (open)
            open->opened();
    });
    _open();
    _openTogether();
    _loadReactions();
    _publishTvBridge();
}

bool PlayerScreenState::_isEpisode() const
{
    return m_job && m_job->file.isEpisode();
}

void PlayerScreenState::_event(const QString& type, Json payload)
{
    if (m_events)
        m_events->add(type, std::move(payload));
}

std::optional<DownloadJob> PlayerScreenState::_streamJob() const
{
    if (!m_registry)
        return std::nullopt;
    const auto streams = m_registry->read(streamPlaybackProvider);
    return streams ? streams->jobFor(m_mediaFileId) : std::nullopt;
}

// Looks for the job among the streams, then the downloads, then the box streams. Each early return
// leaves an error text and no player, which is why the other methods test m_playback before using
// it.
void PlayerScreenState::_open()
{
    std::optional<DownloadJob> job = _streamJob();
    if (!job && m_engine)
        job = m_engine->jobForMediaFile(m_mediaFileId);
    if (!job && m_registry)
        job = m_registry->read(boxStreamsProvider)->jobFor(m_mediaFileId);
    m_job = job;
    if (!job) {
        m_error = QStringLiteral("This video isn't downloaded yet.");
        _rebuild();
        return;
    }
    const auto saved = m_watch ? m_watch->get(m_mediaFileId) : std::nullopt;
    QString source;
    if (job->status == DownloadStatus::completed) {
        source = job->destPath;
    } else if (m_engine &&
               canPlayWhileDownloading(*m_engine, *job, saved ? saved->positionS : 0.0)) {
        source = job->destPath + QStringLiteral(".omblapart");
    }
    if (source.isEmpty()) {
        m_error = QStringLiteral("It's still downloading, it'll be ready to watch soon.");
        _rebuild();
        return;
    }
    // Covers https as well, since only the beginning is compared. A network source has no entry in
    // the file system, so the existence check below would wrongly reject it.
    m_isSource_http = source.startsWith(QLatin1String("http"));
    if (!m_isSource_http && !QFileInfo::exists(source)) {
        m_error = QStringLiteral("The video file is missing. It may have been moved or deleted, "
                                 "try downloading it again.");
        _event(QStringLiteral("playback_error"), Json{{"media_file_id", m_mediaFileId},
                                                      {"error", "file_missing"},
                                                      {"path", source.toStdString()}});
        _rebuild();
        return;
    }
    // Side-cars sit beside the finished name, also while the partial file
    // plays.
    const auto sideCars = findExternalSubtitles(job->destPath);
    const double volume = m_prefs ? m_prefs->state().volume : 100.0;
    const PlaybackFactory factory = m_registry->read(playbackFactoryProvider);
    m_playback = decltype(m_playback)(factory(source, sideCars, volume), &_disposeLater);
    m_listener = m_playback->addListener([this] { _onState(); });
    m_nextJob = _findNext(*job);

    // A start in the route beats the saved position. Otherwise a resumable position opens the
    // question, and having none, or one not worth resuming, starts from the top.
    if (const auto start = routeStart(m_startValue)) {
        m_pendingStart = *start;
    } else if (!saved) {
        m_pendingStart = Millis{0};
    } else if (saved->resumable()) {
        // m_pendingStart stays empty here on purpose: _onState starts playback only when it is
        // set, so the file waits until resume has its answer.
        m_askResume = true;
        m_resumeAt = Millis{qint64(std::llround(saved->positionS * 1000.0))};
    } else {
        m_pendingStart = Millis{0};
    }
    m_saveTimer = Timer::periodic(kSaveEveryMs, [this] { _periodicSave(); });
    // The guard is built from the duration, so an unfinished download without a known length gets
    // none, and safeEndS then reports no limit.
    if (job->status != DownloadStatus::completed && job->file.durationS.value_or(0) > 0) {
        m_guard.emplace(*job->file.durationS);
        m_guardTimer = Timer::periodic(kGuardEveryMs, [this] { _checkDownloaded(); });
    }
    if (!m_tvMode)
        setFullscreen(true);
    _rebuild();
}

void PlayerScreenState::_onState()
{
    if (!m_playback || m_disposed)
        return;
    // A copy, because the seeks, selections and saves below can change the player's own state
    // while this step still reasons about the old one.
    const PlaybackState s = m_playback->state();
    const bool known = s.duration > Millis{0};
    if (m_pendingStart && known) {
        const Millis at = *m_pendingStart;
        // Cleared before the seek, so a state change caused by the seek cannot start the title a
        // second time.
        m_pendingStart.reset();
        if (at > Millis{0})
            detach(m_playback->seek(at), kComponent);
        detach(m_playback->play(), kComponent);
    }
    // Track lists can arrive after the duration, so this waits for an audio track or more than one
    // subtitle entry. It happens once; repeating it would undo a choice made during playback.
    if (!m_tracksApplied && known && (!s.audioTracks.isEmpty() || s.subtitleTracks.size() > 1)) {
        m_tracksApplied = true;
        _applyPreferredTracks();
    }
    // Acts on the change between playing and paused, not on each state. The start time and the
    // start event are set once per screen, while each pause saves and pushes the position.
    if (s.playing != m_wasPlaying) {
        m_wasPlaying = s.playing;
        if (s.playing) {
            if (!m_startedAt)
                m_startedAt = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs());
            if (!m_startSent) {
                m_startSent = true;
                m_startedFromS = s.positionS();
                _event(QStringLiteral("playback_started"),
                       Json{{"media_file_id", m_mediaFileId},
                            {"position_s", m_startedFromS},
                            {"name", m_job ? m_job->file.displayName().toStdString() : ""}});
            }
        } else {
            save(true);
        }
        _updateNowPlaying();
    }
    // The last error is kept so that the same one, still present in later states, is reported
    // once.
    if (s.error && s.error != m_lastError) {
        m_lastError = s.error;
        _event(QStringLiteral("playback_error"),
               Json{{"media_file_id", m_mediaFileId},
                    {"error", cutLoopbackAddresses(*s.error).toStdString()}});
    }
    if (m_session)
        m_session->onPlaybackState();
    _advanceTimeline();
    if (!_inSession() && m_nextJob && !m_upNextDismissed && !m_countdown &&
        s.duration > Millis{60000}) {
        const double d = s.durationS();
        // The earlier of 30 seconds before the end and 97 percent. For 600 seconds that is 570
        // rather than 582; for 2000 it is 1940 rather than 1970. Titles of a minute or less get no
        // countdown.
        if (s.positionS() >= std::min(d - 30, 0.97 * d))
            _startCountdown();
    }
    if (!m_creditsChecked && known) {
        m_creditsChecked = true;
        _checkCredits();
    }
    if (s.completed && !m_leaving && _inSession()) {
        // In a session an episode asks for the next one together and a
        // film opens the end cards; neither leaves by itself.
        if (_isEpisode()) {
            if (!m_episodeEndHandled) {
                m_episodeEndHandled = true;
                _episodeEndedTogether();
            }
        } else {
            _openEndFlow(QStringLiteral("ended"));
        }
        if (m_disposed)
            return;
    } else if (s.completed && !m_leaving) {
        if (m_nextJob) {
            goNext();
        } else {
            // The position is stored as the full length first: leave sets m_leaving, after which
            // neither the periodic nor the final save writes one.
            save(true, true);
            leave();
        }
        if (m_disposed)
            return;
    }
    _rebuild();
}

// Gathers what the view depends on and signals only if it differs from the last time. The position
// is left out, so ordinary progress stays silent, but passing the credits mark shows up through
// _showSkipCredits. A new value the view needs must be added here, or its changes go unnoticed.
void PlayerScreenState::_rebuild()
{
    PlayerShown shown;
    if (m_playback) {
        const PlaybackState& s = m_playback->state();
        shown = PlayerShown{s.playing,
                            s.buffering,
                            s.completed,
                            s.duration.count(),
                            s.error,
                            s.audioTracks.size(),
                            s.subtitleTracks.size(),
                            s.audioId,
                            s.subtitleId,
                            s.muted,
                            _showSkipCredits()};
    }
    shown.askResume = m_askResume;
    shown.countdown = m_countdown;
    shown.upNextDismissed = m_upNextDismissed;
    shown.toast = m_toastText;
    shown.chapters = int(m_chapters.size());
    // The session's revision number stands in for all of its details.
    shown.session = m_session ? m_session->revision() : 0;
    if (m_shown && *m_shown == shown)
        return;
    m_shown = shown;
    ++m_rebuilds;
    Q_EMIT rebuilt();
}

void PlayerScreenState::_periodicSave()
{
    ++m_saveTicks;
    // Once the screen is being left its last save (the end of an episode
    // that moves on) stands; the picture still plays while it fades out.
    if (!m_playback || !m_playback->state().playing || m_leaving)
        return;
    save(m_saveTicks % kPushEveryTicks == 0);
    _updateNowPlaying();
}

// Writes nothing while the resume question is open, as the player's position at that point would
// replace the very one being offered. An unknown duration is skipped too. With completed set, the
// full length is stored as the position.
void PlayerScreenState::save(bool push, bool completed)
{
    if (!m_playback || m_askResume || !m_watch)
        return;
    const PlaybackState& s = m_playback->state();
    if (s.duration <= Millis{0})
        return;
    const double position = completed ? s.durationS() : s.positionS();
    m_watch->savePosition(m_mediaFileId, position, s.durationS());
    if (push)
        detach(m_watch->push(m_mediaFileId), kComponent);
}

void PlayerScreenState::_updateNowPlaying()
{
    if (!m_nowPlaying || !m_playback)
        return;
    const PlaybackState& s = m_playback->state();
    m_nowPlaying->set(NowPlaying{m_mediaFileId, s.positionS(), s.durationS(), !s.playing});
}

double PlayerScreenState::positionS() const
{
    return m_playback ? m_playback->state().positionS() : 0.0;
}

// Infinity means no limit, so callers can compare without a special case. The job's status is the
// copy in m_job, which _checkDownloaded keeps fresh.
double PlayerScreenState::safeEndS() const
{
    if (!m_guard || !m_job || !m_engine)
        return std::numeric_limits<double>::infinity();
    return m_guard->safeEndS(m_job->status == DownloadStatus::completed,
                             m_engine->availableContiguousBytes(m_job->id), m_job->file.size);
}

bool PlayerScreenState::canPlayAt(double seconds) const
{
    const double end = safeEndS();
    if (std::isnan(seconds) || std::isnan(end))
        return false;
    return seconds <= end;
}

// With data up to 300 seconds, a wish for 900 becomes 295 and one for 298 stays. The five seconds
// leave some room to play before the edge, and an end below 5 gives 0. Also shows a toast, so use
// canPlayAt for a mere question.
double PlayerScreenState::clampToDownloaded(double seconds)
{
    const double end = safeEndS();
    if (seconds <= end)
        return seconds;
    const double target = std::max(0.0, end - 5);
    syncLog(QStringLiteral("partial-seek"), Json{{"wanted_s", seconds}, {"to_s", target}});
    showToast(QStringLiteral("That part hasn't downloaded yet"));
    return target;
}

void PlayerScreenState::_checkDownloaded()
{
    if (!m_guard || !m_job || !m_playback || m_disposed || !m_engine)
        return;
    // m_job was copied when the screen opened and does not follow the engine by itself.
    if (const auto fresh = m_engine->jobById(m_job->id))
        m_job->status = fresh->status;
    const bool complete = m_job->status == DownloadStatus::completed;
    const double pos = positionS();
    const auto result = m_guard->check(complete, m_engine->availableContiguousBytes(m_job->id),
                                       m_job->file.size, pos);
    // The result has three values: true asks for a hold, false ends one, and empty matches neither
    // branch and changes nothing.
    if (result == true) {
        syncLog(QStringLiteral("partial-hold"), Json{{"pos_s", pos}, {"safe_s", safeEndS()}});
        // Read before the pause, so that a title someone had paused themselves does not start by
        // itself when the data arrives.
        m_resumeAfterHold = m_playback->state().playing;
        detach(m_playback->pause(), kComponent);
        ++m_rebuilds;
        Q_EMIT rebuilt();
    } else if (result == false) {
        syncLog(QStringLiteral("partial-resume"), Json{{"pos_s", pos}, {"complete", complete}});
        if (m_resumeAfterHold)
            detach(m_playback->play(), kComponent);
        m_resumeAfterHold = false;
        // partialChip depends on m_resumeAfterHold, which is not in _rebuild's snapshot, so the
        // signal is sent directly.
        ++m_rebuilds;
        Q_EMIT rebuilt();
    }
    // Comes last, so the guard sees the completed job once before the ticks stop.
    if (complete)
        m_guardTimer.cancel();
}

// Hidden for finished files and network sources, and also during a hold that will resume by
// itself.
bool PlayerScreenState::partialChip() const
{
    return m_playback && m_job && m_job->status != DownloadStatus::completed && !m_isSource_http &&
           !m_resumeAfterHold;
}

void PlayerScreenState::setFullscreen(bool on)
{
    if (!m_window)
        return;
    detach(
        [](std::shared_ptr<WindowControl> window, QPointer<PlayerScreenState> self,
           bool on) -> QCoro::Task<void> {
            co_await window->setFullScreen(on);
            // The flag follows the window: it changes only after the call has finished, and only
            // if the screen still exists.
            if (self && !self->m_disposed) {
                self->m_fullscreen = on;
                ++self->m_rebuilds;
                Q_EMIT self->rebuilt();
            }
        }(m_window, this, on),
        kComponent);
}

// Builds the video item once; later calls return the existing one, and a missing player or host
// builds nothing.
QQuickItem* PlayerScreenState::buildVideo(QQuickItem* host)
{
    if (!m_playback || !host || m_video)
        return m_video;
    SubtitleStyle style;
    if (m_prefs)
        style.fontSize = subtitleFontSizeFor(m_prefs->state().subtitleSize);
    QQuickItem* video = m_playback->buildVideo(style, host);
    if (!video)
        return nullptr;
    video->setParent(host);
    video->setSize(host->size());
    // The video is the context object, so the connection ends with it and the captured pointer is
    // never used after its deletion.
    connect(host, &QQuickItem::widthChanged, video,
            [video, host] { video->setWidth(host->width()); });
    connect(host, &QQuickItem::heightChanged, video,
            [video, host] { video->setHeight(host->height()); });
    // When watching together, one person's window going to the background must not pause the
    // title.
    video->setProperty("pauseInBackground", !m_together);
    m_video = video;
    return video;
}

void PlayerScreenState::leave()
{
    // From here on the periodic save, a second goNext and the final position save in dispose are
    // all off, so an end position stored just before stays in place.
    m_leaving = true;
    // Near the end on a TV with more than one couch profile, the next
    // thing to ask is who watches next.
    bool whoIsWatching = false;
    if (m_tvMode && m_playback && m_registry) {
        const PlaybackState& st = m_playback->state();
        // The duration is tested first to avoid dividing by zero. At 5400 of 6000 seconds the
        // share is exactly 0.9, which counts as near the end.
        whoIsWatching = st.durationS() > 0 && st.positionS() / st.durationS() >= 0.9 &&
                        m_registry->holder(profilesProvider).state().profiles.size() > 1;
    }
    // The route changes after this step: the screen it removes may be the
    // one running it.
    Scheduler::instance().singleShot(0, [router = m_router, tv = m_tvMode, whoIsWatching] {
        if (!router)
            return;
        if (whoIsWatching) {
            QMetaObject::invokeMethod(router, "go", Q_ARG(QString, QStringLiteral("/tv")));
            return;
        }
        // Stays false if the router cannot answer, which leads to the home route below rather than
        // to a pop.
        bool canPop = false;
        QMetaObject::invokeMethod(router, "canPop", Q_RETURN_ARG(bool, canPop));
        if (canPop) {
            bool popped = false;
            QMetaObject::invokeMethod(router, "pop", Q_RETURN_ARG(bool, popped));
        } else {
            QMetaObject::invokeMethod(
                router, "go",
                Q_ARG(QString, tv ? QStringLiteral("/tv/home") : QStringLiteral("/")));
        }
    });
}

// Safe to call again, as the destructor does: the second call returns at once. The order matters,
// since the values for the final save must be read before the player is disposed.
void PlayerScreenState::dispose()
{
    if (m_disposed)
        return;
    // The session part drives the player: it goes first.
    if (m_session)
        m_session->dispose();
    m_disposed = true;
    // Ends a chapter load still waiting: _loadChapters sees the dead watch and returns.
    m_alive.kill();
    m_guardTimer.cancel();
    m_saveTimer.cancel();
    m_countdownTimer.cancel();
    m_toastTimer.cancel();
    m_prefsSub.reset();
    _clearTvBridge();
    if (m_playback) {
        // Removed before the teardown, so the player's last changes no longer reach _onState.
        m_playback->removeListener(m_listener);
        const PlaybackState s = m_playback->state();
        const double position = s.positionS();
        const double duration = s.durationS();
        const auto startedAt = m_startedAt;
        const double startedFrom = m_startedFromS;
        const qint64 id = m_mediaFileId;
        // No position is written while the resume question is unanswered, which would lose the
        // saved one, nor when leaving, where the end of a finished title would be overwritten.
        const bool saveFinal = duration > 0 && !m_askResume && !m_leaving;
        // The final save runs after the player is gone, on these values
        // alone.
        Scheduler::instance().singleShot(0, [watch = m_watch, now = m_nowPlaying, events = m_events,
                                             prefs = m_prefs, s, position, duration, startedAt,
                                             startedFrom, id, saveFinal] {
            if (watch && saveFinal)
                watch->savePosition(id, position, duration);
            // Pushed even when no final position was written, so that earlier saves made without a
            // push still go out.
            if (watch)
                detach(watch->push(id), kComponent);
            const QDateTime nowAt = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs());
            if (watch && startedAt)
                detach(watch->postHistory(id, *startedAt, nowAt, startedFrom, position),
                       kComponent);
            if (now)
                now->set(std::nullopt);
            // Clock time from the first play to the teardown, pauses included: 20:00 to 20:30
            // gives 1800 whatever the position says. 0 if playback never started.
            const qint64 watched = startedAt ? startedAt->secsTo(nowAt) : 0;
            if (events)
                events->add(QStringLiteral("playback_stopped"), Json{{"media_file_id", id},
                                                                     {"position_s", position},
                                                                     {"duration_s", duration},
                                                                     {"watched_s", watched}});
            // The volume of a muted player is not stored, so the preference keeps its earlier
            // value.
            if (prefs && !s.muted) {
                const double volume = s.volume;
                prefs->update([volume](const AppPrefs& p) {
                    AppPrefs next = p;
                    next.volume = volume;
                    return next;
                });
            }
        });
        m_playback->dispose();
        m_playback.reset();
    }
    if (m_fullscreen && !m_tvMode && m_window)
        detach(m_window->setFullScreen(false), kComponent);
    Scheduler::instance().singleShot(0, [open = m_playerOpen] {
        if (open)
            open->closed();
    });
}

} // namespace ombla

#include "moc_player_screen_state.cpp"
