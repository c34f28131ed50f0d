#pragma once

#include "core/async.h"
#include "core/prefs.h"
#include "core/scheduler.h"
#include "downloads/download_job.h"
#include "playback/partial_guard.h"
#include "playback/playback_controller.h"
#include "registry/registry.h"
#include "services/together/reactions_timeline.h"
#include "ui/player/player_keys.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <limits>
#include <memory>
#include <optional>
#include <tuple>

namespace ombla {

class DownloadEngine;
class EventQueue;
class NowPlayingNotifier;
class PlayerOpenNotifier;
class PlayerControlsState;
class PlayerTvBridge;
class SubtitleSearchState;
class TvPlayerNotifier;
class PlayerTogether;
class PrefsNotifier;
class TvPlayerOverlayState;
struct TvNextUp;
class WatchStore;
class WindowControl;

// The route's start value: non-finite gives none, a negative one 0, and
// anything beyond 2^40 ms is capped there.
std::optional<Millis> routeStart(const QVariant& start);

// What the screen shows of the player; a change of it, and not of the
// position, rebuilds the screen.
struct PlayerShown
{
    bool playing = false;
    bool buffering = false;
    bool completed = false;
    qint64 durationMs = 0;
    std::optional<QString> error;
    qsizetype audioCount = 0;
    qsizetype subtitleCount = 0;
    std::optional<QString> audioId;
    std::optional<QString> subtitleId;
    bool muted = false;
    bool showSkipCredits = false;
    // The screen's own values.
    bool askResume = false;
    std::optional<int> countdown;
    bool upNextDismissed = false;
    std::optional<QString> toast;
    int chapters = 0;
    int session = 0;
    bool operator==(const PlayerShown&) const = default;
};

// The state of one player screen on /play/:fileId: finds what to play,
// makes the player, follows its state, keeps the watch position (locally
// every 5 s while playing, on the server every third tick, at each pause
// and at close), reports usage events and holds a growing file at its
// downloaded edge.
class PlayerScreenState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(qint64 mediaFileId READ mediaFileId WRITE setMediaFileId)
    Q_PROPERTY(QVariant start READ startValue WRITE setStartValue)
    Q_PROPERTY(bool together READ together WRITE setTogether)
    Q_PROPERTY(QObject* router READ router WRITE setRouter)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY rebuilt)
    Q_PROPERTY(QString error READ errorText NOTIFY rebuilt)
    Q_PROPERTY(bool askResume READ askResume NOTIFY rebuilt)
    Q_PROPERTY(bool holdChip READ resumeAfterHold NOTIFY rebuilt)
    Q_PROPERTY(bool partialChip READ partialChip NOTIFY rebuilt)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY rebuilt)
    Q_PROPERTY(bool tvMode READ tvMode CONSTANT)
    Q_PROPERTY(bool playing READ playing NOTIFY rebuilt)
    Q_PROPERTY(int rebuilds READ rebuilds NOTIFY rebuilt)
    Q_PROPERTY(QObject* playbackObject READ playbackObject NOTIFY rebuilt)
    Q_PROPERTY(QString titleText READ titleText NOTIFY rebuilt)
    Q_PROPERTY(QString subtitleText READ subtitleTextOrEmpty NOTIFY rebuilt)
    Q_PROPERTY(QString resumeTitle READ resumeTitle NOTIFY rebuilt)
    Q_PROPERTY(double resumeAtMs READ resumeAtMs NOTIFY rebuilt)
    Q_PROPERTY(bool showSkipCredits READ showSkipCredits NOTIFY rebuilt)
    Q_PROPERTY(bool upNextShows READ upNextShows NOTIFY rebuilt)
    Q_PROPERTY(int countdown READ countdownOrZero NOTIFY rebuilt)
    Q_PROPERTY(QString upNextLabel READ upNextLabel NOTIFY rebuilt)
    Q_PROPERTY(QString upNextImage READ upNextImage NOTIFY rebuilt)
    Q_PROPERTY(qint64 upNextSeed READ upNextSeed NOTIFY rebuilt)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY rebuilt)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY rebuilt)
    Q_PROPERTY(QString toastText READ toastTextOrEmpty NOTIFY rebuilt)
    Q_PROPERTY(QString subtitleSize READ subtitleSizeName NOTIFY rebuilt)
    Q_PROPERTY(QObject* controls READ controlsObject WRITE setControls)
    Q_PROPERTY(QObject* tvOverlay READ tvOverlayObject WRITE setTvOverlay)
    Q_PROPERTY(bool canFindSubtitles READ canFindSubtitles NOTIFY rebuilt)
    Q_PROPERTY(QObject* subtitleSearch READ subtitleSearchObject NOTIFY subtitleSearchChanged)
    Q_PROPERTY(QObject* session READ sessionObject NOTIFY rebuilt)
