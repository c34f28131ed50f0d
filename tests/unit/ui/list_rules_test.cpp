// The shared list page's rules: filter counts and labels, the header line,
// the empty-filter texts, tile marks and the avatar and entrance geometry.

#include "ui/catalog/list_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

using models::WatchlistFilter;

// The display name stays unset, so labels such as "ada's" come from the username.
models::User person(qint64 id, const char* name)
{
    models::User u;
    u.id = id;
    u.username = QString::fromLatin1(name);
    return u;
}

// Neither all nor of is worked out from users; a caller has to pass values that fit together, such
// as two users, true and 2 for a couple who agree.
models::WatchlistItem entry(qint64 titleId, QList<models::User> users, bool all, qint64 of)
{
    models::WatchlistItem item;
    item.title.id = titleId;
    item.users = std::move(users);
    item.all = all;
    item.of = of;
    return item;
}

// The header line and the label for shared entries are chosen by this count, so the other words
// keep their defaults.
models::GroupWords groupOf(qint64 count)
{
    models::GroupWords w;
    w.count = count;
    return w;
}

// These four are shared by the tests below and are const, so no test can change them for another.
// The id of me is what the counting rule receives as the viewer.
const auto me = person(1, "olive");
const auto ada = person(2, "ada");
const auto sam = person(3, "sam");
const auto kim = person(4, "kim");

TEST(ListPage, ACoupleWithOneSharedEntry)
{
    const QList items{entry(10, {me, ada}, true, 2)};
    const auto counts = watchlistCounts(items, me.id);
    // The result is indexed by the enum's integer value, so the order of the enumerators and of
    // the counts has to match.
    EXPECT_EQ(counts[int(WatchlistFilter::all)], 1);
    EXPECT_EQ(counts[int(WatchlistFilter::both)], 1);
    // An entry wanted by both is not counted again under mine, even though the viewer is among its
    // users.
    EXPECT_EQ(counts[int(WatchlistFilter::mine)], 0);
    EXPECT_EQ(counts[int(WatchlistFilter::theirs)], 0);
    EXPECT_EQ(listHeaderLine(1, counts[int(WatchlistFilter::both)], groupOf(2)),
              u"1 title  ·  1 you both want");
    EXPECT_EQ(tileMark(items[0]), TileMark::both);
    EXPECT_EQ(tileBothTooltip(items[0]), QString()) << "the badge keeps its own tooltip";
    EXPECT_EQ(theirsLabel(2, ada), u"ada's");
    // With two people no label is returned; a group of four gets "Everyone".
    EXPECT_FALSE(bothLabel(groupOf(2)));
}

TEST(ListPage, AGroupOfFour)
{
    const auto twoOfFour = entry(11, {me, sam}, false, 4);
    EXPECT_EQ(theirsLabel(4, ada), u"Others'");
    EXPECT_EQ(bothLabel(groupOf(4)), u"Everyone");
    EXPECT_EQ(tileMark(twoOfFour), TileMark::wantCount);
    // The 2 is the number of users on the entry and the 4 is its group size.
    EXPECT_EQ(wantCountText(twoOfFour), u"2 of 4 want this");
    const auto everyone = entry(12, {me, ada, sam, kim}, true, 4);
    EXPECT_EQ(tileMark(everyone), TileMark::both);
    EXPECT_EQ(tileBothTooltip(everyone), u"Everyone wants to watch this");
    EXPECT_EQ(tileMark(entry(13, {ada}, false, 4)), TileMark::none) << "one person is no count";
    // Two users are listed, yet a group of two gets no count mark.
    EXPECT_EQ(tileMark(entry(14, {me, ada}, false, 2)), TileMark::none);
}

