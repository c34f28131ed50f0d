#include "services/catalog_entries.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/connection_policy.h"
#include "core/scheduler.h"
#include "downloads/downloads_state.h"
#include "services/group_scope_entry.h"
#include "services/local_title_detail.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QPointer>

#include <algorithm>

namespace ombla {

std::shared_ptr<CatalogRepository> buildCatalog(reg::Ref& ref)
{
    auto api = ref.watch(apiProvider);
    const QString dir =
        ref.watch(accountPathsProvider, [](const AppPaths& p) { return p.catalogCacheDir(); });
    ref.watch(prefsProvider, [](const AppPrefs& p) { return p.serverUrl; });
    ref.watch(tripRouteProvider);
    // The repository may outlive the registry by a request in flight; a
    // report after that goes nowhere.
    QPointer<OnlineNotifier> online = &ref.holder(onlineProvider);
    auto report = [online](bool value) {
        Scheduler::instance().singleShot(0, [online, value]() {
            if (online)
                online->set(value);
        });
    };
    return CatalogRepository::create(std::move(api), dir, std::move(report));
}

QCoro::Task<QList<models::Genre>> loadGenres(reg::Ref ref)
{
    auto catalog = ref.watch(catalogProvider);
    auto pending = catalog->genres();
    QList<models::Genre> genres = co_await std::move(pending);
    co_return genres;
}

QCoro::Task<QList<models::TitleCard>> loadSearchResults(reg::Ref ref, QString query)
{
    auto catalog = ref.watch(catalogProvider);
    auto pending = catalog->search(std::move(query));
    QList<models::TitleCard> cards = co_await std::move(pending);
    co_return cards;
}

QCoro::Task<QList<models::ScheduleEntry>> loadSchedule(reg::Ref ref)
{
    auto catalog = ref.watch(catalogProvider);
    // Read before the sign-in (the shell builds its pages behind the sign-in
    // screen), the schedule would otherwise keep the refusal it got then.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    auto pending = catalog->schedule();
    QList<models::ScheduleEntry> entries = co_await std::move(pending);
    co_return entries;
}

QCoro::Task<models::HomeData> loadHome(reg::Ref ref)
{
    auto catalog = ref.watch(catalogProvider);
    const models::GroupScope scope = ref.watch(groupScopeProvider);
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    std::optional<models::GroupScope> asked;
    if (!scope.isDefault())
        asked = scope;
    auto pending = catalog->home(asked);
    models::HomeData home = co_await std::move(pending);
    co_return home;
}

QCoro::Task<models::TitleDetail> loadTitleDetail(reg::Ref ref, qint64 titleId)
{
    // Another account's or the travel box's catalog: the page of the one
    // before is not shown meanwhile, the page loads as if for the first time.
    auto catalog = ref.watchAnew(catalogProvider);
    ref.watch(titlePagesEpochProvider);
    // Read, not watched: a download finishing does not reload an open page.
    const std::vector<DownloadJob> completed = ref.read(downloadsProvider).completed();
    std::exception_ptr failure;
    try {
        auto pending = catalog->title(titleId);
        models::TitleDetail detail = co_await std::move(pending);
        co_return withDownloads(detail, completed);
    } catch (...) {
        failure = std::current_exception();
    }
    // Not found, or another answer of the server: the title is gone from
    // it. No answer at all: merely offline.
    bool unavailable = true;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        unavailable = e.status().has_value();
    } catch (...) {
    }
    std::optional<models::TitleCard> card;
    try {
        auto reading = catalog->snapshot();
        const std::optional<QList<models::TitleCard>> cards = co_await std::move(reading);
        if (cards) {
            const auto it =
                std::find_if(cards->begin(), cards->end(),
                             [titleId](const models::TitleCard& c) { return c.id == titleId; });
            if (it != cards->end())
                card = *it;
        }
    } catch (...) {
        // An unreadable snapshot only means there is no card to add.
    }
    std::optional<models::TitleDetail> local =
        localTitleDetail(titleId, card, completed, unavailable, catalog->cachedTitle(titleId));
    if (!local)
        std::rethrow_exception(failure);
    co_return *local;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<CatalogRepository>> catalogProvider("catalogProvider",
                                                                             buildCatalog);

const reg::AsyncProvider<QList<models::Genre>> genresProvider("genresProvider", loadGenres);

const reg::AsyncProvider<QList<models::ScheduleEntry>> scheduleProvider("scheduleProvider",
                                                                        loadSchedule);

const reg::AsyncProvider<models::HomeData> homeProvider("homeProvider", loadHome);

const reg::AsyncFamily<QList<models::TitleCard>, QString>
    searchResultsProvider("searchResultsProvider", loadSearchResults, reg::Lifetime::AutoDispose);

const reg::StateProvider<TitlePagesEpoch> titlePagesEpochProvider("titlePagesEpochProvider");

const reg::AsyncFamily<models::TitleDetail, qint64> titleDetailProvider("titleDetailProvider",
                                                                        loadTitleDetail);

} // namespace ombla
