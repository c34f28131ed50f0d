// The player screen as a session's local player: joining, following the
// session, the lobby move, live events, host-only refusals, the tray, the
// end of an episode and the end cards of a film, on the virtual clock.
#include "unit/player/session_player_rig.h"

#include "services/feature_flags.h"
#include "growth/finished_night.h"
#include "services/server_caps.h"
#include "services/together/reactions_service.h"
#include "services/together/session_games.h"
#include "tv/profiles.h"
#include "tv/tv_mode.h"

#include "support/recording_router.h"

#include <gtest/gtest.h>

namespace ombla::test {

namespace {

// Must equal the start value of the rig's clock; otherwise kT0 - 1000 would no longer mean one
// second ago.
constexpr qint64 kT0 = 1'767'225'600'000;

// The cast is unchecked: it holds because Joined installs a RecordingRouter before the screen
// opens. Don't use it with a bare rig, whose router is null. The result is a copy of the calls so
// far.
QStringList router(SessionPlayerRig& rig)
{
    return static_cast<RecordingRouter*>(rig.routerObject.get())->calls;
}

// Members are destroyed in reverse order, so the screen goes before the rig it depends on. The
// pointer t comes from the screen and must not be used once the screen has been reset.
struct Joined
{
    SessionPlayerRig rig;
    std::unique_ptr<PlayerScreenState> screen;
    PlayerTogether* t = nullptr;

