// The live channel's connect loop on the virtual clock: back-off, the
// silence limit, one connection at a time, and the online set.
#include "account/service_inputs.h"
#include "services/live_channel.h"
#include "unit/services/live_fakes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ombla;
using namespace ombla::test;
using Step = Opener::Step;

namespace {

constexpr qint64 kS = 1000;

// A channel on a fake opener with everything it publishes recorded.
struct Rig
{
    ScopedVirtualScheduler clock;
    Opener opener;
    LiveChannel channel{opener.fn()};
    std::vector<LiveEvent> events;
    std::vector<bool> changes;
    Broadcast<LiveEvent>::Subscription e =
        channel.events().listen([this](const LiveEvent& ev) { events.push_back(ev); });
    Broadcast<bool>::Subscription c =
        channel.connectedChanges().listen([this](bool v) { changes.push_back(v); });

    void advance(qint64 ms) { clock->advance(ms); }
    void settle() { clock->runDue(); }
};

TEST(LiveChannel, BackoffSteps)
{
    const qint64 want[] = {1, 1, 2, 4, 8, 16, 30, 30, 30};
    for (int n = -1; n <= 7; ++n)
        EXPECT_EQ(LiveChannel::backoffMs(n), want[n + 1] * kS) << n;
}

// Failed attempts wait 1, 2, 4, 8, 16, then 30 s; only a hello resets the
// count, and a connection that ends before hello still counts.
TEST(LiveChannel, ReconnectWaitsAndHelloResets)
{
    Rig r;
    r.opener.plan = {Step::Fail, Step::Fail, Step::Fail,   Step::Fail, Step::Fail,
                     Step::Fail, Step::Fail, Step::Stream, Step::Fail, Step::Stream};
    r.channel.start();
    r.advance(91 * kS);
    EXPECT_EQ(r.opener.callTimes,
              (std::vector<qint64>{0, 1 * kS, 3 * kS, 7 * kS, 15 * kS, 31 * kS, 61 * kS, 91 * kS}));

    // Call 8 opens but ends before hello: still 30 s to the next one.
    r.opener.last()->end();
    r.advance(30 * kS);
    EXPECT_EQ(r.opener.calls(), 9);
    EXPECT_EQ(r.opener.callTimes.back(), 121 * kS);
    r.advance(30 * kS);
    ASSERT_EQ(r.opener.calls(), 10);
    r.settle();
    EXPECT_TRUE(r.changes.empty());

    // Call 10 says hello: connected, and the next loss waits 1 s again.
    r.opener.last()->push(hello());
    r.settle();
    EXPECT_TRUE(r.channel.isConnected());
    EXPECT_EQ(r.channel.attempt(), 0);
    r.opener.last()->fail();
    r.settle();
    EXPECT_EQ(r.changes, (std::vector<bool>{true, false}));
    const qint64 lost = r.clock->monotonicMs();
    r.advance(1 * kS);
    EXPECT_EQ(r.opener.calls(), 11);
    EXPECT_EQ(r.opener.callTimes.back(), lost + 1 * kS);
}

// Any received text, a comment included, restarts the 45 s limit; silence
// past it ends the connection like a break.
TEST(LiveChannel, SilenceLimit)
{
    Rig r;
    r.opener.plan = {Step::Stream, Step::Stream};
    r.channel.start();
    r.settle();
    auto first = r.opener.last();
    first->push(hello());
    r.advance(30 * kS);
    first->push(": keep-alive\n\n");
    r.advance(44'999);
    EXPECT_FALSE(first->cancelled());
    EXPECT_TRUE(r.channel.isConnected());
    r.advance(1);
    EXPECT_TRUE(first->cancelled());
    EXPECT_FALSE(r.channel.isConnected());
    r.advance(1 * kS);
    EXPECT_EQ(r.opener.calls(), 2);
    EXPECT_FALSE(r.opener.last()->cancelled());
}

TEST(LiveChannel, EventsInOrderAndConnectedOnlyOnChange)
{
    Rig r;
    r.opener.plan = {Step::Stream};
    r.channel.start();
    r.settle();
    r.opener.last()->push(hello("[1]") + "event: chat\ndata: {\"a\":1}\n\n");
    r.opener.last()->push(hello("[2]"));
    r.settle();
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].type, QStringLiteral("hello"));
    EXPECT_EQ(r.events[1], (LiveEvent{QStringLiteral("chat"), Json::parse(R"({"a":1})")}));
    EXPECT_EQ(r.events[2].data, Json::parse(R"({"online":[2]})"));
    EXPECT_EQ(r.changes, std::vector<bool>{true});
}

