#pragma once

// Whether the home page nudges the user to keep the weekly streak going.
// It follows what it reads (flags, streak, dates, the server's request and
// the fun preferences); no timer re-evaluates it as time passes.

#include "registry/registry.h"

namespace ombla {

bool buildStreakNudge(reg::Ref& ref);
extern const reg::ValueProvider<bool> streakNudgeProvider;

} // namespace ombla
