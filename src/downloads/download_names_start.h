#pragma once

#include "downloads/download_engine.h"
#include "downloads/download_names_migration.h"
#include "registry/registry.h"

namespace ombla {

// Builds the download engine early, so it reloads its saved jobs and
// resumes them before any screen asks.
inline void startDownloadEngine(reg::Registry& registry)
{
    registry.read(engineProvider);
}

} // namespace ombla
