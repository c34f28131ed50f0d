#pragma once

#include "core/json.h"
#include "registry/registry.h"

#include <cmath>
#include <optional>

namespace ombla {

// The item in the open player, republished on every playback update
// (about once a second while playing).
struct NowPlaying
{
    qint64 mediaFileId = 0;
    double positionS = 0;
    double durationS = 0;
    bool paused = false;

    // {media_file_id, position_s to one decimal, duration_s, paused}
    Json toJson() const
    {
        return Json{{"media_file_id", mediaFileId},
                    {"position_s", std::round(positionS * 10.0) / 10.0},
                    {"duration_s", durationS},
                    {"paused", paused}};
    }
    bool operator==(const NowPlaying&) const = default;
};

// What plays now; none while no player is open. The player publishes here.
class NowPlayingNotifier : public reg::StateHolder<std::optional<NowPlaying>>
{
public:
    std::optional<NowPlaying> build(reg::Ref&) override { return std::nullopt; }
    void set(std::optional<NowPlaying> next) { setState(std::move(next)); }
};
extern const reg::StateProvider<NowPlayingNotifier> nowPlayingProvider;

} // namespace ombla
