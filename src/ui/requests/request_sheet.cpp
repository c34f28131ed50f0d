/*
 * Drives the sheet in which a title is requested: it holds the title's detail, the chosen seasons,
 * the note and the outcome of sending. setResult() shows the search result at once and loads the
 * full detail behind it; draft() gathers the choices, and sendNow() sends them and keeps either
 * the created request, a conflict or an error text. State changes are announced through changed().
 * Both coroutines can outlast the controller, so they hold a copy of m_alive and check it before
 * touching members after a wait.
 */
#include "ui/requests/request_sheet.h"

#include "account/api_entries.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "core/format.h"
#include "services/request_copy.h"
#include "services/request_notices.h"
#include "services/requests_entry.h"
#include "ui/requests/request_rules.h"

#include <algorithm>

namespace ombla {

namespace {
const QString kSheetLog = QStringLiteral("request-sheet");
const QString kLimit =
    QStringLiteral("You've reached this month's request limit. It resets next month.");
} // namespace

// The order matters: the status is checked first because the later tests read it, and the fixed
// sentences for 403 and for the limit go before the server's own message. A 500 with a blank
// message ends at the general sentence.
QString friendlyRequestError(const ApiException& e)
{
    if (!e.status())
        return QStringLiteral("Can't reach Ombla right now. Please try again.");
    if (*e.status() == 403)
        return QStringLiteral("Requests are turned off for your account.");
    if (*e.status() == 429 || e.code() == u"too_many_attempts")
        return kLimit;
    if (!e.message().trimmed().isEmpty())
        return e.message();
    return QStringLiteral("Something went wrong. Please try again.");
}

RequestSheetController::RequestSheetController(QObject* parent)
    : RequestSheetController(reg::Registry::current(), parent)
{}

RequestSheetController::RequestSheetController(reg::Registry* registry, QObject* parent)
    : QObject(parent), m_registry(registry)
{}

// Running coroutines share this flag, and clearing it tells them that the controller is gone.
RequestSheetController::~RequestSheetController()
{
    *m_alive = false;
}

// A variant of any other type is ignored and the sheet keeps its present title.
void RequestSheetController::setQmlResult(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<models::TmdbResult>())
        setResult(v.value<models::TmdbResult>());
    else if (v.metaType() == QMetaType::fromType<models::TmdbDetail>())
        setResult(v.value<models::TmdbDetail>());
}

void RequestSheetController::setResult(const models::TmdbResult& result)
{
    // The fields known from the search result are in place before the first changed(), so the
    // sheet has something to draw while loading is still true.
    m_detail = models::TmdbDetail::fromResult(result);
    m_loading = true;
    emit changed();
    detach(_loadDetail(result), kSheetLog);
}

QCoro::Task<void> RequestSheetController::_loadDetail(models::TmdbResult result)
{
    // Copied before the wait, since afterwards reading m_alive itself could mean reading a
    // destroyed object.
    const auto alive = m_alive;
    std::optional<models::TmdbDetail> loaded;
    try {
        auto api = m_registry->read(apiProvider);
        auto fetching = api->tmdbDetail(result.kind, result.tmdbId);
        loaded = co_await std::move(fetching);
    } catch (const std::exception&) {
        // The sheet goes on with what the search result had.
    }
    if (!*alive)
        co_return;
    if (loaded)
        m_detail = *loaded;
    // Loading ends after a failure too; the detail made from the search result then stays.
    m_loading = false;
    emit changed();
}

QVariantList RequestSheetController::seasonChips() const
{
    QVariantList out;
    // The invalid number is what toggleSeason() takes as "all seasons", so this chip clears the
    // choice.
    out << QVariantMap{{"key", QStringLiteral("season-all")},
                       {"label", QStringLiteral("All seasons")},
                       {"line", m_detail.seasons.isEmpty() ? QStringLiteral("Every season")
                                                           : QStringLiteral("Including new ones")},
                       {"selected", allSeasons()},
                       {"number", QVariant()}};
    for (const models::TmdbSeason& s : m_detail.seasons) {
        // Leaves out season 0, under which TMDB keeps specials.
        if (s.seasonNumber <= 0)
            continue;
        // Unknown parts are dropped: 10 episodes first aired in 2021 give "10 episodes · 2021",
        // and with neither known the line is empty.
        QStringList line;
        if (s.episodeCount > 0) {
            line << QStringLiteral("%1 %2")
                        .arg(s.episodeCount)
                        .arg(s.episodeCount == 1 ? QStringLiteral("episode")
                                                 : QStringLiteral("episodes"));
        }
        if (s.airDate && s.airDate->isValid())
            line << QString::number(s.airDate->date().year());
        out << QVariantMap{{"key", QStringLiteral("season-%1").arg(s.seasonNumber)},
                           {"label", QStringLiteral("Season %1").arg(s.seasonNumber)},
                           {"line", line.join(QStringLiteral(" · "))},
                           {"selected", m_seasons && m_seasons->contains(s.seasonNumber)},
                           {"number", s.seasonNumber}};
    }
    return out;
}