public:
    explicit PlayerScreenState(QObject* parent = nullptr);
    ~PlayerScreenState() override;

    void classBegin() override {}
    void componentComplete() override {}

    qint64 mediaFileId() const { return m_mediaFileId; }
    void setMediaFileId(qint64 id) { m_mediaFileId = id; }
    QVariant startValue() const { return m_startValue; }
    void setStartValue(const QVariant& v) { m_startValue = v; }
    bool together() const { return m_together; }
    void setTogether(bool on) { m_together = on; }
    QObject* router() const { return m_router; }
    void setRouter(QObject* router) { m_router = router; }

    bool hasPlayer() const { return m_playback != nullptr; }
    QString errorText() const { return m_error.value_or(QString()); }
    const std::optional<QString>& error() const { return m_error; }
    bool askResume() const { return m_askResume; }
    bool resumeAfterHold() const { return m_resumeAfterHold; }
    bool partialChip() const;
    bool fullscreen() const { return m_fullscreen; }
    bool tvMode() const { return m_tvMode; }
    bool playing() const { return m_playback && m_playback->state().playing; }
    int rebuilds() const { return m_rebuilds; }
    PlaybackController* playback() const { return m_playback.get(); }
    std::optional<Millis> pendingStart() const { return m_pendingStart; }
    bool leaving() const { return m_leaving; }
    QObject* playbackObject() const;
    QString titleText() const;
    std::optional<QString> subtitleText() const;
    QString subtitleTextOrEmpty() const { return subtitleText().value_or(QString()); }
    QString resumeTitle() const;
    double resumeAtMs() const { return double(m_resumeAt.count()); }
    bool showSkipCredits() const { return _showSkipCredits(); }
    static double subtitleFontSizeFor(SubtitleSize size);
    std::optional<double> creditsAtS() const { return m_creditsAtS; }
    std::optional<int> countdown() const { return m_countdown; }
    int countdownOrZero() const { return m_countdown.value_or(0); }
    bool upNextShows() const { return m_countdown && !m_upNextDismissed && m_nextJob; }
    bool upNextDismissed() const { return m_upNextDismissed; }
    QString upNextLabel() const;
    // The next item as the TV overlay and its card show it.
    std::optional<TvNextUp> tvNextUp() const;
    QString upNextImage() const;
    qint64 upNextSeed() const;
    const std::optional<DownloadJob>& nextJob() const { return m_nextJob; }
    bool hasNext() const;
    QString nextLabel() const;
    std::optional<QString> toastText() const { return m_toastText; }
    QString toastTextOrEmpty() const { return m_toastText.value_or(QString()); }
    QString subtitleSizeName() const;
    QObject* controlsObject() const;
    void setControls(QObject* controls);
    QObject* tvOverlayObject() const;
    void setTvOverlay(QObject* overlay);
    QObject* sessionObject() const;
    PlayerTogether* sessionPart() const { return m_session; }

    // Runs once, when the screen has its route; later calls do nothing.
    Q_INVOKABLE void initState();
    // The video view inside the host item, filling it; none without a
    // player.
    Q_INVOKABLE QQuickItem* buildVideo(QQuickItem* host);
    // Closes the screen: back when the router can, else home.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void setFullscreen(bool on);

    // The one keyboard entry point; true when the key was handled.
    Q_INVOKABLE bool onKey(int key, int modifiers, bool repeat, bool release);
    // The player actions that keys, the control bar and the TV overlay
    // share.
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void skipBy(double deltaMs);
    Q_INVOKABLE void seekTo(double targetMs);
    Q_INVOKABLE void poke();
    Q_INVOKABLE void cycleSubtitles();
    void showToast(const QString& text);
    // Hides the resume prompt and starts from the saved position or 0.
    Q_INVOKABLE void resume(bool fromSaved);
    // Remembers a track the viewer picked, by its id (empty for none).
    Q_INVOKABLE void rememberTrackIds(const QString& audioId, const QString& subtitleId);
    void rememberTracks(const std::optional<TrackOption>& audio,
                        const std::optional<TrackOption>& subtitle);
    Q_INVOKABLE void goNext();
    Q_INVOKABLE void dismissUpNext();
    Q_INVOKABLE void skipCredits();
    Q_INVOKABLE void setSubtitleSize(const QString& name);
    // Online subtitles (player_find_subtitles.cpp): the file on disk that a
    // fetched subtitle is saved beside, none without one; and the flow of
    // pausing, the dialog and adding its track.
    std::optional<QString> subtitleVideoPath() const;
    bool canFindSubtitles() const { return m_playback && subtitleVideoPath(); }
    Q_INVOKABLE void findSubtitles();
    SubtitleSearchState* subtitleSearch() const;
    QObject* subtitleSearchObject() const;
    // The TV bridge (player_tv_bridge.cpp): made on first use and published
    // for TV input, the phone remote and the companion; the status map they
    // read back, a track chosen on the remote, the TV track menu and the
    // question before stopping.
    std::shared_ptr<PlayerTvBridge> tvBridge();
    Json tvStatus() const;
    void tvTrack(const QString& kind, const std::optional<QString>& value);
    void tvTracks();
    void tvStop();

    double positionS() const;
    double safeEndS() const;
    bool canPlayAt(double seconds) const;
    double clampToDownloaded(double seconds);
    // Saves the position locally (and on the server when push) unless the
    // resume prompt shows; the duration when completed.
    void save(bool push, bool completed = false);

