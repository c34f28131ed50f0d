/*
 * Works out how far a partly downloaded file may play and when to hold, and turns the time left
 * before a timed start into a frame to show. Only the hold flag is kept between calls.
 */
#include "playback/partial_guard.h"

#include <algorithm>
#include <cmath>

namespace ombla {

double PartialGuard::safeEndS(bool complete, qint64 contiguousBytes, qint64 sizeBytes) const
{
    if (complete)
        return m_durationS;
    if (sizeBytes <= 0 || !(m_durationS > 0))
        return 0;
    const double fraction = std::clamp(double(contiguousBytes) / double(sizeBytes), 0.0, 1.0);
    if (fraction >= 1)
        return m_durationS;
    // The margin covers a container whose bytes are not spread evenly over
    // its running time, and the player's own read-ahead.
    const double safe = fraction * m_durationS - (0.01 * m_durationS + 15);
    // Half of a 7200 s file gives 3600 - (72 + 15) = 3513 s; early in a download the result is
    // negative and becomes 0.
    return std::clamp(safe, 0.0, m_durationS);
}

std::optional<bool> PartialGuard::check(bool complete, qint64 contiguousBytes, qint64 sizeBytes,
                                        double positionS)
{
    const double margin = safeEndS(complete, contiguousBytes, sizeBytes) - positionS;
    if (!m_holding && !complete && margin < kHoldBelowS) {
        m_holding = true;
        return true;
    }
    if (m_holding && (complete || margin >= kReleaseAtS)) {
        m_holding = false;
        return false;
    }
    return std::nullopt;
}

QString StartFrame::toString() const
{
    // The order must match StartPhase, whose value is the index.
    static const char* const names[] = {"waiting", "intro", "countdown", "done"};
    return QStringLiteral("StartPhase.%1 t=%2 n=%3")
        .arg(QLatin1String(names[int(phase)]))
        .arg(t, 0, 'f', 2)
        .arg(n);
}

StartFrame startFrameAt(qint64 msLeft, bool introOn)
{
    if (msLeft < 1)
        return {StartPhase::done, 0, 0};
    if (msLeft > 3000) {
        if (!introOn)
            return {StartPhase::waiting, 0, 0};
        // Runs from 0 at 7500 ms to 1 at 3000 ms: 5250 ms gives 0.5.
        return {StartPhase::intro, std::clamp((7500.0 - double(msLeft)) / 4500.0, 0.0, 1.0), 0};
    }
    // Rounds up, so 2001 ms still shows 3 and 2000 ms shows 2.
    return {StartPhase::countdown, 0, int((msLeft + 999) / 1000)};
}

} // namespace ombla
