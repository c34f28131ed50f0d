// Reading a year of keepsakes tolerantly, and the numbers each ticket stub
// prints: seats from the id's hash, the admit count, the running number and
// the month groups in local time.

#include "core/json.h"
#include "keepsakes/keepsake.h"
#include "support/scoped_tz.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using keepsakes::Keepsake;
using keepsakes::KeepsakePage;

// Ids run from 1 to count, so ids and names can be predicted; a count of 0 gives an empty array.
Json peopleOf(int count)
{
    Json out = Json::array();
    for (int i = 1; i <= count; ++i)
        out.push_back({{"id", i}, {"display_name", "P" + std::to_string(i)}});
    return out;
}

// The id is taken as Json so that a test can pass a number or a text. If reading fails, the
// failure is recorded and a default Keepsake comes back, so the caller's own checks still run.
Keepsake keepsakeOf(Json id, int people = 0, const char* started = "2025-03-08T20:15:00Z")
{
    Json o = {{"id", id}, {"title", {{"id", 5}, {"name", "Heat"}}}, {"started_at", started}};
    // With nobody, the key is left out altogether instead of being sent as an empty array.
    if (people > 0)
        o["people"] = peopleOf(people);
    auto k = Keepsake::fromJson(o);
    EXPECT_TRUE(k.has_value());
    return k.value_or(Keepsake{});
}

TEST(KeepsakeSeats, HashRowAndSeatsFollowTheIdText)
{
    struct Case
    {
        Json id;
        quint32 hash;
        const char* row;
        int people;
        const char* seats;
    };
    // Row and first seat depend on the id alone, and the party only extends the range: id "1"
    // starts at seat 12, so three people get 12, 13, 14 and five get 12 TO 16. Different hashes
    // may still land on the same seat, as "42" and "abc" do.
    const Case cases[] = {
        {"1", 0x340CA71Cu, "ROW E", 1, "SEAT 12"},
        {"1", 0x340CA71Cu, "ROW E", 3, "SEATS 12, 13, 14"},
        {"1", 0x340CA71Cu, "ROW E", 5, "SEATS 12 TO 16"},
        {42, 0x87E38583u, "ROW L", 1, "SEAT 6"},
        {"42", 0x87E38583u, "ROW L", 2, "SEATS 6, 7"},
        {"abc", 0x1A47E90Bu, "ROW L", 1, "SEAT 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.dump() + " x" + std::to_string(c.people));
        const Keepsake k = keepsakeOf(c.id, c.people);
        EXPECT_EQ(k._seatHash(), c.hash);
        EXPECT_EQ(k.seatRow(), QString::fromLatin1(c.row));
        EXPECT_EQ(k.seats(), QString::fromLatin1(c.seats));
    }
    // The number and the text of one id are one night.
    EXPECT_EQ(keepsakeOf(42, 4).seats(), keepsakeOf("42", 4).seats());
}

// A keepsake without people is admitted as one and gets a single seat. The count is spelled out up
// to ten and printed in digits from 11.
TEST(KeepsakeSeats, AdmitCountsThePartyWithNobodyAsOne)
{
    EXPECT_EQ(keepsakeOf("1").admit(), "ADMIT ONE");
    EXPECT_EQ(keepsakeOf("1").seats(), "SEAT 12");
    EXPECT_EQ(keepsakeOf("1", 10).admit(), "ADMIT TEN");
    EXPECT_EQ(keepsakeOf("1", 11).admit(), "ADMIT 11");
    // Both ends are included: 12 + 11 - 1 = 22.
    EXPECT_EQ(keepsakeOf("1", 11).seats(), "SEATS 12 TO 22");
}

TEST(KeepsakeReading, KeepsOnlyRatingsOfThePeopleAndClampsStars)
{
    // Of the six people only ids 1 and "2" are usable; a zero, missing or non-numeric id and a
    // bare number are dropped. Stars are clamped into 0 to 5, so 7 becomes 5 and -1 becomes 0,
    // while user 9's rating goes because that user is not among the people.
    const Json o = Json::parse(R"({
        "id": "n1", "kind": "watch_party", "title": {"id": 1, "name": "Heat"},
        "started_at": "2025-03-08T20:15:00Z", "theme": "", "circle": {"id": 3, "name": "Club"},
        "episode": {"id": 9, "season_number": 1, "episode_number": 4, "name": "Pilot"},
        "people": [{"id": 1, "display_name": "Ada"}, {"id": "2", "display_name": "Sam"},
                   {"id": 0}, {"display_name": "no id"}, {"id": "x"}, 7],
        "ratings": [{"user": {"id": 1}, "stars": 7}, {"user": {"id": 2}, "stars": -1},
                    {"user": {"id": 2}, "stars": "4"}, {"user": {"id": 9}, "stars": 3},
                    {"stars": 2}, "odd"]})");
    const auto k = Keepsake::fromJson(o);
    ASSERT_TRUE(k);
    EXPECT_TRUE(k->watchParty());
    ASSERT_EQ(k->people.size(), 2);
    EXPECT_EQ(k->people[1].id, 2);
    ASSERT_EQ(k->ratings.size(), 2);
    EXPECT_EQ(k->ratings[0].stars, 5.0);
    EXPECT_EQ(k->ratings[1].stars, 0.0);
    // An empty theme text reads as no theme.
    EXPECT_FALSE(k->theme);
    EXPECT_EQ(k->circleName.value_or(QString()), "Club");
    ASSERT_TRUE(k->episode);
    EXPECT_EQ(k->episode->code(), "S01E04");

    // Without people, everyone's rating stays.
    Json alone = o;
    // With the list gone there is nobody to match against, so user 9's rating joins the two kept
    // before.
    alone.erase("people");
    EXPECT_EQ(Keepsake::fromJson(alone)->ratings.size(), 3);
}

