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
extern const reg::ValueProvider<std::optional<qint64>> togetherUserIdProvider;

// The estimated server time in milliseconds, read at each call.
extern const reg::ValueProvider<std::function<qint64()>> togetherServerNowProvider;

} // namespace ombla
