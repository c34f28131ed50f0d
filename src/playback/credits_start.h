#pragma once

#include "playback/playback_state.h"

#include <QList>

#include <optional>

namespace ombla {

// Where the credits of a title begin, in seconds: none for anything under
// 20 minutes; else the last chapter in the final quarter (and more than
// 10 s before the end) named as credits or an ending; else a stretch
// before the end of 5 % of the running time, between 2 and 8 minutes.
std::optional<double> creditsStartFor(const QList<Chapter>& chapters, double durationS);

} // namespace ombla
