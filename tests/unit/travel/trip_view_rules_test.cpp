// What the trip views and the travel box cards say: the meter's shares and
// its reasons for drawing no bar, each packing case with the copy-error
// line after it, a paired box's facts and packing lines, the pick tiles'
// second line and the quota dialog's prefill.
#include "core/format.h"
#include "travel/trip_meter_rules.h"
#include "ui/travel/trip_view_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// A decimal GB, while formatBytes counts in steps of 1024. Where a size text is expected from this
// constant, it is built with formatBytes or is "0 B".
constexpr qint64 kGb = 1'000'000'000;
// A fixed local time passed in as "now", so that the "ago" and "done around" texts don't depend on
// when the test runs.
const QDateTime kNow(QDate(2026, 7, 1), QTime(14, 0));

models::Trip tripOf(Json j)
{
    return models::Trip::fromJson(j);
}

// Accepted is the default standing because only accepted members get a share of the meter. A quota
// of 0 stands for no limit.
Json member(int id, const char* name, qint64 used, qint64 quota, const char* status = "accepted")
{
    return Json{{"user", {{"id", id}, {"display_name", name}}},
                {"status", status},
                {"used_bytes", used},
                {"quota_bytes", quota}};
}

TEST(TripViewRules, MeterWithoutAKnownSize)
{
    // Without a known size there are no shares to draw, and the reason depends on whether the trip
    // has a box: first none, then one that has not reported.
    const auto noBox = meterView(tripOf(Json{{"meter", {{"known", false}}}}), Qt::red);
    EXPECT_EQ(noBox.unknownLine, "Pick a box for this trip to see how much fits.");
    EXPECT_TRUE(noBox.shares.isEmpty());
    const auto withBox = meterView(
        tripOf(Json{{"box", {{"id", 1}, {"name", "B"}}}, {"meter", {{"known", false}}}}), Qt::red);
    EXPECT_EQ(withBox.unknownLine, "The box hasn't said how much space it has yet. It does "
                                   "within a minute of being on.");
}

TEST(TripViewRules, MeterShares)
{
    // Each of the eight uses 1 GB. Number 1 has a limit of half that, the rest have none, and
    // number 2 has no name. The invited one at the end must not get a share.
    Json members = Json::array();
    for (int i = 0; i < 8; ++i)
        members.push_back(member(10 + i, i == 2 ? "" : "P", kGb, i == 1 ? kGb / 2 : 0));
    members.push_back(member(99, "Invited", kGb, 0, "invited"));
    const QColor accent = QColor::fromRgba(0xFF123456);
    const auto v = meterView(tripOf(Json{{"meter",
                                          {{"known", true},
                                           {"capacity_bytes", 0},
                                           {"used_bytes", 5 * kGb},
                                           {"family_used_bytes", 2 * kGb},
                                           {"family_quota_bytes", kGb}}},
                                         {"members", members}}),
                             accent);
    EXPECT_FALSE(v.unknownLine);
    // ASSERT and not EXPECT, since the lines below index into the list and would read past its end
    // if it were shorter.
    ASSERT_EQ(v.shares.size(), 9) << "the family and the eight who accepted";
    // The family comes first and takes the accent colour, so traveller i sits at shares[i + 1]. It
    // is over because 2 GB are used of a quota of 1.
    EXPECT_EQ(v.shares[0], (MeterShare{accent, "Family picks", 2 * kGb, kGb}));
    EXPECT_TRUE(v.shares[0].over());
    // This is traveller 1, with 1 GB used against a limit of half a GB.
    EXPECT_TRUE(v.shares[2].over()) << "a traveller above a limit that is set";
    EXPECT_FALSE(v.shares[1].over()) << "a limit of 0 is none";
    EXPECT_EQ(v.shares[3].label, "Someone");
    // Traveller 7 gets the colour of traveller 0, as the palette has seven entries.
    EXPECT_EQ(v.shares[8].colour, v.shares[1].colour) << "the eighth traveller starts again";
    // A capacity of 0: nothing left and no estimate.
    EXPECT_EQ(v.capacity, "0 B");
    EXPECT_EQ(v.leftLine, "0 B left");

    // Used above the capacity leaves nothing, whatever the average.
    const auto full = meterView(tripOf(Json{{"meter",
                                             {{"known", true},
                                              {"capacity_bytes", 4 * kGb},
                                              {"used_bytes", 6 * kGb},
                                              {"avg_title_bytes", kGb}}}}),
                                accent);
    EXPECT_EQ(full.leftLine, "0 B left");
    // The used figure is not capped at the capacity: it still says 6 GB on a box of 4, though the
    // left line stops at zero.
    EXPECT_EQ(full.used, formatBytes(6.0 * kGb));
}

