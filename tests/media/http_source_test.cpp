// A clip from an HTTP source served on the test's own event loop: opening,
// an exact seek, the chapter read and disposal work over it, and a source
// that closes before the end is an error, not the end.
#include "media_support.h"
#include "support/async_test.h"
#include "support/qt_print.h"
#include "support/range_server.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;
using namespace std::chrono_literals;

namespace {

// The loop's gaps and the dispose time while this runs are figures of the
// release build: bench_player_loop_gap reports them.
TEST(MpvHttp, OpenSeekChaptersAndDisposeOverHttp)
{
    RangeServer server(clip("tracks.mkv"));
    auto p = nullPlayer(server.url());
    ASSERT_TRUE(waitUntil([&] { return p->state().duration > 0ms; }));
    run(p->seek(7s));
    ASSERT_TRUE(waitUntil([&] {
        return !p->state().buffering && std::abs(p->state().position.count() - 7000) <= 40;
    }));
    const auto chapters = run(p->chapters());
    EXPECT_EQ(chapters.size(), 3);
    p->dispose();
    EXPECT_TRUE(p->disposed());
    p.reset();
    EXPECT_GE(server.requests, 1);
}

TEST(MpvHttp, ASourceThatEndsEarlyIsAnErrorNotTheEnd)
{
    const qint64 size = QFile(clip("tracks.mkv")).size();
    RangeServer server(clip("tracks.mkv"), size / 2);
    auto p = nullPlayer(server.url());
    ASSERT_TRUE(waitUntil([&] { return p->state().duration > 0ms; }));
    run(p->play());
    ASSERT_TRUE(waitUntil([&] { return p->state().error.has_value(); }, 20000));
    EXPECT_EQ(*p->state().error, QString("stream_ended_early"));
    EXPECT_FALSE(p->state().completed);
    EXPECT_LT(p->state().position, 8s) << "the real position stays";
}

} // namespace
