/*
 * Checks the shared watchlist from reading through to changing it: parsing, writing back, sorting,
 * filtering for one viewer, and adding or removing a person. The small builders make users and
 * entries, and titleIds and userIds reduce results to ordered id lists, so one comparison covers
 * both content and order. The list functions leave their input as it was. applyWatchlistChange
 * goes further and answers the same shared list when there is nothing to change.
 */
#include "api/models/shared_list_models.h"

#include "core/scheduler.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;
using ombla::test::utc;

namespace {

User person(qint64 id, const char* name = "")
{
    User u;
    u.id = id;
    u.displayName = name;
    return u;
}

// The users get ids only, with empty names. The defaults describe an entry not wanted by all,
// without a date and with of at 0.
WatchlistItem entry(qint64 titleId, const char* name, QList<qint64> userIds, bool all = false,
                    std::optional<QDateTime> addedAt = std::nullopt, qint64 of = 0)
{
    WatchlistItem w;
    w.title.id = titleId;
    w.title.name = name;
    for (qint64 id : userIds)
        w.users.push_back(person(id));
    w.all = all;
    w.addedAt = addedAt;
    w.of = of;
    return w;
}

QList<qint64> titleIds(const QList<WatchlistItem>& items)
{
    QList<qint64> out;
    for (const auto& w : items)
        out.push_back(w.title.id);
    return out;
}

QList<qint64> userIds(const WatchlistItem& w)
{
    QList<qint64> out;
    for (const auto& u : w.users)
        out.push_back(u.id);
    return out;
}

TEST(WatchlistItemModel, WantedByAllFlag)
{
    struct Case
    {
        const char* json;
        bool all;
    };
    // The all key decides whenever it is present and not null, and only a literal true counts. The
    // both key is consulted only when all is missing or null, so the string "true" in all gives
    // false even beside both.
    const Case cases[] = {
        {R"({"both":true})", true},
        {R"({"all":false,"both":true})", false},
        {R"({"all":null,"both":true})", true},
        {R"({"all":1})", false},
        {R"({"all":"true","both":true})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WatchlistItem::fromJson(js(c.json)).all, c.all) << c.json;
    EXPECT_EQ(WatchlistItem::fromJson(js(R"({"of":"x"})")).of, 0);
    EXPECT_EQ(WatchlistItem::fromJson(js(R"({"title":5})")).title.id, 0);
}

TEST(WatchlistItemModel, WritesAndReadsBack)
{
    const auto read = parseWatchlist(js(R"({"items":[{"title":{"id":3,"name":"Up","x":[1]},
        "users":[{"id":1,"username":"ana","avatar":"a.png"},{"id":2,"display_name":"Bo"}],
        "added_at":"2024-05-01T10:00:00Z","all":true,"of":3}]})"));
    ASSERT_EQ(read.size(), 1);
    const Json written = read[0].toJson();
    EXPECT_EQ(json::member(written, "title"), js(R"({"id":3,"name":"Up","x":[1]})"))
        << "the card's own object, keys not modelled included";
    // The written display_name is the name to show, so "ana" comes from the username, which is not
    // written itself. A missing avatar is written as null.
    EXPECT_EQ(json::dump(json::member(written, "users")),
              R"([{"id":1,"display_name":"ana","avatar":"a.png"},)"
              R"({"id":2,"display_name":"Bo","avatar":null}])");
    // This counts the people on the entry, not the 3 in of, and both repeats the all flag.
    EXPECT_EQ(json::member(written, "wanted_by"), 2);
    EXPECT_EQ(json::member(written, "both"), true);

    // The writer's output must be readable by the parser, because the two functions are a pair.
    // The name "ana" now survives through display_name.
    const auto back = parseWatchlist(watchlistToJson(read));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].title.id, 3);
    EXPECT_EQ(back[0].users[0].name(), "ana");
    EXPECT_EQ(back[0].users[0].avatar, QString("a.png"));
    EXPECT_EQ(back[0].users[1].avatar, std::nullopt);
    EXPECT_EQ(back[0].addedAt, utc(2024, 5, 1, 10));
    EXPECT_TRUE(back[0].all);
    EXPECT_EQ(back[0].of, 3);

    // This card was not read from JSON, so it has no object of its own to hand back, and the title
    // is written from its id alone.
    WatchlistItem bare;
    bare.title.id = 8;
    bare.users = {person(1)};
    const Json minimal = bare.toJson();
    EXPECT_EQ(json::dump(json::member(minimal, "title")), R"({"id":8})");
    EXPECT_TRUE(json::member(minimal, "added_at").is_null());
}

