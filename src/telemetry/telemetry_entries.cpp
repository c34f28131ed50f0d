/*
 * Builds the event queue on the account's file and keeps it in step with the sign-in state. The
 * current state is applied once by hand, and a listener then handles later changes. Its batches
 * leave through sendUsageEvents.
 */
#include "telemetry/telemetry_entries.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "telemetry/usage_events.h"

#include <QUrl>

namespace ombla {

QString serverOrigin(const QString& serverUrl)
{
    // An address that yields no origin is used whole, so two such addresses can still be told
    // apart.
    const QString origin = http::originOf(QUrl(serverUrl));
    return origin.isEmpty() ? serverUrl : origin;
}

std::shared_ptr<EventQueue> buildEventQueue(reg::Ref& ref)
{
    const QString path = ref.watch(accountPathsProvider).eventsFile();
    reg::Registry* registry = &ref.registry();
    // The client is read at the moment of sending, so events go to whichever
    // server is signed in then.
    auto queue = std::make_shared<EventQueue>(path, [registry](std::vector<Json> batch) {
        return sendUsageEvents(registry->read(apiProvider), std::move(batch));
    });
    const AuthState auth = ref.read(authProvider);
    queue->setEnabled(auth.signedIn());
    if (auth.signedIn())
        queue->signedIn(serverOrigin(ref.read(prefsProvider).serverUrl));
    else
        queue->signedOut();
    // The listener holds only a weak pointer, so it doesn't keep the queue alive by itself.
    std::weak_ptr<EventQueue> weak = queue;
    ref.listen(authProvider,
               [registry, weak](const std::optional<AuthState>& previous, const AuthState& next) {
                   auto q = weak.lock();
                   if (!q)
                       return;
                   q->setEnabled(next.signedIn());
                   const auto before = previous ? previous->token : std::nullopt;
                   // Compares tokens, so a state change with the same token leaves the ties alone,
                   // while a token replaced without a sign-out between still calls signedIn.
                   if (next.token && before != next.token)
                       q->signedIn(serverOrigin(registry->read(prefsProvider).serverUrl));
                   else if (!next.token && before)
                       q->signedOut();
               });
    ref.onDispose([queue]() { queue->dispose(); });
    return queue;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<EventQueue>> eventQueueProvider("eventQueueProvider",
                                                                         buildEventQueue);

} // namespace ombla
