// The title page's rules: the main file, the season shown, the layout
// breakpoints, the header lines, the episode rows and the fact tiles.

#include "ui/catalog/title_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

models::TitleDetail detail(const char* json)
{
    return models::TitleDetail::fromJson(Json::parse(json));
}

// Every job is 1000 bytes long. A completed one has them all and any other status has 400, which
// is where the 40% in the episode tooltip comes from. The job id is made from the file id, so two
// jobs for one file would share an id.
DownloadJob job(qint64 fileId, DownloadStatus status, qint64 titleId = 1)
{
    DownloadJob j;
    j.id = QStringLiteral("job-%1").arg(fileId);
    j.file.mediaFileId = fileId;
    j.file.titleId = titleId;
    j.file.size = 1000;
    j.bytesDone = status == DownloadStatus::completed ? 1000 : 400;
    j.status = status;
    return j;
}

DownloadsState withJobs(std::vector<DownloadJob> jobs)
{
    DownloadsState state;
    state.jobs = std::move(jobs);
    return state;
}

// Position comes before duration, both in seconds. The completed flag is set on its own and not
// worked out from them, so a case can describe a finished title whose position is back at 10 of
// 100.
models::WatchState watched(double position, double duration, bool completed = false)
{
    models::WatchState w;
    w.positionS = position;
    w.durationS = duration;
    w.completed = completed;
    return w;
}

// The specials come first and their only episode has no file, so the first playable file is 101 in
// season 1. Season 1 has no name, which brings out the numbered fallback in the menu texts. Index
// and season number are equal for all three seasons, so an expected index of 1 also means season
// 1.
constexpr const char* specialsFirstShow = R"({
  "id": 1, "kind": "show", "name": "Harbour",
  "seasons": [
    {"season_number": 0, "name": "Specials", "episodes": [
      {"id": 90, "season_number": 0, "episode_number": 1, "name": "Pilot cut"}]},
    {"season_number": 1, "episodes": [
      {"id": 11, "season_number": 1, "episode_number": 1, "name": "Arrival",
       "file": {"id": 101}},
      {"id": 12, "season_number": 1, "episode_number": 2, "name": "Tide",
       "file": {"id": 102}}]},
    {"season_number": 2, "name": "Two", "episodes": [
      {"id": 21, "season_number": 2, "episode_number": 1, "name": "Storm",
       "file": {"id": 201}}]}]
})";

// One table for the main file, the season shown and the next-episode line.
TEST(TitleMainFile, SeriesAndFilms)
{
    // An empty fileId means that no main file is expected, a seasonIndex of -1 that there is no
    // season to show, and an empty line that nothing is said about a next episode.
    struct Case
    {
        const char* name;
        std::string json;
        DownloadsState downloads;
        std::optional<qint64> fileId;
        int seasonIndex;
        std::optional<QString> line;
    };
    // Puts next_up in front of the last closing brace, which ends the show object, so each row
    // shares the fixture and differs only in that field. A null pointer leaves the show without
    // next_up.
    auto show = [](const char* nextUp) {
        std::string s = specialsFirstShow;
        if (nextUp)
            s.insert(s.rfind('}'), std::string(", \"next_up\": ") + nextUp);
        return s;
    };
    // In the first row file 999 belongs to no episode, so there is neither a main file nor a line,
    // but the season still follows next_up to index 2. Position 0 reads as up next and 0.5 already
    // as continue. In the first film row file 2 is finished and file 1 is not, so 720 wins over
    // 2160; without downloads the taller file wins.
    const Case cases[] = {
        {"next_up file nobody has",
         show(R"({"media_file_id": 999, "position_s": 50,
            "episode": {"id": 21, "season_number": 2, "episode_number": 1}})"),
         {},
         std::nullopt,
         2,
         std::nullopt},
        {"no next_up: first file, season 1 after specials",
         show(nullptr),
         {},
         101,
         1,
         QStringLiteral("Up next: S01E01 · Arrival")},
        {"next_up at position 0",
         show(R"({"media_file_id": 102, "position_s": 0,
            "episode": {"id": 12, "season_number": 1, "episode_number": 2}})"),
         {},
         102,
         1,
         QStringLiteral("Up next: S01E02 · Tide")},
        {"next_up started",
         show(R"({"media_file_id": 102, "position_s": 0.5,
            "episode": {"id": 12, "season_number": 1, "episode_number": 2}})"),
         {},
         102,
         1,
         QStringLiteral("Continue: S01E02 · Tide")},
        {"film: the smaller downloaded file wins", R"({"id": 5, "kind": "movie", "files": [
            {"id": 1, "video": {"height": 2160}}, {"id": 2, "video": {"height": 720}}]})",
         withJobs({job(2, DownloadStatus::completed, 5), job(1, DownloadStatus::downloading, 5)}),
         2, -1, std::nullopt},
        {"film: tallest without a download",
         R"({"id": 5, "kind": "movie", "files": [
            {"id": 1, "video": {"height": 720}}, {"id": 2, "video": {"height": 2160}}]})",
         {},
         2,
         -1,
         std::nullopt},
        {"film without files", R"({"id": 5, "kind": "movie"})", {}, std::nullopt, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = detail(c.json.c_str());
        const auto main = titleMainFile(d, c.downloads);
        // This has to stop the row on a mismatch: with a main file found and none expected, the
        // comparison below would read an empty optional.
        ASSERT_EQ(main.has_value(), c.fileId.has_value());
        if (main) {
            EXPECT_EQ(main->file.id, *c.fileId);
        }
        // No season is chosen here, so the index has to come from the title itself.
        EXPECT_EQ(titleSeasonIndex(d, std::nullopt), c.seasonIndex);
        EXPECT_EQ(titleNextEpisodeLine(d, main), c.line);
    }
}

