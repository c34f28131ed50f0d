#pragma once

#include "streaming/container_index.h"

#include <QtGlobal>

#include <functional>
#include <limits>
#include <optional>

namespace ombla {

// How long to download before playing so the player never catches up.
struct HeadStart
{
    double seconds = 0;
    // The link is comfortably faster than the file: only the buffer counts.
    bool steady = true;
    bool operator==(const HeadStart&) const = default;
};
inline constexpr HeadStart kNoHeadStart{0, true};
inline constexpr HeadStart kNeverStarts{std::numeric_limits<double>::infinity(), false};

struct StartPlan
{
    std::optional<double> waitS;
    // The wait is long and nearly as long as downloading everything.
    bool preferDownload = false;
    bool operator==(const StartPlan&) const = default;
};

// Bytes of [fromByte, toByte) already on disk, counted from fromByte.
using OnDisk = std::function<qint64(qint64 fromByte, qint64 toByte)>;

HeadStart headStart(const ByteCurve& curve, double rateBps, double bufferS = 30, double fromS = 0,
                    const OnDisk& onDisk = {});
double downloadRestS(const ByteCurve& curve, const OnDisk& onDisk, double fromS, double rateBps);
StartPlan planStart(const ByteCurve& curve, double rateBps, double fromS = 0, bool lan = false,
                    const OnDisk& onDisk = {});

// A countdown that counts down steadily, ignores lower guesses and rises at
// most once a minute. Its clock is monotonic milliseconds, so a correction
// of the wall clock cannot make the countdown jump.
class StartEstimate
{
public:
    explicit StartEstimate(std::function<qint64()> clockMs) : m_clock(std::move(clockMs)) {}
    double update(double rawSeconds);
    std::optional<double> shownS() const { return m_shownS; }

private:
    std::function<qint64()> m_clock;
    std::optional<double> m_shownS;
    qint64 m_lastMs = 0;
    std::optional<qint64> m_raisedAtMs;
};

} // namespace ombla
