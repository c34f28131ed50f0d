/*
 * Turns the player's state into the values a control bar draws, and decides when that bar shows.
 * Each notice from the player becomes a fresh snapshot that is compared with the last one and
 * announced through two signals, so a moving position does not refresh everything else. Taps and
 * commands poke the bar, which restarts its hide timer, while an open popup or a paused player
 * keeps it visible. Visibility itself is reported from a queued callback, and not before the
 * component is complete.
 */
#include "ui/player/player_controls_state.h"

#include "core/async.h"
#include "core/format.h"

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

const QString kControlsComponent = QStringLiteral("player-controls");

bool _sameTracks(const QList<TrackOption>& a, const QList<TrackOption>& b)
{
    if (a.size() != b.size())
        return false;
    // Order counts: the same tracks in another order are a change.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!a[i].sameAs(b[i]))
            return false;
    return true;
}

QVariantList _rows(const QList<TrackOption>& tracks, const std::optional<QString>& selected)
{
    QVariantList out;
    // An empty selection equals no id, so then no row is marked as selected.
    for (const TrackOption& t : tracks)
        out.push_back(QVariantMap{{QStringLiteral("id"), t.id},
                                  {QStringLiteral("label"), t.label},
                                  {QStringLiteral("external"), t.kind == TrackKind::external},
                                  {QStringLiteral("selected"), selected == t.id}});
    return out;
}

} // namespace

bool ControlsShown::operator==(const ControlsShown& o) const
{
    return playing == o.playing && buffering == o.buffering && positionMs == o.positionMs &&
           durationMs == o.durationMs && volume == o.volume && muted == o.muted &&
           _sameTracks(audio, o.audio) && _sameTracks(subtitles, o.subtitles) &&
           audioId == o.audioId && subtitleId == o.subtitleId;
}

PlayerControlsState::PlayerControlsState(QObject* parent) : QObject(parent) {}

PlayerControlsState::~PlayerControlsState()
{
    // The listener captures this object's bare pointer, so it must be gone before the object is.
    _unsubscribe();
}

void PlayerControlsState::componentComplete()
{
    m_complete = true;
    poke();
    _report();
}

void PlayerControlsState::_unsubscribe()
{
    // The QPointer is null once the controller has been destroyed; then there is nothing to remove
    // it from and only the id is reset.
    if (m_playback && m_listener)
        m_playback->removeListener(m_listener);
    m_listener = 0;
}

void PlayerControlsState::setPlayback(QObject* playback)
{
    // An object of another type casts to null and detaches the bar, just as null does.
    auto* next = qobject_cast<PlaybackController*>(playback);
    if (next == m_playback)
        return;
    _unsubscribe();
    m_playback = next;
    if (next) {
        m_listener = next->addListener([this] { _changed(); });
        // Taken before _changed() so that a player already running when it is attached does not
        // count as a start and poke the bar.
        m_wasPlaying = next->state().playing;
    }
    _changed();
}

void PlayerControlsState::_changed()
{
    // Without a player the defaults stand: not playing, position 0, volume 100.
    ControlsShown v;
    if (const PlaybackController* p = player()) {
        const PlaybackState& s = p->state();
        v = ControlsShown{s.playing, s.buffering, s.position.count(), s.duration.count(),
                          s.volume,  s.muted,     s.audioTracks,      s.subtitleTracks,
                          s.audioId, s.subtitleId};
    }
    const bool started = v.playing && !m_wasPlaying;
    m_wasPlaying = v.playing;
    const bool moved = v.positionMs != m_values.positionMs || v.durationMs != m_values.durationMs;
    ControlsShown rest = v;
    // With the position levelled, a tick from 61000 to 61250 ms emits positionChanged() alone,
    // while a new duration emits both signals.
    rest.positionMs = m_values.positionMs;
    const bool differs = !(rest == m_values);
    // Must come before poke() and the signals, because the getters their handlers call read
    // m_values.
    m_values = std::move(v);
    if (started)
        poke();
    if (differs)
        Q_EMIT changed();
    if (moved)
        Q_EMIT positionChanged();
    _report();
}

