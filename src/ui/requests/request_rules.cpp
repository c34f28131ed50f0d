/*
 * Turns requests, search results and local downloads into what the request views draw: icons,
 * colours, captions, buttons, routes and grid sizes. The free functions make the decisions on
 * typed values; the RequestRules methods unpack variants from QML, call them and repack the
 * answers. A request variant of another type ends in an empty or default answer rather than an
 * error. Nothing is stored between calls, but requestListOf() and localFor() may read the current
 * registry, so their answers can depend on more than their arguments.
 */
#include "ui/requests/request_rules.h"

#include "core/format.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"
#include "services/requests_entry.h"

#include <cmath>

namespace ombla {

using models::MediaRequest;
using models::RequestStatus;

namespace {

const QString kSep = QStringLiteral("  ·  ");

QVariantMap _buttonMap(const TileButton& b)
{
    return {{"key", b.key},         {"label", b.label},   {"icon", b.icon},
            {"primary", b.primary}, {"action", b.action}, {"route", b.route}};
}

// The exact type is required on top of convertibility: a variant that could merely be converted to
// a MediaRequest gives nullopt.
std::optional<MediaRequest> _request(const QVariant& v)
{
    if (v.canConvert<MediaRequest>() && v.metaType() == QMetaType::fromType<MediaRequest>())
        return v.value<MediaRequest>();
    return std::nullopt;
}

// Anything but a LocalDownloads, including the invalid variant of an omitted argument, counts as
// having no local downloads.
LocalDownloads _local(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<LocalDownloads>() ? v.value<LocalDownloads>()
                                                                 : LocalDownloads{};
}

} // namespace

ToneLook toneLook(RequestTone tone)
{
    switch (tone) {
    case RequestTone::waiting:
        return {QStringLiteral("schedule"), QColor(0xFF54B9C5)};
    case RequestTone::working:
        return {QStringLiteral("downloading"), QColor(0xFFF5C518)};
    case RequestTone::ready:
        return {QStringLiteral("check_circle"), QColor(0xFF6FF0D2)};
    case RequestTone::muted:
        return {QStringLiteral("remove_circle_outline"), QColor(0xFF857B77)};
    case RequestTone::problem:
        return {QStringLiteral("error_outline"), QColor(0xFFFF7A7A)};
    }
    // Reached only by a value outside the enumerators; it gets the waiting look.
    return {QStringLiteral("schedule"), QColor(0xFF54B9C5)};
}

// Searches the tones by toneName(), so the names are not spelled a second time here. An unknown
// name gets the waiting look.
ToneLook toneLook(const QString& name)
{
    for (RequestTone t : {RequestTone::waiting, RequestTone::working, RequestTone::ready,
                          RequestTone::muted, RequestTone::problem}) {
        if (toneName(t) == name)
            return toneLook(t);
    }
    return toneLook(RequestTone::waiting);
}

QString requestMetaLine(const MediaRequest& request)
{
    QStringList parts;
    // Year and date are left out when unset, and the separator is added by the join, so a missing
    // part leaves no stray dot.
    if (request.year)
        parts << QString::number(*request.year);
    parts << (request.isShow() ? QStringLiteral("TV show") : QStringLiteral("Movie"));
    if (request.isShow())
        parts << seasonsLabel(request.seasons);
    if (request.createdAt)
        parts << QStringLiteral("Asked ") + monthDay(*request.createdAt);
    return parts.join(kSep);
}

// The request id is part of each key, which keeps the buttons of different tiles apart. Statuses
// without a case of their own have no buttons.
QList<TileButton> requestTileButtons(const MediaRequest& request, const LocalDownloads& local)
{
    const QString id = QString::number(request.id);
    switch (request.status) {
    case RequestStatus::pending:
        return {{QStringLiteral("request-cancel-") + id,
                 QStringLiteral("Cancel"),
                 QStringLiteral("close"),
                 false,
                 QStringLiteral("cancel"),
                 {}}};
    case RequestStatus::partiallyAvailable:
    case RequestStatus::available: {
        // Without a title id there is no page to open, so the tile shows nothing at all, not even
        // the download button.
        if (!request.titleId)
            return {};
        QList<TileButton> out;
        const QString title = QStringLiteral("/title/%1").arg(*request.titleId);
        // Only a movie plays straight from its finished file. A show goes to its title page even
        // when completedFileId is set.
        if (!request.isShow() && local.completedFileId) {
            out.push_back({QStringLiteral("request-play-") + id, QStringLiteral("Play"),
                           QStringLiteral("play_arrow"), true, QStringLiteral("play"),
                           QStringLiteral("/play/%1").arg(*local.completedFileId)});
        } else {
            // Both labels lead to the same title page. "Open" is left for a fully available movie
            // without a finished local file; a show or a partly available request reads "Watch
            // now".
            const bool watchNow =
                request.status == RequestStatus::partiallyAvailable || request.isShow();
            out.push_back({QStringLiteral("request-open-") + id,
                           watchNow ? QStringLiteral("Watch now") : QStringLiteral("Open"),
                           QStringLiteral("play_arrow"), true, QStringLiteral("open"), title});
        }
        // Download joins the first button only while local.count is 0, so a title with counted
        // downloads is not offered again.
        if (local.count == 0) {
            out.push_back({QStringLiteral("request-download-") + id,
                           QStringLiteral("Download"),
                           QStringLiteral("download"),
                           false,
                           QStringLiteral("download"),
                           {}});
        }
        return out;
    }
    default:
        return {};
    }
}

QString requestHomeTarget(const MediaRequest& request)
{
    // A ready request that has no title id still leads to the user's request list, like one that
    // is not ready.
    const bool ready = request.status == RequestStatus::partiallyAvailable ||
                       request.status == RequestStatus::available;
    if (ready && request.titleId)
        return QStringLiteral("/title/%1").arg(*request.titleId);
    return QStringLiteral("/requests?tab=mine");
}

std::optional<MediaRequest> requestForTitle(const QList<MediaRequest>& requests, qint64 titleId)
{
    for (const MediaRequest& r : requests) {
        // An unset titleId never equals a number, so requests not yet tied to a title are passed
        // over. With several matches the first in list order wins.
        if (r.isOpen() && r.titleId == titleId)
            return r;
    }
    return std::nullopt;
}

QString requestedLineText(const MediaRequest& request)
{
    const QString what = request.isShow() ? seasonsLabel(request.seasons) : request.name;
    QString state;
    // An approved request shows its status detail as it came, or "waiting for release" when that
    // is unset or empty. Other statuses take the copy's detail, or its title, in lower case
    // because it follows a comma: a title "Declined" would end the line in "declined".
    if (request.status == RequestStatus::approved) {
        state = request.statusDetail && !request.statusDetail->isEmpty()
                    ? *request.statusDetail
                    : QStringLiteral("waiting for release");
    } else {
        const RequestCopy copy = requestCopy(request);
        state = (copy.detail ? *copy.detail : copy.title).toLower();
    }
    return QStringLiteral("Requested: %1, %2").arg(what, state);
}

std::optional<MediaRequest> matchRequest(const std::optional<QList<MediaRequest>>& list,
                                         const models::TmdbResult& result)
{
    // No list at all gives no match, even when the result carries a reference of its own.
    if (!list)
        return std::nullopt;
    // The result's own reference is matched by id whether or not that request is still open. When
    // the list lacks it, the search goes on by title.
    if (result.request) {
        for (const MediaRequest& r : *list) {
            if (r.id == result.request->id)
                return r;
        }
    }
    // The kind is compared too, because TMDB numbers movies and shows separately and the same id
    // can stand for one of each. Closed requests are skipped here.
    for (const MediaRequest& r : *list) {
        if (r.tmdbId == result.tmdbId && r.kind == result.kind && r.isOpen())
            return r;
    }
    return std::nullopt;
}

PosterMark posterMark(const models::TmdbResult& result, const std::optional<MediaRequest>& match)
{
    // The result's own reference comes first. A matched request stands in for it only while open,
    // so a closed one does not mark the poster.
    std::optional<models::TmdbRequestRef> ref = result.request;
    if (!ref && match && match->isOpen())
        ref = models::TmdbRequestRef{match->id, match->status};
    if (!ref) {
        // Without a request the mark can only say that the title is in the library; otherwise it
        // stays empty.
        if (result.inLibrary)
            return {QStringLiteral("check"), QColor(0xFF6FF0D2), QStringLiteral("In library"), {}};
        return {};
    }
    // requestCopy() needs a whole request to choose the tone. Without a match, one is put together
    // from the reference and the result, with the other fields left at their defaults.
    MediaRequest behind;
    if (match) {
        behind = *match;
    } else {
        behind.id = ref->id;
        behind.status = ref->status;
        behind.tmdbId = result.tmdbId;
        behind.kind = result.kind;
        behind.name = result.name;
    }
    const ToneLook look = toneLook(requestCopy(behind).tone);
    PosterMark mark{look.icon, look.color, requestBadge(ref->status, match), {}};
    // The reference's status decides whether progress is shown, but the number comes from the
    // matched request, as the reference is not asked for one.
    if (ref->status == RequestStatus::downloading && match && match->progress)
        mark.progress = match->progress;
    return mark;
}

// A width of 1100 gives 5.5 and so 5 columns; 500 gives 2, raised to 3; 2400 gives 12, lowered to
// 10.
int requestGridColumns(double width)
{
    return std::clamp(int(std::floor(width / 200.0)), 3, 10);
}

// Shares out what is left after the 16 pixel gaps between columns. At a width of 1100 there are 5
// columns and 4 gaps, so a card is (1100 - 64) / 5 = 207.2 wide.
double requestGridCardWidth(double width)
{
    const int columns = requestGridColumns(width);
    return (width - (columns - 1) * 16.0) / columns;
}

// Tries three forms in turn: the typed list, a list of variants, then the registry's own list for
// any other value that is not null. An invalid or null variant never reaches the registry, so a
// view that has no list yet gets none.
std::optional<QList<MediaRequest>> requestListOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QList<MediaRequest>>())
        return value.value<QList<MediaRequest>>();
    // A list that went through the views may come back as plain variants.
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QList<MediaRequest> out;
        for (const QVariant& item : value.toList()) {
            // One item of another type rejects the whole list, so callers never work on part of
            // it. An empty variant list passes as an empty list of requests.
            if (item.metaType() != QMetaType::fromType<MediaRequest>())
                return std::nullopt;
            out << item.value<MediaRequest>();
        }
        return out;
    }
    // The views hand over the list entry's value, which QML may have turned
    // into a form of its own: the entry itself has the same list.
    if (value.isValid() && !value.isNull()) {
        if (auto* registry = reg::Registry::current()) {
            const auto current = registry->read(requestsProvider);
            // The entry may hold no value, and then the answer is none as well.
            if (current.value)
                return *current.value;
        }
    }
    return std::nullopt;
}

