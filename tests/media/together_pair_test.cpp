// Two players watching together against the test server: olive hosts, sam
// is invited, each on a real libmpv player. Live events reach both 50 to
// 300 ms late and out of order, the session clock runs 37 s ahead of the
// wall clock, and each client's clock reading has delays of its own.
#include "media_support.h"
#include "support/async_test.h"
#include "support/together_pair.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace ombla::test {
namespace {

// Drives two clients through one session in a single run and checks both players against the
// position the server's session implies. A background sampler records both positions with the wall
// time, and each check compares those samples with a TrueClock read from the server. The stages
// share the session, the players and the log of sync events, so order matters: each one begins
// where the last left the group. After each change the test waits for it to arrive before it reads
// the clock or measures, since live events come late. The skew turns session times into wall
// times: at_ms 1,037,000 is wall time 1,000,000.
constexpr qint64 kSkewMs = 37'000;

// The session as the server holds it now.
TrueClock trueClock(TestServer& server, const QString& id, Json* out = nullptr)
{
    // The answer is a snapshot: after a seek or a pause it must be read again, or samples are
    // measured against the old anchor.
    const Json s = server.control("GET", QStringLiteral("together/") + id);
    if (out)
        *out = s;
    return TrueClock{s.at("playing").get<bool>(), s.at("position_s").get<double>(),
                     s.at("at_ms").get<qint64>(), kSkewMs};
}

// Signed seconds off the clock, a for olive and b for sam, in the order the sampler was given
// their handles. The two can differ in length, as a missing position is dropped for that player
// alone.
struct Drifts
{
    std::vector<double> a, b;
};

// Positive means ahead: a position of 5.08 s where the clock expects 5.00 adds 0.08.
Drifts driftsOf(const std::vector<PairSample>& samples, const TrueClock& clock)
{
    Drifts d;
    for (const PairSample& s : samples) {
        const double expected = clock.expectedAtWall(s.wallMs);
        if (!std::isnan(s.a))
            d.a.push_back(s.a - expected);
        if (!std::isnan(s.b))
            d.b.push_back(s.b - expected);
    }
    return d;
}

// A player without a position yet counts as hugely off, so a wait for it to come within a limit
// goes on instead of passing on NaN.
double offOf(double position, const TrueClock& clock, qint64 wall)
{
    return std::isnan(position) ? 1e9 : std::abs(position - clock.expectedAtWall(wall));
}

// Both positions come from one sample, so they are judged at the same wall moment.
bool bothWithin(const PositionSampler& sampler, const TrueClock& clock, double limitS)
{
    const PairSample s = sampler.latest();
    return offOf(s.a, clock, s.wallMs) <= limitS && offOf(s.b, clock, s.wallMs) <= limitS;
}

int controlCalls(TestServer& server, const QString& id)
{
    return int(
        server.requests(QStringLiteral("/api/together/") + id + QStringLiteral("/control")).size());
}

// The arguments are taken by value because the coroutine keeps them in its own frame while it is
// suspended; references to a caller's temporaries could dangle.
QCoro::Task<void> setControl(std::shared_ptr<OmblaApi> api, QString id, QString mode)
{
    co_await api->togetherSettings(std::move(id), Json{{"control", mode.toStdString()}});
}

// False until the client has a sync with a session, so it can be polled at any time.
bool modeIs(TogetherClient& c, models::ControlMode mode)
{
    return c.sync && c.sync->session() &&
           models::groupSession::settings(*c.sync->session()).control == mode;
}

TEST(TogetherPair, InviteJoinReadyAndStayInStep)
{
    QElapsedTimer total;
    total.start();
    TestServer server;
    // The skew and the live delays are set before the clients exist, so nothing they read or
    // receive predates them.
    server.control("POST", QStringLiteral("clock"), Json{{"skew_ms", kSkewMs}});
    int seed = 43;
    // 175 ms give or take 125 makes the 50 to 300 ms range. Olive gets seed 43 and sam 44, so the
    // two channels are shaped from different seeds.
    for (const char* who : {"olive", "sam"})
        server.control("POST", QStringLiteral("live/shape"),
                       Json{{"username", who},
                            {"delay_ms", 175},
                            {"jitter_ms", 125},
                            {"reorder", true},
                            {"seed", seed++}});
    const auto savedForeground = TogetherController::isForeground;
    TogetherController::isForeground = []() { return true; };
    std::vector<std::pair<QString, Json>> syncEvents;
    const SyncLogSink savedSink = syncLogSink();
    syncLogSink() = [&syncEvents](const QString& e, const Json& f) {
        syncEvents.emplace_back(e, f);
    };
    // Puts the two process-wide hooks back on every way out, a failed ASSERT's early return
    // included. It is declared after syncEvents and before the clients, so the clients are
    // destroyed first and the sink never outlives the list it writes to.
    struct Restore
    {
        std::function<void()> fn;
        ~Restore() { fn(); }
    } restore{[&]() {
        syncLogSink() = savedSink;
        TogetherController::isForeground = savedForeground;
    }};

    TogetherClient olive(server, QStringLiteral("olive"), 4, 22, clip("together120.mkv"));
    TogetherClient sam(server, QStringLiteral("sam"), 30, 6, clip("together120.mkv"));
    ASSERT_TRUE(olive.open());
    ASSERT_TRUE(sam.open());
    PositionSampler sampler(olive.handle(), sam.handle());

    // Invite, join, ready.
    detach(olive.together().create(1, std::nullopt, std::nullopt, {*sam.me()}),
           QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&]() { return olive.state().session.has_value(); }, 5000));
    const QString id = olive.state().session->id;
    ASSERT_TRUE(pollUntil([&]() { return sam.state().invite.has_value(); }, 5000));
    EXPECT_EQ(sam.state().invite->id, id);
    detach(sam.together().join(id), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&]() { return sam.sync != nullptr; }, 5000));
    ASSERT_TRUE(olive.sync != nullptr);
    detach(olive.together().setReady(true, true), QStringLiteral("test"));
    detach(sam.together().setReady(true, true), QStringLiteral("test"));
    ASSERT_TRUE(
        pollUntil([&]() { return !olive.countdowns.empty() && !sam.countdowns.empty(); }, 5000));
    const TrueClock start = trueClock(server, id);
    ASSERT_TRUE(start.playing);
    // Countdown targets are in session time, so they are compared with at_ms directly, without
    // taking off the skew.
    EXPECT_EQ(olive.countdowns.back(), start.atMs);
    EXPECT_EQ(sam.countdowns.back(), start.atMs);
    const qint64 startWall = start.atMs - kSkewMs;

    // Both start at at_ms and stay on the clock for 10 s.
    ASSERT_TRUE(pollUntil([&]() { return wallMs() > startWall + 10'600; }, 16'000));
    // The window stops 150 ms short of the start, so a sample at the edge is not mistaken for an
    // early one.
    const auto early = sampler.between(startWall - 1500, startWall - 150);
    ASSERT_FALSE(early.empty());
    for (const PairSample& s : early) {
        EXPECT_LE(s.a, 0.05) << "olive ran before at_ms";
        EXPECT_LE(s.b, 0.05) << "sam ran before at_ms";
    }
    // The first half second is left out while playback gets going. At least 80 samples over the 10
    // s are required, so a percentile over a handful cannot pass.
    const Drifts steady = driftsOf(sampler.between(startWall + 500, startWall + 10'500), start);
    ASSERT_GE(steady.a.size(), 80u);
    ASSERT_GE(steady.b.size(), 80u);
    std::printf("steady p95 |drift|: olive %.3f s, sam %.3f s\n", p95Abs(steady.a),
                p95Abs(steady.b));
    EXPECT_LE(p95Abs(steady.a), 0.1) << "olive, steady";
    EXPECT_LE(p95Abs(steady.b), 0.1) << "sam, steady";

    // Sam's player is put 2.5 s behind behind the sync's back: the drift
    // correction seeks it back within 6 s.
    {
        // The command goes straight to mpv, past the client's own controls. "exact" keeps the jump
        // at 2.5 s instead of landing on a keyframe, and the array must end in null.
        const char* knock[] = {"seek", "-2.5", "relative+exact", nullptr};
        ASSERT_GE(mpv_command(sam.handle()->get(), knock), 0);
        const qint64 knockedAt = wallMs();
        // The knock has to show in a fresh sample first, otherwise the recovery wait below could
        // pass on one taken before it. The bar is 2.0 s, not 2.5, to leave room for the drift
        // already there.
        ASSERT_TRUE(pollUntil(
            [&]() {
                const PairSample s = sampler.latest();
                return s.wallMs > knockedAt && offOf(s.b, start, s.wallMs) > 2.0;
            },
            2000));
        const size_t before = syncEvents.size();
        ASSERT_TRUE(pollUntil(
            [&]() {
                const PairSample s = sampler.latest();
                return s.wallMs > knockedAt + 500 && offOf(s.b, start, s.wallMs) <= 0.3;
            },
            6000))
            << "sam still off after 6 s";
        std::printf("sam back within 0.3 s %lld ms after the knock\n",
                    static_cast<long long>(wallMs() - knockedAt));
        EXPECT_LE(wallMs() - knockedAt, 6000);
        // Exactly one correction is expected: none would mean something else moved him, several
        // that the correction overshot or repeated itself.
        int driftSeeks = 0;
        for (size_t i = before; i < syncEvents.size(); ++i)
            driftSeeks += syncEvents[i].first == u"local-seek" &&
                          syncEvents[i].second.value("why", "") == "drift";
        EXPECT_EQ(driftSeeks, 1);
        EXPECT_LE(offOf(sampler.latest().a, start, sampler.latest().wallMs), 0.1)
            << "olive is not moved by sam's drift";
    }

    // The host seeks: both are within 0.3 s of the new clock in 2 s.
    {
        const qint64 pressed = wallMs();
        // A higher seq in olive's own session shows that the seek was taken; a clock read before
        // that could still be the old one.
        const qint64 seqBefore = olive.sync->session()->seq;
        olive.pressSeek(60);
        ASSERT_TRUE(pollUntil([&]() { return olive.sync->session()->seq > seqBefore; }, 2000));
        const TrueClock seek = trueClock(server, id);
        EXPECT_DOUBLE_EQ(seek.positionS, 60);
        // The 2 s run from the key press, so the wait gets only what is left: if 600 ms went on
        // the seq and the clock, 1400 remain. The floor of 0 keeps a spent budget from going
        // negative.
        ASSERT_TRUE(pollUntil([&]() { return bothWithin(sampler, seek, 0.3); },
                              int(std::max<qint64>(0, pressed + 2000 - wallMs()))))
            << "not both within 0.3 s 2 s after the seek";
        std::printf("both within 0.3 s %lld ms after the seek\n",
                    static_cast<long long>(wallMs() - pressed));
        // and they stay there once the timed start has come.
        const qint64 seekStartWall = seek.atMs - kSkewMs;
        // At 1200 ms past the timed start, the window from 200 ms on holds about a second of
        // samples.
        ASSERT_TRUE(pollUntil([&]() { return wallMs() > seekStartWall + 1200; }, 4000));
        const Drifts after = driftsOf(sampler.between(seekStartWall + 200, wallMs()), seek);
        EXPECT_LE(p95Abs(after.a), 0.3);
        EXPECT_LE(p95Abs(after.b), 0.3);
    }

    // Vote mode: sam's pause becomes a vote both see, and sam, who paused
    // alone for the moment, is back on the group's clock.
    {
        run(setControl(olive.api(), id, QStringLiteral("vote")), 5000);
        // The setting is saved once run returns, but each client learns of it by a live event, so
        // both are awaited before sam presses.
        ASSERT_TRUE(pollUntil(
            [&]() {
                return modeIs(olive, models::ControlMode::vote) &&
                       modeIs(sam, models::ControlMode::vote);
            },
            3000));
        // Taken before the press and still valid after it, because a vote alone leaves the
        // session's clock as it was.
        const TrueClock playing = trueClock(server, id);
        ASSERT_TRUE(playing.playing);
        sam.pressPlayPause();
        ASSERT_TRUE(pollUntil(
            [&]() { return olive.group().state().vote && sam.group().state().vote; }, 3000))
            << "the vote did not reach both";
        EXPECT_EQ(sam.group().state().vote->action, QStringLiteral("pause"));
        const qint64 voted = wallMs();
        // Samples from the first 300 ms after the vote are ignored, so one from before sam's own
        // pause showed cannot count as being back in step.
        ASSERT_TRUE(pollUntil(
            [&]() {
                const PairSample s = sampler.latest();
                return s.wallMs > voted + 300 && bothWithin(sampler, playing, 0.3);
            },
            6000))
            << "sam stayed out of step after the vote";
        std::printf("vote: both within 0.3 s %lld ms after it came\n",
                    static_cast<long long>(wallMs() - voted));
        EXPECT_TRUE(trueClock(server, id).playing) << "a vote alone pauses nobody";
    }

    // Host mode: sam's seek is refused on the spot with the hint, and
    // nothing reaches the server.
    {
        run(setControl(olive.api(), id, QStringLiteral("host")), 5000);
        ASSERT_TRUE(pollUntil([&]() { return modeIs(sam, models::ControlMode::host); }, 3000));
        const int sent = controlCalls(server, id);
        const qint64 hints = sam.group().state().hintSeq;
        sam.pressSeek(10);
        // Checked without polling: the refusal must happen inside pressSeek itself, with no answer
        // from the server.
        EXPECT_EQ(sam.group().state().hintSeq, hints + 1);
        ASSERT_TRUE(sam.group().state().hint.has_value());
        EXPECT_EQ(*sam.group().state().hint,
                  askHostLabel(sam.sync->session()->host.name(), QStringLiteral("seek")));
        // A few turns of the event loop give a request that was queued after all the chance to go
        // out before the calls are counted again.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(controlCalls(server, id), sent) << "a refused seek went out";
    }

    // The host pauses: both land on the session's position_s.
    {
        const qint64 seqBefore = olive.sync->session()->seq;
        olive.pressPlayPause();
        ASSERT_TRUE(pollUntil([&]() { return olive.sync->session()->seq > seqBefore; }, 2000));
        const TrueClock paused = trueClock(server, id);
        ASSERT_FALSE(paused.playing);
        // A paused clock stands still, so positions are compared with position_s itself. Both
        // players must also report that they are not playing, since a running one could pass
        // through the right spot.
        ASSERT_TRUE(pollUntil(
            [&]() {
                const PairSample s = sampler.latest();
                return std::abs(s.a - paused.positionS) <= 0.05 &&
                       std::abs(s.b - paused.positionS) <= 0.05 && !olive.player->state().playing &&
                       !sam.player->state().playing;
            },
            3000))
            << "olive " << sampler.latest().a << ", sam " << sampler.latest().b << ", position_s "
            << paused.positionS;
        std::printf("paused at %.3f: olive %.3f, sam %.3f\n", paused.positionS, sampler.latest().a,
                    sampler.latest().b);
    }

    sampler.stop();
    EXPECT_EQ(olive.notes->shown + sam.notes->shown, 0) << "no desktop notice in the foreground";
    std::printf("whole run %lld ms\n", static_cast<long long>(total.elapsed()));
    EXPECT_LT(total.elapsed(), 40'000);
}

} // namespace
} // namespace ombla::test
