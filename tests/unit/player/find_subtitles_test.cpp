// Which addresses a fetched subtitle may be read from, and when the player
// offers the online search at all.
#include "ui/player/subtitle_search_state.h"
#include "unit/player/player_rig.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Tests the conditions around fetching a subtitle online: which addresses may be read, what name
// the file is saved under, and whether the player offers the search. The first two tests call
// plain functions with strings. The last opens two screens on the player rig, one for a file on
// disk and one for a job whose path is a web address, and checks that asking for a search on the
// second changes nothing.
TEST(FindSubtitles, OnlyTheServersOwnOriginIsReadWithTheSignIn)
{
    const QString server = QStringLiteral("http://127.0.0.1:8080");
    // Scheme, host and port must all match the server's, with the scheme's case ignored. No name
    // is looked up, so localhost differs from the numeric host. A path counts as the server's own
    // only with a single leading slash: two slashes name another host, and backslashes are
    // refused.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"/files/subtitles/9", true},
        {"http://127.0.0.1:8080/files/subtitles/9?x=1", true},
        {"HTTP://127.0.0.1:8080/files/9", true},
        {"", false},
        {"//127.0.0.1:8080/files/9", false},
        {"/files\\..\\9", false},
        {"http://127.0.0.1:8081/files/9", false},
        {"https://127.0.0.1:8080/files/9", false},
        {"http://user@127.0.0.1:8080/files/9", false},
        {"http://localhost:8080/files/9", false},
        {"file:///etc/passwd", false},
        {"files/9", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(subtitleUrlAllowed(QString::fromUtf8(url), server), allowed) << url;
    EXPECT_FALSE(subtitleUrlAllowed(QStringLiteral("http://127.0.0.1:8080/x"), QString()));
}

TEST(FindSubtitles, TheSavedNameNeedsAFolderOfItsOwn)
{
    EXPECT_FALSE(fetchedSubtitlePath(QStringLiteral("Film.mkv"), "en", "1", false, "srt"));
    EXPECT_FALSE(fetchedSubtitlePath(QString(), "en", "1", false, "srt"));
    EXPECT_EQ(fetchedSubtitlePath(QStringLiteral("/v/Film.mkv"), "en", "12345", true, "srt"),
              QStringLiteral("/v/Film.en.os12345.sdh.srt"));
    EXPECT_EQ(subtitleProviderPart(QStringLiteral("a/b")),
              subtitleProviderPart(QStringLiteral("a/b")));
    // Ids that differ only after the slash must not collapse into one part.
    EXPECT_NE(subtitleProviderPart(QStringLiteral("a/b")),
              subtitleProviderPart(QStringLiteral("a/c")));
}

TEST(FindSubtitles, OfferedOnlyWithAFileOnDisk)
{
    PlayerRig rig;
    DownloadJob local = rig.film(7);
    rig.film(8, true, false);
    // film adds its job at the end of the list, so back() is job 8. The path must be changed
    // before open reads the job.
    rig.engine->list.back().destPath = QStringLiteral("http://127.0.0.1:9/p/t/video.mkv");
    auto onDisk = rig.open(7);
    ASSERT_TRUE(onDisk->hasPlayer());
    EXPECT_TRUE(onDisk->canFindSubtitles());
    EXPECT_EQ(onDisk->subtitleVideoPath(), local.destPath);
    auto overHttp = rig.open(8);
    ASSERT_TRUE(overHttp->hasPlayer());
    EXPECT_FALSE(overHttp->canFindSubtitles());
    overHttp->findSubtitles();
    // Lets work that is already due run, so a search started late would show up in the checks
    // below.
    rig.clock->advance(0);
    EXPECT_FALSE(overHttp->subtitleSearch());
    EXPECT_EQ(rig.player()->pauses, 0) << "nothing happens without a file to save beside";
}

} // namespace
} // namespace ombla::test
