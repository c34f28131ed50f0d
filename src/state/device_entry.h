/*
 * Declares the shared entry for the device's details, default-constructed unless replaced.
 */
#pragma once

#include "core/device_info.h"
#include "registry/registry.h"

namespace ombla {

extern const reg::ValueProvider<DeviceInfo> deviceInfoProvider;

} // namespace ombla
