// The TV title page's rules that need no view: the runtime and facts
// texts, the file the page acts on, whose watch state counts, the main
// button's text, the "More" entries and which season is shown.

#include "ui/tv/tv_title_screen.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace tv_title_cases {

using models::TitleDetail;

// Feeds small titles through the page's plain functions and compares the results in tables. The
// builders write JSON and let TitleDetail::fromJson read it, so the parsing takes part; jobs and
// watch states are filled in directly. File ids tie the data together: a download job, a watch
// state and the next-up entry each name a file, and from that the functions find the file, its
// episode and the button's text. The heights, sizes and positions are chosen so that each rule
// gives a different answer.
Json file(qint64 id, qint64 height = 720)
{
    return Json{{"id", id},
                {"size", 1000},
                {"duration_s", 600.0},
                {"video", {{"codec", "h264"}, {"width", height * 16 / 9}, {"height", height}}}};
}

// An episode without a file lacks the key altogether. Mind the order of the numbers: season, id,
// then the number within the season.
Json episode(qint64 season, qint64 id, qint64 number, std::optional<qint64> fileId)
{
    Json e{{"id", id},
           {"season_number", season},
           {"episode_number", number},
           {"name", "E" + std::to_string(number)}};
    if (fileId)
        e["file"] = file(*fileId);
    return e;
}

// Season 0 (one special with file 90), season 1 (episode 11 without a file,
// 12 with file 120) and season 2 (21 with file 210); an empty season 3.
TitleDetail series(std::optional<qint64> nextUpFile)
{
    Json j{{"id", 5}, {"kind", "show"}, {"name", "Show"}, {"season_count", 3}};
    j["seasons"] = Json::array({
        Json{{"id", 50}, {"season_number", 0}, {"episodes", Json::array({episode(0, 9, 1, 90)})}},
        Json{{"id", 51},
             {"season_number", 1},
             {"episodes", Json::array({episode(1, 11, 1, std::nullopt), episode(1, 12, 2, 120)})}},
        Json{{"id", 52}, {"season_number", 2}, {"episodes", Json::array({episode(2, 21, 1, 210)})}},
        Json{{"id", 53}, {"season_number", 3}, {"episodes", Json::array()}},
    });
    if (nextUpFile) {
        // The id 0 matches no episode on purpose: the main file must be found through
        // media_file_id, and 210 has to lead to episode 21.
        j["next_up"] = Json{{"episode", {{"id", 0}, {"season_number", 2}, {"episode_number", 1}}},
                            {"media_file_id", *nextUpFile}};
    }
    return TitleDetail::fromJson(j);
}

// The tallest file stands in the middle, so taking the first or the last would fail. Keys in extra
// are merged at the top level and replace those already there.
TitleDetail film(Json extra = Json::object())
{
    Json j{{"id", 7}, {"kind", "movie"}, {"name", "Film"}};
    j["files"] = Json::array({file(71, 720), file(72, 1080), file(73, 480)});
    j.update(extra);
    return TitleDetail::fromJson(j);
}

// The default size equals that of file(), so done counts in thousandths: 379 is 37.9 %.
DownloadJob job(qint64 fileId, DownloadStatus status, qint64 done = 0, qint64 size = 1000)
{
    DownloadJob j;
    j.id = QStringLiteral("job-%1").arg(fileId);
    j.file.mediaFileId = fileId;
    j.file.size = size;
    j.status = status;
    j.bytesDone = done;
    return j;
}

// Position and duration are in seconds; the default duration matches the 600 of file().
models::WatchState watch(qint64 fileId, double position, double duration = 600,
                         bool completed = false)
{
    models::WatchState w;
    w.mediaFileId = fileId;
    w.positionS = position;
    w.durationS = duration;
    w.completed = completed;
    return w;
}

