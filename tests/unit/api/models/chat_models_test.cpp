/*
 * Checks chat messages, reactions, big reactions and the "time ago" wording. Reactions go both
 * ways, since they are also written back to JSON, so those checks cover the written text as well
 * as the fields. A big reaction of unknown kind gives no value, while the other readers fill in
 * defaults. The wording is measured against the scheduler's clock, which has to be replaced by a
 * virtual one before timeAgo is called.
 */
#include "api/models/chat_models.h"

#include "core/scheduler.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(ChatMessageModel, PrintedIdAndDefaults)
{
    // A numeric id is printed as text, so 17 and "m-1" fit the same field.
    const auto m = ChatMessage::fromJson(js(R"({"id":17,"position_s":3.5})"));
    EXPECT_EQ(m.id, "17");
    EXPECT_EQ(m.text, "");
    EXPECT_EQ(m.user, UserRef{});
    EXPECT_EQ(m.createdAt, std::nullopt);
    EXPECT_EQ(ChatMessage::fromJson(js(R"({"id":"m-1","text":" hi "})")).text, " hi ");
}

TEST(ReactionModel, ToJsonKeepsRawOrWritesDefaults)
{
    // title_id comes as the text "9" and is read as the number 9, yet toJson gives back the text,
    // because a stored raw object is written in place of the fields.
    const Json object = js(R"({"id":4,"emoji":":popcorn_cat:","title_id":"9","extra":{"k":1}})");
    const auto r = Reaction::fromJson(object);
    EXPECT_EQ(r.titleId, 9);
    EXPECT_EQ(r.toJson(), object) << "keys the record ignores survive, types unchanged";

    // With an empty raw object the fields are written instead, in this fixed key order and with
    // null for what is unset.
    EXPECT_EQ(json::dump(Reaction::fromJson(js("{}")).toJson()),
              R"({"id":0,"user":{"id":0,"display_name":"","avatar":null},"title_id":0,)"
              R"("episode_id":null,"position_s":0.0,"emoji":"","session_id":null,)"
              R"("created_at":null})");

    // A reaction made on the device (no raw) round-trips through the cache.
    Reaction made;
    made.id = 3;
    made.user.id = 2;
    made.user.displayName = "Ana";
    made.titleId = 7;
    made.episodeId = 11;
    made.positionS = 61.25;
    made.emoji = "🔥";
    made.sessionId = "s1";
    made.createdAt = ombla::test::utc(2024, 5, 1, 20, 0, 0, 250);
    const Json written = made.toJson();
    EXPECT_EQ(json::member(written, "created_at"), "2024-05-01T20:00:00.250Z");
    auto back = Reaction::fromJson(written);
    // Reading fills raw with the parsed object, which the hand-made reaction does not have.
    // Without this reset the two would differ even with equal fields.
    back.raw = Json::object();
    EXPECT_EQ(back, made);
    EXPECT_EQ(Reaction::fromJson(js(R"({"session_id":""})")).sessionId, std::nullopt);
}

TEST(BigReactionModel, KnownKindsOnly)
{
    struct Case
    {
        const char* json;
        std::optional<BigReactionKind> kind;
    };
    const Case cases[] = {
        {R"({"kind":"confetti"})", BigReactionKind::confetti},
        {R"({"kind":"hearts"})", BigReactionKind::hearts},
        {R"({"kind":"spotlight"})", BigReactionKind::spotlight},
        {R"({"kind":"Confetti"})", std::nullopt},
        {R"({"kind":"fireworks"})", std::nullopt},
        {R"({"kind":1})", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto b = BigReaction::fromJson(js(c.json));
        EXPECT_EQ(b.has_value(), c.kind.has_value()) << c.json;
        // EXPECT_EQ does not stop the test on failure, so both optionals are checked before they
        // are dereferenced.
        if (b && c.kind) {
            EXPECT_EQ(b->kind, *c.kind) << c.json;
        }
    }
    EXPECT_EQ(BigReaction::fromJson(js(R"({"kind":"confetti"})"))->atMs, 0);
    EXPECT_EQ(emoji(BigReactionKind::hearts) + u' ' + caption(BigReactionKind::hearts), "💕 Hearts");
}

TEST(TimeAgo, Boundaries)
{
    const qint64 now = 1'767'225'600'000; // 2026-01-01T00:00:00Z
    // Fixes the current time for timeAgo, so the boundary rows do not depend on when the test
    // runs.
    ScopedVirtualScheduler clock(now);
    constexpr qint64 s = 1000, min = 60 * s, h = 60 * min, d = 24 * h;
    struct Case
    {
        qint64 agoMs;
        const char* text;
    };
    // Each unit is rounded down: 59 minutes 59 seconds is still 59 minutes, and 47 hours is still
    // yesterday. Weeks run through day 29 and months start at 30. Day 364 gives 11 months,
    // although 364 / 30 is above 12, and day 365 gives a year.
    const Case cases[] = {
        {0, "just now"},
        {59 * s, "just now"},
        {-5 * min, "just now"}, // a clock ahead of ours
        {1 * min, "1 minute ago"},
        {59 * min + 59 * s, "59 minutes ago"},
        {1 * h, "1 hour ago"},
        {23 * h + 59 * min, "23 hours ago"},
        {24 * h, "yesterday"},
        {47 * h, "yesterday"},
        {48 * h, "2 days ago"},
        {6 * d, "6 days ago"},
        {7 * d, "1 week ago"},
        {13 * d, "1 week ago"},
        {28 * d, "4 weeks ago"},
        {29 * d, "4 weeks ago"},
        {30 * d, "1 month ago"},
        {61 * d, "2 months ago"},
        {364 * d, "11 months ago"},
        {365 * d, "1 year ago"},
        {3 * 365 * d, "3 years ago"},
    };
    for (const auto& c : cases) {
        const auto at = QDateTime::fromMSecsSinceEpoch(now - c.agoMs, Qt::UTC);
        EXPECT_EQ(timeAgo(at), c.text) << c.agoMs;
    }
    EXPECT_EQ(timeAgo(std::nullopt), "");
    // An invalid date is treated like a missing one and gives no text.
    EXPECT_EQ(timeAgo(QDateTime()), "");
    // A local-time instant means the same moment.
    EXPECT_EQ(timeAgo(QDateTime::fromMSecsSinceEpoch(now - 2 * h).toLocalTime()), "2 hours ago");
}

} // namespace
