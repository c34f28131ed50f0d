/*
 * Supplies the Off subtitle option, the field-by-field comparison of options, and new player
 * states built from an old one, which itself stays unchanged.
 */
#include "playback/playback_state.h"

#include <algorithm>

namespace ombla {

// Its id is the one a fresh PlaybackState holds as subtitleId, so Off starts out selected.
TrackOption TrackOption::off()
{
    return TrackOption{QStringLiteral("no"),
                       QStringLiteral("Off"),
                       TrackKind::off,
                       std::nullopt,
                       std::nullopt,
                       false,
                       false};
}

bool TrackOption::sameAs(const TrackOption& o) const
{
    return id == o.id && label == o.label && kind == o.kind && language == o.language &&
           uri == o.uri && forced == o.forced && sdh == o.sdh;
}

PlaybackState PlaybackState::copyWith(const Changes& c) const
{
    PlaybackState n = *this;
    if (c.position)
        n.position = *c.position;
    if (c.duration)
        n.duration = *c.duration;
    if (c.playing)
        n.playing = *c.playing;
    if (c.buffering)
        n.buffering = *c.buffering;
    if (c.completed)
        n.completed = *c.completed;
    if (c.volume)
        n.volume = *c.volume;
    if (c.muted)
        n.muted = *c.muted;
    if (c.audioTracks)
        n.audioTracks = *c.audioTracks;
    if (c.subtitleTracks)
        n.subtitleTracks = *c.subtitleTracks;
    // The state's own field is optional too, so the optional is assigned whole.
    if (c.audioId)
        n.audioId = c.audioId;
    if (c.subtitleId)
        n.subtitleId = c.subtitleId;
    if (c.error)
        n.error = c.error;
    return n;
}

double PlaybackState::progress() const
{
    if (duration.count() < 1)
        return 0;
    // Converting before dividing keeps the fraction: 30000 of 120000 ms gives 0.25, not 0. A
    // position past the end gives 1.
    return std::clamp(double(position.count()) / double(duration.count()), 0.0, 1.0);
}

} // namespace ombla
