#pragma once

#include "api/models/circle_models.h"
#include "registry/registry.h"
#include "services/circles.h"
#include "services/people_entries.h"

namespace ombla {

// The group every scoped social request is about. The people feature
// derives it from the chosen circle or the picked people; until then it
// is the default scope.
inline const reg::ValueProvider<models::GroupScope>
    groupScopeProvider("groupScopeProvider", [](reg::Ref&) { return models::GroupScope{}; });

} // namespace ombla
