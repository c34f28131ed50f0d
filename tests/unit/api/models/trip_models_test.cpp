/*
 * Checks how trip and travel-box records are read from JSON and what is derived from them. The
 * tests pass JSON into a fromJson reader or parseTrips, then compare fields and computed values
 * such as nights, picks, bytes left and pack fraction. Reading is lenient: a wrong-typed value
 * falls back to a default, and a wrong-typed list entry is usually dropped. Dates depend on the
 * process time zone, so ScopedTz must be in place before a trip is read.
 */
#include "api/models/trip_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;
using ombla::test::ScopedTz;

namespace {

TEST(TripModel, FieldEdgeCases)
{
    const auto bare = Trip::fromJson(js("{}"));
    EXPECT_EQ(bare.familyPct, 50);
    EXPECT_EQ(bare.name, "Trip");
    EXPECT_EQ(bare.state, TripState::planning);
    EXPECT_EQ(bare.box, std::nullopt);
    EXPECT_EQ(bare.kept, std::nullopt);
    EXPECT_EQ(bare.startsOn.date(), QDate(2000, 1, 1));

    // Numbers may come quoted, so "30" reads as 30. An empty name is kept, while one of the wrong
    // type becomes "Trip". State names match by exact case, so "Away" falls back to planning.
    EXPECT_EQ(Trip::fromJson(js(R"({"family_pct":"30"})")).familyPct, 30);
    EXPECT_EQ(Trip::fromJson(js(R"({"name":""})")).name, "");
    EXPECT_EQ(Trip::fromJson(js(R"({"name":5})")).name, "Trip");
    EXPECT_EQ(Trip::fromJson(js(R"({"state":"Away"})")).state, TripState::planning);
    EXPECT_EQ(Trip::fromJson(js(R"({"state":"done"})")).state, TripState::done);

    struct KeptCase
    {
        const char* json;
        std::optional<bool> kept;
    };
    // Three-valued: just the JSON literals true and false count as an answer. Reading 1 or "yes"
    // as true would turn unknown into a decision.
    const KeptCase kept[] = {
        {"{}", std::nullopt},
        {R"({"kept":"yes"})", std::nullopt},
        {R"({"kept":1})", std::nullopt},
        {R"({"kept":false})", false},
        {R"({"kept":true})", true},
    };
    for (const auto& c : kept)
        EXPECT_EQ(Trip::fromJson(js(c.json)).kept, c.kept) << c.json;
}

TEST(TripModel, DaysAndNights)
{
    const ScopedTz tz("UTC");
    struct Case
    {
        const char* json;
        QDate starts;
        qint64 nights;
    };
    // An unreadable start becomes 2000-01-01, so an end of 2000-01-03 gives 2 nights. A time of
    // day in the text is cut off. An end before the start is not clamped: 8 July to 1 July gives
    // -7.
    const Case cases[] = {
        {R"({"starts_on":"2024-07-01","ends_on":"2024-07-08"})", {2024, 7, 1}, 7},
        {R"({"starts_on":"20240701","ends_on":"2024-07-02T23:59:00"})", {2024, 7, 1}, 1},
        {R"({"starts_on":"soon","ends_on":"2000-01-03"})", {2000, 1, 1}, 2},
        {R"({"starts_on":7,"ends_on":"2000-01-01"})", {2000, 1, 1}, 0},
        {R"({"starts_on":"2024-07-01 x","ends_on":"2000-01-01"})", {2000, 1, 1}, 0},
        {R"({"starts_on":"2024-07-01T10:00:00+05:00","ends_on":"2024-07-02"})", {2024, 7, 1}, 1},
        {R"({"starts_on":"2024-07-08","ends_on":"2024-07-01"})", {2024, 7, 8}, -7},
    };
    for (const auto& c : cases) {
        const auto t = Trip::fromJson(js(c.json));
        EXPECT_EQ(t.startsOn.date(), c.starts) << c.json;
        EXPECT_EQ(t.startsOn.time(), QTime(0, 0)) << c.json;
        EXPECT_EQ(t.nights(), c.nights) << c.json;
    }
}

TEST(TripModel, NightsCountCalendarDaysAcrossClockChanges)
{
    struct Case
    {
        const char* zone;
        const char* starts;
        const char* ends;
        qint64 nights;
    };
    // Dividing elapsed hours by 24 would fail here: from 31 March to 1 April in the first zone is
    // 23 hours, which truncates to 0 nights instead of 1.
    const Case cases[] = {
        // Central European rules: the spring night is 23 hours long, the autumn one 25.
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-03-30", "2024-04-01", 2},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-03-31", "2024-04-01", 1},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-10-26", "2024-10-28", 2},
        // A zone whose clocks skip midnight itself on 2024-10-20.
        {"BRT3BRST,M10.3.0/0,M2.3.0/0", "2024-10-19", "2024-10-22", 3},
        {"BRT3BRST,M10.3.0/0,M2.3.0/0", "2024-10-20", "2024-10-21", 1},
        {"BRT3BRST,M10.3.0/0,M2.3.0/0", "2024-10-20T00:30", "2024-10-21", 1},
    };
    for (const auto& c : cases) {
        // Set before fromJson, because the dates are built in local time, and scoped to one pass
        // so that the next row gets its own zone.
        const ScopedTz tz(c.zone);
        Json trip = Json::object();
        trip["starts_on"] = c.starts;
        trip["ends_on"] = c.ends;
        const auto t = Trip::fromJson(trip);
        // Midnight doesn't exist on 2024-10-20 in the second zone, so a start built naively at
        // 00:00 would be an invalid time.
        EXPECT_TRUE(t.startsOn.isValid()) << c.zone << " " << c.starts;
        EXPECT_EQ(t.startsOn.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(t.nights(), c.nights) << c.zone << " " << c.starts << " " << c.ends;
    }
}

TEST(TripModel, MembersItemsAndPicks)
{
    // Member 2 has no status and is read as invited, so party() holds the accepted members 1 and
    // 4, in list order. picksOf(1) matches quoted and plain owner ids, items 10 and 12. Items 11
    // and 14, with a missing or null owner, are family picks.
    const auto t = Trip::fromJson(js(R"({
        "members": [{"user": {"id": 1, "display_name": "Ana"}, "status": "accepted"},
                    {"user": {"id": 2}},
                    {"user": {"id": 3}, "status": "declined"},
                    {"user": {"id": 4}, "status": "accepted", "quota_bytes": "100"}],
        "items": [{"id": 10, "owner_id": 1}, {"id": 11}, {"id": 12, "owner_id": "1"},
                  {"id": 13, "owner_id": 2, "episode": "S01E01"}, {"id": 14, "owner_id": null}],
        "me": {"status": "invited", "can_edit": true},
        "box": {"addrs": ["10.0.0.2", 5], "fingerprint": {"emoji": "🦊"}}
    })"));
    EXPECT_EQ(t.members[1].status, "invited");
    QList<qint64> party;
    for (const auto& m : t.party())
        party.push_back(m.user.id);
    EXPECT_EQ(party, QList<qint64>({1, 4}));
    EXPECT_EQ(t.party()[1].quotaBytes, 100);

    const auto ids = [](const QList<TripItem>& items) {
        QList<qint64> out;
        for (const auto& i : items)
            out.push_back(i.id);
        return out;
    };
    EXPECT_EQ(ids(t.picksOf(1)), QList<qint64>({10, 12}));
    EXPECT_EQ(ids(t.familyPicks()), QList<qint64>({11, 14}));
    EXPECT_EQ(t.items[3].episode, std::nullopt);
    EXPECT_TRUE(t.me.invited());
    EXPECT_TRUE(t.me.canEdit);
    ASSERT_TRUE(t.box);
    EXPECT_EQ(t.box->name, "Travel Box");
    EXPECT_EQ(t.box->addrs, QStringList({"10.0.0.2"}));
    EXPECT_EQ(t.box->fingerprint.emoji, "🦊");
    EXPECT_EQ(t.box->fingerprint.code, "");
    EXPECT_FALSE(TripMe::fromJson(js(R"({"status":"Invited"})")).invited());

    const auto trips = parseTrips(js(R"({"items":[{"id":1},"x",{"id":2}]})"));
    ASSERT_EQ(trips.size(), 2);
    EXPECT_EQ(trips[1].id, 2);
}

TEST(TripModel, MeterAndPackProgress)
{
    struct MeterCase
    {
        qint64 capacity, used, left;
    };
    // Bytes left are capacity minus used, held between 0 and capacity: 100 - 130 gives 0, and 100
    // - (-5) gives 100 rather than 105. The last row would overflow a plain signed subtraction, so
    // the bounds must be settled first.
    const MeterCase meters[] = {
        {100, 130, 0},
        {100, 30, 70},
        {100, -5, 100},
        {0, 10, 0},
        {-10, -20, 0},
        {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
         std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : meters) {
        TripMeter m;
        m.capacityBytes = c.capacity;
        m.usedBytes = c.used;
        EXPECT_EQ(m.leftBytes(), c.left) << c.capacity << " " << c.used;
    }

    struct PackCase
    {
        qint64 done, total;
        double fraction;
    };
    // A total of zero or less gives 0, which avoids a division by zero; otherwise done/total is
    // held between 0 and 1, so 150 of 100 gives 1.
    const PackCase packs[] = {{50, 0, 0}, {150, 100, 1}, {25, 100, 0.25}, {-5, 100, 0}, {5, -1, 0}};
    for (const auto& c : packs) {
        TripPack p;
        p.bytesDone = c.done;
        p.bytesTotal = c.total;
        EXPECT_DOUBLE_EQ(p.fraction(), c.fraction) << c.done << "/" << c.total;
    }
    // errors is the length of the array, whatever its entries are: three here. A plain number
    // isn't an array and yields 0, not 4.
    const auto p = TripPack::fromJson(js(R"({"errors":[{"f":1},"x",3],"eta_s":"90","state":""})"));
    EXPECT_EQ(p.errors, 3);
    EXPECT_EQ(p.etaS, 90);
    EXPECT_EQ(TripPack::fromJson(js(R"({"errors":4})")).errors, 0);
}

TEST(BoxModels, HelloPairedBoxAndSuggestions)
{
    struct HelloCase
    {
        const char* json;
        bool paired;
    };
    // Pairing is reported just for the exact string "paired"; another case, another word or the
    // boolean true reads as not paired.
    const HelloCase hellos[] = {
        {R"({"state":"paired"})", true},
        {R"({"state":"Paired"})", false},
        {R"({"state":"open"})", false},
        {R"({"state":true})", false},
        {"{}", false},
    };
    for (const auto& c : hellos)
        EXPECT_EQ(BoxHello::fromJson(js(c.json)).paired, c.paired) << c.json;
    const auto hello = BoxHello::fromJson(js(R"({"home":{"name":"Den"},"pairing_open":true})"));
    EXPECT_EQ(hello.name, "Ombla Box");
    EXPECT_EQ(hello.homeName, "Den");
    EXPECT_TRUE(hello.pairingOpen);
    EXPECT_EQ(BoxHello::fromJson(js(R"({"home":{"name":""}})")).homeName, std::nullopt);
    EXPECT_EQ(BoxHello::fromJson(js(R"({"home":"Den"})")).homeName, std::nullopt);

    // A status that isn't an object is replaced by an empty one, so pack() and freeBytes(), which
    // read from it, give their defaults. The number 4 among the trips is dropped.
    const auto plain = PairedBox::fromJson(js(R"({"status":"ok","trips":[{"id":"3","state":"away"},
        {"name":"Lake"}, 4]})"));
    EXPECT_EQ(plain.status, Json::object());
    EXPECT_EQ(plain.pack(), TripPack{});
    EXPECT_EQ(plain.freeBytes(), std::nullopt);
    EXPECT_EQ(plain.name, "Travel Box");
    ASSERT_EQ(plain.trips.size(), 2);
    EXPECT_EQ(plain.trips[0].id, 3);
    EXPECT_EQ(plain.trips[0].state, TripState::away);
    EXPECT_EQ(plain.trips[1].name, "Lake");
    EXPECT_EQ(plain.trips[1].state, TripState::planning);

    const auto busy = PairedBox::fromJson(js(
        R"({"status":{"free_bytes":"2048","bytes_done":5,"bytes_total":10,"state":"copying"}})"));
    EXPECT_EQ(busy.freeBytes(), 2048);
    EXPECT_EQ(busy.pack().state, "copying");
    EXPECT_DOUBLE_EQ(busy.pack().fraction(), 0.5);

    // Neither list yields a readable entry: our_list holds no objects and because isn't an array.
    EXPECT_TRUE(TripSuggestions::fromJson(js(R"({"our_list":[1,"x"],"because":{}})")).isEmpty());
    const auto s = TripSuggestions::fromJson(js(R"({"because":[{"media_file_id":"9",
        "title":{"id":4,"name":"Up"},"reason":"","picked":1}]})"));
    EXPECT_FALSE(s.isEmpty());
    ASSERT_EQ(s.because.size(), 1);
    EXPECT_EQ(s.because[0].mediaFileId, 9);
    EXPECT_EQ(s.because[0].title.name, "Up");
    EXPECT_FALSE(s.because[0].picked);
}

} // namespace
