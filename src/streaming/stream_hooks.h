#pragma once

#include "playback/together_sync.h"
#include "registry/registry.h"
#include "streaming/stream_playback.h"

#include <memory>
#include <optional>

namespace ombla {

// How far a watch-together player may play a streamed file: the lead and
// playability are read live from the running stream, so they follow the
// download as it grows. Nothing when the file does not stream.
inline std::optional<StreamHooks> streamHooksFor(reg::Registry& registry, qint64 mediaFileId)
{
    const std::shared_ptr<StreamPlayback> playback = registry.read(streamPlaybackProvider);
    const auto session = playback ? playback->sessionFor(mediaFileId) : nullptr;
    if (!session)
        return std::nullopt;
    std::weak_ptr<StreamPlayback> weak = playback;
    StreamHooks hooks;
    hooks.leadS = [weak, mediaFileId](double positionS) {
        const auto p = weak.lock();
        return p ? p->leadS(mediaFileId, positionS) : 0.0;
    };
    hooks.canPlayAt = [weak, mediaFileId](double positionS) {
        const auto p = weak.lock();
        return p && p->canPlayAt(mediaFileId, positionS);
    };
    hooks.durationS = session->curve.durationS();
    return hooks;
}

} // namespace ombla
