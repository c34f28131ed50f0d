/*
 * Declares the shared entry for the uninstaller's host, by default the real one.
 */
#pragma once

#include "core/uninstaller.h"
#include "registry/registry.h"

namespace ombla {

extern const reg::ValueProvider<UninstallHost> uninstallHostProvider;

} // namespace ombla
