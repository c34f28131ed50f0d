// The TV overlay's scrub on the virtual clock: steps of 10 s inside the
// title, one seek when the key is let go or 650 ms after the last step,
// none after a cancel, and its 4 s hide.
#include "core/scheduler.h"
#include "ui/player/tv_overlay_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombla {
namespace {

struct Overlay
{
    ScopedVirtualScheduler clock{1'767'225'600'000};
    TvOverlayState state;
    qint64 position = 60000, duration = 120000;
    std::vector<qint64> seeks;

    Overlay()
    {
        state.attach(
            [this] {
                return std::pair{position, duration};
            },
            [this](qint64 ms) { seeks.push_back(ms); });
    }
};

TEST(TvOverlay, ScrubStepsCommitOnceAndCancelDropsTheTarget)
{
    {
        Overlay o;
        o.state.scrub(1);
        o.state.scrub(1, true);
        EXPECT_EQ(o.state.targetMs(), 80000);
        o.clock->advance(649);
        EXPECT_TRUE(o.seeks.empty());
        o.state.release();
        EXPECT_EQ(o.seeks, std::vector<qint64>{80000});
        o.clock->advance(1000);
        EXPECT_EQ(o.seeks.size(), 1u) << "the commit timer went with the release";
    }
    {
        Overlay o;
        o.state.scrub(-1);
        o.clock->advance(650);
        EXPECT_EQ(o.seeks, std::vector<qint64>{50000}) << "650 ms after the last step";
        EXPECT_FALSE(o.state.scrubbing());
    }
    {
        Overlay o;
        o.position = 115000;
        o.state.scrub(1);
        EXPECT_EQ(o.state.targetMs(), 119000) << "kept a second before the end";
        o.state.cancelScrub();
        o.clock->advance(5000);
        o.state.release();
        EXPECT_TRUE(o.seeks.empty());
    }
    {
        Overlay o;
        o.position = 4000;
        o.state.scrub(-1);
        EXPECT_EQ(o.state.targetMs(), 0);
        EXPECT_TRUE(o.state.shown());
        o.state.cancelScrub();
        o.clock->advance(4000);
        EXPECT_FALSE(o.state.shown()) << "hidden 4 s after the last step";
        o.state.poke();
        EXPECT_TRUE(o.state.shown());
    }
}

} // namespace
} // namespace ombla