TEST(TvTitle, RuntimeAndFacts)
{
    // Covers both sides of the hour. Whole hours drop the minutes, as in 120 to "2h", and 135 = 2
    // × 60 + 15 gives "2h 15m"; 0 still gives a text.
    const std::vector<std::pair<qint64, QString>> runtimes{
        {45, "45m"}, {59, "59m"},     {60, "1h"}, {61, "1h 1m"},
        {120, "2h"}, {135, "2h 15m"}, {0, "0m"}};
    for (const auto& [minutes, text] : runtimes)
        EXPECT_EQ(formatRuntime(minutes), text) << minutes;

    struct Case
    {
        const char* name;
        Json title;
        QString facts;
    };
    // Parts that add nothing must not leave a separator behind. The film has three genres and
    // shows two, and 7.44 becomes 7.4. The one-season row also has a runtime of 50, which must not
    // appear, because the season count takes its place.
    const std::vector<Case> cases{
        {"a film: runtime, two genres, rating with one decimal",
         Json{{"kind", "movie"},
              {"year", 2020},
              {"content_rating", "PG-13"},
              {"runtime_min", 135},
              {"genres", {"Drama", "Crime", "Comedy"}},
              {"rating", 7.44}},
         "2020  ·  PG-13  ·  2h 15m  ·  Drama, Crime  ·  7.4/10"},
        {"a rating of 0 and an empty content rating add nothing",
         Json{{"kind", "movie"}, {"year", 2020}, {"content_rating", ""}, {"rating", 0}}, "2020"},
        {"one season", Json{{"kind", "show"}, {"season_count", 1}, {"runtime_min", 50}},
         "1 season"},
        {"three seasons", Json{{"kind", "show"}, {"season_count", 3}, {"genres", {"Crime"}}},
         "3 seasons  ·  Crime"},
        {"a series without a season count falls back to its runtime",
         Json{{"kind", "show"}, {"runtime_min", 61}}, "1h 1m"},
        {"nothing at all", Json{{"kind", "movie"}}, ""},
    };
    for (const Case& c : cases) {
        // The rows leave out id and name, which do not belong to the facts; they are added here
        // before parsing.
        Json j = c.title;
        j["id"] = 1;
        j["name"] = "T";
        EXPECT_EQ(tvTitleFacts(TitleDetail::fromJson(j)), c.facts) << c.name;
    }
}

