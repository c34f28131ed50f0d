/*
 * Declares the shared entry through which code reaches the app's notifications.
 */
#pragma once

#include "core/notifications.h"
#include "registry/registry.h"

#include <memory>

namespace ombla {

extern const reg::ValueProvider<std::shared_ptr<AppNotifications>> notificationsProvider;

} // namespace ombla
