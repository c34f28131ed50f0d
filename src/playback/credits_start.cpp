/*
 * Estimates where a title's credits begin, preferring a fitting chapter mark to a guess from the
 * running time.
 */
#include "playback/credits_start.h"

#include <algorithm>

namespace ombla {

namespace {

constexpr double kShortestS = 1200;

bool _namesCredits(const QString& title)
{
    const QString t = title.toLower();
    return t.contains(QLatin1String("credit")) || t.contains(QLatin1String("ending")) ||
           t == QLatin1String("end");
}

} // namespace

std::optional<double> creditsStartFor(const QList<Chapter>& chapters, double durationS)
{
    // Written as a negation so that a NaN duration also gives nothing.
    if (!(durationS >= kShortestS))
        return std::nullopt;
    for (auto it = chapters.crbegin(); it != chapters.crend(); ++it) {
        const double s = it->startS;
        if (s >= 0.75 * durationS && s < durationS - 10 && _namesCredits(it->title))
            return s;
    }
    // 1200 s gives 1080, 5400 s gives 5130.
    return durationS - std::clamp(0.05 * durationS, 120.0, 480.0);
}

} // namespace ombla
