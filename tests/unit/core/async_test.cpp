/*
 * Starts two detached coroutines on a virtual clock, one that throws and one that is cancelled,
 * and checks that the throw alone becomes a log record. The clock is moved by hand, but the log
 * delivers through the real event loop, so the test drives the scheduler first and then waits for
 * events.
 */
#include "core/app_log.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ombla;

namespace {

QCoro::Task<int> failsAfterSleep()
{
    co_await ombla::sleep(10);
    throw std::runtime_error("disk full");
}

QCoro::Task<void> cancelledWork(CancelToken token)
{
    co_await ombla::sleep(10'000, token);
}

TEST(Detach, EscapedFailureReachesTheLogAtWarnAndCancelIsQuiet)
{
    ScopedVirtualScheduler clock;
    std::vector<LogRecord> seen;
    auto conn = QObject::connect(&appLog(), &AppLog::changes,
                                 [&](const LogRecord& r) { seen.push_back(r); });

    detach(failsAfterSleep(), QStringLiteral("downloads"));
    CancelToken token;
    detach(cancelledWork(token), QStringLiteral("telemetry"));
    clock->advance(10);
    // At 10 ms the long sleep still has 9990 ms to go, so the cancel is what ends it.
    token.cancel();

    // The log announces records after log() returns; let the loop deliver.
    QElapsedTimer t;
    t.start();
    while (seen.empty() && t.elapsed() < 2000)
        ombla::test::waitForEvents(10);
    // One more pass, so that a second record already queued is counted by the size check below.
    QCoreApplication::processEvents();
    QObject::disconnect(conn);

    ASSERT_EQ(seen.size(), 1u) << "only the real failure is logged, not the cancel";
    EXPECT_EQ(seen[0].level, LogLevel::Warn);
    EXPECT_EQ(seen[0].component, QStringLiteral("downloads"));
    EXPECT_EQ(seen[0].fields["error"], "disk full");
}

} // namespace
