// The sync over a scripted player on the virtual clock, with the server's
// clock running 37 s ahead of the local one.

#include "api/api_exception.h"
#include "core/mono_clock.h"
#include "playback/together_sync.h"
#include "sync_player.h"

#include <gtest/gtest.h>

#include <exception>

namespace ombla::test {
namespace {

using models::SessionStatus;
using models::TogetherSession;

// Added to every server time in SyncRig, so any mix-up of local and server time shows as a 37 s
// error and not as a small drift.
constexpr qint64 kSkewMs = 37'000;

struct Sent
{
    std::string action;
    double positionS;
};

// Connects a TogetherSync to the scripted player and records what leaves it: control calls,
// position reports, redraws and log events. Tests feed it snapshots from snap() and then advance
// the clock.
struct SyncRig
{
    ScopedVirtualScheduler clock;
    SyncPlayer player;
    std::vector<Sent> sent;
    std::vector<double> reports;
    int redraws = 0;
    // How the next control calls end: after a virtual delay, perhaps failing.
    qint64 answerDelayMs = 0;
    std::exception_ptr answerFailure;
    // Read only in make(), so a test that sets it must call make() afterwards.
    std::optional<StreamHooks> stream;
    // Looked up on each call, so it can be set after the sync is built. Unset means that every
    // position is playable.
    std::function<bool(double)> fileCanPlayAt;
    std::vector<std::pair<QString, Json>> log;
    // Initialised before the constructor body runs, so it holds the sink that was active before
    // this rig.
    SyncLogSink saved = syncLogSink();
    std::unique_ptr<TogetherSync> sync;

    explicit SyncRig(bool build = true)
    {
        syncLogSink() = [this](const QString& e, const Json& f) { log.emplace_back(e, f); };
        // One hour, 3'600'000 ms; the upper limit of seeks in the tests follows from it.
        player.change({.duration = Millis(3'600'000)});
        if (build)
            make();
    }
    ~SyncRig()
    {
        // The sync goes first, while the player and the recording sink it uses are still in place.
        sync.reset();
        syncLogSink() = saved;
    }

    static QCoro::Task<void> answer(qint64 delayMs, std::exception_ptr failure)
    {
        if (delayMs > 0)
            co_await sleep(delayMs);
        if (failure)
            std::rethrow_exception(failure);
    }

