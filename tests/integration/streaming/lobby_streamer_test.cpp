// The lobby streamer against the test server on the virtual clock: which
// file it streams for a session, how it reports readiness (only on change,
// the first tick always), the refusal it remembers, the join point of a
// running session, the planning rate at home and away, and what ends its
// stream, over an in-memory engine and the real loopback proxy.
#include "account/api_entries.h"
#include "api/server_client.h"
#include "integration/streaming/stream_engine.h"
#include "integration/support/test_server.h"
#include "services/live_channel.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"
#include "state/paths_entries.h"
#include "streaming/lobby_streamer.h"
#include "streaming/primary_action.h"
#include "streaming/stream_playback.h"
#include "streaming/streaming_controller.h"
#include "support/async_test.h"
#include "support/qt_print.h"
#include "support/wait_until.h"
#include "telemetry/event_queue.h"
#include "telemetry/telemetry_entries.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;

namespace {

QCoro::Task<std::shared_ptr<LiveStream>> noLiveStream()
{
    co_return std::shared_ptr<LiveStream>();
}

bool pollFor(const std::function<bool()>& pred, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        ombla::test::waitForEvents(20);
    }
    return true;
}

constexpr qint64 kSam = 3;

class LobbyStreamerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new TestServer(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        server.reset();
        engine = std::make_shared<StreamEngine>(dir.path());
        queue =
            std::make_shared<EventQueue>(dir.filePath("events-outbox.json"),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        const QString base = server.baseUrl();
        client = createServerClient(
            QStringLiteral("1.4.0; linux"), [base]() { return base; },
            []() { return std::optional<QString>(QStringLiteral("tok-sam")); },
            QStringLiteral("Ombla/1.4.0 (linux)"));
        TitleStream stream;
        stream.canStream = true;
        stream.neededBps = 2e6;
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(httpClientProvider, client),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(togetherUserIdProvider, std::optional<qint64>(kSam)),
            reg::overrideValue(liveChannelProvider, std::make_shared<LiveChannel>(noLiveStream)),
            reg::overrideValue(togetherServerNowProvider,
                               std::function<qint64()>([this]() { return serverNowMs; })),
            reg::overrideValue(streamingGateProvider, StreamingGate{true, true}),
            reg::overrideValue(streamingProvider, StreamingState{}),
            reg::overrideFamily(titleStreamProvider,
                                std::function<TitleStream(reg::Ref&, const StreamKey&)>(
                                    [stream](reg::Ref&, const StreamKey&) { return stream; })),
        });
        streamer = registry->read(lobbyStreamerProvider);
    }

    void TearDown() override
    {
        streamer.reset();
        registry.reset();
        // Index reads still waiting for bytes give up.
        clock->advance(61'000);
    }

    // A session of olive's that sam has joined, as the server holds it.
    models::TogetherSession makeSession(qint64 titleId = 1, std::optional<qint64> episodeId = {})
    {
        Json body = {{"host", "olive"},
                     {"title_id", titleId},
                     {"participants", Json::array({Json{{"user", "sam"}, {"state", "joined"}}})}};
        if (episodeId)
            body["episode_id"] = *episodeId;
        return current(models::TogetherSession::fromJson(
            server.control("POST", QStringLiteral("together/session"), body)));
    }
    // The session as this client holds it now.
    models::TogetherSession current(models::TogetherSession s)
    {
        registry->holder(togetherProvider).applySession(s);
        return s;
    }
    // The session with another status and clock.
    models::TogetherSession running(models::TogetherSession s, const char* status, double positionS)
    {
        Json raw = s.raw;
        raw["status"] = status;
        raw["playing"] = std::string(status) == "playing";
        raw["position_s"] = positionS;
        raw["at_ms"] = serverNowMs;
        raw["seq"] = s.seq + 1;
        return current(models::TogetherSession::fromJson(raw));
    }

    bool start(const models::TogetherSession& s) { return run(streamer->maybeStart(s)); }
    Json reports(const QString& id)
    {
        Json out = Json::array();
        const Json state = server.control("GET", QStringLiteral("together/") + id);
        for (const Json& r : state.at("ready_log"))
            out.push_back(r.at("body"));
        return out;
    }
    Json reportsOnceSent(const QString& id, std::size_t count)
    {
        Json got;
        pollFor([&]() {
            got = reports(id);
            return got.size() >= count;
        });
        return got;
    }
    int reservations() { return int(server.requests(QStringLiteral("/api/streams")).size()); }
    bool released(const QString& streamId)
    {
        for (const Json& r : server.requests(QStringLiteral("/api/streams/") + streamId))
            if (r.at("method") == "DELETE")
                return true;
        return false;
    }
    // A job the engine already has for the file, with the speed it runs at.
    void seedJob(qint64 mediaFileId, qint64 size, double bytesPerS)
    {
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(mediaFileId);
        j.file.mediaFileId = mediaFileId;
        j.file.size = size;
        j.destPath = engine->pathOf(mediaFileId);
        j.status = DownloadStatus::downloading;
        j.speed = bytesPerS;
        engine->list.push_back(j);
    }
    // Settles the reports of one tick: any report the step sent reaches the
    // server before the test looks.
    void tick()
    {
        clock->advance(LobbyStreamer::kTickMs);
        pollFor([]() { return false; }, 150);
    }

    static TestServer* s_server;
    TestServer& server = *s_server;
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    qint64 serverNowMs = 1'700'000'000'000;
    std::shared_ptr<StreamEngine> engine;
    std::shared_ptr<EventQueue> queue;
    std::shared_ptr<http::HttpClient> client;
    std::unique_ptr<reg::Registry> registry;
    std::shared_ptr<LobbyStreamer> streamer;
};
TestServer* LobbyStreamerTest::s_server = nullptr;

