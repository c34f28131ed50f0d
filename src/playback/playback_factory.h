#pragma once

#include "playback/mpv_playback.h"
#include "playback/playback_controller.h"
#include "registry/registry.h"

#include <QList>
#include <QString>

#include <functional>

namespace ombla {

// Makes the player of one opened file: (media path or address, side-car
// subtitle options, start volume 0..100). The caller owns the result.
using PlaybackFactory =
    std::function<PlaybackController*(const QString&, const QList<TrackOption>&, double)>;

// The one way the app creates players; replacing the entry replaces the
// implementation (tests hand in a scripted player).
extern const reg::ValueProvider<PlaybackFactory> playbackFactoryProvider;

} // namespace ombla
