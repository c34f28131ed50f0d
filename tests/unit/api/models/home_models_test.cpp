/*
 * Checks how the home page answer becomes rows, cards and schedule entries. A row's type picks the
 * one list its items go into, and rows that end up with nothing in any list are removed while the
 * page is read. Missing ids, titles and dates get defaults built from other fields or from the
 * current moment, so the schedule test replaces the scheduler's clock with a virtual one before it
 * reads anything.
 */
#include "api/models/home_models.h"

#include "core/scheduler.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;
using ombla::test::utc;

namespace {

TEST(HomeDataModel, DropsRowsThatFillNoList)
{
    // Of the three rows only "continue" survives: "new" has no items, and "people" is a type
    // without a list of its own, so its item has nowhere to go. The hero entry "x" is skipped
    // because it is not an object.
    const auto home = HomeData::fromJson(js(R"({
        "hero": [{"id": 1, "name": "Up", "files": [{"id": 5}]}, "x"],
        "rows": [
            {"id": "new", "type": "titles", "items": []},
            {"id": "continue", "type": "continue", "items": [
                {"title": {"id": 2}, "media_file_id": 7, "position_s": 30, "duration_s": 120},
                {"media_file_id": 8}
            ]},
            {"id": "odd", "type": "people", "items": [{"id": 3}]}
        ]
    })"));
    ASSERT_EQ(home.hero.size(), 1);
    EXPECT_EQ(home.hero[0].files.size(), 1);
    ASSERT_EQ(home.rows.size(), 1);
    const auto row = home.row("continue");
    ASSERT_TRUE(row);
    ASSERT_EQ(row->continueItems.size(), 2);
    // Progress is position over duration, 30 / 120. The second item has neither value and must
    // give 0.
    EXPECT_DOUBLE_EQ(row->continueItems[0].progress(), 0.25);
    EXPECT_EQ(row->continueItems[1].title.id, 0) << "a missing title reads as an empty card";
    EXPECT_EQ(row->continueItems[1].progress(), 0);
    EXPECT_EQ(home.row("new"), std::nullopt) << "the empty row was dropped";
}

TEST(HomeRowModel, BuildsIdAndTitleFromKindKeyAndSeed)
{
    struct Case
    {
        const char* name;
        const char* json;
        const char* id;
        const char* title;
    };
    // A non-empty server id is used as it is. Otherwise the id is the kind, a dash and the key, or
    // the seed's id when there is no key, or the word null when there is neither; without a kind
    // it stays empty. Only the "because" kind builds a title from the seed's name, and only when
    // the server's title is missing or empty.
    const Case cases[] = {
        {"server id wins", R"({"id":"top","kind":"because","key":"k","title":"Top"})", "top",
         "Top"},
        {"because with seed", R"({"kind":"because","seed":{"id":42,"name":"Heat"},"title":""})",
         "because-42", "Because you both loved Heat"},
        {"key before seed", R"({"kind":"because","key":"x1","seed":{"id":42,"name":"Heat"}})",
         "because-x1", "Because you both loved Heat"},
        {"kind without key or seed", R"({"kind":"genre","title":"Drama"})", "genre-null", "Drama"},
        {"no id and no kind", R"({"title":"Picks"})", "", "Picks"},
        {"empty id is no id", R"({"id":"","kind":"mood"})", "mood-null", ""},
        {"other kinds keep an empty title", R"({"kind":"mood","seed":{"id":1,"name":"Up"}})",
         "mood-1", ""},
    };
    for (const auto& c : cases) {
        const auto row = HomeRow::fromJson(js(c.json));
        EXPECT_EQ(row.id, c.id) << c.name;
        EXPECT_EQ(row.title, c.title) << c.name;
    }
    const auto schedule = HomeRow::fromJson(js(R"({"type":"schedule","items":[{"id":1}]})"));
    EXPECT_EQ(schedule.scheduleEntries.size(), 1);
    EXPECT_TRUE(schedule.titles.isEmpty()) << "items fill only the list of the row's type";
}

TEST(ScheduleEntryModel, DateDefaultIdsAndPlannable)
{
    // Must stay in place for the whole test: both the undated entry and the plan without a start
    // further down are expected to carry this same frozen moment.
    ScopedVirtualScheduler clock(1'709'632'800'000); // 2024-03-05T10:00:00Z
    const auto undated = ScheduleEntry::fromJson(js(R"({"media_file_ids":[12,13.7,"14",null]})"));
    EXPECT_EQ(undated.date, utc(2024, 3, 5, 10)) << "dated at the moment of reading";
    EXPECT_EQ(undated.date.timeSpec(), Qt::UTC);
    // 13.7 is cut to 13, while the numeric string "14" is not accepted in this list.
    EXPECT_EQ(undated.mediaFileIds, QList<qint64>({12, 13}));
    EXPECT_EQ(undated.kind, "release");

    const auto offset = ScheduleEntry::fromJson(js(R"({"date":"2024-03-07T20:00:00+02:00"})"));
    // 20:00 at two hours ahead of UTC is 18:00 UTC; the offset is applied and not kept.
    EXPECT_EQ(offset.date, utc(2024, 3, 7, 18));
    EXPECT_EQ(offset.date.timeSpec(), Qt::UTC);

    struct Case
    {
        const char* json;
        bool plannable;
    };
    // An entry can be planned when it has a title object or a TMDB id and is not itself a movie
    // date. The id may come as text, but a title that is plain text does not count.
    const Case cases[] = {
        {R"({"kind":"movie_date","title":{"id":1}})", false},
        {R"({"kind":"release"})", false},
        {R"({"title":{"id":1}})", true},
        {R"({"tmdb_id":"550"})", true},
        {R"({"title":"Up"})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScheduleEntry::fromJson(js(c.json)).plannable(), c.plannable) << c.json;

    const auto planned = ScheduleEntry::fromJson(js(
        R"({"plans":[{"date_id":3,"with":[{"id":2,"username":"bo"}]},{"starts_at":"20240309"}]})"));
    ASSERT_EQ(planned.plans.size(), 2);
    EXPECT_EQ(planned.plans[0].dateId, 3);
    EXPECT_EQ(planned.plans[0].startsAt, utc(2024, 3, 5, 10));
    EXPECT_EQ(planned.plans[0].with[0].name(), "bo");
    // Only the time spec is checked for the second plan, because a bare date is read as local
    // midnight and its UTC instant depends on the machine's zone.
    EXPECT_EQ(planned.plans[1].startsAt.timeSpec(), Qt::UTC);
}

} // namespace
