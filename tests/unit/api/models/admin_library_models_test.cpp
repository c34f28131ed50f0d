/*
 * Feeds short JSON texts to the readers behind the library administration models and checks what
 * comes out. List elements that are not objects are skipped, and a value that is missing or of the
 * wrong type ends as a default or an empty list instead of an error. The tests share no state.
 * They mainly fix what the readers keep, drop, reorder or flatten.
 */
#include "api/models/admin_library_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(AdminTitleModel, MatchStateAndFolders)
{
    struct Case
    {
        const char* json;
        const char* status;
        bool unmatched;
    };
    // The flag needs the exact lower-case word: "Unmatched" is kept as the status text but does
    // not set it. An empty status counts as a missing one and becomes "matched".
    const Case cases[] = {
        {"{}", "matched", false},
        {R"({"match_status":"unmatched"})", "unmatched", true},
        {R"({"match_status":"Unmatched"})", "Unmatched", false},
        {R"({"match_status":""})", "matched", false},
    };
    for (const auto& c : cases) {
        const auto t = AdminTitle::fromJson(js(c.json));
        EXPECT_EQ(t.matchStatus, c.status) << c.json;
        EXPECT_EQ(t.unmatched(), c.unmatched) << c.json;
    }
    // The bare "x" is no title and is skipped. Inside the title, folders loses its empty string
    // and the number 3, which leaves one path.
    const auto t = parseAdminTitles(js(R"({"items":[{"id":4,"name":"Up","folder_path":"",
        "folders":["",3,"/media/films/Up-2009"]},"x"]})"));
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0].card.name, "Up");
    EXPECT_EQ(t[0].folderPath, std::nullopt);
    EXPECT_EQ(t[0].folders, QStringList({"/media/films/Up-2009"}));
}

TEST(AdminTitleDetailModel, FilesOfTitleThenEpisodes)
{
    // The title's own file comes first, then those of the episodes in order. Episode 2 has no file
    // and adds no entry, so one title file and two episode files make three.
    const auto d = AdminTitleDetail::fromJson(js(R"({
        "id": 7, "kind": "show", "name": "Lost", "locked_fields": ["name", 3],
        "files": [{"id": 1, "file_name": "extras.mkv"}],
        "seasons": [
            {"season_number": 1, "episodes": [
                {"season_number": 1, "episode_number": 1, "name": "Pilot", "file": {"id": 11}},
                {"season_number": 1, "episode_number": 2, "name": "Two"},
                {"season_number": 1, "episode_number": 3, "name": "Three", "file": {"id": 13}}]}]
    })"));
    ASSERT_EQ(d.files.size(), 3);
    EXPECT_EQ(d.files[0].label, "extras.mkv");
    EXPECT_EQ(d.files[1].file.id, 11);
    // An episode's label is built from its numbers, padded to two digits, and its name, whereas
    // the title's own file is labelled with its file name.
    EXPECT_EQ(d.files[1].label, "S01E01 · Pilot");
    EXPECT_EQ(d.files[2].label, "S01E03 · Three");
    EXPECT_EQ(d.lockedFields, QStringList({"name"}));
    EXPECT_EQ(d.detail.name(), "Lost");
}

TEST(AdminLibraryModels, ImagesCandidatesAndCollections)
{
    const auto images = parseTitleImages(js(R"({"items":[{"url":"/a.jpg","preview_url":""},
        5,{"language":"en"}]})"));
    // The 5 is skipped, but an object without a url stays in the list with an empty one.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].previewUrl, std::nullopt);
    EXPECT_EQ(images[1].url, "");
    EXPECT_EQ(images[1].language, "en");
    EXPECT_TRUE(parseTitleImages(js(R"({"items":"none"})")).isEmpty());

    EXPECT_EQ(TmdbCandidate::fromJson(js("{}")).year, std::nullopt);
    EXPECT_EQ(TmdbCandidate::fromJson(js(R"({"year":"1999"})")).year, 1999);
    EXPECT_EQ(TmdbCandidate::fromJson(js(R"({"name":7,"tmdb_id":"603"})")).tmdbId, 603);

    // Ids in this list must be numbers: "6" and null are dropped and 7.5 is cut to 7. A single
    // field such as tmdb_id above does accept digits as text.
    EXPECT_EQ(Collection::fromJson(js(R"({"title_ids":[5,"6",7.5,null]})")).titleIds,
              QList<qint64>({5, 7}));
    EXPECT_TRUE(Collection::fromJson(js(R"({"title_ids":"5"})")).titleIds.isEmpty());
    // Ordered by sort, and equal values keep the order of the answer: ids 2 and 4 both have 0, so
    // 2 stays ahead of 4.
    const auto collections = parseCollections(js(
        R"({"items":[{"id":1,"sort":2},{"id":2,"sort":0},{"id":3,"sort":1},{"id":4,"sort":0}]})"));
    QList<qint64> ids;
    for (const auto& c : collections)
        ids.push_back(c.id);
    EXPECT_EQ(ids, QList<qint64>({2, 4, 3, 1}));
}

TEST(AdminLibraryModels, AvatarPacksKeepEmptyPacks)
{
    const Json answer = js(R"({"items":[{"id":"a","name":"Empty","avatars":[]},3,
        {"id":"b","avatars":[{"id":1,"url":"/p/1.png"}]}]})");
    const auto packs = parseAdminAvatarPacks(answer);
    ASSERT_EQ(packs.size(), 2);
    EXPECT_EQ(packs[0].name, "Empty");
    EXPECT_TRUE(packs[0].avatars.isEmpty());
    EXPECT_EQ(packs[1].id, "b");
    EXPECT_EQ(packs[1].avatars.size(), 1);
    EXPECT_TRUE(parseAdminAvatarPacks(js(R"({"items":{"id":"a"}})")).isEmpty());
}

} // namespace