TEST(TitleSeason, ChosenNumberWinsAndFallsBackToTheFirst)
{
    const auto d = detail(specialsFirstShow);
    // The argument is a season number and the result an index. Number 7 matches no season and
    // gives index 0, even though that is the specials, which the unchosen case above passes over
    // for season 1.
    EXPECT_EQ(titleSeasonIndex(d, 2), 2);
    EXPECT_EQ(titleSeasonIndex(d, 0), 0);
    EXPECT_EQ(titleSeasonIndex(d, 7), 0);
}

TEST(TitlePage, ServerNoteCountsOnlyThisTitlesFinishedDownloads)
{
    // Title 5 has a job that is not finished, and the finished job belongs to title 6. Title 5
    // must therefore fail on status and on title at once.
    const auto state =
        withJobs({job(1, DownloadStatus::downloading, 5), job(2, DownloadStatus::completed, 6)});
    EXPECT_FALSE(titleAnyDownloaded(5, state));
    EXPECT_TRUE(titleAnyDownloaded(6, state));
    EXPECT_TRUE(titleServerNote(true).endsWith(". Your download still plays."));
    EXPECT_EQ(titleServerNote(false), "Not available on the server right now");
}

TEST(TitleLayout, Breakpoints)
{
    EXPECT_FALSE(titlePageWide(599));
    EXPECT_TRUE(titlePageWide(600));
    // Below 600 the height follows the width: 0.5625 * 599 + 68 is about 404.9.
    EXPECT_DOUBLE_EQ(titleHeroHeight(599, 900), 0.5625 * 599 + 68);
    // From 600 on both sizes count. At 900 high, widening from 600 to 1440 raises the hero from
    // 420 to 702, while 300 more pixels of window height add only 18.
    EXPECT_DOUBLE_EQ(titleHeroHeight(600, 900), 420);
    EXPECT_DOUBLE_EQ(titleHeroHeight(1440, 900), 702);
    EXPECT_DOUBLE_EQ(titleHeroHeight(1440, 1200), 720);
    EXPECT_FALSE(titleOverviewSideBySide(1249));
    EXPECT_TRUE(titleOverviewSideBySide(1250));
}

TEST(TitleStartNow, RemainingTimeAndLabel)
{
    EXPECT_EQ(titleRemainingSeconds(0.4, std::nullopt), 0);
    // Halves round up to the next whole second, so 0.5 gives 1 where 0.4 gives 0.
    EXPECT_EQ(titleRemainingSeconds(0.5, std::nullopt), 1);
    // 100 - 60.5 leaves 39.5, which rounds to 40.
    EXPECT_EQ(titleRemainingSeconds(100, watched(60.5, 100)), 40);
    // Not resumable below 30 s: the whole length is left.
    EXPECT_EQ(titleRemainingSeconds(100, watched(20, 100)), 100);
    EXPECT_EQ(titleStartNowLabel(watched(60, 100)), "Resume now and it ends at");
    // One second before the end is too late to resume, so the label offers a new start.
    EXPECT_EQ(titleStartNowLabel(watched(99, 100)), "Start now and it ends at");
}

