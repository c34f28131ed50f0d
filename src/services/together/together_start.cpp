/*
 * Reads three providers in turn for the sake of building what they hold, and drops the values they
 * return.
 */
#include "services/together/together_start.h"

#include "services/together/group_control.h"
#include "services/together/session_requests.h"
#include "services/together/together_controller.h"

namespace ombla {

void startTogether(reg::Registry& registry)
{
    registry.read(togetherProvider);
    registry.read(groupControlProvider);
    registry.read(sessionRequestsProvider);
}

} // namespace ombla
