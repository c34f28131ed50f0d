#include "core/async.h"
#include "core/scheduler.h"
#include "support/async_test.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ombla;

namespace {

TEST(VirtualScheduler, FiresDueTimersInOrderAndKeepsPeriodsExact)
{
    ScopedVirtualScheduler clock;
    std::vector<std::string> fired;
    auto a = Timer::singleShot(
        300, [&] { fired.push_back("a@" + std::to_string(clock->monotonicMs())); });
    auto b = Timer::singleShot(
        100, [&] { fired.push_back("b@" + std::to_string(clock->monotonicMs())); });
    auto tie = Timer::singleShot(
        100, [&] { fired.push_back("tie@" + std::to_string(clock->monotonicMs())); });
    auto p =
        Timer::periodic(250, [&] { fired.push_back("p@" + std::to_string(clock->monotonicMs())); });
    // A timer started by a callback fires within the same advance when due.
    auto chain = Timer::singleShot(200, [&] {
        Scheduler::instance().singleShot(
            50, [&] { fired.push_back("chain@" + std::to_string(clock->monotonicMs())); });
    });
    clock->advance(600);
    EXPECT_EQ(fired, (std::vector<std::string>{"b@100", "tie@100", "p@250", "chain@250", "a@300",
                                               "p@500"}));
    EXPECT_EQ(clock->monotonicMs(), 600);
}

TEST(VirtualScheduler, TimerHandleCancelsOnDestructionAndWallJumpsAlone)
{
    ScopedVirtualScheduler clock(1'000'000);
    int fired = 0;
    {
        auto t = Timer::singleShot(10, [&] { ++fired; });
        EXPECT_TRUE(t.isActive());
    }
    clock->advance(20);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(clock->wallMs(), 1'000'020);
    clock->jumpWall(-3'600'000);
    EXPECT_EQ(clock->wallMs(), 1'000'020 - 3'600'000);
    EXPECT_EQ(clock->monotonicMs(), 20) << "a wall-clock jump leaves monotonic time alone";
}

// Work of one test can hold a timer past that test's virtual clock (an HTTP
// exchange still in flight re-arms its time-out in the next test). The
// handle must then let go without calling into the clock that is gone.
TEST(VirtualScheduler, TimerKeptPastItsSchedulerLetsGoQuietly)
{
    Timer kept;
    {
        ScopedVirtualScheduler clock;
        kept = Timer::singleShot(10, [] {});
        ASSERT_TRUE(kept.isActive());
    }
    EXPECT_FALSE(kept.isActive());
    kept = Timer::singleShot(5'000, [] {});
    EXPECT_TRUE(kept.isActive()) << "the new timer is on the process's own scheduler";
    kept.cancel();
}

QCoro::Task<int> sleeper(int ms, std::vector<int>* order)
{
    co_await ombla::sleep(ms);
    order->push_back(ms);
    co_return ms;
}

QCoro::Task<int> cancellableSleeper(CancelToken token)
{
    co_await ombla::sleep(10'000, token);
    co_return 1;
}

TEST(Sleep, ResumesOnTheVirtualClockAndStopsEarlyOnCancel)
{
    ScopedVirtualScheduler clock;
    std::vector<int> order;
    test::Pending<int> slow(sleeper(45'000, &order));
    test::Pending<int> quick(sleeper(5'000, &order));
    clock->advance(44'999);
    EXPECT_EQ(order, std::vector<int>{5'000});
    EXPECT_FALSE(slow.done);
    clock->advance(1);
    EXPECT_EQ(order, (std::vector<int>{5'000, 45'000}));

    CancelToken token;
    test::Pending<int> cancelled(cancellableSleeper(token));
    clock->advance(100);
    token.cancel();
    ASSERT_TRUE(cancelled.done) << "a cancel resumes the sleeper at once";
    EXPECT_THROW(std::rethrow_exception(cancelled.error), CancelledError);
    EXPECT_EQ(clock->pendingCount(), 0u) << "the cancelled sleep's timer is gone";

    // The form without an exception tells a cancel from the end of the wait.
    CancelToken woken;
    test::Pending<bool> early(ombla::sleepOrCancel(10'000, woken));
    test::Pending<bool> full(ombla::sleepOrCancel(200, CancelToken()));
    clock->advance(100);
    woken.cancel();
    ASSERT_TRUE(early.done);
    EXPECT_FALSE(early.error);
    EXPECT_EQ(early.value, true);
    EXPECT_FALSE(full.done);
    clock->advance(100);
    ASSERT_TRUE(full.done);
    EXPECT_EQ(full.value, false);
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST(Sleep, RealSchedulerResumes)
{
    std::vector<int> order;
    EXPECT_EQ(test::run(sleeper(5, &order)), 5);
}

// QTimer counts in int milliseconds: a wait past that range must neither
// wrap round to a short one nor fire at once.
TEST(QtSchedulerRange, WaitsBeyondTheTimerRangeDoNotFireEarly)
{
    QtScheduler qt;
    bool far = false, farther = false, marker = false;
    const auto a = qt.singleShot((qint64(1) << 32) + 20, [&] { far = true; });
    const auto b = qt.singleShot(QtScheduler::kMaxIntervalMs + 1, [&] { farther = true; });
    qt.singleShot(250, [&] { marker = true; });
    QElapsedTimer t;
    t.start();
    while (!marker && t.elapsed() < 5000)
        ombla::test::waitForEvents(50);
    ASSERT_TRUE(marker);
    EXPECT_FALSE(far);
    EXPECT_FALSE(farther);
    EXPECT_TRUE(qt.isActive(a));
    EXPECT_TRUE(qt.isActive(b));
    qt.cancel(a);
    qt.cancel(b);
}

// A wait of zero runs in its turn among posted events that keep coming (a
// transfer's replies arrive so), also when started from a timer's call, and
// one cancelled before its turn never runs.
TEST(QtSchedulerRange, ZeroWaitsRunAmidPostedEventsAndCancel)
{
    QtScheduler qt;
    constexpr int kChain = 20'000;
    int posted = 0;
    int startedAt = -1;
    int ranAt = -1;
    bool cancelledRan = false;
    std::function<void()> next = [&] {
        if (++posted < kChain)
            QMetaObject::invokeMethod(QCoreApplication::instance(), next, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(QCoreApplication::instance(), next, Qt::QueuedConnection);
    // A timer that fires amid the posted events, as the app's many do.
    QTimer first;
    first.setSingleShot(true);
    QObject::connect(&first, &QTimer::timeout, [&] {
        startedAt = posted;
        const auto dropped = qt.singleShot(0, [&] { cancelledRan = true; });
        qt.singleShot(0, [&] { ranAt = posted; });
        EXPECT_TRUE(qt.isActive(dropped));
        qt.cancel(dropped);
        EXPECT_FALSE(qt.isActive(dropped));
    });
    first.start(0);
    QElapsedTimer t;
    t.start();
    while ((ranAt < 0 || posted < kChain) && t.elapsed() < 20'000)
        ombla::test::waitForEvents(10);
    ASSERT_GE(startedAt, 0);
    ASSERT_GE(ranAt, 0);
    EXPECT_LT(ranAt - startedAt, 10) << "the zero wait waited for the posted events to stop";
    EXPECT_FALSE(cancelledRan);
}

} // namespace
