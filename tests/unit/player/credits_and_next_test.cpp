// Where the credits begin and which downloaded episode comes next.
#include "downloads/download_status.h"
#include "playback/credits_start.h"
#include "ui/player/next_episode.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// Checks two pure functions: creditsStartFor, which gives the second at which the credits begin,
// and findNextEpisode, which searches the download list for what follows the episode being played.
// The first prefers a chapter whose title and place both fit and otherwise counts back from the
// end by a share of the running time. The second works on jobs built by the episode helper, whose
// defaults describe a finished download of title 3, so a row spells out only what makes it differ.
TEST(CreditsStart, FromChaptersOrAStretchBeforeTheEnd)
{
    struct Case
    {
        const char* name;
        double durationS;
        QList<Chapter> chapters;
        std::optional<double> expected;
    };
    const double film = 7200;
    // Without a fitting chapter the stretch is 5 % of the duration, held between 120 s and 480 s.
    // At 1200 s, 5 % is 60, so 120 applies and gives 1080; at 10800 s it is 540, so 480 applies
    // and gives 10320. A chapter that is refused for its title or place falls back to this value,
    // as 6840 shows for 7200 s.
    const Case cases[] = {
        {"under 20 minutes: none", 1199, {}, std::nullopt},
        {"20 minutes: two minutes before the end", 1200, {}, 1080},
        {"40 minutes: 5 %", 2400, {}, 2280},
        {"2 hours: 5 %", film, {}, 6840},
        {"3 hours: 5 %", 10800, {}, 10320},
        {"long film: at most 8 minutes", 20000, {}, 19520},
        {"End at 80 % is taken", film, {{0.8 * film, "End"}}, 0.8 * film},
        {"End credits 5 s before the end is not", film, {{film - 5, "End credits"}}, 6840},
        {"End Credits at 95 % is taken",
         film,
         {{0, "Opening"}, {0.8 * film, "Chapter 12"}, {0.95 * film, "End Credits"}},
         0.95 * film},
        {"The End is not a credits chapter",
         film,
         {{0, "Opening"}, {0.95 * film, "The End"}},
         6840},
        {"\"end\" alone is", film, {{0.9 * film, "END"}}, 0.9 * film},
        {"an ending", film, {{0.9 * film, "Ending"}}, 0.9 * film},
        {"before the last quarter: not taken", film, {{0.7 * film, "Credits"}}, 6840},
        {"inside the last 10 s: not taken", film, {{film - 10, "Credits"}}, 6840},
        {"the last of several wins",
         film,
         {{0.8 * film, "Credits"}, {0.9 * film, "Post-credits"}},
         0.9 * film},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creditsStartFor(c.chapters, c.durationS), c.expected) << c.name;
}

DownloadJob episode(qint64 fileId, std::optional<int> season, std::optional<int> number,
                    DownloadStatus status = DownloadStatus::completed, qint64 titleId = 3)
{
    DownloadJob j;
    j.id = QStringLiteral("job-%1").arg(fileId);
    j.file.mediaFileId = fileId;
    j.file.titleId = titleId;
    j.file.kind = QStringLiteral("show");
    j.file.seasonNumber = season;
    j.file.episodeNumber = number;
    j.status = status;
    return j;
}

TEST(NextEpisode, SmallestLaterEpisodeOfTheTitleAmongFinishedDownloads)
{
    const DownloadJob s01e10 = episode(110, 1, 10);
    struct Case
    {
        const char* name;
        DownloadJob playing;
        std::vector<DownloadJob> jobs;
        std::optional<qint64> expected;
    };
    // Keeps title 3, the same as the episodes, so a shared title can't be what makes the search
    // refuse it.
    DownloadJob film = episode(1, std::nullopt, std::nullopt);
    film.file.kind = QStringLiteral("movie");
    // Season 0 sorts after all numbered seasons. From season 1 episode 10, season 2 episode 1
    // therefore comes before the special, and from a special, season 2 already lies behind.
    const Case cases[] = {
        {"season 2 before the specials",
         s01e10,
         {episode(900, 0, 1), episode(201, 2, 1), s01e10},
         201},
        {"a queued episode is not offered",
         episode(104, 1, 4),
         {episode(105, 1, 5, DownloadStatus::queued), episode(106, 1, 6)},
         106},
        {"another title's episode is not offered",
         episode(104, 1, 4),
         {episode(505, 1, 5, DownloadStatus::completed, 9)},
         std::nullopt},
        {"the last episode has none", s01e10, {episode(109, 1, 9), s01e10}, std::nullopt},
        {"after the specials nothing comes back round",
         episode(900, 0, 1),
         {episode(201, 2, 1), episode(901, 0, 2)},
         901},
        {"equal keys: the first in the list",
         episode(101, 1, 1),
         {episode(302, 1, 2), episode(402, 1, 2)},
         302},
        {"a film has none", film, {episode(201, 2, 1)}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto next = findNextEpisode(c.playing, c.jobs);
        // Compares the media file id, which is unique within each row, so two jobs with the same
        // season and number can be told apart.
        EXPECT_EQ(next ? std::optional<qint64>(next->file.mediaFileId) : std::nullopt, c.expected)
            << c.name;
    }
}

} // namespace
} // namespace ombla