TEST(KeepsakeReading, SkipsBrokenEntriesAndReadsTheRestOfThePage)
{
    // Three of the eight items survive: the others lack a title, a usable start time or an id, or
    // are no object at all. The years accept numeric text, cut 2023.7 down to 2023, and drop the
    // repeated 2025, the 1899 and whatever is not a number.
    const Json page = Json::parse(R"({
        "items": [
          {"id": 1, "title": {"id": 1, "name": "Old"}, "started_at": "2025-01-02T20:00:00Z"},
          {"id": 2, "started_at": "2025-02-02T20:00:00Z"},
          {"id": 3, "title": {"id": 1}, "started_at": "last tuesday"},
          {"id": 4, "title": {"id": 1}, "started_at": 1700000000},
          {"id": null, "title": {"id": 1}, "started_at": "2025-02-02T20:00:00Z"},
          {"id": 6, "title": {"id": 1, "name": "New"}, "started_at": "2025-06-02T20:00:00Z"},
          {"id": 7, "title": {"id": 1, "name": "Mid"}, "started_at": "2025-04-02T20:00:00Z"},
          "junk"],
        "years": [2025, "2024", 2025, 1899, "x", null, 2023.7]})");
    const KeepsakePage p = KeepsakePage::fromJson(page);
    ASSERT_EQ(p.items.size(), 3);
    // Items come out newest first whatever their order in the page: June, April, January.
    EXPECT_EQ(p.items[0].id, "6");
    EXPECT_EQ(p.items[2].id, "1");
    EXPECT_EQ(p.years, (QList<qint64>{2025, 2024, 2023}));
    // Numbers run the other way from the list, so the oldest night of the year is 1.
    EXPECT_EQ(p.numberOf(p.items[2]), 1);
    EXPECT_EQ(p.numberOf(p.items[1]), 2);
    EXPECT_EQ(p.numberOf(p.items[0]), 3);
    // A keepsake that is not on the page gets 1.
    EXPECT_EQ(p.numberOf(keepsakeOf("elsewhere")), 1);

    // Fields of the wrong type, or a page that is no object, read as empty lists.
    EXPECT_TRUE(
        KeepsakePage::fromJson(Json::parse(R"({"items": 3, "years": "2025"})")).years.isEmpty());
    EXPECT_TRUE(KeepsakePage::fromJson(Json::array()).items.isEmpty());
}

TEST(KeepsakeMonths, GroupAndNumberByLocalTimeEastOfUtc)
{
    // Set before the page is read, so reading, grouping and numbering all see the same zone. "a"
    // at 23:30 UTC becomes 01:30 on January 1, 2026 and so moves into another month and year.
    const ScopedTz tz("UTC-02:00"); // POSIX: two hours east of UTC
    const Json page = Json::parse(R"({"items": [
        {"id": "a", "title": {"id": 1}, "started_at": "2025-12-31T23:30:00Z"},
        {"id": "b", "title": {"id": 1}, "started_at": "2026-01-01T00:30:00Z"},
        {"id": "c", "title": {"id": 1}, "started_at": "2025-12-20T12:00:00Z"},
        {"id": "d", "title": {"id": 1}, "started_at": "2025-11-20T12:00:00Z"}]})");
    const KeepsakePage p = KeepsakePage::fromJson(page);
    const auto months = keepsakes::groupByMonth(p.items);
    ASSERT_EQ(months.size(), 3);
    EXPECT_EQ(months[0].year, 2026);
    EXPECT_EQ(months[0].month, 1);
    ASSERT_EQ(months[0].items.size(), 2);
    EXPECT_EQ(months[0].items[0].id, "b");
    EXPECT_EQ(months[1].month, 12);
    EXPECT_EQ(months[2].month, 11);
    // Both January nights count in 2026; December's stays alone in 2025.
    EXPECT_EQ(p.numberOf(months[0].items[0]), 2);
    // "a" started an hour before "b", so it is the first night of 2026.
    EXPECT_EQ(p.numberOf(months[0].items[1]), 1);
    // Numbering is per year, not per month: November's "d" is the first of 2025 and "c" the
    // second.
    EXPECT_EQ(p.numberOf(months[1].items[0]), 2);
}

} // namespace
} // namespace ombla::test
