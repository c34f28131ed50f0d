/*
 * Folds the live channel's events and the screen's picks into one RemoteState, and turns that
 * state into a target whenever a command goes out. build subscribes to the channel and onEvent
 * receives what it carries. send only reads the state, so a command that fell back on _firstTv
 * leaves the choice open for a later report or pick.
 */
#include "tv/remote_controller.h"

#include "api/api_exception.h"
#include "api/models/model_reading.h"
#include "services/live_channel.h"
#include "tv/tv_api.h"

#include <QPointer>

namespace ombla {

RemoteState RemoteController::build(reg::Ref& ref)
{
    m_live.reset();
    ref.onDispose([this]() { m_live.reset(); });
    // A guarded pointer, so an event that arrives after the controller is destroyed is dropped.
    QPointer<RemoteController> self(this);
    if (const auto channel = ref.watch(liveChannelProvider)) {
        m_live = channel->events().listen([self](const LiveEvent& e) {
            if (self)
                self->onEvent(e);
        });
    }
    return RemoteState{};
}

std::optional<qint64> RemoteController::_firstTv() const
{
    if (!mounted())
        return std::nullopt;
    const RemotePairings pairings = remotePairingsOf(ref().read(remotePairingsProvider));
    for (const auto& tv : pairings.tvs) {
        if (tv.online)
            return tv.deviceId;
    }
    if (!pairings.tvs.isEmpty())
        return pairings.tvs.first().deviceId;
    return std::nullopt;
}

QCoro::Task<bool> RemoteController::send(Json command, std::optional<qint64> tvId)
{
    if (!mounted())
        co_return false;
    std::optional<qint64> target = tvId;
    if (!target)
        target = state().deviceId;
    if (!target)
        target = _firstTv();
    if (!target)
        co_return false;
    try {
        auto sending = ref().read(tvApiProvider)->remoteCommand(*target, std::move(command));
        const bool delivered = co_await std::move(sending);
        co_return delivered;
    } catch (const ApiException&) {
        co_return false;
    }
}

void RemoteController::pick(qint64 deviceId)
{
    if (state().deviceId == deviceId)
        return;
    // Starting from an empty state drops the previous TV's status, which would otherwise stand
    // beside the new deviceId.
    RemoteState next;
    next.deviceId = deviceId;
    setState(next);
}

void RemoteController::forget(qint64 deviceId)
{
    if (state().deviceId == deviceId)
        setState(RemoteState{});
}

void RemoteController::onEvent(const LiveEvent& event)
{
    if (event.type == QLatin1String("remote_state")) {
        const auto tv =
            models::reading::numberOnly(json::member(json::member(event.data, "tv"), "device_id"));
        // A report without a numeric device_id cannot be matched to a TV, so it changes nothing.
        if (!tv)
            return;
        if (state().deviceId && *state().deviceId != *tv)
            return;
        RemoteState next;
        next.deviceId = *tv;
        next.status = event.data;
        setState(next);
        return;
    }
    // Either event means the pairing list is out of date; invalidating it makes its next reading
    // fresh. The registry is reached through ref(), hence the mounted() check.
    if ((event.type == QLatin1String("remote_paired") ||
         event.type == QLatin1String("remote_unpaired")) &&
        mounted())
        ref().registry().invalidate(remotePairingsProvider);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<RemoteController> remoteControllerProvider("remoteControllerProvider");

} // namespace ombla

#include "moc_remote_controller.cpp"
