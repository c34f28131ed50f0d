/*
 * Checks how dates and their line-up items are read from JSON and what the resulting records
 * answer. JSON literals go through js into fromJson, and the tests then compare fields or call
 * methods such as awaits, people and keep on the result. Missing start times are filled from the
 * current time, so the tests that look at them first install a ScopedVirtualScheduler set to
 * kNowMs. The choice of the next date is tested on records built by hand, with the current time
 * passed in as an argument.
 */
#include "api/models/date_models.h"

#include "core/scheduler.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;
using ombla::test::utc;

namespace {

// 2024-03-05T10:00:00Z
constexpr qint64 kNowMs = 1'709'632'800'000;

// Fills in what the window cases vary: status and start decide whether a date qualifies, and the
// id tells which one was picked.
MovieDate dated(qint64 id, DateStatus status, const QDateTime& startsAt)
{
    MovieDate d;
    d.id = id;
    d.status = status;
    d.startsAt = startsAt;
    return d;
}

TEST(DateModel, ReadingDefaults)
{
    // Must exist before fromJson runs, because the missing starts_at is filled in during parsing.
    // With kNowMs the fallback comes out as exactly 10:00 UTC.
    ScopedVirtualScheduler clock(kNowMs);
    const auto d = MovieDate::fromJson(js(R"({"id":"5","status":"maybe","items":[{"id":1}]})"));
    EXPECT_EQ(d.id, 5);
    EXPECT_EQ(d.startsAt, utc(2024, 3, 5, 10)) << "a date without a start starts now";
    EXPECT_EQ(d.startsAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(d.status, DateStatus::proposed) << "an unlisted status";
    EXPECT_FALSE(d.isNight()) << "one line-up item is not a night";
    EXPECT_EQ(d.endsAt, std::nullopt);
    EXPECT_EQ(d.nextUp, std::nullopt);
    EXPECT_EQ(d.title.kind, "movie");

    // The start has a +02:00 offset, so 20:00 there is stored as 18:00 UTC. The next_up entry has
    // no start of its own and falls back to the virtual clock's 10:00. A warning without a user
    // and with an empty message is still kept.
    const auto night = MovieDate::fromJson(js(R"({"status":"started",
        "starts_at":"2024-03-05T20:00:00+02:00","ends_at":"2024-03-06T01:00:00Z",
        "items":[{"id":1},{"id":2}],"next_up":{"item_id":2},
        "warnings":[{"user":{"id":3},"message":"No space left"},{"message":""}]})"));
    EXPECT_TRUE(night.isNight());
    EXPECT_EQ(night.status, DateStatus::started);
    EXPECT_EQ(night.startsAt, utc(2024, 3, 5, 18));
    EXPECT_EQ(night.startsAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(night.endsAt, utc(2024, 3, 6, 1));
    // Stops the test here if the optional is empty, since the lines below dereference it.
    ASSERT_TRUE(night.nextUp);
    EXPECT_EQ(night.nextUp->itemId, 2);
    EXPECT_EQ(night.nextUp->startsAt, utc(2024, 3, 5, 10));
    ASSERT_EQ(night.warnings.size(), 2);
    EXPECT_EQ(night.warnings[0].message, "No space left");
    EXPECT_EQ(night.warnings[1].message, "");
}

TEST(DateModel, GuestsAwaitsAndPeople)
{
    const auto d = MovieDate::fromJson(js(R"({"created_by":{"id":1,"username":"me"},
        "guests":[{"user":{"id":2},"response":"yes"},{"user":{"id":1}},
                  {"user":{"id":3},"response":"","downloaded":true}]})"));
    struct Case
    {
        qint64 userId;
        bool awaits;
    };
    // User 2 has answered, 3 sent an empty answer, 1 has no response key at all, and 9 is not a
    // guest. The JSON gives no status, so the date reads as proposed, which awaits depends on.
    const Case cases[] = {{2, false}, {3, true}, {1, true}, {9, false}};
    for (const auto& c : cases)
        EXPECT_EQ(d.awaits(c.userId), c.awaits) << c.userId;
    EXPECT_EQ(d.guest(3)->response, "pending") << "an empty answer is still pending";
    EXPECT_TRUE(d.guest(3)->downloaded);
    EXPECT_EQ(d.guest(9), std::nullopt);

    // User 1 is both the creator and the second guest. The creator comes first, the guests follow
    // in their listed order, and the repeated id is dropped.
    QList<qint64> ids;
    for (const auto& u : d.people())
        ids.push_back(u.id);
    EXPECT_EQ(ids, QList<qint64>({1, 2, 3})) << "the creator once, first";

    auto confirmed = d;
    confirmed.status = DateStatus::confirmed;
    EXPECT_FALSE(confirmed.awaits(3)) << "only a proposed date waits for answers";
}

TEST(DateModel, NextMovieDateWindow)
{
    const QDateTime now = utc(2024, 3, 5, 20);
    struct Case
    {
        const char* what;
        QList<MovieDate> dates;
        std::optional<qint64> expected;
    };
    // A date qualifies if it is proposed or confirmed and starts later than three hours before
    // now. With now at 20:00:00, a start at 17:00:00 (10'800 s ago) is out and 17:00:01 (10'799 s
    // ago) is in. The other four statuses are refused even with a start one hour ahead. Among
    // those left the earliest start wins, so a recently started date beats tomorrow's.
    const Case cases[] = {
        {"started two hours ago beats tomorrow",
         {dated(2, DateStatus::proposed, now.addDays(1)),
          dated(1, DateStatus::confirmed, now.addSecs(-2 * 3600))},
         1},
        {"started four hours ago, declined, done",
         {dated(1, DateStatus::confirmed, now.addSecs(-4 * 3600)),
          dated(2, DateStatus::declined, now.addSecs(3600)),
          dated(3, DateStatus::done, now.addSecs(3600)),
          dated(4, DateStatus::cancelled, now.addSecs(3600)),
          dated(5, DateStatus::started, now.addSecs(3600))},
         std::nullopt},
        {"exactly three hours ago is out",
         {dated(1, DateStatus::confirmed, now.addSecs(-10'800))},
         std::nullopt},
        {"one second inside the window",
         {dated(1, DateStatus::confirmed, now.addSecs(-10'799))},
         1},
        {"earliest first whatever the order",
         {dated(3, DateStatus::proposed, now.addDays(3)),
          dated(2, DateStatus::proposed, now.addDays(1)),
          dated(4, DateStatus::confirmed, now.addDays(2))},
         2},
        {"none", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto next = nextMovieDate(c.dates, now);
        // Compares ids rather than whole dates, so that "no date" can be written as nullopt in the
        // table.
        EXPECT_EQ(next ? std::optional<qint64>(next->id) : std::nullopt, c.expected) << c.what;
    }
}

TEST(DateModel, LineUpItemNamesAndPosters)
{
    struct Case
    {
        const char* json;
        const char* name;
        std::optional<QString> poster;
    };
    // Name and poster are chosen separately: each prefers the title and falls back to pending, so
    // "Dune" can appear with the poster of "X". A title or pending that is not an object counts as
    // absent. The episode suffix needs real numbers, so a season of "1" as text drops it. Numbers
    // are padded to two digits, but 103 keeps all three.
    const Case cases[] = {
        {R"({})", "Something", std::nullopt},
        {R"({"title":"x","pending":[1]})", "Something", std::nullopt},
        {R"({"pending":{"name":"Show","season_number":1,"episode_number":2,"poster":"/p.jpg"}})",
         "Show · S01E02", "/p.jpg"},
        {R"({"pending":{"name":"Show","season_number":"1","episode_number":2}})", "Show",
         std::nullopt},
        {R"({"pending":{"season_number":12,"episode_number":103}})", " · S12E103", std::nullopt},
        {R"({"title":{"name":"Dune","poster":"/d.jpg"},"pending":{"name":"X","poster":"/x.jpg"}})",
         "Dune", "/d.jpg"},
        {R"({"title":{"name":"Dune"},"pending":{"name":"X","poster":"/x.jpg"}})", "Dune", "/x.jpg"},
        {R"({"title":{"name":"Lost","kind":"show"},"episode":{"season_number":2,"episode_number":5}})",
         "Lost · S02E05", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto item = DateItem::fromJson(js(c.json));
        EXPECT_EQ(item.name(), c.name) << c.json;
        EXPECT_EQ(item.poster(), c.poster) << c.json;
    }
}

TEST(DateModel, LineUpItemFieldsAndKeep)
{
    ScopedVirtualScheduler clock(kNowMs);
    const auto bare = DateItem::fromJson(js(R"({"id":7})"));
    EXPECT_EQ(bare.breakMin, 10);
    EXPECT_EQ(bare.status, "upcoming");
    EXPECT_TRUE(bare.hasFile);
    EXPECT_EQ(bare.startsAt, utc(2024, 3, 5, 10));
    EXPECT_EQ(bare.endsAt, utc(2024, 3, 5, 10));
    // The dump is compared as text, so the order of the keys matters as well. An explicit 0 must
    // stay 0 and not be taken for "no argument", which would give the item's own 10.
    EXPECT_EQ(json::dump(bare.keep()), R"({"id":7,"break_min":10})");
    EXPECT_EQ(json::dump(bare.keep(25)), R"({"id":7,"break_min":25})");
    EXPECT_EQ(json::dump(bare.keep(0)), R"({"id":7,"break_min":0})");

    // Numeric text is accepted for break_min but not for request_id or inside downloaded_by, where
    // "4" is skipped. Fractions are cut off, not rounded: 5400.9 becomes 5400 and 5.5 becomes 5.
    const auto full = DateItem::fromJson(js(R"({"id":8,"break_min":"5","runtime_s":5400.9,
        "status":"skipped","request_id":"12","downloaded_by":[3,"4",5.5],"has_file":false})"));
    EXPECT_EQ(full.breakMin, 5);
    EXPECT_EQ(full.runtimeS, 5400);
    EXPECT_EQ(full.requestId, std::nullopt) << "request ids come only as numbers";
    EXPECT_EQ(DateItem::fromJson(js(R"({"request_id":12.8})")).requestId, 12);
    EXPECT_EQ(full.downloadedBy, QList<qint64>({3, 5}));
    EXPECT_FALSE(full.hasFile);
    EXPECT_EQ(json::dump(full.keep()), R"({"id":8,"break_min":5})");
}

} // namespace
