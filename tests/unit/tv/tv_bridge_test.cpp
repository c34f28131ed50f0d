// The bridge's mapping of TV input onto the player's fourteen actions, the
// phone remote's and the companion's commands, and the TV dialogs the
// player waits on.
#include "companion/companion_start.h"
#include "support/async_test.h"
#include "support/wait_until.h"
#include "tv/tv_player.h"
#include "tv/tv_remote.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// A bridge whose slots write what they were asked into a log.
struct LoggedBridge
{
    // One line per slot call, in call order and with its arguments. The cases compare the whole
    // list, so an extra or a swapped call fails them.
    QStringList log;
    // True means that the select slot used the press; on false the bridge goes on to play or
    // pause.
    bool selectAnswer = false;
    // True means that the next slot had something to go to; on false the bridge skips ahead by 10.
    bool nextAnswer = false;
    // The slots hold this struct's address, so it must stay where it is and outlive the calls made
    // through the bridge.
    std::shared_ptr<PlayerTvBridge> bridge;

    static QString num(const std::optional<double>& v)
    {
        // Writes a missing number as "none", which keeps it apart from a real 0.
        return v ? QString::number(*v) : QStringLiteral("none");
    }

    LoggedBridge()
    {
        PlayerTvBridge::Slots s;
        s.scrub = [this](int d) { log << QStringLiteral("scrub %1").arg(d); };
        s.select = [this] {
            // Logged before the answer is given, so a press that was not used shows in the log as
            // well.
            log << QStringLiteral("select");
            return selectAnswer;
        };
        s.playPause = [this] { log << QStringLiteral("playPause"); };
        s.play = [this] { log << QStringLiteral("play"); };
        s.pause = [this] { log << QStringLiteral("pause"); };
        s.skip = [this](double v) { log << QStringLiteral("skip %1").arg(v); };
        s.seek = [this](double v) { log << QStringLiteral("seek %1").arg(v); };
        s.trackMenu = [this] { log << QStringLiteral("trackMenu"); };
        s.setTrack = [this](QString kind, std::optional<QString> value) {
            // A missing value means that no track is wanted and is logged as "none".
            log << QStringLiteral("track %1 %2").arg(kind, value.value_or(QStringLiteral("none")));
        };
        s.volume = [this](std::optional<double> d, std::optional<double> l) {
            // The change comes first, the absolute level second: "volume 5 none" is a step up,
            // "volume none 30" sets the level.
            log << QStringLiteral("volume %1 %2").arg(num(d), num(l));
        };
        s.poke = [this] { log << QStringLiteral("poke"); };
        s.stop = [this] { log << QStringLiteral("stop"); };
        s.next = [this] {
            log << QStringLiteral("next");
            return nextAnswer;
        };
        // Fixed and not logged; the paused member turns up in the remote's report further down.
        s.status = [] { return Json{{"paused", true}}; };
        bridge = std::make_shared<PlayerTvBridge>(std::move(s));
    }
};

TEST(TvBridge, EveryTvActionReachesItsSlots)
{
    struct Case
    {
        TvAction action;
        bool answer; // what select or next answers
        // The exact log expected, order included.
        QStringList acts;
    };
    // Actions that move or steer playback poke first and act second. The track menu, stop and
    // volume go without a poke, and select pokes only once its slot has declined. Example: next
    // with answer false logs poke, next and then "skip 10". Mute is passed on as the level -1.
    const std::vector<Case> cases = {
        {TvAction::up, false, {"trackMenu"}},
        {TvAction::menu, false, {"trackMenu"}},
        {TvAction::down, false, {"poke"}},
        {TvAction::pageUp, false, {"poke"}},
        {TvAction::pageDown, false, {"poke"}},
        {TvAction::left, false, {"poke", "scrub -1"}},
        {TvAction::seekBack, false, {"poke", "scrub -1"}},
        {TvAction::right, false, {"poke", "scrub 1"}},
        {TvAction::seekForward, false, {"poke", "scrub 1"}},
        {TvAction::select, true, {"select"}},
        {TvAction::select, false, {"select", "poke", "playPause"}},
        {TvAction::playPause, false, {"poke", "playPause"}},
        {TvAction::play, false, {"poke", "play"}},
        {TvAction::pause, false, {"poke", "pause"}},
        {TvAction::back, false, {"stop"}},
        {TvAction::home, false, {"stop"}},
        {TvAction::stop, false, {"stop"}},
        {TvAction::next, true, {"poke", "next"}},
        {TvAction::next, false, {"poke", "next", "skip 10"}},
        {TvAction::previous, false, {"poke", "skip -10"}},
        {TvAction::volumeUp, false, {"volume 5 none"}},
        {TvAction::volumeDown, false, {"volume -5 none"}},
        {TvAction::mute, false, {"volume none -1"}},
    };
    for (const Case& c : cases) {
        // A new bridge for each row, so no log carries over.
        LoggedBridge b;
        // Sets both answers at once, as one action asks at most one of the two slots.
        b.selectAnswer = b.nextAnswer = c.answer;
        // handle reports the action as taken even where the slot itself answered false.
        EXPECT_TRUE(b.bridge->handle(c.action));
        EXPECT_EQ(b.log, c.acts) << int(c.action) << " answer " << c.answer;
    }
    // The bridge's direct methods reach the slots without a poke: toggle logs only "playPause",
    // where the playPause action logs "poke" first.
    LoggedBridge b;
    b.bridge->play();
    b.bridge->pause();
    b.bridge->seekTo(12.5);
    b.bridge->seekBy(-3);
    b.bridge->volume(std::nullopt, 30);
    b.bridge->track(QStringLiteral("sub"), std::nullopt);
    b.bridge->toggle();
    EXPECT_EQ(b.log, QStringList({"play", "pause", "seek 12.5", "skip -3", "volume none 30",
                                  "track sub none", "playPause"}));
}

