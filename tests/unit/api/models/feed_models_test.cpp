/*
 * Checks which feed items survive parsing and what caption each one shows. The item helper builds
 * a valid entry, which the tests then damage or extend before passing it to parseFeed or
 * FeedItem::tryParse. An entry with an unusable kind, user or title is dropped quietly, whereas a
 * mistyped number inside "extra" makes the whole feed throw ModelReadError.
 */
#include "api/models/feed_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

// A feed item of a kind by Ana, with the given "extra" and more keys.
Json item(const char* kind, const char* extra = "null", const char* more = "{}")
{
    // The additional keys are parsed first, so the fixed ones set below win if both name the same
    // key.
    Json o = Json::parse(more);
    o["kind"] = kind;
    o["user"] = Json{{"id", 1}, {"display_name", "Ana"}};
    o["title"] = Json{{"id", 5}, {"name", "Up"}};
    o["extra"] = Json::parse(extra);
    return o;
}

TEST(FeedParse, KeepsKnownKindsWithTitleAndUser)
{
    Json answer = Json::object();
    Json noUser = item("listed");
    noUser.erase("user");
    Json numericKind = item("rated");
    numericKind["kind"] = 3;
    Json textTitle = item("finished");
    textTitle["title"] = "Up";
    answer["items"] =
        Json::array({item("rated"), item("cheered"), 7, noUser, numericKind, textTitle});
    // Only the first entry survives. The others have an unknown kind, are not an object, lack a
    // user, or carry a number as kind or text as title.
    const auto feed = parseFeed(answer);
    ASSERT_EQ(feed.size(), 1);
    EXPECT_EQ(feed[0].kind, "rated");
    EXPECT_EQ(feed[0].title.id, 5);
    EXPECT_TRUE(parseFeed(js(R"({"items":{}})")).isEmpty());
    EXPECT_FALSE(FeedItem::tryParse(js("[1]")));
}

TEST(FeedItemText, Captions)
{
    // Captions show local day and time, so the zone is pinned. In UTC, 2026-01-02T20:30 is Friday
    // 8:30 PM.
    ombla::test::ScopedTimeZone zone("UTC");
    struct Case
    {
        Json json;
        const char* caption;
    };
    Json anonymous = item("listed");
    anonymous["user"] = Json{{"id", 2}, {"display_name", ""}};
    // Stars are rounded to one decimal and a trailing zero is dropped, so 3.96 shows as 4. Episode
    // counts are cut, so 2.9 gives 2. For a count of one or none, the caption names the episode if
    // it is given and otherwise says "Finished it". A start that cannot be read just leaves out
    // the time.
    const Case cases[] = {
        {item("rated"), "Ana · Rated it"},
        {item("rated", R"({"stars":null})"), "Ana · Rated it"},
        {item("rated", R"({"stars":5})"), "Ana · Rated it ★5"},
        {item("rated", R"({"stars":4.5})"), "Ana · Rated it ★4.5"},
        {item("rated", R"({"stars":3.96})"), "Ana · Rated it ★4"},
        {item("finished", R"({"episodes":3})"), "Ana · Watched 3 episodes"},
        {item("finished", R"({"episodes":1})",
              R"({"episode":{"season_number":1,"episode_number":2}})"),
         "Ana · Watched S1 E2"},
        {item("finished", R"({"episodes":2.9})"), "Ana · Watched 2 episodes"},
        {item("finished", R"({"episodes":1})"), "Ana · Finished it"},
        {item("finished", "{}", R"({"episode":{"season_number":12,"episode_number":5}})"),
         "Ana · Watched S12 E5"},
        {item("listed"), "Ana · Added it to their list"},
        {anonymous, "Someone · Added it to their list"},
        {item("date", R"({"starts_at":"soon"})"), "Ana · Movie date with you"},
        {item("date", R"({"starts_at":"2026-01-02T20:30:00Z","date_id":4})"),
         "Ana · Movie date with you · Fri 8:30 PM"},
        {item("date", R"({"starts_at":"2026-01-02T09:05:00Z","date_id":null})"),
         "Ana · Movie date with you · Fri 9:05 AM"},
    };
    for (const auto& c : cases) {
        const auto parsed = FeedItem::tryParse(c.json);
        ASSERT_TRUE(parsed) << c.caption;
        EXPECT_EQ(parsed->caption(), c.caption);
    }
    // The kind is changed after parsing, because parseFeed drops an item of this kind.
    auto other = *FeedItem::tryParse(item("listed"));
    other.kind = "cheered";
    EXPECT_EQ(other.what(), "");
}

TEST(FeedParse, MistypedNumbersFailTheWholeFeed)
{
    // Each bad value sits beside a valid item, which is lost too. The number fields are checked
    // whatever the kind is: "episodes" and "date_id" fail here even on a rating.
    for (const char* extra : {R"({"stars":"4"})", R"({"episodes":"2"})", R"({"date_id":"9"})",
                              R"({"stars":true})", R"({"episodes":[]})"}) {
        Json answer = Json::object();
        answer["items"] = Json::array({item("listed"), item("rated", extra)});
        EXPECT_THROW(parseFeed(answer), ModelReadError) << extra;
    }
    // Not a number check for things the record reads tolerantly.
    Json answer = Json::object();
    answer["items"] = Json::array({item("date", R"({"starts_at":5})"), item("rated", "[1]")});
    EXPECT_EQ(parseFeed(answer).size(), 2);
}

} // namespace
