/*
 * Declares the shared entry for disk space readings, chosen by platform.
 */
#pragma once

#include "core/disk_space.h"
#include "registry/registry.h"

#include <memory>

namespace ombla {

extern const reg::ValueProvider<std::shared_ptr<DiskSpaceProvider>> diskSpaceProvider;

} // namespace ombla
