#pragma once

// Frames of a Qt Quick window as the view benchmarks time them: events
// handled, the scene drawn and read back, and the figures they report.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace ombla::bench {

// Milliseconds from a change (an event sent, a view made) to the window's
// next frame drawn and read back: what a user waits for after the change.
template <typename Change>
double timeToFrame(QQuickWindow& window, Change&& change)
{
    QElapsedTimer t;
    t.start();
    change();
    const QImage shot = window.grabWindow();
    benchmark::DoNotOptimize(shot.constBits());
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// One frame of the whole window after the pending events, in milliseconds.
inline double drawFrame(QQuickWindow& window)
{
    return timeToFrame(window, [] { QCoreApplication::processEvents(); });
}

// The 95th percentile (0 for none).
inline double p95(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(0.95 * static_cast<double>(v.size() - 1))];
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace ombla::bench
