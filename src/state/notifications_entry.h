#pragma once

#include "core/notifications.h"
#include "registry/registry.h"

#include <memory>

namespace ombla {

inline const reg::ValueProvider<std::shared_ptr<AppNotifications>>
    notificationsProvider("notificationsProvider",
                          [](reg::Ref&) -> std::shared_ptr<AppNotifications> {
                              return std::make_shared<LocalAppNotifications>();
                          });

} // namespace ombla
