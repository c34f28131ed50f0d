// The slice meter on a scripted microsecond clock.
#include "streaming/slice_meter.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

struct MeterRig
{
    qint64 now = 1'000'000;
    SliceMeter meter{[this]() { return now; }};
};

TEST(SliceMeter, WholeFileWithinHalfASecondIsOneAverageSlice)
{
    MeterRig r;
    r.meter.start();
    r.now += 100'000;
    EXPECT_FALSE(r.meter.add(500'000));
    r.now += 300'000;
    EXPECT_FALSE(r.meter.add(500'000));
    r.meter.finish();
    ASSERT_EQ(r.meter.slices().size(), 1);
    // 1,000,000 bytes in 0.4 s.
    EXPECT_DOUBLE_EQ(r.meter.slices()[0], 20'000'000);
    EXPECT_EQ(r.meter.totalBytes(), 1'000'000);
}

TEST(SliceMeter, FirstFullSliceIsDroppedAndSlicesStepExactly)
{
    MeterRig r;
    r.meter.start();
    // Slow start, then steady 62,500 B per 0.5 s = 1 Mbit/s.
    r.now += 500'000;
    EXPECT_EQ(r.meter.add(1'000), 16'000.0);
    for (int i = 0; i < 3; ++i) {
        r.now += 500'000;
        EXPECT_EQ(r.meter.add(62'500), 1'000'000.0);
    }
    r.meter.finish();
    EXPECT_EQ(r.meter.slices(), (QList<double>{1e6, 1e6, 1e6}));
    EXPECT_EQ(r.meter.elapsedUs(), 2'000'000);
}

TEST(SliceMeter, PauseOfSeveralSlicesRecordsZeros)
{
    MeterRig r;
    r.meter.start();
    r.now += 500'000;
    r.meter.add(10);    // warm-up
    r.now += 2'100'000; // four slice lengths and a bit
    EXPECT_EQ(r.meter.add(62'500), 0.0);
    // The chunk counts wholly in the first slice it closes; the rest are 0.
    EXPECT_EQ(r.meter.slices(), (QList<double>{1e6, 0, 0, 0}));
}

TEST(SliceMeter, ClosingSliceCountsFrom250ms)
{
    for (qint64 open : {249'999LL, 250'000LL}) {
        MeterRig r;
        r.meter.start();
        for (int i = 0; i < 3; ++i) {
            r.now += 500'000;
            r.meter.add(62'500);
        }
        r.now += open;
        r.meter.add(31'250);
        r.meter.finish();
        if (open == 250'000) {
            ASSERT_EQ(r.meter.slices().size(), 3) << open;
            EXPECT_DOUBLE_EQ(r.meter.slices()[2], 31'250 * 8.0 * 1e6 / 250'000);
        } else {
            EXPECT_EQ(r.meter.slices().size(), 2) << open;
        }
    }
}

TEST(SliceMeter, NothingReceivedGivesNoSlices)
{
    MeterRig r;
    r.meter.start();
    r.now += 3'000'000;
    r.meter.finish();
    EXPECT_TRUE(r.meter.slices().isEmpty());
    // Without start the first bytes start it.
    MeterRig late;
    EXPECT_EQ(late.meter.elapsedUs(), 0);
    late.meter.add(100);
    late.now += 200'000;
    late.meter.add(100);
    late.meter.finish();
    EXPECT_EQ(late.meter.slices(), (QList<double>{200 * 8.0 * 1e6 / 200'000}));
}

} // namespace
