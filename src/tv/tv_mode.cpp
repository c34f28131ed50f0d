#include "tv/tv_mode.h"

#include "account/auth_controller.h"
#include "core/app_log.h"
#include "state/window_control_entry.h"
#include "tv/boot_profile.h"
#include "tv/profiles.h"
#include "tv/tv_mode_start.h"
#include "tv/tv_prefs.h"

namespace ombla {

namespace {
const QString kTvModeLog = QStringLiteral("tv");
} // namespace

TvModeState TvModeController::build(reg::Ref& ref)
{
    TvModeState s;
    s.automatic = ref.read(tvLaunchProvider) || ref.read(tvPrefsProvider).startInTv;
    return s;
}

void TvModeController::_publish(bool active, bool automatic)
{
    setState(TvModeState{active, automatic});
}

QCoro::Task<void> TvModeController::enter()
{
    auto alive = m_life.watch();
    if (state().active)
        co_return;
    appLog().info(kTvModeLog, QStringLiteral("entered TV mode"));
    // Published before the first wait, so a second enter meanwhile does nothing.
    _publish(true, state().automatic);
    co_await ref().holder(profilesProvider).ensureSelf();
    if (!alive)
        co_return;
    auto window = ref().read(windowControlProvider);
    const bool wasFullScreen = co_await window->isFullScreen();
    if (!alive)
        co_return;
    m_wasFullScreen = wasFullScreen;
    co_await window->setFullScreen(true);
}

QCoro::Task<void> TvModeController::leave()
{
    auto alive = m_life.watch();
    if (!state().active)
        co_return;
    appLog().info(kTvModeLog, QStringLiteral("left TV mode"));
    co_await ref().holder(profilesProvider).switchToPrimary();
    if (!alive)
        co_return;
    _publish(false, state().automatic);
    auto window = ref().read(windowControlProvider);
    co_await window->setFullScreen(m_wasFullScreen);
}

QCoro::Task<void> TvModeController::toggle()
{
    if (state().active)
        co_await leave();
    else
        co_await enter();
}

QCoro::Task<void> TvModeController::exitToDesktop()
{
    _publish(state().active, false);
    co_await leave();
}

bool TvModeController::shortcut()
{
    if (!ref().read(authProvider).signedIn())
        return false;
    if (state().active && state().automatic)
        return false;
    detach(toggle(), kTvModeLog);
    return true;
}

void startTvMode(reg::Registry& registry)
{
    if (!registry.read(tvModeProvider).automatic)
        return;
    const bool someone = registry.read(authProvider).signedIn() ||
                         !registry.read(profilesProvider).profiles.isEmpty();
    if (someone)
        detach(registry.holder(tvModeProvider).enter(), kTvModeLog);
}

} // namespace ombla

#include "moc_tv_mode.cpp"
