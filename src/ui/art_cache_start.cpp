/*
 * Reads the artwork cache provider so that its builder publishes the instance.
 */
#include "ui/art_cache_start.h"

#include "ui/art_cache_entry.h"

namespace ombla {

void createArtCache(reg::Registry& registry)
{
    (void)registry.read(artCacheProvider);
}

} // namespace ombla
