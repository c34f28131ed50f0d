/*
 * Decides which compatibility screen covers the app and what the server notice says. Both classes
 * here subscribe to registry entries and answer a change by rereading their inputs in refresh(),
 * caching the result and emitting changed, so the getters only hand out cached values. The gate
 * also refreshes on a timer. Its press() acts on the cached button, but asks the updater's current
 * state before choosing between a restart and a check.
 */
#include "ui/updates/compat_views.h"

#include "account/auth_controller.h"
#include "account/permissions_entry.h"
#include "nav/route_location.h"
#include "updates/updater_state.h"

#include <QDesktopServices>
#include <QUrl>

#ifndef OMBLA_DOWNLOAD_PAGE
// The guard lets a build define its own page. The value must be a string literal, because
// QStringLiteral below cannot take a variable.
#define OMBLA_DOWNLOAD_PAGE "https://ombla.app/download"
#endif

namespace ombla {

QString downloadPageAddress()
{
    return QStringLiteral(OMBLA_DOWNLOAD_PAGE);
}

CompatGateState::CompatGateState(QObject* parent) : QObject(parent)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    // The old and new values are ignored: the screen depends on several entries together, so each
    // change rereads them all.
    auto again = [this](const auto&, const auto&) { refresh(); };
    m_subs.push_back(registry->listen(authProvider, again));
    m_subs.push_back(registry->listen(compatProvider, again));
    m_subs.push_back(registry->listen(serverFitProvider, again));
    m_subs.push_back(registry->listen(updaterProvider, again));
    m_subs.push_back(registry->listen(restartBlockerProvider, again));
    m_subs.push_back(registry->listen(routeLocationProvider, again));
    m_subs.push_back(registry->listen(permissionsProvider, again));
    m_subs.push_back(registry->listen(appCompatProvider, again));
    // The only way a mandatory update's three days can pass without any
    // other change is the clock moving on.
    m_tick = Timer::periodic(kTickMs, [this]() { refresh(); });
    // Fills the fields at construction instead of leaving the defaults until the first change or
    // tick.
    refresh();
}

void CompatGateState::refresh()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    const CompatState compat = registry->read(compatProvider);
    const UpdateState update = registry->read(updaterProvider);
    const bool signedIn = registry->read(authProvider).signedIn();
    // Set before the route check and the body text below, which both depend on whether the user is
    // an admin.
    m_admin = registry->read(permissionsProvider).admin;
    // The provider holds a clock function, and the second pair of parentheses calls it, so each
    // refresh gets the current time.
    const auto now = registry->read(compatClockProvider)();
    const auto [reason, screen] =
        compatScreenFor(compat, registry->read(serverFitProvider), now,
                        registry->read(restartBlockerProvider), signedIn, update);
    const QString location = registry->read(routeLocationProvider);
    // The screen is held back while compatRouteOpen accepts the current route for it. Only m_shown
    // turns to none then; the body and button below still follow the computed screen.
    m_shown = screen != CompatScreen::none && !compatRouteOpen(location, screen, m_admin)
                  ? screen
                  : CompatScreen::none;
    if (screen == CompatScreen::updateApp) {
        m_body = updateAppBody(reason, compat, update);
        m_button = updateAppButton(update, registry->holder(updaterProvider).supported());
    } else if (screen == CompatScreen::serverTooOld) {
        m_body = serverTooOldBody(m_admin, compat.server);
        // Replaces the button of an earlier update screen, so its label and action do not linger.
        m_button = {};
    } else {
        m_body.clear();
        m_button = {};
    }
    Q_EMIT changed();
}

QString CompatGateState::screen() const
{
    switch (m_shown) {
    case CompatScreen::updateApp:
        return QStringLiteral("updateApp");
    case CompatScreen::serverTooOld:
        return QStringLiteral("serverTooOld");
    case CompatScreen::none:
        break;
    }
    return QStringLiteral("none");
}

void CompatGateState::press()
{
    auto* registry = reg::Registry::current();
    if (!registry || !m_button.enabled)
        return;
    auto& updater = registry->holder(updaterProvider);
    if (m_button.action == QStringLiteral("downloadPage")) {
        // The provider's default is null, which leads to the system browser; an override receives
        // the address instead.
        if (const auto open = registry->read(openDownloadPageProvider))
            open(downloadPageAddress());
        else
            QDesktopServices::openUrl(QUrl(downloadPageAddress()));
        return;
    }
    // The state may have moved on since the label was drawn.
    if (updateAppPress(registry->read(updaterProvider)) == QStringLiteral("restart"))
        updater.restartNow();
    else
        updater.checkNow();
}

CompatNoticeState::CompatNoticeState(QObject* parent) : QObject(parent)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    auto again = [this](const auto&, const auto&) { refresh(); };
    m_subs.push_back(registry->listen(serverFitProvider, again));
    m_subs.push_back(registry->listen(permissionsProvider, again));
    refresh();
}

void CompatNoticeState::refresh()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    const ServerFit fit = registry->read(serverFitProvider);
    // An empty text also hides the notice, since shown() is derived from it.
    m_text = fit.deadline ? compatNoticeText(*fit.deadline) : QString();
    m_admin = registry->read(permissionsProvider).admin;
    Q_EMIT changed();
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<OpenDownloadPage>
    openDownloadPageProvider("openDownloadPageProvider",
                             [](reg::Ref&) -> OpenDownloadPage { return nullptr; });

} // namespace ombla

#include "moc_compat_views.cpp"
