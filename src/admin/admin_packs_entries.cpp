/*
 * Loads the server's packs for the admin page and, after a change, has the entries that show
 * packs, trays or avatar packs read again.
 */
#include "admin/admin_packs_entries.h"

#include "account/api_entries.h"
#include "admin/admin_entries.h"
#include "core/async.h"
#include "services/avatar_packs_entry.h"
#include "services/circles.h"
#include "services/together/packs_entries.h"

namespace ombla {

QCoro::Task<models::PacksCatalog> loadAdminPacks(reg::Ref ref)
{
    const auto api = ref.read(apiProvider);
    auto call = api->packs();
    const Json answer = co_await std::move(call);
    co_return models::PacksCatalog::fromJson(answer);
}

// No lifetime is given, unlike the auto-dispose admin entries, so this one outlives its readers.
const reg::AsyncProvider<models::PacksCatalog> adminPacksProvider("adminPacksProvider",
                                                                  loadAdminPacks);

void refreshPacks(reg::Registry& registry)
{
    registry.invalidate(adminPacksProvider);
    // Starts the catalog's refresh at once and does not wait for it, so it may still be running
    // when this function returns.
    detach(registry.holder(packsProvider).refresh(), QStringLiteral("admin"));
    // Every tray there is: the server-wide one and one per circle (an entry
    // nobody read is not there, and invalidating it does nothing).
    registry.invalidate(trayReactionsProvider(TrayCircle{}));
    // Checked first because the read below would otherwise create the circles entry just to
    // refresh trays.
    if (!registry.contains(circlesProvider))
        return;
    // Without a loaded value the list is empty and no circle's tray is touched.
    const auto circles = registry.read(circlesProvider).value.value_or(QList<models::Circle>{});
    for (const auto& c : circles)
        registry.invalidate(trayReactionsProvider(TrayCircle{c.id}));
}

void refreshAvatarPacks(reg::Registry& registry)
{
    registry.invalidate(adminAvatarPacksProvider);
    registry.invalidate(avatarPacksProvider);
}

} // namespace ombla
