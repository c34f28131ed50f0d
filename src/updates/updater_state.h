#pragma once

#include "api/models/update_models.h"
#include "registry/registry.h"
#include "updates/update_state.h"

#include <optional>

namespace ombla {

class Updater : public reg::StateHolder<UpdateState>
{
    Q_OBJECT
public:
    // True when this build has an update feed and this platform's installer
    // can update this installation; Linux installations are updated by the
    // system's packages.
    static bool supported();

    UpdateState build(reg::Ref&) override { return {}; }
    void setJustUpdated(std::optional<models::AppRelease> release)
    {
        setState(release ? state().copyWith({.justUpdated = std::move(release)})
                         : state().copyWith({.clearJustUpdated = true}));
    }
    // The just-installed release has been presented; forget it.
    Q_INVOKABLE void dismissJustUpdated()
    {
        if (state().justUpdated)
            setJustUpdated(std::nullopt);
    }
};
inline const reg::StateProvider<Updater> updaterProvider("updaterProvider");

} // namespace ombla
