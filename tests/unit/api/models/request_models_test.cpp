/*
 * Checks both directions of media requests: reading them with their status from JSON, and writing
 * a draft as the JSON to send. A round trip feeds a written draft back into the request reader, so
 * the key names and value forms on both sides must agree. The title details and subtitle search
 * results used around requesting are covered as well.
 */
#include "api/models/request_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(RequestStatusModel, WireNamesAliasesAndFallback)
{
    struct Case
    {
        std::optional<QString> text;
        RequestStatus expected;
    };
    // "found" and "added" are aliases for approved and available. Matching is case-sensitive, so
    // "Approved" falls back to pending, as do empty and missing text.
    const Case cases[] = {
        {"partially_available", RequestStatus::partiallyAvailable},
        {"declined", RequestStatus::declined},
        {"found", RequestStatus::approved},
        {"added", RequestStatus::available},
        {"Approved", RequestStatus::pending},
        {"", RequestStatus::pending},
        {std::nullopt, RequestStatus::pending},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseRequestStatus(c.text), c.expected)
            << c.text.value_or("<none>").toStdString();
    EXPECT_EQ(wireName(RequestStatus::partiallyAvailable), "partially_available");
    // A partly available request still counts as open; a fully available or failed one does not.
    EXPECT_TRUE(isOpen(RequestStatus::partiallyAvailable));
    EXPECT_FALSE(isOpen(RequestStatus::available));
    EXPECT_FALSE(isOpen(RequestStatus::failed));
}

TEST(MediaRequestModel, EdgeCases)
{
    // A status that is not text is treated like an unknown one.
    EXPECT_EQ(MediaRequest::fromJson(js(R"({"status":7})")).status, RequestStatus::pending);
    EXPECT_TRUE(MediaRequest::fromJson(js(R"({"auto_download":"no"})")).autoDownload)
        << "any text counts as automatic download";
    EXPECT_FALSE(MediaRequest::fromJson(js(R"({"auto_download":false})")).autoDownload);
    EXPECT_TRUE(MediaRequest::fromJson(js("{}")).autoDownload);
    // Seasons are converted and sorted, "1" is read as a number and "two" is skipped. A value that
    // is not a list gives nullopt, not an empty list.
    EXPECT_EQ(MediaRequest::fromJson(js(R"({"seasons":[3,"1","two",2]})")).seasons,
              QList<qint64>({1, 2, 3}));
    EXPECT_EQ(MediaRequest::fromJson(js(R"({"seasons":"1,2"})")).seasons, std::nullopt);

    // Numbers may arrive as text, as with tmdb_id and eta_s. The two text fields differ when
    // blank: an empty status_detail becomes nullopt, while a null admin_note becomes an empty
    // string.
    const auto r = MediaRequest::fromJson(js(R"({
        "id": 5, "tmdb_id": "550", "kind": "show", "status": "downloading",
        "status_detail": "", "progress": 0.4, "eta_s": "90", "available_count": 2,
        "total_count": 8, "admin_note": null, "user": {"id": 3, "username": "ana"},
        "created_at": "2024-03-05T10:00:00Z"
    })"));
    EXPECT_EQ(r.tmdbId, 550);
    EXPECT_TRUE(r.isShow());
    EXPECT_EQ(r.status, RequestStatus::downloading);
    EXPECT_EQ(r.statusDetail, std::nullopt);
    EXPECT_EQ(r.progress, 0.4);
    EXPECT_EQ(r.etaS, 90);
    EXPECT_EQ(r.availableCount, 2);
    EXPECT_EQ(r.totalCount, 8);
    EXPECT_EQ(r.adminNote, "");
    ASSERT_TRUE(r.user);
    EXPECT_EQ(r.user->name(), "ana");
    EXPECT_TRUE(r.createdAt);
    EXPECT_EQ(MediaRequest::fromJson(js(R"({"user":"ana"})")).user, std::nullopt);
}

