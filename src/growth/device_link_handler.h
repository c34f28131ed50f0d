#pragma once

#include "growth/device_link.h"
#include "growth/link_approve.h"
#include "registry/registry.h"

#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

// What a device link needs of the running app, replaceable in tests.
struct DeviceLinkHost
{
    // The view that shows the link dialogs is up.
    std::function<bool()> interfaceUp;
    // A user is signed in and known.
    std::function<bool()> signedIn;
    // The server address of the preferences.
    std::function<QString()> currentServer;
    std::function<void(QString text, int ms)> snack;
    // Opens the approval dialog; completes when it closes.
    std::function<QCoro::Task<bool>(LinkApproveArgs)> approve;
    // Pairs with the TV showing the code on this app's server; the paired
    // TV's device id.
    std::function<QCoro::Task<qint64>(QString code)> remotePair;
    // After a pairing: the pairings fetched again, that TV chosen and the
    // remote-control screen shown.
    std::function<void(qint64 deviceId)> paired;
};

std::shared_ptr<DeviceLinkHost> buildDeviceLinkHost(reg::Ref& ref);

extern const reg::ValueProvider<std::shared_ptr<DeviceLinkHost>> deviceLinkHostProvider;

namespace deviceLinks {
inline constexpr int kWaitLooks = 50;
inline constexpr qint64 kWaitStepMs = 200;
inline constexpr int kSnackMs = 4'000;
inline const QString kSignInFirst =
    QStringLiteral("Sign in to Ombla first, then scan the TV's code again.");
inline const QString kPairFailed =
    QStringLiteral("Couldn't pair with the TV. Show a new code on it and scan again.");
} // namespace deviceLinks

// True when the text holds a device link, whose handling then goes on in
// the background; false, with no effect, otherwise.
bool handleDeviceLink(reg::Registry& registry, const QString& text);

// The handling itself: waits for the app, then opens the approval dialog
// or pairs the remote control.
QCoro::Task<void> dispatchDeviceLink(std::shared_ptr<DeviceLinkHost> host, DeviceLinkRequest link);

} // namespace ombla
