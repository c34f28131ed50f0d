#pragma once

#include "registry/registry.h"
#include "services/people_list.h"

namespace ombla {

// Starts the app-wide people events listener; it lives as long as the registry.
inline void startPeopleEvents(reg::Registry& registry)
{
    registry.holder(peopleEventsProvider);
}

} // namespace ombla
