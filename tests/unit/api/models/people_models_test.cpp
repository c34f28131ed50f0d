/*
 * Checks the readers for people, their weather and downloads, and star ratings, mostly with tables
 * of small JSON literals. The cases separate three outcomes that callers must tell apart: a field
 * falling back to a default, an optional record being absent, and a whole list entry being
 * dropped. Ratings take two routes, the JSON reader and halfStars(), and both are held to the same
 * rounding.
 */
#include "api/models/people_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(PeopleModel, PlaceSharingDecidesTheTimeZone)
{
    struct Case
    {
        const char* json;
        const char* timezone;
        std::optional<QString> city;
    };
    // Only the literal false blanks the time zone, and the city survives it; 0 does not count as
    // false. A missing, empty or non-text zone becomes UTC, and an empty city reads as absent.
    const Case cases[] = {
        {R"({"place_shared":false,"timezone":"Europe/Rome","city":"Rome"})", "", "Rome"},
        {R"({})", "UTC", std::nullopt},
        {R"({"timezone":"Asia/Tokyo"})", "Asia/Tokyo", std::nullopt},
        {R"({"place_shared":0,"timezone":""})", "UTC", std::nullopt},
        {R"({"place_shared":true,"timezone":3,"city":""})", "UTC", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto p = Person::fromJson(js(c.json));
        EXPECT_EQ(p.timezone, c.timezone) << c.json;
        EXPECT_EQ(p.city, c.city) << c.json;
    }
}

TEST(PeopleModel, ListDropsUsersWithoutIdAndKeepsOrder)
{
    // Three entries are dropped: the user without an id, the user given as text, and the bare 5.
    // The text id "4" is accepted. name() prefers the display name, so ana shows as Ana while sam
    // falls back to the username.
    const auto people = parsePeople(js(R"({"items":[
        {"user":{"id":9,"username":"sam"},"online":true},
        {"user":{"username":"ghost"}},
        {"user":"12"},
        {"user":{"id":"4","username":"ana","display_name":"Ana"},"update_needed":true}, 5]})"));
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].name(), "sam");
    EXPECT_TRUE(people[0].online);
    EXPECT_EQ(people[1].name(), "Ana");
    EXPECT_TRUE(people[1].updateNeeded);
    EXPECT_TRUE(parsePeople(js(R"({"items":"x"})")).isEmpty());
}

