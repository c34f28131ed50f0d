#include "ui/art_cache_entry.h"

#include "account/api_entries.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

namespace ombla {

namespace {

class CachePrefetcher final : public ArtPrefetcher
{
public:
    explicit CachePrefetcher(std::shared_ptr<DiskArtCache> cache) : m_cache(std::move(cache)) {}
    QCoro::Task<bool> prefetch(QString path, int width) override
    {
        return m_cache->prefetch(std::move(path), width);
    }

private:
    std::shared_ptr<DiskArtCache> m_cache;
};

} // namespace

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

reg::Override artPrefetchOverride()
{
    return reg::overrideWith(artPrefetchProvider,
                             std::function<std::shared_ptr<ArtPrefetcher>(reg::Ref&)>(
                                 [](reg::Ref& ref) -> std::shared_ptr<ArtPrefetcher> {
                                     return std::make_shared<CachePrefetcher>(
                                         ref.read(artCacheProvider));
                                 }));
}

} // namespace ombla
