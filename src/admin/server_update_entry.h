#pragma once

#include "api/models/update_models.h"
#include "registry/registry.h"

namespace ombla {

// The server's own update status for the Updates page. Released when
// nothing watches it; the page's writes and the restart watch mark it stale.
QCoro::Task<models::ServerUpdateStatus> loadServerUpdate(reg::Ref ref);
extern const reg::AsyncProvider<models::ServerUpdateStatus> serverUpdateProvider;

} // namespace ombla
