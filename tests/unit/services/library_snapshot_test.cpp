/*
 * Checks how saved title cards are filtered, sorted, paged and indexed by letter without a server.
 * The tests build plain JSON objects, parse them into cards, hand the list to the snapshot
 * functions and mostly compare the ids that come back. The last test covers the file itself: which
 * contents are accepted and what is written. Tests share only the small builders below, no state.
 */
#include "services/library_snapshot.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace ombla;
using models::TitleCard;

namespace {

// Cards come from JSON, as from a snapshot file, so that a page can be checked for returning the
// saved objects.
TitleCard card(Json object)
{
    return TitleCard::fromJson(object);
}

// Three keys only; a test adds rating, genres, year or date where it needs them, and leaving them
// off is itself a case.
Json obj(qint64 id, const char* name, const char* kind = "movie")
{
    return Json{{"id", id}, {"name", name}, {"kind", kind}};
}

std::vector<qint64> cardIds(const QList<TitleCard>& cards)
{
    std::vector<qint64> out;
    for (const auto& c : cards)
        out.push_back(c.id);
    return out;
}

std::vector<qint64> idsOf(const Json& items)
{
    std::vector<qint64> out;
    for (const auto& i : items)
        out.push_back(i["id"].get<qint64>());
    return out;
}

} // namespace

// Shows of the genre drama in any letter case, by rating from high to low,
// page 2 of 60: rated ones by rating (ties by name, then id), unrated last.
TEST(LibrarySnapshot, OfflinePageOfRatedDramaShows)
{
    std::vector<Json> objects;
    std::vector<qint64> rated; // expected order of the rated matches
    const char* dramas[] = {"Drama", "drama", "DRAMA", "dRaMa"};
    // 100 rated matches: pairs share a rating; the later id has the earlier
    // name, so a tie broken by id would show.
    for (int p = 0; p < 100; ++p) {
        // Swaps the ids within each pair: p = 0 gives 1001 and p = 1 gives 1000. N000 thus has the
        // higher id and must still come first.
        const qint64 id = 1000 + (p % 2 == 0 ? p + 1 : p - 1);
        char name[16];
        std::snprintf(name, sizeof name, "N%03d", p);
        Json o = obj(id, name, "show");
        // Integer division gives both of a pair the same rating: p = 50 and p = 51 are each 9.9 -
        // 25 * 0.1.
        o["rating"] = 9.9 - (p / 2) * 0.1;
        o["genres"] = Json::array({"Comedy", dramas[p % 4]});
        objects.push_back(o);
        rated.push_back(id);
    }
    // Same name and rating: the id decides.
    for (qint64 id : {2002, 2001}) {
        Json o = obj(id, "N050", "show");
        // The same expression as for p = 50, so the two doubles are exactly equal and the tie is
        // real.
        o["rating"] = 9.9 - 25 * 0.1;
        o["genres"] = Json::array({"Drama"});
        objects.push_back(o);
    }
    // N050 with id 1051 is at index 50. The two new cards share its name and rating but have
    // higher ids, so they go right behind it and before N051.
    rated.insert(rated.begin() + 51, {2001, 2002});
    // A set, as the test asks only that unrated cards fill the end of the page, not in which
    // order.
    std::set<qint64> unrated;
    for (int u = 0; u < 30; ++u) {
        Json o = obj(3000 + u, "Unrated", "show");
        o["genres"] = Json::array({"drama"});
        objects.push_back(o);
        unrated.insert(3000 + u);
    }
    // Not matches: a film of the genre, a show of another one, no genres.
    for (int d = 0; d < 20; ++d) {
        // The rating 10 tops all matches, so a wrong card let through would shift the whole page.
        // "Dramatic" catches a genre compared by its beginning.
        Json film = obj(4000 + d, "Film", "movie");
        film["genres"] = Json::array({"Drama"});
        film["rating"] = 10;
        Json other = obj(5000 + d, "Other", "show");
        other["genres"] = Json::array({"Dramatic"});
        other["rating"] = 10;
        objects.push_back(film);
        objects.push_back(other);
        objects.push_back(obj(6000 + d, "Bare", "show"));
    }
    // A fixed seed, so a failure can be repeated.
    std::mt19937 rng(7);
    std::shuffle(objects.begin(), objects.end(), rng);
    QList<TitleCard> cards;
    for (const auto& o : objects)
        cards.push_back(card(o));

    const Json page = snapshotPage(cards, QStringLiteral("show"), QStringLiteral("drama"),
                                   QStringLiteral("rating"), QStringLiteral("desc"), 2, 60);
    // 100 in pairs, the 2 extra ones and 30 unrated make 132.
    EXPECT_EQ(page["total"], 132);
    EXPECT_EQ(page["page"], 2);
    EXPECT_EQ(page["page_size"], 60);
    const std::vector<qint64> got = idsOf(page["items"]);
    ASSERT_EQ(got.size(), 60u);
    // Positions 60..101 are the last rated ones, then 18 of the unrated.
    const std::vector<qint64> wantRated(rated.begin() + 60, rated.end());
    // Page 2 starts at index 60, and 102 rated cards less 60 leave 42 of them.
    EXPECT_EQ(std::vector<qint64>(got.begin(), got.begin() + 42), wantRated);
    for (auto it = got.begin() + 42; it != got.end(); ++it)
        EXPECT_TRUE(unrated.count(*it)) << *it;
    // Items are the objects as saved, not rewritten cards.
    EXPECT_EQ(page["items"][0].size(), 5u);

    // Page 3 starts at 120 and holds the last 12 of 132. A page past the end, such as 9, has an
    // empty list and is no error.
    const Json last = snapshotPage(cards, QStringLiteral("show"), QStringLiteral("Drama"),
                                   QStringLiteral("rating"), QStringLiteral("desc"), 3, 60);
    EXPECT_EQ(last["items"].size(), 12u);
    EXPECT_EQ(snapshotPage(cards, QStringLiteral("show"), QStringLiteral("Drama"),
                           QStringLiteral("rating"), QStringLiteral("desc"), 9, 60)["items"],
              Json::array());
}

