// The entries this header declares, defined once.
#include "state/notifications_entry.h"

namespace ombla {

const reg::ValueProvider<std::shared_ptr<AppNotifications>>
    notificationsProvider("notificationsProvider",
                          [](reg::Ref&) -> std::shared_ptr<AppNotifications> {
                              return std::make_shared<LocalAppNotifications>();
                          });

} // namespace ombla
