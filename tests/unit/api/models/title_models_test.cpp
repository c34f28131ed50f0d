/*
 * Checks how a title page and its parts, such as episodes, media files, reviews and cast, are read
 * from JSON, along with the answers worked out from them: the primary file, the flat episode list
 * and the episode code. A nested record that is not an object reads as none, while an empty object
 * still gives a record filled with defaults. Callers can therefore tell "not there" from "there
 * but blank".
 */
#include "api/models/title_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(TitleDetailModel, PrimaryFileIsTheTallestAndTheEarlierAmongEquals)
{
    struct Case
    {
        const char* name;
        const char* files;
        std::optional<qint64> expectedId;
    };
    // A file without a known height ranks below one with a height, whichever comes first. Among
    // equals the earlier stays: both 720 files tie and 3 wins. In the last row the list gives no
    // height, so 5 ties with 6 and wins by position.
    const Case cases[] = {
        {"no files", "null", std::nullopt},
        {"1080 after a file without video", R"([{"id":1},{"id":2,"video":{"height":1080}}])", 2},
        {"1080 before a file without video", R"([{"id":2,"video":{"height":1080}},{"id":1}])", 2},
        {"two of 720", R"([{"id":3,"video":{"height":720}},{"id":4,"video":{"height":720}}])", 3},
        {"video that is not an object", R"([{"id":5,"video":[1080]},{"id":6}])", 5},
    };
    for (const auto& c : cases) {
        Json page = Json::object();
        // The column holds JSON text, so the first row puts a real null under files instead of
        // leaving the key out.
        page["files"] = Json::parse(c.files);
        const auto file = TitleDetail::fromJson(page).primaryFile();
        EXPECT_EQ(file ? std::optional<qint64>(file->id) : std::nullopt, c.expectedId) << c.name;
    }
}

TEST(TitleDetailModel, ReadsCardNestedRecordsAndDropsAnonymousWatchers)
{
    const Json page = js(R"({
        "id": 9, "name": "Dark", "kind": "show", "year": 2017, "tagline": "",
        "similar": [{"id": 10, "name": "1899"}, 3],
        "watchlist": [{"username": "nobody"}, {"id": 7, "display_name": "Ana"}],
        "seasons": [
            {"season_number": 1, "episodes": [{"id": 1, "episode_number": 1}, {"id": 2}]},
            {"season_number": 2, "episodes": [{"id": 3}]}
        ],
        "next_up": {"media_file_id": 44},
        "watch": {"position_s": 12}
    })");
    const auto d = TitleDetail::fromJson(page);
    EXPECT_EQ(d.id(), 9);
    EXPECT_EQ(d.name(), "Dark");
    EXPECT_TRUE(d.isShow());
    EXPECT_EQ(d.card.year, 2017);
    // Empty text in an optional field counts as none.
    EXPECT_EQ(d.tagline, std::nullopt);
    ASSERT_EQ(d.similar.size(), 1);
    EXPECT_EQ(d.similar[0].name, "1899");
    // A watcher without an id is dropped, which leaves only person 7.
    ASSERT_EQ(d.watchlist.size(), 1);
    EXPECT_EQ(d.watchlist[0].id, 7);
    QList<qint64> episodeIds;
    // The seasons are joined in page order: 1 and 2 from the first, then 3 from the second.
    for (const auto& e : d.allEpisodes())
        episodeIds.push_back(e.id);
    EXPECT_EQ(episodeIds, QList<qint64>({1, 2, 3}));
    ASSERT_TRUE(d.nextUp);
    EXPECT_EQ(d.nextUp->mediaFileId, 44);
    EXPECT_EQ(d.nextUp->episode, EpisodeLite{}) << "next_up without episode has an empty one";
    ASSERT_TRUE(d.watch);
    EXPECT_EQ(d.watch->positionS, 12);
    // The untouched page is kept beside the parsed fields, including parts that no field took
    // over.
    EXPECT_EQ(d.raw, page);

    EXPECT_EQ(TitleDetail::fromJson(js(R"({"next_up":[1]})")).nextUp, std::nullopt);
}

TEST(EpisodeModel, FileWatchAndCode)
{
    const auto e = Episode::fromJson(js(R"({"id":5,"season_number":1,"episode_number":5,
                                            "file":[1],"watch":{}})"));
    EXPECT_EQ(e.file, std::nullopt) << "a list is no file";
    // The empty object is still a watch record. It starts at position 0, and its update time is
    // the epoch in UTC, not none.
    ASSERT_TRUE(e.watch);
    EXPECT_EQ(e.watch->positionS, 0);
    EXPECT_EQ(e.watch->updatedAt(), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(e.code(), "S01E05");

    struct Case
    {
        qint64 season, episode;
        const char* code;
    };
    // Both numbers are padded to at least two digits but not cut, so episode 112 keeps all three.
    // Season 0 is printed like any other.
    const Case codes[] = {{0, 3, "S00E03"}, {12, 10, "S12E10"}, {1, 112, "S01E112"}};
    for (const auto& c : codes) {
        EpisodeLite lite;
        lite.seasonNumber = c.season;
        lite.episodeNumber = c.episode;
        EXPECT_EQ(lite.code(), c.code);
    }
}

TEST(MediaFileModel, DefaultsForFileStreamsAndSubtitles)
{
    const auto m = MediaFile::fromJson(js(R"({"id":3,"audio":[{"language":""},{"channels":6,
        "default":true}],"subtitles":[{"forced":"true"}],"video":{"height":"1080"}})"));
    EXPECT_EQ(m.fileName, "video.mkv");
    EXPECT_EQ(m.episodeId, std::nullopt);
    ASSERT_EQ(m.audio.size(), 2);
    // Missing channels read as 2. An empty language is none for audio, whereas a subtitle without
    // one gets "und".
    EXPECT_EQ(m.audio[0].channels, 2);
    EXPECT_EQ(m.audio[0].language, std::nullopt);
    EXPECT_EQ(m.audio[1].channels, 6);
    EXPECT_TRUE(m.audio[1].isDefault);
    ASSERT_EQ(m.subtitles.size(), 1);
    EXPECT_FALSE(m.subtitles[0].forced) << "the string true is not a flag";
    EXPECT_EQ(m.subtitles[0].language, "und");
    EXPECT_EQ(m.subtitles[0].format, "srt");
    EXPECT_EQ(m.subtitles[0].source, "sidecar");
    ASSERT_TRUE(m.video);
    // A number may arrive as text, so "1080" is accepted, unlike the text "true" for the flag
    // above.
    EXPECT_EQ(m.video->height, 1080);
    EXPECT_TRUE(MediaFile::fromJson(js("{}")).audio.isEmpty());
}

TEST(ReviewAndCastModel, Defaults)
{
    EXPECT_EQ(Review::fromJson(js("{}")).author, "Anonymous");
    EXPECT_EQ(Review::fromJson(js(R"({"author":""})")).author, "") << "text keeps the empty string";
    EXPECT_EQ(Review::fromJson(js(R"({"rating":"4.5"})")).rating, 4.5);
    const auto cast = CastMember::fromJson(js(R"({"name":"Ana","profile":""})"));
    EXPECT_EQ(cast.character, "");
    // Here empty text means there is no picture, while the missing character becomes empty text.
    EXPECT_EQ(cast.profile, std::nullopt);
}

} // namespace
