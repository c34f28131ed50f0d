// What the request views show and do, as tables: a tile's buttons by
// status and local downloads, the home card's target, the title page's
// line, a search result's mark, the meta line and the result grid.

#include "ui/requests/request_rules.h"

#include "support/scoped_tz.h"

#include <gtest/gtest.h>

#include <string>

using namespace ombla;
using models::MediaRequest;
using models::RequestStatus;

namespace {

// Goes through the model's own parser, so a row names only the fields that matter to it and the
// others keep what the parser gives them.
MediaRequest request(const char* json)
{
    return MediaRequest::fromJson(Json::parse(json));
}

// Flattens the buttons to one string, so a row checks their number, order, label, action and route
// at once. An empty list gives "".
std::string buttons(const QList<TileButton>& list)
{
    std::string out;
    // A button without a route would end in a space; trimming makes it "Cancel cancel" instead of
    // "Cancel cancel ".
    for (const auto& b : list)
        out += (out.empty() ? "" : " | ") +
               (b.label + u' ' + b.action + u' ' + b.route).trimmed().toStdString();
    return out;
}

// With `completed` left out, there are local copies but none has finished, which the button rules
// treat differently from having no copies.
LocalDownloads local(int count, std::optional<qint64> completed = std::nullopt)
{
    LocalDownloads l;
    l.count = count;
    l.completedFileId = completed;
    return l;
}

TEST(RequestTileButtons, ByStatusAndLocalDownloads)
{
    // For an available movie the local state decides: a finished file plays by its file id (11
    // gives /play/11), a copy that has not finished leaves only Open, and no copy adds Download. A
    // show opens its title page even with a finished file. Without a title id there is nothing to
    // open, so an available request gets no buttons.
    const struct
    {
        const char* json;
        LocalDownloads local;
        const char* buttons;
    } cases[] = {
        {R"({"id":1,"status":"pending"})", {}, "Cancel cancel"},
        {R"({"id":1,"status":"approved","title_id":4})", {}, ""},
        {R"({"id":1,"status":"downloading","title_id":4})", {}, ""},
        {R"({"id":1,"status":"declined"})", {}, ""},
        {R"({"id":1,"status":"failed","title_id":4})", {}, ""},
        {R"({"id":1,"status":"available"})", {}, ""},
        {R"({"id":1,"status":"available","kind":"movie","title_id":4})", local(1, 11),
         "Play play /play/11"},
        {R"({"id":1,"status":"available","kind":"movie","title_id":4})",
         {},
         "Open open /title/4 | Download download"},
        {R"({"id":1,"status":"available","kind":"movie","title_id":4})", local(1),
         "Open open /title/4"},
        {R"({"id":1,"status":"partially_available","kind":"movie","title_id":4})",
         {},
         "Watch now open /title/4 | Download download"},
        {R"({"id":1,"status":"available","kind":"show","title_id":4})", local(2, 31),
         "Watch now open /title/4"},
        {R"({"id":1,"status":"partially_available","kind":"show","title_id":4})",
         {},
         "Watch now open /title/4 | Download download"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(buttons(requestTileButtons(request(c.json), c.local)), c.buttons);
    }
}

// The title page is the target only when the status is available or partially available and a
// title id is known. Failing either, the card leads to the user's own requests.
TEST(RequestHomeCard, Targets)
{
    EXPECT_EQ(requestHomeTarget(request(R"({"status":"approved","title_id":4})")),
              "/requests?tab=mine");
    EXPECT_EQ(requestHomeTarget(request(R"({"status":"available"})")), "/requests?tab=mine");
    EXPECT_EQ(requestHomeTarget(request(R"({"status":"available","title_id":4})")), "/title/4");
    EXPECT_EQ(requestHomeTarget(request(R"({"status":"partially_available","title_id":4})")),
              "/title/4");
}

TEST(RequestedLine, TextsOfTheFirstOpenRequest)
{
    // A status_detail takes the place of the standard wording, as "out in May" does for "waiting
    // for release". Seasons are put in order, so [3,1] reads "1 & 3". The last two rows expect no
    // line: one request is already available, the other belongs to title 5 while the test asks for
    // title 4.
    const struct
    {
        const char* json;
        const char* text;
    } cases[] = {
        {R"({"status":"pending","name":"Dune","title_id":4})",
         "Requested: Dune, waiting for approval"},
        {R"({"status":"approved","name":"Dune","title_id":4})",
         "Requested: Dune, waiting for release"},
        {R"({"status":"approved","name":"Dune","title_id":4,"status_detail":"out in May"})",
         "Requested: Dune, out in May"},
        {R"({"status":"partially_available","kind":"show","seasons":[3,1],"title_id":4})",
         "Requested: Seasons 1 & 3, <detail>"},
        {R"({"status":"available","name":"Dune","title_id":4})", ""},
        {R"({"status":"pending","name":"Dune","title_id":5})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto r = requestForTitle({request(c.json)}, 4);
        // No matching request counts as an empty line, so those rows can be compared like the
        // others.
        std::string got = r ? requestedLineText(*r).toStdString() : "";
        std::string want = c.text;
        // The placeholder stands for wording that requestCopy owns: its detail, or its title when
        // there is none, in lower case. The 8 is the length of "<detail>". Without a request there
        // is nothing to fill in and the row is compared as written.
        if (const auto at = want.find("<detail>"); at != std::string::npos && r) {
            const RequestCopy copy = requestCopy(*r);
            want.replace(at, 8, (copy.detail ? *copy.detail : copy.title).toLower().toStdString());
        }
        EXPECT_EQ(got, want);
    }
}

TEST(TmdbPosterMark, LibraryAndRequests)
{
    auto result = [](const char* json) { return models::TmdbResult::fromJson(Json::parse(json)); };
    const auto inLibrary = posterMark(result(R"({"tmdb_id":1,"in_library":true})"), std::nullopt);
    EXPECT_EQ(inLibrary.text, "In library");
    EXPECT_EQ(inLibrary.color, QColor(0xFF6FF0D2));
    // Neither in the library nor requested: the mark has no text.
    EXPECT_EQ(posterMark(result(R"({"tmdb_id":1})"), std::nullopt).text, "");

    // The reference inside the search result is enough for the status text, even with no request
    // from the user's list.
    const auto pending =
        posterMark(result(R"({"tmdb_id":1,"request":{"id":9,"status":"pending"}})"), std::nullopt);
    EXPECT_EQ(pending.text, "Requested · Waiting for approval");
    EXPECT_EQ(pending.icon, "schedule");

    // A match of the user's list gives the percentage and the bar.
    const auto match = request(R"({"id":9,"tmdb_id":1,"status":"downloading","progress":0.42})");
    const auto downloading =
        posterMark(result(R"({"tmdb_id":1,"request":{"id":9,"status":"downloading"}})"), match);
    EXPECT_EQ(downloading.text, "Requested · Downloading 42%");
    // Stops the test here when there is no progress, as the next line reads the optional's value.
    ASSERT_TRUE(downloading.progress);
    EXPECT_DOUBLE_EQ(*downloading.progress, 0.42);
    // Without a reference of its own, an open match stands for the result;
    // a closed one does not.
    EXPECT_EQ(posterMark(result(R"({"tmdb_id":1})"), match).text, "Requested · Downloading 42%");
    EXPECT_EQ(posterMark(result(R"({"tmdb_id":1,"in_library":true})"),
                         request(R"({"id":9,"tmdb_id":1,"status":"available"})"))
                  .text,
              "In library");
}

TEST(MatchRequest, ReferenceThenFirstOpenOfTheSameTitle)
{
    // The order matters. Request 1 is the same show but closed, request 2 is open but a movie, and
    // request 3 is the first that is both open and of the right kind. TMDB numbers movies and
    // shows separately, so an equal tmdb_id alone does not make a match.
    const QList<MediaRequest> list = {
        request(R"({"id":1,"tmdb_id":5,"kind":"show","status":"available"})"),
        request(R"({"id":2,"tmdb_id":5,"kind":"movie","status":"pending"})"),
        request(R"({"id":3,"tmdb_id":5,"kind":"show","status":"pending"})"),
    };
    auto result = [](const char* json) { return models::TmdbResult::fromJson(Json::parse(json)); };
    // No list at all, as opposed to an empty one, also gives no match.
    EXPECT_FALSE(matchRequest(std::nullopt, result(R"({"tmdb_id":5,"kind":"show"})")));
    // A reference that is found in the list wins, even though request 1 is closed and an open one
    // exists.
    EXPECT_EQ(matchRequest(list, result(R"({"tmdb_id":5,"kind":"show","request":{"id":1}})"))->id,
              1);
    // Id 77 is not in the list, so the search falls back to title and kind, passes over 1 and 2
    // and ends at 3, the same as with no reference.
    EXPECT_EQ(matchRequest(list, result(R"({"tmdb_id":5,"kind":"show","request":{"id":77}})"))->id,
              3);
    EXPECT_EQ(matchRequest(list, result(R"({"tmdb_id":5,"kind":"show"})"))->id, 3);
    EXPECT_FALSE(matchRequest(list, result(R"({"tmdb_id":6,"kind":"show"})")));
}

// The card widths follow from gaps of 16 between columns: at 1000 there are 5 columns and 4 gaps,
// so (1000 - 64) / 5 = 187.2. The columns stay at 3 for both 500 and 599, and at 10 for both 2000
// and 2400, where only the cards grow.
TEST(RequestGrid, ColumnsAndCardWidth)
{
    const struct
    {
        double width;
        int columns;
        double card;
    } cases[] = {{1000, 5, 187.2},
                 {500, 3, (500 - 32) / 3.0},
                 {2400, 10, (2400 - 144) / 10.0},
                 {599, 3, (599 - 32) / 3.0},
                 {2000, 10, (2000 - 144) / 10.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(requestGridColumns(c.width), c.columns);
        EXPECT_NEAR(requestGridCardWidth(c.width), c.card, 1e-9);
    }
}

TEST(RequestMetaLine, YearKindSeasonsAndAskedDate)
{
    // The date is shown in local time. Zagreb is an hour ahead of UTC in early March, so 23:30 on
    // the 6th is 00:30 on the 7th. Without a fixed zone the result would depend on the machine.
    test::ScopedTz tz("Europe/Zagreb");
    EXPECT_EQ(
        requestMetaLine(request(
            R"({"kind":"show","year":2024,"seasons":[1,3],"created_at":"2026-03-06T23:30:00Z"})")),
        "2024  ·  TV show  ·  Seasons 1 & 3  ·  Asked Mar 7");
    // Missing parts take their separators with them, so a bare movie is a single word.
    EXPECT_EQ(requestMetaLine(request(R"({"kind":"movie"})")), "Movie");
}

} // namespace
