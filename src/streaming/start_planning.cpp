/*
 * Works out how long to download before playback starts. headStart walks the file's curve for the
 * point where the download lags playback most, downloadRestS gives the time to fetch everything
 * left, and planStart weighs one against the other. StartEstimate then smooths successive guesses
 * into a countdown.
 */
#include "streaming/start_planning.h"

#include <algorithm>
#include <cmath>

namespace ombla {

namespace {

qint64 _onDisk(const OnDisk& onDisk, qint64 from, qint64 to)
{
    return onDisk ? onDisk(from, to) : 0;
}

} // namespace

HeadStart headStart(const ByteCurve& curve, double rateBps, double bufferS, double fromS,
                    const OnDisk& onDisk)
{
    const double duration = curve.durationS();
    const double from = std::clamp(fromS, 0.0, std::max(0.0, duration));
    const double remaining = duration - from;
    if (!(remaining > 0))
        return kNoHeadStart;
    const double bytesPerS = rateBps / 8.0;
    if (!(bytesPerS > 0))
        return kNeverStarts;
    const qint64 startByte = curve.byteAt(from);
    const double fileRate = curve.bitrateAt(from, remaining);
    const double buffer = std::min(bufferS, remaining);
    const qint64 bufferEnd = curve.byteAt(from + buffer);
    const double bufferNeed = std::max<double>(
        0, static_cast<double>(bufferEnd - startByte - _onDisk(onDisk, startByte, bufferEnd)));
    const double bufferTime = bufferNeed / bytesPerS;
    // A link at 1.25 times the file's average rate or more skips the checkpoint walk.
    if (rateBps >= 1.25 * fileRate)
        return {bufferTime, true};
    double worst = 0;
    auto points = curve.checkpoints(from);
    while (const auto point = points.next()) {
        const double need =
            std::max<double>(0, static_cast<double>(point->offset - startByte -
                                                    _onDisk(onDisk, startByte, point->offset)));
        // Lateness at this point: bytes due after 100 s of play that take 160 s to fetch are 60 s
        // late.
        worst = std::max(worst, need / bytesPerS - (point->seconds - from));
    }
    // The margin is a tenth of the lag but at least 60 s: 900 becomes 990, 100 becomes 160.
    if (worst > 0)
        return {worst + std::max(0.1 * worst, 60.0), false};
    return {bufferTime, false};
}

double downloadRestS(const ByteCurve& curve, const OnDisk& onDisk, double fromS, double rateBps)
{
    if (!(rateBps > 0))
        return std::numeric_limits<double>::infinity();
    const double from = std::clamp(fromS, 0.0, std::max(0.0, curve.durationS()));
    const qint64 startByte = curve.byteAt(from);
    const qint64 size = curve.sizeBytes();
    const double rest = std::max<double>(
        0, static_cast<double>(size - startByte - _onDisk(onDisk, startByte, size)));
    return rest * 8.0 / rateBps;
}

StartPlan planStart(const ByteCurve& curve, double rateBps, double fromS, bool lan,
                    const OnDisk& onDisk)
{
    if (!(rateBps > 0) || !std::isfinite(rateBps))
        return {};
    const double head = headStart(curve, rateBps, lan ? 10 : 30, fromS, onDisk).seconds;
    if (!std::isfinite(head))
        return {};
    const double rest = downloadRestS(curve, onDisk, fromS, rateBps);
    // Waiting longer than the whole download gains nothing. With head 950 and rest 1000 the wait
    // is 950, and downloading is preferred because 950 reaches 900.
    const double wait = std::min(head, rest);
    return {wait, wait >= 60 && head >= 0.9 * rest};
}

double StartEstimate::update(double raw)
{
    const qint64 now = m_clock();
    if (!m_shownS) {
        m_shownS = raw;
        m_lastMs = now;
        return raw;
    }
    double shown = std::max(0.0, *m_shownS - static_cast<double>(now - m_lastMs) / 1000.0);
    const double tolerance = std::max(15.0, 0.1 * shown);
    // At 300 s shown, a guess must exceed 330 to raise the countdown. The first rise needs no
    // earlier one to have aged.
    if (raw > shown + tolerance && (!m_raisedAtMs || now - *m_raisedAtMs >= 60'000)) {
        shown = raw;
        m_raisedAtMs = now;
    }
    m_shownS = shown;
    m_lastMs = now;
    return shown;
}

} // namespace ombla