TEST(EpisodeRow, ControlFromState)
{
    // The expected action is a control, a tooltip and the indeterminate flag, which is false
    // unless a row sets it. An empty status stands for an episode without any job.
    struct Case
    {
        bool hasFile;
        std::optional<DownloadStatus> status;
        std::optional<models::WatchState> watch;
        EpisodeAction action;
    };
    // A canceled job offers a fresh download, just as no job does, while a failed one offers a
    // retry. A finished copy plays, and its watch position turns the tooltip into a resume: 125
    // seconds is 2:05.
    const Case cases[] = {
        {false,
         std::nullopt,
         std::nullopt,
         {EpisodeControl::unavailable, "Not in the library yet"}},
        {true, std::nullopt, std::nullopt, {EpisodeControl::download, "Download episode"}},
        {true,
         DownloadStatus::canceled,
         std::nullopt,
         {EpisodeControl::download, "Download episode"}},
        {true,
         DownloadStatus::queued,
         std::nullopt,
         {EpisodeControl::pause, "Queued, click to pause"}},
        {true,
         DownloadStatus::downloading,
         std::nullopt,
         {EpisodeControl::pause, "Downloading 40%, click to pause"}},
        {true, DownloadStatus::waiting, std::nullopt, {EpisodeControl::pause, "", true}},
        {true, DownloadStatus::paused, std::nullopt, {EpisodeControl::resume, "Resume download"}},
        {true, DownloadStatus::failed, std::nullopt, {EpisodeControl::retry, "Retry download"}},
        {true, DownloadStatus::completed, std::nullopt, {EpisodeControl::play, "Play"}},
        {true,
         DownloadStatus::completed,
         watched(125, 1000),
         {EpisodeControl::play, "Resume from 2:05"}},
    };
    for (const Case& c : cases) {
        std::optional<DownloadJob> j;
        if (c.status)
            j = job(7, *c.status);
        auto got = episodeAction(c.hasFile, j, c.watch);
        // The rows have no names, so a failure is labelled with the tooltip that came back.
        SCOPED_TRACE(got.tooltip.toStdString());
        EXPECT_EQ(got.control, c.action.control);
        EXPECT_EQ(got.indeterminate, c.action.indeterminate);
        // An empty expected tooltip, as in the waiting row, leaves the wording open and checks
        // only how it ends.
        if (!c.action.tooltip.isEmpty()) {
            EXPECT_EQ(got.tooltip, c.action.tooltip);
        } else {
            EXPECT_TRUE(got.tooltip.endsWith(", click to pause"));
        }
    }
}

TEST(EpisodeRow, WatchBarAndTitle)
{
    // 1 of 100 is too little for a bar; 2 of 100 is enough and gives its true share.
    EXPECT_EQ(episodeWatchBar(watched(1, 100)), std::nullopt);
    EXPECT_DOUBLE_EQ(*episodeWatchBar(watched(2, 100)), 0.02);
    // The completed flag fills the bar whatever the position says.
    EXPECT_DOUBLE_EQ(*episodeWatchBar(watched(10, 100, true)), 1.0);
    models::Episode e;
    // The name stays empty, so the title has to be built from the number.
    e.episodeNumber = 4;
    EXPECT_EQ(episodeTitle(e), "Episode 4");
}

TEST(DownloadSeason, MenuTextsAndSnackbar)
{
    const auto d = detail(specialsFirstShow);
    // This is a reference into d, so d has to live as long as it is used.
    const auto& unnamed = d.seasons[1];
    EXPECT_EQ(seasonMenuText(unnamed), "Season 1  (2 Episodes)");
    // The menu keeps the plural even for one episode and puts two spaces before the bracket.
    EXPECT_EQ(seasonMenuText(d.seasons[2]), "Two  (1 Episodes)");
    EXPECT_FALSE(seasonHasFiles(d.seasons[0]));
    EXPECT_TRUE(seasonHasFiles(unnamed));
    // Unlike the menu, the message uses the singular for one. Its number is the count passed in,
    // not the season's length: 3 is accepted for a season with one episode. A count of 0 replaces
    // the whole sentence.
    EXPECT_EQ(downloadSeasonMessage(1, unnamed), "Queued 1 episode of Season 1.");
    EXPECT_EQ(downloadSeasonMessage(3, d.seasons[2]), "Queued 3 episodes of Two.");
    EXPECT_EQ(downloadSeasonMessage(0, unnamed), "All episodes are already downloaded or queued.");
}

