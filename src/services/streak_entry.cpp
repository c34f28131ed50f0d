#include "services/streak_entry.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "core/json.h"
#include "services/catalog_entries.h"
#include "services/group_scope_entry.h"
#include "services/server_caps.h"

#include <QPointer>

namespace ombla {

namespace {
const QString kStreakLog = QStringLiteral("streak");
} // namespace

models::GroupScope buildStreakGroup(reg::Ref& ref)
{
    models::GroupScope scope = ref.watch(groupScopeProvider);
    if (scope.isDefault() && ref.watch(groupsProvider))
        scope.scope = QStringLiteral("auto");
    return scope;
}

reg::AsyncValue<models::Streak> StreakNotifier::build(reg::Ref& ref)
{
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    m_scope = ref.watch(streakGroupProvider);
    m_live = listenLiveEvents(ref, this, &StreakNotifier::_onEvent);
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
        ref().registry().holder(streakNudgeRequestedProvider).request();
        detach(refresh(), kStreakLog);
    } else if (event.type == u"badge") {
        detach(refresh(), kStreakLog);
    } else if (event.type == u"together" && json::member(event.data, "status") == Json("ended")) {
        detach(refresh(), kStreakLog);
    }
}

} // namespace ombla

#include "moc_streak_entry.cpp"
