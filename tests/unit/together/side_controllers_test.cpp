// Requests, the away report, the game cards and the chat's read mark.

#include "services/feature_flags.h"
#include "services/together/session_games.h"
#include "services/together/session_requests.h"
#include "services/together/together_chat.h"
#include "services/together/together_prefs.h"
#include "state/paths_entries.h"
#include "together_rig.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Runs the session's smaller controllers on a virtual clock with a fake API: requests between
// participants, the away report, the rating and year cards, and the chat's unread mark. The
// request, rating and chat tests apply a session, then send live events through the rig or queue
// an API answer before the call that takes it. Requests and ratings belong to one session, so
// moving from A to B must leave nothing of A behind. requestJson serves both as a live event and
// as the answer to requestRewind; by default it is a rewind from user 2 in session A.
Json requestJson(const char* id, qint64 expiresMs, qint64 from = 2, const char* kind = "rewind",
                 const char* session = "A", const char* name = "Ana")
{
    return Json{{"id", id},
                {"session_id", session},
                {"kind", kind},
                {"from", Json{{"id", from}, {"display_name", name}}},
                {"expires_ms", expiresMs}};
}

TEST(SessionRequests, IncomingLivesUntilItsExpiryAtMostThirtySeconds)
{
    struct Case
    {
        qint64 expiresInMs;
        qint64 goneAfterMs;
    };
    // The lifetime is the time left until expiry, held between 0 and 30 000 ms: 45 000 is cut to
    // 30 000, 10 000 stays, and a request that expired a second ago is never open.
    const Case cases[] = {{45'000, 30'000}, {10'000, 10'000}, {-1'000, 0}};
    for (const Case& c : cases) {
        TogetherRig rig;
        rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
        auto& r = rig.registry->holder(sessionRequestsProvider);
        rig.live("request", requestJson("r1", rig.clock->wallMs() + c.expiresInMs));
        // Checks both sides of the limit: the request is still open 1 ms before it and gone on it.
        // An expired request has no such moment before, and the clock cannot be moved by -1.
        if (c.goneAfterMs > 0) {
            rig.clock->advance(c.goneAfterMs - 1);
            EXPECT_TRUE(r.state().incoming.has_value()) << c.expiresInMs;
        }
        rig.clock->advance(1);
        EXPECT_FALSE(r.state().incoming.has_value()) << c.expiresInMs;
    }
}

TEST(SessionRequests, OwnEchoOtherSessionsAndAutoAccept)
{
    QTemporaryDir dir;
    TogetherRig rig({reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
    auto& r = rig.registry->holder(sessionRequestsProvider);
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    const qint64 later = rig.clock->wallMs() + 20'000;
    // Two requests that must not open: one that the user sent, coming back as an event, and one
    // from user 2 that belongs to session B.
    rig.live("request", requestJson("r1", later, kMe));
    rig.live("request", requestJson("r2", later, 2, "rewind", "B"));
    EXPECT_FALSE(r.state().incoming.has_value());

    rig.registry->holder(togetherPrefsProvider).update([](TogetherPrefs p) {
        p.autoAcceptRewinds = true;
        return p;
    });
    // The empty display name is what makes the notice say "Someone". With automatic accepting on,
    // the rewind is answered at once and never becomes incoming.
    rig.live("request", requestJson("r3", later, 3, "rewind", "A", ""));
    EXPECT_FALSE(r.state().incoming.has_value());
    EXPECT_EQ(r.state().notice, QStringLiteral("Rewinding for Someone"));
    ASSERT_EQ(rig.api->count("answer"), 1);
    EXPECT_EQ(rig.api->calls.back().args["accept"], true);
    r.clearNotice();
    EXPECT_FALSE(r.state().notice.has_value());
    // A switch still asks.
    rig.live("request", requestJson("r4", later, 3, "switch"));
    EXPECT_TRUE(r.state().incoming.has_value());
    rig.finish(r.answer(false));
    EXPECT_FALSE(r.state().incoming.has_value());
    EXPECT_EQ(rig.api->calls.back().args["accept"], false);
}

TEST(SessionRequests, ANewerRequestReplacesTheOpenOneAndAnIdIsNeeded)
{
    TogetherRig rig;
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    auto& r = rig.registry->holder(sessionRequestsProvider);
    rig.live("request", requestJson("", rig.clock->wallMs() + 20'000));
    EXPECT_FALSE(r.state().incoming.has_value()) << "no id, nothing to answer";
    // r1 would expire at 5000 ms. r2 comes at 1000 ms and expires at 21 000 ms, so the later
    // advance to 11 000 ms passes the first expiry but not the second.
    rig.live("request", requestJson("r1", rig.clock->wallMs() + 5'000));
    rig.clock->advance(1'000);
    rig.live("request", requestJson("r2", rig.clock->wallMs() + 20'000, 3, "switch"));
    ASSERT_TRUE(r.state().incoming.has_value());
    EXPECT_EQ(r.state().incoming->id, QStringLiteral("r2"));
    // The first one's timer runs out without touching the newer request.
    rig.clock->advance(10'000);
    ASSERT_TRUE(r.state().incoming.has_value());
    EXPECT_EQ(r.state().incoming->id, QStringLiteral("r2"));
    rig.finish(r.answer(true));
    ASSERT_EQ(rig.api->count("answer"), 1);
    EXPECT_EQ(rig.api->calls.back().args["request"], "r2");
    // Also passes the expiry of r2, which must not lead to a second answer after the user has
    // given one.
    rig.clock->advance(30'000);
    EXPECT_EQ(rig.api->count("answer"), 1) << "the replaced request is never answered";
}

TEST(SessionRequests, MineOnlyWhileItsSessionIsCurrent)
{
    TogetherRig rig;
    auto& r = rig.registry->holder(sessionRequestsProvider);
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    const qint64 later = rig.clock->wallMs() + 20'000;
    // The server answers a rewind with the request itself, which becomes mine and stays until its
    // own expiry, here 20 000 ms ahead.
    rig.api->queue("rewind", TogetherAnswer{requestJson("m1", later, kMe), nullptr, 0});
    rig.finish(r.requestRewind());
    ASSERT_TRUE(r.state().mine.has_value());
    rig.clock->advance(20'000);
    EXPECT_FALSE(r.state().mine.has_value());

    // The answer comes after the user moved to session B; the player
    // watches the entry, so it has already started over for B by then.
    auto watching = rig.registry->listen(sessionRequestsProvider, [](const auto&, const auto&) {});
    rig.api->queue("rewind", TogetherAnswer{requestJson("m2", later + 20'000, kMe), nullptr, 500});
    detach(r.requestRewind(), QStringLiteral("test"));
    rig.clock->advance(100);
    rig.together().applySession(sessionOf(sessionJson("B", 1, "joined", "playing")));
    rig.clock->runDue();
    // 100 + 400 ms reaches the answer's 500 ms delay, so m2 comes back while B is current. It
    // would expire only 19 500 ms later, so its absence is due to the session change and not to
    // its expiry.
    rig.clock->advance(400);
    EXPECT_FALSE(rig.registry->read(sessionRequestsProvider).mine.has_value());
}

TEST(SessionRequests, SessionChangeEmptiesTheState)
{
    TogetherRig rig;
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    rig.registry->read(sessionRequestsProvider);
    rig.live("request", requestJson("r1", rig.clock->wallMs() + 20'000));
    EXPECT_TRUE(rig.registry->read(sessionRequestsProvider).incoming.has_value());
    rig.together().applySession(sessionOf(sessionJson("B", 1, "joined", "playing")));
    // Nothing runs between the session change and this read, so the read itself must already give
    // the empty state.
    EXPECT_FALSE(rig.registry->read(sessionRequestsProvider).incoming.has_value());
}

TEST(AwayTracking, ThirtySecondsOutOfSightOnce)
{
    ScopedVirtualScheduler clock;
    std::vector<bool> reports;
    AwayTracker t([&](bool away) { reports.push_back(away); });
    // Focus elsewhere with the window still on screen is not away.
    t.onLifecycle(Qt::ApplicationInactive);
    clock->advance(60'000);
    EXPECT_TRUE(reports.empty());

    t.onLifecycle(Qt::ApplicationHidden);
    clock->advance(29'000);
    // Coming back after 29 000 ms cancels the wait; the next time out of sight counts from zero
    // again.
    t.onLifecycle(Qt::ApplicationActive);
    EXPECT_TRUE(reports.empty()) << "back within 30 s sends nothing";

    t.onLifecycle(Qt::ApplicationHidden);
    clock->advance(20'000);
    t.onLifecycle(Qt::ApplicationSuspended); // does not restart the timer
    // 20 000 + 10 000 ms completes the 30 seconds. Had the suspension started the wait over, the
    // report would still be 20 000 ms away.
    clock->advance(10'000);
    EXPECT_EQ(reports, (std::vector<bool>{true}));
    clock->advance(60'000);
    t.onLifecycle(Qt::ApplicationActive);
    t.onLifecycle(Qt::ApplicationActive);
    // A further minute away adds no second true, and the repeated activation adds no second false.
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

TEST(AwayTracking, ReportsOnlyWithinASession)
{
    TogetherRig rig;
    auto tracker = rig.registry->read(awayReporterProvider);
    tracker->onLifecycle(Qt::ApplicationHidden);
    rig.clock->advance(31'000);
    // The tracker turns away even without a session; only the sending is held back.
    EXPECT_TRUE(tracker->away());
    EXPECT_EQ(rig.api->count("presence"), 0);
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    // The return is reported in the session joined meanwhile, although the server was never told
    // that the user was away.
    tracker->onLifecycle(Qt::ApplicationActive);
    rig.clock->runDue();
    ASSERT_EQ(rig.api->count("presence"), 1);
    EXPECT_EQ(rig.api->calls.back().args["away"], false);
}

TEST(GameCards, RatingAndYear)
{
    QTemporaryDir dir;
    TogetherRig rig({reg::overrideValue(featureFlagsProvider, FeatureFlags{}),
                     reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    auto& rating = rig.registry->holder(sessionRatingProvider);
    rating.open();
    EXPECT_EQ(rating.state().stage, GameStage::open);
    rig.api->queue("rate", TogetherAnswer{Json::object(), nullptr, 1000});
    detach(rating.submit(QString(), 4.5), QStringLiteral("test"));
    EXPECT_EQ(rating.state().stage, GameStage::waiting);
    rating.dismiss();
    // The answer comes after the step was dismissed: the successful rating keeps its stars but
    // must not bring the card back.
    rig.clock->advance(1000);
    EXPECT_EQ(rating.state().stage, GameStage::idle);
    EXPECT_EQ(rating.state().stars, 4.5);
    // An empty list of ratings still counts as a reveal, which is stored without leaving the idle
    // stage.
    rig.live("rating_reveal", Json{{"session_id", "A"}, {"ratings", Json::array()}});
    EXPECT_EQ(rating.state().stage, GameStage::idle);
    EXPECT_TRUE(rating.state().reveal.has_value());

    // A failed rating goes back to the card with the sentence.
    rig.together().applySession(sessionOf(sessionJson("B", 1, "joined", "playing")));
    // Asked for again after the session change, so the checks run on the controller as it stands
    // for B.
    auto& fresh = rig.registry->holder(sessionRatingProvider);
    EXPECT_EQ(fresh.state().sessionId, QStringLiteral("B"));
    fresh.open();
    rig.api->queue("rate", answerFailing(ApiException(std::nullopt, QStringLiteral("network"),
                                                      QStringLiteral("x"))));
    rig.finish(fresh.submit(QString(), 3));
    EXPECT_EQ(fresh.state().stage, GameStage::open);
    EXPECT_EQ(fresh.state().error, QStringLiteral("You're offline. Try again in a moment."));

    auto& year = rig.registry->holder(yearGameProvider);
    // Opening with 0 marks the card dismissed instead of showing it. That lasts for the session,
    // so a later open with 1994 finds it still closed.
    year.open(0);
    EXPECT_TRUE(year.state().dismissed);
    year.open(1994);
    EXPECT_EQ(year.state().stage, GameStage::idle) << "closed for the session";
}

TEST(ChatReadMark, UnreadOnlyWhileClosedAndFromOthers)
{
    TogetherRig rig;
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    auto& chat = rig.registry->holder(chatProvider);
    rig.registry->read(chatProvider);
    // Finishes the work due from setting up the chat before the listener is added, so that changes
    // counts only what comes after.
    rig.clock->runDue();
    int changes = 0;
    auto sub = rig.registry->listen(chatProvider, [&](const auto&, const auto&) { ++changes; });
    chat.markRead();
    EXPECT_EQ(changes, 0) << "nothing unread: no redraw";
    // The sender's id is also the message id, so each sender used below gives a distinct message.
    auto message = [](qint64 from) {
        return Json{{"id", std::to_string(from)},
                    {"session_id", "A"},
                    {"text", "hi"},
                    {"user", Json{{"id", from}, {"display_name", "x"}}}};
    };
    rig.live("chat", message(kMe));
    EXPECT_FALSE(chat.state().unread);
    // The chat asks this callback about its visibility, so swapping it between messages is enough
    // to open or close the chat for the test.
    chat.isChatVisible = []() { return true; };
    rig.live("chat", message(2));
    EXPECT_FALSE(chat.state().unread);
    chat.isChatVisible = []() { return false; };
    rig.live("chat", message(3));
    EXPECT_TRUE(chat.state().unread);
    chat.markRead();
    EXPECT_FALSE(chat.state().unread);
    // The read mark does not filter messages: the user's own, the one seen at once and the unread
    // one are all kept.
    EXPECT_EQ(chat.state().messages.size(), 3);
}

} // namespace
} // namespace ombla::test
