/*
 * Checks user, watch-state and heartbeat records read from JSON, with the values computed from
 * them. The round trips matter most: toJson output is read back and must give the same data,
 * including keys that User has no field for and update times finer than a millisecond. Wrong-typed
 * values fall back to defaults instead of failing the read.
 */
#include "api/models/user_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(UserModel, NameRoleZoneAndSource)
{
    EXPECT_EQ(User::fromJson(js(R"({"display_name":"","username":"ana"})")).name(), "ana");
    EXPECT_EQ(User::fromJson(js(R"({"display_name":"Ana B","username":"ana"})")).name(), "Ana B");
    const User bare = User::fromJson(js(R"({"avatar":""})"));
    EXPECT_EQ(bare.name(), "");
    EXPECT_EQ(bare.role, "viewer");
    EXPECT_EQ(bare.timezone, "UTC");
    EXPECT_EQ(bare.avatar, std::nullopt);
    EXPECT_EQ(User::fromJson(js(R"({"role":3,"timezone":null})")).role, "viewer");

    // Just the exact text manual counts; another case or no value means auto.
    EXPECT_EQ(User::fromJson(js(R"({"timezone_source":"manual"})")).timezoneSource(), "manual");
    EXPECT_EQ(User::fromJson(js(R"({"timezone_source":"MANUAL"})")).timezoneSource(), "auto");
    EXPECT_EQ(User::fromJson(js("{}")).timezoneSource(), "auto");
}

TEST(UserModel, ToJsonWritesFieldsOverRawAndRoundTrips)
{
    const User u =
        User::fromJson(js(R"({"id":4,"username":"ana","features":{"soundboard":true}})"));
    const Json out = u.toJson();
    // Keys from the original answer come first, in their order, and keep even what User has no
    // field for, such as features; fields missing there are then added with their defaults.
    EXPECT_EQ(json::dump(out),
              R"({"id":4,"username":"ana","features":{"soundboard":true},"display_name":"",)"
              R"("role":"viewer","timezone":"UTC","avatar":null})");
    const User back = User::fromJson(out);
    EXPECT_EQ(back.id, u.id);
    EXPECT_EQ(back.name(), u.name());
    EXPECT_EQ(back.role, u.role);
    EXPECT_EQ(back.avatar, u.avatar);
    EXPECT_EQ(back.raw["features"], u.raw["features"]);
    EXPECT_EQ(back.toJson(), out) << "a second round trip changes nothing";

    User changed = u;
    changed.avatar = "preset:fox";
    changed.displayName = "Ana";
    // The field wins over the copy in raw; otherwise an edited avatar would be lost on writing.
    EXPECT_EQ(changed.toJson()["avatar"], "preset:fox");
    EXPECT_EQ(User::fromJson(changed.toJson()).name(), "Ana");
}

TEST(WatchStateModel, ResumableAndProgress)
{
    struct Case
    {
        double position, duration;
        bool completed;
        bool resumable;
        double progress;
    };
    // A position can be resumed when it is past 30 seconds, below 95 percent and not completed: 31
    // of 100 qualifies, 30 and 95 don't. With a duration of 0 the percentage can't be judged, so
    // 40 still qualifies and progress is 0. Progress stops at 1, as with 120 of 100.
    const Case cases[] = {
        {31, 100, false, true, 0.31},  {30, 100, false, false, 0.30},
        {95, 100, false, false, 0.95}, {94.9, 100, false, true, 0.949},
        {50, 100, true, false, 0.5},   {40, 0, false, true, 0},
        {120, 100, false, false, 1},
    };
    for (const auto& c : cases) {
        WatchState w;
        w.positionS = c.position;
        w.durationS = c.duration;
        w.completed = c.completed;
        EXPECT_EQ(w.resumable(), c.resumable) << c.position << " of " << c.duration;
        EXPECT_DOUBLE_EQ(w.progress(), c.progress) << c.position << " of " << c.duration;
    }
}

TEST(WatchStateModel, ReadsStrictFlagAndWritesEpochWhenUndated)
{
    const auto w = WatchState::fromJson(js(R"({"media_file_id":"8","position_s":"12.5",
                                                "completed":1})"));
    EXPECT_EQ(w.mediaFileId, 8);
    EXPECT_EQ(w.positionS, 12.5);
    EXPECT_FALSE(w.completed) << "1 is not true";
    EXPECT_EQ(json::dump(w.toJson()),
              R"({"media_file_id":8,"position_s":12.5,"duration_s":0.0,"completed":false,)"
              R"("updated_at":"1970-01-01T00:00:00.000Z"})");

    const auto dated = WatchState::fromJson(
        js(R"({"media_file_id":8,"position_s":30,"duration_s":60,"completed":true,
               "updated_at":"2024-03-05T10:00:00+01:00"})"));
    const Json written = dated.toJson();
    EXPECT_EQ(written["updated_at"], "2024-03-05T09:00:00.000Z");
    EXPECT_EQ(json::dump(written["position_s"]), "30.0") << "positions are written as reals";
    EXPECT_EQ(WatchState::fromJson(written), dated);
}

// Merges compare update times to the microsecond, so the digits past the
// millisecond survive a read and a write.
TEST(WatchStateModel, KeepsMicrosecondsOfTheUpdateTime)
{
    // Both times share the millisecond .123 and differ by one microsecond, so a store in
    // milliseconds would make them equal. updatedAt() drops the last three digits, so comparisons
    // must use updatedAtUs.
    const auto a = WatchState::fromJson(js(R"({"updated_at":"2026-03-01T10:00:00.123456Z"})"));
    const auto b = WatchState::fromJson(js(R"({"updated_at":"2026-03-01T10:00:00.123457Z"})"));
    EXPECT_LT(a.updatedAtUs, b.updatedAtUs);
    EXPECT_EQ(a.toJson()["updated_at"], "2026-03-01T10:00:00.123456Z");
    EXPECT_EQ(a.updatedAt(), QDateTime::fromMSecsSinceEpoch(a.updatedAtUs / 1000, Qt::UTC));
    EXPECT_EQ(WatchState::fromJson(js(R"({"updated_at":"soon"})")).updatedAtUs, 0);
}

TEST(HeartbeatModel, QueuesDefaultToEmptyAndZero)
{
    EXPECT_TRUE(HeartbeatResponse::fromJson(js(R"({"server_time":1})")).pushQueue.isEmpty());
    // Entries that aren't objects are dropped, and a queue item without an id gets 0.
    const auto h = HeartbeatResponse::fromJson(js(R"({
        "push_queue": [{"id": 3, "media_file_id": 9}, 4],
        "auto_queue": [{"media_file_id": 11}],
        "trip_passes": [{"pass": "x"}, "y"]
    })"));
    EXPECT_EQ(h.pushQueue, QList<PushItem>({{3, 9}}));
    EXPECT_EQ(h.autoQueue, QList<AutoQueueItem>({{0, 11}}));
    ASSERT_EQ(h.tripPasses.size(), 1u);
    EXPECT_EQ(h.tripPasses[0]["pass"], "x");
}

} // namespace
