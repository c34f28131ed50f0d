// The streaming controller on the virtual clock in a fixed time zone, over
// a scripted status and a scripted connection test: background scheduling
// and its budget, joining a running test, notes, failures, the offer, the
// gate, the peak window and streaming.json.
#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "core/async.h"
#include "core/json_file.h"
#include "downloads/downloads_state.h"
#include "services/now_playing.h"
#include "services/server_caps.h"
#include "state/paths_entries.h"
#include "streaming/streaming_api.h"
#include "streaming/streaming_controller.h"
#include "support/async_test.h"
#include "support/qt_text.h"
#include "support/scoped_tz.h"
#include "telemetry/telemetry_entries.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;
using namespace std::chrono_literals;
using ombla::test::s;

namespace {

class FakeStreamingApi : public StreamingApi
{
public:
    FakeStreamingApi() : StreamingApi(nullptr) {}
    QCoro::Task<StreamingStatus> status() override
    {
        ++calls;
        if (fail)
            throw ApiException(500, QStringLiteral("x"), QStringLiteral("down"));
        co_return answer;
    }
    StreamingStatus answer;
    bool fail = false;
    int calls = 0;
};

struct Flag : reg::StateHolder<bool>
{
    bool build(reg::Ref&) override { return false; }
    void set(bool v) { setState(v); }
};
const reg::StateProvider<Flag> tripFlag("testTripFlag");

struct FakeDownloads : DownloadsNotifier
{
    DownloadsState build(reg::Ref&) override { return {}; }
};

// What the scripted connection test does: takes 5 s of virtual time and
// gives the next scripted check, or fails with the scripted error.
struct Script
{
    int runs = 0;
    std::vector<SpeedTestPlan> plans;
    double p10 = 20'000'000;
    bool lan = false;
    std::optional<int> failStatus;
};

QCoro::Task<ConnectionCheck> _scripted(Script* script, SpeedTestPlan plan, ProgressFn progress,
                                       PeakTest peak)
{
    ++script->runs;
    script->plans.push_back(plan);
    if (progress) {
        progress(SpeedTestProgress{SpeedTestPhase::download, 0.5, 1e6});
        // A step in which no slice closed.
        progress(SpeedTestProgress{SpeedTestPhase::download, 0.6, 0});
    }
    co_await ombla::sleep(5'000);
    if (script->failStatus) {
        http::Request req;
        http::Response resp;
        resp.status = *script->failStatus;
        throw http::HttpError(http::FailureKind::BadResponse, QStringLiteral("x"), req, resp);
    }
    ConnectionCheck c;
    c.at = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
    c.sliceBps = {script->p10, script->p10};
    c.rttMs = {20, 20, 20};
    c.lan = script->lan;
    c.network = script->lan ? QStringLiteral("lan") : QStringLiteral("wan:5.6.7.8");
    c.bytes = plan.bytes;
    c.peak = peak(c.at);
    co_return c;
}

class StreamingControllerTest : public ::testing::Test
{
protected:
    // 2026-03-09 10:00 in Berlin (UTC+1).
    StreamingControllerTest() : tz("Europe/Berlin"), clock(1'773'046'800'000) {}

    void SetUp() override
    {
        api->answer.enabled = true;
        api->answer.lan = false;
        api->answer.clientAddr = QStringLiteral("5.6.7.8");
        api->answer.capacity.uploadBps = 100'000'000;
        api->answer.maxStreams = 2;
        api->answer.serverTimezone = QStringLiteral("America/New_York");
        make();
    }

    // A test that ends with a scripted test under way lets it finish, so
    // no coroutine is left waiting on a clock that no longer runs.
    void TearDown() override
    {
        pass();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    void make()
    {
        registry.reset();
        AuthState auth;
        auth.token = QStringLiteral("t");
        Script* sc = &script;
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(authProvider, auth),
            reg::overrideValue(serverCapsProvider, QSet<QString>{QStringLiteral("stream.v1")}),
            reg::overrideValue(streamingApiProvider, std::shared_ptr<StreamingApi>(api)),
            reg::overrideWith(onTripProvider, std::function<bool(reg::Ref&)>(
                                                  [](reg::Ref& r) { return r.watch(tripFlag); })),
            reg::overrideWith(downloadsProvider,
                              std::function<std::unique_ptr<DownloadsNotifier>()>(
                                  []() { return std::make_unique<FakeDownloads>(); })),
            reg::overrideValue(eventQueueProvider, std::shared_ptr<EventQueue>()),
            reg::overrideValue(connectionTesterProvider,
                               ConnectionTester([sc](SpeedTestPlan p, ProgressFn f, PeakTest k) {
                                   return _scripted(sc, p, std::move(f), std::move(k));
                               })),
        });
    }

    StreamingController& ctl() { return registry->holder(streamingProvider); }
    StreamingState state() { return registry->read(streamingProvider); }
    QString file() const { return QDir(dir.path()).filePath(QStringLiteral("streaming.json")); }
    void pass() { clock->advance(6'000); }

    test::ScopedTz tz;
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<FakeStreamingApi> api = std::make_shared<FakeStreamingApi>();
    Script script;
    std::unique_ptr<reg::Registry> registry;
};

TEST_F(StreamingControllerTest, ForegroundTestGivesVerdictAndFile)
{
    ctl().startTest();
    EXPECT_TRUE(state().testing);
    ASSERT_TRUE(state().progress);
    EXPECT_EQ(state().progress->fraction, 0.6);
    EXPECT_EQ(state().progress->rateBps, 1e6) << "the last slice's rate stays shown";
    pass();
    const StreamingState st = state();
    EXPECT_FALSE(st.testing);
    EXPECT_FALSE(st.progress);
    ASSERT_TRUE(st.lastResult);
    // First test of the network, by day: 20 M × 0.7 × 0.75 × 0.85.
    EXPECT_DOUBLE_EQ(st.lastResult->rateBps, 8'925'000);
    EXPECT_TRUE(st.lastResult->compatible);
    ASSERT_TRUE(st.current());
    EXPECT_EQ(st.current()->network, u"wan:5.6.7.8");
    EXPECT_EQ(script.plans.at(0).bytes, 64'000'000);
    // A foreground test charges no budget, but names the day.
    EXPECT_EQ(st.budgetBytes, 0);
    EXPECT_EQ(st.budgetDay, u"2026-03-09");

    const auto saved = JsonFile::readSync(file());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["version"], 1);
    EXPECT_FALSE(saved->contains("background"));
    EXPECT_EQ((*saved)["verdicts"]["wan:5.6.7.8"]["rate_bps"], 8'925'000);
    EXPECT_EQ((*saved)["checks"].size(), 1u);

    // The next run reads it all back.
    make();
    EXPECT_EQ(state().verdicts.size(), 1u);
    EXPECT_EQ(state().checks.size(), 1);
    EXPECT_FALSE(state().lastResult);
}

TEST_F(StreamingControllerTest, RunTestTwiceStartsOneTest)
{
    test::Pending<std::optional<NetworkVerdict>> a(ctl().runTest(false));
    test::Pending<std::optional<NetworkVerdict>> b(ctl().runTest(true));
    pass();
    // A joined caller resumes from the signal through the event loop.
    for (int i = 0; i < 10 && !(a.done && b.done); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(a.done && b.done);
    EXPECT_EQ(script.runs, 1);
    ASSERT_TRUE(a.value && *a.value && b.value && *b.value);
    EXPECT_EQ(**a.value, **b.value);
    // Joined as a foreground test: no budget charged.
    EXPECT_EQ(state().budgetBytes, 0);
}

TEST_F(StreamingControllerTest, FailuresWordTheirSentences)
{
    script.failStatus = 429;
    ctl().startTest();
    pass();
    EXPECT_EQ(s(*state().error), "A test just ran. Try again in a few seconds.");
    EXPECT_FALSE(state().testing);
    script.failStatus = 500;
    ctl().startTest();
    EXPECT_FALSE(state().error); // cleared as the test starts
    pass();
    EXPECT_EQ(s(*state().error), "Couldn't run the test. Check the connection and try again.");
    // A failed status request: the general sentence, even were the server to say 429 later.
    script.failStatus = 429;
    api->fail = true;
    ctl().startTest();
    pass();
    EXPECT_EQ(s(*state().error), "Couldn't run the test. Check the connection and try again.");
    EXPECT_TRUE(state().verdicts.empty());
}

TEST_F(StreamingControllerTest, BackgroundFailureSetsLastBackgroundButNoBudget)
{
    ctl().setBackground(true);
    script.failStatus = 503;
    registry->holder(streamingProvider).start();
    clock->advance(30'000);
    EXPECT_EQ(script.runs, 1);
    pass();
    EXPECT_FALSE(state().error);
    ASSERT_TRUE(state().lastBackground);
    EXPECT_EQ(state().budgetBytes, 0);
    const auto saved = JsonFile::readSync(file());
    ASSERT_TRUE(saved);
    EXPECT_FALSE((*saved)["last_background"].is_null());
}

TEST_F(StreamingControllerTest, BackgroundSchedule)
{
    // No preference and nothing passed: no background tests at all; the
    // status at start and every 600 s.
    ctl().start();
    clock->advance(30'000 + 1'800'000 * 4);
    EXPECT_EQ(script.runs, 0);
    EXPECT_EQ(api->calls, 13);

    // One passed verdict turns them on.
    ctl().startTest();
    pass();
    ASSERT_EQ(script.runs, 1);
    EXPECT_TRUE(state().backgroundOn());

    make();
    ctl().start();
    clock->advance(29'999);
    EXPECT_EQ(script.runs, 1);
    // The first attempt at 30 s wants 1 h since the last background test: there is none.
    clock->advance(1);
    EXPECT_EQ(script.runs, 2);
    EXPECT_EQ(script.plans.back().bytes, 8'000'000);
    pass();
    EXPECT_EQ(state().budgetBytes, 8'000'000);
    // Then every 30 min, at least 6 h after the last one ended (at 35 s).
    clock->advance(1'800'000 * 12);
    EXPECT_EQ(script.runs, 2);
    clock->advance(1'800'000);
    EXPECT_EQ(script.runs, 3);
    pass();

    // Disposal cancels every timer, the pending first attempt included.
    make();
    ctl().start();
    registry.reset();
    clock->advance(3'600'000);
    EXPECT_EQ(script.runs, 3);
}

TEST_F(StreamingControllerTest, BudgetFillsAfterFiveAndWaitsForLocalMidnight)
{
    EXPECT_TRUE(backgroundMayRun(true, 32'000'000, false, false, 6h, std::nullopt, 8'000'000,
                                 QDateTime::currentDateTime(), false));
    EXPECT_FALSE(backgroundMayRun(true, 40'000'000, false, false, 6h, std::nullopt, 8'000'000,
                                  QDateTime::currentDateTime(), false));

    ctl().setBackground(true);
    // Five quiet tests through the 1 h spacing of the first attempt.
    for (int i = 0; i < 5; ++i) {
        detach(ctl().maybeBackground(1h), QStringLiteral("test"));
        pass();
        clock->advance(3'600'000);
    }
    EXPECT_EQ(script.runs, 5);
    EXPECT_EQ(state().budgetBytes, 40'000'000);
    EXPECT_EQ(state().budgetDay, u"2026-03-09");
    // 15:05 local: the sixth waits.
    detach(ctl().maybeBackground(1h), QStringLiteral("test"));
    EXPECT_EQ(script.runs, 5);
    // 23:59:59 local is still the same day.
    clock->setWallMs(QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59)).toMSecsSinceEpoch());
    detach(ctl().maybeBackground(1h), QStringLiteral("test"));
    EXPECT_EQ(script.runs, 5);
    // Local midnight (23:00 UTC) opens a new day.
    clock->setWallMs(QDateTime(QDate(2026, 3, 10), QTime(0, 0, 0)).toMSecsSinceEpoch());
    detach(ctl().maybeBackground(1h), QStringLiteral("test"));
    EXPECT_EQ(script.runs, 6);
    pass();
    EXPECT_EQ(state().budgetDay, u"2026-03-10");
    EXPECT_EQ(state().budgetBytes, 8'000'000);
}

TEST_F(StreamingControllerTest, BackgroundNeverWhilePlayingDownloadingOrOnATrip)
{
    ctl().setBackground(true);
    registry->holder(nowPlayingProvider).set(NowPlaying{});
    detach(ctl().maybeBackground(1h), QStringLiteral("test"));
    registry->holder(nowPlayingProvider).set(std::nullopt);

    DownloadJob queued;
    queued.status = DownloadStatus::queued;
    registry->holder(downloadsProvider).setJobs({queued});
    detach(ctl().maybeBackground(1h), QStringLiteral("test"));
    registry->holder(downloadsProvider).setJobs({});

    registry->holder(tripFlag).set(true);
    detach(ctl().maybeBackground(1h), QStringLiteral("test"));
    registry->holder(tripFlag).set(false);
    EXPECT_EQ(script.runs, 0);

    // The preference off wins over a passed verdict.
    ctl().startTest();
    pass();
    ctl().setBackground(false);
    detach(ctl().maybeBackground(1h), QStringLiteral("test"));
    EXPECT_EQ(script.runs, 1);
    ctl().setBackground(true);
    detach(ctl().maybeBackground(1h), QStringLiteral("test"));
    EXPECT_EQ(script.runs, 2);
}

TEST_F(StreamingControllerTest, NotesFromBackgroundTests)
{
    ctl().startTest();
    pass();
    ASSERT_TRUE(state().current()->compatible);
    // A quiet test turns the network incompatible: the note stays until dismissed.
    script.p10 = 1'000'000;
    detach(ctl().runTest(true), QStringLiteral("test"));
    pass();
    EXPECT_EQ(s(*state().note), s(StreamingController::kHiddenNote));
    EXPECT_TRUE(state().lastResult); // a background test keeps the last result
    detach(ctl().runTest(true), QStringLiteral("test"));
    pass();
    EXPECT_EQ(s(*state().note), s(StreamingController::kHiddenNote)); // no change keeps it
    ctl().dismissNote();
    EXPECT_FALSE(state().note);
    // Two weeks on, the slow checks have aged out of the history.
    clock->jumpWall(15 * 86'400'000LL);
    script.p10 = 100'000'000;
    detach(ctl().runTest(true), QStringLiteral("test"));
    pass();
    EXPECT_EQ(s(*state().note), "Streaming is back: your connection passed.");
    // A foreground test clears the note.
    ctl().startTest();
    pass();
    EXPECT_FALSE(state().note);
}

TEST_F(StreamingControllerTest, OfferFreshLaterAndDone)
{
    const QDateTime now(QDate(2026, 3, 9), QTime(10, 0));
    EXPECT_TRUE(shouldOfferPrompt(false, true, std::nullopt, now, PromptState::fresh));
    EXPECT_FALSE(shouldOfferPrompt(true, true, std::nullopt, now, PromptState::fresh));
    EXPECT_FALSE(shouldOfferPrompt(false, false, std::nullopt, now, PromptState::fresh));
    EXPECT_FALSE(shouldOfferPrompt(false, true, std::nullopt, now, PromptState::later));
    EXPECT_FALSE(shouldOfferPrompt(false, true, now.addDays(-6), now, PromptState::later));
    EXPECT_TRUE(shouldOfferPrompt(false, true, now.addDays(-7), now, PromptState::later));
    EXPECT_FALSE(shouldOfferPrompt(false, true, now.addDays(-70), now, PromptState::done));

    EXPECT_TRUE(registry->read(streamingPromptProvider));
    ctl().answerPrompt(PromptAnswer::later);
    EXPECT_EQ(state().prompt, PromptState::later);
    EXPECT_FALSE(registry->read(streamingPromptProvider));
    clock->advance(6 * 86'400'000LL);
    registry->invalidate(streamingPromptProvider);
    EXPECT_FALSE(registry->read(streamingPromptProvider));
    clock->advance(86'400'000LL);
    registry->invalidate(streamingPromptProvider);
    EXPECT_TRUE(registry->read(streamingPromptProvider));
    ctl().answerPrompt(PromptAnswer::later);
    EXPECT_EQ(state().prompt, PromptState::done);
    make();
    EXPECT_EQ(state().prompt, PromptState::done);
    EXPECT_FALSE(registry->read(streamingPromptProvider));
}

TEST_F(StreamingControllerTest, GateFollowsVerdictSwitchAndTrip)
{
    EXPECT_EQ(registry->read(streamingGateProvider), StreamingGate{});
    ctl().startTest();
    pass();
    EXPECT_EQ(registry->read(streamingGateProvider), (StreamingGate{true, true}));
    ctl().setStreamWhenPossible(false);
    EXPECT_EQ(registry->read(streamingGateProvider), (StreamingGate{true, false}));
    registry->holder(tripFlag).set(true);
    EXPECT_EQ(registry->read(streamingGateProvider), StreamingGate{});
    // A stale verdict shuts the gate.
    NetworkVerdict v;
    v.compatible = true;
    v.testedAt = QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
    const QDateTime now(QDate(2026, 3, 15), QTime(0, 0), Qt::UTC);
    EXPECT_TRUE(streamingGate(true, now, false, true, v).allowed);
    EXPECT_FALSE(streamingGate(true, now.addSecs(1), false, true, v).allowed);
    EXPECT_FALSE(streamingGate(false, now, false, true, v).allowed);
}

TEST_F(StreamingControllerTest, PeakWindowLocalOrServerZone)
{
    // 22:59 Berlin is peak; 23:00 is not, unless evening in New York.
    const QDateTime at2259 = QDateTime(QDate(2026, 3, 9), QTime(22, 59));
    const QDateTime at2300 = QDateTime(QDate(2026, 3, 9), QTime(23, 0));
    EXPECT_TRUE(kPeakWindow.contains(at2259, 3600s, std::nullopt));
    EXPECT_FALSE(kPeakWindow.contains(at2300, 3600s, std::nullopt));
    EXPECT_FALSE(kPeakWindow.contains(at2300, 3600s, -5h));
    EXPECT_TRUE(kPeakWindow.contains(at2300, 3600s, -2h));
    EXPECT_TRUE(kPeakWindow.contains(at2300.addSecs(-4 * 3600), 3600s, std::nullopt));
    // Through the controller: the server's zone from the status.
    EXPECT_FALSE(ctl().isPeak(at2300));
    detach(ctl().refreshStatus(), QStringLiteral("test"));
    clock->runDue();
    // 23:00 Berlin is 17:00 in New York: not evening there either.
    EXPECT_FALSE(ctl().isPeak(at2300));
    // 02:00 Berlin is 21:00 in New York.
    EXPECT_TRUE(ctl().isPeak(QDateTime(QDate(2026, 3, 10), QTime(2, 0))));
    EXPECT_TRUE(ctl().isPeak(at2259));
}

TEST_F(StreamingControllerTest, StoreToleratesUnreadableParts)
{
    JsonFile::writeSync(file(), Json::parse(R"({
        "verdicts": {"x": {"network": "lan", "tested_at": "2026-03-09T08:00:00Z", "compatible": true, "lan": true},
                     "y": {"network": "wan:1"}, "z": 5},
        "checks": [{"at": "2026-03-09T08:00:00Z", "network": "lan"}, {"at": "nope"}, 3,
                   {"at": "2026-01-01T00:00:00Z", "network": "lan"}],
        "background": "yes", "stream_when_possible": 0, "prompt": "sideways",
        "prompt_later_at": "soon", "last_background": null, "budget_day": 7, "budget_bytes": 12.7})"));
    const StreamingState st = state();
    ASSERT_EQ(st.verdicts.size(), 1u);
    EXPECT_EQ(st.verdicts.begin()->first, u"lan"); // under its own network
    EXPECT_EQ(st.checks.size(), 1);                // the January one is too old
    EXPECT_FALSE(st.backgroundPref);
    EXPECT_TRUE(st.streamWhenPossible);
    EXPECT_EQ(st.prompt, PromptState::fresh);
    EXPECT_FALSE(st.promptLaterAt);
    EXPECT_EQ(st.budgetDay, u"");
    EXPECT_EQ(st.budgetBytes, 12);
    EXPECT_TRUE(st.home());
    EXPECT_TRUE(st.everPassed());

    JsonFile::writeSync(file(), Json::array());
    make();
    EXPECT_TRUE(state().verdicts.empty());
    EXPECT_EQ(state().prompt, PromptState::fresh);
}

TEST(StreamingState, CopyWithClearFlagsWin)
{
    StreamingState s0;
    NetworkVerdict v;
    const StreamingState s1 =
        s0.copyWith({.lastResult = v, .error = QStringLiteral("e"), .note = QStringLiteral("n")});
    EXPECT_TRUE(s1.lastResult && s1.error && s1.note);
    const StreamingState s2 = s1.copyWith(
        {.lastResult = v, .note = QStringLiteral("m"), .clearResult = true, .clearNote = true});
    EXPECT_FALSE(s2.lastResult);
    EXPECT_FALSE(s2.note);
    EXPECT_TRUE(s2.error);
    EXPECT_EQ(s2.copyWith({}).error, s2.error);
}

TEST(StreamingState, AwayIsTheCurrentWanOrTheNewest)
{
    StreamingState s;
    auto verdict = [](const char* net, int day) {
        NetworkVerdict v;
        v.network = QString::fromLatin1(net);
        v.lan = v.network == u"lan";
        v.testedAt = QDateTime(QDate(2026, 3, day), QTime(0, 0), Qt::UTC);
        return v;
    };
    s.verdicts = {
        {"lan", verdict("lan", 9)}, {"wan:a", verdict("wan:a", 1)}, {"wan:b", verdict("wan:b", 5)}};
    EXPECT_EQ(s.away()->network, u"wan:b");
    s.status = StreamingStatus{};
    s.status->clientAddr = QStringLiteral("a");
    EXPECT_EQ(s.away()->network, u"wan:a");
    EXPECT_EQ(s.current()->network, u"wan:a");
    s.status->lan = true;
    EXPECT_EQ(s.current()->network, u"lan");
    EXPECT_EQ(s.away()->network, u"wan:b");
}

} // namespace