QVariantMap RequestRules::tone(const QString& name) const
{
    const ToneLook look = toneLook(name);
    return {{"icon", look.icon}, {"color", look.color}};
}

QVariant RequestRules::copy(const QVariant& request, const QVariant& local) const
{
    const auto r = _request(request);
    // An invalid variant tells the view that there is no copy to show.
    return r ? QVariant::fromValue(requestCopy(*r, _local(local))) : QVariant();
}

QString RequestRules::metaLine(const QVariant& request) const
{
    const auto r = _request(request);
    return r ? requestMetaLine(*r) : QString();
}

QVariantList RequestRules::tileButtons(const QVariant& request, const QVariant& local) const
{
    QVariantList out;
    if (const auto r = _request(request)) {
        for (const TileButton& b : requestTileButtons(*r, _local(local)))
            out << _buttonMap(b);
    }
    return out;
}

QString RequestRules::homeTarget(const QVariant& request) const
{
    const auto r = _request(request);
    // Keeps the card's link usable without a request by giving the same route as for one that is
    // not ready.
    return r ? requestHomeTarget(*r) : QStringLiteral("/requests?tab=mine");
}

QVariantMap RequestRules::homeProgress(const QVariant& request, const QVariant& local) const
{
    const auto r = _request(request);
    if (!r)
        return {};
    const LocalDownloads l = _local(local);
    // An unfinished download on this computer goes before the request's own progress and sets
    // accent. The request's progress counts only in the downloading status, and an empty map means
    // no bar.
    if (l.unfinished > 0)
        return {{"value", l.progress()}, {"accent", true}};
    const RequestCopy c = requestCopy(*r, l);
    if (r->status == RequestStatus::downloading && c.progress)
        return {{"value", *c.progress}, {"accent", false}};
    return {};
}