TEST(TvBridge, CompanionCommands)
{
    struct Case
    {
        Json command;
        bool handled;
        QStringList acts;
    };
    // Where members compete, one wins: delta_s over position_s in a seek, so only "skip -10" runs,
    // and delta over delta_s in a volume. A missing track value means none, but a value of the
    // wrong type refuses the whole command, as do a missing kind, an unknown action and a command
    // that is no object.
    const std::vector<Case> cases = {
        {{{"action", "toggle"}}, true, {"playPause"}},
        {{{"action", "play"}}, true, {"play"}},
        {{{"action", "pause"}}, true, {"pause"}},
        {{{"action", "seek"}, {"delta_s", -10}, {"position_s", 50}}, true, {"skip -10"}},
        {{{"action", "seek"}, {"position_s", 50.25}}, true, {"seek 50.25"}},
        {{{"action", "seek"}, {"position_s", "50"}}, false, {}},
        {{{"action", "seek"}}, false, {}},
        {{{"action", "volume"}, {"level", 30}}, true, {"volume none 30"}},
        {{{"action", "volume"}, {"delta", 5}, {"delta_s", 9}}, true, {"volume 5 none"}},
        {{{"action", "volume"}, {"delta_s", -5}}, true, {"volume -5 none"}},
        {{{"action", "track"}, {"kind", "audio"}, {"value", "2"}}, true, {"track audio 2"}},
        {{{"action", "track"}, {"kind", "sub"}}, true, {"track sub none"}},
        {{{"action", "track"}, {"value", "2"}}, false, {}},
        {{{"action", "track"}, {"kind", "sub"}, {"value", 2}}, false, {}},
        {{{"action", "reboot"}}, false, {}},
        {Json::array(), false, {}},
    };
    for (const Case& c : cases) {
        LoggedBridge b;
        EXPECT_EQ(handleCompanionCommand(b.bridge.get(), c.command), c.handled) << c.command.dump();
        // A refused command must leave the log empty: it is turned down before a slot is called,
        // not halfway through.
        EXPECT_EQ(b.log, c.acts) << c.command.dump();
    }
    // Without an open player there is no bridge; the command is then unhandled and nothing is
    // dereferenced.
    EXPECT_FALSE(handleCompanionCommand(nullptr, {{"action", "toggle"}}));
}

