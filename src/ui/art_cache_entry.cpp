#include "ui/art_cache_entry.h"

#include "account/api_entries.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

namespace ombla {

std::shared_ptr<DiskArtCache> buildArtCache(reg::Ref& ref)
{
    // Read, not watched: the cache is made once and never replaced, and it
    // asks for the home server on every load instead.
    DiskArtCache::Options options;
    options.client = ref.read(httpClientProvider);
    options.folder = ref.read(appPathsProvider).artCacheDir();
    reg::Registry* registry = &ref.registry();
    options.homeServerUrl = [registry]() { return registry->read(prefsProvider).serverUrl; };
    auto cache = std::make_shared<DiskArtCache>(std::move(options));
    DiskArtCache::setInstance(cache.get());
    ref.onDispose([raw = cache.get()]() {
        if (DiskArtCache::instance() == raw)
            DiskArtCache::setInstance(nullptr);
    });
    return cache;
}

} // namespace ombla
