// MonoClock against a virtual clock whose wall time the test can set
// forward and back, and the sync log's route into the app log.
#include "core/app_log.h"
#include "core/mono_clock.h"
#include "support/qt_print.h"
#include "core/scheduler.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace ombla;

namespace {

constexpr qint64 kStartMs = 1'767'225'600'000;
constexpr qint64 kHourMs = 3'600'000;

TEST(MonoClock, StartsOnWallScaleAndIgnoresWallJumps)
{
    ScopedVirtualScheduler clock{kStartMs};
    clock->advance(5000); // the stopwatch starts with the clock, not with the scheduler
    MonoClock mono;
    EXPECT_EQ(mono.nowMs(), kStartMs + 5000);

    clock->advance(250);
    EXPECT_EQ(mono.jumpMs(), 0); // both clocks moved together

    clock->jumpWall(kHourMs);
    EXPECT_EQ(mono.jumpMs(), kHourMs);
    EXPECT_EQ(mono.jumpMs(), 0); // a jump is reported once
    EXPECT_EQ(mono.nowMs(), kStartMs + 5250);

    // Set back: nowMs keeps the stopwatch's pace and never decreases.
    clock->jumpWall(-2 * kHourMs);
    clock->advance(40);
    EXPECT_EQ(mono.nowMs(), kStartMs + 5290);
    EXPECT_EQ(mono.jumpMs(), -2 * kHourMs);
    EXPECT_EQ(mono.jumpMs(), 0);
}

TEST(MonoClock, WallMillisecondsRoundTowardsNegativeInfinity)
{
    VirtualScheduler clock{0};
    clock.jumpWall(-1); // wall at -1 ms; the stopwatch has not moved
    MonoClock mono{&clock};
    EXPECT_EQ(mono.nowMs(), -1);
}

class SyncLog : public ::testing::Test
{
protected:
    void TearDown() override { syncLogSink() = nullptr; }
};

TEST_F(SyncLog, DefaultSinkDropsEventsAndACustomOneGetsThemUnchanged)
{
    const auto before = appLog().recent().size();
    syncLog(QStringLiteral("stall"));
    EXPECT_EQ(appLog().recent().size(), before);

    QString event;
    Json fields;
    syncLogSink() = [&](const QString& e, const Json& f) {
        event = e;
        fields = f;
    };
    syncLog(QStringLiteral("seek-skipped"), Json{{"token", "kept as given"}, {"at_s", 12}});
    EXPECT_EQ(event, QStringLiteral("seek-skipped"));
    EXPECT_EQ(fields.dump(), R"({"token":"kept as given","at_s":12})");
}

TEST_F(SyncLog, RoutedEventsBecomeDebugRecordsOfComponentSync)
{
    routeSyncLogToAppLog();
    syncLog(QStringLiteral("drift"), Json{{"drift_s", 0.25}, {"rate", 1.02}});
    const LogRecord r = appLog().recent().back();
    EXPECT_EQ(r.level, LogLevel::Debug);
    EXPECT_EQ(r.component, QStringLiteral("sync"));
    EXPECT_EQ(r.msg, QStringLiteral("drift"));
    EXPECT_EQ(r.fields.dump(), R"({"drift_s":0.25,"rate":1.02})");
}

} // namespace
