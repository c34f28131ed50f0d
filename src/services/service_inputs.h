#pragma once

#include "api/ombla_api.h"
#include "core/json.h"
#include "registry/registry.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace ombla {

// What the live channel, the server clock and the compatibility check read
// from sign-in and the API client, as entries of their own so tests can set
// them without a whole sign-in.

// The sign-in token; signed in means present.
inline const reg::ValueProvider<std::optional<QString>>
    serviceTokenProvider("serviceTokenProvider",
                         [](reg::Ref&) -> std::optional<QString> { return std::nullopt; });

// The API of the configured server, read again for every request.
inline const reg::ValueProvider<std::shared_ptr<OmblaApi>>
    serviceApiProvider("serviceApiProvider", [](reg::Ref&) -> std::shared_ptr<OmblaApi> {
        throw std::logic_error("serviceApiProvider must be overridden");
    });

// The latest raw answer of the signed-in user's refresh, or none.
inline const reg::ValueProvider<std::optional<Json>>
    serviceMeAnswerProvider("serviceMeAnswerProvider",
                            [](reg::Ref&) -> std::optional<Json> { return std::nullopt; });

} // namespace ombla
