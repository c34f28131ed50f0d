// The controlling side of the remote: which TV a command goes to, the
// reports it keeps, and the remote screen's state on the virtual clock:
// its chips, mini player, keys, typing, pairing (one request however often
// it is submitted), unpairing and the error line.

#include "tv/remote_controller.h"
#include "tv/remote_screen.h"
#include "unit/tv/remote_fakes.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Drives the remote's controller and its screen state against a scripted TV API that records
// commands, codes and removals. ControllerKit adds the controller to the signed-in registry, and
// ScreenKit puts a screen on the same registry, so a TV picked through the controller shows on the
// screen too. The screen's sends and pairings run detached; a case must let them settle before it
// looks at the recorded requests or the error line. Reports from a TV come in as live events,
// pairings through a fresh fetch.
RemotePairings twoTvs()
{
    RemotePairings p;
    // The offline TV comes first, so taking the first online one differs from taking the first.
    // Pairing ids (11, 12) and device ids (100, 200) differ, so a mix-up of the two shows.
    p.tvs = {pairingOf(11, 100, "Den TV", false), pairingOf(12, 200, "Loft TV", true)};
    return p;
}

// Serves both as the event sent and as the status expected, since the controller keeps the report
// whole, its tv member included.
Json reportOf(qint64 tv, Json more = Json::object())
{
    more["tv"] = {{"device_id", tv}};
    return more;
}

struct ControllerKit : RemoteKit
{
    // Listening from the start, as the remote screen makes it.
    ControllerKit() { remote(); }
    RemoteController& remote() { return registry->holder(remoteControllerProvider); }
    // Waits for the answer. Without a tv the controller chooses the target itself.
    bool send(Json command, std::optional<qint64> tv = std::nullopt)
    {
        return run(remote().send(std::move(command), tv));
    }
};

// A remote screen as its view makes it, on the kit's registry.
struct ScreenKit : ControllerKit
{
    ScreenKit()
    {
        // QML calls this once an element is built; no QML engine is at work here, so the kit does
        // it.
        screen.componentComplete();
        QObject::connect(&screen, &RemoteScreenState::paired, [this]() { ++pairedCount; });
    }
    // Lets detached sends and pairings finish.
    void settleSends()
    {
        // Work due on the clock may go on in the Qt event loop and put new work on the clock,
        // hence a runDue on both sides.
        clock->runDue();
        QCoreApplication::processEvents();
        clock->runDue();
    }
    // A member of the derived kit: made after the base has built the registry, and destroyed
    // before the base takes it down.
    RemoteScreenState screen;
    int pairedCount = 0;
};

TEST(RemoteController, WhereACommandGoes)
{
    ControllerKit kit;
    EXPECT_FALSE(kit.send({{"action", "toggle"}})) << "no TV paired";
    EXPECT_TRUE(kit.api->commands.empty()) << "and no request";

    kit.setPairings(twoTvs());
    EXPECT_EQ(kit.remote()._firstTv(), 200) << "the online one first";
    EXPECT_TRUE(kit.send({{"action", "toggle"}}));
    // A target given with the call wins over the controller's own choice, which would be 200.
    EXPECT_TRUE(kit.send({{"action", "toggle"}}, 100));
    kit.remote().pick(100);
    EXPECT_TRUE(kit.send({{"action", "toggle"}}));
    // Here the server answers, but with "not delivered".
    kit.api->delivered = false;
    EXPECT_FALSE(kit.send({{"action", "toggle"}}));
    // Here the call throws; send must turn that into false and not let the exception out.
    kit.api->delivered = std::nullopt;
    EXPECT_FALSE(kit.send({{"action", "toggle"}})) << "a server failure is not delivered";
    std::vector<qint64> targets;
    for (const auto& [tv, command] : kit.api->commands)
        targets.push_back(tv);
    // The API records before it answers, so the last two sends count although they failed: 200 by
    // default, 100 as given, then 100 three times as picked.
    EXPECT_EQ(targets, (std::vector<qint64>{200, 100, 100, 100, 100}));

    RemotePairings offline;
    offline.tvs = {pairingOf(1, 5, "A", false), pairingOf(2, 6, "B", false)};
    kit.setPairings(offline);
    // The earlier pick of 100 plays no part in this: the answer comes from the pairings alone.
    EXPECT_EQ(kit.remote()._firstTv(), 5) << "none online: the first";
}

