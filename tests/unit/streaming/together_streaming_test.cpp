// How a session's streaming participants are read: seats, slow streamers,
// whom the session waits for, the wait card and the lobby's notes, the
// planning rate, and the readiness report's body.
#include "streaming/together_stream_api.h"
#include "streaming/together_streaming.h"
#include "support/qt_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ombla;
using ombla::test::s;

namespace {

// Olive is the host in each session built here, so passing kOlive or kSam as "me" switches between
// the host's and a guest's view.
constexpr qint64 kSam = 3;
constexpr qint64 kOlive = 1;

// Builds one participant as raw JSON. The keys in extra are written last, so they can add to the
// entry or replace a default such as the state.
Json seat(qint64 id, const char* name, const char* state = "joined", Json extra = Json::object())
{
    Json p = {{"user", {{"id", id}, {"display_name", name}}}, {"state", state}};
    for (auto& [k, v] : extra.items())
        p[k] = v;
    return p;
}

// Goes through the real fromJson, so the tests also cover how participants and waiting_for survive
// parsing. The keys in more are written after the defaults and win over them, which is how a test
// turns the "lobby" status into "playing".
models::TogetherSession session(Json participants, Json more = Json::object())
{
    Json j = {{"id", "s1"},
              {"title_id", 1},
              {"status", "lobby"},
              {"host", {{"id", kOlive}, {"display_name", "Olive"}}},
              {"participants", std::move(participants)}};
    for (auto& [k, v] : more.items())
        j[k] = v;
    return models::TogetherSession::fromJson(j);
}

// Takes canStart as Json rather than a number, so that malformed values such as "soon" or 1e30 can
// be put in a seat.
Json streamer(qint64 id, const char* name, Json canStart, bool ready = false)
{
    return seat(id, name, "joined",
                Json{{"source", "stream"}, {"can_start_in_s", canStart}, {"ready", ready}});
}

TEST(SeatStreamOf, ReadsTheFirstMatchingMap)
{
    struct Case
    {
        const char* what;
        Json participants;
        SeatStream want;
    };
    // The expected triple reads source, seconds until the start, rejoining. Broken input gives an
    // empty SeatStream instead of an error, and one bad field does not spoil the others: with
    // "soon" as the head start, the source is still read. With two seats for the same user the
    // first one counts, and nothing is merged in from the second.
    const Case cases[] = {
        {"no list", Json(), {}},
        {"not a list", Json{{"user", {{"id", kSam}}}}, {}},
        {"entries that are no maps", Json::array({1, "x", Json::array()}), {}},
        {"a user that is no map", Json::array({Json{{"user", kSam}, {"source", "stream"}}}), {}},
        {"the first of two",
         Json::array({seat(kSam, "Sam", "joined", {{"source", "stream"}, {"can_start_in_s", 90}}),
                      seat(kSam, "Sam", "joined", {{"source", "file"}})}),
         {QStringLiteral("stream"), 90, false}},
        {"an id written as a real",
         Json::array({Json{{"user", {{"id", 3.0}}}, {"source", "file"}}}),
         {QStringLiteral("file"), std::nullopt, false}},
        {"rejoining only for the literal true",
         Json::array({seat(kSam, "Sam", "joined", {{"rejoining", "true"}})}),
         {std::nullopt, std::nullopt, false}},
        {"rejoining",
         Json::array({seat(kSam, "Sam", "joined", {{"rejoining", true}})}),
         {std::nullopt, std::nullopt, true}},
        // Held to a day, never negative: a huge head start cannot overflow.
        {"a head start of years",
         Json::array({streamer(kSam, "Sam", 1e30)}),
         {QStringLiteral("stream"), kMaxWaitS, false}},
        {"a negative head start",
         Json::array({streamer(kSam, "Sam", -40)}),
         {QStringLiteral("stream"), 0, false}},
        {"no number",
         Json::array({streamer(kSam, "Sam", "soon")}),
         {QStringLiteral("stream"), std::nullopt, false}},
    };
    for (const Case& c : cases) {
        // Built by hand instead of with session(), because that helper puts a participants key in
        // each time.
        Json j = {{"id", "s1"}, {"title_id", 1}};
        // A null stands for "leave the key out", so the first case is a session without any
        // participants key.
        if (!c.participants.is_null())
            j["participants"] = c.participants;
        EXPECT_EQ(seatStreamOf(models::TogetherSession::fromJson(j), kSam), c.want) << c.what;
    }
}

// The limit is strict: 120 s is not slow, 121 s is. Ben has only been invited, Cy plays a file and
// Di gives no head start, so none of them counts, although two of them carry 600 s. The result
// keeps the order of the participants.
TEST(SlowStreamers, JoinedStreamersPastTwoMinutes)
{
    const auto s1 = session(Json::array({
        streamer(2, "Ana", 120),
        streamer(kSam, "Sam", 121),
        seat(4, "Ben", "invited", {{"source", "stream"}, {"can_start_in_s", 600}}),
        seat(5, "Cy", "joined", {{"source", "file"}, {"can_start_in_s", 600}}),
        seat(6, "Di", "joined", {{"source", "stream"}}),
        streamer(7, "Ed", 3600),
    }));
    QStringList names;
    for (const auto& p : slowStreamers(s1))
        names << p.user.displayName;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Sam"), QStringLiteral("Ed")}));
}

TEST(WaitingFor, Cases)
{
    // Stamps are in milliseconds, the summary in whole seconds.
    const qint64 now = 1'000'000;
    const Json people = Json::array({seat(kOlive, "Olive"), seat(kSam, "Sam"), seat(4, "Ben")});
    // Reads the given waiting_for list through Olive's eyes, so an entry with her id sets
    // includesMe and other participants land in others.
    auto wait = [&](Json list) {
        return waitingFor(session(people, Json{{"waiting_for", std::move(list)}}), now, kOlive);
    };
    EXPECT_FALSE(waitingFor(session(people), now, kOlive));
    EXPECT_FALSE(wait(Json::array()));
    EXPECT_FALSE(wait(Json{{"user_id", kSam}})) << "not a list";
    EXPECT_FALSE(wait(Json::array({1, "x"}))) << "no maps";

    // Only me: "Catching up…" on my side.
    const auto mine = wait(Json::array(
        {Json{{"user_id", kOlive}, {"deadline_ms", now + 12'500}, {"since_ms", now - 17'500}}}));
    ASSERT_TRUE(mine);
    // The fields are seconds left, includesMe, others, and the whole window. The 12.5 s left show
    // as 13, and the window runs from since to deadline: 17.5 + 12.5 = 30 s.
    EXPECT_EQ(*mine, (WaitingSummary{13, true, {}, 30}));

    // People who are no participants give no card alone...
    EXPECT_FALSE(wait(Json::array({Json{{"user_id", 99}, {"deadline_ms", now + 5000}}})));
    // ...but their deadlines count beside a participant.
    const auto mixed = wait(Json::array(
        {Json{{"user_id", 99}, {"deadline_ms", now + 50'000}},
         Json{{"user_id", kSam}, {"deadline_ms", now + 5000}, {"since_ms", now - 1000}}}));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->leftS, 50);
    EXPECT_FALSE(mixed->includesMe);
    ASSERT_EQ(mixed->others.size(), 1);
    EXPECT_EQ(mixed->others[0].id, kSam);
    EXPECT_EQ(mixed->totalS, 50) << "a missing since makes the window the seconds left";

    // A passed deadline: 0 left, and an empty ring.
    const Json passed = Json::array(
        {Json{{"user_id", kSam}, {"deadline_ms", now - 4000}, {"since_ms", now - 34'000}}});
    const auto over = wait(passed);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->leftS, 0);
    EXPECT_EQ(over->totalS, 30);
    const auto card = waitCardText(session(people, Json{{"waiting_for", passed}}), now, kOlive);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->ring, 0);
    EXPECT_EQ(s(card->title), "Waiting for Sam (buffering)");
    EXPECT_EQ(s(card->text), "Up to 0 s, then the movie carries on and they join where you are");

    // Absurd stamps are held to a day rather than overflowing.
    const auto huge =
        wait(Json::array({Json{{"user_id", kSam}, {"deadline_ms", 1e300}, {"since_ms", -1e300}}}));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->leftS, kMaxWaitS);
    EXPECT_EQ(huge->totalS, kMaxWaitS);
}

TEST(WaitCard, TextsAndRing)
{
    const qint64 now = 500'000;
    // Person 4 has an empty name, which must appear as "Someone" in the titles.
    const Json people = Json::array(
        {seat(kOlive, "Olive"), seat(kSam, "Sam"), seat(4, ""), seat(5, "Cy"), seat(6, "Di")});
    auto card = [&](Json list, qint64 me) {
        return waitCardText(session(people, Json{{"waiting_for", std::move(list)}}), now, me);
    };
    auto entry = [&](qint64 id) {
        // The window lies evenly around now, 15 s back and 15 s ahead, so the ring stands at 15 /
        // 30 = 0.5.
        return Json{{"user_id", id}, {"deadline_ms", now + 15'000}, {"since_ms", now - 15'000}};
    };
    // Sam looks at a wait for himself, so the card speaks to him instead of naming him.
    const auto mine = card(Json::array({entry(kSam)}), kSam);
    ASSERT_TRUE(mine);
    EXPECT_EQ(s(mine->title), "Catching up\u2026");
    EXPECT_EQ(s(mine->text), "Everyone waits up to 15 s, then you join where they are");
    EXPECT_DOUBLE_EQ(mine->ring, 0.5);
    EXPECT_EQ(mine->leftS, 15);

    const auto two = card(Json::array({entry(kSam), entry(4)}), kOlive);
    EXPECT_EQ(s(two->title), "Waiting for Sam & Someone (buffering)");
    // Three names are spelled out and the rest becomes a count, so four people end in "& 1 more".
    const auto many = card(Json::array({entry(kSam), entry(4), entry(5), entry(6)}), kOlive);
    EXPECT_EQ(s(many->title), "Waiting for Sam, Someone, Cy & 1 more (buffering)");

    const auto s1 = session(people, Json{{"waiting_for", Json::array({entry(kSam)})}});
    EXPECT_TRUE(bufferingWaitShows(&s1, now, kOlive));
    // A null session is allowed and means no wait to show, so callers need not check the pointer
    // first.
    EXPECT_FALSE(bufferingWaitShows(nullptr, now, kOlive));
}

TEST(LobbyStreamNotes, Lines)
{
    struct Case
    {
        Json seat;
        qint64 me;
        const char* line;
    };
    // "ready" needs both the flag and a head start of 0: with 59 s left a ready streamer still
    // gets a time, and with 0 s but no flag the line says "under a minute". From 60 s on minutes
    // are rounded up, so 121 s read as 3. A rejoining streamer has a line of its own and needs no
    // head start.
    const Case cases[] = {
        {streamer(kSam, "Sam", 0, true), kSam, "You are streaming, ready"},
        {streamer(kSam, "Sam", 0, true), kOlive, "Sam is streaming, ready"},
        {streamer(kSam, "", 0, true), kOlive, "Someone is streaming, ready"},
        {streamer(kSam, "Sam", 0, false), kOlive, "Sam can start in under a minute"},
        {streamer(kSam, "Sam", 59, true), kOlive, "Sam can start in under a minute"},
        {streamer(kSam, "Sam", 60), kOlive, "Sam can start in about 1 minute"},
        {streamer(kSam, "Sam", 121), kSam, "You can start in about 3 minutes"},
        {seat(kSam, "Sam", "joined", {{"source", "stream"}, {"rejoining", true}}), kOlive,
         "Sam will join when the video catches up"},
    };
    for (const Case& c : cases) {
        const auto notes = lobbyStreamNotes(session(Json::array({c.seat})), c.me);
        // Asserted, not just expected, because the next check reads lines[0].
        ASSERT_EQ(notes.lines.size(), 1) << c.line;
        EXPECT_EQ(s(notes.lines[0]), c.line);
    }
    // Nobody streaming, or a streamer who has not joined: nothing at all.
    EXPECT_TRUE(
        lobbyStreamNotes(session(Json::array({seat(kSam, "Sam", "joined", {{"source", "file"}})})),
                         kOlive)
            .empty());
    EXPECT_TRUE(
        lobbyStreamNotes(session(Json::array({seat(kSam, "Sam", "invited", {{"source", "stream"}}),
                                              seat(4, "Ben", "joined")})),
                         kOlive)
            .empty());
    EXPECT_TRUE(lobbyStreamNotes(session(Json::array({1, "x"})), kOlive).empty());
}

TEST(LobbyStreamNotes, ButtonsForTheHostBeforePlayback)
{
    // 400 s puts Sam past the two-minute limit that also decides who is a slow streamer. Olive is
    // listed too but does not stream, so she is not named in the labels.
    const Json one = Json::array({seat(kOlive, "Olive"), streamer(kSam, "Sam", 400)});
    auto notes = lobbyStreamNotes(session(one), kOlive);
    EXPECT_EQ(s(notes.waitLabel), "Wait for Sam");
    EXPECT_EQ(s(notes.startLabel), "Start now, Sam joins when ready");

    const Json two =
        Json::array({seat(kOlive, "Olive"), streamer(kSam, "Sam", 400), streamer(4, "Ben", 130)});
    notes = lobbyStreamNotes(session(two), kOlive);
    EXPECT_EQ(s(notes.waitLabel), "Wait for Sam & Ben");
    // The verb follows the number of names: one person "joins", two "join".
    EXPECT_EQ(s(notes.startLabel), "Start now, Sam & Ben join when ready");

    EXPECT_EQ(lobbyStreamNotes(session(one), kSam).waitLabel, QString()) << "host only";
    // The status given here replaces the helper's "lobby"; the slow streamer stays, so the status
    // alone takes the labels away.
    for (const char* status : {"playing", "paused"})
        EXPECT_EQ(lobbyStreamNotes(session(one, Json{{"status", status}}), kOlive).waitLabel,
                  QString())
            << "only before playback";
    // Exactly 120 s is not slow, the same edge as in slowStreamers.
    const Json quick = Json::array({seat(kOlive, "Olive"), streamer(kSam, "Sam", 120)});
    EXPECT_EQ(lobbyStreamNotes(session(quick), kOlive).waitLabel, QString()) << "nobody slow";
}

TEST(PlanningRate, HomeAndAway)
{
    NetworkVerdict home;
    // A low rate on a home verdict shows that it is not used for planning: the result is
    // kHomePlanningBps, or a share of the download speed.
    home.lan = true;
    home.rateBps = 1e6;
    NetworkVerdict away;
    away.rateBps = 10e6;
    NetworkVerdict broken;
    // A negative rate must count as no rate at all, so it neither turns the plan negative nor
    // holds down a measured download.
    broken.rateBps = -5;
    struct Case
    {
        double download;
        std::optional<NetworkVerdict> verdict;
        bool streamLan;
        double want;
    };
    // A measured download comes first and is planned at four fifths: 5 Mbps gives 4. An away
    // verdict caps that: four fifths of 20 Mbps would be 16, but with a verdict of 10 the plan is
    // 12. Without a download the verdict decides, even against streamLan, which counts only when
    // there is no verdict. With nothing to go on the answer is 0.
    const Case cases[] = {
        {0, home, false, kHomePlanningBps},
        {0, std::nullopt, true, kHomePlanningBps},
        {5e6, home, false, 4e6},
        {0, away, true, 10e6},
        {0, broken, false, 0},
        {0, std::nullopt, false, 0},
        {20e6, away, false, 12e6},
        {5e6, away, false, 4e6},
        {5e6, broken, false, 4e6},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(planningRateBps(c.download, c.verdict, c.streamLan), c.want)
            << c.download << " " << c.streamLan;
}

TEST(TogetherStreamApi, ReadyBody)
{
    // Compares the whole text, so the key order and the compact form are fixed too. A lead of 2.5
    // s becomes 3.
    EXPECT_EQ(
        json::dump(TogetherStreamApi::readyBody(0, true, 2.5)),
        R"({"ready":true,"has_file":false,"stream":{"ready":true,"can_start_in_s":0,"lead_s":3}})");
    // Halves round away from zero on both sides, so -2.5 becomes -3 and not -2.
    EXPECT_EQ(TogetherStreamApi::readyBody(60, false, -2.5)["stream"]["lead_s"], -3);
    // A lead is held to a day, like the waits.
    EXPECT_EQ(TogetherStreamApi::readyBody(60, false, 1e20)["stream"]["lead_s"], 86'400);
    // Infinity and NaN have no JSON number, so the key is left out while the rest of the body is
    // still built.
    for (double lead : {std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(TogetherStreamApi::readyBody(60, false, lead)["stream"].contains("lead_s"));
}

} // namespace