void PlayerControlsState::poke()
{
    const bool wasShown = m_shownFlag;
    m_shownFlag = true;
    m_hideTimer = Timer::singleShot(m_hideAfter, [this] { _hideTimerFired(); });
    if (!wasShown) {
        Q_EMIT changed();
        _report();
    }
}

void PlayerControlsState::_hideTimerFired()
{
    // The flag stays set here and no new timer is started; the next poke() does that, for example
    // when playback starts again.
    if (m_panelOpen || m_menuOpen || !playing())
        return;
    m_shownFlag = false;
    Q_EMIT changed();
    _report();
}

void PlayerControlsState::_report()
{
    // Told after the change has settled, once per change of the value.
    if (m_reportQueued || !m_complete)
        return;
    // One callback serves all changes made before it runs. If the value has flipped and come back
    // by then, nothing is emitted; the first report goes out either way because m_reported starts
    // empty.
    m_reportQueued = true;
    // The callback may run after this object is deleted, hence the guarded pointer.
    QPointer<PlayerControlsState> self(this);
    Scheduler::instance().singleShot(0, [self] {
        if (!self)
            return;
        // Cleared before the signal, so a handler that changes the bar can queue another report.
        self->m_reportQueued = false;
        const bool now = self->isVisible();
        if (self->m_reported == now)
            return;
        self->m_reported = now;
        Q_EMIT self->visibilityReported(now);
    });
}

void PlayerControlsState::togglePanel()
{
    m_panelOpen = !m_panelOpen;
    // Emitted here because poke() signals only when the bar was hidden.
    Q_EMIT changed();
    poke();
    _report();
}

void PlayerControlsState::toggleTogetherMenu()
{
    m_menuOpen = !m_menuOpen;
    if (m_menuOpen)
        m_panelOpen = false;
    Q_EMIT changed();
    poke();
    _report();
}

void PlayerControlsState::closePopups()
{
    if (!m_panelOpen && !m_menuOpen)
        return;
    m_panelOpen = m_menuOpen = false;
    Q_EMIT changed();
    _report();
}

void PlayerControlsState::tap(double width, bool canAct)
{
    // With a popup open, a tap only closes it and neither plays nor pauses.
    if (m_panelOpen || m_menuOpen) {
        closePopups();
        poke();
        return;
    }
    // From 600 px up a tap means play or pause; below that it shows or hides the bar.
    if (width >= kNarrowBelow) {
        if (canAct)
            Q_EMIT playPauseRequested();
        poke();
        return;
    }
    // While paused the bar is visible whatever the flag says, so hiding is tried only during
    // playback.
    if (isVisible() && playing()) {
        m_hideTimer.cancel();
        m_shownFlag = false;
        Q_EMIT changed();
        _report();
        return;
    }
    poke();
}

void PlayerControlsState::doubleTapDown(double x)
{
    m_doubleTapX = x;
}

void PlayerControlsState::doubleTap(double width, bool canAct)
{
    if (!canAct)
        return;
    if (width >= kNarrowBelow) {
        Q_EMIT toggleFullScreenRequested();
        return;
    }
    // With no press position recorded, the width stands in and the skip goes forward. In a 400 px
    // window, x = 150 skips back 10 s and x = 200 skips forward.
    const double x = m_doubleTapX.value_or(width);
    Q_EMIT skipRequested(x >= width / 2 ? 10000 : -10000);
    poke();
}

void PlayerControlsState::seek(double ms)
{
    Q_EMIT seekRequested(ms);
    poke();
}

