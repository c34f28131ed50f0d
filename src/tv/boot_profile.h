#pragma once

#include "core/app_paths.h"
#include "core/json.h"
#include "registry/registry.h"

#include <QString>

#include <optional>

namespace ombla {

// The account folder to start with: "u" and the cached user's id when
// profiles.json holds that profile and it is not the device's primary
// profile; none otherwise (no user, no numeric id, no such profile).
std::optional<QString> bootProfileKey(const AppPaths& paths, const std::optional<Json>& cachedUser);

// Whether start-up decided to enter TV mode (a switch or the environment).
inline const reg::ValueProvider<bool> tvLaunchProvider("tvLaunchProvider",
                                                       [](reg::Ref&) { return false; });

} // namespace ombla
