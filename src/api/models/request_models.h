/*
 * Holds the value types for asking the server to get a title: the search result or detail a user
 * picks from, the draft that is sent, and the request that comes back. Most are Qt gadgets, so QML
 * reads them by property; optional members go out through qml getters as QVariant. A status
 * arrives as text, is kept as a RequestStatus and leaves as text again through wireName. Equality
 * is memberwise throughout, so two records differ as soon as one field does.
 */
#pragma once

// Media requests (titles people ask the server to get), the movie-database
// records they are made from, and online subtitle search results.

#include "api/models/user_models.h"

namespace ombla::models {

// A new value also needs a row in requestStatusWire, whose 7 is the number of rows, and a case in
// isOpen, which otherwise answers false for it.
enum class RequestStatus {
    pending,
    approved,
    downloading,
    partiallyAvailable,
    available,
    declined,
    failed,
};

// "found" and "added" are accepted as aliases of approved and available.
inline constexpr WireEnum<RequestStatus, 7, 2> requestStatusWire{
    {{{RequestStatus::pending, "pending"},
      {RequestStatus::approved, "approved"},
      {RequestStatus::downloading, "downloading"},
      {RequestStatus::partiallyAvailable, "partially_available"},
      {RequestStatus::available, "available"},
      {RequestStatus::declined, "declined"},
      {RequestStatus::failed, "failed"}}},
    RequestStatus::pending,
    {{{"found", RequestStatus::approved}, {"added", RequestStatus::available}}},
};

// The status of a text; anything unknown (none included) is pending.
inline RequestStatus parseRequestStatus(const std::optional<QString>& text)
{
    return requestStatusWire.parse(text);
}
// An alias isn't remembered: a status read as "found" is held as plain approved, so the text given
// here can differ from the text received.
inline QString wireName(RequestStatus s)
{
    return requestStatusWire.wire(s);
}
// Still open: not yet available, declined or failed.
bool isOpen(RequestStatus s);

// A request as the server reports it. The optional members keep "not told" apart from a real zero
// or an empty text.
struct MediaRequest
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(qint64 tmdbId MEMBER tmdbId)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant year READ qmlYear)
    Q_PROPERTY(QVariant posterUrl READ qmlPosterUrl)
    Q_PROPERTY(QVariant backdropUrl READ qmlBackdropUrl)
    Q_PROPERTY(QString note MEMBER note)
    Q_PROPERTY(QVariant seasons READ qmlSeasons)
    Q_PROPERTY(QString status READ statusWire)
    Q_PROPERTY(bool open READ isOpen)
    Q_PROPERTY(QVariant statusDetail READ qmlStatusDetail)
    Q_PROPERTY(QVariant progress READ qmlProgress)
    Q_PROPERTY(QVariant etaS READ qmlEtaS)
    Q_PROPERTY(QVariant availableCount READ qmlAvailableCount)
    Q_PROPERTY(QVariant totalCount READ qmlTotalCount)
    Q_PROPERTY(bool autoDownload MEMBER autoDownload)
    Q_PROPERTY(QVariant titleId READ qmlTitleId)
    Q_PROPERTY(QString adminNote MEMBER adminNote)
    Q_PROPERTY(QVariant createdAt READ qmlCreatedAt)
    Q_PROPERTY(QVariant availableAt READ qmlAvailableAt)
    Q_PROPERTY(QVariant user READ qmlUser)
    Q_PROPERTY(bool isShow READ isShow)
