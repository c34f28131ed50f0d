// The session reducer, the heartbeat and the controller's calls on the
// virtual clock.

#include "services/together/group_control.h"
#include "services/together/together_job.h"
#include "together_rig.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Turns an absent session into nullopt, so one comparison covers both whether a session is there
// and which one it is.
std::optional<QString> idOf(const std::optional<models::TogetherSession>& s)
{
    return s ? std::optional<QString>(s->id) : std::nullopt;
}

// The reducer: each row starts from a held session A (joined) and perhaps an
// invite, feeds snapshots in order and checks what the screens see.
TEST(TogetherReducer, SnapshotsFoldIntoTheState)
{
    struct Case
    {
        const char* name;
        bool inviteToA;
        std::vector<Json> snapshots;
        // The id expected after the last snapshot; nullopt means that no session may be left.
        std::optional<QString> session;
        std::optional<QString> invite;
        std::optional<QString> notice;
        // Compared only when a session is left, so rows that end without one carry a 0 that is not
        // looked at.
        qint64 sessionSeq;
    };
    const QString A = QStringLiteral("A"), B = QStringLiteral("B");
    const Case cases[] = {
        {"lower seq of the same session changes nothing",
         false,
         {sessionJson("A", 8, "joined", "playing"), sessionJson("A", 7, "left")},
         A,
         std::nullopt,
         std::nullopt,
         8},
        {"an equal seq is applied again",
         false,
         {sessionJson("A", 8, "joined", "playing"), sessionJson("A", 8, "joined", "paused")},
         A,
         std::nullopt,
         std::nullopt,
         8},
        {"an invite to B keeps A current",
         false,
         {sessionJson("B", 1, "invited")},
         A,
         B,
         std::nullopt,
         1},
        {"joined in B clears B's invite and replaces A",
         false,
         {sessionJson("B", 1, "invited"), sessionJson("B", 2, "joined")},
         B,
         std::nullopt,
         std::nullopt,
         2},
        {"invited again to the current session moves it to the invite",
         false,
         {sessionJson("A", 2, "invited")},
         std::nullopt,
         A,
         std::nullopt,
         0},
        {"left without dropped clears without a notice",
         false,
         {sessionJson("A", 2, "left")},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         0},
        {"left and dropped keeps the session",
         false,
         {sessionJson("A", 2, "left", "playing", true)},
         A,
         std::nullopt,
         std::nullopt,
         2},
        {"a session I am not in changes nothing visible",
         false,
         {sessionJson("C", 1, "declined")},
         A,
         std::nullopt,
         std::nullopt,
         1},
        {"ended current leaves the notice",
         false,
         {sessionJson("A", 2, "joined", "ended")},
         std::nullopt,
         std::nullopt,
         QStringLiteral("Session ended"),
         0},
        {"ended invite clears it without a notice",
         false,
         {sessionJson("B", 1, "invited"), sessionJson("B", 2, "joined", "ended")},
         A,
         std::nullopt,
         std::nullopt,
         1},
    };
    for (const Case& c : cases) {
        TogetherRig rig;
        auto& t = rig.together();
        // Each row gets a fresh rig with A held at seq 1, so snapshots of A need a higher seq to
        // count as news. In the first row 8 replaces 1, then 7 is ignored although it says "left",
        // and A stays at seq 8.
        t.applySession(sessionOf(sessionJson("A", 1, "joined", "lobby")));
        for (const Json& s : c.snapshots)
            t.applySession(sessionOf(s));
        // Read after the last snapshot, so a row checks the final state and not the steps on the
        // way.
        const TogetherState& st = rig.state();
        EXPECT_EQ(idOf(st.session), c.session) << c.name;
        EXPECT_EQ(idOf(st.invite), c.invite) << c.name;
        EXPECT_EQ(st.notice, c.notice) << c.name;
        // The seq belongs to the session, not to the last snapshot: after A at 1, B invited at 1
        // and B ended at 2, A is still held with seq 1.
        if (st.session)
            EXPECT_EQ(st.session->seq, c.sessionSeq) << c.name;
    }
}

