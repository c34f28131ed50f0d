#pragma once

#include "api/models/avatar_pack_models.h"
#include "registry/registry.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace ombla {

// The packs of pictures the administrators added, for the avatar picker:
// none (and nothing fetched) while the avatar-packs flag is off; else the
// server's answer through the account's catalog cache under
// "avatar_packs", packs without a usable picture dropped. Kept for the
// run; fetched again when the flags change or when the entry is
// invalidated (the administration does after changing packs).
QCoro::Task<QList<models::AvatarPack>> loadAvatarPacks(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::AvatarPack>> avatarPacksProvider;

} // namespace ombla