TEST(RemoteController, ReportsOfTheChosenTvOnly)
{
    ControllerKit kit;
    kit.live("remote_state", reportOf(200, {{"screen", "home"}}));
    EXPECT_EQ(kit.remote().state().deviceId, 200) << "none chosen: the first report chooses";
    kit.live("remote_state", reportOf(100, {{"screen", "search"}}));
    EXPECT_EQ(kit.remote().state().status, reportOf(200, {{"screen", "home"}}));
    // The device id is text here. It must not be taken for 200, so the home report stays.
    kit.live("remote_state", Json{{"screen", "x"}, {"tv", {{"device_id", "200"}}}});
    EXPECT_EQ(kit.remote().state().status, reportOf(200, {{"screen", "home"}}));
    // A new report replaces the old one whole.
    kit.live("remote_state", reportOf(200, {{"screen", "player"}}));
    EXPECT_EQ(kit.remote().state().status, reportOf(200, {{"screen", "player"}}));

    kit.remote().pick(200);
    EXPECT_TRUE(kit.remote().state().status) << "picking the chosen TV keeps its report";
    kit.remote().pick(100);
    EXPECT_EQ(kit.remote().state().deviceId, 100);
    // Another TV's report would be wrong for this one, so the status is empty until it reports.
    EXPECT_FALSE(kit.remote().state().status);

    // Pair events fetch the pairings again.
    kit.setPairings(twoTvs());
    // Changed on the server side only; the controller learns of it through the event.
    kit.api->pairings.tvs.removeFirst();
    kit.live("remote_unpaired", {{"pairing_id", 11}});
    // The event only makes the list stale; settling lets the new fetch finish.
    kit.settle();
    EXPECT_EQ(remotePairingsOf(kit.registry->read(remotePairingsProvider)).tvs.size(), 1);
}

TEST(RemoteScreen, ChipsMiniPlayerAndUnpair)
{
    ScreenKit kit;
    EXPECT_FALSE(kit.screen.hasTv());
    kit.setPairings(twoTvs());
    const QVariantList tvs = kit.screen.tvs();
    ASSERT_EQ(tvs.size(), 2);
    EXPECT_EQ(tvs[0].toMap()[QStringLiteral("label")], QStringLiteral("Den TV (off)"));
    EXPECT_EQ(tvs[0].toMap()[QStringLiteral("selected")], false);
    EXPECT_EQ(tvs[1].toMap()[QStringLiteral("label")], QStringLiteral("Loft TV"));
    // Nothing was picked and nothing reported, so the chip marked is the first online TV.
    EXPECT_EQ(tvs[1].toMap()[QStringLiteral("selected")], true);
    // The key is made from the device id, 200, not from the pairing id, 12.
    EXPECT_EQ(tvs[1].toMap()[QStringLiteral("key")], QStringLiteral("remote-tv-200"));
    EXPECT_EQ(kit.screen.unpairLabel(), QStringLiteral("Unpair Loft TV"));
    EXPECT_EQ(kit.screen.mini()[QStringLiteral("line")],
              QStringLiteral("Waiting to hear from the TV\u2026"));

    // The other TV's report changes nothing while this one is shown.
    kit.remote().pick(200);
    kit.live("remote_state", reportOf(100, {{"screen", "home"}}));
    EXPECT_EQ(kit.screen.mini()[QStringLiteral("line")],
              QStringLiteral("Waiting to hear from the TV\u2026"));
    kit.live("remote_state", reportOf(200, {{"profile", {{"name", "Sam"}}}, {"screen", "search"}}));
    // The line is put together from the report's profile name and screen.
    EXPECT_EQ(kit.screen.mini()[QStringLiteral("line")], QStringLiteral("On the TV: Sam, search"));

    kit.screen.unpair();
    kit.settleSends();
    // Unpairing removes by pairing id: 12, where commands to the same TV go to 200.
    EXPECT_EQ(kit.api->removed, std::vector<qint64>{12});
}