TEST(WatchlistParse, DropsEntriesWithoutTitleOrPeople)
{
    // An entry needs a title id other than 0 and at least one person with an id other than 0.
    // People without an id are removed first: title 2 loses both and goes, title 3 keeps person 4
    // and stays.
    const auto items = parseWatchlist(js(R"({"items":[
        {"users":[{"id":1}]},
        {"title":{"id":0},"users":[{"id":1}]},
        {"title":{"id":2},"users":[{"id":0},{"name":"x"}]},
        {"title":{"id":3},"users":[{"id":0},{"id":4}]},
        7]})"));
    ASSERT_EQ(titleIds(items), QList<qint64>({3}));
    EXPECT_EQ(userIds(items[0]), QList<qint64>({4}));
    EXPECT_TRUE(parseWatchlist(js(R"({"items":{}})")).isEmpty());
}

TEST(WatchlistSort, AllThenNewestThenName)
{
    const auto today = utc(2024, 5, 2);
    const auto yesterday = utc(2024, 5, 1);
    // Entry 2 has the latest date of all, yet it comes after 3 and 1, because being wanted by all
    // outranks the date. Entries 4 and 5 share a date, so the name decides without regard to case:
    // "apple" goes before "Banana", although a capital B has the lower character code. The undated
    // entry goes last.
    const QList<WatchlistItem> items = {
        entry(1, "Old all", {1}, true, yesterday),
        entry(2, "Newer mine", {1}, false, utc(2024, 5, 3)),
        entry(3, "New all", {1}, true, today),
        entry(4, "Banana", {1}, false, today),
        entry(5, "apple", {1}, false, today),
        entry(6, "Undated", {1}, false),
    };
    const auto sorted = sortWatchlist(items);
    EXPECT_EQ(titleIds(sorted), QList<qint64>({3, 1, 2, 5, 4, 6}));
    EXPECT_EQ(titleIds(items), QList<qint64>({1, 2, 3, 4, 5, 6})) << "the input is not changed";
}

