// The catalog family: title pages, one title, the letter index, search,
// media files, genres, collections, the home page, the schedule and its
// movie-date planning, recaps and keepsakes, the movie database and the
// online subtitle search.

#include "api/ombla_api.h"
#include "api/ombla_api_ops.h"

namespace ombla {

using namespace ops;
using namespace models;

QCoro::Task<Json> HttpOmblaApi::titles(TitlesQuery q)
{
    // Optional filters come first and are added only when set. For genre and q an empty text
    // counts as unset; kind is tested only for being present.
    http::QueryItems query;
    if (q.kind)
        add(query, "kind", *q.kind);
    if (q.genre && !q.genre->isEmpty())
        add(query, "genre", *q.genre);
    if (q.q && !q.q->isEmpty())
        add(query, "q", *q.q);
    // Sorting and paging are sent with each request, so the defaults that apply are those of
    // TitlesQuery and not the server's.
    add(query, "sort", q.sort);
    add(query, "order", q.order);
    add(query, "page", q.page);
    add(query, "page_size", q.pageSize);
    return callJson(m_client, get(QStringLiteral("/api/titles"), query));
}

QCoro::Task<Json> HttpOmblaApi::title(qint64 titleId)
{
    return callJson(m_client, get("/api/titles/" + seg(titleId)));
}

QCoro::Task<Json> HttpOmblaApi::titleLetters(std::optional<QString> genre, QString kind)
{
    http::QueryItems query;
    // The kind is required here and sent as it is, while an empty genre is dropped just as in
    // titles(), so the index can be asked for with the same filter as the pages.
    add(query, "kind", kind);
    if (genre && !genre->isEmpty())
        add(query, "genre", *genre);
    return callJson(m_client, get(QStringLiteral("/api/titles/letters"), query));
}

QCoro::Task<Json> HttpOmblaApi::search(QString text)
{
    return callJson(m_client, get(QStringLiteral("/api/search"), {{QStringLiteral("q"), text}}));
}

QCoro::Task<Json> HttpOmblaApi::media(qint64 mediaFileId)
{
    return callJson(m_client, get("/api/media/" + seg(mediaFileId)));
}

QCoro::Task<QList<MatchResult>> HttpOmblaApi::mediaMatch(QList<MatchFile> files)
{
    // The files are turned into one request body, so a whole list costs one call. The answer
    // passes through _json before parseMatchResults reads it.
    return _call<QList<MatchResult>>(
        m_client, withBody("POST", QStringLiteral("/api/media/match"), matchRequestBody(files)),
        [](const Json& body) { return parseMatchResults(_json(body)); });
}

QCoro::Task<Json> HttpOmblaApi::genres()
{
    return callJson(m_client, get(QStringLiteral("/api/genres")));
}

QCoro::Task<Json> HttpOmblaApi::collections()
{
    return callJson(m_client, get(QStringLiteral("/api/collections")));
}

QCoro::Task<Json> HttpOmblaApi::home(std::optional<GroupScope> scope)
{
    // The first argument of groupQuery is left unset, so only the scope can add to the query.
    return callJson(m_client, get(QStringLiteral("/api/home"), groupQuery(std::nullopt, scope)));
}

QCoro::Task<Json> HttpOmblaApi::schedule()
{
    return callJson(m_client, get(QStringLiteral("/api/schedule")));
}

QCoro::Task<Json> HttpOmblaApi::planFromSchedule(qint64 scheduleId,
                                                 std::optional<QList<qint64>> guestIds,
                                                 QList<qint64> moreTitleIds,
                                                 std::optional<QTime> releaseTime, bool request,
                                                 std::optional<QDateTime> startsAt)
{
    // Keys are added only for what the caller gave, so with no optional value set the body is an
    // empty object and the choices are left to the server.
    Json body = Json::object();
    // An unset list and an empty one differ: unset leaves the key out, while an empty list is sent
    // as a list with nobody in it.
    if (guestIds)
        body["guest_ids"] = ids(*guestIds);
    if (startsAt)
        body["starts_at"] = utc(*startsAt);
    // Only hours and minutes are sent, so 19:05:30 becomes "19:05"; unlike starts_at, the value
    // carries no date and is not converted to UTC.
    if (releaseTime)
        body["release_time"] = text(releaseTime->toString(QStringLiteral("HH:mm")));
    if (request)
        body["request"] = true;
    // Each further title is wrapped in an object of its own, while guest_ids is a plain list: the
    // ids 4 and 9 become [{"title_id": 4}, {"title_id": 9}]. Here an empty list leaves the key
    // out.
    if (!moreTitleIds.isEmpty()) {
        Json more = Json::array();
        for (qint64 id : moreTitleIds)
            more.push_back(Json{{"title_id", id}});
        body["more"] = std::move(more);
    }
    return callJson(
        m_client, withBody("POST", "/api/schedule/" + seg(scheduleId) + "/plan", std::move(body)));
}

QCoro::Task<Json> HttpOmblaApi::recap(qint64 year, std::optional<GroupScope> scope)
{
    http::QueryItems query;
    add(query, "year", year);
    // Adds the scope's items behind the year; plain assignment would lose the year.
    query += groupQuery(std::nullopt, scope);
    return callJson(m_client, get(QStringLiteral("/api/recap"), query));
}

QCoro::Task<Json> HttpOmblaApi::recapYears()
{
    return callJson(m_client, get(QStringLiteral("/api/recap/years")));
}

QCoro::Task<Json> HttpOmblaApi::keepsakes(qint64 year)
{
    http::QueryItems query;
    add(query, "year", year);
    return callJson(m_client, get(QStringLiteral("/api/keepsakes"), query));
}

QCoro::Task<QList<TmdbResult>> HttpOmblaApi::tmdbSearch(QString text, std::optional<QString> kind)
{
    http::QueryItems query;
    add(query, "q", text);
    // Left out when unset, so the search then names no kind.
    if (kind)
        add(query, "kind", *kind);
    return callList<TmdbResult>(m_client, get(QStringLiteral("/api/tmdb/search"), query));
}

QCoro::Task<TmdbDetail> HttpOmblaApi::tmdbDetail(QString kind, qint64 tmdbId)
{
    // Both parts of the address go through seg, and the kind comes first: "movie" and 42 give
    // /api/tmdb/movie/42. The id has to be paired with its own kind.
    return callModel<TmdbDetail>(m_client, get("/api/tmdb/" + seg(kind) + "/" + seg(tmdbId)));
}

QCoro::Task<QList<SubtitleSearchResult>> HttpOmblaApi::subtitleSearch(qint64 mediaFileId,
                                                                      QString language)
{
    http::QueryItems query;
    add(query, "file_id", mediaFileId);
    // The search calls this "lang", while subtitleFetch sends "language" in its body; the two
    // names are part of the requests and must not be unified on this side alone.
    add(query, "lang", language);
    return callList<SubtitleSearchResult>(m_client,
                                          get(QStringLiteral("/api/subtitles/search"), query));
}

QCoro::Task<Subtitle> HttpOmblaApi::subtitleFetch(qint64 mediaFileId, QString providerId,
                                                  QString language)
{
    // The file id is needed again beside the provider's id, since this request stands alone and
    // does not refer to an earlier search.
    Json body{
        {"file_id", mediaFileId}, {"provider_id", text(providerId)}, {"language", text(language)}};
    return callModel<Subtitle>(
        m_client, withBody("POST", QStringLiteral("/api/subtitles/fetch"), std::move(body)));
}

} // namespace ombla