TEST(RemoteScreen, MiniPlayerFaces)
{
    using remoteScreen::miniPlayer;
    // A null profile reads as "someone" and a missing screen as "home".
    EXPECT_EQ(miniPlayer(Json{{"profile", nullptr}})[QStringLiteral("line")],
              QStringLiteral("On the TV: someone, home"));
    const QVariantMap film = miniPlayer(Json{{"screen", "player"},
                                             {"now_playing", {{"title", "Signal Lane"}}},
                                             {"position_s", 75.5},
                                             {"duration_s", 5400},
                                             {"paused", false}});
    EXPECT_EQ(film[QStringLiteral("title")], QStringLiteral("Signal Lane"));
    EXPECT_FALSE(film.contains(QStringLiteral("subtitle")));
    // 75.5 s shows as 1:15, the half second dropped; 5400 s shows as 1:30:00, with hours only
    // where there are any.
    EXPECT_EQ(film[QStringLiteral("time")], QStringLiteral("1:15 / 1:30:00"));
    EXPECT_NEAR(film[QStringLiteral("progress")].toDouble(), 75.5 / 5400, 1e-9);
    EXPECT_EQ(film[QStringLiteral("playsNow")], true);
    // There is no screen member here; now_playing alone is enough to get the player's face.
    const QVariantMap odd = miniPlayer(Json{{"now_playing", {{"subtitle", "S1:E2"}}},
                                            {"position_s", 90},
                                            {"duration_s", 0},
                                            {"paused", "no"}});
    EXPECT_EQ(odd[QStringLiteral("subtitle")], QStringLiteral("S1:E2"));
    // With a duration of 0 the division 90 / 0 has no usable result, so progress stays at 0.
    EXPECT_EQ(odd[QStringLiteral("progress")].toDouble(), 0.0);
    EXPECT_EQ(odd[QStringLiteral("playsNow")], false) << "only the literal false plays";
    // The argument says whether the TV plays, and the tooltip names what a press will do, hence
    // "Play" while it does not.
    EXPECT_EQ(remoteScreen::miniButtons(false)[1].toMap()[QStringLiteral("tooltip")],
              QStringLiteral("Play"));
    EXPECT_EQ(remoteScreen::miniButtons(true)[1].toMap()[QStringLiteral("tooltip")],
              QStringLiteral("Pause"));
}

TEST(RemoteScreen, KeysButtonsAndTheErrorLine)
{
    ScreenKit kit;
    // With no TV an arrow key still goes, and finds no TV.
    EXPECT_TRUE(kit.screen.key(Qt::Key_Up));
    kit.settleSends();
    EXPECT_TRUE(kit.api->commands.empty());
    // key() returned true because the key is the remote's; whether it reached a TV shows only in
    // this line, after the send has ended.
    EXPECT_EQ(kit.screen.error(), remoteScreen::kUndelivered);

    kit.setPairings(twoTvs());
    // Return and Enter both select, Escape and Backspace both go back; Space is no nav command and
    // toggles.
    const std::vector<std::pair<int, Json>> keys = {
        {Qt::Key_Left, {{"action", "nav"}, {"dir", "left"}}},
        {Qt::Key_Return, {{"action", "nav"}, {"dir", "select"}}},
        {Qt::Key_Enter, {{"action", "nav"}, {"dir", "select"}}},
        {Qt::Key_Escape, {{"action", "nav"}, {"dir", "back"}}},
        {Qt::Key_Backspace, {{"action", "nav"}, {"dir", "back"}}},
        {Qt::Key_Space, {{"action", "toggle"}}},
    };
    for (const auto& [key, command] : keys) {
        // Emptied for each key, so the count of one below belongs to this key alone.
        kit.api->commands.clear();
        EXPECT_TRUE(kit.screen.key(key));
        kit.settleSends();
        ASSERT_EQ(kit.api->commands.size(), 1u) << key;
        EXPECT_EQ(kit.api->commands[0].second, command) << key;
    }
    EXPECT_EQ(kit.screen.error(), QString()) << "a delivered command clears the line";
    // False leaves the key to others.
    EXPECT_FALSE(kit.screen.key(Qt::Key_A)) << "not the remote's";

    // "Quieter" sends the step in both members; the TV reads delta.
    kit.api->commands.clear();
    const QVariantList buttons = remoteScreen::miniButtons(true);
    // Looked up by tooltip, so the order of the buttons may change without breaking this.
    const auto quieter = std::find_if(buttons.begin(), buttons.end(), [](const QVariant& b) {
        return b.toMap()[QStringLiteral("tooltip")] == QStringLiteral("Quieter");
    });
    ASSERT_NE(quieter, buttons.end());
    // The command travels as a variant map and is turned back into Json, so the step must still
    // compare as the number -10.
    kit.screen.send(quieter->toMap()[QStringLiteral("command")].toMap());
    kit.settleSends();
    ASSERT_EQ(kit.api->commands.size(), 1u);
    EXPECT_EQ(kit.api->commands[0].second["delta"], -10);
    EXPECT_EQ(kit.api->commands[0].second["action"], "volume");

    kit.api->delivered = false;
    kit.screen.nav(QStringLiteral("home"));
    kit.settleSends();
    EXPECT_EQ(kit.screen.error(), remoteScreen::kUndelivered);
    // The error line stays until a later command gets through, which the next step shows.
    kit.api->delivered = true;
    kit.screen.nav(QStringLiteral("down"));
    kit.settleSends();
    EXPECT_EQ(kit.screen.error(), QString());
}

