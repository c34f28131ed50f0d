#pragma once

#include "api/models/circle_models.h"
#include "registry/registry.h"
#include "services/people_entries.h"

namespace ombla {

// The group every scoped social request is about. The people feature
// derives it from the chosen circle or the picked people; until then it
// is the default scope.
inline const reg::ValueProvider<models::GroupScope>
    groupScopeProvider("groupScopeProvider", [](reg::Ref&) { return models::GroupScope{}; });

// Whether the recap is about the whole server rather than the current
// group; off until the user turns it on.
class WholeServerSwitch : public reg::StateHolder<bool>
{
public:
    bool build(reg::Ref&) override { return false; }
    void set(bool on)
    {
        if (on != state())
            setState(on);
    }
};
inline const reg::StateProvider<WholeServerSwitch> wholeServerProvider("wholeServerProvider");

} // namespace ombla
