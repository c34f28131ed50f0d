/*
 * Computes easing curves that start at 0 and end at 1.
 */
#include "core/easing.h"

#include <cmath>

namespace ombla {

double easeOutCubic(double t)
{
    const double u = 1 - t;
    return 1 - u * u * u;
}

double easeOutBack(double t)
{
    constexpr double s = 1.70158;
    const double u = t - 1;
    return u * u * ((s + 1) * u + s) + 1;
}

double elasticOut(double t)
{
    if (t <= 0)
        return 0;
    // The formula alone would end slightly high, at 1 + 2^-10, so the end is pinned.
    if (t >= 1)
        return 1;
    constexpr double pi = 3.14159265358979323846;
    constexpr double period = 0.4;
    constexpr double shift = period / 4;
    return std::pow(2.0, -10 * t) * std::sin((t - shift) * 2 * pi / period) + 1;
}

double easeInCubic(double t)
{
    return t * t * t;
}

} // namespace ombla
