#pragma once

#include "downloads/download_actions.h"
#include "registry/registry.h"

#include <memory>

namespace ombla {

// The download commands over the engine and the catalog, both read at the
// moment of each call.
std::shared_ptr<DownloadActions> buildDownloadActions(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<DownloadActions>> downloadActionsProvider;

} // namespace ombla