// The table above sees seq 8 whether or not the second snapshot was taken, so only the changed
// status can tell that an equal seq is applied.
TEST(TogetherReducer, EqualSeqTakesTheNewContent)
{
    TogetherRig rig;
    rig.together().applySession(sessionOf(sessionJson("A", 8, "joined", "playing")));
    rig.together().applySession(sessionOf(sessionJson("A", 8, "joined", "paused")));
    EXPECT_EQ(rig.state().session->status, models::SessionStatus::paused);
}

// A "left" snapshot marked as dropped keeps the session and asks the server again by a heartbeat,
// whose answer then goes through the same reducer.
TEST(TogetherReducer, DroppedSendsOneHeartbeatAtOnceAndLogs)
{
    TogetherRig rig;
    // Seq 3 is above the 2 of the dropped snapshot; a lower one would be ignored and the last
    // check would still see 2.
    rig.api->fallback["heartbeat"] = sessionJson("A", 3, "joined", "playing");
    rig.together().applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    rig.together().applySession(sessionOf(sessionJson("A", 2, "left", "playing", true)));
    EXPECT_EQ(rig.api->count("heartbeat"), 0); // not inside the step
    // Runs what is already due without moving time on, so the beat counted next cannot be the
    // regular one that comes after 5 s.
    rig.clock->runDue();
    EXPECT_EQ(rig.api->count("heartbeat"), 1);
    EXPECT_EQ(rig.events("presence"), 1);
    EXPECT_EQ(rig.syncEvents.back().second, (Json{{"me", "dropped"}, {"session", "A"}}));
    EXPECT_EQ(rig.state().session->seq, 3);
}

// Session A is first seen in the foreground and session B in the background; each is applied
// twice, and one notification in all is expected, for B.
TEST(TogetherNotify, OncePerSessionAndOnlyInTheBackground)
{
    TogetherRig rig;
    bool foreground = true;
    // The hook is static and outlives this test, while the lambda put into it refers to a local
    // variable, so the saved function has to be put back before that variable goes away.
    const auto saved = TogetherController::isForeground;
    TogetherController::isForeground = [&]() { return foreground; };
    auto& t = rig.together();
    // Seen first in the foreground: never notified later.
    t.applySession(sessionOf(sessionJson("A", 1, "invited")));
    foreground = false;
    // A newer snapshot of an invitation already seen: being in the background now must not make it
    // count as new.
    t.applySession(sessionOf(sessionJson("A", 2, "invited")));
    Json unnamed = sessionJson("B", 1, "invited");
    // An empty display name has to give "Someone" in the notification's title instead of a gap.
    unnamed["host"] = Json{{"id", 3}, {"display_name", ""}};
    t.applySession(sessionOf(unnamed));
    ASSERT_TRUE(rig.state().invite.has_value());
    EXPECT_EQ(rig.state().invite->id, QStringLiteral("B"));
    EXPECT_FALSE(TogetherController::isForeground());
    // Checks that the registry hands out the recording notifier; otherwise the count below would
    // say nothing about what was shown.
    EXPECT_EQ(rig.registry->read(notificationsProvider).get(), rig.notes.get());
    // The same snapshot again, with an equal seq, is applied by the reducer but must not notify a
    // second time.
    t.applySession(sessionOf(unnamed));
    // Lets work that is already due run before counting, so that a second notification put off to
    // the clock would be found too.
    rig.clock->runDue();
    TogetherController::isForeground = saved;
    ASSERT_EQ(rig.notes->shown.size(), 1u);
    EXPECT_EQ(rig.notes->shown[0].first, QStringLiteral("Someone wants to watch together"));
    EXPECT_EQ(rig.notes->shown[0].second, QStringLiteral("Heat · open Ombla to join"));
}

