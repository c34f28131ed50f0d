// The overview's lines, the media-share health card's wording, the
// requests page's lists and the pickers' rows.
#include "ui/admin/admin_overview_rules.h"
#include "ui/admin/admin_request_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

using models::AdminOverview;

// Joins label and value so that one list comparison checks the text, the number and the order of
// the tiles.
QStringList labels(const QList<OverviewTile>& tiles)
{
    QStringList out;
    for (const auto& t : tiles)
        out << t.label + u'=' + t.value;
    return out;
}

TEST(AdminOverviewRules, HeaderAndTiles)
{
    // The version is left out when neither argument has one. The second argument is just a
    // fallback: with 1.4.0 and 1.5.0 both given, the first is shown.
    EXPECT_EQ(overviewSubtitle(std::nullopt, std::nullopt), "Server is up");
    EXPECT_EQ(overviewSubtitle(std::nullopt, QString("1.5.0")), "Server is up · version 1.5.0");
    EXPECT_EQ(overviewSubtitle(QString("1.4.0"), QString("1.5.0")), "Server is up · version 1.4.0");

    auto o = AdminOverview::fromJson(
        {{"library", {{"movies", 4}, {"shows", 2}, {"episodes", 9}, {"total_bytes", 1536}}},
         {"requests_open", 1}});
    EXPECT_EQ(labels(overviewTiles(o)), (QStringList{"Movies=4", "Shows=2", "Episodes=9",
                                                     "Library size=1.5 KB", "Open requests=1"}));
    // The overview above carries no unmatched count and gets five tiles; a count of 3 adds a sixth
    // at the end.
    o.unmatched = 3;
    EXPECT_EQ(labels(overviewTiles(o)).last(), "Unmatched=3");
}

TEST(AdminOverviewRules, ScanLine)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        const char* name;
        Json scan;
        QString line;
    };
    // The state decides which facts count. A running scan shows its progress, and an error hides
    // the counts, so the 2 added in the last row don't appear. The ISO text drops the
    // milliseconds, which can only make the finished scan slightly older than 600 s, so the age
    // still cuts down to 10 min.
    const Case cases[] = {
        {"running",
         {{"running", true}, {"phase", "Probing"}, {"done", 40}, {"total", 120}},
         "Probing · 40 of 120"},
        {"never scanned", Json::object(), "Last scan never · 0 added, 0 updated, 0 removed"},
        {"finished",
         {{"last_finished", now.addSecs(-600).toUTC().toString(Qt::ISODate).toStdString()},
          {"added", 2},
          {"updated", 1},
          {"removed", 3}},
         "Last scan 10 min ago · 2 added, 1 updated, 3 removed"},
        {"failed",
         {{"last_error", "The share went away."}, {"added", 2}},
         "The last scan failed: The share went away."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanLine(models::ScanStatus::fromJson(c.scan), now), c.line);
    }
}

TEST(AdminOverviewRules, DownloadsPlayingAndDevices)
{
    // A total of 0 bytes must not be divided by, so the share reads 0%. Without a speed the
    // separator stays, with nothing after it. With no display name, the username stands for the
    // user.
    const auto stalled = models::AdminDownload::fromJson(
        {{"user", {{"username", "sam"}}}, {"title", {{"name", "Dark"}}}, {"bytes_total", 0}});
    EXPECT_EQ(overviewDownloadTitle(stalled), "sam · Dark");
    EXPECT_EQ(overviewDownloadTail(stalled), "0% · ");
    // The percentage is rounded, not cut: 2560 of 10000 is 25.6 and shows as 26%.
    const auto moving = models::AdminDownload::fromJson(
        {{"bytes_done", 2560}, {"bytes_total", 10000}, {"speed_bps", 1048576}});
    EXPECT_EQ(overviewDownloadTail(moving), "26% · 1.0 MB/s");

    const Json show{{"user", {{"display_name", "Ada"}}},
                    {"name", "Den TV"},
                    {"now_playing",
                     {{"title", {{"name", "Dark"}}},
                      {"episode", {{"season_number", 1}, {"episode_number", 2}}}}}};
    // A copy of the same playing device, differing in the removed flag alone, so any difference in
    // the result comes from that flag.
    Json removed = show;
    removed["removed"] = true;
    // Without a now_playing list of its own, the overview builds the lines from what its devices
    // play. The removed device plays the same episode but gives no second line.
    auto o = AdminOverview::fromJson({{"devices", {show, removed}}});
    EXPECT_EQ(nowPlayingLines(o), QStringList{"Ada is watching Dark S01E02 on Den TV"});
    // Once the overview has its own now_playing list, the devices are not consulted: Ada's device
    // is still playing, yet gets no line. An entry without a device name drops the "on" part.
    o = AdminOverview::fromJson(
        {{"devices", {show}},
         {"now_playing",
          {{{"user", {{"username", "sam"}}}, {"title", {{"name", "Up"}}}, {"device_name", "Tab"}},
           {{"user", {{"username", "gus"}}}, {"title", {{"name", "Up"}}}}}}});
    EXPECT_EQ(nowPlayingLines(o), (QStringList{"sam is watching Up on Tab", "gus is watching Up"}));
    EXPECT_TRUE(nowPlayingLines(AdminOverview::fromJson(Json::object())).isEmpty());

    // Of the three devices, one is online, one is online but removed, and one has no online flag.
    // Just the first counts.
    Json online = show;
    online["online"] = true;
    Json removedOnline = removed;
    removedOnline["online"] = true;
    EXPECT_EQ(
        overviewDevicesTitle(AdminOverview::fromJson({{"devices", {online, removedOnline, show}}})),
        "Devices (1 online)");
}

