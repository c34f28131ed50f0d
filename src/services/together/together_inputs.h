#pragma once

// What the watch-together services read from sign-in and the server clock,
// each an entry of its own so tests set them without a whole sign-in.

#include "account/auth_controller.h"
#include "registry/registry.h"
#include "services/clock_sync.h"

#include <functional>
#include <optional>

namespace ombla {

// The signed-in user's id; none while nobody is signed in or the user
// record has not arrived yet.
inline const reg::ValueProvider<std::optional<qint64>>
    togetherUserIdProvider("togetherUserIdProvider", [](reg::Ref& ref) {
        return ref.watch(authProvider, [](const AuthState& s) {
            return s.user ? std::optional<qint64>(s.user->id) : std::nullopt;
        });
    });

// The estimated server time in milliseconds, read at each call.
inline const reg::ValueProvider<std::function<qint64()>>
    togetherServerNowProvider("togetherServerNowProvider", [](reg::Ref& ref) {
        std::weak_ptr<ClockSync> clock = ref.watch(clockSyncProvider);
        return std::function<qint64()>([clock]() -> qint64 {
            const auto c = clock.lock();
            return c ? c->serverNow() : 0;
        });
    });

} // namespace ombla
