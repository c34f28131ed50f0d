// The entries this header declares, defined once.
#include "services/together/together_inputs.h"

namespace ombla {

const reg::ValueProvider<std::optional<qint64>>
    togetherUserIdProvider("togetherUserIdProvider", [](reg::Ref& ref) {
        // Picks just the id out of the sign-in state.
        return ref.watch(authProvider, [](const AuthState& s) {
            return s.user ? std::optional<qint64>(s.user->id) : std::nullopt;
        });
    });

const reg::ValueProvider<std::function<qint64()>>
    togetherServerNowProvider("togetherServerNowProvider", [](reg::Ref& ref) {
        // Held weakly, so a caller that keeps the function does not keep the clock alive.
        std::weak_ptr<ClockSync> clock = ref.watch(clockSyncProvider);
        return std::function<qint64()>([clock]() -> qint64 {
            const auto c = clock.lock();
            // Gives 0 once the clock is gone; callers must not take that for a real time.
            return c ? c->serverNow() : 0;
        });
    });

} // namespace ombla