    explicit Joined(Json session = filmSession(1, kT0 - 1000), bool episode = false,
                    std::vector<reg::Override> extra = {})
        : rig(std::move(extra))
    {
        rig.routerObject = std::make_unique<RecordingRouter>();
        if (episode)
            rig.episode(11, 1, 104, 1, 4);
        else
            rig.film(11, 1);
        // The order matters: the file and the session must be there before open(), because a
        // session that appears later is not joined.
        rig.session(session);
        screen = rig.open(11);
        t = screen->sessionPart();
    }
};

// Joining takes the flag, the same title and the same episode. A film matches when neither side
// has an episode; an episode file does not match a session without one, even under the same title
// id.
TEST(SessionPlayer, JoinsOnlyWithTheFlagAndTheSameTitleAndEpisode)
{
    struct Case
    {
        const char* name;
        bool flag;
        bool episodeFile;
        std::optional<qint64> sessionEpisode;
        qint64 sessionTitle;
        bool joins;
    } cases[] = {
        {"film, flag", true, false, std::nullopt, 1, true},
        {"film, no flag", false, false, std::nullopt, 1, false},
        {"another title", true, false, std::nullopt, 9, false},
        {"episode 4 of 4", true, true, 104, 1, true},
        {"episode 4, session on 5", true, true, 105, 1, false},
        {"episode file, film session", true, true, std::nullopt, 1, false},
    };
    for (const Case& c : cases) {
        SessionPlayerRig rig;
        if (c.episodeFile)
            rig.episode(11, 1, 104, 1, 4);
        else
            rig.film(11, 1);
        Json s = filmSession(1, kT0 - 1000, c.sessionEpisode);
        // Changes just the top-level title id; the nested title keeps id 1. The case with title 9
        // therefore shows that the top-level field decides.
        s["title_id"] = c.sessionTitle;
        rig.session(s);
        auto screen = rig.open(11, c.flag);
        EXPECT_EQ(screen->sessionPart()->inSession(), c.joins) << c.name;
        // The session decides where to start: no resume offer, no solo start.
        if (c.joins) {
            EXPECT_FALSE(screen->askResume()) << c.name;
            EXPECT_FALSE(screen->pendingStart()) << c.name;
        }
    }
}

// The same film and session as in the joining case, but in the other order: the screen is already
// open when the snapshot arrives, and it goes on playing alone.
TEST(SessionPlayer, SessionStartingWhileOpenDoesNotAttach)
{
    SessionPlayerRig rig;
    rig.film(11, 1);
    auto screen = rig.open(11);
    rig.session(filmSession(1, kT0));
    EXPECT_FALSE(screen->sessionPart()->inSession());
}

// Toasts come from comparing one snapshot with the one before. Ben goes from invited to joined, to
// left, and to joined again, which reads as "is back" because he was here before. Cy turns up
// merely as invited and gets no toast.
TEST(SessionPlayer, AnnouncesJoinsReturnsAndLeavesButNotInvitations)
{
    Joined j;
    Json s = filmSession(2, kT0 - 1000);
    s["participants"][2] = participantJson(3, "joined", false, "Ben");
    j.rig.session(s);
    // Every further snapshot gets a higher seq, so that it counts as newer than the one before.
    s["seq"] = 3;
    s["participants"][2] = participantJson(3, "left", true, "Ben");
    j.rig.session(s);
    s["seq"] = 4;
    s["participants"][2] = participantJson(3, "joined", false, "Ben");
    s["participants"].push_back(participantJson(4, "invited", false, "Cy"));
    j.rig.session(s);
    EXPECT_EQ(j.rig.toasts(*j.t), (QStringList{"Ben joined", "Ben left", "Ben is back"}));
    QStringList logged;
    // Presence events without "now" are skipped, since at() would throw on the missing key. The
    // log has its own words: the toast says "left" where the log says "dropped".
    for (const auto& [e, f] : j.rig.syncEvents)
        if (e == u"presence" && f.contains("now"))
            logged << QString::fromStdString(f.at("now").get<std::string>());
    EXPECT_EQ(logged, (QStringList{"joined", "dropped", "back"}));
}

// The session moves from episode 104 to 105 while this screen has 104 open. The player stops at
// once and the target is kept, but the route changes only when the delay is over.
TEST(SessionPlayer, HostSwitchMovesToTheLobbyOnceAfter2600Ms)
{
    Joined j(filmSession(1, kT0 - 1000, 104), true);
    ASSERT_TRUE(j.t->inSession());
    Json s = filmSession(2, kT0 - 1000, 105);
    s["episode"] = Json{{"id", 105}, {"season_number", 1}, {"episode_number", 5}, {"name", "Five"}};
    j.rig.session(s);
    EXPECT_FALSE(j.rig.player()->state().playing);
    ASSERT_TRUE(j.t->movingTo());
    EXPECT_EQ(j.t->movingTo()->id, 105);
    // What comes in between is ignored.
    s["seq"] = 3;
    // A newer snapshot naming yet another episode must neither replace the target nor restart the
    // delay, which still counts from the first switch.
    s["episode_id"] = 106;
    j.rig.session(s);
    EXPECT_EQ(j.t->movingTo()->id, 105);
    // One millisecond short of the limit nothing has moved; the next one makes the single route
    // change. Most timers in these tests are checked on both sides of the limit like this.
    j.rig.clock->advance(PlayerTogether::kLobbyMoveMs - 1);
    EXPECT_TRUE(router(j.rig).isEmpty());
    j.rig.clock->advance(1);
    EXPECT_EQ(router(j.rig), QStringList{"replace /together"});
    // Closing after the move does not leave the session.
    j.screen.reset();
    j.rig.clock->runDue();
    EXPECT_EQ(j.rig.api->count("leave"), 0);
}

TEST(SessionPlayer, SessionEndPlaysOnAloneWithTheNotice)
{
    Joined j;
    // Both panels are opened first, so that the checks below see the end of the session close
    // them.
    j.t->toggleTray();
    j.t->openChat();
    j.rig.live("together", Json{{"id", "s1"}, {"seq", 5}, {"status", "ended"}});
    EXPECT_FALSE(j.t->inSession());
    EXPECT_FALSE(j.t->trayOpen());
    EXPECT_FALSE(j.t->chatOpen());
    ASSERT_FALSE(j.t->toasts().current().isEmpty());
    EXPECT_EQ(
        j.t->toasts().current().first().text,
        j.rig.registry->holder(togetherProvider).state().notice.value_or("Watch Together ended"));
    // Playback stays with the screen, which now plays alone.
    const int toggles = j.rig.player()->toggles;
    // With the session gone, the same command reaches the local player directly instead of
    // becoming a request to the server.
    j.screen->playPause();
    EXPECT_EQ(j.rig.player()->toggles, toggles + 1);
}

// A reaction floats if it names this session and comes from someone else. My own comes back from
// the server as an echo, and showing it would double the float that react() has already made.
TEST(SessionPlayer, LiveReactionsOfOthersInThisSessionFloatOnce)
{
    struct Case
    {
        const char* name;
        Json data;
        bool floats;
    } cases[] = {
        {"another's", Json{{"session_id", "s1"}, {"emoji", "😂"}, {"user", {{"id", 2}}}}, true},
        {"my own echo", Json{{"session_id", "s1"}, {"emoji", "😂"}, {"user", {{"id", kMe}}}}, false},
        {"another session", Json{{"session_id", "s9"}, {"emoji", "😂"}, {"user", {{"id", 2}}}},
         false},
    };
    for (const Case& c : cases) {
        Joined j;
        j.rig.live("reaction", c.data);
        EXPECT_EQ(j.t->floats().size(), c.floats ? 1 : 0) << c.name;
        // Seat events are keyed by user id. In the echo case the sender is me, so seat 2 stays
        // without one.
        EXPECT_EQ(j.t->seats().events().contains(2), c.floats) << c.name;
        // Floats go after their 3.4 s.
        j.rig.clock->advance(PlayerTogether::kFloatMs + 250);
        EXPECT_TRUE(j.t->floats().isEmpty()) << c.name;
    }
    Json muted = filmSession(1, kT0 - 1000);
    muted["settings"] = Json{{"reactions", "muted"}};
    // The second half uses a session whose host muted reactions: one from Ana that would otherwise
    // float is dropped on arrival.
    Joined j(muted);
    j.rig.live("reaction", Json{{"session_id", "s1"}, {"emoji", "😂"}, {"user", {{"id", 2}}}});
    EXPECT_TRUE(j.t->floats().isEmpty());
    // Mine are refused before anything is sent.
    j.t->react(QStringLiteral("🔥"));
    EXPECT_TRUE(j.t->floats().isEmpty());
    EXPECT_FALSE(j.t->seats().events().contains(kMe));
    EXPECT_EQ(j.t->toasts().current().first().text, "The host muted reactions");
}

TEST(SessionPlayer, MyReactionIsPostedWithItsPlaceOnlyWhileReactionsAreOn)
{
    for (const bool muted : {false, true}) {
        Json s = filmSession(1, kT0 - 1000);
        if (muted)
            s["settings"] = Json{{"reactions", "muted"}};
        Joined j(s);
        j.t->react(QStringLiteral("🔥"));
        // The outbox sends 200 ms after a reaction is queued.
        j.rig.clock->advance(1000);
        j.rig.clock->runDue();
        EXPECT_EQ(j.rig.api->count("reaction"), muted ? 0 : 1) << muted;
        // Only 1 s has passed and a float lasts 3.4 s, so my own is still in the list.
        EXPECT_EQ(j.t->floats().size(), muted ? 0 : 1) << muted;
        // In the muted round there is no such call, so the loop checks nothing there; the count
        // above covers that round.
        for (const TogetherCall& c : j.rig.api->calls)
            if (c.op == "reaction") {
                EXPECT_EQ(c.args.at("emoji"), "🔥");
                EXPECT_EQ(c.args.at("session_id"), "s1");
                EXPECT_EQ(c.args.at("title_id"), 1);
            }
    }
}

// The first event fails on its kind and the second on its session, so neither is listed. The third
// has no session id at all and is accepted as meant for this session.
TEST(SessionPlayer, BigReactionsWithoutSessionIdCountUnknownKindsDoNot)
{
    Joined j;
    j.rig.live("big_reaction", Json{{"kind", "fireworks"}, {"user", {{"id", 2}}}});
    j.rig.live("big_reaction",
               Json{{"kind", "hearts"}, {"session_id", "s9"}, {"user", {{"id", 2}}}});
    EXPECT_TRUE(j.t->bigList().isEmpty());
    j.rig.live("big_reaction", Json{{"kind", "hearts"}, {"at_ms", kT0}, {"user", {{"id", 2}}}});
    EXPECT_EQ(j.t->bigList().size(), 1);
    EXPECT_TRUE(j.t->seats().events().contains(2));
}

TEST(SessionPlayer, GuestSpaceInHostOnlySessionAsksTheHost)
{
    Json s = filmSession(1, kT0 - 1000);
    s["playing"] = false;
    s["status"] = "paused";
    s["settings"] = Json{{"control", "host"}};
    Joined j(s);
    const int toggles = j.rig.player()->toggles;
    j.screen->onKey(Qt::Key_Space, 0, false, false);
    j.rig.clock->runDue();
    EXPECT_EQ(j.rig.api->count("control"), 0);
    EXPECT_EQ(j.rig.player()->toggles, toggles);
    EXPECT_EQ(j.t->toasts().current().first().text, "Ask Ana to press play");
    // A rewind request asks the host as well; an intermission does not.
    j.t->askRewind();
    j.rig.clock->runDue();
    EXPECT_EQ(j.rig.api->count("rewind"), 0);
    j.t->intermissionPicked(5);
    j.rig.clock->runDue();
    EXPECT_EQ(j.rig.api->count("intermission"), 1);
}

// One table for the ways a guest could try to steer the session: keys, the timeline, credits, the
// next episode and the menu. Each must end in exactly one hint that names the host, with no
// request, no dialog and no change to the local player.
TEST(SessionPlayer, EveryHostOnlyActionOfAGuestAsksTheHostAndSendsNothing)
{
    struct Case
    {
        const char* name;
        bool playing;
        std::function<void(Joined&)> act;
        const char* hint;
    } cases[] = {
        {"Space while playing", true,
         [](Joined& j) { j.screen->onKey(Qt::Key_Space, 0, false, false); }, "Ask Ana to pause"},
        {"Space while paused", false,
         [](Joined& j) { j.screen->onKey(Qt::Key_Space, 0, false, false); },
         "Ask Ana to press play"},
        {"the timeline", true, [](Joined& j) { j.screen->seekTo(60'000); }, "Ask Ana to skip"},
        {"the right arrow", true,
         [](Joined& j) { j.screen->onKey(Qt::Key_Right, 0, false, false); }, "Ask Ana to skip"},
        {"skip credits", true, [](Joined& j) { j.screen->skipCredits(); }, "Ask Ana to skip"},
        {"next episode", true, [](Joined& j) { j.t->goNext(); },
         "Ask Ana to go to the next episode"},
        {"again", true, [](Joined& j) { j.t->menuPick(QStringLiteral("again")); },
         "Ask Ana to rewind"},
        {"switch", true, [](Joined& j) { j.t->menuPick(QStringLiteral("switch")); },
         "Ask Ana to switch"},
    };
    for (const Case& c : cases) {
        Json s = filmSession(1, kT0 - 1000);
        s["settings"] = Json{{"control", "host"}};
        if (!c.playing) {
            s["playing"] = false;
            s["status"] = "paused";
        }
        Joined j(s);
        ASSERT_TRUE(j.t->inSession()) << c.name;
        // The switch entry would open a picker through this signal; counting it shows that the
        // refusal comes before the picker.
        int pickers = 0;
        QObject::connect(j.t, &PlayerTogether::pickSwitch, [&] { ++pickers; });
        // Joining may itself seek or toggle the player to match the session, so the state after
        // joining is the baseline rather than zero.
        const QList<Millis> seeks = j.rig.player()->seeks;
        const int toggles = j.rig.player()->toggles;
        c.act(j);
        j.rig.clock->runDue();
        EXPECT_EQ(j.rig.toasts(*j.t), QStringList{QString::fromUtf8(c.hint)}) << c.name;
        // Covers every request these actions could turn into, not just the one that belongs to the
        // current case.
        for (const char* op : {"control", "rewind", "switch", "next", "finale"})
            EXPECT_EQ(j.rig.api->count(op), 0) << c.name << ": " << op;
        EXPECT_EQ(pickers, 0) << c.name;
        EXPECT_FALSE(j.t->confirmSkipValue().isValid()) << c.name;
        EXPECT_EQ(j.rig.player()->seeks, seeks) << c.name;
        EXPECT_EQ(j.rig.player()->toggles, toggles) << c.name;
    }
}

// Without the host-only setting a guest may control the session. Space becomes one request, and
// the player is not toggled directly: it has to follow the session's answer, or the key would act
// twice.
TEST(SessionPlayer, SpaceGoesToTheSessionNotThePlayer)
{
    Joined j;
    const int toggles = j.rig.player()->toggles;
    j.screen->onKey(Qt::Key_Space, 0, false, false);
    j.rig.clock->runDue();
    EXPECT_EQ(j.rig.api->count("control"), 1);
    EXPECT_EQ(j.rig.player()->toggles, toggles);
}

// The four seconds restart with each sign of use. Opened at 0 and hovered at 3 s, the tray is
// still open at 6 s; the key at 6 s moves the end to 10 s, so it is open at 9.999 s and closed at
// 10 s.
TEST(SessionPlayer, TrayClosesFourSecondsAfterTheLastSignOfUse)
{
    Joined j;
    j.t->toggleTray();
    ASSERT_TRUE(j.t->trayOpen());
    j.rig.clock->advance(3000);
    j.t->armTray(); // a hover
    j.rig.clock->advance(3000);
    EXPECT_TRUE(j.t->trayOpen());
    j.screen->onKey(Qt::Key_Left, 0, false, false); // a key other than Escape
    j.rig.clock->advance(3999);
    EXPECT_TRUE(j.t->trayOpen());
    j.rig.clock->advance(1);
    EXPECT_FALSE(j.t->trayOpen());
    // The tray and the soundboard exclude each other.
    j.t->toggleTray();
    // Opening either panel closes the other, in both directions.
    j.t->toggleSounds();
    EXPECT_FALSE(j.t->trayOpen());
    EXPECT_TRUE(j.t->soundsOpen());
    j.t->toggleTray();
    EXPECT_FALSE(j.t->soundsOpen());
}

// The toast names whom the request went to. With Ana present it is her name; once she has left,
// nobody else is joined and the wording falls back to "the others".
TEST(SessionPlayer, RewindRequestAloneAsksTheOthers)
{
    {
        Joined j;
        j.t->askRewind();
        j.rig.clock->runDue();
        EXPECT_EQ(j.rig.api->count("rewind"), 1);
        // Only the last toast is compared, so earlier ones don't disturb the check.
        EXPECT_EQ(j.rig.toasts(*j.t).last(), "Asked Ana to see that again");
    }

    Json alone = filmSession(1, kT0 - 1000);
    alone["participants"] = Json::array(
        {participantJson(2, "left", false, "Ana"), participantJson(kMe, "joined", false, "Me")});
    Joined k(alone);
    k.t->askRewind();
    k.rig.clock->runDue();
    EXPECT_EQ(k.rig.toasts(*k.t).last(), "Asked the others to see that again");
}

// Episode 4 is the only one on disk and the title page can't be read, so there is no next episode.
// The end then shows the season card, and when its time is up the screen leaves the session and
// goes back.
TEST(SessionPlayer, LastEpisodeEndsWithTheSeasonCardThenLeaves)
{
    Joined j(filmSession(1, kT0 - 1000, 104), true);
    // The lookup of the next episode fails, and none is on disk.
    ASSERT_TRUE(j.rig.settle([&] { return !j.t->nextLoading(); }));
    j.rig.player()->change({.position = Millis{120000}, .completed = true});
    j.rig.clock->runDue();
    EXPECT_TRUE(j.t->seasonEnded());
    EXPECT_TRUE(j.t->steps().isEmpty()); // episodes get no end cards
    j.rig.clock->advance(PlayerTogether::kSeasonEndMs - 1);
    EXPECT_EQ(j.rig.api->count("leave"), 0);
    j.rig.clock->advance(1);
    EXPECT_EQ(j.rig.api->count("leave"), 1);
    EXPECT_EQ(router(j.rig), QStringList{"pop"});
}

// Uses the bare rig because the second file has to be on disk before the screen opens, and Joined
// adds just one.
TEST(SessionPlayer, EarlierEpisodeEndAsksForTheNextOneAtOnce)
{
    SessionPlayerRig rig;
    rig.episode(11, 1, 104, 1, 4);
    // Offline, with episode 5 on disk: that one is next, with no overview.
    rig.episode(12, 1, 105, 1, 5);
    rig.session(filmSession(1, kT0 - 1000, 104));
    auto screen = rig.open(11);
    PlayerTogether* t = screen->sessionPart();
    ASSERT_TRUE(rig.settle([&] { return !t->nextLoading(); }));
    ASSERT_TRUE(t->togetherNext());
    EXPECT_EQ(t->togetherNext()->id, 105);
    EXPECT_EQ(screen->nextLabel(), "Next episode together: E05 (N)");
    rig.player()->change({.position = Millis{120000}, .completed = true});
    rig.clock->runDue();
    // The request goes out when the episode completes, without any wait on the clock. It carries
    // both ids, 105 as the target and 104 as the episode it starts from.
    ASSERT_EQ(rig.api->count("next"), 1);
    EXPECT_EQ(rig.api->calls.back().args.at("episode_id"), 105);
    EXPECT_EQ(rig.api->calls.back().args.at("from_episode_id"), 104);
}

// Follows a film from its end to the way out: completion opens the cards, Ana's "done" closes them
// and shows the wrap card with her name, and that card's time-out goes back.
TEST(SessionPlayer, FilmEndOpensOneRatingStepAndDoneByAnotherWrapsWithTheirName)
{
    Joined j;
    j.t->toggleTray();
    // Completion closes the tray that was opened above, and while a card shows, canAct() is false.
    j.rig.player()->change({.position = Millis{120000}, .completed = true});
    j.rig.clock->runDue();
    ASSERT_EQ(j.t->steps(), QList<EndStepKind>{EndStepKind::rating});
    EXPECT_TRUE(j.t->endFlowOpen());
    EXPECT_FALSE(j.t->trayOpen());
    EXPECT_TRUE(j.t->cardShowing());
    EXPECT_FALSE(j.t->canAct());
    EXPECT_EQ(j.rig.events("end-flow"), 1);
    // The view enters its first step again after its first frame: harmless.
    j.t->enterStep(QStringLiteral("rating"));
    // Entering the step a second time must not change its phase.
    EXPECT_EQ(j.t->phase(EndStepKind::rating), EndPhase::input);
    j.rig.live("finale", Json{{"session_id", "s1"},
                              {"action", "done"},
                              {"user", Json{{"id", 2}, {"display_name", "Ana"}}}});
    EXPECT_TRUE(j.t->wrappedUp());
    EXPECT_EQ(j.t->wrappedBy(), std::optional<QString>("Ana"));
    EXPECT_TRUE(j.t->endFlow()->finished()) << "the cards close with the wrap card";
    // The finished night is filled in by the time the wrap card shows, so it outlasts the cards.
    ASSERT_TRUE(j.rig.registry->holder(finishedNightProvider).state());
    EXPECT_EQ(j.rig.registry->holder(finishedNightProvider).state()->share.title, "Heat");
    j.rig.clock->advance(PlayerTogether::kWrapMs - 1);
    EXPECT_TRUE(router(j.rig).isEmpty());
    j.rig.clock->advance(1);
    EXPECT_EQ(router(j.rig), QStringList{"pop"});
}

TEST(SessionPlayer, MyDoneSendsTheFinaleAndWrapsWithoutAName)
{
    {
        Joined j;
        j.rig.player()->change({.completed = true});
        j.rig.clock->runDue();
        ASSERT_TRUE(j.t->endFlow());
        j.t->endFlow()->done();
        j.rig.clock->runDue();
        EXPECT_EQ(j.rig.api->count("finale"), 1);
        EXPECT_TRUE(j.t->wrappedUp());
        EXPECT_EQ(j.t->wrappedBy(), std::nullopt);
    }
    // A time-out of the last step finishes for me alone.
    Joined k;
    k.rig.player()->change({.completed = true});
    k.rig.clock->runDue();
    ASSERT_TRUE(k.t->endFlow());
    // Rating is the one step, so next() has nothing to move to and finishes the flow, as the
    // time-out does.
    k.t->endFlow()->next();
    k.rig.clock->runDue();
    EXPECT_EQ(k.rig.api->count("finale"), 0);
    EXPECT_TRUE(k.t->wrappedUp());
}

// The session's "finale" field decides: "done" keeps the cards away even when the film completes
// here, while "credits" opens them although the local player has not completed.
TEST(SessionPlayer, EndFlowConditions)
{
    // A finale already done: no cards.
    Json done = filmSession(1, kT0 - 1000);
    done["finale"] = "done";
    {
        Joined a(done);
        a.rig.player()->change({.completed = true});
        a.rig.clock->runDue();
        EXPECT_FALSE(a.t->endFlowOpen());
    }
    // A late joiner gets the cards from the session's "credits".
    Joined b;
    // Needs a higher seq than the 1 that Joined has already applied.
    Json credits = filmSession(2, kT0 - 1000);
    credits["finale"] = "credits";
    b.rig.session(credits);
    EXPECT_TRUE(b.t->endFlowOpen());
    ASSERT_FALSE(b.rig.syncEvents.empty());
    bool rejoined = false;
    for (const auto& [e, f] : b.rig.syncEvents)
        rejoined |= e == u"end-flow" && f.at("why") == "rejoined";
    EXPECT_TRUE(rejoined);
    // The same when the player opens on a session already at the credits,
    // with no snapshot after it.
    Joined c(credits);
    EXPECT_TRUE(c.t->endFlowOpen());
    EXPECT_EQ(c.rig.events("end-flow"), 1);
}

TEST(SessionPlayer, EndStepLimitsFollowThePhase)
{
    // Nobody rated: 45 s, restarted by activity.
    {
        Joined j;
        j.rig.player()->change({.completed = true});
        j.rig.clock->runDue();
        ASSERT_EQ(j.t->phase(EndStepKind::rating), EndPhase::input);
        ASSERT_TRUE(j.t->endFlow());
        EXPECT_EQ(j.t->endFlow()->nextText(), "Finish \u00B7 45");
        EXPECT_EQ(j.t->endFlow()->stepLine(), "1 of 1 \u00B7 How was it?");
        j.rig.clock->advance(30'000);
        // The activity comes at 30 s and restarts the 45 s, so the flow ends at 75 s instead of
        // 45. One step of 250 ms before that it is still open.
        j.t->endFlow()->activity();
        j.rig.clock->advance(PlayerTogether::kInputMs - 250);
        EXPECT_FALSE(j.t->wrappedUp());
        j.rig.clock->advance(250);
        EXPECT_TRUE(j.t->wrappedUp());
        // Running out of time ends it for me alone, so nothing is sent to the others.
        EXPECT_EQ(j.rig.api->count("finale"), 0);
    }
    // I rated, the others have not: 25 s.
    {
        Joined j;
        j.rig.player()->change({.completed = true});
        j.rig.clock->runDue();
        // Submits a rating of 4 and leaves the task to run on its own; the phase changes once the
        // due work has run.
        detach(j.rig.registry->holder(sessionRatingProvider).submit(QString(), 4), "test");
        j.rig.clock->runDue();
        ASSERT_EQ(j.t->phase(EndStepKind::rating), EndPhase::waiting);
        // The new phase gets its full time at once, not at the next tick.
        j.rig.clock->advance(PlayerTogether::kWaitingMs - 250);
        EXPECT_FALSE(j.t->wrappedUp());
        j.rig.clock->advance(250);
        EXPECT_TRUE(j.t->wrappedUp());
    }
    // Everyone rated: 12 s, and activity no longer extends it.
    {
        Joined j;
        j.rig.player()->change({.completed = true});
        j.rig.clock->runDue();
        j.rig.live("rating_reveal", Json{{"session_id", "s1"}, {"average", 4}});
        ASSERT_EQ(j.t->phase(EndStepKind::rating), EndPhase::resolved);
        j.rig.clock->advance(250);
        j.rig.clock->advance(6000);
        // At 6250 ms the activity would restart the 12 s if it still counted, and the flow would
        // last until 18250 ms. It is over by 12250 ms, so the activity had no effect.
        j.t->endFlow()->activity();
        j.rig.clock->advance(PlayerTogether::kResolvedMs - 6000);
        EXPECT_TRUE(j.t->wrappedUp());
    }
}

// With these flags the cards first wait for the reveal request. When the answer hangs, the wait is
// cut off at its limit and the cards open without it.
TEST(SessionPlayer, HangingRevealHoldsTheCardsAtMost1500Ms)
{
    Joined j(filmSession(1, kT0 - 1000), false,
             {reg::overrideValue(featureFlagsProvider, FeatureFlags{})});
    // The answer is queued with a delay of 60 000 ms on the virtual clock, far past the limit.
    j.rig.api->queue("reveal", TogetherAnswer{Json::object(), nullptr, 60'000});
    j.rig.player()->change({.completed = true});
    j.rig.clock->runDue();
    EXPECT_FALSE(j.t->endFlowOpen());
    j.rig.clock->advance(PlayerTogether::kRevealWaitMs - 1);
    EXPECT_FALSE(j.t->endFlowOpen());
    j.rig.clock->advance(1);
    EXPECT_TRUE(j.t->endFlowOpen());
    EXPECT_EQ(j.t->steps(), QList<EndStepKind>{EndStepKind::rating});
    // The late answer opens nothing a second time.
    j.rig.clock->advance(60'000);
    EXPECT_EQ(j.rig.events("end-flow"), 1);
}

// The menu entry depends on the server's capability and on my own count from the summary. Clearing
// asks first, then sends the request and reads the summary again.
TEST(SessionPlayer, MenuOffersToClearMyReactionsOnTheTitleOnlyWhenThereAreSome)
{
    const auto labels = [](PlayerTogether& t) {
        QStringList out;
        for (const QVariant& v : t.menuItems())
            out << v.toMap().value(QStringLiteral("label")).toString();
        return out;
    };
    // A server that cannot clear reactions counts none.
    {
        Joined j;
        // The labels are joined because contains() on the list compares whole entries, while this
        // looks for the start of a label whose count varies.
        EXPECT_FALSE(labels(*j.t).join('|').contains(QStringLiteral("Clear my reactions")));
    }
    const QSet<QString> caps{QStringLiteral("reactions.clear")};
    Joined j(filmSession(1, kT0 - 1000), false, {reg::overrideValue(serverCapsProvider, caps)});
    j.rig.api->queue("summary", TogetherAnswer{Json{{"mine", 3}, {"others", 1}}, nullptr, 0});
    // The answer is queued before the epoch is bumped, as the bump is what makes the summary be
    // read again. The entry shows the 3 that are mine and not the 1 of the others.
    j.rig.registry->holder(reactionsEpochProvider).bump();
    j.rig.clock->runDue();
    ASSERT_TRUE(j.rig.settle([&] { return j.t->myReactions() == 3; }));
    EXPECT_TRUE(labels(*j.t).contains(QStringLiteral("Clear my reactions here (3)")));
    // Asked first; Cancel deletes nothing.
    j.t->menuPick(QStringLiteral("clear"));
    ASSERT_TRUE(j.t->confirmClearValue().isValid());
    EXPECT_EQ(j.t->confirmClearValue().toMap().value(QStringLiteral("body")).toString(),
              QStringLiteral("3 reactions will be deleted for everyone. This can't be undone."));
    j.t->answerClear(false);
    EXPECT_EQ(j.rig.api->count("clear"), 0);
    // Clear: the server's count in the toast, and the menu follows the new
    // summary.
    j.rig.api->queue("clear", TogetherAnswer{Json{{"deleted", 1}}, nullptr, 0});
    // Must be queued before the clearing too: the reload that follows it takes this answer, and
    // the count drops to 0.
    j.rig.api->queue("summary", TogetherAnswer{Json{{"mine", 0}}, nullptr, 0});
    j.t->menuPick(QStringLiteral("clear"));
    j.t->answerClear(true);
    ASSERT_TRUE(j.rig.settle([&] { return j.t->myReactions() == 0; }));
    EXPECT_EQ(j.rig.api->count("clear"), 1);
    // The menu promised 3, but the server reports 1 deleted, so the toast says 1 and uses the
    // singular.
    EXPECT_TRUE(j.rig.toasts(*j.t).contains(QStringLiteral("Cleared 1 reaction.")));
    EXPECT_FALSE(labels(*j.t).join('|').contains(QStringLiteral("Clear my reactions")));
}

// TV mode with this many couch profiles on the device.
class TvOn final : public TvModeController
{
public:
    TvModeState build(reg::Ref&) override
    {
        TvModeState s;
        s.active = true;
        return s;
    }
};
class CouchOf final : public ProfilesController
{
public:
    explicit CouchOf(int n) : m_n(n) {}
    // The profiles are blank: the screen is tested on how many there are, not on what they hold.
    ProfilesState build(reg::Ref&) override
    {
        ProfilesState s;
        for (int i = 0; i < m_n; ++i)
            s.profiles << TvProfile{};
        return s;
    }

private:
    int m_n;
};

// The film lasts 120 s, so the positions are 95, 90 and 50 percent. Leaving goes to /tv when the
// film is nearly over and there is more than one profile to choose from; halfway through, or with
// a single profile, it just goes back.
TEST(SessionPlayer, LeavingOnATvNearTheEndAsksWhoIsWatching)
{
    struct Case
    {
        qint64 atMs;
        int profiles;
        QStringList route;
    } cases[] = {
        {114'000, 2, {"go /tv"}},
        {108'000, 2, {"go /tv"}},
        {60'000, 2, {"pop"}},
        {114'000, 1, {"pop"}},
    };
    for (const Case& c : cases) {
        // Copied out so that the factory lambda holds its own value and not a reference to the
        // table row.
        const int n = c.profiles;
        Joined j(filmSession(1, kT0 - 1000), false,
                 {reg::overrideWith(tvModeProvider, std::function<std::unique_ptr<TvModeController>()>(
                                                        [] { return std::make_unique<TvOn>(); })),
                  reg::overrideWith(profilesProvider,
                                    std::function<std::unique_ptr<ProfilesController>()>(
                                        [n] { return std::make_unique<CouchOf>(n); }))});
        j.rig.player()->change({.position = Millis{c.atMs}});
        j.screen->leave();
        j.rig.clock->runDue();
        EXPECT_EQ(router(j.rig), c.route) << c.atMs << " ms, " << n << " profiles";
    }
}

// The screen is closed while the season card is still counting down to leaving. The router lives
// on in the rig, so a timer that outlived the screen would show up as a route call.
TEST(SessionPlayer, CallbacksAfterCloseDoNothing)
{
    Joined j(filmSession(1, kT0 - 1000, 104), true);
    ASSERT_TRUE(j.rig.settle([&] { return !j.t->nextLoading(); }));
    j.rig.player()->change({.completed = true});
    j.rig.clock->runDue();
    ASSERT_TRUE(j.t->seasonEnded());
    j.screen.reset();
    j.rig.clock->advance(10'000);
    EXPECT_TRUE(router(j.rig).isEmpty());
}

} // namespace
} // namespace ombla::test

