/*
 * Checks sessions for watching together, their participants and couches, the short user reference
 * and the session requests. A session stores a position with the time it was valid, and
 * expectedPositionAt moves it forward from there while playing is set. Reading is tolerant:
 * unknown states fall back to a default, and list elements that are not objects are skipped. The
 * names shown to people have fallbacks too, so a session without a title or a person without a
 * name still prints something.
 */
#include "api/models/together_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(TogetherSessionModel, ExpectedPositionFollowsOnlyPlaying)
{
    // The position is in seconds and the anchor in milliseconds: 1,002,500 less 1,000,000 is 2,500
    // ms, so 100 becomes 102.5. A time before the anchor does not move the position back.
    TogetherSession s;
    s.positionS = 100;
    s.atMs = 1'000'000;
    s.playing = true;
    EXPECT_DOUBLE_EQ(s.expectedPositionAt(1'002'500), 102.5);
    EXPECT_DOUBLE_EQ(s.expectedPositionAt(999'000), 100) << "before a scheduled start";
    s.status = SessionStatus::paused;
    EXPECT_DOUBLE_EQ(s.expectedPositionAt(1'002'500), 102.5) << "the status is not consulted";
    s.playing = false;
    EXPECT_DOUBLE_EQ(s.expectedPositionAt(9'000'000), 100);

    // An absurd anchor must not overflow into a negative position.
    s.playing = true;
    s.atMs = std::numeric_limits<qint64>::min();
    // The distance between the two extremes is about 2^64 ms, twice what a qint64 can hold, so
    // subtracting them as qint64 would overflow.
    EXPECT_GT(s.expectedPositionAt(std::numeric_limits<qint64>::max()), 100);
}

TEST(TogetherSessionModel, ReadsTolerantly)
{
    struct StatusCase
    {
        const char* json;
        SessionStatus expected;
    };
    // The status must match exactly, so "Playing" with a capital falls back to lobby, just like a
    // number or a missing key.
    const StatusCase statuses[] = {
        {R"({"status":"Playing"})", SessionStatus::lobby},
        {R"({"status":7})", SessionStatus::lobby},
        {"{}", SessionStatus::lobby},
        {R"({"status":"ended"})", SessionStatus::ended},
        {R"({"status":"inviting"})", SessionStatus::inviting},
    };
    for (const auto& c : statuses)
        EXPECT_EQ(TogetherSession::fromJson(js(c.json)).status, c.expected) << c.json;

    EXPECT_FALSE(TogetherSession::fromJson(js(R"({"playing":1})")).playing);
    EXPECT_FALSE(TogetherSession::fromJson(js(R"({"playing":"true"})")).playing);
    // A numeric id is not turned into text here, unlike the id of a SessionRequest.
    EXPECT_EQ(TogetherSession::fromJson(js(R"({"id":42})")).id, "");

    const auto s = TogetherSession::fromJson(js(R"({
        "id": "s1", "title_id": "42", "theme": "", "finale": "guess",
        "participants": [{"user": {"id": 1}, "state": "joined", "ready": "yes"},
                         {"user": {"id": 2}}, 3],
        "couches": [{"name": "Den", "people": [{"display_name": "Ana"}, {}]}, {"people": {}}],
        "last_action": "pause", "intermission": {"until_ms": 5, "back": [3, "4", 5.9]}
    })"));
    EXPECT_EQ(s.titleId, 42);
    EXPECT_EQ(s.episodeId, std::nullopt);
    EXPECT_EQ(s.host, UserRef{}) << "a missing host reads from an empty object";
    EXPECT_EQ(s.theme(), std::nullopt);
    EXPECT_EQ(s.finale(), QString("guess"));
    ASSERT_EQ(s.participants.size(), 2);
    EXPECT_EQ(s.participants[0].state, ParticipantState::joined);
    // Only a literal true means ready, and a participant without a state counts as invited.
    EXPECT_FALSE(s.participants[0].ready);
    EXPECT_EQ(s.participants[1].state, ParticipantState::invited);
    EXPECT_EQ(s.participant(2)->user.id, 2);
    EXPECT_EQ(s.participant(9), std::nullopt);
    // The given user is left out, so only person 2 remains.
    ASSERT_EQ(s.others(1).size(), 1);
    EXPECT_EQ(s.others(1)[0].user.id, 2);
    // Plain text is no action record, so it reads as none.
    EXPECT_EQ(s.lastAction, std::nullopt);
    ASSERT_TRUE(s.intermission);
    // Only numbers are taken and fractions are cut: 5.9 gives 5, while "4" is skipped although
    // title_id accepts digits as text.
    EXPECT_EQ(s.intermission->back, QList<qint64>({3, 5}));
    const auto couches = s.couches();
    ASSERT_EQ(couches.size(), 2);
    // A person without a name is still listed, as "Someone". A couch without a name gets a fixed
    // one, and people that are not a list leave it empty.
    EXPECT_EQ(couches[0].label(), "Den: Ana, Someone");
    EXPECT_EQ(couches[1].name, "On the couch");
    EXPECT_TRUE(couches[1].people.isEmpty());
    CouchSeat empty;
    empty.name = "Den";
    EXPECT_EQ(empty.label(), "Den: ");
}

TEST(TogetherSessionModel, DisplayName)
{
    // The episode code is appended only when there is an episode, and "something" takes the place
    // of a missing title.
    EXPECT_EQ(TogetherSession::fromJson(js(R"({"title":{"name":"Lost"},
        "episode":{"season_number":1,"episode_number":5}})"))
                  .displayName(),
              "Lost S01E05");
    EXPECT_EQ(TogetherSession::fromJson(js(R"({"episode":{"season_number":1,"episode_number":5}})"))
                  .displayName(),
              "something S01E05");
    EXPECT_EQ(TogetherSession::fromJson(js(R"({"title":{"name":"Up"}})")).displayName(), "Up");
    EXPECT_EQ(TogetherSession::fromJson(js("{}")).displayName(), "something");
}

TEST(UserRefModel, DisplayNameFallbackAndWriter)
{
    const auto emptyName = UserRef::fromJson(js(R"({"display_name":"","username":"ana"})"));
    // An empty display_name is kept as it came and replaced only by name(). A value of the wrong
    // type falls back to the username during reading.
    EXPECT_EQ(emptyName.displayName, "");
    EXPECT_EQ(emptyName.name(), "Someone");
    EXPECT_EQ(UserRef::fromJson(js(R"({"display_name":5,"username":"ana"})")).displayName, "ana");

    const auto ref = UserRef::fromJson(js(R"({"id":"3","display_name":"Bo","label":"sis"})"));
    EXPECT_EQ(json::dump(ref.toJson()), R"({"id":3,"display_name":"Bo","avatar":null})")
        << "no label, avatar null";
    UserRef withAvatar = ref;
    withAvatar.avatar = "preset:owl";
    // The writer leaves the label out, so it has to be cleared before a round trip can give an
    // equal value.
    withAvatar.label.reset();
    EXPECT_EQ(UserRef::fromJson(withAvatar.toJson()), withAvatar);

    const User user = User::fromJson(js(R"({"id":8,"username":"cy","display_name":"",
                                           "avatar":"a.png","label":"partner"})"));
    const auto fromUser = UserRef::fromUser(user);
    EXPECT_EQ(fromUser.id, 8);
    // Here the fallback is settled while copying: the empty display_name is replaced by the
    // username, so the reference carries "cy" itself.
    EXPECT_EQ(fromUser.displayName, "cy");
    EXPECT_EQ(fromUser.avatar, QString("a.png"));
    EXPECT_EQ(fromUser.label, QString("partner"));
}

TEST(SessionRequestModel, KindAndPrintedId)
{
    const auto bare = SessionRequest::fromJson(js(R"({"id":17})"));
    EXPECT_EQ(bare.id, "17");
    // A request without a kind counts as a rewind. The unknown "Switch" with a capital is neither
    // rewind nor switch, so code that handles requests must expect a third case.
    EXPECT_TRUE(bare.isRewind());
    EXPECT_EQ(bare.sessionId, "");
    const auto cap = SessionRequest::fromJson(js(R"({"kind":"Switch","title":{"id":3}})"));
    EXPECT_FALSE(cap.isRewind());
    EXPECT_FALSE(cap.isSwitch());
    EXPECT_EQ(cap.title->id, 3);
    EXPECT_TRUE(SessionRequest::fromJson(js(R"({"kind":"switch"})")).isSwitch());
}

} // namespace
