/*
 * Starts the streaming controller and refreshes its status on two changes: a sign-in and the
 * arrival of the stream.v1 capability.
 */
#include "streaming/streaming_start.h"

#include "account/auth_controller.h"
#include "core/async.h"
#include "services/server_caps.h"
#include "streaming/stream_playback.h"
#include "streaming/streaming_controller.h"

#include <vector>

namespace ombla {

namespace {

void _refresh(reg::Registry* registry)
{
    detach(registry->holder(streamingProvider).refreshStatus(), QStringLiteral("streaming"));
}

} // namespace

std::shared_ptr<void> startStreaming(reg::Registry& registry)
{
    registry.read(streamPlaybackProvider);
    registry.holder(streamingProvider).start();
    auto subs = std::make_shared<std::vector<reg::Subscription>>();
    // Both listeners capture this raw pointer, so the registry must outlive them.
    reg::Registry* r = &registry;
    subs->push_back(registry.listen(
        authProvider, [r](const std::optional<AuthState>& prev, const AuthState& next) {
            // Comparing with the previous value limits the refresh to the step from signed out to
            // signed in; a missing previous value counts as signed out.
            if (next.signedIn() && !(prev && prev->signedIn()))
                _refresh(r);
        }));
    subs->push_back(
        registry.listen(serverCapsProvider,
                        [r](const std::optional<QSet<QString>>& prev, const QSet<QString>& next) {
                            const QString cap = QStringLiteral("stream.v1");
                            if (next.contains(cap) && !(prev && prev->contains(cap)))
                                _refresh(r);
                        }));
    return subs;
}

} // namespace ombla
