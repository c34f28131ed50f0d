#pragma once

#include <QString>

#include <optional>

namespace ombla {

// Keeps playback of a file that is still downloading behind its
// downloaded part: the last safe second from the bytes on disk without a
// gap, and the hold and release rule at that edge. A hold starts below 4 s
// of margin and ends only at 30 s (or when the download completes), so
// playback does not stutter on and off at the edge.
class PartialGuard
{
public:
    static constexpr double kHoldBelowS = 4;
    static constexpr double kReleaseAtS = 30;

    explicit PartialGuard(double durationS) : m_durationS(durationS) {}

    double durationS() const { return m_durationS; }
    bool holding() const { return m_holding; }

    double safeEndS(bool complete, qint64 contiguousBytes, qint64 sizeBytes) const;
    // True: hold now; false: release now; none: no change.
    std::optional<bool> check(bool complete, qint64 contiguousBytes, qint64 sizeBytes,
                              double positionS);

private:
    double m_durationS;
    bool m_holding = false;
};

enum class StartPhase { waiting, intro, countdown, done };

// One frame of the start sequence of a timed start.
struct StartFrame
{
    StartPhase phase = StartPhase::waiting;
    // Progress of the intro, 0..1; 0 in the other phases.
    double t = 0;
    // The countdown number (3, 2, 1); 0 outside the countdown.
    int n = 0;

    // "StartPhase.intro t=0.40 n=0"
    QString toString() const;
    bool operator==(const StartFrame&) const = default;
};

// The frame for the milliseconds left before the start.
StartFrame startFrameAt(qint64 msLeft, bool introOn);

} // namespace ombla