public:
    // Stays 0 when the answer has no readable id, so 0 doesn't identify a request.
    qint64 id = 0;
    qint64 tmdbId = 0;
    // Compared only with "show"; any other text is handled as not a series.
    QString kind = QStringLiteral("movie");
    QString name;
    std::optional<qint64> year;
    std::optional<QString> posterUrl;
    std::optional<QString> backdropUrl;
    QString note;
    // Sorted; none for a film or for all seasons.
    std::optional<QList<qint64>> seasons;
    // Pending also stands for a status that was missing or not recognised.
    RequestStatus status = RequestStatus::pending;
    std::optional<QString> statusDetail;
    // Kept as received, with no clamping to a range; absent means the server gave no figure, which
    // isn't the same as 0.
    std::optional<double> progress;
    std::optional<qint64> etaS;
    // Read independently of totalCount, so either one can be present without the other.
    std::optional<qint64> availableCount;
    std::optional<qint64> totalCount;
    // The same default that fromJson uses, so a default-built request and one read without the key
    // agree.
    bool autoDownload = true;
    std::optional<qint64> titleId;
    QString adminNote;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> availableAt;
    std::optional<User> user;

    static MediaRequest fromJson(const Json& object);
    bool isShow() const { return kind == u"show"; }
    // The namespace has to be named: inside the struct, isOpen finds this member first, which
    // takes no argument, and the call would not compile.
    bool isOpen() const { return models::isOpen(status); }

    // QML sees the status as its wire text and not as an enum number, so comparisons there use
    // strings such as "approved".
    QString statusWire() const { return wireName(status); }
    QVariant qmlYear() const { return qmlOptional(year); }
    QVariant qmlPosterUrl() const { return qmlOptional(posterUrl); }
    QVariant qmlBackdropUrl() const { return qmlOptional(backdropUrl); }
    // Absent and empty lists are different values here; the getter passes on the optional as it
    // stands.
    QVariant qmlSeasons() const { return qmlOptional(seasons); }
    QVariant qmlStatusDetail() const { return qmlOptional(statusDetail); }
    QVariant qmlProgress() const { return qmlOptional(progress); }
    QVariant qmlEtaS() const { return qmlOptional(etaS); }
    QVariant qmlAvailableCount() const { return qmlOptional(availableCount); }
    QVariant qmlTotalCount() const { return qmlOptional(totalCount); }
    QVariant qmlTitleId() const { return qmlOptional(titleId); }
    QVariant qmlCreatedAt() const { return qmlOptional(createdAt); }
    QVariant qmlAvailableAt() const { return qmlOptional(availableAt); }
    QVariant qmlUser() const { return qmlOptional(user); }
    bool operator==(const MediaRequest&) const = default;
};

// A request being filled in; the body of POST /api/requests.
struct RequestDraft
{
    qint64 tmdbId = 0;
    // Decides whether toJson sends the seasons: only the exact text "show" lets them through.
    QString kind = QStringLiteral("movie");
    // May hold spaces at the ends while it is being typed; toJson trims them from what it sends
    // and leaves this text alone.
    QString note;
    // May be in any order, since toJson sorts its own copy. Absent is written as null, while an
    // empty list for a series is written as a list.
    std::optional<QList<qint64>> seasons;
    bool autoDownload = true;

    // All five keys, always; seasons only for a series.
    Json toJson() const;
    bool operator==(const RequestDraft&) const = default;
};

// The existing request inside a movie-database search result.
struct TmdbRequestRef
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString status READ statusWire)
public:
    qint64 id = 0;
    // Read by the same parser as MediaRequest::status, so aliases and unknown texts come out alike
    // in both.
    RequestStatus status = RequestStatus::pending;

    static TmdbRequestRef fromJson(const Json& object);
    QString statusWire() const { return wireName(status); }
    bool operator==(const TmdbRequestRef&) const = default;
};

// One hit of a movie-database search. It is also the base of TmdbDetail, so a field added here and
// read in fromJson reaches the detail as well.
struct TmdbResult
{
    Q_GADGET
    Q_PROPERTY(qint64 tmdbId MEMBER tmdbId)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant year READ qmlYear)
    Q_PROPERTY(QVariant posterUrl READ qmlPosterUrl)
    Q_PROPERTY(QVariant backdropUrl READ qmlBackdropUrl)
    Q_PROPERTY(QVariant rating READ qmlRating)
    Q_PROPERTY(QString overview MEMBER overview)
    Q_PROPERTY(bool inLibrary MEMBER inLibrary)
    Q_PROPERTY(QVariant titleId READ qmlTitleId)
    Q_PROPERTY(QVariant request READ qmlRequest)
    Q_PROPERTY(bool isShow READ isShow)
