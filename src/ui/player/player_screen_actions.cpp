// The player screen's actions and its rules at both ends of a title: keys,
// seeking, the resume offer, remembered tracks, credits and the next
// episode.
#include "core/app_log.h"
#include "core/mono_clock.h"
#include "downloads/download_engine.h"
#include "playback/credits_start.h"
#include "playback/track_choice.h"
#include "state/prefs_entries.h"
#include "tv/tv_player_overlay.h"
#include "ui/player/next_episode.h"
#include "ui/player/player_controls_state.h"
#include "ui/player/player_screen_state.h"
#include "ui/player/player_together.h"

#include <QQmlEngine>

#include <cmath>

namespace ombla {

namespace {

const QString kActionsComponent = QStringLiteral("player");
constexpr qint64 kToastMs = 1400;
constexpr qint64 kCountdownTickMs = 1000;
// Ticks are a second apart and the count moves on at zero, so 10 gives about ten seconds before
// the next episode.
constexpr int kCountdownFrom = 10;
constexpr Millis kSkipStep{10000};
constexpr double kVolumeStep = 5;

} // namespace

// Qt may give a parentless QObject handed to QML to the script engine, whose garbage collector
// could then delete it. CppOwnership leaves the lifetime with m_playback. Null when nothing could
// be opened.
QObject* PlayerScreenState::playbackObject() const
{
    if (m_playback)
        QQmlEngine::setObjectOwnership(m_playback.get(), QQmlEngine::CppOwnership);
    return m_playback.get();
}

QString PlayerScreenState::titleText() const
{
    const QString name = m_job ? m_job->file.titleName : QString();
    return name.isEmpty() ? QStringLiteral("Ombla") : name;
}

// Empty for anything but an episode. Season 2, episode 5 named Pilot gives S2:E5 “Pilot”; a
// missing number reads as 0, and a missing name drops the quoted part.
std::optional<QString> PlayerScreenState::subtitleText() const
{
    if (!_isEpisode())
        return std::nullopt;
    const FileSnapshot& f = m_job->file;
    QString line =
        QStringLiteral("S%1:E%2").arg(f.seasonNumber.value_or(0)).arg(f.episodeNumber.value_or(0));
    const QString name = f.episodeName.value_or(QString());
    if (!name.isEmpty())
        line += QStringLiteral(" \u201C") + name + QStringLiteral("\u201D");
    return line;
}

QString PlayerScreenState::resumeTitle() const
{
    const auto sub = subtitleText();
    return sub ? titleText() + QStringLiteral(" \u00B7 ") + *sub : titleText();
}

QString PlayerScreenState::upNextLabel() const
{
    if (!m_nextJob)
        return {};
    const QString name = m_nextJob->file.episodeName.value_or(QString());
    const QString code = m_nextJob->file.episodeCode();
    return name.isEmpty() ? code : code + QStringLiteral(" \u00B7 ") + name;
}

// The one source for the next episode's card: upNextImage and upNextSeed read their values from
// here. The still wins over the backdrop, and the title's id stands in for a missing episode id.
std::optional<TvNextUp> PlayerScreenState::tvNextUp() const
{
    if (!m_nextJob)
        return std::nullopt;
    const FileSnapshot& f = m_nextJob->file;
    return TvNextUp{upNextLabel(), f.still ? f.still : f.backdrop, f.episodeId.value_or(f.titleId)};
}

QString PlayerScreenState::upNextImage() const
{
    const auto next = tvNextUp();
    return next && next->image ? *next->image : QString();
}

qint64 PlayerScreenState::upNextSeed() const
{
    const auto next = tvNextUp();
    return next ? next->seed : 0;
}

// In a session the label comes from the session alone, and is empty when it has none, even if
// m_nextJob holds an episode.
QString PlayerScreenState::nextLabel() const
{
    if (_inSession())
        return m_session->nextLabel().value_or(QString());
    if (!m_nextJob)
        return {};
    return QStringLiteral("Next episode: ") + m_nextJob->file.episodeCode() +
           QStringLiteral(" (N)");
}

QString PlayerScreenState::subtitleSizeName() const
{
    return m_prefs ? m_prefs->state().subtitleSizeName() : QStringLiteral("m");
}

double PlayerScreenState::subtitleFontSizeFor(SubtitleSize size)
{
    switch (size) {
    case SubtitleSize::S:
        return 26;
    // M leaves the switch for the shared return below, so 34 is also the answer for a value
    // outside the three cases.
    case SubtitleSize::M:
        break;
    case SubtitleSize::L:
        return 44;
    }
    return 34;
}

// Writes the preference and nothing else. The listener set up in initState then calls _onPrefs,
// which puts the new size on the video.
void PlayerScreenState::setSubtitleSize(const QString& name)
{
    if (!m_prefs)
        return;
    const SubtitleSize size = subtitleSize::parse(name);
    m_prefs->update([size](const AppPrefs& p) {
        AppPrefs next = p;
        next.subtitleSize = size;
        return next;
    });
}

// Runs on a change to any preference, volume and track choices included, so it compares the size
// with the last one applied and stops when it is the same.
void PlayerScreenState::_onPrefs()
{
    if (m_disposed || !m_prefs)
        return;
    const SubtitleSize size = m_prefs->state().subtitleSize;
    if (m_subtitleSize == size)
        return;
    m_subtitleSize = size;
    if (m_video)
        m_video->setProperty("subtitleFontSize", subtitleFontSizeFor(size));
    // Signalled directly: the snapshot that _rebuild compares holds no subtitle size, so going
    // through it could swallow this change.
    ++m_rebuilds;
    Q_EMIT rebuilt();
}

QObject* PlayerScreenState::controlsObject() const
{
    return m_controls.data();
}

// An object of another type casts to null, which simply leaves the screen without controls; poke
// tests for that.
void PlayerScreenState::setControls(QObject* controls)
{
    m_controls = qobject_cast<PlayerControlsState*>(controls);
}

QObject* PlayerScreenState::tvOverlayObject() const
{
    return m_tvOverlay.data();
}

void PlayerScreenState::setTvOverlay(QObject* overlay)
{
    m_tvOverlay = qobject_cast<TvPlayerOverlayState*>(overlay);
    if (!m_tvOverlay)
        return;
    QPointer<PlayerScreenState> self(this);
    connect(m_tvOverlay, &TvPlayerOverlayState::seekTo, this, [self](double ms) {
        if (self)
            self->seekTo(ms);
    });
    // The chapters and the credits mark may have been learnt before the overlay existed, so it
    // gets the current values at once.
    _feedTvOverlay();
}

// The overlay draws the chapters and the credits mark the player learnt.
void PlayerScreenState::_feedTvOverlay()
{
    if (!m_tvOverlay)
        return;
    m_tvOverlay->setChapterList(m_chapters);
    // -1 tells the overlay that no credits mark is known.
    m_tvOverlay->setCreditsAtS(m_creditsAtS.value_or(-1));
}

// ---- keys and actions ---------------------------------------------------

PlayerKeyContext PlayerScreenState::_keyContext() const
{
    PlayerKeyContext c;
    c.hasPlayer = m_playback != nullptr;
    c.tvMode = m_tvMode;
    // The overlay takes part in key handling only in TV mode and once the resume question is
    // answered. tvScrubbing builds on this value, so it must be set first.
    c.tvOverlay = m_tvOverlay != nullptr && m_tvMode && !m_askResume;
    c.tvScrubbing = c.tvOverlay && m_tvOverlay->scrubbing();
    c.typing = _typing();
    c.cardShowing = _cardShowing();
    c.session = _inSession();
    c.askResume = m_askResume;
    c.fullscreen = m_fullscreen;
    c.upNextShows = upNextShows();
    c.nextKnown = m_nextJob.has_value();
    if (_inSession()) {
        c.chatOpen = m_session->chatOpen() || m_session->drawerOpen();
        c.trayOpen = m_session->trayOpen();
        c.soundsOpen = m_session->soundsOpen();
        c.requestWaiting = m_session->requestWaiting();
        c.voteToAnswer = m_session->voteToAnswer();
        c.soundsAllowed = m_session->soundsAllowed();
        c.trayCount = int(m_session->tray().size());
        // Replaces the value taken from m_nextJob above: in a session, what comes next is the
        // session's decision.
        c.nextKnown = m_session->togetherNext().has_value();
    }
    return c;
}

// Turns a key into acts in two steps: playerKeyRule decides from the event and the context, then
// _run carries the acts out. The return value tells the caller whether the key was used up.
bool PlayerScreenState::onKey(int key, int modifiers, bool repeat, bool release)
{
    PlayerKeyEvent e;
    e.key = key;
    e.keypad = (modifiers & Qt::KeypadModifier) != 0;
    e.repeat = repeat;
    e.release = release;
    const PlayerKeyResult r = playerKeyRule(e, _keyContext());
    // A held Left or Right scrubs with thinned steps.
    m_keyRepeat = repeat && !release;
    _run(r);
    // The flag is meant for the scrub acts of this one event, so it is cleared as soon as they
    // have run.
    m_keyRepeat = false;
    return r.handled;
}

void PlayerScreenState::_run(const PlayerKeyResult& result)
{
    // One key can lead to several acts, and an act such as leaving may end the screen. The guarded
    // pointer is tested before each act, ahead of m_disposed, which must not be read on a deleted
    // object.
    QPointer<PlayerScreenState> self(this);
    for (const PlayerAct act : result.acts) {
        if (!self || m_disposed)
            return;
        // The session gets the first chance at each act; true means it has dealt with it and the
        // solo handling below is skipped.
        if (_runSessionAct(act, result.digit))
            continue;
        switch (act) {
        case PlayerAct::tvRelease:
            if (m_tvOverlay)
                m_tvOverlay->release();
            break;
        case PlayerAct::tvCancelScrub:
            if (m_tvOverlay)
                m_tvOverlay->cancelScrub();
            break;
        case PlayerAct::tvScrubBack:
        case PlayerAct::tvScrubForward:
            if (m_tvOverlay)
                m_tvOverlay->scrub(act == PlayerAct::tvScrubBack ? -1 : 1, m_keyRepeat);
            break;
        case PlayerAct::goNext:
            goNext();
            break;
        case PlayerAct::dismissUpNext:
            dismissUpNext();
            break;
        case PlayerAct::tvStop:
        case PlayerAct::leave:
            leave();
            break;
        case PlayerAct::poke:
            poke();
            break;
        case PlayerAct::playPause:
            playPause();
            break;
        case PlayerAct::exitFullscreen:
            setFullscreen(false);
            break;
        case PlayerAct::resume:
            resume(true);
            break;
        case PlayerAct::skipBack:
            skipBy(double(-kSkipStep.count()));
            break;
        case PlayerAct::skipForward:
            skipBy(double(kSkipStep.count()));
            break;
        case PlayerAct::volumeUp:
        case PlayerAct::volumeDown:
            if (m_playback) {
                const double step = act == PlayerAct::volumeUp ? kVolumeStep : -kVolumeStep;
                // Keeps the volume within 0 to 100: a step up from 98 gives 100, a step down from
                // 3 gives 0.
                const double v = std::clamp(m_playback->state().volume + step, 0.0, 100.0);
                detach(m_playback->setVolume(v), kActionsComponent);
            }
            break;
        case PlayerAct::toggleFullscreen:
            setFullscreen(!m_fullscreen);
            break;
        case PlayerAct::toggleMute:
            if (m_playback)
                detach(m_playback->toggleMute(), kActionsComponent);
            break;
        case PlayerAct::cycleSubtitles:
            cycleSubtitles();
            break;
        // The session's keys: answered by the session features, which a
        // solo screen does not have.
        case PlayerAct::closeChat:
        case PlayerAct::armTray:
        case PlayerAct::acceptRequest:
        case PlayerAct::declineRequest:
        case PlayerAct::voteYes:
        case PlayerAct::voteNo:
        case PlayerAct::tvTracks:
        case PlayerAct::askRewind:
        case PlayerAct::askIntermission:
        case PlayerAct::openChat:
        case PlayerAct::closeTray:
        case PlayerAct::closeSounds:
        case PlayerAct::toggleTray:
        case PlayerAct::react:
        case PlayerAct::toggleSounds:
            break;
        }
    }
}

// A session that answers true has taken the request over, and the player must then not be toggled
// here as well.
void PlayerScreenState::playPause()
{
    if (m_session && m_session->playPause())
        return;
    if (m_playback)
        detach(m_playback->playOrPause(), kActionsComponent);
}

// Takes milliseconds, negative for back, while the session is asked in seconds: -10000 becomes
// -10. Infinite and NaN steps are refused, since rounding them to an integer has no usable result.
void PlayerScreenState::skipBy(double deltaMs)
{
    if (!m_playback || !std::isfinite(deltaMs))
        return;
    if (m_session && m_session->skipBy(deltaMs / 1000.0))
        return;
    const Millis delta{qint64(std::llround(deltaMs))};
    // With a download guard the step is turned into an absolute target and sent through seekTo,
    // whose clamp keeps it inside the downloaded part. Ten seconds back from 0:04 lands on 0.
    if (m_guard) {
        const Millis target = std::max(Millis{0}, m_playback->state().position + delta);
        seekTo(double(target.count()));
        return;
    }
    detach(m_playback->skip(delta), kActionsComponent);
}

// Seeks to an absolute time in milliseconds. Negative targets become 0, the session may take the
// seek over, and otherwise the target is held to what has been downloaded.
void PlayerScreenState::seekTo(double targetMs)
{
    if (!m_playback || std::isnan(targetMs))
        return;
    if (m_session && m_session->seekTo(std::max(0.0, targetMs) / 1000.0))
        return;
    const double held = clampToDownloaded(std::max(0.0, targetMs) / 1000.0);
    // Infinity passes the NaN test above, and without a guard the clamp lets it through too. The
    // ceiling, the same 2^40 as for a route's start, keeps the conversion to qint64 within range.
    const double ms = std::min(std::round(held * 1000.0), 1099511627776.0);
    const Millis at{qint64(ms)};
    detach(m_playback->seek(at), kActionsComponent);
    // The timeline is told the place really sought, after clamping, not the one asked for.
    _timelineSeeked(at);
}

void PlayerScreenState::poke()
{
    if (m_controls)
        m_controls->poke();
    if (m_tvOverlay)
        m_tvOverlay->poke();
}

// Moves to the next subtitle track, wrapping at the end, and stores it as the title's choice. The
// early return on an empty list also keeps the modulo below from dividing by zero.
void PlayerScreenState::cycleSubtitles()
{
    if (!m_playback)
        return;
    const PlaybackState& s = m_playback->state();
    if (s.subtitleTracks.isEmpty())
        return;
    // Stays -1 when no track has the selected id, so the step below picks index 0. With three
    // tracks and the last one selected, (2 + 1) % 3 is 0 again.
    qsizetype i = -1;
    for (qsizetype k = 0; k < s.subtitleTracks.size(); ++k)
        if (s.subtitleTracks[k].id == s.subtitleId)
            i = k;
    const TrackOption next = s.subtitleTracks[(i + 1) % s.subtitleTracks.size()];
    detach(m_playback->selectSubtitle(next), kActionsComponent);
    // No audio track is passed, so the remembered audio language stays as it was.
    rememberTracks(std::nullopt, next);
    showToast(QStringLiteral("Subtitles: ") + next.label);
}

void PlayerScreenState::showToast(const QString& text)
{
    // Without this the timer of an earlier toast would clear the new one: shown 1000 ms after the
    // first, it would vanish after 400 ms.
    m_toastTimer.cancel();
    m_toastText = text;
    _rebuild();
    m_toastTimer = Timer::singleShot(kToastMs, [this] {
        if (m_disposed)
            return;
        m_toastText.reset();
        _rebuild();
    });
}

// ---- resume and tracks --------------------------------------------------

void PlayerScreenState::resume(bool fromSaved)
{
    // A second answer, say a key right after a click, finds the question closed and does nothing.
    if (!m_askResume)
        return;
    // Must be cleared for saving to work again: save writes nothing while the question is open.
    m_askResume = false;
    _rebuild();
    const Millis target = fromSaved ? m_resumeAt : Millis{0};
    if (m_playback) {
        // Before the duration is known the target is left in m_pendingStart, and _onState seeks
        // and plays once the player reports a length. Otherwise both happen here, and a target of
        // 0 plays without a seek.
        if (m_playback->state().duration < Millis{1}) {
            m_pendingStart = target;
        } else {
            if (target > Millis{0})
                detach(m_playback->seek(target), kActionsComponent);
            detach(m_playback->play(), kActionsComponent);
        }
    }
    Q_EMIT focusPlayer();
}

// Picks tracks from the choice stored for this title, falling back to the general subtitle
// preference. The key is the title's id, not the media file's, so a choice made in one episode
// carries over to others with the same title id.
void PlayerScreenState::_applyPreferredTracks()
{
    if (!m_playback || !m_prefs || !m_job)
        return;
    const AppPrefs& prefs = m_prefs->state();
    const auto found = prefs.trackChoices.constFind(QString::number(m_job->file.titleId));
    const std::optional<TrackChoice> choice =
        found == prefs.trackChoices.constEnd() ? std::nullopt : std::optional(*found);
    const PlaybackState& s = m_playback->state();
    if (const auto audio = pickAudio(s.audioTracks, choice ? choice->audio : std::nullopt))
        if (audio->id != s.audioId)
            detach(m_playback->selectAudio(*audio), kActionsComponent);
    const QString preference =
        choice && choice->sub ? *choice->sub : subtitlePref::name(prefs.subtitlePref);
    if (const auto sub = pickSubtitle(m_playback->state().subtitleTracks, preference))
        detach(m_playback->selectSubtitle(*sub), kActionsComponent);
}

// Looks the ids up in the player's current tracks. An empty or unknown id counts as no choice for
// that kind, and nothing is stored when both are missing.
void PlayerScreenState::rememberTrackIds(const QString& audioId, const QString& subtitleId)
{
    if (!m_playback)
        return;
    const PlaybackState& s = m_playback->state();
    std::optional<TrackOption> audio, sub;
    for (const TrackOption& t : s.audioTracks)
        if (!audioId.isEmpty() && t.id == audioId)
            audio = t;
    for (const TrackOption& t : s.subtitleTracks)
        if (!subtitleId.isEmpty() && t.id == subtitleId)
            sub = t;
    if (audio || sub)
        rememberTracks(audio, sub);
}

// Stores languages rather than track ids, so the choice can be matched against another file's
// tracks. An empty argument leaves its part of the stored choice alone.
void PlayerScreenState::rememberTracks(const std::optional<TrackOption>& audio,
                                       const std::optional<TrackOption>& subtitle)
{
    if (!m_prefs || !m_job)
        return;
    const QString key = QString::number(m_job->file.titleId);
    m_prefs->update([key, audio, subtitle](const AppPrefs& p) {
        const TrackChoice existing = p.trackChoices.value(key);
        TrackChoice next = existing;
        // An audio track without a language keeps the stored one. A subtitle track without a
        // language clears the stored subtitle choice instead, and the general preference then
        // applies again.
        if (audio && audio->language)
            next.audio = audio->language;
        if (subtitle)
            next.sub = subtitle->kind == TrackKind::off ? std::optional(QStringLiteral("off"))
                                                        : subtitle->language;
        AppPrefs out = p;
        QMap<QString, TrackChoice> choices = p.trackChoices;
        choices.insert(key, next);
        out.trackChoices = choices;
        return out;
    });
}

// ---- credits and the next episode ---------------------------------------

void PlayerScreenState::_checkCredits()
{
    // Finds the credits in two passes: a mark from the duration alone is there at once, and
    // _loadChapters replaces it if the file turns out to have chapters.
    if (!m_playback)
        return;
    const double d = m_playback->state().durationS();
    m_creditsAtS = creditsStartFor({}, d);
    _feedTvOverlay();
    detach(_loadChapters(d), kActionsComponent);
}

QCoro::Task<void> PlayerScreenState::_loadChapters(double durationS)
{
    // The watch is taken before the wait because the screen may be gone after it. It is then
    // tested first, so m_disposed is not read on a dead object. With no chapters, the mark from
    // the duration stands.
    const auto alive = m_alive.watch();
    const QList<Chapter> chapters = co_await m_playback->chapters();
    if (!alive || m_disposed || chapters.isEmpty())
        co_return;
    m_creditsAtS = creditsStartFor(chapters, durationS);
    if (m_tvMode)
        m_chapters = chapters;
    syncLog(QStringLiteral("credits"),
            Json{{"start_s", m_creditsAtS ? Json(*m_creditsAtS) : Json()},
                 {"chapters", chapters.size()}});
    _feedTvOverlay();
    _rebuild();
}

// True from the credits mark until 1.5 seconds before the end. With a mark at 3400 in a film of
// 3600 seconds, that is 3400 to 3598.5.
bool PlayerScreenState::_showSkipCredits() const
{
    if (!m_creditsAtS || !m_playback || m_askResume || _sessionBlocksSkip())
        return false;
    const PlaybackState& s = m_playback->state();
    const double pos = s.positionS();
    return pos >= *m_creditsAtS && pos <= s.durationS() - 1.5 && !s.completed;
}

// The session may answer first. Alone, an episode with a known successor moves on to it, and
// anything else is stored as watched to the end before the screen is left.
void PlayerScreenState::skipCredits()
{
    if (!m_job || !m_playback)
        return;
    syncLog(QStringLiteral("skip-credits"),
            Json{{"pos_s", positionS()}, {"together", _inSession()}});
    if (m_session && m_session->skipCredits())
        return;
    if (_isEpisode() && m_nextJob) {
        goNext();
        return;
    }
    save(true, true);
    leave();
}

std::optional<DownloadJob> PlayerScreenState::_findNext(const DownloadJob& job) const
{
    if (!m_engine)
        return std::nullopt;
    return findNextEpisode(job, m_engine->jobs());
}

// Setting m_countdown also stops _onState from starting a second countdown, as it starts one only
// while this is empty.
void PlayerScreenState::_startCountdown()
{
    m_countdown = kCountdownFrom;
    m_countdownTimer = Timer::periodic(kCountdownTickMs, [this] { _countdownTick(); });
    _rebuild();
}

// Counts 10, 9 and so on; the tenth tick reaches 0, stops the timer and moves on.
void PlayerScreenState::_countdownTick()
{
    if (m_disposed) {
        m_countdownTimer.cancel();
        return;
    }
    m_countdown = m_countdown.value_or(1) - 1;
    _rebuild();
    if (m_countdown.value_or(0) < 1) {
        m_countdownTimer.cancel();
        goNext();
    }
}

void PlayerScreenState::dismissUpNext()
{
    m_countdownTimer.cancel();
    // Needed besides clearing the count: with an empty count alone, the next state change near the
    // end would start the countdown again.
    m_upNextDismissed = true;
    m_countdown.reset();
    _rebuild();
}

// The countdown, a key and the end of the file can all arrive here. m_leaving lets one of them
// through, so the route is replaced once.
void PlayerScreenState::goNext()
{
    if (m_session && m_session->goNext())
        return;
    if (!m_nextJob || m_leaving)
        return;
    m_leaving = true;
    save(true, true);
    // The explicit start of 0 makes the next screen begin at the top without offering to resume,
    // even if that episode has a saved position.
    _replaceRoute(QStringLiteral("/play/%1?start=0").arg(m_nextJob->file.mediaFileId));
}

void PlayerScreenState::_replaceRoute(const QString& location)
{
    // Not inside this step: the screen it removes may be the one running
    // it.
    Scheduler::instance().singleShot(0, [router = m_router, location] {
        // The method is found by name at run time, so renaming replace on the router would still
        // compile here.
        if (router)
            QMetaObject::invokeMethod(router, "replace", Q_ARG(QString, location));
    });
}

} // namespace ombla