QString RequestRules::homeCaption(const QVariant& request, const QVariant& local) const
{
    const auto r = _request(request);
    if (!r)
        return {};
    const RequestCopy c = requestCopy(*r, _local(local));
    // The line about this computer wins over the request's detail; with neither, the caption is
    // empty.
    return c.localLine ? *c.localLine : c.detail.value_or(QString());
}

QVariantMap RequestRules::requestedLine(const QVariant& requests, qint64 titleId) const
{
    // A value that is no list and a list without an open request for the title both end in an
    // empty map.
    const auto list = requestListOf(requests);
    if (!list)
        return {};
    const auto r = requestForTitle(*list, titleId);
    if (!r)
        return {};
    return {{"text", requestedLineText(*r)}, {"tone", toneName(requestCopy(*r).tone)}};
}

QVariant RequestRules::match(const QVariant& requests, const QVariant& result) const
{
    const auto m = matchRequest(requestListOf(requests), result.value<models::TmdbResult>());
    return m ? QVariant::fromValue(*m) : QVariant();
}

QVariantMap RequestRules::posterMark(const QVariant& result, const QVariant& match) const
{
    // The ombla:: prefix is needed because this method hides the free function of the same name.
    const PosterMark m = ombla::posterMark(result.value<models::TmdbResult>(), _request(match));
    QVariantMap out{{"icon", m.icon}, {"color", m.color}, {"text", m.text}};
    // The key is absent, not null or 0, when there is no progress.
    if (m.progress)
        out["progress"] = *m.progress;
    return out;
}