TEST(TripViewRules, PackingCases)
{
    const Json box{{"id", 1}, {"name", "Blue"}, {"online", true}};
    // The box and the pack are passed separately, so the same pack can be tried with the box
    // online and offline.
    const auto pack = [&](Json p, Json b) {
        return packView(tripOf(Json{{"box", b}, {"pack", p}}), kNow);
    };
    // A pack with status_at counts as reported. Without it the view says the box hasn't checked
    // in, even if the counts look complete.
    const Json at = "2026-07-01T12:00:00Z";
    struct Case
    {
        const char* name;
        Json pack;
        Json box;
        PackView::Kind kind;
        QString line;
        QString hint;
    };
    const Json offline{{"id", 1}, {"name", "Blue"}, {"online", false}};
    // File counts decide between copying and packed, and byte counts only fill in the text. The
    // offline case has no byte total and reads "0 B of 0 B", yet it is still Copying with 0 of 2
    // files done. The packed case has no bytes_done and is Packed with 1 of 1. An eta_s of 0 adds
    // no "done around" part.
    const Case cases[] = {
        {"never reported, whatever its counts",
         Json{{"files_done", 3}, {"files_total", 3}, {"bytes_total", 10}}, box,
         PackView::Kind::NeverReported,
         "The box hasn't checked in yet. Turn it on at home and it starts packing.", ""},
        {"nothing picked", Json{{"status_at", at}, {"files_total", 0}}, box,
         PackView::Kind::Nothing, "Nothing to pack yet. Add some picks.", ""},
        {"copying",
         Json{{"status_at", at},
              {"state", "copying"},
              {"files_done", 1},
              {"files_total", 4},
              {"bytes_done", 1024},
              {"bytes_total", 4096}},
         box, PackView::Kind::Copying, "1.0 KB of 4.0 KB on the box",
         "Copying over your home network"},
        {"waiting at home",
         Json{{"status_at", at},
              {"files_done", 0},
              {"files_total", 2},
              {"bytes_total", 10},
              {"eta_s", 0}},
         box, PackView::Kind::Copying, "0 B of 10 B on the box",
         "Waiting to copy. It copies while it is at home."},
        {"away", Json{{"status_at", at}, {"files_done", 0}, {"files_total", 2}}, offline,
         PackView::Kind::Copying, "0 B of 0 B on the box",
         "Paused while the box is away from home"},
        {"all packed, one file",
         Json{{"status_at", at}, {"files_done", 1}, {"files_total", 1}, {"bytes_total", 2048}}, box,
         PackView::Kind::Packed, "All packed: 1 file, 2.0 KB", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PackView v = pack(c.pack, c.box);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.line, c.line);
        EXPECT_EQ(v.hint, c.hint);
        EXPECT_EQ(v.errorLine, "");
    }
    // Progress is measured in bytes, so 1 of 4 files done still gives 0 here. The missing total
    // must not end up as a divisor.
    EXPECT_EQ(pack(Json{{"status_at", at}, {"files_total", 4}, {"files_done", 1}}, box).fraction, 0)
        << "no byte total";

    // Neither this pack nor the next has a status_at, so the error line is filled in even for a
    // box that counts as never reported.
    const PackView away =
        pack(Json{{"files_total", 1}, {"errors", Json::array({"a", "b"})}}, offline);
    EXPECT_EQ(away.seen, "Seen never");
    EXPECT_EQ(away.errorLine, "2 files couldn't be copied yet. The box tries again.");
    EXPECT_EQ(pack(Json{{"errors", Json::array({"a"})}}, box).errorLine,
              "1 file couldn't be copied yet. The box tries again.");
    EXPECT_EQ(pack(Json::object(), box).seen, "Online");

    // A full day from Wednesday 14:00 is the same clock time on Thursday, so the weekday has to
    // appear for the text to be clear.
    const PackView eta = pack(Json{{"status_at", at},
                                   {"files_done", 0},
                                   {"files_total", 2},
                                   {"bytes_total", 10},
                                   {"eta_s", 24 * 3600}},
                              box);
    EXPECT_EQ(eta.line, "0 B of 10 B on the box, " + *doneAround(24 * 3600, kNow));
    // The line above takes its expected text from doneAround itself, so this one checks separately
    // that the day is named.
    EXPECT_TRUE(eta.line.contains("Thu")) << eta.line.toStdString();

    // With no box in the trip, that is all there is to say, and the missing pack doesn't matter.
    const PackView none = packView(tripOf(Json::object()), kNow);
    EXPECT_EQ(none.kind, PackView::Kind::NoBox);
    EXPECT_EQ(none.line, "No box yet. The organizer picks one in the trip settings.");
}

