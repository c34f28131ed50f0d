/*
 * Carries playback commands from the live channel to the player. The subscription made by
 * startCompanionCommands filters events by type, looks up the bridge anew for each command and
 * passes the data to handleCompanionCommand, which picks the bridge call by action. The result is
 * dropped there, so a command that cannot be used passes silently.
 */
#include "companion/companion_start.h"

#include "api/models/model_reading.h"
#include "core/broadcast.h"
#include "services/live_channel.h"
#include "tv/tv_player.h"

namespace ombla {

namespace {

std::optional<double> _number(const Json& command, const char* key)
{
    return json::toDouble(json::member(command, key));
}

std::optional<QString> _text(const Json& command, const char* key)
{
    return models::reading::text(json::member(command, key));
}

} // namespace

bool handleCompanionCommand(TvPlayerBridge* bridge, const Json& command)
{
    if (!bridge || !command.is_object())
        return false;
    const QString action = _text(command, "action").value_or(QString());
    if (action == QLatin1String("toggle")) {
        bridge->toggle();
        return true;
    }
    if (action == QLatin1String("play")) {
        bridge->play();
        return true;
    }
    if (action == QLatin1String("pause")) {
        bridge->pause();
        return true;
    }
    if (action == QLatin1String("seek")) {
        // The relative step wins: with delta_s -10 and position_s 300 the player goes back 10 and
        // the 300 is ignored.
        if (const auto delta = _number(command, "delta_s")) {
            bridge->seekBy(*delta);
            return true;
        }
        if (const auto position = _number(command, "position_s")) {
            bridge->seekTo(*position);
            return true;
        }
        return false;
    }
    if (action == QLatin1String("volume")) {
        std::optional<double> delta = _number(command, "delta");
        if (!delta)
            delta = _number(command, "delta_s");
        // Either number may be unset here, and the command still counts as handled.
        bridge->volume(delta, _number(command, "level"));
        return true;
    }
    if (action == QLatin1String("track")) {
        const auto kind = _text(command, "kind");
        const Json& value = json::member(command, "value");
        // A number as value is refused, while null passes and reaches the bridge as no text.
        if (!kind || !(value.is_null() || value.is_string()))
            return false;
        bridge->track(*kind, _text(command, "value"));
        return true;
    }
    return false;
}

std::shared_ptr<void> startCompanionCommands(reg::Registry& registry)
{
    const auto channel = registry.read(liveChannelProvider);
    // The channel is looked up once; an empty result means nothing is subscribed later either.
    if (!channel)
        return {};
    // The listener keeps this raw pointer, so the registry must outlive the returned subscription.
    reg::Registry* r = &registry;
    return std::make_shared<Broadcast<LiveEvent>::Subscription>(
        channel->events().listen([r](const LiveEvent& e) {
            if (e.type != QLatin1String("companion_command"))
                return;
            const auto bridge = r->read(tvPlayerProvider);
            handleCompanionCommand(bridge.get(), e.data);
        }));
}

} // namespace ombla
