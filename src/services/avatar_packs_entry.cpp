/*
 * Ties the avatar-pack request to the registry: the loader takes the feature flag, the catalog and
 * the API client from it, and the provider hands the parsed list to views.
 */
#include "services/avatar_packs_entry.h"

#include "account/api_entries.h"
#include "api/ombla_api.h"
#include "services/catalog_entries.h"
#include "services/feature_flags.h"

namespace ombla {

QCoro::Task<QList<models::AvatarPack>> loadAvatarPacks(reg::Ref ref)
{
    if (!ref.watch(featureFlagsProvider).avatarPacks())
        co_return QList<models::AvatarPack>{};
    auto catalog = ref.watch(catalogProvider);
    // Read, not watched: the catalog itself watches the client, so a new client already arrives
    // here as a rebuilt catalog.
    auto api = ref.read(apiProvider);
    CatalogRepository::Fetch fetch = [api]() { return api->avatarPacks(); };
    auto pending = catalog->_cached(QStringLiteral("avatar_packs"), std::move(fetch));
    const CatalogRepository::Sourced got = co_await std::move(pending);
    co_return models::parseAvatarPacks(*got.body);
}

} // namespace ombla

namespace ombla {

const reg::AsyncProvider<QList<models::AvatarPack>> avatarPacksProvider("avatarPacksProvider",
                                                                        loadAvatarPacks);

} // namespace ombla
