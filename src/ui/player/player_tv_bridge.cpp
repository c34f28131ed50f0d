// The player screen as TV input, the phone remote and the companion drive
// it: the bridge of its actions, published while the screen is open, the
// status map, tracks chosen from afar, the TV track menu and the question
// before stopping.
#include "tv/tv_player.h"
#include "tv/tv_player_overlay.h"
#include "ui/player/player_screen_state.h"

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

const QString kBridgeComponent = QStringLiteral("player-tv");
// The farthest a remote may move the player: 2^40 ms either way.
constexpr double kFarthestMs = 1099511627776.0;

// Seconds from afar as whole milliseconds; none when not finite.
std::optional<double> _remoteMs(double seconds)
{
    // Tested before clamping, since std::clamp cannot bring a NaN into range.
    if (!std::isfinite(seconds))
        return std::nullopt;
    // Rounds to the nearest millisecond: 2.0006 seconds becomes 2001. A value of 1e12 seconds is
    // cut to kFarthestMs.
    return std::clamp(std::round(seconds * 1000.0), -kFarthestMs, kFarthestMs);
}

} // namespace

// Built on first use and then shared, so publishing and clearing deal with the same object and a
// reader may compare pointers.
std::shared_ptr<PlayerTvBridge> PlayerScreenState::tvBridge()
{
    if (m_tvBridge)
        return m_tvBridge;
    QPointer<PlayerScreenState> self(this);
    // The acts reach the screen only while it lives; the bridge itself may
    // outlive it in a reader's hands.
    const auto on = [self]() -> PlayerScreenState* {
        // Null both when the screen is destroyed and when it is disposed but not yet deleted; each
        // act that uses it then does nothing or returns false.
        return self && !self->m_disposed ? self.data() : nullptr;
    };
    PlayerTvBridge::Slots acts;
    acts.scrub = [on](int direction) {
        if (auto* s = on(); s && s->m_tvOverlay) {
            s->poke();
            // The overlay is tested again because poke() has run since the first test. Only the
            // sign counts: -3 scrubs by -1, while 0 and 5 scrub by 1.
            if (s->m_tvOverlay)
                s->m_tvOverlay->scrub(direction < 0 ? -1 : 1, false);
        }
    };
    acts.select = [on]() {
        auto* s = on();
        // Select counts as used only when the up-next countdown is running, was not dismissed and
        // has a job to go to. Otherwise false tells the caller that nothing was done.
        if (!s || !s->m_countdown || s->m_upNextDismissed || !s->m_nextJob)
            return false;
        s->goNext();
        return true;
    };
    acts.playPause = [on]() {
        if (auto* s = on())
            s->playPause();
    };
    acts.play = [on]() {
        // playPause() is a toggle, so the state is checked first: a play command sent to a playing
        // film must not pause it. The pause act below mirrors this.
        if (auto* s = on(); s && s->m_playback && !s->m_playback->state().playing)
            s->playPause();
    };
    acts.pause = [on]() {
        if (auto* s = on(); s && s->m_playback && s->m_playback->state().playing)
            s->playPause();
    };
    acts.skip = [on](double seconds) {
        const auto ms = _remoteMs(seconds);
        if (auto* s = on(); s && ms)
            s->skipBy(*ms);
    };
    acts.seek = [on](double seconds) {
        auto* s = on();
        const auto ms = _remoteMs(seconds);
        if (!s || !ms || !s->m_playback)
            return;
        const qint64 duration = s->m_playback->state().duration.count();
        // A duration that is not yet known leaves only the far limit. With 60000 ms known, a seek
        // to 75 seconds lands on 60000 and one to -5 on 0.
        const double end = duration > 0 ? double(duration) : kFarthestMs;
        s->seekTo(std::clamp(*ms, 0.0, end));
    };
    acts.trackMenu = [on]() {
        if (auto* s = on())
            s->tvTracks();
    };
    acts.setTrack = [on](QString kind, std::optional<QString> value) {
        if (auto* s = on())
            s->tvTrack(kind, value);
    };
    acts.volume = [on](std::optional<double> delta, std::optional<double> level) {
        if (auto* s = on())
            s->_tvVolume(delta, level);
    };
    acts.poke = [on]() {
        if (auto* s = on())
            s->poke();
    };
    acts.stop = [on]() {
        if (auto* s = on())
            s->tvStop();
    };
    acts.next = [on]() {
        auto* s = on();
        // Unlike select, this needs no countdown, but it is refused in a shared session, where one
        // viewer must not move on alone.
        if (!s || s->_inSession() || !s->m_nextJob)
            return false;
        s->goNext();
        return true;
    };
    // Guards on self rather than on(), so a disposed screen that still exists can still report;
    // one that is gone gives an empty object.
    acts.status = [self]() { return self ? self->tvStatus() : Json::object(); };
    m_tvBridge = std::make_shared<PlayerTvBridge>(std::move(acts));
    return m_tvBridge;
}

