/*
 * Loads the catch-up list through the catalog cache and works out from it, with pure functions,
 * what the home page rows show. The notifier's build notes the group scope and starts a load, and
 * fetchNow then uses that one scope for both the request and the cache key. The value providers at
 * the end join the loaded list with preferences, people and downloads, and pass the current time
 * in, so the functions themselves depend on nothing but their arguments.
 */
#include "services/catchup_entries.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "core/scheduler.h"
#include "services/catalog_entries.h"
#include "services/catalog_repository.h"
#include "services/group_scope_entry.h"
#include "services/people_list.h"

namespace ombla {

namespace {
const QString kCatchupLog = QStringLiteral("catchup");
} // namespace

reg::AsyncValue<QList<models::CatchupItem>> CatchupNotifier::build(reg::Ref& ref)
{
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    // Must be set before startLoading below, because fetchNow takes the scope from this member and
    // not from the registry.
    m_scope = ref.watch(groupScopeProvider);
    ref.watch(peopleVersionProvider);
    QPointer<CatchupNotifier> self(this);
    ref.onDispose([self]() {
        if (self)
            self->stopTimers();
    });
    return startLoading(kCatchupLog);
}

QCoro::Task<QList<models::CatchupItem>> CatchupNotifier::fetchNow()
{
    // Copied before the wait, so a rebuild that changes m_scope cannot give the request one scope
    // and the saved answer the key of another.
    const models::GroupScope scope = m_scope;
    auto catalog = ref().read(catalogProvider);
    auto api = ref().read(apiProvider);
    // The default scope is asked for by sending no scope at all, while the cache key is still
    // built from the scope itself.
    std::optional<models::GroupScope> asked;
    if (!scope.isDefault())
        asked = scope;
    // The lambda holds its own copies of api and asked, so it does not depend on this notifier
    // staying alive.
    CatalogRepository::Fetch fetch = [api, asked]() { return api->catchup(asked); };
    auto pending = catalog->_cached(scope.key(QStringLiteral("catchup")), std::move(fetch));
    const CatalogRepository::Sourced got = co_await std::move(pending);
    co_return models::parseCatchup(*got.body);
}

QString catchupHideKey(qint64 titleId)
{
    return QStringLiteral("catchup:") + QString::number(titleId);
}

QList<models::CatchupItem> visibleCatchup(const QList<models::CatchupItem>& items,
                                          const FunPrefs& prefs, const QDateTime& now)
{
    QList<models::CatchupItem> out;
    for (const auto& item : items) {
        if (item.gap >= 1 && !prefs.hidden(catchupHideKey(item.title.id), now))
            out.push_back(item);
    }
    return out;
}

QList<qint64> readyForBoth(const QList<qint64>& mine, const QList<models::Person>& people)
{
    // With no people the inner loop would never clear the flag, and every downloaded title would
    // pass as shared.
    if (people.isEmpty())
        return {};
    QList<qint64> out;
    for (qint64 id : mine) {
        // One person lacking the title is enough to drop it: mine 3, 5, 8 with people holding {3,
        // 8} and {8, 9} gives only 8.
        bool everyone = true;
        for (const auto& p : people) {
            if (!p.downloads.titleIds.contains(id)) {
                everyone = false;
                break;
            }
        }
        if (everyone)
            out.push_back(id);
    }
    return out;
}

QString catchupHideLabel(const models::CatchupItem& item, qint64 myUserId)
{
    // If the id that is behind matches nobody in the item's people, the loop ends without a label
    // and the general one below is used.
    if (item.behind) {
        for (const auto& p : item.people) {
            if (p.user.id != *item.behind)
                continue;
            if (p.user.id == myUserId)
                return QStringLiteral("I'll catch up");
            return QStringLiteral("Let ") + p.user.name() + QStringLiteral(" catch up");
        }
    }
    return QStringLiteral("Hide for a week");
}

// Widths below 600 give 1 card, 600 up to 1350 give 3, then 4, 5 from 1700 and 6 from 2200; 2
// never occurs. The wide limits must be tested from the largest down, or 2300 would stop at 4.
int catchupCardsPerRow(double rowWidth)
{
    if (rowWidth < 600)
        return 1;
    if (rowWidth >= 2200)
        return 6;
    if (rowWidth >= 1700)
        return 5;
    if (rowWidth >= 1350)
        return 4;
    return 3;
}

const reg::StateProvider<CatchupNotifier> catchupProvider("catchupProvider");

const reg::ValueProvider<QList<models::CatchupItem>>
    visibleCatchupProvider("visibleCatchupProvider", [](reg::Ref& ref) {
        const auto items = ref.watch(catchupProvider);
        const FunPrefs prefs = ref.watch(funPrefsProvider);
        if (!items.value)
            return QList<models::CatchupItem>{};
        const QDateTime now =
            QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
        return visibleCatchup(*items.value, prefs, now);
    });

const reg::ValueProvider<QList<qint64>>
    readyForBothProvider("readyForBothProvider", [](reg::Ref& ref) {
        const auto people = ref.watch(peopleProvider);
        const QList<qint64> mine = ref.watch(myDownloadedTitlesProvider);
        // People that have not loaded count as an empty list, so the row stays empty until they
        // are known.
        return readyForBoth(mine, people.value ? *people.value : QList<models::Person>{});
    });

} // namespace ombla

#include "moc_catchup_entries.cpp"