Q_SIGNALS:
    void rebuilt();
    // The player's own focus takes the keys again.
    void focusPlayer();
    void subtitleSearchChanged();

private:
    void _open();
    void _onState();
    void _periodicSave();
    void _updateNowPlaying();
    void _checkDownloaded();
    void _rebuild();
    void _event(const QString& type, Json payload);
    void dispose();

    std::optional<DownloadJob> _findNext(const DownloadJob& job) const;
    void _applyPreferredTracks();
    void _startCountdown();
    void _countdownTick();
    void _checkCredits();
    void _feedTvOverlay();
    QCoro::Task<void> _loadChapters(double durationS);
    bool _showSkipCredits() const;
    bool _isEpisode() const;
    void _run(const PlayerKeyResult& result);
    PlayerKeyContext _keyContext() const;
    // The route that replaces this screen by another.
    void _replaceRoute(const QString& location);
    // A new subtitle size from the preferences restyles the video at once.
    void _onPrefs();
    QCoro::Task<void> _openSubtitleSearch();
    void _subtitleSearchDone(bool resume);
    QCoro::Task<void> _addFetchedSubtitle(TrackOption track, bool resume);
    void _publishTvBridge();
    void _clearTvBridge();
    void _tvVolume(std::optional<double> delta, std::optional<double> level);
    QCoro::Task<void> _tvTracksNow();
    QCoro::Task<void> _tvStopNow();

    // Watching together: the session part answers while the screen is a
    // session's local player. Alone, other people's saved reactions replay
    // at their positions as playback moves forward.
    friend class PlayerTogether;
    void _openTogether();
    void _loadReactions();
    static QCoro::Task<void> _fetchReactions(QPointer<PlayerScreenState> self, qint64 titleId,
                                             std::optional<qint64> episodeId, int generation);
    void _advanceTimeline();
    void _timelineSeeked(Millis at);
    void _openEndFlow(const QString& why);
    void _episodeEndedTogether();
    bool _inSession() const;
    bool _hostOnly(const QString& verb);
    bool _sessionBlocksSkip() const;
    bool _typing() const;
    bool _cardShowing() const;
    bool _runSessionAct(PlayerAct act, int digit);
    // The playable job of a running stream of the file: a completed job
    // whose path is the loopback proxy's address.
    std::optional<DownloadJob> _streamJob() const;

    reg::Registry* m_registry = nullptr;
    QPointer<QObject> m_router;
    qint64 m_mediaFileId = 0;
    QVariant m_startValue;
    bool m_together = false;

    std::unique_ptr<PlaybackController, void (*)(PlaybackController*)> m_playback{nullptr, nullptr};
    PlaybackController::ListenerId m_listener = 0;
    std::optional<DownloadJob> m_job;
    std::optional<DownloadJob> m_nextJob;
    std::optional<QString> m_error;
    bool m_askResume = false;
    Millis m_resumeAt{0};
    std::optional<Millis> m_pendingStart;
    bool m_tracksApplied = false;
    bool m_fullscreen = false;
    bool m_wasPlaying = false;
    bool m_startSent = false;
    std::optional<QString> m_lastError;
    bool m_upNextDismissed = false;
    std::optional<int> m_countdown;
    Timer m_countdownTimer;
    std::optional<QString> m_toastText;
    Timer m_toastTimer;
    std::optional<double> m_creditsAtS;
    QList<Chapter> m_chapters;
    std::optional<SubtitleSize> m_subtitleSize;
    reg::Subscription m_prefsSub;
    QPointer<PlayerControlsState> m_controls;
    QPointer<TvPlayerOverlayState> m_tvOverlay;
    bool m_keyRepeat = false;
    Timer m_saveTimer;
    int m_saveTicks = 0;
    std::optional<QDateTime> m_startedAt;
    double m_startedFromS = 0;
    bool m_leaving = false;
    bool m_creditsChecked = false;
    std::optional<PartialGuard> m_guard;
    Timer m_guardTimer;
    bool m_resumeAfterHold = false;
    bool m_tvMode = false;
    bool m_isSource_http = false;
    std::optional<PlayerShown> m_shown;
    int m_rebuilds = 0;
    bool m_disposed = false;
    bool m_started = false;
    QPointer<QQuickItem> m_video;
    QPointer<SubtitleSearchState> m_subtitleSearch;
    std::shared_ptr<PlayerTvBridge> m_tvBridge;
    QPointer<TvPlayerNotifier> m_tvPlayer;

    QPointer<WatchStore> m_watch;
    QPointer<NowPlayingNotifier> m_nowPlaying;
    QPointer<PrefsNotifier> m_prefs;
    QPointer<PlayerOpenNotifier> m_playerOpen;
    std::shared_ptr<WindowControl> m_window;
    std::shared_ptr<EventQueue> m_events;
    std::shared_ptr<DownloadEngine> m_engine;
    PlayerTogether* m_session = nullptr;
    std::optional<ReactionTimeline> m_timeline;
    int m_reactionsGeneration = 0;
    reg::Subscription m_reactionsEpochSub;
    bool m_syncArmed = false;
    bool m_episodeEndHandled = false;
    AliveToken m_alive;
};

} // namespace ombla
