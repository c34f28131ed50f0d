#pragma once

// One look at an address: does a server of ours answer there, and what
// does it say about itself.

#include "api/models/server_info_models.h"
#include "api/ombla_api.h"
#include "core/json.h"

#include <memory>

namespace ombla {

struct ServerFacts
{
    models::ServerInfo info;
    Json answer; // the raw answer, for the compatibility reading
};

// OmblaApi::serverInfo of that address, read as ServerInfo. An answer that
// is not from a server of ours fails with ApiException(200, "not_ombla").
QCoro::Task<ServerFacts> fetchServerFacts(std::shared_ptr<OmblaApi> api, QString url);

} // namespace ombla
