/*
 * Reads media requests, movie-database results and subtitle hits from the server's JSON, and
 * writes a request draft back as JSON. Each fromJson fills a default-built struct field by field:
 * some missing values get a neutral default, others stay absent so that callers can tell unknown
 * from zero. TmdbDetail reuses the reading of TmdbResult and then adds its own fields. Season
 * lists are put in ascending order on the way in and on the way out.
 */
#include "api/models/request_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

bool isOpen(RequestStatus s)
{
    // Without a default label, a compiler can warn when a new status has no case here. The return
    // after the switch covers values outside the enum and treats them as closed.
    switch (s) {
    case RequestStatus::pending:
    case RequestStatus::approved:
    case RequestStatus::downloading:
    case RequestStatus::partiallyAvailable:
        return true;
    case RequestStatus::available:
    case RequestStatus::declined:
    case RequestStatus::failed:
        return false;
    }
    return false;
}

MediaRequest MediaRequest::fromJson(const Json& object)
{
    const Fields f(object);
    MediaRequest r;
    r.id = f.whole("id").value_or(0);
    r.tmdbId = f.whole("tmdb_id").value_or(0);
    // The text is kept as sent, even when it is neither movie nor show; isShow is then false.
    r.kind = f.text("kind").value_or(QStringLiteral("movie"));
    r.name = f.text("name").value_or(QString());
    r.year = f.whole("year");
    r.posterUrl = f.nonEmptyText("poster_url");
    r.backdropUrl = f.nonEmptyText("backdrop_url");
    r.note = f.text("note").value_or(QString());
    // An absent list stays absent and isn't turned into an empty one, because absence has its own
    // meaning: a film, or all seasons.
    r.seasons = reading::wholeElements(f["seasons"]);
    if (r.seasons)
        std::sort(r.seasons->begin(), r.seasons->end());
    // A missing or unknown status reads as pending, so such a request counts as open.
    r.status = parseRequestStatus(f.nonEmptyText("status"));
    r.statusDetail = f.nonEmptyText("status_detail");
    r.progress = f.real("progress");
    r.etaS = f.whole("eta_s");
    r.availableCount = f.whole("available_count");
    r.totalCount = f.whole("total_count");
    // Only an explicit false turns automatic download off.
    r.autoDownload = f.flagOr("auto_download", true);
    r.titleId = f.whole("title_id");
    r.adminNote = f.text("admin_note").value_or(QString());
    r.createdAt = f.dateTime("created_at");
    r.availableAt = f.dateTime("available_at");
    r.user = f.record<User>("user");
    return r;
}

Json RequestDraft::toJson() const
{
    Json out = Json::object();
    out["tmdb_id"] = tmdbId;
    out["kind"] = writing::value(kind);
    out["note"] = writing::value(note.trimmed());
    // The seasons key is written either way, as null for a film or when no seasons were picked. A
    // film whose draft still holds seasons from an earlier choice therefore sends null.
    if (kind == u"show" && seasons) {
        // Sorts a copy, since the draft is const here: picked as 3, 1 it is sent as 1, 3 and the
        // draft keeps its own order.
        QList<qint64> sorted = *seasons;
        std::sort(sorted.begin(), sorted.end());
        out["seasons"] = writing::value(sorted);
    } else {
        out["seasons"] = nullptr;
    }
    out["auto_download"] = autoDownload;
    return out;
}

TmdbRequestRef TmdbRequestRef::fromJson(const Json& object)
{
    const Fields f(object);
    TmdbRequestRef r;
    r.id = f.whole("id").value_or(0);
    r.status = parseRequestStatus(f.nonEmptyText("status"));
    return r;
}

TmdbResult TmdbResult::fromJson(const Json& object)
{
    const Fields f(object);
    TmdbResult r;
    r.tmdbId = f.whole("tmdb_id").value_or(0);
    r.kind = f.text("kind").value_or(QStringLiteral("movie"));
    r.name = f.text("name").value_or(QString());
    r.year = f.whole("year");
    r.posterUrl = f.nonEmptyText("poster_url");
    r.backdropUrl = f.nonEmptyText("backdrop_url");
    r.rating = f.real("rating");
    r.overview = f.text("overview").value_or(QString());
    r.inLibrary = f.flag("in_library");
    r.titleId = f.whole("title_id");
    r.request = f.record<TmdbRequestRef>("request");
    return r;
}

TmdbSeason TmdbSeason::fromJson(const Json& object)
{
    const Fields f(object);
    TmdbSeason s;
    s.seasonNumber = f.whole("season_number").value_or(0);
    s.name = f.text("name").value_or(QString());
    s.episodeCount = f.whole("episode_count").value_or(0);
    s.airDate = f.dateTime("air_date");
    return s;
}

TmdbDetail TmdbDetail::fromJson(const Json& object)
{
    const Fields f(object);
    // Must come before the other fields are filled, as it replaces the whole of d. The same object
    // holds both the result fields and the detail fields.
    TmdbDetail d = fromResult(TmdbResult::fromJson(object));
    for (const auto& season : f.records<TmdbSeason>("seasons")) {
        // A season with no readable number has 0 and goes out together with the specials. Seasons
        // numbered 2, 0, 1 end as 1, 2 after the sort.
        if (season.seasonNumber > 0)
            d.seasons.push_back(season);
    }
    std::stable_sort(
        d.seasons.begin(), d.seasons.end(),
        [](const TmdbSeason& a, const TmdbSeason& b) { return a.seasonNumber < b.seasonNumber; });
    d.runtimeMin = f.whole("runtime_min");
    d.genres = f.texts("genres");
    return d;
}

TmdbDetail TmdbDetail::fromResult(const TmdbResult& result)
{
    TmdbDetail d;
    // Assigns only the base part. Seasons, running time and genres keep their defaults, so a
    // detail made this way has an empty season list until fromJson builds a full one.
    static_cast<TmdbResult&>(d) = result;
    return d;
}

SubtitleSearchResult SubtitleSearchResult::fromJson(const Json& object)
{
    const Fields f(object);
    SubtitleSearchResult s;
    s.providerId = f.text("provider_id").value_or(QString());
    s.language = f.text("language").value_or(QStringLiteral("und"));
    s.release = f.text("release").value_or(QString());
    s.downloads = f.whole("downloads").value_or(0);
    s.hearingImpaired = f.flag("hearing_impaired");
    s.aiTranslated = f.flag("ai_translated");
    return s;
}

} // namespace ombla::models

#include "moc_request_models.cpp"
