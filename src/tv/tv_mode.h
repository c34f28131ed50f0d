#pragma once

#include "registry/registry.h"

namespace ombla {

// Whether TV mode is on now, and whether it was entered by itself at start.
struct TvModeState
{
    Q_GADGET
    Q_PROPERTY(bool active MEMBER active)
    Q_PROPERTY(bool automatic MEMBER automatic)
public:
    bool active = false;
    bool automatic = false;
    bool operator==(const TvModeState&) const = default;
};

// TV mode's state holder. Until the couch interface exists the mode is
// never entered; the router already listens to it.
class TvModeController : public reg::StateHolder<TvModeState>
{
    Q_OBJECT
public:
    TvModeState build(reg::Ref&) override { return {}; }
};
inline const reg::StateProvider<TvModeController> tvModeProvider("tvModeProvider");

// The couch profiles saved on this device; the router only needs to know
// whether there is any.
struct SavedProfiles
{
    int count = 0;
    bool operator==(const SavedProfiles&) const = default;
};

class ProfilesNotifier : public reg::StateHolder<SavedProfiles>
{
    Q_OBJECT
public:
    SavedProfiles build(reg::Ref&) override { return {}; }
};
inline const reg::StateProvider<ProfilesNotifier> profilesProvider("profilesProvider");

} // namespace ombla
