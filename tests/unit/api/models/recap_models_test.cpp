/*
 * Checks how a yearly recap is read from JSON and then summarised. The reader folds month entries
 * into twelve slots and drops unusable people and nested records; totals, combined genres and
 * isEmpty() are then computed from what survived. What the reader discards therefore also
 * disappears from the sums.
 */
#include "api/models/recap_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(RecapModel, YearAndMonthFolding)
{
    // The second argument is the fallback year, used when the JSON names none. A year given as
    // text still wins over it.
    EXPECT_EQ(Recap::fromJson(js("{}"), 2024).year, 2024);
    EXPECT_EQ(Recap::fromJson(js(R"({"year":"2023"})"), 2024).year, 2023);

    struct Case
    {
        const char* name;
        const char* months;
        QList<qint64> expected;
    };
    // Parentheses matter here: they build twelve zeros, while braces would build a list holding 12
    // and 0.
    const QList<qint64> zeros(12, 0);
    // Month n lands in slot n - 1, and repeats add up: January is 30 + 15 = 45. Months 0 and 13
    // and the entry with no month are ignored. December adds nothing for "x" and 2 for 2.9, which
    // is truncated.
    const Case cases[] = {
        {"folded",
         R"([{"month":1,"minutes":30},{"month":1,"minutes":15},{"month":13,"minutes":99},
             {"month":"3","minutes":"20"},{"month":0,"minutes":5},{"minutes":7},
             {"month":12,"minutes":"x"},{"month":12,"minutes":2.9}, 4])",
         {45, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
        {"not a list", R"({"1":30})", zeros},
        {"missing", "null", zeros},
    };
    for (const auto& c : cases) {
        // Each row holds just the months value, so the surrounding answer is built here. The
        // "null" row therefore tests a key that is present but null.
        Json answer = Json::object();
        answer["months"] = Json::parse(c.months);
        EXPECT_EQ(Recap::fromJson(answer, 2024).months, c.expected) << c.name;
    }
    EXPECT_EQ(Recap{}.months, zeros);
}

TEST(RecapModel, PeopleTotalsAndGenres)
{
    // User id 0 and the entry without a user are dropped, so their 999 and 50 minutes stay out of
    // the totals. What remains is 100 + 40 = 140 minutes, with the text "40" read as a number.
    const auto r = Recap::fromJson(js(R"({
        "people": [
            {"user":{"id":1},"minutes_watched":100,"reactions":"3",
             "top_genres":[{"minutes":10},{"name":"Drama","minutes":120},{"name":"Comedy","minutes":60},
                           {"name":"Horror","minutes":5}]},
            {"user":{"id":0},"minutes_watched":999,"reactions":9},
            {"minutes_watched":50},
            {"user":{"id":2},"minutes_watched":"40","top_genres":[{"name":"Drama","minutes":30},
                                                                 {"name":"Horror","minutes":-5}]}
        ]}
    )"),
                                   2024);
    ASSERT_EQ(r.people.size(), 2) << "people without a user id are dropped";
    EXPECT_EQ(r.totalMinutes(), 140);
    EXPECT_EQ(r.totalReactions(), 3);
    EXPECT_EQ(r.people[0].topGenres.size(), 3) << "a genre without a name is dropped";
    // Genres are summed by name across people. Drama gets 120 + 30 = 150, and Horror nets 5 - 5 =
    // 0 and does not appear.
    const auto genres = r.combinedGenres();
    ASSERT_EQ(genres.size(), 2);
    EXPECT_EQ(genres[0], (RecapGenre{"Drama", 150}));
    EXPECT_EQ(genres[1], (RecapGenre{"Comedy", 60}));
}

