#pragma once

#include "core/uninstaller.h"
#include "registry/registry.h"

namespace ombla {

inline const reg::ValueProvider<UninstallHost>
    uninstallHostProvider("uninstallHostProvider", [](reg::Ref&) { return UninstallHost::real(); });

} // namespace ombla