// One timeline on the virtual clock; the counts depend on the time that the earlier steps have
// used up, so changing one advance shifts those after it.
TEST(TogetherHeartbeat, FollowsTheSessionIdOnlyAndKeepsOneInFlight)
{
    TogetherRig rig;
    auto& t = rig.together();
    t.applySession(sessionOf(sessionJson("A", 1, "joined")));
    EXPECT_EQ(t.heartbeatStarts(), 1);
    rig.clock->advance(4000);
    // Arrives at 4 s. If it restarted the timer, the first beat would come at 9 s and the count at
    // 5 s would be 0.
    t.applySession(sessionOf(sessionJson("A", 2, "joined")));
    EXPECT_EQ(t.heartbeatStarts(), 1);
    // 5 s after the session was set, not after the last snapshot.
    rig.clock->advance(1000);
    EXPECT_EQ(rig.api->count("heartbeat"), 1);

    // A slow answer: ticks meanwhile are skipped, never queued.
    rig.api->queue("heartbeat", TogetherAnswer{sessionJson("A", 3, "joined"), nullptr, 12'000});
    // The beat at 10 s takes the queued answer, which needs 12 s and so arrives at 22 s.
    rig.clock->advance(5000);
    EXPECT_EQ(rig.api->count("heartbeat"), 2);
    // Now at 20 s: the ticks at 15 s and 20 s fell while the answer was pending and sent nothing.
    rig.clock->advance(10'000);
    EXPECT_EQ(rig.api->count("heartbeat"), 2);
    // The tick at 25 s is the first after the answer at 22 s. It sends one beat, so the count is 3
    // and not 5.
    rig.clock->advance(5000);
    EXPECT_EQ(rig.api->count("heartbeat"), 3);

    // Another session id starts the heartbeat anew, where a newer snapshot of the same id did not.
    t.applySession(sessionOf(sessionJson("B", 1, "joined")));
    EXPECT_EQ(t.heartbeatStarts(), 2);
    t.applySession(sessionOf(sessionJson("B", 2, "left")));
    EXPECT_FALSE(t.heartbeatRunning());
}

// Each row fails one heartbeat, then checks the state, the presence log and whether beats go on.
// The text of a 404 matters: "no such endpoint" keeps the session and stops the beats, while any
// other 404 here means that the session is gone.
TEST(TogetherHeartbeat, AnswersOfTheServer)
{
    struct Case
    {
        const char* name;
        ApiException failure;
        // Replaces A by B while A's heartbeat is still waiting for its answer, so the failure
        // arrives for a session that is no longer current.
        bool switchFirst;
        std::optional<QString> session;
        std::optional<QString> notice;
        // Whether the session left after the failure still sends beats; it decides nothing in rows
        // where the session was cleared.
        bool keepsBeating;
        int logged;
    };
    const Case cases[] = {
        {"no endpoint stops heartbeats for good", httpFailure(404, "no such endpoint"), false,
         QStringLiteral("A"), std::nullopt, false, 0},
        {"session gone", httpFailure(404, "gone"), false, std::nullopt,
         QStringLiteral("Session ended"), false, 1},
        {"dropped by the server", httpFailure(409), false, std::nullopt, std::nullopt, false, 0},
        {"another failure is dropped", httpFailure(500), false, QStringLiteral("A"), std::nullopt,
         true, 0},
        {"a late 404 keeps the new session", httpFailure(404, "gone"), true, QStringLiteral("B"),
         std::nullopt, true, 1},
    };
    for (const Case& c : cases) {
        TogetherRig rig;
        auto& t = rig.together();
        t.applySession(sessionOf(sessionJson("A", 1, "joined")));
        // The 500 ms delay leaves a gap between the beat at 5 s and its failure at 5.5 s, in which
        // the session can be switched.
        rig.api->queue("heartbeat", answerFailing(c.failure, 500));
        rig.clock->advance(5000);
        if (c.switchFirst)
            t.applySession(sessionOf(sessionJson("B", 1, "joined")));
        // The failure lands here. It must be matched with the session that sent the beat: the late
        // 404 for A is logged, but B stays and no notice is shown.
        rig.clock->advance(500);
        EXPECT_EQ(idOf(rig.state().session), c.session) << c.name;
        EXPECT_EQ(rig.state().notice, c.notice) << c.name;
        EXPECT_EQ(rig.events("presence"), c.logged) << c.name;
        // Keep the session for the next check when it was cleared.
        if (!rig.state().session)
            t.applySession(sessionOf(sessionJson("C", 1, "joined")));
        // Taken after the failure, so only beats sent from here on count.
        const int before = rig.api->count("heartbeat");
        rig.clock->advance(5000);
        // A row that lost its session now holds C, which must beat whatever keepsBeating says.
        // Silence is therefore expected only in the first row, where A is still held but the
        // server has no endpoint. The 5 s are enough for either timer: B, set at 5 s, beats at 10
        // s and C, set at 5.5 s, at 10.5 s.
        EXPECT_EQ(rig.api->count("heartbeat") > before, c.keepsBeating || !c.session) << c.name;
    }
}

// The steps share one controller, so their order matters: refusals that keep the session come
// first, and the 404 that ends it comes last.
TEST(TogetherCalls, ThroughDoAndControlRefusals)
{
    TogetherRig rig;
    auto& t = rig.together();
    // Without a session nothing is sent.
    bool result = true;
    // The result goes out through a pointer because the task itself returns nothing. It starts as
    // true, so the false checked below must have been written by finale(). Parameters are copied
    // into the coroutine, so it does not depend on captures of the lambda.
    auto check = [](TogetherController* c, bool* out) -> QCoro::Task<void> {
        *out = co_await c->finale(QStringLiteral("done"));
    };
    rig.finish(check(&t, &result));
    EXPECT_FALSE(result);
    rig.finish(t.control(QStringLiteral("play"), 3));
    // Covers both calls above: neither finale nor control may reach the API without a session.
    EXPECT_TRUE(rig.api->calls.empty());

    t.applySession(sessionOf(sessionJson("A", 1, "joined", "playing")));
    rig.api->queue("control", answerFailing(httpFailure(429)));
    // A 429 refuses this one command and says nothing about the session, so the session stays.
    rig.finish(t.control(QStringLiteral("pause"), 3));
    EXPECT_TRUE(rig.state().session.has_value());

    // The code host_only, not the 403 alone, is what this row supplies for the hint that names the
    // host.
    rig.api->queue("control", answerFailing(httpFailure(403, "Only the host", "host_only")));
    rig.finish(t.control(QStringLiteral("stall"), 3));
    // The command was "stall", but the hint speaks of pausing, the word that the user knows.
    EXPECT_EQ(rig.registry->holder(groupControlProvider).state().hint,
              QStringLiteral("Ask Ana to pause"));

    // An accepted request may open a vote instead of acting at once. The expiry is taken from the
    // virtual wall clock and lies 20 s ahead, so the vote is still open when it is checked.
    rig.api->queue("control", answerVoted(Json{{"id", "v1"},
                                               {"action", "pause"},
                                               {"expires_ms", rig.clock->wallMs() + 20'000}}));
    rig.finish(t.control(QStringLiteral("pause"), 3));
    ASSERT_TRUE(rig.registry->holder(groupControlProvider).state().vote.has_value());
    EXPECT_EQ(rig.registry->holder(groupControlProvider).state().vote->id, QStringLiteral("v1"));

    rig.api->queue("control", answerFailing(httpFailure(404)));
    // A 404 to a command ends the session with the same notice as a 404 to a heartbeat.
    rig.finish(t.control(QStringLiteral("play"), 3));
    EXPECT_FALSE(rig.state().session.has_value());
    EXPECT_EQ(rig.state().notice, QStringLiteral("Session ended"));
}

// One long run of events in which each step starts from the state left by the one before: A
// becomes current, D replaces it, and an empty answer clears D.
TEST(TogetherLive, EventsOfTheSession)
{
    TogetherRig rig;
    auto& t = rig.together();
    // hello: the current session is read and the clock synced.
    rig.api->queue("current", TogetherAnswer{sessionJson("A", 4, "joined", "playing")});
    rig.live("hello", Json::object());
    EXPECT_EQ(idOf(rig.state().session), QStringLiteral("A"));
    // At least one sync, since the exact number is not part of the rule.
    EXPECT_GE(rig.clockSyncs, 1);

    rig.live("finale", Json{{"session_id", "A"},
                            {"action", "done"},
                            {"user", Json{{"id", 2}, {"display_name", "Ana"}}}});
    // Names a session that is not current, so it must not raise finaleSeq, which stays at 1 from
    // the event before.
    rig.live("finale", Json{{"session_id", "Z"}, {"action", "done"}});
    EXPECT_EQ(rig.state().finaleSeq, 1);
    ASSERT_TRUE(rig.state().finaleDoneBy.has_value());
    EXPECT_EQ(rig.state().finaleDoneBy->displayName, QStringLiteral("Ana"));
    rig.live("finale", Json{{"session_id", "A"}, {"action", "credits"}});
    // The counter rises with each finale event of the current session, whatever its action, but
    // "credits" carries no user and so leaves the name set by "done" in place.
    EXPECT_EQ(rig.state().finaleSeq, 2);
    ASSERT_TRUE(rig.state().finaleDoneBy.has_value());
    EXPECT_EQ(rig.state().finaleDoneBy->displayName, QStringLiteral("Ana"));

    // A started date I am invited to is joined and counted.
    rig.api->queue("join", TogetherAnswer{sessionJson("D", 2, "joined", "lobby")});
    // The event itself only shows an invitation at seq 1; the queued join answer, at seq 2 and
    // "joined", is what makes D current in place of A.
    rig.live("date_started", Json{{"session", sessionJson("D", 1, "invited")}});
    EXPECT_EQ(idOf(rig.state().session), QStringLiteral("D"));
    EXPECT_EQ(rig.state().dateStartedSeq, 1);

    // A snapshot without a text id is no session.
    rig.live("together", Json{{"id", 5}});
    // D is still current: the id 5 is a number, and the snapshot is ignored instead of being read
    // as an end of the session.
    EXPECT_EQ(idOf(rig.state().session), QStringLiteral("D"));

    // Nothing current any more.
    rig.api->queue("current", TogetherAnswer{Json::object()});
    // Here the server answers the question with an empty object, which does mean that no session
    // is current, so D is cleared with a notice.
    rig.live("hello", Json::object());
    EXPECT_FALSE(rig.state().session.has_value());
    EXPECT_EQ(rig.state().notice, QStringLiteral("Session ended"));
    (void)t;
}

// Both calls change the local state before the server answers. The tests use delayed failures to
// look at the state in between and to check that a failure does not bring the old state back.
TEST(TogetherLive, LeaveAndDecline)
{
    TogetherRig rig;
    auto& t = rig.together();
    // Without a session there is nothing to tell the server.
    rig.finish(t.leave());
    EXPECT_EQ(rig.api->count("leave"), 0);

    t.applySession(sessionOf(sessionJson("A", 1, "joined")));
    // An invitation can be held beside the current session; leaving A must not take it away.
    t.applySession(sessionOf(sessionJson("I", 1, "invited")));
    rig.api->queue("leave", answerFailing(httpFailure(500), 1000));
    // Started without waiting, because finish() would run to the answer and hide the state during
    // the request.
    detach(t.leave(), QStringLiteral("test"));
    // Cleared before the answer; the invitation and the notice stay.
    EXPECT_FALSE(rig.state().session.has_value());
    EXPECT_EQ(idOf(rig.state().invite), QStringLiteral("I"));
    EXPECT_FALSE(rig.state().notice.has_value());
    EXPECT_FALSE(t.heartbeatRunning());
    // The 500 arrives now. The session stays cleared, and the request is not sent again.
    rig.clock->advance(1000);
    EXPECT_FALSE(rig.state().session.has_value());
    EXPECT_EQ(rig.api->count("leave"), 1);

    // Declining another id keeps the invitation shown, and still asks.
    rig.api->queue("decline", answerFailing(httpFailure(500)));
    rig.finish(t.decline(QStringLiteral("B")));
    EXPECT_EQ(idOf(rig.state().invite), QStringLiteral("I"));
    EXPECT_EQ(rig.api->count("decline"), 1);
    // Declining the invitation clears it before the answer comes.
    rig.api->queue("decline", answerFailing(httpFailure(500), 1000));
    detach(t.decline(QStringLiteral("I")), QStringLiteral("test"));
    EXPECT_FALSE(rig.state().invite.has_value());
    // Lets the pending failure arrive before the next step, so it cannot mix with the answers
    // queued below.
    rig.clock->advance(1000);
    // A declined answer drops it; a 404 also ends the current session.
    t.applySession(sessionOf(sessionJson("J", 1, "invited")));
    // Seq 2 is above the invitation's 1, so the "declined" snapshot is taken.
    rig.api->queue("decline", TogetherAnswer{sessionJson("J", 2, "declined")});
    rig.finish(t.decline(QStringLiteral("J")));
    EXPECT_FALSE(rig.state().invite.has_value());
    t.applySession(sessionOf(sessionJson("K", 1, "joined")));
    rig.api->queue("decline", answerFailing(httpFailure(404)));
    // Q is neither the session nor an invitation held here, yet the 404 to its decline ends K.
    rig.finish(t.decline(QStringLiteral("Q")));
    EXPECT_FALSE(rig.state().session.has_value());
    EXPECT_EQ(rig.state().notice, QStringLiteral("Session ended"));
}

// Each row feeds one live event to a controller holding session A (joined)
// and invitation I, and checks what changed.
TEST(TogetherLive, EventTable)
{
    struct Case
    {
        const char* name;
        const char* type;
        Json data;
        // The id expected afterwards; a null pointer means none. The same goes for invite.
        const char* session;
        const char* invite;
        // Counted even if the event names nobody: "done" with the text "Ana" as its user gives 1
        // here while doneBy stays false.
        qint64 finaleSeq;
        bool doneBy;
    };
    const Json ana = Json{{"id", 2}, {"display_name", "Ana"}};
    const std::vector<Case> cases = {
        {"a snapshot with a number id", "together", Json{{"id", 5}, {"status", "ended"}}, "A", "I",
         0, false},
        {"a snapshot without id", "invite", Json{{"status", "ended"}}, "A", "I", 0, false},
        {"an ended snapshot of the current session", "together",
         sessionJson("A", 5, "joined", "ended"), nullptr, "I", 0, false},
        {"an invite event", "invite", sessionJson("N", 1, "invited"), "A", "N", 0, false},
        {"finale of another session", "finale",
         Json{{"session_id", "Z"}, {"action", "done"}, {"user", ana}}, "A", "I", 0, false},
        {"finale with a number id", "finale", Json{{"session_id", 1}, {"action", "done"}}, "A", "I",
         0, false},
        {"finale done without a user object", "finale",
         Json{{"session_id", "A"}, {"action", "done"}, {"user", "Ana"}}, "A", "I", 1, false},
        {"finale done by Ana", "finale",
         Json{{"session_id", "A"}, {"action", "done"}, {"user", ana}}, "A", "I", 1, true},
        {"a date whose session is a list", "date_started", Json{{"session", Json::array()}}, "A",
         "I", 0, false},
        {"a date whose session is text", "date_started", Json{{"session", "s9"}}, "A", "I", 0,
         false},
        {"an unknown event", "presence", sessionJson("N", 1, "joined"), "A", "I", 0, false},
    };
    for (const Case& c : cases) {
        TogetherRig rig;
        auto& t = rig.together();
        t.applySession(sessionOf(sessionJson("A", 1, "joined")));
        t.applySession(sessionOf(sessionJson("I", 1, "invited")));
        rig.live(c.type, c.data);
        const auto want = [](const char* id) {
            return id ? std::optional<QString>(QString::fromLatin1(id)) : std::nullopt;
        };
        EXPECT_EQ(idOf(rig.state().session), want(c.session)) << c.name;
        EXPECT_EQ(idOf(rig.state().invite), want(c.invite)) << c.name;
        EXPECT_EQ(rig.state().finaleSeq, c.finaleSeq) << c.name;
        EXPECT_EQ(rig.state().finaleDoneBy.has_value(), c.doneBy) << c.name;
        // No row holds a usable date: the two date_started rows carry a list and a text where a
        // session object belongs. So neither the counter nor the join call may move in any row.
        EXPECT_EQ(rig.state().dateStartedSeq, 0) << c.name;
        EXPECT_EQ(rig.api->count("join"), 0) << c.name;
    }
}

// After a reconnection: the server's view replaces what the client held.
TEST(TogetherLive, HelloRereadsTheCurrentSession)
{
    struct Case
    {
        const char* name;
        // Whether A is held before the hello; it decides if an empty answer ends something, and so
        // whether a notice is due.
        bool holding;
        TogetherAnswer answer;
        const char* session;
        std::optional<QString> notice;
    };
    // An answer without a session and a failed request are kept apart. The first is the server's
    // word that nothing is current and clears A; the second tells nothing about the session, so A
    // stays without a notice.
    const std::vector<Case> cases = {
        {"changes missed while away arrive", true,
         TogetherAnswer{sessionJson("A", 9, "joined", "playing")}, "A", std::nullopt},
        {"a session gone meanwhile ends", true, TogetherAnswer{Json::object()}, nullptr,
         QStringLiteral("Session ended")},
        {"an answer without id is no session", true, TogetherAnswer{Json{{"session", nullptr}}},
         nullptr, QStringLiteral("Session ended")},
        {"nothing held, nothing current", false, TogetherAnswer{Json::object()}, nullptr,
         std::nullopt},
        {"the server unreachable", true,
         answerFailing(
             ApiException(std::nullopt, QStringLiteral("network"), ApiException::kNetworkMessage)),
         "A", std::nullopt},
        {"a server failure", true, answerFailing(httpFailure(500)), "A", std::nullopt},
    };
    for (const Case& c : cases) {
        TogetherRig rig;
        auto& t = rig.together();
        if (c.holding)
            t.applySession(sessionOf(sessionJson("A", 1, "joined")));
        t.applySession(sessionOf(sessionJson("I", 1, "invited")));
        rig.api->queue("current", c.answer);
        // The event carries no data; what changes comes from the queued answer to the read that it
        // sets off.
        rig.live("hello", Json::object());
        EXPECT_EQ(idOf(rig.state().session),
                  c.session ? std::optional<QString>(QString::fromLatin1(c.session)) : std::nullopt)
            << c.name;
        EXPECT_EQ(rig.state().notice, c.notice) << c.name;
        // The invitation is never touched by the re-read.
        EXPECT_EQ(idOf(rig.state().invite), QStringLiteral("I")) << c.name;
        // The re-read snapshot (seq 9) replaces the one held (seq 1).
        if (c.session)
            EXPECT_EQ(rig.state().session->seq, c.answer.failure ? 1 : 9) << c.name;
    }
}

// A started movie date: who joins and when the lobby opens.
TEST(TogetherLive, DateStartedHandsOverOnce)
{
    struct Case
    {
        const char* name;
        // My state in the snapshot, or null to be left out of the participants.
        const char* myState;
        // The answer to the join; nullopt also says that no join may be sent, which the call count
        // checks.
        std::optional<TogetherAnswer> join;
        qint64 seq;
        const char* session;
    };
    const std::vector<Case> cases = {
        {"invited: joined, then counted", "invited", TogetherAnswer{sessionJson("D", 2, "joined")},
         1, "D"},
        {"already joined: counted without a join", "joined", std::nullopt, 1, "D"},
        {"the join failing", "invited", answerFailing(httpFailure(500)), 0, nullptr},
        {"the join answered 404", "invited", answerFailing(httpFailure(404)), 0, nullptr},
        {"the join answered 429", "invited", answerFailing(httpFailure(429)), 0, nullptr},
        {"offline", "invited",
         answerFailing(
             ApiException(std::nullopt, QStringLiteral("network"), ApiException::kNetworkMessage)),
         0, nullptr},
        {"not a participant", nullptr, std::nullopt, 0, nullptr},
    };
    for (const Case& c : cases) {
        TogetherRig rig;
        rig.together();
        if (c.join)
            rig.api->queue("join", *c.join);
        // With a null state "joined" is only a filler, since that entry is removed below.
        Json session = sessionJson("D", 1, c.myState ? c.myState : "joined");
        if (!c.myState)
            session["participants"].erase(1);
        rig.live("date_started", Json{{"session", session}});
        EXPECT_EQ(rig.state().dateStartedSeq, c.seq) << c.name;
        EXPECT_EQ(rig.api->count("join"), c.join ? 1 : 0) << c.name;
        // A failed join leaves no session at all, as nothing was held before the event.
        EXPECT_EQ(idOf(rig.state().session),
                  c.session ? std::optional<QString>(QString::fromLatin1(c.session)) : std::nullopt)
            << c.name;
    }
}

DownloadJob jobOf(const char* id, qint64 titleId, DownloadStatus status,
                  std::optional<qint64> episodeId = std::nullopt, std::optional<int> season = {})
{
    DownloadJob j;
    j.id = QString::fromLatin1(id);
    j.status = status;
    j.file.titleId = titleId;
    j.file.episodeId = episodeId;
    j.file.seasonNumber = season;
    // Tests whether a season is given, not its value, so season 0 of a special still makes the job
    // a show.
    j.file.kind = season ? QStringLiteral("show") : QStringLiteral("movie");
    return j;
}

TEST(TogetherJob, TheFinishedCopyOfTheTitleOrEpisode)
{
    // The order is part of the test. For title 1 the canceled job comes first and must be passed
    // over, then film-done must win over film-again. The special has season 0, which must not be
    // taken for a film when no episode id is given.
    const std::vector<DownloadJob> jobs = {
        jobOf("film-canceled", 1, DownloadStatus::canceled),
        jobOf("film-done", 1, DownloadStatus::completed),
        jobOf("film-again", 1, DownloadStatus::completed),
        jobOf("ep-running", 2, DownloadStatus::downloading, 21, 1),
        jobOf("ep-done", 2, DownloadStatus::completed, 22, 1),
        jobOf("special", 3, DownloadStatus::completed, 31, 0),
    };
    struct Case
    {
        const char* name;
        qint64 titleId;
        std::optional<qint64> episodeId;
        const char* job;
    };
    const std::vector<Case> cases = {
        {"a film: the first completed job", 1, std::nullopt, "film-done"},
        {"a show without an episode id: none", 2, std::nullopt, nullptr},
        {"a special is an episode too", 3, std::nullopt, nullptr},
        {"the downloaded episode", 2, 22, "ep-done"},
        {"an episode still downloading", 2, 21, nullptr},
        {"an episode id of another title", 1, 22, nullptr},
        {"a title with no job", 9, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        // Title and episode have to match together: episode 22 is finished, but asked for under
        // title 1 it finds nothing.
        const auto j = togetherJob(jobs, c.titleId, c.episodeId);
        EXPECT_EQ(j ? std::optional<QString>(j->id) : std::nullopt,
                  c.job ? std::optional<QString>(QString::fromLatin1(c.job)) : std::nullopt)
            << c.name;
    }
}

models::Episode episode(qint64 season, qint64 number, bool withFile)
{
    models::Episode e;
    // Gives each episode a distinct id that can be read back while numbers stay below 100: season
    // 2, number 1 is 201, and the special 0x1 is 1.
    e.id = season * 100 + number;
    e.seasonNumber = season;
    e.episodeNumber = number;
    // An episode without a file cannot be played and has to be skipped as a next one.
    if (withFile)
        e.file = models::MediaFile{};
    return e;
}

// The next episode is the next one with a file, through the numbered seasons first and the
// specials of season 0 last.
TEST(NextEpisode, NumberedSeasonsThenSpecials)
{
    models::TitleDetail title;
    models::Season s0, s1, s2, s3;
    s0.episodes = {episode(0, 1, true)};
    s1.episodes = {episode(1, 10, true), episode(1, 11, false)};
    s2.episodes = {episode(2, 1, true)};
    s3.episodes = {episode(3, 2, true)};
    // Season 0 stands first in the list, so simply walking on in list order would never reach it
    // after season 3.
    title.seasons = {s0, s1, s2, s3};
    struct Case
    {
        qint64 season, number;
        std::optional<qint64> id;
    };
    // After 1x10 comes 1x11, which has no file, so the answer is 2x1 with id 201. After 3x2 the
    // numbered seasons are used up and the special with id 1 follows. After that special there is
    // nothing.
    const Case cases[] = {{1, 10, 201}, {3, 2, 1}, {0, 1, std::nullopt}};
    for (const Case& c : cases) {
        const auto next = nextEpisodeAfter(title, c.season, c.number);
        EXPECT_EQ(next ? std::optional<qint64>(next->id) : std::nullopt, c.id)
            << c.season << "x" << c.number;
    }
    models::TitleDetail noSpecials;
    noSpecials.seasons = {s1, s2, s3};
    // The same last episode as above, now without season 0 to go on to.
    EXPECT_FALSE(nextEpisodeAfter(noSpecials, 3, 2).has_value());
}

} // namespace
} // namespace ombla::test