// An unset m_seasons means all seasons, and an empty set is never stored. From unset, toggling 2
// gives {2}, toggling 3 gives {2, 3}, and toggling both again goes back to unset.
void RequestSheetController::toggleSeason(const QVariant& number)
{
    if (!number.isValid() || number.isNull()) {
        m_seasons.reset();
    } else {
        const qint64 n = number.toLongLong();
        QSet<qint64> next = m_seasons.value_or(QSet<qint64>{});
        // remove() returns false when the season was not in the set, and then it is added.
        if (!next.remove(n))
            next.insert(n);
        if (next.isEmpty())
            m_seasons.reset();
        else
            m_seasons = next;
    }
    emit changed();
}

QString RequestSheetController::requestLabel() const
{
    const models::RequestDraft d = draft();
    // The seasons are named only when some were picked; all seasons and movies read plain
    // "Request".
    if (m_detail.isShow() && d.seasons)
        return QStringLiteral("Request ") + seasonsLabel(d.seasons);
    return QStringLiteral("Request");
}

QString RequestSheetController::metaExtra() const
{
    // A show with no seasons listed falls through to the running time, if there is one.
    if (m_detail.isShow() && !m_detail.seasons.isEmpty()) {
        const auto n = m_detail.seasons.size();
        return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("Season")
                                                         : QStringLiteral("Seasons"));
    }
    if (m_detail.runtimeMin)
        return formatRuntime(int(*m_detail.runtimeMin));
    return {};
}

bool RequestSheetController::inLibraryNotice() const
{
    // Left out when the title already has a request, or when there is no title id.
    return m_detail.inLibrary && m_detail.titleId && !m_detail.request;
}

models::RequestDraft RequestSheetController::draft() const
{
    models::RequestDraft d;
    d.tmdbId = m_detail.tmdbId;
    d.kind = m_detail.kind;
    d.note = m_note;
    d.autoDownload = m_autoDownload;
    // Seasons stay unset for a movie and for all seasons. A QSet has no fixed order, so the
    // numbers are sorted to make the same choice always give the same draft and label.
    if (m_detail.isShow() && m_seasons) {
        QList<qint64> sorted(m_seasons->begin(), m_seasons->end());
        std::sort(sorted.begin(), sorted.end());
        d.seasons = sorted;
    }
    return d;
}

QString RequestSheetController::successTitle() const
{
    if (!m_created)
        return {};
    // Any status other than pending is worded as approved.
    return m_created->status == models::RequestStatus::pending
               ? QStringLiteral("Requested!")
               : QStringLiteral("Requested and approved!");
}

QString RequestSheetController::successLine() const
{
    if (!m_created)
        return {};
    return m_created->autoDownload
               ? QStringLiteral("We'll let you know when it's ready. It'll download to this "
                                "computer automatically.")
               : QStringLiteral("We'll let you know when it's ready to watch.");
}

QString RequestSheetController::successSeasons() const
{
    return m_created && m_created->isShow() ? seasonsLabel(m_created->seasons) : QString();
}

void RequestSheetController::send()
{
    detach(sendNow(), kSheetLog);
}

QCoro::Task<void> RequestSheetController::sendNow()
{
    // The flag is set before the first wait, so a second press while a request is under way does
    // nothing. The old error and conflict are cleared before the new attempt.
    if (m_sending)
        co_return;
    m_sending = true;
    m_error.clear();
    m_conflict.reset();
    emit changed();
    const auto alive = m_alive;
    // A local copy, because the registry is still needed after the wait, when the controller may
    // be gone.
    reg::Registry* registry = m_registry;
    std::exception_ptr other;
    try {
        auto api = registry->read(apiProvider);
        auto sending = api->createRequest(draft());
        const models::MediaRequest created = co_await std::move(sending);
        // Recorded and refetched even when the sheet was closed meanwhile.
        registry->holder(requestNoticesProvider).remember(created);
        registry->invalidate(requestsProvider);
        if (*alive)
            m_created = created;
    } catch (const RequestConflict& conflict) {
        // Stored whole, not as a sentence, so that the conflict's request and title id can be read
        // from it.
        if (*alive)
            m_conflict = conflict;
    } catch (const ApiException& failure) {
        if (*alive)
            m_error = friendlyRequestError(failure);
    } catch (...) {
        // Held back so that m_sending is cleared first; rethrowing here would leave the sheet
        // sending forever.
        other = std::current_exception();
    }
    if (*alive) {
        m_sending = false;
        emit changed();
    }
    if (other)
        std::rethrow_exception(other);
}

QVariant RequestSheetController::qmlConflictRequest() const
{
    return m_conflict && m_conflict->request() ? QVariant::fromValue(*m_conflict->request())
                                               : QVariant();
}

QVariant RequestSheetController::qmlConflictTitleId() const
{
    return m_conflict && m_conflict->titleId() ? QVariant::fromValue(*m_conflict->titleId())
                                               : QVariant();
}

QVariant RequestSheetController::alreadyRequest(const QVariant& requests) const
{
    if (!m_detail.request)
        return {};
    const qint64 id = m_detail.request->id;
    // The list's entry is preferred because it is complete. Otherwise a request is built from the
    // detail and its reference, with the remaining fields at their defaults.
    if (const auto list = requestListOf(requests)) {
        for (const models::MediaRequest& r : *list) {
            if (r.id == id)
                return QVariant::fromValue(r);
        }
    }
    models::MediaRequest r;
    r.id = id;
    r.tmdbId = m_detail.tmdbId;
    r.kind = m_detail.kind;
    r.name = m_detail.name;
    r.status = m_detail.request->status;
    return QVariant::fromValue(r);
}

} // namespace ombla

#include "moc_request_sheet.cpp"