TEST(FileInfo, Tiles)
{
    // The tracks cover the merging and the channel names. The second English track with 6 channels
    // disappears into the first, 2 channels add no suffix, 6, 7 and 10 all read 5.1, and 8 reads
    // 7.1.
    const auto f = models::MediaFile::fromJson(Json::parse(R"({
      "id": 1, "quality_label": "4K", "duration_s": 5430,
      "video": {"codec": "hevc", "width": 3840, "height": 2160},
      "audio": [{"language": "en", "channels": 6}, {"language": "en", "channels": 2},
                {"language": "en", "channels": 6}, {"language": "fr", "channels": 7},
                {"language": "de", "channels": 10}, {"language": "es", "channels": 8}],
      "embedded_subtitles": [{"language": "en"}],
      "subtitles": [{"language": "en", "label": "English SDH"}, {"language": "en"}]})"));
    EXPECT_EQ(fileQualityText(f), "4K · 3840×2160 HEVC");
    // 5430 seconds are 90.5 minutes, rounded up to 91.
    EXPECT_EQ(fileLengthText(f), "1h 31m");
    EXPECT_EQ(fileAudioText(f), "English 5.1, English, French 5.1, German 5.1, Spanish 7.1");
    // The embedded English track and the unlabelled file give one entry between them; the labelled
    // file keeps its own.
    EXPECT_EQ(fileSubtitlesText(f), "English, English SDH");

    // 29 seconds round to 0 minutes, and then the length is left blank.
    const auto bare = models::MediaFile::fromJson(Json::parse(R"({"id": 2, "duration_s": 29})"));
    EXPECT_EQ(fileQualityText(bare), "");
    EXPECT_EQ(fileLengthText(bare), "");
    EXPECT_EQ(fileAudioText(bare), "None");
    EXPECT_EQ(fileSubtitlesText(bare), "None (find online in the player)");
}

TEST(TitleOverview, FactsOnlyWithContent)
{
    struct Case
    {
        const char* json;
        std::vector<std::pair<QString, QString>> facts;
    };
    const Case cases[] = {
        // Four names of five; a film's directors; the original name differs.
        {R"({"id": 1, "name": "Lanterns", "original_name": "Lampions", "genres": ["Comedy", "Family"],
             "directors": ["Ines Borrow", "Pell Marsh"],
             "cast": [{"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}, {"name": "E"}]})",
         {{"Cast", "A, B, C, D"},
          {"Genres", "Comedy, Family"},
          {"Director", "Ines Borrow, Pell Marsh"},
          {"Original title", "Lampions"}}},
        // A series says who created it; an original name equal to the name is left out.
        {R"({"id": 2, "kind": "show", "name": "Lane", "original_name": "Lane", "directors": ["Mara Quill"]})",
         {{"Created by", "Mara Quill"}}},
        {R"({"id": 3, "name": "Bare"})", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<QString, QString>> got;
        // Flattened to pairs so that one comparison covers labels, values and their order.
        for (const TitleFact& f : titleFacts(detail(c.json)))
            got.emplace_back(f.label, f.value);
        EXPECT_EQ(got, c.facts) << c.json;
    }
}

TEST(InfoSections, VoteCountAndReviewDateInTheLocale)
{
    // A default-constructed QLocale is the current default, kept so that it can be put back. The
    // default belongs to the whole process and would otherwise leak into later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(voteCountText(12345), "12,345 ratings");
    // Noon in local time keeps the date on 5 March in whatever time zone the test runs.
    EXPECT_EQ(reviewDateText(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::LocalTime)),
              "Mar 5, 2024");
    QLocale::setDefault(before);
}

TEST(InfoSections, ReviewsRingSimilarAndInitials)
{
    // 280 characters is the longest review that stays open; one more makes it collapsible.
    EXPECT_FALSE(reviewCollapsible(QString(280, QLatin1Char('a'))));
    EXPECT_TRUE(reviewCollapsible(QString(281, QLatin1Char('a'))));
    EXPECT_EQ(reviewColumns(1301), 3);
    EXPECT_EQ(reviewColumns(1300), 2);
    EXPECT_EQ(reviewColumns(850), 1);
    // 1300 still gives two columns, so the width is (1300 - 180 - 16) / 2 = 552.
    EXPECT_DOUBLE_EQ(reviewCardWidth(1300), (1300 - 180 - 16) / 2.0);

    // 7.0 itself already has the top colour; 6.9 gets the middle one and 4.9 the lowest.
    EXPECT_EQ(ratingColor(7.0), QColor::fromRgba(0xFF6FF0D2));
    EXPECT_EQ(ratingColor(6.9), QColor::fromRgba(0xFFF5C518));
    EXPECT_EQ(ratingColor(4.9), QColor::fromRgba(0xFFFF5A5F));
    // A rating beyond the scale is cut to a full ring.
    EXPECT_DOUBLE_EQ(ratingFraction(12), 1.0);

    EXPECT_EQ(similarColumns(700), 4);
    EXPECT_EQ(similarColumns(2500), 10);
    // Six cards with five gaps of 12 between them: (1140 - 60) / 6 = 180.
    EXPECT_DOUBLE_EQ(similarCardWidth(1140), (1140 - 12 * 5) / 6.0);

    EXPECT_EQ(castInitials("Cher"), "C");
    // Only the first two words count, and their case is kept.
    EXPECT_EQ(castInitials("ada lovelace king"), "al");
    // A leading space must not count as an empty first word.
    EXPECT_EQ(castInitials(" Bo"), "B");
    EXPECT_EQ(castInitials(""), "");
}

} // namespace
} // namespace ombla
