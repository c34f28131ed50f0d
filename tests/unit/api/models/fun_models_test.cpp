/*
 * Checks the streak, badge, mood, tonight and catch-up models, covering both how they are read and
 * the texts or decisions drawn from them. Records mostly come from JSON through the models' own
 * parsers, and tables of cases probe the limits on either side. Functions that depend on the
 * moment or the viewer get these as arguments, such as now for atRisk or the user id for
 * bedtimeLine and catchupLine, so no clock or login has to be set up.
 */
#include "api/models/fun_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;
using ombla::test::utc;

namespace {

TEST(StreakModel, AtRisk)
{
    const QDateTime now = utc(2024, 3, 5, 12);
    // Writes the time as the text the model reads, measured from the same now that atRisk gets, so
    // each case states exactly the time left.
    const auto endingIn = [&now](qint64 secs) {
        return json::str(writing::utcIsoText(now.addSecs(secs)));
    };
    struct Case
    {
        const char* what;
        Json body;
        bool atRisk;
    };
    // A streak is at risk if it has at least one week, this week is not done, and the week ends in
    // less than 48 hours. Exactly 48 hours is not yet at risk, while an end already past still is.
    // Without a week end there is no risk to report.
    const Case cases[] = {
        {"no fields", js("{}"), false},
        {"47 hours left", {{"weeks", 3}, {"week_ends_at", endingIn(47 * 3600)}}, true},
        {"49 hours left", {{"weeks", 3}, {"week_ends_at", endingIn(49 * 3600)}}, false},
        {"exactly 48 hours", {{"weeks", 3}, {"week_ends_at", endingIn(48 * 3600)}}, false},
        {"week end already past", {{"weeks", 3}, {"week_ends_at", endingIn(-3600)}}, true},
        {"this week done",
         {{"weeks", 3}, {"this_week", true}, {"week_ends_at", endingIn(3600)}},
         false},
        {"no streak to lose", {{"weeks", 0}, {"week_ends_at", endingIn(3600)}}, false},
        {"no week end", {{"weeks", 3}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Streak::fromJson(c.body).atRisk(now), c.atRisk) << c.what;

    const auto bare = Streak::fromJson(js("{}"));
    EXPECT_EQ(bare.weeks, 0);
    EXPECT_EQ(bare.best, 0);
    EXPECT_FALSE(bare.thisWeek);
    EXPECT_EQ(bare.weekEndsAt, std::nullopt);
    EXPECT_EQ(bare.group, std::nullopt);

    // Midnight at +01:00 is 23:00 UTC on the day before, hence March 9. The count is accepted as
    // text, and 5.9 is cut to 5.
    const auto zoned =
        Streak::fromJson(js(R"({"weeks":"2","best":5.9,"week_ends_at":"2024-03-10T00:00:00+01:00",
               "group":{"kind":"circle","circle_id":4}})"));
    EXPECT_EQ(zoned.weeks, 2);
    EXPECT_EQ(zoned.best, 5);
    EXPECT_EQ(zoned.weekEndsAt, utc(2024, 3, 9, 23));
    EXPECT_EQ(zoned.weekEndsAt->timeSpec(), Qt::UTC);
    EXPECT_EQ(zoned.group->circleId, 4);
}

TEST(BadgeModel, EmojiFractionAndEarnedZone)
{
    struct Case
    {
        const char* json;
        double fraction;
    };
    // The fraction is current divided by target, kept between 0 and 1: 2 of 8 gives 0.25, 7 of 5
    // gives 1 and -2 of 8 gives 0. A target of 0 gives 0 instead of dividing. An earned badge is
    // full whatever its progress says, here 1 of 9.
    const Case cases[] = {
        {R"({"id":"a","progress":{"current":3,"target":0}})", 0},
        {R"({"id":"a","progress":{"current":7,"target":5}})", 1},
        {R"({"id":"a","progress":{"current":2,"target":8}})", 0.25},
        {R"({"id":"a","progress":{"current":-2,"target":8}})", 0},
        {R"({"id":"a"})", 0},
        {R"({"id":"a","progress":[3,4]})", 0},
        {R"({"id":"a","earned_at":"2024-01-01T00:00:00Z","progress":{"current":1,"target":9}})", 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CoupleBadge::fromJson(js(c.json)).fraction(), c.fraction) << c.json;

    EXPECT_EQ(CoupleBadge::fromJson(js("{}")).emoji, "🏅");
    EXPECT_EQ(CoupleBadge::fromJson(js(R"({"emoji":""})")).emoji, "🏅");
    EXPECT_EQ(CoupleBadge::fromJson(js(R"({"emoji":"🍿"})")).emoji, "🍿");

    const auto zoned = CoupleBadge::fromJson(js(R"({"earned_at":"2024-03-05T20:30:00+02:00"})"));
    ASSERT_TRUE(zoned.earnedAt);
    // Comparing two QDateTime values only compares the instant, so the offset and the wall-clock
    // time need checks of their own. 20:30 at +02:00 is the same instant as 18:30 UTC.
    EXPECT_EQ(zoned.earnedAt->offsetFromUtc(), 7200) << "kept in the zone the text states";
    EXPECT_EQ(zoned.earnedAt->time(), QTime(20, 30));
    EXPECT_EQ(*zoned.earnedAt, utc(2024, 3, 5, 18, 30));
    // The compact form without separators is accepted too. An offset of -0530 is -(5 × 3600 + 30 ×
    // 60) = -19800 seconds, and 10:30 there is 16:00 UTC.
    const auto west = CoupleBadge::fromJson(js(R"({"earned_at":"20240305T1030-0530"})"));
    EXPECT_EQ(west.earnedAt->offsetFromUtc(), -19800);
    EXPECT_EQ(*west.earnedAt, utc(2024, 3, 5, 16));
    const auto z = CoupleBadge::fromJson(js(R"({"earned_at":"2024-03-05T10:00:00Z"})"));
    EXPECT_EQ(z.earnedAt->timeSpec(), Qt::UTC);
}

TEST(BadgeModel, ParseOrder)
{
    // Earned badges come first, newest first, then the others by falling fraction: 0.8, 0.2 and 0.
    // Entries with a missing or empty id are dropped, even the one with the latest earned date.
    const auto badges = parseBadges(js(R"({"items":[
        {"id":"low","progress":{"current":1,"target":5}},
        {"id":"old","earned_at":"2024-01-01T00:00:00Z"},
        {"id":"","earned_at":"2024-06-01T00:00:00Z"},
        {"name":"no id"},
        {"id":"high","progress":{"current":4,"target":5}},
        {"id":"new","earned_at":"2024-02-01T09:00:00+05:00"},
        {"id":"none"}, 3]})"));
    QStringList ids;
    for (const auto& b : badges)
        ids.push_back(b.id);
    EXPECT_EQ(ids, QStringList({"new", "old", "high", "low", "none"}));
}

// Sets the two fields that the mood cases vary, runtime and genres.
TitleCard card(std::optional<qint64> runtime, QStringList genres)
{
    TitleCard c;
    c.runtimeMin = runtime;
    c.genres = std::move(genres);
    return c;
}

TEST(MoodModel, Matches)
{
    struct Case
    {
        std::optional<Mood> mood;
        TitleCard card;
        bool matches;
    };
    // With no mood chosen, everything matches. Short means at most 95 minutes and epic at least
    // 140, and an unknown runtime fails both. Cozy needs a fitting genre and at most 120 minutes,
    // but there an unknown runtime is accepted. The remaining moods go by genre, where one fitting
    // genre is enough and the spelling must be exact: "comedy" and "Sci-Fi" do not match.
    const Case cases[] = {
        {std::nullopt, card(std::nullopt, {}), true},
        {Mood::short_, card(std::nullopt, {"Comedy"}), false},
        {Mood::short_, card(95, {}), true},
        {Mood::short_, card(96, {}), false},
        {Mood::epic, card(std::nullopt, {}), false},
        {Mood::epic, card(140, {}), true},
        {Mood::epic, card(139, {}), false},
        {Mood::cozy, card(std::nullopt, {"Animation"}), true},
        {Mood::cozy, card(121, {"Comedy"}), false},
        {Mood::cozy, card(120, {"Comedy"}), true},
        {Mood::cozy, card(90, {"Drama"}), false},
        {Mood::laugh, card(200, {"Drama", "Comedy"}), true},
        {Mood::laugh, card(90, {"comedy"}), false},
        {Mood::cry, card(90, {"Romance"}), true},
        {Mood::scare, card(90, {"Thriller"}), true},
        {Mood::thrill, card(90, {"Thriller"}), true},
        {Mood::thrill, card(90, {"Horror"}), false},
        {Mood::mind, card(90, {"Science Fiction"}), true},
        {Mood::mind, card(90, {"Sci-Fi"}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moodMatches(c.mood, c.card), c.matches)
            << (c.mood ? wireName(*c.mood) : QString("none")).toStdString() << " "
            << c.card.genres.join(',').toStdString();
}

TEST(MoodModel, NamesLabelsAndEmoji)
{
    // The enumerator ends in an underscore because short is a C++ keyword; the wire name has none.
    EXPECT_EQ(moodFromName("short"), Mood::short_);
    EXPECT_EQ(moodFromName("Short"), std::nullopt);
    EXPECT_EQ(wireName(Mood::mind), "mind");
    EXPECT_EQ(moodLabel(Mood::scare), "Scare me");
    EXPECT_EQ(moodEmoji(Mood::epic), "🏔️");
    // Every mood in allMoods must survive the trip to its wire name and back, so a new one needs a
    // name, a label and an emoji.
    for (Mood m : allMoods) {
        EXPECT_EQ(moodFromName(wireName(m)), m);
        EXPECT_FALSE(moodLabel(m).isEmpty());
        EXPECT_FALSE(moodEmoji(m).isEmpty());
    }
}

// Each row is user id, username, display name and minutes left. The rows go through
// Tonight::fromJson, so the line is tested on records read the usual way.
Tonight tonight(std::initializer_list<std::tuple<qint64, const char*, const char*, qint64>> rows)
{
    Json bedtimes = Json::array();
    for (const auto& [id, username, display, minutes] : rows)
        bedtimes.push_back(
            {{"user", {{"id", id}, {"username", username}, {"display_name", display}}},
             {"minutes_left", minutes}});
    return Tonight::fromJson(Json{{"bedtime", bedtimes}});
}

TEST(TonightModel, BedtimeLine)
{
    struct Case
    {
        Tonight tonight;
        std::optional<QString> line;
    };
    // The viewer's own row (id 1) is skipped, and the person with the least time left is named, by
    // username if the display name is empty. Zero or less is past bedtime, and below 60 the exact
    // minutes are shown. From 60 on the time is rounded to the nearest half hour, with ties going
    // up: 104 / 30 is about 3.5 but below it, so three halves make 1½ h, while 105 / 30 is exactly
    // 3.5 and gives 2 h.
    const Case cases[] = {
        {tonight({}), std::nullopt},
        {tonight({{1, "me", "", 30}}), std::nullopt},
        {tonight({{1, "me", "", 10}, {2, "sam", "Sam", -5}}),
         "It's past Sam's bedtime, so pick something short 😴"},
        {tonight({{2, "sam", "", 0}}), "It's past sam's bedtime, so pick something short 😴"},
        {tonight({{2, "sam", "Sam", 45}}), "You have 45 min before Sam's bedtime"},
        {tonight({{2, "sam", "Sam", 59}}), "You have 59 min before Sam's bedtime"},
        {tonight({{2, "sam", "Sam", 60}}), "You have ~1 h before Sam's bedtime"},
        {tonight({{2, "sam", "Sam", 70}}), "You have ~1 h before Sam's bedtime"},
        {tonight({{2, "sam", "Sam", 75}}), "You have ~1½ h before Sam's bedtime"},
        {tonight({{2, "sam", "Sam", 100}}), "You have ~1½ h before Sam's bedtime"},
        {tonight({{2, "sam", "Sam", 104}}), "You have ~1½ h before Sam's bedtime"},
        {tonight({{2, "sam", "Sam", 105}}), "You have ~2 h before Sam's bedtime"},
        {tonight({{2, "sam", "Sam", 110}}), "You have ~2 h before Sam's bedtime"},
        {tonight({{2, "sam", "Sam", 150}, {3, "kim", "Kim", 90}, {1, "me", "", 5}}),
         "You have ~1½ h before Kim's bedtime"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bedtimeLine(c.tonight, 1), c.line) << c.line.value_or("<none>").toStdString();
}

TEST(TonightModel, PicksDropMissingTitles)
{
    // A pick needs a title with an id, which may be numeric text. The 0 in fits is not a boolean,
    // so the default of true holds. In ready_for the text "2" is skipped and 3.9 is cut to 3.
    const auto t = Tonight::fromJson(js(R"({"picks":[
        {"title":{"id":4,"name":"Up"},"reason":"Short and sweet","ready_for":[1,"2",3.9],"fits":0},
        {"title":{"name":"No id"}},
        {"reason":"no title"},
        {"title":{"id":"6"},"fits":false}]})"));
    ASSERT_EQ(t.picks.size(), 2);
    EXPECT_EQ(t.picks[0].reason, "Short and sweet");
    EXPECT_EQ(t.picks[0].readyFor, QList<qint64>({1, 3}));
    EXPECT_TRUE(t.picks[0].fits);
    EXPECT_EQ(t.picks[1].title.id, 6);
    EXPECT_FALSE(t.picks[1].fits);
    EXPECT_TRUE(t.bedtimes.isEmpty());
}

TEST(CatchupModel, ParseAndLine)
{
    // behind and gap are read differently: text is refused for the first and accepted for the
    // second. The item whose title has no id is dropped, and a last that is not an object, such as
    // "S1E1", counts as not started.
    const auto items = parseCatchup(js(R"({"items":[
        {"title":{"id":5,"name":"Lost","kind":"show"},"behind":"2","gap":"3",
         "people":[{"user":{"id":1,"username":"me"}},
                   {"user":{"id":2,"username":"sam","display_name":"Sam"},
                    "last":{"season_number":2,"episode_number":5}}]},
        {"title":{"name":"no id"}},
        {"title":{"id":6},"behind":1.5,"together_next":{"season_number":1,"episode_number":3},
         "people":[{"user":{"id":3,"username":"kim"}},
                   {"user":{"id":1,"username":"me"},"last":{"season_number":10,"episode_number":12}},
                   {"user":{"id":2,"display_name":"Sam"},"last":"S1E1"}]}]})"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].behind, std::nullopt) << "behind comes only as a number";
    EXPECT_EQ(items[0].gap, 3);
    EXPECT_EQ(items[1].behind, 1);
    EXPECT_EQ(items[1].togetherNext->episodeNumber, 3);

    // The others come in their listed order and the viewer last, addressed as "you", even though
    // user 1 is listed first in this item.
    EXPECT_EQ(catchupLine(items[0], 1), "Sam is on S2E5 · you haven't started");
    EXPECT_EQ(catchupLine(items[1], 1),
              "kim hasn't started · Sam hasn't started · you're on S10E12");
    EXPECT_EQ(catchupLine(items[1], 99),
              "kim hasn't started · me is on S10E12 · Sam hasn't started")
        << "a user who is not in the item has no own entry";
    // An item without people gives an empty line.
    EXPECT_EQ(catchupLine(CatchupItem{}, 1), "");
}

} // namespace
