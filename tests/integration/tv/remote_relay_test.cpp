// Two app-side clients of one account in one process, a TV and a laptop,
// through the test server's relay: pairing by the TV's code (both hear of
// it), the laptop's commands reaching the TV's action sink, text receiver,
// router and player bridge (and nothing after the TV stops listening), the
// TV's reports reaching the laptop, a remote-pairing link, and the
// companion: the TV's heartbeat in the laptop's list and the laptop's
// command at the TV's player.

#include "api/ombla_api.h"
#include "companion/companion_notifier.h"
#include "companion/companion_start.h"
#include "growth/device_link_handler.h"
#include "support/relay_client.h"
#include "tv/remote_controller.h"
#include "tv/remote_screen.h"
#include "tv/tv_input.h"
#include "tv/tv_remote.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Each test gets a fresh server with both clients open on it and the TV's receiver running. What
// the receiver hands over lands in actions and typed, so a test sends from the laptop and then
// waits for those lists to fill.
class RemoteRelay : public ::testing::Test
{
protected:
    TestServer server;
    std::unique_ptr<RelayClient> tv;
    std::unique_ptr<RelayClient> laptop;
    std::shared_ptr<TvRemote> receiver;
    // Not connected by SetUp: the TV has no open player until a test sets this in
    // tvPlayerProvider.
    std::shared_ptr<RecordingTvBridge> bridge = std::make_shared<RecordingTvBridge>();
    QStringList actions;
    QStringList typed;

    void SetUp() override
    {
        offerRemote(server);
        tv = std::make_unique<RelayClient>(server, QStringLiteral("Den TV"));
        laptop = std::make_unique<RelayClient>(server, QStringLiteral("Laptop"));
        ASSERT_TRUE(tv->open());
        ASSERT_TRUE(laptop->open());
        receiver = tv->registry().read(tvRemoteProvider);
        receiver->start([this](TvAction a) { actions << tvAction::name(a); });
        tv->registry()
            .holder(tvTextTargetProvider)
            .set(TvTextReceiver{[this](const QString& t) { typed << t; }, this});
    }
    void TearDown() override
    {
        // The receiver came from the TV's registry and its callback points at this fixture, so it
        // is let go before the clients. The server is a member and outlives them all.
        receiver.reset();
        laptop.reset();
        tv.reset();
    }

    // Asked for through the TV's own API entry, since the code has to stand for the TV and not for
    // the laptop that types it.
    QString code() { return run(tv->registry().read(tvApiProvider)->remoteCode()).code; }
    RemoteController& controller() { return laptop->registry().holder(remoteControllerProvider); }
    bool send(Json command) { return run(controller().send(std::move(command))); }
    // How many remote commands the server relayed so far.
    size_t relayed() { return server.control("GET", QStringLiteral("remote"))["commands"].size(); }

    // Pairs the laptop by the code on its remote screen; the TV's device id.
    qint64 pairByScreen()
    {
        QStringList names;
        // Listening starts before the pairing, or the TV's news of it could pass unheard.
        auto listening = receiver->pairedNames().listen([&](const QString& n) { names << n; });
        // Two registries live in this process. The laptop's is made current just while the screen
        // sets itself up, which ties the screen to the laptop, and is cleared again at once.
        reg::Registry::setCurrent(&laptop->registry());
        RemoteScreenState screen;
        screen.componentComplete();
        reg::Registry::setCurrent(nullptr);
        const QString c = code();
        // Typed the way people read a code aloud: "ABCDEF" would go in as "ABC DEF". The second
        // submit comes while the first is still under way and is dropped, so the server counts one
        // request.
        screen.pair(c.left(3) + QStringLiteral(" ") + c.mid(3));
        screen.pair(c);
        EXPECT_TRUE(waitUntil([&] { return !screen.pairing(); }));
        EXPECT_EQ(screen.error(), QString()) << "the second submit sent nothing";
        EXPECT_TRUE(waitUntil([&] { return !names.isEmpty(); })) << "the TV heard of the pairing";
        EXPECT_EQ(names, QStringList{QStringLiteral("Laptop")});
        EXPECT_EQ(server.requests(QStringLiteral("/api/remote/pair")).size(), 1u);
        const auto tvs = laptop->pairingsNow().tvs;
        EXPECT_EQ(tvs.size(), 1);
        // Fatal assertions need a function returning void, so an empty list gives 0 here and the
        // caller stops on it.
        return tvs.isEmpty() ? 0 : tvs.first().deviceId;
    }
};