TEST(RequestDraftModel, WritesAllKeysSeasonsOnlyForShows)
{
    // The draft carries seasons although it is a film; writing must turn them into null. The note
    // of spaces trims to nothing.
    RequestDraft film{550, "movie", "   ", QList<qint64>{2, 1}, false};
    // Comparing the dumped text fixes the key order as well as the values, so reordering the
    // writer breaks this test.
    EXPECT_EQ(json::dump(film.toJson()),
              R"({"tmdb_id":550,"kind":"movie","note":"","seasons":null,"auto_download":false})");
    // For a show the seasons are kept and written in ascending order, so {3, 1} becomes [1,3], and
    // the note loses its outer spaces.
    RequestDraft show{1399, "show", "  season 3 please ", QList<qint64>{3, 1}, true};
    EXPECT_EQ(json::dump(show.toJson()),
              R"({"tmdb_id":1399,"kind":"show","note":"season 3 please","seasons":[1,3],)"
              R"("auto_download":true})");
    // A show without chosen seasons still writes the key, with null as its value.
    RequestDraft allSeasons{1399, "show", "", std::nullopt, true};
    EXPECT_TRUE(allSeasons.toJson()["seasons"].is_null());

    // What the server echoes back reads as the request that was drafted.
    Json echoed = show.toJson();
    const auto read = MediaRequest::fromJson(echoed);
    EXPECT_EQ(read.tmdbId, show.tmdbId);
    EXPECT_EQ(read.note, "season 3 please");
    EXPECT_EQ(read.seasons, QList<qint64>({1, 3}));
    EXPECT_TRUE(read.autoDownload);
}

TEST(TmdbModels, SeasonsSortedWithoutSpecialsAndRequestRef)
{
    // Season 0 is dropped and the rest are sorted by number. The two entries for season 2 both
    // stay, in arrival order. The 1 in in_library is not the literal true, and the nested status
    // goes through the same aliases, so "found" is approved.
    const auto d = TmdbDetail::fromJson(js(R"({
        "tmdb_id": 1399, "kind": "show", "name": "GoT", "in_library": 1,
        "request": {"id": 4, "status": "found"},
        "seasons": [{"season_number": 0, "name": "Specials"}, {"season_number": 2, "name": "B"},
                    {"season_number": 1, "name": "A"}, {"season_number": 2, "name": "B2"}],
        "genres": ["Drama", 4]
    })"));
    QStringList names;
    for (const auto& s : d.seasons)
        names.push_back(s.name);
    EXPECT_EQ(names, QStringList({"A", "B", "B2"}));
    EXPECT_EQ(d.genres, QStringList({"Drama"}));
    EXPECT_FALSE(d.inLibrary);
    ASSERT_TRUE(d.request);
    EXPECT_EQ(d.request->status, RequestStatus::approved);
    EXPECT_TRUE(d.isShow());

    // A detail can be built from a search result alone. It carries over the id and leaves seasons
    // empty and the runtime unset.
    const auto loading = TmdbDetail::fromResult(TmdbResult::fromJson(js(R"({"tmdb_id":7})")));
    EXPECT_EQ(loading.tmdbId, 7);
    EXPECT_TRUE(loading.seasons.isEmpty());
    EXPECT_EQ(loading.runtimeMin, std::nullopt);
    EXPECT_EQ(TmdbResult::fromJson(js(R"({"request":[1]})")).request, std::nullopt);
}

TEST(SubtitleSearchModel, Defaults)
{
    // A missing language becomes "und", the ISO 639 code for undetermined. Here the text "yes"
    // does not count as true, unlike auto_download, where any text does.
    const auto s =
        SubtitleSearchResult::fromJson(js(R"({"downloads":"12","ai_translated":"yes"})"));
    EXPECT_EQ(s.language, "und");
    EXPECT_EQ(s.providerId, "");
    EXPECT_EQ(s.downloads, 12);
    EXPECT_FALSE(s.aiTranslated);
}

} // namespace
