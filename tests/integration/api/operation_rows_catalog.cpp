// Rows of the operation table: the catalog, then watch state, the shared
// list, reactions, packs, requests, ratings and the fun rows.

#include "integration/api/operation_table.h"

#include <QTimeZone>

namespace ombla::test::ops {

using models::GroupScope;

namespace {

// Expected result of the rows that script no answer (nullptr) and whose operation hands back the
// answer's map. The other rows without a scripted answer expect what their own operation makes of
// it: "done" where there is no result to show, an empty list where items is absent, and revealed
// false with others 0 for rate. A change to what the server says when nothing is scripted has to
// be matched here.
const Json kOk{{"ok", true}};

// Picks people by id, which the rows expect as one with parameter joined by commas: {4, 9} becomes
// with=4,9 and {2} becomes with=2. The list is taken by value and moved on, so a braced list can
// be passed straight in.
GroupScope withPeople(QList<qint64> ids)
{
    // Starts from the default scope, which adds nothing to the query, as the row for home with the
    // default scope checks. Setting a single field on top is why the rows expect a single group
    // parameter.
    GroupScope s;
    s.withIds = std::move(ids);
    return s;
}

// Scopes a call to one circle, expected as circle=12 for the id 12. It serves recap and watchlist,
// which take a GroupScope; packs and tonight take the circle's id as a plain argument and do not
// go through here.
GroupScope inCircle(qint64 id)
{
    // The people and the scope word stay at their defaults, so the rows using this expect neither
    // with nor scope beside circle.
    GroupScope s;
    s.circleId = id;
    return s;
}

// Scopes a call by a word instead of ids: word("me") is expected as scope=me in the catchup row.
GroupScope word(const char* w)
{
    // The text is read as Latin-1, so a word outside that set would reach the query garbled; plain
    // ASCII words such as "me" come through unchanged.
    GroupScope s;
    s.scope = QString::fromLatin1(w);
    return s;
}

// 00:30 on 2 March in Zagreb is still 1 March in UTC.
QDateTime zagrebJustAfterMidnight()
{
    // Zagreb is one hour ahead of UTC on this date, as summer time starts at the end of March, so
    // the instant is 2025-03-01T23:30:00.000Z. Sending the local clock time, or converting the
    // time but keeping the local date, would give a different string and fail the row. The zone is
    // looked up by name, so the machine running the test needs time zone data that has it.
    return QDateTime(QDate(2025, 3, 2), QTime(0, 30), QTimeZone("Europe/Zagreb"));
}

// The draft behind all three createRequest rows: one accepted, two answered 409. Each of those
// rows spells out the same expected body, so a change to a value here has to be made in three
// places below.
models::RequestDraft showDraft()
{
    // Fields not set below keep their defaults, and the expected bodies hold just the five keys
    // that these assignments account for.
    models::RequestDraft d;
    d.tmdbId = 1399;
    d.kind = QStringLiteral("show");
    // The spaces at both ends must be gone on the wire, where the rows expect "all of it"; those
    // between the words stay.
    d.note = QStringLiteral("  all of it  ");
    // Given as 2, 1 and expected as 1, 2, so a client that passed the list on in the caller's
    // order would fail the rows.
    d.seasons = QList<qint64>{2, 1};
    // False must still be sent, as auto_download: false. This differs from planFromSchedule, where
    // a false request flag is left out of the body.
    d.autoDownload = false;
    return d;
}

} // namespace

// Each row gives a name, the call to make, the request the server should see, the answer to script
// or nullptr, and the result expected back. The request's query comes before its body, so a POST
// without a query passes {} to reach the body. Expected results are in the form that shown() gives
// them, whose keys can differ from the answer's: tmdb_id 5 in a search answer is expected back as
// tmdb 5.
const std::vector<Row>& catalogRows()
{
    // Built on the first call and kept, with kOk copied into the rows at that point. That first
    // call must therefore come after this file's constants are set up, not from another file's
    // static initialiser. Empty values are not all treated alike: an empty kind is sent as kind=
    // while an empty genre or q is dropped. Malformed answers are covered too: a list in place of
    // a title becomes an empty map, and of the search items {5}, 3, "x", {6} the two objects
    // remain.
    static const std::vector<Row> rows = {
        {"titles with no arguments",
         [](OmblaApi& a) { return shown(a.titles()); },
         req("GET", "/api/titles",
             {{"sort", "added"}, {"order", "desc"}, {"page", "1"}, {"page_size", "60"}}),
         answer("/api/titles", {{"items", Json::array()}, {"total", 0}}),
         {{"items", Json::array()}, {"total", 0}}},
        {"titles with empty kind, genre and text",
         [](OmblaApi& a) { return shown(a.titles({.kind = "", .genre = "", .q = ""})); },
         req("GET", "/api/titles",
             {{"kind", ""},
              {"sort", "added"},
              {"order", "desc"},
              {"page", "1"},
              {"page_size", "60"}}),
         nullptr, kOk},
        {"titles with every filter",
         [](OmblaApi& a) {
             // Page 2 and size 30 replace the defaults of 1 and 60 that the first row expects. The
             // text needs full escaping in the URL: a bare & would start a new parameter, and a
             // bare + may be read back as a space, so q would no longer arrive as "a+b & c".
             return shown(a.titles({.kind = "show",
                                    .genre = "Drama",
                                    .q = "a+b & c",
                                    .sort = "name",
                                    .order = "asc",
                                    .page = 2,
                                    .pageSize = 30}));
         },
         req("GET", "/api/titles",
             {{"kind", "show"},
              {"genre", "Drama"},
              {"q", "a+b & c"},
              {"sort", "name"},
              {"order", "asc"},
              {"page", "2"},
              {"page_size", "30"}}),
         nullptr, kOk},
        {"title",
         [](OmblaApi& a) { return shown(a.title(7)); },
         req("GET", "/api/titles/7"),
         answer("/api/titles/7", {{"id", 7}, {"name", "Alpha"}}),
         {{"id", 7}, {"name", "Alpha"}}},
        {"title answered with a list is an empty map",
         [](OmblaApi& a) { return shown(a.title(7)); }, req("GET", "/api/titles/7"),
         answer("/api/titles/7", Json::array({1, 2})), Json::object()},
        {"titleLetters without a genre",
         [](OmblaApi& a) { return shown(a.titleLetters(QString(), "movie")); },
         req("GET", "/api/titles/letters", {{"kind", "movie"}}), nullptr, kOk},
        {"titleLetters with a genre",
         [](OmblaApi& a) { return shown(a.titleLetters("Drama", "show")); },
         req("GET", "/api/titles/letters", {{"kind", "show"}, {"genre", "Drama"}}), nullptr, kOk},
        {"search sends the text unchanged",
         [](OmblaApi& a) { return shown(a.search(" tom & jerry+1 ")); },
         req("GET", "/api/search", {{"q", " tom & jerry+1 "}}), nullptr, kOk},
        {"media",
         [](OmblaApi& a) { return shown(a.media(11)); },
         req("GET", "/api/media/11"),
         answer("/api/media/11", {{"id", 11}, {"title_id", 1}}),
         {{"id", 11}, {"title_id", 1}}},
        {"genres", [](OmblaApi& a) { return shown(a.genres()); }, req("GET", "/api/genres"),
         nullptr, kOk},
        {"collections", [](OmblaApi& a) { return shown(a.collections()); },
         req("GET", "/api/collections"), nullptr, kOk},
        {"home for picked people",
         [](OmblaApi& a) {
             // Two ids are expected in one with parameter, "4,9", not as the parameter repeated.
             return shown(a.home(withPeople({4, 9})));
         },
         req("GET", "/api/home", {{"with", "4,9"}}), nullptr, kOk},
        {"home for the default scope", [](OmblaApi& a) { return shown(a.home(GroupScope())); },
         req("GET", "/api/home"), nullptr, kOk},
        {"schedule", [](OmblaApi& a) { return shown(a.schedule()); }, req("GET", "/api/schedule"),
         nullptr, kOk},
        {"planFromSchedule with nothing posts an empty object",
         [](OmblaApi& a) {
             // The 5 goes into the path; everything after it is absent, empty or false, and each
             // must leave its key out. The body is still expected as {}, not as no body at all.
             return shown(
                 a.planFromSchedule(5, std::nullopt, {}, std::nullopt, false, std::nullopt));
         },
         req("POST", "/api/schedule/5/plan", {}, Json::object()), nullptr, kOk},
        {"planFromSchedule with everything, the start in UTC",
         [](OmblaApi& a) {
             // The arguments run in another order than the body's keys: guests 2 and 3, further
             // titles 8 and 9, release time, request flag, then the start. The titles become
             // objects with a title_id each, and QTime(20, 5) is written with two digits and no
             // seconds, "20:05". The start is turned into UTC, which moves it to the day before,
             // while the release time carries no zone and stays as given.
             return shown(a.planFromSchedule(5, QList<qint64>{2, 3}, {8, 9}, QTime(20, 5), true,
                                             zagrebJustAfterMidnight()));
         },
         req("POST", "/api/schedule/5/plan", {},
             Json{{"guest_ids", {2, 3}},
                  {"starts_at", "2025-03-01T23:30:00.000Z"},
                  {"release_time", "20:05"},
                  {"request", true},
                  {"more", Json::array({Json{{"title_id", 8}}, Json{{"title_id", 9}}})}}),
         answer("/api/schedule/5/plan", {{"id", 70}, {"request_notes", Json::array({"asked"})}}),
         {{"id", 70}, {"request_notes", Json::array({"asked"})}}},
        {"recap: the year, then the group query",
         [](OmblaApi& a) { return shown(a.recap(2025, inCircle(12))); },
         req("GET", "/api/recap", {{"year", "2025"}, {"circle", "12"}}), nullptr, kOk},
        {"recapYears", [](OmblaApi& a) { return shown(a.recapYears()); },
         req("GET", "/api/recap/years"), nullptr, kOk},
        {"keepsakes", [](OmblaApi& a) { return shown(a.keepsakes(2024)); },
         req("GET", "/api/keepsakes", {{"year", "2024"}}), nullptr, kOk},
        {"tmdbSearch keeps the objects of items",
         [](OmblaApi& a) { return shown(a.tmdbSearch("dune", "movie")); },
         req("GET", "/api/tmdb/search", {{"q", "dune"}, {"kind", "movie"}}),
         answer("/api/tmdb/search",
                {{"items", Json::array({Json{{"tmdb_id", 5}}, 3, "x", Json{{"tmdb_id", 6}}})}}),
         Json::array({Json{{"tmdb", 5}}, Json{{"tmdb", 6}}})},
        {"tmdbSearch without items is an empty list",
         [](OmblaApi& a) { return shown(a.tmdbSearch("dune", std::nullopt)); },
         req("GET", "/api/tmdb/search", {{"q", "dune"}}), nullptr, Json::array()},
        {"tmdbDetail",
         [](OmblaApi& a) { return shown(a.tmdbDetail("show", 1399)); },
         req("GET", "/api/tmdb/show/1399"),
         answer("/api/tmdb/show/1399", {{"tmdb_id", 1399},
                                        {"seasons", Json::array({Json{{"season_number", 2}},
                                                                 Json{{"season_number", 1}}})}}),
         {{"tmdb", 1399}, {"seasons", 2}}},
        {"subtitleSearch", [](OmblaApi& a) { return shown(a.subtitleSearch(11, "en")); },
         req("GET", "/api/subtitles/search", {{"file_id", "11"}, {"lang", "en"}}),
         answer("/api/subtitles/search", {{"items", Json::array({Json{{"provider_id", "os-1"}}})}}),
         Json::array({Json{{"provider", "os-1"}}})},
        {"subtitleSearch without items is an empty list",
         [](OmblaApi& a) { return shown(a.subtitleSearch(11, "en")); },
         req("GET", "/api/subtitles/search", {{"file_id", "11"}, {"lang", "en"}}), nullptr,
         Json::array()},
        {"subtitleFetch",
         [](OmblaApi& a) { return shown(a.subtitleFetch(11, "os-1", "en")); },
         req("POST", "/api/subtitles/fetch", {},
             Json{{"file_id", 11}, {"provider_id", "os-1"}, {"language", "en"}}),
         answer("/api/subtitles/fetch", {{"id", 40}, {"language", "en"}}),
         {{"subtitle", 40}, {"language", "en"}}},
    };
    // Callers get a reference, not a copy. The vector is const and lives until the program ends,
    // so references to single rows stay good as well.
    return rows;
}

// Laid out like catalogRows. Two kinds of row need care when changed. A 409 to createRequest is
// expected as a value, a conflict with the existing request's ids, or nulls when the body is
// empty, and not as a failure. And requests expects the status "found" to come back as "approved",
// while "pending" in the createRequest row stays as it is.
const std::vector<Row>& watchRows()
{
    // Some rows pin which argument wins or is dropped. Tonight with circle 12 and person 4 sends
    // with=4 alone; without a person it sends circle=12. A rating note of nothing but spaces is
    // left out, and " lovely " goes as "lovely". The count of cleared reactions must be a number:
    // deleted 3.0 gives 3, while the string "3" gives 0.
    static const std::vector<Row> rows = {
        {"watchStates", [](OmblaApi& a) { return shown(a.watchStates()); },
         req("GET", "/api/watch-state"),
         answer("/api/watch-state",
                {{"items", Json::array({Json{{"media_file_id", 11}, {"position_s", 60.5}}, 7})}}),
         Json::array({Json{{"media_file_id", 11}, {"position_s", 60.5}}})},
        {"putWatchState sends all three keys, completed false too",
         [](OmblaApi& a) { return shown(a.putWatchState(11, false, 5400.0, 600.0)); },
         req("PUT", "/api/watch-state/11", {},
             Json{{"position_s", 600.0}, {"duration_s", 5400.0}, {"completed", false}}),
         answer("/api/watch-state/11", {{"media_file_id", 11}, {"position_s", 600.0}}),
         {{"media_file_id", 11}, {"position_s", 600.0}}},
        {"postWatchHistory sends the entry unchanged",
         [](OmblaApi& a) {
             // The entry goes out as the caller built it, unlike putWatchState, which makes its
             // body from separate arguments. The expected body below repeats the five pairs, so
             // both must change together. The times are already UTC text, and from_s 0.0 must
             // survive: a client that dropped zeros would fail the row.
             return shown(a.postWatchHistory(Json{{"media_file_id", 11},
                                                  {"started_at", "2025-03-01T20:00:00.000Z"},
                                                  {"ended_at", "2025-03-01T21:00:00.000Z"},
                                                  {"from_s", 0.0},
                                                  {"to_s", 3600.0}}));
         },
         req("POST", "/api/watch-history", {},
             Json{{"media_file_id", 11},
                  {"started_at", "2025-03-01T20:00:00.000Z"},
                  {"ended_at", "2025-03-01T21:00:00.000Z"},
                  {"from_s", 0.0},
                  {"to_s", 3600.0}}),
         nullptr, "done"},
        {"watchlist for a circle", [](OmblaApi& a) { return shown(a.watchlist(inCircle(12))); },
         req("GET", "/api/watchlist", {{"circle", "12"}}), nullptr, kOk},
        {"watchlistAdd", [](OmblaApi& a) { return shown(a.watchlistAdd(3)); },
         req("PUT", "/api/watchlist/3"), nullptr, "done"},
        {"watchlistRemove", [](OmblaApi& a) { return shown(a.watchlistRemove(3)); },
         req("DELETE", "/api/watchlist/3"), nullptr, "done"},
        {"reactions with episode and replay audience",
         [](OmblaApi& a) { return shown(a.reactions(3, 301, "friends")); },
         req("GET", "/api/reactions",
             {{"title_id", "3"}, {"episode_id", "301"}, {"from", "friends"}}),
         nullptr, kOk},
        {"reactions for a film",
         [](OmblaApi& a) { return shown(a.reactions(1, std::nullopt, std::nullopt)); },
         req("GET", "/api/reactions", {{"title_id", "1"}}), nullptr, kOk},
        {"reactionSummary without a title",
         [](OmblaApi& a) { return shown(a.reactionSummary(std::nullopt)); },
         req("GET", "/api/reactions/summary"), nullptr, kOk},
        {"clearMyReactions without a title uses the mine path",
         [](OmblaApi& a) { return shown(a.clearMyReactions(std::nullopt)); },
         req("DELETE", "/api/reactions/mine"), answer("/api/reactions/mine", {{"deleted", 3.0}}),
         3},
        {"clearMyReactions of a title sends only title_id",
         [](OmblaApi& a) { return shown(a.clearMyReactions(4)); },
         req("DELETE", "/api/reactions", {{"title_id", "4"}}),
         answer("/api/reactions", {{"deleted", "3"}}), 0},
        {"setReactionsHidden on", [](OmblaApi& a) { return shown(a.setReactionsHidden(4, true)); },
         req("PUT", "/api/reactions/hide", {{"title_id", "4"}}), nullptr, "done"},
        {"setReactionsHidden off",
         [](OmblaApi& a) { return shown(a.setReactionsHidden(4, false)); },
         req("DELETE", "/api/reactions/hide", {{"title_id", "4"}}), nullptr, "done"},
        {"packs of a circle", [](OmblaApi& a) { return shown(a.packs(12)); },
         req("GET", "/api/packs", {{"circle", "12"}}), nullptr, kOk},
        {"packs", [](OmblaApi& a) { return shown(a.packs()); }, req("GET", "/api/packs"), nullptr,
         kOk},
        {"avatarPacks", [](OmblaApi& a) { return shown(a.avatarPacks()); },
         req("GET", "/api/avatar-packs"), nullptr, kOk},
        {"requests", [](OmblaApi& a) { return shown(a.requests()); }, req("GET", "/api/requests"),
         answer("/api/requests", {{"items", Json::array({Json{{"id", 5}, {"status", "found"}}})}}),
         Json::array({Json{{"request", 5}, {"status", "approved"}}})},
        {"createRequest sends the draft",
         [](OmblaApi& a) { return shown(a.createRequest(showDraft())); },
         req("POST", "/api/requests", {},
             Json{{"tmdb_id", 1399},
                  {"kind", "show"},
                  {"note", "all of it"},
                  {"seasons", {1, 2}},
                  {"auto_download", false}}),
         answer("/api/requests", {{"id", 6}, {"status", "pending"}}),
         {{"request", 6}, {"status", "pending"}}},
        {"createRequest answered 409 with an empty body",
         [](OmblaApi& a) { return shown(a.createRequest(showDraft())); },
         req("POST", "/api/requests", {},
             Json{{"tmdb_id", 1399},
                  {"kind", "show"},
                  {"note", "all of it"},
                  {"seasons", {1, 2}},
                  {"auto_download", false}}),
         Json{{"path", "/api/requests"}, {"status", 409}, {"text", ""}},
         {{"conflict", "conflict"}, {"status", 409}, {"request", nullptr}, {"title_id", nullptr}}},
        {"createRequest answered 409 with the existing request",
         [](OmblaApi& a) { return shown(a.createRequest(showDraft())); },
         req("POST", "/api/requests", {},
             Json{{"tmdb_id", 1399},
                  {"kind", "show"},
                  {"note", "all of it"},
                  {"seasons", {1, 2}},
                  {"auto_download", false}}),
         answer("/api/requests", {{"error", "exists"}, {"request", {{"id", 9}, {"title_id", 30}}}},
                409),
         {{"conflict", "conflict"}, {"status", 409}, {"request", 9}, {"title_id", 30}}},
        {"cancelRequest", [](OmblaApi& a) { return shown(a.cancelRequest(9)); },
         req("DELETE", "/api/requests/9"), nullptr, "done"},
        {"ratings",
         [](OmblaApi& a) { return shown(a.ratings(3)); },
         req("GET", "/api/titles/3/ratings"),
         answer("/api/titles/3/ratings",
                {{"revealed", true}, {"others", Json::array({Json{{"rated", true}}})}}),
         {{"revealed", true}, {"others", 1}}},
        {"rate with a note of spaces sends stars alone",
         [](OmblaApi& a) { return shown(a.rate(3, "   ", 3.5)); },
         req("PUT", "/api/titles/3/rating", {}, Json{{"stars", 3.5}}),
         nullptr,
         {{"revealed", false}, {"others", 0}}},
        {"rate trims the note",
         [](OmblaApi& a) { return shown(a.rate(3, " lovely ", 4.0)); },
         req("PUT", "/api/titles/3/rating", {}, Json{{"stars", 4.0}, {"note", "lovely"}}),
         nullptr,
         {{"revealed", false}, {"others", 0}}},
        {"tonight with a circle and a person sends with, not circle",
         [](OmblaApi& a) { return shown(a.tonight(12, std::nullopt, models::Mood::short_, 4)); },
         req("GET", "/api/tonight", {{"mood", "short"}, {"with", "4"}}), nullptr, kOk},
        {"tonight for a circle",
         [](OmblaApi& a) { return shown(a.tonight(12, "movie", std::nullopt, std::nullopt)); },
         req("GET", "/api/tonight", {{"kind", "movie"}, {"circle", "12"}}), nullptr, kOk},
        {"catchup", [](OmblaApi& a) { return shown(a.catchup(word("me"))); },
         req("GET", "/api/catchup", {{"scope", "me"}}), nullptr, kOk},
        {"feed", [](OmblaApi& a) { return shown(a.feed()); }, req("GET", "/api/feed"), nullptr,
         kOk},
        {"streak", [](OmblaApi& a) { return shown(a.streak(withPeople({2}))); },
         req("GET", "/api/streak", {{"with", "2"}}), nullptr, kOk},
        {"badges", [](OmblaApi& a) { return shown(a.badges(std::nullopt)); },
         req("GET", "/api/badges"), nullptr, kOk},
    };
    // As in catalogRows, the same list comes back on every call, so a row added above needs no
    // registering elsewhere in this function.
    return rows;
}

} // namespace ombla::test::ops
