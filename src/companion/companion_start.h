#pragma once

// The receiving side of the companion: commands another device of the
// account sends to this one's player.

#include "core/json.h"
#include "registry/registry.h"

#include <memory>

namespace ombla {

class TvPlayerBridge;

// A companion command for the open player: "toggle", "play", "pause",
// "seek" ("delta_s", else "position_s"), "volume" ("level"; "delta", else
// "delta_s") and "track" ("kind" a text, "value" a text or absent). False,
// with nothing done, for anything else, a seek without either number and
// without a bridge.
bool handleCompanionCommand(TvPlayerBridge* bridge, const Json& command);

// Applies every `companion_command` of the live channel to the player open
// at that moment, whatever the sign-in or the server's support. The
// subscription ends when the caller drops what this answers.
std::shared_ptr<void> startCompanionCommands(reg::Registry& registry);

} // namespace ombla
