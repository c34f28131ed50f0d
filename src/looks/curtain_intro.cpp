/*
 * Works out how the stage curtain stands from two times alone: how long it has been in view and
 * how long remains until the start. One function without state covers opening from closed, waiting
 * tied back, and parting and lifting after the start; CurtainTiming passes its result to the views
 * as a map.
 */
#include "looks/curtain_intro.h"

#include "core/reduce_motion.h"

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

double clamp01(double v)
{
    // NaN (a clock not read yet) counts as the beginning.
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

double easeInOutCubic(double t)
{
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

} // namespace

CurtainFrame curtainFrameAt(bool closedAtFirst, bool reducedMotion, double sinceShownMs,
                            double untilStartMs)
{
    CurtainFrame f;
    if (untilStartMs > 0) {
        if (reducedMotion || !closedAtFirst)
            return f;
        const double t = easeInOutCubic(clamp01(sinceShownMs / 1400));
        // Ends at 1 - 0.7 = 0.3, the value the drapes part from after the start, so the two
        // stretches join without a jump.
        f.closed = 1 - 0.7 * t;
        f.tie = t;
        return f;
    }
    const double c = -untilStartMs;
    if (reducedMotion) {
        f.opacity = 1 - clamp01(c / 400);
        return f;
    }
    const double t = easeInOutCubic(clamp01(c / 1500));
    f.closed = 0.3 * (1 - t);
    f.lift = t;
    // Solid for 1050 ms, then faded over 450: 0.5 at 1275 ms and 0 at 1500, just as the drapes
    // finish.
    f.opacity = c < 1050 ? 1.0 : clamp01(1 - (c - 1050) / 450);
    return f;
}

QVariantMap CurtainTiming::frameAt(bool closedAtFirst, bool reducedMotion, double sinceShownMs,
                                   double untilStartMs) const
{
    const CurtainFrame f = curtainFrameAt(closedAtFirst, reducedMotion, sinceShownMs, untilStartMs);
    return {{QStringLiteral("closed"), f.closed},
            {QStringLiteral("lift"), f.lift},
            {QStringLiteral("opacity"), f.opacity},
            {QStringLiteral("tie"), f.tie}};
}

bool CurtainTiming::reduceMotion() const
{
    return ombla::reduceMotion();
}

} // namespace ombla

#include "moc_curtain_intro.cpp"
