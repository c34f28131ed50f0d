#pragma once

#include "registry/registry.h"
#include "state/art_prefetch_entry.h"
#include "ui/art_cache.h"

#include <memory>

namespace ombla {

// The process-wide artwork cache over the app's server client and the
// art-cache folder, named by the home server of the server_url preference.
// Reading the entry makes it the instance views load through; start-up
// reads it after the HTTP client and before the first screen.
std::shared_ptr<DiskArtCache> buildArtCache(reg::Ref& ref);

extern const reg::ValueProvider<std::shared_ptr<DiskArtCache>> artCacheProvider;

// Fills artPrefetchProvider with this cache, for the services below the
// views that keep artwork for offline use.
reg::Override artPrefetchOverride();

} // namespace ombla
