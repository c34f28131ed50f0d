#pragma once

// The countdown of a shared start on app-side clients (support/together_pair.h):
// each client's start sequence in a window of its own, timed by that
// client's own server clock estimate as the player times it, with every
// change of the countdown's face logged against that estimate and the
// wall clock.

#include "support/together_pair.h"

#include <QObject>
#include <QQuickWindow>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QQmlComponent;

namespace ombla::test {

// A client's server clock estimate, as the player hands it to its views.
class CountClock : public QObject
{
    Q_OBJECT
public:
    explicit CountClock(std::shared_ptr<ClockSync> clock) : m_clock(std::move(clock)) {}
    Q_INVOKABLE double serverNow() const { return double(m_clock->serverNow()); }

private:
    std::shared_ptr<ClockSync> m_clock;
};

// The first frame of one face of the countdown: a digit, or 0 for the
// start reached.
struct FaceChange
{
    int n = 0;
    // Milliseconds to the start by the view's own clock reading, at the
    // frame before (NaN when the countdown was not there yet) and at this one.
    double leftBefore = NAN;
    double leftAt = NAN;
    // Right after this frame's animations: the client's server time, and
    // the wall clock then and two frames earlier.
    qint64 serverMs = 0;
    qint64 wallMs = 0;
    qint64 wallTwoBefore = 0;
};

// The player's start sequence with the intro off, for CountScreen.
void loadStartView(QQmlComponent& component);

// A view of one client's start (made from a component with `clock` and
// `target` properties) in a window of its own, timed by that client's
// server clock estimate. Every frame is drawn, as under a playing video,
// and `onFrame` runs after each frame's animations.
class ClockedWindow
{
public:
    ClockedWindow(QQmlComponent& component, TogetherClient& client, qint64 target,
                  std::function<void()> onFrame);
    ~ClockedWindow();
    ClockedWindow(const ClockedWindow&) = delete;
    ClockedWindow& operator=(const ClockedWindow&) = delete;

    bool made() const { return view != nullptr; }

    QQuickWindow window;
    std::unique_ptr<QObject> view;

private:
    CountClock m_clockObject;
};

class CountScreen : public ClockedWindow
{
public:
    CountScreen(QQmlComponent& startView, TogetherClient& client, qint64 target);

    bool reachedStart() const { return m_lastN == 0 && !changes.empty(); }
    // The first frame of face n, or null.
    const FaceChange* change(int n) const;
    // The faces in the order they came.
    std::vector<int> order() const;
    // Whether the countdown's own clock readings came less than 900 ms
    // apart, frame to frame, so that every face had a frame well inside its
    // second. A machine too busy to advance the views that often can let a
    // face pass unseen, and nothing about the countdown can be told then.
    bool framedEveryFace() const { return !m_unseen; }

    std::vector<FaceChange> changes;

private:
    void onFrame();

    std::shared_ptr<ClockSync> m_clock;
    std::array<qint64, 2> m_walls{0, 0};
    int m_lastN = -1;
    double m_lastLeft = NAN;
    bool m_unseen = false;
};

// How far a client's estimate may be from the server's clock: half of what
// its accepted reading's round trip spent outside the server's own delay
// (the server splits that delay evenly around its reading), and 2 ms of
// whole-millisecond rounding.
qint64 estimateBound(const TogetherClient& client, qint64 serverDelayMs);

// The registry the views read while the windows are up.
struct CurrentRegistry
{
    explicit CurrentRegistry(reg::Registry& r) { reg::Registry::setCurrent(&r); }
    ~CurrentRegistry() { reg::Registry::setCurrent(nullptr); }
    CurrentRegistry(const CurrentRegistry&) = delete;
    CurrentRegistry& operator=(const CurrentRegistry&) = delete;
};

} // namespace ombla::test