TEST_F(RemoteRelay, PairingCommandsAndReports)
{
    const qint64 tvId = pairByScreen();
    ASSERT_NE(tvId, 0);
    EXPECT_EQ(controller().state().deviceId, tvId) << "the new TV is chosen";
    EXPECT_EQ(tv->pairingsNow().remotes.size(), 1);

    // The TV reports on its next tick; the laptop keeps the report.
    ASSERT_TRUE(waitUntil([&] { return controller().state().status.has_value(); }));
    EXPECT_EQ((*controller().state().status)["tv"]["device_id"], tvId);
    EXPECT_EQ((*controller().state().status)["screen"], "home");

    EXPECT_TRUE(send({{"action", "nav"}, {"dir", "up"}})) << "the TV said it is in TV mode";
    EXPECT_TRUE(send({{"action", "text"}, {"value", "abc"}}));
    // Commands travel through the server and arrive later, so both lists must have filled before
    // they are compared. Each command lands in one of them only: the direction in actions, the
    // text in typed.
    ASSERT_TRUE(waitUntil([&] { return !actions.isEmpty() && !typed.isEmpty(); }));
    EXPECT_EQ(actions, QStringList{"up"});
    EXPECT_EQ(typed, QStringList{"abc"});

    tv->registry().holder(tvPlayerProvider).set(bridge);
    // Five commands make six player calls. The seek carries both fields and gives "seekBy 30" and
    // then "seekTo 100"; a field left out is logged as "none", and the level -1 is passed on
    // unchanged.
    const std::vector<Json> commands = {
        {{"action", "toggle"}},
        {{"action", "seek"}, {"delta_s", 30}, {"position_s", 100}},
        {{"action", "track"}, {"kind", "sub"}},
        {{"action", "volume"}},
        {{"action", "volume"}, {"level", -1}},
    };
    for (const Json& c : commands)
        send(c);
    const QStringList expected = {"toggle",         "seekBy 30",        "seekTo 100",
                                  "track sub none", "volume none none", "volume none -1"};
    // Waits for at least the expected number, then compares the whole log, so the order counts and
    // an extra call already logged fails too.
    ASSERT_TRUE(waitUntil([&] { return bridge->log.size() >= expected.size(); }));
    EXPECT_EQ(bridge->log, expected);
    ASSERT_TRUE(waitUntil([&] {
        return controller().state().status && (*controller().state().status)["screen"] == "player";
    })) << "the open player changed the report";

    tv->registry().holder(tvPlayerProvider).set(nullptr);
    // The title id becomes the last part of the route: 12 gives "/tv/title/12".
    send({{"action", "open"}, {"title_id", 12}});
    ASSERT_TRUE(waitUntil([&] { return tv->router.location() == "/tv/title/12"; }));

    // Stopped: a command still reaches the TV's channel, and nothing sees it.
    receiver->stop();
    // This listener sits on the channel itself, beside the stopped receiver. Waiting for it shows
    // that the command did arrive, so the unchanged list below means it was ignored and not merely
    // late.
    std::vector<QString> arrived;
    auto arriving = tv->channel()->events().listen([&](const LiveEvent& e) {
        if (e.type == QLatin1String("remote"))
            arrived.push_back(e.type);
    });
    send({{"action", "nav"}, {"dir", "down"}});
    ASSERT_TRUE(waitUntil([&] { return !arrived.empty(); }));
    EXPECT_EQ(actions, QStringList{"up"});

    // A TV with no stream is off.
    tv->close();
    // The server may take a moment to notice the closed stream, so each poll sends a new command
    // until one is refused, for up to ten seconds.
    EXPECT_TRUE(waitUntil([&] { return !send({{"action", "nav"}, {"dir", "up"}}); }, 10000));
}