void PlayerScreenState::_publishTvBridge()
{
    if (!m_registry)
        return;
    m_tvPlayer = &m_registry->holder(tvPlayerProvider);
    // Right after the current step, as the screen's other start work.
    QPointer<PlayerScreenState> self(this);
    Scheduler::instance().singleShot(0, [self] {
        // The screen may close before this runs, and a disposed one must not be published.
        if (self && !self->m_disposed && self->m_tvPlayer)
            self->m_tvPlayer->set(self->tvBridge());
    });
}

void PlayerScreenState::_clearTvBridge()
{
    // No bridge was ever built, so there is nothing to withdraw.
    if (!m_tvBridge)
        return;
    // Captures the notifier and the bridge rather than this, because the screen may be gone when
    // the callback runs. The shared pointer keeps the bridge alive until then.
    Scheduler::instance().singleShot(0, [notifier = m_tvPlayer, bridge = m_tvBridge] {
        if (notifier)
            notifier->clear(bridge);
    });
}

void PlayerScreenState::_tvVolume(std::optional<double> delta, std::optional<double> level)
{
    if (!m_playback)
        return;
    // Either value being NaN or infinite drops the whole command, even if the other one is usable.
    if ((delta && !std::isfinite(*delta)) || (level && !std::isfinite(*level)))
        return;
    // Exactly -1 is the signal to toggle mute; other negative levels fall through and are clamped
    // to 0.
    if (level && *level == -1) {
        detach(m_playback->toggleMute(), kBridgeComponent);
        return;
    }
    // A level wins over a delta. With the volume at 90, a delta of 20 gives 110, which is clamped
    // to 100; with neither given, the current volume is set again.
    const double wanted = level ? *level : m_playback->state().volume + delta.value_or(0);
    detach(m_playback->setVolume(std::clamp(wanted, 0.0, 100.0)), kBridgeComponent);
}

Json PlayerScreenState::tvStatus() const
{
    Json out = Json::object();
    // Without a job only now_playing is null; the remaining fields are still filled in.
    if (!m_job) {
        out["now_playing"] = nullptr;
    } else {
        const auto sub = subtitleText();
        out["now_playing"] = Json{{"media_file_id", m_mediaFileId},
                                  {"title_id", m_job->file.titleId},
                                  {"title", m_job->file.titleName.toStdString()},
                                  {"subtitle", sub ? Json(sub->toStdString()) : Json()}};
    }
    const PlaybackController* p = m_playback.get();
    out["position_s"] = p ? double(p->state().position.count()) / 1000.0 : 0.0;
    out["duration_s"] = p ? p->state().durationS() : 0.0;
    // No playback is reported as paused, with position and duration 0 and a null volume.
    out["paused"] = !(p && p->state().playing);
    out["volume"] = p ? Json(p->state().volume) : Json();
    out["together"] = _inSession();
    // Returns early with null tracks, as the reference below needs a live playback.
    if (!p) {
        out["tracks"] = nullptr;
        return out;
    }
    const PlaybackState& s = p->state();
    Json audio = Json::array();
    for (const TrackOption& t : s.audioTracks)
        audio.push_back(Json{{"id", t.id.toStdString()}, {"label", t.label.toStdString()}});
    Json subs = Json::array();
    // Adds an "Off" choice unless the list already opens with one, so the remote's list starts
    // with "no" either way, even when there are no subtitles.
    if (s.subtitleTracks.isEmpty() || s.subtitleTracks.first().id != QLatin1String("no"))
        subs.push_back(Json{{"id", "no"}, {"label", "Off"}});
    for (const TrackOption& t : s.subtitleTracks)
        subs.push_back(Json{{"id", t.id.toStdString()}, {"label", t.label.toStdString()}});
    // The two ids differ when unset: audio_id becomes null, while sub_id becomes "no" to match the
    // Off entry.
    out["tracks"] = Json{{"audio", audio},
                         {"sub", subs},
                         {"audio_id", s.audioId ? Json(s.audioId->toStdString()) : Json()},
                         {"sub_id", s.subtitleId.value_or(QStringLiteral("no")).toStdString()}};
    return out;
}

