// The transfer rate of a run over its last 5 s, on the virtual clock.

#include "core/scheduler.h"
#include "downloads/speed_meter.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

TEST(SpeedMeter, WindowAndShortestSpan)
{
    // The virtual clock must be in place before the meter takes its first sample, or that sample
    // would carry real time.
    ScopedVirtualScheduler clock;
    SpeedMeter meter;
    EXPECT_EQ(meter.bytesPerSecond(), 0.0) << "nothing measured yet";
    meter.add(1000);
    struct Step
    {
        qint64 atMs;
        qint64 addBytes;
        double expected;
        const char* why;
    };
    // Rate is bytes in the window over the span: 1000 / 0.25 s = 4000, 2000 / 5 s = 400. At 5000
    // the sample from 0 still counts; at 6000 only the second remains, 1000 / 5 s = 200.
    const Step steps[] = {
        {100, 0, 4000.0, "a young run counts 250 ms at least"},
        {1000, 1000, 2000.0, "2000 bytes since the first sample, 1 s ago"},
        {5000, 0, 400.0, "the span stops growing at 5 s"},
        {6000, 0, 200.0, "the first sample has left the window"},
        {6001, 0, 0.0, "no sample left"},
    };
    for (const Step& s : steps) {
        // atMs is an absolute time, so the clock moves by the difference from where it stands.
        clock->advance(s.atMs - clock->monotonicMs());
        if (s.addBytes)
            meter.add(s.addBytes);
        EXPECT_DOUBLE_EQ(meter.bytesPerSecond(), s.expected) << s.why;
    }
}

} // namespace
} // namespace ombla