TEST(RemoteScreen, TypingGoesAsOneTextAfterTheLastKey)
{
    ScreenKit kit;
    kit.setPairings(twoTvs());
    // Each call hands over the whole field, not the new letter, so only the last text needs to go
    // out.
    kit.screen.typed(QStringLiteral("a"));
    kit.clock->advance(100);
    kit.screen.typed(QStringLiteral("ab"));
    kit.clock->advance(100);
    kit.screen.typed(QStringLiteral("abc"));
    // The last letter came at 200 ms, so the text is due at 450; this stops at 449. A timer not
    // restarted by later letters would already have fired at 250.
    kit.clock->advance(remoteScreen::kTypingMs - 1);
    kit.settleSends();
    EXPECT_TRUE(kit.api->commands.empty()) << "not before 250 ms after the last letter";
    kit.clock->advance(1);
    kit.settleSends();
    ASSERT_EQ(kit.api->commands.size(), 1u);
    EXPECT_EQ(kit.api->commands[0].second, (Json{{"action", "text"}, {"value", "abc"}}));
}

TEST(RemoteScreen, PairingOnceHoweverOftenSubmitted)
{
    ScreenKit kit;
    kit.api->paired = pairingOf(5, 300, "Den TV", true);
    // Keeps the request open for a second of virtual time, so the repeated submits fall inside it.
    kit.api->pairDelayMs = 1000;
    kit.screen.pair(QStringLiteral("123 456"));
    // Set before the first answer is awaited; this flag is what the second and third submit run
    // into.
    EXPECT_TRUE(kit.screen.pairing());
    // The code field submitted again, and the button, while it runs.
    kit.screen.pair(QStringLiteral("123 456"));
    kit.screen.pair(QStringLiteral("123 456"));
    kit.clock->advance(1000);
    kit.settleSends();
    EXPECT_EQ(kit.api->pairCodes, std::vector<QString>{QStringLiteral("123 456")})
        << "one request, the code with its blank";
    EXPECT_FALSE(kit.screen.pairing());
    EXPECT_EQ(kit.pairedCount, 1);
    EXPECT_EQ(kit.remote().state().deviceId, 300) << "the new TV is chosen";
    EXPECT_EQ(kit.screen.error(), QString());

    // With no pairing to give, the API throws its failure, and the message of that exception
    // becomes the error line.
    kit.api->paired.reset();
    kit.api->pairDelayMs = 0;
    kit.screen.pair(QStringLiteral("000000"));
    kit.settleSends();
    EXPECT_EQ(kit.screen.error(), QStringLiteral("No TV shows that code."));
    // The flag must fall after a failure too, or no further code could be submitted.
    EXPECT_FALSE(kit.screen.pairing());
    EXPECT_EQ(kit.pairedCount, 1) << "the field keeps what was typed";
}

} // namespace
} // namespace ombla::test
