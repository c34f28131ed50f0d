/*
 * Renews the sign-in on a periodic timer owned by a registry entry. startSessionRefresh() reads
 * that entry and starts the refresher; a tick looks up the auth holder anew and launches its
 * renewal detached, without waiting for it.
 */
#include "services/session_refresh.h"

#include "account/auth_controller.h"
#include "core/async.h"

#include <QPointer>

namespace ombla {

void SessionRefresher::start()
{
    m_timer.cancel();
    if (m_refresh)
        m_refresh();
    m_timer = Timer::periodic(kPeriodMs, [this]() { m_refresh(); });
}

void SessionRefresher::stop()
{
    m_timer.cancel();
}

std::shared_ptr<SessionRefresher> buildSessionRefresher(reg::Ref& ref)
{
    reg::Registry* registry = &ref.registry();
    // Shared by the tick and the dispose hook: once the hook clears it, a late tick returns before
    // touching the registry pointer.
    auto alive = std::make_shared<bool>(true);
    // The controller of the moment, asked at each tick.
    auto refresher = std::make_shared<SessionRefresher>([registry, alive]() {
        if (!*alive)
            return;
        detach(registry->holder(authProvider).refreshSession(), QStringLiteral("app"));
    });
    ref.onDispose([refresher, alive]() {
        *alive = false;
        refresher->stop();
    });
    return refresher;
}

void startSessionRefresh(reg::Registry& registry)
{
    registry.read(sessionRefresherProvider)->start();
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<SessionRefresher>>
    sessionRefresherProvider("sessionRefresherProvider", buildSessionRefresher);

} // namespace ombla
