/*
 * Builds the artwork cache from registry entries and adapts it to the prefetch interface that
 * services use. The builder publishes the cache as the process-wide instance and withdraws it on
 * disposal. The adapter obtains its cache by reading artCacheProvider, then answers with a yes or
 * no, a file path or the bytes.
 */
#include "ui/art_cache_entry.h"

#include "account/api_entries.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QFileInfo>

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
    QCoro::Task<std::optional<QString>> keptFile(QString path, qint64 maxBytes) override
    {
        // The static coroutine holds its own shared pointer, so the cache outlives the awaited
        // load even if this object is destroyed meanwhile.
        return _keptFile(m_cache, std::move(path), maxBytes);
    }
    QCoro::Task<std::optional<QByteArray>> bytes(QString path, int width) override
    {
        return _bytes(m_cache, std::move(path), width);
    }

private:
    static QCoro::Task<std::optional<QString>> _keptFile(std::shared_ptr<DiskArtCache> cache,
                                                         QString path, qint64 maxBytes)
    {
        try {
            const auto bytes = co_await cache->load(path, std::nullopt);
            // A picture of exactly maxBytes still passes; with a limit of 1000, 1001 bytes gives
            // none.
            if (!bytes || bytes->isEmpty() || bytes->size() > maxBytes)
                co_return std::nullopt;
            const QString file = cache->filePath(path, std::nullopt);
            // Bytes alone do not prove this file exists, since load may have answered from another
            // saved width; the path is empty when refused.
            if (file.isEmpty() || !QFileInfo(file).isFile())
                co_return std::nullopt;
            co_return file;
        } catch (...) {
            co_return std::nullopt;
        }
    }
    static QCoro::Task<std::optional<QByteArray>> _bytes(std::shared_ptr<DiskArtCache> cache,
                                                         QString path, int width)
    {
        try {
            co_return co_await cache->load(path, width);
        } catch (...) {
            co_return std::nullopt;
        }
    }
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
    // Runs on later loads, after this builder has returned, so it captures the registry, which
    // must outlive those calls.
    options.homeServerUrl = [registry]() { return registry->read(prefsProvider).serverUrl; };
    auto cache = std::make_shared<DiskArtCache>(std::move(options));
    DiskArtCache::setInstance(cache.get());
    ref.onDispose([raw = cache.get()]() {
        // The raw pointer is only compared, and a cache that has since taken over as the instance
        // stays registered.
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

namespace ombla {

const reg::ValueProvider<std::shared_ptr<DiskArtCache>> artCacheProvider("artCacheProvider",
                                                                         buildArtCache);

} // namespace ombla
