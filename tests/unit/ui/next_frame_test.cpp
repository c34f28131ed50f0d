#include "core/next_frame.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Frames swapped faster than the event loop turns queue one call each:
// the work still runs once, since it may resume a coroutine.
TEST(NextFrame, TwoSwappedFramesRunTheWorkOnce)
{
    QQuickWindow window;
    window.resize(64, 64);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    setFrameWindow(&window);
    int runs = 0;
    afterNextFrame([&runs]() { ++runs; });
    Q_EMIT window.frameSwapped();
    Q_EMIT window.frameSwapped();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
    // The second queued call is delivered with the first one's turn or the next.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    setFrameWindow(nullptr);
}

} // namespace
