/*
 * Decides which recap years are offered, whom a recap covers, and loads both through the catalog
 * cache. recapGroup reduces the switch, the user's rights and the group scope to one scope;
 * loadRecap watches that result, so a change in any of them leads to a new load under another key.
 * The loaders do their watching before the first co_await.
 */
#include "services/recap_entries.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/models/role_models.h"
#include "core/scheduler.h"
#include "services/catalog_entries.h"
#include "services/group_scope_entry.h"

#include <QDateTime>

namespace ombla {

QList<qint64> recapYearsFrom(const QList<qint64>& years)
{
    QList<qint64> out;
    for (const qint64 year : years) {
        if (year >= firstRecapYear)
            out.append(year);
    }
    return out;
}

std::optional<qint64> recapBannerYear(const QList<qint64>& years, const QDate& today)
{
    const qint64 thisYear = today.year();
    // On 10 January 2029 with [2029, 2028] this gives 2028, and from 1 February the same list
    // gives 2029. If last year is missing, January falls through to this year.
    if (today.month() == 1 && years.contains(thisYear - 1))
        return thisYear - 1;
    if (years.contains(thisYear))
        return thisYear;
    return std::nullopt;
}

std::optional<qint64> recapBannerYear(const QList<qint64>& years)
{
    // Local time matters here because the January rule turns at the user's own midnight.
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::LocalTime).date();
    return recapBannerYear(years, today);
}

QCoro::Task<QList<qint64>> loadRecapYears(reg::Ref ref)
{
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    auto catalog = ref.watch(catalogProvider);
    auto api = ref.read(apiProvider);
    CatalogRepository::Fetch fetch = [api]() { return api->recapYears(); };
    auto pending = catalog->_cached(QStringLiteral("recap_years"), std::move(fetch));
    CatalogRepository::Sourced got = co_await std::move(pending);
    // The years are filtered after the cache, so the cached body still holds those before
    // firstRecapYear.
    co_return recapYearsFrom(models::parseRecapYears(*got.body));
}

models::GroupScope recapGroup(reg::Ref& ref)
{
    const bool wholeServer = ref.watch(wholeServerProvider);
    const bool groups = ref.watch(groupsProvider);
    const auto rights =
        models::Permissions::of(ref.watch(authProvider, [](const AuthState& s) { return s.user; }));
    // The switch alone isn't enough: if it is on for someone without admin or owner rights, or on
    // a server without groups, the choice falls through to the scopes below.
    if (wholeServer && groups && (rights.admin || rights.owner)) {
        models::GroupScope server;
        server.scope = QStringLiteral("server");
        return server;
    }
    const models::GroupScope current = ref.watch(groupScopeProvider);
    // Without groups the default scope is returned as it is, and loadRecap then sends no scope at
    // all.
    if (current.isDefault() && groups) {
        models::GroupScope me;
        me.scope = QStringLiteral("me");
        return me;
    }
    return current;
}

QCoro::Task<models::Recap> loadRecap(reg::Ref ref, qint64 year)
{
    const models::GroupScope group = ref.watch(recapGroupProvider);
    auto catalog = ref.watch(catalogProvider);
    auto api = ref.read(apiProvider);
    std::optional<models::GroupScope> asked;
    if (!group.isDefault())
        asked = group;
    CatalogRepository::Fetch fetch = [api, year, asked]() { return api->recap(year, asked); };
    // Both scope and year go into the key, so a "me" recap and a whole-server recap of the same
    // year don't overwrite each other.
    const QString key = group.key(QStringLiteral("recap_") + QString::number(year));
    auto pending = catalog->_cached(key, std::move(fetch));
    CatalogRepository::Sourced got = co_await std::move(pending);
    co_return models::Recap::fromJson(*got.body, year);
}

} // namespace ombla

namespace ombla {

const reg::AsyncProvider<QList<qint64>> recapYearsProvider("recapYearsProvider", loadRecapYears);

const reg::ValueProvider<models::GroupScope> recapGroupProvider("recapGroupProvider", recapGroup);

const reg::AsyncFamily<models::Recap, qint64> recapProvider("recapProvider", loadRecap);

} // namespace ombla
