// The entries this header declares, defined once.
#include "playback/playback_factory.h"

namespace ombla {

const reg::ValueProvider<PlaybackFactory>
    playbackFactoryProvider("playbackFactoryProvider", [](reg::Ref&) -> PlaybackFactory {
        return [](const QString& source, const QList<TrackOption>& externals, double volume) {
            return new MpvPlayback(source, externals, volume);
        };
    });

} // namespace ombla