TEST(ListPage, HeaderLines)
{
    struct Case
    {
        int entries, both;
        qint64 group;
        const char* line;
    };
    // An empty list gets a full sentence worded by group size: two, three, or everyone from the
    // larger groups tried here. Otherwise the title count comes first, and the shared part is left
    // out when it is 0.
    const Case cases[] = {
        {0, 0, 2, "Things you both want to watch, in one place."},
        {0, 0, 3, "Things you three want to watch, in one place."},
        {0, 0, 5, "Things everyone want to watch, in one place."},
        {3, 0, 2, "3 titles"},
        {2, 2, 3, "2 titles  ·  2 you three want"},
        {7, 1, 6, "7 titles  ·  1 everyone wants"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listHeaderLine(c.entries, c.both, groupOf(c.group)), QString::fromUtf8(c.line));
}

TEST(ListPage, FilterCountsSplitEveryEntryOnce)
{
    const QList items{entry(1, {me, ada}, true, 2), entry(2, {me}, false, 2),
                      entry(3, {ada}, false, 2), entry(4, {ada}, false, 2)};
    const auto counts = watchlistCounts(items, me.id);
    // The first number is the total and the rest must add up to it: 1 shared, 1 of the viewer's
    // own and 2 of the partner's make 4.
    EXPECT_EQ(counts, (WatchlistCounts{4, 1, 1, 2}));
    EXPECT_FALSE(theirsLabel(2, std::nullopt)) << "no partner keeps the pill's own label";
}

TEST(ListPage, EmptyFilterTexts)
{
    struct Case
    {
        WatchlistFilter filter;
        const char* name;
        const char* title;
        const char* text;
    };
    // The name is put into the text as given. The filter that shows everything has a title but an
    // empty text, and ignores the name.
    const Case cases[] = {
        {WatchlistFilter::theirs, "ada", "Nothing only ada added",
         "You've already said yes to everything on ada's side."},
        {WatchlistFilter::mine, "they", "Nothing only you added",
         "Everything you added, they wants too. Cute."},
        {WatchlistFilter::both, "ada", "Nothing you both want yet",
         "Add something ada added (or the other way round) and it shows up here with "
         "❤️❤️."},
        {WatchlistFilter::all, "ada", "Our List is empty", ""},
    };
    for (const auto& c : cases) {
        const auto t = emptyFilterText(c.filter, QString::fromLatin1(c.name));
        EXPECT_EQ(t.title, QString::fromUtf8(c.title));
        EXPECT_EQ(t.text, QString::fromUtf8(c.text));
    }
}

TEST(ListPage, HeaderPeopleAreTheFirstSixDistinct)
{
    QList<models::WatchlistItem> items{entry(1, {ada, me}, true, 2), entry(2, {me, sam}, false, 8)};
    // Seven more people, with ids 5 to 11, push the number of distinct people to ten, well past
    // the limit.
    for (qint64 id = 5; id < 12; ++id)
        items.append(entry(id, {person(id, "x")}, false, 8));
    const auto people = listPeople(items);
    // Stops here when the size is wrong, since the lines below index up to 5.
    ASSERT_EQ(people.size(), 6);
    EXPECT_EQ(people[0].id, ada.id);
    EXPECT_EQ(people[1].id, me.id);
    EXPECT_EQ(people[2].id, sam.id);
    // People keep the order in which they are first met: ada, me, sam, then 5, 6 and 7. The second
    // appearance of me takes no place.
    EXPECT_EQ(people[5].id, 7);
}

TEST(ListPage, Geometry)
{
    EXPECT_DOUBLE_EQ(avatarStackX(0, 30), 0);
    // Each step is the size plus 3, less an overlap of 0.34 of the size: 30 + 3 - 10.2 = 22.8, so
    // the third avatar starts at 45.6.
    EXPECT_DOUBLE_EQ(avatarStackX(2, 30), 2 * (33 - 10.2));
    // Three avatars of 22 take 25 each, and the two overlaps take away 7.48 each: 75 - 14.96 =
    // 60.04.
    EXPECT_DOUBLE_EQ(avatarStackWidth(3, 22), 3 * 25 - 2 * 0.34 * 22);
    EXPECT_DOUBLE_EQ(avatarStackWidth(0, 22), 0);
    EXPECT_EQ(staggerDelayMs(0), 0);
    EXPECT_EQ(staggerDelayMs(11), 495);
    EXPECT_EQ(staggerDelayMs(12), 540);
    // Each index adds 45 ms up to index 12, so later tiles share the 540 ms delay instead of
    // waiting ever longer.
    EXPECT_EQ(staggerDelayMs(40), 540);
}

} // namespace
} // namespace ombla
