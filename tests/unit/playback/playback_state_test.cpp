// The player's state value and the one command with a body of its own.
#include "playback/playback_controller.h"
#include "support/async_test.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace std::chrono_literals;

namespace {

// Checks what PlaybackController does by itself, through a subclass whose player commands do
// nothing except that seek writes down its target. A test puts a state into the recorder, runs the
// inherited skip and reads the one seek that comes out. The other tests cover the state value,
// with its defaults, partial copies and progress, then listeners that are removed during a
// notification or dropped by dispose, and the two ways of comparing track options.
constexpr Millis hms(int h, int m, int s, int ms = 0)
{
    return Millis{((h * 60 + m) * 60 + s) * 1000 + ms};
}

// Records the seeks the interface's skip makes.
class SeekRecorder final : public PlaybackController
{
public:
    QList<Millis> seeks;
    // put fills the state that skip reads its position and duration from. announce goes through
    // set instead, which calls the listeners and emits changed.
    void put(PlaybackState s) { store(std::move(s)); }
    void announce(PlaybackState s) { set(std::move(s)); }
    QQuickItem* buildVideo(const SubtitleStyle&, QQuickItem*) override { return nullptr; }
    QCoro::Task<void> seek(Millis p) override
    {
        seeks << p;
        co_return;
    }
    QCoro::Task<void> play() override { co_return; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> playOrPause() override { co_return; }
    QCoro::Task<void> selectAudio(TrackOption) override { co_return; }
    QCoro::Task<void> selectSubtitle(TrackOption) override { co_return; }
    QCoro::Task<QList<Chapter>> chapters() override { co_return QList<Chapter>{}; }
    QCoro::Task<void> setVolume(double) override { co_return; }
    QCoro::Task<void> toggleMute() override { co_return; }
    QCoro::Task<void> addExternalSubtitle(TrackOption) override { co_return; }
    QCoro::Task<void> setRate(double) override { co_return; }
    void dispose() override { dropListeners(); }
};

TEST(PlaybackSkip, StaysInsideTheMedia)
{
    struct Case
    {
        const char* name;
        Millis position, duration, delta, expected;
    };
    // A target past the end lands one second before it, but a target at or before the end is kept,
    // even inside that last second. For 500 ms of media, one second before the end would be -500
    // ms, so the lower bound of 0 has to win.
    const Case cases[] = {
        {"back past the start", hms(0, 0, 4), hms(2, 0, 0), -10s, 0ms},
        {"forward past the end", hms(1, 59, 50), hms(2, 0, 0), 30s, hms(1, 59, 59)},
        {"inside the last second", hms(1, 59, 59, 400), hms(2, 0, 0), 300ms, hms(1, 59, 59, 700)},
        {"exactly the end", hms(1, 59, 0), hms(2, 0, 0), 60s, hms(2, 0, 0)},
        {"duration unknown: no upper bound", hms(1, 0, 0), 0ms, hms(5, 0, 0), hms(6, 0, 0)},
        {"media shorter than a second", 200ms, 500ms, 10s, 0ms},
    };
    for (const auto& c : cases) {
        SeekRecorder p;
        PlaybackState s;
        s.position = c.position;
        s.duration = c.duration;
        p.put(s);
        test::run(p.skip(c.delta));
        // Stops the test here if no seek was made, since seeks[0] below needs an element.
        ASSERT_EQ(p.seeks.size(), 1) << c.name;
        EXPECT_EQ(p.seeks[0].count(), c.expected.count()) << c.name;
    }
}

TEST(PlaybackState, StartValuesCopyAndProgress)
{
    const PlaybackState start;
    EXPECT_EQ(start.volume, 100);
    ASSERT_EQ(start.subtitleTracks.size(), 1);
    EXPECT_TRUE(start.subtitleTracks[0].sameAs(TrackOption::off()));
    EXPECT_EQ(start.subtitleId, QString("no"));
    EXPECT_FALSE(start.audioId);

    // copyWith takes a set of optional fields, so the ids and the error can be given here without
    // repeating the rest of the state.
    const auto withError = start.copyWith({.playing = true, .audioId = "2", .error = "boom"});
    EXPECT_TRUE(withError.playing);
    // Fields left out keep their value: copy cannot clear error or ids.
    const auto later = withError.copyWith({.position = 5s});
    EXPECT_EQ(later.error, QString("boom"));
    EXPECT_EQ(later.audioId, QString("2"));
    EXPECT_EQ(later.subtitleId, QString("no"));
    EXPECT_TRUE(later.playing);

    struct Case
    {
        Millis position, duration;
        double progress;
    };
    // The members are filled by position, so PlaybackState must keep position first and duration
    // second. An unknown duration gives 0 instead of a division by zero, and the result is held
    // between 0 and 1: 9 s of 4 s gives 1.
    for (const auto& c : {Case{5s, 0ms, 0}, Case{5s, Millis{0}, 0}, Case{1s, 4s, 0.25},
                          Case{9s, 4s, 1}, Case{-1s, 4s, 0}})
        EXPECT_DOUBLE_EQ((PlaybackState{c.position, c.duration}.progress()), c.progress);
}

TEST(PlaybackListeners, RemovalDuringNotificationAndDispose)
{
    SeekRecorder p;
    int a = 0, b = 0, emitted = 0;
    PlaybackController::ListenerId idB = 0;
    QObject::connect(&p, &PlaybackController::changed, [&] { ++emitted; });
    // The lambda captures idB by reference because b is registered afterwards; its id is filled in
    // before announce runs. The test also needs listeners called in the order they were added, or
    // b would count once before its removal.
    p.addListener([&] {
        ++a;
        p.removeListener(idB); // b is not called once removed
    });
    idB = p.addListener([&] { ++b; });
    p.announce(PlaybackState{});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(emitted, 1);
    p.dispose();
    p.announce(PlaybackState{});
    EXPECT_EQ(a, 1) << "dispose drops the listeners";
}

TEST(TrackOptionEquality, ById)
{
    const TrackOption x{"3", "English", TrackKind::embedded, "en"};
    // Differs from x in every field but the id, so == must look at the id alone, while sameAs must
    // see the rest.
    const TrackOption y{"3", "Deutsch", TrackKind::external, "de", "/a", true, true};
    EXPECT_EQ(x, y);
    EXPECT_FALSE(x.sameAs(y));
    EXPECT_NE(x, TrackOption::off());
}

} // namespace
