#pragma once

#include "core/app_paths.h"
#include "core/json.h"
#include "registry/registry.h"

#include <QString>

#include <optional>

namespace ombla {

// The account folder to start with: the folder name of the cached user's
// profile on serverUrl when profiles.json holds it and it is not the
// device's primary profile; none otherwise (no user, no numeric id, no such
// profile on that server). A folder of that profile named the old way, by
// its key alone, is moved to the new name first.
std::optional<QString> bootProfileKey(const AppPaths& paths, const std::optional<Json>& cachedUser,
                                      const QString& serverUrl);

// Whether start-up decided to enter TV mode (a switch or the environment).
extern const reg::ValueProvider<bool> tvLaunchProvider;

} // namespace ombla