TEST_F(RemoteRelay, APairingLinkChoosesTheTvAndOpensTheRemote)
{
    // A known starting place, so that reaching "/remote" can only come from the link.
    laptop->router.go(QStringLiteral("/"));
    // The laptop's app is up: its link dialogs say so.
    auto host = laptop->registry().read(deviceLinkHostProvider);
    host->interfaceUp = [] { return true; };
    const QString link = QStringLiteral("ombla://remote?server=") +
                         QString::fromUtf8(QUrl::toPercentEncoding(server.baseUrl())) +
                         QStringLiteral("&code=") + code();
    // True says only that the link was accepted; the pairing goes on afterwards, and the route
    // change marks its end.
    ASSERT_TRUE(handleDeviceLink(laptop->registry(), link));
    ASSERT_TRUE(waitUntil([&] { return laptop->router.location() == "/remote"; }));
    const auto tvs = laptop->pairingsNow().tvs;
    ASSERT_EQ(tvs.size(), 1);
    EXPECT_EQ(tvs[0].name, "Den TV");
    EXPECT_EQ(controller().state().deviceId, tvs[0].deviceId);
}

TEST_F(RemoteRelay, CompanionListAndCommands)
{
    // Kept in a local until the test ends, as the TV has to go on handling companion commands
    // throughout.
    auto commands = startCompanionCommands(tv->registry());
    tv->registry().holder(tvPlayerProvider).set(bridge);
    auto& companion = laptop->registry().holder(companionProvider);
    // The callback ignores what it is told; the test reads the list from companion.state()
    // instead.
    auto watching = laptop->registry().listen(companionProvider, [](const auto&, const auto&) {});
    // The heartbeat below waits until the laptop has asked for the list once, so the session has
    // to appear in a list already being followed.
    ASSERT_TRUE(waitUntil(
        [&] { return server.requests(QStringLiteral("/api/companion/now-playing")).size() >= 1; }));

    const Json beat = {{"app_version", "1.4.0"},
                       {"now_playing",
                        {{"media_file_id", 11},
                         {"position_s", 3.0},
                         {"duration_s", 60},
                         {"paused", false},
                         {"tv_mode", true}}}};
    run(tv->registry().read(apiProvider)->heartbeat(beat));
    ASSERT_TRUE(waitUntil([&] { return companion.state().size() == 1; }));
    const CompanionSession item = companion.state().first();
    EXPECT_EQ(item.deviceName, "Den TV");
    EXPECT_TRUE(item.tvMode && item.controllable && !item.paused);
    EXPECT_EQ(item.mediaFileId, 11);

    // The device id comes from the received session, so the command goes back to the TV that sent
    // the heartbeat. A negative delta keeps its sign on the way: -10 arrives as "seekBy -10".
    EXPECT_TRUE(run(companion.send(item.deviceId, {{"action", "seek"}, {"delta_s", -10}})));
    ASSERT_TRUE(waitUntil([&] { return !bridge->log.isEmpty(); }));
    EXPECT_EQ(bridge->log, QStringList{"seekBy -10"});

    // A heartbeat with a null now_playing ends the session: the TV is still connected but leaves
    // the laptop's list.
    run(tv->registry().read(apiProvider)->heartbeat(Json{{"now_playing", nullptr}}));
    ASSERT_TRUE(waitUntil([&] { return companion.state().isEmpty(); })) << "now_playing_ended";
}

} // namespace
} // namespace ombla::test