// Selects the track with the given id, or steps onward when the id is missing or unknown. Any kind
// other than "sub" is handled as audio.
void PlayerScreenState::tvTrack(const QString& kind, const std::optional<QString>& value)
{
    if (!m_playback)
        return;
    const PlaybackState& s = m_playback->state();
    if (kind == QLatin1String("sub")) {
        for (const TrackOption& t : s.subtitleTracks) {
            if (value && t.id == *value) {
                detach(m_playback->selectSubtitle(t), kBridgeComponent);
                // nullopt fills the place of the kind that was not chosen here; the audio branch
                // below does the reverse.
                rememberTracks(std::nullopt, t);
                showToast(QStringLiteral("Subtitles: ") + t.label);
                return;
            }
        }
        cycleSubtitles();
        return;
    }
    if (s.audioTracks.isEmpty())
        return;
    std::optional<TrackOption> chosen;
    for (const TrackOption& t : s.audioTracks)
        if (!chosen && value && t.id == *value)
            chosen = t;
    if (!chosen) {
        qsizetype current = -1;
        for (qsizetype i = 0; i < s.audioTracks.size(); ++i)
            if (s.audioId && s.audioTracks[i].id == *s.audioId)
                current = i;
        // Wraps round: of three tracks with index 2 playing, (2 + 1) % 3 gives 0. If no current
        // track is found, -1 + 1 picks the first.
        chosen = s.audioTracks[(current + 1) % s.audioTracks.size()];
    }
    const TrackOption track = *chosen;
    detach(m_playback->selectAudio(track), kBridgeComponent);
    rememberTracks(track, std::nullopt);
    showToast(QStringLiteral("Audio: ") + track.label);
}

void PlayerScreenState::tvTracks()
{
    detach(_tvTracksNow(), kBridgeComponent);
}

QCoro::Task<void> PlayerScreenState::_tvTracksNow()
{
    if (!m_playback || m_disposed)
        co_return;
    // A copy, not a reference: playback may change while the menu is open, and the pick must be
    // looked up in the lists the user was shown.
    const PlaybackState s = m_playback->state();
    QList<std::pair<QString, QString>> entries;
    const QString tick = QStringLiteral("\u2713 ");
    for (const TrackOption& t : s.audioTracks) {
        const QString mark = s.audioId == t.id ? tick : QString();
        // The prefix records the kind, so an audio and a subtitle track with the same id remain
        // separate entries.
        entries.append(std::make_pair(QStringLiteral("audio:") + t.id,
                                      mark + QStringLiteral("Audio: ") + t.label));
    }
    for (const TrackOption& t : s.subtitleTracks) {
        const QString mark = s.subtitleId == t.id ? tick : QString();
        entries.append(std::make_pair(QStringLiteral("sub:") + t.id,
                                      mark + QStringLiteral("Subtitles: ") + t.label));
    }
    // Taken before the first wait, because afterwards this object may no longer exist.
    const auto alive = m_alive.watch();
    auto choosing = tvChoose(m_registry, entries, QStringLiteral("Audio and subtitles"));
    const std::optional<QString> picked = co_await std::move(choosing);
    // alive has to be tested first: m_disposed and m_playback are members and may be read only if
    // the screen still exists.
    if (!alive || m_disposed || !picked || !m_playback)
        co_return;
    const bool audio = picked->startsWith(QLatin1String("audio:"));
    // Cuts at the first colon only, so an id with a colon of its own survives: "sub:a:3" gives
    // "a:3".
    const QString id = picked->mid(picked->indexOf(u':') + 1);
    const QList<TrackOption>& list = audio ? s.audioTracks : s.subtitleTracks;
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const TrackOption& t) { return t.id == id; });
    if (found == list.end())
        co_return;
    const TrackOption track = *found;
    if (audio) {
        auto selecting = m_playback->selectAudio(track);
        // Waits for the switch before remembering the track and showing the toast, whereas
        // tvTrack() detaches it and goes on at once.
        co_await std::move(selecting);
        if (!alive || m_disposed)
            co_return;
        rememberTracks(track, std::nullopt);
    } else {
        auto selecting = m_playback->selectSubtitle(track);
        co_await std::move(selecting);
        if (!alive || m_disposed)
            co_return;
        rememberTracks(std::nullopt, track);
    }
    showToast((audio ? QStringLiteral("Audio") : QStringLiteral("Subtitles")) +
              QStringLiteral(": ") + track.label);
}

void PlayerScreenState::tvStop()
{
    detach(_tvStopNow(), kBridgeComponent);
}

QCoro::Task<void> PlayerScreenState::_tvStopNow()
{
    // Leaving already under way makes the question pointless. It is tested again after the answer,
    // since leaving may have begun by another route while the question was open.
    if (m_leaving || m_disposed)
        co_return;
    const auto alive = m_alive.watch();
    auto asking = tvConfirm(m_registry, QStringLiteral("Stop watching?"), QStringLiteral("Stop"),
                            std::nullopt, QStringLiteral("Keep watching"));
    const bool stop = co_await std::move(asking);
    if (!alive || m_disposed || !stop || m_leaving)
        co_return;
    leave();
}

} // namespace ombla
