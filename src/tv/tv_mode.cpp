/*
 * Switches the app between desktop and couch mode and holds the lock that goes with it. enter()
 * and leave() are coroutines that publish the new state, move to the matching profile and change
 * the window; the other ways in and out go through them. After a wait they check that the
 * controller is still alive before touching its members.
 */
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

// Fills in only the start mode. Active stays false until enter() runs, even in a run that starts
// as a TV.
TvModeState TvModeController::build(reg::Ref& ref)
{
    TvModeState s;
    s.automatic = ref.read(tvLaunchProvider) || ref.read(tvPrefsProvider).startInTv;
    return s;
}

// Masks the lock with active, so leaving always drops it. The locked argument defaults to false,
// so a caller that wants to keep a lock must pass the current one.
void TvModeController::_publish(bool active, bool automatic, bool locked)
{
    setState(TvModeState{active, automatic, active && locked});
}

QCoro::Task<void> TvModeController::enter()
{
    auto alive = m_life.watch();
    if (state().active)
        co_return;
    appLog().info(kTvModeLog, QStringLiteral("entered TV mode"));
    // Published before the first wait, so a second enter meanwhile does nothing.
    _publish(true, state().automatic, state().locked);
    co_await ref().holder(profilesProvider).ensureSelf();
    if (!alive)
        co_return;
    auto window = ref().read(windowControlProvider);
    // Read before full screen is requested; afterwards the answer would be true and leave() could
    // not restore a windowed desktop.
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
    // Clears automatic first because leave() carries over the value it finds. When TV mode is off,
    // leave() does nothing but the start mode is still changed.
    _publish(state().active, false, state().locked);
    co_await leave();
}

bool TvModeController::shortcut()
{
    if (!ref().read(authProvider).signedIn())
        return false;
    // In a run that starts as a TV the shortcut can enter but not leave. After exitToDesktop() it
    // works both ways.
    if (state().active && state().automatic)
        return false;
    // Not awaited: true means the switch was started, not that it has finished.
    detach(toggle(), kTvModeLog);
    return true;
}

bool TvModeController::lockIfGuarded()
{
    if (!state().active)
        return false;
    // Only ever adds a lock. If the active profile has no PIN, an existing lock stays and is what
    // gets returned.
    const auto active = ref().read(profilesProvider).active();
    if (active && active->locked())
        _publish(true, state().automatic, true);
    return state().locked;
}

void TvModeController::unlock()
{
    if (state().locked)
        _publish(state().active, state().automatic, false);
}

QCoro::Task<void> TvModeController::enterLocked()
{
    auto alive = m_life.watch();
    // enter() returns at once when TV mode is already on, and the lock is then still applied.
    co_await enter();
    if (alive)
        lockIfGuarded();
}

void startTvMode(reg::Registry& registry)
{
    if (!registry.read(tvModeProvider).automatic)
        return;
    const bool someone = registry.read(authProvider).signedIn() ||
                         !registry.read(profilesProvider).profiles.isEmpty();
    if (someone)
        detach(registry.holder(tvModeProvider).enterLocked(), kTvModeLog);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<TvModeController> tvModeProvider("tvModeProvider");

} // namespace ombla

#include "moc_tv_mode.cpp"
