// Title pages completed by, or built from, this computer's downloads.

#include "services/local_title_detail.h"

#include <gtest/gtest.h>

#include <functional>

namespace ombla::test {
namespace {

// Checks how title pages take in finished downloads, with one table of cases. Fixtures give file
// snapshots for film 7 and series 9, which done() wraps as completed jobs. A case's make() passes
// them to withDownloads(), which adds them to a page from the server, or to localTitleDetail(),
// which builds a page from downloads, a card and a saved page. The loop at the end hands the
// result to the case's check().
DownloadJob done(FileSnapshot file)
{
    DownloadJob j;
    j.status = DownloadStatus::completed;
    j.file = std::move(file);
    return j;
}

// Title 7 is the id that filmPage() uses, so by default the download belongs to that page; a case
// passes 8 to get one that must be left out. The checks read these values back, so change both
// together.
FileSnapshot filmFile(qint64 mediaFileId, qint64 titleId = 7)
{
    FileSnapshot f;
    f.mediaFileId = mediaFileId;
    f.titleId = titleId;
    f.kind = QStringLiteral("movie");
    f.titleName = QStringLiteral("Heat");
    f.year = 1995;
    f.poster = QStringLiteral("/art/heat.jpg");
    f.fileName = QStringLiteral("Heat.mkv");
    f.size = 4096;
    f.etag = QStringLiteral("\"e1\"");
    f.durationS = 5400.5;
    f.qualityLabel = QStringLiteral("1080p");
    SubtitleSnapshot sub;
    sub.id = 3;
    sub.language = QStringLiteral("en");
    sub.label = QStringLiteral("English");
    sub.url = QStringLiteral("/api/subtitles/3");
    f.subtitles.push_back(sub);
    return f;
}

// A snapshot of series 9 with no episode id, so a built episode has to take its id from the file,
// and a match with a page goes by season and episode number.
FileSnapshot episodeFile(qint64 mediaFileId, std::optional<int> season, std::optional<int> number)
{
    FileSnapshot f;
    f.mediaFileId = mediaFileId;
    f.titleId = 9;
    f.kind = QStringLiteral("show");
    f.titleName = QStringLiteral("Harbor");
    f.fileName = QStringLiteral("ep.mkv");
    f.seasonNumber = season;
    f.episodeNumber = number;
    if (number)
        f.episodeName = QStringLiteral("Downloaded %1").arg(*number);
    f.still = QStringLiteral("/art/still-%1.jpg").arg(mediaFileId);
    return f;
}

// Server JSON for film 7 with its files in the order of fileIds. The video block tells a file of
// the server from one made from a download, which has none.
Json filmPage(std::vector<qint64> fileIds)
{
    Json files = Json::array();
    for (qint64 id : fileIds)
        files.push_back(Json{{"id", id},
                             {"title_id", 7},
                             {"file_name", "f.mkv"},
                             {"video", {{"codec", "h264"}, {"width", 1920}, {"height", 1080}}}});
    return Json{{"id", 7}, {"kind", "movie"}, {"name", "Heat"}, {"files", files}};
}

std::vector<qint64> seasonNumbers(const models::TitleDetail& d)
{
    std::vector<qint64> out;
    for (const auto& s : d.seasons)
        out.push_back(s.seasonNumber);
    return out;
}

// make returns an optional because localTitleDetail() may have nothing to build from. check
// returns void, which gtest's ASSERT_ macros need in the function that uses them; in make use the
// EXPECT_ macros.
struct Case
{
    const char* name;
    std::function<std::optional<models::TitleDetail>()> make;
    std::function<void(const std::optional<models::TitleDetail>&)> check;
};

TEST(LocalTitleDetail, EdgeCases)
{
    const Case cases[] = {
        {"a page that lists the downloaded file is returned as it is",
         [] {
             const auto page = models::TitleDetail::fromJson(filmPage({11, 12}));
             // File 12 is already on the page and file 99 belongs to title 8, so neither adds
             // anything.
             const auto merged = withDownloads(page, {done(filmFile(12)), done(filmFile(99, 8))});
             EXPECT_EQ(merged, page);
             return merged;
         },
         [](const auto& d) { EXPECT_EQ(d->files.size(), 2); }},
        {"a film file gone from the server's page is added at the end",
         [] {
             return withDownloads(models::TitleDetail::fromJson(filmPage({11})),
                                  {done(filmFile(12))});
         },
         [](const auto& d) {
             ASSERT_EQ(d->files.size(), 2);
             const models::MediaFile& f = d->files[1];
             EXPECT_EQ(f.id, 12);
             EXPECT_EQ(f.qualityLabel, QStringLiteral("1080p"));
             EXPECT_EQ(f.durationS, 5400.5);
             EXPECT_EQ(f.etag, QStringLiteral("\"e1\""));
             EXPECT_FALSE(f.video) << "a download keeps no video description";
             ASSERT_EQ(f.subtitles.size(), 1);
             EXPECT_EQ(f.subtitles[0].mediaFileId, 12);
             EXPECT_EQ(f.subtitles[0].url, QStringLiteral("/api/subtitles/3"));
             EXPECT_EQ(d->primaryFile()->id, 11) << "the server's file keeps its place";
             EXPECT_FALSE(d->card.unavailableOnServer());
         }},
        {"offline series: a season per downloaded season, named and numbered",
         [] {
             // Season 3 is passed before season 1, so the order in the check comes from sorting
             // and not from the input.
             return localTitleDetail(9, std::nullopt,
                                     {done(episodeFile(31, 3, 1)), done(episodeFile(12, 1, 2))},
                                     false, std::nullopt);
         },
         [](const auto& d) {
             ASSERT_TRUE(d);
             EXPECT_EQ(d->name(), QStringLiteral("Harbor"));
             EXPECT_TRUE(d->isShow());
             EXPECT_EQ(seasonNumbers(*d), (std::vector<qint64>{1, 3}));
             EXPECT_EQ(d->seasons[0].name, QStringLiteral("Season 1"));
             // A season made up from downloads has no server id and gets a negative one: season 1
             // gives -2 and season 3 gives -4, which fits -(number + 1).
             EXPECT_EQ(d->seasons[0].id, -2);
             EXPECT_EQ(d->seasons[1].id, -4);
             for (const auto& s : d->raw["seasons"])
                 EXPECT_EQ(s["episode_count"], 1);
             ASSERT_EQ(d->seasons[1].episodes.size(), 1);
             const models::Episode& e = d->seasons[1].episodes[0];
             EXPECT_EQ(e.id, -31) << "no episode id: the negated file id";
             EXPECT_EQ(e.name, QStringLiteral("Downloaded 1"));
             EXPECT_EQ(e.file->id, 31);
             EXPECT_EQ(e.still, QStringLiteral("/art/still-31.jpg"));
             EXPECT_FALSE(d->card.unavailableOnServer());
         }},
        {"specials come after the numbered seasons; an unnumbered episode is 0",
         [] {
             // Season 0 is passed first and has to end up last. In season 2 the unnumbered file 3
             // is passed after episode 5 but sorts before it, because it counts as number 0.
             return localTitleDetail(9, std::nullopt,
                                     {done(episodeFile(1, 0, 4)), done(episodeFile(2, 2, 5)),
                                      done(episodeFile(3, 2, std::nullopt))},
                                     false, std::nullopt);
         },
         [](const auto& d) {
             EXPECT_EQ(seasonNumbers(*d), (std::vector<qint64>{2, 0}));
             EXPECT_EQ(d->seasons[1].name, QStringLiteral("Specials"));
             ASSERT_EQ(d->seasons[0].episodes.size(), 2);
             EXPECT_EQ(d->seasons[0].episodes[0].name, QStringLiteral("Episode "));
             EXPECT_EQ(d->seasons[0].episodes[0].episodeNumber, 0);
             EXPECT_EQ(d->seasons[0].episodes[1].file->id, 2);
         }},
        {"an episode the page lists with another file keeps its words and takes the download",
         [] {
             // Episode 2 is listed before episode 1 to show the sorting, and holds file 77, which
             // the download's file 12 is to replace. Episode 1 has no file and must stay on the
             // page all the same.
             const Json episodes = Json::array(
                 {Json{{"id", 402},
                       {"season_number", 1},
                       {"episode_number", 2},
                       {"name", "Pilot Two"},
                       {"overview", "On the page"},
                       {"still", "/art/page.jpg"},
                       {"file", Json{{"id", 77}}}},
                  Json{{"id", 401}, {"season_number", 1}, {"episode_number", 1}, {"name", "One"}}});
             const Json page{{"id", 9},
                             {"kind", "show"},
                             {"name", "Harbor"},
                             {"seasons", Json::array({Json{{"id", 40},
                                                           {"season_number", 1},
                                                           {"name", "First"},
                                                           {"episodes", episodes}}})}};
             return withDownloads(models::TitleDetail::fromJson(page),
                                  {done(episodeFile(12, 1, 2))});
         },
         [](const auto& d) {
             ASSERT_EQ(d->seasons.size(), 1);
             const auto& eps = d->seasons[0].episodes;
             ASSERT_EQ(eps.size(), 2);
             EXPECT_EQ(eps[0].episodeNumber, 1) << "episodes sorted by number";
             // Id, name, overview and still come from the page, although the download brings a
             // name and a still of its own; the file changes from 77 to 12.
             EXPECT_EQ(eps[1].id, 402);
             EXPECT_EQ(eps[1].name, QStringLiteral("Pilot Two"));
             EXPECT_EQ(eps[1].overview, QStringLiteral("On the page"));
             EXPECT_EQ(eps[1].still, QStringLiteral("/art/page.jpg"));
             EXPECT_EQ(eps[1].file->id, 12);
             EXPECT_EQ(d->seasons[0].name, QStringLiteral("First"));
             // The page JSON gave no episode_count. The 2 is the merged list, where the download
             // filled an existing episode and added none.
             EXPECT_EQ(d->raw["seasons"][0]["episode_count"], 2);
         }},
        {"the server answered with an error: unavailable on the server",
         [] { return localTitleDetail(7, std::nullopt, {done(filmFile(12))}, true, std::nullopt); },
         [](const auto& d) {
             EXPECT_TRUE(d->card.unavailableOnServer());
             ASSERT_EQ(d->files.size(), 1);
             EXPECT_EQ(d->card.poster, QStringLiteral("/art/heat.jpg"));
             EXPECT_EQ(d->card.year, 1995);
         }},
        {"the saved page wins over the snapshot card, which wins over the download",
         [] {
             // The sources overlap on purpose. All three have a name, so the saved one wins; the
             // saved page lacks an overview and genres, so the card's show; neither gives a kind,
             // so the download's is used.
             models::TitleCard card =
                 models::TitleCard::fromJson(Json{{"id", 7},
                                                  {"name", "Heat (card)"},
                                                  {"overview", "From the card"},
                                                  {"genres", Json::array({"Crime"})}});
             const auto saved = models::TitleDetail::fromJson(
                 Json{{"id", 7}, {"name", "Heat (saved)"}, {"tagline", "Saved line"}});
             return localTitleDetail(7, card, {done(filmFile(12))}, false, saved);
         },
         [](const auto& d) {
             EXPECT_EQ(d->name(), QStringLiteral("Heat (saved)"));
             EXPECT_EQ(d->card.overview, QStringLiteral("From the card"));
             EXPECT_EQ(d->card.genres, QStringList{QStringLiteral("Crime")});
             EXPECT_EQ(d->tagline, QStringLiteral("Saved line"));
             EXPECT_EQ(d->card.kind, QStringLiteral("movie"));
             ASSERT_EQ(d->files.size(), 1);
         }},
        {"no download of the title: nothing to build from",
         [] {
             // The one download is of title 8 while title 7 is asked for. Even with the server
             // error flag set, the result is empty and not a bare page.
             return localTitleDetail(7, std::nullopt, {done(filmFile(12, 8))}, true, std::nullopt);
         },
         [](const auto& d) { EXPECT_FALSE(d); }},
        {"a page whose lists are not lists still gets the download",
         [] {
             // With seasons null there is nothing to merge into, so a new season has to be made
             // for the download.
             const Json page{{"id", 9}, {"kind", "show"}, {"name", "Harbor"}, {"seasons", nullptr}};
             return withDownloads(models::TitleDetail::fromJson(page),
                                  {done(episodeFile(12, 1, 2))});
         },
         [](const auto& d) {
             ASSERT_EQ(d->seasons.size(), 1);
             EXPECT_EQ(d->seasons[0].episodes[0].file->id, 12);
         }},
    };
    // make() runs inside the loop, so a failure in it also carries the case's name. An ASSERT_
    // that fails in check() leaves that lambda, and the loop goes on with the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(c.make());
    }
}

} // namespace
} // namespace ombla::test