public:
    qint64 tmdbId = 0;
    // Movie is the default here and in the two request types, so a missing kind means the same in
    // all three.
    QString kind = QStringLiteral("movie");
    QString name;
    std::optional<qint64> year;
    std::optional<QString> posterUrl;
    std::optional<QString> backdropUrl;
    // Absent when there is no readable rating, which keeps an unrated title apart from one rated
    // 0.
    std::optional<double> rating;
    QString overview;
    // Read separately from titleId; neither is derived from the other, so code that needs the id
    // must test the id itself.
    bool inLibrary = false;
    std::optional<qint64> titleId;
    // Held by value, so TmdbRequestRef has to be fully defined above this struct.
    std::optional<TmdbRequestRef> request;

    static TmdbResult fromJson(const Json& object);
    bool isShow() const { return kind == u"show"; }

    QVariant qmlYear() const { return qmlOptional(year); }
    QVariant qmlPosterUrl() const { return qmlOptional(posterUrl); }
    QVariant qmlBackdropUrl() const { return qmlOptional(backdropUrl); }
    QVariant qmlRating() const { return qmlOptional(rating); }
    QVariant qmlTitleId() const { return qmlOptional(titleId); }
    QVariant qmlRequest() const { return qmlOptional(request); }
    bool operator==(const TmdbResult&) const = default;
};

struct TmdbSeason
{
    Q_GADGET
    Q_PROPERTY(qint64 seasonNumber MEMBER seasonNumber)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 episodeCount MEMBER episodeCount)
    Q_PROPERTY(QVariant airDate READ qmlAirDate)
public:
    // 0 stands both for the specials and for an unreadable number; TmdbDetail::fromJson leaves out
    // both.
    qint64 seasonNumber = 0;
    QString name;
    qint64 episodeCount = 0;
    std::optional<QDateTime> airDate;

    static TmdbSeason fromJson(const Json& object);
    QVariant qmlAirDate() const { return qmlOptional(airDate); }
    bool operator==(const TmdbSeason&) const = default;
};

// A search result with the fields of the full page added. Copying one into a plain TmdbResult
// drops those extra fields.
struct TmdbDetail : TmdbResult
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::TmdbSeason> seasons MEMBER seasons)
    Q_PROPERTY(QVariant runtimeMin READ qmlRuntimeMin)
    Q_PROPERTY(QStringList genres MEMBER genres)
public:
    // Numbered from 1 up, ascending; specials (0) are left out.
    QList<TmdbSeason> seasons;
    // Still absent in a detail built by fromResult, so a reader has to cope with no running time.
    std::optional<qint64> runtimeMin;
    QStringList genres;

    static TmdbDetail fromJson(const Json& object);
    // What the page shows while the full detail loads.
    static TmdbDetail fromResult(const TmdbResult& result);
    QVariant qmlRuntimeMin() const { return qmlOptional(runtimeMin); }
    // Compares the TmdbResult base too, so a change in an inherited field also makes two details
    // unequal.
    bool operator==(const TmdbDetail&) const = default;
};

struct SubtitleSearchResult
{
    Q_GADGET
    Q_PROPERTY(QString providerId MEMBER providerId)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString release MEMBER release)
    Q_PROPERTY(qint64 downloads MEMBER downloads)
    Q_PROPERTY(bool hearingImpaired MEMBER hearingImpaired)
    Q_PROPERTY(bool aiTranslated MEMBER aiTranslated)
public:
    QString providerId;
    // "und" is the ISO 639 code for an undetermined language; fromJson falls back to it as well,
    // so the default and a missing language match.
    QString language = QStringLiteral("und");
    QString release;
    qint64 downloads = 0;
    bool hearingImpaired = false;
    bool aiTranslated = false;

    static SubtitleSearchResult fromJson(const Json& object);
    bool operator==(const SubtitleSearchResult&) const = default;
};

} // namespace ombla::models
