#pragma once

#include "core/device_info.h"
#include "registry/registry.h"

namespace ombla {

inline const reg::ValueProvider<DeviceInfo> deviceInfoProvider("deviceInfoProvider", [](reg::Ref&) {
    return DeviceInfo{};
});

} // namespace ombla
