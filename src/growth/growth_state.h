#pragma once

#include "registry/registry.h"

#include <QString>

#include <optional>

namespace ombla {

// The app-wide onboarding state. The router reads only where an invite
// brought the user from, set until the welcome screen has been seen.
struct GrowthState
{
    std::optional<QString> welcomeFrom;
    bool operator==(const GrowthState&) const = default;
};

class GrowthNotifier : public reg::StateHolder<GrowthState>
{
    Q_OBJECT
public:
    GrowthState build(reg::Ref&) override { return {}; }
};
inline const reg::StateProvider<GrowthNotifier> growthProvider("growthProvider");

} // namespace ombla