TEST_F(LobbyStreamerTest, AFilmStreamsItsPrimaryFileAndReportsOnlyOnChange)
{
    // Just fast enough to keep ahead of the film: a head start of about
    // 18 s, so the smoothed countdown stays in its first minute for a few
    // ticks.
    seedJob(11, 1'048'699, 400);
    const auto s = makeSession();
    ASSERT_TRUE(start(s));
    EXPECT_TRUE(streamer->active(s));
    EXPECT_EQ(streamer->mediaFileId(), 11);
    const Json reserved =
        server.control("GET", QStringLiteral("streaming")).at("streams").at("st-1");
    EXPECT_EQ(reserved.at("body").at("media_file_id"), 11);
    EXPECT_EQ(reserved.at("body").at("session_id"), json::str(s.id));

    // The first tick, at the end of the start, always reports.
    Json sent = reportsOnceSent(s.id, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("ready"), true);
    EXPECT_EQ(sent[0].at("has_file"), false);
    EXPECT_EQ(sent[0].at("stream").at("ready"), false);
    EXPECT_GT(sent[0].at("stream").at("can_start_in_s").get<qint64>(), 15);
    EXPECT_LE(sent[0].at("stream").at("can_start_in_s").get<qint64>(), 30);
    EXPECT_EQ(sent[0].at("stream").at("lead_s"), 0);

    // The same session and episode: no second stream.
    EXPECT_TRUE(start(s));
    EXPECT_EQ(reservations(), 1);
    // Nothing changed: no report.
    tick();
    tick();
    EXPECT_EQ(reports(s.id).size(), 1u);

    // Everything on disk: ready now, reported once.
    engine->onDisk[QStringLiteral("job-11")] = 1'048'699;
    tick();
    sent = reportsOnceSent(s.id, 2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(json::dump(sent[1].at("stream")),
              R"({"ready":true,"can_start_in_s":0,"lead_s":5400})");
    tick();
    EXPECT_EQ(reports(s.id).size(), 2u);
    EXPECT_TRUE(streamer->readyFor(s));
}

TEST_F(LobbyStreamerTest, AnEpisodeMissingFromTheTitleStreamsNothingAndIsTriedAgain)
{
    const auto missing = makeSession(3, 399);
    EXPECT_FALSE(start(missing));
    EXPECT_FALSE(streamer->sessionKey());
    EXPECT_FALSE(streamer->starting());
    EXPECT_EQ(reservations(), 0);

    const auto second = makeSession(3, 301);
    ASSERT_TRUE(start(second));
    EXPECT_EQ(streamer->mediaFileId(), 31) << "that episode's file";
}

TEST_F(LobbyStreamerTest, ARefusalIsRememberedForThatSessionAndEpisode)
{
    server.next(Json{{"path", "/api/streams"}, {"status", 409}, {"body", {{"message", "Full."}}}});
    const auto s = makeSession();
    EXPECT_FALSE(start(s));
    EXPECT_EQ(streamer->sessionKey(), LobbyStreamer::keyOf(s));
    EXPECT_FALSE(streamer->mediaFileId());
    EXPECT_FALSE(streamer->active(s));
    EXPECT_FALSE(start(s));
    EXPECT_EQ(reservations(), 1) << "not asked again";

    // Another session is another question.
    const auto next = makeSession();
    EXPECT_TRUE(start(next));
    EXPECT_EQ(reservations(), 2);
}

TEST_F(LobbyStreamerTest, LeavingEndsAStreamThePlayerDoesNotHold)
{
    const auto s = makeSession();
    ASSERT_TRUE(start(s));
    run(registry->holder(togetherProvider).leave());
    tick();
    EXPECT_FALSE(streamer->sessionKey());
    EXPECT_FALSE(streamer->ticking());
    ASSERT_TRUE(pollFor([&]() { return released(QStringLiteral("st-1")); }));
    EXPECT_EQ(engine->list.size(), 1u) << "the download job stays";

    // A stream the player has shown survives the streamer letting go.
    const auto again = makeSession();
    ASSERT_TRUE(start(again));
    const auto playback = registry->read(streamPlaybackProvider);
    ASSERT_TRUE(playback->sessionFor(11));
    playback->sessionFor(11)->played = true;
    run(registry->holder(togetherProvider).leave());
    tick();
    EXPECT_FALSE(streamer->sessionKey());
    pollFor([]() { return false; }, 200);
    EXPECT_FALSE(released(QStringLiteral("st-2")));
    EXPECT_TRUE(playback->sessionFor(11));
}

TEST_F(LobbyStreamerTest, ARunningSessionIsJoinedThreeSecondsAhead)
{
    auto s = makeSession();
    ASSERT_TRUE(start(s));
    const auto playback = registry->read(streamPlaybackProvider);
    // 30 s of film on disk ahead of 10 s, not ahead of 13 s.
    engine->onDisk[QStringLiteral("job-11")] = playback->sessionFor(11)->curve.byteAt(40.05);
    EXPECT_TRUE(streamer->readyFor(running(s, "lobby", 10))) << "gathering: its stored position";
    EXPECT_FALSE(streamer->readyFor(running(s, "playing", 10)));
    s = running(s, "playing", 7);
    EXPECT_TRUE(streamer->readyFor(s));
    // A second later the session is at 8 s, so the join point at 11 s.
    serverNowMs += 1000;
    EXPECT_FALSE(streamer->readyFor(s));
    s = running(s, "paused", 7);
    EXPECT_TRUE(streamer->readyFor(s)) << "paused at 7 s: joins at 10 s";
}

TEST_F(LobbyStreamerTest, AwayWithNothingMeasuredNothingIsReported)
{
    server.control("POST", QStringLiteral("streaming"), Json{{"lan", false}});
    seedJob(11, 1'048'699, 0);
    const auto s = makeSession();
    ASSERT_TRUE(start(s));
    tick();
    tick();
    EXPECT_TRUE(reports(s.id).empty()) << "no rate, cannot play yet: nothing to say";
}

TEST_F(LobbyStreamerTest, AtHomeNothingMeasuredPlansAtFiftyMegabits)
{
    seedJob(11, 1'048'699, 0);
    const auto s = makeSession();
    ASSERT_TRUE(start(s));
    const Json sent = reportsOnceSent(s.id, 1);
    ASSERT_EQ(sent.size(), 1u);
    // A 30 s buffer of a 1.55 kbit/s film at 50 Mbit/s: a second at most.
    EXPECT_EQ(sent[0].at("stream").at("can_start_in_s"), 1);
}

TEST_F(LobbyStreamerTest, AHeadStartOfYearsIsReportedAsADay)
{
    server.control("POST", QStringLiteral("streaming"), Json{{"lan", false}});
    seedJob(11, 1'048'699, 0.001);
    const auto s = makeSession();
    ASSERT_TRUE(start(s));
    const Json sent = reportsOnceSent(s.id, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("stream").at("can_start_in_s"), 86'400);
}

} // namespace