TEST(AdminOverviewRules, Checklist)
{
    EXPECT_EQ(checklistAction("first_scan")->action, "scan");
    EXPECT_EQ(checklistAction("invites")->label, "Invite");
    EXPECT_EQ(*checklistAction("smtp"), (ChecklistAction{"Set up", "integrations"}));
    for (const char* key : {"tmdb_key", "omdb_key", "opensubtitles_key"})
        EXPECT_EQ(*checklistAction(key), (ChecklistAction{"Add key", "settings"})) << key;
    // A key with no action of its own gives an empty result, so callers have to check before using
    // it.
    EXPECT_FALSE(checklistAction("backup"));

    using models::SetupChecklist;
    // The checklist hides when there is none, when its items are all done, and when it is marked
    // done as a whole, even with an item still open.
    EXPECT_FALSE(checklistShown(std::nullopt));
    EXPECT_FALSE(
        checklistShown(SetupChecklist::fromJson({{"items", {{{"id", "a"}, {"done", true}}}}})));
    EXPECT_FALSE(
        checklistShown(SetupChecklist::fromJson({{"items", {{{"id", "a"}}}}, {"done", true}})));
    EXPECT_TRUE(checklistShown(SetupChecklist::fromJson({{"items", {{{"id", "a"}}}}})));
}

TEST(AdminOverviewRules, ShareHealth)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        const char* name;
        Json health;
        bool shown;
        QString title;
        QString summary;
    };
    // Whether the card shows depends on the state: the healthy row has 4 unreadable files and
    // stays hidden. The state also picks the title. The summary joins the counts that aren't zero
    // in a fixed order and ends with the time of the check, but that time alone, as in the "no
    // counts" row, gives no summary.
    const Case cases[] = {
        {"healthy with counts", {{"state", "healthy"}, {"unreadable", 4}}, false, "", ""},
        {"one held removal",
         {{"state", "removals_held"}, {"held_removal", 1}},
         true,
         "Files disappeared",
         "1 removal waiting for you"},
        {"two folders offline",
         {{"state", "unhealthy"}, {"offline_roots", 2}},
         true,
         "The media share looks unhealthy",
         "2 media folders offline"},
        {"no counts",
         {{"state", "unhealthy"}, {"checked_at", "2026-01-01T00:00:00Z"}},
         true,
         "The media share looks unhealthy",
         ""},
        {"every count, singular and plural",
         {{"state", "unhealthy"},
          {"offline_roots", 1},
          {"unreadable", 1},
          {"unreadable_dirs", 2},
          {"held_removal", 3},
          {"pending_removal", 1},
          {"checked_at", now.addSecs(-180).toUTC().toString(Qt::ISODate).toStdString()}},
         true,
         "The media share looks unhealthy",
         "1 media folder offline · 1 file can't be read · 2 folders can't be opened · 3 removals "
         "waiting for you · 1 missing, checking again · checked 3 min ago"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto h = models::LibraryHealth::fromJson(c.health);
        EXPECT_EQ(h.needsAttention(), c.shown);
        // A hidden card has no wording to check; the empty strings in its row are fillers, not
        // expected results.
        if (!c.shown)
            continue;
        EXPECT_EQ(shareHealthTitle(h), c.title);
        EXPECT_EQ(shareHealthSummary(h, now), c.summary);
    }
    // The seven paths are split 3 and 4 over two roots. Examples are gathered in root order and
    // stop at five, so all three of the first root and the first two of the second remain.
    Json seven = Json::array();
    for (int i = 1; i <= 7; ++i)
        seven.push_back("/media/" + std::to_string(i));
    const auto h =
        models::LibraryHealth::fromJson({{"roots",
                                          {{{"examples", Json(seven.begin(), seven.begin() + 3)}},
                                           {{"examples", Json(seven.begin() + 3, seven.end())}}}}});
    EXPECT_EQ(h.examples,
              (QStringList{"/media/1", "/media/2", "/media/3", "/media/4", "/media/5"}));
    EXPECT_EQ(acceptRemovalsMessage(1),
              "1 file will be removed from the library now. Do this only if they were deleted on "
              "purpose; if the share just dropped, remount it and rescan instead. Files that can't "
              "be read are never removed.");
    // The longer text is compared in full above for one file, so here just the number and the
    // plural matter.
    EXPECT_TRUE(acceptRemovalsMessage(2).startsWith("2 files will be removed"));
}

