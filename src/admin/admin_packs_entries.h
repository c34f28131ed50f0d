#pragma once

// The packs page's read of the server's packs, and the refreshes that
// follow every pack, tray and avatar pack change.

#include "api/models/pack_models.h"
#include "registry/registry.h"

#include <qcoro/qcorotask.h>

namespace ombla {

// The server's custom packs as the admin lists show them (GET /api/packs
// without a circle). Kept while nothing reads it, so the page shows the
// last read at once when opened again; read again only when invalidated.
QCoro::Task<models::PacksCatalog> loadAdminPacks(reg::Ref ref);
extern const reg::AsyncProvider<models::PacksCatalog> adminPacksProvider;

// After a pack or tray change: the admin lists, the app-wide catalog (so
// the player, chat and soundboard see the change) and every circle's
// tray are read again.
void refreshPacks(reg::Registry& registry);
// After an avatar pack change: the admin list and the avatar picker's
// packs are read again.
void refreshAvatarPacks(reg::Registry& registry);

} // namespace ombla
