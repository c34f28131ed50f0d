/*
 * Keeps the streak and the badges of one group current and decides when the user is nudged. Both
 * notifiers load through the catalog cache and follow the same path: build() notes the group and
 * subscribes to live events, _onEvent() picks the events that matter, and refresh() fetches again.
 * Events also feed two account-bound holders, the nudge request and the queue of unlocked badges.
 * shouldNudgeStreak() weighs such a request against the streak, the user's preferences and the
 * next date.
 */
#include "services/streak_entry.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "core/json.h"
#include "services/catalog_entries.h"
#include "services/group_scope_entry.h"
#include "services/server_caps.h"
#include "state/paths_entries.h"

#include <algorithm>

#include <QPointer>

namespace ombla {

namespace {
const QString kStreakLog = QStringLiteral("streak");
const QString kBadgesLog = QStringLiteral("badges");

// Either key changing means another account (or couch profile) is active.
void watchAccount(reg::Ref& ref)
{
    ref.watch(accountKeyProvider);
    ref.watch(activeAccountKeyProvider);
}
} // namespace

bool StreakNudgeRequested::build(reg::Ref& ref)
{
    watchAccount(ref);
    return false;
}

models::GroupScope buildStreakGroup(reg::Ref& ref)
{
    models::GroupScope scope = ref.watch(groupScopeProvider);
    // Only a default scope is rewritten; any other passes through unchanged, whether or not the
    // server has groups.
    if (scope.isDefault() && ref.watch(groupsProvider))
        scope.scope = QStringLiteral("auto");
    return scope;
}

reg::AsyncValue<models::Streak> StreakNotifier::build(reg::Ref& ref)
{
    // The value is not used: watching the token makes a sign-in or sign-out build this holder
    // again.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    // Set before startLoading(), because fetchNow() reads m_scope.
    m_scope = ref.watch(streakGroupProvider);
    m_live = listenLiveEvents(ref, this, &StreakNotifier::_onEvent);
    // The dispose hook may run after the notifier is destroyed, so it holds a QPointer, which
    // turns null by then.
    QPointer<StreakNotifier> self(this);
    ref.onDispose([self]() {
        if (!self)
            return;
        self->m_live.reset();
        self->stopTimers();
    });
    return startLoading(kStreakLog);
}

QCoro::Task<models::Streak> StreakNotifier::fetchNow()
{
    // The scope is copied and both services are read before the await, so the cache key and the
    // request name the same group even if m_scope changes meanwhile.
    const models::GroupScope scope = m_scope;
    auto catalog = ref().read(catalogProvider);
    auto api = ref().read(apiProvider);
    CatalogRepository::Fetch fetch = [api, scope]() { return api->streak(scope); };
    auto pending = catalog->_cached(scope.key(QStringLiteral("streak")), std::move(fetch));
    const CatalogRepository::Sourced got = co_await std::move(pending);
    co_return models::Streak::fromJson(*got.body);
}

void StreakNotifier::_onEvent(const LiveEvent& event)
{
    if (event.type == u"streak_nudge") {
        // The request is recorded before the refetch starts, so it holds even if the refetch
        // fails.
        ref().registry().holder(streakNudgeRequestedProvider).request();
        detach(refresh(), kStreakLog);
    } else if (event.type == u"badge") {
        detach(refresh(), kStreakLog);
    } else if (event.type == u"together" && json::member(event.data, "status") == Json("ended")) {
        detach(refresh(), kStreakLog);
    }
}

std::optional<QString> buildStreakGroupLabel(reg::Ref& ref)
{
    const auto streak = ref.watch(streakProvider);
    if (!streak.value || !streak.value->group)
        return std::nullopt;
    return groupLabel(ref, streak.value->group);
}

reg::AsyncValue<QList<models::CoupleBadge>> BadgesNotifier::build(reg::Ref& ref)
{
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    m_scope = ref.watch(streakGroupProvider);
    m_live = listenLiveEvents(ref, this, &BadgesNotifier::_onEvent);
    QPointer<BadgesNotifier> self(this);
    ref.onDispose([self]() {
        if (!self)
            return;
        self->m_live.reset();
        self->stopTimers();
    });
    return startLoading(kBadgesLog);
}

QCoro::Task<QList<models::CoupleBadge>> BadgesNotifier::fetchNow()
{
    const models::GroupScope scope = m_scope;
    auto catalog = ref().read(catalogProvider);
    auto api = ref().read(apiProvider);
    CatalogRepository::Fetch fetch = [api, scope]() { return api->badges(scope); };
    auto pending = catalog->_cached(scope.key(QStringLiteral("badges")), std::move(fetch));
    const CatalogRepository::Sourced got = co_await std::move(pending);
    co_return models::parseBadges(*got.body);
}

void BadgesNotifier::_onEvent(const LiveEvent& event)
{
    if (event.type != u"badge")
        return;
    // Queued from the event itself, so the celebration need not wait for the refetch.
    if (const Json& badge = json::member(event.data, "badge"); badge.is_object())
        ref().registry().holder(badgeUnlockProvider).add(models::CoupleBadge::fromJson(badge));
    detach(refresh(), kBadgesLog);
}

QList<models::CoupleBadge> BadgeUnlockQueue::build(reg::Ref& ref)
{
    watchAccount(ref);
    return {};
}

void BadgeUnlockQueue::add(const models::CoupleBadge& badge)
{
    if (badge.id.isEmpty())
        return;
    const QList<models::CoupleBadge>& queued = state();
    // Only badges still waiting are compared, so an id that was already popped can be queued
    // again.
    if (std::any_of(queued.begin(), queued.end(),
                    [&](const models::CoupleBadge& b) { return b.id == badge.id; }))
        return;
    QList<models::CoupleBadge> next = queued;
    next.append(badge);
    setState(std::move(next));
}

void BadgeUnlockQueue::pop()
{
    if (state().isEmpty())
        return;
    setState(state().mid(1));
}

bool shouldNudgeStreak(const std::optional<QDateTime>& firstDate, const QDateTime& now,
                       const FunPrefs& prefs, bool requested, const models::Streak& streak)
{
    if (streak.weeks == 0 || streak.thisWeek)
        return false;
    // A server request replaces only the risk test; the checks before and after it still apply.
    if (!requested && !streak.atRisk(now))
        return false;
    if (prefs.hidden(QStringLiteral("streak_nudge"), now))
        return false;
    if (!firstDate)
        return true;
    // With the week ending Monday at 00:00, a date on the Sunday before stops the nudge, while one
    // at exactly 00:00 or later does not. With no known week end, any date stops it.
    return streak.weekEndsAt && *firstDate >= *streak.weekEndsAt;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<models::GroupScope> streakGroupProvider("streakGroupProvider",
                                                                 buildStreakGroup);

const reg::StateProvider<StreakNudgeRequested>
    streakNudgeRequestedProvider("streakNudgeRequestedProvider");

const reg::StateProvider<StreakNotifier> streakProvider("streakProvider");

const reg::ValueProvider<std::optional<QString>>
    streakGroupLabelProvider("streakGroupLabelProvider", buildStreakGroupLabel);

const reg::StateProvider<BadgesNotifier> badgesProvider("badgesProvider");

const reg::StateProvider<BadgeUnlockQueue> badgeUnlockProvider("badgeUnlockProvider");

} // namespace ombla

#include "moc_streak_entry.cpp"