TEST(TvBridge, RemoteCommandsGoToTheOpenPlayerAndItsStatusJoinsTheReport)
{
    reg::Registry registry;
    // Declared after the registry it points to, so it is destroyed first.
    TvRemote remote(&registry);
    // Nothing to act on yet; the command must pass without effect or crash.
    remote.handle({{"action", "toggle"}});
    EXPECT_EQ(remote.currentState(), Json({{"profile", nullptr}, {"screen", "home"}}))
        << "no player open";

    LoggedBridge b;
    registry.holder(tvPlayerProvider).set(b.bridge);
    // Looser than the companion's rules above: a seek with both members runs both, "skip 30" and
    // then "seek 5", and a volume with no number still reaches the slot, with two missing values.
    // A media_file_id that is text does not count as one, so that play is the plain one.
    const std::vector<std::pair<Json, QStringList>> cases = {
        {{{"action", "play"}}, {"play"}},
        {{{"action", "play"}, {"media_file_id", "9"}}, {"play"}},
        {{{"action", "pause"}}, {"pause"}},
        {{{"action", "toggle"}}, {"playPause"}},
        {{{"action", "seek"}, {"delta_s", 30}, {"position_s", 5}}, {"skip 30", "seek 5"}},
        {{{"action", "seek"}, {"delta_s", "30"}}, {}},
        {{{"action", "track"}, {"kind", "sub"}, {"value", "3"}}, {"track sub 3"}},
        {{{"action", "track"}, {"kind", 1}}, {}},
        {{{"action", "track"}, {"kind", "sub"}, {"value", 3}}, {}},
        {{{"action", "volume"}, {"delta", -5}}, {"volume -5 none"}},
        {{{"action", "volume"}}, {"volume none none"}},
    };
    for (const auto& [command, acts] : cases) {
        // One bridge serves all rows here, so the log is emptied before each.
        b.log.clear();
        remote.handle(command);
        EXPECT_EQ(b.log, acts) << command.dump();
    }
    // With a player open the screen reads "player", and the members of the bridge's status stand
    // beside it in the same object.
    EXPECT_EQ(remote.currentState(),
              Json({{"profile", nullptr}, {"screen", "player"}, {"paused", true}}));

    // Another bridge in the entry: clearing the first leaves it.
    LoggedBridge other;
    registry.holder(tvPlayerProvider).set(other.bridge);
    // Clearing names the bridge it means, so a player that closes late cannot throw out the one
    // opened after it.
    registry.holder(tvPlayerProvider).clear(b.bridge);
    EXPECT_EQ(registry.read(tvPlayerProvider), other.bridge);
    registry.holder(tvPlayerProvider).clear(other.bridge);
    EXPECT_EQ(registry.read(tvPlayerProvider), nullptr);
}

TEST(TvBridge, DialogsAnswerOnceAndANewOneDismissesTheOld)
{
    reg::Registry registry;
    TvDialogs& dialogs = registry.holder(tvDialogsProvider);
    // Starts with a value that no answer gives, so the empty result below must have come from the
    // dialog.
    std::optional<QString> chosen = QStringLiteral("unset");
    bool doneChoosing = false;
    // The lambda object is gone when this statement ends while its coroutine still waits. Captures
    // would die with it, so the pointers are passed as parameters, which live in the coroutine's
    // own frame.
    detach(
        [](reg::Registry* r, std::optional<QString>* out, bool* done) -> QCoro::Task<void> {
            *out = co_await tvChoose(r, {{"a", "A"}, {"b", "B"}}, QStringLiteral("Pick"));
            *done = true;
        }(&registry, &chosen, &doneChoosing),
        QStringLiteral("test"));
    // The coroutine runs at once up to its first wait, so the dialog is open without a turn of the
    // event loop.
    ASSERT_TRUE(dialogs.state());
    EXPECT_EQ(dialogs.state()->kind, QStringLiteral("choose"));
    EXPECT_EQ(dialogs.state()->focused, 0);

    // Starts as true, so a false below can only come from the answer.
    bool confirmed = true;
    bool doneConfirming = false;
    detach(
        [](reg::Registry* r, bool* out, bool* done) -> QCoro::Task<void> {
            *out = co_await tvConfirm(r, QStringLiteral("Stop watching?"), QStringLiteral("Stop"),
                                      std::nullopt, QStringLiteral("Keep watching"));
            *done = true;
        }(&registry, &confirmed, &doneConfirming),
        QStringLiteral("test"));
    // The waiting side resumes from the event loop.
    EXPECT_TRUE(waitUntil([&] { return doneChoosing; }, 5000)) << "dismissed by the question";
    // A dismissed choice ends its wait with no value, so the caller is not left hanging.
    EXPECT_EQ(chosen, std::nullopt);
    ASSERT_TRUE(dialogs.state());
    EXPECT_EQ(dialogs.state()->no, QStringLiteral("Keep watching"));
    // The question opens with the focus on 1, where the choice above opened on 0.
    EXPECT_EQ(dialogs.state()->focused, 1);
    dialogs.answer(QStringLiteral("no"));
    // The coroutine writes into this test's locals, so it has to be finished before they go out of
    // scope.
    EXPECT_TRUE(waitUntil([&] { return doneConfirming; }, 5000));
    EXPECT_FALSE(confirmed);
    EXPECT_FALSE(dialogs.state());
    dialogs.answer(QStringLiteral("yes"));
    // Gives a wrongly woken coroutine its chance to run; without this the check below would pass
    // too early to prove anything.
    QCoreApplication::processEvents();
    EXPECT_FALSE(confirmed) << "answered once";
}

} // namespace
} // namespace ombla::test