TEST(RecapModel, NestedRecordsOrNone)
{
    // Nested records vanish as a whole when their key part is unusable: an unparseable date, a
    // title that is text and not an object, or an empty emoji.
    const auto p = RecapPerson::fromJson(js(R"({"user":{"id":3},"longest_day":{"date":"soon"},
                                               "top_title":"Up","top_emoji":""})"));
    EXPECT_EQ(p.longestDay, std::nullopt);
    EXPECT_EQ(p.topTitle, std::nullopt);
    EXPECT_EQ(p.topEmoji, std::nullopt);
    const auto day = RecapDay::fromJson(js(R"({"date":"2024-07-04","minutes":"300"})"));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->minutes, 300);

    // Each section fails on its own: a count of "x" becomes 0 while the bytes beside it are kept,
    // and together keeps its sessions although its first title is missing.
    const auto r = Recap::fromJson(js(R"({
        "most_reacted": {"position_s": 12},
        "together": {"sessions":"4","first":{"date":"2024-02-01"}},
        "downloads": {"count": "x", "bytes": 2048},
        "group": {"kind":"circle","circle_id":5}})"),
                                   2024);
    EXPECT_EQ(r.mostReacted, std::nullopt) << "no title object, no moment";
    EXPECT_EQ(r.together.sessions, 4);
    EXPECT_EQ(r.together.first, std::nullopt) << "a date alone is no first title";
    EXPECT_EQ(r.downloads.count, 0);
    EXPECT_EQ(r.downloads.bytes, 2048);
    EXPECT_EQ(r.group->circleId, 5);

    // The counterpart with complete records. Stray list elements are still filtered out: the 1
    // among the emojis and the 3 among the titles.
    const auto full = Recap::fromJson(js(R"({
        "most_reacted": {"title":{"id":7},"episode":{"season_number":1},"position_s":"61.5",
                         "count":12,"emojis":["😂",1,"🔥"]},
        "together": {"first":{"title":{"id":8},"date":"2024-02-01T20:00:00Z"}, "titles":[{"id":8},3]}})"),
                                      2024);
    ASSERT_TRUE(full.mostReacted);
    EXPECT_EQ(full.mostReacted->title.id, 7);
    EXPECT_EQ(full.mostReacted->episode->seasonNumber, 1);
    EXPECT_DOUBLE_EQ(full.mostReacted->positionS, 61.5);
    EXPECT_EQ(full.mostReacted->emojis, QStringList({"😂", "🔥"}));
    ASSERT_TRUE(full.together.first);
    EXPECT_EQ(full.together.first->title.id, 8);
    EXPECT_EQ(full.together.titles.size(), 1);
    EXPECT_EQ(full.group, std::nullopt);
}

TEST(RecapModel, IsEmpty)
{
    struct Case
    {
        const char* json;
        bool empty;
    };
    // Sessions, finished downloads, reactions and shared favourites each make a recap non-empty.
    // Shared minutes, monthly minutes and a person with no activity do not.
    const Case cases[] = {
        {"{}", true},
        {R"({"shared_favorites":[{"id":1}]})", false},
        {R"({"together":{"sessions":1}})", false},
        {R"({"downloads":{"count":1}})", false},
        {R"({"people":[{"user":{"id":1},"reactions":2}]})", false},
        {R"({"people":[{"user":{"id":1}}],"together":{"minutes":30}})", true},
        {R"({"months":[{"month":1,"minutes":30}]})", true}, // months alone do not count
    };
    for (const auto& c : cases)
        EXPECT_EQ(Recap::fromJson(js(c.json), 2024).isEmpty(), c.empty) << c.json;
}

TEST(RecapYears, NewestFirstOnce)
{
    // The list is converted, filtered, deduplicated and sorted downwards. "2024" is accepted as
    // text and 2022.5 is truncated, while 1900 and "soon" are dropped.
    EXPECT_EQ(parseRecapYears(js(R"({"years":[2023, 2023, 1900, "2024", "soon", 2022.5]})")),
              QList<qint64>({2024, 2023, 2022}));
    EXPECT_TRUE(parseRecapYears(js(R"({"years":"2024"})")).isEmpty());
    EXPECT_TRUE(parseRecapYears(js("[]")).isEmpty());
}

TEST(RecapModel, HugeTotalsDoNotWrap)
{
    // The first value is the largest qint64, so adding 10 would overflow, which is undefined for
    // signed integers. The total must stop at the maximum instead.
    const auto r = Recap::fromJson(js(R"({"people":[
        {"user":{"id":1},"minutes_watched":9223372036854775807},
        {"user":{"id":2},"minutes_watched":10}]})"),
                                   2024);
    EXPECT_EQ(r.totalMinutes(), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(r.isEmpty());
}

} // namespace
