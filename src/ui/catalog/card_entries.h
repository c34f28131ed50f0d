#pragma once

#include "api/models/user_models.h"
#include "registry/registry.h"

#include <optional>

namespace ombla {

// Whether the published shared list holds this title with its all flag
// (everybody in the group wants it); none while no list has arrived.
std::optional<bool> titleAllWant(reg::Ref& ref, qint64 titleId);
extern const reg::ValueFamily<std::optional<bool>, qint64> titleAllWantProvider;

// The watch store's entry for one media file; none when it has none. A
// download button watches only its own file's position.
std::optional<models::WatchState> fileWatchState(reg::Ref& ref, qint64 mediaFileId);
extern const reg::ValueFamily<std::optional<models::WatchState>, qint64> fileWatchStateProvider;

} // namespace ombla