// Adds no default values, unlike a filled base, so that a field left out of a case really is
// absent and its fallback is tried.
models::MediaRequest request(Json fields)
{
    return models::MediaRequest::fromJson(fields);
}

TEST(AdminRequestRules, ListsAndLines)
{
    // Twenty answered requests, half failed and half available, stand between two pending ones.
    // The split has to pick the pending ones from both ends, and keep the first twelve of the
    // others in the order given, ids 100 to 111.
    QList<models::MediaRequest> all{request({{"id", 1}, {"status", "pending"}})};
    for (int i = 0; i < 20; ++i)
        all << request({{"id", 100 + i}, {"status", i % 2 ? "failed" : "available"}});
    all << request({{"id", 2}, {"status", "pending"}});
    const auto lists = splitAdminRequests(all);
    ASSERT_EQ(lists.pending.size(), 2);
    EXPECT_EQ(lists.pending[1].id, 2);
    ASSERT_EQ(lists.recent.size(), 12);
    EXPECT_EQ(lists.recent.first().id, 100);
    EXPECT_EQ(lists.recent.last().id, 111);

    EXPECT_EQ(adminRequestsSubtitle(0), "Nothing waiting for you.");
    EXPECT_EQ(adminRequestsSubtitle(2), "2 waiting for an answer");

    struct Case
    {
        const char* name;
        Json fields;
        QString title;
        QString asked;
        QString recent;
    };
    const Case cases[] = {
        {"no user, no year", {{"name", "Dune"}}, "Dune", "Someone asked", "Someone · pending"},
        {"a show's seasons",
         {{"name", "Dark"},
          {"kind", "show"},
          {"year", 2017},
          {"seasons", {3, 1}},
          {"user", {{"username", "sam"}}},
          {"status", "partially_available"}},
         "Dark (2017)",
         "sam asked · seasons 1, 3",
         "sam · partially available"},
        {"a film never shows seasons",
         {{"name", "Up"},
          {"seasons", {1}},
          {"user", {{"display_name", "Ada"}}},
          {"status", "downloading"}},
         "Up",
         "Ada asked",
         "Ada · downloading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = request(c.fields);
        EXPECT_EQ(adminRequestTitle(r), c.title);
        EXPECT_EQ(adminRequestAsked(r), c.asked);
        EXPECT_EQ(adminRequestRecentLine(r), c.recent);
    }
}

TEST(AdminRequestRules, PickerRows)
{
    auto card = [](Json f) { return models::TitleCard::fromJson(f); };
    EXPECT_EQ(titlePickerMeta(card({{"kind", "show"}, {"year", 2019}})), "2019 · Show");
    EXPECT_EQ(titlePickerMeta(card({{"kind", "movie"}})), "Movie");
    // A kind that is neither show nor movie is labelled as a movie.
    EXPECT_EQ(titlePickerMeta(card({{"kind", "special"}, {"year", 2001}})), "2001 · Movie");

    // Three episodes give two rows, because episode 3 has no file to pick. Season 100 and episode
    // 101 check that the numbers are padded to two digits but not shortened to them.
    const auto series = models::TitleDetail::fromJson(
        {{"id", 5},
         {"kind", "show"},
         {"seasons",
          {{{"season_number", 1},
            {"episodes",
             {{{"season_number", 1},
               {"episode_number", 2},
               {"name", "Two"},
               {"file", {{"id", 12}}}},
              {{"season_number", 1}, {"episode_number", 3}, {"name", "Three"}}}}},
           {{"season_number", 100},
            {"episodes",
             {{{"season_number", 100},
               {"episode_number", 101},
               {"name", "Far"},
               {"file", {{"id", 13}}}}}}}}}});
    const auto rows = models::labelledFiles(series);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].label, "S01E02 · Two");
    EXPECT_EQ(rows[1].label, "S100E101 · Far");
    EXPECT_FALSE(series.primaryFile()) << "a series without own files preselects nothing";

    // The rows keep the order of the files, so low.mkv comes first, while the file to preselect is
    // the one with 1080 lines, although it is listed second.
    const auto film = models::TitleDetail::fromJson(
        {{"id", 1},
         {"files",
          {{{"id", 21}, {"file_name", "low.mkv"}, {"video", {{"height", 480}}}},
           {{"id", 22}, {"file_name", "high.mkv"}, {"video", {{"height", 1080}}}}}}});
    EXPECT_EQ(models::labelledFiles(film)[0].label, "low.mkv");
    EXPECT_EQ(film.primaryFile()->id, 22);

    // The ids follow the order of ticking: 22, then 22 and 21, then 21 alone once 22 is unticked,
    // then 21 and 22.
    FileSelection s;
    s.set(22, true);
    s.set(21, true);
    s.set(22, false);
    s.set(22, true);
    EXPECT_EQ(s.ids(), (QList<qint64>{21, 22})) << "a re-ticked file goes last";
}

} // namespace
} // namespace ombla