QString RequestRules::rating(double value) const
{
    return formatRating(value);
}

int RequestRules::openCount(const QVariant& requests) const
{
    const auto list = requestListOf(requests);
    if (!list)
        return 0;
    return int(std::count_if(list->begin(), list->end(),
                             [](const MediaRequest& r) { return r.isOpen(); }));
}

QString RequestRules::seasonsLabel(const QVariant& seasons) const
{
    // Null is kept apart from an empty list: it is passed on as nullopt, while an empty list stays
    // a list.
    if (!seasons.isValid() || seasons.isNull())
        return ombla::seasonsLabel(std::nullopt);
    QList<qint64> list;
    for (const QVariant& v : seasons.toList())
        list << v.toLongLong();
    // A typed list is taken as it is and replaces whatever the loop above collected.
    if (seasons.metaType() == QMetaType::fromType<QList<qint64>>())
        list = seasons.value<QList<qint64>>();
    return ombla::seasonsLabel(list);
}

QVariant RequestRules::localFor(const QVariant& request, qint64) const
{
    const auto r = _request(request);
    auto* registry = reg::Registry::current();
    // With no request or no registry the answer is an empty LocalDownloads, so views can read its
    // fields without a check.
    if (!r || !registry)
        return QVariant::fromValue(LocalDownloads{});
    // The jobs are copied into a QList for forTitle(), which also receives the title id when it is
    // unset.
    const auto& jobs = registry->read(downloadsProvider).jobs;
    return QVariant::fromValue(
        LocalDownloads::forTitle(QList<DownloadJob>(jobs.begin(), jobs.end()), r->titleId));
}

} // namespace ombla

#include "moc_request_rules.cpp"
