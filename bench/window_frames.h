#pragma once

// Frames of a Qt Quick window as the view benchmarks time them: events
// handled, the scene drawn and read back, and the figures they report.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickWindow>

#include "frame_stats.h"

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

} // namespace ombla::bench
