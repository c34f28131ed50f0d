#pragma once

#include <functional>

namespace ombla {

// Whether the platform asks for fewer animations. Tests and platforms
// without such a setting replace the source; every view that calms down
// reads this one.
bool reduceMotion();
void setReduceMotionSource(std::function<bool()> source);

} // namespace ombla
