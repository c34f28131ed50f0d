#pragma once

#include "core/disk_space.h"
#include "registry/registry.h"

#include <memory>

namespace ombla {

inline const reg::ValueProvider<std::shared_ptr<DiskSpaceProvider>>
    diskSpaceProvider("diskSpaceProvider", [](reg::Ref&) -> std::shared_ptr<DiskSpaceProvider> {
#ifdef Q_OS_WIN
        return std::make_shared<WindowsDiskSpaceProvider>();
#else
        return std::make_shared<LinuxDiskSpaceProvider>();
#endif
    });

} // namespace ombla
