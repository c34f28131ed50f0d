/*
 * Connects the updater to the rest of the app through providers: its feed, its key, its event
 * sink, its way out of the process and the two conditions that hold it back. The sink and the exit
 * are closures that outlive the build call, so they keep weak pointers and lock them when used.
 * The rule for restarts is a plain function, and the provider only gathers its inputs.
 */
#include "updates/update_entries.h"

#include "core/app_log.h"
#include "downloads/download_engine.h"
#include "state/device_entry.h"
#include "telemetry/telemetry_entries.h"

#include <QCoreApplication>

#ifndef OMBLA_UPDATE_FEED
// A build setting has to include its own quotes, because QStringLiteral accepts only a string
// literal.
#define OMBLA_UPDATE_FEED ""
#endif
#ifndef OMBLA_UPDATE_PUBLIC_KEY
#define OMBLA_UPDATE_PUBLIC_KEY ""
#endif

namespace ombla {

QString configuredUpdateFeed()
{
    return QStringLiteral(OMBLA_UPDATE_FEED);
}

QString configuredUpdatePublicKey()
{
    return QStringLiteral(OMBLA_UPDATE_PUBLIC_KEY);
}

std::shared_ptr<UpdateFeed> buildUpdateFeed(reg::Ref& ref)
{
    return updateFeedFor(configuredUpdateFeed(), ref.watch(updatePolicyProvider),
                         ref.watch(deviceInfoProvider));
}

UpdateEventSink buildUpdateEventSink(reg::Ref& ref)
{
    // The sink doesn't keep the queue alive. An event that arrives after the queue is gone is
    // dropped without an error.
    std::weak_ptr<EventQueue> queue = ref.watch(eventQueueProvider);
    return [queue](const QString& type, const Json& payload) {
        if (const auto q = queue.lock())
            q->add(type, payload);
    };
}

namespace {

// The engine is taken by value, so the coroutine holds it until dispose() has ended or the wait
// has run out. The exit comes last because the wait needs a running event loop. Without an engine
// it exits at once.
QCoro::Task<void> _exitAfterEngine(std::shared_ptr<DownloadEngine> engine)
{
    if (engine) {
        try {
            QCoro::Task<void> stopping = waitAtMost(engine->dispose(), kEngineStopMs);
            co_await std::move(stopping);
        } catch (const std::exception&) {
        }
    }
    QCoreApplication::exit(0);
}

} // namespace

UpdateExit buildUpdateExit(reg::Ref& ref)
{
    std::weak_ptr<DownloadEngine> engine = ref.watch(engineProvider);
    // Locked at the time of the exit, not when the provider is built.
    return [engine]() { return _exitAfterEngine(engine.lock()); };
}

// Together wins over playing: a session with something playing answers "together". The route
// counts by itself, so a /play route blocks even while nothing plays.
std::optional<QString> restartBlockerFor(bool inSession, bool playing, const QString& route)
{
    if (inSession || route.startsWith(QStringLiteral("/together")))
        return QStringLiteral("together");
    if (playing || route.startsWith(QStringLiteral("/play")))
        return QStringLiteral("playing");
    return std::nullopt;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<UpdateFeed>> updateFeedProvider("updateFeedProvider",
                                                                         buildUpdateFeed);

const reg::ValueProvider<QString> updatePublicKeyProvider("updatePublicKeyProvider", [](reg::Ref&) {
    return configuredUpdatePublicKey();
});

const reg::ValueProvider<UpdateEventSink> updateEventSinkProvider("updateEventSinkProvider",
                                                                  buildUpdateEventSink);

const reg::ValueProvider<UpdateExit> updateExitProvider("updateExitProvider", buildUpdateExit);

const reg::ValueProvider<std::optional<QString>>
    restartBlockerProvider("restartBlockerProvider", [](reg::Ref& ref) {
        // The selectors reduce each state to the one bool that the rule needs.
        const bool inSession = ref.watch(
            togetherProvider, [](const TogetherState& s) { return s.session.has_value(); });
        const bool playing = ref.watch(
            nowPlayingProvider, [](const std::optional<NowPlaying>& n) { return n.has_value(); });
        return restartBlockerFor(inSession, playing, ref.watch(routeLocationProvider));
    });

const reg::ValueProvider<bool>
    updateDownloadBusyProvider("updateDownloadBusyProvider", [](reg::Ref& ref) {
        const bool playing = ref.watch(
            nowPlayingProvider, [](const std::optional<NowPlaying>& n) { return n.has_value(); });
        // While something plays the answer is already true, and the downloads aren't looked at.
        return playing || ref.watch(downloadsProvider,
                                    [](const DownloadsState& s) { return s.anyDownloading(); });
    });

} // namespace ombla
