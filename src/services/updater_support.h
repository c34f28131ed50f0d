#pragma once

// What the sign-in and settings pages need to know of the app updater
// before it exists in full: whether it can update this installation.

namespace ombla {

struct Updater
{
    // True when this build has an update feed and this platform's installer
    // can update this installation; Linux installations are updated by the
    // system's packages.
    static bool supported();
};

} // namespace ombla