TEST(LibrarySnapshot, SortOrders)
{
    auto dated = [](qint64 id, const char* name, const char* added) {
        Json o = obj(id, name);
        if (added)
            o["added_at"] = added;
        return card(o);
    };
    auto yeared = [](qint64 id, const char* name, std::optional<int> year) {
        Json o = obj(id, name);
        if (year)
            o["year"] = *year;
        return card(o);
    };
    const QList<TitleCard> named = {card(obj(3, "beta")), card(obj(1, "Alpha")),
                                    card(obj(2, "alpha")), card(obj(4, "Ångström"))};
    // Cards 1 and 3 share the year 2000 with the names b and a, so 3 precedes 1 in both
    // directions. Cards 2 and 5 have no year and stay last in both.
    const QList<TitleCard> years = {yeared(1, "b", 2000), yeared(2, "x", std::nullopt),
                                    yeared(3, "a", 2000), yeared(4, "c", 1990),
                                    yeared(5, "y", std::nullopt)};
    // Cards 1 and 4 share a date. Card 2 has none and counts as the oldest, so it leads in
    // ascending order and ends the descending one.
    const QList<TitleCard> added = {dated(1, "a", "2024-01-01T00:00:00Z"), dated(2, "b", nullptr),
                                    dated(3, "c", "2025-06-01T00:00:00Z"),
                                    dated(4, "d", "2024-01-01T00:00:00Z")};
    const struct
    {
        const char* name;
        // A reference, so the lists must be named variables that live as long as the table.
        const QList<TitleCard>& cards;
        const char* sort;
        const char* order;
        std::vector<qint64> expected;
    } cases[] = {
        // Lower-cased code units: "å" sorts after every ASCII letter.
        {"name asc, ties by id", named, "name", "asc", {1, 2, 3, 4}},
        {"name desc reverses the ties too", named, "name", "desc", {4, 3, 2, 1}},
        {"year asc, ties by name, no year last", years, "year", "asc", {4, 3, 1, 2, 5}},
        {"year desc keeps ties ascending", years, "year", "desc", {3, 1, 4, 2, 5}},
        {"added desc, ties by id reversed, none is 1970", added, "added", "desc", {3, 4, 1, 2}},
        {"added asc", added, "added", "asc", {2, 1, 4, 3}},
        {"an unknown sort is by date added", added, "popular", "asc", {2, 1, 4, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardIds(sortCards(c.cards, c.sort, c.order)), c.expected) << c.name;
}

// A genre matches as a whole and in any letter case, and one match in a card's list is enough.
// Card 3 has no genres and passes only when no genre is asked for.
TEST(LibrarySnapshot, FilterByKindAndGenre)
{
    Json a = obj(1, "a", "movie");
    a["genres"] = Json::array({"Science Fiction"});
    Json b = obj(2, "b", "show");
    b["genres"] = Json::array({"science fiction", "Drama"});
    const QList<TitleCard> cards = {card(a), card(b), card(obj(3, "c", "show"))};
    EXPECT_EQ(cardIds(filterCards(cards, std::nullopt)), (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(cardIds(filterCards(cards, QString())), (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(cardIds(filterCards(cards, QStringLiteral("SCIENCE FICTION"))),
              (std::vector<qint64>{1, 2}));
    EXPECT_EQ(cardIds(filterCards(cards, std::nullopt, QStringLiteral("show"))),
              (std::vector<qint64>{2, 3}));
    // The kind compares exactly.
    EXPECT_TRUE(filterCards(cards, std::nullopt, QStringLiteral("Show")).isEmpty());
}

TEST(LibrarySnapshot, LettersKeepOneEntryPerLetter)
{
    const QList<TitleCard> cards = {card(obj(1, "Zodiac")), card(obj(2, "Ängel")),
                                    card(obj(3, "aliens")), card(obj(4, "10 Things")),
                                    card(obj(5, "Alien"))};
    // The index is the letter's first place in the list sorted by name: 10 Things, Alien, aliens,
    // Zodiac, Ängel. Ängel counts under "#" although it sorts last, so a count need not describe
    // neighbours: "#" has 2 cards but only one at the start.
    const Json expected = Json::parse(R"({"letters":[
        {"letter":"#","index":0,"count":2},
        {"letter":"A","index":1,"count":2},
        {"letter":"Z","index":3,"count":1}],"total":5})");
    EXPECT_EQ(snapshotLetters(cards, std::nullopt, std::nullopt), expected);
    // An empty name counts under "#"; the filter applies first.
    const QList<TitleCard> shows = {card(obj(1, "", "show")), card(obj(2, "Bee", "show")),
                                    card(obj(3, "Ant", "movie"))};
    // Ant is a movie and is gone before counting, so there is no entry for A and the total is 2.
    EXPECT_EQ(snapshotLetters(shows, std::nullopt, QStringLiteral("show")),
              Json::parse(R"({"letters":[{"letter":"#","index":0,"count":1},
                                         {"letter":"B","index":1,"count":1}],"total":2})"));
}

TEST(LibrarySnapshot, CardsOfASnapshotFile)
{
    // No file, a list at the top and items that are no list all give no result, as opposed to a
    // valid file with zero cards.
    EXPECT_EQ(snapshotCards(std::nullopt), std::nullopt);
    EXPECT_EQ(snapshotCards(Json::array()), std::nullopt);
    EXPECT_EQ(snapshotCards(Json{{"items", "no"}}), std::nullopt);
    // Entries that are not objects are skipped one by one: 7 and "s" go, card 4 stays.
    const auto cards =
        snapshotCards(Json::parse(R"({"saved_at":"x","items":[{"id":4,"name":"A"},7,"s"]})"));
    ASSERT_TRUE(cards);
    EXPECT_EQ(cardIds(*cards), std::vector<qint64>{4});
    EXPECT_EQ(snapshotCards(Json{{"items", Json::array()}}), QList<TitleCard>{});

    // The time is written in UTC with milliseconds, and the objects go in unchanged under items,
    // the key snapshotCards reads.
    const Json file = snapshotFile(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), {obj(1, "a")});
    EXPECT_EQ(file, Json::parse(R"({"saved_at":"1970-01-01T00:00:00.000Z",
                                    "items":[{"id":1,"name":"a","kind":"movie"}]})"));
}
