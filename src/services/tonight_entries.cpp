/*
 * Supplies the data for choosing tonight's title. loadTonight takes the circle and the person from
 * their providers and asks through the catalog cache, under a key made from the same inputs as the
 * request. TonightWithNotifier settles the person, from an explicit choice or else from the
 * connections. The downloaded titles and the offline cards come from the download list and the
 * catalog's saved data.
 */
#include "services/tonight_entries.h"

#include "account/api_entries.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "downloads/downloads_state.h"
#include "services/catalog_entries.h"
#include "services/catalog_repository.h"
#include "services/circles.h"
#include "services/people_entries.h"
#include "services/server_caps.h"
#include "state/paths_entries.h"

#include <QSet>

namespace ombla {

namespace {
const QString kTonightLog = QStringLiteral("tonight");
} // namespace

// Without a mood or kind this gives "any_all"; with only the kind "movie" it gives "any_movie".
// The cache key contains this text, so changing its form orphans saved answers.
QString TonightQuery::familyKey() const
{
    return (mood ? models::wireName(*mood) : QStringLiteral("any")) + u'_' +
           kind.value_or(QStringLiteral("all"));
}

QString tonightCacheKey(const TonightQuery& query, std::optional<qint64> withUserId,
                        std::optional<qint64> circleId)
{
    // No mood, no kind, person 7 and circle 3 give "tonight_any_all_w7_c3".
    QString key = QStringLiteral("tonight_") + query.familyKey();
    if (withUserId)
        key += QStringLiteral("_w") + QString::number(*withUserId);
    return scopedKey(key, circleId);
}

QCoro::Task<models::Tonight> loadTonight(reg::Ref ref, TonightQuery query)
{
    // These two are watched, unlike the reads below, so a new circle or person loads the
    // suggestions again.
    const std::optional<qint64> circle = ref.watch(circleScopeProvider);
    const std::optional<qint64> with = ref.watch(tonightWithProvider);
    auto catalog = ref.read(catalogProvider);
    auto api = ref.read(apiProvider);
    // Thrown without a status, the form that stands for a server that could not be reached.
    if (!catalog || !api)
        throw ApiException(std::nullopt, QStringLiteral("network"), ApiException::kNetworkMessage);
    CatalogRepository::Fetch fetch = [api, circle, query, with]() {
        return api->tonight(circle, query.kind, query.mood, with);
    };
    auto pending = catalog->_cached(tonightCacheKey(query, with, circle), std::move(fetch));
    const CatalogRepository::Sourced got = co_await std::move(pending);
    co_return models::Tonight::fromJson(*got.body);
}

const reg::AsyncFamily<models::Tonight, TonightQuery>
    tonightProvider("tonightProvider", loadTonight, reg::Lifetime::AutoDispose);

// ---- whom tonight is for -------------------------------------------------------------

std::optional<qint64> TonightWithNotifier::build(reg::Ref& ref)
{
    const auto connections = ref.watch(connectionsProvider);
    // Watched only for the rebuild it causes; the value is not used.
    ref.watch(connectionsByIdProvider);
    // A choice made for one account would send that account's person to
    // another's server.
    AccountKeys account{ref.watch(accountKeyProvider), ref.watch(activeAccountKeyProvider)};
    // The members outlive a rebuild, so a choice survives a change in the connections. A change of
    // either account key drops it; on the first build there is no earlier account to compare with.
    if (m_account && *m_account != account) {
        m_chosen = false;
        m_value.reset();
    }
    m_account = account;
    // A choice of nobody in particular is also an answer: m_chosen is then true with m_value
    // empty, and the partner below must not replace it.
    if (m_chosen)
        return m_value;
    if (!ref.watch(socialProvider))
        return std::nullopt;
    // While the connections load or after they failed, no partner is known and the result is none;
    // the watch above brings a new build when they change.
    if (connections.value && !connections.hasError()) {
        for (const auto& c : *connections.value) {
            if (c.partner)
                return c.user.id;
        }
    }
    return std::nullopt;
}

void TonightWithNotifier::set(std::optional<qint64> userId)
{
    // Kept in the members as well as published, because the next build returns the members.
    m_chosen = true;
    m_value = userId;
    setState(userId);
}

const reg::StateProvider<TonightWithNotifier> tonightWithProvider("tonightWithProvider");

// ---- what is here --------------------------------------------------------------------

QList<qint64> buildMyDownloadedTitles(reg::Ref& ref)
{
    const DownloadsState downloads = ref.watch(downloadsProvider);
    QList<qint64> out;
    // The set finds duplicates while the list keeps the order: completed jobs for titles 5, 9, 5
    // give 5, 9.
    QSet<qint64> seen;
    for (const DownloadJob& job : downloads.completed()) {
        if (!seen.contains(job.file.titleId)) {
            seen.insert(job.file.titleId);
            out.append(job.file.titleId);
        }
    }
    return out;
}

const reg::ValueProvider<QList<qint64>> myDownloadedTitlesProvider("myDownloadedTitlesProvider",
                                                                   buildMyDownloadedTitles);

models::TitleCard cardFromFile(const FileSnapshot& file)
{
    models::TitleCard card;
    card.id = file.titleId;
    card.kind = file.kind;
    card.name = file.titleName;
    if (file.year)
        card.year = *file.year;
    card.poster = file.poster;
    card.backdrop = file.backdrop;
    card.logo = file.logo;
    card.availability = QStringLiteral("available");
    // An object without keys rather than JSON null, as no server document stands behind this card.
    card.raw = Json::object();
    return card;
}

namespace {

std::optional<models::TitleCard> lookUpOffline(reg::Registry* registry, qint64 titleId)
{
    if (!registry)
        return std::nullopt;
    try {
        if (auto catalog = registry->read(catalogProvider)) {
            if (const auto& cards = catalog->snapshotRead()) {
                for (const auto& card : *cards) {
                    if (card.id == titleId)
                        return card;
                }
            }
            if (auto detail = catalog->cachedTitle(titleId))
                return detail->card;
        }
        // Goes through all jobs, not just completed(), since an unfinished download's file record
        // describes the title just as well.
        for (const DownloadJob& job : registry->read(downloadsProvider).jobs) {
            if (job.file.titleId == titleId)
                return cardFromFile(job.file);
        }
    } catch (const std::exception&) {
        // Missing data gives nothing; the lookup never fails.
    }
    return std::nullopt;
}

// Takes the pointer by value, so the coroutine's own copy keeps the repository alive until the
// read ends.
QCoro::Task<void> warmSnapshot(std::shared_ptr<CatalogRepository> catalog)
{
    co_await catalog->snapshot();
}

} // namespace

OfflineCardLookup buildOfflineCard(reg::Ref& ref)
{
    reg::Registry* registry = &ref.registry();
    // The snapshot is read from disk once, so later lookups find its cards.
    if (auto catalog = ref.read(catalogProvider))
        detach(warmSnapshot(catalog), kTonightLog);
    // Captures the registry and not ref, which belongs to this build. The function must not be
    // called once the registry is gone.
    return [registry](qint64 titleId) { return lookUpOffline(registry, titleId); };
}

const reg::ValueProvider<OfflineCardLookup> offlineCardProvider("offlineCardProvider",
                                                                buildOfflineCard);

} // namespace ombla

#include "moc_tonight_entries.cpp"
