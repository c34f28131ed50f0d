// The run loop's waits on the scheduler's clock: with the network real and
// time virtual, each retry comes exactly when its back-off has passed.

#include "downloads/download_failures.h"
#include "integration/downloads/transfer_rig.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

int headsSeen(TestServer& server, const SyntheticFile& f)
{
    int n = 0;
    for (const Json& r : server.requests(DownloadWorld::pathOf(f)))
        n += r["method"] == "HEAD";
    return n;
}

TEST(DownloadRunLoopClock, EachRetryWaitsItsBackOffAndNoLonger)
{
    DownloadWorld world;
    ScopedVirtualScheduler clock;
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileA).toStdString()},
                            {"method", "HEAD"},
                            {"status", 500},
                            {"sticky", true}});
    TransferRig rig(world);
    // The lower bound of every attempt: 0.5, 1, 2, 4 s.
    rig.backoff = [](int attempt, std::function<double()>) {
        return defaultBackoff(attempt, []() { return 0.0; });
    };
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileA));
    ASSERT_TRUE(waitUntil([&]() { return headsSeen(*world.server, kFileA) == 1; }, 10000));
    ASSERT_TRUE(waitUntil([&]() { return rig.settled(job.id, S::waiting); }, 10000));
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const qint64 wait = qint64(500) << n;
        clock->advance(wait - 1);
        // Real time for a request to reach the server, had one been sent.
        waitUntil([]() { return false; }, 150);
        EXPECT_EQ(headsSeen(*world.server, kFileA), n + 1) << "too early";
        clock->advance(1);
        ASSERT_TRUE(waitUntil([&]() { return headsSeen(*world.server, kFileA) == n + 2; }, 10000));
        ASSERT_TRUE(waitUntil([&]() { return rig.job(job.id).retries == n + 2; }, 10000));
    }
    EXPECT_EQ(rig.count(QStringLiteral("download_retry")), 1) << "one event while waiting";

    rig.stop([&]() { clock->advance(1); });
}

} // namespace
} // namespace ombla::test
