// The live channel against the test server's real event stream, with the
// channel's own waits on the virtual clock.
#include "account/service_inputs.h"
#include "integration/live/live_kit.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

class LiveServer : public ::testing::Test
{
protected:
    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit{server};

    bool connected(ChannelRig& r)
    {
        return waitUntil(*clock, [&]() { return r.channel.isConnected(); });
    }
};

TEST_F(LiveServer, DeliversFramesAsSent)
{
    ChannelRig r(kit);
    r.channel.start();
    ASSERT_TRUE(connected(r));
    ASSERT_EQ(r.changes, std::vector<bool>{true});
    EXPECT_EQ(r.events.at(0).type, QStringLiteral("hello"));

    // One frame cut into pieces on the wire, CRLF endings, a comment and a
    // multi-line data block.
    server.control("POST", QStringLiteral("live"),
                   {{"token", "tok-olive"},
                    {"chunks", {"event: ch", "at\r\ndata: {\"a\"", ":1}\r\n", "\r\n: note\n\n"}},
                    {"gap_ms", 30}});
    server.control("POST", QStringLiteral("live"),
                   {{"token", "tok-olive"}, {"event", "note"}, {"data_text", "1\n2"}});
    ASSERT_TRUE(waitUntil(*clock, [&]() { return r.events.size() >= 3; }));
    EXPECT_EQ(r.events[1], (LiveEvent{QStringLiteral("chat"), Json::parse(R"({"a":1})")}));
    EXPECT_EQ(r.events[2], (LiveEvent{QStringLiteral("note"), Json::parse(R"({"raw":"1\n2"})")}));
    r.channel.stop();
}

// stop and start while the loop waits after a loss: one connection at a
// time on the server, and the old loop never opens another.
TEST_F(LiveServer, StopAndStartDuringBackoffLeavesOneConnection)
{
    ChannelRig r(kit);
    r.channel.start();
    ASSERT_TRUE(connected(r));
    server.control("POST", QStringLiteral("live/close"), {{"token", "tok-olive"}});
    ASSERT_TRUE(waitUntil(*clock, [&]() { return !r.channel.isConnected(); }));
    ASSERT_TRUE(waitUntil(*clock, [&]() { return streamsOf(server, "tok-olive").first == 0; }));

    clock->advance(500); // half of the 1 s wait
    r.channel.stop();
    r.channel.start();
    ASSERT_TRUE(connected(r));
    clock->advance(5000); // well past the old loop's wake-up
    ASSERT_TRUE(waitUntil(*clock, [&]() { return streamsOf(server, "tok-olive").second >= 2; }));
    // Give a stray second connection time to show up before counting.
    waitUntil(
        *clock, []() { return false; }, 500);
    EXPECT_EQ(streamsOf(server, "tok-olive"), std::pair(1, 2));
    r.channel.stop();
}

// 45 s without a byte: the channel drops the connection itself and opens
// a new one after the 1 s wait.
TEST_F(LiveServer, SilentConnectionIsReplaced)
{
    ChannelRig r(kit);
    r.channel.start();
    ASSERT_TRUE(connected(r));
    clock->advance(44'999);
    waitUntil(
        *clock, []() { return false; }, 200);
    EXPECT_TRUE(r.channel.isConnected());
    clock->advance(1);
    ASSERT_TRUE(waitUntil(*clock, [&]() { return !r.channel.isConnected(); }));
    clock->advance(1000);
    ASSERT_TRUE(connected(r));
    ASSERT_TRUE(
        waitUntil(*clock, [&]() { return streamsOf(server, "tok-olive") == std::pair(1, 2); }));
    EXPECT_EQ(r.changes, (std::vector<bool>{true, false, true}));
    r.channel.stop();
}

TEST_F(LiveServer, FailedOpensAreRetried)
{
    server.next(
        Json{{"path", "/api/live"}, {"status", 503}, {"body", {{"error", "busy"}}}, {"times", 2}});
    ChannelRig r(kit);
    r.channel.start();
    // The loop counts the attempt as it starts waiting.
    ASSERT_TRUE(waitUntil(*clock, [&]() { return r.channel.attempt() == 1; }));
    clock->advance(999);
    waitUntil(
        *clock, []() { return false; }, 200);
    EXPECT_EQ(server.requests(QStringLiteral("/api/live")).size(), 1u);
    clock->advance(1);
    ASSERT_TRUE(waitUntil(*clock, [&]() { return r.channel.attempt() == 2; }));
    EXPECT_EQ(server.requests(QStringLiteral("/api/live")).size(), 2u);
    clock->advance(2000);
    ASSERT_TRUE(connected(r));
    EXPECT_EQ(r.channel.attempt(), 0);
    r.channel.stop();
}

// The online set of the registry entry follows other users' streams.
TEST_F(LiveServer, OnlineUsersFollowPresence)
{
    reg::Registry registry(
        {reg::overrideWith(serviceApiProvider, std::function<std::shared_ptr<OmblaApi>(reg::Ref&)>(
                                                   [this](reg::Ref&) -> std::shared_ptr<OmblaApi> {
                                                       return std::make_shared<HttpOmblaApi>(
                                                           kit.client);
                                                   })),
         reg::overrideValue(serviceTokenProvider, std::optional<QString>(QStringLiteral("x")))});
    auto watch = startLiveChannel(registry);
    auto online = [&]() {
        const auto s = registry.read(onlineUsersProvider);
        return std::set<qint64>(s.begin(), s.end());
    };
    const qint64 olive = 1;
    ASSERT_TRUE(waitUntil(*clock, [&]() { return online() == std::set<qint64>{olive}; }))
        << online().size();

    ServerClientKit samKit{server};
    samKit.token = QStringLiteral("tok-sam");
    ChannelRig sam(samKit);
    sam.channel.start();
    ASSERT_TRUE(waitUntil(*clock, [&]() { return sam.channel.isConnected(); }));
    const qint64 samId = json::toInt(json::member(sam.events.at(0).data, "user_id")).value_or(-1);
    ASSERT_TRUE(waitUntil(*clock, [&]() { return online() == std::set<qint64>{olive, samId}; }));

    sam.channel.stop();
    ASSERT_TRUE(waitUntil(*clock, [&]() { return online() == std::set<qint64>{olive}; }));

    server.control("POST", QStringLiteral("live/close"), {{"token", "tok-olive"}});
    EXPECT_TRUE(waitUntil(*clock, [&]() { return online().empty(); }));
    registry.read(liveChannelProvider)->dispose();
}

} // namespace
} // namespace ombla::test