TEST(TvTitle, MainFileAndThePlayTarget)
{
    DownloadsState none;
    DownloadsState film73;
    // The completed file 73 is the shortest and 72 the tallest, still downloading, so only
    // completion can put 73 first.
    film73.jobs = {job(73, DownloadStatus::completed, 1000), job(72, DownloadStatus::downloading)};

    struct Case
    {
        const char* name;
        TitleDetail detail;
        DownloadsState downloads;
        std::optional<qint64> file;
        std::optional<qint64> episode;
    };
    // Without next-up the search starts at season 0, so the special's file 90 is chosen and not
    // 120. A next-up file that no episode has gives no result at all; it does not fall back to the
    // first episode.
    const std::vector<Case> cases{
        {"series: the next-up file's episode", series(210), none, 210, 21},
        {"series without next-up: the first episode with a file", series(std::nullopt), none, 90,
         9},
        {"series whose next-up file is in no episode: none", series(999), none, std::nullopt,
         std::nullopt},
        {"film: the tallest file", film(), none, 72, std::nullopt},
        {"film: a completed download first", film(), film73, 73, std::nullopt},
        {"film without files: none", TitleDetail::fromJson(Json{{"id", 8}, {"kind", "movie"}}),
         none, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto main = titleMainFile(c.detail, c.downloads);
        // Ids are compared as optionals, so a missing file or episode is checked like any other
        // result.
        EXPECT_EQ(main ? std::optional<qint64>(main->file.id) : std::nullopt, c.file) << c.name;
        EXPECT_EQ(main && main->episode ? std::optional<qint64>(main->episode->id) : std::nullopt,
                  c.episode)
            << c.name;
    }

    // `play` names a title's file, else an episode's; anything else none.
    const auto episodeTarget = tvTitlePlayTarget(series(std::nullopt), 120);
    // Stops the test here if either part is missing, as the next lines dereference both.
    ASSERT_TRUE(episodeTarget && episodeTarget->episode);
    EXPECT_EQ(episodeTarget->episode->id, 12);
    EXPECT_EQ(episodeTarget->episode->seasonNumber, 1);
    const auto filmTarget = tvTitlePlayTarget(film(), 73);
    ASSERT_TRUE(filmTarget);
    EXPECT_EQ(filmTarget->file.id, 73);
    EXPECT_FALSE(filmTarget->episode);
    // 12 is an episode's id in the series and 999 belongs to nothing; neither is a file of the
    // title asked.
    EXPECT_FALSE(tvTitlePlayTarget(film(), 12));
    EXPECT_FALSE(tvTitlePlayTarget(series(std::nullopt), 999));
}

TEST(TvTitle, WatchStatePrecedenceAndTheMainButton)
{
    const TitleDetail titled = film(
        Json{{"watch", {{"media_file_id", 72}, {"position_s", 300.0}, {"duration_s", 600.0}}}});
    // Season 1, episode 12, which has file 120; as the second of its season it gives the code
    // S01E02 below.
    models::Episode ep = series(std::nullopt).seasons[1].episodes[1];
    ep.watch = watch(120, 100);

    struct Case
    {
        const char* name;
        std::optional<models::WatchState> local;
        std::optional<models::Episode> episode;
        TitleDetail detail;
        std::optional<double> position;
    };
    // Each source has its own position, 42, 100 or 300, so the number tells which one was used.
    // The first two rows keep the later sources filled in to show that they are passed over.
    const std::vector<Case> cases{
        {"local first", watch(72, 42), ep, titled, 42},
        {"then the episode's own", std::nullopt, ep, titled, 100},
        {"then the title's", std::nullopt, std::nullopt, titled, 300},
        {"none", std::nullopt, std::nullopt, film(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto w = tvWatchStateOf(c.local, c.episode, c.detail);
        EXPECT_EQ(w ? std::optional<double>(w->positionS) : std::nullopt, c.position) << c.name;
    }

    // Index 1 is file 72, the one the jobs and watch states below name.
    const TitleMainFile filmMain{titled.files[1], std::nullopt};
    const TitleMainFile episodeMain{*ep.file, ep};
    struct ButtonCase
    {
        const char* name;
        // A reference, so the two TitleMainFile locals above must outlive the table.
        const TitleMainFile& main;
        bool waiting;
        std::optional<DownloadJob> job;
        std::optional<models::WatchState> watch;
        TvMainButton button;
    };
    // Waiting wins over resuming: the 37% row has a position of 120 s that could be resumed. 379
    // of 1000 bytes is 37.9 % and is cut to 37. A job that waits for the network shows no
    // percentage, although half is done. 125 s is 2:05. 20 s is too early to resume, and 590 of
    // 600 s is about 98 %, too late.
    const std::vector<ButtonCase> buttons{
        {"waiting without a job",
         filmMain,
         true,
         std::nullopt,
         std::nullopt,
         {"Getting it ready · 0%", "downloading"}},
        {"waiting: progress rounded down",
         filmMain,
         true,
         job(72, DownloadStatus::downloading, 379),
         watch(72, 120),
         {"Getting it ready · 37%", "downloading"}},
        {"waiting for the network",
         filmMain,
         true,
         job(72, DownloadStatus::waiting, 500),
         std::nullopt,
         {"Waiting for connection…", "downloading"}},
        {"resumable",
         filmMain,
         false,
         std::nullopt,
         watch(72, 125),
         {"Resume from 2:05", "play_arrow"}},
        {"under 30 s is not resumable",
         filmMain,
         false,
         std::nullopt,
         watch(72, 20),
         {"Play", "play_arrow"}},
        {"past 95 % is not resumable",
         filmMain,
         false,
         std::nullopt,
         watch(72, 590),
         {"Play", "play_arrow"}},
        {"an episode plays by its code",
         episodeMain,
         false,
         std::nullopt,
         std::nullopt,
         {"Play S01E02", "play_arrow"}},
    };
    for (const ButtonCase& c : buttons)
        EXPECT_EQ(tvMainButton(c.main, c.waiting, c.job, c.watch), c.button) << c.name;
}

TEST(TvTitle, MoreEntriesByJobStatus)
{
    // (value, label), as the TV choice dialog takes them.
    using Entries = QList<std::pair<QString, QString>>;
    // The same in each row of the table, since the job's status changes only the download entry.
    const std::pair<QString, QString> add{"list", "Add to Our List"};
    struct Case
    {
        std::optional<DownloadStatus> status;
        std::pair<QString, QString> download;
    };
    // A cancelled job counts as no job, and a failed one is offered to resume just like a paused
    // one. The three states still on their way all offer a pause.
    const std::vector<Case> cases{
        {std::nullopt, {"download", "Download"}},
        {DownloadStatus::canceled, {"download", "Download"}},
        {DownloadStatus::completed, {"remove", "Remove download"}},
        {DownloadStatus::queued, {"pause", "Pause download"}},
        {DownloadStatus::downloading, {"pause", "Pause download"}},
        {DownloadStatus::waiting, {"pause", "Pause download"}},
        {DownloadStatus::paused, {"resume", "Resume download"}},
        {DownloadStatus::failed, {"resume", "Resume download"}},
    };
    for (const Case& c : cases) {
        // No status means no job at all, which is not the same as a job with some default status.
        const auto j = c.status ? std::optional<DownloadJob>(job(1, *c.status)) : std::nullopt;
        EXPECT_EQ(tvTitleMoreEntries(false, j, false), (Entries{c.download, add}))
            << (c.status ? wireName(*c.status).toStdString() : "no job");
    }
    // The first flag puts "Start over" at the top; the last one turns the list entry from adding
    // into removing.
    EXPECT_EQ(tvTitleMoreEntries(true, std::nullopt, true),
              (Entries{{"start", "Start over"},
                       {"download", "Download"},
                       {"unlist", "Remove from Our List"}}));
}

TEST(TvTitle, SeasonsShownAndTheCurrentOne)
{
    const TitleDetail detail = series(std::nullopt);
    const auto shown = tvShownSeasons(detail);
    // The three left are seasons 0, 1 and 2, so in this fixture a season's index equals its
    // number; that holds only because the specials come first.
    ASSERT_EQ(shown.size(), 3) << "the empty season is left out";
    EXPECT_EQ(tvSeasonLabel(0), "Specials");
    EXPECT_EQ(tvSeasonLabel(2), "Season 2");

    // Episode 21 of season 2, so the main episode points to index 2.
    const auto mainEpisode = detail.seasons[2].episodes[0];
    struct Case
    {
        const char* name;
        std::optional<qint64> chosen;
        std::optional<models::Episode> main;
        int index;
    };
    // A chosen number that is not shown goes straight to the first season: 7 gives 0 although the
    // main episode would give 2. Season 3 exists in the title but has no episodes, so choosing it
    // ends at 0 as well.
    const std::vector<Case> cases{
        {"the chosen season", 1, mainEpisode, 1},
        {"else the main episode's", std::nullopt, mainEpisode, 2},
        {"else the first", std::nullopt, std::nullopt, 0},
        {"a number no season has: the first", 7, mainEpisode, 0},
        {"the empty season is not shown", 3, std::nullopt, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tvCurrentSeason(shown, c.chosen, c.main), c.index) << c.name;
    // With no season shown there is no valid index, and -1 says so even though a number was
    // chosen; it must be checked before it is used as an index.
    EXPECT_EQ(tvCurrentSeason({}, 1, std::nullopt), -1);
}

} // namespace tv_title_cases
} // namespace ombla::test