TEST(PeopleModel, WeatherNeedsATemperature)
{
    struct Case
    {
        const char* json;
        std::optional<Weather> expected;
    };
    // Without a usable temperature there is no weather at all, though "21.5" as text is usable.
    // The other fields have defaults, code 0 and daytime, and is_day needs the literal false to
    // mean night, so 0 still reads as day.
    const Case cases[] = {
        {R"({"code":3})", std::nullopt},
        {R"({"temp_c":"warm"})", std::nullopt},
        {R"({"temp_c":null})", std::nullopt},
        {R"("21")", std::nullopt},
        {R"({"temp_c":"21.5"})", Weather{21.5, 0, true}},
        {R"({"temp_c":-3,"code":"61","is_day":false})", Weather{-3, 61, false}},
        {R"({"temp_c":10,"is_day":0})", Weather{10, 0, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Weather::fromJson(js(c.json)), c.expected) << c.json;
    EXPECT_EQ(Person::fromJson(js(R"({"weather":{"temp_c":4}})")).weather->tempC, 4);
}

TEST(PeopleModel, Downloads)
{
    // A value of the wrong shape must compare equal to a default-constructed record. An active
    // entry that is an array, not an object, means no active download.
    const PersonDownloads empty;
    EXPECT_EQ(Person::fromJson(js("{}")).downloads, empty);
    EXPECT_EQ(PersonDownloads::fromJson(js("[1]")), empty);
    EXPECT_EQ(PersonDownloads::fromJson(js(R"({"ready":2,"active":[1]})")).activeTitleId,
              std::nullopt);

    // The count accepts the text "3", but the id list does not: 2.7 is truncated to 2, while "3"
    // and null are skipped. An active object without an id gives 0, which keeps it distinct from
    // nullopt, meaning nothing is active.
    const auto d = PersonDownloads::fromJson(
        js(R"({"ready":"3","title_ids":[1,2.7,"3",null],"active":{"progress":0.25}})"));
    EXPECT_EQ(d.ready, 3);
    EXPECT_EQ(d.titleIds, QList<qint64>({1, 2})) << "only number elements";
    EXPECT_EQ(d.activeTitleId, 0) << "an active download without an id";
    EXPECT_EQ(d.activeProgress, 0.25);
    const auto noProgress = PersonDownloads::fromJson(js(R"({"active":{"title_id":8}})"));
    EXPECT_EQ(noProgress.activeTitleId, 8);
    EXPECT_EQ(noProgress.activeProgress, std::nullopt);
}

TEST(RatingModel, StarsSnapToHalves)
{
    struct Case
    {
        double in;
        double read;   // through the reader
        double picked; // through halfStars
    };
    // Values go to the nearest half, with ties going up, and stay within 0.5 to 5. Doubled, 3.25
    // is 6.5, which rounds to 7 and gives 3.5, while 3.24 is 6.48, which rounds to 6 and gives 3.
    // The huge values show that the limits hold far outside the normal range.
    const Case cases[] = {
        {3.26, 3.5, 3.5}, {0.1, 0.5, 0.5}, {7, 5, 5},          {3.25, 3.5, 3.5}, {3.24, 3, 3},
        {0, 0.5, 0.5},    {-2, 0.5, 0.5},  {4.75, 5, 5},       {0.74, 0.5, 0.5}, {0.75, 1, 1},
        {2.5, 2.5, 2.5},  {1e300, 5, 5},   {-1e300, 0.5, 0.5},
    };
    for (const auto& c : cases) {
        Json o = Json::object();
        o["stars"] = c.in;
        const auto r = TitleRating::fromJson(o);
        ASSERT_TRUE(r) << c.in;
        EXPECT_DOUBLE_EQ(r->stars, c.read) << c.in;
        EXPECT_DOUBLE_EQ(halfStars(c.in), c.picked) << c.in;
    }
    // The text "4.2" is read as a number and then snapped to 4. A rating without numeric stars is
    // no rating, even when it has a note.
    EXPECT_DOUBLE_EQ(TitleRating::fromJson(js(R"({"stars":"4.2"})"))->stars, 4);
    EXPECT_EQ(TitleRating::fromJson(js(R"({"note":"fine"})")), std::nullopt);
    EXPECT_EQ(TitleRating::fromJson(js(R"({"stars":true})")), std::nullopt);
    EXPECT_EQ(TitleRating::fromJson(js("4")), std::nullopt);
}

TEST(RatingModel, RatingsViewAndWhoRated)
{
    // The bare "x" is dropped, leaving four people. A rating object marks its user as rated even
    // when it lacks stars, as for user 5, whose rating is still nullopt. Otherwise rated must be
    // the literal true, so the text "true" fails.
    const auto v = RatingsView::fromJson(js(R"({"mine":{"stars":4,"note":"Loved it"},
        "revealed":true,"others":[
            {"user":{"id":2},"rating":{"stars":2}},
            {"user":{"id":3},"rated":true},
            {"user":{"id":4},"rated":"true"},
            {"user":{"id":5},"rating":{"note":"no stars"}},
            "x"]})"));
    ASSERT_TRUE(v.mine);
    EXPECT_EQ(v.mine->note, "Loved it");
    EXPECT_TRUE(v.revealed);
    ASSERT_EQ(v.others.size(), 4);
    EXPECT_TRUE(v.others[0].rated) << "a rating object counts as rated";
    EXPECT_DOUBLE_EQ(v.others[0].rating->stars, 2);
    EXPECT_TRUE(v.others[1].rated);
    EXPECT_EQ(v.others[1].rating, std::nullopt) << "rated, stars still hidden";
    EXPECT_FALSE(v.others[2].rated);
    EXPECT_TRUE(v.others[3].rated);
    EXPECT_EQ(v.others[3].rating, std::nullopt);

    const auto none = RatingsView::fromJson(js(R"({"mine":null})"));
    EXPECT_EQ(none.mine, std::nullopt);
    EXPECT_FALSE(none.revealed);
}

} // namespace