void PlayerControlsState::chooseAudio(const QString& id)
{
    PlaybackController* p = player();
    if (!p)
        return;
    // An id that is not in the player's current list does nothing, and no choice is announced.
    for (const TrackOption& t : p->state().audioTracks)
        if (t.id == id) {
            detach(p->selectAudio(t), kControlsComponent);
            Q_EMIT tracksChosen(id, QString());
            return;
        }
}

void PlayerControlsState::chooseSubtitle(const QString& id)
{
    PlaybackController* p = player();
    if (!p)
        return;
    for (const TrackOption& t : p->state().subtitleTracks)
        if (t.id == id) {
            detach(p->selectSubtitle(t), kControlsComponent);
            Q_EMIT tracksChosen(QString(), id);
            return;
        }
}

void PlayerControlsState::setVolume(double volume)
{
    if (PlaybackController* p = player())
        detach(p->setVolume(std::clamp(volume, 0.0, 100.0)), kControlsComponent);
}

void PlayerControlsState::toggleMute()
{
    if (PlaybackController* p = player())
        detach(p->toggleMute(), kControlsComponent);
}

QString PlayerControlsState::timeText() const
{
    return formatClock(Millis{m_values.positionMs}) + QStringLiteral(" / ") +
           formatClock(Millis{m_values.durationMs});
}

double PlayerControlsState::remainingMs() const
{
    // A position past the end, or a duration still at 0, gives 0 instead of a negative time.
    return double(std::max<qint64>(0, m_values.durationMs - m_values.positionMs));
}

QString PlayerControlsState::remainingText() const
{
    return formatClock(Millis{qint64(remainingMs())});
}

QString PlayerControlsState::volumeIcon() const
{
    // Muted reads as 0 here and shows the off icon whatever volume is stored.
    const double v = effectiveVolume();
    if (v <= 0)
        return QStringLiteral("volume_off");
    return v < 50 ? QStringLiteral("volume_down") : QStringLiteral("volume_up");
}

QString PlayerControlsState::muteTooltip() const
{
    return m_values.muted ? QStringLiteral("Unmute (M)") : QStringLiteral("Mute (M)");
}

QVariantList PlayerControlsState::audioTracks() const
{
    return _rows(m_values.audio, m_values.audioId);
}

QVariantList PlayerControlsState::subtitleTracks() const
{
    return _rows(m_values.subtitles, m_values.subtitleId);
}

double PlayerControlsState::playedFraction(double positionMs, double durationMs)
{
    // Written as a negated comparison so that a NaN duration also gives 0.
    if (!(durationMs > 0) || !std::isfinite(positionMs))
        return 0;
    return std::clamp(positionMs / durationMs, 0.0, 1.0);
}

double PlayerControlsState::seekTarget(double x, double width, double durationMs)
{
    // NaN has to stop here, since std::clamp would let it through.
    if (!(width > 0) || !(durationMs > 0) || std::isnan(x))
        return 0;
    // A tap at x = 150 on a 600 px bar of a 7200000 ms film gives 1800000; points beyond either
    // end land on 0 or on the duration.
    return std::round(std::clamp(x / width, 0.0, 1.0) * durationMs);
}

QString PlayerControlsState::hoverText(double x, double width, double durationMs)
{
    if (!(durationMs > 0))
        return {};
    return formatClock(Millis{qint64(seekTarget(x, width, durationMs))});
}

QString PlayerRules::clock(double ms) const
{
    if (!std::isfinite(ms) || ms < 0)
        ms = 0;
    // Capped before the cast, because converting a double outside the range of qint64 is
    // undefined.
    return formatClock(Millis{qint64(std::min(ms, 1099511627776.0))});
}

double PlayerRules::countdownFill(int secondsLeft, int total) const
{
    if (total <= 0)
        return 0;
    // With 3 of 10 seconds left the fill is 0.7; the cast to double avoids an integer division.
    return std::clamp(1.0 - double(secondsLeft) / total, 0.0, 1.0);
}

} // namespace ombla

#include "moc_player_controls_state.cpp"
