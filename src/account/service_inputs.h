#pragma once

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "core/json.h"
#include "registry/registry.h"
#include "state/app_entries.h"

#include <QString>

#include <memory>
#include <optional>

namespace ombla {

// What the live channel, the server clock and the compatibility check read
// from sign-in and the API client. Each is an entry of its own so that these
// services depend on exactly the part they use (a new user answer does not
// restart the channel) and tests can set them without a whole sign-in.

// The sign-in token; signed in means present.
extern const reg::ValueProvider<std::optional<QString>> serviceTokenProvider;

// The API of the configured server; read again for every request.
extern const reg::ValueProvider<std::shared_ptr<OmblaApi>> serviceApiProvider;

// The latest raw answer of the signed-in user's refresh, or none.
extern const reg::ValueProvider<std::optional<Json>> serviceMeAnswerProvider;

} // namespace ombla
