#pragma once

// Commands of the phone remote and of the companion for the open player,
// and the state report the remote reads back.

#include "core/json.h"
#include "registry/registry.h"
#include "tv/tv_input.h"

#include <QString>

#include <functional>
#include <memory>

namespace ombla {

class TvPlayerBridge;

// A companion command for the player: "toggle", "play", "pause", "seek"
// ("delta_s", else "position_s"), "volume" ("level", "delta" or else
// "delta_s") and "track" ("kind" required, "value"). False for anything
// else, for a seek without either number, and without a bridge.
bool handleCompanionCommand(TvPlayerBridge* bridge, const Json& command);

// The phone remote's side on a TV: its commands go to the open player;
// its state report joins the player's status.
class TvRemote
{
public:
    // screen: the current TV screen's name for the report.
    explicit TvRemote(reg::Registry* registry, std::function<QString()> screen = {});

    // {"action": "play" | "pause" | "toggle" | "seek" | "track" | "volume",
    // ...}; nothing without an open player. A "play" that names a
    // "media_file_id" asks for another title and is not the player's.
    void handle(const Json& command);
    // {"profile", "screen"} and the open player's status map.
    Json currentState() const;

    // While TV mode's inputs run: the remote's "nav" commands go to
    // onAction. Until commands arrive over the live channel it only keeps
    // the sink.
    void start(std::function<void(TvAction)> onAction);
    void stop();
    bool running() const { return static_cast<bool>(m_onAction); }

private:
    reg::Registry* m_registry;
    std::function<QString()> m_screen;
    std::function<void(TvAction)> m_onAction;
};

extern const reg::ValueProvider<std::shared_ptr<TvRemote>> tvRemoteProvider;

} // namespace ombla