TEST(TripViewRules, BoxCards)
{
    const auto card = [](Json j) { return boxCardView(models::PairedBox::fromJson(j), kNow); };
    const Json fp{{"emoji", "x"}, {"code", "0042"}};
    // Facts that are absent leave no gap: with no version and no free space, the code follows
    // directly. It is text, so its leading zeros stay.
    EXPECT_EQ(card(Json{{"fingerprint", fp}, {"online", false}}).facts,
              "Last seen never · code 0042");
    // kNow is local time, so it is turned into UTC before it is written as the box's last_seen.
    // Otherwise the "3 h" would shift with the machine's time zone. With no online key the box
    // counts as offline.
    const QString seen =
        card(Json{{"fingerprint", fp},
                  {"last_seen", json::str(kNow.addSecs(-3 * 3600).toUTC().toString(Qt::ISODate))}})
            .facts;
    EXPECT_EQ(seen, "Last seen 3 h ago · code 0042");
    // Every fact is present, which fixes their order. The bar stands at 1024 of 4096 bytes, a
    // quarter, and not at the 1 of 3 files.
    const auto full = card(Json{{"fingerprint", fp},
                                {"online", true},
                                {"version", "1.2.0"},
                                {"too_old", true},
                                {"status",
                                 {{"free_bytes", 2048},
                                  {"files_done", 1},
                                  {"files_total", 3},
                                  {"bytes_done", 1024},
                                  {"bytes_total", 4096}}}});
    EXPECT_EQ(full.facts, "Online · version 1.2.0 · 2.0 KB free · code 0042");
    EXPECT_TRUE(full.tooOld);
    EXPECT_TRUE(full.packing);
    EXPECT_EQ(full.packLine, "1.0 KB of 4.0 KB copied");
    EXPECT_TRUE(full.showBar);
    EXPECT_DOUBLE_EQ(full.fraction, 0.25);

    EXPECT_FALSE(card(Json{{"status", {{"files_total", 0}}}}).packing) << "nothing to pack";
    // All 3 files are done, so the line switches to the packed wording with the total size and the
    // bar goes away, even though no bytes_done was given.
    const auto packed =
        card(Json{{"status", {{"files_done", 3}, {"files_total", 3}, {"bytes_total", 4096}}}});
    EXPECT_EQ(packed.packLine, "All packed: 3 files, 4.0 KB");
    EXPECT_FALSE(packed.showBar);
}

TEST(TripViewRules, ChipsTilesAndQuota)
{
    const QColor accent = QColor::fromRgba(0xFF010203);
    EXPECT_EQ(tripStateLabel(models::TripState::away), "On the trip");
    // Packing borrows the accent passed in, while home has a fixed colour of its own that ignores
    // it.
    EXPECT_EQ(tripStateColour(models::TripState::packing, accent), accent);
    EXPECT_EQ(tripStateColour(models::TripState::home, accent), QColor::fromRgba(0xFFFF4F9A));

    // A note that is present but empty differs from no note: it hides the episode and the size.
    // Only std::nullopt lets them through.
    EXPECT_EQ(pickMeta(QString(), QStringLiteral("S01E02"), 2048), "") << "an empty note wins";
    EXPECT_EQ(pickMeta(std::nullopt, QStringLiteral("S01E02"), 2048), "S01E02 · 2.0 KB");
    // A size of 0 is left out instead of being shown as "0 B".
    EXPECT_EQ(pickMeta(std::nullopt, std::nullopt, 0), "");

    models::TripMember m;
    // The quota is set before customQuota, so the first check shows that the flag decides and not
    // the number. With the flag on, 12.4 GB is filled in as "12", without the fraction.
    m.quotaBytes = 12'400'000'000;
    EXPECT_EQ(quotaPrefill(m), "") << "an even split starts empty";
    m.customQuota = true;
    EXPECT_EQ(quotaPrefill(m), "12");
}

} // namespace
} // namespace ombla