TEST(WatchlistFilterRule, Views)
{
    const QList<WatchlistItem> items = {
        entry(1, "a", {1, 2}, true),
        entry(2, "b", {1}),
        entry(3, "c", {2}),
    };
    struct Case
    {
        WatchlistFilter filter;
        QList<qint64> ids;
    };
    // The viewer is person 1. The theirs view holds what the viewer does not want, so entry 1 is
    // missing there too.
    const Case cases[] = {
        {WatchlistFilter::all, {1, 2, 3}},
        {WatchlistFilter::both, {1}},
        {WatchlistFilter::mine, {2}}, // never one wanted by all, even though I want it
        {WatchlistFilter::theirs, {3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titleIds(filterWatchlist(items, c.filter, 1)), c.ids)
            << label(c.filter).toStdString();

    EXPECT_EQ(partnerOf(items, 1)->id, 2);
    // Without anybody besides the viewer there is no partner.
    EXPECT_EQ(partnerOf({entry(1, "a", {1}), entry(2, "b", {1})}, 1), std::nullopt);
    EXPECT_EQ(partnerOf({}, 1), std::nullopt);
}

TEST(WatchlistChange, AddAndRemove)
{
    // The clock is fixed at 2026-01-01T00:00:00Z, because a join stamps the entry with the current
    // time and the test compares that stamp exactly.
    ScopedVirtualScheduler clock(1'767'225'600'000);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000, Qt::UTC);
    const User me = person(1, "Me");
    TitleCard up;
    up.id = 10;
    up.name = "Up";
    const auto old = utc(2024, 1, 1);

    const auto added = applyWatchlistChange({}, true, up, me);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(userIds(added[0]), QList<qint64>({1}));
    // One person alone does not make an entry wanted by all, even with of at 0.
    EXPECT_FALSE(added[0].all);
    EXPECT_EQ(added[0].addedAt, now);
    EXPECT_EQ(added[0].of, 0);

    struct Case
    {
        const char* name;
        WatchlistItem before;
        bool on;
        std::optional<QList<qint64>> users; // none: the entry is gone
        bool all;
    };
    // A person who joins goes to the end of the list, and all is then worked out from of. With of
    // 0 two people are enough; with of 3 it takes three different ones, so {2, 2, 1} counts as two
    // and stays false. Leaving clears the flag, and the last person to leave takes the entry
    // along.
    const Case cases[] = {
        {"join one other, of 0", entry(10, "Up", {2}, false, old, 0), true, {{2, 1}}, true},
        {"join one other, of 3", entry(10, "Up", {2}, false, old, 3), true, {{2, 1}}, false},
        {"third joins, of 3", entry(10, "Up", {2, 3}, false, old, 3), true, {{2, 3, 1}}, true},
        {"a repeated person counts once",
         entry(10, "Up", {2, 2}, false, old, 3),
         true,
         {{2, 2, 1}},
         false},
        {"leave an entry wanted by all",
         entry(10, "Up", {2, 1}, true, old, 2),
         false,
         {{2}},
         false},
        {"leave as the last person", entry(10, "Up", {1}, false, old), false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The other entry is dated 2030, later than the clock, and stands beside the changed one,
        // so the result is searched by title id and not by position.
        const QList<WatchlistItem> before = {entry(99, "Other", {5}, false, utc(2030, 1, 1)),
                                             c.before};
        const auto after = applyWatchlistChange(before, c.on, up, me);
        EXPECT_EQ(before[1], c.before) << c.name << ": the input is not changed";
        const auto it = std::find_if(after.begin(), after.end(),
                                     [](const WatchlistItem& w) { return w.title.id == 10; });
        if (!c.users) {
            EXPECT_EQ(it, after.end()) << c.name;
            continue;
        }
        ASSERT_NE(it, after.end()) << c.name;
        EXPECT_EQ(userIds(*it), *c.users) << c.name;
        EXPECT_EQ(it->all, c.all) << c.name;
        // Joining renews the date, while leaving keeps the old one, so a departure does not make
        // the entry look new.
        EXPECT_EQ(it->addedAt, c.on ? now : old) << c.name;
        EXPECT_EQ(it->of, c.before.of) << c.name;
    }

    // A joined entry moves up: it is now the newest.
    const QList<WatchlistItem> two = {entry(99, "Other", {5}, false, utc(2025, 1, 1)),
                                      entry(10, "Up", {2}, false, old, 3)};
    EXPECT_EQ(titleIds(applyWatchlistChange(two, true, up, me)), QList<qint64>({10, 99}));

    // Nothing to do answers the very same list.
    const QList<WatchlistItem> mine = {entry(10, "Up", {1, 2}, false, old)};
    // isSharedWith is true only while both lists use the same storage, so an equal but rebuilt
    // list would fail here. The person is already on the entry in the first case and not on it in
    // the second; a default card changes nothing either.
    EXPECT_TRUE(applyWatchlistChange(mine, true, up, me).isSharedWith(mine));
    const QList<WatchlistItem> theirs = {entry(10, "Up", {2}, false, old)};
    EXPECT_TRUE(applyWatchlistChange(theirs, false, up, me).isSharedWith(theirs));
    EXPECT_TRUE(applyWatchlistChange(theirs, false, TitleCard{}, me).isSharedWith(theirs));
}

} // namespace