// Delivery is after the current work: a listener never runs inside the
// channel's own processing.
TEST(LiveChannel, DeliveryIsAsynchronous)
{
    Rig r;
    r.opener.plan = {Step::Stream};
    r.channel.start();
    r.settle();
    r.opener.last()->push(hello());
    EXPECT_TRUE(r.events.empty());
    r.settle();
    EXPECT_EQ(r.events.size(), 1u);
}

// stop and start while a loop waits: the old loop never connects again,
// only the new one does, at once.
TEST(LiveChannel, StopAndStartDuringBackoff)
{
    const struct
    {
        const char* name;
        bool restart;
        std::vector<qint64> calls;
    } cases[] = {
        {"stop", false, {0}},
        // The attempt count goes on: only a hello resets it.
        {"stop then start", true, {0, 500, 2500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.channel.start();
        r.advance(500); // the first failure's 1 s wait is half over
        r.channel.stop();
        if (c.restart)
            r.channel.start();
        r.advance(3000);
        EXPECT_EQ(r.opener.callTimes, c.calls);
        EXPECT_EQ(r.channel.isRunning(), c.restart);
    }
}

TEST(LiveChannel, StopEndsTheOpenConnection)
{
    Rig r;
    r.opener.plan = {Step::Stream};
    r.channel.start();
    r.settle();
    r.opener.last()->push(hello());
    r.settle();
    r.channel.stop();
    r.settle();
    EXPECT_TRUE(r.opener.last()->cancelled());
    EXPECT_EQ(r.changes, (std::vector<bool>{true, false}));
    r.advance(120 * kS);
    EXPECT_EQ(r.opener.calls(), 1);
}

// A connection that was still opening when the channel restarted is closed
// unread, and its loop leaves without touching the newer connection's flag.
TEST(LiveChannel, SupersededOpenLeavesNewConnectionAlone)
{
    Rig r;
    r.opener.plan = {Step::Held, Step::Stream};
    r.channel.start();
    r.settle();
    r.channel.stop();
    r.channel.start();
    r.settle();
    ASSERT_EQ(r.opener.calls(), 2);
    auto current = r.opener.streams[1];
    current->push(hello());
    r.settle();
    ASSERT_TRUE(r.channel.isConnected());

    r.opener.release(0);
    r.settle();
    EXPECT_TRUE(r.opener.streams[0]->cancelled());
    EXPECT_FALSE(r.opener.streams[0]->reading());
    EXPECT_TRUE(r.channel.isConnected());
    EXPECT_EQ(r.changes, std::vector<bool>{true});
    r.advance(40 * kS); // within the silence limit
    EXPECT_EQ(r.opener.calls(), 2);
    EXPECT_FALSE(current->cancelled());
}

// A frame that grows past 1 MiB ends the connection; what came before it
// is delivered, and the channel reconnects as after a break.
TEST(LiveChannel, OversizedFrameEndsConnection)
{
    Rig r;
    r.opener.plan = {Step::Stream, Step::Stream};
    r.channel.start();
    r.settle();
    auto first = r.opener.last();
    first->push(hello() + "data: ");
    first->push(QByteArray(SseParser::kMaxBytes, 'x'));
    r.settle();
    EXPECT_TRUE(first->cancelled());
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.changes, (std::vector<bool>{true, false}));
    r.advance(1 * kS);
    EXPECT_EQ(r.opener.calls(), 2);
}

// UTF-8 split across chunks decodes whole; bad bytes become U+FFFD.
TEST(LiveChannel, DecodesUtf8AcrossChunks)
{
    Rig r;
    r.opener.plan = {Step::Stream};
    r.channel.start();
    r.settle();
    const QByteArray text = "data: \"caf\xc3\xa9 \xff!\"\n\n";
    const qsizetype cut = text.indexOf('\xa9'); // inside the two bytes of é
    r.opener.last()->push(text.left(cut));
    r.opener.last()->push(text.mid(cut));
    r.settle();
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(json::toString(r.events[0].data["value"]), QStringLiteral("café \ufffd!"));
}

TEST(LiveChannel, DisposeClosesStreams)
{
    Rig r;
    r.channel.dispose();
    EXPECT_FALSE(r.channel.events().listen([](const LiveEvent&) {}).active());
    r.channel.start();
    r.advance(10 * kS);
    EXPECT_EQ(r.opener.calls(), 0);
}

// ---- registry entries ------------------------------------------------------------

// The registry with the channel on a fake opener and a token that the test
// changes.
struct RegistryRig
{
    ScopedVirtualScheduler clock;
    Opener opener;
    std::optional<QString> token;
    std::unique_ptr<reg::Registry> registry;

    RegistryRig()
    {
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideWith(
                liveChannelProvider,
                std::function<std::shared_ptr<LiveChannel>(reg::Ref&)>(
                    [this](reg::Ref&) { return std::make_shared<LiveChannel>(opener.fn()); })),
            reg::overrideWith(serviceTokenProvider,
                              std::function<std::optional<QString>(reg::Ref&)>(
                                  [this](reg::Ref&) { return token; })),
        });
    }
    ~RegistryRig()
    {
        registry->read(liveChannelProvider)->dispose();
        registry.reset();
    }
    void setToken(std::optional<QString> t)
    {
        token = std::move(t);
        registry->invalidate(serviceTokenProvider);
        clock->runDue();
    }
    std::set<qint64> online()
    {
        clock->runDue();
        const auto s = registry->read(onlineUsersProvider);
        return {s.begin(), s.end()};
    }
};

