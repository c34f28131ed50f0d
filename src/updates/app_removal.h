#pragma once

#include "core/uninstaller.h"
#include "registry/registry.h"

#include <memory>

namespace ombla {

// Removal of the app wired to the running app: the server sign-out through
// the API, the stored sign-in through the token store, the download folder
// from the preferences.
std::shared_ptr<Uninstaller> buildUninstaller(reg::Ref& ref);

extern const reg::ValueProvider<std::shared_ptr<Uninstaller>> uninstallerProvider;

} // namespace ombla
