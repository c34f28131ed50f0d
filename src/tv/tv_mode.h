#pragma once

// The switch that turns the app into its couch interface: the state of TV
// mode, entering and leaving it, and the start-mode rule.

#include "core/async.h"
#include "registry/registry.h"

#include <QObject>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// Whether TV mode is on now, and whether it is this run's start mode.
struct TvModeState
{
    Q_GADGET
    Q_PROPERTY(bool active MEMBER active)
    Q_PROPERTY(bool automatic MEMBER automatic)
    Q_PROPERTY(bool locked MEMBER locked)
public:
    bool active = false;
    // Started as a TV, or with the start-in-TV preference on when the entry
    // was built: Back on the TV home does not offer to leave, and the power
    // menu is there.
    bool automatic = false;
    // The TV went back to who's watching by itself (idle, or a start as a
    // TV) while the active profile has a PIN: only "/tv" and "/tv/add" open
    // until someone picks a profile or gives that PIN. Never set while
    // TV mode is off.
    bool locked = false;
    bool operator==(const TvModeState&) const = default;
};

class TvModeController : public reg::StateHolder<TvModeState>
{
    Q_OBJECT
public:
    // Read once: a later change of the preference counts from the next start.
    TvModeState build(reg::Ref& ref) override;

    // Full screen, the TV pages and the signed-in account as the active
    // couch profile; nothing when already active.
    QCoro::Task<void> enter();
    // Back to the primary profile, the desktop pages and the window as it
    // was; nothing when not active.
    QCoro::Task<void> leave();
    QCoro::Task<void> toggle();
    // Leaves and makes this run's start mode the desktop (the preference
    // stays for the next start).
    QCoro::Task<void> exitToDesktop();
    // Ctrl+Shift+T: toggles while signed in, unless TV mode is both active
    // and this run's start mode. Whether it toggled.
    bool shortcut();
    // Locks the TV when the active profile has a PIN (and TV mode is on);
    // whether it is locked now.
    bool lockIfGuarded();
    void unlock();
    // A TV that starts by itself: enter, then open on who's watching
    // locked behind the active profile's PIN.
    QCoro::Task<void> enterLocked();

    // For views (the account menu's "TV mode", the TV pages).
    Q_INVOKABLE QCoro::QmlTask enterTv() { return enter(); }
    Q_INVOKABLE QCoro::QmlTask leaveTv() { return leave(); }
    Q_INVOKABLE QCoro::QmlTask exitTvToDesktop() { return exitToDesktop(); }
    Q_INVOKABLE bool onShortcut() { return shortcut(); }

private:
    void _publish(bool active, bool automatic, bool locked = false);
    // The window's full screen when TV mode was entered.
    bool m_wasFullScreen = false;
    AliveToken m_life;
};
extern const reg::StateProvider<TvModeController> tvModeProvider;

} // namespace ombla