TEST(LiveChannel, OnlineUsersFollowHelloAndPresence)
{
    RegistryRig r;
    r.opener.plan = {Step::Stream};
    r.token = QStringLiteral("tok");
    EXPECT_TRUE(r.online().empty());
    auto watch = startLiveChannel(*r.registry);
    r.clock->runDue();
    auto stream = r.opener.last();
    ASSERT_TRUE(stream);

    const struct
    {
        const char* frame;
        std::set<qint64> online;
    } steps[] = {
        {"event: hello\ndata: {\"online\": [3, \"x\", 4.7]}\n\n", {3, 4}},
        {"event: presence\ndata: {\"user_id\": 4, \"online\": false}\n\n", {3}},
        {"event: presence\ndata: {\"user_id\": 9, \"online\": true}\n\n", {3, 9}},
        {"event: presence\ndata: {\"user_id\": \"9\", \"online\": false}\n\n", {3, 9}},
        {"event: chat\ndata: {\"user_id\": 3, \"online\": false}\n\n", {3, 9}},
        {"event: hello\ndata: {\"online\": 5}\n\n", {}},
        {"event: hello\ndata: {\"online\": [1]}\n\n", {1}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.frame);
        stream->push(s.frame);
        EXPECT_EQ(r.online(), s.online);
    }
    stream->end(); // losing the connection empties the set
    EXPECT_TRUE(r.online().empty());
}

TEST(LiveChannel, StartFollowsTheToken)
{
    RegistryRig r;
    auto watch = startLiveChannel(*r.registry);
    auto channel = r.registry->read(liveChannelProvider);
    EXPECT_FALSE(channel->isRunning());
    r.setToken(QStringLiteral("a"));
    EXPECT_TRUE(channel->isRunning());
    EXPECT_EQ(r.opener.calls(), 1);
    r.setToken(QStringLiteral("b")); // still signed in: the loop goes on
    EXPECT_EQ(r.opener.calls(), 1);
    r.setToken(std::nullopt);
    EXPECT_FALSE(channel->isRunning());
    r.clock->advance(60 * kS);
    EXPECT_EQ(r.opener.calls(), 1);
}

} // namespace
