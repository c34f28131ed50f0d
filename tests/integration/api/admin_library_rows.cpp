// Wire rows of the administration of the library, titles, subtitles,
// collections, schedule and media requests.

#include "integration/api/admin_wire_kit.h"

namespace ombla::test::admin {

using Api = HttpOmblaApi;

// Builds the table of calls for titles, images, subtitles, collections, the schedule and media
// requests. Each row holds a lambda that starts one API call and passes its task to asJson, so
// that the answer becomes JSON whatever its type. Beside it stands the request the server must
// have recorded, which expectRecorded compares field by field. Some rows add a check of the
// answer. The ids in the calls come back in the expected paths, so a changed id has to be changed
// in both places.
std::vector<Row> libraryRows()
{
    // The braces fill Row by position: name, call, expected request, then the optional answer
    // check. Inside the request, a row with a body but no query needs the empty braces before the
    // body. A row that stops after the path keeps Body::None, which demands a recorded body size
    // of 0. That differs from Json::object(), which is a real body with the text {}.
    return {
        {"adminLibraryHealth",
         [](Api& a, const Files&) { return asJson(a.adminLibraryHealth()); },
         {"GET", "/api/admin/library/health"}},
        {"adminStartScan sends full false and no accept_removals",
         [](Api& a, const Files&) { return asJson(a.adminStartScan()); },
         {"POST", "/api/admin/scan", {}, jsonBody({{"full", false}})}},
        {"adminStartScan accepting removals",
         [](Api& a, const Files&) { return asJson(a.adminStartScan(true)); },
         {"POST", "/api/admin/scan", {}, jsonBody({{"full", false}, {"accept_removals", true}})},
         [](const Json& r) { EXPECT_EQ(r["scan"]["accept_removals"], true); }},
        {"adminTitles asks for page 1 of 60",
         [](Api& a, const Files&) { return asJson(a.adminTitles(QStringLiteral("unmatched"))); },
         {"GET", "/api/admin/titles", {{"match", "unmatched"}, {"page", "1"}, {"page_size", "60"}}},
         [](const Json& r) { EXPECT_EQ(r["items"].size(), 3u); }},
        {"adminTitle",
         [](Api& a, const Files&) { return asJson(a.adminTitle(1)); },
         {"GET", "/api/admin/titles/1"}},
        {"adminPatchTitle sends the caller's object as it is",
         [](Api& a, const Files&) {
             // The nullptr becomes a JSON null, so the year has to stay in the body as null and
             // must not be dropped. Bodies are compared as dumped text, so name must also come
             // before year.
             return asJson(a.adminPatchTitle(1, {{"name", "Alpha"}, {"year", nullptr}}));
         },
         {"PATCH", "/api/admin/titles/1", {}, jsonBody({{"name", "Alpha"}, {"year", nullptr}})},
         [](const Json& r) {
             // JSON arrays compare element by element, so the order counts. The year must be
             // listed although it was set to null.
             EXPECT_EQ(r["locked_fields"], Json::array({"name", "year"}));
         }},
        {"adminUnlockTitle",
         [](Api& a, const Files&) {
             // One field name still has to arrive as an array under "fields", not as a bare
             // string.
             return asJson(a.adminUnlockTitle(1, {QStringLiteral("name")}));
         },
         {"POST", "/api/admin/titles/1/unlock", {}, jsonBody({{"fields", Json::array({"name"})}})}},
        {"adminRefreshTitle",
         [](Api& a, const Files&) { return asJson(a.adminRefreshTitle(1)); },
         {"POST", "/api/admin/titles/1/refresh"}},
        {"adminMatchTitle",
         [](Api& a, const Files&) { return asJson(a.adminMatchTitle(1, 603)); },
         {"POST", "/api/admin/titles/1/match", {}, jsonBody({{"tmdb_id", 603}})}},
        {"adminTmdbSearch",
         [](Api& a, const Files&) {
             // The space, "&" and "+" all have a meaning of their own in a query string. Sent raw,
             // the "&" would cut the value off after "alpha ". The expected pair holds the plain
             // text, so the value must survive encoding and decoding unchanged.
             return asJson(
                 a.adminTmdbSearch(QStringLiteral("alpha & film+"), QStringLiteral("movie")));
         },
         {"GET", "/api/admin/tmdb/search", {{"q", "alpha & film+"}, {"kind", "movie"}}}},
        {"adminTitleImages",
         [](Api& a, const Files&) {
             // Here the image kind travels as the query value "type"; setting and uploading an
             // image put it in the path instead.
             return asJson(a.adminTitleImages(1, QStringLiteral("backdrop")));
         },
         {"GET", "/api/admin/titles/1/images", {{"type", "backdrop"}}}},
        {"adminSetTitleImage",
         [](Api& a, const Files&) {
             // The kind becomes the last path segment, and the address of the picture is the only
             // key in the body.
             return asJson(a.adminSetTitleImage(1, QStringLiteral("logo"),
                                                QStringLiteral("http://127.0.0.1/art/l.png")));
         },
         {"PUT",
          "/api/admin/titles/1/images/logo",
          {},
          jsonBody({{"url", "http://127.0.0.1/art/l.png"}})}},
        {"adminUploadTitleImage from a Windows path",
         [](Api& a, const Files& f) {
             // Files::make splits folders off at "/" only, so where "\" is no separator this makes
             // one file with a long name. The upload must still send just "Poster.JPG", keeping
             // its case, and find image/jpeg from the upper-case extension. The size of 15 is the
             // length of the default content, "bytes of a file".
             return asJson(a.adminUploadTitleImage(1, QStringLiteral("poster"),
                                                   f.make(QStringLiteral("C:\\Pics\\Poster.JPG"))));
         },
         {"POST",
          "/api/admin/titles/1/images/poster/upload",
          {},
          form(Json::array({{{"name", "file"},
                             {"filename", "Poster.JPG"},
                             {"content_type", "image/jpeg"},
                             {"size", 15}}}))}},
        {"adminFileSubtitles",
         [](Api& a, const Files&) { return asJson(a.adminFileSubtitles(11)); },
         {"GET", "/api/admin/files/11/subtitles"}},
        {"adminUploadSubtitle sends its flags as words",
         [](Api& a, const Files& f) {
             // The true comes back as the "forced" part, while "sdh" is not passed and must go out
             // as false. Parts are compared by index, so file, language, forced and sdh must come
             // in that order. The null filename marks the language as a plain field, not a file.
             return asJson(a.adminUploadSubtitle(11, f.make(QStringLiteral("alpha.en.srt")), true,
                                                 QStringLiteral("en")));
         },
         {"POST",
          "/api/admin/files/11/subtitles",
          {},
          form(Json::array({{{"name", "file"},
                             {"filename", "alpha.en.srt"},
                             {"content_type", "application/x-subrip"}},
                            {{"name", "language"}, {"filename", nullptr}, {"value", "en"}},
                            {{"name", "forced"}, {"value", "true"}},
                            {{"name", "sdh"}, {"value", "false"}}}))},
         [](const Json& r) { EXPECT_EQ(r["forced"], true); }},
        {"adminDeleteSubtitle",
         [](Api& a, const Files&) { return asJson(a.adminDeleteSubtitle(901)); },
         {"DELETE", "/api/admin/subtitles/901"}},
        {"adminCreateCollection sends an empty note too",
         [](Api& a, const Files&) {
             // The spaces around the name must be gone from the body, giving "Cosy". The null
             // QString has to become an empty JSON string, neither null nor a missing key.
             return asJson(a.adminCreateCollection(QStringLiteral(" Cosy "), QString()));
         },
         {"POST", "/api/admin/collections", {}, jsonBody({{"name", "Cosy"}, {"note", ""}})}},
        {"adminUpdateCollection",
         [](Api& a, const Files&) {
             // The caller's object must reach the body with the same keys in the same order, and
             // nothing added.
             return asJson(a.adminUpdateCollection(21, {{"name", "Late"}, {"note", "n"}}));
         },
         {"PATCH", "/api/admin/collections/21", {}, jsonBody({{"name", "Late"}, {"note", "n"}})}},
        {"adminSetCollectionItems keeps the row order",
         [](Api& a, const Files&) {
             // The order 3, 1, 2 is neither rising nor falling, so sorting the ids either way
             // would fail the row. In the expected body the inner braces become a JSON array,
             // because their elements are not pairs that begin with a string.
             return asJson(a.adminSetCollectionItems(21, {3, 1, 2}));
         },
         {"PUT", "/api/admin/collections/21/items", {}, jsonBody({{"title_ids", {3, 1, 2}}})}},
        {"adminDeleteCollection",
         [](Api& a, const Files&) { return asJson(a.adminDeleteCollection(21)); },
         {"DELETE", "/api/admin/collections/21"}},
        {"adminCreateSchedule",
         [](Api& a, const Files&) {
             // The empty note must stay in the body, the title id must stay a number and the flag
             // a boolean. Quoting or dropping one of them would change the compared text.
             return asJson(a.adminCreateSchedule({{"kind", "release"},
                                                  {"date", "2024-05-01"},
                                                  {"note", ""},
                                                  {"title_id", 2},
                                                  {"display_name", "Beta"},
                                                  {"auto_queue", true}}));
         },
         {"POST",
          "/api/admin/schedule",
          {},
          jsonBody({{"kind", "release"},
                    {"date", "2024-05-01"},
                    {"note", ""},
                    {"title_id", 2},
                    {"display_name", "Beta"},
                    {"auto_queue", true}})}},
        {"adminUpdateSchedule",
         [](Api& a, const Files&) {
             // Only the note is sent. A date or kind filled in by the call would make the body
             // text differ.
             return asJson(a.adminUpdateSchedule(31, {{"note", "later"}}));
         },
         {"PATCH", "/api/admin/schedule/31", {}, jsonBody({{"note", "later"}})}},
        {"adminDeleteSchedule",
         [](Api& a, const Files&) { return asJson(a.adminDeleteSchedule(31)); },
         {"DELETE", "/api/admin/schedule/31"}},
        {"adminApproveRequest sends an empty object",
         [](Api& a, const Files&) { return asJson(a.adminApproveRequest(41)); },
         {"POST", "/api/admin/requests/41/approve", {}, jsonBody(Json::object())},
         [](const Json& r) { EXPECT_EQ(r["status"], "approved"); }},
        {"adminDeclineRequest sends an empty note",
         [](Api& a, const Files&) { return asJson(a.adminDeclineRequest(41, QString())); },
         {"PATCH",
          "/api/admin/requests/41",
          {},
          jsonBody({{"status", "declined"}, {"admin_note", ""}})},
         [](const Json& r) {
             // A media request reaches this check through its own asJson overload, which keeps
             // only id, status and admin_note. Other fields of the request cannot be checked here.
             EXPECT_EQ(r["id"], 41);
             // The text comes from statusWire() on the parsed model, so the status has to survive
             // the way from the wire into the model and back.
             EXPECT_EQ(r["status"], "declined");
         }},
        {"adminRetryRequest sends no body",
         [](Api& a, const Files&) { return asJson(a.adminRetryRequest(42)); },
         {"POST", "/api/admin/requests/42/retry"}},
    };
}

} // namespace ombla::test::admin
