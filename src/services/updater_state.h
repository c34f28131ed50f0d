#pragma once

#include "api/models/update_models.h"
#include "registry/registry.h"

#include <optional>

namespace ombla {

// What the self-updater tells the rest of the app. Until the updater is
// built the only fact is the release it has just installed, which nothing
// sets yet.
struct UpdateState
{
    std::optional<models::AppRelease> justUpdated;
    bool operator==(const UpdateState&) const = default;
};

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
        auto next = state();
        next.justUpdated = std::move(release);
        setState(next);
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
