// Administration of the library: health and scans, titles and their
// artwork, subtitles, home-row collections, the schedule and the
// decisions on media requests.

#include "api/ombla_api_admin_kit.h"

namespace ombla {

using namespace admin;

namespace {

// Page size that adminTitles asks for. As that call pins the page to 1, a filter matching 200
// titles still asks for only the first 60.
constexpr int kTitlesPageSize = 60;

// Converter shared by approve, decline and retry: the raw answer passes through _json first and
// only then into the model, so all three calls hand back the same MediaRequest type.
models::MediaRequest requestFromAnswer(const Json& body)
{
    return models::MediaRequest::fromJson(HttpOmblaApi::_json(body));
}

} // namespace

QCoro::Task<Json> HttpOmblaApi::adminLibraryHealth()
{
    // The function is not a coroutine itself: it builds the request at once and returns the task
    // that _call makes from client, request and converter. The other calls here follow the same
    // pattern, so their arguments are read before they return.
    return _call<Json>(m_client, get(path() / "library" / "health"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminStartScan(bool acceptRemovals)
{
    Json body = Json::object();
    // This call sends full as false whatever the caller wants, so it has no way to ask for a full
    // scan.
    body["full"] = false;
    // The key is left out rather than sent as false, so a plain scan posts just {"full": false}.
    if (acceptRemovals)
        body["accept_removals"] = true;
    return _call<Json>(m_client, withBody("POST", path() / "scan", std::move(body)), _json);
}

// ---- titles --------------------------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminTitles(QString match)
{
    // The library page shows one page of the filter; it never pages on.
    http::QueryItems q{{QStringLiteral("match"), match},
                       {QStringLiteral("page"), QStringLiteral("1")},
                       {QStringLiteral("page_size"), QString::number(kTitlesPageSize)}};
    // The match text goes out as given, even when empty; nothing is trimmed or dropped on the way.
    return _call<Json>(m_client, get(path() / "titles", std::move(q)), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminTitle(qint64 titleId)
{
    return _call<Json>(m_client, get(path() / "titles" / titleId), _json);
}

// The caller's object becomes the whole PATCH body without any check here, so whoever builds it
// decides which keys the server sees.
QCoro::Task<Json> HttpOmblaApi::adminPatchTitle(qint64 titleId, Json fields)
{
    return _call<Json>(m_client, withBody("PATCH", path() / "titles" / titleId, std::move(fields)),
                       _json);
}

QCoro::Task<Json> HttpOmblaApi::adminUnlockTitle(qint64 titleId, QStringList fields)
{
    // The field names travel as one list under "fields". An empty list is not caught here and
    // still makes a request.
    return _call<Json>(
        m_client,
        withBody("POST", path() / "titles" / titleId / "unlock", Json{{"fields", texts(fields)}}),
        _json);
}

QCoro::Task<Json> HttpOmblaApi::adminRefreshTitle(qint64 titleId)
{
    return _call<Json>(m_client, bare("POST", path() / "titles" / titleId / "refresh"), _json);
}

// The title goes into the path and the movie-database id into the body. Both are qint64, so
// swapped arguments would compile and address the wrong title.
QCoro::Task<Json> HttpOmblaApi::adminMatchTitle(qint64 titleId, qint64 tmdbId)
{
    return _call<Json>(
        m_client,
        withBody("POST", path() / "titles" / titleId / "match", Json{{"tmdb_id", tmdbId}}), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminTmdbSearch(QString text, QString kind)
{
    // Both items are sent even when empty. The catalog's tmdbSearch differs: its kind is optional
    // and is left out when unset.
    http::QueryItems q{{QStringLiteral("q"), text}, {QStringLiteral("kind"), kind}};
    return _call<Json>(m_client, get(path() / "tmdb" / "search", std::move(q)), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminTitleImages(qint64 titleId, QString type)
{
    return _call<Json>(
        m_client, get(path() / "titles" / titleId / "images", {{QStringLiteral("type"), type}}),
        _json);
}

QCoro::Task<Json> HttpOmblaApi::adminSetTitleImage(qint64 titleId, QString type, QString url)
{
    // Here the image type is a path segment, while adminTitleImages sends it as a query item; only
    // the picture's address goes into the body.
    return _call<Json>(m_client,
                       withBody("PUT", path() / "titles" / titleId / "images" / type,
                                Json{{"url", admin::text(url)}}),
                       _json);
}

QCoro::Task<Json> HttpOmblaApi::adminUploadTitleImage(qint64 titleId, QString type, QString path)
{
    std::vector<http::FormPart> parts;
    parts.push_back(filePart(QStringLiteral("file"), path, upload::imageType));
    // The parameter path hides the helper function of the same name, so the helper has to be
    // called as admin::path(). Without the qualifier the line would try to call a QString and not
    // compile.
    return _call<Json>(m_client,
                       form(admin::path() / "titles" / titleId / "images" / type / "upload", parts),
                       _json);
}

// ---- subtitles of a media file ---------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminFileSubtitles(qint64 mediaFileId)
{
    return _call<Json>(m_client, get(path() / "files" / mediaFileId / "subtitles"), _json);
}

// Sends one subtitle file together with its description as a multipart form, so the language and
// the flags are form parts beside the file and not JSON.
QCoro::Task<Json> HttpOmblaApi::adminUploadSubtitle(qint64 mediaFileId, QString path, bool forced,
                                                    QString language)
{
    std::vector<http::FormPart> parts;
    parts.push_back(filePart(QStringLiteral("file"), path, upload::tableType));
    parts.push_back(http::FormPart::text(QStringLiteral("language"), language));
    // Form parts carry text, so the flag is spelled out as a word; both values are sent, unlike
    // the optional flags in the JSON bodies.
    parts.push_back(http::FormPart::text(
        QStringLiteral("forced"), forced ? QStringLiteral("true") : QStringLiteral("false")));
    // The value is fixed because the method has no parameter for it; a caller cannot mark an
    // upload as sdh through this call.
    parts.push_back(http::FormPart::text(QStringLiteral("sdh"), QStringLiteral("false")));
    // The helper is qualified for the same reason as in adminUploadTitleImage: the file path
    // parameter hides it.
    return _call<Json>(m_client, form(admin::path() / "files" / mediaFileId / "subtitles", parts),
                       _json);
}

QCoro::Task<void> HttpOmblaApi::adminDeleteSubtitle(qint64 subtitleId)
{
    // The task carries no value, so a caller that shows the file's subtitles has to ask for them
    // again through adminFileSubtitles.
    return _call<void>(m_client, bare("DELETE", path() / "subtitles" / subtitleId), nothing);
}

// ---- collections (home rows) -------------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminCreateCollection(QString name, QString note)
{
    Json body = Json::object();
    // Outer blanks are cut, so "  Noir " is sent as "Noir". A name of blanks alone becomes an
    // empty string and is still posted, as is an empty note.
    body["name"] = text(name.trimmed());
    body["note"] = text(note.trimmed());
    return _call<Json>(m_client, withBody("POST", path() / "collections", std::move(body)), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminUpdateCollection(qint64 collectionId, Json fields)
{
    // Nothing is trimmed on this path, unlike on creation, so a caller that changes the name or
    // note has to clean the text first.
    return _call<Json>(m_client,
                       withBody("PATCH", path() / "collections" / collectionId, std::move(fields)),
                       _json);
}

QCoro::Task<void> HttpOmblaApi::adminSetCollectionItems(qint64 collectionId, QList<qint64> titleIds)
{
    // PUT stands for the whole content of the row, so pass each title that should stay and not
    // just the new ones. An empty list is sent as well.
    return _call<void>(m_client,
                       withBody("PUT", path() / "collections" / collectionId / "items",
                                Json{{"title_ids", ids(titleIds)}}),
                       nothing);
}

QCoro::Task<void> HttpOmblaApi::adminDeleteCollection(qint64 collectionId)
{
    return _call<void>(m_client, bare("DELETE", path() / "collections" / collectionId), nothing);
}

// ---- schedule ------------------------------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminCreateSchedule(Json fields)
{
    return _call<Json>(m_client, withBody("POST", path() / "schedule", std::move(fields)), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminUpdateSchedule(qint64 entryId, Json fields)
{
    // The entry is named by the path alone; the fields are passed on as they come, as in
    // adminCreateSchedule.
    return _call<Json>(m_client,
                       withBody("PATCH", path() / "schedule" / entryId, std::move(fields)), _json);
}

QCoro::Task<void> HttpOmblaApi::adminDeleteSchedule(qint64 entryId)
{
    return _call<void>(m_client, bare("DELETE", path() / "schedule" / entryId), nothing);
}

// ---- media requests ------------------------------------------------------------------------

QCoro::Task<models::MediaRequest> HttpOmblaApi::adminApproveRequest(qint64 requestId)
{
    // Approval posts an empty JSON object, while adminRetryRequest uses bare and gives no body.
    return _call<models::MediaRequest>(
        m_client, withBody("POST", path() / "requests" / requestId / "approve", Json::object()),
        requestFromAnswer);
}

QCoro::Task<models::MediaRequest> HttpOmblaApi::adminDeclineRequest(qint64 requestId, QString note)
{
    // Declining has no address of its own as approve and retry do: it patches the request itself,
    // setting the status and the note together.
    Json body = Json::object();
    body["status"] = "declined";
    // The trimmed note is sent even when it is empty, so the key is present in each decline.
    body["admin_note"] = text(note.trimmed());
    return _call<models::MediaRequest>(
        m_client, withBody("PATCH", path() / "requests" / requestId, std::move(body)),
        requestFromAnswer);
}

QCoro::Task<models::MediaRequest> HttpOmblaApi::adminRetryRequest(qint64 requestId)
{
    return _call<models::MediaRequest>(
        m_client, bare("POST", path() / "requests" / requestId / "retry"), requestFromAnswer);
}

} // namespace ombla