    // May be called again to apply new stream hooks. The new sync is built before the old one is
    // released, so both hold the same player for a moment.
    void make()
    {
        VirtualScheduler* vs = &*clock;
        TogetherSync::Hooks h;
        h.serverNow = [vs]() { return vs->wallMs() + kSkewMs; };
        h.sendControl = [this](QString action, double pos) {
            sent.push_back({action.toStdString(), pos});
            // Delay and failure are copied when the call is made; changing the fields later
            // affects only later calls.
            return answer(answerDelayMs, answerFailure);
        };
        h.reportPosition = [this](double pos) {
            reports.push_back(pos);
            return answer(0, nullptr);
        };
        h.onChanged = [this]() { ++redraws; };
        h.fileCanPlayAt = [this](double s) { return !fileCanPlayAt || fileCanPlayAt(s); };
        h.resyncClock = []() { return answer(0, nullptr); };
        h.stream = stream;
        sync = std::make_unique<TogetherSync>(&player, std::move(h));
    }
    qint64 serverNow() { return clock->wallMs() + kSkewMs; }
    TogetherSession snap(qint64 seq, bool playing, double pos, qint64 inMs,
                         const char* lastAction = "play")
    {
        TogetherSession s;
        s.id = QStringLiteral("S");
        s.seq = seq;
        s.status = playing ? SessionStatus::playing : SessionStatus::paused;
        s.playing = playing;
        s.positionS = pos;
        // The moment is given in server time relative to now: with a local wall time W and inMs
        // 3000 it is W + 37'000 + 3000. Zero means due at once.
        s.atMs = serverNow() + inMs;
        s.lastAction = models::LastAction{{}, QString::fromLatin1(lastAction)};
        return s;
    }
    int count(const char* event) const
    {
        int n = 0;
        for (const auto& [e, f] : log)
            n += e == QLatin1String(event);
        return n;
    }
    int sentOf(const char* action) const
    {
        int n = 0;
        for (const Sent& s : sent)
            n += s.action == action;
        return n;
    }
};

// Snapshots are ordered by seq: after 5, a 4 is ignored and another 5 is accepted. Until arm() the
// session is only recorded and the player left alone.
TEST(TogetherSyncApply, SeqGateAndArming)
{
    SyncRig rig;
    auto& sync = *rig.sync;
    sync.apply(rig.snap(5, true, 10, 0));
    EXPECT_EQ(rig.count("clock-update"), 1);
    EXPECT_TRUE(rig.player.commands.empty()) << "apply before arm only records";
    const int redraws = rig.redraws;
    sync.apply(rig.snap(4, false, 99, 0));
    EXPECT_EQ(rig.redraws, redraws) << "a lower seq is dropped without a redraw";
    EXPECT_TRUE(sync.session()->playing);
    sync.apply(rig.snap(5, true, 10, 0));
    EXPECT_EQ(rig.redraws, redraws + 1) << "an equal seq is taken";

    // Puts the player where the session expects it before arming.
    rig.player.at(10);
    sync.arm();
    EXPECT_EQ(rig.player.plays, 1);
    EXPECT_EQ(rig.count("arm"), 1);
    // Arming twice has no further effect, hence still one log entry.
    sync.arm();
    EXPECT_EQ(rig.count("arm"), 1);
}

TEST(TogetherSyncApply, ParticipantsOnlyChangeKeepsTheClock)
{
    SyncRig rig;
    // A constant lead of 5 s, with every position reported as ready, makes the stream policy ask
    // for a stall without a rejoin wait. The rig has already built a sync, so make() is needed to
    // pass the hooks on.
    rig.stream = StreamHooks{[](double) { return 5.0; }, [](double) { return true; }, 3600};
    rig.make();
    auto& sync = *rig.sync;
    TogetherSession s = rig.snap(1, true, 10, 0);
    sync.start();
    sync.apply(s);
    rig.player.at(10);
    sync.arm();
    rig.clock->advance(1000); // lead 5 s: a pre-stall
    EXPECT_EQ(rig.sentOf("stall"), 1);
    rig.player.clear();
    // A copy keeps the same position and moment. A fresh snap() would stamp a later time and so
    // count as a clock change.
    TogetherSession more = s;
    more.seq = 2;
    more.participants.push_back(models::Participant{});
    const int updates = rig.count("clock-update");
    sync.apply(more);
    EXPECT_EQ(rig.count("clock-update"), updates);
    EXPECT_TRUE(rig.player.commands.empty());
    rig.clock->advance(1000);
    // A second stall here would mean that the participants' snapshot had reset the policy.
    EXPECT_EQ(rig.sentOf("stall"), 1) << "the stream policy stays stalled";
}

TEST(TogetherSyncSchedule, TimedStartsAndPauses)
{
    struct Case
    {
        const char* name;
        bool playing;
        qint64 inMs;
        // Where the player stands when the snapshot arrives; the session's position is 10 in every
        // case.
        double local;
        // Expected right after the snapshot, then after inMs.
        std::vector<std::string> atOnce;
        std::vector<std::string> later;
        // All seeks of the case, both at once and later.
        std::vector<double> seeks;
    };
    // The cases sit on both sides of the seek limits. A countdown tolerates 0.04 s but corrects 2
    // s before it starts; a start already due tolerates 0.25 s and seeks at 0.26 s. A future pause
    // sends nothing until its moment, then pauses and seeks to the exact position.
    const Case cases[] = {
        {"countdown, already in place", true, 3000, 10.04, {"pause", "rate"}, {"rate", "play"}, {}},
        {"countdown seeks first",
         true,
         3000,
         12,
         {"pause", "rate", "seek"},
         {"rate", "play"},
         {10}},
        {"passed start, 0.25 s off seeks nothing", true, -0, 10.25, {"rate", "play"}, {}, {}},
        {"passed start, 0.26 s off seeks", true, 0, 10.26, {"seek", "rate", "play"}, {}, {10}},
        {"pause in the future waits", false, 2000, 11, {}, {"pause", "rate", "seek"}, {10}},
        {"pause due now", false, 0, 11, {"pause", "rate", "seek"}, {}, {10}},
    };
    for (const Case& c : cases) {
        SyncRig rig;
        rig.player.at(c.local);
        rig.sync->arm();
        // Removes what arming did, so the lists below hold the snapshot's effects alone.
        rig.player.clear();
        rig.sync->apply(rig.snap(1, c.playing, 10, c.inMs));
        EXPECT_EQ(rig.player.commands, c.atOnce) << c.name;
        const auto seeksAtOnce = rig.player.seeks;
        // Only the commands are cleared; the seeks keep adding up for the final comparison.
        rig.player.commands.clear();
        rig.clock->advance(std::max<qint64>(c.inMs, 0));
        EXPECT_EQ(rig.player.commands, c.later) << c.name;
        EXPECT_EQ(rig.player.seeks, c.seeks) << c.name;
        if (c.playing && c.inMs > 0) {
            EXPECT_EQ(rig.log[rig.log.size() - 1].first, QStringLiteral("play")) << c.name;
        }
        (void)seeksAtOnce;
    }
}

TEST(TogetherSyncSchedule, CountdownLogsAndStartsAtTheExpectedPosition)
{
    SyncRig rig;
    rig.player.at(0);
    // start() is needed for the work done on each tick, such as the position reports checked
    // below; the timed start alone does not need it, as the table test above shows.
    rig.sync->start();
    rig.sync->arm();
    rig.sync->apply(rig.snap(1, true, 10, 3000));
    bool seen = false;
    for (const auto& [e, f] : rig.log)
        if (e == u"countdown") {
            // The wait has to be worked out in server time. Against the local clock the same
            // moment would be 40'000 ms away and not 3000.
            EXPECT_EQ(f, (Json{{"to_pos_s", 10.0}, {"in_ms", 3000}}));
            seen = true;
        }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(rig.sync->countingDown());
    // During the countdown no drift samples are taken, and the reports
    // still go out every 10 ticks.
    rig.clock->advance(2999);
    // One millisecond before the moment nothing has started; the next millisecond starts it.
    EXPECT_EQ(rig.player.plays, 0);
    EXPECT_FALSE(rig.sync->drift().drift().has_value());
    rig.clock->advance(1);
    EXPECT_EQ(rig.player.plays, 1);
    EXPECT_FALSE(rig.sync->countingDown());

    // A second rig inside the first takes over the log sink. It is destroyed first, so the sinks
    // are put back in the right order.
    SyncRig longer;
    longer.sync->start();
    longer.sync->arm();
    // Fifteen seconds leave room for ten ticks within the countdown, which gives exactly one
    // report.
    longer.sync->apply(longer.snap(1, true, 0, 15'000));
    longer.clock->advance(10'000);
    EXPECT_TRUE(longer.sync->countingDown());
    EXPECT_EQ(longer.reports.size(), 1u);
}

TEST(TogetherSyncStall, ReportedOnceAfterMoreThanOneAndAHalfSeconds)
{
    SyncRig rig;
    rig.sync->start();
    rig.player.at(10);
    rig.sync->arm();
    rig.sync->apply(rig.snap(1, true, 10, 0));
    // The start's settle window is over before buffering starts.
    rig.clock->advance(6000);
    // Places the player on the group's clock, so a position error is not mixed in with the
    // buffering.
    rig.player.at(rig.sync->expectedNow());
    rig.player.buffering(true);
    // Checked every tick: 0, 1000, ... ms into the buffering.
    rig.clock->advance(1000); // stalled since this tick
    rig.clock->advance(1000); // 1000 ms
    EXPECT_EQ(rig.sentOf("stall"), 0);
    rig.clock->advance(1000); // 2000 ms > 1500
    EXPECT_EQ(rig.sentOf("stall"), 1);
    // One long stall is reported once, however many ticks it lasts.
    rig.clock->advance(5000);
    EXPECT_EQ(rig.sentOf("stall"), 1);
    rig.player.buffering(false);
    // A tick without buffering ends the stall, so the next one counts from zero and is reported
    // again.
    rig.clock->advance(1000);
    rig.player.buffering(true);
    rig.clock->advance(3000);
    EXPECT_EQ(rig.sentOf("stall"), 2);
}

TEST(StallDetectorRule, ExactThresholdAndQuiet)
{
    // The detector takes no time argument; it measures on the scheduler installed here.
    ScopedVirtualScheduler clock;
    StallDetector d;
    // The first check only starts the count, so it can never report by itself.
    EXPECT_FALSE(d.check(true, true));
    clock->advance(1500);
    EXPECT_FALSE(d.check(true, true)) << "exactly 1500 ms is no stall";
    clock->advance(1);
    EXPECT_TRUE(d.check(true, true));
    // The same stall is not reported twice.
    EXPECT_FALSE(d.check(true, true));
    EXPECT_FALSE(d.check(false, true));
    // Starts a quiet period of 4000 ms: a check at 3999 ms is ignored, and the one at 4000 ms
    // begins a new count, which needs more than 1500 ms again.
    d.quiet();
    clock->advance(3999);
    EXPECT_FALSE(d.check(true, true));
    clock->advance(1);
    EXPECT_FALSE(d.check(true, true)); // counting starts now
    clock->advance(1501);
    EXPECT_TRUE(d.check(true, true));
    EXPECT_FALSE(d.check(true, false)) << "not running clears";
}

TEST(StreamStallPolicyRule, Thresholds)
{
    struct Step
    {
        bool running;
        double lead, remaining;
        StallAction expected;
    };
    // Each inner list runs on one policy. A lead of 7.9 s stalls, unless only 5 s remain, since
    // then the rest is already loaded. Once stalled, a lead of 29 s is not enough and 30 s is.
    // Near the end a lead equal to what remains, 12 of 12, also counts as buffered, even while not
    // running.
    const std::vector<std::vector<Step>> runs = {
        {{true, 7.9, 100, StallAction::stall}, {true, 7.9, 100, StallAction::none}},
        {{true, 7.9, 5, StallAction::none}},
        {{false, 1, 100, StallAction::none}},
        {{true, 7.9, 100, StallAction::stall},
         {true, 29, 100, StallAction::none},
         {true, 30, 100, StallAction::buffered},
         {true, 30, 100, StallAction::none}},
        {{true, 7.9, 100, StallAction::stall}, {false, 12, 12, StallAction::buffered}},
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        // A new policy for each run, because it remembers whether it has stalled.
        StreamStallPolicy p;
        for (const Step& s : runs[i])
            EXPECT_EQ(p.decide(s.running, s.lead, s.remaining), s.expected) << "run " << i;
    }
}

TEST(TogetherSyncRequests, SendsAndLocalPause)
{
    SyncRig rig;
    rig.player.at(3590);
    rig.sync->arm();
    rig.sync->apply(rig.snap(1, true, 3590, 0));
    rig.answerDelayMs = 500;
    // 3590 + 30 would be 3620, past the end of the 3600 s file, so the request is limited to 3599,
    // one second before the end.
    detach(rig.sync->skip(30), QStringLiteral("test"));
    // A negative target is raised to 0.
    detach(rig.sync->seekTo(-4), QStringLiteral("test"));
    rig.clock->advance(500);
    ASSERT_EQ(rig.sent.size(), 2u);
    EXPECT_EQ(rig.sent[0].action, "seek");
    EXPECT_DOUBLE_EQ(rig.sent[0].positionS, 3599);
    EXPECT_DOUBLE_EQ(rig.sent[1].positionS, 0);
    // The two commands are those of the start itself; neither seek request has touched the player,
    // even after its answer.
    EXPECT_TRUE(rig.player.commands.size() == 2) << "a seek waits for the server";

    rig.player.clear();
    detach(rig.sync->togglePlay(), QStringLiteral("test"));
    EXPECT_EQ(rig.player.commands, (std::vector<std::string>{"pause"})) << "before any answer";
    // The group's pause arrives while the pause request is still waiting for its 500 ms answer.
    rig.sync->apply(rig.snap(2, false, 3591, 0, "pause"));
    rig.clock->advance(500);
    // Cleared so that the next entry is the play request.
    rig.sent.clear();
    detach(rig.sync->togglePlay(), QStringLiteral("test"));
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].action, "play");
    EXPECT_DOUBLE_EQ(rig.sent[0].positionS, 3591) << "the session's position, not the local one";
    rig.clock->advance(500);
}

// A pause the server answers with a vote, a refusal or a failure leaves no
// newer snapshot: the player goes back to the group's clock.
TEST(TogetherSyncRequests, PauseWithoutAnAnswerReturnsToTheGroup)
{
    struct Case
    {
        const char* name;
        std::exception_ptr failure;
        // Whether the group's own pause arrives before the answer does.
        bool newerSnapshot;
        bool playingAfter;
    };
    const Case cases[] = {
        {"vote", std::make_exception_ptr(ControlVoted(Json{{"vote", Json{{"id", "v"}}}})), false,
         true},
        {"refused",
         std::make_exception_ptr(
             ApiException(403, QStringLiteral("host_only"), QStringLiteral("x"))),
         false, true},
        {"answered ok but nothing newer", nullptr, false, true},
        {"the group paused", nullptr, true, false},
    };
    for (const Case& c : cases) {
        SyncRig rig;
        rig.player.at(10);
        rig.sync->arm();
        rig.sync->apply(rig.snap(1, true, 10, 0));
        rig.answerDelayMs = 300;
        rig.answerFailure = c.failure;
        // Playing on from 10 for 2 s brings both the player and the group to 12.
        rig.clock->advance(2000);
        bool done = false;
        // The lambda captures nothing and takes pointers as arguments, because these are copied
        // into the coroutine's frame while captures would stay in the lambda. Exceptions are
        // swallowed so that done is set for refusals and votes too.
        auto press = [](TogetherSync* s, bool* d) -> QCoro::Task<void> {
            try {
                co_await s->togglePlay();
            } catch (...) {
            }
            *d = true;
        };
        detach(press(rig.sync.get(), &done), QStringLiteral("test"));
        // The local pause takes effect at once, before the outcome is known.
        EXPECT_FALSE(rig.player.state().playing) << c.name;
        if (c.newerSnapshot)
            rig.sync->apply(rig.snap(2, false, 12, 0, "pause"));
        rig.clock->advance(300);
        EXPECT_TRUE(done) << c.name;
        EXPECT_EQ(rig.player.state().playing, c.playingAfter) << c.name;
        if (c.playingAfter) {
            // The group's clock ran on during the 300 ms wait: 10 + 2 + 0.3 = 12.3. The paused
            // player stood at 12, so resuming without catching up would fail here.
            EXPECT_NEAR(rig.player.positionS(), 12.3, 0.01) << c.name;
        }
    }
}

// A recording scheduler: the virtual clock, plus the longest wait asked.
class WidestWait final : public Scheduler
{
public:
    VirtualScheduler inner;
    qint64 widest = 0;
    qint64 monotonicMs() const override { return inner.monotonicMs(); }
    qint64 wallUs() const override { return inner.wallUs(); }
    TimerId singleShot(qint64 ms, std::function<void()> fn) override
    {
        // Only single shots are measured; periodic timers pass through unrecorded.
        widest = std::max(widest, ms);
        return inner.singleShot(ms, std::move(fn));
    }
    TimerId periodic(qint64 ms, std::function<void()> fn) override
    {
        return inner.periodic(ms, std::move(fn));
    }
    void cancel(TimerId id) override { inner.cancel(id); }
    bool isActive(TimerId id) const override { return inner.isActive(id); }
};

TEST(TogetherSyncSchedule, FarMomentsAreReachedInLegs)
{
    WidestWait wide;
    Scheduler* previous = &Scheduler::instance();
    // Installed before the player and the sync exist, so the timers they set go through the
    // recorder.
    Scheduler::setInstance(&wide);
    {
        // The inner block destroys the sync and the player while their scheduler is still
        // installed.
        SyncPlayer player;
        VirtualScheduler* vs = &wide.inner;
        TogetherSync::Hooks h;
        h.serverNow = [vs]() { return vs->wallMs(); };
        h.sendControl = [](QString, double) { return SyncRig::answer(0, nullptr); };
        TogetherSync sync(&player, h);
        sync.arm();
        TogetherSession s;
        s.id = QStringLiteral("S");
        s.status = SessionStatus::paused;
        s.positionS = 42;
        // 10 s more than a single timer may wait, so the sync has to set one full leg and then a
        // second one for the rest.
        const qint64 far = TogetherSync::kMaxTimerMs + 10'000;
        s.atMs = vs->wallMs() + far;
        sync.apply(s);
        EXPECT_LE(wide.widest, TogetherSync::kMaxTimerMs);
        wide.inner.advance(TogetherSync::kMaxTimerMs);
        // The end of the first leg must only set the next timer and not act on the snapshot.
        EXPECT_TRUE(player.seeks.empty()) << "not yet";
        wide.inner.advance(10'000);
        EXPECT_EQ(player.seeks, (std::vector<double>{42}));
        EXPECT_LE(wide.widest, TogetherSync::kMaxTimerMs);
    }
    // The recorder is a local object, so it must not stay installed after the test.
    Scheduler::setInstance(previous);
}

TEST(TogetherSyncStream, RejoinAndSkippedSeeks)
{
    SyncRig rig;
    // The end of the downloaded part, in seconds. The hooks read it by reference, so raising it
    // later acts as a download making progress.
    double readyUpTo = 0;
    rig.stream = StreamHooks{[&](double p) { return std::max(0.0, readyUpTo - p); },
                             [&](double p) { return p <= readyUpTo; }, 3600};
    rig.make();
    rig.sync->start();
    rig.sync->arm();
    // The group is at 100 and nothing is loaded, so the sync waits to rejoin before it plays.
    rig.sync->apply(rig.snap(1, true, 100, 0));
    EXPECT_TRUE(rig.sync->rejoinWait());
    EXPECT_EQ(rig.count("stream-rejoin-wait"), 1);
    rig.clock->advance(3000);
    EXPECT_EQ(rig.sentOf("buffered"), 0);
    // After the next tick the group is at about 104, which leaves a lead of about 96 s, well above
    // the 30 s needed to report "buffered".
    readyUpTo = 200;
    rig.clock->advance(1000);
    EXPECT_FALSE(rig.sync->rejoinWait());
    EXPECT_EQ(rig.sentOf("buffered"), 1);
    EXPECT_TRUE(rig.player.state().playing);

    // A partly downloaded file: a seek past its end waits for data.
    SyncRig partial;
    // Takes effect without another make(), because the hook looks the function up on each call.
    partial.fileCanPlayAt = [](double s) { return s < 50; };
    partial.player.at(10);
    partial.sync->arm();
    partial.sync->apply(partial.snap(1, false, 80, 0, "pause"));
    // The target 80 lies beyond the playable 50 s, so the seek is held back and not sent to a
    // place without data.
    EXPECT_TRUE(partial.sync->waitingForData());
    EXPECT_TRUE(partial.player.seeks.empty());
}

} // namespace
} // namespace ombla::test
